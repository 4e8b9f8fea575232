/*
 * Tests the platform FileSystem layer against real files in a temporary directory. It covers stat
 * without following links, folder listing, bounded reads of regular files, exclusive creation,
 * checked replacement, moves that never overwrite, and moving to the trash. Each test works in a
 * subfolder of one QTemporaryDir owned by the test object and made through folder(). Several
 * data-driven tests run one body over each creation strategy in FileSystem::detail.
 * ReplaceSwitches sets detail's simulation switches and exchange hooks for one row and resets them
 * when it leaves scope, so the next row starts from the defaults.
 */
#include "../support/TemporaryMounts.h"
#include "platform/FileSystem.h"
#include "support/RunConditions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

using Create = std::function<FileSystem::detail::Publish(const QString &, QByteArrayView, std::optional<quint32>)>;

// QVERIFY2 and QCOMPARE inside a helper record the failure and return only from the helper, so the
// calling test keeps running. WriteOnly truncates a file that is already there.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(data), data.size());
}

// Returns a marker instead of failing, so the call can sit inside QCOMPARE. A missing file then
// shows up as a mismatch against that text, rather than as an empty array that would equal an
// expected empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void makeLink(const QString &target, const QString &link)
{
    // ::symlink makes the link even when the target doesn't exist, which the dangling-link cases
    // rely on. A relative target is resolved from the folder holding the link.
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

QStringList entriesOf(const QString &folder)
{
    // Hidden lists dot files, and System lists links whose target is missing. Sorting makes the
    // result comparable with a literal list, whatever order the directory returns.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

quint32 permissionsOf(const QString &path)
{
    // Goes through the library's own no-follow stat, so a link would report its own bits and not
    // its target's.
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
    void readRegularFile_atTheSizeLimit_data();
    void readRegularFile_atTheSizeLimit();
    void readRegularFile_growingPastTheLimitAfterItsSizeWasTaken_isRefused();
    void openRegularFile_matchesOnlyTheExpectedBytes_data();
    void openRegularFile_matchesOnlyTheExpectedBytes();
    void replaceChecked_withoutOutsideSave_putsNewContentInPlace_data();
    void replaceChecked_withoutOutsideSave_putsNewContentInPlace();
    void replaceChecked_outsideSaveAfterTheCheck_isKept_data();
    void replaceChecked_outsideSaveAfterTheCheck_isKept();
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
    // mkpath succeeds on an existing folder, so data rows that pass the same name share one
    // folder. Its result is not checked; a failure shows later when files can't be written there.
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Every path built by folder() lies inside this directory, which QTemporaryDir removes with
    // its content when the test object is destroyed.
    QTemporaryDir m_root;
};

void TestFileSystem::statNoFollow_ofLink_describesTheLinkItself()
{
    const QString dir = folder(QStringLiteral("stat"));
    // The link points at the folder that holds it. Following it would report a directory, so
    // getting symbolicLink shows that statNoFollow stops at the link itself.
    makeLink(dir, dir + QStringLiteral("/link"));
    QCOMPARE(FileSystem::statNoFollow(dir + QStringLiteral("/link")).kind, FileKind::symbolicLink);
    QCOMPARE(FileSystem::statNoFollow(dir).kind, FileKind::directory);
}

void TestFileSystem::statNoFollowIfExists_missingItem_isEmptyButOtherErrorsThrow()
{
    const QString dir = folder(QStringLiteral("exists"));
    writeFile(dir + QStringLiteral("/file"), "x");
    // A missing name gives an empty optional and does not throw.
    QVERIFY(!FileSystem::statNoFollowIfExists(dir + QStringLiteral("/missing")));
    QCOMPARE(FileSystem::statNoFollowIfExists(dir + QStringLiteral("/file"))->kind, FileKind::regular);
    try {
        // The path runs through a regular file, which the system rejects with ENOTDIR. Unlike a
        // missing name this must throw, and the error must carry both the errno value and Qt's
        // text for it.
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
    // The relative target resolves to a.corvane in the same folder.
    makeLink(QStringLiteral("a.corvane"), dir + QStringLiteral("/link"));

    QMap<QString, FileKind> kinds;
    for (const FolderEntry &entry : FileSystem::listFolder(dir)) {
        // An entry may come without a kind; the test then looks the entry up without following it.
        // Either way the link must come out as symbolicLink, not as the regular file it points to.
        const FileKind kind = entry.kind ? *entry.kind : FileSystem::statNoFollow(dir + u'/' + entry.name).kind;
        kinds.insert(entry.name, kind);
    }
    // sub/deeper and sub/inner are absent because only direct entries count. The dot file is
    // included.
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
    // The alias is a link to a real folder. Listing through it must throw SystemError instead of
    // listing the folder it points to.
    QVERIFY_THROWS_EXCEPTION(SystemError, FileSystem::listFolder(m_root.filePath(QStringLiteral("listlink-alias"))));
}

void TestFileSystem::readRegularFile_readsWholeContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("small") << QByteArray("{\"tasks\": []}\n");
    // 3 MiB plus 17 bytes, so the read needs several chunks and ends on a partial one.
    // Qt::Uninitialized skips a fill that the loop overwrites anyway.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // A repeating alphabet makes a misplaced or repeated chunk show as a mismatch, which all-equal
    // bytes would hide.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    QTest::newRow("larger than a read chunk") << large;
}

void TestFileSystem::readRegularFile_readsWholeContent()
{
    QFETCH(QByteArray, content);
    const QString path = folder(QStringLiteral("read")) + QStringLiteral("/file");
    writeFile(path, content);
    // value() throws if nothing was read, so a refused read fails the test here.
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
    // A named pipe with mode 0644, made so there is a non-regular item that can still be opened.
    QVERIFY(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0644) == 0);

    // The link points at a readable regular file. The empty result shows that the final link is
    // not followed.
    QVERIFY(!FileSystem::readRegularFile(dir + QStringLiteral("/link")));
    // A directory likewise yields an empty optional rather than an exception.
    QVERIFY(!FileSystem::readRegularFile(dir));
    // A FIFO with no writer would block a plain open.
    QVERIFY(!FileSystem::readRegularFile(dir + QStringLiteral("/fifo")));
}

void TestFileSystem::readRegularFile_missingFile_throwsSystemDescription()
{
    try {
        // Unlike a non-regular item, a missing path throws. Its message must equal Qt's text for
        // ENOENT.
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
    // Each row puts one detail strategy behind the same Create signature, so one test body can run
    // over all of them.
    QTest::newRow("unnamed file linked into place") << Create(createByLinkingUnnamedFile);
    QTest::newRow("temporary file renamed without replacing") << Create(createByRenamingTempFile);
    QTest::newRow("temporary file hard-linked") << Create(createByLinkingTempFile);
    QTest::newRow("exclusive open") << Create(createByExclusiveOpen);
    // createExclusive returns a bool, so the lambda maps true to done and false to exists to fit
    // the Create signature.
    QTest::newRow("first that the filesystem supports")
        << Create([](const QString &path, QByteArrayView data, std::optional<quint32> permissions) {
               return FileSystem::createExclusive(path, data, permissions) ? Publish::done : Publish::exists;
           });
}

void TestFileSystem::create_writesNewFileOrLeavesTakenName()
{
    using FileSystem::detail::Publish;
    QFETCH(Create, create);
    // The data tag names the folder, so each strategy gets its own folder and the final listing
    // sees only that strategy's files.
    const QString dir = folder(QStringLiteral("create-") + QString::fromUtf8(QTest::currentDataTag()));
    const QString path = dir + QStringLiteral("/new.corvane");

    QCOMPARE(create(path, "first", std::nullopt), Publish::done);
    QCOMPARE(contentOf(path), QByteArray("first"));
    // A second create on the taken name must report exists and leave the first content in place.
    QCOMPARE(create(path, "second", std::nullopt), Publish::exists);
    QCOMPARE(contentOf(path), QByteArray("first"));

    // A link, even a dangling one, holds its name: nothing is written through it.
    makeLink(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/dangling.corvane"));
    // The dangling link's own name counts as taken, even though nothing exists at its target.
    QCOMPARE(create(dir + QStringLiteral("/dangling.corvane"), "x", std::nullopt), Publish::exists);
    // The link's target must not have been created by writing through the link.
    QVERIFY(!QFile::exists(dir + QStringLiteral("/nowhere")));

    // No temporary file is left behind.
    QCOMPARE(entriesOf(dir), QStringList({QStringLiteral("dangling.corvane"), QStringLiteral("new.corvane")}));
}

void TestFileSystem::create_onFullDisk_leavesNoFileOfThatName_data()
{
    // Reuses the strategy rows, so every strategy is also run against a full disk.
    create_writesNewFileOrLeavesTakenName_data();
}

void TestFileSystem::create_onFullDisk_leavesNoFileOfThatName()
{
    QFETCH(Create, create);
    const QString dir = folder(QStringLiteral("full-") + QString::fromUtf8(QTest::currentDataTag()));
    // A 64 KiB filesystem over the row's folder, so writing 1 MiB must run out of space partway
    // through.
    const testing::TemporaryTmpfs disk(dir, 64 * 1024);
    // Mounting can fail in some environments; the test is then skipped and reports the mount error
    // as the reason.
    if (!disk.isMounted())
        CORVANE_SKIP_WITHOUT(qPrintable(QStringLiteral("Can’t mount a small tmpfs here: ") + disk.error()));
    const QString path = dir + QStringLiteral("/Plan.corvane");
    const QByteArray data(1024 * 1024, 'x');
    try {
        // The result is ignored because the only acceptable outcome is a SystemError carrying
        // ENOSPC.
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
    // The mode is passed as octal 0640, and true means a new file was made. The check reads the
    // bits back without following links.
    QVERIFY(FileSystem::createExclusive(path, "x", 0640));
    QCOMPARE(permissionsOf(path), quint32(0640));
}

void TestFileSystem::readRegularFile_atTheSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // A boundary pair: a file of exactly defaultReadLimit bytes is read, and one byte more throws
    // FileTooLarge.
    QTest::newRow("exactly the limit") << FileSystem::defaultReadLimit << true;
    QTest::newRow("one byte more") << FileSystem::defaultReadLimit + 1 << false;
}

void TestFileSystem::readRegularFile_atTheSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    // Sparse: the file claims the size without taking the space.
    const QString path = folder(QStringLiteral("limit")) + QStringLiteral("/big.corvane");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize grows the empty file to the row's size without writing any data.
    QVERIFY(file.resize(size));
    file.close();
    if (read) {
        const std::optional<QByteArray> data = FileSystem::readRegularFile(path);
        QVERIFY(data);
        // The whole claimed size comes back; the unwritten region reads as zero bytes.
        QCOMPARE(data->size(), size);
    } else {
        try {
            FileSystem::readRegularFile(path);
            QFAIL("a file above the limit was read");
        } catch (const FileTooLarge &error) {
            // The exception reports the file's size, here defaultReadLimit + 1.
            QCOMPARE(error.size(), size);
        }
    }
    // Deletes the large file right away instead of waiting for the temporary root to be removed.
    // If an earlier check fails, this line is skipped.
    QVERIFY(QFile::remove(path));
}

void TestFileSystem::readRegularFile_growingPastTheLimitAfterItsSizeWasTaken_isRefused()
{
    // A file of the proc filesystem claims a size of 0 and then yields its content: to the reader
    // it is a file that grew after fstat.
    const QString path = QStringLiteral("/proc/self/cmdline");
    // The precondition for the case: stat reports 0 bytes although reading yields content.
    QCOMPARE(FileSystem::statNoFollow(path).size, 0);
    const QByteArray content = contentOf(path);
    QVERIFY(!content.isEmpty());
    // With the limit equal to the content's length, the read succeeds and returns every byte.
    QCOMPARE(*FileSystem::readRegularFile(path, content.size()), content);
    // One byte less must throw. Had only the size of 0 from stat been checked against the limit,
    // this read would pass.
    QVERIFY_THROWS_EXCEPTION(FileTooLarge, FileSystem::readRegularFile(path, content.size() - 1));
}

namespace {

// The ways the checked file can change between the check and the replace, and the paths the
// replace can take.
enum class Outside { nothing, renamedIn, rewrittenInPlace, rewrittenKeepingTimes, renamedInTwice };
// afterCheck changes the file between openRegularFile and replace. atExchange makes the change
// from the hooks that replace runs, so it lands while the replace itself is under way.
enum class Moment { afterCheck, atExchange };

void saveFromOutside(const QString &path, Outside how, const QByteArray &content)
{
    switch (how) {
    case Outside::nothing:
        return;
    case Outside::renamedIn:
    // renamedInTwice saves the same way as renamedIn; its second, newer save is made by the second
    // exchange hook in the test.
    case Outside::renamedInTwice: {
        const QString other = path + QStringLiteral(".outside");
        writeFile(other, content);
        // The rename puts a different file under the path, one made by another writer.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        return;
    }
    case Outside::rewrittenInPlace:
    case Outside::rewrittenKeepingTimes: {
        struct stat before;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
        // The outside content must be as long as the checked file, so that its size can't reveal
        // the change.
        QCOMPARE(qint64(before.st_size), content.size());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite)); // no truncation: the same size throughout
        QCOMPARE(file.write(content), content.size());
        file.close();
        if (how == Outside::rewrittenKeepingTimes) {
            // As a copy that keeps times would: only the change time tells.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
        return;
    }
    }
}

// Scoped use of detail's test switches. The constructor sets missing exchange and coarse
// timestamps; the destructor turns both off and clears the hooks. Because it runs on every return,
// a row that stops early through a failed QVERIFY still leaves the defaults for the next row.
struct ReplaceSwitches {
    ReplaceSwitches(bool withoutExchange, bool coarse)
    {
        FileSystem::detail::simulateMissingExchange(withoutExchange);
        FileSystem::detail::simulateCoarseTimestamps(coarse);
    }
    ~ReplaceSwitches()
    {
        FileSystem::detail::simulateMissingExchange(false);
        FileSystem::detail::simulateCoarseTimestamps(false);
        FileSystem::detail::setExchangeHooks({}, {});
    }
};

} // namespace

void TestFileSystem::openRegularFile_matchesOnlyTheExpectedBytes_data()
{
    // Longer than the pieces the comparison reads, so that a difference in a later piece counts.
    QByteArray content(200 * 1024, 'a');
    // Every 97th byte varies with its position, so the pieces differ from one another and
    // misplaced data shows.
    for (qsizetype i = 0; i < content.size(); i += 97)
        content[i] = char('b' + i % 7);
    const auto changedAt = [&](qsizetype at) {
        QByteArray changed = content;
        changed[at] = '!';
        return changed;
    };
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the same bytes") << content << content << true;
    QTest::newRow("first byte differs") << changedAt(0) << content << false;
    // This row and the next sit on either side of offset 64 KiB, which the rows take as the piece
    // size, so both sides of the first boundary are probed.
    QTest::newRow("last byte of a piece differs") << changedAt(64 * 1024 - 1) << content << false;
    QTest::newRow("first byte of a piece differs") << changedAt(64 * 1024) << content << false;
    QTest::newRow("last byte differs") << changedAt(content.size() - 1) << content << false;
    // Length differences of one byte at the end, in either direction, must also count as no match.
    QTest::newRow("one byte more on disk") << content + 'a' << content << false;
    QTest::newRow("one byte less on disk") << content.chopped(1) << content << false;
    // expected is built from an empty literal, so its view is empty but not null. The replace
    // tests pass a null view, which makes no comparison and gives matched() false. This empty view
    // must match the empty file.
    QTest::newRow("both empty") << QByteArray() << QByteArray("") << true;
}

void TestFileSystem::openRegularFile_matchesOnlyTheExpectedBytes()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, expected);
    QFETCH(bool, matches);
    const QString path = folder(QStringLiteral("matching")) + QStringLiteral("/plan.corvane");
    writeFile(path, onDisk);
    // A 300 KiB buffer, larger than any row's content. Its address is kept so the test can check
    // later that the same memory comes back.
    QByteArray kept(300 * 1024, 'k');
    const char *keptMemory = kept.constData();
    // The buffer is moved in for the read to use, and the expected bytes are passed as a view for
    // the comparison.
    std::optional<FileSystem::OpenedFile> opened = FileSystem::openRegularFile(
        path, FileSystem::defaultReadLimit, FileSystem::FinalLink::refuse, std::move(kept), QByteArrayView(expected));
    QVERIFY(opened);
    QCOMPARE(opened->matched(), matches);
    // A file that doesn't match is read whole, for the caller to look at; either way into the
    // buffer handed in.
    if (!matches)
        QCOMPARE(opened->data(), onDisk);
    // Nothing writes to the file between opening it and this check.
    QVERIFY(opened->isUnchanged());
    // Equal pointers show the data ended up in kept's memory, not in a new allocation.
    QCOMPARE(opened->takeData().constData(), keptMemory);
}

