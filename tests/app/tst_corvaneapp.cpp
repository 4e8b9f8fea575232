/*
 * Checks three behaviours of the application object: opening hundreds of files from one folder in
 * a single call, opening a file whose name isn't valid UTF-8, and whether the Help menu offers
 * "Check for Updates…". Each test builds its own Sandbox and a CorvaneApp over the sandbox
 * settings, then drives the app the way a second launch would. OpenCounter watches one file
 * through inotify, so the first test can put a bound on how often the app reads that file.
 * FakeUpdates implements UpdateService with a fixed availability and counts how often a check is
 * requested.
 */
#include "app/CorvaneApp.h"
#include "app/window/ContentView.h"
#include "support/Sandbox.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Counts how often a file is opened, through the kernel's own notifications.
class OpenCounter {
public:
    // The descriptor is non-blocking, so take() can drain the queue without waiting. A failed init
    // leaves m_fd negative, which isValid() reports and every other member respects.
    explicit OpenCounter(const QString &file) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The result of adding the watch is not checked. If the watch fails, no events arrive and
        // take() returns 0.
        if (m_fd >= 0)
            // Closes too: the kernel merges an event into an identical one still unread.
            ::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // The opens since the last call; -1 when the kernel dropped notifications (too many).
    int take()
    {
        int opens = 0;
        // The buffer is aligned for inotify_event so that the first cast is aligned. The kernel
        // pads each name so that header plus len keeps each following event aligned too.
        alignas(inotify_event) char buffer[64 * 1024];
        // Reads repeat until read() returns 0 or -1. Because the descriptor is non-blocking, the
        // EAGAIN case ends the loop once the queue is empty.
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // An overflow makes the whole count unreliable, so the opens counted so far are
                // dropped and -1 is returned.
                if (event->mask & IN_Q_OVERFLOW)
                    return -1;
                if (event->mask & IN_OPEN)
                    ++opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
};

// QVERIFY and QCOMPARE return only from this helper. A failed write is recorded, but the calling
// test goes on.
void writeDocument(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestCorvaneApp : public QObject {
    Q_OBJECT

private slots:
    void openFiles_manyOfOneFolder_loadsTheFolderOnceAndReportsTheBadOnes();
    void openFiles_nameThatWasNotUtf8_isReportedForWhatItIs();
    void helpMenu_offersTheUpdateServiceItWasGiven_data();
    void helpMenu_offersTheUpdateServiceItWasGiven();
};

void TestCorvaneApp::openFiles_manyOfOneFolder_loadsTheFolderOnceAndReportsTheBadOnes()
{
    Sandbox sandbox;
    const QString folder = sandbox.path(QStringLiteral("Shared"));
    QVERIFY(QDir().mkpath(folder));
    QStringList files;
    QList<Project> projects;
    // The names get three zero-padded digits (p-000 … p-299), so they sort in index order. Index
    // 150 gets bytes that are not a project. That leaves 299 projects, and the last file, p-299,
    // is expected to become current.
    for (int i = 0; i < 300; ++i) {
        const QString path = folder + QStringLiteral("/p-%1.corvane").arg(i, 3, 10, QLatin1Char('0'));
        const Project project = makeProject(QStringLiteral("Plan %1").arg(i));
        writeDocument(path, i == 150 ? QByteArray("not a project") : ProjectFiles::encode(project));
        files.append(path);
        projects.append(project);
    }
    CorvaneApp app(sandbox.settings.get());
    // The watch starts after the files are written and the app is built, so only opens caused by
    // openFiles are counted.
    OpenCounter opens(files.first());
    QVERIFY(opens.isValid());

    // As a second launch hands them over: all at once.
    app.openFiles(files);
    const int firstFileOpens = opens.take();
    // One or two opens of the first file means the folder was loaded once. Loading it again for
    // each of the 300 files would open it far more often. An overflow returns -1 and also fails
    // here.
    QVERIFY2(firstFileOpens >= 1 && firstFileOpens <= 2, qPrintable(QString::number(firstFileOpens)));
    QCOMPARE(app.store().folder(), QUrl::fromLocalFile(folder));
    QCOMPARE(app.store().library().projects.size(), 299);
    QCOMPARE(app.store().library().current()->id, projects.last().id);
    // The single bad file leaves exactly one error, the one for invalid content.
    QCOMPARE(app.store().error(), std::optional<QString>(QStringLiteral("The file does not contain a valid Corvane "
                                                                        "project.")));
}

void TestCorvaneApp::openFiles_nameThatWasNotUtf8_isReportedForWhatItIs()
{
    Sandbox sandbox;
    const QString folder = sandbox.path(QStringLiteral("Old"));
    QVERIFY(QDir().mkpath(folder));
    // "café" in Latin-1; a second launch receives the name as text, with a replacement character.
    const QByteArray rawName = QFile::encodeName(folder) + "/caf\xE9.corvane";
    // The raw byte is not valid UTF-8, so decoding puts U+FFFD into the name. The next check makes
    // sure the test rests on that.
    const QString received = QFile::decodeName(rawName);
    QVERIFY(received.contains(QChar::ReplacementCharacter));
    {
        // The file is created through the raw byte name, because the decoded QString no longer
        // holds the original byte.
        FILE *raw = std::fopen(rawName.constData(), "wb");
        QVERIFY(raw);
        const QByteArray bytes = ProjectFiles::encode(makeProject(QStringLiteral("Café")));
        QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), raw), size_t(bytes.size()));
        std::fclose(raw);
    }
    CorvaneApp app(sandbox.settings.get());
    app.openFiles({received});
    // The message quotes the name as received, replacement character included.
    QCOMPARE(app.store().error(),
             std::optional<QString>(QStringLiteral("“caf\uFFFD.corvane” can’t be opened because its name isn’t valid "
                                                   "UTF-8 text. Rename the file and try again.")));
}

namespace {

class FakeUpdates final : public UpdateService {
public:
    explicit FakeUpdates(bool available) : m_available(available) {}
    bool isAvailable() const override { return m_available; }
    void start() override {}
    void checkForUpdates() override { ++checks; }
    int checks = 0;

private:
    bool m_available;
};

// Searches every QAction child of the window and returns the first whose text matches exactly, or
// nullptr if none does.
QAction *findAction(const QWidget &window, const QString &text)
{
    const QList<QAction *> actions = window.findChildren<QAction *>();
    const auto found = std::find_if(actions.cbegin(), actions.cend(), [&](QAction *a) { return a->text() == text; });
    return found == actions.cend() ? nullptr : *found;
}

} // namespace

void TestCorvaneApp::helpMenu_offersTheUpdateServiceItWasGiven_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("available");
    // Three cases: no service at all, a service that reports itself unavailable, and one that is
    // available.
    QTest::newRow("none") << false << false;
    QTest::newRow("package manager") << true << false;
    QTest::newRow("framework") << true << true;
}

void TestCorvaneApp::helpMenu_offersTheUpdateServiceItWasGiven()
{
    QFETCH(bool, given);
    QFETCH(bool, available);
    Sandbox sandbox;
    FakeUpdates updates(available);
    CorvaneApp app(sandbox.settings.get(), given ? &updates : nullptr);
    QAction *check = findAction(app.window(), QStringLiteral("Check for Updates…"));
    // The menu item exists only when a service was given and it is available. Without it there is
    // nothing to trigger.
    QCOMPARE(check != nullptr, given && available);
    if (!check)
        return;
    check->trigger();
    // One trigger must lead to exactly one checkForUpdates() call.
    QCOMPARE(updates.checks, 1);
}

QTEST_MAIN(TestCorvaneApp)
#include "tst_corvaneapp.moc"
