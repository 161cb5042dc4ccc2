#include "formfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void startUpWithoutPort();
    void rechoosingOpenPortReopens();
    void comTenOpensPortTen();
    void choiceDuringWaitDiscardsReceived();
    void pollRepliesReachTheDisplay();
    void operatorRepliesReachTheirDecoders();
    void refusalShowsMessageAndSendsNothing();
    void portLostShowsMissing();
    void otherCommEventChangesNothing();
};

void TestForm1::startUp() {
    WindowFixture f;
    f.form.start();
    QCOMPARE(f.form.ui.portList->count(), 10);
    QCOMPARE(f.form.ui.portList->itemText(9), QStringLiteral("Com10"));
    QCOMPARE(f.form.ui.portList->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.form.ui.timeoutList->itemText(9), QStringLiteral("10"));
    QCOMPARE(f.form.ui.timeoutList->currentText(), QStringLiteral("1"));
    QVERIFY(f.form.ui.decimalOption->isChecked());
    QVERIFY(f.form.ui.bits16Option->isChecked());
    QVERIFY(f.form.ui.contactROption->isChecked());
    QCOMPARE(f.state().contactType, QStringLiteral("R"));
    QVERIFY(!f.state().requestPending);
    QVERIFY(!f.state().portMissing);
    QCOMPARE(f.device->opened, QStringList{QStringLiteral("/dev/com1")});
    QVERIFY(f.form.scheduler.ticking());
    QVERIFY(!f.form.scheduler.awaitingReply());
    QCOMPARE(f.form.scheduler.replyTimeoutMs(), 1000);
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r"));
}

void TestForm1::startUpWithoutPort() {
    WindowFixture f;
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.form.start();
    QCOMPARE(f.messages.shown, QStringList{f.device->openError});
    QVERIFY(f.state().portMissing);
    QCOMPARE(f.form.ui.portList->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.tick(), QByteArray());
    QCOMPARE(f.form.ui.linkStatus->text(), exchange::PortMissingText);
    f.form.ui.portList->setCurrentIndex(1);
    f.form.openChosenPort();
    QVERIFY(!f.state().portMissing);
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestForm1::rechoosingOpenPortReopens() {
    WindowFixture f;
    f.form.start();
    f.device->feed("stale bytes");
    f.form.openChosenPort(); // the same entry again
    QCOMPARE(f.device->opened.size(), 2);
    QCOMPARE(f.form.line.InBufferCount(), 0);
    QVERIFY(f.device->outputDiscards > 0);
    QVERIFY(!f.state().portMissing);
}

void TestForm1::comTenOpensPortTen() {
    WindowFixture f;
    f.form.start();
    f.form.ui.portList->setCurrentIndex(9);
    f.form.openChosenPort();
    QCOMPARE(f.form.line.CommPort(), 10);
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/com10"));
    QCOMPARE(f.form.ui.portList->toolTip(), QStringLiteral("/dev/com10"));
}

void TestForm1::choiceDuringWaitDiscardsReceived() {
    WindowFixture f;
    f.form.start();
    f.tick();                           // DT poll, 29 characters awaited
    f.device->feed("%01$RD0100020003"); // part of the reply
    f.form.ui.portList->setCurrentIndex(1);
    f.form.openChosenPort();
    QCOMPARE(f.form.line.InBufferCount(), 0);
    QVERIFY(f.form.scheduler.awaitingReply()); // the wait goes on
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.form.ui.registerBoxes[4]->text(), QStringLiteral("5"));
}

