/*
 * Draws a floating note over its parent: a lock symbol and up to two wrapped lines of text in a
 * rounded, shadowed, translucent box. showText stops any fade, restores full opacity, places the
 * widget against its parent's size and shows it on top; place breaks the text into lines once
 * through contentSize, and paintEvent draws those stored lines. fadeOut animates the opacity from
 * 1 to 0 and, when the animation finishes, hides the widget and emits hidden; hideNow hides at
 * once and emits hidden only if the note had been showing.
 */
#include "app/board/BoardDragHint.h"

#include "app/common/Symbols.h"

#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

constexpr int hintMaxWidth = 460;
constexpr int hintEdge = 24;
constexpr int hintPaddingX = 14;
constexpr int hintPaddingY = 9;
constexpr qreal hintRadius = 12;
constexpr int hintMaxLines = 2;
constexpr int hintSymbolSpacing = 6;
constexpr int hintShadow = 5;

// Up to `maxLines` wrapped lines of the text, the last one elided when text is left over.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when a single word is wider than the line, rather than letting it
    // overflow the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // createLine gives an invalid line once all the text is laid out, so short text ends the loop
    // before maxLines.
    for (int number = 0; number < maxLines; ++number) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        // On the last allowed line with text still left, the whole rest from this line's start is
        // elided to the width; e.g. with two lines allowed and text needing three, line two shows
        // the remainder cut with an ellipsis.
        if (number == maxLines - 1 && end < text.size())
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        else
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

BoardDragHint::BoardDragHint(QWidget *parent) : QWidget(parent), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("boardDragHint"));
    // The pointer passes through, so clicks and drops reach the columns underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_fade->setDuration(int(fadeDuration.count()));
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // hidden is emitted only when the fade reaches its end, not when it starts.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        hide();
        Q_EMIT hidden();
    });
    hide();
}

bool BoardDragHint::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void BoardDragHint::showText(const QString &text)
{
    // Stopping the fade first matters: a running fade would keep lowering the opacity and hide the
    // new text when it finished.
    m_fade->stop();
    m_opacity = 1;
    m_text = text;
    setAccessibleName(text);
    // Without a parent the widget keeps its current geometry.
    if (parentWidget())
        place(parentWidget()->size());
    show();
    // Raised so the note stacks above its sibling widgets.
    raise();
    update();
}

void BoardDragHint::fadeOut()
{
    // A hidden note has nothing to fade, and a running fade is not restarted, so repeated calls
    // don't jump back to full opacity.
    if (isHidden() || isFading())
        return;
    m_fade->start();
}

void BoardDragHint::hideNow()
{
    // Visibility is read before hiding so hidden is emitted once per showing; stopping the
    // animation does not emit finished, so its handler doesn't emit it too.
    const bool wasShown = !isHidden();
    m_fade->stop();
    hide();
    if (wasShown)
        Q_EMIT hidden();
}

QSize BoardDragHint::contentSize(int maxWidth)
{
    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    // Leaves room for padding on both sides, the icon and the spacing; qMax keeps the layout width
    // at least 1 in a tiny area.
    const int textWidth = qMax(1, maxWidth - 2 * hintPaddingX - icon - hintSymbolSpacing);
    // Broken into lines here, once: the box is sized to them and paints them as they are.
    m_lines = wrappedLines(m_text, font(), textWidth, hintMaxLines);
    int widest = 0;
    for (const QString &line : std::as_const(m_lines))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // At least one icon tall, even when the text yields no lines.
    const int height = qMax(icon, int(m_lines.size()) * metrics.lineSpacing());
    // E.g. font height 16, line spacing 18, two lines with the widest 300: 28 + 16 + 6 + 300 = 350
    // wide and 18 + 36 = 54 tall.
    return QSize(2 * hintPaddingX + icon + hintSymbolSpacing + widest, 2 * hintPaddingY + height);
}

void BoardDragHint::place(const QSize &area)
{
    // The smaller of 460 and the area's width less 24 on each side, but never below 1.
    const int maxWidth = qMax(1, qMin(hintMaxWidth, area.width() - 2 * hintEdge));
    const QSize content = contentSize(maxWidth);
    // The widget leaves room for the shadow around the box.
    const QSize size = content + QSize(2 * hintShadow, 2 * hintShadow);
    // The box is centred horizontally and sits 24 pixels above the bottom edge; the widget's
    // origin moves up and left by the shadow margin so the box lands exactly there.
    setGeometry(QRect(QPoint((area.width() - content.width()) / 2 - hintShadow,
                             area.height() - hintEdge - content.height() - hintShadow),
                      size));
}

void BoardDragHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF box = QRectF(rect()).adjusted(hintShadow, hintShadow, -hintShadow, -hintShadow);
    // A soft shadow, black at 12% in all, 2 pixels down.
    painter.setPen(Qt::NoPen);
    // Five rings, outermost first, each at alpha int(255 * 0.12 / 5) = 6; they overlap, so the
    // shadow darkens towards the box.
    for (int step = hintShadow; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.12 / hintShadow)));
        painter.drawRoundedRect(box.adjusted(-step, -step + 2, step, step + 2), hintRadius + step, hintRadius + step);
    }
    // The translucent material: the window's colour, mostly opaque, with a fine edge.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92f);
    painter.setBrush(material);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.1f);
    painter.setPen(QPen(edge, 1));
    // The half-pixel inset puts the 1-pixel edge on pixel centres so antialiasing draws it sharp.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), hintRadius, hintRadius);

    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    const QRect content = box.toRect().adjusted(hintPaddingX, hintPaddingY, -hintPaddingX, -hintPaddingY);
    // The same width contentSize wrapped the lines to, since content is the box less the same
    // padding.
    const int textWidth = qMax(1, content.width() - icon - hintSymbolSpacing);
    const QStringList &lines = m_lines;
    const int textHeight = int(lines.size()) * metrics.lineSpacing();
    // Centres the block of lines vertically in the content area.
    const int top = content.top() + (content.height() - textHeight) / 2;
    const QRect iconRect(content.left(), top + (metrics.lineSpacing() - icon) / 2, icon, icon);
    Symbols::icon(u"lock", namedColor(NamedColor::orange, palette())).paint(&painter, iconRect);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = top;
    for (const QString &line : lines) {
        painter.drawText(QRect(iconRect.right() + 1 + hintSymbolSpacing, y, textWidth, metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        y += metrics.lineSpacing();
    }
}

} // namespace corvane
