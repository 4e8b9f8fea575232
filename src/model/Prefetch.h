#pragma once

#include <QtGlobal>

namespace corvane {

// Asks for memory that a loop will read a few steps later, so that walking a long task list
// waits for many cache misses at once rather than for each in turn.
inline void prefetch(const void *address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address);
#endif
}

} // namespace corvane
