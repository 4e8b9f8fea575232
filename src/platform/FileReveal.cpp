/*
 * Shows a file in the desktop's file manager and records it in the recently-used bookmark list.
 * revealFile asks the freedesktop file manager service over D-Bus to show the item. It opens the
 * containing folder instead when there is no bus or the call fails with an error other than a
 * timeout. addRecentDocument describes the visit as a cleaned file URL and a UTC timestamp. It
 * then writes a new XBEL document, or streams the existing one through updatedList, which copies
 * every token while updating or adding this file's entry, and saves the bytes through QSaveFile.
 */
#include "platform/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

namespace corvane::FileReveal {

namespace {

// The file manager interface every freedesktop file manager implements.
constexpr QLatin1StringView fileManagerService("org.freedesktop.FileManager1");
constexpr QLatin1StringView fileManagerPath("/org/freedesktop/FileManager1");
constexpr QLatin1StringView showItemsMethod("ShowItems");

constexpr QLatin1StringView bookmarkNamespace("http://www.freedesktop.org/standards/desktop-bookmarks");
constexpr QLatin1StringView mimeNamespace("http://www.freedesktop.org/standards/shared-mime-info");
constexpr QLatin1StringView metadataOwner("http://freedesktop.org");
constexpr QLatin1StringView projectMimeType("application/x-corvane");
constexpr QLatin1StringView applicationName("Corvane");
// Quoted as GLib writes it, so that GLib readers unquote it to the command line.
constexpr QLatin1StringView applicationExec("'corvane %u'");

// True for any error except no reply and timeout, such as an unknown service; only then does the
// caller fall back to opening the folder.
bool fileManagerIsMissing(QDBusError::ErrorType type)
{
    // No reply in time may still mean the file manager is starting and will show the file.
    return type != QDBusError::NoReply && type != QDBusError::Timeout;
}

QUrl cleanFileUrl(const QUrl &file)
{
    // Makes the path absolute and removes . and .. parts, so /tmp/a/../b.cv and /tmp/b.cv give the
    // same URL and match one list entry.
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(file.toLocalFile()).absoluteFilePath()));
}

// One recorded opening: file is the cleaned local URL compared with existing entries, href is its
// fully encoded form written into new entries, and time is the UTC stamp used for every added,
// modified and visited value.
struct Visit {
    QUrl file;
    QString href;
    QString time;
};

bool isVisitedFile(const QStringView href, const Visit &visit)
{
    // Hrefs in the list are percent-encoded; the decoded local path is cleaned before being
    // compared with the already clean visit path, and non-file hrefs never match.
    const QUrl url = QUrl::fromEncoded(href.toUtf8());
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == visit.file.toLocalFile();
}

void writeApplication(QXmlStreamWriter &xml, const Visit &visit, int count)
{
    // An application record in the bookmark namespace, with the quoted command, the visit time and
    // the given count.
    xml.writeEmptyElement(bookmarkNamespace, QStringLiteral("application"));
    xml.writeAttribute(QStringLiteral("name"), applicationName);
    xml.writeAttribute(QStringLiteral("exec"), applicationExec);
    xml.writeAttribute(QStringLiteral("modified"), visit.time);
    xml.writeAttribute(QStringLiteral("count"), QString::number(count));
}

void writeApplications(QXmlStreamWriter &xml, const Visit &visit)
{
    xml.writeStartElement(bookmarkNamespace, QStringLiteral("applications"));
    // A new entry has been opened once.
    writeApplication(xml, visit, 1);
    xml.writeEndElement();
}

void writeMimeType(QXmlStreamWriter &xml)
{
    xml.writeEmptyElement(mimeNamespace, QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), projectMimeType);
}

void writeMetadata(QXmlStreamWriter &xml, const Visit &visit)
{
    // The metadata holds the mime type and then the applications list.
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeAttribute(QStringLiteral("owner"), metadataOwner);
    writeMimeType(xml);
    writeApplications(xml, visit);
    xml.writeEndElement();
}

void writeInfo(QXmlStreamWriter &xml, const Visit &visit)
{
    xml.writeStartElement(QStringLiteral("info"));
    writeMetadata(xml, visit);
    xml.writeEndElement();
}

void writeBookmark(QXmlStreamWriter &xml, const Visit &visit)
{
    xml.writeStartElement(QStringLiteral("bookmark"));
    xml.writeAttribute(QStringLiteral("href"), visit.href);
    xml.writeAttribute(QStringLiteral("added"), visit.time);
    xml.writeAttribute(QStringLiteral("modified"), visit.time);
    xml.writeAttribute(QStringLiteral("visited"), visit.time);
    writeInfo(xml, visit);
    xml.writeEndElement();
}

