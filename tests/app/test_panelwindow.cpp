/*
 * Drives a real panel window over an in-memory device and checks what the operator would see and
 * what goes out on the wire. A test builds its own fixture, calls start(), then alternates tick(),
 * which yields the bytes sent, with answer() or feed(), which put reply characters into the
 * device. Those characters pass through the line and the scheduler to the boxes, lamps and link
 * status, where the checks are made. The order matters: a reply is matched to the poll or operator
 * request sent just before it, so a skipped tick or answer shifts what follows.
 */
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// These texts are built during static initialisation, before main creates the application object,
// so linkStatus() has to work without one.
const QString kLinkOkText = wording::Wording::linkStatus(exchange::LinkStatus::Ok);
const QString kLinkFailedText = wording::Wording::linkStatus(exchange::LinkStatus::Failed);
const QString kPortMissingText = wording::Wording::linkStatus(exchange::LinkStatus::PortMissing);
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. No
// fixture is shared, so a test may be moved or run alone. A failed QCOMPARE or QVERIFY returns
// from the test at once, so the checks after it do not run.
class TestPanelWindow : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void startUpWithoutPort();
    void rechoosingOpenPortReopens();
    void comTenOpensPortTen();
    void choiceDuringWaitDiscardsReceived();
    void pollRepliesReachTheDisplay();
    void operatorRepliesReachValueBoxAndContactLamp();
    void refusalShowsMessageAndSendsNothing();
    void silentPlcShowsLinkFailed();
    void portLostShowsMissing();
    void partialReplyChangesNothing();
    void timeoutChoiceInSeconds();
};

void TestPanelWindow::startUp() {
    WindowFixture f;
    f.window.start();
    QCOMPARE(f.window.ui.portList->count(), 10);
    QCOMPARE(f.window.ui.portList->itemText(9), QStringLiteral("Com10"));
    QCOMPARE(f.window.ui.portList->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.window.ui.timeoutList->itemText(9), QStringLiteral("10"));
    QCOMPARE(f.window.ui.timeoutList->currentText(), QStringLiteral("1"));
    QVERIFY(f.window.ui.decimalOption->isChecked());
    QVERIFY(f.window.ui.bits16Option->isChecked());
    QVERIFY(f.window.ui.contactROption->isChecked());
    QCOMPARE(f.window.contactType(), QStringLiteral("R"));
    QVERIFY(!f.window.scheduler.requestPending());
    QVERIFY(f.window.scheduler.portOpen());
    // Exactly one open: filling the list and selecting its first entry must not open the port a
    // second time.
    QCOMPARE(f.device->opened, QStringList{QStringLiteral("/dev/com1")});
    QVERIFY(f.window.scheduler.ticking());
    QVERIFY(!f.window.scheduler.awaitingReply());
    // The entry reads "1" in seconds while the scheduler counts milliseconds, hence 1000.
    QCOMPARE(f.window.scheduler.replyTimeoutMs(), 1000);
    QVERIFY(f.messages.shown.isEmpty());
    // The first poll reads DT 00000 to 00004, five registers. The 51 is the block check, the XOR
    // of the characters from % to the last 4, and a carriage return ends the frame.
    QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r"));
}

void TestPanelWindow::startUpWithoutPort() {
    WindowFixture f;
    // Only Com2's path will open, so the default choice of Com1 fails at start.
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.window.start();
    // One box, naming the port and its device, with the device layer's text.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0],
             wording::Wording::portError(1, QStringLiteral("/dev/com1"), f.device->openErrorKind,
                                         f.device->openError));
    // The comparison above builds its expected text with the same wording function, so this check
    // makes sure on its own that the device's text is in the box.
    QVERIFY(f.messages.shown[0].contains(f.device->openError));
    QVERIFY(!f.window.scheduler.portOpen());
    QCOMPARE(f.window.ui.portList->currentText(), QStringLiteral("Com1"));
    QCOMPARE(f.tick(), QByteArray());
    QCOMPARE(f.window.ui.linkStatus->text(), kPortMissingText);
    // The index is set first because openChosenPort() acts on the current entry of the list.
    f.window.ui.portList->setCurrentIndex(1);
    f.window.openChosenPort();
    QVERIFY(f.window.scheduler.portOpen());
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestPanelWindow::rechoosingOpenPortReopens() {
    WindowFixture f;
    f.window.start();
    // Nothing is awaited yet, so these characters just sit in the line's buffer until the
    // reopening drops them.
    f.device->feed("stale bytes");
    f.window.openChosenPort(); // the same entry again
    QCOMPARE(f.device->opened.size(), 2);
    QCOMPARE(f.window.line.bufferedCharacters(), 0);
    QVERIFY(f.device->outputDiscards > 0);
    QVERIFY(f.window.scheduler.portOpen());
}

