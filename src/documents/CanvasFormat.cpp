/*
 * Converts between JSON Canvas files and Corvane projects. `read` parses the file with simdjson
 * and turns text nodes into tasks. It counts every node type, size, label and colour it cannot
 * carry, gives the tasks ids, fits their positions onto the map, and then turns arrowed edges into
 * links through a LinkCollector that reports self, repeated and cycle-closing arrows. `write`
 * emits a canvas with a "corvane" record at the top and in each node, holding what the plain
 * Canvas fields lose (id, Done, In Progress, a multi-line title, exact position), so that `read`
 * can restore it. `recognizes` is the cheap test: a JSON object with "nodes" or "edges".
 */
#include "documents/CanvasFormat.h"

#include "documents/ExchangeJson.h"
#include "documents/JsonWriter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace corvane::CanvasFormat {

using namespace exchange;
using namespace std::string_view_literals;

namespace {

// Has no data; it only gives the `tr()` calls below the translation context corvane::CanvasFormat.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::CanvasFormat)
};

// The task colours Canvas's six presets stand for: red, orange, yellow, green, cyan, purple.
constexpr char16_t presetColors[6][8] = {u"#ef4444", u"#f97316", u"#eab308", u"#10b981", u"#06b6d4", u"#8b5cf6"};

// Put before a done task's title by `write`. The record branch of `readText` strips it again, but
// only when the record says Done, so a title that really begins with this text survives.
const QString doneMark = QStringLiteral("- [x] ");

// Task 12 becomes "task-12". `read` never parses this back; it takes the id from the node's
// Corvane record.
QString nodeId(TaskID id)
{
    return QStringLiteral("task-") + QString::number(id);
}

// Accepts ASCII hex digits only. Empty text passes, so a bare "#" reaches the size checks in
// `taskColor` and falls through to the default.
bool isHex(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return std::isxdigit(c.unicode()) && c.unicode() < 128; });
}

// What a node's "color" says: a colour text, or empty when it is not a string or a number.
QString colorText(dom::element value)
{
    // Strings are tried before integers, so both "3" and 3 reach `taskColor` as "3" and pick a
    // preset. Floats, Booleans and null give empty text.
    std::string_view text;
    int64_t number = 0;
    if (value.get_string().get(text) == simdjson::SUCCESS)
        return toQString(text);
    if (value.get_int64().get(number) == simdjson::SUCCESS)
        return QString::number(number);
    return QString();
}

// A count with its noun, as the note lists it ("1 file node", "3 file nodes").
QString counted(qsizetype count, const QString &one, const QString &many)
{
    // Only the plural form takes the number: 3 with "%1 file nodes" gives "3 file nodes". Callers
    // only pass counts above zero.
    return count == 1 ? one : many.arg(count);
}

// One text node on its way to becoming a task.
struct NodeTask {
    QString nodeId;
    TaskItem task;
    // Reset during id assignment when an earlier node already claimed the same id.
    std::optional<TaskID> keptId; // the id Corvane stored with it
};

