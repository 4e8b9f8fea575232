#pragma once

#include <QWidget>

class QVariantAnimation;

namespace corvane {

// The note at the bottom of the board saying why a dragged task is blocked. It shows at once,
// fades out when its time is up and ignores the pointer.
class BoardDragHint : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds fadeDuration{180};

    explicit BoardDragHint(QWidget *parent = nullptr);

    void showText(const QString &text);
    void fadeOut();
    void hideNow();
    const QString &text() const { return m_text; }
    qreal opacity() const { return m_opacity; }
    bool isFading() const;
    // Centred at the bottom of the area, 24 pixels from its edges, at most 460 wide.
    void place(const QSize &area);

Q_SIGNALS:
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize contentSize(int maxWidth);

    QString m_text;
    QStringList m_lines;
    qreal m_opacity = 1;
    QVariantAnimation *m_fade;
};

} // namespace corvane
