#pragma once

#include "documents/Exchange.h"

namespace corvane::CanvasFormat {

// Whether the bytes are a JSON object with "nodes" or "edges".
bool recognizes(QByteArrayView data);

// Reads a JSON Canvas: text nodes become tasks and arrows links. What Corvane kept under its own
// "corvane" keys comes back exactly. Fills one plan and the notes; throws JsonReadError saying
// what is wrong with a malformed file.
ExchangeImport read(QByteArrayView data, const QString &fallbackName);

// One text node per task and one edge per link, with what Canvas has no place for kept under
// "corvane" keys.
QByteArray write(const Project &project);

// The task colour for a canvas colour: a preset "1"–"6", "#RGB" or "#RRGGBB"; anything else
// gives the default colour.
QString taskColor(const QString &canvasColor);

} // namespace corvane::CanvasFormat
