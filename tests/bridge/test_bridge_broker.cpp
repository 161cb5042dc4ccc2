// fp0ctl bridge as a process, between fp0sim on a pty and a real mosquitto of the test's own on
// 127.0.0.1 (a password file, a free port): the retained values, the last will after SIGKILL, a
// set with its frame on the line, its verdict and its read-back, a refused set, an invalid one
// that sends nothing, the broker stopped and started again, and a wrong password.
#include "support/mosquittoprocess.h"
#include "support/simprocess.h"

#include "wording/shellwords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kBaud = 115200;

// The frames of the trace that fp0sim received, as text after the station ("#WDD...").
QStringList framesReceived(sim::SimProcess& plc, const QString& start) {
    QStringList frames;
    for (const sim::TraceRecord& r : plc.trace()) {
        const QString text = QString::fromLatin1(r.text);
        if (r.rx && text.mid(4).startsWith(start)) {
            frames << text.mid(4);
        }
    }
    return frames;
}

class BridgeProcess {
public:
    BridgeProcess(const sim::SimProcess& plc, const QString& url, const QString& password,
                  const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FP0_MQTT_PASSWORD"), password);
        process_.setProcessEnvironment(env);
        process_.start(qEnvironmentVariable("FP0CTL"),
                       QStringList{QStringLiteral("--port"), plc.linkPath(),
                                   QStringLiteral("--baud"), QString::number(kBaud),
                                   QStringLiteral("bridge"), QStringLiteral("--mqtt"), url} +
                           extra);
        process_.closeWriteChannel();
        process_.waitForStarted();
    }
    ~BridgeProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    // Waits for the end: the exit status, or -1 when killed or still running.
    int wait(int ms = 10000) {
        if (!process_.waitForFinished(ms)) {
            return -1;
        }
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString standardError() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
};

} // namespace