void TestPanelWindow::comTenOpensPortTen() {
    WindowFixture f;
    f.window.start();
    // The list index is one less than the port number: index 9 gives Com10, which must not be cut
    // down to Com1.
    f.window.ui.portList->setCurrentIndex(9);
    f.window.openChosenPort();
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/com10"));
    QCOMPARE(f.window.ui.portList->toolTip(), onDefaultLine(QStringLiteral("Com10: /dev/com10")));
}

void TestPanelWindow::choiceDuringWaitDiscardsReceived() {
    WindowFixture f;
    f.window.start();
    f.tick();                           // DT poll, 29 characters awaited
    // 16 characters of 29: the whole reply is 6 of header, 20 of data, 2 of block check and the
    // carriage return. Left in the buffer, they would run into the reply that follows.
    f.device->feed("%01$RD0100020003"); // part of the reply
    f.window.ui.portList->setCurrentIndex(1);
    f.window.openChosenPort();
    QCOMPARE(f.window.line.bufferedCharacters(), 0);
    QVERIFY(f.window.scheduler.awaitingReply()); // the wait goes on
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    // The fifth word, 0500, is sent low byte first and so is 0x0005. It lands in the last box only
    // if the earlier fragment is gone.
    QCOMPARE(f.window.ui.registerBoxes[4]->text(), QStringLiteral("5"));
}

void TestPanelWindow::pollRepliesReachTheDisplay() {
    WindowFixture f;
    f.window.start();
    f.tick();
    // Four hex digits a register, low byte first, shown as signed 16-bit: 6400 is 0x0064 or 100,
    // 3412 is 0x1234 or 4660, 0080 is 0x8000 or -32768, and FF7F is 0x7FFF or 32767.
    f.answer(QStringLiteral("%01$RD64003412FFFF0080FF7F"));
    const QStringList dt = {"100", "4660", "-1", "-32768", "32767"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(f.window.ui.registerBoxes[i]->text(), dt[i]);
    }
    QCOMPARE(f.window.ui.replyDataBox->text(), QStringLiteral("64003412FFFF0080FF7F"));
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkOkText);
    QCOMPARE(f.window.ui.activityLamp->color(), panel::PanelWindow::kLampOn);
    f.tick();
    QCOMPARE(f.window.ui.activityLamp->color(), panel::PanelWindow::kLampOff);
    // This poll returns one character a contact, not hex: 10100001 lights lamps 0, 2 and 7.
    f.answer(QStringLiteral("%01$RC10100001"));
    for (int i = 0; i < 8; ++i) {
        const bool on = i == 0 || i == 2 || i == 7;
        QCOMPARE(f.window.ui.relayLamps[i]->color(),
                 on ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff);
    }
    f.tick();
    // Here the contacts come as a word in hex, low byte first: 0180 is 0x8001, so bits 0 and 15
    // are on.
    f.answer(QStringLiteral("%01$RC0180"));
    QCOMPARE(f.window.ui.replyDataBox->text(), QStringLiteral("1000000000000001"));
    QCOMPARE(f.window.ui.inputLamps[0]->color(), panel::PanelWindow::kLampOn);
    QCOMPARE(f.window.ui.inputLamps[1]->color(), panel::PanelWindow::kLampOff);
    QCOMPARE(f.window.ui.inputLamps[15]->color(), panel::PanelWindow::kLampOn);
    f.tick();
    // 0001 is 0x0100, so only bit 8 is on; reading the bytes in the wrong order would light lamp 0
    // instead.
    f.answer(QStringLiteral("%01$RC0001"));
    QCOMPARE(f.window.ui.outputLamps[8]->color(), panel::PanelWindow::kLampOn);
    QCOMPARE(f.window.ui.outputLamps[0]->color(), panel::PanelWindow::kLampOff);
    f.tick();
    f.answer(QStringLiteral("%01$RT0523058100000000"));
    QCOMPARE(f.window.ui.modeLamps[0]->color(), panel::PanelWindow::kModeLit);
    QVERIFY(f.window.ui.modeLamps[1]->color() != panel::PanelWindow::kModeLit);
    QCOMPARE(f.window.ui.replyDataBox->text(), QStringLiteral("1"));
    // Five replies complete the round of polls, and the step is back at the DT poll.
    QCOMPARE(f.window.scheduler.pollStep(), 0);
    // A second full round is needed to reach the mode poll again. Its reply differs in one digit,
    // 82 for 81, and must light lamp 1 and put out lamp 0.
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
    QCOMPARE(f.window.ui.modeLamps[1]->color(), panel::PanelWindow::kModeLit);
    QVERIFY(f.window.ui.modeLamps[0]->color() != panel::PanelWindow::kModeLit);
}

