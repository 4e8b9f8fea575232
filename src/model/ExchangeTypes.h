#pragma once

#include "model/Graph.h"

namespace corvane {

// The files a plan can be brought in from and taken out to.
enum class ExchangeFormat { corvane, taskwarrior, canvas };

// One plan read from an exchange file, ready to become a new project.
struct ImportedPlan {
    QString name;
    Graph graph;
    bool vertical = false;

    bool operator==(const ImportedPlan &) const = default;
};

} // namespace corvane
