// The window as an operator meets it: shown on a real X display against fp0sim, checked on the
// screen's pixels and driven by real mouse clicks and key strokes (xdotool).
#include "e2e/simwindow.h"
#include "xwindow/answeredmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace {

using Window = SimWindowT<AnsweredMessages>;

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

void clickOn(QWidget* w) {
    const QPoint p = w->mapToGlobal(w->rect().center());
    QVERIFY(xdotool(
        {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"}));
    QTest::qWait(80);
}

void typeInto(QLineEdit* box, const QString& text) {
    // A window slowed down by the sanitizers beside other tests now and then loses the first keys
    // typed right after the click that focuses it: the typing is tried again, as an operator
    // would, and only the text that then stands in the box counts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        clickOn(box);
        QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
        if (!text.isEmpty()) {
            QVERIFY(xdotool({"type", "--delay", "15", text}));
        }
        if (QTest::qWaitFor([&] { return box->text() == text; }, 2000)) {
            return;
        }
        qInfo("typed '%s', the box holds '%s': typing again", qPrintable(text),
              qPrintable(box->text()));
    }
    QCOMPARE(box->text(), text);
}

// Centre of a control given in twips inside the client area (15 twips a pixel).
QPoint twipsCentre(QWidget* window, int left, int top, int size) {
    return window->mapToGlobal(QPoint((left * 2 + size) / 30, (top * 2 + size) / 30));
}

void showWindow(Window& w) {
    QVERIFY2(w.sim.isRunning(), qPrintable(w.sim.errorString()));
    w.window.start();
    w.window.show();
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
}

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lampsOnScreen();
    void clicksReachThePlc();
    void refusedEntriesSendNothing();
    void refusedCommandShowsItsCode();
    void clickWithoutPortIsNeverSent();
};

void TestRealWindow::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
}

void TestRealWindow::lampsOnScreen() {
    Window w;
    w.must(QStringLiteral("set WX0 0x8005")); // X0, X2, XF
    w.must(QStringLiteral("set WY0 0x0102")); // Y1, Y8
    w.must(QStringLiteral("set WR0 0x0081")); // R0, R7
    showWindow(w);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.inputLamps[15]->color(), panel::PanelWindow::kLampOn,
                              3000);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.outputLamps[8]->color(), panel::PanelWindow::kLampOn,
                              3000);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.relayLamps[7]->color(), panel::PanelWindow::kLampOn,
                              3000);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.modeLamps[0]->color(), panel::PanelWindow::kModeLit,
                              3000);
    QTest::qWait(100);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString shot = QDir::current().filePath(QStringLiteral("real_window.png"));
    screen.save(shot);
    qInfo("screenshot: %s", qPrintable(shot));
    auto pixel = [&](QPoint p) { return QColor(screen.pixel(p)); };

    // The lamp rows stand where the layout puts them: frames at left 120, tops 480, 1320, 2160.
    const QList<int> xOn = {0, 2, 15};
    for (int i = 0; i < 16; ++i) {
        const QColor want =
            xOn.contains(i) ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff;
        QCOMPARE(pixel(twipsCentre(&w.window, 120 + 210 + 442 * i, 480 + 240, 105)), want);
        const QColor wantY =
            (i == 1 || i == 8) ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff;
        QCOMPARE(pixel(twipsCentre(&w.window, 120 + 285 + 437 * i, 1320 + 240, 105)), wantY);
    }
    const int rLeft[8] = {1605, 2040, 2475, 2910, 3360, 3795, 4230, 4665};
    for (int i = 0; i < 8; ++i) {
        const QColor want =
            (i == 0 || i == 7) ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff;
        QCOMPARE(pixel(twipsCentre(&w.window, 120 + rLeft[i], 2160 + 240, 105)), want);
    }
    // RUN lamp lit red, PROG lamp in the window's background colour.
    QCOMPARE(pixel(twipsCentre(&w.window, 480, 150, 200)), panel::PanelWindow::kModeLit);
    QCOMPARE(pixel(twipsCentre(&w.window, 1320, 150, 200)),
             w.window.palette().color(QPalette::Base));
}

