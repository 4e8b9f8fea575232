#include "platform/FileSystem.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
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
    const FolderLock held(dir);
    try {
        const FolderLock second(dir, shortWait);
        QFAIL("the folder is already locked");
    } catch (const SystemError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("The folder “Projects” is in use by another program. Try again in a moment."));
    }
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

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