// Title, note and Done from a node's text. With Corvane's own record the text is read back
// exactly as it was written; otherwise as a person writes a card: the first line is the title
// (after a checkbox or heading mark), the rest the note.
void readText(const QString &text, std::optional<dom::object> record, TaskItem &task, const Place &place)
{
    // The caller must have read Done from the record already: it decides whether the done mark is
    // stripped.
    if (record) {
        QStringView body(text);
        if (task.done && body.startsWith(doneMark))
            body = body.sliced(doneMark.size());
        const std::optional<QString> title = stringMember(*record, "title"sv, place);
        qsizetype titleEnd = body.indexOf(u'\n');
        // A stored title is used only when the body starts with it and it ends at a line break or
        // at the end. This is how a multi-line title is told apart from the note; otherwise the
        // title runs to the first line break.
        if (title && body.startsWith(*title) && (body.size() == title->size() || body[title->size()] == u'\n'))
            titleEnd = title->size();
        if (titleEnd < 0)
            titleEnd = body.size();
        task.title = body.first(titleEnd).toString();
        QStringView rest = body.sliced(titleEnd);
        // An empty rest clears the note even if one was set before. Otherwise `write`'s "\n\n"
        // separator (or a single break) is skipped. Example: "Buy\n\nmilk" gives title "Buy" and
        // note "milk".
        if (rest.isEmpty())
            task.note.reset();
        else
            task.note = rest.sliced(rest.startsWith(u"\n\n") ? 2 : 1).toString();
        return;
    }
    const QStringList lines = text.split(u'\n');
    qsizetype first = 0;
    // Leading blank lines are skipped. A text with nothing but blanks leaves the task untouched,
    // with an empty title, and the caller then drops the node as empty.
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    if (first == lines.size())
        return;
    QString title = lines[first].trimmed();
    // A checked box is matched in either case ("- [X] " counts too). The empty box and the heading
    // marks must match exactly.
    if (title.startsWith(u"- [x] ", Qt::CaseInsensitive)) {
        task.done = true;
        title = title.sliced(6);
    } else if (title.startsWith(u"- [ ] ")) {
        title = title.sliced(6);
    } else {
        // A Markdown heading: "## Title".
        qsizetype marks = 0;
        while (marks < title.size() && title[marks] == u'#')
            ++marks;
        // "## Title" gives marks 2 and keeps " Title", trimmed below. "#tag" (no space) and "###"
        // (marks only) are left as written.
        if (marks > 0 && marks < title.size() && title[marks] == u' ')
            title = title.sliced(marks);
    }
    task.title = title.trimmed();
    // The remaining lines keep their inner blank lines but lose those at both ends. An all-blank
    // remainder leaves the note unset.
    const QString note = lines.sliced(first + 1).join(u'\n').trimmed();
    if (!note.isEmpty())
        task.note = note;
}

qint64 readId(dom::object record, const Place &place, bool &present)
{
    // `present` tells a stored id of 0 apart from no id at all. A value that is not a 64-bit
    // integer is rejected through `failType`.
    const std::optional<dom::element> value = member(record, "id"sv);
    present = value.has_value();
    if (!value)
        return 0;
    int64_t id = 0;
    if (value->get_int64().get(id) != simdjson::SUCCESS)
        failType("id"sv, place, Texts::tr("a whole number that fits in 64 bits"));
    return id;
}

// Moves and scales the positions into the map's range when any lies outside it.
bool fitOnMap(QList<NodeTask> &tasks)
{
    // Written as a negated range test so that NaN also counts as outside. When nothing lies
    // outside, the positions stay untouched and the result is false.
    const auto outside = [](double v) { return !(v >= MapGrid::minCoordinate && v <= MapGrid::maxCoordinate); };
    if (std::none_of(tasks.cbegin(), tasks.cend(),
                     [&](const NodeTask &n) { return outside(n.task.x) || outside(n.task.y); }))
        return false;
    // In long double, so that shifting the largest doubles cannot overflow.
    long double minX = tasks.first().task.x;
    // Needs a non-empty list (`first()`); `read` checks that before calling.
    long double minY = tasks.first().task.y;
    for (const NodeTask &n : tasks) {
        minX = std::min<long double>(minX, n.task.x);
        minY = std::min<long double>(minY, n.task.y);
    }
    // Only negative minimums are shifted, up to zero, each axis on its own. Positive offsets are
    // kept.
    const long double shiftX = minX < 0 ? -minX : 0;
    const long double shiftY = minY < 0 ? -minY : 0;
    long double extent = 0;
    for (const NodeTask &n : tasks)
        extent = std::max({extent, n.task.x + shiftX, n.task.y + shiftY});
    // One scale serves both axes, so the layout keeps its shape. Example: x values -500 and 1500
    // shift to 0 and 2000; if 2000 exceeds maxCoordinate, every coordinate is multiplied by
    // maxCoordinate/2000.
    const long double scale = extent > MapGrid::maxCoordinate ? MapGrid::maxCoordinate / extent : 1;
    for (NodeTask &n : tasks) {
        // The clamp catches rounding at the edges and a minCoordinate above zero.
        n.task.x = std::clamp(double((n.task.x + shiftX) * scale), MapGrid::minCoordinate, MapGrid::maxCoordinate);
        n.task.y = std::clamp(double((n.task.y + shiftY) * scale), MapGrid::minCoordinate, MapGrid::maxCoordinate);
    }
    return true;
}

} // namespace

