// A second process for the file tests: it rewrites, updates or locks like another program or
// another running instance would.
//
//   file_agent rewrite <file> <title>        rewrites the file behind our back (no lock)
//   file_agent update <file> <title> <go>    reads the file, waits for <go> to exist, then updates
//   file_agent hold <folder>                 holds the folder's lock until stdin closes
//   file_agent save-loop <file>              saves the other version of the project, forever
//   file_agent outside-saves <file> <count>  saves like another program (write and rename, no
//                                            lock) <count> times, titling the first task
//                                            "outside <n>", and counts saves of its own that
//                                            someone overwrote without having seen them

#include "AgentProjects.h"
#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <chrono>
#include <cstdio>

using namespace corvane;

namespace {

void say(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QByteArray readAll(const QString &path)
{
    return FileSystem::readRegularFile(path).value();
}

int rewrite(const QString &path, const QString &title)
{
    Project project = ProjectFiles::decode(readAll(path));
    project.graph.tasks[0].title = title;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    file.write(ProjectFiles::encode(project));
    return 0;
}

int update(const QString &path, const QString &title, const QString &go)
{
    const QByteArray bytes = readAll(path);
    const Project expected = ProjectFiles::decode(bytes);
    Project changed = expected;
    changed.graph.tasks[0].title = title;
    say(QStringLiteral("waiting"));
    while (!QFile::exists(go))
        QThread::usleep(200);
    try {
        ProjectFiles::update(changed, QUrl::fromLocalFile(path), expected, FileFingerprint::of(bytes));
        say(QStringLiteral("ok"));
        return 0;
    } catch (const UserError &error) {
        say(error.message());
        return 3;
    }
}

int hold(const QString &folder)
{
    const FolderLock lock(folder);
    say(QStringLiteral("locked"));
    while (std::getchar() != EOF) {
    }
    return 0;
}

int saveLoop(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    say(QStringLiteral("ready"));
    for (;;) {
        const QByteArray bytes = readAll(path);
        const Project current = ProjectFiles::decode(bytes);
        ProjectFiles::update(testing::otherProjectVersion(current), url, current, FileFingerprint::of(bytes));
        say(QStringLiteral("saved"));
    }
}

// The marker the first task's title carries ("outside 12", "ours 12"), read without decoding.
QByteArray marker(const QString &path)
{
    const QByteArray bytes = readAll(path);
    for (const QByteArray &word : {QByteArrayLiteral("\"outside "), QByteArrayLiteral("\"ours ")}) {
        const qsizetype at = bytes.indexOf(word);
        if (at >= 0)
            return bytes.mid(at + 1, bytes.indexOf('"', at + 1) - at - 1);
    }
    return {};
}

int outsideSaves(const QString &path, int count)
{
    using Clock = std::chrono::steady_clock;
    Project project = ProjectFiles::decode(readAll(path));
    say(QStringLiteral("ready"));
    int lost = 0;
    for (int n = 1; n <= count; ++n) {
        const QByteArray mine = "outside " + QByteArray::number(n);
        const QByteArray overMine = "ours " + QByteArray::number(n);
        project.graph.tasks[0].title = QString::fromLatin1(mine);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ProjectFiles::encode(project)) < 0 || !file.commit())
            return 2;
        // Watch for a while: the only other writer may replace this save with "ours <n>", a save
        // made over exactly this one; anything else that stays means this save was lost.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(25);
        while (Clock::now() < until) {
            QByteArray seen = marker(path);
            if (seen == mine)
                continue;
            if (seen != overMine) {
                // A swap that is being undone shows the other content for an instant.
                QThread::msleep(20);
                seen = marker(path);
                if (seen != mine && seen != overMine) {
                    ++lost;
                    say(QStringLiteral("lost %1 to %2").arg(QString::fromLatin1(mine), QString::fromLatin1(seen)));
                }
            }
            break;
        }
    }
    say(QStringLiteral("lost %1").arg(lost));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    try {
        if (mode == u"rewrite" && args.size() == 3)
            return rewrite(args[1], args[2]);
        if (mode == u"update" && args.size() == 4)
            return update(args[1], args[2], args[3]);
        if (mode == u"hold" && args.size() == 2)
            return hold(args[1]);
        if (mode == u"save-loop" && args.size() == 2)
            return saveLoop(args[1]);
        if (mode == u"outside-saves" && args.size() == 3)
            return outsideSaves(args[1], args[2].toInt());
    } catch (const UserError &error) {
        std::fputs(error.what(), stderr);
        return 2;
    }
    std::fputs("usage: file_agent rewrite|update|hold|save-loop|outside-saves ...\n", stderr);
    return 64;
}
