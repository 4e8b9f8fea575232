/*
 * Exercises `Workspace::changeFolder` from a sandboxed default folder. The callback's answer
 * (cancel, keep or move) decides the result, and each test then checks the workspace's folder and
 * location, the stored settings, the undo stack and the files on disk. Further cases cover when
 * the callback is skipped, when the target is unavailable, and when the workspace changes during
 * the question.
 */
#include "support/Sandbox.h"

using namespace corvane;
using namespace corvane::testing;

class FolderChangeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancel_changesNothing()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const QString target = sandbox.path(QStringLiteral("New"));
        QDir().mkpath(target);
        // Captured beforehand, so the later comparison shows that cancel wrote nothing, even if
        // the key was never set.
        const QVariant location = sandbox.settings->value(FolderPreferences::locationKey);
        int asked = 0;
        const QStringList result =
            workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target), [&](const QUrl &folder) {
                ++asked;
                // `QCOMPARE` returns from its enclosing function on failure. The inner lambda
                // keeps that return out of the callback, which must return a `FolderChange`.
                [&] { QCOMPARE(folder, QUrl::fromLocalFile(target)); }();
                return FolderChange::cancel;
            });
        QCOMPARE(asked, 1);
        QVERIFY(result.isEmpty());
        // The workspace starts on the default local folder, Documents/Corvane in the sandbox.
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(sandbox.documentsFolder()));
        QCOMPARE(workspace.location(), LibraryLocation::local);
        QCOMPARE(sandbox.settings->value(FolderPreferences::locationKey), location);
        QVERIFY(!sandbox.settings->contains(FolderPreferences::customPathKey));
        QVERIFY(!sandbox.settings->contains(FolderPreferences::customBookmarkKey));
    }

    void keep_switchesAndLeavesTheFilesBehind()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        // An edit that puts a command on the undo stack; the count of 0 later shows that switching
        // folders cleared it.
        workspace.toggle(3);
        const QString oldFile = workspace.fileURL().toLocalFile();
        const QString target = sandbox.path(QStringLiteral("New"));
        QDir().mkpath(target);
        const QStringList result = workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target),
                                                          [](const QUrl &) { return FolderChange::keep; });
        QVERIFY(result.isEmpty());
        QCOMPARE(workspace.location(), LibraryLocation::custom);
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(target));
        QVERIFY(workspace.library().projects.isEmpty());
        // With keep, the old file stays where it was and the new, empty folder gives an empty
        // library.
        QVERIFY(QFile::exists(oldFile));
        QCOMPARE(stack.count(), 0);
        QCOMPARE(sandbox.settings->value(FolderPreferences::customPathKey).toString(), target);
    }

    void sameFolderThroughALink_asksNothing()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const QString link = sandbox.path(QStringLiteral("Link"));
        // The link resolves to the current folder, so `changeFolder` must see the same folder and
        // not ask. The catch accepts the reload failing afterwards.
        QVERIFY(QFile::link(sandbox.documentsFolder(), link));
        bool asked = false;
        // The scan refuses a link as the folder itself, so the reload fails after the decision.
        try {
            workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(link), [&](const QUrl &) {
                asked = true;
                return FolderChange::move;
            });
        } catch (const UserError &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Choose a folder instead of a file or symbolic link."));
        }
        QVERIFY(!asked);
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(sandbox.documentsFolder()));
    }

    void noProjects_asksNothing()
    {
        Sandbox sandbox;
        // The current folder exists but holds no projects, so there is nothing to move and the
        // switch happens without asking.
        QDir().mkpath(sandbox.documentsFolder());
        Workspace workspace(sandbox.preferences());
        const QString target = sandbox.path(QStringLiteral("New"));
        QDir().mkpath(target);
        bool asked = false;
        workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target), [&](const QUrl &) {
            asked = true;
            return FolderChange::move;
        });
        QVERIFY(!asked);
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(target));
    }

    void unavailableLocation_throws()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const Library before = workspace.library();
        for (auto location : {LibraryLocation::iCloud, LibraryLocation::custom}) {
            try {
                // With no URL, iCloud has no cloud drive folder in the sandbox and custom has no
                // path, so both must throw `unavailable` and leave the library unchanged.
                workspace.changeFolder(location, std::nullopt, [](const QUrl &) { return FolderChange::move; });
                QFAIL("should throw");
            } catch (const LibraryError &failure) {
                QCOMPARE(failure.kind(), LibraryError::Kind::unavailable);
            }
        }
        QCOMPARE(workspace.library(), before);
    }

    void workspaceChangedDuringTheQuestion_throws()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const QString target = sandbox.path(QStringLiteral("New"));
        QDir().mkpath(target);
        try {
            workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target), [&](const QUrl &) {
                // Edits the workspace while the question is open. `changeFolder` must notice and
                // throw instead of switching.
                workspace.toggle(3);
                return FolderChange::move;
            });
            QFAIL("should throw");
        } catch (const LibraryError &failure) {
            QCOMPARE(failure.message(),
                     QStringLiteral("The open projects changed while you were choosing a folder. Please try again."));
        }
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(sandbox.documentsFolder()));
    }

    void move_reportsWhatStaysBehind()
    {
        Sandbox sandbox;
        const QString old = sandbox.documentsFolder();
        const Project a = makeProject(QStringLiteral("A"));
        const Project b = makeProject(QStringLiteral("B"));
        const Project c = makeProject(QStringLiteral("C"));
        const Project d = makeProject(QStringLiteral("D"));
        writeProject(old, a);
        writeProject(old, b);
        writeProject(old, c);
        writeProject(old, d);
        // An unreadable file in the old folder, which must be reported and left behind.
        writeBytes(old + QStringLiteral("/Broken.corvane"), "nonsense");

        const QString target = sandbox.path(QStringLiteral("New"));
        // B is already there (same id, another file name); C's file name is taken by another project.
        Project bThere = b;
        bThere.name = QStringLiteral("B elsewhere");
        // The same id under another name, so the target already holds B.
        writeProject(target, bThere);
        const Project squatter = makeProject(QStringLiteral("C"));
        writeProject(target, squatter);

        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        workspace.toggle(1);
        QVERIFY(stack.count() > 0);
        const QStringList result = workspace.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target),
                                                          [](const QUrl &) { return FolderChange::move; });
        // Each entry names a file left behind and why: invalid content, an id already in the
        // target, or a file name already taken there.
        QCOMPARE(result, (QStringList{
                             QStringLiteral("“Broken.corvane” — The file does not contain a valid Corvane project."),
                             QStringLiteral("“B.corvane” — A project with this ID already exists."),
                             QStringLiteral("“C.corvane” — A file with this name already exists."),
                         }));
        QStringList names;
        for (const Project &p : workspace.library().projects)
            names.append(p.name);
        // The library now holds the moved A and D plus the target's own "B elsewhere" and squatter
        // C.
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B elsewhere"), QStringLiteral("C"),
                                     QStringLiteral("D")}));
        // Index 2 is the "C" in the list above. Its id shows it is the squatter from the target,
        // not the C left in the old folder.
        QCOMPARE(workspace.library().projects[2].id, squatter.id);
        QVERIFY(QFile::exists(old + QStringLiteral("/B.corvane")));
        QVERIFY(QFile::exists(old + QStringLiteral("/C.corvane")));
        QVERIFY(!QFile::exists(old + QStringLiteral("/A.corvane")));
        QVERIFY(QFile::exists(target + QStringLiteral("/A.corvane")));
        QVERIFY(QFile::exists(target + QStringLiteral("/D.corvane")));
        // A successful move also clears the undo history built up by the earlier toggle.
        QCOMPARE(stack.count(), 0);
        QCOMPARE(workspace.fileURL(a.id), QUrl::fromLocalFile(target + QStringLiteral("/A.corvane")));

        // A moved project can be edited at once (its bytes came along).
        workspace.selectProject(a.id);
        // An edit to a moved project must succeed with no error, which shows the workspace carried
        // the project's file state across.
        workspace.toggle(2);
        QVERIFY(!workspace.error());
    }
};

QTEST_GUILESS_MAIN(FolderChangeTest)
#include "tst_folderchange.moc"
