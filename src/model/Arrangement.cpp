#include "model/Graph.h"

#include <algorithm>

namespace corvane {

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

    std::vector<qint64> placedInLayer(layerSize.size(), 0);
    std::vector<MapPoint> positions(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 d = depths.at(i);
        const double offset = double(widest - layerSize[size_t(d)]) * 0.5;
        const double slot = offset + double(placedInLayer[size_t(d)]++);
        MapPoint &p = positions[size_t(i)];
        if (vertical) {
            p.x = slot * MapGrid::columnStep + MapGrid::margin;
            p.y = double(d) * MapGrid::rowStep + MapGrid::margin;
        } else {
            p.x = double(d) * MapGrid::columnStep + MapGrid::margin;
            p.y = slot * MapGrid::rowStep + MapGrid::margin;
        }
        if (std::max(p.x, p.y) > MapGrid::maxCoordinate)
            return false;
    }

    for (qsizetype i = 0; i < count; ++i) {
        TaskItem &t = tasks[i];
        t.x = positions[size_t(i)].x;
        t.y = positions[size_t(i)].y;
    }
    return true;
}

} // namespace corvane
