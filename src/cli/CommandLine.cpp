/*
 * Implements the corvane command-line tool. A static table describes each verb's arguments,
 * options and help, and parse() turns the words into an Invocation or a finished status. run()
 * then finds the project folder and dispatches to the verb's member function through execute().
 * Output and error text are gathered in byte buffers that main writes to standard output and
 * standard error after the run. Reading verbs work on a Session filled by a plain file scan with
 * no workspace. Changing verbs open a Workspace over throwaway settings and make each change
 * through Workspace::modify. Verbs that take a PROJECT resolve it through project() and their task
 * ids through taskIDs() before acting.
 */
#include "cli/CommandLine.h"

#include "cli/CommandLineOutput.h"
#include "cli/CommandLineVerbs.h"
#include "cli/ProjectLookup.h"
#include "documents/Exchange.h"
#include "documents/GraphFile.h"
#include "documents/JsonWriter.h"
#include "documents/ProjectFiles.h"
#include "workspace/SyncedFolder.h"
#include "workspace/Workspace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace corvane::cli {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::CommandLine)
};

// Matched in any letter case, both to tell a project file from a verb and to find issue texts for
// a name given without it.
const QString projectExtension = QStringLiteral(".corvane");

QString quoted(const QString &text)
{
    // Curly double quotes; project() compares the start of each issue text against a file name in
    // this form.
    return u'\u201C' + text + u'\u201D';
}

