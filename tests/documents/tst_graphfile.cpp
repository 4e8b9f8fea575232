/*
 * Tests exporting a task graph to a standalone JSON file and importing it again. GraphFile holds a
 * graph, writes it to a local URL and exposes the exact bytes through data(). GraphFile::read
 * parses bytes and also applies the graph rules. GraphImport::fromFile turns a chosen file into a
 * name, a graph and a user-facing error string. Every test writes inside the shared temporary
 * folder m_root, and fromFile gives each data row its own subfolder. Expected error texts are
 * built by asking decodeGraphJson for its own message, so the rows check how errors are wrapped
 * rather than the reader's wording.
 */
#include "documents/GraphFile.h"
#include "documents/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using namespace corvane;

namespace {

// Prefix that fromFile puts before each failure in these rows; the rows append the specific reason
// after the newline.
const QString importFailed = QStringLiteral("Couldn’t import the project.\n");

// One graph chosen to stress the writer. It has negative and zero ids, a title with leading
// spaces, quotes, a backslash, accented letters and an emoji, and a note with a newline and a tab.
// Coordinates range from tiny to large, one colour is upper case, and inProgress is true on one
// task, false on another and unset on the first. Several tests build it twice and compare the
// results, so it must stay deterministic.
Graph makeGraph()
{
    Graph graph;
    TaskItem first;
    first.id = 7;
    first.title = QStringLiteral("  Sketch “layout” \\ ünïcødé 🙂");
    first.x = 0.5;
    first.y = 100000;
    first.done = true;
    first.color = QStringLiteral("#ABCDEF");
    first.note = QStringLiteral("Line one\nLine two\t\"quoted\"");
    TaskItem second;
    second.id = -3;
    second.title = QStringLiteral("Build");
    second.x = 1e-7;
    second.y = 12345.678901234567;
    second.color = QStringLiteral("#6366f1");
    second.inProgress = true;
    TaskItem third;
    third.id = 0;
    third.title = QStringLiteral("Ship");
    third.color = QStringLiteral("#000000");
    third.inProgress = false;
    graph.tasks = {first, second, third};
    // Dependencies 7 -> -3, -3 -> 0 and 7 -> 0 form no cycle, so read() accepts the graph; the
    // cycle row adds 0 -> 7, which closes 7 -> 0 -> 7.
    graph.links = {{7, -3}, {-3, 0}, {7, 0}};
    return graph;
}

// Returns a marker instead of failing, so a missing file shows up as a readable mismatch in the
// caller's QCOMPARE.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // On failure these macros record it and return from this helper only; the calling test carries
    // on with whatever the file holds.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(data), data.size());
}

// The JSON reader's own description of why it refuses the data.
QString readerMessage(const QByteArray &data)
{
    // Only UserError is caught. If decoding succeeds, the sentinel text below becomes the expected
    // message, and the row then fails visibly.
    try {
        decodeGraphJson(data);
    } catch (const UserError &error) {
        return error.message();
    }
    return QStringLiteral("<the reader accepted the data>");
}

} // namespace

class TestGraphFile : public QObject {
    Q_OBJECT

private slots:
    void write_thenRead_roundTripsByteForByte();
    void write_sameGraph_isByteForByteStable();
    void write_atLink_replacesLinkNotTarget();
    void write_intoMissingFolder_reportsSystemMessage();
    void read_refusesWhatReaderOrRulesRefuse_data();
    void read_refusesWhatReaderOrRulesRefuse();

    void export_thenImport_yieldsSameGraphNamedAfterFile();
    void fromFile_data();
    void fromFile();
    void fromFile_duplicateTaskIds_areLeftToProjectCreation();

private:
    // Lives as long as the test object, so every test shares one folder and must pick file names
    // that don't clash with the others.
    QTemporaryDir m_root;
};

void TestGraphFile::write_thenRead_roundTripsByteForByte()
{
    const GraphFile file{makeGraph()};
    const QString path = m_root.filePath(QStringLiteral("graph.json"));
    // The file on disk must equal data() byte for byte, and reading those bytes back must give
    // both the same graph and the same bytes.
    file.write(QUrl::fromLocalFile(path));
    const QByteArray written = contentOf(path);
    QCOMPARE(written, file.data());
    const GraphFile read = GraphFile::read(written);
    QCOMPARE(read.graph, file.graph);
    QCOMPARE(read.data(), written);
    // Output is a pretty-printed object whose keys come in sorted order, so "links" appears before
    // "tasks".
    QVERIFY(written.startsWith("{\n"));
    QVERIFY(written.indexOf("\"links\"") < written.indexOf("\"tasks\""));
}

void TestGraphFile::write_sameGraph_isByteForByteStable()
{
    const QString first = m_root.filePath(QStringLiteral("first.json"));
    const QString second = m_root.filePath(QStringLiteral("second.json"));
    // Pre-filling the second file with longer text checks that the write replaces it whole rather
    // than leaving a stale tail after shorter content.
    writeFile(second, "old content that is longer than nothing");
    GraphFile{makeGraph()}.write(QUrl::fromLocalFile(first));
    GraphFile{makeGraph()}.write(QUrl::fromLocalFile(second));
    QCOMPARE(contentOf(first), contentOf(second));
    // After both writes, no hidden file matching this pattern may remain in the folder, so any
    // helper file the writer creates along the way is gone.
    QCOMPARE(QDir(m_root.path()).entryList({QStringLiteral(".corvane-*")}, QDir::Hidden | QDir::Files), QStringList());
}