QString taskColor(const QString &canvasColor)
{
    const QString color = canvasColor.trimmed();
    // Canvas presets "1" to "6" index the table: "3" gives "#eab308".
    if (color.size() == 1 && color[0] >= u'1' && color[0] <= u'6')
        return QString::fromUtf16(presetColors[color[0].unicode() - u'1']);
    if (color.startsWith(u'#') && isHex(QStringView(color).sliced(1))) {
        if (color.size() == 7)
            return color;
        // A short hex colour doubles each digit: "#abc" gives "#aabbcc". Six-digit colours are
        // kept with their letter case.
        if (color.size() == 4) {
            QString expanded(QStringLiteral("#"));
            for (qsizetype i = 1; i < 4; ++i)
                expanded += QString(2, color[i]);
            return expanded;
        }
    }
    // Every other text, such as a name like "purple", a bad length or an empty string, gets the
    // default colour.
    return QString::fromUtf16(defaultTaskColor);
}

bool recognizes(QByteArrayView data)
{
    data = withoutByteOrderMark(data);
    // A cheap byte test before the full parse, so that text that is not a JSON object is turned
    // away without parsing.
    if (firstSignificant(data) != '{')
        return false;
    dom::parser parser;
    try {
        dom::object object;
        if (parseJson(parser, data).get_object().get(object) != simdjson::SUCCESS)
            return false;
        return member(object, "nodes"sv) || member(object, "edges"sv);
    } catch (const JsonReadError &) {
        return false;
    }
}

