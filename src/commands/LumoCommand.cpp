/*
 * Holds one constant catalogue row per LumoCommand and answers every per-command question from it:
 * raw name, translated title, group and keywords, key sequence and its macOS glyph text. Rows sit
 * at their enumerator's index, which is checked at compile time, so lookup is a plain array index
 * and only the reverse lookup from a raw name scans. Strings are only marked for translation here
 * and are translated when asked for, so they follow the language in force at call time. Two titles
 * are not stored: showInFinder's comes from PlatformWords and inspector's from the window's state.
 */
#include "commands/LumoCommand.h"

#include "platform/PlatformWords.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// The translation context for keywords(); it must match the marks below and the one in
// Q_DECLARE_TR_FUNCTIONS, or tr() and translate() would look in different places.
constexpr const char *context = "corvane::LumoCommand";

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::LumoCommand)
};

// A catalogue row of untranslated literals. title is nullptr for the two commands whose title()
// computes it, and keywords is an empty literal when there are none, never nullptr, because
// keywords() reads its first character.
struct Entry {
    LumoCommand command;
    const char *raw;
    const char *title;
    const char *group;
    std::optional<QKeyCombination> shortcut;
    const char *keywords;
};

// Group names are only marked here; group() translates them at call time.
constexpr const char *tasks = QT_TRANSLATE_NOOP("corvane::LumoCommand", "Tasks");
constexpr const char *projects = QT_TRANSLATE_NOOP("corvane::LumoCommand", "Projects");
constexpr const char *view = QT_TRANSLATE_NOOP("corvane::LumoCommand", "View");
constexpr const char *filters = QT_TRANSLATE_NOOP("corvane::LumoCommand", "Filters");
constexpr const char *mapLayout = QT_TRANSLATE_NOOP("corvane::LumoCommand", "Map Layout");
constexpr const char *corvaneGroup = QT_TRANSLATE_NOOP("corvane::LumoCommand", "Corvane");

constexpr std::nullopt_t none = std::nullopt;

// Marks a title for extraction while leaving it a plain const char*, so the table stays constexpr.
#define CORVANE_TITLE(text) QT_TRANSLATE_NOOP("corvane::LumoCommand", text)

