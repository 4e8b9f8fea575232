/*
 * Keeps one primary process per user and key: the first launch listens on a local socket named
 * from the key and the user id, and later launches send it their file paths. A request is the four
 * magic bytes, a four-byte big-endian payload length, then the paths as UTF-8 joined by NUL
 * characters. The primary answers with a single byte. Call tryBecomePrimary first, since forward
 * reuses the connection it leaves open. On the primary side, acceptConnections and readRequest
 * check the peer's user, bound the buffer and time, validate the request, reply, and then emit
 * filesRequested from the event loop.
 */
#include "app/SingleInstance.h"

#include "platform/LocalPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <optional>

namespace corvane {

namespace {

// Opens every request; with the four-byte length that follows, the header is headerBytes (8) long.
constexpr QByteArrayView magic = "CVN1";
constexpr qsizetype headerBytes = 8;
// The single reply byte: accepted or refused.
constexpr char accepted = '1';
constexpr char refused = '0';
// A connection that has not delivered its request by then is dropped.
constexpr int requestTimeoutMs = 10000;
// How long a starting instance waits for another one that is starting at the same moment.
constexpr int startLockTimeoutMs = 3000;
// How long tryBecomePrimary waits for an existing primary to accept the probe connection.
constexpr int probeTimeoutMs = 1000;
// sockaddr_un holds 108 bytes; the server first binds in a temporary folder beside the name.
constexpr qsizetype maxSocketPathBytes = 90;

// Prefers the runtime folder, but only if the full socket path encodes to at most 90 bytes;
// otherwise it falls back to the temporary folder.
QString socketFolder(const QString &fileName)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFile::encodeName(runtime + u'/' + fileName).size() <= maxSocketPathBytes)
        return runtime;
    return QDir::tempPath();
}

// The other end of a connection runs as this user. The socket's permissions already say so;
// this also covers a socket some other user planted in a shared temporary folder.
bool peerIsThisUser(qintptr descriptor)
{
    return LocalPeer::isCurrentUser(descriptor);
}

bool isSocket(const QString &path)
{
    return LocalPeer::isSocket(path);
}

// NUL is the separator on the wire, so a path containing one could not be told apart from two
// paths.
bool isAcceptablePath(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && !path.contains(QChar(0));
}

std::optional<QStringList> decodePaths(const QByteArray &payload)
{
    // An empty payload means no files; it must be handled here because splitting an empty text
    // yields one empty path, which would be rejected.
    if (payload.isEmpty())
        return QStringList();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(payload);
    if (decoder.hasError())
        return std::nullopt;
    // A single bad path, like invalid UTF-8, refuses the whole request.
    const QStringList paths = text.split(QChar(0));
    for (const QString &path : paths) {
        if (!isAcceptablePath(path))
            return std::nullopt;
    }
    return paths;
}

