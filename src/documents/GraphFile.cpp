#include "documents/GraphFile.h"

#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::GraphFile)
};

// An empty path for anything but a local file, which the system then reports as missing.
QString localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

GraphFile GraphFile::read(QByteArrayView data)
{
    GraphFile file{decodeGraphJson(data)};
    file.graph.validatedDepths();
    return file;
}

void GraphFile::write(const QUrl &file) const
{
    try {
        FileSystem::replaceFile(localPath(file), data());
    } catch (const SystemError &error) {
        throw FileError(error.message());
    }
}

QString GraphImport::failurePrefix()
{
    return Texts::tr("Couldn’t import the project.\n");
}

GraphImport GraphImport::fromFile(const QUrl &file)
{
    GraphImport result;
    const QString path = localPath(file);
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    result.name = dot > 0 ? fileName.left(dot) : fileName;
    try {
        // The user picked this file: a link to it is followed.
        const std::optional<QByteArray> bytes = ProjectFiles::readDocument(path, FileSystem::FinalLink::follow);
        if (!bytes)
            throw JsonReadError(Texts::tr("The file couldn’t be opened because it isn’t in the correct format."));
        result.graph = decodeGraphJson(*bytes);
    } catch (const UserError &error) {
        result.graph = Graph();
        result.error = failurePrefix() + error.message();
    }
    return result;
}

} // namespace corvane
