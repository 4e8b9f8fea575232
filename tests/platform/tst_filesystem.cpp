#include "../support/TemporaryMounts.h"
#include "platform/FileSystem.h"
#include "support/RunConditions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

using Create = std::function<FileSystem::detail::Publish(const QString &, QByteArrayView, std::optional<quint32>)>;

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(data), data.size());
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void makeLink(const QString &target, const QString &link)
{
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

quint32 permissionsOf(const QString &path)
{
    return FileSystem::statNoFollow(path).permissions;
}

} // namespace

class TestFileSystem : public QObject {
    Q_OBJECT

private slots:
    void statNoFollow_ofLink_describesTheLinkItself();
    void statNoFollowIfExists_missingItem_isEmptyButOtherErrorsThrow();
    void listFolder_listsDirectEntriesWithKinds();
    void listFolder_ofLinkToFolder_isRefused();
    void readRegularFile_readsWholeContent_data();
    void readRegularFile_readsWholeContent();
    void readRegularFile_ofAnythingButRegularFile_isEmpty();
    void readRegularFile_missingFile_throwsSystemDescription();
    void create_writesNewFileOrLeavesTakenName_data();
    void create_writesNewFileOrLeavesTakenName();
    void create_onFullDisk_leavesNoFileOfThatName_data();
    void create_onFullDisk_leavesNoFileOfThatName();
    void createExclusive_givenPermissions_setsThem();
    void replaceFile_replacesContentKeepingPermissions();
    void replaceFile_atLink_replacesLinkNotTarget();
    void moveNoReplace_movesOrLeavesBothUntouched();
    void moveNoReplace_acrossFilesystems_copiesThenRemoves();
    void moveByCopying_ontoTakenName_leavesBothUntouched();
    void moveToTrash_withoutDataFolder_stillReachesTheTrash();
    void moveToTrash_whereNoTrashFolderCanBe_failsAndKeepsTheFile_data();
    void moveToTrash_whereNoTrashFolderCanBe_failsAndKeepsTheFile();

private:
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir m_root;
};

void TestFileSystem::statNoFollow_ofLink_describesTheLinkItself()
{
    const QString dir = folder(QStringLiteral("stat"));
    makeLink(dir, dir + QStringLiteral("/link"));
    QCOMPARE(FileSystem::statNoFollow(dir + QStringLiteral("/link")).kind, FileKind::symbolicLink);
    QCOMPARE(FileSystem::statNoFollow(dir).kind, FileKind::directory);
}

void TestFileSystem::statNoFollowIfExists_missingItem_isEmptyButOtherErrorsThrow()
{
    const QString dir = folder(QStringLiteral("exists"));
    writeFile(dir + QStringLiteral("/file"), "x");
    QVERIFY(!FileSystem::statNoFollowIfExists(dir + QStringLiteral("/missing")));
    QCOMPARE(FileSystem::statNoFollowIfExists(dir + QStringLiteral("/file"))->kind, FileKind::regular);
    try {
        FileSystem::statNoFollowIfExists(dir + QStringLiteral("/file/below"));
        QFAIL("a path through a file must fail");
    } catch (const SystemError &error) {
        QCOMPARE(error.code(), ENOTDIR);
        QCOMPARE(error.message(), qt_error_string(ENOTDIR));
    }
}

void TestFileSystem::listFolder_listsDirectEntriesWithKinds()
{
    const QString dir = folder(QStringLiteral("list"));
    writeFile(dir + QStringLiteral("/a.corvane"), "a");
    writeFile(dir + QStringLiteral("/.hidden"), "h");
    QDir().mkpath(dir + QStringLiteral("/sub/deeper"));
    writeFile(dir + QStringLiteral("/sub/inner"), "i");
    makeLink(QStringLiteral("a.corvane"), dir + QStringLiteral("/link"));

    QMap<QString, FileKind> kinds;
    for (const FolderEntry &entry : FileSystem::listFolder(dir)) {
        const FileKind kind = entry.kind ? *entry.kind : FileSystem::statNoFollow(dir + u'/' + entry.name).kind;
        kinds.insert(entry.name, kind);
    }
    const QMap<QString, FileKind> expected{{QStringLiteral(".hidden"), FileKind::regular},
                                           {QStringLiteral("a.corvane"), FileKind::regular},
                                           {QStringLiteral("link"), FileKind::symbolicLink},
                                           {QStringLiteral("sub"), FileKind::directory}};
    QCOMPARE(kinds, expected);
}

