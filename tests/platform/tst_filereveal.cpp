/*
 * Tests FileReveal's two jobs: adding a local file to the desktop's recently-used list, an XBEL
 * file, and showing a file in the file manager over D-Bus, with opening its folder as the
 * fallback. init gives each test a fresh temporary home and points XDG_DATA_HOME into it, so the
 * default list path lies inside that home. The list tests read the result back with readList, a
 * small XBEL reader, and compare stamps, mime types and counts. The reveal tests share one private
 * dbus-daemon that privateBus starts on first use, with FakeFileManager recording ShowItems calls.
 * cleanupTestCase drops the named connections and stops the daemon.
 */
#include "platform/FileReveal.h"
#include "support/RunConditions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace corvane;

// The classes come before the XML samples: moc does not read raw strings that span lines.
// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Each ShowItems call appends its URI list, in the order the calls arrive.
    QList<QStringList> shown;

public slots:
    // Exported with ExportAllSlots under the FileManager1 interface; startupId is ignored.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

class TestFileReveal : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so no list or stamp carries over from one test to the next.
    void init();

    void addRecentDocument_toMissingList_createsPrivateList();
    void addRecentDocument_twice_countsOneEntryTwice();
    void addRecentDocument_ofListedFile_updatesItsEntry_data();
    void addRecentDocument_ofListedFile_updatesItsEntry();
    void addRecentDocument_toUnreadableList_leavesItAlone_data();
    void addRecentDocument_toUnreadableList_leavesItAlone();
    void addRecentDocument_ofNonLocalUrl_writesNothing();

    void revealFile_withoutSessionBus_opensFolder();
    void revealFile_withoutFileManager_opensFolder();
    void revealFile_withFileManager_showsFileInIt();

    void cleanupTestCase();

private:
    // XDG_DATA_HOME points at this home's .local/share, so this path is both the explicit target
    // and what the default path must resolve to.
    QString listPath() const { return m_home->filePath(QStringLiteral(".local/share/recently-used.xbel")); }
    // The name has non-ASCII letters, typographic quotes and spaces, so the written address has to
    // be percent-encoded.
    QUrl project() const { return QUrl::fromLocalFile(QStringLiteral("/home/ada/Küche “neu” 2.corvane")); }
    // A private session bus, or an empty address when the bus daemon is missing.
    QString privateBus();

    // Held by pointer so that init can replace it with a fresh directory for each test.
    std::unique_ptr<QTemporaryDir> m_home;
    QProcess m_busDaemon;
    QString m_busAddress;
};

namespace {

// The expected stamps are these instants written in UTC with three-digit milliseconds and a Z
// suffix. The second instant's zero milliseconds still appear as three zeros.
const QDateTime firstVisit = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0, 125), Qt::UTC);
const QDateTime secondVisit = QDateTime(QDate(2024, 3, 2), QTime(17, 5, 12, 0), Qt::UTC);
constexpr QLatin1StringView firstStamp("2024-03-01T09:30:00.125Z");
constexpr QLatin1StringView secondStamp("2024-03-02T17:05:12.000Z");

// One bookmark:application element. count is 0 when the attribute is missing or not a number,
// because toInt returns 0 on failure.
struct RecentApplication {
    QString exec;
    QString modified;
    int count = 0;
};

// One bookmark: its three stamps, its mime type, and its applications keyed by name.
struct RecentEntry {
    QString added;
    QString modified;
    QString visited;
    QString mimeType;
    QMap<QString, RecentApplication> applications;
};

