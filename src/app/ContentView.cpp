/*
 * Main window: a splitter holding the sidebar, a stacked detail area and an inspector column, with
 * menus and a toolbar that run commands through the actions() executor. Each Workspace or
 * WindowState change funnels into refresh. refresh resets per-document state when the document
 * identity changes, then updates the title, sidebar, detail page, toolbar, actions, watched tasks
 * and highlight timer. Last, presentModals turns WindowState's pending records into dialogs: the
 * editor sheet, a confirmation, file dialogs and the error alert. Each dialog exists at most once;
 * its finished handler clears the pending record and refreshes again.
 */
#include "app/ContentView.h"

#include "app/EditorSheet.h"
#include "app/EmptyState.h"
#include "app/Sidebar.h"
#include "app/Symbols.h"
#include "app/TaskViews.h"
#include "documents/GraphFile.h"
#include "platform/FileReveal.h"
#include "workspace/Workspace.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace corvane {

namespace {

// Column widths in pixels. The sidebar and inspector are clamped between minimum and maximum, and
// the ideal values seed setSizes in the constructor.
constexpr int sidebarMinimum = 165;
constexpr int sidebarIdeal = 205;
constexpr int sidebarMaximum = 320;
constexpr int inspectorMinimum = 240;
constexpr int inspectorIdeal = 280;
constexpr int inspectorMaximum = 410;

// Produces a tool tip of the form "New Task (shortcut)" from the command's shortcut text.
QString withShortcut(const QString &text, LumoCommand command)
{
    return QStringLiteral("%1 (%2)").arg(text, shortcutText(command));
}

} // namespace

ContentView::ContentView(Workspace &store, WindowState &ui, AppEnvironment &environment, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_ui(ui), m_environment(environment)
{
    setObjectName(QStringLiteral("mainWindow"));
    resize(1210, 720);
    // Registering here lets AppEnvironment::keyWindow fall back to this window when nothing is
    // active.
    m_environment.mainWindow = this;
    // The workspace records undoable edits on this window's stack. The destructor detaches it
    // again.
    m_store.setUndo(&m_undo);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    // Panes cannot collapse to zero, so the minimum widths set below always hold.
    m_splitter->setChildrenCollapsible(false);

    m_sidebar = new Sidebar(store, ui, environment, m_splitter);
    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_sidebar->setMaximumWidth(sidebarMaximum);

    m_detail = new QStackedWidget(m_splitter);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setMinimumSize(480, 380);

    m_unavailable =
        new EmptyState(QStringLiteral("folder.badge.questionmark"), tr("Project Folder Unavailable"), m_detail);
    m_unavailable->setObjectName(QStringLiteral("folderUnavailable"));
    // Opens settings on the files pane so the user can pick another folder.
    connect(m_unavailable->addButton(tr("Choose Project Folder…")), &QPushButton::clicked, this,
            &ContentView::showSettingsFiles);

    m_noProjects = new EmptyState(QStringLiteral("folder"), tr("No Projects in This Folder"), m_detail);
    m_noProjects->setObjectName(QStringLiteral("noProjects"));
    connect(m_noProjects->addButton(title(LumoCommand::newProject, false)), &QPushButton::clicked, this,
            [this] { m_ui.setEditor(Editor::newProject()); });
    connect(m_noProjects->addButton(title(LumoCommand::openProject, false)), &QPushButton::clicked, this,
            [this] { m_ui.chooseFile(WindowState::FileChoice::project); });

    m_noTasks = new EmptyState(QStringLiteral("checklist"), tr("No Tasks in This Project"), m_detail);
    m_noTasks->setObjectName(QStringLiteral("noTasks"));
    QPushButton *noTasksButton = m_noTasks->addButton(QString());
    noTasksButton->setObjectName(QStringLiteral("noTasksButton"));
    // One button serves two cases. With no tasks at all it opens the new-task editor; otherwise
    // the page is showing because a filter hid every task, so it clears the filter. refreshDetail
    // relabels the button to match.
    connect(noTasksButton, &QPushButton::clicked, this, [this] {
        if (project().graph.tasks.isEmpty())
            m_ui.setEditor(Editor::newTask());
        else
            m_ui.setFilter(std::nullopt);
    });

    // The Map and the Board take these places.
    auto *mapState = new EmptyState(QStringLiteral("map"), tr("Map"), m_detail);
    mapState->setDescription(tr("The map of cards and arrows is not part of this version. Use the List meanwhile."));
    m_mapPlace = mapState;
    m_mapPlace->setObjectName(QStringLiteral("mapPlace"));
    auto *boardState = new EmptyState(QStringLiteral("square.grid.3x1"), tr("Board"), m_detail);
    boardState->setDescription(tr("The board of status columns is not part of this version. Use the List meanwhile."));
    m_boardPlace = boardState;
    m_boardPlace->setObjectName(QStringLiteral("boardPlace"));

    // The fixed pages go into the stack up front; refreshDetail adds the task views page only when
    // it is first needed.
    for (QWidget *page : {static_cast<QWidget *>(m_unavailable), static_cast<QWidget *>(m_noProjects),
                          static_cast<QWidget *>(m_noTasks), m_mapPlace, m_boardPlace})
        m_detail->addWidget(page);

    m_inspectorPlace = new QWidget(m_splitter);
    m_inspectorPlace->setObjectName(QStringLiteral("inspectorColumn"));
    m_inspectorPlace->setMinimumWidth(inspectorMinimum);
    m_inspectorPlace->setMaximumWidth(inspectorMaximum);
    // Stays hidden until refresh finds a project and the inspector is turned on.
    m_inspectorPlace->hide();

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->addWidget(m_inspectorPlace);
    // Only the detail column stretches on resize; the sidebar and inspector keep their widths.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    // Initial widths: the sidebar at its ideal, the detail column taking the rest of the
    // 1210-pixel width set above, and the inspector at its ideal for when it appears.
    m_splitter->setSizes({sidebarIdeal, 1210 - sidebarIdeal, inspectorIdeal});
    setCentralWidget(m_splitter);

    // Menus and toolbar must exist before updateIcons and refresh, which fill in their icons, text
    // and checked state.
    buildMenus();
    buildToolbar();

    // Single-shot timer: a linked highlight clears itself 1250 ms after restartHighlightTimer last
    // started the countdown.
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(1250);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { m_ui.setLinkedHighlight(std::nullopt); });

    connect(&m_store, &Workspace::changed, this, [this] { onStoreChanged(); });
    connect(&m_ui, &WindowState::changed, this,
            [this](WindowState::Fields fields) { onWindowStateChanged(quint32(fields.toInt())); });
    // Undo and redo change which commands are enabled, so the actions are updated with every stack
    // index change.
    connect(&m_undo, &QUndoStack::indexChanged, this, [this] { updateActions(); });

    // Seeds the identity so the first refresh does not treat the starting document as a switch and
    // wipe the window state.
    m_identity = {m_store.library().selected, m_store.fileURL()};
    updateIcons();
    refresh();
}

