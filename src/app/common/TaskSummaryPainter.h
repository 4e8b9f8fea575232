#pragma once

#include "model/Graph.h"

#include <QFont>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QStaticText>

#include <array>
#include <optional>

class QPainter;

namespace corvane {

// What the summary of a task shows: checkbox, title, note and the two relation lines.
struct TaskSummary {
    QString title;
    bool done = false;
    std::optional<QString> note;
    // "Waiting for: …" and "Required by: …"; empty when the summary shows none.
    QString waitingFor;
    QString requiredBy;
};

// The colour a task is drawn in: its own, or the palette's accent.
QColor accentColor(const TaskItem &task, const QPalette &palette);

// Lays out and draws a task's summary, as both the List's rows and the Board's cards show it.
// Text measurements are cached by text, so refreshing or reordering many tasks re-measures
// nothing seen before; only the part of a text that its lines can show is ever measured.
class TaskSummaryPainter {
public:
    enum FontRole { titleFont, struckTitleFont, noteFont, captionFont, headingFont, countFont, fontRoles };
    // The regions of a summary a click or a tooltip refers to.
    enum class Zone { none, checkbox, title, note, waitingFor, requiredBy };

    static constexpr qreal checkboxSpacing = 9; // checkbox to text
    static constexpr qreal lineSpacing = 5;     // between title, note and relation lines
    static constexpr qreal symbolSpacing = 4;   // a symbol and its text
    static constexpr int maxTitleLines = 3;
    static constexpr int maxNoteLines = 2;
    static constexpr int maxRelationLines = 2;

    struct Metrics {
        int titleLine = 0;
        int noteLine = 0;
        int captionLine = 0;
        int headingLine = 0;
        int checkbox = 0;
        int icon = 0;
    };

    // Where the parts of one summary go, relative to its top-left corner.
    struct Geometry {
        qreal width = 0;
        qreal height = 0;
        QRectF checkbox;
        QRectF title;
        QRectF note;
        QRectF waitingFor;
        QRectF requiredBy;
        int titleLines = 0;
        int noteLines = 0;
        int waitingLines = 0;
        int requiredLines = 0;

        QRectF rect(Zone zone) const;
        // The same parts with the summary's top-left corner at `offset`.
        Geometry translated(const QPointF &offset) const;
        // A little slack around the checkbox makes it easier to hit.
        Zone zoneAt(const QPointF &position) const;
    };

    // Derives the fonts from the view's font; true when they changed and the caches were dropped.
    bool setBaseFont(const QFont &base) const;
    const Metrics &metrics() const { return m_metrics; }
    const QFont &font(FontRole role) const { return m_fonts[role]; }

    Geometry layout(const TaskSummary &summary, qreal width) const;
    // Draws at the geometry's place; `selected`: drawn on the accent colour (a selected List row).
    void paint(QPainter *painter, const TaskSummary &summary, const Geometry &geometry, const QPalette &palette,
               QPalette::ColorGroup group, bool selected) const;

    // One unwrapped line of text, laid out once and kept.
    void drawLine(QPainter *painter, FontRole role, const QString &text, const QPointF &topLeft) const;
    qreal advance(FontRole role, const QString &text) const;
    // A symbol tinted in one colour, rendered once per size and colour.
    QPixmap symbol(const char16_t *name, const QColor &color, int size, qreal ratio) const;

    // The part of a text that a block of `maxLines` lines `width` pixels wide can show. A longer
    // text is cut, and the cut marked with "…", so a huge note costs what a short one does.
    static QString shownText(const QString &text, int maxLines, qreal width);
    static void drawCheckbox(QPainter *painter, const QRectF &rect, bool checked, bool selected,
                             const QPalette &palette, QPalette::ColorGroup group);
    static QColor withAlpha(QColor color, qreal alpha);

private:
    // Advances of single characters, for the scripts measured without shaping.
    static constexpr int measuredCharacters = 0x250 + 0x70;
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

    int lineCount(FontRole role, const QString &text, qreal width, int maxLines) const;
    // A quick upper bound of the text's width from per-character advances; -1 when the text
    // needs shaping to be measured.
    qreal estimatedAdvance(FontRole role, const QString &text) const;
    void drawText(QPainter *painter, FontRole role, const QString &text, const QRectF &rect, int lines,
                  int lineStep) const;

    mutable QFont m_base;
    mutable bool m_ready = false;
    mutable QFont m_fonts[fontRoles];
    mutable Metrics m_metrics;
    mutable std::array<qreal, measuredCharacters> m_characterAdvances[fontRoles];
    mutable QHash<QString, qreal> m_advances[fontRoles];
    mutable QHash<TextKey, int> m_wrapped;
    mutable QHash<TextKey, QStringList> m_wrappedLines;
    mutable QHash<TextKey, QStaticText> m_lines;
    mutable QHash<SymbolKey, QPixmap> m_symbols;
};

} // namespace corvane