void TestFileSystem::replaceChecked_withoutOutsideSave_putsNewContentInPlace_data()
{
    QTest::addColumn<bool>("withoutExchange");
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<bool>("held");
    // "held": checked against bytes the caller holds instead of read whole.
    for (const bool held : {false, true}) {
        const char *how = held ? ", held bytes" : "";
        QTest::addRow("exchange%s", how) << false << false << held;
        QTest::addRow("exchange, coarse timestamps%s", how) << false << true << held;
        QTest::addRow("no exchange%s", how) << true << false << held;
        QTest::addRow("no exchange, coarse timestamps%s", how) << true << true << held;
    }
}

void TestFileSystem::replaceChecked_withoutOutsideSave_putsNewContentInPlace()
{
    QFETCH(bool, withoutExchange);
    QFETCH(bool, coarse);
    QFETCH(bool, held);
    // The switches stay set until this function returns, including through a failed check.
    const ReplaceSwitches switches(withoutExchange, coarse);
    const QString dir = folder(QStringLiteral("checked-clean"));
    const QString path = dir + QStringLiteral("/plan.corvane");
    const QByteArray first = "version 1";
    writeFile(path, first);
    // A mode set by hand, checked after the replace to show that the new file took it over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    // The new content is prepared for the path before the check is made.
    FileSystem::PreparedFile prepared(path, "version 2 of ours");
    const std::optional<FileSystem::OpenedFile> checked =
        FileSystem::openRegularFile(path, FileSystem::defaultReadLimit, FileSystem::FinalLink::refuse, {},
                                    held ? QByteArrayView(first) : QByteArrayView());
    QVERIFY(checked);
    QCOMPARE(checked->matched(), held);
    // Replace succeeds because nothing changed the file after the check.
    QVERIFY(prepared.replace(*checked));
    QCOMPARE(contentOf(path), QByteArray("version 2 of ours"));
    QCOMPARE(permissionsOf(path), quint32(0640));
    // Only the one name remains, so no temporary or backup file of the replace is left behind.
    QCOMPARE(entriesOf(dir), QStringList(QStringLiteral("plan.corvane")));
    // What the replace reports as written is the file now at the path.
    QVERIFY(prepared.written().isSameVersion(FileSystem::statNoFollow(path)));
}