void TestFileSystem::listFolder_ofLinkToFolder_isRefused()
{
    const QString dir = folder(QStringLiteral("listlink"));
    makeLink(dir, m_root.filePath(QStringLiteral("listlink-alias")));
    QVERIFY_THROWS_EXCEPTION(SystemError, FileSystem::listFolder(m_root.filePath(QStringLiteral("listlink-alias"))));
}

void TestFileSystem::readRegularFile_readsWholeContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("small") << QByteArray("{\"tasks\": []}\n");
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    QTest::newRow("larger than a read chunk") << large;
}

void TestFileSystem::readRegularFile_readsWholeContent()
{
    QFETCH(QByteArray, content);
    const QString path = folder(QStringLiteral("read")) + QStringLiteral("/file");
    writeFile(path, content);
    const QByteArray read = FileSystem::readRegularFile(path).value();
    QCOMPARE(read, content);
    // Room for the JSON reader to parse the bytes where they are.
    QVERIFY(read.capacity() - read.size() >= FileSystem::readSpareCapacity);
}

void TestFileSystem::readRegularFile_ofAnythingButRegularFile_isEmpty()
{
    const QString dir = folder(QStringLiteral("notregular"));
    writeFile(dir + QStringLiteral("/target"), "secret");
    makeLink(QStringLiteral("target"), dir + QStringLiteral("/link"));
    QVERIFY(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0644) == 0);

    QVERIFY(!FileSystem::readRegularFile(dir + QStringLiteral("/link")));
    QVERIFY(!FileSystem::readRegularFile(dir));
    // A FIFO with no writer would block a plain open.
    QVERIFY(!FileSystem::readRegularFile(dir + QStringLiteral("/fifo")));
}

void TestFileSystem::readRegularFile_missingFile_throwsSystemDescription()
{
    try {
        FileSystem::readRegularFile(m_root.filePath(QStringLiteral("missing")));
        QFAIL("reading a missing file must fail");
    } catch (const SystemError &error) {
        QCOMPARE(error.message(), qt_error_string(ENOENT));
    }
}

void TestFileSystem::create_writesNewFileOrLeavesTakenName_data()
{
    using namespace FileSystem::detail;
    QTest::addColumn<Create>("create");
    QTest::newRow("unnamed file linked into place") << Create(createByLinkingUnnamedFile);
    QTest::newRow("temporary file renamed without replacing") << Create(createByRenamingTempFile);
    QTest::newRow("temporary file hard-linked") << Create(createByLinkingTempFile);
    QTest::newRow("exclusive open") << Create(createByExclusiveOpen);
    QTest::newRow("first that the filesystem supports")
        << Create([](const QString &path, QByteArrayView data, std::optional<quint32> permissions) {
               return FileSystem::createExclusive(path, data, permissions) ? Publish::done : Publish::exists;
           });
}

