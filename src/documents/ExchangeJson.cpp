/*
 * Provides the JSON-reading helpers that the exchange readers share, built on simdjson's DOM.
 * `parseJson` turns a parser error code into a message for the user. The typed member readers
 * treat an absent or null member as missing and throw a `JsonReadError` naming the key and place
 * when the type is wrong. `LinkCollector` keeps links in the order they are added, refusing any
 * that would break an acyclic graph. `placeInLayers` gives positions to a graph read without any.
 */
#include "documents/ExchangeJson.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane::exchange {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Exchange)
};

} // namespace

QString quoted(const QString &text)
{
    return u'\u201C' + text + u'\u201D';
}

QString quoted(std::string_view utf8)
{
    return quoted(toQString(utf8));
}

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QByteArrayView withoutByteOrderMark(QByteArrayView data)
{
    // The three bytes are the UTF-8 byte-order mark, which is dropped so it is not parsed as part
    // of the JSON.
    return data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data;
}

char firstSignificant(QByteArrayView data)
{
    // Only the four JSON whitespace characters are skipped; empty data also yields 0.
    for (const char c : data) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
    }
    return 0;
}

// The user's words for what the parser found wrong.
QString parseProblem(simdjson::error_code code)
{
    // Both number failures share one message, and any code not listed gets the generic "isn't
    // valid JSON" text.
    switch (code) {
    case simdjson::EMPTY:
        return Texts::tr("The file is empty.");
    case simdjson::UTF8_ERROR:
        return Texts::tr("The data isn’t valid UTF-8 text.");
    case simdjson::DEPTH_ERROR:
        return Texts::tr("The JSON data is nested too deeply.");
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return Texts::tr("The JSON data holds a malformed number or one too large to read.");
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return Texts::tr("The data is too large to read.");
    default:
        return Texts::tr("The file isn’t valid JSON. It may be damaged or may not be a JSON file.");
    }
}

dom::element parseJson(dom::parser &parser, QByteArrayView data)
{
    // Data that is empty or all whitespace is reported as an empty file rather than as invalid
    // JSON.
    if (firstSignificant(data) == 0)
        throw JsonReadError(parseProblem(simdjson::EMPTY));
    dom::element root;
    // The `true` argument lets simdjson copy the bytes into a padded buffer of its own, because a
    // `QByteArrayView` carries no padding.
    const simdjson::error_code code = parser.parse(data.data(), size_t(data.size()), true).get(root);
    if (code != simdjson::SUCCESS)
        throw JsonReadError(parseProblem(code));
    return root;
}

void failType(std::string_view key, const Place &place, const QString &expected)
{
    // An empty place means the key sits at the top level, so the message leaves out the "in …"
    // part.
    if (place.what.isEmpty())
        throw JsonReadError(Texts::tr("The value of %1 must be %2.").arg(quoted(key), expected));
    throw JsonReadError(Texts::tr("The value of %1 in %2 must be %3.").arg(quoted(key), place.what, expected));
}

QString aString()
{
    return Texts::tr("a string");
}

QString aNumber()
{
    return Texts::tr("a number");
}

QString aList()
{
    return Texts::tr("a list");
}

QString anObject()
{
    return Texts::tr("an object");
}

QString trueOrFalse()
{
    return Texts::tr("true or false");
}

std::optional<dom::element> member(dom::object object, std::string_view key)
{
    dom::element value;
    // A missing key and an explicit null are both reported as absent, so a reader treats `"key":
    // null` as not given.
    if (object.at_key(key).get(value) != simdjson::SUCCESS || value.is_null())
        return std::nullopt;
    return value;
}

std::optional<QString> stringMember(dom::object object, std::string_view key, const Place &place)
{
    const std::optional<dom::element> value = member(object, key);
    if (!value)
        return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text) != simdjson::SUCCESS)
        failType(key, place, aString());
    return toQString(text);
}

