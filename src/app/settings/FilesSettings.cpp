/*
 * Builds the two-tab settings window and keeps it in step with the workspace and the window state.
 * The General tab writes launch and sidebar choices straight into the window state's QSettings,
 * while In Progress goes through the window state; the Files tab shows the project location, the
 * folder path and the Retry, Reveal and Choose buttons. refresh() pulls every shown value back
 * from both models whenever either signals a change, and `m_refreshing` keeps those programmatic
 * updates from being written back. Changing folders runs through choose(), which reaches dialogs
 * only through the `chooseFolder`, `askMove` and `showAlert` callables set in the constructor.
 */
#include "app/settings/FilesSettings.h"

#include "app/common/Alerts.h"
#include "app/common/Symbols.h"
#include "commands/LumoActions.h"
#include "platform/PlatformWords.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace corvane {

namespace {

constexpr int settingsWidth = 480;
constexpr int generalHeight = 330;
constexpr int filesHeight = 260;

// Where a text may be cut without halving a character made of two UTF-16 units.
qsizetype safeCut(const QString &text, qsizetype at)
{
    // Stepping back one unit keeps a surrogate pair whole: in "a😀b" the pair sits at 1 and 2, so a
    // cut at 2 becomes 1 and the left part is just "a".
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

// The text in two lines of `width`, or nothing when it needs more. The first line breaks after
// a folder separator where the rest still fits, else as late as it can.
std::optional<QString> inTwoLines(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Binary search over prefix lengths: `low` always names a prefix that fits, and rounding
    // `middle` up guarantees progress when `high` is `low + 1`.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) { // the longest prefix that fits
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    qsizetype fit = safeCut(text, low);
    // Searching back from `fit - 1` finds only separators that fall inside the first line.
    const qsizetype separator = text.lastIndexOf(QDir::separator(), fit - 1);
    // A separator at index 0 is never used, so the first line is never just the leading separator.
    // Example with equal-width characters and a width of 6: "ab/cdefgh" fits 6 characters, the
    // separator sits at 2 and "cdefgh" fits, so the lines become "ab/" and "cdefgh".
    if (separator > 0 && metrics.horizontalAdvance(text.mid(separator + 1)) <= width)
        fit = separator + 1;
    // No break exists when not even one character fits on the first line or when the remainder is
    // still wider than one line.
    if (fit <= 0 || metrics.horizontalAdvance(text.mid(fit)) > width)
        return std::nullopt;
    return text.left(fit) + u'\n' + text.mid(fit);
}

// A folder path in at most two lines of `width`: whole when it fits, else cut in the middle.
QString twoLinePath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (const std::optional<QString> whole = inTwoLines(path, metrics, width))
        return *whole;
    // Keeps `keep` characters around an ellipsis, the head taking the larger half. For an
    // 11-character path and keep 5, the head is 3 characters and the tail starts at 9. Both cuts
    // go through safeCut, so a pair split at either edge is kept whole.
    auto cut = [&](qsizetype keep) -> QString {
        const qsizetype head = safeCut(path, (keep + 1) / 2);
        const qsizetype tail = safeCut(path, path.size() - (keep - head));
        return path.left(head) + u'\u2026' + path.mid(tail);
    };
    // The whole path has already failed, so the search starts at one character fewer; cut(0) is
    // the ellipsis alone.
    qsizetype low = 0; // the most characters kept that still fit
    qsizetype high = path.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (inTwoLines(cut(middle), metrics, width))
            low = middle;
        else
            high = middle - 1;
    }
    // If even the lone ellipsis cannot be laid out, the ellipsis is shown anyway.
    return inTwoLines(cut(low), metrics, width).value_or(QStringLiteral("\u2026"));
}