ContentView::~ContentView()
{
    // Children going away still signal (the quick-add bar drops its focus); the window no
    // longer listens by then. The stack is a member and goes before the QObject side would
    // drop its connection.
    disconnect(&m_undo, nullptr, this, nullptr);
    disconnect(&m_ui, nullptr, this, nullptr);
    disconnect(&m_store, nullptr, this, nullptr);
    // Detaches only its own stack, so a stack the store now holds from elsewhere stays in place.
    if (m_store.undo() == &m_undo)
        m_store.setUndo(nullptr);
}

const Project &ContentView::project() const
{
    return m_store.currentOrEmpty();
}

TaskPresentation ContentView::presentation() const
{
    return TaskPresentation(project().graph, m_ui.filter(), m_ui.progressEnabled());
}

QList<TaskItem> ContentView::visibleTasks(const TaskPresentation &presentation) const
{
    // List mode orders tasks by the chosen list order; the other modes ask the presentation for
    // that mode's tasks.
    if (m_ui.mode() == Mode::list)
        return presentation.listTasks(m_ui.listOrder());
    return presentation.tasks(m_ui.mode());
}

// MARK: - Reactions

void ContentView::onStoreChanged()
{
    refresh();
}

void ContentView::onWindowStateChanged(quint32 fields)
{
    // Switching mode drops any linked highlight before the refresh.
    if (fields & quint32(WindowState::Field::mode))
        m_ui.setLinkedHighlight(std::nullopt);
    refresh();
}

