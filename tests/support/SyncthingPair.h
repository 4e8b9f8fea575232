/*
 * Brings up two Syncthing engines and wires them together entirely through blocking REST calls,
 * with all the setup done by the constructor in a fixed order: generate each home and read its
 * device id, start both `serve` processes, wait for each GUI to answer a ping, then set options,
 * add the peer and add the shared folder on each. A startup timeout does not throw; it fills
 * `m_failure` and leaves the engines running but unconfigured, so a test checks `failure()` before
 * using `a()` and `b()`. `pause`, `resume` and `waitInSync` reuse the same `call` helper, which
 * spins a local event loop until each reply arrives. The destructor stops every process that was
 * started.
 */
#pragma once

// Two Syncthing instances on loopback keeping two folders in sync, for the tests that prove the
// app against a real sync engine: their own homes, loopback listen addresses, no discovery,
// relays or NAT, a one-second watcher delay, and REST calls to pause, resume and wait.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

namespace corvane::testing {

using namespace Qt::StringLiterals;

class SyncthingPair {
public:
    // One engine's state. `process` stays null until the constructor's second loop, and the
    // destructor skips a null one.
    struct Device {
        QString home;
        QString folder;
        QString id;
        QString gui;
        QString key;
        int listen = 0;
        std::unique_ptr<QProcess> process;
    };

    // Empty when no `syncthing` is found on the search path; every `QProcess` start here uses this
    // result.
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("syncthing")); }

    // `root` is an empty scratch folder; the synced folders are root/a and root/b.
    explicit SyncthingPair(const QString &root)
    {
        // `bounded(20000)` gives 0 to 19999, so `base` lies in 20000 to 39999. GUI ports are
        // `base` and `base+1`, sync ports `base+2` and `base+3`. For example, base 23000 gives GUI
        // 23000 and 23001 and listen ports 23002 and 23003.
        const int base = 20000 + int(QRandomGenerator::global()->bounded(20000));
        // Each `serve` is started with its key through `--gui-apikey`, and `call` sends the same
        // key in `X-API-Key`, so the two must stay in step.
        m_devices[0].key = QStringLiteral("keyA");
        m_devices[1].key = QStringLiteral("keyB");
        for (int i = 0; i < 2; ++i) {
            Device &device = m_devices[i];
            const QString name = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
            device.home = root + QStringLiteral("/st-") + name;
            device.folder = root + u'/' + name;
            QDir().mkpath(device.folder);
            device.gui = QStringLiteral("127.0.0.1:%1").arg(base + i);
            device.listen = base + 2 + i;
            // `run` blocks. The device id is read afterwards from the same home and trimmed of its
            // trailing newline; the peer and folder setup below depend on it.
            run({QStringLiteral("generate"), u"--home="_s + device.home, QStringLiteral("--no-default-folder"),
                 QStringLiteral("--skip-port-probing")});
            device.id = QString::fromUtf8(run({u"--home="_s + device.home, QStringLiteral("--device-id")}).trimmed());
        }
        // Each engine's merged output goes to a log file next to its home. The environment is a
        // copy of the system one with two extra variables.
        for (Device &device : m_devices) {
            device.process = std::make_unique<QProcess>();
            device.process->setProcessChannelMode(QProcess::MergedChannels);
            device.process->setStandardOutputFile(device.home + QStringLiteral(".log"));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
            environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
            device.process->setProcessEnvironment(environment);
            device.process->start(executable(), {QStringLiteral("serve"), u"--home="_s + device.home,
                                                 QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                                                 u"--gui-address="_s + device.gui, u"--gui-apikey="_s + device.key});
        }
        // A failed request gives an empty body, so the loop keeps polling every 200 ms while a
        // server is still coming up. Each device gets its own 20 s limit.
        for (const Device &device : m_devices) {
            QElapsedTimer waited;
            waited.start();
            while (!call(device, "GET", QStringLiteral("/rest/system/ping")).contains("pong")) {
                if (waited.elapsed() > 20000) {
                    m_failure = QStringLiteral("Syncthing did not start");
                    return;
                }
                QTest::qWait(200);
            }
        }
        // Device 0 dials device 1's listen port directly, and device 1 waits to be dialled. `1 -
        // i` picks the peer in each pass.
        for (int i = 0; i < 2; ++i) {
            const Device &device = m_devices[i];
            const Device &peer = m_devices[1 - i];
            call(
                device, "PATCH", QStringLiteral("/rest/config/options"),
                QJsonObject{{u"listenAddresses"_s, QJsonArray{QStringLiteral("tcp://127.0.0.1:%1").arg(device.listen)}},
                            {u"globalAnnounceEnabled"_s, false},
                            {u"localAnnounceEnabled"_s, false},
                            {u"relaysEnabled"_s, false},
                            {u"natEnabled"_s, false},
                            {u"urAccepted"_s, -1},
                            {u"crashReportingEnabled"_s, false},
                            {u"autoUpgradeIntervalH"_s, 0},
                            // After a resume the devices dial again at once, not at the next of
                            // the default minute's rounds.
                            {u"reconnectionIntervalS"_s, 1},
                            {u"startBrowser"_s, false}});
            // Only A dials. Both engines dial from their listening port, so two dialing each other at
            // once open one TCP connection from both ends, whose handshake then hangs for 20 s.
            const QString address =
                i == 0 ? QStringLiteral("tcp://127.0.0.1:%1").arg(peer.listen) : QStringLiteral("dynamic");
            // Each side names its peer: device 0 calls its peer "B" and device 1 calls its peer
            // "A".
            call(device, "POST", QStringLiteral("/rest/config/devices"),
                 QJsonObject{{u"deviceID"_s, peer.id},
                             {u"name"_s, i == 0 ? u"B"_s : u"A"_s},
                             {u"addresses"_s, QJsonArray{address}}});
        }
        // Both engines get the same folder id "corvane" but their own path. Each device lists both
        // ids, its own included. `waitInSync` and the scan calls rely on that id.
        for (const Device &device : m_devices) {
            call(device, "POST", QStringLiteral("/rest/config/folders"),
                 QJsonObject{{u"id"_s, u"corvane"_s},
                             {u"label"_s, u"corvane"_s},
                             {u"path"_s, device.folder},
                             {u"type"_s, u"sendreceive"_s},
                             {u"fsWatcherEnabled"_s, true},
                             {u"fsWatcherDelayS"_s, 1},
                             {u"rescanIntervalS"_s, 60},
                             {u"devices"_s, QJsonArray{QJsonObject{{u"deviceID"_s, m_devices[0].id}},
                                                       QJsonObject{{u"deviceID"_s, m_devices[1].id}}}}});
        }
    }

    // Each engine gets 5 s to exit after `terminate`, then is killed and given 2 s more.
    ~SyncthingPair()
    {
        for (Device &device : m_devices) {
            if (!device.process)
                continue;
            device.process->terminate();
            if (!device.process->waitForFinished(5000)) {
                device.process->kill();
                device.process->waitForFinished(2000);
            }
        }
    }

    // Empty after a successful start.
    const QString &failure() const { return m_failure; }
    const Device &a() const { return m_devices[0]; }
    const Device &b() const { return m_devices[1]; }

    // The devices stop talking to each other, and start again.
    void pause() { pauseOrResume("pause"); }
    // `pauseOrResume` posts to each device with the other's id, so both ends of the link change
    // state.
    void resume() { pauseOrResume("resume"); }

    // Both folders scanned, idle and complete towards the other device.
    bool waitInSync(int milliseconds = 60000)
    {
        // The rescan is requested once, before the polling starts, so changes the watcher has not
        // yet noticed are included.
        QElapsedTimer waited;
        waited.start();
        for (const Device &device : m_devices)
            call(device, "POST", QStringLiteral("/rest/db/scan?folder=corvane"));
        // The deadline is only checked between rounds, and each `call` may take up to 5 s. A round
        // that starts just before the limit can therefore overrun it.
        while (waited.elapsed() < milliseconds) {
            bool done = true;
            // `done` stops the inner loop early: if device 0 is not finished, device 1 is not
            // asked in that round.
            for (int i = 0; i < 2 && done; ++i) {
                const Device &device = m_devices[i];
                const QJsonObject completion =
                    QJsonDocument::fromJson(
                        call(device, "GET",
                             QStringLiteral("/rest/db/completion?folder=corvane&device=") + m_devices[1 - i].id))
                        .object();
                const QJsonObject status =
                    QJsonDocument::fromJson(call(device, "GET", QStringLiteral("/rest/db/status?folder=corvane")))
                        .object();
                // A failed call parses to an empty object, whose missing "completion" reads as 0,
                // so an unreachable engine never counts as in sync.
                done = completion.value(u"completion"_s).toDouble() == 100 &&
                       status.value(u"state"_s).toString() == u"idle"_s && status.value(u"needFiles"_s).toInt() == 0;
            }
            if (done)
                return true;
            QTest::qWait(250);
        }
        return false;
    }

