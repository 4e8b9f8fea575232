/*
 * Converts between Taskwarrior's JSON task export and Corvane plans. Reading first turns the bytes
 * into Entry records: one array, one object, or one object per line. A first pass then files each
 * kept task into a plan per project and maps its UUID to a Location. A second pass turns each kept
 * task's depends list into links through one LinkCollector per plan. Notes explain everything that
 * was dropped or renamed. Writing goes the other way and gives every task a UUID derived from the
 * project's id.
 */
#include "documents/TaskwarriorFormat.h"

#include "documents/ExchangeJson.h"
#include "documents/JsonWriter.h"

#include <QCoreApplication>

namespace corvane::TaskwarriorFormat {

using namespace exchange;
using namespace std::string_view_literals;

namespace {

// Gives tr() the translation context corvane::TaskwarriorFormat, so the free functions here can
// translate their messages.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskwarriorFormat)
};

// unknown covers both a missing status and a word not listed in statusOf; read imports such tasks
// as not done and adds a note.
enum class Status { pending, completed, deleted, recurring, unknown };

// One task object of the file, as far as Corvane uses it.
struct Entry {
    QString uuid; // lower case; empty when the task has none
    QString description;
    std::optional<QString> status;
    QString project;
    // Set whenever a "start" key is present, whatever its value.
    bool started = false;
    QStringList annotations;
    QStringList depends;
    bool hasExtras = false; // tags, a priority or dates, which Corvane has no place for
};

// Statuses by their exact word: Taskwarrior itself goes by the first letter only.
Status statusOf(const std::optional<QString> &status)
{
    if (!status)
        return Status::unknown;
    // A waiting task is only deferred, so it is imported like a pending one.
    if (*status == u"pending" || *status == u"waiting")
        return Status::pending;
    if (*status == u"completed")
        return Status::completed;
    if (*status == u"deleted")
        return Status::deleted;
    if (*status == u"recurring")
        return Status::recurring;
    return Status::unknown;
}

QString normalizedUuid(const QString &text)
{
    // Trimmed and lower-cased so that the byUuid keys and the depends lists compare equal however
    // the file spells a UUID.
    return text.trimmed().toLower();
}

QString dependsExpected()
{
    return Texts::tr("a list of UUIDs or UUIDs separated by commas");
}

// Accepts a comma-separated string or an array of strings, and gives an empty list for null. Blank
// pieces are dropped: "A, ,b" splits into "A", " " and "b", normalizes to "a", "" and "b", and
// yields ["a", "b"].
QStringList readDepends(dom::element value, const Place &place)
{
    QStringList uuids;
    std::string_view text;
    dom::array array;
    if (value.get_string().get(text) == simdjson::SUCCESS) {
        // The older form: "uuid,uuid".
        for (const QString &part : toQString(text).split(u',', Qt::SkipEmptyParts)) {
            const QString uuid = normalizedUuid(part);
            if (!uuid.isEmpty())
                uuids.append(uuid);
        }
    } else if (value.get_array().get(array) == simdjson::SUCCESS) {
        for (const dom::element element : array) {
            // An element that is not a string is reported through failType with the same expected
            // wording as the string form.
            if (element.get_string().get(text) != simdjson::SUCCESS)
                failType("depends"sv, place, dependsExpected());
            const QString uuid = normalizedUuid(toQString(text));
            if (!uuid.isEmpty())
                uuids.append(uuid);
        }
    } else if (!value.is_null()) {
        failType("depends"sv, place, dependsExpected());
    }
    return uuids;
}

// Only each annotation's description is kept; one without a description adds no line. The inner
// Place names the annotation within its task for messages.
QStringList readAnnotations(dom::array array, const Place &place)
{
    QStringList lines;
    for (const dom::element element : array) {
        dom::object annotation;
        if (element.get_object().get(annotation) != simdjson::SUCCESS)
            failType("annotations"sv, place, Texts::tr("a list of annotation objects"));
        const Place inner{Texts::tr("an annotation of %1").arg(place.what)};
        if (const std::optional<QString> text = stringMember(annotation, "description"sv, inner))
            lines.append(*text);
    }
    return lines;
}

// Missing text members become empty strings. The status stays optional so that read can tell an
// absent status from an unrecognised word. number appears only in the not-an-object message; place
// is used for errors about members.
Entry readEntry(dom::element element, qsizetype number, const Place &place)
{
    dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        throw JsonReadError(Texts::tr("Task %1 must be an object.").arg(number));
    Entry entry;
    entry.uuid = normalizedUuid(stringMember(object, "uuid"sv, place).value_or(QString()));
    entry.description = stringMember(object, "description"sv, place).value_or(QString());
    entry.status = stringMember(object, "status"sv, place);
    entry.project = stringMember(object, "project"sv, place).value_or(QString());
    entry.started = member(object, "start"sv).has_value();
    if (const std::optional<dom::array> annotations = arrayMember(object, "annotations"sv, place))
        entry.annotations = readAnnotations(*annotations, place);
    if (const std::optional<dom::element> depends = member(object, "depends"sv))
        entry.depends = readDepends(*depends, place);
    // A key counts as an extra only when it is present and is not an empty array, so "tags": []
    // raises no note.
    for (const std::string_view key : {"tags"sv, "priority"sv, "due"sv, "scheduled"sv, "until"sv, "wait"sv}) {
        const std::optional<dom::element> value = member(object, key);
        dom::array array;
        if (value && !(value->get_array().get(array) == simdjson::SUCCESS && array.size() == 0))
            entry.hasExtras = true;
    }
    return entry;
}

// First rejects objects carrying keys of Corvane's graph or of a canvas. It then needs a uuid, or
// else a description together with a status.
bool looksLikeTask(dom::element element)
{
    dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return false;
    // Corvane's own graph and a canvas have keys of their own.
    for (const std::string_view key : {"tasks"sv, "links"sv, "nodes"sv, "edges"sv}) {
        if (member(object, key))
            return false;
    }
    return member(object, "uuid"sv) || (member(object, "description"sv) && member(object, "status"sv));
}

// The non-blank lines of the data, with their numbers from 1.
QList<std::pair<qsizetype, QByteArrayView>> lines(QByteArrayView data)
{
    QList<std::pair<qsizetype, QByteArrayView>> result;
    qsizetype number = 0;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        ++number;
        const QByteArrayView line = data.sliced(start, end - start);
        if (firstSignificant(line) != 0)
            result.append({number, line});
        start = end + 1;
    }
    return result;
}

