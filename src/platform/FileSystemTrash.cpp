#include "platform/FileSystem.h"
#include "platform/FileSystemPosix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace corvane {

namespace FileSystem {

using namespace posix;

void moveToTrash(const QString &path)
{
    // Without the data folder Qt reports success and leaves the file in the current folder.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataFolder.isEmpty())
        QDir().mkpath(dataFolder);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The same happens when the Trash folder in it can't be made (a file in its place, a read-only
    // folder), since Qt falls back to that folder whenever no other Trash applies. Make it as Qt
    // would, and refuse while it isn't a folder.
    if (!dataFolder.isEmpty()) {
        const QString trash = dataFolder + QStringLiteral("/Trash");
        int code = 0;
        if (::mkdir(native(trash).constData(), 0700) != 0 && errno != EEXIST)
            code = errno;
        else if (!QFileInfo(trash).isDir())
            code = ENOTDIR;
        if (code != 0)
            throw SystemError(
                code, QCoreApplication::translate("corvane::FileSystem", "Couldn’t use the Trash folder “%1”: %2.")
                          .arg(QDir::toNativeSeparators(trash), qt_error_string(code)));
    }
#endif
    QFile file(path);
    if (!file.moveToTrash())
        throw SystemError(0, file.errorString());
}

} // namespace FileSystem

} // namespace corvane
