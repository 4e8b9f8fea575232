/*
 * Resolves a PROJECT argument against the folder's projects. foldedName gives a case- and
 * accent-insensitive form of a name, and findProject tries full matches first and name beginnings
 * second.
 */
#include "cli/ProjectLookup.h"

namespace corvane::cli {

QString foldedName(const QString &name)
{
    // E.g. "Café" decomposes to "Cafe" plus a combining accent; the accent is dropped and the rest
    // folds to "cafe".
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        result += QString::fromUcs4(&c, 1);
    }
    return result.toCaseFolded();
}

ProjectMatch findProject(const QString &argument, const QList<ProjectCandidate> &projects, const QString &canonicalPath,
                         const QList<QString> &canonicalPaths)
{
    ProjectMatch match;
    // One hit sets id. Several hits set ambiguous and become the candidates. No hit changes
    // nothing and returns false, so the next stage runs.
    auto settle = [&](const QList<qsizetype> &found) {
        if (found.size() == 1) {
            match.id = projects[found.first()].id;
        } else {
            match.ambiguous = found.size() > 1;
            for (const qsizetype index : found)
                match.candidates.append(projects[index]);
        }
        return !found.isEmpty();
    };

    const QUuid asID(argument);
    const QString folded = foldedName(argument.trimmed());
    static const QString extension = QStringLiteral(".corvane");
    QList<qsizetype> exact;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const ProjectCandidate &project = projects[i];
        const QString &file = project.fileName;
        const bool byFile = file == argument || (file.endsWith(extension, Qt::CaseInsensitive) &&
                                                 QStringView(file).chopped(extension.size()) == argument);
        const bool byPath = !canonicalPath.isEmpty() && canonicalPaths.value(i) == canonicalPath;
        // An argument that does not parse as a UUID gives a null QUuid, so the id test is skipped.
        if ((!asID.isNull() && project.id == asID) || byFile || byPath || foldedName(project.name.trimmed()) == folded)
            exact.append(i);
    }
    // When a canonical path is given, the search stops here, so a miss leaves candidates empty
    // instead of listing every project.
    if (settle(exact) || !canonicalPath.isEmpty())
        return match;

    QList<qsizetype> beginnings;
    // E.g. "gard" against "Garden" and "Gardening" is ambiguous, while "garden" already matched
    // "Garden" fully above. An empty argument skips this step and ends with every project as a
    // candidate.
    if (!folded.isEmpty()) {
        for (qsizetype i = 0; i < projects.size(); ++i) {
            if (foldedName(projects[i].name.trimmed()).startsWith(folded))
                beginnings.append(i);
        }
    }
    if (!settle(beginnings))
        match.candidates = projects;
    return match;
}

} // namespace corvane::cli