// One row per command, in catalogue order. Qt::CTRL is Command on macOS and Ctrl elsewhere; Qt::ALT is Option.
// The title of showInFinder comes from the platform words and that of inspector depends on the window.
constexpr Entry catalogue[lumoCommandCount] = {
    {LumoCommand::newTask, "newTask", CORVANE_TITLE("New Task…"), tasks, Qt::CTRL | Qt::Key_N, "add create"},
    {LumoCommand::editTask, "editTask", CORVANE_TITLE("Edit Task…"), tasks, Qt::CTRL | Qt::Key_E, "rename title notes"},
    {LumoCommand::toggleCompletion, "toggleCompletion", CORVANE_TITLE("Toggle Completion"), tasks,
     Qt::CTRL | Qt::Key_Return, "task complete done reopen check"},
    {LumoCommand::deleteTask, "deleteTask", CORVANE_TITLE("Delete Task…"), tasks, Qt::CTRL | Qt::Key_Backspace, ""},
    // Shift-Command-F is Show in Finder's.
    {LumoCommand::focusTask, "focusTask", CORVANE_TITLE("Focus on Task"), tasks, Qt::ALT | Qt::CTRL | Qt::Key_F,
     "isolate chain prerequisites dependents only"},
    {LumoCommand::moveUp, "moveUp", CORVANE_TITLE("Move Task Up"), tasks, Qt::ALT | Qt::Key_Up, ""},
    {LumoCommand::moveDown, "moveDown", CORVANE_TITLE("Move Task Down"), tasks, Qt::ALT | Qt::Key_Down, ""},
    {LumoCommand::newProject, "newProject", CORVANE_TITLE("New Project…"), projects, Qt::SHIFT | Qt::CTRL | Qt::Key_N,
     "add create"},
    {LumoCommand::openProject, "openProject", CORVANE_TITLE("Open Project…"), projects, Qt::CTRL | Qt::Key_O, ""},
    {LumoCommand::renameProject, "renameProject", CORVANE_TITLE("Rename Project…"), projects,
     Qt::SHIFT | Qt::CTRL | Qt::Key_R, ""},
    {LumoCommand::showInFinder, "showInFinder", nullptr, projects, Qt::SHIFT | Qt::CTRL | Qt::Key_F,
     "project file reveal location"},
    {LumoCommand::refreshFolder, "refreshFolder", CORVANE_TITLE("Refresh Folder"), projects, Qt::CTRL | Qt::Key_R,
     "reload projects"},
    {LumoCommand::importJSON, "importJSON", CORVANE_TITLE("Import Project from JSON…"), projects,
     Qt::SHIFT | Qt::CTRL | Qt::Key_I, ""},
    {LumoCommand::exportJSON, "exportJSON", CORVANE_TITLE("Export Project as JSON…"), projects,
     Qt::SHIFT | Qt::CTRL | Qt::Key_E, ""},
    {LumoCommand::sampleProject, "sampleProject", CORVANE_TITLE("Create Sample Project"), projects, none, ""},
    {LumoCommand::trashProject, "trashProject", CORVANE_TITLE("Move Project to Trash…"), projects, none,
     "delete remove"},
    {LumoCommand::list, "list", CORVANE_TITLE("List"), view, Qt::CTRL | Qt::Key_1, ""},
    {LumoCommand::map, "map", CORVANE_TITLE("Map"), view, Qt::CTRL | Qt::Key_2, ""},
    {LumoCommand::board, "board", CORVANE_TITLE("Board"), view, Qt::CTRL | Qt::Key_3, "kanban"},
    {LumoCommand::impactOrder, "impactOrder", CORVANE_TITLE("List by Impact"), view, none,
     "order sort rank holds up blocking next"},
    {LumoCommand::inspector, "inspector", nullptr, view, Qt::ALT | Qt::CTRL | Qt::Key_I, ""},
    {LumoCommand::allTasks, "allTasks", CORVANE_TITLE("Show All Tasks"), filters, Qt::ALT | Qt::CTRL | Qt::Key_0,
     "clear reset filter"},
    {LumoCommand::ready, "ready", CORVANE_TITLE("Show Ready Tasks"), filters, Qt::ALT | Qt::CTRL | Qt::Key_1, ""},
    {LumoCommand::blocked, "blocked", CORVANE_TITLE("Show Blocked Tasks"), filters, Qt::ALT | Qt::CTRL | Qt::Key_2, ""},
    // The filter shortcuts count All 0, Ready 1, Blocked 2, Done 3, In Progress 4, whatever the menu order.
    {LumoCommand::inProgress, "inProgress", CORVANE_TITLE("Show In Progress Tasks"), filters,
     Qt::ALT | Qt::CTRL | Qt::Key_4, ""},
    {LumoCommand::done, "done", CORVANE_TITLE("Show Done Tasks"), filters, Qt::ALT | Qt::CTRL | Qt::Key_3, "completed"},
    {LumoCommand::arrange, "arrange", CORVANE_TITLE("Arrange Map"), mapLayout, Qt::ALT | Qt::CTRL | Qt::Key_A, ""},
    {LumoCommand::horizontal, "horizontal", CORVANE_TITLE("Arrange Left to Right"), mapLayout, none,
     "horizontal map layout"},
    {LumoCommand::vertical, "vertical", CORVANE_TITLE("Arrange Top to Bottom"), mapLayout, none, "vertical map layout"},
    {LumoCommand::longestChain, "longestChain", CORVANE_TITLE("Show Longest Chain"), mapLayout, none,
     "highlight path critical unfinished"},
    {LumoCommand::settings, "settings", CORVANE_TITLE("Settings…"), corvaneGroup, Qt::CTRL | Qt::Key_Comma,
     "preferences files folder location"},
    {LumoCommand::palette, "palette", CORVANE_TITLE("Command Palette…"), corvaneGroup, Qt::SHIFT | Qt::CTRL | Qt::Key_P,
     ""},
};

#undef CORVANE_TITLE

// Proves at compile time that row i holds the enumerator whose value is i, which entry() relies
// on. A row added out of place fails it, and so does a short table, because its missing rows
// default to newTask.
constexpr bool inDeclarationOrder()
{
    for (std::size_t index = 0; index < std::size(catalogue); ++index) {
        if (catalogue[index].command != static_cast<LumoCommand>(index))
            return false;
    }
    return true;
}
static_assert(inDeclarationOrder(), "the catalogue lists the commands in declaration order");

