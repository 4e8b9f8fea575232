/*
 * Lays out, paints and hit-tests the rows of the task list. sizeHint and paint both go through
 * geometry(), which reads the fonts and metrics from style() and the wrapped line counts from
 * lineCount(), so a row is drawn into the same rectangles its height was measured from. paint()
 * translates the painter to the row, so every Geometry rectangle is relative to the row's top-left
 * corner; partRect, partAt and toolTip use the same rectangles, offset by the view's visualRect,
 * to map viewport points to parts. All measurement caches are mutable members filled from const
 * methods; a font change clears them inside style(), and each one is emptied whole once it
 * outgrows its limit. font(role) reads the cached Style, so style() must have run before any
 * measuring.
 */
#include "app/TaskRowDelegate.h"

#include "app/LinkedTaskHighlight.h"
#include "app/Symbols.h"
#include "app/TaskListModel.h"
#include "commands/LumoCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace corvane {

namespace {

// Row metrics, in device-independent pixels.
constexpr qreal verticalPadding = 6;
constexpr qreal itemSpacing = 10;   // handle, summary, label
constexpr qreal summarySpacing = 9; // checkbox to text
constexpr qreal lineSpacing = 5;    // between title, note and relation lines
// Side of the drag handle's square, also the pixel size its symbol is rendered at.
constexpr qreal handleSize = 14;
constexpr qreal symbolSpacing = 4;   // a symbol and its text
// With rowInset 12 the highlight band starts 12 - 6 = 6 pixels in from each edge of the viewport.
constexpr qreal highlightOutset = 6; // selection and linked highlight beyond the row
constexpr qreal highlightRadius = 6;
// A heading row is headingTop + headingLine + headingBottom tall, e.g. 10 + 16 + 4 = 30.
constexpr qreal headingTop = 10;
constexpr qreal headingBottom = 4;
// Caches of text measurements are dropped when they grow past this many entries.
constexpr qsizetype cacheLimit = 200000;

// Keeps the base font's unit: point sizes scale exactly, while pixel sizes are rounded and never
// drop below 1 (13 px × 12/13 gives 12 px). A font with neither size set is returned unchanged.
QFont scaled(const QFont &base, qreal factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

// Rounded up so that heights built from line counts are whole pixels and stacked lines never
// overlap.
int lineHeight(const QFont &font)
{
    return qCeil(QFontMetricsF(font).lineSpacing());
}

// Index into Style::labelWidth, which has four slots, taken from the enum's underlying value.
int statusSlot(TaskStatus status)
{
    return int(status);
}

// A lone carriage return counts as a break too, so such text never takes the single-line paths.
bool hasLineBreaks(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Line breaks as the text layout understands them.
QString layoutText(const QString &text)
{
    // Text without breaks is returned as is.
    if (!hasLineBreaks(text))
        return text;
    QString result = text;
    // The pair is replaced first so that "\r\n" becomes one separator rather than two.
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(u'\n', QChar::LineSeparator);
    result.replace(u'\r', QChar::LineSeparator);
    return result;
}

// Breaks at word boundaries but splits a word longer than the line. lineCount and drawWrapped use
// the same option, so the lines counted are the lines drawn.
QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Draws up to maxLines wrapped lines; the last one ends in "…" when text is left over.
void drawWrapped(QPainter *painter, const QFont &font, const QString &text, const QRectF &rect, int maxLines,
                 int lineStep)
{
    // Empty text or a line budget of zero draws nothing.
    if (text.isEmpty() || maxLines <= 0)
        return;
    const QString laidOut = layoutText(text);
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    QTextLayout layout(laidOut, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    // drawText takes a baseline point, so the first baseline sits one ascent below the top; later
    // lines advance by lineStep, the rounded line height geometry() reserved, rather than by the
    // layout's own positions.
    qreal y = rect.top() + metrics.ascent();
    for (int lineNumber = 0; lineNumber < maxLines; ++lineNumber) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const qsizetype end = line.textStart() + line.textLength();
        QString shown;
        // On the last allowed line with text still left over, the rest of the text from this line
        // on is joined with spaces and elided to the width; e.g. with maxLines 2 and a text that
        // wraps to four lines, the second line shows the start of lines two to four, ending in
        // "…".
        if (lineNumber == maxLines - 1 && end < laidOut.size()) {
            QString rest = laidOut.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            shown = metrics.elidedText(rest, Qt::ElideRight, rect.width());
        } else {
            shown = laidOut.mid(line.textStart(), line.textLength());
            // A line that ends at a hard break carries the separator; it is chopped so it is not
            // drawn as a glyph.
            if (shown.endsWith(QChar::LineSeparator))
                shown.chop(1);
        }
        painter->drawText(QPointF(rect.left(), y), shown);
        y += lineStep;
    }
    layout.endLayout();
}

// A null pixmap is skipped; otherwise the whole pixmap, rendered at device resolution, is scaled
// into the logical target rectangle.
void drawSymbol(QPainter *painter, const QRectF &target, const QPixmap &pixmap)
{
    if (!pixmap.isNull())
        painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

// Multiplies the alpha the color already has, so a half-transparent palette color at 0.62 ends up
// at 0.31.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// A rounded box, filled with the accent and ticked when checked; drawn here rather than by the
// style so it reads the same on light, dark and selected rows.
void drawCheckbox(QPainter *painter, const QRectF &rect, bool checked, bool selected, const QPalette &palette,
                  QPalette::ColorGroup group)
{
    const QColor accent = palette.color(group, QPalette::Highlight);
    const QColor onAccent = palette.color(group, QPalette::HighlightedText);
    // Inset by half a pixel so the 1-pixel outline of the unchecked box stays inside rect.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal radius = 3.5;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter->setPen(Qt::NoPen);
        // On a selected row the colors swap, box in the highlighted text color and tick in the
        // accent, so the box still shows on the accent band.
        painter->setBrush(selected ? onAccent : accent);
        painter->drawRoundedRect(box, radius, radius);
        // The tick's width follows the box, never below 1.5: a 14-pixel box is 13 wide after the
        // inset, giving 13 / 8 = 1.625.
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
        // The empty box is outlined in the text color at 45%, or in the highlighted text color at
        // 85% on a selected row.
        painter->setPen(QPen(withAlpha(palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text),
                                       selected ? 0.85 : 0.45),
                             1));
        painter->setBrush(palette.color(group, QPalette::Base));
        painter->drawRoundedRect(box, radius, radius);
    }
    painter->restore();
}

} // namespace

TaskRowDelegate::TaskRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

// The Style is reused while the view's font is unchanged; checkbox stays 0 until the first build,
// so the first call always builds. A rebuild clears every text cache, since their widths, line
// counts, laid-out lines and heights were measured with the old fonts.
const TaskRowDelegate::Style &TaskRowDelegate::style() const
{
    const QFont base = m_view->font();
    if (m_style.checkbox > 0 && base == m_style.base)
        return m_style;

    Style style;
    style.base = base;
    QFont &titleFace = style.fonts[titleFont];
    titleFace = base;
    titleFace.setWeight(QFont::Medium);
    style.fonts[struckTitleFont] = titleFace;
    style.fonts[struckTitleFont].setStrikeOut(true);
    style.fonts[noteFont] = scaled(base, 12.0 / 13.0);
    style.fonts[captionFont] = scaled(base, 0.85);
    style.fonts[headingFont] = scaled(base, 12.0 / 13.0);
    style.fonts[headingFont].setWeight(QFont::DemiBold);
    style.fonts[countFont] = scaled(base, 12.0 / 13.0);
    style.titleLine = lineHeight(titleFace);
    style.noteLine = lineHeight(style.fonts[noteFont]);
    style.captionLine = lineHeight(style.fonts[captionFont]);
    style.headingLine = lineHeight(style.fonts[headingFont]);
    // The checkbox keeps a fixed 14-pixel size whatever the font.
    style.checkbox = 14;
    // Status icons follow the caption font's height, but never fall below 10 pixels.
    style.icon = qMax(10, qRound(QFontMetricsF(style.fonts[captionFont]).height()));
    const QFontMetricsF caption(style.fonts[captionFont]);
    // Each status label's width is its icon, the gap and its title in the caption font, so
    // geometry() can place the label without measuring text.
    for (TaskStatus status : allTaskStatuses)
        style.labelWidth[statusSlot(status)] = style.icon + symbolSpacing + caption.horizontalAdvance(title(status));
    m_style = style;
    // -1 marks a character as not yet measured for estimatedAdvance.
    for (auto &advances : m_characterAdvances)
        advances.fill(-1);
    for (auto &advances : m_advances)
        advances.clear();
    m_wrapped.clear();
    m_lines.clear();
    m_heights.clear();
    return m_style;
}

// Rows span the viewport's width, not the row rectangle the view passes in.
int TaskRowDelegate::viewWidth() const
{
    return m_view->viewport()->width();
}

// Null for an index of another model, an invalid index or a row past the end; once a row has come
// back, callers may static_cast the index's model to TaskListModel.
const TaskListRow *TaskRowDelegate::rowAt(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TaskListModel *>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return nullptr;
    return &model->row(index.row());
}

// Each cached character has a slot: U+0020 to U+024F map to themselves and U+2000 to U+206F follow
// at 0x250, so U+2014 lands in slot 0x264; that is all measuredCharacters = 0x2C0 slots. Font
// metrics are only built when a character not measured before turns up.
qreal TaskRowDelegate::estimatedAdvance(FontRole role, const QString &text) const
{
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
        // A single character outside both ranges makes the whole text fall back to shaping.
        if (slot < 0)
            return -1;
        qreal &advance = advances[size_t(slot)];
        if (advance < 0) {
            if (!metrics)
                metrics.emplace(font(role));
            advance = metrics->horizontalAdvance(character);
        }
        width += advance;
    }
    return width;
}