class TestBridgeBroker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const QStringList missing = mqtt::MosquittoProcess::missingPrograms();
            !missing.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(u' ')));
        }
        QVERIFY(!qEnvironmentVariable("FP0CTL").isEmpty());
        broker_ = std::make_unique<mqtt::MosquittoProcess>();
        QVERIFY2(broker_->start(), qPrintable(broker_->errorString()));
        plc_ = std::make_unique<sim::SimProcess>(
            QStringList{QStringLiteral("--baud"), QString::number(kBaud)});
        QVERIFY2(plc_->isRunning(), qPrintable(plc_->errorString()));
    }
    void cleanupTestCase() {
        plc_.reset();
        broker_.reset();
    }

    // Every value of the record, retained, for a subscriber that comes later; the cycle's JSON
    // with the same values.
    void retainedValues() {
        QCOMPARE(plc_->command(QStringLiteral("set DT100 42")), QStringLiteral("ok"));
        QCOMPARE(plc_->command(QStringLiteral("set DT101 255")), QStringLiteral("ok"));
        mqtt::Subscription live(*broker_, QStringLiteral("retained/#"));
        BridgeProcess bridge(*plc_, broker_->url(QStringLiteral("retained")), broker_->password(),
                             {QStringLiteral("--watch"), QStringLiteral("DT100,DT101:h")});
        const auto cycle = live.waitFor(QStringLiteral("retained/cycle"));
        QVERIFY(cycle);
        QVERIFY(!cycle->retained);
        const QJsonObject object = QJsonDocument::fromJson(cycle->payload).object();
        QCOMPARE(object.value(QLatin1String("DT100")).toInt(), 42);
        QCOMPARE(object.value(QLatin1String("DT101")).toString(), QStringLiteral("00FF"));
        QVERIFY(object.value(QLatin1String("time")).isString());

        mqtt::Subscription late(*broker_, QStringLiteral("retained/#"));
        QVERIFY(late.waitFor(QStringLiteral("retained/DT101"), "00FF"));
        QTest::qWait(300); // the rest of what the broker keeps
        QMap<QString, QByteArray> kept;
        for (const mqtt::Message& m : late.messages()) {
            if (m.retained) {
                kept[m.topic.sliced(QStringLiteral("retained/").size())] = m.payload;
            }
        }
        QCOMPARE(kept.value(QStringLiteral("status")), QByteArray("online"));
        QCOMPARE(kept.value(QStringLiteral("link")), QByteArray("ok"));
        QCOMPARE(kept.value(QStringLiteral("DT100")), QByteArray("42"));
        QVERIFY(kept.value(QStringLiteral("mode")) == "RUN" ||
                kept.value(QStringLiteral("mode")) == "PROG");
        for (const char type : {'X', 'Y', 'R'}) {
            for (int i = 0; i < (type == 'R' ? 8 : 16); ++i) {
                const QString name = QString(QChar(type)) + QString::number(i, 16).toUpper();
                QVERIFY2(kept.value(name) == "0" || kept.value(name) == "1", qPrintable(name));
            }
        }
        for (int i = 0; i < 5; ++i) {
            QVERIFY(kept.contains(QStringLiteral("DT%1").arg(i)));
        }
        QVERIFY(!kept.contains(QStringLiteral("cycle")));
        // A clean stop says offline.
        bridge.signal(SIGTERM);
        QCOMPARE(bridge.wait(), 0);
        QVERIFY(late.waitFor(QStringLiteral("retained/status"), "offline"));
        QCOMPARE(bridge.standardError(), QString());
    }

    void lastWillAfterSigkill() {
        mqtt::Subscription live(*broker_, QStringLiteral("killed/status"));
        BridgeProcess bridge(*plc_, broker_->url(QStringLiteral("killed")), broker_->password());
        QVERIFY(live.waitFor(QStringLiteral("killed/status"), "online"));
        bridge.signal(SIGKILL);
        const auto will = live.waitFor(QStringLiteral("killed/status"), "offline");
        QVERIFY(will);
        mqtt::Subscription late(*broker_, QStringLiteral("killed/status"));
        const auto kept = late.waitFor(QStringLiteral("killed/status"));
        QVERIFY(kept);
        QVERIFY(kept->retained);
        QCOMPARE(kept->payload, QByteArray("offline"));
    }

    // A write from the broker: its one frame on the line, its verdict, and the value it left
    // published by the next poll.
    void setsAndTheirVerdicts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("fault"); // armed first; empty: none
        QTest::addColumn<QString>("frame"); // the frame's start, "": none may be sent
        QTest::addColumn<QByteArray>("verdict");
        QTest::addColumn<QString>("get"); // then a control line, and what the PLC holds
        QTest::addColumn<QString>("holds");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("ok, read back") << "DT100" << QByteArray("1234") << ""
                                       << "#WDD00100" << QByteArray("ok") << "get DT100"
                                       << "ok 1234" << QByteArray("1234");
        QTest::newRow("hex, read back") << "DT101" << QByteArray("00ab") << ""
                                        << "#WDD00101" << QByteArray("ok") << "get DT101"
                                        << "ok 171" << QByteArray("00AB");
        QTest::newRow("contact on") << "Y3" << QByteArray("1") << ""
                                    << "#WCSY0003" << QByteArray("ok") << "get Y3"
                                    << "ok 1" << QByteArray("1");
        QTest::newRow("input refused") << "X0" << QByteArray("1") << ""
                                       << "#WCSX0000" << QByteArray("refused 61: data error") << ""
                                       << "" << QByteArray();
        QTest::newRow("refused by a fault")
            << "DT100" << QByteArray("7") << "fault error 53 1 WD"
            << "#WDD00100" << wording::remoteVerdict(exchange::Failure::Refused, 53).toUtf8()
            << "get DT100"
            << "ok 1234" << QByteArray();
        QTest::newRow("no reply") << "DT100" << QByteArray("8") << "fault silence 3 WD"
                                  << "#WDD00100" << QByteArray("no reply") << ""
                                  << "" << QByteArray();
        QTest::newRow("beyond the range") << "DT100" << QByteArray("99999") << ""
                                          << ""
                                          << QByteArray("invalid: beyond the "
                                                        "range of DT100")
                                          << ""
                                          << "" << QByteArray();
        QTest::newRow("no number")
            << "DT100" << QByteArray("12x") << ""
            << "" << QByteArray("invalid: not a value of DT100's format") << ""
            << "" << QByteArray();
        QTest::newRow("hex of a decimal")
            << "DT100" << QByteArray("00ff") << ""
            << "" << QByteArray("invalid: not a value of DT100's format") << ""
            << "" << QByteArray();
        QTest::newRow("contact 2") << "Y3" << QByteArray("2") << ""
                                   << "" << QByteArray("invalid: a contact takes 1 or 0") << ""
                                   << "" << QByteArray();
        QTest::newRow("mode, a wrong word")
            << "mode" << QByteArray("STOP") << ""
            << "" << QByteArray("invalid: mode/set takes RUN or PROG") << ""
            << "" << QByteArray();
        QTest::newRow("not published")
            << "DT9" << QByteArray("1") << ""
            << "" << QByteArray("invalid: DT9 is not published here") << ""
            << "" << QByteArray();
        QTest::newRow("mode PROG") << "mode" << QByteArray("PROG") << ""
                                   << "#RMP" << QByteArray("ok") << "mode"
                                   << "ok prog" << QByteArray("PROG");
    }
    void setsAndTheirVerdicts() {
        QFETCH(QString, name);
        QFETCH(QByteArray, value);
        QFETCH(QString, fault);
        QFETCH(QString, frame);
        QFETCH(QByteArray, verdict);
        QFETCH(QString, get);
        QFETCH(QString, holds);
        QFETCH(QByteArray, after);
        if (!sets_) {
            setsLive_ = std::make_unique<mqtt::Subscription>(*broker_, QStringLiteral("sets/#"));
            sets_ = std::make_unique<BridgeProcess>(
                *plc_, broker_->url(QStringLiteral("sets")), broker_->password(),
                QStringList{QStringLiteral("--watch"), QStringLiteral("DT100,DT101:h"),
                            QStringLiteral("--timeout"), QStringLiteral("1")});
            QVERIFY(setsLive_->waitFor(QStringLiteral("sets/cycle")));
        }
        if (!fault.isEmpty()) {
            QCOMPARE(plc_->command(fault), QStringLiteral("ok"));
        }
        plc_->clearTrace();
        const qsizetype from = setsLive_->messages().size();
        QVERIFY(broker_->publish(QStringLiteral("sets/%1/set").arg(name), value));
        const auto result = setsLive_->waitFor(QStringLiteral("sets/%1/result").arg(name),
                                               std::nullopt, 10000, from);
        QVERIFY(result);
        QCOMPARE(result->payload, verdict);
        // Two more cycles, for a frame sent late or twice to show.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(setsLive_->waitFor(QStringLiteral("sets/cycle"), std::nullopt, 10000,
                                       setsLive_->messages().size()));
        }
        plc_->command(QStringLiteral("fault clear"));
        const QStringList writes = framesReceived(*plc_, QStringLiteral("W")) +
                                   framesReceived(*plc_, QStringLiteral("RM"));
        if (frame.isEmpty()) {
            QCOMPARE(writes, QStringList());
        } else if (verdict == "no reply") {
            QVERIFY(!writes.isEmpty()); // sent once; a poll may have been silenced after it
            QCOMPARE(framesReceived(*plc_, frame.mid(1)).size(), 1);
        } else {
            QCOMPARE(writes.size(), 1);
            QVERIFY2(QString(u'#' + writes.front()).startsWith(frame), qPrintable(writes.front()));
        }
        if (!get.isEmpty()) {
            QCOMPARE(plc_->command(get), holds);
        }
        if (!get.isEmpty() && verdict == "ok") {
            // The value the write left, published by a poll after it.
            QVERIFY(setsLive_->waitFor(QStringLiteral("sets/%1").arg(name == QLatin1String("mode")
                                                                         ? QStringLiteral("mode")
                                                                         : name),
                                       after, 10000, from));
        }
    }
    void cleanupSets() {}

    // The broker away and back: one line on stderr, polling on, then online again with every
    // retained value.
    void brokerStoppedAndStarted() {
        sets_.reset();
        setsLive_.reset();
        QCOMPARE(plc_->command(QStringLiteral("set DT100 77")), QStringLiteral("ok"));
        BridgeProcess bridge(*plc_, broker_->url(QStringLiteral("restart")), broker_->password(),
                             {QStringLiteral("--watch"), QStringLiteral("DT100")});
        {
            mqtt::Subscription live(*broker_, QStringLiteral("restart/#"));
            QVERIFY(live.waitFor(QStringLiteral("restart/DT100"), "77"));
        }
        broker_->stop();
        plc_->clearTrace();
        QTest::qWait(3000);
        QVERIFY(plc_->rxCount() > 0); // polling goes on
        QVERIFY2(broker_->start(), qPrintable(broker_->errorString()));
        // A broker without persistence comes back empty: what it keeps is republished.
        mqtt::Subscription after(*broker_, QStringLiteral("restart/#"));
        const auto online = after.waitFor(QStringLiteral("restart/status"), "online", 15000);
        QVERIFY(online);
        const auto value = after.waitFor(
            [](const mqtt::Message& m) {
                return m.topic == QLatin1String("restart/DT100") && m.payload == "77";
            },
            5000);
        QVERIFY(value);
        QVERIFY(after.waitFor(QStringLiteral("restart/X0"), std::nullopt, 5000));
        bridge.signal(SIGTERM);
        QCOMPARE(bridge.wait(), 0);
        const QStringList lines = bridge.standardError().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains(QStringLiteral("127.0.0.1:%1").arg(broker_->port())),
                 qPrintable(lines.front()));
    }

    void wrongPassword() {
        BridgeProcess bridge(*plc_, broker_->url(QStringLiteral("wrong")),
                             QStringLiteral("not-the-password"));
        QCOMPARE(bridge.wait(), 4);
        const QString err = bridge.standardError();
        QVERIFY2(err.contains(QLatin1String("refused the user or password")), qPrintable(err));
        QVERIFY(!err.contains(QLatin1String("not-the-password")));
        QCOMPARE(err.count(u'\n'), 1);
    }

    void badUrlIsAUsageError() {
        BridgeProcess bridge(*plc_, QStringLiteral("mqtt://line:hidden@127.0.0.1/"),
                             broker_->password());
        QCOMPARE(bridge.wait(), 2);
        const QString err = bridge.standardError();
        QVERIFY2(err.startsWith(QLatin1String("fp0ctl: --mqtt: ")), qPrintable(err));
        QVERIFY(!err.contains(QLatin1String("hidden")));
    }

private:
    std::unique_ptr<mqtt::MosquittoProcess> broker_;
    std::unique_ptr<sim::SimProcess> plc_;
    std::unique_ptr<mqtt::Subscription> setsLive_;
    std::unique_ptr<BridgeProcess> sets_;
};

QTEST_GUILESS_MAIN(TestBridgeBroker)
#include "test_bridge_broker.moc"