void TestRealWindow::clicksReachThePlc() {
    Window w;
    showWindow(w);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 3000);

    clickOn(w.window.ui.contactYOption); // Y
    QVERIFY(w.window.ui.contactYOption->isChecked());
    typeInto(w.window.ui.contactAddress, QStringLiteral("3"));
    clickOn(w.window.ui.setButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.must(QStringLiteral("get Y3")), QStringLiteral("1"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.outputLamps[3]->color(), panel::PanelWindow::kLampOn,
                              3000);

    clickOn(w.window.ui.queryButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.contactLamp->color(), panel::PanelWindow::kLampOn, 3000);

    clickOn(w.window.ui.hexOption);    // hexadecimal
    clickOn(w.window.ui.bits32Option); // 32 bits
    typeInto(w.window.ui.registerAddress, QStringLiteral("2"));
    typeInto(w.window.ui.registerValue, QStringLiteral("1e240"));
    clickOn(w.window.ui.registerButtons[1]);
    QTRY_COMPARE_WITH_TIMEOUT(w.must(QStringLiteral("get DDT2")), QStringLiteral("123456"), 3000);
    typeInto(w.window.ui.registerValue, QString());
    clickOn(w.window.ui.registerButtons[0]);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.registerValue->text(), QStringLiteral("1E240"), 3000);

    clickOn(w.window.ui.progButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.must(QStringLiteral("mode")), QStringLiteral("prog"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.modeLamps[1]->color(), panel::PanelWindow::kModeLit,
                              3000);

    const QStringList frames = w.received();
    for (const char* sent : {"%01#WCSY00031", "%01#RCP1Y0003", "%01#WDD000020000340E20100",
                             "%01#RDD0000200003", "%01#RMP"}) {
        QCOMPARE(frames.count(QString::fromLatin1(sent)), 1);
    }
    QVERIFY(w.messages.shown.isEmpty());
}

void TestRealWindow::refusedEntriesSendNothing() {
    Window w;
    showWindow(w);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 3000);
    w.sim.command(QStringLiteral("trace clear"));

    typeInto(w.window.ui.contactAddress, QString());
    clickOn(w.window.ui.setButton);
    QTRY_COMPARE(w.messages.shown.size(), 1);
    QCOMPARE(w.messages.shown.last(), wording::Wording::refusal(commands::RefusalKind::NoAddress));
    // Without a window manager the window is not re-activated after the box; its focus child is.
    QTRY_COMPARE(w.window.focusWidget(), w.window.ui.contactAddress);

    typeInto(w.window.ui.contactAddress, QStringLiteral("12345"));
    clickOn(w.window.ui.queryButton);
    QTRY_COMPARE(w.messages.shown.size(), 2);
    QCOMPARE(w.messages.shown.last(), wording::Wording::refusal(commands::RefusalKind::NoAddress));

    typeInto(w.window.ui.registerValue, QStringLiteral("32768"));
    clickOn(w.window.ui.registerButtons[1]);
    QTRY_COMPARE(w.messages.shown.size(), 3);
    QCOMPARE(w.messages.shown.last(), wording::Wording::refusal(commands::RefusalKind::OutOfRange));

    QTest::qWait(400); // a few poll cycles' worth
    for (const QString& frame : w.received()) {
        QVERIFY2(!frame.startsWith(u"%01#W") && !frame.startsWith(u"%01#RCP1"), qPrintable(frame));
    }
}

void TestRealWindow::refusedCommandShowsItsCode() {
    Window w;
    showWindow(w);
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 3000);
    // The polls pause once the exchange in flight has ended; the fault is armed, the button
    // clicked, and the command sent by a tick of the test's own, so that no poll takes the fault.
    w.window.scheduler.setTickInterval(3600 * 1000);
    QTRY_VERIFY(w.window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None);
    QCOMPARE(w.must(QStringLiteral("fault error 63")), QString());
    clickOn(w.window.ui.runButton);
    QTRY_VERIFY(w.window.scheduler.requestPending());
    w.window.scheduler.setTickInterval(10);
    w.window.scheduler.onSendTick();
    QTRY_COMPARE_WITH_TIMEOUT(w.messages.shown.size(), 1, 3000);
    QCOMPARE(w.messages.shown[0], wording::Wording::failure(exchange::Failure::Refused,
                                                            wording::Wording::window().runButton,
                                                            QStringLiteral("Com1"), 63, 1));
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 3000);
}

void TestRealWindow::clickWithoutPortIsNeverSent() {
    Window w;
    showWindow(w);
    // Com2 has no device behind it: its box, then a click on the RUN button is refused with
    // another.
    w.window.ui.portList->setCurrentIndex(1);
    w.window.openChosenPort();
    QTRY_COMPARE(w.messages.shown.size(), 1);
    QTRY_COMPARE(w.window.ui.linkStatus->text(),
                 panel::PanelWindow::linkStatusText(exchange::LinkStatus::PortMissing));
    w.sim.command(QStringLiteral("trace clear"));
    clickOn(w.window.ui.runButton);
    QTRY_COMPARE(w.messages.shown.size(), 2);
    QCOMPARE(w.messages.shown[1],
             wording::Wording::portNotOpen(QStringLiteral("Com2"),
                                           wording::Wording::window().runButton));
    // Com1 again: the polls go out, the click never does.
    w.window.ui.portList->setCurrentIndex(0);
    w.window.openChosenPort();
    QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                              panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok), 3000);
    QTest::qWait(500);
    QVERIFY(!w.received().isEmpty());
    QVERIFY(!w.received().contains(QStringLiteral("%01#RMR")));
    QCOMPARE(w.messages.shown.size(), 2);
}

QTEST_MAIN(TestRealWindow)
#include "test_real_window.moc"
