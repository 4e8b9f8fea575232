/*
 * Turns the symbol names the views use into icons drawn in a single colour. A name is looked up in
 * symbolTable. Rows with a draw function are painted in black by DrawnIconEngine; the rest load
 * from the icon theme, trying a second name when the first is missing. Either source is then
 * wrapped in TintedIconEngine, which keeps only the shape and fills it with a colour chosen per
 * icon mode. The file also derives colours from a palette: dark detection, fixed light and dark
 * status colours, dimmed text, and an accent lifted for contrast.
 */
#include "app/common/Symbols.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>

#include <cmath>

namespace corvane {

namespace {

// Shapes no standard theme has in a form that reads right, drawn in one colour on a square.
void drawFilter(QPainter &painter, const QRectF &box, bool filled)
{
    // Three lines, each shorter than the one above, in a circle: the usual filter mark.
    const qreal unit = box.width() / 16.0;
    // All coordinates are in sixteenths of the box's width; in a 16-pixel box one unit is one
    // pixel.
    const QRectF circle = box.adjusted(unit, unit, -unit, -unit);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 1.4 * unit, Qt::SolidLine, Qt::RoundCap);
    // Line lengths in units, longest on top. The lines sit 5.4, 8.0 and 10.6 units down, centred
    // horizontally.
    const qreal widths[] = {8.0, 5.6, 3.0};
    const qreal center = box.center().x();
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(circle);
        // The lines are cut out of the disc.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    } else {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The ring's stroke is 1.4 units wide, so this extra inset of half that width keeps its
        // outer edge on the circle.
        painter.drawEllipse(circle.adjusted(0.7 * unit, 0.7 * unit, -0.7 * unit, -0.7 * unit));
    }
    // Both variants draw the lines with a thicker 1.6-unit stroke. In the filled one, Clear mode
    // turns that stroke transparent.
    pen.setWidthF(1.6 * unit);
    painter.setPen(pen);
    for (int i = 0; i < 3; ++i) {
        const qreal y = box.top() + (5.4 + 2.6 * i) * unit;
        painter.drawLine(QPointF(center - widths[i] / 2 * unit, y), QPointF(center + widths[i] / 2 * unit, y));
    }
}

void drawFilterOutline(QPainter &painter, const QRectF &box)
{
    drawFilter(painter, box, false);
}

void drawFilterFilled(QPainter &painter, const QRectF &box)
{
    drawFilter(painter, box, true);
}

// The Return key's mark: down from the top right, then left to an arrowhead.
void drawReturn(QPainter &painter, const QRectF &box)
{
    const qreal unit = box.width() / 16.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The bend sits at (13, 10) units. The stem drops from (13, 3), then runs left to (3, 10),
    // where the head's two strokes meet.
    const QPointF corner(box.left() + 13 * unit, box.top() + 10 * unit);
    QPainterPath stem;
    stem.moveTo(box.left() + 13 * unit, box.top() + 3 * unit);
    stem.lineTo(corner);
    stem.lineTo(box.left() + 3 * unit, box.top() + 10 * unit);
    painter.drawPath(stem);
    QPainterPath head;
    // The head is a separate open path, 3.5 units back and above or below the tip.
    head.moveTo(box.left() + 6.5 * unit, box.top() + 6.5 * unit);
    head.lineTo(box.left() + 3 * unit, box.top() + 10 * unit);
    head.lineTo(box.left() + 6.5 * unit, box.top() + 13.5 * unit);
    painter.drawPath(head);
}

using DrawSymbol = void (*)(QPainter &, const QRectF &);

struct SymbolRow {
    const char16_t *name;      // the name the views use
    const char *themeName;     // freedesktop icon name
    const char *fallback;      // a second choice where a theme lacks the first
    DrawSymbol draw = nullptr; // drawn here instead, where themes have nothing that reads right
};

