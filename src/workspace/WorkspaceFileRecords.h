#pragma once

// The workspace's private record of the folder's files, kept out of Workspace.h so that its users
// see no document or platform types. Only the workspace's own sources include this.

#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QHash>

namespace corvane {

struct Workspace::FileRecords {
    // The fingerprint of the bytes last read or written for each listed project's file.
    QHash<QUuid, FileFingerprint> fingerprints;
    // Conflict copies not to merge by themselves: path → the fingerprint they had then.
    QHash<QString, FileFingerprint> deferred;
    // The base each conflict copy in the folder is merged against, fixed when the copy is first
    // seen: what arrives later may descend from the other side.
    struct CopyBase {
        FileFingerprint copy;
        std::optional<Project> base;
    };
    QHash<QString, CopyBase> copyBases;
    // The fingerprints of the folder's files that are not listed projects, as last seen.
    QHash<QString, FileFingerprint> seen;
    // The version number of each listed project (see Workspace::versionOf).
    QHash<QUuid, quint64> versions;
    quint64 lastVersion = 0;
    quint64 newVersion() { return ++lastVersion; }
};

} // namespace corvane
