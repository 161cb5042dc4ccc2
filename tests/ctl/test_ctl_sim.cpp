// fp0ctl as a process against fp0sim on a pty: each command's output and exit status, what a
// refusal, a silent PLC and a held port say on stderr, status with an error flag and code, find
// at 38400 baud station 5 and on a silent line, and watch's CSV rows.
#include "support/ptypair.h"
#include "support/simprocess.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

struct Run {
    int exit = -1;
    QString out;
    QString err;
};

Run fp0ctl(const QStringList& args, int timeoutMs = 30000) {
    QProcess p;
    p.start(qEnvironmentVariable("FP0CTL"), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestCtlSim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariable("FP0CTL").isEmpty());
        plc_ = std::make_unique<sim::SimProcess>(
            QStringList{QStringLiteral("--model"), QStringLiteral("C32")});
        QVERIFY(plc_->isRunning());
    }
    void cleanupTestCase() { plc_.reset(); }

    // Each command in turn on one PLC: what it prints, what it leaves in the PLC, its status.
    void commandsAgainstThePlc_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out"); // stdout exactly
        QTest::addColumn<QString>("err"); // a part of the one stderr line; empty: none
        QTest::addColumn<QString>("get"); // a line to the control channel afterwards
        QTest::addColumn<QString>("is");
        QTest::newRow("write then read back")
            << QStringList{"write", "DT100", "-5"} << 0 << "DT100 -5\n"
            << ""
            << "get DT100"
            << "ok 65531";
        QTest::newRow("write hex") << QStringList{"write", "DT101:h", "00ff"} << 0 << "DT101 00FF\n"
                                   << ""
                                   << "get DT101"
                                   << "ok 255";
        QTest::newRow("write 32 bits")
            << QStringList{"write", "DT102:d32", "-70000"} << 0 << "DT102 -70000\n"
            << ""
            << "get DDT102"
            << "ok 4294897296";
        QTest::newRow("read") << QStringList{"read", "DT100", "DT101:h", "DT102:d32", "DT3"} << 0
                              << "DT100 -5\nDT101 00FF\nDT102 -70000\nDT3 0\n"
                              << ""
                              << ""
                              << "";
        QTest::newRow("read json") << QStringList{"--json", "read", "DT100", "DT101:h"} << 0
                                   << "{\"DT100\": -5, \"DT101\": \"00FF\"}\n"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("set") << QStringList{"set", "R1F"} << 0 << ""
                             << ""
                             << "get R1F"
                             << "ok 1";
        QTest::newRow("reset") << QStringList{"reset", "r1f"} << 0 << ""
                               << ""
                               << "get R1F"
                               << "ok 0";
        QTest::newRow("prog") << QStringList{"prog"} << 0 << ""
                              << ""
                              << "mode"
                              << "ok prog";
        QTest::newRow("run") << QStringList{"run"} << 0 << ""
                             << ""
                             << "mode"
                             << "ok run";
        // Refused by the PLC: exit 1, the code and its meaning.
        QTest::newRow("refused") << QStringList{"read", "DT99999"} << 1 << ""
                                 << "data error (error code 61)"
                                 << ""
                                 << "";
        // Usage: nothing is sent.
        QTest::newRow("value beyond") << QStringList{"write", "DT100", "40000"} << 2 << ""
                                      << "'40000' does not fit DT100"
                                      << "get DT100"
                                      << "ok 65531";
        QTest::newRow("bad entry") << QStringList{"read", "DT5-DT4"} << 2 << ""
                                   << "runs from high to low"
                                   << ""
                                   << "";
        QTest::newRow("bad contact") << QStringList{"set", "Q1"} << 2 << ""
                                     << "is no contact"
                                     << ""
                                     << "";
        QTest::newRow("bad option") << QStringList{"--baud", "1234", "status"} << 2 << ""
                                    << "--baud takes"
                                    << ""
                                    << "";
        // Another station: no reply.
        QTest::newRow("no reply") << QStringList{"--station", "7", "status"} << 3 << ""
                                  << "no reply within 1 s"
                                  << ""
                                  << "";
    }
    void commandsAgainstThePlc() {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QFETCH(QString, get);
        sim::SimProcess* plc = plc_.get();
        plc->clearTrace();
        const Run r = fp0ctl(QStringList{"--port", plc->linkPath()} + args);
        QTEST(r.exit, "exit");
        QTEST(r.out, "out");
        if (err.isEmpty()) {
            QCOMPARE(r.err, QString());
        } else {
            QVERIFY2(r.err.contains(err) && r.err.count(u'\n') == 1, qPrintable(r.err));
        }
        if (r.exit == 2) {
            QCOMPARE(plc->rxCount(), 0); // refused before anything went out
        }
        if (!get.isEmpty()) {
            QTEST(plc->command(get), "is");
        }
    }

    // The status of a PLC with a self-diagnostic error, in words and in JSON.
    void statusWithAnError() {
        sim::SimProcess plc({QStringLiteral("--model"), QStringLiteral("T32")});
        QVERIFY(plc.isRunning());
        // What the PLC heard and said (its own trace) tells a lost frame from a lost reply.
        const auto failure = [&plc](const Run& r) {
            return QStringLiteral("exit %1: %2%3\n%4")
                .arg(r.exit)
                .arg(r.out, r.err, plc.command(QStringLiteral("trace")));
        };
        QCOMPARE(plc.command(QStringLiteral("diag 45")), QStringLiteral("ok"));
        const Run json = fp0ctl({"--port", plc.linkPath(), "--json", "status"});
        QVERIFY2(json.out.startsWith(QStringLiteral(
                     "{\"model\": \"FP0 T32\", \"model_code\": \"42\", \"version\": \"2.3\", "
                     "\"program_capacity_k\": 10, \"mode\": \"RUN\", \"remote\": true, "
                     "\"errors\": [\"self-diagnostic error\"], \"self_diagnostic_code\": 45, "
                     "\"scan_ms\": ")),
                 qPrintable(failure(json)));
        QCOMPARE(json.exit, 0);
        const Run words = fp0ctl({"--port", plc.linkPath(), "status"});
        QVERIFY2(words.out.contains(QStringLiteral("errors: self-diagnostic error\n")),
                 qPrintable(failure(words)));
        QVERIFY(words.out.contains(QStringLiteral("self-diagnostic code: 45\n")));
        QCOMPARE(words.exit, 0);
        QCOMPARE(plc.command(QStringLiteral("diag 0")), QStringLiteral("ok"));
        const Run cleared = fp0ctl({"--port", plc.linkPath(), "status"});
        QVERIFY2(cleared.out.contains(QStringLiteral("errors: none\n")),
                 qPrintable(failure(cleared)));
    }

    // A PLC at 38400 baud, station 5: silent at the rates tried before, found at its own.
    void findsRateAndStation() {
        sim::SimProcess plc({QStringLiteral("--baud"), QStringLiteral("38400"),
                             QStringLiteral("--station"), QStringLiteral("5"),
                             QStringLiteral("--model"), QStringLiteral("C32")});
        QVERIFY(plc.isRunning());
        Run r = fp0ctl({"--port", plc.linkPath(), "find"});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out, QStringLiteral("station 5, 38400 baud, FP0 C32\n"));
        r = fp0ctl({"--port", plc.linkPath(), "--json", "find"});
        QCOMPARE(r.out,
                 QStringLiteral("{\"station\": 5, \"baud\": 38400, \"model\": \"FP0 C32\"}\n"));
        r = fp0ctl({"--port", plc.linkPath(), "--json", "find", "--stations", "3-6"});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out,
                 QStringLiteral("[{\"station\": 5, \"baud\": 38400, \"model\": \"FP0 C32\"}]\n"));
        // The rates before 38400 heard nothing but noise: no frame reached the PLC.
        for (const sim::TraceRecord& t : plc.trace()) {
            QVERIFY2(!t.rx || t.text.startsWith("%EE#RT") || t.text.startsWith("%0"),
                     t.text.constData());
        }
    }

    void findsNothingOnASilentLine() {
        PtyPair line;
        QVERIFY(line.isOpen());
        const Run r = fp0ctl({"--port", line.slavePath(), "find"});
        QCOMPARE(r.exit, 3);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("no PLC answers")), qPrintable(r.err));
    }

    // A port another fp0ctl holds: exit 3, and the holder named.
    void heldPortNamesItsHolder() {
        sim::SimProcess plc;
        QVERIFY(plc.isRunning());
        QProcess holder;
        holder.start(qEnvironmentVariable("FP0CTL"), {"--port", plc.linkPath(), "watch", "DT100"});
        QVERIFY(holder.waitForReadyRead(10000)); // its header: the port is open
        const Run r = fp0ctl({"--port", plc.linkPath(), "status"});
        holder.terminate();
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(holder.exitCode(), 0); // a signal ends watch as done
        QCOMPARE(r.exit, 3);
        QVERIFY2(
            r.err.contains(QStringLiteral("in use by fp0ctl (PID %1").arg(holder.processId())) ||
                r.err.contains(QStringLiteral("in use by fp0ctl")),
            qPrintable(r.err));
    }

    void portThatDoesNotOpen() {
        const Run r = fp0ctl({"--port", "/nonexistent/com9", "status"});
        QCOMPARE(r.exit, 3);
        QVERIFY2(r.err.startsWith(QStringLiteral("fp0ctl: cannot open /nonexistent/com9: no such "
                                                 "device")),
                 qPrintable(r.err));
    }

    // watch: the record's header, then a row a cycle with the watched register's value.
    void watchWritesTheRecordsRows() {
        sim::SimProcess plc;
        QVERIFY(plc.isRunning());
        QCOMPARE(plc.command(QStringLiteral("set DT100 1234")), QStringLiteral("ok"));
        const Run r = fp0ctl({"--port", plc.linkPath(), "watch", "DT100,DT101:h", "--count", "3"});
        QCOMPARE(r.exit, 0);
        const QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QStringLiteral("time,mode,DT0,")));
        QVERIFY(lines[0].endsWith(QStringLiteral(",DT100,DT101")));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith(QStringLiteral(",1234,0000")), qPrintable(lines[i]));
        }
    }

private:
    std::unique_ptr<sim::SimProcess> plc_; // the PLC of commandsAgainstThePlc, rows in turn
};

QTEST_GUILESS_MAIN(TestCtlSim)
#include "test_ctl_sim.moc"
