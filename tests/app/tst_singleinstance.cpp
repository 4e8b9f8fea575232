/*
 * Exercises SingleInstance, where one process holds a local socket under a key and later launches
 * forward file lists to it instead of starting. Tests make a primary with tryBecomePrimary, then
 * forward from a second thread, a helper process or a raw QLocalSocket, and watch for
 * filesRequested. A request is a four-byte magic, a big-endian 32-bit length and a payload; the
 * malformed cases expect a single 0 byte back. Sockets go under a private XDG_RUNTIME_DIR set once
 * in initTestCase, and each test takes a fresh key so primaries never meet.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// A second instance started in this process; it blocks while forwarding, so it gets a thread.
bool forwardFromAnotherThread(const QString &key, const QStringList &files)
{
    // launch::async forces a real thread; a deferred task would run on this thread and block the
    // event loop the primary needs to answer.
    std::future<bool> forwarded = std::async(std::launch::async, [key, files] {
        SingleInstance second(key);
        // Success needs both: tryBecomePrimary must fail because the key is taken, and forward
        // must succeed within 10 s.
        return !second.tryBecomePrimary() && second.forward(files, 10000);
    });
    // Polling with a zero wait inside qWaitFor keeps this thread's event loop running, so the
    // primary can accept and reply.
    if (!QTest::qWaitFor([&] { return forwarded.wait_for(0ms) == std::future_status::ready; }, 15000))
        return false;
    return forwarded.get();
}

// What a crashed instance leaves behind: a socket file nobody listens on.
void leaveStaleSocket(const QString &path)
{
    // Binding without listen() creates the socket file but no server, the state a crashed primary
    // leaves.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for a terminating zero, which the zero-initialised address supplies, so
    // the name must be strictly shorter.
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), name.size());
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(descriptor >= 0);
    QCOMPARE(bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    // Closing without unlinking leaves the file on disk.
    close(descriptor);
}

// Builds raw bytes by hand so tests can send a wrong magic or a length that disagrees with the
// payload.
QByteArray request(QByteArrayView magic, quint32 length, QByteArrayView payload)
{
    QByteArray bytes(magic.data(), magic.size());
    // The length goes in big-endian order, e.g. 5 is sent as bytes 00 00 00 05.
    const quint32 bigEndian = qToBigEndian(length);
    bytes.append(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian);
    bytes.append(payload);
    return bytes;
}

QByteArray request(QByteArrayView payload)
{
    // Correct magic and a length matching the payload, so only the payload's content can be wrong.
    return request("CVN1", quint32(payload.size()), payload);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void secondInstance_inThisProcess_forwardsToPrimary_data();
    void secondInstance_inThisProcess_forwardsToPrimary();
    void secondInstance_inAnotherProcess_forwardsAbsolutePaths();
    void secondInstance_isAnsweredBeforeTheFilesAreOpened();
    void staleSocket_ofCrashedInstance_isReplaced();
    void server_isReachableByThisUserOnly();
    void malformedRequest_isRefusedAndPrimaryKeepsServing_data();
    void malformedRequest_isRefusedAndPrimaryKeepsServing();
    void forward_withoutPrimary_fails();
    void encodeRequest_refusesWhatPrimaryWouldRefuse_data();
    void encodeRequest_refusesWhatPrimaryWouldRefuse();
    void filesFromArguments_givesAbsolutePaths_data();
    void filesFromArguments_givesAbsolutePaths();

private:
    // Every test its own instance name, so a test never talks to an earlier test's primary.
    QString freshKey() { return QStringLiteral("corvane-test-%1").arg(++m_keys); }

    // Holds the runtime folder for the whole run; it is removed when the test object is destroyed.
    QTemporaryDir m_runtime;
    // Pre-incremented by freshKey, so the first key ends in 1.
    int m_keys = 0;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The sockets go to the runtime folder; a private one keeps the tests off the real session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::secondInstance_inThisProcess_forwardsToPrimary_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("two files") << QStringList{QStringLiteral("/home/ada/Kitchen.corvane"),
                                              QStringLiteral("/home/ada/Garden.corvane")};
    // An empty list still arrives as one request with no files.
    QTest::newRow("no file: come forward") << QStringList{};
    // Newlines, quotes and non-Latin text in names must come through unchanged.
    QTest::newRow("any characters a name may hold")
        << QStringList{QStringLiteral("/home/ada/Küche “neu”\nPlan 2.corvane"), QStringLiteral("/tmp/日本.corvane")};
}

void TestSingleInstance::secondInstance_inThisProcess_forwardsToPrimary()
{
    QFETCH(QStringList, files);
    const QString key = freshKey();
    SingleInstance primary(key);
    QVERIFY(primary.tryBecomePrimary());
    QVERIFY(primary.isListening());
    QSignalSpy requested(&primary, &SingleInstance::filesRequested);

    QVERIFY(forwardFromAnotherThread(key, files));

    // QTRY_COMPARE spins the event loop until the signal arrives.
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toStringList(), files);
}

void TestSingleInstance::secondInstance_inAnotherProcess_forwardsAbsolutePaths()
{
    const QString key = freshKey();
    SingleInstance primary(key);
    QVERIFY(primary.tryBecomePrimary());
    QSignalSpy requested(&primary, &SingleInstance::filesRequested);
    QTemporaryDir workingDirectory;
    QVERIFY(workingDirectory.isValid());

    QProcess second;
    second.setWorkingDirectory(workingDirectory.path());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // The helper gets a relative name and a file URL; the primary must receive absolute local
    // paths for both.
    second.start(QStringLiteral(CORVANE_FORWARD_HELPER),
                 {key, QStringLiteral("Plan.corvane"), QStringLiteral("file:///srv/Shared%20Plans/Roof.corvane")});
    // The primary answers from the event loop, so wait by spinning it.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE(requested.count(), 1);
    // Both sides are made canonical, since the temporary folder may sit behind a symlink.
    const QString here = QFileInfo(workingDirectory.path()).canonicalFilePath();
    const QStringList received = requested.at(0).at(0).toStringList();
    QCOMPARE(received.size(), 2);
    QCOMPARE(QFileInfo(received.at(0)).dir().canonicalPath(), here);
    QCOMPARE(QFileInfo(received.at(0)).fileName(), QStringLiteral("Plan.corvane"));
    // The URL's percent escape is decoded into a space.
    QCOMPARE(received.at(1), QStringLiteral("/srv/Shared Plans/Roof.corvane"));
}

void TestSingleInstance::secondInstance_isAnsweredBeforeTheFilesAreOpened()
{
    const QString key = freshKey();
    SingleInstance primary(key);
    QVERIFY(primary.tryBecomePrimary());
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    bool opened = false;
    // Opening hundreds of files keeps the event loop busy for long; the launcher, which waits a few
    // seconds for its answer, must have it by then. Here the opening lasts until the launcher ends.
    connect(&primary, &SingleInstance::filesRequested, this, [&] {
        second.waitForFinished(20000);
        opened = true;
    });
    second.start(QStringLiteral(CORVANE_FORWARD_HELPER), {key, QStringLiteral("/srv/Plans/Roof.corvane")});
    // The 30 s limit exceeds the slot's 20 s wait.
    QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
    QCOMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

void TestSingleInstance::staleSocket_ofCrashedInstance_isReplaced()
{
    const QString key = freshKey();
    SingleInstance primary(key);
    // The stale file is made at the exact path the primary will use.
    leaveStaleSocket(primary.serverName());
    QVERIFY(QFileInfo::exists(primary.serverName()));

    // Finding nobody listening, tryBecomePrimary must take over the path rather than treat the key
    // as taken.
    QVERIFY(primary.tryBecomePrimary());
    QVERIFY(primary.isListening());

    QSignalSpy requested(&primary, &SingleInstance::filesRequested);
    QVERIFY(forwardFromAnotherThread(key, {QStringLiteral("/home/ada/Kitchen.corvane")}));
    QTRY_COMPARE(requested.count(), 1);
}

void TestSingleInstance::server_isReachableByThisUserOnly()
{
    SingleInstance primary(freshKey());
    QVERIFY(primary.tryBecomePrimary());
    struct stat status {};
    QCOMPARE(lstat(QFile::encodeName(primary.serverName()).constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    // Mask 077 covers group and other permission bits; all must be clear, and the owner must be
    // this user.
    QCOMPARE(status.st_mode & 077, 0u);
    QCOMPARE(status.st_uid, getuid());
}

void TestSingleInstance::malformedRequest_isRefusedAndPrimaryKeepsServing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered"); // false: the request never completes, the sender hangs up

    QTest::newRow("text") << QByteArray("open /home/ada/Kitchen.corvane\n") << true;
    QTest::newRow("another protocol") << request("CVN2", 5, "/a/b") << true;
    // Announces far more than allowed yet sends two bytes, so the refusal must come from the
    // header alone.
    QTest::newRow("longer than allowed") << request("CVN1", 0x7fffffff, "/a") << true;
    QTest::newRow("not UTF-8") << request("/home/\xff\xfe.corvane") << true;
    QTest::newRow("relative path") << request("Kitchen.corvane") << true;
    QTest::newRow("empty path between two") << request(QByteArray("/a.corvane\0\0/b.corvane", 22)) << true;
    QTest::newRow("byte order mark before path") << request("\xef\xbb\xbf/a.corvane") << true;
    // Announces 100 bytes but sends fewer; no answer is expected, and the sender hangs up.
    QTest::newRow("shorter than announced") << request("CVN1", 100, "/a.corvane") << false;
    // Only the magic and one byte of the length arrive.
    QTest::newRow("header cut short") << QByteArray("CVN1\0", 5) << false;
}

void TestSingleInstance::malformedRequest_isRefusedAndPrimaryKeepsServing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    const QString key = freshKey();
    SingleInstance primary(key);
    QVERIFY(primary.tryBecomePrimary());
    QSignalSpy requested(&primary, &SingleInstance::filesRequested);

    QLocalSocket sender;
    sender.connectToServer(primary.serverName());
    QVERIFY(sender.waitForConnected(5000));
    sender.write(bytes);
    QVERIFY(sender.waitForBytesWritten(5000));
    if (answered) {
        // Either a byte arrives or the primary closes; the read must then yield the 0 refusal.
        QTRY_VERIFY(sender.bytesAvailable() > 0 || sender.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(sender.read(1), QByteArray("0"));
    }
    // abort() drops the connection at once, ending the cases that never got an answer.
    sender.abort();

    // Two good requests after it must both arrive, and be all that arrives: the primary serves
    // its connections in order, so a refused request that still got through would come first.
    const QStringList first{QStringLiteral("/home/ada/Kitchen.corvane")};
    const QStringList second{QStringLiteral("/home/ada/Garden.corvane")};
    QVERIFY(forwardFromAnotherThread(key, first));
    QVERIFY(forwardFromAnotherThread(key, second));
    QTRY_COMPARE(requested.count(), 2);
    QCOMPARE(requested.at(0).at(0).toStringList(), first);
    QCOMPARE(requested.at(1).at(0).toStringList(), second);
}

void TestSingleInstance::forward_withoutPrimary_fails()
{
    SingleInstance alone(freshKey());
    // With no server under the key, forward must fail within its one-second timeout.
    QVERIFY(!alone.forward({QStringLiteral("/home/ada/Kitchen.corvane")}, 1000));
}

void TestSingleInstance::encodeRequest_refusesWhatPrimaryWouldRefuse_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("relative path") << QStringList{QStringLiteral("/a.corvane"), QStringLiteral("b.corvane")};
    QTest::newRow("empty path") << QStringList{QString()};
    // A slash plus maxPayloadBytes characters is at least one byte over the limit.
    QTest::newRow("longer than allowed") << QStringList{QStringLiteral("/") +
                                                        QString(SingleInstance::maxPayloadBytes, u'a')};
}

void TestSingleInstance::encodeRequest_refusesWhatPrimaryWouldRefuse()
{
    QFETCH(QStringList, files);
    // Each case yields an empty encoding, and forward returns false.
    QVERIFY(SingleInstance::encodeRequest(files).isEmpty());
    SingleInstance second(freshKey());
    QVERIFY(!second.forward(files, 1000));
}

void TestSingleInstance::filesFromArguments_givesAbsolutePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    // Relative names resolve against the directory given as the second argument.
    QTest::newRow("relative name") << QStringList{QStringLiteral("Plan.corvane")}
                                   << QStringList{QStringLiteral("/home/ada/Plan.corvane")};
    // Dot segments are resolved: .. climbs one level and . is dropped.
    QTest::newRow("dots resolved") << QStringList{QStringLiteral("../bob/./Plan.corvane")}
                                   << QStringList{QStringLiteral("/home/bob/Plan.corvane")};
    QTest::newRow("absolute kept") << QStringList{QStringLiteral("/srv/Plan.corvane")}
                                   << QStringList{QStringLiteral("/srv/Plan.corvane")};
    QTest::newRow("file URL") << QStringList{QStringLiteral("file:///srv/My%20Plan.corvane")}
                              << QStringList{QStringLiteral("/srv/My Plan.corvane")};
    // The -- separator, a non-file URL and an empty argument are dropped, leaving only the
    // relative name.
    QTest::newRow("web address and separator skipped")
        << QStringList{QStringLiteral("--"), QStringLiteral("https://example.com/a.corvane"), QString(),
                       QStringLiteral("a.corvane")}
        << QStringList{QStringLiteral("/home/ada/a.corvane")};
}

void TestSingleInstance::filesFromArguments_givesAbsolutePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    // The base directory is passed in, so results never depend on the test's working directory.
    QCOMPARE(SingleInstance::filesFromArguments(arguments, QStringLiteral("/home/ada")), files);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
