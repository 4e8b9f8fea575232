/*
 * Tests FolderLock, which holds an exclusive lock on a folder, or on a pair of folders, for as
 * long as the lock object lives, and waits up to a deadline before throwing SystemError. Most
 * tests take a lock on one side and probe from the other with isFree, which tries the lock once
 * without waiting. Several tests run a waiting lock on a std::async thread so the main thread can
 * watch it or give up. Other tests point XDG_RUNTIME_DIR, HOME and TMPDIR at scratch folders to
 * check where FolderLock::lockFolder puts its lock files and which folders it refuses. Those
 * environment values are saved and restored through parallel arrays.
 */
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "support/RunConditions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <iterator>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// Deadline for locks that are expected either to fail or to succeed at once; kept short so a
// failing case costs a tenth of a second.
constexpr auto shortWait = 100ms;

// Whether another holder could take the folder's lock right now.
// Sets an environment variable for one test; the previous value comes back with cleanup().
void setEnvironment(const char *name, const std::optional<QByteArray> &value)
{
    // An empty optional means the variable was unset when saved, so it is removed rather than set
    // to an empty value.
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// Index 0 must stay XDG_RUNTIME_DIR, because initTestCase overwrites savedEnvironment[0] by that
// position.
const char *const environmentNames[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"};
// One slot per name in environmentNames, in the same order.
std::optional<QByteArray> savedEnvironment[std::size(environmentNames)];

// Another local user's id, for folders planted by someone else; only root can make them.
std::optional<uid_t> otherUser()
{
    // Only an effective user id of 0 may chown a folder to someone else, so every other caller
    // gets nullopt and the tests that need it skip.
    if (::geteuid() != 0)
        return std::nullopt;
    return uid_t(65534);
}

// True when this process can take the lock itself within 0ms. Since the probe is destroyed when
// the try block ends, probing never leaves the folder held.
bool isFree(const QString &folder)
{
    try {
        const FolderLock probe(folder, 0ms);
        return true;
    } catch (const SystemError &) {
        return false;
    }
}

} // namespace

// Each slot gets fresh folders from folder(), so tests do not share lock state through the same
// paths.
class TestFolderLock : public QObject {
    Q_OBJECT

private slots:
    void secondHolder_waitsThenFailsWithMessage();
    void lock_isReleasedWithItsHolder();
    void pair_ofOneFolderNamedTwice_locksItOnce_data();
    void pair_ofOneFolderNamedTwice_locksItOnce();
    void pair_holdsBothFolders();
    void pair_thatCannotGetSecondFolder_releasesFirst();
    void lock_ofLinkToFolder_isRefused();
    void lock_isNotBlockedByAnyoneWhoCanReadTheFolder();
    void pair_waitingForLowerFolder_doesNotHoldHigherMeanwhile();
    void lockFolder_withoutPrivateRuntimeFolder_isPrivateInCacheUnderHome_data();
    void lockFolder_withoutPrivateRuntimeFolder_isPrivateInCacheUnderHome();
    void lockFolder_thatOthersCouldReach_isRefusedNamingIt_data();
    void lockFolder_thatOthersCouldReach_isRefusedNamingIt();
    void lock_ofVanishedFolder_namesIt();

private:
    // Creates the folder with its parents under m_root if needed, and returns the path whether or
    // not it already existed.
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void initTestCase();
    void cleanup();

    QTemporaryDir m_root;
    QTemporaryDir m_runtime;
};

void TestFolderLock::secondHolder_waitsThenFailsWithMessage()
{
    const QString dir = folder(QStringLiteral("Projects"));
    // Held in an optional so the main thread can release it early if the second lock never
    // returns.
    std::optional<FolderLock> held(std::in_place, dir);
    // On its own thread, so that a wait without a deadline fails here in seconds instead of
    // hanging until the test's own time runs out.
    auto second = std::async(std::launch::async, [&] {
        // Returns either a marker or the error's text, so one QCOMPARE checks both that the lock
        // failed and what it said.
        try {
            const FolderLock lock(dir, shortWait);
            return QStringLiteral("<locked>");
        } catch (const SystemError &error) {
            return error.message();
        }
    });
    // Ten seconds is far above shortWait. Releasing the folder first lets the stuck waiter
    // succeed, so second.wait() and the future's destructor do not block forever.
    if (second.wait_for(10s) != std::future_status::ready) {
        held.reset();
        second.wait();
        QFAIL("the wait for a held folder did not end at its deadline");
    }
    // The message names only the folder's last component, "Projects", not its full temporary path.
    QCOMPARE(second.get(),
             QStringLiteral("The folder “Projects” is in use by another program. Try again in a moment."));
}

void TestFolderLock::lock_isReleasedWithItsHolder()
{
    const QString dir = folder(QStringLiteral("released"));
    {
        const FolderLock held(dir);
        QVERIFY(!isFree(dir));
    }
    QVERIFY(isFree(dir));
}

void TestFolderLock::pair_ofOneFolderNamedTwice_locksItOnce_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("same path") << QStringLiteral("same");
    // Resolves to the same folder as "same", so the pair must see through a different spelling of
    // one path.
    QTest::newRow("other spelling") << QStringLiteral("same/../same/.");
}

