// The operator commands, clicked in this process, against fp0sim on a real pty.
#include "simwindow.h"

#include "wording/wording.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Each test builds a fresh SimWindow, which pairs the panel window with its own fp0sim process,
// then drives the window by filling its fields and calling its command handlers directly. The
// effect is checked from both ends: must() asks the simulator what it holds, and the lamps and
// boxes show what the window's polling has read back. Because both follow later, from the event
// loop, the checks retry for a few seconds. received() then shows which frames went out and how
// many times. Tests with a _data partner run once per row.
class TestCommandsSim : public QObject {
    Q_OBJECT
private slots:
    void runAndProg();
    void setAndResetContacts();
    void queryLightsLamp();
    void writeRegister_data();
    void writeRegister();
    void readRegister();
    void clicksAtOnceGoOutInOrderEachOnce_data();
    void clicksAtOnceGoOutInOrderEachOnce();
};

// The simulator is expected to be in RUN from the start, so lamp 0 has to light before any command
// is given. Each switch is then awaited twice, first in the simulator's own mode and then in the
// lamp, which follows once the window has read the mode back.
void TestCommandsSim::runAndProg() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.modeLamps[0]->color(), panel::PanelWindow::kModeLit,
                              3000);
    s.window.switchToProg();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("prog"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.modeLamps[1]->color(), panel::PanelWindow::kModeLit,
                              3000);
    s.window.switchToRun();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("run"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.modeLamps[0]->color(), panel::PanelWindow::kModeLit,
                              3000);
    // Exactly one frame per switch: a command sent again after its reply would still leave the
    // right mode, and only the count would show it.
    QCOMPARE(s.received().count(QStringLiteral("%01#RMP")), 1);
    QCOMPARE(s.received().count(QStringLiteral("%01#RMR")), 1);
}

// Runs the same set and reset on an output and on an internal relay, as each has its own row of
// lamps. Every step waits for its effect before the next, so a reset can't be mistaken for a set
// that hasn't arrived yet.
void TestCommandsSim::setAndResetContacts() {
    SimWindow s;
    s.window.start();
    s.window.ui.contactYOption->click(); // Y
    s.window.ui.contactAddress->setText(QStringLiteral("3"));
    s.window.setContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("1"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.outputLamps[3]->color(), panel::PanelWindow::kLampOn,
                              3000);
    s.window.resetContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("0"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.outputLamps[3]->color(), panel::PanelWindow::kLampOff,
                              3000);

    s.window.ui.contactROption->click(); // R
    s.window.ui.contactAddress->setText(QStringLiteral("5"));
    s.window.setContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.relayLamps[5]->color(), panel::PanelWindow::kLampOn,
                              3000);
    // No retry is needed here, as the lamp could only light after the simulator already held R5 as
    // 1.
    QCOMPARE(s.must(QStringLiteral("get R5")), QStringLiteral("1"));
    s.window.resetContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.relayLamps[5]->color(), panel::PanelWindow::kLampOff,
                              3000);
    const QStringList frames = s.received();
    // The frame carries the contact letter, the address padded to four digits and the new state:
    // Y, 0003, then 1 to set or 0 to reset.
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00031")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00030")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00051")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00050")), 1);
}

// No contact option is clicked, so the query goes to R, the choice the window starts with, as the
// frame checked at the end confirms.
void TestCommandsSim::queryLightsLamp() {
    SimWindow s;
    s.must(QStringLiteral("set R1F 1"));
    s.window.start();
    // Typed in lower case on purpose: the address must go out as 001F, in upper case and padded.
    s.window.ui.contactAddress->setText(QStringLiteral("1f"));
    s.window.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.contactLamp->color(), panel::PanelWindow::kLampOn, 3000);
    // R1E was never set. Having waited for the lamp to light first, the wait for off below sees a
    // real change and not the colour the lamp started with.
    s.window.ui.contactAddress->setText(QStringLiteral("1E"));
    s.window.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.contactLamp->color(), panel::PanelWindow::kLampOff, 3000);
    QVERIFY(s.received().contains(QStringLiteral("%01#RCP1R001F")));
}

// The register box shows only DT2, as a signed 16-bit number, so a 32-bit write appears there by
// its low word. 123456 is 0001E240 in hex; its low word E240 is 57920, shown as 57920 - 65536 =
// -7616.
void TestCommandsSim::writeRegister_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");  // DT2 or DDT2 as the simulator reports it, unsigned
    QTest::addColumn<QString>("shown"); // registerBoxes[2]
    QTest::newRow("decimal 16") << false << true << "-2"
                                << "65534"
                                << "-2";
    QTest::newRow("hex 16") << true << true << "3e8"
                            << "1000"
                            << "1000";
    QTest::newRow("decimal 32") << false << false << "123456"
                                << "123456"
                                << "-7616";
    QTest::newRow("hex 32") << true << false << "FFFFFFFE"
                            << "4294967294"
                            << "-2";
}

// The write goes to DT2 and is read back as DT2 or DDT2 to match the width chosen, so a 32-bit row
// also checks the high word in DT3, which registerBoxes[2] can't show.
void TestCommandsSim::writeRegister() {
    QFETCH(bool, hex);
    QFETCH(bool, sixteenBit);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    QFETCH(QString, shown);
    SimWindow s;
    s.window.start();
    (hex ? s.window.ui.hexOption : s.window.ui.decimalOption)->click();
    (sixteenBit ? s.window.ui.bits16Option : s.window.ui.bits32Option)->click();
    s.window.ui.registerAddress->setText(QStringLiteral("2"));
    s.window.ui.registerValue->setText(typed);
    s.window.writeRegister();
    const QString get = sixteenBit ? QStringLiteral("get DT2") : QStringLiteral("get DDT2");
    QTRY_COMPARE_WITH_TIMEOUT(s.must(get), held, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.registerBoxes[2]->text(), shown, 3000);
    QVERIFY(s.messages.shown.isEmpty());
}

