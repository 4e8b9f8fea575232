/*
 * Builds the command palette's rows and keeps the list of recently used commands. rows folds the
 * query and ranks matching items into a flat list. For an empty query it falls back to
 * groupedRows, which puts the recent commands under one header and then every item under its
 * group. recents reads the stored list from settings, and record writes it back with the chosen
 * command in front.
 */
#include "commands/CommandSearch.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace corvane::CommandSearch {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::CommandSearch)
};

std::size_t indexOf(LumoCommand command)
{
    return static_cast<std::size_t>(command);
}

// Keeps the first item of each command, in item order.
QList<PaletteItem> withoutDuplicates(const QList<PaletteItem> &items)
{
    // Indexed by the command's enum value. std::exchange returns the old flag, so only each
    // command's first item gets through.
    std::array<bool, lumoCommandCount> seen{};
    QList<PaletteItem> unique;
    unique.reserve(items.size());
    for (const PaletteItem &item : items) {
        if (std::exchange(seen[indexOf(item.command)], true))
            continue;
        unique.append(item);
    }
    return unique;
}

QStringList words(const QString &folded)
{
    QStringList result;
    QString word;
    for (QChar character : folded) {
        // Splits on any run of whitespace, so leading, trailing and repeated spaces produce no
        // empty words.
        if (character.isSpace()) {
            if (!word.isEmpty())
                result.append(std::exchange(word, QString()));
        } else {
            word += character;
        }
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

QString withoutSpaces(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar character : text) {
        if (!character.isSpace())
            result += character;
    }
    return result;
}

// Typing a shortcut finds its command: the form this platform shows, or the macOS glyph that
// users read in guides and on other machines.
bool matchesShortcut(const PaletteItem &item, const QString &joined)
{
    // Both sides lose their spaces: the query "ctrl + n" joins to "ctrl+n" and matches the
    // shortcut "Ctrl+N".
    if (!item.shortcut.isEmpty() && withoutSpaces(fold(item.shortcut)) == joined)
        return true;
    const QString macGlyph = glyph(item.command);
    return !macGlyph.isEmpty() && withoutSpaces(fold(macGlyph)) == joined;
}

// 0, 1 or 2; nothing when the item does not match.
std::optional<int> rank(const PaletteItem &item, const QStringList &queryWords, const QString &joined)
{
    if (matchesShortcut(item, joined))
        return 0;
    const QString foldedTitle = fold(item.title);
    // The space keeps a query word, which contains no spaces, from matching across the end of the
    // title and the start of the keywords.
    const QString haystack = foldedTitle + u' ' + fold(item.keywords);
    for (const QString &word : queryWords) {
        if (!haystack.contains(word))
            return std::nullopt;
    }
    // By this point every word is in the title or the keywords. E.g. for words {"new","task"},
    // "New Task" ranks 0 and "Add new task" ranks 1. A title holding only "task", with "new" in
    // its keywords, ranks 2.
    if (foldedTitle.startsWith(queryWords.first()))
        return 0;
    const bool allInTitle = std::all_of(queryWords.begin(), queryWords.end(),
                                        [&](const QString &word) { return foldedTitle.contains(word); });
    return allInTitle ? 1 : 2;
}

} // namespace

QString fold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (char32_t codePoint : decomposed.toUcs4()) {
        if (QChar::category(codePoint) == QChar::Mark_NonSpacing)
            continue;
        // Case folding runs code point by code point after the marks are dropped, so "Énergie"
        // becomes "energie".
        folded += QStringView(QChar::fromUcs4(QChar::toCaseFolded(codePoint)));
    }
    return folded;
}

