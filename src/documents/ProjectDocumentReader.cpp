#include "documents/ProjectDocument.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <simdjson.h>
#include <string_view>

namespace corvane {

using namespace std::string_view_literals;

namespace {

namespace dom = simdjson::dom;

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::ProjectDocument)
};

QString quoted(std::string_view key)
{
    return u'\u201C' + QString::fromUtf8(key.data(), qsizetype(key.size())) + u'\u201D';
}

// MARK: - Reading

// Where a value sits in the document, for the reader's messages. Tasks and links are counted
// from 1 in list order.
struct Place {
    enum Kind { topLevel, task, link } kind = topLevel;
    qsizetype index = 0;
};

enum class Expected { string, number, integer, boolean, array, object };

QString describe(Expected expected)
{
    switch (expected) {
    case Expected::string:
        return Texts::tr("a string");
    case Expected::number:
        return Texts::tr("a number");
    case Expected::integer:
        return Texts::tr("a whole number that fits in 64 bits");
    case Expected::boolean:
        return Texts::tr("true or false");
    case Expected::array:
        return Texts::tr("a list");
    case Expected::object:
        return Texts::tr("an object");
    }
    return {};
}

[[noreturn]] Q_DECL_COLD_FUNCTION void failParse(simdjson::error_code code)
{
    switch (code) {
    case simdjson::EMPTY:
        throw JsonReadError(Texts::tr("The data is empty."));
    case simdjson::UTF8_ERROR:
        throw JsonReadError(Texts::tr("The data isn’t valid UTF-8 text."));
    case simdjson::DEPTH_ERROR:
        throw JsonReadError(Texts::tr("The JSON data is nested too deeply."));
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        throw JsonReadError(Texts::tr("The JSON data holds a malformed number or one too large to read."));
    case simdjson::STRING_ERROR:
    case simdjson::UNESCAPED_CHARS:
    case simdjson::UNCLOSED_STRING:
        throw JsonReadError(Texts::tr("The JSON data holds a malformed string."));
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        throw JsonReadError(Texts::tr("The data is too large to read."));
    default:
        // The parser's own words name its internals; the user learns what is wrong with the file.
        throw JsonReadError(Texts::tr("The file isn’t valid JSON. It may be damaged or may not be a JSON file."));
    }
}

[[noreturn]] Q_DECL_COLD_FUNCTION void failMissing(std::string_view key, Place place)
{
    switch (place.kind) {
    case Place::task:
        throw JsonReadError(Texts::tr("The key %1 is missing in task %2.").arg(quoted(key)).arg(place.index));
    case Place::link:
        throw JsonReadError(Texts::tr("The key %1 is missing in link %2.").arg(quoted(key)).arg(place.index));
    case Place::topLevel:
        break;
    }
    throw JsonReadError(Texts::tr("The key %1 is missing.").arg(quoted(key)));
}

[[noreturn]] Q_DECL_COLD_FUNCTION void failType(std::string_view key, Place place, Expected expected)
{
    switch (place.kind) {
    case Place::task:
        throw JsonReadError(Texts::tr("The value of %1 in task %2 must be %3.")
                                .arg(quoted(key))
                                .arg(place.index)
                                .arg(describe(expected)));
    case Place::link:
        throw JsonReadError(Texts::tr("The value of %1 in link %2 must be %3.")
                                .arg(quoted(key))
                                .arg(place.index)
                                .arg(describe(expected)));
    case Place::topLevel:
        break;
    }
    throw JsonReadError(Texts::tr("The value of %1 must be %2.").arg(quoted(key), describe(expected)));
}

[[noreturn]] Q_DECL_COLD_FUNCTION void failElement(Place place)
{
    switch (place.kind) {
    case Place::task:
        throw JsonReadError(Texts::tr("Task %1 must be an object.").arg(place.index));
    case Place::link:
        throw JsonReadError(Texts::tr("Link %1 must be an object.").arg(place.index));
    case Place::topLevel:
        break;
    }
    throw JsonReadError(Texts::tr("The JSON data must be an object."));
}

