#pragma once

#include "model/Project.h"

#include <QList>
#include <QUrl>

namespace corvane::cli {

// One project of the folder as the command line names it.
struct ProjectCandidate {
    QUuid id;
    QString name;
    QString fileName;
    bool operator==(const ProjectCandidate &) const = default;
};

// What a PROJECT argument names: exactly one project, or the candidates it could mean (all of
// the folder's projects when it matched none).
struct ProjectMatch {
    std::optional<QUuid> id;
    QList<ProjectCandidate> candidates;
    bool ambiguous = false;
};

// A project's id, its name in any case, its file name (with or without the extension), the
// canonical path of its file, or else a beginning of its name in any case that fits one project.
// A full match wins over beginnings; several full matches are ambiguous.
ProjectMatch findProject(const QString &argument, const QList<ProjectCandidate> &projects,
                         const QString &canonicalPath = {}, const QList<QString> &canonicalPaths = {});

// Case folding for names: canonical decomposition, combining marks dropped, case folded.
QString foldedName(const QString &name);

} // namespace corvane::cli