void TestFileSystem::replaceChecked_outsideSaveAfterTheCheck_isKept_data()
{
    QTest::addColumn<Outside>("how");
    QTest::addColumn<Moment>("when");
    QTest::addColumn<bool>("withoutExchange");
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<bool>("held");
    // "held": checked against bytes the caller holds instead of read whole.
    for (const bool held : {false, true}) {
        const char *checked = held ? ", held bytes" : "";
        // Every case runs with and without the exchange path. Coarse timestamps appear only in
        // rows where the change happens at the exchange.
        for (const bool withoutExchange : {false, true}) {
            const char *path = withoutExchange ? "no exchange" : "exchange";
            QTest::addRow("%s: renamed in after the check%s", path, checked)
                << Outside::renamedIn << Moment::afterCheck << withoutExchange << false << held;
            QTest::addRow("%s: rewritten in place after the check%s", path, checked)
                << Outside::rewrittenInPlace << Moment::afterCheck << withoutExchange << false << held;
            QTest::addRow("%s: renamed in at the exchange%s", path, checked)
                << Outside::renamedIn << Moment::atExchange << withoutExchange << false << held;
            QTest::addRow("%s: rewritten in place at the exchange%s", path, checked)
                << Outside::rewrittenInPlace << Moment::atExchange << withoutExchange << false << held;
            QTest::addRow("%s: rewritten in place at the exchange, coarse timestamps%s", path, checked)
                << Outside::rewrittenInPlace << Moment::atExchange << withoutExchange << true << held;
            // A copy that keeps the times shows only in the change time, which the exchange resets.
            QTest::addRow("%s: rewritten keeping its times after the check%s", path, checked)
                << Outside::rewrittenKeepingTimes << Moment::afterCheck << withoutExchange << false << held;
            // Within one timestamp tick a write can keep both times; only the content tells then.
            QTest::addRow("%s: rewritten keeping its times at the exchange, coarse timestamps%s", path, checked)
                << Outside::rewrittenKeepingTimes << Moment::atExchange << withoutExchange << true << held;
        }
        // One outside save before the exchange and a newer one right after it: the newer one stays.
        QTest::addRow("exchange: a newer save right after the exchange%s", checked)
            << Outside::renamedInTwice << Moment::atExchange << false << false << held;
    }
}

