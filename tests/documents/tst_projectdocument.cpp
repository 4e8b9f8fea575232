/*
 * Tests the project document codec. encodeProjectDocument and decodeProjectDocument handle a whole
 * project inside its format and version envelope; encodeGraphJson and decodeGraphJson handle a
 * bare graph. The encoder is checked against golden texts and for byte-for-byte stability. The
 * decoder gets valid variants and a long list of broken, mismatched and hostile inputs, each of
 * which must yield one exact message. Decoding runs through both entry points, a QByteArrayView
 * that is copied and a QByteArray with jsonReadPadding spare bytes that is read in place, and the
 * two must agree. GuardedArray puts an unreadable page right after the spare capacity, so any read
 * past it crashes.
 */
#include "documents/ProjectDocument.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

using namespace corvane;

namespace corvane {

// Readable failure output for QCOMPARE.
QDebug operator<<(QDebug debug, const TaskItem &task)
{
    // QDebugStateSaver restores nospace and the other stream settings on leaving scope, so these
    // printers leave the caller's formatting as it was.
    QDebugStateSaver saver(debug);
    debug.nospace() << "TaskItem(" << task.id << ", " << task.title << ", " << task.x << ", " << task.y << ", "
                    << task.done << ", " << task.color;
    // note and inProgress are optional and printed only when set, so an unset value and an empty
    // one print differently.
    if (task.note)
        debug << ", note " << *task.note;
    if (task.inProgress)
        debug << ", inProgress " << *task.inProgress;
    debug << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const Dependency &link)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Dependency(" << link.from << " -> " << link.to << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const Graph &graph)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Graph(" << graph.tasks << ", " << graph.links << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const Project &project)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Project(" << project.id << ", " << project.name << ", vertical " << project.vertical << ", "
                    << project.graph << ')';
    return debug;
}

} // namespace corvane

namespace {

// JSON texts in this file are written with single quotes for readability.
QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, so texts passed here cannot hold a literal single
    // quote.
    QByteArray bytes(text);
    bytes.replace('\'', '"');
    return bytes;
}

const char gardenId[] = "5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A";
// A task with every required key, in sorted order, and neither optional key.
const char validTask[] = "{'color':'#6366f1','done':false,'id':1,'title':'Buy seeds','x':28,'y':40.5}";

// A document around one task (and no links), with the envelope and project parts replaceable.
QByteArray document(const char *task = validTask, const char *format = "'corvane'", const char *version = "1",
                    const char *id = "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A'", const char *name = "'Garden'")
{
    // Each argument also goes through json(), so callers write string values in single quotes and
    // pass numbers or null bare, e.g. version "1".
    return json("{'format':") + json(format) + json(",'version':") + json(version) + json(",'project':{'id':") +
           json(id) + json(",'name':") + json(name) + json(",'vertical':false,'graph':{'links':[],'tasks':[") +
           json(task) + json("]}}}");
}

QByteArray documentWithGraph(const QByteArray &graph)
{
    // Converts quotes itself rather than calling json(), because the graph text is a QByteArray
    // that callers may build by concatenation.
    QByteArray text = graph;
    text.replace('\'', '"');
    return json("{'format':'corvane','version':1,'project':{'id':'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A',"
                "'name':'Garden','vertical':false,'graph':") +
           text + "}}";
}

// Defaults match validTask, so task(1, "Buy seeds") equals the task that document() decodes to;
// note and inProgress stay unset.
TaskItem task(TaskID id, const QString &title, double x = 28, double y = 40.5)
{
    TaskItem item;
    item.id = id;
    item.title = title;
    item.x = x;
    item.y = y;
    item.color = QStringLiteral("#6366f1");
    return item;
}

Project gardenProject()
{
    Project project;
    project.id = QUuid::fromString(QLatin1StringView(gardenId));
    project.name = QStringLiteral("Garden");
    project.vertical = true;
    TaskItem seeds = task(1, QStringLiteral("Buy seeds"));
    seeds.done = true;
    TaskItem plant = task(2, QStringLiteral("Plant"), 264);
    plant.color = QStringLiteral("#ABCDEF");
    plant.note = QStringLiteral("Rows of “five”\nthen water");
    plant.inProgress = true;
    project.graph.tasks = {seeds, plant};
    // One link, 1 -> 2, so the golden texts contain a non-empty links list.
    project.graph.links = {{1, 2}};
    return project;
}

// The same project as gardenProject(), as its document is expected to read.
const char gardenDocument[] = "{\n"
                              "  \"format\": \"corvane\",\n"
                              "  \"project\": {\n"
                              "    \"graph\": {\n"
                              "      \"links\": [\n"
                              "        {\n"
                              "          \"from\": 1,\n"
                              "          \"to\": 2\n"
                              "        }\n"
                              "      ],\n"
                              "      \"tasks\": [\n"
                              "        {\n"
                              "          \"color\": \"#6366f1\",\n"
                              "          \"done\": true,\n"
                              "          \"id\": 1,\n"
                              "          \"title\": \"Buy seeds\",\n"
                              "          \"x\": 28,\n"
                              "          \"y\": 40.5\n"
                              "        },\n"
                              "        {\n"
                              "          \"color\": \"#ABCDEF\",\n"
                              "          \"done\": false,\n"
                              "          \"id\": 2,\n"
                              "          \"inProgress\": true,\n"
                              "          \"note\": \"Rows of “five”\\nthen water\",\n"
                              "          \"title\": \"Plant\",\n"
                              "          \"x\": 264,\n"
                              "          \"y\": 40.5\n"
                              "        }\n"
                              "      ]\n"
                              "    },\n"
                              "    \"id\": \"5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A\",\n"
                              "    \"name\": \"Garden\",\n"
                              "    \"vertical\": true\n"
                              "  },\n"
                              "  \"version\": 1\n"
                              "}\n";

