// The counterpart of upward_include.cpp: with the same include path, the model's own headers are
// found, so that test fails for the reason it names.
#include "model/Graph.h"
