/*
 * Imports and exports projects in three exchange formats: Corvane's own graph JSON, Taskwarrior
 * and JSON Canvas. An import picks the format from the bytes' shape, then from the file name, and
 * hands the bytes to that format's reader. Every `UserError` and any out-of-memory failure becomes
 * one message in `ExchangeImport::error`, and partial results are thrown away. Exports send the
 * project to the matching writer, and file writes turn system errors into `FileError`.
 */
#include "documents/Exchange.h"

#include "documents/CanvasFormat.h"
#include "documents/GraphFile.h"
#include "documents/ProjectFiles.h"
#include "documents/TaskwarriorFormat.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>

#include <new>

namespace corvane {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Exchange)
};

// The file name without its last extension, as a new project is named.
QString baseName(const QString &fileName)
{
    // Only a dot after the first character counts: "plan.v2.json" gives "plan.v2", while ".canvas"
    // keeps its whole name.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// The message is the shared prefix, then the file name between typographic quotes, a dash and the
// reason.
QString failure(const QString &fileName, const QString &reason)
{
    return GraphImport::failurePrefix() + u'\u201C' + fileName + QStringLiteral("\u201D \u2014 ") + reason;
}

} // namespace

// The shape checks run before the name check, so a "*.canvas" file holding Taskwarrior tasks is
// read as Taskwarrior.
ExchangeFormat detectExchangeFormat(QByteArrayView data, const QString &fileName)
{
    if (CanvasFormat::recognizes(data))
        return ExchangeFormat::canvas;
    if (TaskwarriorFormat::recognizes(data))
        return ExchangeFormat::taskwarrior;
    if (fileName.endsWith(QStringLiteral(".canvas"), Qt::CaseInsensitive))
        return ExchangeFormat::canvas;
    return ExchangeFormat::corvane;
}

ExchangeImport importExchangeData(QByteArrayView data, const QString &fileName)
{
    const QString name = baseName(fileName);
    const ExchangeFormat format = detectExchangeFormat(data, fileName);
    ExchangeImport result;
    try {
        switch (format) {
        case ExchangeFormat::corvane:
            // Its graph is checked when the project is created, as for any new project.
            result.plans.append(ImportedPlan{name, decodeGraphJson(data), false});
            break;
        case ExchangeFormat::taskwarrior:
            result = TaskwarriorFormat::read(data, name);
            break;
        case ExchangeFormat::canvas:
            result = CanvasFormat::read(data, name);
            break;
        }
        // The depths computed here are not kept; only the check itself matters.
        if (format != ExchangeFormat::corvane) {
            // The readers leave out whatever a graph cannot hold; this only guards that promise.
            for (const ImportedPlan &plan : std::as_const(result.plans))
                plan.graph.validatedDepths();
        }
    } catch (const UserError &error) {
        // The result is reset so that no plans or notes read before the failure are returned
        // alongside the error.
        result = ExchangeImport();
        // Corvane's own graph JSON fails with the reader's words alone, as it always has.
        result.error = format == ExchangeFormat::corvane ? GraphImport::failurePrefix() + error.message()
                                                         : failure(fileName, error.message());
    } catch (const std::bad_alloc &) {
        result = ExchangeImport();
        result.error = failure(fileName, Texts::tr("There isn’t enough memory to read this file."));
    }
    // The format is set after the try block, so a failed import still reports which format was
    // attempted.
    result.format = format;
    return result;
}

ExchangeImport importExchangeFile(const QUrl &file)
{
    // The file name is whatever follows the last '/'; an empty path gives an empty name.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    std::optional<QByteArray> bytes;
    try {
        // The user picked this file: a link to it is followed.
        bytes = ProjectFiles::readDocument(path, FileSystem::FinalLink::follow);
        // Bytes that come back absent are reported as a format problem, through the same catch as
        // a read failure.
        if (!bytes)
            throw FileError(Texts::tr("The file couldn’t be opened because it isn’t in the correct format."));
    } catch (const UserError &error) {
        // Failures to read the file get the prefix without the file name, unlike the parse
        // failures in `importExchangeData`.
        ExchangeImport result;
        result.error = GraphImport::failurePrefix() + error.message();
        return result;
    }
    return importExchangeData(*bytes, fileName);
}

QByteArray exportProject(const Project &project, ExchangeFormat format, const QDateTime &now)
{
    switch (format) {
    case ExchangeFormat::corvane:
        break;
    case ExchangeFormat::taskwarrior:
        return TaskwarriorFormat::write(project, now);
    case ExchangeFormat::canvas:
        return CanvasFormat::write(project);
    }
    // `corvane` breaks out of the switch, so the graph JSON also covers any format value the
    // switch does not return for.
    return encodeGraphJson(project.graph);
}

void exportProjectToFile(const Project &project, ExchangeFormat format, const QDateTime &now, const QUrl &file)
{
    try {
        FileSystem::replaceFile(file.isLocalFile() ? file.toLocalFile() : QString(),
                                exportProject(project, format, now));
    } catch (const SystemError &error) {
        // The `SystemError` is rethrown as a `FileError` with the same message, so callers catch a
        // single type.
        throw FileError(error.message());
    }
}

QString exchangeExtension(ExchangeFormat format)
{
    // Taskwarrior and Corvane's own format both use "json".
    return format == ExchangeFormat::canvas ? QStringLiteral("canvas") : QStringLiteral("json");
}

} // namespace corvane