void TestFolderLock::pair_ofOneFolderNamedTwice_locksItOnce()
{
    QFETCH(QString, second);
    const QString dir = folder(QStringLiteral("same"));
    // Locking it twice through two descriptors would wait for itself.
    const FolderLock pair(dir, m_root.filePath(second), shortWait);
    QVERIFY(!isFree(dir));
}

void TestFolderLock::pair_holdsBothFolders()
{
    const QString a = folder(QStringLiteral("pair-a"));
    const QString b = folder(QStringLiteral("pair-b"));
    {
        // Named in the order b, a. Both are held whatever the order, and both are released
        // together when pair is destroyed.
        const FolderLock pair(b, a);
        QVERIFY(!isFree(a));
        QVERIFY(!isFree(b));
    }
    QVERIFY(isFree(a));
    QVERIFY(isFree(b));
}

void TestFolderLock::pair_thatCannotGetSecondFolder_releasesFirst()
{
    const QString a = folder(QStringLiteral("partial-a"));
    const QString b = folder(QStringLiteral("partial-b"));
    std::optional<FolderLock> other;
    other.emplace(b);
    // Both argument orders must fail while b is held elsewhere.
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(a, b, shortWait));
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(b, a, shortWait));
    // A failed pair must not keep the folder it did get.
    QVERIFY(isFree(a));
    other.reset();
    // Succeeds once b is released. If it threw, the exception would fail the test.
    const FolderLock pair(a, b, shortWait);
}

void TestFolderLock::initTestCase()
{
    for (size_t i = 0; i < std::size(environmentNames); ++i) {
        if (qEnvironmentVariableIsSet(environmentNames[i]))
            savedEnvironment[i] = qgetenv(environmentNames[i]);
    }
    // The lock files of these tests stay in a runtime folder of their own.
    QVERIFY(m_runtime.isValid());
    // Only the owner can enter the runtime folder, so it counts as private.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // The value restored later is this private runtime folder, not the one the test run started
    // with.
    savedEnvironment[0] = qgetenv("XDG_RUNTIME_DIR");
}

void TestFolderLock::cleanup()
{
    // Sets each variable back to its saved value, and unsets those saved as absent.
    for (size_t i = 0; i < std::size(environmentNames); ++i)
        setEnvironment(environmentNames[i], savedEnvironment[i]);
}

void TestFolderLock::lock_ofLinkToFolder_isRefused()
{
    const QString dir = folder(QStringLiteral("real"));
    const QString link = m_root.filePath(QStringLiteral("alias"));
    QVERIFY(::symlink(QFile::encodeName(dir).constData(), QFile::encodeName(link).constData()) == 0);
    // A symbolic link to a real folder is refused, even though the folder behind it could be
    // locked.
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(link, shortWait));
}

void TestFolderLock::lock_isNotBlockedByAnyoneWhoCanReadTheFolder()
{
    const QString dir = folder(QStringLiteral("shared"));
    // Read and search access for others lets any local user open the folder.
    QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther);
    // What any other local user who can read the folder could do to it.
    const int other = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(other >= 0);
    // An flock on the folder's own descriptor, taken before FolderLock. The lock below must still
    // succeed within shortWait, so FolderLock cannot be locking this directory inode.
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    {
        const FolderLock lock(dir, shortWait);
        // Nothing appears beside the projects while it is held.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
    ::close(other);
}

