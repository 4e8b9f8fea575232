/*
 * Assembles the main window: it restores the saved geometry, registers itself and a palette
 * factory in the environment, and gives its undo stack to the workspace. Next come the shared
 * presentation and the command actions, and after them the visible parts in a splitter of sidebar,
 * detail column and inspector; the menus, toolbar, modal and merge presenters and the tab order
 * follow. The title follows the presentation's project name. Teardown undoes this by hand: the
 * palette is closed and unregistered, the parts are deleted before the window's own connections
 * are cut, and the undo stack is withdrawn if the workspace still uses it.
 */
#include "app/window/ContentView.h"

#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "app/window/DetailArea.h"
#include "app/window/FocusBar.h"
#include "app/window/FocusUndo.h"
#include "app/window/InspectorColumn.h"
#include "app/window/MainMenus.h"
#include "app/window/MainToolbar.h"
#include "app/window/MergePresenter.h"
#include "app/window/ModalPresenter.h"
#include "app/window/Sidebar.h"
#include "app/window/WindowReactions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Wide enough for the sidebar, the inspector and the four board columns at their minimum.
constexpr int windowWidth = 1300;
constexpr int windowHeight = 720;
// Bounds for the sidebar's width; the ideal widths below are only the starting sizes given to the
// splitter.
constexpr int sidebarMinimum = 165;
constexpr int sidebarIdeal = 205;
constexpr int sidebarMaximum = 320;
constexpr int inspectorIdeal = 280;

} // namespace

ContentView::ContentView(Workspace &workspace, WindowState &windowState, AppEnvironment &environment,
                         const WindowPlugins &plugins, QWidget *parent)
    : QMainWindow(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_plugins(plugins)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Needs only m_windowState, which is already set, since it reads the settings store through
    // it.
    restoreSavedGeometry();
    m_environment.mainWindow = this;
    // Builds a palette only when one is asked for; returns null when the plugins supply no palette
    // factory.
    m_environment.paletteFactory = [this]() -> CommandPaletteController * {
        return m_plugins.palette ? m_plugins.palette(this, m_windowState) : nullptr;
    };
    // The workspace keeps a pointer to this member stack; the destructor takes it back.
    m_workspace.setUndo(&m_undo);

    // First, so every part that follows reads a presentation already brought up to date.
    m_presentation = new WindowPresentation(workspace, windowState, this);
    m_commands = new CommandActions(workspace, windowState, environment, *m_presentation, this);
    m_reactions = new WindowReactions(windowState, *m_presentation, this);
    m_focusUndo = new FocusUndo(m_undo, this);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    // No pane can be dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    m_sidebar = new Sidebar(workspace, windowState, *m_commands, m_splitter);
    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_sidebar->setMaximumWidth(sidebarMaximum);
    // The detail column: the focus bar over the page of the window's mode.
    auto *detailColumn = new QWidget(m_splitter);
    detailColumn->setObjectName(QStringLiteral("detailColumn"));
    m_focusBar = new FocusBar(workspace, windowState, environment, *m_presentation, detailColumn);
    m_detail = new DetailArea(workspace, windowState, environment, *m_presentation, detailColumn);
    auto *detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(m_focusBar);
    detailLayout->addWidget(m_detail, 1);
    // The map and board pages are set only when the plugins provide factories for them.
    if (m_plugins.mapPage)
        m_detail->setPageFactory(Mode::map, m_plugins.mapPage);
    if (m_plugins.boardPage)
        m_detail->setPageFactory(Mode::board, m_plugins.boardPage);
    m_inspector = new InspectorColumn(workspace, windowState, environment, *m_presentation, m_splitter);
    if (m_plugins.inspector)
        m_inspector->setInspector(m_plugins.inspector);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(detailColumn);
    m_splitter->addWidget(m_inspector);
    // Only the detail column takes extra width when the window grows; the sidebar and the
    // inspector keep theirs.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    // The sizes 205, 1095 and 280 add up to more than the window's width; the splitter spreads the
    // difference in proportion to these values.
    m_splitter->setSizes({sidebarIdeal, windowWidth - sidebarIdeal, inspectorIdeal});
    setCentralWidget(m_splitter);

    MainMenus::populate(menuBar(), *m_commands, *m_focusUndo, this, environment.updates);
    m_toolbar = new MainToolbar(workspace, windowState, *m_commands, *m_presentation, this);
    addToolBar(m_toolbar);
    m_modals = new ModalPresenter(workspace, windowState, *m_commands, this);
    m_merges = new MergePresenter(workspace, this);
    connect(m_sidebar, &Sidebar::mergeRequested, m_merges, &MergePresenter::showMerge);

    // Tab follows the window from left to right and top to bottom: the project list and the
    // sidebar's buttons, the toolbar, then the view and the inspector.
    QList<QWidget *> chain{static_cast<QWidget *>(m_sidebar->list()), m_sidebar->issuesButton(),
                           m_sidebar->newProjectButton(), m_sidebar->settingsButton()};
    chain.append(m_toolbar->tabChain());
    // Links each widget to the one after it, so the chain starts at the project list and ends at
    // the last toolbar widget.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    auto updateTitle = [this] { setWindowTitle(m_presentation->project().name); };
    connect(m_presentation, &WindowPresentation::changed, this, [updateTitle](const PresentationChange &change) {
        // Only a new document, a reload or a rename changes the project name shown in the title.
        if (change.documentChanged || change.reloaded || change.nameChanged)
            updateTitle();
    });
    connect(&workspace, &Workspace::changed, this, [updateTitle](Workspace::Fields fields) {
        if (fields & Workspace::Field::library)
            updateTitle();
    });
    updateTitle();
    // Draws the icons for the current palette; changeEvent draws them again when the palette
    // changes.
    m_commands->updateIcons(palette());
    // Runs last, once every part it may show over exists.
    m_modals->present();
}

