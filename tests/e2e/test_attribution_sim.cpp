// Replies that are not the awaited one, from a virtual FP0 that misbehaves as field equipment
// does, against the window in this process on a real pty: a refusal of a timed-out poll that
// comes while a command waits is never that command's refusal; a converter's copy of the X reply
// never lights the Y lamps; a read or query that ends without its answer leaves no value or state
// of an earlier one beside its address.
#include "simwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace {

struct Case {
    std::function<void(panel::PanelWindow&)> click;
    QString check;   // a control line of fp0sim whose reply shows that the command was carried out
    QString outcome; // its reply then
};

const QString kLinkOk = wording::Wording::linkStatus(exchange::LinkStatus::Ok);

bool litAny(panel::ui::Lamp* const* lamps, int count) {
    for (int i = 0; i < count; ++i) {
        if (lamps[i]->color() == panel::PanelWindow::kLampOn) {
            return true;
        }
    }
    return false;
}

// Waits until the window is idle between two exchanges with the mode poll next, with the polls
// paused, so that the test can send it with a tick of its own.
bool pauseBeforeModePoll(panel::PanelWindow& window) {
    window.scheduler.setTickInterval(3600 * 1000);
    for (int tries = 0; tries < 5000; ++tries) {
        const bool idle =
            window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None;
        if (idle && window.scheduler.pollStep() == protocol::kFixedPolls - 1) {
            return true;
        }
        if (idle) {
            window.scheduler.onSendTick(); // one poll on, by hand
        }
        QTest::qWait(1);
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestAttributionSim : public QObject {
    Q_OBJECT
private slots:
    void lateRefusalOfAPollIsNoCommandsRefusal_data();
    void lateRefusalOfAPollIsNoCommandsRefusal();
    void copiedXReplyNeverLightsY();
    void failedReadClearsTheValue();
    void failedQueryForgetsTheState();
};

void TestAttributionSim::lateRefusalOfAPollIsNoCommandsRefusal_data() {
    QTest::addColumn<Case>("c");
    QTest::newRow("RUN") << Case{[](panel::PanelWindow& w) { w.switchToRun(); },
                                 QStringLiteral("mode"), QStringLiteral("run")};
    QTest::newRow("set") << Case{[](panel::PanelWindow& w) {
                                     w.ui.contactROption->setChecked(true);
                                     w.ui.contactAddress->setText(QStringLiteral("12"));
                                     w.setContact();
                                 },
                                 QStringLiteral("get R12"), QStringLiteral("1")};
    QTest::newRow("reset") << Case{[](panel::PanelWindow& w) {
                                       w.ui.contactYOption->setChecked(true);
                                       w.ui.contactAddress->setText(QStringLiteral("3"));
                                       w.resetContact();
                                   },
                                   QStringLiteral("get Y3"), QStringLiteral("0")};
    QTest::newRow("write") << Case{[](panel::PanelWindow& w) {
                                       w.ui.registerAddress->setText(QStringLiteral("7"));
                                       w.ui.registerValue->setText(QStringLiteral("321"));
                                       w.writeRegister();
                                   },
                                   QStringLiteral("get DT7"), QStringLiteral("321")};
}

void TestAttributionSim::lateRefusalOfAPollIsNoCommandsRefusal() {
    QFETCH(Case, c);
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    QCOMPARE(s.must(QStringLiteral("mode prog")), QString());
    QCOMPARE(s.must(QStringLiteral("set Y3 1")), QString());
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(), kLinkOk, 3000);
    QVERIFY(pauseBeforeModePoll(s.window));
    // The PLC refuses the mode poll as busy, 20 ms after its wait has timed out; the command is
    // clicked while that poll waits.
    QCOMPARE(s.must(QStringLiteral("fault error 53 RT after 1020")), QString());
    s.window.scheduler.onSendTick();
    QVERIFY(s.window.scheduler.outstanding().message == protocol::readStatus());
    c.click(s.window);
    QVERIFY(s.window.scheduler.requestPending());
    s.window.scheduler.setTickInterval(10);
    // The command is carried out, and nothing says it was refused: it went out only once a
    // poll's own reply had shown the line to be in step.
    QTRY_COMPARE_WITH_TIMEOUT(s.must(c.check), c.outcome, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.window.scheduler.requestPending(), 3000);
    QTest::qWait(100);
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(), kLinkOk, 3000);
}

void TestAttributionSim::copiedXReplyNeverLightsY() {
    // Paced as a real line, so that the copy comes while the Y poll's frame is still crossing it.
    SimWindowT<RecordingMessages> s(QStringList{});
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    QCOMPARE(s.must(QStringLiteral("set WX0 0xA5A5")), QString());
    QCOMPARE(s.must(QStringLiteral("set WY0 0")), QString());
    int yLit = 0;
    int cycles = 0;
    QObject::connect(&s.window.scheduler, &exchange::Scheduler::ticked, [&] {
        yLit += litAny(s.window.ui.outputLamps, 16) ? 1 : 0;
        cycles += s.window.scheduler.pollStep() == 0 ? 1 : 0;
    });
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(litAny(s.window.ui.inputLamps, 16), 3000);
    // A converter that sends each X reply twice, the copy 15 ms after the first.
    QCOMPARE(s.must(QStringLiteral("fault repeat 15 20 RCCX")), QString());
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("fault")), QStringLiteral("none"), 20000);
    QTest::qWait(300);
    qInfo("%d cycles, Y lit at %d ticks", cycles, yLit);
    QCOMPARE(yLit, 0);
    QVERIFY(cycles >= 20);
    QVERIFY(litAny(s.window.ui.inputLamps, 16));
    // The line has shown copies: it says so until it is opened again.
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Repeating));
}

void TestAttributionSim::failedReadClearsTheValue() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    QCOMPARE(s.must(QStringLiteral("set DT10 4242")), QString());
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(), kLinkOk, 3000);
    s.window.ui.registerAddress->setText(QStringLiteral("10"));
    s.window.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.registerValue->text(), QStringLiteral("4242"), 3000);
    // The next read is refused: the box says why, and 4242 no longer stands beside DT20000.
    QCOMPARE(s.must(QStringLiteral("fault error 41 RDD2000020000")), QString());
    s.window.ui.registerAddress->setText(QStringLiteral("20000"));
    s.window.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), 1, 3000);
    QVERIFY2(s.messages.shown[0].contains(u"41"), qPrintable(s.messages.shown[0]));
    QCOMPARE(s.window.ui.registerAddress->text(), QStringLiteral("20000"));
    QCOMPARE(s.window.ui.registerValue->text(), QString());
}

void TestAttributionSim::failedQueryForgetsTheState() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    QCOMPARE(s.must(QStringLiteral("set R5 1")), QString());
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(), kLinkOk, 3000);
    s.window.ui.contactROption->setChecked(true);
    s.window.ui.contactAddress->setText(QStringLiteral("5"));
    s.window.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.contactLamp->color(), panel::PanelWindow::kLampOn, 3000);
    // The next query goes unanswered: the lamp goes back to "not known", and the box says why.
    QCOMPARE(s.must(QStringLiteral("fault silence RCP1")), QString());
    s.window.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), 1, 5000);
    QCOMPARE(s.window.ui.contactLamp->color(), QColor(panel::ui::kQueryLampUnknown));
}

QTEST_MAIN(TestAttributionSim)
#include "test_attribution_sim.moc"