// The attributes with the named ones set to new values, the others kept in their order.
QXmlStreamAttributes withValues(const QXmlStreamAttributes &attributes,
                                const QList<std::pair<QString, QString>> &values)
{
    // Example: attributes href, added and modified, with values for modified and visited, give
    // href, added, the new modified, and then the new visited appended at the end.
    QXmlStreamAttributes result;
    QList<std::pair<QString, QString>> missing = values;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const auto replaced = std::find_if(values.begin(), values.end(), [&](const auto &value) {
            // Only unprefixed attributes are replaced; a namespaced one with the same local name
            // is kept as it is.
            return attribute.namespaceUri().isEmpty() && attribute.name() == value.first;
        });
        if (replaced == values.end()) {
            result.append(attribute);
            continue;
        }
        result.append(replaced->first, replaced->second);
        // Once a name has been replaced it is no longer missing, so it is not appended again at
        // the end.
        missing.removeIf([&](const auto &value) { return value.first == replaced->first; });
    }
    for (const auto &[name, value] : missing)
        result.append(name, value);
    return result;
}

QByteArray newList(const Visit &visit)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // Indents by two spaces, as updatedList does, so new and updated lists are laid out alike.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // The prefixes are declared on the root so that the application and mime-type elements below
    // can use them.
    xml.writeNamespace(bookmarkNamespace, QStringLiteral("bookmark"));
    xml.writeNamespace(mimeNamespace, QStringLiteral("mime"));
    xml.writeStartElement(QStringLiteral("xbel"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeBookmark(xml, visit);
    xml.writeEndDocument();
    return bytes;
}

// The list with the visit recorded: other entries and unknown content are copied as they are,
// an entry for the same file is updated in place. Nothing when the list is not a readable XBEL
// document.
std::optional<QByteArray> updatedList(const QByteArray &old, const Visit &visit)
{
    QXmlStreamReader reader(old);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);

    // Counts the open elements: the root is at depth 1 and its bookmarks are at depth 2.
    int depth = 0;
    bool found = false;
    // Inside an entry for the visited file: its depth, and what it already holds.
    int entryDepth = 0;
    bool inMetadata = false;
    bool sawMimeType = false;
    // Set once this visit's application record is in place, so the end-of-element steps below add
    // nothing more.
    bool wroteApplication = false;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A malformed token ends the loop; the hasError check below then rejects the whole list.
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::Characters && reader.isWhitespace())
            continue; // the writer indents on its own
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = reader.name();
            const QStringView space = reader.namespaceUri();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (depth == 1) {
                // Anything but an unprefixed xbel root means the list is not one this code
                // updates, and the file is left alone.
                if (name != QLatin1StringView("xbel") || !space.isEmpty())
                    return std::nullopt;
                xml.writeCurrentToken(reader);
                const QXmlStreamNamespaceDeclarations declared = reader.namespaceDeclarations();
                // The copied root start tag is still open, so a namespace written now is declared
                // on it; each of the two is added only when the root lacks it, and existing
                // prefixes are kept.
                for (const QLatin1StringView wanted : {bookmarkNamespace, mimeNamespace}) {
                    const bool present = std::any_of(declared.begin(), declared.end(),
                                                     [&](const auto &item) { return item.namespaceUri() == wanted; });
                    if (!present)
                        xml.writeNamespace(wanted, wanted == bookmarkNamespace ? QStringLiteral("bookmark")
                                                                               : QStringLiteral("mime"));
                }
                continue;
            }
            // A top-level bookmark for the same file has its start tag rewritten with the new
            // modified and visited times, and added is set only when missing. Every such entry is
            // updated, and found keeps a new entry from being appended.
            if (depth == 2 && name == QLatin1StringView("bookmark") && space.isEmpty() &&
                isVisitedFile(attributes.value(QLatin1StringView("href")), visit)) {
                found = true;
                entryDepth = depth;
                inMetadata = sawMimeType = wroteApplication = false;
                xml.writeStartElement(QStringLiteral("bookmark"));
                QList<std::pair<QString, QString>> values{{QStringLiteral("modified"), visit.time},
                                                          {QStringLiteral("visited"), visit.time}};
                if (!attributes.hasAttribute(QLatin1StringView("added")))
                    values.append({QStringLiteral("added"), visit.time});
                xml.writeAttributes(withValues(attributes, values));
                continue;
            }
            // Only a metadata element two levels below the bookmark, with the expected owner, is
            // where the records are looked for.
            if (entryDepth > 0 && depth == entryDepth + 2 && name == QLatin1StringView("metadata") &&
                attributes.value(QLatin1StringView("owner")) == metadataOwner) {
                inMetadata = true;
            } else if (inMetadata && space == mimeNamespace && name == QLatin1StringView("mime-type")) {
                sawMimeType = true;
            } else if (inMetadata && space == bookmarkNamespace && name == QLatin1StringView("application") &&
                       attributes.value(QLatin1StringView("name")) == applicationName && !wroteApplication) {
                // Unreadable or negative counts count as 0: "5" becomes 6, while "-3" and "x"
                // become 1.
                const int count = qMax(0, attributes.value(QLatin1StringView("count")).toInt()) + 1;
                // Only the start tag is written here; the element's children and end tag are
                // copied by the generic path. Later records with the same name in the entry are
                // copied unchanged.
                xml.writeStartElement(bookmarkNamespace, QStringLiteral("application"));
                xml.writeAttributes(withValues(attributes, {{QStringLiteral("exec"), applicationExec},
                                                            {QStringLiteral("modified"), visit.time},
                                                            {QStringLiteral("count"), QString::number(count)}}));
                wroteApplication = true;
                continue;
            }
            xml.writeCurrentToken(reader);
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            const QStringView name = reader.name();
            // Before an element of the matching entry closes, missing pieces are added at the
            // innermost level that exists: an application at the end of applications, a mime type
            // and applications at the end of metadata, a whole metadata at the end of info, and a
            // whole info at the end of the bookmark.
            if (entryDepth > 0) {
                if (inMetadata && name == QLatin1StringView("applications") &&
                    reader.namespaceUri() == bookmarkNamespace && !wroteApplication) {
                    writeApplication(xml, visit, 1);
                    wroteApplication = true;
                } else if (inMetadata && depth == entryDepth + 2) {
                    if (!sawMimeType)
                        writeMimeType(xml);
                    if (!wroteApplication)
                        writeApplications(xml, visit);
                    wroteApplication = true;
                    inMetadata = false;
                } else if (depth == entryDepth + 1 && name == QLatin1StringView("info") && !wroteApplication) {
                    writeMetadata(xml, visit);
                    wroteApplication = true;
                } else if (depth == entryDepth) {
                    if (!wroteApplication)
                        writeInfo(xml, visit);
                    // Leaving the entry; a later bookmark for the same file starts these checks
                    // afresh.
                    entryDepth = 0;
                }
            }
            // No entry for the file was seen, so a new one goes just before the root closes.
            if (depth == 1 && !found)
                writeBookmark(xml, visit);
            // Lowered only after the checks, so they compare against the depth of the closing
            // element itself.
            --depth;
        }
        // End tags, comments, processing instructions and non-whitespace text are copied
        // unchanged.
        xml.writeCurrentToken(reader);
    }
    // A truncated or malformed list, or a writer failure, yields nothing, so the caller leaves the
    // file as it was.
    if (reader.hasError() || xml.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace

void revealFile(const QUrl &file)
{
    revealFile(file, QDBusConnection::sessionBus(), [](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

void revealFile(const QUrl &file, const QDBusConnection &bus, const Opener &openFolder)
{
    // Non-local URLs are ignored.
    if (!file.isLocalFile())
        return;
    const QUrl item = cleanFileUrl(file);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(item.toLocalFile()).absolutePath());
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerService, showItemsMethod);
    // ShowItems takes the list of item URIs and a startup id, sent empty here.
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and deletes itself once answered; the lambda holds copies of
    // folder and openFolder, so they outlive this call.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, openFolder] {
        // On success, or when no answer came in time, the file manager is left to show the file.
        if (watcher->isError() && fileManagerIsMissing(watcher->error().type()))
            openFolder(folder);
        watcher->deleteLater();
    });
}