ExchangeImport read(QByteArrayView data, const QString &fallbackName)
{
    dom::parser parser;
    dom::object root;
    if (parseJson(parser, withoutByteOrderMark(data)).get_object().get(root) != simdjson::SUCCESS)
        throw JsonReadError(Texts::tr("A canvas must be a JSON object."));
    const Place top;

    ImportedPlan plan{fallbackName, {}, false};
    // The top-level record from `write`. A blank name keeps `fallbackName`, and a missing
    // "vertical" means horizontal.
    if (const std::optional<dom::object> record = objectMember(root, "corvane"sv, top)) {
        const Place place{QStringLiteral("corvane")};
        const QString name = stringMember(*record, "name"sv, place).value_or(QString());
        if (!name.trimmed().isEmpty())
            plan.name = name;
        plan.vertical = boolMember(*record, "vertical"sv, place).value_or(false);
    }

    QList<NodeTask> nodeTasks;
    QHash<QString, qsizetype> taskOfNode; // node id → index in nodeTasks
    QSet<QString> skippedNodes;
    qsizetype fileNodes = 0, linkNodes = 0, groupNodes = 0, otherNodes = 0, emptyNodes = 0, sizes = 0, labels = 0;
    qsizetype unreadableColors = 0;
    QStringList taskNotes;

    if (const std::optional<dom::array> nodes = arrayMember(root, "nodes"sv, top)) {
        // Counted from 1, for the messages.
        qsizetype number = 0;
        for (const dom::element element : *nodes) {
            ++number;
            dom::object node;
            if (element.get_object().get(node) != simdjson::SUCCESS)
                throw JsonReadError(Texts::tr("Node %1 must be an object.").arg(number));
            const Place place{Texts::tr("node %1").arg(number)};
            const std::optional<QString> id = stringMember(node, "id"sv, place);
            if (!id)
                throw JsonReadError(Texts::tr("Node %1 has no %2.").arg(number).arg(quoted(QStringLiteral("id"))));
            const std::optional<QString> type = stringMember(node, "type"sv, place);
            if (!type)
                throw JsonReadError(Texts::tr("Node %1 has no %2.").arg(number).arg(quoted(QStringLiteral("type"))));
            const double x = numberMember(node, "x"sv, place).value_or(0);
            const double y = numberMember(node, "y"sv, place).value_or(0);
            // Missing sizes default to the card size, so only sizes that are really given can be
            // counted as dropped.
            const double width = numberMember(node, "width"sv, place).value_or(MapGrid::clearanceX);
            const double height = numberMember(node, "height"sv, place).value_or(MapGrid::clearanceY);
            // The first node with an id wins. Checking `skippedNodes` too means a duplicate of a
            // skipped node is also reported, not imported.
            if (taskOfNode.contains(*id) || skippedNodes.contains(*id)) {
                taskNotes.append(
                    Texts::tr("More than one node has the id %1. Node %2 was left out.").arg(quoted(*id)).arg(number));
                continue;
            }
            if (*type != u"text") {
                // Remembered so that edges to these nodes are reported as edges to left-out nodes,
                // not as edges to missing nodes.
                skippedNodes.insert(*id);
                ++(*type == u"file"    ? fileNodes
                   : *type == u"link"  ? linkNodes
                   : *type == u"group" ? groupNodes
                                       : otherNodes);
                continue;
            }
            const std::optional<QString> text = stringMember(node, "text"sv, place);
            const std::optional<dom::object> record = objectMember(node, "corvane"sv, place);
            const Place recordPlace{Texts::tr("the Corvane record of node %1").arg(number)};

            NodeTask nodeTask;
            nodeTask.nodeId = *id;
            TaskItem &task = nodeTask.task;
            task.x = x;
            task.y = y;
            if (record) {
                bool present = false;
                const qint64 keptId = readId(*record, recordPlace, present);
                if (present)
                    nodeTask.keptId = keptId;
                task.done = boolMember(*record, "done"sv, recordPlace).value_or(false);
                task.inProgress = boolMember(*record, "inProgress"sv, recordPlace);
                // The record's exact position wins over the node's, which `write` rounds to whole
                // numbers.
                task.x = numberMember(*record, "x"sv, recordPlace).value_or(x);
                task.y = numberMember(*record, "y"sv, recordPlace).value_or(y);
            }
            // Must come after the record is read: the Done flag steers how the text is split.
            readText(text.value_or(QString()), record, task, recordPlace);
            // Blank-titled nodes are left out and remembered like skipped types, so their edges
            // count under `toSkipped`.
            if (task.title.trimmed().isEmpty()) {
                skippedNodes.insert(*id);
                ++emptyNodes;
                continue;
            }
            task.color = QString::fromUtf16(defaultTaskColor);
            if (const std::optional<dom::element> color = member(node, "color"sv)) {
                const QString canvasColor = colorText(*color);
                task.color = taskColor(canvasColor);
                // Counted only when the colour fell back to the default although the file did not
                // literally give the default text. A given "#10b981"-style default therefore is
                // not reported.
                if (task.color == QString::fromUtf16(defaultTaskColor) && canvasColor != task.color)
                    ++unreadableColors;
            }
            if (width != MapGrid::clearanceX || height != MapGrid::clearanceY)
                ++sizes;
            // The index is taken before `append`, so it points at this entry.
            taskOfNode.insert(*id, nodeTasks.size());
            nodeTasks.append(nodeTask);
        }
    }

    // Ids: Corvane's own where they are unique, then the smallest free ones for the rest.
    QSet<TaskID> used;
    // Kept ids are all claimed before any new one is handed out, so no fresh id can take an id a
    // later node still owns. The first node with a repeated id keeps it.
    for (NodeTask &n : nodeTasks) {
        if (n.keptId && !used.contains(*n.keptId)) {
            n.task.id = *n.keptId;
            used.insert(*n.keptId);
        } else {
            n.keptId.reset();
        }
    }
    // The smallest free numbers from 1 go to the rest in node order. Example: kept ids 2, 2 and
    // none give 2, 1 and 3.
    TaskID next = 1;
    for (NodeTask &n : nodeTasks) {
        if (n.keptId)
            continue;
        while (used.contains(next))
            ++next;
        n.task.id = next;
        used.insert(next);
    }
    // Positions are fitted after ids are set and before edges are read; edges use only ids and
    // titles.
    const bool moved = !nodeTasks.isEmpty() && fitOnMap(nodeTasks);

    LinkCollector collector;
    qsizetype toMissing = 0, toSkipped = 0, withoutArrows = 0;
    if (const std::optional<dom::array> edges = arrayMember(root, "edges"sv, top)) {
        qsizetype number = 0;
        for (const dom::element element : *edges) {
            ++number;
            dom::object edge;
            if (element.get_object().get(edge) != simdjson::SUCCESS)
                throw JsonReadError(Texts::tr("Edge %1 must be an object.").arg(number));
            const Place place{Texts::tr("edge %1").arg(number)};
            const std::optional<QString> fromNode = stringMember(edge, "fromNode"sv, place);
            const std::optional<QString> toNode = stringMember(edge, "toNode"sv, place);
            // When both ends are missing, the message names "fromNode".
            if (!fromNode || !toNode)
                throw JsonReadError(Texts::tr("Edge %1 has no %2.")
                                        .arg(number)
                                        .arg(quoted(fromNode ? QStringLiteral("toNode") : QStringLiteral("fromNode"))));
            // The defaults here are no arrow at the start and an arrow at the end.
            const bool arrowAtStart =
                stringMember(edge, "fromEnd"sv, place).value_or(QStringLiteral("none")) == u"arrow";
            const bool arrowAtEnd = stringMember(edge, "toEnd"sv, place).value_or(QStringLiteral("arrow")) == u"arrow";
            // Labels are counted even on edges dropped below.
            if (stringMember(edge, "label"sv, place).has_value())
                ++labels;
            const auto from = taskOfNode.constFind(*fromNode);
            const auto to = taskOfNode.constFind(*toNode);
            if (from == taskOfNode.cend() || to == taskOfNode.cend()) {
                // An edge counts as reaching a left-out node when either end was skipped, and as
                // reaching a missing node only when neither end is known.
                const bool skipped = skippedNodes.contains(*fromNode) || skippedNodes.contains(*toNode);
                ++(skipped ? toSkipped : toMissing);
                continue;
            }
            if (!arrowAtStart && !arrowAtEnd) {
                ++withoutArrows;
                continue;
            }
            // An arrow only at the start points from the end node to the start node.
            const TaskItem &prerequisite = nodeTasks[(arrowAtEnd ? from : to).value()].task;
            const TaskItem &dependent = nodeTasks[(arrowAtEnd ? to : from).value()].task;
            switch (collector.add(prerequisite.id, dependent.id)) {
            case LinkCollector::Problem::none:
                break;
            case LinkCollector::Problem::self:
                taskNotes.append(Texts::tr("The arrow from %1 to itself was left out.").arg(quoted(dependent.title)));
                break;
            case LinkCollector::Problem::duplicate:
                taskNotes.append(Texts::tr("The arrow from %1 to %2 repeats another one and was left out.")
                                     .arg(quoted(prerequisite.title), quoted(dependent.title)));
                break;
            case LinkCollector::Problem::cycle:
                taskNotes.append(Texts::tr("The arrow from %1 to %2 would close a cycle and was left out.")
                                     .arg(quoted(prerequisite.title), quoted(dependent.title)));
                break;
            }
        }
    }

    // Tasks keep the order their nodes had in the file.
    plan.graph.tasks.reserve(nodeTasks.size());
    for (const NodeTask &n : nodeTasks)
        plan.graph.tasks.append(n.task);
    plan.graph.links = collector.links();

    ExchangeImport result;
    result.format = ExchangeFormat::canvas;
    result.plans.append(plan);

    QStringList skipped;
    if (fileNodes > 0)
        skipped.append(counted(fileNodes, Texts::tr("1 file node"), Texts::tr("%1 file nodes")));
    if (linkNodes > 0)
        skipped.append(counted(linkNodes, Texts::tr("1 link node"), Texts::tr("%1 link nodes")));
    if (groupNodes > 0)
        skipped.append(counted(groupNodes, Texts::tr("1 group"), Texts::tr("%1 groups")));
    if (otherNodes > 0)
        skipped.append(
            counted(otherNodes, Texts::tr("1 node of an unknown type"), Texts::tr("%1 nodes of unknown types")));
    if (emptyNodes > 0)
        skipped.append(counted(emptyNodes, Texts::tr("1 empty text node"), Texts::tr("%1 empty text nodes")));
    if (toSkipped > 0)
        skipped.append(counted(toSkipped, Texts::tr("1 edge to those nodes"), Texts::tr("%1 edges to those nodes")));
    if (withoutArrows > 0)
        skipped.append(
            counted(withoutArrows, Texts::tr("1 edge without arrows"), Texts::tr("%1 edges without arrows")));
    if (labels > 0)
        skipped.append(counted(labels, Texts::tr("1 edge label"), Texts::tr("%1 edge labels")));
    if (sizes > 0)
        skipped.append(counted(sizes, Texts::tr("1 card size"), Texts::tr("%1 card sizes")));
    // All dropped kinds share one sentence, joined by commas, in the order tested above.
    if (!skipped.isEmpty())
        result.notes.append(
            Texts::tr("Corvane has no place for these and left them out: %1.").arg(skipped.join(QStringLiteral(", "))));
    if (toMissing > 0)
        result.notes.append(counted(toMissing,
                                    Texts::tr("1 edge refers to a node that isn’t in the file. It was left out."),
                                    Texts::tr("%1 edges refer to nodes that aren’t in the file. They were left out.")));
    if (unreadableColors > 0)
        result.notes.append(counted(unreadableColors,
                                    Texts::tr("1 card has a color Corvane can’t read. It got the default color."),
                                    Texts::tr("%1 cards have colors Corvane can’t read. They got the default color.")));
    if (moved)
        result.notes.append(Texts::tr("The cards lay outside Corvane’s map. They were moved to fit on it."));
    // Per-item notes (duplicate ids, refused arrows) come last, in the order they were met.
    result.notes += taskNotes;
    return result;
}

