// Compiled by the layers test with the model layer's include path: it must not find a header of
// a layer above the model.
#include "commands/WindowState.h"
