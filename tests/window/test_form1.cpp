/*
 * Drives the form through its click handlers and send ticks against a scripted serial device and a
 * recorder of message boxes, then checks the bytes sent and the controls shown. A test loads the
 * form first, then alternates tick, which yields the bytes sent, with answer or feed, which
 * supplies received bytes. The order matters: a reply is decoded as the answer to the request sent
 * by the tick before it. Each test builds its own fixture, so no port, timer or message state
 * carries over to the next.
 */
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
    FormFixture f;
    f.form.Load();
    QCOMPARE(f.form.ui.Combo1->count(), 10);
    QCOMPARE(f.form.ui.Combo1->itemText(9), QStringLiteral("Com10"));
    QCOMPARE(f.form.ui.Combo1->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.form.ui.Combo2->itemText(9), QStringLiteral("10"));
    QCOMPARE(f.form.ui.Combo2->currentText(), QStringLiteral("1"));
    QVERIFY(f.form.ui.Option1->isChecked());
    QVERIFY(f.form.ui.Option3->isChecked());
    QVERIFY(f.form.ui.Option10->isChecked());
    QCOMPARE(f.state().contactType, QStringLiteral("R"));
    QVERIFY(!f.state().requestPending);
    QVERIFY(!f.state().portMissing);
    QCOMPARE(f.device->opened, QStringList{QStringLiteral("/dev/com1")});
    // Timer1 runs while the form is free to send and Timer2 while a reply is awaited, so only the
    // first may be active before any tick.
    QVERIFY(f.form.scheduler.Timer1.isActive());
    QVERIFY(!f.form.scheduler.Timer2.isActive());
    QCOMPARE(f.form.scheduler.Timer2.interval(), 1000);
    QVERIFY(f.messages.shown.isEmpty());
    // The last two characters before the carriage return are a checksum, the XOR of all bytes from
    // the percent sign on: for %01#RDD0000000004 it comes to hex 51.
    QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r"));
}

void TestForm1::startUpWithoutPort() {
    FormFixture f;
    // Com1 is left out of the openable paths, so Load fails on its default choice while Com2 can
    // still be opened later.
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.form.Load();
    QCOMPARE(f.messages.shown, QStringList{f.device->openError});
    QVERIFY(f.state().portMissing);
    QCOMPARE(f.form.ui.Combo1->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.tick(), QByteArray());
    QCOMPARE(f.form.ui.Label2->text(), exchange::PortMissingText);
    f.form.ui.Combo1->setCurrentIndex(1);
    f.form.Combo1Click();
    QVERIFY(!f.state().portMissing);
    // The count is still the one from Load: a successful open adds no message.
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestForm1::rechoosingOpenPortReopens() {
    FormFixture f;
    f.form.Load();
    f.device->feed("stale bytes");
    f.form.Combo1Click(); // the same entry again
    QCOMPARE(f.device->opened.size(), 2);
    // Reopening has to empty both directions, or the stale bytes would be read as the start of the
    // next reply.
    QCOMPARE(f.form.fp0.InBufferCount(), 0);
    QVERIFY(f.device->outputDiscards > 0);
    QVERIFY(!f.state().portMissing);
}

void TestForm1::comTenOpensPortTen() {
    FormFixture f;
    f.form.Load();
    // List indexes start at 0 and port numbers at 1, so index 9 is port 10. The two-digit number
    // also shows that the path is not built from a single digit.
    f.form.ui.Combo1->setCurrentIndex(9);
    f.form.Combo1Click();
    QCOMPARE(f.form.fp0.CommPort(), 10);
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/com10"));
    QCOMPARE(f.form.ui.Combo1->toolTip(), QStringLiteral("/dev/com10"));
}

void TestForm1::choiceDuringWaitDiscardsReceived() {
    FormFixture f;
    f.form.Load();
    // The 29 are 6 characters of header, 20 of data for five registers, 2 of checksum and the
    // carriage return.
    f.tick();                           // DT poll, 29 characters awaited
    f.device->feed("%01$RD0100020003"); // part of the reply
    f.form.ui.Combo1->setCurrentIndex(1);
    f.form.Combo1Click();
    QCOMPARE(f.form.fp0.InBufferCount(), 0);
    QVERIFY(f.form.scheduler.Timer2.isActive()); // the wait goes on
    // The 16 characters fed earlier must be gone by now. Left in the buffer, they would stand
    // before this reply and shift its registers, and the last one, 0500, would not decode to 5.
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.form.ui.Text5[4]->text(), QStringLiteral("5"));
}

