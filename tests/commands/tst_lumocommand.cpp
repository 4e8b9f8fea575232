/*
 * Checks the command catalogue for LumoCommand, row by row and as a whole. catalogue_data lists
 * every command's expected raw name, title, group, glyph, search keywords and native shortcut text
 * in catalogue order, and catalogue matches each row to the entry at the same index of
 * allLumoCommands. The remaining slots check that order, the raw-name round trip and exact
 * matching, the inspector's two titles, the ellipsis rule, the destructive set and the
 * PlatformWords strings. Platform-dependent expectations are chosen at compile time with
 * Q_OS_MACOS.
 */
#include "commands/LumoCommand.h"
#include "platform/PlatformWords.h"

#include <QTest>

using namespace corvane;

class LumoCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogue_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("nativeText");

#ifdef Q_OS_MACOS
        // The expected title of showInFinder differs per platform, and the last slot checks that
        // it matches PlatformWords::showInFinder().
        const QString showInFinder = QStringLiteral("Show in Finder");
#else
        const QString showInFinder = QStringLiteral("Show in File Manager");
#endif
        // Rows take their index from the order they are added, so they must follow allLumoCommands
        // exactly; inserting one out of place shifts every later index and fails all of them.
        int position = 0;
        // Each row is named by its raw value so a failure names the command; the post-increment
        // gives the first row index 0.
        const auto row = [&position](const char *raw, const QString &title, const char *group, const char *glyph,
                                     const char *keywords, const char *nativeText) {
            QTest::newRow(raw) << position++ << QString::fromUtf8(raw) << title << QString::fromUtf8(group)
                               << QString::fromUtf8(glyph) << QString::fromUtf8(keywords)
                               << QString::fromUtf8(nativeText);
        };
        // In catalogue order.
        row("newTask", QStringLiteral("New Task…"), "Tasks", "⌘N", "add create", "Ctrl+N");
        row("editTask", QStringLiteral("Edit Task…"), "Tasks", "⌘E", "rename title notes", "Ctrl+E");
        row("toggleCompletion", QStringLiteral("Toggle Completion"), "Tasks", "⌘↩", "task complete done reopen check",
            "Ctrl+Return");
        // An empty keywords string means the command has no extra search words beyond its title.
        row("deleteTask", QStringLiteral("Delete Task…"), "Tasks", "⌘⌫", "", "Ctrl+Backspace");
        row("focusTask", QStringLiteral("Focus on Task"), "Tasks", "⌥⌘F", "isolate chain prerequisites dependents only",
            "Ctrl+Alt+F");
        row("moveUp", QStringLiteral("Move Task Up"), "Tasks", "⌥↑", "", "Alt+Up");
        row("moveDown", QStringLiteral("Move Task Down"), "Tasks", "⌥↓", "", "Alt+Down");
        row("newProject", QStringLiteral("New Project…"), "Projects", "⇧⌘N", "add create", "Ctrl+Shift+N");
        row("openProject", QStringLiteral("Open Project…"), "Projects", "⌘O", "", "Ctrl+O");
        row("renameProject", QStringLiteral("Rename Project…"), "Projects", "⇧⌘R", "", "Ctrl+Shift+R");
        row("showInFinder", showInFinder, "Projects", "⇧⌘F", "project file reveal location", "Ctrl+Shift+F");
        row("refreshFolder", QStringLiteral("Refresh Folder"), "Projects", "⌘R", "reload projects", "Ctrl+R");
        row("importJSON", QStringLiteral("Import Project from JSON…"), "Projects", "⇧⌘I", "", "Ctrl+Shift+I");
        row("exportJSON", QStringLiteral("Export Project as JSON…"), "Projects", "⇧⌘E", "", "Ctrl+Shift+E");
        // An empty glyph and native text mean the command has no shortcut, and catalogue then
        // requires shortcut() to be empty.
        row("sampleProject", QStringLiteral("Create Sample Project"), "Projects", "", "", "");
        row("trashProject", QStringLiteral("Move Project to Trash…"), "Projects", "", "delete remove", "");
        row("list", QStringLiteral("List"), "View", "⌘1", "", "Ctrl+1");
        row("map", QStringLiteral("Map"), "View", "⌘2", "", "Ctrl+2");
        row("board", QStringLiteral("Board"), "View", "⌘3", "kanban", "Ctrl+3");
        row("impactOrder", QStringLiteral("List by Impact"), "View", "", "order sort rank holds up blocking next", "");
        row("inspector", QStringLiteral("Show Inspector"), "View", "⌥⌘I", "", "Ctrl+Alt+I");
        row("allTasks", QStringLiteral("Show All Tasks"), "Filters", "⌥⌘0", "clear reset filter", "Ctrl+Alt+0");
        row("ready", QStringLiteral("Show Ready Tasks"), "Filters", "⌥⌘1", "", "Ctrl+Alt+1");
        row("blocked", QStringLiteral("Show Blocked Tasks"), "Filters", "⌥⌘2", "", "Ctrl+Alt+2");
        // The digits do not follow catalogue order: inProgress takes 4 and done takes 3.
        row("inProgress", QStringLiteral("Show In Progress Tasks"), "Filters", "⌥⌘4", "", "Ctrl+Alt+4");
        row("done", QStringLiteral("Show Done Tasks"), "Filters", "⌥⌘3", "completed", "Ctrl+Alt+3");
        row("arrange", QStringLiteral("Arrange Map"), "Map Layout", "⌥⌘A", "", "Ctrl+Alt+A");
        row("horizontal", QStringLiteral("Arrange Left to Right"), "Map Layout", "", "horizontal map layout", "");
        row("vertical", QStringLiteral("Arrange Top to Bottom"), "Map Layout", "", "vertical map layout", "");
        row("longestChain", QStringLiteral("Show Longest Chain"), "Map Layout", "",
            "highlight path critical unfinished", "");
        row("settings", QStringLiteral("Settings…"), "Corvane", "⌘,", "preferences files folder location", "Ctrl+,");
        row("palette", QStringLiteral("Command Palette…"), "Corvane", "⇧⌘P", "", "Ctrl+Shift+P");
    }

    void catalogue()
    {
        QFETCH(int, position);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(QString, group);
        QFETCH(QString, glyph);
        QFETCH(QString, keywords);
        QFETCH(QString, nativeText);

        // The row index selects the command, so each row tests the command at that position.
        const LumoCommand command = allLumoCommands[std::size_t(position)];
        QCOMPARE(rawValue(command), raw);
        // The reverse lookup must return the same command, not merely some command.
        QCOMPARE(lumoCommandFromRawValue(raw), command);
        // The false argument asks for the title used while the inspector is hidden, which only
        // matters for inspector.
        QCOMPARE(corvane::title(command, false), title);
        QCOMPARE(corvane::group(command), group);
        QCOMPARE(corvane::glyph(command), glyph);
        QCOMPARE(corvane::keywords(command), keywords);
        // A command has a key sequence exactly when it has a glyph, so the two cannot drift apart.
        QCOMPARE(corvane::shortcut(command).has_value(), !glyph.isEmpty());
#ifdef Q_OS_MACOS
        // On macOS the displayed shortcut is the glyph itself.
        QCOMPARE(shortcutText(command), glyph);
#else
        // Elsewhere the hand-written text must equal both shortcutText and the key sequence's own
        // native rendering.
        QCOMPARE(shortcutText(command), nativeText);
        if (const auto sequence = corvane::shortcut(command))
            QCOMPARE(sequence->toString(QKeySequence::NativeText), nativeText);
#endif
    }

    void allCommands_followTheDeclarationOrderOnce()
    {
        // The count must also match the number of rows in catalogue_data.
        QCOMPARE(int(allLumoCommands.size()), 32);
        // Each enumerator's integer value equals its index, so casting a command to int gives its
        // position in the array.
        for (int index = 0; index < lumoCommandCount; ++index)
            QCOMPARE(int(allLumoCommands[std::size_t(index)]), index);
        QCOMPARE(allLumoCommands.front(), LumoCommand::newTask);
        QCOMPARE(allLumoCommands.back(), LumoCommand::palette);
    }

    void rawValue_roundTripsForEveryCommand()
    {
        for (LumoCommand command : allLumoCommands)
            QCOMPARE(lumoCommandFromRawValue(rawValue(command)), command);
    }

    // Each near miss must fail: matching is case-sensitive, does no trimming, accepts no prefix or
    // longer word, and ignores titles.
    void unknownRawValue_namesNoCommand_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << QStringLiteral("NewTask");
        QTest::newRow("lower case") << QStringLiteral("newtask");
        QTest::newRow("leading space") << QStringLiteral(" newTask");
        QTest::newRow("trailing space") << QStringLiteral("newTask ");
        QTest::newRow("title") << QStringLiteral("New Task…");
        QTest::newRow("prefix") << QStringLiteral("new");
        QTest::newRow("longer") << QStringLiteral("palettes");
    }

    void unknownRawValue_namesNoCommand()
    {
        QFETCH(QString, raw);
        QCOMPARE(lumoCommandFromRawValue(raw), std::nullopt);
    }

    void inspectorTitle_followsTheVisibleFlag()
    {
        QCOMPARE(title(LumoCommand::inspector, false), QStringLiteral("Show Inspector"));
        QCOMPARE(title(LumoCommand::inspector, true), QStringLiteral("Hide Inspector"));
        // Only inspector depends on the visibility flag; every other title is the same for both
        // values.
        for (LumoCommand command : allLumoCommands) {
            if (command != LumoCommand::inspector)
                QCOMPARE(title(command, true), title(command, false));
        }
    }

    void titlesThatOpenADialog_endInOneEllipsisCharacter()
    {
        // Three full stops are rejected in every title; the raw value labels the failing command.
        for (LumoCommand command : allLumoCommands)
            QVERIFY2(!title(command, false).contains(QStringLiteral("...")), qPrintable(rawValue(command)));
        // settings stands in for the dialog-opening commands and must end in U+2026.
        QCOMPARE(title(LumoCommand::settings, false).back(), QChar(0x2026));
    }

    // Commands are collected in catalogue order, so the comparison also requires deleteTask to
    // come before trashProject.
    void destructive_onlyTaskDeletionAndTrash()
    {
        QList<LumoCommand> destructive;
        for (LumoCommand command : allLumoCommands) {
            if (isDestructive(command))
                destructive.append(command);
        }
        QCOMPARE(destructive, (QList<LumoCommand>{LumoCommand::deleteTask, LumoCommand::trashProject}));
    }

    void platformWords_nameThisPlatformsThings()
    {
#ifdef Q_OS_MACOS
        QCOMPARE(PlatformWords::showInFinder(), QStringLiteral("Show in Finder"));
        QCOMPARE(PlatformWords::onMyMac(), QStringLiteral("On My Mac"));
        // The "%2" in the name must come back unchanged inside the quotes, so the name is not
        // treated as a further placeholder.
        QCOMPARE(PlatformWords::fileNameWillStay(QStringLiteral("Plan %2")),
                 QStringLiteral("The file name in Finder will stay “Plan %2”."));
#else
        QCOMPARE(PlatformWords::showInFinder(), QStringLiteral("Show in File Manager"));
        QCOMPARE(PlatformWords::onMyMac(), QStringLiteral("On This Computer"));
        QCOMPARE(PlatformWords::fileNameWillStay(QStringLiteral("Plan %2")),
                 QStringLiteral("The file name on disk will stay “Plan %2”."));
#endif
        // The command's title comes from the same platform wording as PlatformWords.
        QCOMPARE(title(LumoCommand::showInFinder, false), PlatformWords::showInFinder());
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(LumoCommandTest)
#include "tst_lumocommand.moc"
