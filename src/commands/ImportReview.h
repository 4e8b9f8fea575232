#pragma once

#include "model/ExchangeTypes.h"

#include <QStringList>

namespace corvane {

// An import that waits for the user: the plans of a file that holds several, to choose which to
// import, or, once imported, what was left out or changed on the way in.
struct ImportReview {
    enum class Step { choose, report };
    Step step = Step::report;
    QString fileName;          // the chosen file's name, for the texts
    QList<ImportedPlan> plans; // to choose from, or those imported
    QStringList notes;         // what was left out or changed

    bool operator==(const ImportReview &) const = default;
};

} // namespace corvane