void TestFileSystem::create_writesNewFileOrLeavesTakenName()
{
    using FileSystem::detail::Publish;
    QFETCH(Create, create);
    const QString dir = folder(QStringLiteral("create-") + QString::fromUtf8(QTest::currentDataTag()));
    const QString path = dir + QStringLiteral("/new.corvane");

    QCOMPARE(create(path, "first", std::nullopt), Publish::done);
    QCOMPARE(contentOf(path), QByteArray("first"));
    QCOMPARE(create(path, "second", std::nullopt), Publish::exists);
    QCOMPARE(contentOf(path), QByteArray("first"));

    // A link, even a dangling one, holds its name: nothing is written through it.
    makeLink(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/dangling.corvane"));
    QCOMPARE(create(dir + QStringLiteral("/dangling.corvane"), "x", std::nullopt), Publish::exists);
    QVERIFY(!QFile::exists(dir + QStringLiteral("/nowhere")));

    // No temporary file is left behind.
    QCOMPARE(entriesOf(dir), QStringList({QStringLiteral("dangling.corvane"), QStringLiteral("new.corvane")}));
}

void TestFileSystem::create_onFullDisk_leavesNoFileOfThatName_data()
{
    create_writesNewFileOrLeavesTakenName_data();
}

void TestFileSystem::create_onFullDisk_leavesNoFileOfThatName()
{
    QFETCH(Create, create);
    const QString dir = folder(QStringLiteral("full-") + QString::fromUtf8(QTest::currentDataTag()));
    const testing::TemporaryTmpfs disk(dir, 64 * 1024);
    if (!disk.isMounted())
        CORVANE_SKIP_WITHOUT(qPrintable(QStringLiteral("Can’t mount a small tmpfs here: ") + disk.error()));
    const QString path = dir + QStringLiteral("/Plan.corvane");
    const QByteArray data(1024 * 1024, 'x');
    try {
        create(path, data, std::nullopt);
        QFAIL("a megabyte fitted on a 64 KiB disk");
    } catch (const SystemError &error) {
        QCOMPARE(error.code(), ENOSPC);
    }
    // Neither the name nor a temporary file of the attempt is left.
    QCOMPARE(entriesOf(dir), QStringList());
}

void TestFileSystem::createExclusive_givenPermissions_setsThem()
{
    const QString path = folder(QStringLiteral("permissions")) + QStringLiteral("/file");
    QVERIFY(FileSystem::createExclusive(path, "x", 0640));
    QCOMPARE(permissionsOf(path), quint32(0640));
}

void TestFileSystem::replaceFile_replacesContentKeepingPermissions()
{
    const QString dir = folder(QStringLiteral("replace"));
    const QString path = dir + QStringLiteral("/file.corvane");
    writeFile(path, "old content");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);

    FileSystem::replaceFile(path, "new");
    QCOMPARE(contentOf(path), QByteArray("new"));
    QCOMPARE(permissionsOf(path), quint32(0604));
    QCOMPARE(entriesOf(dir), QStringList(QStringLiteral("file.corvane")));
}

void TestFileSystem::replaceFile_atLink_replacesLinkNotTarget()
{
    const QString dir = folder(QStringLiteral("replacelink"));
    writeFile(dir + QStringLiteral("/target"), "target");
    makeLink(QStringLiteral("target"), dir + QStringLiteral("/link"));

    FileSystem::replaceFile(dir + QStringLiteral("/link"), "new");
    QCOMPARE(FileSystem::statNoFollow(dir + QStringLiteral("/link")).kind, FileKind::regular);
    QCOMPARE(contentOf(dir + QStringLiteral("/link")), QByteArray("new"));
    QCOMPARE(contentOf(dir + QStringLiteral("/target")), QByteArray("target"));
}

