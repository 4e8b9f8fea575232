#pragma once

#include <vector>

namespace corvane {

// A box blur of a square alpha channel, run three times: close enough to a Gaussian for a shadow.
void blurAlpha(std::vector<int> &alpha, int size, int radius);

} // namespace corvane
