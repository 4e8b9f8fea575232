/*
 * Shows a tinted strip naming the task the presentation is focused on. A Show All button and a
 * window-wide Escape shortcut both leave the focus through LumoActions. refresh() runs on every
 * presentation change: with no focus, or a focus whose task is not in the graph, it hides the bar
 * and disables Escape; otherwise it sets the text and fits it. fitText() elides the text in the
 * middle to the width the layout leaves, and runs again on each resize.
 */
#include "app/window/FocusBar.h"

#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace corvane {

FocusBar::FocusBar(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                   const WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation)
{
    setObjectName(QStringLiteral("focusBar"));
    setAccessibleName(tr("Focus"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("focusLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(40);
    // Ignored horizontally, so a long title cannot widen the bar; fitText() shortens it instead.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_showAll = new QPushButton(tr("Show All"), this);
    m_showAll->setObjectName(QStringLiteral("focusShowAll"));
    m_showAll->setAccessibleName(tr("Show All"));
    m_showAll->setToolTip(tr("Show every task again (Esc)"));
    connect(m_showAll, &QPushButton::clicked, this, &FocusBar::leave);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 8, 7);
    layout->setSpacing(8);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_showAll);

    // Window-wide while a focus is shown; otherwise Escape stays with whoever had it.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent ? parent : this);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, &FocusBar::leave);

    connect(&presentation, &WindowPresentation::changed, this, &FocusBar::refresh);
    refresh();
}

FocusBar::~FocusBar()
{
    m_presentation.disconnect(this);
}

void FocusBar::refresh()
{
    const TaskPresentation &presentation = m_presentation.current();
    const std::optional<TaskID> focus = presentation.focus();
    const TaskItem *task = focus ? presentation.graph().task(*focus) : nullptr;
    // A focus id whose task is missing from the graph counts as no focus.
    m_escape->setEnabled(task != nullptr);
    if (!task) {
        setVisible(false);
        return;
    }
    // simplified() folds line breaks and runs of spaces in the title into single spaces.
    m_text = tr("Focused on “%1”").arg(task->title.simplified());
    m_label->setToolTip(m_text);
    m_label->setAccessibleName(m_text);
    setVisible(true);
    fitText();
}

void FocusBar::fitText()
{
    // The room the layout leaves beside the button.
    const int room = width() - m_showAll->sizeHint().width() - 12 - 8 - 8;
    // The width left over is the bar's width minus the button, the layout's 12 px and 8 px side
    // margins and its 8 px spacing. For example, a 400 px bar with an 80 px button leaves 292 px;
    // the label is never given less than 40.
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, qMax(40, room)));
}

void FocusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

void FocusBar::leave()
{
    // A LumoActions is built for this one call from the bar's objects.
    LumoActions(m_workspace, m_windowState, m_environment, &m_presentation).leaveFocus();
}

void FocusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.14f);
    // The window color goes down first, so the translucent highlight tint sits on an opaque
    // ground; the last fill is a 1 px rule along the bottom edge.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), tint);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12f);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace corvane