// The list as a desktop reads it: entries by address.
QMap<QString, RecentEntry> readList(const QString &path)
{
    // A list that cannot be opened, or that has an XML error anywhere, yields an empty map. The
    // unreadable-list tests depend on that difference only through the file's bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, RecentEntry> entries;
    QXmlStreamReader xml(&file);
    const QLatin1StringView bookmarkNamespace("http://www.freedesktop.org/standards/desktop-bookmarks");
    const QLatin1StringView mimeNamespace("http://www.freedesktop.org/standards/shared-mime-info");
    RecentEntry *entry = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        // Only unprefixed bookmark elements start an entry. mime-type and application elements
        // attach to the most recent entry, and any that come before the first bookmark are
        // skipped.
        if (xml.name() == QLatin1StringView("bookmark") && xml.namespaceUri().isEmpty()) {
            // A repeated href reuses the same map entry: its stamps are overwritten and its
            // applications are merged.
            entry = &entries[attributes.value(QLatin1StringView("href")).toString()];
            entry->added = attributes.value(QLatin1StringView("added")).toString();
            entry->modified = attributes.value(QLatin1StringView("modified")).toString();
            entry->visited = attributes.value(QLatin1StringView("visited")).toString();
        } else if (entry && xml.namespaceUri() == mimeNamespace && xml.name() == QLatin1StringView("mime-type")) {
            entry->mimeType = attributes.value(QLatin1StringView("type")).toString();
        } else if (entry && xml.namespaceUri() == bookmarkNamespace && xml.name() == QLatin1StringView("application")) {
            entry->applications[attributes.value(QLatin1StringView("name")).toString()] = {
                attributes.value(QLatin1StringView("exec")).toString(),
                attributes.value(QLatin1StringView("modified")).toString(),
                attributes.value(QLatin1StringView("count")).toInt()};
        }
    }
    if (xml.hasError())
        qWarning() << "unreadable list:" << xml.errorString();
    return xml.hasError() ? QMap<QString, RecentEntry>() : entries;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so a shorter sample never keeps the tail of an earlier file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A list as GTK writes it, with another program's file and the Corvane project in three shapes.
QByteArray listWithEntry(const QByteArray &projectEntry)
{
    // The header and another program's entry come first, then the given project bytes, then the
    // closing tag. An empty argument gives a list holding only the other program's file. The
    // escaped ampersand in the group is checked later, to show untouched content survives a
    // rewrite.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/ada/Notes.txt" added="2023-01-01T08:00:00.000000Z" modified="2023-01-02T08:00:00.000000Z" visited="2023-01-02T08:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups>
          <bookmark:group>Office &amp; Notes</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Text Editor" exec="&apos;gnome-text-editor %u&apos;" modified="2023-01-02T08:00:00.000000Z" count="4"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
)") + projectEntry +
           QByteArray("</xbel>\n");
}

} // namespace

void TestFileReveal::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral(".local/share"))));
}

void TestFileReveal::addRecentDocument_toMissingList_createsPrivateList()
{
    // The list folder does not exist yet in the fresh home, so addRecentDocument has to create the
    // folders as well as the file.
    QCOMPARE(FileReveal::recentDocumentsPath(), listPath());
    QVERIFY(FileReveal::addRecentDocument(project()));

    const auto entries = readList(listPath());
    // The only key is the percent-encoded file URL of project().
    QCOMPARE(entries.keys(),
             QStringList{QStringLiteral("file:///home/ada/K%C3%BCche%20%E2%80%9Cneu%E2%80%9D%202.corvane")});
    const RecentEntry entry = entries.first();
    QVERIFY(!entry.added.isEmpty());
    // A new entry has all three stamps equal.
    QCOMPARE(entry.modified, entry.added);
    QCOMPARE(entry.visited, entry.added);
    QCOMPARE(entry.mimeType, QStringLiteral("application/x-corvane"));
    QCOMPARE(entry.applications.keys(), QStringList{QStringLiteral("Corvane")});
    QCOMPARE(entry.applications.first().exec, QStringLiteral("'corvane %u'"));
    QCOMPARE(entry.applications.first().count, 1);
    // Qt reports the User bits for the running process's own access, so they are masked out. The
    // Owner bits that remain must be read and write only, with no group or other access.
    const QFileDevice::Permissions forThisProcess =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFile::permissions(listPath()) & ~forThisProcess, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestFileReveal::addRecentDocument_twice_countsOneEntryTwice()
{
    // The second call must move the modified and visited stamps and the application's stamp, and
    // raise its count from 1 to 2. The added stamp keeps the first visit.
    QVERIFY(FileReveal::addRecentDocument(project(), listPath(), firstVisit));
    QVERIFY(FileReveal::addRecentDocument(project(), listPath(), secondVisit));

    const auto entries = readList(listPath());
    QCOMPARE(entries.size(), 1);
    const RecentEntry entry = entries.first();
    QCOMPARE(entry.added, firstStamp);
    QCOMPARE(entry.modified, secondStamp);
    QCOMPARE(entry.visited, secondStamp);
    QCOMPARE(entry.applications.value(QStringLiteral("Corvane")).count, 2);
    QCOMPARE(entry.applications.value(QStringLiteral("Corvane")).modified, secondStamp);
}

void TestFileReveal::addRecentDocument_ofListedFile_updatesItsEntry_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("applications");

    // The stamps here have no fractional seconds. The added stamp must come back exactly as
    // written, as checked after the update.
    const QByteArray start =
        R"(  <bookmark href="file:///home/ada/Kitchen.corvane" added="2023-05-05T10:00:00Z" modified="2023-05-05T10:00:00Z" visited="2023-05-05T10:00:00Z">
)";
    // An existing Corvane application goes from count 2 to 3. Otherwise a Corvane application with
    // count 1 is added beside any other; QMap keys are sorted, so Corvane comes before Text
    // Editor.
    QTest::newRow("opened with Corvane before") << start + R"(    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/x-corvane"/>
        <bookmark:applications>
          <bookmark:application name="Corvane" exec="&apos;corvane %u&apos;" modified="2023-05-05T10:00:00Z" count="2"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
)" << 3 << QStringList{QStringLiteral("Corvane")};
    QTest::newRow("opened with another program") << start + R"(    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/json"/>
        <bookmark:applications>
          <bookmark:application name="Text Editor" exec="&apos;gnome-text-editor %u&apos;" modified="2023-05-05T10:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
)" << 1 << QStringList{QStringLiteral("Corvane"), QStringLiteral("Text Editor")};
    // Metadata owned by someone else must survive the update. Its note is searched for in the raw
    // bytes at the end of the test.
    QTest::newRow("metadata of another owner only") << start + R"(    <info>
      <metadata owner="http://example.org"><note>kept</note></metadata>
    </info>
  </bookmark>
)" << 1 << QStringList{QStringLiteral("Corvane")};
    // An entry with no info at all must gain metadata holding a Corvane application with count 1.
    QTest::newRow("bare entry") << start + "  </bookmark>\n" << 1 << QStringList{QStringLiteral("Corvane")};
}