void TestFolderLock::pair_waitingForLowerFolder_doesNotHoldHigherMeanwhile()
{
    QString lower = folder(QStringLiteral("order-a"));
    QString higher = folder(QStringLiteral("order-b"));
    const FileStatus a = FileSystem::statNoFollow(lower);
    const FileStatus b = FileSystem::statNoFollow(higher);
    // Orders the folders by (device, inode), compared lexicographically. For example, on one
    // device with inodes 812 for b and 900 for a, b is smaller and the names swap, so lower always
    // holds the smaller pair.
    if (std::tie(b.device, b.inode) < std::tie(a.device, a.inode))
        std::swap(lower, higher);

    std::optional<FolderLock> other(std::in_place, lower);
    // Named higher first: the pair must still wait for the lower one before taking the higher.
    auto pair = std::async(std::launch::async, [&] {
        try {
            // A 1500ms deadline gives the polling loop many 20ms rounds to catch the higher folder
            // held.
            const FolderLock lock(higher, lower, 1500ms);
            return true;
        } catch (const SystemError &) {
            return false;
        }
    });
    bool higherStayedFree = true;
    while (pair.wait_for(20ms) != std::future_status::ready)
        higherStayedFree = higherStayedFree && isFree(higher);
    QVERIFY2(higherStayedFree, "the pair held the higher folder while it waited for the lower one");
    // Fails because lower stays held for the whole deadline.
    QVERIFY(!pair.get()); // the lower one stayed taken
    other.reset();
    const FolderLock both(higher, lower, shortWait);
    QVERIFY(!isFree(lower));
    QVERIFY(!isFree(higher));
}

// Each value except unset names a setting of XDG_RUNTIME_DIR that lockFolder must reject; unset
// removes it.
enum class Runtime { unset, empty, relative, openToOthers, ownedByAnotherUser, link };
Q_DECLARE_METATYPE(Runtime)

void TestFolderLock::lockFolder_withoutPrivateRuntimeFolder_isPrivateInCacheUnderHome_data()
{
    QTest::addColumn<Runtime>("runtime");
    QTest::newRow("no runtime folder") << Runtime::unset;
    QTest::newRow("empty") << Runtime::empty;
    QTest::newRow("relative path") << Runtime::relative;
    QTest::newRow("open to others") << Runtime::openToOthers;
    QTest::newRow("another user's") << Runtime::ownedByAnotherUser;
    QTest::newRow("link to a private folder") << Runtime::link;
}

void TestFolderLock::lockFolder_withoutPrivateRuntimeFolder_isPrivateInCacheUnderHome()
{
    QFETCH(Runtime, runtime);
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString shared = scratch.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(shared));
    QFile::setPermissions(shared, QFileDevice::Permissions(0x7777));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("TMPDIR", QFile::encodeName(shared));
    qunsetenv("XDG_CACHE_HOME");

    // What another local user can plant in a shared folder before the app first runs: the
    // folder a fixed fallback would name, open to all or private to them.
    const QString user = qEnvironmentVariable("USER", QStringLiteral("root"));
    for (const QString &name :
         QStringList{QStringLiteral("runtime-") + user, QStringLiteral("runtime-%1").arg(::geteuid())}) {
        const QByteArray planted = QFile::encodeName(shared + u'/' + name);
        // chmod follows mkdir because the process umask can strip bits from the mode given to
        // mkdir.
        QVERIFY(::mkdir(planted.constData(), 0777) == 0);
        QVERIFY(::chmod(planted.constData(), 0777) == 0);
        if (const auto other = otherUser())
            QVERIFY(::chown(planted.constData(), *other, *other) == 0);
    }

    const QString candidate = scratch.filePath(QStringLiteral("run"));
    const QByteArray candidatePath = QFile::encodeName(candidate);
    switch (runtime) {
    case Runtime::unset:
        qunsetenv("XDG_RUNTIME_DIR");
        break;
    case Runtime::empty:
        qputenv("XDG_RUNTIME_DIR", QByteArray());
        break;
    case Runtime::relative:
        // Created under the working directory so the relative path exists. It is rejected for
        // being relative, not for being missing, and is removed at the end.
        QVERIFY(QDir::current().mkpath(QStringLiteral("relative-runtime")));
        qputenv("XDG_RUNTIME_DIR", "relative-runtime");
        break;
    case Runtime::openToOthers:
        QVERIFY(::mkdir(candidatePath.constData(), 0700) == 0);
        // mkdir with 0700 and then chmod gives exactly 0777, whatever the umask.
        QVERIFY(::chmod(candidatePath.constData(), 0777) == 0);
        qputenv("XDG_RUNTIME_DIR", candidatePath);
        break;
    case Runtime::ownedByAnotherUser:
        if (!otherUser())
            CORVANE_SKIP_WITHOUT("only root can make a folder owned by another user");
        QVERIFY(::mkdir(candidatePath.constData(), 0700) == 0);
        QVERIFY(::chown(candidatePath.constData(), *otherUser(), *otherUser()) == 0);
        qputenv("XDG_RUNTIME_DIR", candidatePath);
        break;
    case Runtime::link:
        // The link points at m_runtime, made private to its owner in initTestCase, so it is
        // refused only for being a link.
        QVERIFY(::symlink(QFile::encodeName(m_runtime.path()).constData(), candidatePath.constData()) == 0);
        qputenv("XDG_RUNTIME_DIR", candidatePath);
        break;
    }

    const QString expected = home + QStringLiteral("/.cache/corvane-locks");
    QCOMPARE(FolderLock::lockFolder(), expected);
    struct stat info;
    // lstat does not follow links, so a link at the expected path would not pass as a directory.
    QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    // Compares only the permission bits, which must be exactly 0700.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));

    // Every save takes the lock: three in a row all get it.
    const QString projects = folder(QStringLiteral("projects"));
    for (int i = 0; i < 3; ++i)
        QVERIFY_THROWS_NO_EXCEPTION(FolderLock(projects, shortWait));
    // The lock files stay in the fallback folder after their locks are released.
    QVERIFY(!QDir(expected).isEmpty());
    QDir(QDir::currentPath() + QStringLiteral("/relative-runtime")).removeRecursively();
}

