#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace corvane {

// Keeps one Corvane per user session: the first instance listens on a local socket, later ones
// hand their files to it and exit.
//
//     SingleInstance instance(QStringLiteral("corvane"));
//     const QStringList files = SingleInstance::filesFromArguments(app.arguments().mid(1));
//     if (!instance.tryBecomePrimary()) {
//         if (instance.forward(files))
//             return 0;
//         if (!instance.tryBecomePrimary()) // the running one may have just quit: take its place
//             return 1;
//     }
//     connect(&instance, &SingleInstance::filesRequested, window, ...);
//     // the primary opens its own `files` itself; the signal only carries other instances' requests
//
// The socket lives in the user's runtime folder (the temporary folder where there is none) under
// a name made of the key and the user id, and only the user may connect to it.
//
// Wire format of one request, one per connection: the four bytes "CVN1", a 32-bit big-endian
// length, then that many bytes of UTF-8 holding the absolute paths separated by NUL characters
// (no bytes at all for a request without files). The primary answers one byte: '1' accepted,
// '0' refused. A request that is too long, not UTF-8, or names a path that is not absolute is
// refused as a whole.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The longest payload either side accepts.
    static constexpr qsizetype maxPayloadBytes = 1024 * 1024;

    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process should open the window: it now listens for other instances, or no
    // other instance answers and listening failed too (then it runs on its own, see isListening).
    // False when another instance of this user is running: call forward() and exit.
    // A socket left behind by a crashed instance is removed.
    bool tryBecomePrimary();

    // Whether this instance receives other instances' requests.
    bool isListening() const;

    // Sends the files to the running instance and waits for its answer. Every path must be
    // absolute (see filesFromArguments). An empty list asks the running instance to come forward.
    // False when the paths are refused, nobody answers within the time, or the answer is a refusal.
    bool forward(const QStringList &files, int timeoutMs = 5000);

    // The full path of the local socket.
    QString serverName() const { return m_serverName; }

    // The command line's file arguments (without the program name) as absolute, clean paths:
    // relative paths are resolved against `workingDirectory`, "file:" URLs (a desktop's %u) are
    // converted, other URLs and a lone "--" are skipped.
    static QStringList filesFromArguments(const QStringList &arguments, const QString &workingDirectory = {});

    // The bytes of a request for the files; empty when a path is not absolute or the request is
    // too long.
    static QByteArray encodeRequest(const QStringList &files);

signals:
    // Another instance asked to open these files (absolute paths, possibly none: then the user
    // only started Corvane again and the window should come forward). Never emitted for this
    // process's own command line.
    void filesRequested(const QStringList &paths);

private:
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QString m_serverName;
    QString m_lockName;
    QLocalServer *m_server = nullptr;
    // The connection that found a running primary, reused by forward().
    std::unique_ptr<QLocalSocket> m_primary;
};

} // namespace corvane
