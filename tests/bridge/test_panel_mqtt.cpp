// fp0panel --mqtt as a process on a display (Xvfb under ./test): the bridge beside the window,
// on its cycle, publishes the values, carries a set to the PLC with its verdict, and says offline
// when the window is closed by SIGTERM.
#include "support/mosquittoprocess.h"
#include "support/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestPanelMqtt : public QObject {
    Q_OBJECT
private slots:
    void publishesBesideTheWindow() {
        if (const QStringList missing = mqtt::MosquittoProcess::missingPrograms();
            !missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(u' ')));
        }
        mqtt::MosquittoProcess broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        sim::SimProcess plc(QStringList{QStringLiteral("--baud"), QStringLiteral("115200")});
        QVERIFY2(plc.isRunning(), qPrintable(plc.errorString()));
        QCOMPARE(plc.command(QStringLiteral("set DT100 321")), QStringLiteral("ok"));
        mqtt::Subscription live(broker, QStringLiteral("panel/#"));

        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("FP0_MQTT_PASSWORD"), broker.password());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariableIsEmpty("DISPLAY")
                                                          ? QStringLiteral("offscreen")
                                                          : QStringLiteral("xcb"));
        QProcess panel;
        panel.setProcessEnvironment(env);
        panel.start(qEnvironmentVariable("FP0PANEL"),
                    {QStringLiteral("--port"), plc.linkPath(), QStringLiteral("--baud"),
                     QStringLiteral("115200"), QStringLiteral("--lang"), QStringLiteral("en"),
                     QStringLiteral("--watch"), QStringLiteral("DT100"), QStringLiteral("--mqtt"),
                     broker.url(QStringLiteral("panel"))});
        QVERIFY(panel.waitForStarted());

        QVERIFY(live.waitFor(QStringLiteral("panel/status"), "online", 15000));
        QVERIFY(live.waitFor(QStringLiteral("panel/DT100"), "321"));
        const auto cycle = live.waitFor(QStringLiteral("panel/cycle"));
        QVERIFY(cycle);
        QCOMPARE(QJsonDocument::fromJson(cycle->payload).object().value("DT100").toInt(), 321);

        // A set goes through the window's request slot; its verdict is the bridge's, no box.
        QVERIFY(broker.publish(QStringLiteral("panel/DT100/set"), "-7"));
        QVERIFY(live.waitFor(QStringLiteral("panel/DT100/result"), "ok"));
        QVERIFY(live.waitFor(QStringLiteral("panel/DT100"), "-7"));
        QCOMPARE(plc.command(QStringLiteral("get DT100")), QStringLiteral("ok 65529"));

        ::kill(pid_t(panel.processId()), SIGTERM);
        QVERIFY(panel.waitForFinished(10000));
        QCOMPARE(panel.exitCode(), 0);
        QVERIFY(live.waitFor(QStringLiteral("panel/status"), "offline"));
    }
};

QTEST_GUILESS_MAIN(TestPanelMqtt)
#include "test_panel_mqtt.moc"
