#pragma once

#include "model/Project.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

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
// Encodes one save after another (one per thread, say), copying the text of every task and
// link that is unchanged since the previous encode of the same project from that encode's
// output. The bytes are exactly encodeProjectDocument's. Holds one project's worth: the last two
// outputs, and the last task and link lists, shared with the caller's copies.
class ProjectDocumentEncoder {
public:
    // Validates and encodes like encodeProjectDocument; the bytes stay valid until the next call.
    // Anything thrown while writing empties the encoder.
    const QByteArray &encode(const Project &project);
    // The output of the latest encode and of the one before it, kept until the next encode
    // writes over its memory; empty when there is none.
    const QByteArray &latest() const { return m_latest; }
    const QByteArray &previous() const { return m_previous; }
    // Counts the encodes and clear()s: latest() is what encode number serial() wrote, previous()
    // what number serial() - 1 wrote, when that was an encode.
    quint64 serial() const { return m_serial; }
    void clear();

    // Where an element's text lies in an output, from its opening to its closing brace.
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

private:
    QUuid m_project;
    QList<TaskItem> m_tasks;
    QList<Dependency> m_links;
    std::vector<Span> m_spans; // of m_links, then of m_tasks, in m_latest
    std::vector<Span> m_nextSpans;
    QByteArray m_latest;
    QByteArray m_previous; // also the memory the next output is written into
    quint64 m_serial = 0;
};

// Reads and checks a project document; throws FileError or GraphError.
Project decodeProjectDocument(QByteArrayView data);
Project decodeProjectDocument(const QByteArray &data);

} // namespace corvane
