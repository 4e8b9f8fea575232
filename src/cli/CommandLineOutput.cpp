/*
 * Formats task data for the command line. Columns lays rows out as aligned text, and printable and
 * displayWidth clean and measure strings for a terminal. TaskFacts turns one graph into table rows
 * and JSON objects. Columns::text pads by displayWidth, so alignment counts terminal columns, not
 * UTF-16 units. TaskFacts indexes the graph's links once at construction; row and writeTask then
 * read those maps and the presentation's status.
 */
#include "cli/CommandLineOutput.h"

#include "documents/JsonWriter.h"

#include <algorithm>

namespace corvane::cli {

QString Columns::text(const QString &indent) const
{
    // First pass: each column's width is the widest displayWidth among its cells. Rows may differ
    // in length, so the list grows to fit the longest row. E.g. rows {"1","ready"} and
    // {"12","blocked"} give widths {2, 7}.
    QList<qsizetype> widths;
    for (const QStringList &row : m_rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (widths.size() <= column)
                widths.append(0);
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    QString result;
    for (const QStringList &row : m_rows) {
        QString line = indent;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const QString &cell = row[column];
            const bool last = column == row.size() - 1;
            // This is never negative, since widths[column] is at least this cell's width. With
            // widths {2, 7} and a right-aligned first column, "1" becomes " 1" and the row reads "
            // 1  ready".
            const QString padding(widths[column] - displayWidth(cell), u' ');
            const bool right = m_rightAligned.value(column, false);
            if (column > 0)
                line += QStringLiteral("  ");
            if (right)
                line += padding + cell;
            else
                line += last ? cell : cell + padding;
        }
        // A right-aligned last column is the only place trailing spaces could come from.
        while (line.endsWith(u' '))
            line.chop(1);
        result += line + u'\n';
    }
    return result;
}

QString printable(const QString &text, bool keepLineBreaks)
{
    QString result;
    result.reserve(text.size());
    // Each UTF-16 unit maps to exactly one unit, so the result keeps the input's length. Surrogate
    // halves lie above 0xA0 and pass through unchanged.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\n' && keepLineBreaks)
            result += c;
        else if (unit == u'\n' || unit == u'\r' || unit == u'\t')
            result += u' ';
        else if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit == 0x2028 || unit == 0x2029)
            result += QChar(QChar::ReplacementCharacter);
        else
            result += c;
    }
    return result;
}

qsizetype displayWidth(QStringView text)
{
    qsizetype width = 0;
    // Counts code points, so a surrogate pair counts once. Non-spacing and enclosing marks and the
    // listed code points add nothing, the wide ranges add two, and everything else adds one.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || c == 0x200B || c == 0x200D ||
            (c >= 0xFE00 && c <= 0xFE0F))
            continue;
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                          (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

TaskFacts::TaskFacts(const Graph &graph) : m_presentation(graph, std::nullopt, true)
{
    // One pass fills both directions: a link from A to B lists A among B's prerequisites and B
    // among A's dependents. A task with no links gets an empty list from the accessors.
    for (const Dependency &link : graph.links) {
        m_prerequisites[link.to].append(link.from);
        m_dependents[link.from].append(link.to);
    }
}

QStringList TaskFacts::row(const TaskItem &task) const
{
    return {QString::number(task.id), title(status(task)), printable(task.title)};
}

namespace {

void writeIDs(JsonWriter &json, const QList<TaskID> &ids)
{
    json.beginArray();
    for (const TaskID id : ids)
        json.integer(id);
    json.endArray();
}

} // namespace

void TaskFacts::writeTask(JsonWriter &json, const TaskItem &task, const TaskNumbers *numbers) const
{
    // Keys are written in sorted order, with the optional ranking numbers placed at their sorted
    // positions.
    json.beginObject();
    if (numbers) {
        json.key("chain");
        json.integer(numbers->chain);
    }
    json.key("dependents");
    writeIDs(json, dependents(task.id));
    json.key("done");
    json.boolean(task.done);
    if (numbers) {
        json.key("freesNow");
        json.integer(numbers->freesNow);
        json.key("holdsUp");
        json.integer(numbers->holdsUp);
    }
    json.key("id");
    json.integer(task.id);
    json.key("inProgress");
    // A missing inProgress is written as false, while a missing note is written as null rather
    // than left out.
    json.boolean(task.inProgress.value_or(false));
    json.key("note");
    if (task.note)
        json.string(*task.note);
    else
        json.null();
    json.key("prerequisites");
    writeIDs(json, prerequisites(task.id));
    json.key("status");
    json.string(optionText(status(task)));
    json.key("title");
    json.string(task.title);
    json.endObject();
}

std::optional<TaskStatus> statusFromOption(QStringView value)
{
    // Searching through optionText keeps this the exact, case-sensitive inverse of optionText:
    // "in-progress" gives inProgress, and "In-Progress" gives nothing.
    for (const TaskStatus status : allTaskStatuses) {
        if (optionText(status) == value)
            return status;
    }
    return std::nullopt;
}

QString optionText(TaskStatus status)
{
    switch (status) {
    case TaskStatus::blocked:
        return QStringLiteral("blocked");
    case TaskStatus::ready:
        return QStringLiteral("ready");
    case TaskStatus::inProgress:
        return QStringLiteral("in-progress");
    case TaskStatus::done:
        return QStringLiteral("done");
    }
    return {};
}

} // namespace corvane::cli
