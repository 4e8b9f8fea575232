/*
 * Builds the sidebar: a heading, the project list, a button for files that could not be opened,
 * and a bottom bar with New Project and Settings. refresh() rebuilds the list from the workspace
 * library whenever its library, issues, load failures or pending merges change. Choosing a row
 * calls the workspace's selectProject, while m_updating keeps refresh()'s own selection from being
 * sent back. A right click is taken away from the list through an event filter, so only the
 * context menu answers it. Palette changes colour the icons and the bar's style sheet again.
 */
#include "app/window/Sidebar.h"

#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The project's id, stored as a string without braces, which the selection and the context menu
// parse back into a QUuid.
constexpr int projectIdRole = Qt::UserRole + 1;
// The task count drawn as a badge. It has no value when counts are hidden or the project has no
// tasks, and then no badge is drawn.
constexpr int countRole = Qt::UserRole + 2;

// Draws a project row with its task count as a badge at the trailing edge.
class ProjectDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Each row is at least the font height plus 12 pixels, so the badge fits with room above and
    // below.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), option.fontMetrics.height() + 12));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without a count the row is painted the normal way, at full width.
        const QVariant count = index.data(countRole);
        QStyleOptionViewItem text = option;
        initStyleOption(&text, index);
        QRect badge;
        if (count.isValid()) {
            // The count is formatted for the current locale, so 1234 may show as "1,234".
            const QString label = QLocale().toString(count.toInt());
            QFont font = option.font;
            font.setPointSizeF(font.pointSizeF() * 0.85);
            const QFontMetrics metrics(font);
            // The badge is 12 pixels wider than its label and at least 22 wide. A 9-pixel label
            // gets 22; a 30-pixel label gets 42.
            const int width = qMax(metrics.horizontalAdvance(label) + 12, 22);
            const int height = metrics.height() + 2;
            // The badge sits 8 pixels from the row's right edge, centred vertically and moved down
            // 1 pixel.
            badge = QRect(option.rect.right() - width - 8, option.rect.center().y() - height / 2 + 1, width, height);
            // The name's area ends 4 pixels before the badge, so long names are cut before the
            // badge rather than under it.
            text.rect.setRight(badge.left() - 4);
        }
        if (badge.isValid()) {
            // The selection spans the whole row; only the name makes room for the badge.
            QStyleOptionViewItem background = text;
            // The background is drawn over the full row with no text or icon; the base paint then
            // draws the name and icon only in the narrowed area.
            background.rect = option.rect;
            background.text.clear();
            background.icon = QIcon();
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        }
        QStyledItemDelegate::paint(painter, text, index);
        if (!badge.isValid())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A selected row's badge uses the highlighted text colour at 25% opacity, and an
        // unselected row's badge uses the window text colour at 10%, so the badge stands out on
        // both.
        const bool selected = option.state & QStyle::State_Selected;
        QColor fill =
            selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::WindowText);
        fill.setAlphaF(selected ? 0.25f : 0.1f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter->setFont(font);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : namedColor(NamedColor::secondary, option.palette));
        painter->drawText(badge, Qt::AlignCenter, QLocale().toString(count.toInt()));
        painter->restore();
    }
};

} // namespace

