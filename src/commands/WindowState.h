#pragma once

#include "commands/CommandSearch.h"
#include "commands/Confirmations.h"
#include "commands/Editor.h"
#include "commands/ImportReview.h"
#include "model/Presentation.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QSettings;

namespace corvane {

// The floating command palette, implemented by the app's panel. This layer only asks whether
// it is up and tells it to show or close. The main window owns the panel; the window state only
// refers to it.
class CommandPaletteController {
public:
    virtual ~CommandPaletteController() = default;
    virtual bool isVisible() const = 0;
    // A run handler is pending (cleared by the panel just before it runs a chosen command).
    virtual bool hasPendingRun() const = 0;
    bool isRunning() const { return isVisible() && hasPendingRun(); }
    virtual void show(QObject *over, const QList<PaletteItem> &items, std::function<void(LumoCommand)> run) = 0;
    virtual void close(bool returnFocus) = 0;
};

enum class SettingsPane { general, files };

// Everything about the main window that is not project data.
class WindowState : public QObject {
    Q_OBJECT

public:
    enum class FileChoice { project, json };

    enum class Field : quint32 {
        selection = 1u << 0,
        linkedHighlight = 1u << 1,
        mode = 1u << 2,
        filter = 1u << 3,
        listOrder = 1u << 4,
        quickDraft = 1u << 5,
        quickAddFocused = 1u << 6,
        inspectorFocused = 1u << 7,
        titleFocusRequest = 1u << 8,
        progressEnabled = 1u << 9,
        inspector = 1u << 10,
        settingsPane = 1u << 11,
        editor = 1u << 12,
        opening = 1u << 13,
        fileChoice = 1u << 14,
        exporting = 1u << 15,
        deletionTarget = 1u << 16,
        taskDeletion = 1u << 17,
        dependencyRemoval = 1u << 18,
        importReview = 1u << 19,
        focus = 1u << 20,
        longestChain = 1u << 21,
    };
    Q_DECLARE_FLAGS(Fields, Field)
    Q_FLAG(Fields)

    static constexpr QLatin1StringView startViewKey{"general.startView"};
    static constexpr QLatin1StringView showInspectorAtLaunchKey{"general.showInspectorAtLaunch"};
    static constexpr QLatin1StringView showTaskCountsKey{"general.showTaskCounts"};
    static constexpr QLatin1StringView boardProgressKey{"general.boardProgress"};

    // Reads the launch preferences from the settings store.
    explicit WindowState(QSettings *defaults, QObject *parent = nullptr);
    ~WindowState() override;

    // A stored Boolean: a bool, or the text "true"/"false" (how an INI store reads one back).
    static std::optional<bool> readBool(const QSettings &defaults, QAnyStringView key);
    // The view to start in: the stored "general.startView" when it names a mode exactly, else List.
    static Mode readStartView(const QSettings &defaults);

    // The window's palette, or null. Not owned: the main window owns the panel and clears this
    // reference before the panel goes. When the panel is a QObject, pass it as `lifetime` too: the
    // reference then reads as null once it is destroyed, whoever destroys it.
    CommandPaletteController *palette() const;
    void setPalette(CommandPaletteController *palette, QObject *lifetime = nullptr);
    QSettings *defaults() const { return m_defaults; }

