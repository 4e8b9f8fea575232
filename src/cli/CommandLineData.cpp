/*
 * Provides the data the command-line verbs work on: task lists in the order an --order value
 * names, the texts for the json format and import, reading a graph file into an ImportedProject,
 * and the bytes of an export. File writes go through FileSystem::replaceFile, and a SystemError
 * comes back out as a FileError.
 */
#include "cli/CommandLineVerbs.h"
#include "documents/GraphFile.h"
#include "model/Presentation.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane::cli {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::CommandLine)
};

// The sections of the By Status order.
int sectionRank(TaskStatus status)
{
    // Ready sorts first and Done last, so the By Status order runs ready, in progress, blocked,
    // then done.
    switch (status) {
    case TaskStatus::ready:
        return 0;
    case TaskStatus::inProgress:
        return 1;
    case TaskStatus::blocked:
        return 2;
    case TaskStatus::done:
        return 3;
    }
    // Rank 4 is reached only by a value outside the four named statuses, and it sorts after Done.
    return 4;
}

} // namespace

QList<TaskItem> orderedTasks(const Graph &graph, std::optional<TaskStatus> filter, const QString &order)
{
    const TaskPresentation presentation(graph, filter, true);
    if (order == u"dependencies")
        return presentation.listTasks(TaskListOrder::dependencies);
    // Every value other than dependencies, including status, starts from the manual order.
    QList<TaskItem> rows = presentation.listTasks(TaskListOrder::manual);
    if (order == u"status") {
        // The sort is stable, so tasks keep their manual order within each section: manual rows
        // ready A, done B, ready C come out A, C, B.
        std::stable_sort(rows.begin(), rows.end(), [&](const TaskItem &a, const TaskItem &b) {
            return sectionRank(presentation.status(a)) < sectionRank(presentation.status(b));
        });
    }
    return rows;
}

QList<RankedTask> readyByImpact(const Graph &)
{
    // This always throws, so no ranked list is ever returned.
    throw UserError(Texts::tr("Ranking isn’t available yet."));
}

QStringList formatOptionValues()
{
    return {QStringLiteral("json")};
}

QString importDescription()
{
    return Texts::tr("Creates a project from a task graph in Corvane’s JSON export format and prints the new "
                     "project’s ID. The project is named after the file unless --name is given.");
}

QString formatDescription()
{
    return Texts::tr("json (Corvane’s graph export, the default).");
}

ImportedProject importFile(const QUrl &file)
{
    const GraphImport imported = GraphImport::fromFile(file);
    return {imported.name, imported.graph, false, {}, imported.error};
}

QByteArray exportBytes(const Project &project, const QString &)
{
    return GraphFile{project.graph}.data();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    try {
        FileSystem::replaceFile(path, bytes);
    } catch (const SystemError &error) {
        throw FileError(error.message());
    }
}

} // namespace corvane::cli