void ContentView::refresh()
{
    // Guards against nested calls, for instance when the window state set below reaches
    // onWindowStateChanged. The outer pass already covers whatever the nested call would have
    // done.
    if (m_refreshing)
        return;
    m_refreshing = true;

    // A document is identified by the library's selected entry together with its file URL. A
    // change in either one resets the draft, highlight, selection and filter.
    const DocumentIdentity identity{m_store.library().selected, m_store.fileURL()};
    if (identity != m_identity) {
        m_identity = identity;
        m_ui.setQuickDraft(QString());
        m_ui.setLinkedHighlight(std::nullopt);
        m_ui.setSelection(std::nullopt);
        m_ui.setFilter(std::nullopt);
        // The detail area starts afresh for another document.
        if (m_taskViews) {
            m_detail->removeWidget(m_taskViews);
            // The old task views are detached and deleted once control returns to the event loop,
            // and refreshDetail builds new ones for the new document.
            m_taskViews->deleteLater();
            m_taskViews = nullptr;
        }
    }

    setWindowTitle(project().name);
    m_sidebar->refresh();
    refreshDetail();
    m_inspectorPlace->setVisible(m_store.hasProject() && m_ui.inspector());
    refreshToolbar();
    updateActions();
    updateWatchedTasks();
    restartHighlightTimer();
    m_refreshing = false;
    // Runs after the guard is cleared, so state changes made while presenting dialogs can trigger
    // a full refresh of their own.
    presentModals();
}

void ContentView::refreshDetail()
{
    const TaskPresentation shown = presentation();
    const Mode mode = m_ui.mode();
    QWidget *page = nullptr;
    // Pages are chosen in priority order: a failed load, then an empty folder, then an empty
    // result outside list mode, then the mode's own page. List mode never gets the no-tasks page;
    // it shows the list even when the list is empty.
    if (m_store.loadFailed()) {
        page = m_unavailable;
    } else if (!m_store.hasProject()) {
        m_noProjects->setDescription(QDir::toNativeSeparators(m_store.folder().toLocalFile()));
        page = m_noProjects;
    } else if (mode != Mode::list && visibleTasks(shown).isEmpty()) {
        const bool hasTasks = !project().graph.tasks.isEmpty();
        m_noTasks->setTitle(hasTasks ? tr("No Matching Tasks") : tr("No Tasks in This Project"));
        // Looked up by object name, because the constructor keeps no member pointer to this
        // button.
        auto *button = m_noTasks->findChild<QPushButton *>(QStringLiteral("noTasksButton"));
        button->setText(hasTasks ? title(LumoCommand::allTasks, false) : tr("Add Task…"));
        page = m_noTasks;
    } else if (mode == Mode::list) {
        // Created on first use and reused until refresh discards it on a document switch.
        if (!m_taskViews) {
            m_taskViews = new TaskViews(m_store, m_ui, m_environment, m_detail);
            m_detail->addWidget(m_taskViews);
        }
        page = m_taskViews;
    } else if (mode == Mode::board) {
        page = m_boardPlace;
    } else {
        page = m_mapPlace;
    }
    if (m_detail->currentWidget() != page)
        m_detail->setCurrentWidget(page);
}

void ContentView::updateWatchedTasks()
{
    const TaskPresentation shown = presentation();
    // With the inspector open, the whole graph is watched; otherwise only the visible tasks are.
    // Because the id lists are compared in order, an added, removed, filtered-out or reordered
    // task triggers reconciliation, while an unchanged list skips it.
    const QList<TaskItem> pool = m_ui.inspector() ? project().graph.tasks : visibleTasks(shown);
    QList<TaskID> ids;
    ids.reserve(pool.size());
    for (const TaskItem &task : pool)
        ids.append(task.id);
    if (ids == m_watched)
        return;
    m_watched = ids;
    m_ui.reconcileSelection(project().graph, visibleTasks(shown));
}

void ContentView::restartHighlightTimer()
{
    // While an editor is open the key is empty, so the timer stops and the highlight stays until
    // the editor closes. A new highlight id restarts the countdown; the same id leaves it running.
    const std::optional<TaskID> key = m_ui.editor() ? std::nullopt : m_ui.linkedHighlight();
    if (key == m_highlightKey)
        return;
    m_highlightKey = key;
    m_highlightTimer.stop();
    if (key)
        m_highlightTimer.start();
}

void ContentView::showSettingsFiles()
{
    m_ui.setSettingsPane(SettingsPane::files);
    m_environment.openSettings();
}

// MARK: - Menus and toolbar