// The shaped width is cached per role and text; when the cache passes cacheLimit it is emptied
// whole instead of evicting single entries.
qreal TaskRowDelegate::advance(FontRole role, const QString &text) const
{
    QHash<QString, qreal> &cache = m_advances[role];
    const auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    if (cache.size() > cacheLimit)
        cache.clear();
    const qreal width = QFontMetricsF(font(role)).horizontalAdvance(text);
    cache.insert(text, width);
    return width;
}

// Counts how many lines the text wraps to at this width, capped at maxLines; empty text takes no
// line, and any non-empty text takes at least one.
int TaskRowDelegate::lineCount(FontRole role, const QString &text, qreal width, int maxLines) const
{
    if (text.isEmpty())
        return 0;
    if (!hasLineBreaks(text)) {
        // Most texts fit on one line. Summed character advances leave out kerning, which only
        // narrows Latin text, so with a little slack they prove the fit without shaping.
        const qreal estimate = estimatedAdvance(role, text);
        // The slack covers rounding in the summed advances: an estimate of 200 fits a width of
        // 203, since 200 × 1.01 + 1 = 203. When the estimate is too wide or unknown, the shaped
        // width decides before any wrapping layout is made.
        if (estimate >= 0 && estimate * 1.01 + 1 <= width)
            return 1;
        if (advance(role, text) <= width)
            return 1;
    }
    // The width is floored, so widths within the same pixel share one entry; the stored count is
    // not capped by maxLines, so callers with different caps can share it.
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
    // Three lines is the most any part of a row shows.
    while (lines < 4) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The floored width, never below 1, is the same width the cache key holds.
        line.setLineWidth(qMax<qreal>(1, qFloor(width)));
        ++lines;
    }
    layout.endLayout();
    lines = qMax(1, lines);
    m_wrapped.insert(key, lines);
    return qMin(lines, maxLines);
}