void TestFileReveal::addRecentDocument_ofListedFile_updatesItsEntry()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, count);
    QFETCH(QStringList, applications);
    // Creates the list folder, which a fresh home lacks.
    QVERIFY(QDir().mkpath(QFileInfo(listPath()).path()));
    writeBytes(listPath(), listWithEntry(entry));
    const auto before = readList(listPath());
    // Two entries confirm the sample parses before the call.
    QCOMPARE(before.size(), 2);

    // The "/./" must be cleaned away so that the URL matches the listed entry. Otherwise a third
    // key would appear and the key comparison below would fail.
    QVERIFY(FileReveal::addRecentDocument(QUrl::fromLocalFile(QStringLiteral("/home/ada/./Kitchen.corvane")),
                                          listPath(), secondVisit));

    const auto after = readList(listPath());
    QCOMPARE(after.keys(), before.keys());
    // The other program's entry must keep its stamp, mime type, count and quoted exec unchanged.
    const QString other = QStringLiteral("file:///home/ada/Notes.txt");
    QCOMPARE(after[other].modified, before[other].modified);
    QCOMPARE(after[other].mimeType, QStringLiteral("text/plain"));
    QCOMPARE(after[other].applications.value(QStringLiteral("Text Editor")).count, 4);
    QCOMPARE(after[other].applications.value(QStringLiteral("Text Editor")).exec,
             QStringLiteral("'gnome-text-editor %u'"));
    QVERIFY(readBytes(listPath()).contains("<bookmark:group>Office &amp; Notes</bookmark:group>"));

    const RecentEntry updated = after[QStringLiteral("file:///home/ada/Kitchen.corvane")];
    QCOMPARE(updated.added, QStringLiteral("2023-05-05T10:00:00Z"));
    QCOMPARE(updated.modified, secondStamp);
    QCOMPARE(updated.visited, secondStamp);
    QCOMPARE(updated.applications.keys(), applications);
    QCOMPARE(updated.applications.value(QStringLiteral("Corvane")).count, count);
    QCOMPARE(updated.applications.value(QStringLiteral("Corvane")).exec, QStringLiteral("'corvane %u'"));
    if (entry.contains("example.org"))
        QVERIFY(readBytes(listPath()).contains("<note>kept</note>"));
}

void TestFileReveal::addRecentDocument_toUnreadableList_leavesItAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("recently used: Kitchen.corvane\n");
    // The first 300 bytes end partway through the document, so the XML stops early.
    QTest::newRow("cut short") << listWithEntry({}).left(300);
    // Well-formed XML whose root is not xbel must also be refused.
    QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>\n");
}

void TestFileReveal::addRecentDocument_toUnreadableList_leavesItAlone()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(QDir().mkpath(QFileInfo(listPath()).path()));
    writeBytes(listPath(), bytes);

    // The call must fail, and the file's bytes must be left exactly as they were.
    QVERIFY(!FileReveal::addRecentDocument(project(), listPath(), firstVisit));
    QCOMPARE(readBytes(listPath()), bytes);
}

