#pragma once

#include <QString>

namespace corvane {

// Words that name macOS things. macOS keeps them; Linux and Windows read their own.
namespace PlatformWords {

// "Show in Finder" / "Show in File Manager".
QString showInFinder();
// "On My Mac" / "On This Computer".
QString onMyMac();
// "The file name in Finder will stay “name”." / "The file name on disk will stay “name”."
QString fileNameWillStay(const QString &fileName);

} // namespace PlatformWords

} // namespace corvane