void TestFileSystem::replaceChecked_outsideSaveAfterTheCheck_isKept()
{
    QFETCH(Outside, how);
    QFETCH(Moment, when);
    QFETCH(bool, withoutExchange);
    QFETCH(bool, coarse);
    QFETCH(bool, held);
    const ReplaceSwitches switches(withoutExchange, coarse);
    const QString dir = folder(QStringLiteral("checked-race"));
    const QString path = dir + QStringLiteral("/plan.corvane");
    const QByteArray first = "version 1";
    writeFile(path, first);
    const QByteArray theirs = "version X"; // the same size as what was checked
    // It differs from theirs in both size and content, so the final comparison can tell which save
    // survived.
    const QByteArray newer = "their newest version";
    // Older than a timestamp tick when the new content is written, as a file last saved a moment
    // ago is: then the times alone must tell (unless coarse timestamps are simulated).
    QThread::msleep(30);

    // Held in an optional, so it can be destroyed before the folder is listed.
    std::optional<FileSystem::PreparedFile> prepared(std::in_place, path, "version 2 of ours");
    const std::optional<FileSystem::OpenedFile> checked =
        FileSystem::openRegularFile(path, FileSystem::defaultReadLimit, FileSystem::FinalLink::refuse, {},
                                    held ? QByteArrayView(first) : QByteArrayView());
    QVERIFY(checked);
    QCOMPARE(checked->matched(), held);
    // With afterCheck the outside save happens right here, between the open and the replace.
    if (when == Moment::afterCheck)
        saveFromOutside(path, how, theirs);
    else
        FileSystem::detail::setExchangeHooks([&] { saveFromOutside(path, how, theirs); },
                                             [&] {
                                                 if (how == Outside::renamedInTwice)
                                                     saveFromOutside(path, Outside::renamedIn, newer);
                                             });
    // In every row replace must refuse, reporting false rather than throwing.
    QVERIFY(!prepared->replace(*checked));
    // The outside content survives. For renamedInTwice it is the newer save that must remain at
    // the path.
    QCOMPARE(contentOf(path), how == Outside::renamedInTwice ? newer : theirs);
    prepared.reset(); // a refused save leaves nothing behind
    // After the prepared file is destroyed, only the path itself is left in the folder.
    QCOMPARE(entriesOf(dir), QStringList(QStringLiteral("plan.corvane")));
}