void TestPanelWindow::operatorRepliesReachValueBoxAndContactLamp() {
    WindowFixture f;
    f.window.start();
    f.window.ui.registerAddress->setText(QStringLiteral("10"));
    f.window.readRegister();
    // The operator's read goes out on the next tick in place of the DT poll. One register is asked
    // for by giving 00010 as both first and last.
    QCOMPARE(f.tick(), protocol::toWire(protocol::frame(u"%01#RDD0001000010")));
    // E803 is 0x03E8, or 1000.
    f.answer(QStringLiteral("%01$RDE803"));
    QCOMPARE(f.window.ui.registerValue->text(), QStringLiteral("1000"));
    f.window.ui.contactAddress->setText(QStringLiteral("5"));
    f.window.queryContact();
    QCOMPARE(f.tick(), QByteArray(protocol::toWire(protocol::frame(u"%01#RCP1R0005"))));
    f.answer(QStringLiteral("%01$RC1"));
    QCOMPARE(f.window.ui.contactLamp->color(), panel::PanelWindow::kLampOn);
}

void TestPanelWindow::refusalShowsMessageAndSendsNothing() {
    WindowFixture f;
    f.window.start();
    f.window.ui.contactAddress->clear();
    f.window.setContact();
    QCOMPARE(f.messages.shown,
             QStringList{wording::Wording::refusal(commands::RefusalKind::NoAddress)});
    // QWidget::focusWidget() gives the child that last took focus within the window, so this holds
    // even when the window is not active.
    QCOMPARE(f.window.focusWidget(), f.window.ui.contactAddress);
    QVERIFY(!f.window.scheduler.requestPending());
    f.window.ui.registerAddress->clear();
    f.window.writeRegister();
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.window.focusWidget(), f.window.ui.registerAddress);
    f.window.ui.registerAddress->setText(QStringLiteral("0"));
    // One above 32767, the largest signed 16-bit value; decimal and 16 bits are the options set at
    // start.
    f.window.ui.registerValue->setText(QStringLiteral("32768"));
    f.window.writeRegister();
    QCOMPARE(f.messages.shown.last(), wording::Wording::refusal(commands::RefusalKind::OutOfRange));
    QVERIFY(!f.window.scheduler.requestPending());
    // The tick sends the ordinary DT poll, so neither refused command took its place.
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
}

void TestPanelWindow::silentPlcShowsLinkFailed() {
    WindowFixture f;
    f.window.start();
    f.tick();
    // The timeout handler is called directly, which spares the test the one-second wait.
    f.window.scheduler.onReplyTimeout();
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkFailedText);
    f.tick();
    f.answer(QStringLiteral("%01$RD00000000000000000000"));
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkOkText);
}

void TestPanelWindow::portLostShowsMissing() {
    WindowFixture f;
    f.window.start();
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    QVERIFY(!f.window.scheduler.portOpen());
    QCOMPARE(f.window.ui.linkStatus->text(), kPortMissingText);
    QCOMPARE(f.tick(), QByteArray());
    // A port lost while running is told by the link status alone; a box is for a choice that fails
    // to open.
    QVERIFY(f.messages.shown.isEmpty());
    f.window.openChosenPort(); // the operator chooses the port again
    QVERIFY(f.window.scheduler.portOpen());
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestPanelWindow::partialReplyChangesNothing() {
    WindowFixture f;
    f.window.start();
    f.tick();
    QSignalSpy arrived(&f.window.line, &linklayer::Line::charactersArrived);
    f.device->feed("%01$RD01"); // below the awaited count: the line says nothing
    QCOMPARE(arrived.count(), 0);
    QCOMPARE(f.window.line.bufferedCharacters(), 8);
    QVERIFY(f.window.scheduler.awaitingReply());
    // Ticks stop while a reply is awaited, so no new frame goes out over a half-received one.
    QVERIFY(!f.window.scheduler.ticking());
    QCOMPARE(f.window.ui.linkStatus->text(), wording::Wording::window().linkStatusBefore);
    QCOMPARE(f.window.ui.replyDataBox->text(), QString());
}

void TestPanelWindow::timeoutChoiceInSeconds() {
    WindowFixture f;
    f.window.start();
    f.window.ui.timeoutList->setCurrentIndex(9);
    f.window.applyChosenTimeout();
    QCOMPARE(f.window.scheduler.replyTimeoutMs(), 10000);
    f.window.ui.timeoutList->setCurrentIndex(0);
    f.window.applyChosenTimeout();
    QCOMPARE(f.window.scheduler.replyTimeoutMs(), 1000);
    QVERIFY(!f.window.scheduler.awaitingReply());
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file is
// included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPanelWindow)
#include "test_panelwindow.moc"
