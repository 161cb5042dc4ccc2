// What the PLC says of itself, in a real window on the X display against fp0sim: the PLC info
// view (its identity, an error flag and its code, a refusal and a silence said in the view, never
// in a box), the note beside the link status while the PLC reports an error, and Find PLC of the
// port box on a PLC at another rate and station, accepted into the settings, or cancelled.
#include "e2e/simwindow.h"
#include "exchange/finder.h"
#include "panel/plcinfowindow.h"
#include "panel/settings.h"
#include "wording/plcinfotexts.h"
#include "wording/wording.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using wording::PlcInfoTexts;

namespace {

// The boxes, and the question of Find PLC answered as the test says.
struct AskedMessages : RecordingMessages {
    QStringList asked;
    bool answer = true;
    bool question(QWidget*, const QString& text) override {
        asked << text;
        return answer;
    }
};

bool onX() {
    return QGuiApplication::platformName() == u"xcb";
}

template <typename S> void startShown(S& s) {
    s.window.show();
    s.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
}

QString valueOf(panel::PanelWindow& w, const char* name) {
    return w.plcInfo()->value(name)->text();
}

QProgressDialog* findProgress(panel::PanelWindow& w) {
    return w.findChild<QProgressDialog*>(QStringLiteral("findPlcProgress"));
}

} // namespace

class TestPlcInfoWindow : public QObject {
    Q_OBJECT
private slots:
    void infoShowsIdentityAndError();
    void infoSaysRefusalAndSilence();
    void errorNoteFollowsTheModePoll();
    void findPlcAtAnotherRateAndStation();
    void findPlcCancelled();
};

void TestPlcInfoWindow::infoShowsIdentityAndError() {
    if (!onX()) {
        QSKIP("needs an X display (./test runs one)");
    }
    SimWindow s({QStringLiteral("--model"), QStringLiteral("C32")});
    startShown(s);
    // In the window's context menu, with Ctrl+I.
    QVERIFY(s.window.actions().contains(s.window.plcInfoAction));
    QCOMPARE(s.window.plcInfoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    s.window.plcInfoAction->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.plcInfo()));
    QCOMPARE(s.window.plcInfo()->objectName(), QStringLiteral("plcInfoWindow"));

    QTRY_COMPARE_WITH_TIMEOUT(valueOf(s.window, "modelValue"), QStringLiteral("FP0 C32"), 5000);
    QCOMPARE(valueOf(s.window, "modelCodeValue"), QStringLiteral("41"));
    QCOMPARE(valueOf(s.window, "versionValue"), QStringLiteral("2.3"));
    QCOMPARE(valueOf(s.window, "capacityValue"), PlcInfoTexts::capacity(5));
    QCOMPARE(valueOf(s.window, "errorsValue"), PlcInfoTexts::errors(0));
    QCOMPARE(valueOf(s.window, "selfDiagnosticValue"), PlcInfoTexts::selfDiagnostic(0));
    QTRY_VERIFY_WITH_TIMEOUT(valueOf(s.window, "scanTimeValue").contains(u"ms"), 5000);

    // Read again while open: the error and its code come without a click.
    s.must(QStringLiteral("diag 45"));
    QTRY_COMPARE_WITH_TIMEOUT(valueOf(s.window, "errorsValue"),
                              PlcInfoTexts::errors(int(protocol::ErrorFlag::SelfDiagnostic)), 4000);
    QCOMPARE(valueOf(s.window, "selfDiagnosticValue"), QStringLiteral("45"));
    QVERIFY(
        s.window.plcInfo()->value("readState")->text().startsWith(PlcInfoTexts::readAt(QString())));
    // Its reads went to the PLC's status and scan time, and nothing reached the register box.
    QVERIFY(s.received().contains(QStringLiteral("%01#RT")));
    QVERIFY(s.window.ui.registerValue->text().isEmpty());
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));

    // Closed, it reads no more.
    s.window.plcInfo()->close();
    QTest::qWait(300);
    s.sim.clearTrace();
    QTest::qWait(2500);
    for (const QString& frame : s.received()) {
        QVERIFY2(!frame.startsWith(u"%01#RDD09022"), qPrintable(frame));
    }
}

void TestPlcInfoWindow::infoSaysRefusalAndSilence() {
    if (!onX()) {
        QSKIP("needs an X display (./test runs one)");
    }
    SimWindow s;
    startShown(s);
    s.window.showPlcInfo();
    QLabel* state = s.window.plcInfo()->value("readState");
    QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(PlcInfoTexts::readAt(QString())), 5000);

    // The scan time refused: the status still stands, and the view says the PLC gives none.
    QVERIFY(s.sim.armFault({sim::Fault::Error, 61, 1000, QStringLiteral("RDD09022")}));
    QTRY_COMPARE_WITH_TIMEOUT(valueOf(s.window, "scanTimeValue"), PlcInfoTexts::scanTimeNotRead(),
                              4000);
    QVERIFY(state->text().startsWith(PlcInfoTexts::readAt(QString())));

    // The status refused (the mode poll's too): the code in the state line.
    QVERIFY(s.sim.armFault({sim::Fault::Error, 60, 1000, QStringLiteral("RT")}));
    QTRY_COMPARE_WITH_TIMEOUT(state->text(),
                              PlcInfoTexts::failure(exchange::Failure::Refused, 60, 1), 4000);

    // No reply at all.
    QVERIFY(s.sim.armFault({sim::Fault::Silence, 0, 1000}));
    QTRY_COMPARE_WITH_TIMEOUT(state->text(),
                              PlcInfoTexts::failure(exchange::Failure::NoReply, 0, 1), 8000);
    // Every second's read failed, and not one box said so.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
}