void TestForm1::pollRepliesReachTheDisplay() {
    FormFixture f;
    f.form.Load();
    f.tick();
    // Registers arrive low byte first and are shown as signed 16-bit numbers: 6400 is hex 0064, or
    // 100; 3412 is hex 1234, or 4660; 0080 is hex 8000, or -32768.
    f.answer(QStringLiteral("%01$RD64003412FFFF0080FF7F"));
    const QStringList dt = {"100", "4660", "-1", "-32768", "32767"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(f.form.ui.Text5[i]->text(), dt[i]);
    }
    QCOMPARE(f.form.ui.Text6->text(), QStringLiteral("64003412FFFF0080FF7F"));
    QCOMPARE(f.form.ui.Label2->text(), exchange::LinkOk);
    QCOMPARE(f.form.ui.Shape4->color(), Form1::LampOn);
    // Sending turns Shape4 off and a decoded reply turns it on, so the lamp blinks once per
    // exchange.
    f.tick();
    QCOMPARE(f.form.ui.Shape4->color(), Form1::LampOff);
    // This reply carries one digit per contact, first contact first, so the ones stand at
    // positions 0, 2 and 7.
    f.answer(QStringLiteral("%01$RC10100001"));
    for (int i = 0; i < 8; ++i) {
        const bool on = i == 0 || i == 2 || i == 7;
        QCOMPARE(f.form.ui.Shape3[i]->color(), on ? Form1::LampOn : Form1::LampOff);
    }
    f.tick();
    // Here the contacts come as a word, low byte first: 0180 is hex 8001, which sets bits 0 and
    // 15.
    f.answer(QStringLiteral("%01$RC0180"));
    QCOMPARE(f.form.ui.Text6->text(), QStringLiteral("1000000000000001"));
    QCOMPARE(f.form.ui.Shape1[0]->color(), Form1::LampOn);
    QCOMPARE(f.form.ui.Shape1[1]->color(), Form1::LampOff);
    QCOMPARE(f.form.ui.Shape1[15]->color(), Form1::LampOn);
    f.tick();
    // 0001 is hex 0100 once the bytes are swapped, so bit 8 is lit and bit 0 is not.
    f.answer(QStringLiteral("%01$RC0001"));
    QCOMPARE(f.form.ui.Shape2[8]->color(), Form1::LampOn);
    QCOMPARE(f.form.ui.Shape2[0]->color(), Form1::LampOff);
    f.tick();
    f.answer(QStringLiteral("%01$RT0523058100000000"));
    QCOMPARE(f.form.ui.Picture1[0]->color(), Form1::ModeLit);
    QVERIFY(f.form.ui.Picture1[1]->color() != Form1::ModeLit);
    QCOMPARE(f.form.ui.Text6->text(), QStringLiteral("1"));
    // The fifth reply ends the cycle, so the next tick polls the registers again.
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
    // Four replies had to be given first to come round to this poll. It differs from the earlier
    // mode reply only in 82 for 81, which moves the light to the other lamp.
    f.answer(QStringLiteral("%01$RT0523058200000000"));
    QCOMPARE(f.form.ui.Picture1[1]->color(), Form1::ModeLit);
    QVERIFY(f.form.ui.Picture1[0]->color() != Form1::ModeLit);
}

void TestForm1::operatorRepliesReachTheirDecoders() {
    FormFixture f;
    f.form.Load();
    f.form.ui.Text1->setText(QStringLiteral("10"));
    f.form.Command5Click(0);
    // The operator's request goes out on the next tick in place of the poll that was due. Address
    // 10 is padded to five digits and given as both first and last register.
    QCOMPARE(f.tick(), comm::ToWire(comm::Frame(u"%01#RDD0001000010")));
    // E803 is hex 03E8 with its low byte first, which is 1000.
    f.answer(QStringLiteral("%01$RDE803"));
    QCOMPARE(f.form.ui.Text2->text(), QStringLiteral("1000"));
    f.form.ui.Text3->setText(QStringLiteral("5"));
    f.form.Command9Click();
    QCOMPARE(f.tick(), QByteArray(comm::ToWire(comm::Frame(u"%01#RCP1R0005"))));
    f.answer(QStringLiteral("%01$RC1"));
    QCOMPARE(f.form.ui.Shape8->color(), Form1::LampOn);
    QCOMPARE(f.state().contactAddress, QStringLiteral("0005"));
}

void TestForm1::refusalShowsMessageAndSendsNothing() {
    FormFixture f;
    f.form.Load();
    f.form.ui.Text3->clear();
    f.form.Command8Click();
    QCOMPARE(f.messages.shown, QStringList{QStringLiteral("请输入元件地址！")});
    QCOMPARE(f.form.focusWidget(), f.form.ui.Text3);
    QVERIFY(!f.state().requestPending);
    f.form.ui.Text1->clear();
    f.form.Command5Click(1);
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.form.focusWidget(), f.form.ui.Text1);
    f.form.ui.Text1->setText(QStringLiteral("0"));
    // The address is valid now, so the value is what gets refused: 32768 is one above the largest
    // signed 16-bit number.
    f.form.ui.Text2->setText(QStringLiteral("32768"));
    f.form.Command5Click(1);
    QCOMPARE(f.messages.shown.last(), QStringLiteral("数值超限！"));
    QVERIFY(!f.state().requestPending);
    // The next tick sends the ordinary register poll, which shows that none of the refused clicks
    // left a request behind.
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
}

void TestForm1::portLostShowsMissing() {
    FormFixture f;
    f.form.Load();
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    QVERIFY(f.state().portMissing);
    QCOMPARE(f.form.ui.Label2->text(), exchange::PortMissingText);
    QCOMPARE(f.tick(), QByteArray());
    // A port lost while running is reported in Label2 alone; a message box appears for a port that
    // fails to open.
    QVERIFY(f.messages.shown.isEmpty());
    f.form.Combo1Click(); // the operator chooses the port again
    QVERIFY(!f.state().portMissing);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestForm1::otherCommEventChangesNothing() {
    FormFixture f;
    f.form.Load();
    f.tick();
    // These 8 characters are fewer than the 29 awaited, so they stay in the buffer and the wait
    // continues.
    f.device->feed("%01$RD01"); // below the threshold: no receive event
    QCOMPARE(f.form.fp0.CommEvent(), 0);
    emit f.form.fp0.OnComm(); // an event that is not a receive
    QCOMPARE(f.form.fp0.InBufferCount(), 8);
    QVERIFY(f.form.scheduler.Timer2.isActive());
    QVERIFY(!f.form.scheduler.Timer1.isActive());
    QCOMPARE(f.form.ui.Label2->text(), QStringLiteral("通讯状态"));
    QCOMPARE(f.form.ui.Text6->text(), QString());
}

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