QString recentDocumentsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool addRecentDocument(const QUrl &file)
{
    return addRecentDocument(file, recentDocumentsPath(), QDateTime::currentDateTimeUtc());
}

bool addRecentDocument(const QUrl &file, const QString &listPath, const QDateTime &now)
{
    // Nothing is recorded for non-local files or an empty list path.
    if (!file.isLocalFile() || listPath.isEmpty())
        return false;
    Visit visit;
    visit.file = cleanFileUrl(file);
    visit.href = visit.file.toString(QUrl::FullyEncoded);
    visit.time = now.toUTC().toString(Qt::ISODateWithMs);

    QByteArray bytes;
    // Whether the list exists decides between updating and creating it, and whether the file mode
    // is set.
    const bool exists = QFileInfo::exists(listPath);
    if (exists) {
        QFile old(listPath);
        if (!old.open(QIODevice::ReadOnly))
            return false;
        // An unreadable or non-XBEL list is never overwritten.
        const std::optional<QByteArray> updated = updatedList(old.readAll(), visit);
        if (!updated)
            return false;
        bytes = *updated;
    } else {
        // The folder for a new list is created first.
        if (!QDir().mkpath(QFileInfo(listPath).absolutePath()))
            return false;
        bytes = newList(visit);
    }

    QSaveFile list(listPath);
    if (!list.open(QIODevice::WriteOnly))
        return false;
    // The list tells what the user worked on: a new one is private, an old one keeps its mode.
    if (!exists)
        list.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On a short write the QSaveFile is dropped without commit, so the old list stays in place.
    if (list.write(bytes) != bytes.size())
        return false;
    // Commit replaces the list in one step, so readers see either the old content or the new.
    return list.commit();
}

} // namespace corvane::FileReveal
