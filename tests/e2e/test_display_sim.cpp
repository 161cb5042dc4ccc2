// The window, in this process, against fp0sim on a real pty: what the simulator holds shows up.
#include "simwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

class TestDisplaySim : public QObject {
    Q_OBJECT
private slots:
    void displayFollowsPlc();
};

void TestDisplaySim::displayFollowsPlc() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    for (const char* line : {"set WX0 0x8001", "set R5 1", "set DT0 100", "set DT1 4660",
                             "set DT2 -1", "set DT3 -32768", "set DT4 32767", "mode prog"}) {
        QVERIFY2(s.sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    s.window.start();
    QVERIFY(s.messages.shown.isEmpty());
    auto& ui = s.window.ui;
    // Two poll cycles at the line rate take well under two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ui.registerBoxes[4]->text(), QStringLiteral("32767"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.modeLamps[1]->color(), panel::PanelWindow::kModeLit, 3000);
    const QStringList dt = {"100", "4660", "-1", "-32768", "32767"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(ui.registerBoxes[i]->text(), dt[i]);
    }
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(ui.inputLamps[i]->color(),
                 (i == 0 || i == 15) ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff);
    }
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(ui.relayLamps[i]->color(),
                 i == 5 ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff);
    }
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok));

    // Outputs are off in PROG; in RUN they show what the PLC holds.
    for (const char* line : {"mode run", "set Y3 1", "set YA 1"}) {
        QVERIFY2(s.sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ui.modeLamps[0]->color(), panel::PanelWindow::kModeLit, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.outputLamps[3]->color(), panel::PanelWindow::kLampOn, 3000);
    QCOMPARE(ui.outputLamps[10]->color(), panel::PanelWindow::kLampOn);
    QCOMPARE(ui.outputLamps[0]->color(), panel::PanelWindow::kLampOff);
    QVERIFY(ui.modeLamps[1]->color() != panel::PanelWindow::kModeLit);
}

QTEST_MAIN(TestDisplaySim)
#include "test_display_sim.moc"
