/*
 * Builds the help texts: the global help, each verb's help and its one-line synopsis, plus the
 * value lists the status and order options accept. The verbs and their details come from
 * CommandLine::verbs(), each Verb supplying a name, arguments, summary, description and options.
 * All prose goes through wrapped(), directly or through paragraph() and definitions(), and is
 * wrapped to 80 columns. definitions() lays out two-column term tables whose term column is sized
 * once per table, so each table aligns on its own.
 */
#include "cli/CommandLine.h"
#include "cli/CommandLineVerbs.h"

#include <QCoreApplication>

namespace corvane::cli {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::CommandLine)
};

// Wraps text to the width of a terminal, every line after the first indented.
QString wrapped(const QString &text, qsizetype indent, qsizetype width = 80)
{
    QString result;
    // The column starts at indent because the caller has already written that many characters on
    // the current line.
    qsizetype column = indent;
    // Splitting on spaces with empty parts skipped collapses runs of spaces; a newline inside the
    // text is not a break point and counts as part of a word.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        // A line breaks only once it already holds a word, so a word wider than the width still
        // stands alone on its line. With indent 4 and width 20, the words alpha beta gamma delta
        // fill the line exactly to column 20 after gamma, since 14 + 1 + 5 = 20 is allowed. Delta
        // then starts the next line at column 4.
        if (column > indent && column + 1 + word.size() > width) {
            result += u'\n' + QString(indent, u' ');
            column = indent;
        } else if (column > indent) {
            result += u' ';
            ++column;
        }
        result += word;
        column += word.size();
    }
    return result;
}

QString paragraph(const QString &text)
{
    return wrapped(text, 0) + u'\n';
}

// Two columns: a term and its wrapped description.
QString definitions(const QList<std::pair<QString, QString>> &rows)
{
    qsizetype width = 0;
    for (const auto &[term, description] : rows)
        width = std::max(width, term.size());
    // The term column is as wide as the longest term but at most 30 characters; terms of 12 and 10
    // characters give width 12, so descriptions start at column 16.
    width = std::min<qsizetype>(width, 30);
    QString result;
    for (const auto &[term, description] : rows) {
        const qsizetype indent = 2 + width + 2;
        // A term wider than the capped column gets a line of its own, and its description starts
        // on the next line at the description column.
        if (term.size() > width)
            result += QStringLiteral("  ") + term + u'\n' + QString(indent, u' ');
        else
            result += QStringLiteral("  ") + term.leftJustified(width) + QStringLiteral("  ");
        result += wrapped(description, indent) + u'\n';
    }
    return result;
}

QString optionTerm(const VerbOption &option)
{
    QString term = QStringLiteral("--") + option.name;
    // This gives forms such as -s, --status VALUE, with the short name first when there is one.
    if (!option.shortName.isEmpty())
        term = u'-' + option.shortName + QStringLiteral(", ") + term;
    if (!option.valueName.isEmpty())
        term += u' ' + option.valueName;
    return term;
}

// The options every verb takes; a verb that prints lists --json among its own.
QString globalOptions(bool ofVerb)
{
    QList<std::pair<QString, QString>> rows{
        {QStringLiteral("--folder DIR"),
         Texts::tr("Work on the projects in DIR instead of the folder chosen in Corvane’s Settings.")}};
    // For a verb the list leaves out --json, which a printing verb lists among its own options,
    // and --version.
    if (!ofVerb)
        rows.append({QStringLiteral("--json"), Texts::tr("Print JSON for programs instead of columns for people.")});
    rows.append({QStringLiteral("-h, --help"), Texts::tr("Show help and exit.")});
    if (!ofVerb)
        rows.append({QStringLiteral("--version"), Texts::tr("Show the version and exit.")});
    return definitions(rows);
}

} // namespace

QStringList statusOptionValues()
{
    // The in-progress value uses a hyphen, the same spelling as the JSON status that the global
    // help describes.
    return {QStringLiteral("ready"), QStringLiteral("blocked"), QStringLiteral("in-progress"), QStringLiteral("done")};
}

QStringList orderOptionValues()
{
    return {QStringLiteral("manual"), QStringLiteral("status"), QStringLiteral("dependencies"),
            QStringLiteral("impact")};
}

