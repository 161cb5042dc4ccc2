// The window, in this process, against fp0sim on a real pty: what the simulator holds shows up.
#include "simform.h"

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
    SimForm s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    for (const char* line : {"set WX0 0x8001", "set R5 1", "set DT0 100", "set DT1 4660",
                             "set DT2 -1", "set DT3 -32768", "set DT4 32767", "mode prog"}) {
        QVERIFY2(s.sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    s.form.Load();
    QVERIFY(s.messages.shown.isEmpty());
    auto& ui = s.form.ui;
    // Two poll cycles at the line rate take well under two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ui.Text5[4]->text(), QStringLiteral("32767"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.Picture1[1]->color(), Form1::ModeLit, 3000);
    const QStringList dt = {"100", "4660", "-1", "-32768", "32767"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(ui.Text5[i]->text(), dt[i]);
    }
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(ui.Shape1[i]->color(), (i == 0 || i == 15) ? Form1::LampOn : Form1::LampOff);
    }
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(ui.Shape3[i]->color(), i == 5 ? Form1::LampOn : Form1::LampOff);
    }
    QCOMPARE(s.form.ui.Label2->text(), exchange::LinkOk);

    // Outputs are off in PROG; in RUN they show what the PLC holds.
    for (const char* line : {"mode run", "set Y3 1", "set YA 1"}) {
        QVERIFY2(s.sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ui.Picture1[0]->color(), Form1::ModeLit, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.Shape2[3]->color(), Form1::LampOn, 3000);
    QCOMPARE(ui.Shape2[10]->color(), Form1::LampOn);
    QCOMPARE(ui.Shape2[0]->color(), Form1::LampOff);
    QVERIFY(ui.Picture1[1]->color() != Form1::ModeLit);
}

QTEST_MAIN(TestDisplaySim)
#include "test_display_sim.moc"
