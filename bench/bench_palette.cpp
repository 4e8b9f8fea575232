/*
 * Measures the command palette in a shown offscreen main window: opening it through its shortcut's
 * action, each keystroke in its search field, and building the command item list on its own.
 * PaletteWindow writes a project folder to disk, builds a workspace and window state over it, and
 * wires the palette panel and the palette action into one window that each benchmark then drives.
 * WindowEnvironment gives LumoActions that window as its key window. After every action, settle
 * processes posted events and repaints the panel, so a timed iteration covers a whole frame.
 */
#include "BenchGraphs.h"
#include "app/palette/PalettePanel.h"
#include "commands/LumoActions.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

using namespace corvane;

namespace {

// A minimal environment: opening settings and revealing a file do nothing, no sheet is reported,
// makePalette returns null, and the key window is whatever `window` holds.
class WindowEnvironment : public ActionEnvironment {
public:
    void openSettings() override {}
    void revealFile(const QUrl &) override {}
    QObject *keyWindow() const override { return window; }
    bool keyWindowHasSheet() const override { return false; }
    CommandPaletteController *makePalette() override { return nullptr; }

    // Set by PaletteWindow before the palette action is connected, so the first run already sees
    // the window.
    QWidget *window = nullptr;
};

// A shown main window over a project of `count` tasks, with the palette and the action its
// Ctrl+Shift+P shortcut triggers.
struct PaletteWindow {
    // Declared first, so it is destroyed last, after the workspace and settings that read files
    // inside it.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;
    std::unique_ptr<WindowState> ui;
    WindowEnvironment environment;
    QUndoStack stack;
    QMainWindow window;
    PalettePanel *panel = nullptr;
    // The panel and the action are children of `window`, which owns and deletes them.
    QAction *paletteAction = nullptr;

    explicit PaletteWindow(qsizetype count)
    {
        const QString folder = dir.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folder);
        const Project project = bench::makeProject(count);
        // The project exists only as files, and the workspace finds it through the remembered
        // custom library folder, so it is read back the way a real library is.
        ProjectFiles::create(project, QUrl::fromLocalFile(folder));
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        FolderPreferences preferences(settings.get());
        preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
        store = std::make_unique<Workspace>(preferences);
        store->setUndo(&stack);
        store->selectProject(project.id);
        ui = std::make_unique<WindowState>(settings.get());
        // Assumes `count` is at least 1, because the first task of the graph is taken.
        ui->setSelection(project.graph.tasks.first().id);
        CommandSearch::record(LumoCommand::board, *settings);

        window.setCentralWidget(new QWidget);
        window.resize(1100, 760);
        panel = new PalettePanel(*settings, &window);
        // Hands the panel's controller to the window state; the palette command run by the action
        // opens the palette through it.
        ui->setPalette(&panel->controller(), panel);
        environment.window = &window;
        paletteAction = new QAction(&window);
        // Dereferences the optional shortcut, so the palette command must have one.
        paletteAction->setShortcut(*shortcut(LumoCommand::palette));
        QObject::connect(paletteAction, &QAction::triggered, &window,
                         [this] { LumoActions(*store, *ui, environment).run(LumoCommand::palette); });
        window.addAction(paletteAction);
        window.show();
        // Lets the window show and lay out before anything is timed.
        QCoreApplication::processEvents();
    }

    // What a frame costs: the posted events and a synchronous paint of the panel.
    void settle()
    {
        QCoreApplication::processEvents();
        panel->repaint();
    }

    void press(int key, const QString &text)
    {
        // The events go straight to the search field, so the test does not depend on keyboard
        // focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(panel->searchField(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(panel->searchField(), &release);
    }
};

// One keystroke in the search field to the repainted rows: typing "show" letter by letter, then
// deleting it again, so the rows change on every key.
void BM_PaletteKeystroke(benchmark::State &state)
{
    PaletteWindow palette(state.range(0));
    // Opens the palette once, outside the timing; every iteration only types into it.
    palette.paletteAction->trigger();
    palette.settle();
    if (!palette.panel->isVisible()) {
        state.SkipWithError("the palette did not open");
        return;
    }
    const QString word = QStringLiteral("show");
    qsizetype step = 0;
    for (auto _ : state) {
        // Cycles through 8 positions for "show": 0–3 type s, h, o, w and 4–7 press Backspace, so
        // step 5 turns "sho" into "sh".
        const qsizetype position = step % (2 * word.size());
        const QString before = palette.panel->searchField()->text();
        if (position < word.size())
            palette.press(Qt::Key_A + (word[position].unicode() - u'a'), word.mid(position, 1));
        else
            palette.press(Qt::Key_Backspace, QString());
        palette.settle();
        // Each key must change the text and leave at least one row, or the run stops as failed.
        if (palette.panel->searchField()->text() == before || palette.panel->rows().isEmpty()) {
            state.SkipWithError("the keystroke did not change the rows");
            return;
        }
        ++step;
    }
    state.SetLabel(std::to_string(palette.panel->rows().size()) + " rows at the end");
}

// The palette's shortcut (its action) to the panel painted with its grouped rows.
void BM_PaletteShow(benchmark::State &state)
{
    PaletteWindow palette(state.range(0));
    for (auto _ : state) {
        palette.paletteAction->trigger();
        palette.settle();
        state.PauseTiming();
        // Opened means visible, with a pending run and at least one row.
        const bool shown =
            palette.panel->isVisible() && palette.panel->hasPendingRun() && !palette.panel->rows().isEmpty();
        // Closed outside the timing, so the next trigger opens the palette again instead of
        // finding it already open.
        palette.panel->dismiss(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the palette did not open");
            return;
        }
    }
}

// The part of opening that the executor spends building the item list (enablement of every
// command against the project), for comparison with the whole path above.
void BM_PaletteItems(benchmark::State &state)
{
    PaletteWindow palette(state.range(0));
    // Built once, so only items() is timed, not the construction of the executor.
    LumoActions actions(*palette.store, *palette.ui, palette.environment);
    qsizetype count = 0;
    for (auto _ : state)
        count = actions.items().size();
    if (count == 0)
        state.SkipWithError("no palette items");
}

} // namespace

BENCHMARK(BM_PaletteKeystroke)->Arg(100)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteShow)->Arg(100)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteItems)->Arg(100)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fusion makes painting independent of the platform's default style.
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