QString projectID(const QUuid &id)
{
    // Upper-case UUID without braces: the form that new and import print and that the JSON id
    // field carries.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString nativePath(const QUrl &folder)
{
    return QDir::toNativeSeparators(folder.toLocalFile());
}

// Whether an argument names a task id; a usage error otherwise.
bool isTaskID(const QString &text)
{
    // Any text QString::toLongLong parses counts, negative numbers included; whether such a task
    // exists is checked later against the graph by missingTask.
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

TaskID taskID(const QString &text)
{
    // Gives 0 for text that doesn't parse, so it is used only on words that parse() has already
    // passed through isTaskID.
    return text.toLongLong();
}

} // namespace

// MARK: - Verbs

const QList<Verb> &CommandLine::verbs()
{
    // Built on the first call and kept for the program's life, so verb() can return pointers into
    // it. Each entry gives, in order: the name, the argument synopsis, the least and most
    // positional arguments (-1 for no limit), whether the first argument is a project, whether the
    // rest are task ids, the short and long help, the options, and the member that runs the verb.
    static const QList<Verb> table = [] {
        // Shared by several verbs; parse() registers --json itself and skips this entry when it
        // adds a verb's own options.
        const VerbOption json{QStringLiteral("json"), {}, {}, Texts::tr("Print JSON for programs.")};
        const QString ids = Texts::tr("PROJECT ID...");
        QList<Verb> list;
        list.append({QStringLiteral("projects"),
                     {},
                     0,
                     0,
                     false,
                     false,
                     Texts::tr("List the projects of the folder."),
                     Texts::tr("Lists every project of the folder with how many of its tasks are done and its file "
                               "name. Files that couldn’t be opened are named on standard error."),
                     {json, {QStringLiteral("names"), {}, {}, Texts::tr("Print only the names."), true}},
                     &CommandLine::listProjects});
        list.append(
            {QStringLiteral("tasks"),
             Texts::tr("PROJECT"),
             1,
             1,
             true,
             false,
             Texts::tr("List a project’s tasks."),
             Texts::tr("Lists the tasks with their IDs and statuses, in the order of the project’s list."),
             {{QStringLiteral("status"),
               {},
               Texts::tr("STATUS"),
               Texts::tr("Only tasks with this status: ready, blocked, in-progress or done.")},
              {QStringLiteral("order"),
               {},
               Texts::tr("ORDER"),
               Texts::tr("manual (the list’s own order, the default), status (Ready, In Progress, Blocked, Done), "
                         "dependencies (every task after its prerequisites) or impact (Ready tasks first, by the "
                         "work they hold up).")},
              json},
             &CommandLine::listTasks});
        list.append({QStringLiteral("next"),
                     Texts::tr("PROJECT"),
                     1,
                     1,
                     true,
                     false,
                     Texts::tr("Show the Ready task to do next."),
                     Texts::tr("Shows the Ready task that holds up the most work: the longest chain of unfinished "
                               "tasks waiting on it first, then the number of tasks waiting on it, then the number it "
                               "makes Ready at once. With --json the numbers come as “chain”, “holdsUp” and "
                               "“freesNow”."),
                     {{QStringLiteral("all"), {}, {}, Texts::tr("All Ready tasks, in that order.")}, json},
                     &CommandLine::nextTasks});
        list.append({QStringLiteral("show"),
                     Texts::tr("PROJECT ID"),
                     2,
                     2,
                     true,
                     true,
                     Texts::tr("Show one task with its links and note."),
                     Texts::tr("Shows a task’s title, status, prerequisites, dependent tasks and note."),
                     {json},
                     &CommandLine::showTask});
        // Several --after or --before values may be given; parse() checks each one as a task id.
        list.append(
            {QStringLiteral("add"),
             Texts::tr("PROJECT TITLE"),
             2,
             2,
             true,
             false,
             Texts::tr("Add a task and print its ID."),
             Texts::tr("Adds a task at the end of the list, or beside the first task it is linked to, and prints "
                       "its ID."),
             {{QStringLiteral("after"),
               {},
               Texts::tr("ID"),
               Texts::tr("The new task depends on task ID; repeat for more prerequisites.")},
              {QStringLiteral("before"),
               {},
               Texts::tr("ID"),
               Texts::tr("Task ID depends on the new task; repeat for more dependent tasks.")},
              {QStringLiteral("note"), {}, Texts::tr("TEXT"), Texts::tr("The new task’s note.")},
              json},
             &CommandLine::addTask});
        list.append({QStringLiteral("edit"),
                     Texts::tr("PROJECT ID"),
                     2,
                     2,
                     true,
                     true,
                     Texts::tr("Change a task’s title or note."),
                     Texts::tr("Changes the title, the note or both; an empty note removes it."),
                     {{QStringLiteral("title"), {}, Texts::tr("TEXT"), Texts::tr("The new title.")},
                      {QStringLiteral("note"), {}, Texts::tr("TEXT"), Texts::tr("The new note.")}},
                     &CommandLine::editTask});
        // At least a project and one id, with no upper limit: `corvane done Plan 3 4 5` passes
        // three ids.
        list.append({QStringLiteral("done"),
                     ids,
                     2,
                     -1,
                     true,
                     true,
                     Texts::tr("Mark tasks as done."),
                     Texts::tr("Marks the tasks as done, which also ends their In Progress mark."),
                     {},
                     &CommandLine::markTasks});
        // done, reopen, start and stop all run markTasks, which tells them apart by the verb name.
        list.append({QStringLiteral("reopen"),
                     ids,
                     2,
                     -1,
                     true,
                     true,
                     Texts::tr("Mark tasks as not done."),
                     Texts::tr("Marks done tasks as not done again."),
                     {},
                     &CommandLine::markTasks});
        list.append({QStringLiteral("start"),
                     ids,
                     2,
                     -1,
                     true,
                     true,
                     Texts::tr("Mark tasks In Progress."),
                     Texts::tr("Marks the tasks In Progress; a done task is reopened."),
                     {},
                     &CommandLine::markTasks});
        list.append({QStringLiteral("stop"),
                     ids,
                     2,
                     -1,
                     true,
                     true,
                     Texts::tr("End the In Progress mark."),
                     Texts::tr("Removes the tasks’ In Progress mark."),
                     {},
                     &CommandLine::markTasks});
        list.append({QStringLiteral("link"),
                     Texts::tr("PROJECT PREREQUISITE DEPENDENT"),
                     3,
                     3,
                     true,
                     true,
                     Texts::tr("Make a task depend on another."),
                     Texts::tr("Makes task DEPENDENT depend on task PREREQUISITE. A link that would close a cycle "
                               "is refused."),
                     {},
                     &CommandLine::linkTasks});
        // link and unlink share linkTasks, which branches on the verb name.
        list.append({QStringLiteral("unlink"),
                     Texts::tr("PROJECT PREREQUISITE DEPENDENT"),
                     3,
                     3,
                     true,
                     true,
                     Texts::tr("Remove a dependency."),
                     Texts::tr("Removes the link from PREREQUISITE to DEPENDENT."),
                     {},
                     &CommandLine::linkTasks});
        list.append({QStringLiteral("rm"),
                     ids,
                     2,
                     -1,
                     true,
                     true,
                     Texts::tr("Delete tasks."),
                     Texts::tr("Deletes the tasks and every link to or from them."),
                     {},
                     &CommandLine::removeTasks});
        // new and import take a name or a file rather than a PROJECT, so they never go through
        // project().
        list.append({QStringLiteral("new"),
                     Texts::tr("NAME"),
                     1,
                     1,
                     false,
                     false,
                     Texts::tr("Create an empty project and print its ID."),
                     Texts::tr("Creates an empty project in the folder, in a file named after it, and prints the "
                               "project’s ID."),
                     {json},
                     &CommandLine::newProject});
        list.append({QStringLiteral("import"),
                     Texts::tr("FILE"),
                     1,
                     1,
                     false,
                     false,
                     Texts::tr("Create a project from a file and print its ID."),
                     importDescription(),
                     {{QStringLiteral("name"),
                       {},
                       Texts::tr("NAME"),
                       Texts::tr("The new project’s name (default: the file’s name without its extension).")},
                      json},
                     &CommandLine::importProject});
        list.append({QStringLiteral("export"),
                     Texts::tr("PROJECT"),
                     1,
                     1,
                     true,
                     false,
                     Texts::tr("Write a project’s tasks to a file."),
                     Texts::tr("Writes the project’s tasks and links to standard output or to a file."),
                     {{QStringLiteral("format"), {}, Texts::tr("FORMAT"), formatDescription()},
                      {QStringLiteral("output"), QStringLiteral("o"), Texts::tr("FILE"),
                       Texts::tr("Write to FILE, replacing it, instead of standard output.")}},
                     &CommandLine::exportProject});
        // Only these read; every other verb changes the folder through the workspace.
        const QStringList reading{QStringLiteral("projects"), QStringLiteral("tasks"), QStringLiteral("next"),
                                  QStringLiteral("show"), QStringLiteral("export")};
        // The changes flag is set here from the name, whatever the entries above hold. In run() it
        // decides between a plain file scan and a Workspace.
        for (Verb &each : list)
            each.changes = !reading.contains(each.name);
        return list;
    }();
    return table;
}

// A linear search of the table; the result points into the static list and stays valid. An unknown
// name, the empty one included, gives null.
const Verb *verb(QStringView name)
{
    for (const Verb &each : CommandLine::verbs()) {
        if (each.name == name)
            return &each;
    }
    return nullptr;
}

// MARK: - Dispatch

bool wantsCommandLine(const QStringList &arguments)
{
    // An empty argument list isn't a command line.
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    // An existing file ending in .corvane, in any letter case, is a project to open rather than a
    // command line.
    if (first.endsWith(projectExtension, Qt::CaseInsensitive) && QFileInfo(first).isFile())
        return false;
    // Global options count even before any verb, so `corvane --folder Plans projects` is
    // recognized from its first word.
    if (first == u"--help" || first == u"-h" || first == u"--version" || first == u"--json" || first == u"--folder" ||
        first.startsWith(u"--folder="))
        return true;
    // Otherwise the first word must be help or a known verb; anything else returns false.
    return first == u"help" || verb(first) != nullptr;
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The default QSettings constructed below opens the store for this organization and
    // application name. That is where FolderPreferences looks for the folder chosen in Settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QSettings settings;
    CommandLine commandLine;
    // mid(1) drops the program name. run() only fills buffers; nothing reaches the terminal until
    // the lines below.
    int status = commandLine.run(QCoreApplication::arguments().mid(1), settings);
    const QByteArray &out = commandLine.out();
    // A short write or a failed flush of standard output turns even a successful run into failed,
    // with a message on standard error.
    if (!out.isEmpty() && (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) ||
                           std::fflush(stdout) != 0)) {
        std::fputs(qPrintable(Texts::tr("Couldn’t write the output.") + u'\n'), stderr);
        status = failed;
    }
    const QByteArray &err = commandLine.err();
    // The collected error text goes out last, after standard output has been flushed.
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    return status;
}

