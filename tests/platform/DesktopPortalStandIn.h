#pragma once

// A private session bus for tests, and a stand-in for the desktop's settings portal on it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace corvane::testing {

// A bus daemon of its own, ended with the object. Without dbus-daemon the address is empty.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    QString address() const { return m_address; }
    // A new client connection under the given name.
    QDBusConnection connect(const QString &name) const;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// org.freedesktop.portal.Desktop with a Settings object holding the colour scheme.
class DesktopPortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Takes the portal's name on the bus; `scheme` is what it answers (0, 1 or 2).
    DesktopPortalStandIn(const PrivateSessionBus &bus, uint scheme);
    ~DesktopPortalStandIn() override;

    bool isRegistered() const { return m_registered; }
    // Portals before ReadOne answer it with an unknown-method error.
    bool offersReadOne = true;
    // Answers are kept until `release` while this is on.
    bool holdAnswers = false;

    // Changes the scheme as the desktop does, signalling it.
    void change(uint scheme);
    // Sends the answers held so far.
    void release();

    QStringList calls() const { return m_calls; }
    qsizetype heldAnswers() const { return m_held.size(); }

public slots:
    QDBusVariant ReadOne(const QString &group, const QString &key, const QDBusMessage &message);
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message);

private:
    QDBusVariant answer(const QString &group, const QString &key, const QDBusMessage &message, bool wrapTwice);

    QDBusConnection m_connection;
    bool m_registered = false;
    uint m_scheme;
    QStringList m_calls;
    QList<QDBusMessage> m_held;
};

} // namespace corvane::testing
