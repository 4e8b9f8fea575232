#include "platform/FileSystem.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <optional>
#include <sys/file.h>
#include <tuple>
#include <unistd.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

constexpr auto shortWait = 100ms;

// Whether another holder could take the folder's lock right now.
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

private:
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir m_root;
};

void TestFolderLock::secondHolder_waitsThenFailsWithMessage()
{
    const QString dir = folder(QStringLiteral("Projects"));
    std::optional<FolderLock> held(std::in_place, dir);
    // On its own thread, so that a wait without a deadline fails here in seconds instead of
    // hanging until the test's own time runs out.
    auto second = std::async(std::launch::async, [&] {
        try {
            const FolderLock lock(dir, shortWait);
            return QStringLiteral("<locked>");
        } catch (const SystemError &error) {
            return error.message();
        }
    });
    if (second.wait_for(10s) != std::future_status::ready) {
        held.reset();
        second.wait();
        QFAIL("the wait for a held folder did not end at its deadline");
    }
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
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(a, b, shortWait));
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(b, a, shortWait));
    QVERIFY(isFree(a));
    other.reset();
    const FolderLock pair(a, b, shortWait);
}

void TestFolderLock::lock_ofLinkToFolder_isRefused()
{
    const QString dir = folder(QStringLiteral("real"));
    const QString link = m_root.filePath(QStringLiteral("alias"));
    QVERIFY(::symlink(QFile::encodeName(dir).constData(), QFile::encodeName(link).constData()) == 0);
    QVERIFY_THROWS_EXCEPTION(SystemError, FolderLock(link, shortWait));
}

void TestFolderLock::lock_isNotBlockedByAnyoneWhoCanReadTheFolder()
{
    const QString dir = folder(QStringLiteral("shared"));
    QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther);
    // What any other local user who can read the folder could do to it.
    const int other = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(other >= 0);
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
    if (std::tie(b.device, b.inode) < std::tie(a.device, a.inode))
        std::swap(lower, higher);

    std::optional<FolderLock> other(std::in_place, lower);
    // Named higher first: the pair must still wait for the lower one before taking the higher.
    auto pair = std::async(std::launch::async, [&] {
        try {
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
    QVERIFY(!pair.get()); // the lower one stayed taken
    other.reset();
    const FolderLock both(higher, lower, shortWait);
    QVERIFY(!isFree(lower));
    QVERIFY(!isFree(higher));
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