// The folder's path, selectable, in at most two lines cut in the middle at the label's own
// width; the whole path is its tooltip.
class FolderPathLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setPath(const QString &path)
    {
        m_path = path;
        setToolTip(path);
        relayout();
    }

    // Asks for the whole path on one line; the label's Ignored horizontal policy lets the form
    // hand it less, and relayout then cuts to fit.
    QSize sizeHint() const override { return {metrics().horizontalAdvance(m_path), twoLines()}; }
    // Narrow enough never to widen the window; always room for two lines.
    QSize minimumSizeHint() const override { return {metrics().averageCharWidth() * 8, twoLines()}; }

protected:
    // Each new width can change both the line break and the cut, so the text is rebuilt after
    // every resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

    // Glyph widths change with the font, so the cut is recomputed.
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            relayout();
    }

private:
    QFontMetrics metrics() const { return fontMetrics(); }
    int twoLines() const
    {
        const QMargins margins = contentsMargins();
        // The margins are included so that two full lines fit inside the contents rectangle.
        return metrics().lineSpacing() * 2 + margins.top() + margins.bottom();
    }
    void relayout()
    {
        const int width = contentsRect().width();
        // Before the first layout the width can be 0, and the raw path is shown until a real width
        // arrives.
        const QString shown = width > 0 ? twoLinePath(m_path, metrics(), width) : m_path;
        // Called on every resize, so text that comes out unchanged is not set again.
        if (shown != text())
            setText(shown);
    }

    QString m_path;
};

} // namespace

// Qt::Window makes this a separate top-level window even though it has a parent.
CorvaneSettings::CorvaneSettings(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_workspace(workspace), m_windowState(windowState), m_environment(environment)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Settings"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    // General is tab 0 and Files is tab 1; refresh, resizeForTab and the currentChanged handler
    // all rely on this order.
    m_tabs->addTab(buildGeneral(), tr("General"));
    m_tabs->addTab(buildFiles(), tr("Files"));
    // Must follow buildFiles, because applyColors draws into the warning symbol and the
    // explanation label that buildFiles creates.
    applyColors();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // Escape and the platform's Close keys (Ctrl+W) close the window, as in any settings window.
    auto *closeAction = new QAction(tr("Close"), this);
    closeAction->setObjectName(QStringLiteral("closeSettings"));
    // Ctrl+W is added only when the platform's Close bindings lack it, which keeps the key list
    // free of duplicates.
    QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape)};
    closeKeys.append(QKeySequence::keyBindings(QKeySequence::Close));
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeAction->setShortcuts(closeKeys);
    // WindowShortcut limits these keys to times when this window is active.
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    chooseFolder = [this]() -> std::optional<QUrl> {
        QFileDialog dialog(this, tr("Choose a folder for Corvane projects."));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, tr("Choose"));
        // After a failed load the dialog opens at its own default directory instead of the current
        // folder.
        if (!m_workspace.loadFailed())
            dialog.setDirectory(m_workspace.folder().toLocalFile());
        // Cancelling, or accepting with nothing selected, yields no folder, and choose() then
        // changes nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
            return std::nullopt;
        return dialog.selectedUrls().first();
    };
    askMove = [this](const QUrl &folder) { return confirmMove(folder); };
    showAlert = [this](const QString &title, const QString &message) {
        // The title serves as both the window title and the main text.
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
        Alerts::useAppButtons(&box);
        Alerts::okButton(&box);
        box.setInformativeText(Alerts::shownText(message));
        // When shownText shortens the message, the full text goes into the expandable details.
        if (Alerts::shownText(message) != message)
            box.setDetailedText(message);
        Alerts::setMinimumWidth(&box);
        box.exec();
    };

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // refresh() also switches tabs, and the guard stops that switch from being stored back
        // into the window state; the size still follows the tab.
        if (!m_refreshing)
            m_windowState.setSettingsPane(index == 1 ? SettingsPane::files : SettingsPane::general);
        resizeForTab();
    });
    connect(&m_workspace, &Workspace::changed, this, &CorvaneSettings::refresh);
    connect(&m_windowState, &WindowState::changed, this, &CorvaneSettings::refresh);
    // Fills every control from the models once, before any change signal arrives.
    refresh();
}