void ContentView::buildMenus()
{
    // Each command becomes an action named after its raw value, with its title and any shortcut.
    // It runs through the executor and is registered in m_commandActions, so updateActions can
    // retitle, enable and check it.
    auto addCommand = [this](QMenu *menu, LumoCommand command, bool checkable = false) {
        QAction *action = menu->addAction(title(command, false));
        action->setObjectName(rawValue(command));
        action->setCheckable(checkable);
        if (const std::optional<QKeySequence> keys = shortcut(command))
            action->setShortcut(*keys);
        connect(action, &QAction::triggered, this, [this, command] {
            actions().run(command);
            updateActions(); // a check mark shows the state, not the click
        });
        m_commandActions.insert(command, action);
        return action;
    };

    QMenu *file = menuBar()->addMenu(tr("&File"));
    addCommand(file, LumoCommand::newTask);
    addCommand(file, LumoCommand::newProject);
    file->addSeparator();
    addCommand(file, LumoCommand::openProject);
    addCommand(file, LumoCommand::refreshFolder);
    file->addSeparator();
    addCommand(file, LumoCommand::renameProject);
    addCommand(file, LumoCommand::showInFinder);
    addCommand(file, LumoCommand::trashProject);
    file->addSeparator();
    addCommand(file, LumoCommand::importJSON);
    addCommand(file, LumoCommand::exportJSON);
    file->addSeparator();
    addCommand(file, LumoCommand::sampleProject);
    file->addSeparator();
    // Quit closes the window, which goes through closeEvent.
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    // Undo and redo come from the stack itself, so their text and enabled state follow the stack
    // rather than updateActions.
    QAction *undo = m_undo.createUndoAction(this, tr("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setObjectName(QStringLiteral("undo"));
    QAction *redo = m_undo.createRedoAction(this, tr("Redo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setObjectName(QStringLiteral("redo"));
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    addCommand(view, LumoCommand::palette);
    view->addSeparator();
    addCommand(view, LumoCommand::list, true);
    addCommand(view, LumoCommand::map, true);
    addCommand(view, LumoCommand::board, true);
    m_filterSubmenu = view->addMenu(tr("Filter Tasks"));
    m_filterSubmenu->setObjectName(QStringLiteral("filterTasksMenu"));
    for (LumoCommand command :
         {LumoCommand::allTasks, LumoCommand::ready, LumoCommand::blocked, LumoCommand::inProgress, LumoCommand::done})
        addCommand(m_filterSubmenu, command, true);
    addCommand(view, LumoCommand::inspector);

    QMenu *task = menuBar()->addMenu(tr("&Task"));
    addCommand(task, LumoCommand::editTask);
    addCommand(task, LumoCommand::toggleCompletion);
    addCommand(task, LumoCommand::deleteTask);
    task->addSeparator();
    addCommand(task, LumoCommand::moveUp);
    addCommand(task, LumoCommand::moveDown);
    task->addSeparator();
    addCommand(task, LumoCommand::arrange);
    addCommand(task, LumoCommand::horizontal);
    addCommand(task, LumoCommand::vertical);

    // Settings sit where Linux applications keep them.
    edit->addSeparator();
    addCommand(edit, LumoCommand::settings);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    // Check for Updates appears only if the update service reports itself available when the menus
    // are built.
    if (Services::updates().isAvailable())
        help->addAction(tr("Check for Updates…"), this, [] { Services::updates().checkForUpdates(); });
    auto openPage = [](const QString &address) {
        // StrictMode parsing plus the validity and absolute-URL checks mean that an empty or
        // malformed build address opens nothing.
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            QDesktopServices::openUrl(url);
    };
    help->addAction(tr("Send Feedback…"), this, [openPage] { openPage(feedbackAddress()); })
        ->setObjectName(QStringLiteral("sendFeedback"));
    help->addAction(tr("More by Keldor Software…"), this, [openPage] { openPage(moreAppsAddress()); })
        ->setObjectName(QStringLiteral("moreApps"));
}

void ContentView::buildToolbar()
{
    QToolBar *toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(18, 18));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // m_projectTools collects every toolbar item that refreshToolbar hides when there is no
    // project.
    m_newTaskTool = toolbar->addAction(tr("New Task"), this, [this] { actions().run(LumoCommand::newTask); });
    m_newTaskTool->setObjectName(QStringLiteral("toolNewTask"));
    m_newTaskTool->setToolTip(withShortcut(tr("New Task"), LumoCommand::newTask));
    m_projectTools.append(m_newTaskTool);

    // The List / Map / Board segments.
    auto *segments = new QWidget(toolbar);
    segments->setObjectName(QStringLiteral("modePicker"));
    segments->setAccessibleName(tr("View"));
    auto *segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(6, 0, 6, 0);
    segmentLayout->setSpacing(0);
    // One control of three segments; the chosen one in the accent colour, in any palette.
    segments->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid palette(mid); padding: 3px 10px; background: palette(button); }"
                       "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                       " border-color: palette(highlight); }"
                       "QToolButton#modeList { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }"
                       "QToolButton#modeBoard { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
                       "QToolButton#modeMap { border-left: none; border-right: none; }"));
    auto *group = new QActionGroup(segments);
    group->setExclusive(true);
    for (Mode mode : allModes) {
        auto *button = new QToolButton(segments);
        // The object name is "mode" plus the mode's text, which is what the style sheet selectors
        // above match to round the outer segments.
        button->setObjectName(QStringLiteral("mode") + text(mode));
        button->setText(title(mode));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(56);
        // A click only sets the mode. The checked state comes from refreshToolbar, so exactly one
        // segment stays checked whatever was clicked.
        connect(button, &QToolButton::clicked, this, [this, mode] { m_ui.setMode(mode); });
        segmentLayout->addWidget(button);
        m_modeButtons.insert(mode, button);
    }
    segments->setToolTip(
        tr("List (%1), Map (%2), Board (%3)")
            .arg(shortcutText(LumoCommand::list), shortcutText(LumoCommand::map), shortcutText(LumoCommand::board)));
    m_projectTools.append(toolbar->addWidget(segments));

    // Filter menu.
    m_filterButton = new QToolButton(toolbar);
    m_filterButton->setObjectName(QStringLiteral("filterMenuButton"));
    m_filterButton->setText(tr("Filter"));
    m_filterButton->setToolTip(tr("Filter Tasks"));
    m_filterButton->setAccessibleName(tr("Filter Tasks"));
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    auto *filterMenu = new QMenu(m_filterButton);
    filterMenu->setObjectName(QStringLiteral("filterMenu"));
    m_filterChoices = new QActionGroup(filterMenu);
    // Each choice is named "filter" plus the status text with spaces removed, or "filterAll" for
    // no status. refreshToolbar rebuilds the same name to find the checked choice, and looks up
    // "filterInProgress" to hide it.
    auto addFilter = [this, filterMenu](const QString &label, std::optional<TaskStatus> status) {
        QAction *choice = filterMenu->addAction(label);
        choice->setCheckable(true);
        choice->setObjectName(status ? QStringLiteral("filter") + text(*status).remove(u' ')
                                     : QStringLiteral("filterAll"));
        m_filterChoices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, status] { m_ui.setFilter(status); });
    };
    addFilter(tr("All Tasks"), std::nullopt);
    for (TaskStatus status : allTaskStatuses)
        addFilter(title(status), status);
    m_filterButton->setMenu(filterMenu);
    m_projectTools.append(toolbar->addWidget(m_filterButton));

    // Map layout menu.
    m_layoutButton = new QToolButton(toolbar);
    m_layoutButton->setObjectName(QStringLiteral("mapLayoutButton"));
    m_layoutButton->setText(tr("Map Layout"));
    m_layoutButton->setAccessibleName(tr("Map Layout"));
    m_layoutButton->setToolTip(tr("Arrange tasks and choose a direction"));
    m_layoutButton->setPopupMode(QToolButton::InstantPopup);
    auto *layoutMenu = new QMenu(m_layoutButton);
    m_arrangeTool = layoutMenu->addAction(tr("Arrange Tasks"), this, [this] { actions().run(LumoCommand::arrange); });
    layoutMenu->addSection(tr("Direction"));
    m_directionChoices = new QActionGroup(layoutMenu);
    for (bool vertical : {false, true}) {
        QAction *choice = layoutMenu->addAction(vertical ? tr("Top to Bottom") : tr("Left to Right"));
        choice->setCheckable(true);
        // The data holds the direction, so refreshToolbar can check the choice that matches the
        // project's vertical flag.
        choice->setData(vertical);
        m_directionChoices->addAction(choice);
        // Picking a direction passes it to the store's arrange at once.
        connect(choice, &QAction::triggered, this, [this, vertical] { m_store.arrange(vertical); });
    }
    m_layoutButton->setMenu(layoutMenu);
    m_projectTools.append(toolbar->addWidget(m_layoutButton));

    m_paletteTool =
        toolbar->addAction(title(LumoCommand::palette, false), this, [this] { actions().run(LumoCommand::palette); });
    m_paletteTool->setObjectName(QStringLiteral("toolPalette"));
    m_paletteTool->setToolTip(withShortcut(tr("Command Palette"), LumoCommand::palette));

    // The expanding spacer pushes the inspector tool to the far end of the toolbar.
    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    m_inspectorTool = toolbar->addAction(tr("Inspector"), this, [this] { actions().run(LumoCommand::inspector); });
    m_inspectorTool->setObjectName(QStringLiteral("toolInspector"));
}

