// The command line as a user's shell runs it: a fresh process per call, start-up included, on a
// 10,000-task project. Beside it the floor any tool that reads the same JSON pays (Python's
// json.load alone), and Taskwarrior 2.6 answering the same questions on the same graph.
#include "BenchGraphs.h"
#include "documents/Exchange.h"
#include "documents/ProjectFiles.h"
#include "model/Presentation.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The benchmark's own environment, copied into every child so that extra variables are added to it
// rather than replacing it.
extern char **environ;

using namespace corvane;

namespace {

// makeGraph gives these 10,000 tasks 15,000 links, so every row asks its questions of the same
// large graph.
constexpr qsizetype taskCount = 10000;
const QString projectName = QStringLiteral("Big Plan");

// Runs a program with its output discarded; the exit status, or -1 when it could not run.
int runProgram(const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {})
{
    // The pointers point into `arguments`' strings, which outlive the spawn; posix_spawnp needs
    // the closing nullptr.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // The inherited variables come first and `environment` is appended after them, so TASKRC and
    // TASKDATA reach only the child and the benchmark's own environment stays untouched.
    std::vector<std::string> variables;
    for (char **variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (const std::string &variable : variables)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    // All three standard streams go to /dev/null: the timing leaves out any terminal output, and a
    // child that reads its input gets end of file instead of waiting.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH, so "task" is found by name. It returns an error
    // number rather than setting errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A failed wait or a child ended by a signal gives -1, just like a failed spawn, so callers
    // treat any nonzero result as failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// One folder holding the big project, and a Taskwarrior database of the same graph when
// Taskwarrior is installed.
struct Fixture {
    // Removed with the fixture. Because fixture() keeps the fixture in a static, that happens at
    // program exit.
    QTemporaryDir root;
    std::string folder;
    std::string projectFile;
    std::string readyTask;       // a Ready task's id
    std::string taskwarriorUuid; // the same task in Taskwarrior
    std::vector<std::string> taskwarriorEnvironment;
    // When set, the Corvane and Python rows are skipped. The Taskwarrior rows depend only on
    // taskwarriorError.
    std::string error;            // why the fixture is unusable
    std::string taskwarriorError; // why Taskwarrior can't be compared

    Fixture()
    {
        // No display and no desktop for the command line, as in a plain terminal.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        const QString folderPath = root.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folderPath);
        folder = folderPath.toStdString();
        // makeGraph's default seed gives the same graph on every run; only the project's uuid is
        // new each time.
        const Project project{QUuid::createUuid(), projectName, bench::makeGraph(taskCount), false};
        // A failure to write the project leaves `error` set and skips Taskwarrior's setup, so
        // every row then reports the failure.
        try {
            projectFile = ProjectFiles::create(project, QUrl::fromLocalFile(folderPath)).toLocalFile().toStdString();
        } catch (const UserError &failure) {
            error = failure.message().toStdString();
            return;
        }
        // The first Ready task in list order is chosen. Its title is what finds the same task in
        // the Taskwarrior export below.
        const TaskPresentation presentation(project.graph, std::nullopt, true);
        QString readyTitle;
        for (const TaskItem &task : project.graph.tasks) {
            if (presentation.status(task) == TaskStatus::ready) {
                readyTask = std::to_string(task.id);
                readyTitle = task.title;
                break;
            }
        }
        if (readyTask.empty())
            error = "the project has no Ready task";
        setUpTaskwarrior(project, readyTitle);
    }

    void setUpTaskwarrior(const Project &project, const QString &readyTitle)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("task")).isEmpty()) {
            taskwarriorError = "Taskwarrior (task) is not installed";
            return;
        }
        const QString data = root.filePath(QStringLiteral("taskwarrior"));
        const QString rc = root.filePath(QStringLiteral("taskrc"));
        const QString exported = root.filePath(QStringLiteral("export.json"));
        QDir().mkpath(data);
        QFile rcFile(rc);
        const QByteArray bytes = exportProject(project, ExchangeFormat::taskwarrior, QDateTime::currentDateTimeUtc());
        QFile exportFile(exported);
        // The rc file points Taskwarrior at this private data folder, and confirmation=off keeps
        // it from asking anything, since its stdin is /dev/null.
        if (!rcFile.open(QIODevice::WriteOnly) ||
            rcFile.write("data.location=" + QFile::encodeName(data) + "\nconfirmation=off\n") < 0 ||
            !exportFile.open(QIODevice::WriteOnly) || exportFile.write(bytes) != bytes.size()) {
            taskwarriorError = "couldn't write Taskwarrior's files";
            return;
        }
        // Both files are closed, and so flushed, before `task import` reads them.
        rcFile.close();
        exportFile.close();
        taskwarriorEnvironment = {"TASKRC=" + rc.toStdString(), "TASKDATA=" + data.toStdString()};
        // The task is matched by its description. makeGraph numbers every title, so exactly one
        // task matches.
        for (const QJsonValue &value : QJsonDocument::fromJson(bytes).array()) {
            if (value.toObject().value(QStringLiteral("description")).toString() == readyTitle)
                taskwarriorUuid = value.toObject().value(QStringLiteral("uuid")).toString().toStdString();
        }
        if (taskwarriorUuid.empty()) {
            taskwarriorError = "the Taskwarrior export has no uuid for the Ready task";
            return;
        }
        // The import runs once, into the fresh data folder, outside any timing.
        if (runProgram({"task", "import", exported.toStdString()}, taskwarriorEnvironment) != 0)
            taskwarriorError = "task import failed";
    }
};

