/*
 * Blurs, in place, a size-by-size alpha grid stored row by row, using three rounds of a horizontal
 * pass followed by a vertical pass.
 */
#include "app/common/ShadowBlur.h"

#include <cstddef>

namespace corvane {

void blurAlpha(std::vector<int> &alpha, int size, int radius)
{
    std::vector<int> line(static_cast<size_t>(size));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            for (int a = 0; a < size; ++a) {
                auto at = [&](int b) -> int & {
                    // A horizontal pass walks row a; a vertical pass walks column a.
                    return horizontal ? alpha[size_t(a * size + b)] : alpha[size_t(b * size + a)];
                };
                for (int b = 0; b < size; ++b) {
                    int sum = 0;
                    for (int k = -radius; k <= radius; ++k)
                        sum += (b + k >= 0 && b + k < size) ? at(b + k) : 0;
                    // Results wait in line until the whole line is summed, so later sums still
                    // read unblurred values. Cells outside the grid count as zero.
                    line[size_t(b)] = sum / (2 * radius + 1);
                }
                for (int b = 0; b < size; ++b)
                    at(b) = line[size_t(b)];
            }
        }
    }
}

} // namespace corvane
