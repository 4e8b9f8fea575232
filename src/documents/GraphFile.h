#pragma once

#include "documents/ProjectDocument.h"

#include <QUrl>

namespace corvane {

// A bare task graph exchanged as plain JSON, for export and import.
struct GraphFile {
    Graph graph;

    // The file's bytes: the graph pretty-printed with sorted keys.
    QByteArray data() const { return encodeGraphJson(graph); }
    // Reads and validates a graph; throws JsonReadError or GraphError.
    static GraphFile read(QByteArrayView data);
    // Writes the file atomically; throws FileError with the system's description.
    void write(const QUrl &file) const;
};

// What an import yields: the new project's name (the file name without its extension) and its
// graph, or the message to show.
struct GraphImport {
    QString name;
    Graph graph;
    QString error; // empty on success

    // Reads a user-chosen file. Failures become failurePrefix() + the reason.
    static GraphImport fromFile(const QUrl &file);
    // "Couldn’t import the project." and a line break: what every failed import starts with.
    static QString failurePrefix();
};

} // namespace corvane