void TestFileSystem::replaceFile_replacesContentKeepingPermissions()
{
    const QString dir = folder(QStringLiteral("replace"));
    const QString path = dir + QStringLiteral("/file.corvane");
    writeFile(path, "old content");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);

    // A plain replace without a check. The old file's mode, 0604, must carry over and no other
    // name may remain.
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

    // Replacing at the link's path puts a regular file where the link was, and the target keeps
    // its own content.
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

    // true means the file was moved and the source name is gone.
    QVERIFY(FileSystem::moveNoReplace(from + QStringLiteral("/a.corvane"), to + QStringLiteral("/a.corvane")));
    QVERIFY(!QFile::exists(from + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(to + QStringLiteral("/a.corvane")), QByteArray("a"));

    // A taken destination gives false, not an exception, and both files keep their content.
    QVERIFY(!FileSystem::moveNoReplace(from + QStringLiteral("/b.corvane"), to + QStringLiteral("/b.corvane")));
    QCOMPARE(contentOf(from + QStringLiteral("/b.corvane")), QByteArray("b"));
    QCOMPARE(contentOf(to + QStringLiteral("/b.corvane")), QByteArray("other b"));
}

void TestFileSystem::moveNoReplace_acrossFilesystems_copiesThenRemoves()
{
    const QString from = folder(QStringLiteral("cross-from"));
    const QString to = folder(QStringLiteral("cross-to"));
    // A separate filesystem over the destination folder. A rename can't cross it, so moveNoReplace
    // must copy and then remove the source.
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
    // The copy keeps the source's mode.
    QCOMPARE(permissionsOf(to + QStringLiteral("/a.corvane")), quint32(0640));

    QVERIFY(!FileSystem::moveNoReplace(from + QStringLiteral("/b.corvane"), to + QStringLiteral("/b.corvane")));
    QCOMPARE(contentOf(from + QStringLiteral("/b.corvane")), QByteArray("b"));
    QCOMPARE(contentOf(to + QStringLiteral("/b.corvane")), QByteArray("other b"));
    // Only the two names remain, so no temporary file of the copy is left in the destination.
    QCOMPARE(entriesOf(to), QStringList({QStringLiteral("a.corvane"), QStringLiteral("b.corvane")}));
}

