#pragma once

#include "model/Project.h"

#include <QList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

class QSettings;

namespace corvane {

// Where the project folder is.
enum class LibraryLocation { local, iCloud, custom };
inline constexpr std::array<LibraryLocation, 3> allLibraryLocations{LibraryLocation::local, LibraryLocation::iCloud,
                                                                    LibraryLocation::custom};

QString rawValue(LibraryLocation location);
std::optional<LibraryLocation> libraryLocationFromRawValue(QStringView raw);

// The folder a location names: Documents/Corvane, the iCloud Drive's Corvane folder (only while
// iCloud Drive is there), or the custom folder as given.
std::optional<QUrl> folder(LibraryLocation location, const std::optional<QUrl> &custom = std::nullopt);
// Whether the iCloud Drive folder exists; checked afresh on every call.
bool cloudAvailable();

// Remembers the chosen location and folder (and the selected project) in the settings store.
class FolderPreferences {
public:
    static constexpr QLatin1StringView locationKey{"library.location"};
    static constexpr QLatin1StringView customBookmarkKey{"library.customBookmark"};
    static constexpr QLatin1StringView customPathKey{"library.customPath"};
    static constexpr QLatin1StringView selectedProjectKey{"library.selectedProject"};

    explicit FolderPreferences(QSettings *defaults) : m_defaults(defaults) {}

    QSettings *defaults() const { return m_defaults; }
    LibraryLocation location() const;
    // May refresh a stale bookmark of the custom folder as a side effect.
    std::optional<QUrl> folder() const;
    // Throws FileError when the custom folder can't be bookmarked; nothing is written then.
    void remember(LibraryLocation location, const QUrl &folder);
    void setSelection(const std::optional<QUuid> &id);
    // The saved selection, when it is a UUID.
    std::optional<QUuid> selection() const;

private:
    QSettings *m_defaults;
};

struct Library {
    QList<Project> projects;
    std::optional<QUuid> selected;

    bool operator==(const Library &) const = default;
    // The selected project, or null.
    const Project *current() const;
    qsizetype indexOf(const QUuid &id) const;
};

class LibraryError : public UserError {
public:
    enum class Kind { cannotOpen, unavailable, folderChanged };

    static LibraryError cannotOpen(const QString &name);
    static LibraryError unavailable();
    static LibraryError folderChanged();

    Kind kind() const { return m_kind; }

private:
    LibraryError(Kind kind, QString message) : UserError(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

// A directory URL for a local path, in the one form the workspace compares.
QUrl folderURL(const QString &path);
// Both URLs name the same path once "." and ".." segments and trailing slashes are gone.
bool sameFileURL(const QUrl &a, const QUrl &b);
// The last path component of a file URL.
QString fileName(const QUrl &url);

} // namespace corvane