    std::optional<TaskID> selection() const { return m_selection; }
    void setSelection(std::optional<TaskID> value);
    std::optional<TaskID> linkedHighlight() const { return m_linkedHighlight; }
    void setLinkedHighlight(std::optional<TaskID> value);
    Mode mode() const { return m_mode; }
    void setMode(Mode value);
    std::optional<TaskStatus> filter() const { return m_filter; }
    void setFilter(std::optional<TaskStatus> value);
    TaskListOrder listOrder() const { return m_listOrder; }
    void setListOrder(TaskListOrder value);
    const QString &quickDraft() const { return m_quickDraft; }
    void setQuickDraft(const QString &value);
    bool quickAddFocused() const { return m_quickAddFocused; }
    void setQuickAddFocused(bool value);
    bool inspectorFocused() const { return m_inspectorFocused; }
    void setInspectorFocused(bool value);
    std::optional<TaskID> titleFocusRequest() const { return m_titleFocusRequest; }
    void setTitleFocusRequest(std::optional<TaskID> value);
    bool progressEnabled() const { return m_progressEnabled; }
    // Stores the switch, drops an In Progress filter when turned off, and closes the palette.
    void setProgressEnabled(bool value);
    bool inspector() const { return m_inspector; }
    void setInspector(bool value);
    SettingsPane settingsPane() const { return m_settingsPane; }
    void setSettingsPane(SettingsPane value);
    const std::optional<Editor> &editor() const { return m_editor; }
    void setEditor(const std::optional<Editor> &value);
    bool opening() const { return m_opening; }
    void setOpening(bool value);
    FileChoice fileChoice() const { return m_fileChoice; }
    void setFileChoice(FileChoice value);
    bool exporting() const { return m_exporting; }
    void setExporting(bool value);
    const std::optional<Project> &deletionTarget() const { return m_deletionTarget; }
    void setDeletionTarget(const std::optional<Project> &value);
    const std::optional<TaskDeletion> &taskDeletion() const { return m_taskDeletion; }
    void setTaskDeletion(const std::optional<TaskDeletion> &value);
    const std::optional<DependencyRemoval> &dependencyRemoval() const { return m_dependencyRemoval; }
    void setDependencyRemoval(const std::optional<DependencyRemoval> &value);

    const std::optional<ImportReview> &importReview() const { return m_importReview; }
    void setImportReview(const std::optional<ImportReview> &value);
    // The task the views are narrowed to, with its prerequisites and dependents.
    std::optional<TaskID> focus() const { return m_focus; }
    void setFocus(std::optional<TaskID> value);
    // Whether the map shows the project's longest chain of unfinished tasks.
    bool longestChain() const { return m_longestChain; }
    void setLongestChain(bool value);

    bool deletingProject() const { return m_deletionTarget.has_value(); }
    bool confirmingDeletion() const;
    bool editingText() const;

    void chooseFile(FileChoice choice);
    void edit(TaskID id);
    void didCreateTask(TaskID id, const std::optional<NewTaskLink> &link);
    void reconcileSelection(const Graph &graph, const QList<TaskItem> &visible);
    // Another project or file is shown: empties the quick-add draft and clears the linked
    // highlight, the selection, the filter and the focus, as one change.
    void resetForDocument();

    // Changes made while a Batch lives reach listeners as one changed() signal, sent when the
    // outermost batch ends, carrying every field that changed.
    class Batch {
    public:
        explicit Batch(WindowState &state);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        WindowState &m_state;
    };

Q_SIGNALS:
    void changed(corvane::WindowState::Fields fields);

private:
    template <typename T> void assign(T &field, const T &value, Field which);

    void notify(Fields fields);

    CommandPaletteController *m_palette = nullptr;
    QPointer<QObject> m_paletteLifetime;
    bool m_paletteGuarded = false;
    int m_batchDepth = 0;
    Fields m_pending;
    QSettings *m_defaults;
    std::optional<TaskID> m_selection;
    std::optional<TaskID> m_linkedHighlight;
    Mode m_mode = Mode::list;
    std::optional<TaskStatus> m_filter;
    TaskListOrder m_listOrder = TaskListOrder::manual;
    QString m_quickDraft;
    bool m_quickAddFocused = false;
    bool m_inspectorFocused = false;
    std::optional<TaskID> m_titleFocusRequest;
    bool m_progressEnabled = true;
    bool m_inspector = false;
    SettingsPane m_settingsPane = SettingsPane::general;
    std::optional<Editor> m_editor;
    bool m_opening = false;
    FileChoice m_fileChoice = FileChoice::project;
    bool m_exporting = false;
    std::optional<Project> m_deletionTarget;
    std::optional<TaskDeletion> m_taskDeletion;
    std::optional<DependencyRemoval> m_dependencyRemoval;
    std::optional<ImportReview> m_importReview;
    std::optional<TaskID> m_focus;
    bool m_longestChain = false;
};

} // namespace corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(corvane::WindowState::Fields)