// Indexes with no bounds check, so the argument must be one of the declared enumerators.
const Entry &entry(LumoCommand command)
{
    return catalogue[static_cast<std::size_t>(command)];
}

} // namespace

// Constant-initialized, so static initializers elsewhere may read it.
constexpr std::array<LumoCommand, lumoCommandCount> allLumoCommands = [] {
    // Copies the commands out of the catalogue, which the static_assert above has shown to be in
    // declaration order.
    std::array<LumoCommand, lumoCommandCount> commands{};
    for (std::size_t index = 0; index < commands.size(); ++index)
        commands[index] = catalogue[index].command;
    return commands;
}();

QString rawValue(LumoCommand command)
{
    // fromLatin1 is enough, because the raw names are ASCII identifiers.
    return QString::fromLatin1(entry(command).raw);
}

std::optional<LumoCommand> lumoCommandFromRawValue(QStringView raw)
{
    // Linear, exact and case-sensitive; an unknown or empty name gives nullopt.
    for (const Entry &candidate : catalogue) {
        if (QLatin1StringView(candidate.raw) == raw)
            return candidate.command;
    }
    return std::nullopt;
}

QString title(LumoCommand command, bool inspectorVisible)
{
    // The two rows with a null title are handled before the default case, which would otherwise
    // pass nullptr to tr().
    switch (command) {
    case LumoCommand::showInFinder:
        return PlatformWords::showInFinder();
    case LumoCommand::inspector:
        return inspectorVisible ? Texts::tr("Hide Inspector") : Texts::tr("Show Inspector");
    default:
        return Texts::tr(entry(command).title);
    }
}

QString group(LumoCommand command)
{
    return Texts::tr(entry(command).group);
}

QString keywords(LumoCommand command)
{
    const char *words = entry(command).keywords;
    // An empty literal returns early, so it never reaches the translation lookup.
    if (*words == '\0')
        return {};
    // Uses translate() directly rather than tr(), so that it can pass the disambiguation note
    // telling translators to keep the single-space format.
    return QCoreApplication::translate(context, words, "search words, separated by single spaces");
}

std::optional<QKeySequence> shortcut(LumoCommand command)
{
    const std::optional<QKeyCombination> key = entry(command).shortcut;
    if (!key)
        return std::nullopt;
    return QKeySequence(*key);
}

QString glyph(LumoCommand command)
{
    // Built from the stored key combination rather than QKeySequence, so it reads the same on
    // every platform: Qt::SHIFT | Qt::CTRL | Qt::Key_N gives ⇧⌘N, and Qt::ALT | Qt::CTRL |
    // Qt::Key_F gives ⌥⌘F.
    const std::optional<QKeyCombination> key = entry(command).shortcut;
    if (!key)
        return {};
    QString text;
    const Qt::KeyboardModifiers modifiers = key->keyboardModifiers();
    // Modifiers come out in Option, Shift, Command order, whatever order the row wrote them in;
    // Qt::ControlModifier is shown as ⌘.
    if (modifiers & Qt::AltModifier)
        text += u'⌥';
    if (modifiers & Qt::ShiftModifier)
        text += u'⇧';
    if (modifiers & Qt::ControlModifier)
        text += u'⌘';
    switch (key->key()) {
    case Qt::Key_Return:
        text += u'↩';
        break;
    case Qt::Key_Backspace:
        text += u'⌫';
        break;
    case Qt::Key_Up:
        text += u'↑';
        break;
    case Qt::Key_Down:
        text += u'↓';
        break;
    default:
        // The other keys' codes are their characters: letters, digits and the comma.
        text += QChar(static_cast<char16_t>(key->key())).toUpper();
        break;
    }
    return text;
}

QString shortcutText(LumoCommand command)
{
#ifdef Q_OS_MACOS
    return glyph(command);
#else
    // Elsewhere Qt writes the sequence in the platform's own form, so Qt::CTRL appears as Ctrl.
    const std::optional<QKeySequence> sequence = shortcut(command);
    return sequence ? sequence->toString(QKeySequence::NativeText) : QString();
#endif
}

bool isDestructive(LumoCommand command)
{
    return command == LumoCommand::deleteTask || command == LumoCommand::trashProject;
}

} // namespace corvane
