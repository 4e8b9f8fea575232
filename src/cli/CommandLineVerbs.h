#pragma once

#include "model/Project.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane {

class Workspace;

namespace cli {

class CommandLine;
struct Invocation;

// An option of one verb; --folder, --json and --help belong to every verb.
struct VerbOption {
    QString name;
    QString shortName;
    QString valueName; // empty for a flag
    QString description;
    bool hidden = false;
};

struct Verb {
    QString name;
    QString arguments; // the positional arguments as help shows them
    qsizetype minimum = 0;
    qsizetype maximum = 0;        // -1: any number
    bool projectArgument = false; // the first argument is PROJECT
    bool taskArguments = false;   // the arguments after PROJECT are task ids
    QString summary;
    QString description;
    QList<VerbOption> options;
    int (CommandLine::*run)(const Invocation &, Workspace &) = nullptr;
};

const Verb *verb(QStringView name);
// "corvane tasks PROJECT [--status STATUS] ...".
QString synopsis(const Verb &verb);
QString globalHelp();
QString verbHelp(const Verb &verb);

QStringList statusOptionValues();
QStringList orderOptionValues();
QStringList formatOptionValues();
// What import reads and export writes, for help.
QString importDescription();
QString formatDescription();

// The rows of `corvane tasks`: the tasks the filter lets through, in one of the list's orders
// ("manual", "status", "dependencies") or by impact.
QList<TaskItem> orderedTasks(const Graph &graph, std::optional<TaskStatus> filter, const QString &order);

// The Ready tasks by impact with the ranking's numbers; empty when nothing is Ready.
struct RankedTask {
    TaskItem task;
    qint64 chain = 0;
    qint64 holdsUp = 0;
    qint64 freesNow = 0;
};
QList<RankedTask> readyByImpact(const Graph &graph);

// A project read from a file of any format the command line imports.
struct ImportedProject {
    QString name;
    Graph graph;
    bool vertical = false;
    QStringList notes;
    QString error; // empty on success
};
ImportedProject importFile(const QUrl &file);
// The bytes of an export; throws UserError.
QByteArray exportBytes(const Project &project, const QString &format);
// Replaces the file's content atomically; throws UserError with the system's description.
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace cli
} // namespace corvane
