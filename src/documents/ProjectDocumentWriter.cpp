#include "documents/JsonWriter.h"
#include "documents/ProjectDocument.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <span>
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

void writeLinkMembers(JsonWriter &writer, const Dependency &link)
{
    writer.key("from"sv);
    writer.integer(link.from);
    writer.key("to"sv);
    writer.integer(link.to);
}

void writeLinks(JsonWriter &writer, const QList<Dependency> &links)
{
    writer.beginArray();
    for (const Dependency &link : links) {
        writer.beginObject();
        writeLinkMembers(writer, link);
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

namespace {

// Writes an array element by element, copying the text of those an earlier output holds (at the
// same depth) instead of writing them again, and records where each element lands. Elements
// that also followed one another in the earlier output are copied in one piece, with the
// separators between them.
class ArrayWriter {
public:
    using Span = ProjectDocumentEncoder::Span;

    ArrayWriter(JsonWriter &writer, const QByteArray &earlier, std::span<const Span> earlierSpans,
                std::vector<Span> &spans)
        : m_writer(writer), m_earlier(earlier), m_earlierSpans(earlierSpans), m_spans(spans)
    {
        m_writer.beginArray();
    }

    // The next element is the earlier output's element `index`.
    void copy(qsizetype index)
    {
        if (index == m_runEnd && m_runBegin != m_runEnd) {
            ++m_runEnd;
            return;
        }
        flush();
        m_runBegin = index;
        m_runEnd = index + 1;
    }

    // The next element is an object whose members `members(writer)` writes.
    template <typename Members> void write(Members members)
    {
        flush();
        m_writer.beginObject();
        const qsizetype begin = m_writer.offset() - 1;
        members(m_writer);
        m_writer.endObject();
        m_spans.push_back({begin, m_writer.offset()});
    }

    void finish()
    {
        flush();
        m_writer.endArray();
    }

private:
    void flush()
    {
        if (m_runBegin == m_runEnd)
            return;
        const qsizetype from = m_earlierSpans[size_t(m_runBegin)].begin;
        const qsizetype to = m_earlierSpans[size_t(m_runEnd - 1)].end;
        m_writer.encoded(std::string_view(m_earlier.constData() + from, size_t(to - from)));
        const qsizetype shift = m_writer.offset() - to;
        for (qsizetype i = m_runBegin; i < m_runEnd; ++i)
            m_spans.push_back({m_earlierSpans[size_t(i)].begin + shift, m_earlierSpans[size_t(i)].end + shift});
        m_runBegin = m_runEnd = 0;
    }

    JsonWriter &m_writer;
    const QByteArray &m_earlier;
    std::span<const Span> m_earlierSpans;
    std::vector<Span> &m_spans;
    qsizetype m_runBegin = 0;
    qsizetype m_runEnd = 0;
};

// Links keep their order from one save to the next: an edit removes some and appends others, an
// undo puts removed ones back. Each is looked for a little ahead of where the last one was found.
void writeLinks(ArrayWriter &array, const QList<Dependency> &links, const QList<Dependency> &earlier)
{
    constexpr qsizetype lookAhead = 64;
    qsizetype next = 0;
    for (const Dependency &link : links) {
        const qsizetype end = std::min(earlier.size(), next + lookAhead);
        qsizetype found = next;
        while (found < end && !(earlier[found] == link))
            ++found;
        if (found < end) {
            array.copy(found);
            next = found + 1;
        } else {
            array.write([&](JsonWriter &writer) { writeLinkMembers(writer, link); });
        }
    }
    array.finish();
}

// A task is looked for at its own position, then by its id (after a deletion or a move).
void writeTasks(ArrayWriter &array, const QList<TaskItem> &tasks, const QList<TaskItem> &earlier)
{
    std::optional<TaskIndex> earlierIndex;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TaskItem &task = tasks[i];
        qsizetype match = earlier.isEmpty() ? -1 : i;
        if (match >= 0 && (i >= earlier.size() || earlier[i].id != task.id)) {
            if (!earlierIndex)
                earlierIndex.emplace(earlier);
            match = earlierIndex->indexOf(task.id);
        }
        if (match >= 0 && earlier[match] == task)
            array.copy(match);
        else
            array.write([&](JsonWriter &writer) { writeTaskMembers(writer, task); });
    }
    array.finish();
}

} // namespace

const QByteArray &ProjectDocumentEncoder::encode(const Project &project)
{
    validateProject(project);
    const Graph &graph = project.graph;
    const bool sameProject = project.id == m_project;
    if (!sameProject) {
        // Another project starts afresh.
        m_tasks = {};
        m_links = {};
        m_spans.clear();
    }
    try {
        // The memory of the output before the latest one, whose bytes nobody needs any more.
        JsonWriter writer(sameProject ? m_latest.size() + 4096 : expectedSize(graph) + project.name.size() * 3 + 256,
                          std::move(m_previous));
        m_nextSpans.clear();
        m_nextSpans.reserve(size_t(graph.links.size() + graph.tasks.size()));
        // The links' spans come first, then the tasks'.
        const std::span<const Span> spans(m_spans);
        const size_t linkCount = size_t(m_links.size());
        writeProjectDocument(
            writer, project,
            [&] {
                ArrayWriter array(writer, m_latest, spans.first(linkCount), m_nextSpans);
                writeLinks(array, graph.links, m_links);
            },
            [&] {
                ArrayWriter array(writer, m_latest, spans.subspan(linkCount), m_nextSpans);
                writeTasks(array, graph.tasks, m_tasks);
            });
        QByteArray output = writer.take();
        // Nothing below throws: copies of the lists only take a reference.
        m_previous = std::move(m_latest);
        m_latest = std::move(output);
        m_spans.swap(m_nextSpans);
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

void ProjectDocumentEncoder::clear()
{
    m_project = QUuid();
    m_tasks = {};
    m_links = {};
    m_spans = {};
    m_nextSpans = {};
    m_latest = {};
    m_previous = {};
    ++m_serial;
}

} // namespace corvane
