#pragma once

#include "model/ExchangeTypes.h"
#include "model/Project.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

namespace corvane {

struct ExchangeImport {
    QList<ImportedPlan> plans; // one per Taskwarrior project when the tasks name several; else one
    QStringList notes;         // what was left out or changed, to tell the user (empty when nothing)
    QString error;             // empty on success; else the whole message, naming the file and what was wrong
    ExchangeFormat format = ExchangeFormat::corvane;
};

// Which format the bytes are in, by their shape: an object with "nodes" or "edges" is a canvas,
// task objects with Taskwarrior's keys (an array of them, one per line, or a single one) are
// Taskwarrior's, anything else is read as Corvane's graph JSON. A file named *.canvas without
// those keys still counts as a canvas.
ExchangeFormat detectExchangeFormat(QByteArrayView data, const QString &fileName);

// Reads a user-chosen file, detecting the format by shape.
ExchangeImport importExchangeFile(const QUrl &file);
// The same for bytes already read; `fileName` is the file's last path component.
ExchangeImport importExchangeData(QByteArrayView data, const QString &fileName);

// The project's bytes in a format. `now` stands in for the times Corvane does not keep.
QByteArray exportProject(const Project &project, ExchangeFormat format, const QDateTime &now);

// Writes the project's bytes in a format to a file, replacing it atomically; throws FileError
// with the system's description.
void exportProjectToFile(const Project &project, ExchangeFormat format, const QDateTime &now, const QUrl &file);

// The usual file extension of a format, without the dot.
QString exchangeExtension(ExchangeFormat format);

} // namespace corvane