// Built on the first call, by whichever row runs first, and shared by every row after it. The Done
// rows reopen their task, so each row sees the same project.
Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

std::string program()
{
    // CORVANE_PROGRAM has to be defined at compile time as the command to run.
    return CORVANE_PROGRAM;
}

// One timed call per iteration; a call that fails ends the row with the failure.
template <typename Call> void timeCalls(benchmark::State &state, Call call)
{
    // Returning ends the loop early. The call has already called SkipWithError, so the row is
    // reported as failed rather than timed.
    for (auto _ : state) {
        if (!call(state))
            return;
    }
}

void BM_CorvaneNext(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    timeCalls(state, [&](benchmark::State &s) {
        if (runProgram({program(), "--folder", f.folder, "next", "big plan"}) == 0)
            return true;
        s.SkipWithError("corvane next failed");
        return false;
    });
}

void BM_CorvaneDone(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    timeCalls(state, [&](benchmark::State &s) {
        if (runProgram({program(), "--folder", f.folder, "done", "big plan", f.readyTask}) != 0) {
            s.SkipWithError("corvane done failed");
            return false;
        }
        // Reopening is untimed. It returns the task to Ready, so every iteration marks the same
        // task done again.
        s.PauseTiming();
        const bool reopened = runProgram({program(), "--folder", f.folder, "reopen", "big plan", f.readyTask}) == 0;
        s.ResumeTiming();
        if (!reopened)
            s.SkipWithError("corvane reopen failed");
        return reopened;
    });
}

// The interpreter itself: a version manager's python3 may be a script that starts another shell.
std::string pythonInterpreter()
{
    // Asking Python for sys.executable lets the timed calls skip any wrapper script and its shell.
    // waitForFinished gives up after its default timeout, and that counts as not installed.
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().toStdString();
}

void BM_PythonJsonLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    // Looked up once per process, however many times the row runs.
    static const std::string python = pythonInterpreter();
    if (python.empty())
        return state.SkipWithError("python3 is not installed");
    // The path goes in as an argument, never into the program text.
    timeCalls(state, [&](benchmark::State &s) {
        // The timed call runs only the interpreter's start-up and json.load of the project file,
        // with nothing done on the result.
        if (runProgram({python, "-c", "import json, sys; json.load(open(sys.argv[1]))", f.projectFile}) == 0)
            return true;
        s.SkipWithError("python3 failed");
        return false;
    });
}

void BM_TaskwarriorReady(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.taskwarriorError.empty())
        return state.SkipWithError(f.taskwarriorError.c_str());
    timeCalls(state, [&](benchmark::State &s) {
        // The same question as BM_CorvaneNext, asked of the imported copy of the graph.
        if (runProgram({"task", "ready"}, f.taskwarriorEnvironment) == 0)
            return true;
        s.SkipWithError("task ready failed");
        return false;
    });
}

void BM_TaskwarriorDone(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.taskwarriorError.empty())
        return state.SkipWithError(f.taskwarriorError.c_str());
    timeCalls(state, [&](benchmark::State &s) {
        if (runProgram({"task", f.taskwarriorUuid, "done"}, f.taskwarriorEnvironment) != 0) {
            s.SkipWithError("task done failed");
            return false;
        }
        s.PauseTiming();
        // Setting the status back to pending undoes the done. It is untimed, like Corvane's
        // reopen.
        const bool reopened =
            runProgram({"task", f.taskwarriorUuid, "modify", "status:pending"}, f.taskwarriorEnvironment) == 0;
        s.ResumeTiming();
        if (!reopened)
            s.SkipWithError("task modify status:pending failed");
        return reopened;
    });
}

} // namespace

// Each iteration starts a whole process, so the counts are fixed and small. Real time is used
// because the parent's CPU time does not include the child's work.
BENCHMARK(BM_CorvaneNext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_CorvaneDone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PythonJsonLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
// Only three calls for each Taskwarrior row.
BENCHMARK(BM_TaskwarriorReady)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TaskwarriorDone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The default main, with no QApplication: each call under test is a process of its own.
BENCHMARK_MAIN();
