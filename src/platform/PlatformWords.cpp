/*
 * Picks, for a few words that name macOS things, the macOS text on macOS and a neutral text
 * elsewhere, each passed through the translator under one shared context.
 */
#include "platform/PlatformWords.h"

#include <QCoreApplication>

namespace corvane::PlatformWords {

namespace {

// Must match the context written in each QT_TRANSLATE_NOOP below, or the strings are extracted
// under one context and looked up under another.
constexpr const char *context = "corvane::PlatformWords";

struct Word {
    const char *macOS;
    const char *elsewhere;
};

// The one table of such words; everything else ("Trash", "iCloud Drive") reads the same everywhere.
constexpr Word showInFinderWord{QT_TRANSLATE_NOOP("corvane::PlatformWords", "Show in Finder"),
                                QT_TRANSLATE_NOOP("corvane::PlatformWords", "Show in File Manager")};
constexpr Word onMyMacWord{QT_TRANSLATE_NOOP("corvane::PlatformWords", "On My Mac"),
                           QT_TRANSLATE_NOOP("corvane::PlatformWords", "On This Computer")};
constexpr Word fileNameWillStayWord{
    QT_TRANSLATE_NOOP("corvane::PlatformWords", "The file name in Finder will stay “%1”."),
    QT_TRANSLATE_NOOP("corvane::PlatformWords", "The file name on disk will stay “%1”.")};

// The platform is chosen at compile time, so each build carries only one branch.
QString text(const Word &word)
{
#ifdef Q_OS_MACOS
    return QCoreApplication::translate(context, word.macOS);
#else
    return QCoreApplication::translate(context, word.elsewhere);
#endif
}

} // namespace

QString showInFinder()
{
    return text(showInFinderWord);
}

QString onMyMac()
{
    return text(onMyMacWord);
}

QString fileNameWillStay(const QString &fileName)
{
    return text(fileNameWillStayWord).arg(fileName);
}

} // namespace corvane::PlatformWords