QString CommandLine::version()
{
    // CORVANE_VERSION must expand to a string literal, since it is joined to the text at compile
    // time.
    return QStringLiteral("corvane " CORVANE_VERSION);
}

void CommandLine::print(const QString &text)
{
    // Appends the text to the output buffer as UTF-8; main writes the buffer out after the run.
    m_out += text.toUtf8();
}

int CommandLine::failure(const QString &message)
{
    // Adds a newline only when the message lacks one, so callers may pass either form. Returning
    // failed lets a verb write `return failure(...)`. Callers that ignore the result use it to put
    // a warning on standard error.
    m_err += (message.endsWith(u'\n') ? message : message + u'\n').toUtf8();
    return failed;
}

int CommandLine::usageError(const QString &verbName, const QString &message)
{
    // For example, usageError("edit", "Give --title, --note or both.") gives "corvane edit: Give
    // --title, --note or both.", then the verb's usage line and a pointer to `corvane help edit`.
    // An empty verb name finds no verb, so only the general --help hint follows.
    QString text = verbName.isEmpty() ? QStringLiteral("corvane: ") : QStringLiteral("corvane %1: ").arg(verbName);
    text += message + u'\n';
    if (const Verb *found = verb(verbName)) {
        text += Texts::tr("Usage: %1").arg(synopsis(*found)) + u'\n';
        text += Texts::tr("Try “corvane help %1” for more.").arg(verbName) + u'\n';
    } else {
        text += Texts::tr("Try “corvane --help” for more.") + u'\n';
    }
    m_err += text.toUtf8();
    // Returns usage rather than failed, so a malformed command line can be told apart from an
    // action that failed.
    return usage;
}

// MARK: - Parsing