// The DOM parser is kept per thread so that repeated reads reuse its buffers.
dom::parser &sharedParser()
{
    thread_local dom::parser parser;
    return parser;
}

// Buffers grown for an unusually large document are given back rather than kept for the life
// of the thread.
struct ParserTrim {
    ParserTrim() = default;
    ParserTrim(const ParserTrim &) = delete;
    ParserTrim &operator=(const ParserTrim &) = delete;
    ~ParserTrim()
    {
        constexpr size_t keptCapacity = 16 * 1024 * 1024;
        dom::parser &parser = sharedParser();
        if (parser.capacity() > keptCapacity)
            parser = dom::parser();
    }
};

// The same text with every integer too long for 64 bits written as a fraction (a ".0" added),
// which the parser reads as the nearest double instead of refusing the whole document; the
// typed readers then say what is wrong with the value. Strings are copied unchanged.
QByteArray widenLongIntegers(QByteArrayView data)
{
    QByteArray widened;
    widened.reserve(data.size() + 256 + jsonReadPadding);
    bool inString = false;
    for (qsizetype i = 0; i < data.size();) {
        const char c = data[i];
        if (inString) {
            widened += c;
            if (c == '\\' && i + 1 < data.size()) {
                widened += data[i + 1];
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            widened += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < data.size() && data[end] >= '0' && data[end] <= '9')
                ++end;
            const bool integer = end == data.size() || (data[end] != '.' && data[end] != 'e' && data[end] != 'E');
            widened += data.sliced(i, end - i);
            // 19 digits always fit in 64 bits; 20 may not.
            if (integer && end - i - (c == '-' ? 1 : 0) >= 20)
                widened += ".0";
            i = end;
            continue;
        }
        widened += c;
        ++i;
    }
    widened.reserve(widened.size() + jsonReadPadding);
    return widened;
}

// Text after a UTF-8 byte-order mark, which some editors put at the start of a file.
QByteArrayView withoutByteOrderMark(QByteArrayView data)
{
    return data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data;
}

// Parses with the shared parser. `padded`: at least SIMDJSON_PADDING readable bytes follow the
// data, so the parser reads it in place instead of copying it into its own padded buffer.
// `widened` keeps the text of a second attempt alive as long as the parsed document.
dom::element parse(QByteArrayView data, bool padded, QByteArray &widened)
{
    // An empty view may have no buffer at all, which the parser must not be handed.
    if (data.isEmpty())
        failParse(simdjson::EMPTY);
    dom::element root;
    simdjson::error_code code = sharedParser().parse(data.data(), size_t(data.size()), !padded).get(root);
    if (code == simdjson::NUMBER_ERROR) {
        // Perhaps only an integer beyond 64 bits, which reads as a double on a second try.
        widened = widenLongIntegers(data);
        if (widened.size() != data.size())
            code = sharedParser().parse(widened.constData(), size_t(widened.size()), true).get(root);
    }
    if (code != simdjson::SUCCESS)
        failParse(code);
    return root;
}

bool isAscii(std::string_view text)
{
    quint64 bits = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i)
        bits |= quint8(text[i]);
    return (bits & 0x8080808080808080u) == 0;
}

// Text from the document. Most of it is ASCII, which widens directly without the general UTF-8
// decoder's set-up; the parser has already checked that the bytes are valid UTF-8.
QString toQString(std::string_view utf8)
{
    if (!utf8.empty() && isAscii(utf8))
        return QString::fromLatin1(utf8.data(), qsizetype(utf8.size()));
    // A leading U+FEFF is part of the text: QString::fromUtf8 would drop it as a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// The readers of single values run for every field of every task: their common case is kept
// small enough to inline, and anything unusual goes out of line.

Q_ALWAYS_INLINE QString readString(dom::element value, std::string_view key, Place place)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) [[unlikely]]
        failType(key, place, Expected::string);
    return toQString(text);
}

Q_ALWAYS_INLINE double readNumber(dom::element value, std::string_view key, Place place)
{
    // Integers of either sign and range convert to the nearest double, as any JSON reader does.
    double number = 0;
    if (value.get_double().get(number) != simdjson::SUCCESS) [[unlikely]]
        failType(key, place, Expected::number);
    return number;
}

