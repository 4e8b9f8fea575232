/*
 * Tests DesktopAppearance, which reads the desktop colour scheme from the settings portal and
 * follows its SettingChanged signals, against DesktopPortalStandIn on a private bus. Each bus test
 * builds a PrivateSessionBus and skips when it has no address. It then creates the portal before
 * the DesktopAppearance, so the name is already owned when the object asks. Spies on
 * colorSchemeChanged and settled count what the object reports and when it stops asking.
 * holdAnswers and release let a test put signals ahead of the answer. The schemeFromValue rows
 * check the raw mapping without any bus.
 */
#include "DesktopPortalStandIn.h"
#include "platform/DesktopAppearance.h"
#include "support/RunConditions.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

using Scheme = DesktopAppearance::ColorScheme;
// Registers the enum with the meta-type system, so it can be a test data column and be read back
// from QSignalSpy arguments with value<Scheme>().
Q_DECLARE_METATYPE(Scheme)

class TestDesktopAppearance : public QObject {
    Q_OBJECT

private slots:
    // First: the first bus connection of a process is where a signal subscription went unheard.
    void settingChanged_followsTheDesktop();

    void schemeFromValue_data();
    void schemeFromValue();

    void start_withPortal_takesItsAnswer_data();
    void start_withPortal_takesItsAnswer();
    void start_asksWithoutWaiting_andTakesTheAnswerWhenItComes();
    void start_withoutPortal_settlesWithNoPreference();
    void start_withoutBus_asksNothing();

    void settingChanged_beforeTheAnswer_winsOverIt();
    void settingChanged_fromAnotherSender_isIgnored();
};

namespace {

// Wraps the value in QDBusVariant `times` times; with times 0 the value comes back unchanged. For
// example, wrapped(2u, 2) gives variant(variant(2u)), the shape of a Read answer.
QVariant wrapped(const QVariant &value, int times)
{
    QVariant result = value;
    for (int i = 0; i < times; ++i)
        result = QVariant::fromValue(QDBusVariant(result));
    return result;
}

} // namespace

void TestDesktopAppearance::schemeFromValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Scheme>("scheme");
    // 0, 1 and 2 map to noPreference, dark and light. The rows below check that an unknown number,
    // a negative number, text, a boolean and an empty value all fall back to noPreference. A
    // signed 1 and values wrapped once or twice are still read as their number.
    QTest::newRow("0") << QVariant(0u) << Scheme::noPreference;
    QTest::newRow("1") << QVariant(1u) << Scheme::dark;
    QTest::newRow("2") << QVariant(2u) << Scheme::light;
    QTest::newRow("value added later") << QVariant(3u) << Scheme::noPreference;
    QTest::newRow("signed") << QVariant(1) << Scheme::dark;
    QTest::newRow("negative") << QVariant(-1) << Scheme::noPreference;
    QTest::newRow("wrapped once, as ReadOne answers") << wrapped(1u, 1) << Scheme::dark;
    QTest::newRow("wrapped twice, as Read answers") << wrapped(2u, 2) << Scheme::light;
    QTest::newRow("text") << QVariant(QStringLiteral("1")) << Scheme::noPreference;
    QTest::newRow("wrapped text") << wrapped(QStringLiteral("prefer-dark"), 2) << Scheme::noPreference;
    QTest::newRow("true") << QVariant(true) << Scheme::noPreference;
    QTest::newRow("nothing") << QVariant() << Scheme::noPreference;
    QTest::newRow("wrapped nothing") << wrapped(QVariant(), 1) << Scheme::noPreference;
}

void TestDesktopAppearance::schemeFromValue()
{
    QFETCH(QVariant, value);
    QFETCH(Scheme, scheme);
    QCOMPARE(DesktopAppearance::schemeFromValue(value), scheme);
}

void TestDesktopAppearance::start_withPortal_takesItsAnswer_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("offersReadOne");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QStringList>("calls");
    const QStringList readOne{QStringLiteral("ReadOne")};
    const QStringList both{QStringLiteral("ReadOne"), QStringLiteral("Read")};
    QTest::newRow("dark") << 1u << true << Scheme::dark << readOne;
    QTest::newRow("light") << 2u << true << Scheme::light << readOne;
    QTest::newRow("no preference") << 0u << true << Scheme::noPreference << readOne;
    QTest::newRow("dark, older portal") << 1u << false << Scheme::dark << both;
    QTest::newRow("light, older portal") << 2u << false << Scheme::light << both;
}

// For each row the portal holds `value`. The older-portal rows switch ReadOne off, so the object
// has to fall back to Read after the error, and the call log becomes ReadOne then Read.
void TestDesktopAppearance::start_withPortal_takesItsAnswer()
{
    QFETCH(uint, value);
    QFETCH(bool, offersReadOne);
    QFETCH(Scheme, scheme);
    QFETCH(QStringList, calls);
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    DesktopPortalStandIn portal(bus, value);
    QVERIFY(portal.isRegistered());
    portal.offersReadOne = offersReadOne;

    // The spies are attached after the constructor. The answer can only arrive once QTRY_COMPARE
    // runs the event loop, so nothing is missed.
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    QSignalSpy settled(&appearance, &DesktopAppearance::settled);
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(appearance.colorScheme(), scheme);
    QVERIFY(!appearance.isAsking());
    // colorSchemeChanged fires only when the answer differs from the starting noPreference, so the
    // noPreference row expects no signal.
    QCOMPARE(changes.size(), scheme == Scheme::noPreference ? 0 : 1);
    QCOMPARE(portal.calls(), calls);
}

