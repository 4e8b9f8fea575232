#pragma once

#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

namespace corvane {

// Every user command, in catalogue order. Menus, toolbar, palette and keyboard handling all
// read titles, shortcuts and groups from here.
enum class LumoCommand {
    newTask,
    editTask,
    toggleCompletion,
    deleteTask,
    focusTask,
    moveUp,
    moveDown,
    newProject,
    openProject,
    renameProject,
    showInFinder,
    refreshFolder,
    importJSON,
    exportJSON,
    sampleProject,
    trashProject,
    list,
    map,
    board,
    impactOrder,
    inspector,
    allTasks,
    ready,
    blocked,
    inProgress,
    done,
    arrange,
    horizontal,
    vertical,
    longestChain,
    settings,
    palette,
};

inline constexpr int lumoCommandCount = 32;
extern const std::array<LumoCommand, lumoCommandCount> allLumoCommands;

// The raw value is the case name; it is what the palette stores in its recent list.
QString rawValue(LumoCommand command);
std::optional<LumoCommand> lumoCommandFromRawValue(QStringView raw);

// Only `inspector` depends on the argument: "Hide Inspector" when true.
QString title(LumoCommand command, bool inspectorVisible);
// "Tasks", "Projects", "View", "Filters", "Map Layout" or "Corvane".
QString group(LumoCommand command);
// Extra search words separated by single spaces; empty for most commands.
QString keywords(LumoCommand command);
// The key sequence: Qt::CTRL stands for Command (Ctrl off macOS), Qt::ALT for Option.
std::optional<QKeySequence> shortcut(LumoCommand command);
// The shortcut as macOS writes it: modifiers ⌥ ⇧ ⌘ in this order, then the key
// (↩ ⌫ ↑ ↓ or the key's upper-cased character); empty without a shortcut.
QString glyph(LumoCommand command);
// The shortcut as this platform writes it: the glyph on macOS, native text ("Ctrl+N") elsewhere.
QString shortcutText(LumoCommand command);
bool isDestructive(LumoCommand command);

} // namespace corvane