ContentView::~ContentView()
{
    // The palette panel is a child of this window: it closes and is forgotten before it goes.
    closePalette();
    // Unregisters the palette and its factory so nothing builds or reaches a palette for a window
    // that is going away.
    m_windowState.setPalette(nullptr);
    m_environment.paletteFactory = nullptr;
    // Children going away still signal (the quick-add bar drops its focus); the parts stop
    // listening first.
    delete m_modals;
    delete m_merges;
    delete m_toolbar;
    // Deleting the splitter also deletes the sidebar, the detail column and the inspector, its
    // children.
    delete m_splitter;
    delete m_reactions;
    // The command actions and the presentation go after the views that use them.
    delete m_commands;
    delete m_focusUndo;
    delete m_presentation;
    // Cuts the title listeners this window holds on the workspace and window state.
    m_workspace.disconnect(this);
    m_windowState.disconnect(this);
    // Withdraws the stack only if the workspace still points at this one, and not at a stack set
    // since.
    if (m_workspace.undo() == &m_undo)
        m_workspace.setUndo(nullptr);
}

LumoActions ContentView::actions() const
{
    return m_commands->executor();
}

void ContentView::openProject(const QUrl &file)
{
    actions().openProject(file);
}

void ContentView::importFile(const QUrl &file)
{
    actions().importFile(file);
}

QStackedWidget *ContentView::detail() const
{
    return m_detail;
}

TaskViews *ContentView::taskViews() const
{
    return m_detail->taskViews();
}

EditorSheet *ContentView::editorSheet() const
{
    return m_modals->editorSheet();
}

QMessageBox *ContentView::alert() const
{
    return m_modals->alert();
}

QMessageBox *ContentView::confirmation() const
{
    return m_modals->confirmation();
}

QFileDialog *ContentView::fileDialog() const
{
    return m_modals->fileDialog();
}

QAction *ContentView::commandAction(LumoCommand command) const
{
    return m_commands->action(command);
}

void ContentView::closePalette()
{
    if (CommandPaletteController *palette = m_windowState.palette())
        palette->close(false);
}

void ContentView::changeEvent(QEvent *event)
{
    // The null check covers palette changes that arrive before the constructor has created
    // m_commands.
    if (event->type() == QEvent::PaletteChange && m_commands)
        m_commands->updateIcons(palette());
    QMainWindow::changeEvent(event);
}

void ContentView::restoreSavedGeometry()
{
    // The first launch, or a store with nothing usable, opens at the default size.
    QSettings *defaults = m_windowState.defaults();
    // With no settings store, the saved geometry is empty and the default size is used.
    const QByteArray saved = defaults ? defaults->value(geometryKey).toByteArray() : QByteArray();
    // restoreGeometry fails on data it cannot use, which also falls back to the default size.
    if (saved.isEmpty() || !restoreGeometry(saved))
        resize(windowWidth, windowHeight);
}

void ContentView::closeEvent(QCloseEvent *event)
{
    closePalette();
    // The geometry is saved when the window closes, not when it is destroyed.
    if (QSettings *defaults = m_windowState.defaults())
        defaults->setValue(geometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
    // An ignored close keeps the window open, and closed() is not emitted.
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace corvane