// A whole number written with a fraction or an exponent, or no number at all.
Q_NEVER_INLINE qint64 readIntegerOtherwise(dom::element value, std::string_view key, Place place)
{
    if (value.type() == dom::element_type::DOUBLE) {
        const double number = value.get_double().value_unsafe();
        // -2^63 and 2^63 are exact doubles; NaN cannot occur in parsed JSON.
        if (number >= -9223372036854775808.0 && number < 9223372036854775808.0 && number == std::trunc(number))
            return qint64(number);
    }
    failType(key, place, Expected::integer);
}

// An exact 64-bit integer: a JSON integer in range, or a double without fraction that is one.
Q_ALWAYS_INLINE qint64 readInteger(dom::element value, std::string_view key, Place place)
{
    // The parser keeps integers above the 64-bit signed range as unsigned, which get_int64
    // refuses, so its success means a signed integer element.
    int64_t integer = 0;
    if (value.get_int64().get(integer) == simdjson::SUCCESS) [[likely]]
        return integer;
    return readIntegerOtherwise(value, key, place);
}

Q_ALWAYS_INLINE bool readBool(dom::element value, std::string_view key, Place place)
{
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS) [[unlikely]]
        failType(key, place, Expected::boolean);
    return flag;
}

dom::array readArray(dom::element value, std::string_view key, Place place)
{
    dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        failType(key, place, Expected::array);
    return array;
}

dom::object readObject(dom::element value, std::string_view key, Place place)
{
    dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        failType(key, place, Expected::object);
    return object;
}

dom::object elementObject(dom::element value, Place place)
{
    dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        failElement(place);
    return object;
}

// Required keys are tracked as bits; the first missing one in this order is reported.
template <size_t N> void requireAll(unsigned seen, const std::string_view (&keys)[N], Place place)
{
    for (size_t i = 0; i < N; ++i) {
        if (!(seen & (1u << i)))
            failMissing(keys[i], place);
    }
}

constexpr std::string_view taskKeys[] = {"color"sv, "done"sv, "id"sv, "title"sv, "x"sv, "y"sv};
enum TaskKey : unsigned { taskColor = 1, taskDone = 2, taskId = 4, taskTitle = 8, taskX = 16, taskY = 32 };

// Most tasks of a project share a few colours; equal colours share one string instead of each
// task allocating its own copy.
class ColorCache {
public:
    QString get(std::string_view utf8)
    {
        for (size_t i = 0; i < m_used; ++i) {
            if (m_entries[i].utf8 == utf8)
                return m_entries[i].text;
        }
        QString text = toQString(utf8);
        m_entries[m_next] = {utf8, text};
        m_next = (m_next + 1) % std::size(m_entries);
        m_used = std::min(m_used + 1, std::size(m_entries));
        return text;
    }

private:
    // The bytes stay valid while the parsed document does, which outlives the cache.
    struct Entry {
        std::string_view utf8;
        QString text;
    };
    Entry m_entries[8];
    size_t m_next = 0;
    size_t m_used = 0;
};