QByteArray write(const Project &project)
{
    const Graph &graph = project.graph;
    // Edges leave the bottom and enter the top in a vertical project, and run right to left
    // otherwise.
    const QString anchorOut = project.vertical ? QStringLiteral("bottom") : QStringLiteral("right");
    const QString anchorIn = project.vertical ? QStringLiteral("top") : QStringLiteral("left");

    // An estimated buffer size only; the writer is assumed to grow past it.
    JsonWriter json(512 + graph.tasks.size() * 400 + graph.links.size() * 200);
    // Keys are written in alphabetical order at every level.
    json.beginObject();
    json.key("corvane");
    json.beginObject();
    json.key("id");
    // The project id is written as upper case without braces.
    json.string(project.id.toString(QUuid::WithoutBraces).toUpper());
    json.key("name");
    json.string(project.name);
    json.key("version");
    json.integer(1);
    json.key("vertical");
    json.boolean(project.vertical);
    json.endObject();

    json.key("edges");
    json.beginArray();
    for (const Dependency &link : graph.links) {
        json.beginObject();
        json.key("fromNode");
        json.string(nodeId(link.from));
        json.key("fromSide");
        json.string(anchorOut);
        json.key("id");
        // The id is built from both task ids: a link 3 → 7 becomes "link-3-7".
        json.string(QString(QStringLiteral("link-") + QString::number(link.from) + u'-' + QString::number(link.to)));
        json.key("toEnd");
        // Only `toEnd` is written. `read`'s "none" default for `fromEnd` then makes `link.from`
        // the prerequisite again.
        json.string("arrow"sv);
        json.key("toNode");
        json.string(nodeId(link.to));
        json.key("toSide");
        json.string(anchorIn);
        json.endObject();
    }
    json.endArray();

    json.key("nodes");
    json.beginArray();
    for (const TaskItem &task : graph.tasks) {
        json.beginObject();
        json.key("color");
        json.string(task.color);
        json.key("corvane");
        json.beginObject();
        json.key("done");
        json.boolean(task.done);
        json.key("id");
        json.integer(task.id);
        // Written only when set, so `read` gets no value back for an unset In Progress.
        if (task.inProgress) {
            json.key("inProgress");
            json.boolean(*task.inProgress);
        }
        // A title that spans lines cannot be told from the note by the text alone.
        if (task.title.contains(u'\n')) {
            json.key("title");
            json.string(task.title);
        }
        // The record keeps the exact coordinates; the node's own x and y below are rounded for
        // Canvas.
        json.key("x");
        json.number(task.x);
        json.key("y");
        json.number(task.y);
        json.endObject();
        // Every card gets the default size, so reading the file back reports no dropped sizes.
        json.key("height");
        json.integer(qint64(MapGrid::clearanceY));
        json.key("id");
        json.string(nodeId(task.id));
        json.key("text");
        // Matches `readText`'s record branch: the done mark, then the title, then "\n\n" and the
        // note.
        QString text = task.done ? doneMark + task.title : task.title;
        if (task.note)
            text += QStringLiteral("\n\n") + *task.note;
        json.string(text);
        json.key("type");
        json.string("text"sv);
        json.key("width");
        json.integer(qint64(MapGrid::clearanceX));
        json.key("x");
        json.integer(qint64(std::llround(task.x)));
        json.key("y");
        json.integer(qint64(std::llround(task.y)));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.take();
}

} // namespace corvane::CanvasFormat
