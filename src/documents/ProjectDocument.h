#pragma once

#include "model/Project.h"

#include <QByteArray>
#include <QByteArrayView>

namespace corvane {

// An error of a project document or of a project file operation, with the user-facing message.
class FileError : public UserError {
public:
    using UserError::UserError;
};

// The JSON reader's own complaint (not JSON, missing key, wrong type, bad id...).
class JsonReadError : public UserError {
public:
    using UserError::UserError;
};

// Spare bytes after the data that let the reader parse a QByteArray in place instead of copying
// it first: reserve size + jsonReadPadding when reading a file. The bytes need no initializing.
inline constexpr qsizetype jsonReadPadding = 64;

// Task graphs as plain JSON ({"links": [...], "tasks": [...]}), pretty-printed with sorted keys.
QByteArray encodeGraphJson(const Graph &graph);
// Strict typed reading of a graph object; throws JsonReadError. Does not validate the graph.
// The QByteArray overloads read in place when the array has jsonReadPadding spare capacity.
Graph decodeGraphJson(QByteArrayView data);
Graph decodeGraphJson(const QByteArray &data);

// A non-empty name and a valid graph; throws FileError or GraphError.
void validateProject(const Project &project);
// The document bytes of a project: {"format": "corvane", "project": ..., "version": 1}.
QByteArray encodeProjectDocument(const Project &project);
// The same, written into `reuse`'s memory (see JsonWriter), which the result keeps.
QByteArray encodeProjectDocument(const Project &project, QByteArray reuse);
// Reads and checks a project document; throws FileError or GraphError.
Project decodeProjectDocument(QByteArrayView data);
Project decodeProjectDocument(const QByteArray &data);

} // namespace corvane