void ContentView::refreshToolbar()
{
    const bool hasProject = m_store.hasProject();
    for (QAction *tool : std::as_const(m_projectTools))
        tool->setVisible(hasProject);
    for (auto it = m_modeButtons.cbegin(); it != m_modeButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_ui.mode());

    const std::optional<TaskStatus> filter = m_ui.filter();
    // With a filter active, the filter icon is filled and drawn in the accent colour; otherwise it
    // is plain and drawn in the window text colour.
    m_filterButton->setIcon(
        Symbols::icon(filter ? u"line.3.horizontal.decrease.circle.fill" : u"line.3.horizontal.decrease.circle",
                      filter ? namedColor(NamedColor::accent, palette()) : palette().color(QPalette::WindowText)));
    for (QAction *choice : m_filterChoices->actions()) {
        const QString name = choice->objectName();
        const bool isInProgress = name == u"filterInProgress";
        // The in-progress choice is shown only when progress tracking is enabled.
        choice->setVisible(!isInProgress || m_ui.progressEnabled());
        choice->setChecked(filter ? name == QStringLiteral("filter") + text(*filter).remove(u' ')
                                  : name == u"filterAll");
    }

    // The layout menu applies only to the map, so it is disabled in other modes.
    m_layoutButton->setEnabled(m_ui.mode() == Mode::map);
    const LumoActions executor = actions();
    m_arrangeTool->setEnabled(executor.isEnabled(LumoCommand::arrange));
    for (QAction *choice : m_directionChoices->actions())
        choice->setChecked(choice->data().toBool() == project().vertical);

    m_paletteTool->setEnabled(executor.isEnabled(LumoCommand::palette));
    const bool inspectorVisible = hasProject && m_ui.inspector();
    m_inspectorTool->setEnabled(executor.isEnabled(LumoCommand::inspector));
    // The title receives whether the inspector is shown, so the tool tip can match the tool's
    // current effect.
    m_inspectorTool->setToolTip(withShortcut(title(LumoCommand::inspector, inspectorVisible), LumoCommand::inspector));
}

