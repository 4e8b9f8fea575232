#pragma once

#include "model/Project.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <optional>
#include <variant>

class QSettings;

namespace corvane {

class Workspace;

namespace cli {

// Exit statuses: the operation failed (its message is on standard error), or the command line
// itself was wrong.
enum ExitStatus { success = 0, failed = 1, usage = 2 };

// Whether the program's arguments (without its name) ask for the command line rather than the
// window: the first one is a verb or a global option, and not an existing project file.
bool wantsCommandLine(const QStringList &arguments);

// The entry point of a command-line run; builds its own QCoreApplication.
int main(int argc, char *argv[]);

// One parsed command line.
struct Invocation {
    QString verb;
    QStringList arguments;               // the positional arguments after the verb
    QHash<QString, QStringList> options; // long option name → its values (none for a flag)
    std::optional<QString> folder;
    bool json = false;

    bool isSet(const QString &name) const { return options.contains(name); }
    QString value(const QString &name) const { return options.value(name).value(0); }
    QStringList values(const QString &name) const { return options.value(name); }
};

struct Verb;

// Runs one verb. Output for people or programs collects in out(), messages in err(); the caller
// writes them to the process's streams.
class CommandLine {
public:
    // Parses, loads the project folder (--folder, the folder of a project file's path, or the one
    // chosen in Settings, read from `userSettings`) and runs the verb. Changes no setting of the window.
    int run(const QStringList &arguments, QSettings &userSettings);

    // The parsed command line, or the exit status after help, the version or a usage error.
    std::variant<Invocation, int> parse(const QStringList &arguments);
    // Runs a parsed verb on a loaded workspace; every change goes through the workspace.
    int execute(const Invocation &invocation, Workspace &workspace);

    const QByteArray &out() const { return m_out; }
    const QByteArray &err() const { return m_err; }

    static QString version();

    // Every verb, in the order help lists them.
    static const QList<Verb> &verbs();

private:
    int usageError(const QString &verb, const QString &message);
    int failure(const QString &message);
    void print(const QString &text);
    void printJson(const QByteArray &json) { m_out += json; }

    // The verbs.
    int listProjects(const Invocation &, Workspace &);
    int listTasks(const Invocation &, Workspace &);
    int nextTasks(const Invocation &, Workspace &);
    int showTask(const Invocation &, Workspace &);
    int addTask(const Invocation &, Workspace &);
    int editTask(const Invocation &, Workspace &);
    int markTasks(const Invocation &, Workspace &);
    int linkTasks(const Invocation &, Workspace &);
    int removeTasks(const Invocation &, Workspace &);
    int newProject(const Invocation &, Workspace &);
    int importProject(const Invocation &, Workspace &);
    int exportProject(const Invocation &, Workspace &);

    // The project the PROJECT argument names, made current; null after reporting why not.
    const Project *project(const QString &argument, Workspace &workspace);
    // The task ids of arguments [first, end); nullopt after reporting an unknown one.
    std::optional<QList<TaskID>> taskIDs(const Invocation &invocation, qsizetype first, const Graph &graph,
                                         const QString &projectName);
    static std::optional<TaskID> missingTask(const QList<TaskID> &ids, const Graph &graph);
    // The workspace's message after a failed change.
    int changeFailed(const Workspace &workspace);
    // The id of the project just created (or it as JSON).
    int printCreated(const Invocation &invocation, Workspace &workspace);

    QByteArray m_out;
    QByteArray m_err;
};

} // namespace cli
} // namespace corvane
