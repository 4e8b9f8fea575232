#pragma once

#include "commands/LumoCommand.h"

#include <QList>
#include <QString>

#include <variant>

class QSettings;

namespace corvane {

// One palette entry.
struct PaletteItem {
    LumoCommand command = LumoCommand::newTask;
    QString title;
    QString group;
    QString shortcut; // the shortcut as this platform writes it; empty without one
    QString keywords; // the group, one space, then the command's keywords
    bool isEnabled = false;

    bool operator==(const PaletteItem &) const = default;
};

// One row of the palette's table: a section header or an item.
struct PaletteRow {
    std::variant<QString, PaletteItem> value;

    static PaletteRow header(const QString &title) { return {title}; }
    static PaletteRow item(const PaletteItem &item) { return {item}; }
    bool isHeader() const { return std::holds_alternative<QString>(value); }
    const QString &headerTitle() const { return std::get<QString>(value); }
    const PaletteItem &paletteItem() const { return std::get<PaletteItem>(value); }
    bool operator==(const PaletteRow &) const = default;
};

// The palette's search: pure functions over the item list, plus the recent list in the settings.
namespace CommandSearch {

inline constexpr QLatin1StringView recentKey{"commandPalette.recent"};
inline constexpr int recentLimit = 3;

// Case- and diacritic-insensitive form of a text.
QString fold(const QString &text);

QList<PaletteRow> rows(const QList<PaletteItem> &items, const QString &query, const QList<LumoCommand> &recent);
QList<PaletteRow> groupedRows(const QList<PaletteItem> &items, const QList<LumoCommand> &recent);
QList<LumoCommand> recents(const QSettings &defaults);
void record(LumoCommand command, QSettings &defaults);

} // namespace CommandSearch

} // namespace corvane
