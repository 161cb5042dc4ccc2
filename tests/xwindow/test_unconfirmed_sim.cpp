// Values the line no longer confirms, in a real window: fp0sim falls silent on its pty, or its
// TCP connection closes. The lamps and boxes keep their last values, drawn unconfirmed (the lamps
// hatched and never in the lit colour, the boxes' text grey), and come back live with the polls'
// next replies. The record's empty cells of such a cycle are checked in test_history_sim.
#include "app/windowfixture.h"
#include "e2e/simwindow.h"
#include "link/portdevice.h"
#include "panel/ui/displaybox.h"
#include "panel/ui/lamp.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>

#include <csignal>
#include <memory>

namespace {

using panel::PanelWindow;

// Every lamp and box the fixed polls fill.
QList<panel::ui::Lamp*> polledLamps(PanelWindow& w) {
    QList<panel::ui::Lamp*> lamps(std::begin(w.ui.inputLamps), std::end(w.ui.inputLamps));
    lamps.append(QList<panel::ui::Lamp*>(std::begin(w.ui.outputLamps), std::end(w.ui.outputLamps)));
    lamps.append(QList<panel::ui::Lamp*>(std::begin(w.ui.relayLamps), std::end(w.ui.relayLamps)));
    lamps.append(QList<panel::ui::Lamp*>(std::begin(w.ui.modeLamps), std::end(w.ui.modeLamps)));
    return lamps;
}
QList<QLineEdit*> polledBoxes(PanelWindow& w) {
    QList<QLineEdit*> boxes(std::begin(w.ui.registerBoxes), std::end(w.ui.registerBoxes));
    boxes << w.ui.replyDataBox;
    return boxes;
}

// How many of all lamps and boxes show unconfirmed values.
int unconfirmedCount(PanelWindow& w) {
    int n = 0;
    for (const panel::ui::Lamp* l : polledLamps(w)) {
        n += l->unconfirmed() ? 1 : 0;
    }
    for (const QLineEdit* b : polledBoxes(w)) {
        n += panel::ui::showsUnconfirmed(b) ? 1 : 0;
    }
    return n;
}
int polledCount(PanelWindow& w) {
    return int(polledLamps(w).size() + polledBoxes(w).size());
}

// Pixels of the widget as drawn that are (nearly) the colour given.
int pixelsNear(QWidget* widget, const QColor& colour) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                             std::abs(c.blue() - colour.blue()) <
                         24
                     ? 1
                     : 0;
        }
    }
    return n;
}

// The window after the PLC's values have been shown live: X0 and XF lit, DT0 100.
void expectLive(PanelWindow& w) {
    QTRY_COMPARE_WITH_TIMEOUT(unconfirmedCount(w), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.ui.inputLamps[15]->color(), PanelWindow::kLampOn, 3000);
    QCOMPARE(w.ui.registerBoxes[0]->text(), QStringLiteral("100"));
    QVERIFY(pixelsNear(w.ui.inputLamps[15], PanelWindow::kLampOn) > 0);
    QVERIFY(w.ui.registerBoxes[0]->palette().color(QPalette::Text) != panel::ui::kUnconfirmedText);
}

// The same values kept, every one drawn unconfirmed.
void expectUnconfirmed(PanelWindow& w) {
    QTRY_COMPARE_WITH_TIMEOUT(unconfirmedCount(w), polledCount(w), 5000);
    QCOMPARE(w.ui.inputLamps[15]->color(), PanelWindow::kLampOn);
    QCOMPARE(w.ui.inputLamps[1]->color(), PanelWindow::kLampOff);
    QCOMPARE(w.ui.registerBoxes[0]->text(), QStringLiteral("100"));
    QCOMPARE(w.ui.registerBoxes[0]->palette().color(QPalette::Text), panel::ui::kUnconfirmedText);
    // A lit lamp whose value is old shows no pixel of the lit colour, but its faded colour,
    // which an unlit one does not.
    panel::ui::Lamp* lit = w.ui.inputLamps[15];
    const QColor faded =
        panel::ui::Lamp::fadedColor(PanelWindow::kLampOn, lit->palette().color(QPalette::Window));
    QCOMPARE(pixelsNear(lit, PanelWindow::kLampOn), 0);
    QVERIFY(pixelsNear(lit, faded) > 0);
    QCOMPARE(pixelsNear(w.ui.inputLamps[1], faded), 0);
    QCOMPARE(pixelsNear(w.ui.modeLamps[0], PanelWindow::kModeLit), 0);
}

void show(PanelWindow& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestUnconfirmedSim : public QObject {
    Q_OBJECT
private slots:
    void init();
    void silentPlc();
    void closedTcpPeer();
};

void TestUnconfirmedSim::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
}

void TestUnconfirmedSim::silentPlc() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set WX0 0x8001"));
    s.must(QStringLiteral("set DT0 100"));
    s.window.start();
    show(s.window);
    expectLive(s.window);

    // Three frames unheard: three reply timeouts of a second each.
    QVERIFY(s.sim.armFault({sim::Fault::Silence, 0, 3}));
    expectUnconfirmed(s.window);
    QCOMPARE(s.window.ui.linkStatus->text(),
             PanelWindow::linkStatusText(exchange::LinkStatus::Failed));
    QVERIFY(s.window.scheduler.portOpen());

    QTRY_COMPARE_WITH_TIMEOUT(s.sim.armedFault(), QStringLiteral("none"), 8000);
    expectLive(s.window);
    QCOMPARE(s.window.ui.linkStatus->text(), PanelWindow::linkStatusText(exchange::LinkStatus::Ok));
    QCOMPARE(s.messages.shown, QStringList{});
}

void TestUnconfirmedSim::closedTcpPeer() {
    const QString where = QStringLiteral("127.0.0.1:%1").arg(freePort());
    const auto startSim = [&] {
        auto sim = std::make_unique<sim::SimProcess>(sim::SimProcess::Launch::onTcp(where));
        if (sim->isRunning()) {
            sim->command(QStringLiteral("set WX0 0x8001"));
            sim->command(QStringLiteral("set DT0 100"));
        }
        return sim;
    };
    auto sim = startSim();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    RecordingMessages messages;
    PanelWindow window(
        std::make_unique<linklayer::PortDevice>(), [](int) { return QString(); }, messages);
    panel::Choices c;
    c.port = QStringLiteral("tcp://") + where;
    window.setChoices(c, true);
    window.start();
    show(window);
    expectLive(window);

    sim->stop();
    sim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(window.ui.linkStatus->text(),
                              PanelWindow::linkStatusText(exchange::LinkStatus::ConnectionClosed),
                              3000);
    QVERIFY(window.ui.linkStatus->text() !=
            PanelWindow::linkStatusText(exchange::LinkStatus::PortMissing));
    expectUnconfirmed(window);
    // The tries to connect again, refused while nothing listens, leave the status as it is.
    QTest::qWait(1500);
    QCOMPARE(window.ui.linkStatus->text(),
             PanelWindow::linkStatusText(exchange::LinkStatus::ConnectionClosed));

    sim = startSim();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    expectLive(window);
    QCOMPARE(window.ui.linkStatus->text(), PanelWindow::linkStatusText(exchange::LinkStatus::Ok));
    QCOMPARE(messages.shown, QStringList{});
}

QTEST_MAIN(TestUnconfirmedSim)
#include "test_unconfirmed_sim.moc"