// Reads one stored value three ways. -123456 is FFFE1DC0 in 32-bit hex, and the 16-bit read takes
// only DT10, the low word 1DC0. Each wait expects a text different from the one before, so a stale
// field can't pass.
void TestCommandsSim::readRegister() {
    SimWindow s;
    s.must(QStringLiteral("set DDT10 -123456"));
    s.window.start();
    s.window.ui.registerAddress->setText(QStringLiteral("10"));
    s.window.ui.bits32Option->click();
    s.window.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.registerValue->text(), QStringLiteral("-123456"), 3000);
    s.window.ui.hexOption->click();
    s.window.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.registerValue->text(), QStringLiteral("FFFE1DC0"), 3000);
    s.window.ui.bits16Option->click();
    s.window.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.registerValue->text(), QStringLiteral("1DC0"), 3000);
    // What a read shows writes back unchanged.
    s.window.writeRegister();
    // The data goes out low byte first, so 1DC0 travels as C01D. The wait is on the frame because
    // the register already held this value and can't show that the write took place.
    QTRY_VERIFY_WITH_TIMEOUT(s.received().contains(QStringLiteral("%01#WDD0001000010C01D")), 3000);
    // DT11 still holds FFFE, as the 16-bit write covers DT10 alone. The simulator reports the pair
    // unsigned: 4294967296 - 123456 = 4294843840.
    QCOMPARE(s.must(QStringLiteral("get DDT10")), QStringLiteral("4294843840")); // -123456
}

void TestCommandsSim::clicksAtOnceGoOutInOrderEachOnce_data() {
    // fp0sim's scan before each reply, and whether the line fails (the PLC answers nothing).
    QTest::addColumn<int>("scanMs");
    QTest::addColumn<bool>("failing");
    QTest::newRow("a PLC that answers after 300 ms") << 300 << false;
    // The short scan only lets the link come up quickly; the failure itself is switched on later
    // by the silence fault.
    QTest::newRow("a failing link") << 2 << true;
}

// Five commands are given without returning to the event loop, so they pile up in the scheduler.
// On a working link they must leave in the order given, once each; on a failed link none may leave
// and each must be reported.
void TestCommandsSim::clicksAtOnceGoOutInOrderEachOnce() {
    QFETCH(int, scanMs);
    QFETCH(bool, failing);
    SimWindow s({QStringLiteral("--scan-ms"), QString::number(scanMs)});
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.window.start();
    // The link has to be up first, so that in the failing row the change to Failed is known to
    // come from the fault.
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 5000);
    if (failing) {
        QCOMPARE(s.must(QStringLiteral("fault silence 1000000")), QString());
        QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                                  panel::PanelWindow::linkStatusText(exchange::LinkStatus::Failed),
                                  5000);
    }
    // Drops the frames of the start-up, so what received() returns below dates from the clicks
    // onward.
    QCOMPARE(s.must(QStringLiteral("trace clear")), QString());
    // Clicked one after the other, before the first has gone out.
    s.window.ui.contactYOption->click();
    s.window.ui.contactAddress->setText(QStringLiteral("9"));
    s.window.setContact();
    s.window.resetContact();
    s.window.ui.contactAddress->setText(QStringLiteral("A"));
    s.window.setContact();
    s.window.switchToProg();
    s.window.switchToRun();
    // The limit is generous because each command waits for a reply that the slow row holds back
    // for 300 ms, with polls also taking their turn on the line.
    QTRY_VERIFY_WITH_TIMEOUT(!s.window.scheduler.requestPending(), 20000);
    QTest::qWait(100); // the boxes open from the event loop

    const QStringList sent = s.received();
    QStringList commands;
    for (const QString& frame : sent) {
        bool poll = false;
        // Polling goes on around the commands, so frames matching a fixed poll are set aside. None
        // of the five commands has the text of a poll, so whatever is left is a command.
        for (const protocol::Message& p : protocol::polls()) {
            poll = poll || frame == p.text;
        }
        if (!poll) {
            commands << frame;
        }
    }
    if (failing) {
        // None went out, and each click ended in a box of its own, in the order clicked.
        QCOMPARE(commands, QStringList());
        QCOMPARE(s.messages.shown.size(), 5);
        // Setting and resetting Y9 both name Y0009, hence the repeated entry; the mode switches
        // are named by their button's wording.
        const QStringList names = {QStringLiteral("Y0009"), QStringLiteral("Y0009"),
                                   QStringLiteral("Y000A"), wording::Wording::window().progButton,
                                   wording::Wording::window().runButton};
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(s.messages.shown[i].contains(names[i]), qPrintable(s.messages.shown[i]));
        }
    } else {
        // Comparing whole lists checks order, count and content in one go: a repeated, lost or
        // swapped frame would each make them differ.
        QCOMPARE(commands,
                 (QStringList{protocol::writeContact(QStringLiteral("Y0009"), true).text,
                              protocol::writeContact(QStringLiteral("Y0009"), false).text,
                              protocol::writeContact(QStringLiteral("Y000A"), true).text,
                              protocol::setMode(false).text, protocol::setMode(true).text}));
        QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
        // (PROG turns the outputs off: the contacts' effect is the frames above.)
        QCOMPARE(s.must(QStringLiteral("mode")), QStringLiteral("run"));
    }
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCommandsSim)
#include "test_commands_sim.moc"