// Reads one task into `task`, a default-constructed element of the list being filled.
void readTask(dom::element element, Place place, TaskItem &task, ColorCache &colors)
{
    unsigned seen = 0;
    // One pass over the members, dispatching on the key; unknown keys are skipped.
    for (const dom::key_value_pair field : elementObject(element, place)) {
        const std::string_view key = field.key;
        const dom::element value = field.value;
        switch (key.size()) {
        case 1:
            if (key[0] == 'x') {
                task.x = readNumber(value, key, place);
                seen |= taskX;
            } else if (key[0] == 'y') {
                task.y = readNumber(value, key, place);
                seen |= taskY;
            }
            break;
        case 2:
            if (key == "id"sv) {
                task.id = readInteger(value, key, place);
                seen |= taskId;
            }
            break;
        case 4:
            if (key == "done"sv) {
                task.done = readBool(value, key, place);
                seen |= taskDone;
            } else if (key == "note"sv) {
                if (value.is_null())
                    task.note.reset();
                else
                    task.note = readString(value, key, place);
            }
            break;
        case 5:
            if (key == "title"sv) {
                task.title = readString(value, key, place);
                seen |= taskTitle;
            } else if (key == "color"sv) {
                std::string_view color;
                if (value.get_string().get(color) != simdjson::SUCCESS)
                    failType(key, place, Expected::string);
                task.color = colors.get(color);
                seen |= taskColor;
            }
            break;
        case 10:
            if (key == "inProgress"sv) {
                if (value.is_null())
                    task.inProgress.reset();
                else
                    task.inProgress = readBool(value, key, place);
            }
            break;
        default:
            break;
        }
    }
    if (seen != (taskColor | taskDone | taskId | taskTitle | taskX | taskY))
        requireAll(seen, taskKeys, place);
}

constexpr std::string_view linkKeys[] = {"from"sv, "to"sv};

Dependency readLink(dom::element element, Place place)
{
    Dependency link;
    unsigned seen = 0;
    for (const dom::key_value_pair field : elementObject(element, place)) {
        const std::string_view key = field.key;
        if (key == "from"sv) {
            link.from = readInteger(field.value, key, place);
            seen |= 1;
        } else if (key == "to"sv) {
            link.to = readInteger(field.value, key, place);
            seen |= 2;
        }
    }
    if (seen != 3)
        requireAll(seen, linkKeys, place);
    return link;
}

// Lists are sized up front from the parser's element count, but never beyond what the input could
// hold, so that a small hostile file of empty elements cannot claim memory out of proportion.
qsizetype presize(dom::array array, size_t inputSize, size_t smallestElement)
{
    return qsizetype(std::min(array.size(), inputSize / smallestElement));
}

QList<TaskItem> readTasks(dom::array array, size_t inputSize)
{
    // Each task is constructed in place just before it is filled, so that the list's memory is
    // written once (past the first count, which saturates for very large arrays, the list grows).
    constexpr size_t smallestTask = sizeof(R"({"color":"","done":true,"id":0,"title":"","x":0,"y":0})") - 1;
    QList<TaskItem> tasks;
    tasks.reserve(presize(array, inputSize, smallestTask));
    ColorCache colors;
    qsizetype index = 0;
    for (const dom::element element : array) {
        ++index;
        readTask(element, {Place::task, index}, tasks.emplace_back(), colors);
    }
    return tasks;
}

QList<Dependency> readLinks(dom::array array, size_t inputSize)
{
    constexpr size_t smallestLink = sizeof(R"({"from":0,"to":0})") - 1;
    QList<Dependency> links;
    links.reserve(presize(array, inputSize, smallestLink));
    qsizetype index = 0;
    for (const dom::element element : array)
        links.append(readLink(element, {Place::link, ++index}));
    return links;
}

constexpr std::string_view graphKeys[] = {"links"sv, "tasks"sv};

Graph readGraph(dom::object object, size_t inputSize)
{
    constexpr Place place;
    Graph graph;
    unsigned seen = 0;
    for (const dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        if (key == "tasks"sv) {
            graph.tasks = readTasks(readArray(field.value, key, place), inputSize);
            seen |= 2;
        } else if (key == "links"sv) {
            graph.links = readLinks(readArray(field.value, key, place), inputSize);
            seen |= 1;
        }
    }
    if (seen != 3)
        requireAll(seen, graphKeys, place);
    return graph;
}

// The 36-character hyphenated form, hexadecimal digits in either case.
QUuid readUuid(dom::element value, std::string_view key)
{
    constexpr Place place;
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS || text.size() != 36)
        failType(key, place, Expected::string);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool valid = (i == 8 || i == 13 || i == 18 || i == 23)
                               ? c == '-'
                               : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (!valid)
            throw JsonReadError(Texts::tr("The value of %1 is not a UUID.").arg(quoted(key)));
    }
    return QUuid::fromString(QLatin1StringView(text.data(), qsizetype(text.size())));
}