QWidget *CorvaneSettings::buildGeneral()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    QSettings *defaults = m_windowState.defaults();

    auto *launch = new QGroupBox(tr("On Launch"), page);
    auto *launchForm = new QFormLayout(launch);
    m_startView = new QComboBox(launch);
    m_startView->setObjectName(QStringLiteral("startViewPicker"));
    // The index set below assumes each Mode's integer value equals its position in allModes; the
    // item data is the text that gets stored.
    for (Mode mode : allModes)
        m_startView->addItem(title(mode), text(mode));
    m_startView->setCurrentIndex(int(WindowState::readStartView(*defaults)));
    // Connected after the initial selection, so opening the window writes nothing to the settings.
    connect(m_startView, &QComboBox::currentIndexChanged, this, [this, defaults](int index) {
        defaults->setValue(WindowState::startViewKey, m_startView->itemData(index).toString());
    });
    launchForm->addRow(tr("Default view"), m_startView);
    m_showInspector = new QCheckBox(tr("Show inspector"), launch);
    m_showInspector->setObjectName(QStringLiteral("showInspectorToggle"));
    m_showInspector->setChecked(
        WindowState::readBool(*defaults, WindowState::showInspectorAtLaunchKey).value_or(false));
    connect(m_showInspector, &QCheckBox::toggled, this,
            [defaults](bool on) { defaults->setValue(WindowState::showInspectorAtLaunchKey, on); });
    launchForm->addRow(QString(), m_showInspector);
    layout->addWidget(launch);

    auto *sidebar = new QGroupBox(tr("Sidebar"), page);
    auto *sidebarLayout = new QVBoxLayout(sidebar);
    m_showCounts = new QCheckBox(tr("Show task counts"), sidebar);
    m_showCounts->setObjectName(QStringLiteral("showCountsToggle"));
    m_showCounts->setChecked(WindowState::readBool(*defaults, WindowState::showTaskCountsKey).value_or(true));
    connect(m_showCounts, &QCheckBox::toggled, this, [this, defaults](bool on) {
        defaults->setValue(WindowState::showTaskCountsKey, on);
        // The value is already stored when the signal goes out, so listeners can read it back.
        Q_EMIT showCountsChanged();
    });
    sidebarLayout->addWidget(m_showCounts);
    layout->addWidget(sidebar);

    auto *board = new QGroupBox(tr("Board"), page);
    auto *boardLayout = new QVBoxLayout(board);
    m_progress = new QCheckBox(tr("Enable In Progress and drag and drop"), board);
    m_progress->setObjectName(QStringLiteral("progressToggle"));
    connect(m_progress, &QCheckBox::toggled, this, [this](bool on) {
        // refresh() sets this box from the window state, and the guard keeps that from being
        // stored back.
        if (!m_refreshing)
            m_windowState.setProgressEnabled(on);
    });
    boardLayout->addWidget(m_progress);
    layout->addWidget(board);
    layout->addStretch();
    return page;
}