// Draws one line of text from its top-left corner with cached static text; struckTitleFont draws
// in the title face and adds its own strike-out line.
void TaskRowDelegate::drawLine(QPainter *painter, FontRole role, const QString &text, const QPointF &topLeft) const
{
    // Static text leaves out the font's strike-out line in some paints; the line is drawn here.
    const FontRole face = role == struckTitleFont ? titleFont : role;
    // Laid-out lines are kept, so repainting the rows in view shapes no text again.
    const TextKey key{text, int(face), 0};
    auto found = m_lines.find(key);
    if (found == m_lines.end()) {
        if (m_lines.size() > 4096)
            m_lines.clear();
        QStaticText line(text);
        line.setTextFormat(Qt::PlainText);
        // Prepared with the face once, so later paints reuse the layout.
        line.prepare(QTransform(), font(face));
        found = m_lines.insert(key, line);
    }
    painter->setFont(font(face));
    painter->drawStaticText(topLeft, *found);
    if (role == struckTitleFont) {
        const QFontMetricsF metrics(font(face));
        const qreal thickness = qMax<qreal>(1, metrics.lineWidth());
        // strikeOutPos is measured up from the baseline; subtracting half the thickness centers
        // the bar on that height. It spans the text's shaped width.
        const qreal y = topLeft.y() + metrics.ascent() - metrics.strikeOutPos() - thickness / 2;
        painter->fillRect(QRectF(topLeft.x(), y, advance(face, text), thickness), painter->pen().color());
    }
}

