#include "documents/JsonWriter.h"
#include "documents/ProjectDocument.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <string_view>

namespace corvane {

using namespace std::string_view_literals;

namespace {

// This file's texts, in one translation context (shared with the reader's).
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::ProjectDocument)
};

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Roughly the written size, so that the writer rarely has to grow: the fixed text of each task and
// link at a project document's indentation plus the strings (ASCII assumed).
qsizetype expectedSize(const Graph &graph)
{
    qsizetype size = 64 + graph.tasks.size() * 192 + graph.links.size() * 64;
    for (const TaskItem &task : graph.tasks)
        size += task.title.size() + (task.note ? task.note->size() + 28 : 0) + (task.inProgress ? 32 : 0);
    return size;
}

void writeLinks(JsonWriter &writer, const QList<Dependency> &links)
{
    writer.beginArray();
    for (const Dependency &link : links) {
        writer.beginObject();
        writer.key("from"sv);
        writer.integer(link.from);
        writer.key("to"sv);
        writer.integer(link.to);
        writer.endObject();
    }
    writer.endArray();
}

// The members of a task object, between its braces.
void writeTaskMembers(JsonWriter &writer, const TaskItem &task)
{
    writer.key("color"sv);
    writer.string(task.color);
    writer.key("done"sv);
    writer.boolean(task.done);
    writer.key("id"sv);
    writer.integer(task.id);
    if (task.inProgress) {
        writer.key("inProgress"sv);
        writer.boolean(*task.inProgress);
    }
    if (task.note) {
        writer.key("note"sv);
        writer.string(*task.note);
    }
    writer.key("title"sv);
    writer.string(task.title);
    writer.key("x"sv);
    writer.number(task.x);
    writer.key("y"sv);
    writer.number(task.y);
}

void writeTasks(JsonWriter &writer, const QList<TaskItem> &tasks)
{
    writer.beginArray();
    for (const TaskItem &task : tasks) {
        writer.beginObject();
        writeTaskMembers(writer, task);
        writer.endObject();
    }
    writer.endArray();
}

void writeGraph(JsonWriter &writer, const Graph &graph)
{
    writer.beginObject();
    writer.key("links"sv);
    writeLinks(writer, graph.links);
    writer.key("tasks"sv);
    writeTasks(writer, graph.tasks);
    writer.endObject();
}

// The document around the graph's two arrays, which the callers write.
template <typename Links, typename Tasks>
void writeProjectDocument(JsonWriter &writer, const Project &project, Links links, Tasks tasks)
{
    writer.beginObject();
    writer.key("format"sv);
    writer.string("corvane"sv);
    writer.key("project"sv);
    writer.beginObject();
    writer.key("graph"sv);
    writer.beginObject();
    writer.key("links"sv);
    links();
    writer.key("tasks"sv);
    tasks();
    writer.endObject();
    writer.key("id"sv);
    const QByteArray id = project.id.toByteArray(QUuid::WithoutBraces).toUpper();
    writer.string(std::string_view(id.constData(), size_t(id.size())));
    writer.key("name"sv);
    writer.string(project.name);
    writer.key("vertical"sv);
    writer.boolean(project.vertical);
    writer.endObject();
    writer.key("version"sv);
    writer.integer(1);
    writer.endObject();
}

void writeProjectDocument(JsonWriter &writer, const Project &project)
{
    writeProjectDocument(
        writer, project, [&] { writeLinks(writer, project.graph.links); },
        [&] { writeTasks(writer, project.graph.tasks); });
}

} // namespace

QByteArray encodeGraphJson(const Graph &graph)
{
    JsonWriter writer(expectedSize(graph));
    writeGraph(writer, graph);
    return writer.take();
}

void validateProject(const Project &project)
{
    if (isBlank(project.name))
        throw FileError(Texts::tr("Enter a project name."));
    project.graph.validatedDepths();
}

QByteArray encodeProjectDocument(const Project &project)
{
    validateProject(project);
    JsonWriter writer(expectedSize(project.graph) + project.name.size() * 3 + 256);
    writeProjectDocument(writer, project);
    return writer.take();
}