void ContentView::updateActions()
{
    const LumoActions executor = actions();
    const bool inspectorVisible = m_store.hasProject() && m_ui.inspector();
    // Every registered action is retitled and re-enabled on each call. The check marks below
    // mirror mode and filter, so a menu click never leaves a stale mark.
    for (auto it = m_commandActions.cbegin(); it != m_commandActions.cend(); ++it) {
        const LumoCommand command = it.key();
        QAction *action = it.value();
        action->setText(title(command, inspectorVisible));
        action->setEnabled(executor.isEnabled(command));
    }
    const std::optional<TaskStatus> filter = m_ui.filter();
    m_commandActions[LumoCommand::list]->setChecked(m_ui.mode() == Mode::list);
    m_commandActions[LumoCommand::map]->setChecked(m_ui.mode() == Mode::map);
    m_commandActions[LumoCommand::board]->setChecked(m_ui.mode() == Mode::board);
    m_commandActions[LumoCommand::allTasks]->setChecked(!filter);
    m_commandActions[LumoCommand::ready]->setChecked(filter == TaskStatus::ready);
    m_commandActions[LumoCommand::blocked]->setChecked(filter == TaskStatus::blocked);
    m_commandActions[LumoCommand::inProgress]->setChecked(filter == TaskStatus::inProgress);
    // Like the toolbar choice, the in-progress filter is hidden unless progress is enabled.
    m_commandActions[LumoCommand::inProgress]->setVisible(m_ui.progressEnabled());
    m_commandActions[LumoCommand::done]->setChecked(filter == TaskStatus::done);
}