// Every child widget is created with this widget as its parent, so each is deleted along with the
// sidebar.
Sidebar::Sidebar(Workspace &workspace, WindowState &windowState, CommandActions &commands, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_commands(commands),
      m_list(new QTreeView(this)), m_model(new QStandardItemModel(this)), m_issues(new QPushButton(this)),
      m_newProject(new QPushButton(this)), m_settings(new QToolButton(this))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *heading = new QLabel(tr("Projects"), this);
    heading->setObjectName(QStringLiteral("sidebarHeading"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 0.85);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setContentsMargins(12, 10, 12, 2);

    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setModel(m_model);
    // The list owns the delegate, which draws the count badges.
    m_list->setItemDelegate(new ProjectDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setIconSize(QSize(16, 16));
    // A one-column tree: rows span the whole width, so the selection and the badge fit.
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setUniformRowHeights(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->header()->setStretchLastSection(true);
    m_list->setAccessibleName(tr("Projects"));
    m_list->viewport()->setAutoFillBackground(false);

    // While refresh() sets the current row, m_updating is true, so restoring the selection does
    // not call selectProject again.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_updating || !current.isValid())
            return; // clearing the selection is ignored
        // The row's stored id string is turned back into the project's id.
        m_workspace.selectProject(QUuid::fromString(current.data(projectIdRole).toString()));
    });
    // A right click opens the menu for the clicked project without making it the current one.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (QMenu *menu = contextMenuAt(position)) {
            // The menu deletes itself when it closes. popup() does not block, so the menu could
            // not be deleted here.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(position));
        }
    });

    m_issues->setObjectName(QStringLiteral("issuesButton"));
    m_issues->setText(tr("Some Files Couldn’t Be Opened"));
    m_issues->setFlat(true);
    m_issues->setToolTip(m_issues->text());
    QFont issuesFont = m_issues->font();
    issuesFont.setPointSizeF(issuesFont.pointSizeF() * 0.85);
    m_issues->setFont(issuesFont);
    m_issues->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 2px; }"));
    m_issues->hide();
    connect(m_issues, &QPushButton::clicked, this,
            [this] { m_workspace.setError(m_workspace.issues().join(QLatin1Char('\n'))); });

    // The bar pinned to the bottom.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sidebarBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 12, 12, 12);
    // Borderless buttons whose keyboard focus still shows, as a ring.
    bar->setStyleSheet(QStringLiteral("QPushButton, QToolButton { border: 2px solid transparent; border-radius: 5px;"
                                      " background: transparent; padding: 0 4px; }"
                                      "QPushButton:pressed, QToolButton:pressed { background: palette(midlight); }"
                                      "QPushButton:focus, QToolButton:focus { border-color: palette(highlight); }"));
    m_newProject->setObjectName(QStringLiteral("sidebarNewProject"));
    m_newProject->setText(tr("New Project"));
    m_newProject->setFlat(true);
    m_newProject->setFixedHeight(24);
    // The button triggers the shared action and follows its enabled state, both at start and on
    // every change of the action.
    QAction *newProject = commands.action(LumoCommand::newProject);
    connect(m_newProject, &QPushButton::clicked, newProject, &QAction::trigger);
    connect(newProject, &QAction::changed, m_newProject,
            [this, newProject] { m_newProject->setEnabled(newProject->isEnabled()); });
    m_newProject->setEnabled(newProject->isEnabled());
    m_settings->setObjectName(QStringLiteral("sidebarSettings"));
    m_settings->setAutoRaise(true);
    m_settings->setFixedHeight(24);
    m_settings->setToolTip(tr("Settings… (%1)").arg(shortcutText(LumoCommand::settings)));
    m_settings->setAccessibleName(tr("Settings…"));
    QAction *settings = commands.action(LumoCommand::settings);
    connect(m_settings, &QToolButton::clicked, settings, &QAction::trigger);
    connect(settings, &QAction::changed, m_settings,
            [this, settings] { m_settings->setEnabled(settings->isEnabled()); });
    barLayout->addWidget(m_newProject);
    barLayout->addStretch();
    barLayout->addWidget(m_settings);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addWidget(m_list, 1);
    auto *issuesRow = new QHBoxLayout;
    issuesRow->setContentsMargins(4, 4, 4, 0);
    issuesRow->addWidget(m_issues);
    issuesRow->addStretch();
    layout->addLayout(issuesRow);
    layout->addWidget(bar);
    // The icons and rows are built once here; after that, the workspace signal and palette changes
    // keep them current.
    updateIcons();
    refresh();
    // Changes to the library, issues, load failures or pending merges can change the rows or the
    // issues button, so each leads to a full refresh().
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::library | Workspace::Field::issues | Workspace::Field::loadFailed |
                      Workspace::Field::merges))
            refresh();
    });
}

// Disconnects from the workspace first, so a workspace signal cannot call refresh() on a sidebar
// that is being destroyed.
Sidebar::~Sidebar()
{
    m_workspace.disconnect(this);
}

// Counts are shown when there are no stored defaults, or when the key is unset or cannot be read
// as a bool.
bool Sidebar::showCounts() const
{
    QSettings *defaults = m_windowState.defaults();
    return defaults ? WindowState::readBool(*defaults, WindowState::showTaskCountsKey).value_or(true) : true;
}

