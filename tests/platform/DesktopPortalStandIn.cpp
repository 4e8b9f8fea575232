/*
 * Starts a private dbus-daemon from a temporary config and hands out named client connections to
 * it, then plays the desktop's settings portal on one of those connections. PrivateSessionBus has
 * to exist first: DesktopPortalStandIn connects through it as "desktop portal", exports its slots
 * at the portal path and takes the portal's well-known name. ReadOne and Read calls are logged,
 * then answered through delayed replies that are either sent at once or kept until release. change
 * stores a new scheme and emits SettingChanged the way the portal does. When the bus object is
 * destroyed, it disconnects every name it handed out and then ends the daemon.
 */
#include "DesktopPortalStandIn.h"

#include <QFile>
#include <QStandardPaths>

namespace corvane::testing {

namespace {

constexpr QLatin1StringView portalService("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView portalPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView settingsInterface("org.freedesktop.portal.Settings");

// No service folders, so nothing is started on demand: a missing name is missing at once.
constexpr char busConfig[] = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:tmpdir=/tmp</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";

} // namespace

// If dbus-daemon is not found, the temporary folder fails, or the config cannot be written whole,
// the constructor returns early and m_address stays empty. Tests take that as the signal to skip.
PrivateSessionBus::PrivateSessionBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !m_folder.isValid())
        return;
    const QString config = m_folder.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    // sizeof counts the terminating zero of the array, so one is subtracted to get the number of
    // bytes the file must receive.
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig) != qint64(sizeof busConfig - 1))
        return;
    file.close();
    // --print-address=1 makes the daemon write its address to file descriptor 1, which is read
    // below. --nofork keeps the daemon as this child process, so terminate reaches it.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits until a whole line can be read, or until a 5 s wait passes with no new output. After a
    // timeout, readLine returns whatever is buffered, which may be nothing.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Each name handed out by connect is disconnected before the daemon is terminated.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name) const
{
    // Records the name so the destructor can disconnect it. connectToBus returns the existing
    // connection when the name is already in use.
    const_cast<PrivateSessionBus *>(this)->m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

DesktopPortalStandIn::DesktopPortalStandIn(const PrivateSessionBus &bus, uint scheme)
    : m_connection(bus.connect(QStringLiteral("desktop portal"))), m_scheme(scheme)
{
    // The checks short-circuit, so m_registered is false as soon as one step fails. The object is
    // exported before the name is taken, so calls are already served at the path once the name
    // appears on the bus.
    m_registered = m_connection.isConnected() &&
                   m_connection.registerObject(portalPath, this, QDBusConnection::ExportAllSlots) &&
                   m_connection.registerService(portalService);
}

DesktopPortalStandIn::~DesktopPortalStandIn()
{
    // Undoes the two registrations in the reverse order.
    if (m_connection.isConnected()) {
        m_connection.unregisterService(portalService);
        m_connection.unregisterObject(portalPath);
    }
}

void DesktopPortalStandIn::change(uint scheme)
{
    m_scheme = scheme;
    // The arguments follow the portal's SettingChanged: namespace, key, then the value inside a
    // variant. The signal goes out on the portal's own connection, so its sender is the portal's
    // unique name.
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(scheme));
    m_connection.send(signal);
}

void DesktopPortalStandIn::release()
{
    // Held replies go out in the order their calls arrived.
    for (const QDBusMessage &reply : std::as_const(m_held))
        m_connection.send(reply);
    m_held.clear();
}

QDBusVariant DesktopPortalStandIn::ReadOne(const QString &group, const QString &key, const QDBusMessage &message)
{
    m_calls.append(QStringLiteral("ReadOne"));
    // The call is logged even when ReadOne is switched off. The delayed reply keeps QtDBus from
    // sending the empty return value, so the UnknownMethod error is the only answer.
    if (!offersReadOne) {
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
        return {};
    }
    return answer(group, key, message, false);
}

QDBusVariant DesktopPortalStandIn::Read(const QString &group, const QString &key, const QDBusMessage &message)
{
    m_calls.append(QStringLiteral("Read"));
    return answer(group, key, message, true);
}

QDBusVariant DesktopPortalStandIn::answer(const QString &group, const QString &key, const QDBusMessage &message,
                                          bool wrapTwice)
{
    // From here on only the message built below answers the call; the empty QDBusVariant returned
    // at the end is never sent.
    message.setDelayedReply(true);
    QDBusMessage reply;
    // Only one group and key pair is known. Any other pair gets a NotFound error, which is held or
    // sent the same way as a real value.
    if (group != QLatin1StringView("org.freedesktop.appearance") || key != QLatin1StringView("color-scheme")) {
        reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("Requested setting not found"));
    } else {
        const QVariant value = QVariant::fromValue(QDBusVariant(m_scheme));
        // Read nests the value one level deeper than ReadOne. With scheme 1, ReadOne answers
        // variant(1u) and Read answers variant(variant(1u)).
        reply = message.createReply(wrapTwice ? QVariant::fromValue(QDBusVariant(value)) : value);
    }
    // While holdAnswers is on, the reply waits in m_held until release. heldAnswers lets a test
    // see that the call has arrived.
    if (holdAnswers)
        m_held.append(reply);
    else
        m_connection.send(reply);
    return {};
}

} // namespace corvane::testing
