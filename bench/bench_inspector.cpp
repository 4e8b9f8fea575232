#include "BenchGraphs.h"
#include "BenchViews.h"
#include "app/inspector/TaskInspector.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <memory>

using namespace corvane;

namespace {

// A shown window with the inspector over one project of `count` tasks, read from a project folder.
struct InspectorWindow : bench::ViewHost {
    TaskInspector *inspector = nullptr;

    explicit InspectorWindow(qsizetype count) : ViewHost(bench::makeProject(count))
    {
        ui->setInspector(true);
        inspector = new TaskInspector(*store, *ui, environment, *presentation, &window);
        window.layout()->addWidget(inspector);
        window.resize(300, 700);
        window.show();
        settle();
    }

    // What a frame costs: the posted relayout and a synchronous paint of the inspector.
    void settle()
    {
        QCoreApplication::processEvents();
        inspector->repaint();
    }

    void type(QWidget *field, QChar character)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &release);
    }
};

// The task in the middle of the project, which has links on both sides.
TaskID middle(qsizetype count)
{
    return TaskID(count / 2);
}

// One keystroke in the title field: the draft is replaced and nothing else happens.
void BM_InspectorTitleKeystroke(benchmark::State &state)
{
    InspectorWindow w(state.range(0));
    w.ui->setSelection(middle(state.range(0)));
    QLineEdit *field = w.inspector->titleField();
    field->setFocus();
    w.settle();
    int typed = 0;
    for (auto _ : state) {
        if (++typed % 200 == 0) {
            state.PauseTiming();
            field->setText(QString());
            state.ResumeTiming();
        }
        w.type(field, u'a');
        w.settle();
    }
    if (!w.inspector->draft() || w.presentation->generation() != 1)
        state.SkipWithError("the keystrokes did not stay in the draft");
}

// Selecting another task: the inspector reads the task and its links and draws them.
void BM_InspectorSelect(benchmark::State &state)
{
    InspectorWindow w(state.range(0));
    const TaskID tasks[] = {middle(state.range(0)), middle(state.range(0)) + 1};
    int turn = 0;
    for (auto _ : state) {
        w.ui->setSelection(tasks[turn++ % 2]);
        w.settle();
    }
    if (w.inspector->inspectedTask() != tasks[(turn - 1) % 2])
        state.SkipWithError("the inspector did not follow the selection");
}

// A title typed and committed with Return: one "Edit Task" step, the file written.
void BM_InspectorCommitTitle(benchmark::State &state)
{
    InspectorWindow w(state.range(0));
    w.ui->setSelection(middle(state.range(0)));
    QLineEdit *field = w.inspector->titleField();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->setFocus();
        field->selectAll();
        w.type(field, QChar(u'a' + round++ % 26));
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
        w.settle();
    }
    if (w.stack.count() != round || w.store->error())
        state.SkipWithError("a commit failed");
}

} // namespace

BENCHMARK(BM_InspectorTitleKeystroke)->Arg(1000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorSelect)->Arg(1000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorCommitTitle)->Arg(1000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
