#pragma once

#include "app/map/MapGeometry.h"
#include "app/map/MapItemType.h"
#include "app/map/MapStyle.h"
#include "model/Presentation.h"

#include <QGraphicsItem>
#include <QStaticText>

namespace corvane {

class MapHandleItem;

// One task's card. It draws only from what the map gave it and caches itself in device
// pixels, so a pan blits it and only a change of its own look repaints it.
class MapCardItem : public QGraphicsItem {
public:
    MapCardItem(TaskID id, const MapStyle *style);

    enum { Type = cardItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    TaskID id() const { return m_id; }
    MapHandleItem *handle() const { return m_handle; }
    const QString &title() const { return m_title; }
    bool done() const { return m_done; }
    QRectF frame() const { return QRectF(pos(), MapMetrics::cardSize); }
    // The checkbox, in the card's own coordinates.
    QRectF checkboxRect() const;

    // Each returns whether the look changed (and repaints only then).
    bool setContent(const TaskItem &task, TaskStatus status);
    void setStyle(const MapStyle *style);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }
    void setLinkedHighlight(bool shown);
    // The accent outline of a card on the longest chain.
    void setChainOutline(bool shown);
    bool chainOutline() const { return m_chainOutline; }
    void setVertical(bool vertical);

    // How often the card drew itself: the benchmark proves with it that a drag of one card
    // repaints no other.
    quint64 paints() const { return m_paints; }

private:
    void layoutText();

    TaskID m_id;
    const MapStyle *m_style;
    MapHandleItem *m_handle;
    QString m_title;
    QString m_note;
    QString m_color;
    TaskAccent m_accentValue;
    bool m_done = false;
    TaskStatus m_status = TaskStatus::ready;
    bool m_highlighted = false;
    bool m_linkedHighlight = false;
    bool m_chainOutline = false;
    QColor m_accent;
    // Laid out on the first paint after a change: cards never shown cost no text layout.
    bool m_layoutPending = true;
    QList<QStaticText> m_titleLines;
    qreal m_titleLineHeight = 0;
    QStaticText m_noteText;
    QStaticText m_statusText;
    qreal m_noteTop = 0;
    qreal m_statusTop = 0;
    quint64 m_paints = 0;
};

} // namespace corvane