void TestFileReveal::addRecentDocument_ofNonLocalUrl_writesNothing()
{
    // A non-local URL returns false before anything is written; the list file must not even be
    // created.
    QVERIFY(!FileReveal::addRecentDocument(QUrl(QStringLiteral("https://example.com/Kitchen.corvane")), listPath(),
                                           firstVisit));
    QVERIFY(!QFileInfo::exists(listPath()));
}

QString TestFileReveal::privateBus()
{
    // Once an address has been read, later calls return it and do not start another daemon.
    if (!m_busAddress.isEmpty())
        return m_busAddress;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return {};
    // No service folders, so nothing is started on demand: a missing name is missing at once.
    const QString config = m_home->filePath(QStringLiteral("bus.conf"));
    writeBytes(config, QByteArray(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"));
    // Same daemon flags as PrivateSessionBus: it stays in the foreground and prints its address on
    // stdout.
    m_busDaemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
    if (!m_busDaemon.waitForStarted(5000))
        return {};
    // Waits for a full address line, giving up after a 5 s wait with no new output.
    while (!m_busDaemon.canReadLine() && m_busDaemon.waitForReadyRead(5000)) {
    }
    m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    return m_busAddress;
}

void TestFileReveal::revealFile_withoutSessionBus_opensFolder()
{
    const QDBusConnection noBus(QStringLiteral("no bus"));
    QVERIFY(!noBus.isConnected());
    QList<QUrl> opened;
    // With no connection the fallback runs before revealFile returns, which is why the result is
    // compared at once, without QTRY. The folder opened is the file's parent.
    FileReveal::revealFile(project(), noBus, [&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/ada"))});
}

void TestFileReveal::revealFile_withoutFileManager_opensFolder()
{
    const QString address = privateBus();
    if (address.isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    // No one owns the FileManager1 name on this bus, so the call fails and the parent folder is
    // opened instead. The failure arrives as a reply, hence QTRY.
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("without file manager"));
    QVERIFY(bus.isConnected());

    QList<QUrl> opened;
    FileReveal::revealFile(project(), bus, [&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/ada"))});
}

void TestFileReveal::revealFile_withFileManager_showsFileInIt()
{
    const QString address = privateBus();
    if (address.isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not available");
    // The manager registers on its own connection and the reveal uses another, so the call passes
    // through the daemon.
    QDBusConnection managerBus = QDBusConnection::connectToBus(address, QStringLiteral("file manager"));
    FakeFileManager manager;
    QVERIFY(managerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(managerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("with file manager"));

    QList<QUrl> opened;
    // The "/../ada/" must be cleaned: the URI sent is the encoded plain path, exactly as in the
    // list tests.
    FileReveal::revealFile(QUrl::fromLocalFile(QStringLiteral("/home/ada/../ada/Küche “neu” 2.corvane")), bus,
                           [&](const QUrl &url) {
                               opened.append(url);
                               return true;
                           });
    QTRY_COMPARE(manager.shown.size(), 1);
    QCOMPARE(manager.shown.first(),
             QStringList{QStringLiteral("file:///home/ada/K%C3%BCche%20%E2%80%9Cneu%E2%80%9D%202.corvane")});
    // A call made after the reveal is answered after it: once its answer is in, the reveal's answer
    // has been handled too, and the folder must not have been opened as a fallback.
    QDBusPendingCallWatcher later(bus.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    QVERIFY(answered.wait(10000));
    QVERIFY(opened.isEmpty());
    // Gives the name up, so the shared bus has no file manager after this test.
    managerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

void TestFileReveal::cleanupTestCase()
{
    // These are the connection names the reveal tests used.
    for (const QString &name :
         {QStringLiteral("without file manager"), QStringLiteral("file manager"), QStringLiteral("with file manager")})
        QDBusConnection::disconnectFromBus(name);
    if (m_busDaemon.state() != QProcess::NotRunning) {
        m_busDaemon.terminate();
        // A daemon still running after 5 s is killed.
        if (!m_busDaemon.waitForFinished(5000))
            m_busDaemon.kill();
    }
}

// The QCoreApplication event loop delivers the D-Bus replies that QTRY_COMPARE and the signal spy
// wait for.
QTEST_GUILESS_MAIN(TestFileReveal)
#include "tst_filereveal.moc"