void TestGraphFile::write_atLink_replacesLinkNotTarget()
{
    const QString target = m_root.filePath(QStringLiteral("target.json"));
    const QString link = m_root.filePath(QStringLiteral("link.json"));
    writeFile(target, "target");
    // The link is relative, so it resolves to target.json in the same folder.
    QVERIFY(::symlink("target.json", QFile::encodeName(link).constData()) == 0);
    GraphFile{makeGraph()}.write(QUrl::fromLocalFile(link));
    // Writing through the link path replaces the link itself with a regular file and leaves the
    // target's contents unchanged.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(link), GraphFile{makeGraph()}.data());
    QCOMPARE(contentOf(target), QByteArray("target"));
}

void TestGraphFile::write_intoMissingFolder_reportsSystemMessage()
{
    try {
        GraphFile{makeGraph()}.write(QUrl::fromLocalFile(m_root.filePath(QStringLiteral("missing/graph.json"))));
        QFAIL("writing into a missing folder must fail");
    } catch (const FileError &error) {
        // The expected text is the system's message for ENOENT, the error code for a missing path
        // component.
        QCOMPARE(error.message(), qt_error_string(ENOENT));
    }
}

// Two rows expect the reader's own message for malformed data. The other two are well-formed JSON
// that breaks graph rules, so read() must validate as well as parse.
void TestGraphFile::read_refusesWhatReaderOrRulesRefuse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("tasks") << readerMessage("tasks");
    QTest::newRow("array") << QByteArray("[]") << readerMessage("[]");
    Graph duplicate = makeGraph();
    // The third task (id 0) takes id 7 and clashes with the first. Links are cleared so the
    // duplicate is the only fault in the data.
    duplicate.tasks[2].id = 7;
    duplicate.links.clear();
    QTest::newRow("duplicate id") << encodeGraphJson(duplicate) << QStringLiteral("More than one task has the ID 7.");
    Graph cycle = makeGraph();
    cycle.links.append({0, 7});
    QTest::newRow("cycle") << encodeGraphJson(cycle)
                           << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
}

void TestGraphFile::read_refusesWhatReaderOrRulesRefuse()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    try {
        GraphFile::read(data);
        QFAIL("the data must be refused");
    } catch (const UserError &error) {
        QCOMPARE(error.message(), message);
    }
}

// The imported name is the file name without its extension: "Garden Plan.json" gives "Garden
// Plan". An empty error string means success.
void TestGraphFile::export_thenImport_yieldsSameGraphNamedAfterFile()
{
    const QString path = m_root.filePath(QStringLiteral("Garden Plan.json"));
    GraphFile{makeGraph()}.write(QUrl::fromLocalFile(path));
    const GraphImport imported = GraphImport::fromFile(QUrl::fromLocalFile(path));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.name, QStringLiteral("Garden Plan"));
    QCOMPARE(imported.graph, makeGraph());
}