// Tries three shapes in turn. Data starting with '[' is one array. Otherwise the whole data is
// parsed as a single task. If that parse fails, each non-blank line is parsed on its own.
QList<Entry> readEntries(QByteArrayView data)
{
    dom::parser parser;
    QList<Entry> entries;
    const auto taskPlace = [](qsizetype number) { return Place{Texts::tr("task %1").arg(number)}; };
    if (firstSignificant(data) == '[') {
        const dom::element root = parseJson(parser, data);
        dom::array array;
        if (root.get_array().get(array) != simdjson::SUCCESS)
            throw JsonReadError(Texts::tr("The file must hold a list of tasks."));
        for (const dom::element element : array) {
            // Numbers tasks from 1 by array position, since entries grows by one per element.
            const qsizetype number = entries.size() + 1;
            entries.append(readEntry(element, number, taskPlace(number)));
        }
        return entries;
    }
    // One task, or one task per line as `task export` writes without its brackets.
    dom::element root;
    bool whole = true;
    try {
        // Several objects on separate lines do not form one JSON document, so this parse fails for
        // them and the per-line form below is tried.
        root = parseJson(parser, data);
    } catch (const JsonReadError &) {
        whole = false;
    }
    if (whole) {
        entries.append(readEntry(root, 1, taskPlace(1)));
        return entries;
    }
    for (const auto &[number, line] : lines(data)) {
        try {
            root = parseJson(parser, line);
        } catch (const JsonReadError &error) {
            // Prefixes the line number so the user can find the broken line.
            throw JsonReadError(Texts::tr("Line %1: %2").arg(number).arg(error.message()));
        }
        // The Place names the line in the file, not the task's position among the entries.
        entries.append(readEntry(root, entries.size() + 1, Place{Texts::tr("line %1").arg(number)}));
    }
    return entries;
}