std::variant<Invocation, int> CommandLine::parse(const QStringList &arguments)
{
    Invocation invocation;
    bool help = false;
    bool showVersion = false;
    qsizetype i = 0;
    // Global options may come before the verb too.
    for (; i < arguments.size() && arguments[i].startsWith(u'-'); ++i) {
        // The loop stops at the first word without a leading dash, which is taken as the verb.
        // `--` ends the options, so the word after it is the verb whatever it starts with.
        const QString &argument = arguments[i];
        if (argument == u"--") {
            ++i;
            break;
        } else if (argument == u"--help" || argument == u"-h") {
            help = true;
        } else if (argument == u"--version") {
            showVersion = true;
        } else if (argument == u"--json") {
            invocation.json = true;
        } else if (argument.startsWith(u"--folder=")) {
            // mid(9) drops the nine characters of `--folder=`. `--folder=Plans` gives Plans;
            // `--folder=` gives an empty folder, which is refused once the verb is known.
            invocation.folder = argument.mid(9);
        } else if (argument == u"--folder") {
            // `--folder` as the last word has no value to take.
            if (++i == arguments.size())
                return usageError({}, Texts::tr("Missing value after “--folder”."));
            invocation.folder = arguments[i];
        } else {
            return usageError({}, Texts::tr("Unknown option “%1”.").arg(argument));
        }
    }
    // --version wins over --help and over any verb that follows.
    if (showVersion) {
        print(version() + u'\n');
        return success;
    }
    if (i == arguments.size()) {
        if (help) {
            print(globalHelp());
            return success;
        }
        return usageError({}, Texts::tr("Name a verb, such as “corvane projects”."));
    }

    const QString &name = arguments[i];
    if (name == u"help") {
        // `corvane help` alone prints the general help; any words after `help VERB` are not looked
        // at.
        if (i + 1 == arguments.size()) {
            print(globalHelp());
            return success;
        }
        const Verb *asked = verb(arguments[i + 1]);
        if (!asked)
            return usageError({}, Texts::tr("“%1” isn’t a verb of corvane.").arg(arguments[i + 1]));
        print(verbHelp(*asked));
        return success;
    }
    const Verb *found = verb(name);
    if (!found)
        return usageError({}, Texts::tr("“%1” isn’t a verb of corvane.").arg(name));
    // --help before a known verb shows that verb's help rather than the general one.
    if (help) {
        print(verbHelp(*found));
        return success;
    }
    invocation.verb = found->name;

    QCommandLineParser parser;
    // ParseAsLongOptions makes `-json` read as --json. The global options are registered again so
    // they may also follow the verb.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption folderOption(QStringLiteral("folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOptions({helpOption, folderOption, jsonOption});
    for (const VerbOption &option : found->options) {
        // --json is already registered above, once for all verbs.
        if (option.name == u"json")
            continue;
        QStringList names{option.name};
        if (!option.shortName.isEmpty())
            names.prepend(option.shortName);
        parser.addOption(QCommandLineOption(names, QString(), option.valueName));
    }
    // QCommandLineParser::parse expects the program name first, hence the leading word. Its error
    // text becomes a usage error for this verb.
    if (!parser.parse(QStringList{QStringLiteral("corvane")} + arguments.mid(i + 1)))
        return usageError(found->name, parser.errorText());
    if (parser.isSet(helpOption)) {
        print(verbHelp(*found));
        return success;
    }
    if (parser.isSet(folderOption))
        invocation.folder = parser.value(folderOption);
    // --json counts whether it came before or after the verb.
    invocation.json = invocation.json || parser.isSet(jsonOption);
    for (const VerbOption &option : found->options) {
        // values() keeps every occurrence, so repeated --after options reach addTask as a list.
        if (option.name != u"json" && parser.isSet(option.name))
            invocation.options.insert(option.name, parser.values(option.name));
    }
    invocation.arguments = parser.positionalArguments();

    const qsizetype count = invocation.arguments.size();
    // A negative maximum means no limit. For example, done takes 2 to -1, so `corvane done Plan`,
    // with 1 argument, gives Missing arguments. show takes exactly 2, so 3 arguments give Too
    // many.
    if (count < found->minimum || (found->maximum >= 0 && count > found->maximum))
        return usageError(found->name,
                          count < found->minimum ? Texts::tr("Missing arguments.") : Texts::tr("Too many arguments."));
    // Covers `--folder=` and an empty word after `--folder`, whether given before or after the
    // verb.
    if (invocation.folder && invocation.folder->isEmpty())
        return usageError(found->name, Texts::tr("The folder after “--folder” is empty."));

    // Task ids: everything after PROJECT for the verbs that take ids, and the link options.
    QStringList ids = invocation.values(QStringLiteral("after")) + invocation.values(QStringLiteral("before"));
    if (found->taskArguments)
        ids += invocation.arguments.mid(1);
    for (const QString &id : std::as_const(ids)) {
        // The first word that isn't a number stops the parse with a usage error naming it.
        if (!isTaskID(id))
            return usageError(found->name, Texts::tr("“%1” isn’t a task ID.").arg(id));
    }
    // Values from fixed lists.
    const auto check = [&](const QString &option, const QStringList &allowed) -> std::optional<int> {
        // Returns usageError's status to stop parsing, or nullopt to go on; an option that isn't
        // set passes.
        if (invocation.isSet(option) && !allowed.contains(invocation.value(option)))
            return usageError(found->name,
                              Texts::tr("“%1” isn’t a value of --%2; use %3.")
                                  .arg(invocation.value(option), option, allowed.join(QStringLiteral(", "))));
        return std::nullopt;
    };
    if (const auto failedCheck = check(QStringLiteral("status"), statusOptionValues()))
        return *failedCheck;
    if (const auto failedCheck = check(QStringLiteral("order"), orderOptionValues()))
        return *failedCheck;
    if (const auto failedCheck = check(QStringLiteral("format"), formatOptionValues()))
        return *failedCheck;
    // Checked while parsing, so an edit with neither option is a usage error rather than a failed
    // action.
    if (invocation.verb == u"edit" && !invocation.isSet(QStringLiteral("title")) &&
        !invocation.isSet(QStringLiteral("note")))
        return usageError(found->name, Texts::tr("Give --title, --note or both."));
    return invocation;
}

// MARK: - Running