private:
    // Returns whatever stdout was read, even if the process failed or hit the 30 s limit.
    QByteArray run(const QStringList &arguments)
    {
        QProcess process;
        process.start(executable(), arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    }

    void pauseOrResume(const char *verb)
    {
        for (int i = 0; i < 2; ++i)
            call(m_devices[i], "POST",
                 QStringLiteral("/rest/system/%1?device=%2").arg(QLatin1StringView(verb), m_devices[1 - i].id));
    }

    // One REST call; the reply's body, empty when it failed. The event loop runs meanwhile, so the
    // workspaces go on watching their folders.
    QByteArray call(const Device &device, const char *verb, const QString &path, const QJsonObject &body = {})
    {
        // `path` carries its own query string, such as `?folder=corvane`, and is appended as it is
        // to the GUI host and port.
        QNetworkRequest request(QUrl(QStringLiteral("http://") + device.gui + path));
        request.setRawHeader("X-API-Key", device.key.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Without a transfer timeout, a server that never answers would leave the nested loop
        // below running forever. With it, the reply ends with an error after 5 s and `finished`
        // still fires.
        request.setTransferTimeout(5000);
        // An empty `body` sends no payload, which is how the GET calls and the scan and pause
        // posts go out.
        const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        // `sendCustomRequest` takes the verb as text, so one helper serves GET, POST and PATCH.
        QNetworkReply *reply = m_network.sendCustomRequest(request, verb, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Any error gives an empty array: the ping loop treats that as "not up yet", and the
        // configuration calls ignore it.
        const QByteArray result = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // `deleteLater` frees the reply once control is back in an event loop.
        reply->deleteLater();
        return result;
    }

    // Index 0 is device A, with folder `root/a`; index 1 is device B.
    Device m_devices[2];
    QNetworkAccessManager m_network;
    QString m_failure;
};

} // namespace corvane::testing