// A single line without breaks goes through the static-text cache; anything else is wrapped and
// elided by drawWrapped.
void TaskRowDelegate::drawText(QPainter *painter, FontRole role, const QString &text, const QRectF &rect, int lines,
                               int lineStep) const
{
    if (lines == 1 && !hasLineBreaks(text))
        drawLine(painter, role, text, rect.topLeft());
    else
        drawWrapped(painter, font(role), text, rect, lines, lineStep);
}

// All rectangles are relative to the row's top-left corner. Parts the row does not have stay as
// empty rectangles, which paintRow, partRect and partAt test with isEmpty.
TaskRowDelegate::Geometry TaskRowDelegate::geometry(const TaskListRow &row, TaskListOrder order, qreal width) const
{
    const Style &s = style();
    Geometry g;
    const qreal left = rowInset;
    // Kept at least one pixel right of left, so a very narrow view still gives positive widths.
    const qreal right = qMax(left + 1, width - rowInset);

    // A heading only gets a height and a label rectangle spanning the inset width; the order is
    // not read.
    if (row.heading) {
        g.height = headingTop + s.headingLine + headingBottom;
        g.label = QRectF(left, headingTop, right - left, s.headingLine);
        return g;
    }

    // Manual order adds the drag handle in front; status order leaves out the status label.
    const bool manual = order == TaskListOrder::manual;
    const bool showLabel = order != TaskListOrder::status;
    qreal x = left;
    const qreal handleX = x;
    if (manual)
        x += handleSize + itemSpacing;
    qreal labelWidth = 0;
    qreal columnRight = right;
    if (showLabel) {
        labelWidth = s.labelWidth[statusSlot(row.status)];
        columnRight = right - labelWidth - itemSpacing;
    }
    const qreal checkboxX = x;
    const qreal columnX = x + s.checkbox + summarySpacing;
    // Relation lines are narrower than the column by their icon and its gap, matching where
    // paintRow draws their text.
    const qreal columnWidth = qMax<qreal>(1, columnRight - columnX);
    const qreal relationWidth = qMax<qreal>(1, columnWidth - s.icon - symbolSpacing);

    // The title always takes at least one line, even when empty, so each task row has a line for
    // its checkbox. Titles show up to three lines, notes and relations up to two.
    g.titleLines = qMax(1, lineCount(titleFont, row.task.title, columnWidth, 3));
    g.noteLines = row.task.note ? lineCount(noteFont, *row.task.note, columnWidth, 2) : 0;
    g.waitingLines = lineCount(captionFont, row.waitingFor, relationWidth, 2);
    g.requiredLines = lineCount(captionFont, row.requiredBy, relationWidth, 2);

    qreal columnHeight = g.titleLines * s.titleLine;
    if (g.noteLines > 0)
        columnHeight += lineSpacing + g.noteLines * s.noteLine;
    if (g.waitingLines > 0)
        columnHeight += lineSpacing + g.waitingLines * s.captionLine;
    if (g.requiredLines > 0)
        columnHeight += lineSpacing + g.requiredLines * s.captionLine;

    // The checkbox sits on the title's first line.
    const qreal checkboxOffset = (s.titleLine - s.checkbox) / 2.0;
    const qreal columnTop = qMax<qreal>(0, -checkboxOffset);
    const qreal checkboxTop = columnTop + checkboxOffset;
    // Example: one 17-pixel title line and nothing else gives columnHeight 17, checkboxTop 1.5 and
    // summaryHeight max(17, 15.5) = 17.
    const qreal summaryHeight = qMax(columnTop + columnHeight, checkboxTop + s.checkbox);
    const qreal labelHeight = qMax<qreal>(s.captionLine, s.icon);
    qreal content = summaryHeight;
    if (manual)
        content = qMax(content, handleSize);
    if (showLabel)
        content = qMax(content, labelHeight);
    // Continuing the example, with a label no taller than 17 the content is 17 and the row is
    // ceil(6 + 6 + 17) = 29 pixels tall.
    g.height = std::ceil(2 * verticalPadding + content);

    // When the handle or label is taller than the summary, the summary is centered within the
    // content.
    const qreal summaryY = verticalPadding + (content - summaryHeight) / 2;
    // The checkbox's top is rounded to a whole pixel, so its box and outline stay sharp.
    g.checkbox = QRectF(checkboxX, std::round(summaryY + checkboxTop), s.checkbox, s.checkbox);
    qreal y = summaryY + columnTop;
    g.title = QRectF(columnX, y, columnWidth, g.titleLines * s.titleLine);
    // Each further part starts lineSpacing below the bottom of the one above it.
    y = g.title.bottom();
    if (g.noteLines > 0) {
        g.note = QRectF(columnX, y + lineSpacing, columnWidth, g.noteLines * s.noteLine);
        y = g.note.bottom();
    }
    if (g.waitingLines > 0) {
        g.waitingFor = QRectF(columnX, y + lineSpacing, columnWidth, g.waitingLines * s.captionLine);
        y = g.waitingFor.bottom();
    }
    if (g.requiredLines > 0)
        g.requiredBy = QRectF(columnX, y + lineSpacing, columnWidth, g.requiredLines * s.captionLine);
    if (manual)
        g.handle = QRectF(handleX, std::round(verticalPadding + (content - handleSize) / 2), handleSize, handleSize);
    if (showLabel)
        g.label = QRectF(right - labelWidth, verticalPadding + (content - labelHeight) / 2, labelWidth, labelHeight);
    return g;
}

