// The real window on an X display when its Com1 is missing at start: the box an operator meets
// names Com1 and says in the window's language what happened, and once the device appears the
// window takes it up with no click.
#include "app/windowfixture.h"
#include "link/qserialdevice.h"
#include "panel/panelwindow.h"
#include "support/simprocess.h"
#include "xwindow/answeredmessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestPortWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingPortBoxThenTakenUp();
};

void TestPortWindow::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
}

void TestPortWindow::missingPortBoxThenTakenUp() {
    QTemporaryDir dir;
    const QString com1 = dir.filePath(QStringLiteral("com1"));
    AnsweredMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::QSerialDevice>(),
        [&](int n) { return n == 1 ? com1 : QString(); }, messages);
    window.start(); // the box is up and answered in here
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(messages.shown.size(), 1);
    const QString box = messages.shown[0];
    qInfo("the box: %s", qPrintable(box));
    QCOMPARE(window.line.errorKind(), linklayer::ErrorKind::NoSuchDevice);
    QCOMPARE(box, wording::Wording::portError(1, com1, linklayer::ErrorKind::NoSuchDevice,
                                              window.line.errorText()));
    QTRY_COMPARE(window.ui.linkStatus->text(),
                 wording::Wording::linkStatus(exchange::LinkStatus::PortMissing));

    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.command(QStringLiteral("set DT1 2024"));
    QElapsedTimer sinceAppeared;
    QVERIFY(QFile::link(sim.linkPath(), com1));
    sinceAppeared.start();
    // About a second (the next try, then one reply); the bound leaves room for the sanitizer
    // round, where the first reply alone may take two.
    QTRY_COMPARE_WITH_TIMEOUT(window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 6000);
    qInfo("the window showed the link working %lld ms after the device appeared",
          sinceAppeared.elapsed());
    QTRY_COMPARE_WITH_TIMEOUT(window.ui.registerBoxes[1]->text(), QStringLiteral("2024"), 3000);
    QCOMPARE(messages.shown.size(), 1);
}

QTEST_MAIN(TestPortWindow)
#include "test_port_window.moc"
