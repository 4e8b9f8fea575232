#pragma once

#include "model/Presentation.h"

#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <array>
#include <optional>

class QAbstractItemView;

namespace corvane {

struct TaskListRow;

// Draws the rows of the task list (handle, checkbox, title, note, relation lines and status label,
// or a section heading) and measures them. Text measurements are cached by text, so refreshing or
// reordering a long list re-measures nothing it has seen.
class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Part { none, handle, checkbox, title, note, waitingFor, requiredBy, label };

    // Space between a row's content and the list's edges; the selection and the linked-task
    // highlight extend half of it beyond the row.
    static constexpr int rowInset = 12;

    explicit TaskRowDelegate(QAbstractItemView *view);

    void setLinkedHighlight(std::optional<TaskID> id) { m_linkedHighlight = id; }
    std::optional<TaskID> linkedHighlight() const { return m_linkedHighlight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a part of the row is drawn, in viewport coordinates; empty when the row has none.
    QRect partRect(const QModelIndex &index, Part part) const;
    Part partAt(const QModelIndex &index, const QPoint &viewportPosition) const;
    // The tooltip of a part of the row, or empty.
    QString toolTip(const QModelIndex &index, Part part) const;

    // Draws one row into a pixmap (the picture a drag carries).
    QPixmap rowPixmap(const QModelIndex &index, qreal devicePixelRatio) const;

private:
    enum FontRole { titleFont, struckTitleFont, noteFont, captionFont, headingFont, countFont, fontRoles };
    // Advances of single characters, for the scripts measured without shaping.
    static constexpr int measuredCharacters = 0x250 + 0x70;
    struct Style {
        QFont base;
        QFont fonts[fontRoles];
        int titleLine = 0;
        int noteLine = 0;
        int captionLine = 0;
        int headingLine = 0;
        int checkbox = 0;
        int icon = 0;
        qreal labelWidth[4] = {};
    };
    struct Geometry {
        qreal height = 0;
        QRectF handle;
        QRectF checkbox;
        QRectF label;
        QRectF title;
        QRectF note;
        QRectF waitingFor;
        QRectF requiredBy;
        int titleLines = 0;
        int noteLines = 0;
        int waitingLines = 0;
        int requiredLines = 0;
    };
    struct TextKey {
        QString text;
        int role = 0;
        int width = 0;
        bool operator==(const TextKey &) const = default;
        friend size_t qHash(const TextKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.text, key.role, key.width);
        }
    };
    // A task row's height in one order and what it was measured from.
    struct Height {
        int width = 0;
        TaskStatus status = TaskStatus::ready;
        QString title;
        std::optional<QString> note;
        QString waitingFor;
        QString requiredBy;
        int height = 0;
    };
    struct SymbolKey {
        const void *name = nullptr;
        QRgb color = 0;
        int size = 0;
        qreal ratio = 1;
        bool operator==(const SymbolKey &) const = default;
        friend size_t qHash(const SymbolKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.name, key.color, key.size, key.ratio);
        }
    };

    const Style &style() const;
    int viewWidth() const;
    const TaskListRow *rowAt(const QModelIndex &index) const;
    Geometry geometry(const TaskListRow &row, TaskListOrder order, qreal width) const;
    Geometry geometry(const QModelIndex &index) const;
    int lineCount(FontRole role, const QString &text, qreal width, int maxLines) const;
    // A quick upper bound of the text's width from per-character advances; -1 when the text
    // needs shaping to be measured.
    qreal estimatedAdvance(FontRole role, const QString &text) const;
    qreal advance(FontRole role, const QString &text) const;
    const QFont &font(FontRole role) const { return m_style.fonts[role]; }
    void drawText(QPainter *painter, FontRole role, const QString &text, const QRectF &rect, int lines,
                  int lineStep) const;
    void drawLine(QPainter *painter, FontRole role, const QString &text, const QPointF &topLeft) const;
    QPixmap symbol(const char16_t *name, const QColor &color, int size, qreal ratio) const;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  const TaskListRow &row) const;
    void paintHeading(QPainter *painter, const QStyleOptionViewItem &option, const TaskListRow &row) const;

    QAbstractItemView *m_view;
    std::optional<TaskID> m_linkedHighlight;
    mutable Style m_style;
    mutable std::array<qreal, measuredCharacters> m_characterAdvances[fontRoles];
    mutable QHash<QString, qreal> m_advances[fontRoles];
    mutable QHash<TextKey, int> m_wrapped;
    mutable QHash<TextKey, QStaticText> m_lines;
    mutable QHash<SymbolKey, QPixmap> m_symbols;
    mutable QHash<std::pair<TaskID, int>, Height> m_heights;
};

} // namespace corvane