constexpr std::string_view projectKeys[] = {"graph"sv, "id"sv, "name"sv, "vertical"sv};

Project readProject(dom::object object, size_t inputSize)
{
    constexpr Place place;
    Project project;
    unsigned seen = 0;
    for (const dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        if (key == "graph"sv) {
            project.graph = readGraph(readObject(field.value, key, place), inputSize);
            seen |= 1;
        } else if (key == "id"sv) {
            project.id = readUuid(field.value, key);
            seen |= 2;
        } else if (key == "name"sv) {
            project.name = readString(field.value, key, place);
            seen |= 4;
        } else if (key == "vertical"sv) {
            project.vertical = readBool(field.value, key, place);
            seen |= 8;
        }
    }
    if (seen != 15)
        requireAll(seen, projectKeys, place);
    return project;
}

struct Envelope {
    bool corvaneFormat = false;
    qint64 version = 0;
    Project project;
};

constexpr std::string_view envelopeKeys[] = {"format"sv, "project"sv, "version"sv};

Envelope readEnvelope(dom::element root, size_t inputSize)
{
    constexpr Place place;
    Envelope envelope;
    unsigned seen = 0;
    for (const dom::key_value_pair field : elementObject(root, place)) {
        const std::string_view key = field.key;
        if (key == "format"sv) {
            std::string_view format;
            if (field.value.get_string().get(format) != simdjson::SUCCESS)
                failType(key, place, Expected::string);
            envelope.corvaneFormat = format == "corvane"sv;
            seen |= 1;
        } else if (key == "project"sv) {
            envelope.project = readProject(readObject(field.value, key, place), inputSize);
            seen |= 2;
        } else if (key == "version"sv) {
            envelope.version = readInteger(field.value, key, place);
            seen |= 4;
        }
    }
    if (seen != 7)
        requireAll(seen, envelopeKeys, place);
    return envelope;
}

Graph decodeGraph(QByteArrayView data, bool padded)
{
    data = withoutByteOrderMark(data);
    try {
        const ParserTrim trim;
        QByteArray widened;
        return readGraph(elementObject(parse(data, padded, widened), {}), size_t(data.size()));
    } catch (const std::bad_alloc &) {
        // One file too large for memory is that file's problem, not the program's end.
        throw JsonReadError(Texts::tr("The data is too large to read."));
    }
}

Project decodeProject(QByteArrayView data, bool padded)
{
    data = withoutByteOrderMark(data);
    Envelope envelope;
    try {
        const ParserTrim trim;
        QByteArray widened;
        envelope = readEnvelope(parse(data, padded, widened), size_t(data.size()));
    } catch (const JsonReadError &) {
        throw FileError(Texts::tr("The file does not contain a valid Corvane project."));
    } catch (const std::bad_alloc &) {
        throw FileError(Texts::tr("There isn’t enough memory to open this file."));
    }
    if (!envelope.corvaneFormat)
        throw FileError(Texts::tr("This file uses a different document format."));
    if (envelope.version != 1)
        throw FileError(Texts::tr("This version of Corvane can’t open project format %1.").arg(envelope.version));
    validateProject(envelope.project);
    return std::move(envelope.project);
}

static_assert(jsonReadPadding >= qsizetype(simdjson::SIMDJSON_PADDING));

// QByteArray keeps its capacity allocated behind the data, as std::string does for simdjson. Its
// capacity() also counts room before the data (left by removing from the front), which is no use.
bool hasPadding(const QByteArray &data)
{
    return const_cast<QByteArray &>(data).data_ptr().freeSpaceAtEnd() >= jsonReadPadding;
}

} // namespace

Graph decodeGraphJson(QByteArrayView data)
{
    return decodeGraph(data, false);
}

Graph decodeGraphJson(const QByteArray &data)
{
    return decodeGraph(data, hasPadding(data));
}

Project decodeProjectDocument(QByteArrayView data)
{
    return decodeProject(data, false);
}

Project decodeProjectDocument(const QByteArray &data)
{
    return decodeProject(data, hasPadding(data));
}

} // namespace corvane
