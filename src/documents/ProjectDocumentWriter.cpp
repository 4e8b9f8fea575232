#include "documents/JsonWriter.h"
#include "documents/ProjectDocument.h"

#include <QCoreApplication>

#include <algorithm>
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

void writeGraph(JsonWriter &writer, const Graph &graph)
{
    writer.beginObject();
    writer.key("links"sv);
    writer.beginArray();
    for (const Dependency &link : graph.links) {
        writer.beginObject();
        writer.key("from"sv);
        writer.integer(link.from);
        writer.key("to"sv);
        writer.integer(link.to);
        writer.endObject();
    }
    writer.endArray();
    writer.key("tasks"sv);
    writer.beginArray();
    for (const TaskItem &task : graph.tasks) {
        writer.beginObject();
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
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

void writeProjectDocument(JsonWriter &writer, const Project &project)
{
    writer.beginObject();
    writer.key("format"sv);
    writer.string("corvane"sv);
    writer.key("project"sv);
    writer.beginObject();
    writer.key("graph"sv);
    writeGraph(writer, project.graph);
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

QByteArray encodeProjectDocument(const Project &project, QByteArray reuse)
{
    validateProject(project);
    JsonWriter writer(expectedSize(project.graph) + project.name.size() * 3 + 256, std::move(reuse));
    writeProjectDocument(writer, project);
    return writer.take();
}

} // namespace corvane