void ContentView::updateIcons()
{
    // Icons are tinted from the current palette, so changeEvent regenerates them when the palette
    // changes.
    const QPalette &colors = palette();
    m_newTaskTool->setIcon(Symbols::icon(u"plus", colors));
    m_paletteTool->setIcon(Symbols::icon(u"command", colors));
    m_inspectorTool->setIcon(Symbols::icon(u"sidebar.trailing", colors));
    m_layoutButton->setIcon(Symbols::icon(u"rectangle.3.group", colors));
    // Both destructive actions carry a red trash icon.
    const QColor red = namedColor(NamedColor::red, colors);
    m_commandActions[LumoCommand::deleteTask]->setIcon(Symbols::icon(u"trash", red));
    m_commandActions[LumoCommand::trashProject]->setIcon(Symbols::icon(u"trash", red));
}

void ContentView::changeEvent(QEvent *event)
{
    // A palette change, for example a switch between light and dark, re-tints the icons and the
    // filter button.
    if (event->type() == QEvent::PaletteChange) {
        updateIcons();
        refreshToolbar();
    }
    QMainWindow::changeEvent(event);
}

void ContentView::closeEvent(QCloseEvent *event)
{
    // Any open command palette is closed before the window closes.
    if (m_ui.palette())
        m_ui.palette()->close(false);
    QMainWindow::closeEvent(event);
}

// MARK: - Modal elements

void ContentView::presentModals()
{
    // presentAlert checks m_sheet, so it has to run after presentEditor has updated it.
    presentEditor();
    presentConfirmation();
    presentFileDialogs();
    presentAlert();
}

void ContentView::presentEditor()
{
    const std::optional<Editor> &editor = m_ui.editor();
    // A sheet whose editor identity no longer matches, or that has no pending editor at all, is
    // torn down. A new sheet is then made if needed, while a matching identity keeps the existing
    // one.
    if (m_sheet && (!editor || editor->identity() != m_sheet->editor().identity())) {
        EditorSheet *old = m_sheet;
        m_sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!editor || m_sheet)
        return;
    m_sheet = new EditorSheet(*editor, m_store, m_ui, this);
    EditorSheet *sheet = m_sheet;
    // The sheet is captured so that a replaced sheet's late finished signal finds m_sheet changed
    // and does nothing.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        sheet->deleteLater();
        m_ui.setEditor(std::nullopt);
        refresh();
    });
    sheet->open();
}

void ContentView::presentConfirmation()
{
    // Only one confirmation is shown at a time; the next one appears on a later refresh. Pending
    // records are served in a fixed order: task deletion, then dependency removal, then project
    // deletion.
    if (m_confirmation)
        return;
    QString heading;
    QString message;
    QString confirm;
    std::function<void()> onConfirm;
    std::function<void()> onDismiss;
    if (const std::optional<TaskDeletion> &deletion = m_ui.taskDeletion()) {
        const TaskDeletion pending = *deletion;
        heading = pending.title();
        message = pending.message();
        confirm = tr("Delete Task");
        onConfirm = [this, pending] { actions().confirmTaskDeletion(pending); };
        onDismiss = [this] { m_ui.setTaskDeletion(std::nullopt); };
    } else if (const std::optional<DependencyRemoval> &removal = m_ui.dependencyRemoval()) {
        const DependencyRemoval pending = *removal;
        heading = DependencyRemoval::title();
        message = pending.message;
        confirm = tr("Remove");
        onConfirm = [this, pending] { actions().confirmDependencyRemoval(pending); };
        onDismiss = [this] { m_ui.setDependencyRemoval(std::nullopt); };
    } else if (const std::optional<Project> &target = m_ui.deletionTarget()) {
        const Project pending = *target;
        heading = projectTrashTitle(pending);
        const QUrl file = m_store.fileURL(pending.id);
        // A project with no file URL gets no informative text.
        message = file.isEmpty() ? QString() : fileName(file);
        confirm = tr("Move to Trash");
        onConfirm = [this, pending] {
            m_ui.setDeletionTarget(std::nullopt);
            m_store.deleteProject(pending.id);
        };
        onDismiss = [this] { m_ui.setDeletionTarget(std::nullopt); };
    } else {
        return;
    }

    auto *box = new QMessageBox(this);
    m_confirmation = box;
    box->setObjectName(QStringLiteral("confirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(heading);
    box->setText(heading);
    box->setInformativeText(message);
    QPushButton *destructive = box->addButton(confirm, QMessageBox::DestructiveRole);
    destructive->setObjectName(QStringLiteral("confirmDestructive"));
    // Only the destructive button's text turns red.
    QPalette red = destructive->palette();
    red.setColor(QPalette::ButtonText, namedColor(NamedColor::red, palette()));
    destructive->setPalette(red);
    // Every confirmation can be dismissed without acting, by Cancel or Escape.
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, destructive, onConfirm, onDismiss] {
        // Whether the destructive button was clicked is read before the box is scheduled for
        // deletion.
        const bool confirmed = box->clickedButton() == destructive;
        m_confirmation = nullptr;
        box->deleteLater();
        // Answering or dismissing always clears the pending record before anything else.
        onDismiss();
        if (confirmed)
            onConfirm();
        refresh();
    });
    box->open();
}