// Clamps an expired deadline to 0, so later waits return at once instead of receiving a negative
// time.
int remaining(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    Q_ASSERT(!key.isEmpty() && !key.contains(u'/'));
    // Appending the user id gives each user a separate socket and lock, for example key-1000 for
    // user 1000.
    const QString fileName = key + u'-' + QString::number(LocalPeer::currentUserId());
    m_serverName = socketFolder(fileName) + u'/' + fileName;
    m_lockName = m_serverName + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance() = default;

// Returns false only when a primary running as this user answers; that connection is kept for
// forward. Otherwise it returns true, including when listening fails; isListening tells the two
// cases apart.
bool SingleInstance::tryBecomePrimary()
{
    if (m_server)
        return true;
    // Two instances started together must not both decide that nobody is listening.
    QLockFile lock(m_lockName);
    // Goes on whether or not the lock is obtained within the timeout; the lock is released on
    // return, so it covers both the probe and the listen.
    lock.tryLock(startLockTimeoutMs);

    auto probe = std::make_unique<QLocalSocket>();
    probe->connectToServer(m_serverName);
    if (probe->waitForConnected(probeTimeoutMs)) {
        if (!peerIsThisUser(probe->socketDescriptor()))
            return true;
        m_primary = std::move(probe);
        return false;
    }
    probe.reset();

    // Nobody answers: whatever socket is there was left by an instance that crashed.
    if (isSocket(m_serverName))
        QLocalServer::removeServer(m_serverName);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        delete server;
        return true;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

// An empty result means refusal: a bad path or a payload over maxPayloadBytes. For {"/a","/b"} the
// payload is "/a", NUL, "/b" (5 bytes), giving a 13-byte request. An empty list still produces the
// 8-byte header.
QByteArray SingleInstance::encodeRequest(const QStringList &files)
{
    for (const QString &file : files) {
        if (!isAcceptablePath(file))
            return {};
    }
    const QByteArray payload = files.join(QChar(0)).toUtf8();
    if (payload.size() > maxPayloadBytes)
        return {};
    QByteArray request;
    request.reserve(headerBytes + payload.size());
    request.append(magic);
    const quint32 length = qToBigEndian(quint32(payload.size()));
    request.append(reinterpret_cast<const char *>(&length), sizeof length);
    request.append(payload);
    return request;
}

// The connect, write and read share one deadline. The call returns true only if the reply byte is
// accepted.
bool SingleInstance::forward(const QStringList &files, int timeoutMs)
{
    const QByteArray request = encodeRequest(files);
    if (request.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    std::unique_ptr<QLocalSocket> socket = std::move(m_primary);
    if (!socket || socket->state() != QLocalSocket::ConnectedState) {
        socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(m_serverName);
        if (!socket->waitForConnected(remaining(deadline)) || !peerIsThisUser(socket->socketDescriptor()))
            return false;
    }
    if (socket->write(request) != request.size())
        return false;
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(remaining(deadline)))
            return false;
    }
    while (socket->bytesAvailable() < 1) {
        if (!socket->waitForReadyRead(remaining(deadline)))
            return false;
    }
    char answer = refused;
    socket->getChar(&answer);
    socket->disconnectFromServer();
    return answer == accepted;
}

// Skips empty arguments and "--". Local file: URLs are converted to paths, and other scheme
// addresses are dropped unless they start with '/'. Relative paths resolve against the working
// directory, so "docs/../a.json" in /home/u becomes /home/u/a.json.
QStringList SingleInstance::filesFromArguments(const QStringList &arguments, const QString &workingDirectory)
{
    const QDir base(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory);
    QStringList files;
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument == QLatin1StringView("--"))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1StringView("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (!url.isValid() || !url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (!argument.startsWith(u'/') && argument.contains(QLatin1StringView("://"))) {
            continue; // a web address: not ours to open
        }
        files.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return files;
}

// Each socket deletes itself on disconnect. Its read buffer is capped at one largest request, and
// a single-shot timer owned by the socket aborts it if no answer arrives within requestTimeoutMs.
void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(headerBytes + maxPayloadBytes);
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(requestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Data that arrived before the readyRead connection would not trigger the signal again, so
        // it is read right away.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

// May run several times per socket: it returns without answering until the whole header and
// payload have arrived. The "answered" property limits each socket to a single reply.
void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    const auto answer = [socket](char reply) {
        socket->setProperty("answered", true);
        socket->putChar(reply);
        // Sent now: opening the files may keep the event loop busy longer than the launcher waits.
        socket->flush();
        socket->disconnectFromServer();
    };
    if (socket->bytesAvailable() < headerBytes)
        return;
    // Peeking leaves the header in the buffer, so a later call can read it again once the payload
    // is complete.
    const QByteArray header = socket->peek(headerBytes);
    if (!header.startsWith(magic)) {
        answer(refused);
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(header.constData() + magic.size());
    // Refused at once, because the capped read buffer could never hold a payload this large.
    if (length > quint32(maxPayloadBytes)) {
        answer(refused);
        return;
    }
    if (socket->bytesAvailable() < headerBytes + qsizetype(length))
        return;
    socket->skip(headerBytes);
    const std::optional<QStringList> paths = decodePaths(socket->read(length));
    if (!paths) {
        answer(refused);
        return;
    }
    answer(accepted);
    // Delivered from the event loop, so that whatever the receiver opens (an alert, a sheet)
    // does not run inside this socket's notification.
    QMetaObject::invokeMethod(
        this, [this, files = *paths] { emit filesRequested(files); }, Qt::QueuedConnection);
}

} // namespace corvane