void TestForm1::pollRepliesReachTheDisplay() {
    WindowFixture f;
    f.form.start();
    f.tick();
    f.answer(QStringLiteral("%01$RD64003412FFFF0080FF7F"));
    const QStringList dt = {"100", "4660", "-1", "-32768", "32767"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(f.form.ui.registerBoxes[i]->text(), dt[i]);
    }
    QCOMPARE(f.form.ui.replyDataBox->text(), QStringLiteral("64003412FFFF0080FF7F"));
    QCOMPARE(f.form.ui.linkStatus->text(), exchange::LinkOk);
    QCOMPARE(f.form.ui.activityLamp->color(), PanelWindow::kLampOn);
    f.tick();
    QCOMPARE(f.form.ui.activityLamp->color(), PanelWindow::kLampOff);
    f.answer(QStringLiteral("%01$RC10100001"));
    for (int i = 0; i < 8; ++i) {
        const bool on = i == 0 || i == 2 || i == 7;
        QCOMPARE(f.form.ui.relayLamps[i]->color(), on ? PanelWindow::kLampOn : PanelWindow::kLampOff);
    }
    f.tick();
    f.answer(QStringLiteral("%01$RC0180"));
    QCOMPARE(f.form.ui.replyDataBox->text(), QStringLiteral("1000000000000001"));
    QCOMPARE(f.form.ui.inputLamps[0]->color(), PanelWindow::kLampOn);
    QCOMPARE(f.form.ui.inputLamps[1]->color(), PanelWindow::kLampOff);
    QCOMPARE(f.form.ui.inputLamps[15]->color(), PanelWindow::kLampOn);
    f.tick();
    f.answer(QStringLiteral("%01$RC0001"));
    QCOMPARE(f.form.ui.outputLamps[8]->color(), PanelWindow::kLampOn);
    QCOMPARE(f.form.ui.outputLamps[0]->color(), PanelWindow::kLampOff);
    f.tick();
    f.answer(QStringLiteral("%01$RT0523058100000000"));
    QCOMPARE(f.form.ui.modeLamps[0]->color(), PanelWindow::kModeLit);
    QVERIFY(f.form.ui.modeLamps[1]->color() != PanelWindow::kModeLit);
    QCOMPARE(f.form.ui.replyDataBox->text(), QStringLiteral("1"));
    QCOMPARE(f.state().pollStep, 0);
    f.tick();
    f.answer(QStringLiteral("%01$RD00000000000000000000"));
    f.tick();
    f.answer(QStringLiteral("%01$RC00000000"));
    f.tick();
    f.answer(QStringLiteral("%01$RC0000"));
    f.tick();
    f.answer(QStringLiteral("%01$RC0000"));
    f.tick();
    f.answer(QStringLiteral("%01$RT0523058200000000"));
    QCOMPARE(f.form.ui.modeLamps[1]->color(), PanelWindow::kModeLit);
    QVERIFY(f.form.ui.modeLamps[0]->color() != PanelWindow::kModeLit);
}

void TestForm1::operatorRepliesReachTheirDecoders() {
    WindowFixture f;
    f.form.start();
    f.form.ui.registerAddress->setText(QStringLiteral("10"));
    f.form.readRegister();
    QCOMPARE(f.tick(), protocol::toWire(protocol::frame(u"%01#RDD0001000010")));
    f.answer(QStringLiteral("%01$RDE803"));
    QCOMPARE(f.form.ui.registerValue->text(), QStringLiteral("1000"));
    f.form.ui.contactAddress->setText(QStringLiteral("5"));
    f.form.queryContact();
    QCOMPARE(f.tick(), QByteArray(protocol::toWire(protocol::frame(u"%01#RCP1R0005"))));
    f.answer(QStringLiteral("%01$RC1"));
    QCOMPARE(f.form.ui.contactLamp->color(), PanelWindow::kLampOn);
    QCOMPARE(f.state().contactAddress, QStringLiteral("0005"));
}

void TestForm1::refusalShowsMessageAndSendsNothing() {
    WindowFixture f;
    f.form.start();
    f.form.ui.contactAddress->clear();
    f.form.setContact();
    QCOMPARE(f.messages.shown, QStringList{QStringLiteral("请输入元件地址！")});
    QCOMPARE(f.form.focusWidget(), f.form.ui.contactAddress);
    QVERIFY(!f.state().requestPending);
    f.form.ui.registerAddress->clear();
    f.form.writeRegister();
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.form.focusWidget(), f.form.ui.registerAddress);
    f.form.ui.registerAddress->setText(QStringLiteral("0"));
    f.form.ui.registerValue->setText(QStringLiteral("32768"));
    f.form.writeRegister();
    QCOMPARE(f.messages.shown.last(), QStringLiteral("数值超限！"));
    QVERIFY(!f.state().requestPending);
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
}

void TestForm1::portLostShowsMissing() {
    WindowFixture f;
    f.form.start();
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    QVERIFY(f.state().portMissing);
    QCOMPARE(f.form.ui.linkStatus->text(), exchange::PortMissingText);
    QCOMPARE(f.tick(), QByteArray());
    QVERIFY(f.messages.shown.isEmpty());
    f.form.openChosenPort(); // the operator chooses the port again
    QVERIFY(!f.state().portMissing);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestForm1::otherCommEventChangesNothing() {
    WindowFixture f;
    f.form.start();
    f.tick();
    f.device->feed("%01$RD01"); // below the threshold: no receive event
    QCOMPARE(f.form.line.CommEvent(), 0);
    emit f.form.line.OnComm(); // an event that is not a receive
    QCOMPARE(f.form.line.InBufferCount(), 8);
    QVERIFY(f.form.scheduler.awaitingReply());
    QVERIFY(!f.form.scheduler.ticking());
    QCOMPARE(f.form.ui.linkStatus->text(), QStringLiteral("通讯状态"));
    QCOMPARE(f.form.ui.replyDataBox->text(), QString());
}

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
