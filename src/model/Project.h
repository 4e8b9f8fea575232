/*
 * A project's id, name, task graph and vertical flag, compared field by field.
 */
#pragma once

#include "model/Graph.h"

#include <QUuid>

namespace corvane {

struct Project {
    QUuid id;
    QString name;
    Graph graph;
    bool vertical = false;

    bool operator==(const Project &) const = default;
};

} // namespace corvane