void TestDesktopAppearance::start_asksWithoutWaiting_andTakesTheAnswerWhenItComes()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    DesktopPortalStandIn portal(bus, 1);
    QVERIFY(portal.isRegistered());
    // Replies are held, so the constructor's question stays unanswered until release below.
    portal.holdAnswers = true;

    // The portal answers in this thread: a constructor that waited for it could not return
    // before the answer is released below.
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    QVERIFY(appearance.isAsking());
    QCOMPARE(appearance.colorScheme(), Scheme::noPreference);
    // One held answer shows the call reached the portal. Until it is released the object must
    // still be asking and must report nothing.
    QTRY_COMPARE(portal.heldAnswers(), 1);
    QVERIFY(appearance.isAsking());
    QCOMPARE(changes.size(), 0);

    portal.release();
    QTRY_COMPARE(appearance.colorScheme(), Scheme::dark);
    QVERIFY(!appearance.isAsking());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<Scheme>(), Scheme::dark);
}

// No portal owns the name, and the bus has no service folders, so the call fails at once. The
// object settles with noPreference and emits no change.
void TestDesktopAppearance::start_withoutPortal_settlesWithNoPreference()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    QSignalSpy settled(&appearance, &DesktopAppearance::settled);
    QVERIFY(appearance.isAsking());
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(appearance.colorScheme(), Scheme::noPreference);
    QCOMPARE(changes.size(), 0);
}

void TestDesktopAppearance::start_withoutBus_asksNothing()
{
    // A QDBusConnection built from a name that was never connected is not connected. The object
    // must then ask nothing, so isAsking is already false right after construction.
    const QDBusConnection noBus(QStringLiteral("no bus"));
    QVERIFY(!noBus.isConnected());
    DesktopAppearance appearance(noBus);
    QVERIFY(!appearance.isAsking());
    QCOMPARE(appearance.colorScheme(), Scheme::noPreference);
}

void TestDesktopAppearance::settingChanged_followsTheDesktop()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    DesktopPortalStandIn portal(bus, 1);
    QVERIFY(portal.isRegistered());
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    // The spy is attached only after the first dark answer, so the three counted changes below are
    // light, noPreference and dark.
    QTRY_COMPARE(appearance.colorScheme(), Scheme::dark);
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);

    portal.change(2);
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), Scheme::light, 1000);
    portal.change(0);
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), Scheme::noPreference, 1000);
    portal.change(1);
    QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme(), Scheme::dark, 1000);
    QCOMPARE(changes.size(), 3);
    // The same value again is no change; nor is another setting of the portal.
    portal.change(1);
    // Signals on one connection arrive in order. If the count reaches 4 with light as the last
    // value, both the repeated dark and the accent-color signal were ignored.
    QDBusMessage other =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    other << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color")
          << QVariant::fromValue(QDBusVariant(2u));
    // Looking the name up returns the portal's existing connection, so this signal has the same
    // sender as the portal's own.
    QVERIFY(QDBusConnection(QStringLiteral("desktop portal")).send(other));
    portal.change(2);
    QTRY_COMPARE(changes.size(), 4);
    QCOMPARE(changes.last().first().value<Scheme>(), Scheme::light);
}

void TestDesktopAppearance::settingChanged_beforeTheAnswer_winsOverIt()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    DesktopPortalStandIn portal(bus, 1);
    QVERIFY(portal.isRegistered());
    // The first answer, dark, is held while a change to light is signalled. After release, that
    // stale answer must not replace light, and settled must still fire exactly once.
    portal.holdAnswers = true;
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    QSignalSpy settled(&appearance, &DesktopAppearance::settled);
    QTRY_COMPARE(portal.heldAnswers(), 1);

    portal.change(2);
    QTRY_COMPARE(appearance.colorScheme(), Scheme::light);
    // The answer still says dark: it was given before the change.
    portal.release();
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(appearance.colorScheme(), Scheme::light);
}

void TestDesktopAppearance::settingChanged_fromAnotherSender_isIgnored()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        CORVANE_SKIP_WITHOUT("dbus-daemon is not installed");
    // The portal starts at light. The impostor sends dark, then the portal sends noPreference. If
    // the fake were accepted, the first recorded change would be dark rather than noPreference.
    DesktopPortalStandIn portal(bus, 2);
    QVERIFY(portal.isRegistered());
    DesktopAppearance appearance(bus.connect(QStringLiteral("app")));
    QTRY_COMPARE(appearance.colorScheme(), Scheme::light);
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);

    // Any program on the bus can send a signal from that path; only the portal's counts.
    const QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    QDBusMessage fake =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    fake << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
         << QVariant::fromValue(QDBusVariant(1u));
    QVERIFY(impostor.send(fake));
    // A round trip through the bus, so the fake signal is delivered before the portal's own.
    QVERIFY(impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")));
    portal.change(0);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<Scheme>(), Scheme::noPreference);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, whose event loop delivers the D-Bus
// replies and signals that the QTRY macros wait for.
QTEST_GUILESS_MAIN(TestDesktopAppearance)
#include "tst_desktopappearance.moc"