// The graph part of gardenDocument on its own, at top level. Keys are sorted and indented by two
// spaces, the note's newline is escaped and its curly quotes stay raw UTF-8.
const char gardenGraphJson[] = "{\n"
                               "  \"links\": [\n"
                               "    {\n"
                               "      \"from\": 1,\n"
                               "      \"to\": 2\n"
                               "    }\n"
                               "  ],\n"
                               "  \"tasks\": [\n"
                               "    {\n"
                               "      \"color\": \"#6366f1\",\n"
                               "      \"done\": true,\n"
                               "      \"id\": 1,\n"
                               "      \"title\": \"Buy seeds\",\n"
                               "      \"x\": 28,\n"
                               "      \"y\": 40.5\n"
                               "    },\n"
                               "    {\n"
                               "      \"color\": \"#ABCDEF\",\n"
                               "      \"done\": false,\n"
                               "      \"id\": 2,\n"
                               "      \"inProgress\": true,\n"
                               "      \"note\": \"Rows of “five”\\nthen water\",\n"
                               "      \"title\": \"Plant\",\n"
                               "      \"x\": 264,\n"
                               "      \"y\": 40.5\n"
                               "    }\n"
                               "  ]\n"
                               "}\n";

// The generic message for data that isn't a well-formed project document. Format, version and rule
// problems get their own messages only once the document has been read.
QString invalidProject()
{
    return QStringLiteral("The file does not contain a valid Corvane project.");
}

QByteArray randomBytes(qsizetype size, bool printable)
{
    // One more 32-bit word than needed, so a size that isn't a multiple of 4 still has enough
    // bytes; the surplus is not copied.
    QList<quint32> words(size / 4 + 1);
    // A fixed seed gives the same bytes on every run, so a failing row reproduces.
    QRandomGenerator(20240601).fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char *>(words.constData()), size);
    if (printable) {
        for (char &byte : bytes)
            byte = char(0x20 + static_cast<unsigned char>(byte) % 0x5F);
    }
    return bytes;
}

// Decodes through both entry points (copied, and in place with spare capacity) and checks they agree.
Project decodeBothWays(const QByteArray &data)
{
    // Reserving first and then appending gives an array whose capacity exceeds its size by at
    // least jsonReadPadding, which the in-place path takes.
    QByteArray padded;
    padded.reserve(data.size() + jsonReadPadding);
    padded.append(data);
    const Project viaView = decodeProjectDocument(QByteArrayView(data));
    const Project inPlace = decodeProjectDocument(padded);
    if (!(viaView == inPlace))
        qFatal("The copied and the in-place reading disagree");
    return viaView;
}

// The message of the error a project document decode throws; it must be a document or graph error.
template <typename Data> QString projectFailure(const Data &data)
{
    // Returns "(decoded)" when nothing is thrown, so a row that expects an error fails with a
    // readable mismatch; any other exception type escapes and fails the test.
    try {
        decodeProjectDocument(data);
    } catch (const FileError &error) {
        return error.message();
    } catch (const GraphError &error) {
        return error.message();
    }
    return QStringLiteral("(decoded)");
}

// The same through both entry points, which must agree.
QString decodeFailure(const QByteArray &data)
{
    QByteArray padded;
    padded.reserve(data.size() + jsonReadPadding);
    padded.append(data);
    const QString viaView = projectFailure(QByteArrayView(data));
    const QString inPlace = projectFailure(padded);
    // On a mismatch the in-place message is wrapped in a marker, so the comparison fails and shows
    // both texts.
    if (inPlace != viaView)
        return QStringLiteral("(in-place reading differs: %1)").arg(inPlace);
    return viaView;
}

// Catches JsonReadError, the type the bare graph reader throws; its message is what the graph
// tests compare.
QString graphFailure(const QByteArray &data)
{
    try {
        decodeGraphJson(data);
    } catch (const JsonReadError &error) {
        return error.message();
    }
    return QStringLiteral("(decoded)");
}

// A byte array whose content is followed by exactly `spare` bytes of capacity and then a page that
// cannot be read: a reader that takes the spare room for more than it is crashes at once, which
// the sanitizers could not show inside the uninstrumented JSON library. The memory is never freed.
class GuardedArray {
public:
    // Builds the array by hand inside a private mapping: the header, the content, then exactly
    // spare bytes, then the guard page.
    GuardedArray(QByteArray content, qsizetype spare)
    {
        // The header sits right before the data and must be aligned: pad with trailing spaces.
        while ((content.size() + spare) % qsizetype(alignof(QArrayData)) != 0)
            content += ' ';
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t used = sizeof(QArrayData) + size_t(content.size() + spare);
        // Rounds the used bytes up to whole pages and adds one page for the guard. With 4096-byte
        // pages, 100 used bytes give 1 + 1 = 2 pages.
        const size_t pages = (used + page - 1) / page + 1;
        char *memory = static_cast<char *>(
            ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory == MAP_FAILED)
            qFatal("mmap failed");
        // The last page becomes unreadable, so any access to it faults at once.
        char *const guard = memory + (pages - 1) * page;
        ::mprotect(guard, page, PROT_NONE);
        // The data is placed so that it and its spare room end exactly where the guard page
        // begins.
        char *const data = guard - spare - content.size();
        auto *header = reinterpret_cast<QArrayData *>(data - sizeof(QArrayData));
        header->ref_.storeRelaxed(2); // one reference more than the array holds: never freed
        // CapacityReserved and alloc make capacity() report content plus spare, which the test
        // checks and which the in-place decoder treats as padding.
        header->flags = QArrayData::CapacityReserved;
        header->alloc = content.size() + spare;
        std::memcpy(data, content.constData(), size_t(content.size()));
        // Wraps the header and data without copying; the array's size is the padded content
        // length.
        array = QByteArray(QByteArray::DataPointer(static_cast<QTypedArrayData<char> *>(header), data, content.size()));
    }

    QByteArray array;
};

} // namespace

class ProjectDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encode_smallProject_matchesGoldenText()
    {
        // Compared byte for byte: top-level keys are sorted (format, project, version), and only
        // the second task writes note and inProgress, because only it sets them.
        QCOMPARE(encodeProjectDocument(gardenProject()), QByteArray(gardenDocument));
    }

    void encode_sameProject_isByteForByteStable()
    {
        const Project project = gardenProject();
        const QByteArray first = encodeProjectDocument(project);
        QCOMPARE(encodeProjectDocument(project), first);
        // Decoding the output and encoding it again yields identical bytes.
        QCOMPARE(encodeProjectDocument(decodeProjectDocument(first)), first);
    }

    void encode_thenDecode_roundTrips_data()
    {
        QTest::addColumn<Project>("project");
        // Adds one task to the garden project, so each row checks a third task alongside the
        // linked pair.
        const auto withTask = [](const TaskItem &item) {
            Project project = gardenProject();
            project.graph.tasks.append(item);
            return project;
        };
        QTest::newRow("garden") << gardenProject();
        {
            Project empty = gardenProject();
            empty.graph = {};
            empty.vertical = false;
            QTest::newRow("empty graph, left to right") << empty;
        }
        {
            Project lower = gardenProject();
            lower.id = QUuid::createUuid();
            QTest::newRow("random id") << lower;
        }
        TaskItem plain = task(-7, QStringLiteral("Negative id"));
        QTest::newRow("negative id, no note or mark") << withTask(plain);
        QTest::newRow("largest id") << withTask(task(std::numeric_limits<qint64>::max(), QStringLiteral("Max")));
        QTest::newRow("smallest id") << withTask(task(std::numeric_limits<qint64>::min(), QStringLiteral("Min")));
        // 9007199254740993 is 2^53 + 1, which has no exact double, so the id survives only if it
        // is carried as an integer throughout.
        QTest::newRow("id beyond double precision") << withTask(task(9007199254740993, QStringLiteral("Odd")));
        QTest::newRow("fractional positions") << withTask(task(3, QStringLiteral("Tenth"), 0.1, 0.30000000000000004));
        QTest::newRow("map corners") << withTask(task(3, QStringLiteral("Corner"), 1e5, 0));
        // Positions just inside the limits: the largest double below 1e5, written with 17 digits,
        // and 5e-324, the smallest positive subnormal.
        QTest::newRow("just inside") << withTask(task(3, QStringLiteral("Edge"), 99999.99999999999, 5e-324));
        TaskItem marks = task(3, QStringLiteral("Marks"));
        marks.inProgress = false;
        // An empty note and an explicit false mark count as set values, distinct from unset ones,
        // and must round-trip that way.
        marks.note = QString();
        QTest::newRow("empty note, explicit false mark") << withTask(marks);
        // The explicit length keeps the embedded U+0000, which would otherwise end the title.
        TaskItem text = task(3, QString::fromUtf16(u"\"quoted\" \\ back\tslash\n\u0000\u0001\u001f\u007f 🌱 “é” ’", 36));
        text.note = QStringLiteral("line\r\nline\u2028end\b\f/");
        QTest::newRow("escapes, controls and emoji") << withTask(text);
        QTest::newRow("leading spaces kept") << withTask(task(3, QStringLiteral("  padded  ")));
        Project named = gardenProject();
        named.name = QStringLiteral(" Ünïcödé “name” 🌱 ");
        QTest::newRow("project name with spaces and emoji") << named;
        // U+FEFF at the start of a text is a character, not a byte order mark to drop.
        TaskItem invisible = task(3, QStringLiteral("\uFEFF\uFEFFTitle"));
        invisible.note = QStringLiteral("\uFEFF");
        Project withMarks = withTask(invisible);
        withMarks.name = QStringLiteral("\uFEFFPlan");
        QTest::newRow("leading zero width no-break spaces kept") << withMarks;
    }
    void encode_thenDecode_roundTrips()
    {
        QFETCH(Project, project);
        const QByteArray bytes = encodeProjectDocument(project);
        QCOMPARE(decodeBothWays(bytes), project);
        // The id is written in upper case.
        QVERIFY(bytes.contains(project.id.toByteArray(QUuid::WithoutBraces).toUpper()));
        // The bare graph codec must round-trip the same graph too.
        const QByteArray graphBytes = encodeGraphJson(project.graph);
        QCOMPARE(decodeGraphJson(QByteArrayView(graphBytes)), project.graph);
    }

    void encode_invalidProject_throwsItsMessage_data()
    {
        QTest::addColumn<Project>("project");
        QTest::addColumn<QString>("message");
        Project blank = gardenProject();
        blank.name = QStringLiteral("   ");
        QTest::newRow("three spaces") << blank << QStringLiteral("Enter a project name.");
        // Blank means whitespace only, tabs and newlines included.
        blank.name = QStringLiteral("\n\t ");
        QTest::newRow("newlines and tabs") << blank << QStringLiteral("Enter a project name.");
        Project cyclic = gardenProject();
        cyclic.graph.links.append({2, 1});
        QTest::newRow("cycle") << cyclic
                               << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
        Project outside = gardenProject();
        // A NaN coordinate fails the map bounds check like any out-of-range one, and the message
        // quotes the task's title.
        outside.graph.tasks[0].x = std::nan("");
        QTest::newRow("NaN position") << outside << QStringLiteral("“Buy seeds” is outside the map boundaries.");
    }
    void encode_invalidProject_throwsItsMessage()
    {
        QFETCH(Project, project);
        QFETCH(QString, message);
        // Encoding validates first, so none of these projects produces bytes; the same message
        // comes back as from validateProject below.
        try {
            encodeProjectDocument(project);
            QFAIL("encoded an invalid project");
        } catch (const UserError &error) {
            QCOMPARE(error.message(), message);
        }
        // Validation on its own says the same.
        try {
            validateProject(project);
            QFAIL("validated an invalid project");
        } catch (const UserError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void decode_acceptsDocument_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Project>("expected");
        // The project that document() describes: one task, no links, no note or mark, and vertical
        // left at its default, which matches the false in document().
        Project one;
        one.id = QUuid::fromString(QLatin1StringView(gardenId));
        one.name = QStringLiteral("Garden");
        one.graph.tasks = {task(1, QStringLiteral("Buy seeds"))};
        const auto withFirstTask = [&one](auto change) {
            Project project = one;
            change(project.graph.tasks[0]);
            return project;
        };

        QTest::newRow("compact") << document() << one;
        // A UTF-8 byte-order mark before the document is skipped.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + document() << one;
        QTest::newRow("own output") << encodeProjectDocument(one) << one;
        // Key order and whitespace are free, and version 1.0 counts as 1.
        QTest::newRow("keys reversed, odd whitespace")
            << json(" \r\n\t{ 'version' : 1.0 ,\n\n 'project' :\t{ 'vertical':false, 'name':'Garden',"
                    "'id':'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A', 'graph': { 'tasks' : [ { 'y':40.5, 'x':28,"
                    "'title':'Buy seeds', 'id':1, 'done':false, 'color':'#6366f1' } ], 'links': [ ] } },"
                    "\r\n 'format':'corvane' }\r\n ")
            << one;
        // Unknown keys are ignored at every level, whatever their values hold.
        QTest::newRow("extra keys everywhere")
            << json("{'format':'corvane','version':1,'app':{'build':[1,2]},'project':{'id':'5B1E3C2A-0D4F-4E6B-"
                    "9A7C-1F2E3D4C5B6A','name':'Garden','vertical':false,'color':null,'graph':{'links':[],'depth':3,"
                    "'tasks':[{'color':'#6366f1','done':false,'id':1,'title':'Buy seeds','x':28,'y':40.5,"
                    "'status':'Ready','priority':{'level':2}}]}}}")
            << one;
        // A null optional key reads the same as an absent one.
        QTest::newRow("null optional keys")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'Buy seeds','x':28,'y':40.5,"
                        "'note':null,'inProgress':null}")
            << one;
        QTest::newRow("note and mark") << document("{'color':'#6366f1','done':false,'id':1,'title':'Buy seeds',"
                                                   "'x':28,'y':40.5,'note':'n','inProgress':false}")
                                       << withFirstTask([](TaskItem &t) {
                                              t.note = QStringLiteral("n");
                                              t.inProgress = false;
                                          });
        // A lower-case id is accepted; the encoder writes ids in upper case.
        QTest::newRow("lower-case id") << document(validTask, "'corvane'", "1",
                                                   "'5b1e3c2a-0d4f-4e6b-9a7c-1f2e3d4c5b6a'")
                                       << one;
        // An integral double such as 3.0, or an exponent such as 1e3, is read as the integer 3 or
        // 1000.
        QTest::newRow("integral double id")
            << document("{'color':'#6366f1','done':false,'id':3.0,'title':'Buy seeds','x':28,'y':40.5}")
            << withFirstTask([](TaskItem &t) { t.id = 3; });
        QTest::newRow("exponent id") << document("{'color':'#6366f1','done':false,'id':1e3,'title':'Buy seeds',"
                                                 "'x':28,'y':40.5}")
                                     << withFirstTask([](TaskItem &t) { t.id = 1000; });
        QTest::newRow("smallest id") << document("{'color':'#6366f1','done':false,'id':-9223372036854775808,"
                                                 "'title':'Buy seeds','x':28,'y':40.5}")
                                     << withFirstTask([](TaskItem &t) { t.id = std::numeric_limits<qint64>::min(); });
        // -2^63 is exact as a double and in range, so it is accepted; 2^63 as a double is refused
        // further down.
        QTest::newRow("smallest id as double")
            << document("{'color':'#6366f1','done':false,'id':-9.223372036854775808e18,'title':'Buy seeds',"
                        "'x':28,'y':40.5}")
            << withFirstTask([](TaskItem &t) { t.id = std::numeric_limits<qint64>::min(); });
        QTest::newRow("largest id") << document("{'color':'#6366f1','done':false,'id':9223372036854775807,"
                                                "'title':'Buy seeds','x':28,'y':40.5}")
                                    << withFirstTask([](TaskItem &t) { t.id = std::numeric_limits<qint64>::max(); });
        QTest::newRow("positions as exponents")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'Buy seeds','x':2.8e1,'y':4.05E+1}") << one;
        QTest::newRow("escaped strings")
            << document("{'color':'\\u00236366f1','done':false,'id':1,'title':'Buy\\u0020seeds \\ud83c\\udf31',"
                        "'x':28,'y':40.5}")
            << withFirstTask([](TaskItem &t) { t.title = QStringLiteral("Buy seeds 🌱"); });
        // With a repeated key, the last value wins.
        QTest::newRow("repeated key, last wins")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'First','title':'Buy seeds','x':28,"
                        "'y':40.5}")
            << one;
    }
    void decode_acceptsDocument()
    {
        QFETCH(QByteArray, data);
        QFETCH(Project, expected);
        QCOMPARE(decodeBothWays(data), expected);
    }

    void decode_reportsMessage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QString invalid = invalidProject();
        const QString otherFormat = QStringLiteral("This file uses a different document format.");

        // Not a project document at all.
        QTest::newRow("empty") << QByteArray() << invalid;
        QTest::newRow("only whitespace") << QByteArray(" \n\t ") << invalid;
        QTest::newRow("text") << QByteArray("hello") << invalid;
        QTest::newRow("NaN") << QByteArray("NaN") << invalid;
        QTest::newRow("top-level array") << json("[{'format':'corvane'}]") << invalid;
        QTest::newRow("top-level string") << json("'corvane'") << invalid;
        QTest::newRow("empty object") << QByteArray("{}") << invalid;
        // Cut at 300 bytes, in the middle of the document.
        QTest::newRow("truncated") << QByteArray(gardenDocument).left(300) << invalid;
        // Anything after the one top-level value is refused, even a single brace.
        QTest::newRow("trailing garbage") << QByteArray(gardenDocument) + "}" << invalid;
        QTest::newRow("two documents") << QByteArray(gardenDocument) + gardenDocument << invalid;
        QTest::newRow("single quotes") << QByteArray("{'format':'corvane'}") << invalid;
        // Comments are not JSON, even before a valid document.
        QTest::newRow("comment") << QByteArray("// x\n") + gardenDocument << invalid;
        // The explicit length 9 keeps the NUL byte in the replacement; a raw control byte inside a
        // string is refused.
        QTest::newRow("NUL byte inside") << document().replace("Buy seeds", QByteArray("Buy\0seeds", 9)) << invalid;

        // Envelope shape.
        QTest::newRow("format missing") << json("{'version':1,'project':{}}") << invalid;
        QTest::newRow("project missing") << json("{'format':'corvane','version':1}") << invalid;
        QTest::newRow("version missing") << document().replace(json("'version':1,"), "") << invalid;
        QTest::newRow("format not a string") << document(validTask, "1") << invalid;
        QTest::newRow("format null") << document(validTask, "null") << invalid;
        QTest::newRow("version a string") << document(validTask, "'corvane'", "'1'") << invalid;
        // The version must be a whole number that fits; 1.5 and 18446744073709551615 (2^64 - 1)
        // are shape errors, not version errors.
        QTest::newRow("version a fraction") << document(validTask, "'corvane'", "1.5") << invalid;
        QTest::newRow("version too large") << document(validTask, "'corvane'", "18446744073709551615") << invalid;
        QTest::newRow("project an array") << json("{'format':'corvane','version':1,'project':[]}") << invalid;

        // Format and version, checked only after the whole document read.
        QTest::newRow("other format") << document(validTask, "'trello'") << otherFormat;
        QTest::newRow("format case differs") << document(validTask, "'Corvane'") << otherFormat;
        QTest::newRow("empty format") << document(validTask, "''") << otherFormat;
        // A shape error still wins here: the document can't be read, so its format is never
        // compared.
        QTest::newRow("other format, task lacks colour")
            << document("{'done':false,'id':1,'title':'Buy seeds','x':28,'y':40.5}", "'trello'") << invalid;
        // The format is checked before the version, so version 7 is not reported.
        QTest::newRow("other format and version") << document(validTask, "'trello'", "7") << otherFormat;
        QTest::newRow("version 2") << document(validTask, "'corvane'", "2")
                                   << QStringLiteral("This version of Corvane can’t open project format 2.");
        QTest::newRow("version 0") << document(validTask, "'corvane'", "0")
                                   << QStringLiteral("This version of Corvane can’t open project format 0.");
        QTest::newRow("version -1") << document(validTask, "'corvane'", "-1")
                                    << QStringLiteral("This version of Corvane can’t open project format -1.");
        // 2.0 is integral and is reported as 2.
        QTest::newRow("version 2.0") << document(validTask, "'corvane'", "2.0")
                                     << QStringLiteral("This version of Corvane can’t open project format 2.");
        // The version is checked before validation, so the blank name is not reported.
        QTest::newRow("version 2, name blank")
            << document(validTask, "'corvane'", "2", "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A'", "'  '")
            << QStringLiteral("This version of Corvane can’t open project format 2.");

        // Project part.
        QTest::newRow("id missing") << json("{'format':'corvane','version':1,'project':{'name':'Garden','vertical':"
                                            "false,'graph':{'links':[],'tasks':[]}}}")
                                    << invalid;
        // The id must be exactly 36 hex digits and hyphens in the fixed 8-4-4-4-12 layout, with no
        // braces; each row below breaks one part of that.
        QTest::newRow("id in braces") << document(validTask, "'corvane'", "1",
                                                  "'{5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A}'")
                                      << invalid;
        QTest::newRow("id without hyphens")
            << document(validTask, "'corvane'", "1", "'5B1E3C2A0D4F4E6B9A7C1F2E3D4C5B6A'") << invalid;
        QTest::newRow("id too short") << document(validTask, "'corvane'", "1", "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6'")
                                      << invalid;
        QTest::newRow("id not hex") << document(validTask, "'corvane'", "1", "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6G'")
                                    << invalid;
        QTest::newRow("id hyphen misplaced")
            << document(validTask, "'corvane'", "1", "'5B1E3C2A0-D4F-4E6B-9A7C-1F2E3D4C5B6A'") << invalid;
        QTest::newRow("id a number") << document(validTask, "'corvane'", "1", "42") << invalid;
        QTest::newRow("name null") << document(validTask, "'corvane'", "1", "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A'",
                                               "null")
                                   << invalid;
        QTest::newRow("vertical a number")
            << json("{'format':'corvane','version':1,'project':{'id':'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A','name':"
                    "'Garden','vertical':1,'graph':{'links':[],'tasks':[]}}}")
            << invalid;
        QTest::newRow("graph missing") << json("{'format':'corvane','version':1,'project':{'id':'5B1E3C2A-0D4F-4E6B-"
                                               "9A7C-1F2E3D4C5B6A','name':'Garden','vertical':false}}")
                                       << invalid;
        // The graph must be an object with both lists; null, a missing list or a list of the wrong
        // type are all shape errors.
        QTest::newRow("graph null") << documentWithGraph("null") << invalid;
        QTest::newRow("links missing") << documentWithGraph("{'tasks':[]}") << invalid;
        QTest::newRow("tasks missing") << documentWithGraph("{'links':[]}") << invalid;
        QTest::newRow("tasks an object") << documentWithGraph("{'links':[],'tasks':{}}") << invalid;
        QTest::newRow("task a number") << documentWithGraph("{'links':[],'tasks':[1]}") << invalid;
        QTest::newRow("link missing to") << documentWithGraph("{'links':[{'from':1}],'tasks':[]}") << invalid;
        QTest::newRow("link from a string")
            << documentWithGraph("{'links':[{'from':'1','to':2}],'tasks':[]}") << invalid;

        // Each required task key missing, and wrong types.
        QTest::newRow("task lacks color") << document("{'done':false,'id':1,'title':'T','x':28,'y':40.5}") << invalid;
        QTest::newRow("task lacks done") << document("{'color':'#6366f1','id':1,'title':'T','x':28,'y':40.5}")
                                         << invalid;
        QTest::newRow("task lacks id") << document("{'color':'#6366f1','done':false,'title':'T','x':28,'y':40.5}")
                                       << invalid;
        QTest::newRow("task lacks title")
            << document("{'color':'#6366f1','done':false,'id':1,'x':28,'y':40.5}") << invalid;
        QTest::newRow("task lacks x") << document("{'color':'#6366f1','done':false,'id':1,'title':'T','y':40.5}")
                                      << invalid;
        QTest::newRow("task lacks y") << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':28}")
                                      << invalid;
        QTest::newRow("title null") << document("{'color':'#6366f1','done':false,'id':1,'title':null,'x':28,'y':4}")
                                    << invalid;
        QTest::newRow("done a string") << document("{'color':'#6366f1','done':'false','id':1,'title':'T','x':28,'y':4}")
                                       << invalid;
        // done must be a JSON boolean; 0 and the string 'false' are refused.
        QTest::newRow("done a number") << document("{'color':'#6366f1','done':0,'id':1,'title':'T','x':28,'y':4}")
                                       << invalid;
        QTest::newRow("x a string") << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':'28','y':4}")
                                    << invalid;
        QTest::newRow("x null") << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':null,'y':4}")
                                << invalid;
        QTest::newRow("color a number") << document("{'color':6366,'done':false,'id':1,'title':'T','x':28,'y':4}")
                                        << invalid;
        QTest::newRow("note a number")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':28,'y':4,'note':5}") << invalid;
        QTest::newRow("inProgress a string")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':28,'y':4,'inProgress':'yes'}")
            << invalid;

        // Ids must be exact 64-bit integers.
        QTest::newRow("id a fraction") << document("{'color':'#6366f1','done':false,'id':1.5,'title':'T','x':2,'y':4}")
                                       << invalid;
        QTest::newRow("id 1e300") << document("{'color':'#6366f1','done':false,'id':1e300,'title':'T','x':2,'y':4}")
                                  << invalid;
        // 9223372036854775808 is 2^63, one past the largest 64-bit integer.
        QTest::newRow("id 2^63") << document("{'color':'#6366f1','done':false,'id':9223372036854775808,'title':'T',"
                                             "'x':2,'y':4}")
                                 << invalid;
        // As a double 2^63 is exact, but it is still out of range.
        QTest::newRow("id 2^63 as double") << document("{'color':'#6366f1','done':false,'id':9.223372036854775808e18,"
                                                       "'title':'T','x':2,'y':4}")
                                           << invalid;
        // One below the smallest 64-bit integer.
        QTest::newRow("id below -2^63") << document("{'color':'#6366f1','done':false,'id':-9223372036854775809,"
                                                    "'title':'T','x':2,'y':4}")
                                        << invalid;
        QTest::newRow("id a string") << document("{'color':'#6366f1','done':false,'id':'1','title':'T','x':2,'y':4}")
                                     << invalid;
        QTest::newRow("id true") << document("{'color':'#6366f1','done':false,'id':true,'title':'T','x':2,'y':4}")
                                 << invalid;

        // Validation of a well-formed document.
        QTest::newRow("name three spaces")
            << document(validTask, "'corvane'", "1", "'5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A'", "'   '")
            << QStringLiteral("Enter a project name.");
        QTest::newRow("cycle") << documentWithGraph("{'links':[{'from':1,'to':2},{'from':2,'to':1}],'tasks':["
                                                    "{'color':'#6366f1','done':false,'id':1,'title':'A','x':1,'y':1},"
                                                    "{'color':'#6366f1','done':false,'id':2,'title':'B','x':1,'y':1}]}")
                               << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
        QTest::newRow("duplicate id") << documentWithGraph(
                                             "{'links':[],'tasks':["
                                             "{'color':'#6366f1','done':false,'id':-4,'title':'A','x':1,'y':1},"
                                             "{'color':'#6366f1','done':false,'id':-4,'title':'B','x':1,'y':1}]}")
                                      << QStringLiteral("More than one task has the ID -4.");
        // A coordinate may be any finite number the reader accepts, however large. Its bounds are
        // only checked in validation, whose message names the task.
        QTest::newRow("position from a huge integer")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'Far','x':18446744073709551615,'y':4}")
            << QStringLiteral("“Far” is outside the map boundaries.");
        QTest::newRow("position beyond 64 bits")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'Far','x':100000000000000000000,'y':4}")
            << QStringLiteral("“Far” is outside the map boundaries.");
        QTest::newRow("negative position beyond 64 bits")
            << document("{'color':'#6366f1','done':false,'id':1,'title':'Far','x':4,'y':-123456789012345678901234}")
            << QStringLiteral("“Far” is outside the map boundaries.");
        // The colour must be # and six hex digits; #6366f has five.
        QTest::newRow("bad colour") << document("{'color':'#6366f','done':false,'id':1,'title':'T','x':2,'y':4}")
                                    << QStringLiteral("Use the #RRGGBB format for the color of “T”.");

        // Hostile bytes.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') << invalid;
        QTest::newRow("deep nesting inside a task list")
            << documentWithGraph("{'links':[],'tasks':") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
            << invalid;
        // Each { becomes {"a": giving 50000 nested, unclosed objects.
        QTest::newRow("deep objects") << QByteArray(50000, '{').replace("{", json("{'a':")) << invalid;
        // 1e999 overflows a double.
        QTest::newRow("huge number") << document(validTask, "'corvane'", "1e999") << invalid;
        QTest::newRow("long number") << document(validTask, "'corvane'", QByteArray(5000, '9').constData()) << invalid;
        QTest::newRow("huge position") << document(
                                              "{'color':'#6366f1','done':false,'id':1,'title':'T','x':1e400,'y':4}")
                                       << invalid;
        // NaN is not a JSON literal.
        QTest::newRow("NaN position") << document("{'color':'#6366f1','done':false,'id':1,'title':'T','x':NaN,'y':4}")
                                      << invalid;
        // \xC3 must be followed by a continuation byte, and \x28 is not one.
        QTest::newRow("invalid UTF-8 in a title") << document().replace("Buy seeds", "Buy \xC3\x28 seeds") << invalid;
        QTest::newRow("overlong UTF-8") << document().replace("Buy seeds", "\xC0\xAF") << invalid;
        QTest::newRow("UTF-16 surrogate as UTF-8") << document().replace("Buy seeds", "\xED\xA0\x80") << invalid;
        QTest::newRow("lone escaped surrogate") << document().replace("Buy seeds", "\\ud800") << invalid;
        QTest::newRow("raw control in a string") << document().replace("Buy seeds", "Buy\nseeds") << invalid;
        QTest::newRow("invalid UTF-8 outside strings") << QByteArray("{\xFF}") << invalid;
        // 4 << 20 is 4,194,304 bytes; the printable variant keeps the reader past its first byte.
        QTest::newRow("random bytes, 4 MB") << randomBytes(4 << 20, false) << invalid;
        QTest::newRow("random printable text, 4 MB") << randomBytes(4 << 20, true) << invalid;
        // 2^20 + 1 empty task objects, each lacking every required key.
        QTest::newRow("many empty tasks")
            << documentWithGraph("{'links':[],'tasks':[{}" + QByteArray(",{}").repeated(1 << 20) + "]}") << invalid;
    }
    void decode_reportsMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QCOMPARE(decodeFailure(data), message);
    }

    void decode_withLittleSpareCapacity_readsNothingPastIt_data()
    {
        QTest::addColumn<qsizetype>("spare");
        // Each spare count is kept exact even when GuardedArray pads the content for alignment,
        // which the first comparison below confirms.
        for (const qsizetype spare : {1, 7, 16, 31, 32, 48, 63, 64})
            QTest::addRow("%lld spare bytes", qlonglong(spare)) << spare;
    }
    void decode_withLittleSpareCapacity_readsNothingPastIt()
    {
        QFETCH(qsizetype, spare);
        const GuardedArray empty("{}", spare);
        // Capacity minus size equals spare exactly, so the guard page starts right at the end of
        // the spare room.
        QCOMPARE(empty.array.capacity() - empty.array.size(), spare);
        // Strings and atoms last, where the reader reads ahead the most.
        const QByteArray graph = json("{'links':[],'tasks':[{'x':1,'y':2,'id':1,'done':false,'color':'#6366f1',"
                                      "'title':'Buy seeds'}],'z':'\\u00e9'}");
        const GuardedArray graphText(graph, spare);
        QCOMPARE(decodeGraphJson(graphText.array).tasks.value(0).title, QStringLiteral("Buy seeds"));
        // trimmed() drops the trailing newline; GuardedArray may add padding spaces in its place.
        const GuardedArray documentText(encodeProjectDocument(gardenProject()).trimmed(), spare);
        QCOMPARE(decodeProjectDocument(documentText.array), gardenProject());
        const GuardedArray brokenText(graph.chopped(2), spare);
        QCOMPARE(graphFailure(brokenText.array), QStringLiteral("The JSON data holds a malformed string."));
    }

    void decode_afterFailures_stillReads()
    {
        // The reader's buffers are reused across calls, after failures and after large inputs too.
        const QByteArray garden(gardenDocument);
        QCOMPARE(decodeBothWays(garden), gardenProject());
        QCOMPARE(decodeFailure(QByteArray(100000, '[')), invalidProject());
        // 24 << 20 is 24 MiB of printable random text, larger than any input before it.
        QCOMPARE(decodeFailure(randomBytes(24 << 20, true)), invalidProject());
        // The same valid document still decodes after the failures and the large input.
        QCOMPARE(decodeBothWays(garden), gardenProject());
    }

    void encodeGraphJson_smallGraph_matchesGoldenText()
    {
        const QByteArray bytes = encodeGraphJson(gardenProject().graph);
        QCOMPARE(bytes, QByteArray(gardenGraphJson));
        QCOMPARE(encodeGraphJson(decodeGraphJson(bytes)), bytes);
        // An empty graph writes both lists as [] on single lines.
        QCOMPARE(encodeGraphJson(Graph()), QByteArray("{\n  \"links\": [],\n  \"tasks\": []\n}\n"));
    }

    void decodeGraphJson_doesNotValidate()
    {
        // Rules of the graph are checked by whoever stores it; reading only checks the shape.
        const Graph graph = decodeGraphJson(QByteArrayView(
            json("{'links':[{'from':1,'to':1},{'from':5,'to':6}],'tasks':["
                 "{'color':'red','done':true,'id':1,'title':' ','x':-1,'y':1e6},"
                 "{'color':'#6366f1','done':false,'id':1,'title':'B','x':18446744073709551615,'y':0}]}")));
        QCOMPARE(graph.tasks.size(), 2);
        QCOMPARE(graph.tasks[0].color, QStringLiteral("red"));
        QCOMPARE(graph.tasks[1].id, 1);
        // 18446744073709551615 (2^64 - 1) is read as the nearest double, which is 2^64.
        QCOMPARE(graph.tasks[1].x, 18446744073709551615.0);
        QCOMPARE(graph.links, (QList<Dependency>{{1, 1}, {5, 6}}));
    }

    void decodeGraphJson_anyCoordinateRead_isWrittenSoItReadsBack_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Found by the decoder fuzzer: written in plain digits, the coordinate no longer read.
        QTest::newRow("fuzzer: whole double beyond 64 bits")
            << QByteArray("{\"links\":[],\"tasks\":[{\"color\":\"#10b981\",\"done\":false,\"id\":1,\"title\":\"A\","
                          "\"x\":19223372036854775807.5,\"y\":0}]}");
        QTest::newRow("integer beyond 64 bits") << json("{'links':[],'tasks':[{'color':'#10b981','done':false,'id':1,'"
                                                        "title':'A','x':0,'y':-1234567890123456789012}]}");
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + json("{'links':[],'tasks':[]}");
    }
    void decodeGraphJson_anyCoordinateRead_isWrittenSoItReadsBack()
    {
        QFETCH(QByteArray, data);
        const Graph graph = decodeGraphJson(data);
        // Whatever the reader accepts, the writer must spell so that it reads back as the same
        // graph, and a second encode must give the same bytes.
        const QByteArray written = encodeGraphJson(graph);
        QCOMPARE(decodeGraphJson(written), graph);
        QCOMPARE(encodeGraphJson(decodeGraphJson(written)), written);
    }

    void decodeGraphJson_manyColours_keepEachTasksColour()
    {
        // More distinct colours than the reader keeps shared, repeated out of order.
        Graph graph;
        for (int i = 0; i < 40; ++i) {
            TaskItem item = task(i, QStringLiteral("T%1").arg(i));
            // (i * 7) % 13 gives colours #000000 to #000012, 13 distinct values spread out of
            // order over 40 tasks; e.g. i = 2 gives 14 % 13 = 1, so #000001.
            item.color = QStringLiteral("#0000%1").arg((i * 7) % 13, 2, 10, QLatin1Char('0'));
            graph.tasks.append(item);
        }
        // A colour with a two-byte UTF-8 character must be kept as well.
        graph.tasks[5].color = QString::fromUtf8("#00001\xC3\xA9");
        QCOMPARE(decodeGraphJson(encodeGraphJson(graph)), graph);
    }

    void decodeGraphJson_extraKeys_areIgnored()
    {
        // Unknown keys at the top level and inside links are ignored.
        const Graph graph = decodeGraphJson(QByteArrayView(
            json("{'name':'Garden','vertical':true,'links':[{'from':1,'to':2,'kind':'hard'}],'tasks':[],'id':7}")));
        QCOMPARE(graph.tasks.size(), 0);
        QCOMPARE(graph.links, (QList<Dependency>{{1, 2}}));
    }

    void decodeGraphJson_reportsReaderMessage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("top-level array") << json("[{'links':[],'tasks':[]}]")
                                         << QStringLiteral("The JSON data must be an object.");
        // A project document has no links key at its top level, so it is refused as a bare graph.
        QTest::newRow("project document")
            << QByteArray(gardenDocument) << QStringLiteral("The key “links” is missing.");
        QTest::newRow("links missing") << json("{'tasks':[]}") << QStringLiteral("The key “links” is missing.");
        QTest::newRow("tasks missing") << json("{'links':[]}") << QStringLiteral("The key “tasks” is missing.");
        QTest::newRow("tasks not a list")
            << json("{'links':[],'tasks':{}}") << QStringLiteral("The value of “tasks” must be a list.");
        // Tasks and links are counted from 1 in messages, so the second task is task 2.
        QTest::newRow("task lacks color")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':false,'id':1,'title':'A','x':1,'y':1},"
                    "{'done':false,'id':2,'title':'B','x':1,'y':1}]}")
            << QStringLiteral("The key “color” is missing in task 2.");
        // Of the several missing keys, only color is named, the first of them alphabetically.
        QTest::newRow("task lacks several")
            << json("{'links':[],'tasks':[{'id':1}]}") << QStringLiteral("The key “color” is missing in task 1.");
        QTest::newRow("task not an object")
            << json("{'links':[],'tasks':[null]}") << QStringLiteral("Task 1 must be an object.");
        QTest::newRow("title a number")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':false,'id':1,'title':5,'x':1,'y':1}]}")
            << QStringLiteral("The value of “title” in task 1 must be a string.");
        QTest::newRow("done null")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':null,'id':1,'title':'A','x':1,'y':1}]}")
            << QStringLiteral("The value of “done” in task 1 must be true or false.");
        QTest::newRow("y a string")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':true,'id':1,'title':'A','x':1,'y':'1'}]}")
            << QStringLiteral("The value of “y” in task 1 must be a number.");
        QTest::newRow("id a fraction")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':true,'id':1.5,'title':'A','x':1,'y':1}]}")
            << QStringLiteral("The value of “id” in task 1 must be a whole number that fits in 64 bits.");
        QTest::newRow("link lacks from") << json("{'links':[{'from':1,'to':2},{'to':2}],'tasks':[]}")
                                         << QStringLiteral("The key “from” is missing in link 2.");
        QTest::newRow("link not an object")
            << json("{'links':[[1,2]],'tasks':[]}") << QStringLiteral("Link 1 must be an object.");
        QTest::newRow("to too large")
            << json("{'links':[{'from':1,'to':9223372036854775808}],'tasks':[]}")
            << QStringLiteral("The value of “to” in link 1 must be a whole number that fits in 64 bits.");
        QTest::newRow("id beyond 64 bits")
            << json("{'links':[],'tasks':[{'color':'#6366f1','done':true,'id':100000000000000000000,'title':'A',"
                    "'x':1,'y':1}]}")
            << QStringLiteral("The value of “id” in task 1 must be a whole number that fits in 64 bits.");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("The data is empty.");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"links\":[],\"tasks\":[],\"x\":\"\xFF\"}")
                                       << QStringLiteral("The data isn’t valid UTF-8 text.");
        // The reader names deep nesting itself, unlike the generic message in the project document
        // rows.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']')
                                      << QStringLiteral("The JSON data is nested too deeply.");
    }
    void decodeGraphJson_reportsReaderMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QCOMPARE(graphFailure(data), message);
    }

    void decodeGraphJson_notJson_saysSoPlainly_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Every syntax error, wherever it lies, gets the same plain message.
        QTest::newRow("stray comma") << QByteArray("{\"links\": [,]}");
        QTest::newRow("missing comma") << QByteArray("{\"links\": [] \"tasks\": []}");
        QTest::newRow("unclosed object") << QByteArray("{\"links\": [], \"tasks\": [");
        QTest::newRow("plain text") << QByteArray("Buy milk\nCall Anna\n");
        QTest::newRow("markup") << QByteArray("<html><body>tasks</body></html>");
    }
    void decodeGraphJson_notJson_saysSoPlainly()
    {
        QFETCH(QByteArray, data);
        // A sentence a user can act on, not the parser's own terms.
        QCOMPARE(graphFailure(data),
                 QStringLiteral("The file isn’t valid JSON. It may be damaged or may not be a JSON file."));
    }
};

QTEST_GUILESS_MAIN(ProjectDocumentTest)
#include "tst_projectdocument.moc"
