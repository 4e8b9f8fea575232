/*
 * Checks that `NoUpdateService` reports itself unavailable and tolerates `start` and checks, and
 * that `FrameworkUpdateService` builds its controller lazily through the factory, exactly once,
 * calling the activation callback before the first check reaches the controller.
 */
#include "updates/UpdateService.h"

#include <QTest>

using namespace corvane;

namespace {

// The counter lives in the test, so it can still be read while the service owns the controller.
struct CountingController : UpdaterController {
    explicit CountingController(int &counter) : checks(counter) {}
    void checkForUpdates() override { ++checks; }
    int &checks;
};

} // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noUpdateService_offersNothing()
    {
        NoUpdateService service;
        QVERIFY(!service.isAvailable());
        service.start();
        service.checkForUpdates();
    }

    void startTwice_createsOneController()
    {
        int made = 0;
        int checks = 0;
        FrameworkUpdateService service(
            [&] {
                ++made;
                return std::make_unique<CountingController>(checks);
            },
            nullptr);
        QVERIFY(service.isAvailable());
        QVERIFY(!service.hasController());
        service.start();
        service.start();
        QCOMPARE(made, 1);
        QCOMPARE(checks, 0);
    }

    void checkBeforeStart_createsTheControllerAndActivatesFirst()
    {
        int made = 0;
        int checks = 0;
        QStringList events;
        FrameworkUpdateService service(
            [&] {
                ++made;
                return std::make_unique<CountingController>(checks);
            },
            [&] { events.append(QStringLiteral("activate:%1").arg(checks)); });
        service.checkForUpdates();
        QCOMPARE(made, 1);
        QCOMPARE(checks, 1);
        QCOMPARE(events, QStringList{QStringLiteral("activate:0")});
        service.start();
        QCOMPARE(made, 1);
    }
};

QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_updateservice.moc"