QWidget *CorvaneSettings::buildFiles()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto *section = new QGroupBox(page);
    auto *form = new QFormLayout(section);
    m_location = new QComboBox(section);
    m_location->setObjectName(QStringLiteral("locationPicker"));
    // Item order must match the LibraryLocation values: refresh selects by int(location), disables
    // index 1 and renames index 2.
    m_location->addItem(PlatformWords::onMyMac(), rawValue(LibraryLocation::local));
    m_location->addItem(tr("iCloud Drive"), rawValue(LibraryLocation::iCloud));
    m_location->addItem(QString(), rawValue(LibraryLocation::custom));
    // activated fires only on a user choice, not on refresh's setCurrentIndex. The closing refresh
    // puts the combo back on the real location after a cancelled choice or an unknown raw value.
    connect(m_location, &QComboBox::activated, this, [this](int index) {
        const std::optional<LibraryLocation> chosen =
            libraryLocationFromRawValue(m_location->itemData(index).toString());
        if (chosen)
            choose(*chosen);
        refresh();
    });
    form->addRow(tr("Project location"), m_location);

    m_failedRow = new QWidget(section);
    auto *failedLayout = new QHBoxLayout(m_failedRow);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    m_failedSymbol = new QLabel(m_failedRow);
    m_failed = new QLabel(tr("Couldn’t open the project folder."), m_failedRow);
    m_failed->setObjectName(QStringLiteral("folderFailedLabel"));
    failedLayout->addWidget(m_failedSymbol);
    failedLayout->addWidget(m_failed, 1);
    form->addRow(m_failedRow);
    m_folderLabel = new QLabel(tr("Folder"), section);
    m_folder = new FolderPathLabel(section);
    m_folder->setObjectName(QStringLiteral("folderPath"));
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setWordWrap(false);
    // Ignored lets the form decide the width; Fixed holds the height at the two lines from the
    // size hints.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    form->addRow(m_folderLabel, m_folder);

    auto *buttons = new QHBoxLayout;
    m_retry = new QPushButton(tr("Retry"), section);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Only UserError becomes an alert; any other exception passes out of the handler.
        try {
            m_workspace.refresh();
        } catch (const UserError &failure) {
            setErrorMessage(failure.message());
        }
    });
    m_reveal = new QPushButton(PlatformWords::showInFinder(), section);
    m_reveal->setObjectName(QStringLiteral("revealFolderButton"));
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_environment.revealFile(m_workspace.folder()); });
    m_chooseButton = new QPushButton(tr("Choose…"), section);
    m_chooseButton->setObjectName(QStringLiteral("chooseFolderButton"));
    // Runs the same path as picking the custom item in the location menu.
    connect(m_chooseButton, &QPushButton::clicked, this, [this] { choose(LibraryLocation::custom); });
    buttons->addWidget(m_retry);
    buttons->addWidget(m_reveal);
    buttons->addWidget(m_chooseButton);
    buttons->addStretch();
    form->addRow(buttons);
    layout->addWidget(section);

    m_explanation = new QLabel(
        tr("When you change folders, you can move your projects or leave them in their current location."), page);
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    layout->addStretch();
    return page;
}

void CorvaneSettings::applyColors()
{
    // Icons are drawn for the current palette, so changeEvent redraws them whenever the palette
    // changes.
    m_tabs->setTabIcon(0, Symbols::icon(u"gearshape", palette()));
    m_tabs->setTabIcon(1, Symbols::icon(u"folder", palette()));
    // The pixmap is rendered at the window's device pixel ratio, so the 16-point symbol stays
    // sharp on high-density screens.
    m_failedSymbol->setPixmap(Symbols::icon(u"exclamationmark.triangle", namedColor(NamedColor::orange, palette()))
                                  .pixmap(QSize(16, 16), devicePixelRatioF()));
    QPalette secondary = m_explanation->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette()));
    m_explanation->setPalette(secondary);
}

void CorvaneSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

bool CorvaneSettings::busy() const
{
    // While any of these is open or running, the location menu, Retry and Choose are disabled.
    return m_windowState.editor() || m_windowState.exporting() || m_windowState.confirmingDeletion() ||
           m_windowState.opening() || m_windowState.importReview();
}

