/*
 * Builds a fixed example graph of seven tasks, the first two marked done, each with a title, map
 * position and colour.
 */
#include "model/Graph.h"

namespace corvane {

Graph Graph::demo()
{
    struct Row {
        TaskID id;
        const char16_t *title;
        double x;
        double y;
        bool done;
        const char16_t *color;
    };
    static constexpr Row rows[] = {
        {1, u"Estimate Costs", 28, 28, true, u"#10b981"},
        {2, u"Buy Materials", 28, 186, true, u"#10b981"},
        {3, u"Remove Old Cabinets", 264, 28, false, u"#f59e0b"},
        {4, u"Rewire the Kitchen", 264, 186, false, u"#f59e0b"},
        {5, u"Install Cabinets", 500, 28, false, u"#ec4899"},
        {6, u"Connect Appliances", 500, 186, false, u"#ec4899"},
        {7, u"Clean the Kitchen", 736, 107, false, u"#06b6d4"},
    };
    Graph graph;
    // Rows are appended in order, so each task's position in graph.tasks is its id minus one.
    for (const Row &row : rows) {
        TaskItem task;
        task.id = row.id;
        task.title = QString::fromUtf16(row.title);
        task.x = row.x;
        task.y = row.y;
        task.done = row.done;
        task.color = QString::fromUtf16(row.color);
        graph.tasks.append(std::move(task));
    }
    // The links run 1 to 2, split from 2 to 3 and 4, continue 3 to 5 and 4 to 6, and join 5 and 6
    // at 7.
    graph.links = {{1, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 7}};
    return graph;
}

} // namespace corvane