// Every symbol the views name, once.
constexpr SymbolRow symbolTable[] = {
    {u"doc", "text-x-generic-symbolic", "text-x-generic"},
    {u"plus", "list-add-symbolic", "list-add"},
    {u"checklist", "view-list-bullet-symbolic", "view-list"},
    {u"folder", "folder-symbolic", "folder"},
    {u"folder.badge.questionmark", "dialog-question-symbolic", "folder"},
    {u"exclamationmark.triangle", "dialog-warning-symbolic", "dialog-warning"},
    {u"gearshape", "emblem-system-symbolic", "preferences-system"},
    {u"command", "system-search-symbolic", "edit-find"},
    {u"magnifyingglass", "edit-find-symbolic", "edit-find"},
    // The sort icons of the themes look like the list order's; these are drawn.
    {u"line.3.horizontal.decrease.circle", nullptr, nullptr, drawFilterOutline},
    {u"line.3.horizontal.decrease.circle.fill", nullptr, nullptr, drawFilterFilled},
    {u"rectangle.3.group", "view-grid-symbolic", "view-grid"},
    {u"sidebar.trailing", "sidebar-show-right-symbolic", "view-right-pane"},
    {u"lock", "system-lock-screen-symbolic", "changes-prevent"},
    {u"bolt", "thunderbolt-symbolic", "media-playback-start"},
    {u"play.circle", "media-playback-start-symbolic", "media-playback-start"},
    {u"checkmark.circle", "emblem-ok-symbolic", "dialog-ok"},
    {u"checkmark.circle.fill", "emblem-ok-symbolic", "dialog-ok"},
    {u"xmark.circle", "process-stop-symbolic", "window-close-symbolic"},
    {u"circle", "radio-symbolic", "radio"},
    {u"line.3.horizontal", "open-menu-symbolic", "application-menu"},
    {u"hourglass", "content-loading-symbolic", "appointment-soon"},
    {u"arrow.right", "go-next-symbolic", "go-next"},
    {u"pencil", "document-edit-symbolic", "document-edit"},
    {u"trash", "user-trash-symbolic", "user-trash"},
    {u"link.badge.minus", "list-remove-symbolic", "list-remove"},
    // The themes' reply arrow reads as Undo.
    {u"return", nullptr, nullptr, drawReturn},
    {u"arrow.up.arrow.down", "view-sort-ascending-symbolic", "view-sort-ascending"},
    {u"list.bullet", "view-list-symbolic", "view-list"},
    {u"map", "mark-location-symbolic", "find-location"},
    {u"square.grid.3x1", "view-dual-symbolic", "view-grid"},
};

const SymbolRow *find(QStringView name)
{
    // A linear scan of a small table in which each name appears once; an unknown name gives
    // nullptr.
    for (const SymbolRow &row : symbolTable) {
        if (QStringView(row.name) == name)
            return &row;
    }
    return nullptr;
}

// A drawn symbol as an icon of one opaque colour, for the tinting engine to colour.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(DrawSymbol draw) : m_draw(draw) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal side = qMin(rect.width(), rect.height());
        // A non-square rect gets a square box centred on its shorter side, so the symbol keeps its
        // proportions.
        const QRectF box(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side, side);
        // save and restore undo the render hint, pen, brush and composition mode the draw function
        // leaves set.
        painter->save();
        m_draw(*painter, box);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Drawn on a transparent fill, so the tint engine's SourceIn recolours only the painted
        // shape.
        QPixmap pix(size);
        pix.fill(Qt::transparent);
        QPainter painter(&pix);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pix;
    }

    // Copies only the function pointer, which is the engine's whole state.
    QIconEngine *clone() const override { return new DrawnIconEngine(m_draw); }
    QString key() const override { return QStringLiteral("corvane.drawn"); }

private:
    DrawSymbol m_draw;
};

QIcon themeIcon(const SymbolRow &row)
{
    // Drawn rows never consult the theme; their theme names are null.
    if (row.draw)
        return QIcon(new DrawnIconEngine(row.draw));

    // The theme setup below runs once, on the first theme lookup, not at startup.
    static bool themeChosen = false;
    if (!themeChosen) {
        themeChosen = true;
        // Without a desktop (offscreen, minimal sessions) no theme is named.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        // Nor are the system's icon folders searched there.
        QStringList paths = QIcon::themeSearchPaths();
        // Icon folders under each generic data location are appended after the existing search
        // paths, skipping any already present, so the paths already set stay first.
        const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                             QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        for (const QString &path : system) {
            if (!paths.contains(path))
                paths.append(path);
        }
        QIcon::setThemeSearchPaths(paths);
    }
    // The fallback name is tried only when the first gives a null icon. A null result from both
    // reaches Symbols::icon, which then returns a null icon.
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(row.themeName));
    if (icon.isNull())
        icon = QIcon::fromTheme(QString::fromLatin1(row.fallback));
    return icon;
}

// Paints the theme icon's shape in one colour.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QIcon source, QColor tint, QColor disabledTint, QColor selectedTint)
        : m_source(std::move(source)), m_tint(tint), m_disabledTint(disabledTint), m_selectedTint(selectedTint)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is requested in device pixels and tagged with the ratio, so a 16-point icon
        // on a 2x screen is rendered from a 32-pixel shape.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pix = pixmap(rect.size() * ratio, mode, state);
        pix.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pix);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The source is always asked for its Normal pixmap, so a theme's own disabled or selected
        // look never shows; the mode only picks the colour.
        QPixmap shape = m_source.pixmap(size, QIcon::Normal, state);
        if (shape.isNull())
            return shape;
        QPainter painter(&shape);
        // SourceIn keeps the shape's alpha and replaces its colour with the fill.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Selected falls back to the plain tint when no valid selected colour was given. Normal
        // and Active both use the plain tint.
        const QColor color = mode == QIcon::Disabled                               ? m_disabledTint
                             : mode == QIcon::Selected && m_selectedTint.isValid() ? m_selectedTint
                                                                                   : m_tint;
        painter.fillRect(shape.rect(), color);
        return shape;
    }

    QIconEngine *clone() const override
    {
        return new TintedIconEngine(m_source, m_tint, m_disabledTint, m_selectedTint);
    }
    QString key() const override { return QStringLiteral("corvane.tinted"); }