int CommandLine::run(const QStringList &arguments, QSettings &userSettings)
{
    // Help, version output and usage errors end here with the status parse() chose; their text is
    // already in the buffers.
    std::variant<Invocation, int> parsed = parse(arguments);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Invocation &invocation = std::get<Invocation>(parsed);
    // Not null: parse() returns an Invocation only for a verb it found.
    const Verb &found = *verb(invocation.verb);

    // The folder: as given, else the folder of a project file named by its path, else the
    // folder chosen in Settings.
    std::optional<QUrl> folder;
    if (invocation.folder) {
        // A relative --folder is resolved against the current directory and cleaned; for example,
        // `../Plans` run from /work/app becomes /work/Plans.
        folder = folderURL(QDir::cleanPath(QDir::current().absoluteFilePath(*invocation.folder)));
    } else if (found.projectArgument && invocation.arguments.value(0).contains(u'/')) {
        const QFileInfo file(invocation.arguments.value(0));
        if (!file.exists())
            return failure(
                Texts::tr("There is no project file at “%1”.").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        folder = folderURL(file.absolutePath());
    } else {
        // With no folder in Settings, the run fails with LibraryError::unavailable's message.
        folder = FolderPreferences(&userSettings).folder();
        if (!folder)
            return failure(LibraryError::unavailable().message());
        if (!QFileInfo::exists(folder->toLocalFile()))
            return failure(Texts::tr("There is no folder at “%1”. Open Corvane once to create it, or name a folder "
                                     "with --folder.")
                               .arg(nativePath(*folder)));
    }
    // Also checks the folder from --folder or from a file's path, either of which may name a
    // missing place.
    if (!QFileInfo::exists(folder->toLocalFile()))
        return failure(Texts::tr("There is no folder at “%1”.").arg(nativePath(*folder)));

    // Reading needs no more than the files: no watcher, no merge bases. The sync engines' conflict
    // copies are left out as the window leaves them out of its list.
    if (!found.changes) {
        // A reading session has no workspace; its files, projects and issues come straight from
        // the scan.
        Session session{*folder, {}, {}, {}, nullptr};
        try {
            ProjectScan scan = ProjectFiles::scan(
                *folder, [](const QString &name) { return SyncNames::conflictOriginal(name).has_value(); });
            for (ProjectFileEntry &entry : scan.projects) {
                // The file is recorded under the project's id before the project is moved into the
                // list.
                session.files.insert(entry.project.id, entry.url);
                session.projects.append(std::move(entry.project));
            }
            session.issues = std::move(scan.issues);
        } catch (const UserError &error) {
            return failure(error.message());
        }
        return execute(invocation, session);
    }

    // The command line keeps its own settings: a run must neither change the window's selected
    // project nor remember its --folder as the folder chosen in Settings.
    QTemporaryDir scratch;
    // QTemporaryDir removes its folder when the run ends, taking these settings with it.
    if (!scratch.isValid())
        return failure(scratch.errorString());
    QSettings settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // A custom location set to the resolved folder makes the Workspace open exactly that folder.
    settings.setValue(FolderPreferences::locationKey, rawValue(LibraryLocation::custom));
    settings.setValue(FolderPreferences::customPathKey, folder->toLocalFile());
    Workspace workspace{FolderPreferences(&settings)};
    // A folder the Workspace couldn't load fails with the workspace's error, or with an empty
    // message if it gave none.
    if (workspace.loadFailed())
        return failure(workspace.error().value_or(QString()));
    return execute(invocation, workspace);
}

Session Session::of(Workspace &workspace)
{
    // Takes the library's projects and looks up each file URL through the workspace, so verbs see
    // the same Session shape with or without a scan.
    Session session{workspace.folder(), workspace.library().projects, {}, workspace.issues(), &workspace};
    for (const Project &each : session.projects)
        session.files.insert(each.id, workspace.fileURL(each.id));
    return session;
}

int CommandLine::execute(const Invocation &invocation, Workspace &workspace)
{
    // Clears any earlier error, so changeFailed after this run reports only what this run's change
    // set.
    workspace.setError(std::nullopt);
    Session session = Session::of(workspace);
    return execute(invocation, session);
}

int CommandLine::execute(const Invocation &invocation, Session &session)
{
    const Verb *found = verb(invocation.verb);
    if (!found)
        return usageError({}, Texts::tr("“%1” isn’t a verb of corvane.").arg(invocation.verb));
    // A changing verb needs a workspace; a session built from a plain scan is refused here.
    if (found->changes && !session.workspace)
        return failure(Texts::tr("“%1” needs the project folder’s workspace.").arg(invocation.verb));
    // Calls the verb's member through its pointer-to-member, passing the session.
    return (this->*found->run)(invocation, session);
}

const Project *CommandLine::project(const QString &argument, Session &session)
{
    const QList<Project> &projects = session.projects;
    // Each project is offered to findProject by id, name and file name, and findProject decides
    // the match.
    QList<ProjectCandidate> candidates;
    candidates.reserve(projects.size());
    for (const Project &each : projects)
        candidates.append({each.id, each.name, fileName(session.files.value(each.id))});

    QString canonical;
    QList<QString> canonicalPaths;
    // An argument with a slash is also compared as a path. canonicalFilePath resolves links and
    // `..`, and gives an empty string for a file that doesn't exist.
    if (argument.contains(u'/')) {
        canonical = QFileInfo(argument).canonicalFilePath();
        for (const Project &each : projects)
            canonicalPaths.append(QFileInfo(session.files.value(each.id).toLocalFile()).canonicalFilePath());
    }
    const ProjectMatch match = findProject(argument, candidates, canonical, canonicalPaths);
    if (match.id) {
        // A change goes to the workspace's current project.
        if (session.workspace) {
            // With a workspace, the project is made current and the result is the workspace's
            // current project, which later modify calls change. Without one, the result points
            // into session.projects.
            session.workspace->selectProject(*match.id);
            return session.workspace->library().current();
        }
        for (const Project &each : projects) {
            if (each.id == *match.id)
                return &each;
        }
    }

    // A file of the folder that could not be opened says why.
    const QString file = argument.mid(argument.lastIndexOf(u'/') + 1);
    for (const QString &issue : std::as_const(session.issues)) {
        if (issue.startsWith(quoted(file)) || issue.startsWith(quoted(file + projectExtension))) {
            failure(issue);
            return nullptr;
        }
    }

    // The candidates findProject offers are listed under whichever of three messages applies: an
    // ambiguous name, an empty folder, or no match.
    Columns list;
    for (const ProjectCandidate &candidate : match.candidates)
        list.add({printable(candidate.name), printable(candidate.fileName)});
    QString message;
    if (match.ambiguous)
        message = Texts::tr("“%1” could mean more than one project:").arg(printable(argument));
    else if (projects.isEmpty())
        message = Texts::tr("There is no project in “%1”.").arg(nativePath(session.folder));
    else
        message = Texts::tr("No project is called “%1”. The projects are:").arg(printable(argument));
    // Returns null after reporting, so callers just return failed.
    failure(message + u'\n' + list.text(QStringLiteral("  ")));
    return nullptr;
}

std::optional<QList<TaskID>> CommandLine::taskIDs(const Invocation &invocation, qsizetype first, const Graph &graph,
                                                  const QString &projectName)
{
    // Ids start at `first`, so the verbs that take ids pass 1 to skip PROJECT.
    QList<TaskID> ids;
    for (qsizetype i = first; i < invocation.arguments.size(); ++i)
        ids.append(taskID(invocation.arguments[i]));
    // Only the first unknown id is reported. For example, `show Plan 9` in a project without task
    // 9 gives “Plan” has no task with the ID 9.
    if (const std::optional<TaskID> missing = missingTask(ids, graph)) {
        failure(Texts::tr("“%1” has no task with the ID %2.").arg(printable(projectName)).arg(*missing));
        return std::nullopt;
    }
    return ids;
}

std::optional<TaskID> CommandLine::missingTask(const QList<TaskID> &ids, const Graph &graph)
{
    // No ids means nothing is missing, which addTask relies on when neither --after nor --before
    // was given.
    if (ids.isEmpty())
        return std::nullopt;
    // One index over the graph's tasks serves every lookup.
    const TaskIndex index(graph.tasks);
    for (const TaskID id : ids) {
        if (!index.contains(id))
            return id;
    }
    return std::nullopt;
}

int CommandLine::changeFailed(const Workspace &workspace)
{
    // A fallback message for when the workspace refused the change without setting an error.
    return failure(workspace.error().value_or(Texts::tr("The change couldn’t be saved.")));
}

// MARK: - Reading verbs

int CommandLine::listProjects(const Invocation &invocation, Session &session)
{
    const QList<Project> &projects = session.projects;
    // --names prints one name per line and returns before both the counts and the issue report
    // below.
    if (invocation.isSet(QStringLiteral("names"))) {
        for (const Project &each : projects)
            print(printable(each.name) + u'\n');
        return success;
    }
    if (invocation.json) {
        JsonWriter json;
        json.beginArray();
        for (const Project &each : projects) {
            // JSON counts come from the statuses TaskFacts derives, while the text table counts
            // only each task's done flag.
            const TaskFacts facts(each.graph);
            qint64 done = 0;
            qint64 ready = 0;
            for (const TaskItem &task : each.graph.tasks) {
                const TaskStatus status = facts.status(task);
                // Each bool adds 0 or 1.
                done += status == TaskStatus::done;
                ready += status == TaskStatus::ready;
            }
            json.beginObject();
            // Keys are written in alphabetical order.
            json.key("done");
            json.integer(done);
            json.key("file");
            json.string(fileName(session.files.value(each.id)));
            json.key("id");
            json.string(projectID(each.id));
            json.key("name");
            json.string(each.name);
            json.key("ready");
            json.integer(ready);
            json.key("tasks");
            json.integer(each.graph.tasks.size());
            json.endObject();
        }
        json.endArray();
        printJson(json.take());
    } else {
        Columns table;
        for (const Project &each : projects) {
            const qsizetype done = std::count_if(each.graph.tasks.cbegin(), each.graph.tasks.cend(),
                                                 [](const TaskItem &task) { return task.done; });
            table.add({printable(each.name), Texts::tr("%1 of %2 done").arg(done).arg(each.graph.tasks.size()),
                       printable(fileName(session.files.value(each.id)))});
        }
        print(table.text());
    }
    // Files that could not be opened are reported, as the window does, without failing the list.
    for (const QString &issue : std::as_const(session.issues))
        failure(printable(issue));
    return success;
}

int CommandLine::listTasks(const Invocation &invocation, Session &session)
{
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<TaskStatus> filter = statusFromOption(invocation.value(QStringLiteral("status")));
    // An empty order falls back to manual; both --status and --order were checked against their
    // fixed lists in parse().
    const QString order = invocation.value(QStringLiteral("order"));
    const QList<TaskItem> rows =
        orderedTasks(current->graph, filter, order.isEmpty() ? QStringLiteral("manual") : order);
    const TaskFacts facts(current->graph);
    if (invocation.json) {
        JsonWriter json(rows.size() * 200);
        json.beginArray();
        for (const TaskItem &task : rows)
            facts.writeTask(json, task);
        json.endArray();
        printJson(json.take());
        return success;
    }
    Columns table({true});
    for (const TaskItem &task : rows)
        table.add(facts.row(task));
    print(table.text());
    return success;
}

int CommandLine::nextTasks(const Invocation &invocation, Session &session)
{
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    QList<RankedTask> ranked;
    try {
        // A UserError from the ranking ends the verb as a failure with its message.
        ranked = readyByImpact(current->graph);
    } catch (const UserError &error) {
        return failure(error.message());
    }
    // Without --all, only the top-ranked task is kept.
    if (!invocation.isSet(QStringLiteral("all")) && ranked.size() > 1)
        ranked.resize(1);
    const TaskFacts facts(current->graph);
    if (invocation.json) {
        JsonWriter json;
        json.beginArray();
        for (const RankedTask &each : std::as_const(ranked)) {
            const TaskNumbers numbers{each.chain, each.holdsUp, each.freesNow};
            facts.writeTask(json, each.task, &numbers);
        }
        json.endArray();
        printJson(json.take());
        return success;
    }
    // An empty ranking is reported on standard error but still succeeds. all_of is true on an
    // empty range, so a project with no tasks reads “Every task is done.”
    if (ranked.isEmpty()) {
        const bool allDone = std::all_of(current->graph.tasks.cbegin(), current->graph.tasks.cend(),
                                         [](const TaskItem &task) { return task.done; });
        // Not a failure: there is just nothing to start.
        m_err += (allDone ? Texts::tr("Every task is done.") : Texts::tr("No task is Ready.")).toUtf8() + '\n';
        return success;
    }
    Columns table({true, false, false, true});
    for (const RankedTask &each : std::as_const(ranked)) {
        QStringList row = facts.row(each.task);
        // Singular text for exactly one task: holds up 1 task, but holds up 3 tasks.
        row.append(each.holdsUp == 1 ? Texts::tr("holds up 1 task") : Texts::tr("holds up %1 tasks").arg(each.holdsUp));
        table.add(row);
    }
    print(table.text());
    return success;
}

int CommandLine::showTask(const Invocation &invocation, Session &session)
{
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<QList<TaskID>> ids = taskIDs(invocation, 1, current->graph, current->name);
    if (!ids)
        return failed;
    // taskIDs checked that the id exists, so the pointer is not null.
    const TaskItem &task = *current->graph.task(ids->first());
    const TaskFacts facts(current->graph);
    if (invocation.json) {
        JsonWriter json;
        facts.writeTask(json, task);
        printJson(json.take());
        return success;
    }
    Columns table;
    table.add({Texts::tr("Task"), QString::number(task.id)});
    table.add({Texts::tr("Title"), printable(task.title)});
    table.add({Texts::tr("Status"), title(facts.status(task))});
    // The label appears only on the first row of its group. Two prerequisites, 4 and 6, give a row
    // labelled Prerequisites for task 4, then an unlabelled row for task 6.
    const auto linked = [&](const QString &label, const QList<TaskID> &linkedIDs) {
        QString heading = label;
        for (const TaskID id : linkedIDs) {
            const TaskItem *other = current->graph.task(id);
            table.add({heading, Texts::tr("%1  %2 (%3)")
                                    .arg(QString::number(id), printable(other->title), title(facts.status(*other)))});
            heading.clear();
        }
    };
    linked(Texts::tr("Prerequisites"), facts.prerequisites(task.id));
    linked(Texts::tr("Dependents"), facts.dependents(task.id));
    if (task.note) {
        QString heading = Texts::tr("Note");
        // Each line of the note gets its own row, labelled only on the first.
        for (const QString &line : printable(*task.note, true).split(u'\n')) {
            table.add({heading, line});
            heading.clear();
        }
    }
    print(table.text());
    return success;
}

// MARK: - Changing verbs

int CommandLine::addTask(const Invocation &invocation, Session &session)
{
    // Dereferenced without a check, because execute() refuses a changing verb without a workspace.
    Workspace &workspace = *session.workspace;
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    QList<TaskID> after;
    QList<TaskID> before;
    for (const QString &id : invocation.values(QStringLiteral("after")))
        after.append(taskID(id));
    for (const QString &id : invocation.values(QStringLiteral("before")))
        before.append(taskID(id));
    // Every linked id is checked before any change, so an unknown one leaves the graph as it was.
    if (const std::optional<TaskID> missing = missingTask(after + before, current->graph))
        return failure(Texts::tr("“%1” has no task with the ID %2.").arg(printable(current->name)).arg(*missing));

    const QString title = invocation.arguments[1].trimmed();
    const QString note = invocation.value(QStringLiteral("note"));
    const bool vertical = current->vertical;
    std::optional<TaskID> created;
    const bool changed = workspace.modify(Texts::tr("Add Task"), [&](Graph &graph) {
        // Beside its first linked task, as a task added from the inspector is.
        const bool dependent = !after.isEmpty();
        // The partner is the first --after task if there is one, else the first --before task,
        // else none (-1). Its index is taken before add appends, so the index stays valid.
        const qsizetype partner =
            dependent ? graph.indexOf(after.first()) : (before.isEmpty() ? -1 : graph.indexOf(before.first()));
        std::optional<MapPoint> point;
        if (partner >= 0)
            point = graph.linkedPosition(partner, dependent ? TaskRelation::dependent : TaskRelation::prerequisite,
                                         vertical);
        // add appends the task, which takeLast below relies on.
        const TaskID id = graph.add(title, point);
        if (!note.isEmpty())
            graph.tasks.last().note = note;
        // Moves the new task next to its partner: after it when the new task depends on it, before
        // it otherwise. With tasks A, B, C, `--after B` puts it at index 2 (A, B, new, C);
        // `--before B` puts it at index 1 (A, new, B, C).
        if (partner >= 0) {
            TaskItem task = graph.tasks.takeLast();
            graph.tasks.insert(dependent ? partner + 1 : partner, std::move(task));
        }
        // Each --after task becomes a prerequisite of the new task, and each --before task a
        // dependent of it.
        for (const TaskID prerequisite : std::as_const(after))
            graph.connect(prerequisite, id);
        for (const TaskID dependentID : std::as_const(before))
            graph.connect(id, dependentID);
        created = id;
    });
    // A refused modify, or a closure that never set the id, counts as a failed change.
    if (!changed || !created)
        return changeFailed(workspace);
    if (invocation.json) {
        // The task is read back from the workspace's current project, which project() selected, so
        // the JSON shows it as saved, with its links.
        const Graph &graph = workspace.library().current()->graph;
        JsonWriter json;
        TaskFacts(graph).writeTask(json, *graph.task(*created));
        printJson(json.take());
    } else {
        print(QString::number(*created) + u'\n');
    }
    return success;
}

int CommandLine::editTask(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<QList<TaskID>> ids = taskIDs(invocation, 1, current->graph, current->name);
    if (!ids)
        return failed;
    // taskIDs guarantees the id exists, so indexOf inside the closure finds it.
    const TaskID id = ids->first();
    const bool changesTitle = invocation.isSet(QStringLiteral("title"));
    const bool changesNote = invocation.isSet(QStringLiteral("note"));
    // The title is trimmed; the note is kept as given.
    const QString newTitle = invocation.value(QStringLiteral("title")).trimmed();
    const QString newNote = invocation.value(QStringLiteral("note"));
    const bool changed = workspace.modify(Texts::tr("Edit Task"), [&](Graph &graph) {
        TaskItem &task = graph.tasks[graph.indexOf(id)];
        if (changesTitle)
            task.title = newTitle;
        if (changesNote) {
            // An empty --note removes the note rather than storing an empty one.
            if (newNote.isEmpty())
                task.note.reset();
            else
                task.note = newNote;
        }
    });
    return changed ? success : changeFailed(workspace);
}

int CommandLine::markTasks(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<QList<TaskID>> ids = taskIDs(invocation, 1, current->graph, current->name);
    if (!ids)
        return failed;
    const QString &verbName = invocation.verb;
    // All the tasks in one change: either every one is saved or none is.
    const bool changed = workspace.modify(Texts::tr("Change Task Status"), [&](Graph &graph) {
        for (const TaskID id : *ids) {
            // done and reopen toggle only when the flag differs, so an already-done task or a
            // repeated id changes nothing more: `done Plan 3 3` toggles task 3 once.
            const bool done = graph.task(id)->done;
            if ((verbName == u"done" && !done) || (verbName == u"reopen" && done))
                graph.toggle(id);
            else if (verbName == u"start")
                graph.setInProgress(id, true);
            else if (verbName == u"stop")
                graph.setInProgress(id, false);
        }
    });
    return changed ? success : changeFailed(workspace);
}

int CommandLine::linkTasks(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<QList<TaskID>> ids = taskIDs(invocation, 1, current->graph, current->name);
    if (!ids)
        return failed;
    // The first id is the prerequisite (from) and the second the dependent (to).
    const Dependency link{ids->at(0), ids->at(1)};
    bool changed = false;
    if (invocation.verb == u"link") {
        changed =
            workspace.modify(Texts::tr("Add Dependency"), [&](Graph &graph) { graph.connect(link.from, link.to); });
    } else {
        // unlink checks first that the link exists, so a missing one is reported with both ids
        // instead of reaching modify.
        if (!current->graph.links.contains(link))
            return failure(Texts::tr("Task %1 doesn’t depend on task %2.").arg(link.to).arg(link.from));
        changed = workspace.modify(Texts::tr("Remove Dependency"), [&](Graph &graph) { graph.disconnect(link); });
    }
    return changed ? success : changeFailed(workspace);
}

int CommandLine::removeTasks(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    const std::optional<QList<TaskID>> ids = taskIDs(invocation, 1, current->graph, current->name);
    if (!ids)
        return failed;
    // All the ids are removed in one change, so either every removal is saved or none is.
    const bool changed = workspace.modify(Texts::tr("Delete Task"), [&](Graph &graph) {
        for (const TaskID id : *ids)
            graph.remove(id);
    });
    return changed ? success : changeFailed(workspace);
}

int CommandLine::printCreated(const Invocation &invocation, Session &session)
{
    const Workspace &workspace = *session.workspace;
    // The project just created is read as the library's current one; having no current project
    // counts as a failed change.
    const Project *created = workspace.library().current();
    if (!created)
        return changeFailed(workspace);
    if (invocation.json) {
        JsonWriter json;
        json.beginObject();
        json.key("file");
        json.string(fileName(workspace.fileURL(created->id)));
        json.key("id");
        json.string(projectID(created->id));
        json.key("name");
        json.string(created->name);
        json.endObject();
        printJson(json.take());
    } else {
        print(projectID(created->id) + u'\n');
    }
    return success;
}

int CommandLine::newProject(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    // As the new-project sheet: the trimmed name and an empty graph.
    if (!workspace.createProject(invocation.arguments[0].trimmed(), Graph{}))
        return changeFailed(workspace);
    return printCreated(invocation, session);
}

int CommandLine::importProject(const Invocation &invocation, Session &session)
{
    Workspace &workspace = *session.workspace;
    // A relative path is taken from the current directory.
    const QUrl file = QUrl::fromLocalFile(QDir::current().absoluteFilePath(invocation.arguments[0]));
    const ExchangeImport imported = importExchangeFile(file);
    if (!imported.error.isEmpty())
        return failure(imported.error);
    const bool named = invocation.isSet(QStringLiteral("name"));
    // --name can't apply to a file holding several plans, so such an import is refused before
    // anything is created.
    if (named && imported.plans.size() > 1)
        return failure(Texts::tr("The file holds %1 projects; --name can name only one.").arg(imported.plans.size()));
    // Import notes go to standard error without failing the import.
    for (const QString &note : imported.notes)
        failure(printable(note));
    // Plans are created and printed one by one; when one fails, those created before it stay.
    for (const ImportedPlan &plan : imported.plans) {
        const QString name = named ? invocation.value(QStringLiteral("name")).trimmed() : plan.name;
        // A graph that breaks a rule, or a name that makes no project name, fails in the creation;
        // it is still a failed import and reads as one.
        if (!workspace.createProject(name, plan.graph, plan.vertical)) {
            const QString prefix = GraphImport::failurePrefix();
            const QString error = workspace.error().value_or(QString());
            // The failure prefix is added once: an error that already starts with it is kept as it
            // is, while any other error "X" becomes the prefix followed by "X".
            return failure(error.startsWith(prefix) ? error : prefix + error);
        }
        if (const int status = printCreated(invocation, session); status != success)
            return status;
    }
    return success;
}

int CommandLine::exportProject(const Invocation &invocation, Session &session)
{
    const Project *current = project(invocation.arguments[0], session);
    if (!current)
        return failed;
    // The format defaults to json; a given value was checked against the fixed list in parse().
    const QString format = invocation.isSet(QStringLiteral("format")) ? invocation.value(QStringLiteral("format"))
                                                                      : QStringLiteral("json");
    QByteArray bytes;
    try {
        // The current UTC time is passed along with the project, and a UserError from the export
        // becomes the failure message.
        bytes = exportBytes(*current, format, QDateTime::currentDateTimeUtc());
    } catch (const UserError &error) {
        return failure(error.message());
    }
    const QString output = invocation.value(QStringLiteral("output"));
    // No --output, or `-`, writes to standard output. The bytes go into the buffer as they are,
    // without the UTF-8 conversion print() applies.
    if (output.isEmpty() || output == u"-") {
        m_out += bytes;
        return success;
    }
    try {
        // A relative output path is taken from the current directory; writeFile's UserError
        // becomes the failure message.
        writeFile(QDir::current().absoluteFilePath(output), bytes);
    } catch (const UserError &error) {
        return failure(error.message());
    }
    return success;
}

} // namespace corvane::cli