QString synopsis(const Verb &verb)
{
    QString text = QStringLiteral("corvane ") + verb.name;
    if (!verb.arguments.isEmpty())
        text += u' ' + verb.arguments;
    for (const VerbOption &option : verb.options) {
        // Hidden options appear in no synopsis, and verbHelp skips them too.
        if (option.hidden)
            continue;
        // Only after and before are marked as repeatable, with ]... after their bracket.
        const bool repeats = option.name == u"after" || option.name == u"before";
        // The synopsis shows only the short form when there is one, while the option table shows
        // both forms.
        const QString flag =
            option.shortName.isEmpty() ? QString(QStringLiteral("--") + option.name) : QString(u'-' + option.shortName);
        text += QStringLiteral(" [") + flag;
        if (!option.valueName.isEmpty())
            text += u' ' + option.valueName;
        text += repeats ? QStringLiteral("]...") : QStringLiteral("]");
    }
    return text;
}

QString globalHelp()
{
    QString text = Texts::tr("Usage: corvane [--folder DIR] VERB [ARGUMENTS] [OPTIONS]\n"
                             "       corvane [FILE.corvane]...\n");
    text += u'\n';
    text += paragraph(Texts::tr("Without a verb Corvane opens its window, and the project files given. With a verb it "
                                "works on the project folder from the terminal, needs no display, prints and exits. "
                                "Every change is saved the way the window saves it: under the folder’s lock, only "
                                "after checking that the file still holds what was read, and never over a change "
                                "made elsewhere. A window open on the same folder shows the change."));
    text += u'\n' + Texts::tr("Verbs:") + u'\n';
    QList<std::pair<QString, QString>> rows;
    for (const Verb &each : CommandLine::verbs())
        rows.append({each.name + (each.arguments.isEmpty() ? QString() : u' ' + each.arguments), each.summary});
    // The help VERB entry is not among verbs(), so it is appended after them as the last row.
    rows.append({Texts::tr("help VERB"), Texts::tr("Show the help of one verb.")});
    text += definitions(rows);
    text += u'\n' + Texts::tr("Options:") + u'\n' + globalOptions(false);
    text += u'\n';
    text += paragraph(Texts::tr("PROJECT is a project’s name in any case (a beginning that fits only one project will "
                                "do), its file name with or without “.corvane”, its ID, or the path of its file "
                                "(anything with a “/”, which also sets the folder). A name that fits no project or "
                                "more than one lists the candidates."));
    text += u'\n';
    text += paragraph(Texts::tr("ID is a task’s number as “corvane tasks” shows it; several IDs change all the tasks "
                                "in one save, or none of them. Put “--” before an ID that starts with “-”."));
    text += u'\n';
    text += paragraph(Texts::tr("Tasks are printed as aligned columns: ID, status (Ready, In Progress, Blocked, Done) "
                                "and title. With --json each task is an object: {\"id\": number, \"title\": string, "
                                "\"status\": \"ready\", \"blocked\", \"in-progress\" or \"done\", \"done\": boolean, "
                                "\"inProgress\": boolean, \"note\": string or null, \"prerequisites\": [IDs], "
                                "\"dependents\": [IDs]}; “next” adds \"chain\", \"holdsUp\" and \"freesNow\". "
                                "“projects --json” gives {\"id\", \"name\", \"file\", \"tasks\", \"done\", "
                                "\"ready\"} per project."));
    text += u'\n';
    text += paragraph(Texts::tr("Exit status: 0 when the verb did its work; 1 when it failed, with Corvane’s own "
                                "message on standard error and nothing changed; 2 when the command line was wrong."));
    text += u'\n';
    text += paragraph(Texts::tr("Examples:"));
    text += QStringLiteral("  corvane tasks kitchen --status ready\n"
                           "  id=$(corvane add kitchen \"Order tiles\" --after 2)\n"
                           "  corvane done kitchen \"$id\"\n"
                           "  corvane next kitchen --all --json\n");
    return text;
}

QString verbHelp(const Verb &verb)
{
    QString text = Texts::tr("Usage: %1").arg(synopsis(verb)) + u'\n';
    text += u'\n' + paragraph(verb.description);
    QList<std::pair<QString, QString>> rows;
    for (const VerbOption &option : verb.options) {
        if (!option.hidden)
            rows.append({optionTerm(option), option.description});
    }
    // The Options heading appears only when the verb has a visible option, but the options of
    // every verb are always shown.
    if (!rows.isEmpty())
        text += u'\n' + Texts::tr("Options:") + u'\n' + definitions(rows);
    text += u'\n' + Texts::tr("Options of every verb:") + u'\n' + globalOptions(true);
    return text;
}

} // namespace corvane::cli