// An index without a row gives an empty Geometry, so every part rectangle is empty.
TaskRowDelegate::Geometry TaskRowDelegate::geometry(const QModelIndex &index) const
{
    const TaskListRow *row = rowAt(index);
    if (!row)
        return {};
    const auto *model = static_cast<const TaskListModel *>(index.model());
    return geometry(*row, model->order(), viewWidth());
}

// style() runs first so that a font change clears m_heights before a stale height could be found.
// Heading heights are not cached.
QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const TaskListRow *row = rowAt(index);
    if (!row)
        return {};
    style();
    const TaskListOrder order = static_cast<const TaskListModel *>(index.model())->order();
    const int width = viewWidth();
    if (row->heading)
        return QSize(width, int(geometry(*row, order, width).height));

    // Laying out a long list asks for every row's height: a row measured before at this width
    // with the same texts is not measured again.
    const std::pair<TaskID, int> key{row->task.id, int(order)};
    const auto found = m_heights.constFind(key);
    if (found != m_heights.cend() && found->width == width && found->status == row->status &&
        found->title == row->task.title && found->note == row->task.note && found->waitingFor == row->waitingFor &&
        found->requiredBy == row->requiredBy)
        return QSize(width, found->height);
    if (m_heights.size() > cacheLimit)
        m_heights.clear();
    const int height = int(geometry(*row, order, width).height);
    m_heights.insert(key,
                     {width, row->status, row->task.title, row->task.note, row->waitingFor, row->requiredBy, height});
    return QSize(width, height);
}

// Rendered symbols are keyed by the name's pointer, color, size and ratio, and the whole cache is
// emptied past 256 entries.
QPixmap TaskRowDelegate::symbol(const char16_t *name, const QColor &color, int size, qreal ratio) const
{
    const SymbolKey key{name, color.rgba(), size, ratio};
    const auto found = m_symbols.constFind(key);
    if (found != m_symbols.cend())
        return *found;
    if (m_symbols.size() > 256)
        m_symbols.clear();
    const QPixmap pixmap = Symbols::icon(name, color).pixmap(QSize(size, size), ratio);
    m_symbols.insert(key, pixmap);
    return pixmap;
}

// The translation lets the row-relative Geometry rectangles be used directly; save and restore
// undo it along with every pen, font and render hint set while painting.
void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskListRow *row = rowAt(index);
    if (!row)
        return;
    painter->save();
    painter->translate(option.rect.topLeft());
    if (row->heading)
        paintHeading(painter, option, *row);
    else
        paintRow(painter, option, index, *row);
    painter->restore();
}

void TaskRowDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                               const TaskListRow &row) const
{
    const Style &s = style();
    const auto *model = static_cast<const TaskListModel *>(index.model());
    const qreal width = viewWidth();
    const Geometry g = geometry(row, model->order(), width);
    const QPalette &palette = option.palette;
    // Disabled wins over active, and a row that is neither uses the inactive colors.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const bool linked = m_linkedHighlight == row.task.id;
    // Falls back to the application's ratio when the painter has no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();

    // The separator runs under the row, from its leading edge, except next to a highlighted row
    // and above a section heading.
    const QModelIndex next = index.siblingAtRow(index.row() + 1);
    if (next.isValid() && !model->row(next.row()).heading && !selected && !linked) {
        const QItemSelectionModel *selection = m_view->selectionModel();
        const bool nextHighlighted = (selection && selection->isSelected(next)) ||
                                     (m_linkedHighlight && model->row(next.row()).task.id == *m_linkedHighlight);
        if (!nextHighlighted)
            painter->fillRect(QRectF(rowInset, g.height - 1, width - 2 * rowInset, 1),
                              withAlpha(palette.color(group, QPalette::Text), 0.1));
    }

    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF band(rowInset - highlightOutset, 1, width - 2 * (rowInset - highlightOutset), g.height - 2);
    // The linked highlight is painted first, so a selection on the same row covers it.
    if (linked)
        LinkedTaskHighlight{highlightRadius}.paint(*painter, band, palette);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(group, QPalette::Highlight));
        painter->drawRoundedRect(band, highlightRadius, highlightRadius);
    }

    // Three levels of emphasis derived from one color, softened less on a selected row so the text
    // stays readable on the accent.
    const QColor primary = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = withAlpha(primary, selected ? 0.8 : 0.62);
    const QColor tertiary = withAlpha(primary, selected ? 0.6 : 0.38);

    // Only manual order gives the handle a rectangle.
    if (!g.handle.isEmpty())
        drawSymbol(painter, g.handle, symbol(u"line.3.horizontal", tertiary, int(handleSize), ratio));

    drawCheckbox(painter, g.checkbox, row.task.done, selected, palette, group);

    // A done task's title is drawn in the secondary color and struck through.
    painter->setPen(row.task.done ? secondary : primary);
    drawText(painter, row.task.done ? struckTitleFont : titleFont, row.task.title, g.title, g.titleLines, s.titleLine);
    if (g.noteLines > 0) {
        painter->setPen(secondary);
        drawText(painter, noteFont, *row.task.note, g.note, g.noteLines, s.noteLine);
    }
    // Draws a relation line's icon centered on its first caption line, with the text indented by
    // the icon and its gap, the same width geometry() measured with.
    auto relation = [&](const QRectF &rect, const char16_t *symbolName, const QString &text, int lines) {
        if (lines <= 0)
            return;
        const QRectF icon(rect.left(), rect.top() + (s.captionLine - s.icon) / 2.0, s.icon, s.icon);
        drawSymbol(painter, icon, symbol(symbolName, secondary, s.icon, ratio));
        painter->setPen(secondary);
        const QRectF textRect = rect.adjusted(s.icon + symbolSpacing, 0, 0, 0);
        drawText(painter, captionFont, text, textRect, lines, s.captionLine);
    };
    relation(g.waitingFor, u"hourglass", row.waitingFor, g.waitingLines);
    relation(g.requiredBy, u"arrow.right", row.requiredBy, g.requiredLines);

    // The label takes the status's named color, or the primary color on a selected row so it reads
    // on the band.
    if (!g.label.isEmpty()) {
        const StatusStyle status = statusStyle(row.status);
        const QColor color = selected ? primary : namedColor(status.color, palette);
        const QRectF icon(g.label.left(), g.label.center().y() - s.icon / 2.0, s.icon, s.icon);
        drawSymbol(painter, icon, symbol(status.symbol, color, s.icon, ratio));
        painter->setPen(color);
        // The label text is centered on the label's middle, as the icon is.
        const qreal top = g.label.center().y() - s.captionLine / 2.0;
        drawLine(painter, captionFont, title(row.status), QPointF(icon.right() + symbolSpacing, top));
    }
}

// Headings draw the status icon, sized to the heading font's height rather than Style::icon, with
// the status title and the row's count right-aligned by its measured width. The count's color uses
// the palette's current group.
void TaskRowDelegate::paintHeading(QPainter *painter, const QStyleOptionViewItem &option, const TaskListRow &row) const
{
    const Geometry g = geometry(row, TaskListOrder::status, viewWidth());
    const QPalette &palette = option.palette;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();
    painter->setRenderHint(QPainter::Antialiasing);

    const StatusStyle status = statusStyle(row.status);
    const QColor color = namedColor(status.color, palette);
    const qreal iconSize = std::round(QFontMetricsF(font(headingFont)).height());
    const QRectF icon(g.label.left(), g.label.center().y() - iconSize / 2, iconSize, iconSize);
    drawSymbol(painter, icon, symbol(status.symbol, color, int(iconSize), ratio));
    painter->setPen(color);
    drawLine(painter, headingFont, title(row.status), QPointF(icon.right() + symbolSpacing, g.label.top()));

    const QString count = QLocale().toString(qint64(row.count));
    painter->setPen(withAlpha(palette.color(QPalette::Text), 0.62));
    drawLine(painter, countFont, count, QPointF(g.label.right() - advance(countFont, count), g.label.top()));
}

