#pragma once

// Reading helpers shared by the exchange formats; only their own source files include this.

#include "documents/ProjectDocument.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <simdjson.h>
#include <string_view>

namespace corvane::exchange {

namespace dom = simdjson::dom;

// Text between typographic quotes, as messages show names and keys.
QString quoted(const QString &text);
QString quoted(std::string_view utf8);
QString toQString(std::string_view utf8);

// The bytes without a UTF-8 byte-order mark at the start.
QByteArrayView withoutByteOrderMark(QByteArrayView data);
// The first byte that is not JSON whitespace, or 0 when there is none.
char firstSignificant(QByteArrayView data);

// Parses one JSON text; throws JsonReadError saying what is wrong. The element lives as long
// as the parser is not used again.
dom::element parseJson(dom::parser &parser, QByteArrayView data);

// Where a value sits, for messages: "task 3", "node 2", "edge 5", or the top level when empty.
struct Place {
    QString what;
};

// What a value should have been, for messages ("a string", "a list"...).
[[noreturn]] void failType(std::string_view key, const Place &place, const QString &expected);
QString aString();
QString aNumber();
QString aList();
QString anObject();
QString trueOrFalse();

// Typed member readers: std::nullopt when the key is absent or null, an exception naming the key
// and the place when the value has another type.
std::optional<QString> stringMember(dom::object object, std::string_view key, const Place &place);
std::optional<double> numberMember(dom::object object, std::string_view key, const Place &place);
std::optional<bool> boolMember(dom::object object, std::string_view key, const Place &place);
std::optional<dom::array> arrayMember(dom::object object, std::string_view key, const Place &place);
std::optional<dom::object> objectMember(dom::object object, std::string_view key, const Place &place);
// The member's element, absent also when it is null.
std::optional<dom::element> member(dom::object object, std::string_view key);

// Links taken in file order, leaving out those a graph cannot hold.
class LinkCollector {
public:
    enum class Problem { none, self, duplicate, cycle };
    // Appends the link unless it links a task to itself, repeats a link or closes a cycle.
    Problem add(TaskID from, TaskID to);
    const QList<Dependency> &links() const { return m_links; }

private:
    bool reaches(TaskID start, TaskID target) const;

    QList<Dependency> m_links;
    QSet<Dependency> m_seen;
    QHash<TaskID, QList<TaskID>> m_children;
};

// Positions for a graph read without any: the usual layers left to right, else top to bottom
// (then `vertical` is set), else, for more tasks in a layer than either direction holds, rows in
// list order. Returns false when it fell back to rows.
bool placeInLayers(Graph &graph, bool &vertical);

} // namespace corvane::exchange