void Sidebar::refresh()
{
    // m_updating stays true until the end, so the selection changes made here never reach
    // selectProject.
    m_updating = true;
    const QList<Project> &projects = m_workspace.library().projects;
    const bool counts = showCounts();
    const QIcon doc =
        Symbols::icon(u"doc", namedColor(NamedColor::accent, palette()), palette().color(QPalette::HighlightedText));
    const QIcon mergeMark = Symbols::icon(u"exclamationmark.triangle", namedColor(NamedColor::orange, palette()),
                                          palette().color(QPalette::HighlightedText));
    // Rows are reused by position. setRowCount drops extra rows, and newly added rows have no item
    // until one is made below.
    m_model->setRowCount(int(projects.size()));
    for (int row = 0; row < int(projects.size()); ++row) {
        const Project &project = projects[row];
        QStandardItem *item = m_model->item(row);
        if (!item) {
            item = new QStandardItem;
            m_model->setItem(row, item);
        }
        item->setText(project.name);
        // A conflict copy waits to be merged into this project.
        const bool merging = m_workspace.pendingMerge(project.id) != nullptr;
        item->setIcon(merging ? mergeMark : doc);
        item->setToolTip(merging ? tr("%1 — Changes from another device wait to be merged").arg(project.name)
                                 : project.name);
        item->setData(project.id.toString(QUuid::WithoutBraces), projectIdRole);
        const qsizetype tasks = project.graph.tasks.size();
        // A project with zero tasks gets no badge, even when counts are on.
        item->setData(counts && tasks > 0 ? QVariant(int(tasks)) : QVariant(), countRole);
        QString spoken =
            counts && tasks > 0 ? tr("%1, %n task(s)", nullptr, int(tasks)).arg(project.name) : project.name;
        if (merging)
            spoken = tr("%1, changes to merge").arg(spoken);
        item->setAccessibleText(spoken);
    }
    const std::optional<QUuid> selected = m_workspace.library().selected;
    // If the selected project is not in the library, or none is selected, the row index is
    // negative and the selection is cleared.
    const int selectedRow = selected ? int(m_workspace.library().indexOf(*selected)) : -1;
    if (selectedRow >= 0)
        m_list->setCurrentIndex(m_model->index(selectedRow, 0));
    else
        m_list->selectionModel()->clear();
    // The button shows only while the workspace has issues to report.
    m_issues->setVisible(!m_workspace.issues().isEmpty());
    m_updating = false;
}

QMenu *Sidebar::contextMenuAt(const QPoint &position)
{
    // A click on empty space gives the menu for new and open projects; a click on a row gives the
    // project menu.
    const QModelIndex index = m_list->indexAt(position);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sidebarMenu"));
    if (index.isValid()) {
        const QUuid id = QUuid::fromString(index.data(projectIdRole).toString());
        const qsizetype at = m_workspace.library().indexOf(id);
        // If the row's project is no longer in the library, no menu is shown and the caller's null
        // check skips the popup.
        if (at < 0) {
            delete menu;
            return nullptr;
        }
        // The clicked project, which need not be the current one.
        const Project project = m_workspace.library().projects[at];
        menu->addAction(
            m_commands.entry(LumoCommand::renameProject, title(LumoCommand::renameProject, false), menu, project));
        menu->addAction(
            m_commands.entry(LumoCommand::showInFinder, title(LumoCommand::showInFinder, false), menu, project));
        if (m_workspace.pendingMerge(project.id)) {
            QAction *merge = menu->addAction(tr("Merge Changes from Another Device…"));
            merge->setObjectName(QStringLiteral("mergeChanges"));
            // Only the id is captured; the handler that receives mergeRequested looks up the
            // pending merge itself.
            connect(merge, &QAction::triggered, this, [this, id] { Q_EMIT mergeRequested(id); });
        }
        menu->addSeparator();
        QAction *trash = m_commands.entry(LumoCommand::trashProject, tr("Move to Trash…"), menu, project);
        trash->setObjectName(QStringLiteral("destructive"));
        menu->addAction(trash);
    } else {
        menu->addAction(m_commands.action(LumoCommand::newProject));
        menu->addAction(m_commands.action(LumoCommand::openProject));
    }
    return menu;
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // Right-button presses, releases and double clicks are consumed, so the list never moves the
    // current row on a right click; the context menu request still arrives.
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return true; // the context menu event still follows
    return QWidget::eventFilter(watched, event);
}

void Sidebar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // A style sheet resolves its palette() colours once: set it again for the new palette.
        if (auto *bar = findChild<QWidget *>(QStringLiteral("sidebarBar"))) {
            const QString sheet = bar->styleSheet();
            // Clearing the style sheet and setting it again makes its palette() colours resolve
            // against the new palette.
            bar->setStyleSheet(QString());
            bar->setStyleSheet(sheet);
        }
        updateIcons();
        // The row icons hold palette colours, so the rows are rebuilt as well.
        refresh();
    }
    QWidget::changeEvent(event);
}

// Each icon is made from the current palette, which is why a palette change calls this method
// again.
void Sidebar::updateIcons()
{
    m_newProject->setIcon(Symbols::icon(u"plus", palette()));
    m_settings->setIcon(Symbols::icon(u"gearshape", palette()));
    m_issues->setIcon(Symbols::icon(u"exclamationmark.triangle", namedColor(NamedColor::orange, palette())));
}

} // namespace corvane
