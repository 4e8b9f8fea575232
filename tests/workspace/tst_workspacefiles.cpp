#include "support/Sandbox.h"

#include <QTest>

using namespace corvane;
using namespace corvane::testing;

// How the workspace recognises its own files without keeping their bytes.
class TestWorkspaceFiles : public QObject {
    Q_OBJECT

private slots:
    void fingerprint_followsEveryLoadAndSave();
    void fileRewrittenInOtherBytes_stillSavesWhenItHoldsTheSameProject_data();
    void fileRewrittenInOtherBytes_stillSavesWhenItHoldsTheSameProject();
};

void TestWorkspaceFiles::fingerprint_followsEveryLoadAndSave()
{
    Sandbox sandbox;
    const QUrl url = writeProject(sandbox.documentsFolder(), makeProject(QStringLiteral("Plan")));
    Workspace store(sandbox.preferences());
    QCOMPARE(store.library().projects.size(), 1);
    const QUuid id = store.library().projects.first().id;
    // Only the size and a digest stay in memory; they match the file as read.
    QVERIFY(store.fileFingerprint(id) == FileFingerprint::of(readBytes(url.toLocalFile())));
    QCOMPARE(store.fileFingerprint(id).size, readBytes(url.toLocalFile()).size());

    store.toggle(1);
    QVERIFY(!store.error());
    QVERIFY(store.fileFingerprint(id) == FileFingerprint::of(readBytes(url.toLocalFile())));

    store.createProject(QStringLiteral("Second"), Graph());
    const QUuid second = store.library().selected.value();
    QVERIFY(store.fileFingerprint(second) == FileFingerprint::of(readBytes(store.fileURL(second).toLocalFile())));
}

void TestWorkspaceFiles::fileRewrittenInOtherBytes_stillSavesWhenItHoldsTheSameProject_data()
{
    QTest::addColumn<bool>("sameProject");
    QTest::addColumn<bool>("saved");
    QTest::newRow("same project, other bytes") << true << true;
    QTest::newRow("other project, same size") << false << false;
}

void TestWorkspaceFiles::fileRewrittenInOtherBytes_stillSavesWhenItHoldsTheSameProject()
{
    QFETCH(bool, sameProject);
    QFETCH(bool, saved);
    Sandbox sandbox;
    const Project project = makeProject(QStringLiteral("Plan"));
    const QUrl url = writeProject(sandbox.documentsFolder(), project);
    Workspace store(sandbox.preferences());
    const QByteArray original = readBytes(url.toLocalFile());
    if (sameProject) {
        // Another tool rewrote it with other whitespace: the digest differs, the project does not.
        writeBytes(url.toLocalFile(), original.trimmed() + "\n\n");
    } else {
        // The same length, one title letter changed: the size alone would not tell.
        QByteArray changed = original;
        changed.replace("Task 1", "Task X");
        QCOMPARE(changed.size(), original.size());
        writeBytes(url.toLocalFile(), changed);
    }
    store.toggle(1);
    QCOMPARE(!store.error().has_value(), saved);
    QCOMPARE(ProjectFiles::decode(readBytes(url.toLocalFile())).graph.task(1)->done, saved);
}

QTEST_GUILESS_MAIN(TestWorkspaceFiles)
#include "tst_workspacefiles.moc"
