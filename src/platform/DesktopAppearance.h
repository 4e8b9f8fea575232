#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;
class QDBusPendingCallWatcher;

namespace corvane {

// The desktop's light or dark preference, read from the freedesktop settings portal and followed
// while the application runs. The question goes out without waiting for the answer: until it
// comes, and whenever there is no portal, no session bus or no readable answer, the preference is
// `noPreference`.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    // The portal's own values: 0, 1 and 2.
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };
    Q_ENUM(ColorScheme)

    // Asks the portal on the session bus.
    explicit DesktopAppearance(QObject *parent = nullptr);
    // Asks the portal on the given bus; a bus that is not connected leaves the preference alone.
    explicit DesktopAppearance(const QDBusConnection &bus, QObject *parent = nullptr);

    ColorScheme colorScheme() const { return m_scheme; }
    // Whether the first answer (or the failure to get one) is still to come.
    bool isAsking() const { return m_asking; }

    // The preference a portal value stands for: a number, possibly wrapped in D-Bus variants.
    // Values the portal may add later count as no preference.
    static ColorScheme schemeFromValue(const QVariant &value);

signals:
    void colorSchemeChanged(corvane::DesktopAppearance::ColorScheme scheme);
    // The first question has been answered, or it is clear no answer will come.
    void settled();

private slots:
    // Qt D-Bus delivers bus signals only to slots named by signature.
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void ask(const QString &method);
    void answered(QDBusPendingCallWatcher *watcher, const QString &method);
    void setScheme(ColorScheme scheme);
    void settle();

    QDBusConnection m_bus;
    ColorScheme m_scheme = ColorScheme::noPreference;
    bool m_asking = false;
    // A change from the desktop is newer than any answer still on its way.
    bool m_heardChange = false;
};

} // namespace corvane