void TestPlcInfoWindow::errorNoteFollowsTheModePoll() {
    if (!onX()) {
        QSKIP("needs an X display (./test runs one)");
    }
    SimWindow s;
    startShown(s);
    QLabel* note = s.window.errorNote();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 5000);
    QVERIFY(!note->isVisible());

    s.must(QStringLiteral("diag 45"));
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 3000);
    QCOMPARE(note->text(), PlcInfoTexts::errorNote());
    QCOMPARE(note->toolTip(),
             PlcInfoTexts::errorNoteDetail(int(protocol::ErrorFlag::SelfDiagnostic), 45));
    // Beside the link status, clear of it and of the activity lamp, inside the window.
    const QRect at = note->geometry();
    QVERIFY(at.left() > s.window.ui.linkStatus->geometry().right());
    QVERIFY(!at.intersects(s.window.ui.activityLamp->geometry()));
    QVERIFY(note->parentWidget()->rect().contains(at));
    // Nothing was opened for it.
    QVERIFY(!s.window.plcInfo()->isVisible());
    QVERIFY(s.messages.shown.isEmpty());

    s.must(QStringLiteral("diag 0"));
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 3000);
}

void TestPlcInfoWindow::findPlcAtAnotherRateAndStation() {
    if (!onX()) {
        QSKIP("needs an X display (./test runs one)");
    }
    QTemporaryDir dir;
    panel::Settings settings(dir.filePath(QStringLiteral("fp0panel.conf")));
    SimWindowT<AskedMessages> s({QStringLiteral("--baud"), QStringLiteral("38400"),
                                 QStringLiteral("--station"), QStringLiteral("5"),
                                 QStringLiteral("--model"), QStringLiteral("C32")});
    s.window.setSettings(&settings);
    startShown(s);
    // In the port box's menu.
    QVERIFY(s.window.ui.portList->actions().contains(s.window.findPlcAction));

    // While it searches the window's own cycle has let the port go.
    QStringList tried;
    bool portHeld = false;
    QMetaObject::invokeMethod(
        &s.window, [&] { s.window.findPlcAction->trigger(); }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(findProgress(s.window) != nullptr, 3000);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QProgressDialog* p = findProgress(s.window)) {
            if (!tried.contains(p->labelText())) {
                tried << p->labelText();
            }
            const auto* finder = s.window.findChild<exchange::Finder*>();
            if (finder && finder->running()) {
                portHeld = portHeld || s.window.line.isOpen() || s.window.portKeeper.retrying();
            }
        }
    });
    watch.start(5);
    QTRY_COMPARE_WITH_TIMEOUT(s.messages.asked.size(), 1, 20000);
    watch.stop();
    QVERIFY(!portHeld);
    QVERIFY2(tried.contains(PlcInfoTexts::findTrying(9600, 0)), qPrintable(tried.join(u'\n')));
    QCOMPARE(s.messages.asked.front(), PlcInfoTexts::findFound(5, 38400, 0x41));

    // Accepted: the line and the settings take it, and the window talks to the PLC there.
    QCOMPARE(s.window.lineChoice().station, 5);
    QCOMPARE(s.window.lineChoice().baud, 38400);
    QStringList problems;
    const panel::Choices kept = settings.load(problems);
    QCOMPARE(kept.station, 5);
    QCOMPARE(kept.baud, 38400);
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 5000);
    s.sim.clearTrace();
    QTRY_VERIFY_WITH_TIMEOUT(s.received().size() >= 3, 5000);
    QVERIFY(s.received().last().startsWith(u"%05#"));
    QVERIFY(findProgress(s.window) == nullptr);
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
}

void TestPlcInfoWindow::findPlcCancelled() {
    if (!onX()) {
        QSKIP("needs an X display (./test runs one)");
    }
    QTemporaryDir dir;
    panel::Settings settings(dir.filePath(QStringLiteral("fp0panel.conf")));
    // At the last rate tried: the search would find it in a few seconds if it went on.
    SimWindowT<AskedMessages> s({QStringLiteral("--baud"), QStringLiteral("2400")});
    s.window.setSettings(&settings);
    startShown(s);
    QMetaObject::invokeMethod(
        &s.window, [&] { s.window.findPlc(); }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(findProgress(s.window) != nullptr, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(findProgress(s.window)->isVisible(), 3000);
    QPushButton* cancel = findProgress(s.window)->findChild<QPushButton*>();
    QVERIFY(cancel != nullptr);
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(findProgress(s.window) == nullptr, 3000);
    // The port is the window's again, at the line it had; nothing asked, nothing kept.
    QTRY_VERIFY_WITH_TIMEOUT(s.window.line.isOpen(), 3000);
    QTest::qWait(4000);
    QVERIFY(s.messages.asked.isEmpty());
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
    QCOMPARE(s.window.lineChoice().baud, 9600);
    QStringList problems;
    QCOMPARE(settings.load(problems).baud, 9600);
    for (const QString& frame : s.received()) {
        QVERIFY2(!frame.startsWith(u"%EE#"), qPrintable(frame));
    }
}

QTEST_MAIN(TestPlcInfoWindow)
#include "test_plcinfo_window.moc"