void TestFileSystem::moveNoReplace_movesOrLeavesBothUntouched()
{
    const QString from = folder(QStringLiteral("move-from"));
    const QString to = folder(QStringLiteral("move-to"));
    writeFile(from + QStringLiteral("/a.corvane"), "a");
    writeFile(from + QStringLiteral("/b.corvane"), "b");
    writeFile(to + QStringLiteral("/b.corvane"), "other b");

    QVERIFY(FileSystem::moveNoReplace(from + QStringLiteral("/a.corvane"), to + QStringLiteral("/a.corvane")));
    QVERIFY(!QFile::exists(from + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(to + QStringLiteral("/a.corvane")), QByteArray("a"));

    QVERIFY(!FileSystem::moveNoReplace(from + QStringLiteral("/b.corvane"), to + QStringLiteral("/b.corvane")));
    QCOMPARE(contentOf(from + QStringLiteral("/b.corvane")), QByteArray("b"));
    QCOMPARE(contentOf(to + QStringLiteral("/b.corvane")), QByteArray("other b"));
}

void TestFileSystem::moveNoReplace_acrossFilesystems_copiesThenRemoves()
{
    const QString from = folder(QStringLiteral("cross-from"));
    const QString to = folder(QStringLiteral("cross-to"));
    testing::TemporaryTmpfs tmpfs(to, 1024 * 1024);
    if (!tmpfs.isMounted())
        CORVANE_SKIP_WITHOUT(qPrintable(QStringLiteral("Can’t mount a tmpfs here: ") + tmpfs.error()));
    writeFile(from + QStringLiteral("/a.corvane"), "across");
    QVERIFY(::chmod(QFile::encodeName(from + QStringLiteral("/a.corvane")).constData(), 0640) == 0);
    writeFile(from + QStringLiteral("/b.corvane"), "b");
    writeFile(to + QStringLiteral("/b.corvane"), "other b");

    QVERIFY(FileSystem::moveNoReplace(from + QStringLiteral("/a.corvane"), to + QStringLiteral("/a.corvane")));
    QVERIFY(!QFile::exists(from + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(to + QStringLiteral("/a.corvane")), QByteArray("across"));
    QCOMPARE(permissionsOf(to + QStringLiteral("/a.corvane")), quint32(0640));

    QVERIFY(!FileSystem::moveNoReplace(from + QStringLiteral("/b.corvane"), to + QStringLiteral("/b.corvane")));
    QCOMPARE(contentOf(from + QStringLiteral("/b.corvane")), QByteArray("b"));
    QCOMPARE(contentOf(to + QStringLiteral("/b.corvane")), QByteArray("other b"));
    QCOMPARE(entriesOf(to), QStringList({QStringLiteral("a.corvane"), QStringLiteral("b.corvane")}));
}

void TestFileSystem::moveByCopying_ontoTakenName_leavesBothUntouched()
{
    const QString dir = folder(QStringLiteral("copy"));
    writeFile(dir + QStringLiteral("/a"), "a");
    writeFile(dir + QStringLiteral("/b"), "b");
    QVERIFY(!FileSystem::detail::moveByCopying(dir + QStringLiteral("/a"), dir + QStringLiteral("/b")));
    QCOMPARE(contentOf(dir + QStringLiteral("/a")), QByteArray("a"));
    QCOMPARE(contentOf(dir + QStringLiteral("/b")), QByteArray("b"));
    QVERIFY(FileSystem::detail::moveByCopying(dir + QStringLiteral("/a"), dir + QStringLiteral("/c")));
    QCOMPARE(entriesOf(dir), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(contentOf(dir + QStringLiteral("/c")), QByteArray("a"));
}

void TestFileSystem::moveToTrash_withoutDataFolder_stillReachesTheTrash()
{
    const QString home = folder(QStringLiteral("home"));
    const QString dataHome = home + QStringLiteral("/not yet created/share");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString dir = folder(QStringLiteral("home/projects"));
    writeFile(dir + QStringLiteral("/a.corvane"), "a");

    FileSystem::moveToTrash(dir + QStringLiteral("/a.corvane"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(dataHome + QStringLiteral("/Trash/files/a.corvane")), QByteArray("a"));
    QVERIFY(QFile::exists(dataHome + QStringLiteral("/Trash/info/a.corvane.trashinfo")));
}

void TestFileSystem::moveToTrash_whereNoTrashFolderCanBe_failsAndKeepsTheFile_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file in its place") << false;
    QTest::newRow("a dangling link in its place") << true;
}

void TestFileSystem::moveToTrash_whereNoTrashFolderCanBe_failsAndKeepsTheFile()
{
    QFETCH(bool, link);
    const QString home = folder(QStringLiteral("unusable Trash ") + QString::fromUtf8(QTest::currentDataTag()));
    const QString dataHome = home + QStringLiteral("/share");
    QVERIFY(QDir().mkpath(dataHome));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    if (link)
        makeLink(QStringLiteral("nowhere"), dataHome + QStringLiteral("/Trash"));
    else
        writeFile(dataHome + QStringLiteral("/Trash"), "not a folder");
    const QString dir = home + QStringLiteral("/projects");
    QVERIFY(QDir().mkpath(dir));
    writeFile(dir + QStringLiteral("/a.corvane"), "a");
    // Qt's own fallback would put the file into the current folder and report success.
    const QString current = QDir::currentPath();
    QVERIFY(QDir().mkpath(home + QStringLiteral("/current")));
    QVERIFY(QDir::setCurrent(home + QStringLiteral("/current")));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(current); });

    QVERIFY_THROWS_EXCEPTION(SystemError, FileSystem::moveToTrash(dir + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(dir + QStringLiteral("/a.corvane")), QByteArray("a"));
    QCOMPARE(entriesOf(QDir::currentPath()), QStringList());
}

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