QString countedNote(qsizetype count, const QString &one, const QString &many)
{
    return count == 1 ? one : many.arg(count);
}

} // namespace

// The byte order mark is removed first, and only data starting with '[' or '{' is considered. An
// array must be non-empty and its first element must look like a task. For unparsable data
// starting with '{', only the first non-blank line is judged.
bool recognizes(QByteArrayView data)
{
    data = withoutByteOrderMark(data);
    const char first = firstSignificant(data);
    if (first != '[' && first != '{')
        return false;
    dom::parser parser;
    dom::element root;
    try {
        root = parseJson(parser, data);
    } catch (const JsonReadError &) {
        if (first != '{')
            return false;
        // Perhaps one task per line: judge by the first.
        const auto all = lines(data);
        try {
            return !all.isEmpty() && looksLikeTask(parseJson(parser, all.first().second));
        } catch (const JsonReadError &) {
            return false;
        }
    }
    dom::array array;
    if (root.get_array().get(array) == simdjson::SUCCESS)
        return array.size() > 0 && looksLikeTask(array.at(0).value_unsafe());
    return looksLikeTask(root);
}

ExchangeImport read(QByteArrayView data, const QString &fallbackName)
{
    const QList<Entry> entries = readEntries(withoutByteOrderMark(data));

    ExchangeImport result;
    result.format = ExchangeFormat::taskwarrior;
    QStringList taskNotes;
    // These three counts become summary notes placed ahead of the per-task notes.
    qsizetype deleted = 0;
    qsizetype recurring = 0;
    qsizetype extras = 0;

    // Where each imported task went: its plan and its id there.
    struct Location {
        // plan indexes result.plans; entry indexes entries, so that a duplicate can quote the
        // first task's description.
        qsizetype plan = 0;
        TaskID id = 0;
        qsizetype entry = 0;
    };
    // Holds the first kept task for each UUID.
    QHash<QString, Location> byUuid;
    // UUIDs of deleted tasks and recurring templates, so that links to them vanish silently
    // instead of being reported as missing.
    QSet<QString> leftOut;
    // Keyed by the exact project text, in order of first appearance.
    QHash<QString, qsizetype> planOfProject;
    // keptEntries and keptLocations run in parallel, one element per imported task, for the
    // dependency pass.
    QList<qsizetype> keptEntries;
    QList<Location> keptLocations;

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        const Status status = statusOf(entry.status);
        if (status == Status::deleted || status == Status::recurring) {
            // These tasks are counted and skipped before the duplicate check, so they never take a
            // UUID in byUuid.
            ++(status == Status::deleted ? deleted : recurring);
            if (!entry.uuid.isEmpty())
                leftOut.insert(entry.uuid);
            continue;
        }
        QString title = entry.description;
        if (title.trimmed().isEmpty()) {
            title = Texts::tr("Untitled Task");
            // i + 1 counts every entry in the file, including ones left out.
            taskNotes.append(Texts::tr("Task %1 has no description. It was named %2.").arg(i + 1).arg(quoted(title)));
        }
        // A later task with a UUID already taken is dropped entirely, along with its dependencies.
        if (!entry.uuid.isEmpty() && byUuid.contains(entry.uuid)) {
            const Entry &first = entries[byUuid.value(entry.uuid).entry];
            taskNotes.append(Texts::tr("%1 has the same UUID as %2. It was left out.")
                                 .arg(quoted(title), quoted(first.description)));
            continue;
        }
        if (status == Status::unknown) {
            taskNotes.append(entry.status
                                 ? Texts::tr("%1 has the status %2, which Taskwarrior doesn’t know. It was "
                                             "imported as not done.")
                                       .arg(quoted(title), quoted(*entry.status))
                                 : Texts::tr("%1 has no status. It was imported as not done.").arg(quoted(title)));
        }
        if (entry.hasExtras)
            ++extras;

        // A project seen for the first time opens a new plan at the end of result.plans. A blank
        // project takes fallbackName as its plan name.
        auto plan = planOfProject.constFind(entry.project);
        if (plan == planOfProject.cend()) {
            plan = planOfProject.insert(entry.project, result.plans.size());
            result.plans.append(
                ImportedPlan{entry.project.trimmed().isEmpty() ? fallbackName : entry.project, {}, false});
        }
        Graph &graph = result.plans[*plan].graph;
        TaskItem task;
        // Ids run 1, 2, 3… within each plan in order of appending, which lets graph.task(id) find
        // each task by its id later.
        task.id = graph.tasks.size() + 1;
        task.title = title;
        task.done = status == Status::completed;
        task.color = QString::fromUtf16(defaultTaskColor);
        if (!entry.annotations.isEmpty())
            task.note = entry.annotations.join(u'\n');
        // A start on a completed task is ignored; it stays plain done.
        if (entry.started && !task.done)
            task.inProgress = true;
        graph.tasks.append(task);
        const Location location{*plan, task.id, i};
        if (!entry.uuid.isEmpty())
            byUuid.insert(entry.uuid, location);
        keptEntries.append(i);
        keptLocations.append(location);
    }

    // One collector per plan, indexed like result.plans. Dependencies across plans never reach a
    // collector.
    QList<LinkCollector> collectors(result.plans.size());
    for (qsizetype k = 0; k < keptEntries.size(); ++k) {
        const Entry &entry = entries[keptEntries[k]];
        const Location &dependent = keptLocations[k];
        // Never null: each location was recorded right after its task was appended.
        const TaskItem &task = *result.plans[dependent.plan].graph.task(dependent.id);
        for (const QString &uuid : entry.depends) {
            // Links to deleted tasks and recurring templates go with them.
            if (leftOut.contains(uuid) && !byUuid.contains(uuid))
                continue;
            const auto found = byUuid.constFind(uuid);
            if (found == byUuid.cend()) {
                taskNotes.append(Texts::tr("%1 depends on a task that isn’t in the file (%2). That dependency was "
                                           "left out.")
                                     .arg(quoted(task.title), uuid));
                continue;
            }
            const TaskItem &prerequisite = *result.plans[found->plan].graph.task(found->id);
            if (found->plan != dependent.plan) {
                taskNotes.append(
                    Texts::tr("%1 depends on %2 from the project %3. Dependencies between projects were "
                              "left out.")
                        .arg(quoted(task.title), quoted(prerequisite.title), quoted(result.plans[found->plan].name)));
                continue;
            }
            // The link runs from prerequisite to dependent. Each problem the collector reports
            // produces its own note.
            switch (collectors[dependent.plan].add(found->id, dependent.id)) {
            case LinkCollector::Problem::none:
                break;
            case LinkCollector::Problem::self:
                taskNotes.append(
                    Texts::tr("%1 depends on itself. That dependency was left out.").arg(quoted(task.title)));
                break;
            case LinkCollector::Problem::duplicate:
                taskNotes.append(Texts::tr("%1 lists %2 as a dependency more than once. The repeat was left out.")
                                     .arg(quoted(task.title), quoted(prerequisite.title)));
                break;
            case LinkCollector::Problem::cycle:
                taskNotes.append(Texts::tr("%1 depending on %2 would close a cycle. That dependency was left out.")
                                     .arg(quoted(task.title), quoted(prerequisite.title)));
                break;
            }
        }
    }

    // Notes are ordered as summary counts first, then layout notes per plan, then the per-task
    // notes.
    if (deleted > 0)
        result.notes.append(countedNote(deleted, Texts::tr("1 deleted task was left out."),
                                        Texts::tr("%1 deleted tasks were left out.")));
    if (recurring > 0)
        result.notes.append(countedNote(recurring,
                                        Texts::tr("1 recurring task template was left out; the tasks it created were "
                                                  "imported."),
                                        Texts::tr("%1 recurring task templates were left out; the tasks they created "
                                                  "were imported.")));
    if (extras > 0)
        result.notes.append(countedNote(extras,
                                        Texts::tr("Corvane has no place for tags, priorities and dates: those of 1 "
                                                  "task were left out."),
                                        Texts::tr("Corvane has no place for tags, priorities and dates: those of %1 "
                                                  "tasks were left out.")));
    for (qsizetype p = 0; p < result.plans.size(); ++p) {
        ImportedPlan &plan = result.plans[p];
        // Links are set before placeInLayers runs, so the layers follow the dependencies.
        plan.graph.links = collectors[p].links();
        if (!placeInLayers(plan.graph, plan.vertical))
            result.notes.append(Texts::tr("%1 has too many tasks side by side to arrange in layers; they were placed "
                                          "in rows.")
                                    .arg(quoted(plan.name)));
    }
    result.notes += taskNotes;
    // When the file is empty or every task was left out, one empty plan is still returned under
    // fallbackName.
    if (result.plans.isEmpty())
        result.plans.append(ImportedPlan{fallbackName, {}, false});
    return result;
}