QList<PaletteRow> rows(const QList<PaletteItem> &items, const QString &query, const QList<LumoCommand> &recent)
{
    const QList<PaletteItem> unique = withoutDuplicates(items);
    const QStringList queryWords = words(fold(query));
    // A query made only of spaces counts as empty and shows the grouped list.
    if (queryWords.isEmpty())
        return groupedRows(unique, recent);

    const QString joined = queryWords.join(QString());
    QList<std::pair<int, PaletteItem>> matches;
    for (const PaletteItem &item : unique) {
        if (const std::optional<int> itemRank = rank(item, queryWords, joined))
            matches.append({*itemRank, item});
    }
    // stable_sort keeps items of equal rank in their original order.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });

    QList<PaletteRow> result;
    result.reserve(matches.size());
    for (const auto &match : std::as_const(matches))
        result.append(PaletteRow::item(match.second));
    return result;
}

QList<PaletteRow> groupedRows(const QList<PaletteItem> &items, const QList<LumoCommand> &recent)
{
    const QList<PaletteItem> unique = withoutDuplicates(items);
    std::array<const PaletteItem *, lumoCommandCount> byCommand{};
    // Points into unique, which lives until the function returns. Commands with no item stay null.
    for (const PaletteItem &item : unique)
        byCommand[indexOf(item.command)] = &item;

    QList<PaletteRow> result;

    // Commands no longer in the list (the palette itself, a hidden filter) are skipped.
    std::array<bool, lumoCommandCount> listed{};
    QList<const PaletteItem *> recentItems;
    for (LumoCommand command : recent) {
        const PaletteItem *item = byCommand[indexOf(command)];
        if (item == nullptr || std::exchange(listed[indexOf(command)], true))
            continue;
        recentItems.append(item);
        if (recentItems.size() == recentLimit)
            break;
    }
    if (!recentItems.isEmpty()) {
        result.append(PaletteRow::header(Texts::tr("Recent")));
        for (const PaletteItem *item : std::as_const(recentItems))
            result.append(PaletteRow::item(*item));
    }

    QStringList groups;
    for (const PaletteItem &item : unique) {
        // Groups appear in the order of their first item, and each recent command is listed again
        // under its group.
        if (!groups.contains(item.group))
            groups.append(item.group);
    }
    for (const QString &name : std::as_const(groups)) {
        result.append(PaletteRow::header(name));
        for (const PaletteItem &item : unique) {
            if (item.group == name)
                result.append(PaletteRow::item(item));
        }
    }
    return result;
}

QList<LumoCommand> recents(const QSettings &defaults)
{
    // An INI file gives a one-element list back as a plain string, so that counts as a list too.
    const QVariant stored = defaults.value(recentKey);
    QStringList raw;
    switch (stored.typeId()) {
    case QMetaType::QStringList:
        raw = stored.toStringList();
        break;
    case QMetaType::QString:
        raw = QStringList{stored.toString()};
        break;
    case QMetaType::QVariantList:
        for (const QVariant &element : stored.toList()) {
            if (element.typeId() != QMetaType::QString)
                return {};
            raw.append(element.toString());
        }
        break;
    // Any other stored type, like a list holding a non-string element, yields no recents at all.
    default:
        return {};
    }

    std::array<bool, lumoCommandCount> seen{};
    QList<LumoCommand> commands;
    for (const QString &value : std::as_const(raw)) {
        const std::optional<LumoCommand> command = lumoCommandFromRawValue(value);
        // Unknown values and repeats are skipped, and the list stops at recentLimit.
        if (!command || std::exchange(seen[indexOf(*command)], true))
            continue;
        commands.append(*command);
        if (commands.size() == recentLimit)
            break;
    }
    return commands;
}

void record(LumoCommand command, QSettings &defaults)
{
    QStringList raw{rawValue(command)};
    // E.g. recording B over stored {A, B, C} gives {B, A, C}. The chosen command always goes
    // first, and the others are added only while the list is shorter than recentLimit.
    for (LumoCommand previous : recents(defaults)) {
        if (previous != command && raw.size() < recentLimit)
            raw.append(rawValue(previous));
    }
    defaults.setValue(recentKey, raw);
}

} // namespace corvane::CommandSearch
