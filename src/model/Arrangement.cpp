#include "model/Graph.h"

#include <algorithm>

namespace corvane {

namespace {

// Where the card at a slot of a layer goes. The slot may sit half-way between grid places: a
// layer narrower than the widest is centred.
MapPoint place(qint64 depth, double slot, bool vertical)
{
    if (vertical)
        return {slot * MapGrid::columnStep + MapGrid::margin, double(depth) * MapGrid::rowStep + MapGrid::margin};
    return {double(depth) * MapGrid::columnStep + MapGrid::margin, slot * MapGrid::rowStep + MapGrid::margin};
}

} // namespace

bool Graph::arrange(bool vertical)
{
    TaskDepths depths;
    try {
        depths = validatedDepths();
    } catch (const GraphError &) {
        return false;
    }

    const qsizetype count = tasks.size();
    qint64 deepest = -1;
    for (qsizetype i = 0; i < count; ++i)
        deepest = std::max(deepest, depths.at(i));
    std::vector<qint64> layerSize(size_t(deepest + 1), 0);
    for (qsizetype i = 0; i < count; ++i)
        ++layerSize[size_t(depths.at(i))];
    const qint64 widest = layerSize.empty() ? 0 : *std::max_element(layerSize.begin(), layerSize.end());

    // The farthest card sits in the last slot of the widest layer or in the deepest layer; the
    // places grow with both, so when those fit every card does, and nothing has to move back.
    if (count > 0) {
        const MapPoint farthest = place(deepest, double(widest - 1), vertical);
        if (std::max(farthest.x, farthest.y) > MapGrid::maxCoordinate)
            return false;
    }

    std::vector<qint64> placedInLayer(layerSize.size(), 0);
    TaskItem *const items = tasks.data();
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 d = depths.at(i);
        const double offset = double(widest - layerSize[size_t(d)]) * 0.5;
        const double slot = offset + double(placedInLayer[size_t(d)]++);
        const MapPoint p = place(d, slot, vertical);
        items[i].x = p.x;
        items[i].y = p.y;
    }
    return true;
}

} // namespace corvane
