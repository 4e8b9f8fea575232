/*
 * Exercises the command palette's search helpers. CommandSearch::fold lowers case and strips
 * diacritics. rows ranks palette items against a typed query and falls back to groupedRows when
 * the query is blank. groupedRows lays items out under group headers, led by up to three recent
 * commands. recents and record read and update the recent list kept in QSettings under recentKey.
 * Palette items are built from the command catalogue as the window lists them, and settings live
 * in a temporary INI file that is first written as raw text and then reread through a copy.
 */
#include "commands/CommandSearch.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;

namespace {

// The search text is the group name, a space and the command's keywords, so a query can match a
// group such as Filters without naming any title. The final true marks the item enabled.
PaletteItem paletteItem(LumoCommand command, bool inspectorVisible = false)
{
    return {command,
            title(command, inspectorVisible),
            group(command),
            shortcutText(command),
            group(command) + u' ' + keywords(command),
            true};
}

// The palette's list as the window builds it: every command but the palette itself, In Progress only
// while that tracking is on.
QList<PaletteItem> paletteItems(bool progressEnabled = true)
{
    QList<PaletteItem> items;
    for (LumoCommand command : allLumoCommands) {
        // The palette never lists itself, and In Progress is left out while that tracking is off,
        // which leaves one fewer item.
        if (command == LumoCommand::palette || (command == LumoCommand::inProgress && !progressEnabled))
            continue;
        items.append(paletteItem(command));
    }
    return items;
}

// Headers as "# Title", items as their titles.
QStringList texts(const QList<PaletteRow> &rows)
{
    QStringList result;
    for (const PaletteRow &row : rows)
        result.append(row.isHeader() ? u"# " + row.headerTitle() : row.paletteItem().title);
    return result;
}

QStringList utf8List(std::initializer_list<const char *> strings)
{
    QStringList result;
    for (const char *text : strings)
        result.append(QString::fromUtf8(text));
    return result;
}

#ifdef Q_OS_MACOS
// The Finder row's title differs between macOS and other platforms, so expected lists use this
// value.
const QString showInFinderTitle = QStringLiteral("Show in Finder");
#else
const QString showInFinderTitle = QStringLiteral("Show in File Manager");
#endif

// Built once by an immediately called lambda. It is the full grouped layout with In Progress shown
// and no recent commands, with groups and items in catalogue order.
const QStringList groupedWithoutRecents = [] {
    QStringList rows =
        utf8List({"# Tasks", "New Task…", "Edit Task…", "Toggle Completion", "Delete Task…", "Focus on Task",
                  "Move Task Up", "Move Task Down", "# Projects", "New Project…", "Open Project…", "Rename Project…"});
    rows.append(showInFinderTitle);
    rows += utf8List({"Refresh Folder",
                      "Import Project from JSON…",
                      "Export Project as JSON…",
                      "Create Sample Project",
                      "Move Project to Trash…",
                      "# View",
                      "List",
                      "Map",
                      "Board",
                      "List by Impact",
                      "Show Inspector",
                      "# Filters",
                      "Show All Tasks",
                      "Show Ready Tasks",
                      "Show Blocked Tasks",
                      "Show In Progress Tasks",
                      "Show Done Tasks",
                      "# Map Layout",
                      "Arrange Map",
                      "Arrange Left to Right",
                      "Arrange Top to Bottom",
                      "Show Longest Chain",
                      "# Corvane",
                      "Settings…"});
    return rows;
}();

// Settings on a file of their own, written as another process would have left them.
class SettingsFile {
public:
    explicit SettingsFile(const QByteArray &contents = {})
    {
        QVERIFY(m_dir.isValid());
        // With no contents nothing is written, so the settings open on a file that does not exist
        // yet.
        if (!contents.isEmpty()) {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, before QSettings opens it, so the written
            // bytes are on disk when they are parsed.
            file.write(contents);
        }
        settings = std::make_unique<QSettings>(path(), QSettings::IniFormat);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // Qt keeps the parsed values of a file it has open, so a copy under a new name shows what a
    // new process reads back.
    std::unique_ptr<QSettings> reread()
    {
        // sync first writes pending values to the file, so the copy contains them.
        settings->sync();
        // The counter gives each copy a new name, because QFile::copy does not overwrite an
        // existing file.
        const QString copy = m_dir.filePath(QStringLiteral("reread-%1.ini").arg(++m_rereads));
        // On failure QVERIFY issues a bare return, which a function returning a pointer cannot
        // compile, so the check runs inside a void lambda.
        [&] { QVERIFY(QFile::copy(path(), copy)); }();
        return std::make_unique<QSettings>(copy, QSettings::IniFormat);
    }

    // Public so that tests can read and write through it directly.
    std::unique_ptr<QSettings> settings;

private:
    QTemporaryDir m_dir;
    int m_rereads = 0;
};

} // namespace

class CommandSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fold_ignoresCaseAndDiacritics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // Composed and decomposed accents fold alike: É, and E followed by a combining acute, both
        // become e.
        QTest::newRow("acute capital") << QStringLiteral("É") << QStringLiteral("e");
        QTest::newRow("decomposed acute") << QStringLiteral("E\u0301") << QStringLiteral("e");
        QTest::newRow("word") << QStringLiteral("Ëdït Tâsk") << QStringLiteral("edit task");
        QTest::newRow("cedilla and tilde") << QStringLiteral("Ça Ñ") << QStringLiteral("ca n");
        QTest::newRow("ring and umlaut") << QStringLiteral("Ångström Öl") << QStringLiteral("angstrom ol");
        QTest::newRow("dotted capital I") << QStringLiteral("İ") << QStringLiteral("i");
        // Greek letters are lowered and lose the tonos, so the folding is not limited to Latin
        // text.
        QTest::newRow("greek with tonos") << QStringLiteral("Ώρα") << QStringLiteral("ωρα");
        // Symbols without case or accents pass through unchanged; only the N is lowered.
        QTest::newRow("glyph and ellipsis") << QStringLiteral("⌘N …") << QStringLiteral("⌘n …");
        // Characters beyond the basic plane are handled as whole code points. The first character
        // stays as it is, while the second is replaced by its lower-case counterpart.
        QTest::newRow("outside the basic plane") << QStringLiteral("𝐀\U00010400") << QStringLiteral("𝐀\U00010428");
        QTest::newRow("empty") << QString() << QString();
    }

    void fold_ignoresCaseAndDiacritics()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(CommandSearch::fold(text), folded);
    }

    void search_ranksMatches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("progressEnabled");
        QTest::addColumn<QStringList>("titles");

        // Rank 1 (the title holds the word) in catalogue order, then rank 2 (group and keywords only).
        QTest::newRow("task") << QStringLiteral("task") << true
                              << utf8List({"New Task…", "Edit Task…", "Delete Task…", "Focus on Task", "Move Task Up",
                                           "Move Task Down", "Show All Tasks", "Show Ready Tasks", "Show Blocked Tasks",
                                           "Show In Progress Tasks", "Show Done Tasks", "Toggle Completion"});
        QTest::newRow("keyword only") << QStringLiteral("kanban") << true << utf8List({"Board"});
        QTest::newRow("group name") << QStringLiteral("filters") << true
                                    << utf8List({"Show All Tasks", "Show Ready Tasks", "Show Blocked Tasks",
                                                 "Show In Progress Tasks", "Show Done Tasks"});
        QTest::newRow("group name, In Progress hidden")
            << QStringLiteral("filters") << false
            << utf8List({"Show All Tasks", "Show Ready Tasks", "Show Blocked Tasks", "Show Done Tasks"});
        // For map, the title Map starts with the word and Arrange Map holds it as a later title
        // word. The remaining Map Layout items match only through their group.
        QTest::newRow("title prefix before title word before keyword")
            << QStringLiteral("map") << true
            << utf8List({"Map", "Arrange Map", "Arrange Left to Right", "Arrange Top to Bottom", "Show Longest Chain"});
        // The three Arrange titles start with ar and lead; Board and Show All Tasks match only at
        // a weaker rank.
        QTest::newRow("title prefix before an earlier title word before keyword")
            << QStringLiteral("ar") << true
            << utf8List({"Arrange Map", "Arrange Left to Right", "Arrange Top to Bottom", "Board", "Show All Tasks"});
        // Every query word must match, in any order, and runs of whitespace only separate words.
        QTest::newRow("all words") << QStringLiteral("show done tasks") << true << utf8List({"Show Done Tasks"});
        QTest::newRow("words in any order") << QStringLiteral("task new") << true << utf8List({"New Task…"});
        QTest::newRow("extra spaces") << QStringLiteral("  new \t task ") << true << utf8List({"New Task…"});
        QTest::newRow("diacritics") << QStringLiteral("ÉDÏT") << true << utf8List({"Edit Task…"});
        QTest::newRow("ellipsis typed") << QStringLiteral("settings…") << true << utf8List({"Settings…"});
        // Words are matched one at a time, so a query that runs several title words together finds
        // nothing.
        QTest::newRow("no substring across words") << QStringLiteral("showinfinder") << true << QStringList();
        // One unmatched word is enough to drop the item, even though board alone would match.
        QTest::newRow("word missing") << QStringLiteral("board zebra") << true << QStringList();
        // Shortcut glyph queries ignore case and spaces: ⌘n and ⌘ N both find New Task's shortcut.
        QTest::newRow("glyph") << QStringLiteral("⌘n") << true << utf8List({"New Task…"});
        QTest::newRow("glyph with space") << QStringLiteral("⌘ N") << true << utf8List({"New Task…"});
        QTest::newRow("glyph with shift") << QStringLiteral("⇧⌘n") << true << utf8List({"New Project…"});
        QTest::newRow("glyph with option") << QStringLiteral("⌥ ⌘ i") << true << utf8List({"Show Inspector"});
        QTest::newRow("glyph comma") << QStringLiteral("⌘,") << true << utf8List({"Settings…"});
        QTest::newRow("glyph return") << QStringLiteral("⌘↩") << true << utf8List({"Toggle Completion"});
        // The palette's own shortcut finds nothing, because the palette is not among the items.
        QTest::newRow("glyph of the hidden palette") << QStringLiteral("⇧⌘P") << true << QStringList();
        // With tracking off, In Progress is absent, so its shortcut finds nothing.
        QTest::newRow("glyph of hidden In Progress") << QStringLiteral("⌥⌘4") << false << QStringList();
