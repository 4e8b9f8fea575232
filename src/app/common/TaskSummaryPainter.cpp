/*
 * Lays out and paints a task summary: a checkbox at the left and a column holding the title, an
 * optional note and the "waiting for" and "required by" lines, each of those with a small symbol.
 * layout() measures the texts with the fonts and metrics that setBaseFont() derives from one base
 * font, and returns a Geometry whose rectangles paint() draws into and zoneAt() hit-tests;
 * translated() moves it to where the summary lands. Text widths, line counts, wrapped lines,
 * prepared static texts and symbol pixmaps are kept in mutable caches keyed by text, font role and
 * width, so repainting visible summaries shapes no text again. setBaseFont() empties the text
 * caches when the font changes, and each cache is emptied whole once it passes its size limit.
 */
#include "app/common/TaskSummaryPainter.h"

#include "app/common/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace corvane {

namespace {

// Caches of text measurements are dropped when they grow past this many entries.
constexpr qsizetype cacheLimit = 200000;

// The font's own unit is kept: a 13 pt base at 12/13 becomes 12 pt; a pixel size is rounded and
// kept at least 1; with neither set, the copy is returned unchanged.
QFont scaled(const QFont &base, qreal factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

int lineHeight(const QFont &font)
{
    // Rounded up so stacked lines never overlap: a spacing of 15.2 gives 16.
    return qCeil(QFontMetricsF(font).lineSpacing());
}

bool hasLineBreaks(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Line breaks as the text layout understands them.
QString layoutText(const QString &text)
{
    // Text without breaks is returned as is, without a copy.
    if (!hasLineBreaks(text))
        return text;
    QString result = text;
    // "\r\n" is replaced first so the pair becomes one separator rather than two.
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(u'\n', QChar::LineSeparator);
    result.replace(u'\r', QChar::LineSeparator);
    return result;
}

QTextOption wrapOption()
{
    QTextOption option;
    // Breaks at words, and inside a word only when the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Up to maxLines wrapped lines of the text; the last one ends in "…" when text is left over.
QStringList wrappedLines(const QFont &font, const QString &text, qreal width, int maxLines)
{
    QStringList lines;
    // Empty text or no allowed lines gives an empty list.
    if (text.isEmpty() || maxLines <= 0)
        return lines;
    const QString laidOut = layoutText(text);
    const QFontMetricsF metrics(font);
    QTextLayout layout(laidOut, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    for (int lineNumber = 0; lineNumber < maxLines; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        QString shown;
        // On the last allowed line with text still left, the whole rest (its breaks turned into
        // spaces) is elided to the width, so "…" marks exactly where the text is cut; with
        // maxLines 2 and three lines of text, the second line shows its own words plus the start
        // of the third.
        if (lineNumber == maxLines - 1 && end < laidOut.size()) {
            QString rest = laidOut.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            shown = metrics.elidedText(rest, Qt::ElideRight, width);
        } else {
            shown = laidOut.mid(line.textStart(), line.textLength());
            // A line ending at a hard break includes the separator, which is dropped so it isn't
            // drawn.
            if (shown.endsWith(QChar::LineSeparator))
                shown.chop(1);
        }
        lines.append(shown);
    }
    layout.endLayout();
    return lines;
}

void drawSymbol(QPainter *painter, const QRectF &target, const QPixmap &pixmap)
{
    if (!pixmap.isNull())
        painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

} // namespace

QColor accentColor(const TaskItem &task, const QPalette &palette)
{
    const TaskAccent accent = task.accent();
    // A system accent follows the palette's highlight; otherwise the stored components are passed
    // as floating-point RGB.
    if (accent.systemAccent)
        return palette.color(QPalette::Highlight);
    return QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue));
}

QRectF TaskSummaryPainter::Geometry::rect(Zone zone) const
{
    switch (zone) {
    case Zone::none:
        break;
    case Zone::checkbox:
        return checkbox;
    case Zone::title:
        return title;
    case Zone::note:
        return note;
    case Zone::waitingFor:
        return waitingFor;
    case Zone::requiredBy:
        return requiredBy;
    }
    return {};
}

TaskSummaryPainter::Zone TaskSummaryPainter::Geometry::zoneAt(const QPointF &position) const
{
    // The checkbox takes clicks 3 px beyond each side, 20 px across for a 14 px box, and is tested
    // first, so it wins over the title beside it.
    if (checkbox.adjusted(-3, -3, 3, 3).contains(position))
        return Zone::checkbox;
    for (Zone zone : {Zone::title, Zone::note, Zone::waitingFor, Zone::requiredBy}) {
        const QRectF area = rect(zone);
        // Empty rects belong to zones not laid out, such as a missing note or a done task's
        // waiting line.
        if (!area.isEmpty() && area.contains(position))
            return zone;
    }
    return Zone::none;
}

TaskSummaryPainter::Geometry TaskSummaryPainter::Geometry::translated(const QPointF &offset) const
{
    Geometry moved = *this;
    // The checkbox sits on whole pixels, wherever the summary lands.
    moved.checkbox = QRectF(checkbox.left() + offset.x(), std::round(checkbox.top() + offset.y()), checkbox.width(),
                            checkbox.height());
    for (QRectF *area : {&moved.title, &moved.note, &moved.waitingFor, &moved.requiredBy}) {
        // Zones not laid out keep their default empty rect.
        if (!area->isEmpty())
            area->translate(offset);
    }
    return moved;
}

bool TaskSummaryPainter::setBaseFont(const QFont &base) const
{
    // False means nothing changed and the caches stay; the first call always sets everything up.
    if (m_ready && base == m_base)
        return false;
    m_base = base;
    m_ready = true;
    QFont &title = m_fonts[titleFont];
    title = base;
    title.setWeight(QFont::Medium);
    // The struck title differs from the title only by strike-out.
    m_fonts[struckTitleFont] = title;
    m_fonts[struckTitleFont].setStrikeOut(true);
    // At a 13 pt base, note, heading and count fonts are 12 pt and captions about 11 pt.
    m_fonts[noteFont] = scaled(base, 12.0 / 13.0);
    m_fonts[captionFont] = scaled(base, 0.85);
    m_fonts[headingFont] = scaled(base, 12.0 / 13.0);
    m_fonts[headingFont].setWeight(QFont::DemiBold);
    m_fonts[countFont] = scaled(base, 12.0 / 13.0);
    m_metrics.titleLine = lineHeight(title);
    m_metrics.noteLine = lineHeight(m_fonts[noteFont]);
    m_metrics.captionLine = lineHeight(m_fonts[captionFont]);
    m_metrics.headingLine = lineHeight(m_fonts[headingFont]);
    // The checkbox is 14 px whatever the font; the icon follows the caption font's height, at
    // least 10 px.
    m_metrics.checkbox = 14;
    m_metrics.icon = qMax(10, qRound(QFontMetricsF(m_fonts[captionFont]).height()));
    // -1 marks a character advance not measured yet; every cached measurement depends on the
    // fonts, so all are dropped.
    for (auto &advances : m_characterAdvances)
        advances.fill(-1);
    for (auto &advances : m_advances)
        advances.clear();
    m_wrapped.clear();
    m_wrappedLines.clear();
    m_lines.clear();
    return true;
}

QString TaskSummaryPainter::shownText(const QString &text, int maxLines, qreal width)
{
    // No line holds more characters than it is pixels wide, zero-width marks aside; the slack
    // leaves room for those, and a cut text still ends in "…".
    const qsizetype limit = qsizetype(qMax(1, maxLines)) * (qsizetype(qBound<qreal>(1, width, 1e6)) + 64);
    // The cap is maxLines × (width + 64) characters: 2 lines at width 200 allow 528, with width
    // clamped to 1…1e6 and at least one line.
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    // Cutting after a high surrogate would split a pair, so the cut moves one unit earlier.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

qreal TaskSummaryPainter::estimatedAdvance(FontRole role, const QString &text) const
{
    // One table per font role; a slot is the character's own code for the Latin range, or 0x250
    // plus its offset for the punctuation block, so U+2014 lands in slot 0x264.
    std::array<qreal, measuredCharacters> &advances = m_characterAdvances[role];
    std::optional<QFontMetricsF> metrics;
    qreal width = 0;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        int slot = -1;
        // Latin letters and common punctuation; anything else (other scripts, combining marks,
        // surrogates, controls) is measured by shaping the whole text.
        if (code >= 0x20 && code < 0x250 && !(code >= 0x7f && code < 0xa0))
            slot = code;
        else if (code >= 0x2000 && code < 0x2070)
            slot = 0x250 + (code - 0x2000);
        // Any character outside the table gives -1, telling the caller to measure by shaping
        // instead.
        if (slot < 0)
            return -1;
        qreal &advance = advances[size_t(slot)];
        // Each character is measured once per role, and the metrics are built only when a new
        // character turns up.
        if (advance < 0) {
            if (!metrics)
                metrics.emplace(font(role));
            advance = metrics->horizontalAdvance(character);
        }
        width += advance;
    }
    return width;
}

qreal TaskSummaryPainter::advance(FontRole role, const QString &text) const
{
    QHash<QString, qreal> &cache = m_advances[role];
    const auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    // Past the limit the cache is emptied and refilled from here.
    if (cache.size() > cacheLimit)
        cache.clear();
    const qreal width = QFontMetricsF(font(role)).horizontalAdvance(text);
    cache.insert(text, width);
    return width;
}

int TaskSummaryPainter::lineCount(FontRole role, const QString &text, qreal width, int maxLines) const
{
    if (text.isEmpty())
        return 0;
    if (!hasLineBreaks(text)) {
        // Most texts fit on one line. Summed character advances leave out kerning, which only
        // narrows Latin text, so with a little slack they prove the fit without shaping.
        const qreal estimate = estimatedAdvance(role, text);
        // Example: an estimate of 100 needs width 102 or more, a 1 % plus 1 px margin for the
        // kerning the sum ignores.
        if (estimate >= 0 && estimate * 1.01 + 1 <= width)
            return 1;
        // When the estimate proves nothing, the shaped width decides; texts with breaks skip both
        // and are wrapped.
        if (advance(role, text) <= width)
            return 1;
    }
    // Width is floored, so widths within the same pixel share an entry; the stored count is capped
    // per call by maxLines.
    const TextKey key{text, int(role), qFloor(width)};
    const auto found = m_wrapped.constFind(key);
    if (found != m_wrapped.cend())
        return qMin(*found, maxLines);
    if (m_wrapped.size() > cacheLimit)
        m_wrapped.clear();

    QTextLayout layout(layoutText(text), font(role));
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    int lines = 0;
    // Three lines is the most any part of a summary shows.
    while (lines < maxTitleLines + 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Floored like the key and at least 1, so a zero width still lays out lines.
        line.setLineWidth(qMax<qreal>(1, qFloor(width)));
        ++lines;
    }
    layout.endLayout();
    // At least one line, even when the layout made none.
    lines = qMax(1, lines);
    m_wrapped.insert(key, lines);
    return qMin(lines, maxLines);
}

void TaskSummaryPainter::drawLine(QPainter *painter, FontRole role, const QString &text, const QPointF &topLeft) const
{
    // Static text leaves out the font's strike-out line in some paints; the line is drawn here.
    const FontRole face = role == struckTitleFont ? titleFont : role;
    // Laid-out lines are kept, so repainting what is in view shapes no text again.
    const TextKey key{text, int(face), 0};
    // Keyed by face, so struck and plain titles share one prepared text; width 0 because the line
    // is not wrapped.
    auto found = m_lines.find(key);
    if (found == m_lines.end()) {
        if (m_lines.size() > 4096)
            m_lines.clear();
        QStaticText line(text);
        // Plain text, so a title that looks like markup is drawn literally.
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), font(face));
        found = m_lines.insert(key, line);
    }
    painter->setFont(font(face));
    painter->drawStaticText(topLeft, *found);
    // The bar is centred on the font's strike-out position, at least 1 px thick, as long as the
    // text's advance and in the pen's colour.
    if (role == struckTitleFont) {
        const QFontMetricsF metrics(font(face));
        const qreal thickness = qMax<qreal>(1, metrics.lineWidth());
        const qreal y = topLeft.y() + metrics.ascent() - metrics.strikeOutPos() - thickness / 2;
        painter->fillRect(QRectF(topLeft.x(), y, advance(face, text), thickness), painter->pen().color());
    }
}

void TaskSummaryPainter::drawText(QPainter *painter, FontRole role, const QString &text, const QRectF &rect, int lines,
                                  int lineStep) const
{
    // A single unbroken line is drawn directly, with no wrapping.
    if (lines == 1 && !hasLineBreaks(text)) {
        drawLine(painter, role, text, rect.topLeft());
        return;
    }
    // Wrapped texts are broken into lines once per width; repainting draws the kept lines.
    const TextKey key{text, int(role) * 16 + lines, qFloor(rect.width())};
    // Role and line count share one number, role × 16 + lines; role 2 with 3 lines gives 35.
    auto found = m_wrappedLines.constFind(key);
    if (found == m_wrappedLines.cend()) {
        if (m_wrappedLines.size() > 4096)
            m_wrappedLines.clear();
        found = m_wrappedLines.insert(key, wrappedLines(font(role), text, rect.width(), lines));
    }
    qreal y = rect.top();
    for (const QString &line : *found) {
        drawLine(painter, role, line, QPointF(rect.left(), y));
        // lineStep is the role's line height, matching the rect heights that layout() gave.
        y += lineStep;
    }
}

QPixmap TaskSummaryPainter::symbol(const char16_t *name, const QColor &color, int size, qreal ratio) const
{
    // Colour, size and pixel ratio are all in the key, since each yields a different pixmap.
    const SymbolKey key{name, color.rgba(), size, ratio};
    const auto found = m_symbols.constFind(key);
    if (found != m_symbols.cend())
        return *found;
    if (m_symbols.size() > 256)
        m_symbols.clear();
    // Rendering at the device pixel ratio keeps symbols sharp on high-density screens.
    const QPixmap pixmap = Symbols::icon(name, color).pixmap(QSize(size, size), ratio);
    m_symbols.insert(key, pixmap);
    return pixmap;
}

TaskSummaryPainter::Geometry TaskSummaryPainter::layout(const TaskSummary &summary, qreal width) const
{
    const Metrics &m = m_metrics;
    Geometry g;
    g.width = width;
    // The column starts after the checkbox and its spacing; relation texts lose a further icon
    // width and spacing.
    const qreal columnX = m.checkbox + checkboxSpacing;
    const qreal columnWidth = qMax<qreal>(1, width - columnX);
    const qreal relationWidth = qMax<qreal>(1, columnWidth - m.icon - symbolSpacing);

    // A title takes at least one line even when empty, so an untitled task keeps its height.
    g.titleLines =
        qMax(1, lineCount(titleFont, shownText(summary.title, maxTitleLines, columnWidth), columnWidth, maxTitleLines));
    g.noteLines = summary.note ? lineCount(noteFont, shownText(*summary.note, maxNoteLines, columnWidth), columnWidth,
                                           maxNoteLines)
                               : 0;
    // Done tasks show no "waiting for" line.
    g.waitingLines = summary.done
                         ? 0
                         : lineCount(captionFont, shownText(summary.waitingFor, maxRelationLines, relationWidth),
                                     relationWidth, maxRelationLines);
    g.requiredLines = lineCount(captionFont, shownText(summary.requiredBy, maxRelationLines, relationWidth),
                                relationWidth, maxRelationLines);

    // Each section present adds lineSpacing before its lines: a 2-line title at 16 and a 1-line
    // note at 15 give 32 + lineSpacing + 15.
    qreal columnHeight = g.titleLines * m.titleLine;
    if (g.noteLines > 0)
        columnHeight += lineSpacing + g.noteLines * m.noteLine;
    if (g.waitingLines > 0)
        columnHeight += lineSpacing + g.waitingLines * m.captionLine;
    if (g.requiredLines > 0)
        columnHeight += lineSpacing + g.requiredLines * m.captionLine;

    // The checkbox sits on the title's first line.
    const qreal checkboxOffset = (m.titleLine - m.checkbox) / 2.0;
    // If the title line is shorter than the checkbox the offset is negative and the column moves
    // down: titleLine 12 with a 14 px box gives columnTop 1 and checkboxTop 0; titleLine 18 gives
    // columnTop 0 and checkboxTop 2.
    const qreal columnTop = qMax<qreal>(0, -checkboxOffset);
    const qreal checkboxTop = columnTop + checkboxOffset;
    // The summary is as tall as the taller of the column and the checkbox.
    g.height = qMax(columnTop + columnHeight, checkboxTop + m.checkbox);
    g.checkbox = QRectF(0, checkboxTop, m.checkbox, m.checkbox);
    // y runs down the sections; absent ones leave an empty rect that zoneAt() and translated()
    // skip.
    qreal y = columnTop;
    g.title = QRectF(columnX, y, columnWidth, g.titleLines * m.titleLine);
    y = g.title.bottom();
    if (g.noteLines > 0) {
        g.note = QRectF(columnX, y + lineSpacing, columnWidth, g.noteLines * m.noteLine);
        y = g.note.bottom();
    }
    if (g.waitingLines > 0) {
        g.waitingFor = QRectF(columnX, y + lineSpacing, columnWidth, g.waitingLines * m.captionLine);
        y = g.waitingFor.bottom();
    }
    if (g.requiredLines > 0)
        g.requiredBy = QRectF(columnX, y + lineSpacing, columnWidth, g.requiredLines * m.captionLine);
    return g;
}

void TaskSummaryPainter::paint(QPainter *painter, const TaskSummary &summary, const Geometry &g,
                               const QPalette &palette, QPalette::ColorGroup group, bool selected) const
{
    const Metrics &m = m_metrics;
    // Without a paint device the ratio is 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QColor primary = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // Secondary text is the primary colour at 62 % opacity, 80 % on selected rows.
    const QColor secondary = withAlpha(primary, selected ? 0.8 : 0.62);

    drawCheckbox(painter, g.checkbox, summary.done, selected, palette, group);

    painter->setPen(summary.done ? secondary : primary);
    // The rect's width is the column width layout() used, so the same cut text is drawn as was
    // measured.
    drawText(painter, summary.done ? struckTitleFont : titleFont,
             shownText(summary.title, maxTitleLines, g.title.width()), g.title, g.titleLines, m.titleLine);
    // Both are checked, so a note is drawn only when the summary has one and room was laid out for
    // it.
    if (g.noteLines > 0 && summary.note) {
        painter->setPen(secondary);
        drawText(painter, noteFont, shownText(*summary.note, maxNoteLines, g.note.width()), g.note, g.noteLines,
                 m.noteLine);
    }
    auto relation = [&](const QRectF &rect, const char16_t *symbolName, const QString &text, int lines) {
        if (lines <= 0)
            return;
        // The icon is centred on the first caption line: captionLine 15 with a 12 px icon puts it
        // 1.5 px down.
        const QRectF icon(rect.left(), rect.top() + (m.captionLine - m.icon) / 2.0, m.icon, m.icon);
        drawSymbol(painter, icon, symbol(symbolName, secondary, m.icon, ratio));
        painter->setPen(secondary);
        const QRectF textRect = rect.adjusted(m.icon + symbolSpacing, 0, 0, 0);
        // The text rect's width equals the relation width from layout(), so the cut text matches
        // the measured one.
        drawText(painter, captionFont, shownText(text, maxRelationLines, textRect.width()), textRect, lines,
                 m.captionLine);
    };
    relation(g.waitingFor, u"hourglass", summary.waitingFor, g.waitingLines);
    relation(g.requiredBy, u"arrow.right", summary.requiredBy, g.requiredLines);
}

QColor TaskSummaryPainter::withAlpha(QColor color, qreal alpha)
{
    // The given alpha multiplies the colour's own, so a translucent palette colour stays
    // proportionally translucent.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// A rounded box, filled with the accent and ticked when checked; drawn here rather than by the
// style so it reads the same on light, dark and selected rows.
void TaskSummaryPainter::drawCheckbox(QPainter *painter, const QRectF &rect, bool checked, bool selected,
                                      const QPalette &palette, QPalette::ColorGroup group)
{
    const QColor accent = palette.color(group, QPalette::Highlight);
    const QColor onAccent = palette.color(group, QPalette::HighlightedText);
    // Inset by half a pixel so the 1 px outline falls on whole pixels.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal radius = 3.5;
    // Saved and restored so the antialiasing, pen and brush changes don't reach the caller.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter->setPen(Qt::NoPen);
        // On a selected row the colours swap, box in the highlighted text colour and tick in the
        // accent, so it stands out on the highlight.
        painter->setBrush(selected ? onAccent : accent);
        painter->drawRoundedRect(box, radius, radius);
        // The tick scales with the box, at least 1.5 px: a 13 px box gives 1.625.
        QPen tick(selected ? accent : onAccent, qMax<qreal>(1.5, box.width() / 8));
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter->setPen(tick);
        painter->setBrush(Qt::NoBrush);
        const QPointF points[] = {
            {box.left() + box.width() * 0.24, box.top() + box.height() * 0.52},
            {box.left() + box.width() * 0.43, box.top() + box.height() * 0.71},
            {box.left() + box.width() * 0.77, box.top() + box.height() * 0.31},
        };
        painter->drawPolyline(points, 3);
    } else {
        // Unchecked: a 1 px outline in the text colour at 45 % (85 % when selected), filled with
        // the base colour.
        painter->setPen(QPen(withAlpha(palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text),
                                       selected ? 0.85 : 0.45),
                             1));
        painter->setBrush(palette.color(group, QPalette::Base));
        painter->drawRoundedRect(box, radius, radius);
    }
    painter->restore();
}

} // namespace corvane