std::optional<double> numberMember(dom::object object, std::string_view key, const Place &place)
{
    const std::optional<dom::element> value = member(object, key);
    if (!value)
        return std::nullopt;
    double number = 0;
    // simdjson's `get_double` also accepts integer values, so `3` and `3.0` are both read.
    if (value->get_double().get(number) != simdjson::SUCCESS)
        failType(key, place, aNumber());
    return number;
}

std::optional<bool> boolMember(dom::object object, std::string_view key, const Place &place)
{
    const std::optional<dom::element> value = member(object, key);
    if (!value)
        return std::nullopt;
    bool flag = false;
    if (value->get_bool().get(flag) != simdjson::SUCCESS)
        failType(key, place, trueOrFalse());
    return flag;
}

std::optional<dom::array> arrayMember(dom::object object, std::string_view key, const Place &place)
{
    const std::optional<dom::element> value = member(object, key);
    if (!value)
        return std::nullopt;
    dom::array array;
    if (value->get_array().get(array) != simdjson::SUCCESS)
        failType(key, place, aList());
    return array;
}

std::optional<dom::object> objectMember(dom::object object, std::string_view key, const Place &place)
{
    const std::optional<dom::element> value = member(object, key);
    if (!value)
        return std::nullopt;
    dom::object inner;
    if (value->get_object().get(inner) != simdjson::SUCCESS)
        failType(key, place, anObject());
    return inner;
}

} // namespace corvane::exchange

namespace corvane::exchange {

LinkCollector::Problem LinkCollector::add(TaskID from, TaskID to)
{
    // The checks run in this order: self-link, repeat, then cycle. The costly reachability search
    // therefore runs only for new links.
    if (from == to)
        return Problem::self;
    const Dependency link{from, to};
    if (m_seen.contains(link))
        return Problem::duplicate;
    // A link from→to closes a cycle exactly when `from` is already reachable from `to`. After
    // add(1,2) and add(2,3), add(3,1) asks reaches(1,3), which is true, so it gives `cycle`.
    if (reaches(to, from))
        return Problem::cycle;
    m_seen.insert(link);
    m_links.append(link);
    // Only accepted links enter `m_children`, so refused links never affect later cycle checks.
    m_children[from].append(to);
    return Problem::none;
}

bool LinkCollector::reaches(TaskID start, TaskID target) const
{
    // This is an iterative depth-first search; `visited` keeps shared descendants from being
    // pushed twice, and reaches(x, x) is true at once.
    QSet<TaskID> visited{start};
    QList<TaskID> pending{start};
    while (!pending.isEmpty()) {
        const TaskID id = pending.takeLast();
        if (id == target)
            return true;
        const auto found = m_children.constFind(id);
        if (found == m_children.cend())
            continue;
        for (const TaskID child : *found) {
            if (!visited.contains(child)) {
                visited.insert(child);
                pending.append(child);
            }
        }
    }
    return false;
}

bool placeInLayers(Graph &graph, bool &vertical)
{
    if (graph.arrange(false)) {
        vertical = false;
        return true;
    }
    if (graph.arrange(true)) {
        vertical = true;
        return true;
    }
    // Rows as wide as the map allows, in list order.
    const qsizetype perRow =
        qsizetype((MapGrid::maxCoordinate - MapGrid::margin - MapGrid::clearanceX) / MapGrid::columnStep) + 1;
    for (qsizetype i = 0; i < graph.tasks.size(); ++i) {
        TaskItem &task = graph.tasks[i];
        // Task i goes to column i % perRow of row i / perRow: with perRow 5, task 7 sits in column
        // 2 of row 1.
        task.x = MapGrid::margin + double(i % perRow) * MapGrid::columnStep;
        // The y value is capped at the largest coordinate, so tasks past the last row that fits
        // stay on the map, on that last row.
        task.y = std::min(MapGrid::maxCoordinate, MapGrid::margin + double(i / perRow) * MapGrid::rowStep);
    }
    vertical = false;
    return false;
}

} // namespace corvane::exchange