void ContentView::presentFileDialogs()
{
    if (m_fileDialog)
        return;
    // Opening takes precedence over exporting, and only one file dialog exists at a time.
    if (m_ui.opening()) {
        const bool json = m_ui.fileChoice() == WindowState::FileChoice::json;
        auto *dialog = new QFileDialog(this, json ? tr("Import Project from JSON") : tr("Open Project"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("openPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(json ? tr("JSON files (*.json)") : tr("Corvane projects (*.corvane)"));
        dialog->setDirectory(m_store.folder().toLocalFile());
        connect(dialog, &QFileDialog::finished, this, [this, dialog, json](int result) {
            // The selection is read before deleteLater, and only the first chosen file is used.
            const QList<QUrl> chosen = dialog->selectedUrls();
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_ui.setOpening(false); // before the completion, so opening is not refused
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            // The same dialog serves JSON import and project opening; the flag captured at
            // creation picks the handler.
            if (json)
                importFile(chosen.first());
            else
                openProject(chosen.first());
        });
        dialog->open();
    } else if (m_ui.exporting()) {
        auto *dialog = new QFileDialog(this, tr("Export Project as JSON"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("exportPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(tr("JSON files (*.json)"));
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(project().name + QStringLiteral(".json"));
        const GraphFile exported{project().graph};
        connect(dialog, &QFileDialog::finished, this, [this, dialog, exported](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_ui.setExporting(false);
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            try {
                exported.write(chosen.first());
            } catch (const UserError &failure) {
                // A write failure becomes the store error, which presentAlert then shows.
                m_store.setError(failure.message());
            }
        });
        dialog->open();
    }
}

void ContentView::presentAlert()
{
    // The alert waits while a sheet is open, so the sheet can show the message itself.
    const std::optional<QString> &error = m_store.error();
    if (!error || m_ui.editor() || m_sheet) {
        // An open alert closes itself once the error has been cleared elsewhere.
        if (m_alert && !error) {
            QMessageBox *old = m_alert;
            m_alert = nullptr;
            old->hide();
            old->deleteLater();
        }
        return;
    }
    // A new error while the alert is open replaces its text instead of stacking a second box.
    if (m_alert) {
        m_alert->setText(*error);
        return;
    }
    auto *box = new QMessageBox(this);
    m_alert = box;
    box->setObjectName(QStringLiteral("errorAlert"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("Corvane"));
    box->setText(*error);
    box->setStandardButtons(QMessageBox::Ok);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_alert == box)
            m_alert = nullptr;
        box->deleteLater();
        // Dismissing clears the store error, so the next error raises a fresh alert.
        m_store.setError(std::nullopt);
    });
    box->open();
}

// MARK: - Opening and importing

void ContentView::openProject(const QUrl &file)
{
    // Opening is refused while any other modal flow is pending, and the refusal reaches the user
    // through presentAlert. This is why the open dialog clears its opening flag before calling
    // here.
    if (m_ui.editor() || m_ui.confirmingDeletion() || m_ui.opening() || m_ui.exporting()) {
        m_store.setError(tr("Finish the current action before opening another project."));
        return;
    }
    if (CommandPaletteController *palette = m_ui.palette())
        palette->close(false);
    try {
        // The recent-documents entry is added only after open succeeds, because a throw skips it.
        m_store.open(file);
        FileReveal::addRecentDocument(file);
    } catch (const UserError &failure) {
        m_store.setError(failure.message());
    }
}

void ContentView::importFile(const QUrl &file)
{
    const GraphImport imported = GraphImport::fromFile(file);
    // An import that reports an error is rejected as a whole; otherwise it becomes a new project
    // under the imported name.
    if (!imported.error.isEmpty()) {
        m_store.setError(imported.error);
        return;
    }
    m_store.createProject(imported.name, imported.graph);
}

} // namespace corvane
