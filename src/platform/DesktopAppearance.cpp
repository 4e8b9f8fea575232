#include "platform/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace corvane {

namespace {

constexpr QLatin1StringView portalService("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView portalPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView settingsInterface("org.freedesktop.portal.Settings");
constexpr QLatin1StringView appearanceGroup("org.freedesktop.appearance");
constexpr QLatin1StringView colorSchemeKey("color-scheme");
// ReadOne answers with the value itself; portals older than it only have Read, which wraps the
// value in one more variant.
constexpr QLatin1StringView readOneMethod("ReadOne");
constexpr QLatin1StringView readMethod("Read");

} // namespace

DesktopAppearance::DesktopAppearance(QObject *parent) : DesktopAppearance(QDBusConnection::sessionBus(), parent) {}

DesktopAppearance::DesktopAppearance(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Listen before asking, so that a change between the question and its answer is not lost.
    // The slot is found by its signature: its argument types must be known by name first, or
    // the first connection of a process silently hears nothing.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    m_asking = true;
    ask(readOneMethod);
}

DesktopAppearance::ColorScheme DesktopAppearance::schemeFromValue(const QVariant &value)
{
    QVariant unwrapped = value;
    // Read wraps the value twice; a few levels are plenty for any portal.
    for (int level = 0; level < 4 && unwrapped.metaType() == QMetaType::fromType<QDBusVariant>(); ++level)
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    switch (unwrapped.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        break;
    default:
        return ColorScheme::noPreference;
    }
    const qlonglong number = unwrapped.toLongLong();
    if (number == qlonglong(ColorScheme::dark))
        return ColorScheme::dark;
    if (number == qlonglong(ColorScheme::light))
        return ColorScheme::light;
    return ColorScheme::noPreference;
}

void DesktopAppearance::ask(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << QString(appearanceGroup) << QString(colorSchemeKey);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *finished) { answered(finished, method); });
}

void DesktopAppearance::answered(QDBusPendingCallWatcher *watcher, const QString &method)
{
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (method == readOneMethod && watcher->error().type() == QDBusError::UnknownMethod) {
            ask(readMethod);
            return;
        }
        // No portal, no such setting, or a portal that failed: the platform's own appearance.
        settle();
        return;
    }
    if (!m_heardChange && !reply.arguments().isEmpty())
        setScheme(schemeFromValue(reply.arguments().constFirst()));
    settle();
}

void DesktopAppearance::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    m_heardChange = true;
    setScheme(schemeFromValue(value.variant()));
}

void DesktopAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

void DesktopAppearance::settle()
{
    if (!m_asking)
        return;
    m_asking = false;
    emit settled();
}

} // namespace corvane