private:
    QIcon m_source;
    QColor m_tint;
    QColor m_disabledTint;
    QColor m_selectedTint;
};

} // namespace

namespace Symbols {

bool has(QStringView name)
{
    return find(name) != nullptr;
}

QIcon icon(QStringView name, const QColor &tint, const QColor &selectedTint)
{
    QColor disabled = tint;
    // Disabled icons use the tint at a fixed 35% opacity, whatever the tint's own alpha.
    disabled.setAlphaF(0.35f);
    const SymbolRow *row = find(name);
    // Unknown names and symbols the theme does not provide both return a null QIcon, which callers
    // can check with isNull.
    if (!row)
        return {};
    const QIcon source = themeIcon(*row);
    if (source.isNull())
        return {};
    return QIcon(new TintedIconEngine(source, tint, disabled, selectedTint));
}

QIcon icon(QStringView name, const QPalette &palette)
{
    const SymbolRow *row = find(name);
    if (!row)
        return {};
    const QIcon source = themeIcon(*row);
    if (source.isNull())
        return {};
    // The colours are taken from the palette as it is now; after a palette change, a new icon has
    // to be requested.
    return QIcon(new TintedIconEngine(source, palette.color(QPalette::Active, QPalette::WindowText),
                                      palette.color(QPalette::Disabled, QPalette::WindowText),
                                      palette.color(QPalette::Active, QPalette::HighlightedText)));
}

} // namespace Symbols

namespace {

double luminance(const QColor &color)
{
    const auto channel = [](float value) {
        // sRGB channel linearisation for relative luminance as WCAG defines it, running from 0 for
        // black to 1 for white.
        return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A dark palette's highlight is deep enough for white text on a selection, and so too dark for
// text, outlines and symbols in the accent colour on the window: those take it lifted toward the
// text colour until it reads at 4.5:1.
QColor readableAccent(const QPalette &palette)
{
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::WindowText);
    const double window = luminance(palette.color(QPalette::Window));
    QColor accent = highlight;
    // The contrast test runs before each step, so a highlight that already reaches 4.5:1 against
    // the window comes back unchanged. Each step mixes 5% more of the text colour into the
    // original highlight, reaching the text colour itself at step 20. The ratio assumes the accent
    // is the lighter colour, as on a dark window.
    for (int step = 1; step <= 20 && (luminance(accent) + 0.05) / (window + 0.05) < 4.5; ++step) {
        const float amount = float(step) / 20;
        accent = QColor::fromRgbF(highlight.redF() + (text.redF() - highlight.redF()) * amount,
                                  highlight.greenF() + (text.greenF() - highlight.greenF()) * amount,
                                  highlight.blueF() + (text.blueF() - highlight.blueF()) * amount);
    }
    return accent;
}

} // namespace

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255; a window below the midpoint counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor namedColor(NamedColor color, const QPalette &palette)
{
    const bool dark = isDark(palette);
    // Status captions are text: each colour keeps at least 4.5:1 against the light and dark
    // backgrounds they are drawn on.
    switch (color) {
    case NamedColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(170, 80, 0);
    case NamedColor::blue:
        return dark ? QColor(80, 166, 255) : QColor(0, 96, 204);
    case NamedColor::indigo:
        return dark ? QColor(150, 148, 255) : QColor(88, 86, 214);
    case NamedColor::green:
        return dark ? QColor(48, 209, 88) : QColor(30, 124, 52);
    case NamedColor::red:
        return dark ? QColor(255, 110, 100) : QColor(205, 0, 20);
    // Secondary and tertiary are the palette's window text at 62% and 38% opacity, so they follow
    // any theme.
    case NamedColor::secondary: {
        QColor text = palette.color(QPalette::WindowText);
        text.setAlphaF(0.62f);
        return text;
    }
    case NamedColor::tertiary: {
        QColor text = palette.color(QPalette::WindowText);
        text.setAlphaF(0.38f);
        return text;
    }
    case NamedColor::accent:
        // Light palettes use the highlight unchanged; only dark ones are lifted.
        return dark ? readableAccent(palette) : palette.color(QPalette::Highlight);
    }
    // A value no case handles gives an invalid QColor.
    return {};
}

StatusStyle statusStyle(TaskStatus status)
{
    switch (status) {
    case TaskStatus::blocked:
        // Each status pairs a symbol from symbolTable with the named colour its caption uses.
        return {u"lock", NamedColor::orange};
    case TaskStatus::ready:
        return {u"bolt", NamedColor::blue};
    case TaskStatus::inProgress:
        return {u"play.circle", NamedColor::indigo};
    case TaskStatus::done:
        return {u"checkmark.circle", NamedColor::green};
    }
    // A status value with no case gets a plain circle in the secondary colour.
    return {u"circle", NamedColor::secondary};
}

} // namespace corvane