// Part::none and parts the row lacks give an empty QRect; any other rectangle is moved into
// viewport coordinates and rounded outward to whole pixels.
QRect TaskRowDelegate::partRect(const QModelIndex &index, Part part) const
{
    const Geometry g = geometry(index);
    QRectF rect;
    switch (part) {
    case Part::none:
        break;
    case Part::handle:
        rect = g.handle;
        break;
    case Part::checkbox:
        rect = g.checkbox;
        break;
    case Part::title:
        rect = g.title;
        break;
    case Part::note:
        rect = g.note;
        break;
    case Part::waitingFor:
        rect = g.waitingFor;
        break;
    case Part::requiredBy:
        rect = g.requiredBy;
        break;
    case Part::label:
        rect = g.label;
        break;
    }
    if (rect.isEmpty())
        return {};
    return rect.translated(m_view->visualRect(index).topLeft()).toAlignedRect();
}

// The checkbox is tested first with 3 pixels of slack on each side, so a click in that margin
// counts for the checkbox even over a neighbouring part; after that the first part in the list
// that contains the point wins.
TaskRowDelegate::Part TaskRowDelegate::partAt(const QModelIndex &index, const QPoint &viewportPosition) const
{
    const TaskListRow *row = rowAt(index);
    if (!row || row->heading)
        return Part::none;
    const Geometry g = geometry(index);
    const QPointF local = QPointF(viewportPosition - m_view->visualRect(index).topLeft());
    // A little slack around the checkbox makes it easier to hit.
    if (g.checkbox.adjusted(-3, -3, 3, 3).contains(local))
        return Part::checkbox;
    const std::pair<Part, QRectF> parts[] = {
        {Part::handle, g.handle},         {Part::title, g.title},           {Part::note, g.note},
        {Part::waitingFor, g.waitingFor}, {Part::requiredBy, g.requiredBy}, {Part::label, g.label},
    };
    for (const auto &[part, rect] : parts) {
        if (!rect.isEmpty() && rect.contains(local))
            return part;
    }
    return Part::none;
}

// Title and relation tooltips show the full text, which the row may have wrapped or elided; the
// handle's names the move shortcuts. Every other part has no tooltip.
QString TaskRowDelegate::toolTip(const QModelIndex &index, Part part) const
{
    const TaskListRow *row = rowAt(index);
    if (!row || row->heading)
        return {};
    switch (part) {
    case Part::handle:
        return tr("Drag to reorder or use %1 and %2")
            .arg(shortcutText(LumoCommand::moveUp), shortcutText(LumoCommand::moveDown));
    case Part::title:
        return row->task.title;
    case Part::waitingFor:
        return row->waitingFor;
    case Part::requiredBy:
        return row->requiredBy;
    case Part::none:
    case Part::checkbox:
    case Part::note:
    case Part::label:
        break;
    }
    return {};
}

// Only tooltip events are handled here. With no text for the part, any tooltip showing is hidden
// and the event ignored, yet true is returned so the base class shows none of its own.
bool TaskRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Part part = partAt(index, event->pos());
    const QString text = toolTip(index, part);
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the part's rectangle makes the tooltip close once the pointer leaves that part.
    QToolTip::showText(event->globalPos(), text, view->viewport(), partRect(index, part));
    return true;
}

// The pixmap holds size × devicePixelRatio device pixels and starts transparent, so only what
// paint() draws shows. The row is painted as selected, with the view's palette and state.
QPixmap TaskRowDelegate::rowPixmap(const QModelIndex &index, qreal devicePixelRatio) const
{
    const QSize size = m_view->visualRect(index).size();
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.rect = QRect(QPoint(0, 0), size);
    option.state |= QStyle::State_Selected;
    paint(&painter, option, index);
    return pixmap;
}

} // namespace corvane