#ifndef Q_OS_MACOS
        // Off macOS a shortcut can also be typed in its native spelling, in any case and with any
        // spacing around the plus signs.
        QTest::newRow("native shortcut") << QStringLiteral("ctrl+n") << true << utf8List({"New Task…"});
        QTest::newRow("native shortcut spaced")
            << QStringLiteral("Ctrl + Alt + I") << true << utf8List({"Show Inspector"});
        QTest::newRow("native shortcut return")
            << QStringLiteral("ctrl+return") << true << utf8List({"Toggle Completion"});
#endif
    }

    void search_ranksMatches()
    {
        QFETCH(QString, query);
        QFETCH(bool, progressEnabled);
        QFETCH(QStringList, titles);
        const QList<PaletteRow> rows = CommandSearch::rows(paletteItems(progressEnabled), query, {});
        QCOMPARE(texts(rows), titles);
    }

    void search_ignoresCaseAndRecents()
    {
        const QList<PaletteItem> items = paletteItems();
        // A recent command is passed here, but a non-blank query ignores it, and the upper-case
        // query gives the same rows.
        const QList<PaletteRow> lower = CommandSearch::rows(items, QStringLiteral("show"), {LumoCommand::board});
        QCOMPARE(CommandSearch::rows(items, QStringLiteral("SHOW"), {}), lower);
        QStringList expected{showInFinderTitle};
        expected += utf8List({"Show Inspector", "Show All Tasks", "Show Ready Tasks", "Show Blocked Tasks",
                              "Show In Progress Tasks", "Show Done Tasks", "Show Longest Chain"});
        // Every title starts with Show, so they keep catalogue order, which puts the Projects
        // group's Finder row first.
        QCOMPARE(texts(lower), expected);
    }

    void search_shortcutMatchOutranksTitleMatch()
    {
        // The typed glyph is also in the first item's title (rank 1), but the shortcut match (rank 0) leads.
        PaletteItem renamed = paletteItem(LumoCommand::list);
        // Only the title changes; the item keeps List's command, group and shortcut.
        renamed.title = QStringLiteral("List (not ⌘2)");
        const QList<PaletteItem> items{renamed, paletteItem(LumoCommand::map)};
        QCOMPARE(texts(CommandSearch::rows(items, QStringLiteral("⌘2"), {})),
                 (QStringList{QStringLiteral("Map"), QStringLiteral("List (not ⌘2)")}));
    }

    void search_keepsTheFirstItemOfACommand()
    {
        QList<PaletteItem> items = paletteItems();
        // Index 1 is Edit Task in catalogue order. The copy keeps that command under a new title,
        // and this later copy is dropped from both search results and the grouped layout.
        PaletteItem copy = items[1];
        copy.title = QStringLiteral("Edit Task Again");
        items.append(copy);
        QCOMPARE(texts(CommandSearch::rows(items, QStringLiteral("edit"), {})), utf8List({"Edit Task…"}));
        // A single space is a blank query, so this line checks the grouped layout.
        QCOMPARE(texts(CommandSearch::rows(items, QStringLiteral(" "), {})), groupedWithoutRecents);
    }

    void search_keepsDisabledItems()
    {
        QList<PaletteItem> items = paletteItems();
        // Index 18 is Board in catalogue order. The only match for kanban is returned even though
        // it is disabled, with its flag kept.
        items[18].isEnabled = false; // board
        const QList<PaletteRow> rows = CommandSearch::rows(items, QStringLiteral("kanban"), {});
        QCOMPARE(rows, QList<PaletteRow>{PaletteRow::item(items[18])});
    }

    void blankQuery_givesTheGroupedLayout_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        // The no-break space counts as blank along with tabs and newlines.
        QTest::newRow("tabs and newlines") << QStringLiteral("\t\n \u00a0");
    }

    void blankQuery_givesTheGroupedLayout()
    {
        QFETCH(QString, query);
        const QList<PaletteItem> items = paletteItems();
        const QList<LumoCommand> recent{LumoCommand::map};
        const QList<PaletteRow> rows = CommandSearch::rows(items, query, recent);
        QCOMPARE(rows, CommandSearch::groupedRows(items, recent));
        // Map appears twice: once under Recent and again in its own View group.
        QCOMPARE(texts(rows), (QStringList{QStringLiteral("# Recent"), QStringLiteral("Map")} + groupedWithoutRecents));
    }

    void groupedRows_withoutRecents_startWithTasks()
    {
        const QList<PaletteRow> rows = CommandSearch::groupedRows(paletteItems(), {});
        QCOMPARE(texts(rows), groupedWithoutRecents);
        QCOMPARE(rows.first(), PaletteRow::header(QStringLiteral("Tasks")));
    }

    void groupedRows_showsUpToThreeListedRecents_data()
    {
        QTest::addColumn<QList<LumoCommand>>("recent");
        QTest::addColumn<bool>("progressEnabled");
        QTest::addColumn<QStringList>("recentTitles");

        using C = LumoCommand;
        // Recent commands are listed in stored order, at most three, with each duplicate shown
        // once.
        QTest::newRow("three") << QList<C>{C::board, C::map, C::list} << true << utf8List({"Board", "Map", "List"});
        QTest::newRow("duplicates and more than three")
            << QList<C>{C::board, C::board, C::map, C::list, C::done} << true << utf8List({"Board", "Map", "List"});
        // With tracking off, In Progress is skipped without using one of the three places, which
        // leaves two rows.
        QTest::newRow("hidden In Progress")
            << QList<C>{C::inProgress, C::board, C::map} << false << utf8List({"Board", "Map"});
        QTest::newRow("In Progress shown") << QList<C>{C::inProgress, C::board, C::map} << true
                                           << utf8List({"Show In Progress Tasks", "Board", "Map"});
        // The palette is never an item, so it is skipped. When nothing remains, as in the next
        // row, no Recent header is shown.
        QTest::newRow("palette never listed") << QList<C>{C::palette, C::settings} << true << utf8List({"Settings…"});
        QTest::newRow("only unlisted") << QList<C>{C::palette} << true << QStringList();
    }

    void groupedRows_showsUpToThreeListedRecents()
    {
        QFETCH(QList<LumoCommand>, recent);
        QFETCH(bool, progressEnabled);
        QFETCH(QStringList, recentTitles);

        const QList<PaletteItem> items = paletteItems(progressEnabled);
        const QStringList rows = texts(CommandSearch::groupedRows(items, recent));
        const QStringList groups = texts(CommandSearch::groupedRows(items, {}));
        // With no listable recent command, the layout equals the one built without recents.
        if (recentTitles.isEmpty()) {
            QCOMPARE(rows, groups);
        } else {
            QCOMPARE(rows, (QStringList{QStringLiteral("# Recent")} + recentTitles + groups));
        }
    }

    void groupedRows_recentItemIsTheListedItem()
    {
        QList<PaletteItem> items = paletteItems();
        items[18].isEnabled = false; // board
        const QList<PaletteRow> rows = CommandSearch::groupedRows(items, {LumoCommand::board});
        // Row 0 is the Recent header. Row 1 must be the listed item itself, disabled flag
        // included.
        QCOMPARE(rows.at(1), PaletteRow::item(items[18]));
    }

    void groupedRows_ordersGroupsByFirstItem()
    {
        // Groups appear in the order of their first item: Settings puts Corvane first, and the
        // palette joins that group though it comes later. The palette shows here because
        // groupedRows lists whatever items it receives.
        const QList<PaletteItem> items{paletteItem(LumoCommand::settings), paletteItem(LumoCommand::list),
                                       paletteItem(LumoCommand::palette), paletteItem(LumoCommand::map)};
        QCOMPARE(texts(CommandSearch::groupedRows(items, {})),
                 utf8List({"# Corvane", "Settings…", "Command Palette…", "# View", "List", "Map"}));
        // Recent commands with no items give no rows at all, not even a Recent header.
        QVERIFY(CommandSearch::groupedRows({}, {LumoCommand::map}).isEmpty());
    }

    void recents_readsStoredList_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QList<LumoCommand>>("recent");

        using C = LumoCommand;
        // A comma-separated INI value reads back as a list. Duplicates and unknown names are
        // dropped and only the first three are kept: board, map, list.
        QTest::newRow("clean-up") << QByteArray(
                                         "[General]\ncommandPalette.recent=board, board, junk, map, list, done\n")
                                  << QList<C>{C::board, C::map, C::list};
        // A single name without a comma reads back as a plain string and still counts as a
        // one-entry list.
        QTest::newRow("one entry reads back as a string")
            << QByteArray("[General]\ncommandPalette.recent=map\n") << QList<C>{C::map};
        QTest::newRow("one unknown entry") << QByteArray("[General]\ncommandPalette.recent=junk\n") << QList<C>{};
        // This stored form reads back as an invalid value, which yields no commands.
        QTest::newRow("empty list reads back as invalid")
            << QByteArray("[General]\ncommandPalette.recent=@Invalid()\n") << QList<C>{};
        QTest::newRow("empty string") << QByteArray("[General]\ncommandPalette.recent=\n") << QList<C>{};
        // A byte-array entry, alone or inside a list, makes the whole value unreadable, so nothing
        // is returned.
        QTest::newRow("data") << QByteArray("[General]\ncommandPalette.recent=@ByteArray(map)\n") << QList<C>{};
        QTest::newRow("list with data") << QByteArray("[General]\ncommandPalette.recent=board, @ByteArray(map)\n")
                                        << QList<C>{};
        // A bare number is read as text and names no command.
        QTest::newRow("number reads back as text") << QByteArray("[General]\ncommandPalette.recent=3\n") << QList<C>{};
        // Names are case-sensitive, so only the lower-case list matches.
        QTest::newRow("case matters") << QByteArray("[General]\ncommandPalette.recent=Board, MAP, list\n")
                                      << QList<C>{C::list};
        QTest::newRow("absent") << QByteArray("[General]\nother=board\n") << QList<C>{};
        // Empty contents write no file at all.
        QTest::newRow("no file") << QByteArray() << QList<C>{};
    }

    void recents_readsStoredList()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QList<LumoCommand>, recent);
        SettingsFile file(ini);
        QCOMPARE(CommandSearch::recents(*file.settings), recent);
    }

    void recents_otherTypesInThisProcess_countAsEmpty_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<LumoCommand>>("recent");
        using C = LumoCommand;
        // Values set in this process keep their type. String lists and lists of strings are read,
        // but a single non-string element empties the result, and so do numbers and booleans.
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("done"), QStringLiteral("map")})
                                     << QList<C>{C::done, C::map};
        QTest::newRow("list of strings") << QVariant(QVariantList{QStringLiteral("done")}) << QList<C>{C::done};
        QTest::newRow("list with a number") << QVariant(QVariantList{QStringLiteral("done"), 3}) << QList<C>{};
        QTest::newRow("empty string list") << QVariant(QStringList()) << QList<C>{};
        QTest::newRow("number") << QVariant(3) << QList<C>{};
        QTest::newRow("bool") << QVariant(true) << QList<C>{};
    }

    void recents_otherTypesInThisProcess_countAsEmpty()
    {
        QFETCH(QVariant, value);
        QFETCH(QList<LumoCommand>, recent);
        SettingsFile file;
        file.settings->setValue(CommandSearch::recentKey, value);
        QCOMPARE(CommandSearch::recents(*file.settings), recent);
    }

    void record_putsTheCommandFirst()
    {
        using C = LumoCommand;
        SettingsFile file("[General]\ncommandPalette.recent=board, map, list\n");
        // The recorded command moves to the front and the rest keep their order. The same list is
        // seen live and after a reread.
        CommandSearch::record(C::map, *file.settings);
        QCOMPARE(CommandSearch::recents(*file.settings), (QList<C>{C::map, C::board, C::list}));
        QCOMPARE(CommandSearch::recents(*file.reread()), (QList<C>{C::map, C::board, C::list}));

        // Recording a new command while three are stored drops the last one, list, so three
        // remain.
        CommandSearch::record(C::settings, *file.settings);
        const auto reread = file.reread();
        QCOMPARE(CommandSearch::recents(*reread), (QList<C>{C::settings, C::map, C::board}));
        // The stored value is the command names as a string list.
        QCOMPARE(reread->value(CommandSearch::recentKey).toStringList(),
                 (QStringList{QStringLiteral("settings"), QStringLiteral("map"), QStringLiteral("board")}));
    }

    void record_firstCommand_survivesAsASingleString()
    {
        SettingsFile file;
        CommandSearch::record(LumoCommand::board, *file.settings);
        const auto reread = file.reread();
        // A one-entry list is written so that it reads back as a plain string, and recents still
        // accepts it.
        QCOMPARE(reread->value(CommandSearch::recentKey).typeId(), QMetaType::QString);
        QCOMPARE(CommandSearch::recents(*reread), QList<LumoCommand>{LumoCommand::board});

        // Recording into the reread settings extends that single string to two entries.
        CommandSearch::record(LumoCommand::list, *reread);
        QCOMPARE(CommandSearch::recents(*reread), (QList<LumoCommand>{LumoCommand::list, LumoCommand::board}));
    }

    void record_replacesAnUnreadableList()
    {
        SettingsFile file("[General]\ncommandPalette.recent=@ByteArray(map)\n");
        // An unreadable stored value is replaced outright by the new command.
        CommandSearch::record(LumoCommand::done, *file.settings);
        QCOMPARE(CommandSearch::recents(*file.reread()), QList<LumoCommand>{LumoCommand::done});
    }

    void record_sameCommandTwice_keepsItOnce()
    {
        SettingsFile file("[General]\ncommandPalette.recent=map, board\n");
        // Recording a command that is already stored moves it to the front without adding a second
        // copy. Here it was already first, so the order is unchanged.
        CommandSearch::record(LumoCommand::map, *file.settings);
        QCOMPARE(CommandSearch::recents(*file.reread()), (QList<LumoCommand>{LumoCommand::map, LumoCommand::board}));
    }
};

QTEST_GUILESS_MAIN(CommandSearchTest)
#include "tst_commandsearch.moc"