void TestFileSystem::moveByCopying_ontoTakenName_leavesBothUntouched()
{
    const QString dir = folder(QStringLiteral("copy"));
    writeFile(dir + QStringLiteral("/a"), "a");
    writeFile(dir + QStringLiteral("/b"), "b");
    // Calls the copying path directly. A taken destination yields false and leaves both files
    // intact.
    QVERIFY(!FileSystem::detail::moveByCopying(dir + QStringLiteral("/a"), dir + QStringLiteral("/b")));
    QCOMPARE(contentOf(dir + QStringLiteral("/a")), QByteArray("a"));
    QCOMPARE(contentOf(dir + QStringLiteral("/b")), QByteArray("b"));
    QVERIFY(FileSystem::detail::moveByCopying(dir + QStringLiteral("/a"), dir + QStringLiteral("/c")));
    // After a successful copy the source is removed, leaving b and c.
    QCOMPARE(entriesOf(dir), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(contentOf(dir + QStringLiteral("/c")), QByteArray("a"));
}

void TestFileSystem::moveToTrash_withoutDataFolder_stillReachesTheTrash()
{
    const QString home = folder(QStringLiteral("home"));
    // The data folder lies under a parent that doesn't exist yet, so moveToTrash has to create the
    // whole chain.
    const QString dataHome = home + QStringLiteral("/not yet created/share");
    // The environment is changed for the rest of the process and not restored; the next trash test
    // sets both variables again.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString dir = folder(QStringLiteral("home/projects"));
    writeFile(dir + QStringLiteral("/a.corvane"), "a");

    FileSystem::moveToTrash(dir + QStringLiteral("/a.corvane"));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/a.corvane")));
    // The trash layout under XDG_DATA_HOME: files/ holds the item and info/ holds its .trashinfo
    // record.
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
    // A dangling link or a plain file sits where the Trash folder would go, so no trash folder can
    // be made there.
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
    // The current folder is switched to an empty one, so any file dropped into it shows up in the
    // final listing.
    QVERIFY(QDir::setCurrent(home + QStringLiteral("/current")));
    // The scope guard restores the previous current folder however the test ends.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(current); });

    // moveToTrash must throw, and the file must still be in place with its content.
    QVERIFY_THROWS_EXCEPTION(SystemError, FileSystem::moveToTrash(dir + QStringLiteral("/a.corvane")));
    QCOMPARE(contentOf(dir + QStringLiteral("/a.corvane")), QByteArray("a"));
    // Empty means nothing was moved into the current folder.
    QCOMPARE(entriesOf(QDir::currentPath()), QStringList());
}

// Runs the tests without a GUI application object. The moc include supplies the generated Q_OBJECT
// code for the class defined in this file.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