void TestFolderLock::lockFolder_thatOthersCouldReach_isRefusedNamingIt_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("anotherUsers");
    // Each mode except the last grants group or others at least one bit. The last is private but
    // is handed to another user.
    QTest::newRow("group can enter") << 0710 << false;
    QTest::newRow("group can read") << 0740 << false;
    QTest::newRow("group can write") << 0720 << false;
    QTest::newRow("others can enter") << 0701 << false;
    QTest::newRow("others can write") << 0702 << false;
    QTest::newRow("open to all") << 0777 << false;
    QTest::newRow("another user's, private") << 0700 << true;
}

void TestFolderLock::lockFolder_thatOthersCouldReach_isRefusedNamingIt()
{
    QFETCH(int, mode);
    QFETCH(bool, anotherUsers);
    if (anotherUsers && !otherUser())
        CORVANE_SKIP_WITHOUT("only root can make a folder owned by another user");
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString locks = runtime.filePath(QStringLiteral("corvane-locks"));
    QVERIFY(::mkdir(QFile::encodeName(locks).constData(), 0700) == 0);
    // chmod after mkdir sets exactly the row's mode, whatever the umask.
    QVERIFY(::chmod(QFile::encodeName(locks).constData(), mode_t(mode)) == 0);
    if (anotherUsers)
        QVERIFY(::chown(QFile::encodeName(locks).constData(), *otherUser(), *otherUser()) == 0);

    const QString projects = folder(QStringLiteral("projects"));
    try {
        const FolderLock lock(projects, shortWait);
        QFAIL("a lock folder others can reach was used");
    } catch (const SystemError &error) {
        // Unlike the project messages, this one names the lock folder by its full path.
        QCOMPARE(error.message(), QStringLiteral("Corvane can’t keep its lock files in “%1”: the folder belongs to "
                                                 "another user or others can open it. Remove it and try again.")
                                      .arg(locks));
    }
    // Refusing the folder must leave nothing inside it.
    QVERIFY(QDir(locks).isEmpty());
}

void TestFolderLock::lock_ofVanishedFolder_namesIt()
{
    const QString gone = folder(QStringLiteral("Vanished Projects"));
    // Created and then removed, so the path is known to have existed and to be gone now.
    QVERIFY(QDir(gone).removeRecursively());
    try {
        const FolderLock lock(gone, shortWait);
        QFAIL("a missing folder was locked");
    } catch (const SystemError &error) {
        QCOMPARE(error.message(), QStringLiteral("The folder “Vanished Projects” can’t be found. It may have been "
                                                 "moved, renamed or deleted."));
    }
}

// Starts the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
