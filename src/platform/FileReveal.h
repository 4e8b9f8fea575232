#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

class QDBusConnection;

namespace corvane {

// Showing a file to the user and telling the desktop which files Corvane opened.
namespace FileReveal {

// Opens a URL in the user's preferred application; QDesktopServices::openUrl by default.
using Opener = std::function<bool(const QUrl &)>;

// Asks the desktop's file manager to show the file selected in its folder. When no file manager
// answers on the session bus, or there is no session bus, opens the containing folder instead.
// The answer arrives later; the call itself never waits for the file manager.
void revealFile(const QUrl &file);
// The same on the given bus with the given opener for the folder.
void revealFile(const QUrl &file, const QDBusConnection &bus, const Opener &openFolder);

// Where the desktop keeps its list of recently used files: $XDG_DATA_HOME/recently-used.xbel.
QString recentDocumentsPath();

// Adds the local file to the desktop's list of recently used files as a Corvane project, or
// marks an entry that is already there as used again. A list that cannot be read is left alone.
// False when nothing was written.
bool addRecentDocument(const QUrl &file);
// The same on the given list, as of the given time.
bool addRecentDocument(const QUrl &file, const QString &listPath, const QDateTime &now);

} // namespace FileReveal

} // namespace corvane