const QByteArray &ProjectDocumentEncoder::encode(const Project &project)
{
    validateProject(project);
    const Graph &graph = project.graph;
    const bool reuse = !m_project.isNull() && project.id == m_project;
    const bool sameLinks = reuse && graph.links == m_links;
    try {
        // The memory of the output before the latest one, whose bytes nobody needs any more.
        JsonWriter writer(reuse ? m_latest.size() + 4096 : expectedSize(graph) + project.name.size() * 3 + 256,
                          std::move(m_previous));
        Span links;
        writeProjectDocument(
            writer, project,
            [&] {
                // Right after the key: nothing comes before the value.
                links.begin = writer.offset();
                if (sameLinks)
                    writer.encoded(std::string_view(m_latest.constData() + m_linksSpan.begin,
                                                    size_t(m_linksSpan.end - m_linksSpan.begin)));
                else
                    writeLinks(writer, graph.links);
                links.end = writer.offset();
            },
            [&] { writeTasks(writer, graph.tasks, reuse); });
        QByteArray output = writer.take();
        // Nothing below throws: copies of the lists only take a reference.
        m_previous = std::move(m_latest);
        m_latest = std::move(output);
        m_taskSpans.swap(m_nextSpans);
        m_linksSpan = links;
        m_tasks = graph.tasks;
        m_links = graph.links;
        m_project = project.id;
        ++m_serial;
    } catch (...) {
        clear();
        throw;
    }
    return m_latest;
}

void ProjectDocumentEncoder::writeTasks(JsonWriter &writer, const QList<TaskItem> &tasks, bool reuse)
{
    m_nextSpans.clear();
    m_nextSpans.reserve(size_t(tasks.size()));
    // Where the previous tasks are, by id; built at the first task not found at its own position.
    std::optional<TaskIndex> previousIndex;
    // Unchanged tasks that also followed one another last time, [runBegin, runEnd) in the previous
    // list, are copied in one piece with the separators between them.
    qsizetype runBegin = 0;
    qsizetype runEnd = 0;
    const auto copyRun = [&] {
        if (runBegin == runEnd)
            return;
        const qsizetype from = m_taskSpans[size_t(runBegin)].begin;
        const qsizetype to = m_taskSpans[size_t(runEnd - 1)].end;
        writer.encoded(std::string_view(m_latest.constData() + from, size_t(to - from)));
        const qsizetype shift = writer.offset() - to;
        for (qsizetype j = runBegin; j < runEnd; ++j)
            m_nextSpans.push_back({m_taskSpans[size_t(j)].begin + shift, m_taskSpans[size_t(j)].end + shift});
        runBegin = runEnd = 0;
    };

    writer.beginArray();
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TaskItem &task = tasks[i];
        qsizetype match = -1;
        if (reuse) {
            if (i < m_tasks.size() && m_tasks.at(i).id == task.id) {
                match = i;
            } else {
                if (!previousIndex)
                    previousIndex.emplace(m_tasks);
                match = previousIndex->indexOf(task.id);
            }
            if (match >= 0 && !(m_tasks.at(match) == task))
                match = -1;
        }
        if (match >= 0 && match == runEnd && runBegin != runEnd) {
            ++runEnd;
            continue;
        }
        copyRun();
        if (match >= 0) {
            runBegin = match;
            runEnd = match + 1;
            continue;
        }
        writer.beginObject();
        const qsizetype begin = writer.offset() - 1;
        writeTaskMembers(writer, task);
        writer.endObject();
        m_nextSpans.push_back({begin, writer.offset()});
    }
    copyRun();
    writer.endArray();
}

void ProjectDocumentEncoder::clear()
{
    m_project = QUuid();
    m_tasks = {};
    m_links = {};
    m_taskSpans = {};
    m_nextSpans = {};
    m_linksSpan = {};
    m_latest = {};
    m_previous = {};
    ++m_serial;
}

} // namespace corvane