// Each row gives a file name and its content. A name in angle brackets is a placeholder that
// fromFile() turns into a special file. The row also gives the name and error text expected from
// the import.
void TestGraphFile::fromFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QByteArray graph = encodeGraphJson(makeGraph());
    // The name key inside the JSON is ignored; the imported name comes from the file, here
    // "Extra".
    QTest::newRow("extra keys ignored") << QStringLiteral("Extra.json")
                                        << QByteArray("{\"name\": \"Ignored\", \"links\": [], \"tasks\": []}")
                                        << QStringLiteral("Extra") << QString();
    // Only the text after the last dot is dropped, so plan.v2.json yields plan.v2.
    QTest::newRow("only the last extension goes")
        << QStringLiteral("plan.v2.json") << graph << QStringLiteral("plan.v2") << QString();
    QTest::newRow("no extension") << QStringLiteral("plan") << graph << QStringLiteral("plan") << QString();
    QTest::newRow("array at the top") << QStringLiteral("Array.json") << QByteArray("[]") << QStringLiteral("Array")
                                      << importFailed + readerMessage("[]");
    // A full project document has no links key at its top level, so the graph reader refuses it,
    // and the import reports that message behind the prefix.
    const QByteArray document = ProjectFiles::encode(Project{QUuid::createUuid(), QStringLiteral("P"), makeGraph()});
    QTest::newRow("project document") << QStringLiteral("Doc.corvane") << document << QStringLiteral("Doc")
                                      << importFailed + readerMessage(document);
    const QByteArray noLinks("{\"tasks\": []}");
    QTest::newRow("no links") << QStringLiteral("NoLinks.json") << noLinks << QStringLiteral("NoLinks")
                              << importFailed + readerMessage(noLinks);
    // For placeholder rows, the expected name comes from the file fromFile() creates: <missing>
    // becomes Missing.json, hence the name Missing.
    QTest::newRow("missing file") << QStringLiteral("<missing>") << QByteArray() << QStringLiteral("Missing")
                                  << importFailed + qt_error_string(ENOENT);
    const QString notRegular =
        importFailed + QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
    // A directory named like a JSON file is refused as being in the wrong format, not with a
    // system error.
    QTest::newRow("folder") << QStringLiteral("<folder>") << QByteArray() << QStringLiteral("Folder") << notRegular;
    // The user picked it: a link is followed to the file.
    QTest::newRow("link") << QStringLiteral("<link>") << graph << QStringLiteral("Link") << QString();
    // A link whose target does not exist fails like a missing file, with the ENOENT message.
    QTest::newRow("dangling link") << QStringLiteral("<dangling>") << QByteArray() << QStringLiteral("Dangling")
                                   << importFailed + qt_error_string(ENOENT);
    // A link that resolves to a folder gets the same message as a folder.
    QTest::newRow("link to a folder") << QStringLiteral("<folder link>") << QByteArray() << QStringLiteral("FolderLink")
                                      << notRegular;
    // A UTF-8 byte-order mark before the JSON is accepted, and the graph still decodes.
    QTest::newRow("byte-order mark") << QStringLiteral("Marked.json") << "\xEF\xBB\xBF" + graph
                                     << QStringLiteral("Marked") << QString();
    // Refused by its size before anything is read or reserved.
    QTest::newRow("huge sparse file") << QStringLiteral("<sparse>") << QByteArray() << QStringLiteral("Huge")
                                      << importFailed +
                                             QStringLiteral("This file is too large to be a Corvane project (%1).")
                                                 .arg(QLocale().formattedDataSize(qint64(6) << 30, 1,
                                                                                  QLocale::DataSizeTraditionalFormat));
}

void TestGraphFile::fromFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Each row gets its own folder named after its data tag, so rows that create the same file
    // name, such as target.json, don't collide.
    const QString folder = m_root.filePath(QStringLiteral("import-") + QString::fromUtf8(QTest::currentDataTag()));
    QDir().mkpath(folder);
    QString path = folder + u'/' + fileName;
    if (fileName == u"<missing>") {
        path = folder + QStringLiteral("/Missing.json");
    } else if (fileName == u"<folder>") {
        path = folder + QStringLiteral("/Folder.json");
        // mkpath turns Folder.json into a directory.
        QDir().mkpath(path);
    } else if (fileName == u"<link>") {
        path = folder + QStringLiteral("/Link.json");
        writeFile(folder + QStringLiteral("/target.json"), encodeGraphJson(makeGraph()));
        QVERIFY(::symlink("target.json", QFile::encodeName(path).constData()) == 0);
    } else if (fileName == u"<dangling>") {
        path = folder + QStringLiteral("/Dangling.json");
        QVERIFY(::symlink("nowhere.json", QFile::encodeName(path).constData()) == 0);
    } else if (fileName == u"<folder link>") {
        path = folder + QStringLiteral("/FolderLink.json");
        // The link points at its own folder ".", so it resolves to a directory.
        QVERIFY(::symlink(".", QFile::encodeName(path).constData()) == 0);
    } else if (fileName == u"<sparse>") {
        path = folder + QStringLiteral("/Huge.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 6 << 30 is 6,442,450,944 bytes (6 GiB). resize extends the file to that length without
        // writing data, so the import can only refuse it by its size.
        QVERIFY(file.resize(qint64(6) << 30));
    } else {
        writeFile(path, content);
    }

    const GraphImport imported = GraphImport::fromFile(QUrl::fromLocalFile(path));
    QCOMPARE(imported.name, name);
    QCOMPARE(imported.error, error);
    // On success the graph must match decoding the row content directly; on failure it must be an
    // empty default Graph, not a partly read one.
    if (error.isEmpty())
        QCOMPARE(imported.graph, decodeGraphJson(content));
    else
        QCOMPARE(imported.graph, Graph());
}

// GraphFile::read refuses duplicate ids, but fromFile accepts them. The refusal only comes when a
// project is built from the import and validated.
void TestGraphFile::fromFile_duplicateTaskIds_areLeftToProjectCreation()
{
    Graph duplicate = makeGraph();
    // The second task (id -3) takes id 7 and clashes with the first.
    duplicate.tasks[1].id = 7;
    duplicate.links.clear();
    const QString path = m_root.filePath(QStringLiteral("Duplicate.json"));
    writeFile(path, encodeGraphJson(duplicate));

    const GraphImport imported = GraphImport::fromFile(QUrl::fromLocalFile(path));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.graph, duplicate);
    try {
        validateProject(Project{QUuid::createUuid(), imported.name, imported.graph});
        QFAIL("creating the project must refuse the graph");
    } catch (const UserError &error) {
        QCOMPARE(error.message(), QStringLiteral("More than one task has the ID 7."));
    }
}

QTEST_GUILESS_MAIN(TestGraphFile)
#include "tst_graphfile.moc"
