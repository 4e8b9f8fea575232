/*
 * Covers how `FolderPreferences` reads and writes the library location, the custom folder's path
 * and bookmark, and the selected project in sandbox settings. It also covers when the cloud drive
 * location exists and how library locations convert to and from their raw values.
 */
#include "platform/FolderBookmark.h"
#include "support/Sandbox.h"

using namespace corvane;
using namespace corvane::testing;

class LibraryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noKeys_meansLocalDocumentsCorvane()
    {
        Sandbox sandbox;
        const FolderPreferences preferences = sandbox.preferences();
        QCOMPARE(preferences.location(), LibraryLocation::local);
        QCOMPARE(preferences.folder(), std::optional<QUrl>(QUrl::fromLocalFile(sandbox.documentsFolder())));
    }

    // Only the exact strings map to a location. Other casing, unknown text or a number falls back
    // to local.
    void location_readsOnlyExactRawValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<LibraryLocation>("expected");
        QTest::newRow("local") << QVariant(QStringLiteral("local")) << LibraryLocation::local;
        QTest::newRow("iCloud") << QVariant(QStringLiteral("iCloud")) << LibraryLocation::iCloud;
        QTest::newRow("custom") << QVariant(QStringLiteral("custom")) << LibraryLocation::custom;
        QTest::newRow("capitals") << QVariant(QStringLiteral("CUSTOM")) << LibraryLocation::local;
        QTest::newRow("unrelated") << QVariant(QStringLiteral("cloud")) << LibraryLocation::local;
        QTest::newRow("number") << QVariant(3) << LibraryLocation::local;
    }

    void location_readsOnlyExactRawValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(LibraryLocation, expected);
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, stored);
        QCOMPARE(sandbox.preferences().location(), expected);
    }

    void customPathWithoutBookmark_mustBeAbsolute()
    {
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        sandbox.settings->setValue(FolderPreferences::customPathKey, QStringLiteral("relative/folder"));
        // A relative path without a bookmark gives no folder. An absolute one is accepted even
        // though nothing exists there.
        QVERIFY(!sandbox.preferences().folder());
        sandbox.settings->setValue(FolderPreferences::customPathKey, QStringLiteral("/some/folder"));
        QCOMPARE(sandbox.preferences().folder(),
                 std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/some/folder"))));
    }

    void brokenBookmark_ignoresThePathBesideIt()
    {
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        // The path key names the existing sandbox root, yet the unreadable bookmark alone decides
        // that there is no folder.
        sandbox.settings->setValue(FolderPreferences::customBookmarkKey, QByteArray("junk"));
        sandbox.settings->setValue(FolderPreferences::customPathKey, sandbox.path());
        QVERIFY(!sandbox.preferences().folder());
    }

    void renamedCustomFolder_isFoundAndTheBookmarkRefreshed()
    {
        Sandbox sandbox;
        const QString original = sandbox.path(QStringLiteral("Plans"));
        const QString renamed = sandbox.path(QStringLiteral("Plans 2027"));
        QDir().mkpath(original);
        FolderPreferences preferences = sandbox.preferences();
        // Writes the location, the bookmark and the path, since all three are read back below.
        preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(original));
        const QByteArray firstBookmark = sandbox.settings->value(FolderPreferences::customBookmarkKey).toByteArray();
        QCOMPARE(preferences.folder(), std::optional<QUrl>(QUrl::fromLocalFile(original)));

        QVERIFY(QDir().rename(original, renamed));
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("iCloud"));
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        // Reading the folder resolves the bookmark to the renamed folder and writes back both the
        // new path and a fresh bookmark, which then resolves without being stale.
        QCOMPARE(preferences.folder(), std::optional<QUrl>(QUrl::fromLocalFile(renamed)));
        QCOMPARE(sandbox.settings->value(FolderPreferences::customPathKey).toString(), renamed);
        QVERIFY(sandbox.settings->value(FolderPreferences::customBookmarkKey).toByteArray() != firstBookmark);
        const auto resolved =
            FolderBookmark::resolve(sandbox.settings->value(FolderPreferences::customBookmarkKey).toByteArray());
        QVERIFY(resolved && !resolved->stale);

        // Gone for good: nothing.
        QVERIFY(QDir(renamed).removeRecursively());
        // Once the folder is gone, neither the bookmark nor the path yields a folder.
        QVERIFY(!preferences.folder());
    }

    void rememberCustom_failsForAMissingFolderAndWritesNothing()
    {
        Sandbox sandbox;
        FolderPreferences preferences = sandbox.preferences();
        QVERIFY_THROWS_EXCEPTION(
            FileError,
            preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(sandbox.path(QStringLiteral("none")))));
        // The missing folder throws before any key is written, so the settings stay completely
        // empty.
        QVERIFY(sandbox.settings->allKeys().isEmpty());
    }

    void switchingToLocal_keepsTheCustomKeys()
    {
        Sandbox sandbox;
        FolderPreferences preferences = sandbox.preferences();
        preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(sandbox.path()));
        // Switching to local changes only the location; the custom bookmark and path stay for a
        // later switch back.
        preferences.remember(LibraryLocation::local, QUrl::fromLocalFile(sandbox.documentsFolder()));
        QCOMPARE(preferences.location(), LibraryLocation::local);
        QVERIFY(sandbox.settings->contains(FolderPreferences::customBookmarkKey));
        QVERIFY(sandbox.settings->contains(FolderPreferences::customPathKey));
    }

    void iCloud_needsTheCloudDriveFolder()
    {
        Sandbox sandbox;
        // The cloud drive folder is looked up under the sandbox home, so it is absent until
        // created. The library folder is then its Corvane subfolder.
        QVERIFY(!cloudAvailable());
        QVERIFY(!folder(LibraryLocation::iCloud));
        QVERIFY(QDir().mkpath(sandbox.path(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"))));
        QVERIFY(cloudAvailable());
        QCOMPARE(folder(LibraryLocation::iCloud), std::optional<QUrl>(QUrl::fromLocalFile(sandbox.path(QStringLiteral(
                                                      "Library/Mobile Documents/com~apple~CloudDocs/Corvane")))));
    }

    void selection_noneRemovesTheKey()
    {
        Sandbox sandbox;
        FolderPreferences preferences = sandbox.preferences();
        const QUuid id = QUuid::createUuid();
        preferences.setSelection(id);
        // Stored as the uppercase UUID without braces.
        QCOMPARE(sandbox.settings->value(FolderPreferences::selectedProjectKey).toString(),
                 id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(preferences.selection(), std::optional<QUuid>(id));
        preferences.setSelection(std::nullopt);
        QVERIFY(!sandbox.settings->contains(FolderPreferences::selectedProjectKey));
    }

    void rawValues_roundTrip()
    {
        // Every location must survive the round trip through its raw value.
        for (LibraryLocation location : allLibraryLocations)
            QCOMPARE(libraryLocationFromRawValue(rawValue(location)), std::optional<LibraryLocation>(location));
        // Conversion is case-sensitive, so the capitalised "Local" is rejected.
        QVERIFY(!libraryLocationFromRawValue(u"Local"));
    }
};

QTEST_GUILESS_MAIN(LibraryTest)
#include "tst_library.moc"
