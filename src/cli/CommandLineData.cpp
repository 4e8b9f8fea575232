#include "cli/CommandLineVerbs.h"
#include "documents/Exchange.h"
#include "documents/ProjectDocument.h"
#include "model/Presentation.h"
#include "model/Ranking.h"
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
    return 4;
}

} // namespace

QList<TaskItem> orderedTasks(const Graph &graph, std::optional<TaskStatus> filter, const QString &order)
{
    const TaskPresentation presentation(graph, filter, true);
    if (order == u"dependencies")
        return presentation.listTasks(TaskListOrder::dependencies);
    if (order == u"impact")
        return impactRows(presentation, rankByImpact(graph, true));
    QList<TaskItem> rows = presentation.listTasks(TaskListOrder::manual);
    if (order == u"status") {
        std::stable_sort(rows.begin(), rows.end(), [&](const TaskItem &a, const TaskItem &b) {
            return sectionRank(presentation.status(a)) < sectionRank(presentation.status(b));
        });
    }
    return rows;
}

QList<RankedTask> readyByImpact(const Graph &graph)
{
    // The ranking also holds the tasks In Progress; what to do next is a task not yet started.
    const TaskPresentation presentation(graph, std::nullopt, true);
    QList<RankedTask> result;
    for (const TaskImpact &impact : rankByImpact(graph, true).ranked) {
        const TaskItem *task = graph.task(impact.id);
        if (task && presentation.status(*task) == TaskStatus::ready)
            result.append({*task, impact.chain, impact.holdsUp, impact.freesNow});
    }
    return result;
}

QStringList formatOptionValues()
{
    return {QStringLiteral("json"), QStringLiteral("taskwarrior"), QStringLiteral("canvas")};
}

QString importDescription()
{
    return Texts::tr("Creates a project from a file and prints the new project’s ID. The format is recognised "
                     "from the file: a Corvane graph export (JSON), a Taskwarrior export (one project per "
                     "Taskwarrior project it names, one ID per line) or a JSON Canvas file. The project is named "
                     "after the file unless --name is given. What the format holds and Corvane can’t is named on "
                     "standard error.");
}

QString formatDescription()
{
    return Texts::tr("json (Corvane’s graph export, the default), taskwarrior (for “task import”) or canvas "
                     "(JSON Canvas).");
}

QByteArray exportBytes(const Project &project, const QString &format, const QDateTime &now)
{
    ExchangeFormat exchange = ExchangeFormat::corvane;
    if (format == u"taskwarrior")
        exchange = ExchangeFormat::taskwarrior;
    else if (format == u"canvas")
        exchange = ExchangeFormat::canvas;
    return exportProject(project, exchange, now);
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
