#include "updates/UpdateService.h"

// The service types are small enough to live in the header; this file anchors the library.
namespace corvane {
} // namespace corvane