QUuid taskUuid(const QUuid &projectID, TaskID id)
{
    // A version-5, name-based UUID in the project's namespace, named by the id's decimal text; id
    // 12 gives the name "12". The same project and id always give the same UUID.
    return QUuid::createUuidV5(projectID, QByteArray::number(id));
}

QByteArray write(const Project &project, const QDateTime &now)
{
    // A compact UTC stamp used for every entry, end and start date and for the annotation's entry
    // date.
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Inverts the links: each dependent (to) collects its prerequisites (from) in link order.
    QHash<TaskID, QList<TaskID>> prerequisites;
    for (const Dependency &link : project.graph.links)
        prerequisites[link.to].append(link.from);
    const auto uuidText = [&](TaskID id) { return taskUuid(project.id, id).toString(QUuid::WithoutBraces); };

    // The size is only a starting capacity: 256 bytes plus 320 per task.
    JsonWriter json(256 + project.graph.tasks.size() * 320);
    json.beginArray();
    for (const TaskItem &task : project.graph.tasks) {
        json.beginObject();
        // The whole note becomes a single annotation; an absent or empty note writes none. Keys
        // are written in alphabetical order.
        if (task.note && !task.note->isEmpty()) {
            json.key("annotations");
            json.beginArray();
            json.beginObject();
            json.key("description");
            json.string(*task.note);
            json.key("entry");
            json.string(stamp);
            json.endObject();
            json.endArray();
        }
        const QList<TaskID> before = prerequisites.value(task.id);
        if (!before.isEmpty()) {
            json.key("depends");
            json.beginArray();
            for (const TaskID id : before)
                json.string(uuidText(id));
            json.endArray();
        }
        json.key("description");
        json.string(task.title);
        if (task.done) {
            json.key("end");
            json.string(stamp);
        }
        json.key("entry");
        json.string(stamp);
        json.key("project");
        json.string(project.name);
        // start is written only for unfinished tasks in progress, matching read, which ignores
        // start on done tasks.
        if (!task.done && task.inProgress.value_or(false)) {
            json.key("start");
            json.string(stamp);
        }
        json.key("status");
        // Only these two statuses are written, so deleted, waiting and recurring never appear.
        json.string(task.done ? "completed"sv : "pending"sv);
        json.key("uuid");
        json.string(uuidText(task.id));
        json.endObject();
    }
    json.endArray();
    return json.take();
}

} // namespace corvane::TaskwarriorFormat
