/*
 * Maps each library location to its stored name and its folder, and keeps the chosen location, the
 * custom folder and the selected project in a QSettings store through FolderPreferences. The
 * custom folder is stored as a bookmark plus a cleaned path; the path is read only when no
 * bookmark data is stored, and a stale bookmark is replaced when read. Library looks projects up
 * by id, LibraryError builds the messages shown to the user, and the URL helpers put local paths
 * in one cleaned form so they compare equal.
 */
#include "workspace/Library.h"

#include "documents/ProjectDocument.h"
#include "platform/FolderBookmark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Workspace)
};

const QString folderName = QStringLiteral("Corvane");

QString cloudDriveRoot()
{
    // cloudAvailable and folder test this path afresh on each call; nothing is cached.
    return QDir::homePath() + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
}

} // namespace

QString rawValue(LibraryLocation location)
{
    switch (location) {
    case LibraryLocation::local:
        return QStringLiteral("local");
    case LibraryLocation::iCloud:
        return QStringLiteral("iCloud");
    case LibraryLocation::custom:
        return QStringLiteral("custom");
    }
    // Reached only for a value outside the enum; the empty string matches no location when read
    // back.
    return {};
}

std::optional<LibraryLocation> libraryLocationFromRawValue(QStringView raw)
{
    // Matching is exact and case-sensitive, so "Local" or any unknown name yields none.
    for (LibraryLocation location : allLibraryLocations) {
        if (rawValue(location) == raw)
            return location;
    }
    return std::nullopt;
}

bool cloudAvailable()
{
    return QFileInfo(cloudDriveRoot()).isDir();
}

std::optional<QUrl> folder(LibraryLocation location, const std::optional<QUrl> &custom)
{
    switch (location) {
    case LibraryLocation::local:
        return folderURL(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + folderName);
    case LibraryLocation::iCloud:
        if (!cloudAvailable())
            return std::nullopt;
        return folderURL(cloudDriveRoot() + u'/' + folderName);
    case LibraryLocation::custom:
        // The custom folder is returned as given, neither checked nor cleaned; none when the
        // caller passes none.
        return custom;
    }
    return std::nullopt;
}

LibraryLocation FolderPreferences::location() const
{
    const QVariant stored = m_defaults->value(locationKey);
    // A missing key or a value of another type falls back to local, as does an unknown name below.
    if (stored.typeId() != QMetaType::QString)
        return LibraryLocation::local;
    return libraryLocationFromRawValue(stored.toString()).value_or(LibraryLocation::local);
}

std::optional<QUrl> FolderPreferences::folder() const
{
    const LibraryLocation stored = location();
    if (stored != LibraryLocation::custom)
        return corvane::folder(stored);

    const QVariant bookmark = m_defaults->value(customBookmarkKey);
    const QByteArray data = bookmark.typeId() == QMetaType::QByteArray ? bookmark.toByteArray() : QByteArray();
    if (data.isEmpty()) {
        const QVariant path = m_defaults->value(customPathKey);
        // Without a bookmark the stored path is used only when it is absolute.
        if (path.typeId() == QMetaType::QString && path.toString().startsWith(u'/'))
            return folderURL(path.toString());
        return std::nullopt;
    }

    const std::optional<FolderBookmark::Resolved> resolved = FolderBookmark::resolve(data);
    if (!resolved)
        return std::nullopt;
    // A stale bookmark still resolved, so its path is used; a fresh bookmark is written with the
    // path and location so later reads skip this. If making one fails, the old bookmark stays and
    // this repeats next time.
    if (resolved->stale) {
        if (const std::optional<QByteArray> fresh = FolderBookmark::create(resolved->path)) {
            m_defaults->setValue(customBookmarkKey, *fresh);
            m_defaults->setValue(customPathKey, resolved->path);
            m_defaults->setValue(locationKey, rawValue(LibraryLocation::custom));
        }
    }
    return folderURL(resolved->path);
}

void FolderPreferences::remember(LibraryLocation location, const QUrl &folderUrl)
{
    // The bookmark is made before any key is written, so a failure throws with the settings
    // untouched.
    if (location == LibraryLocation::custom) {
        const QString path = folderUrl.toLocalFile();
        const std::optional<QByteArray> bookmark = FolderBookmark::create(path);
        if (!bookmark)
            throw FileError(Texts::tr("Couldn’t remember the folder “%1”. Check that it exists and try again.")
                                .arg(QDir::toNativeSeparators(path)));
        m_defaults->setValue(customBookmarkKey, *bookmark);
        // Stored cleaned, the same form folder() hands back through folderURL.
        m_defaults->setValue(customPathKey, QDir::cleanPath(path));
    }
    m_defaults->setValue(locationKey, rawValue(location));
}

void FolderPreferences::setSelection(const std::optional<QUuid> &id)
{
    // Every change of a project sets it; setting the value it has would still rewrite and sync the
    // whole settings file.
    if (id) {
        // Uppercase without braces is 36 characters, the only length selection() accepts.
        const QString text = id->toString(QUuid::WithoutBraces).toUpper();
        if (m_defaults->value(selectedProjectKey) != QVariant(text))
            m_defaults->setValue(selectedProjectKey, text);
    } else if (m_defaults->contains(selectedProjectKey)) {
        m_defaults->remove(selectedProjectKey);
    }
}

std::optional<QUuid> FolderPreferences::selection() const
{
    const QVariant stored = m_defaults->value(selectedProjectKey);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    // A braced form (38 characters) is rejected here even though QUuid could parse it.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // A parse failure also yields the null UUID, so a null result is kept only when the text
    // spelled that UUID out.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

const Project *Library::current() const
{
    if (!selected)
        return nullptr;
    // A selection naming a project no longer in the list gives null.
    const qsizetype index = indexOf(*selected);
    return index < 0 ? nullptr : &projects[index];
}

qsizetype Library::indexOf(const QUuid &id) const
{
    // Returns the first match, so with duplicate ids the later ones are never found.
    for (qsizetype i = 0; i < projects.size(); ++i) {
        if (projects[i].id == id)
            return i;
    }
    return -1;
}

LibraryError LibraryError::cannotOpen(const QString &name)
{
    return {Kind::cannotOpen, Texts::tr("Couldn’t open “%1”. Check the file or its project ID.").arg(name)};
}

LibraryError LibraryError::unavailable()
{
    return {Kind::unavailable, Texts::tr("The project folder is unavailable. Choose a folder in Settings → Files.")};
}

LibraryError LibraryError::folderChanged()
{
    return {Kind::folderChanged,
            Texts::tr("The open projects changed while you were choosing a folder. Please try again.")};
}

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

bool sameFileURL(const QUrl &a, const QUrl &b)
{
    // URLs that are not local files fall back to exact equality.
    if (!a.isLocalFile() || !b.isLocalFile())
        return a == b;
    return QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
}

QString fileName(const QUrl &url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

} // namespace corvane