void CorvaneSettings::refresh()
{
    // Every control set below may emit a change signal, and the handlers that write back check
    // this flag.
    m_refreshing = true;
    m_tabs->setCurrentIndex(m_windowState.settingsPane() == SettingsPane::files ? 1 : 0);
    m_progress->setChecked(m_windowState.progressEnabled());

    const LibraryLocation location = m_workspace.location();
    m_location->setItemText(2, location == LibraryLocation::custom ? tr("Custom Folder") : tr("Choose Folder…"));
    // The item can only be disabled when the combo uses a QStandardItemModel; any other model
    // leaves iCloud enabled.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_location->model()))
        model->item(1)->setEnabled(cloudAvailable());
    m_location->setCurrentIndex(int(location));
    const bool isBusy = busy();
    m_location->setEnabled(!isBusy);

    const bool failed = m_workspace.loadFailed();
    m_failedRow->setVisible(failed);
    m_folderLabel->setVisible(!failed);
    m_folder->setVisible(!failed);
    const QString path = QDir::toNativeSeparators(m_workspace.folder().toLocalFile());
    // m_folder is always created as a FolderPathLabel in buildFiles.
    static_cast<FolderPathLabel *>(m_folder)->setPath(path);
    m_retry->setVisible(failed);
    m_retry->setEnabled(!isBusy);
    m_reveal->setVisible(!failed);
    m_chooseButton->setEnabled(!isBusy);
    m_refreshing = false;
    // Called again here because currentChanged does not fire when the tab index stays the same.
    resizeForTab();
}

void CorvaneSettings::resizeForTab()
{
    // Each tab has its own fixed height, so the window shrinks and grows as tabs switch.
    setFixedSize(settingsWidth, m_tabs->currentIndex() == 1 ? filesHeight : generalHeight);
}

void CorvaneSettings::choose(LibraryLocation location)
{
    std::optional<QUrl> custom;
    if (location == LibraryLocation::custom) {
        // With no chooseFolder callable, or a cancelled dialog, choose returns without touching
        // the workspace.
        custom = chooseFolder ? chooseFolder() : std::nullopt;
        if (!custom)
            return;
    }
    // Read before changeFolder, since afterwards folder() names the new location.
    const QString oldFolder = QDir::toNativeSeparators(m_workspace.folder().toLocalFile());
    try {
        // askMove lets changeFolder ask whether to move or keep. The returned list names projects
        // left behind, and they are shown under the old folder.
        const QStringList left = m_workspace.changeFolder(location, custom, askMove);
        if (!left.isEmpty()) {
            showAlert(tr("Some Projects Couldn’t Be Moved"), tr("Check the original folder at %1:").arg(oldFolder) +
                                                                 QStringLiteral("\n\n") + left.join(u'\n'));
        }
    } catch (const UserError &failure) {
        setErrorMessage(failure.message());
    }
    // Runs on success, failure and partial moves alike, so the window always shows the location
    // that actually holds.
    refresh();
}

FolderChange CorvaneSettings::confirmMove(const QUrl &folder)
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("moveQuestion"));
    Alerts::useAppButtons(&box);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Move projects to the new folder?"));
    box.setInformativeText(tr("Corvane will switch to %1.").arg(QDir::toNativeSeparators(folder.toLocalFile())) +
                           QStringLiteral("\n\n") +
                           tr("You can move the projects shown in the sidebar from %1 or leave them there. Existing "
                              "files won’t be replaced.")
                               .arg(QDir::toNativeSeparators(m_workspace.folder().toLocalFile())));
    // Any other way of closing the box, Escape included through the escape button, counts as
    // cancel.
    QPushButton *keep = box.addButton(tr("Keep in Current Location"), QMessageBox::DestructiveRole);
    QPushButton *cancel = Alerts::cancelButton(&box);
    QPushButton *move = box.addButton(tr("Move Projects"), QMessageBox::AcceptRole);
    // Return picks Move Projects.
    box.setDefaultButton(move);
    box.setEscapeButton(cancel);
    Alerts::setMinimumWidth(&box);
    box.exec();
    if (box.clickedButton() == move)
        return FolderChange::move;
    if (box.clickedButton() == keep)
        return FolderChange::keep;
    return FolderChange::cancel;
}

void CorvaneSettings::setErrorMessage(const QString &message)
{
    // When `showAlert` has been cleared, the message is dropped silently.
    if (showAlert)
        showAlert(tr("Couldn’t Open Project Folder"), message);
}

} // namespace corvane
