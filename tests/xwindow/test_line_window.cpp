// The line set in a real window on an X display, as an operator sets it: the port box's menu
// opened with the right button, the dialog filled in by keys and clicks (xdotool), OK. The new
// station and rate reach fp0sim (the pty's rate, the station of the frames it receives), and the
// next start of the program itself takes them from the settings.
#include "link/qserialdevice.h"
#include "panel/panelwindow.h"
#include "support/simprocess.h"
#include "wording/wording.h"
#include "xwindow/answeredmessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

namespace {

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

void clickAt(QPoint p, int button = 1) {
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click",
                     QString::number(button)}));
    QTest::qWait(80);
}

void clickOn(QWidget* w, int button = 1) {
    clickAt(w->mapToGlobal(w->rect().center()), button);
}

void typeInto(QLineEdit* box, const QString& text) {
    // A loaded machine now and then loses the first keys after the click that focuses a box:
    // typed again, as an operator would.
    for (int attempt = 0; attempt < 3; ++attempt) {
        clickOn(box);
        QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
        QVERIFY(xdotool({"type", "--delay", "15", text}));
        if (QTest::qWaitFor([&] { return box->text() == text; }, 2000)) {
            return;
        }
    }
    QCOMPARE(box->text(), text);
}

// The pty's rate as the terminal driver holds it: whoever sets it last, on any of its fds.
int rateOf(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return -1;
    }
    switch (cfgetospeed(&t)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    default:
        return 0;
    }
}

// The station fields of the frames fp0sim received since its trace was cleared.
QSet<QString> stationsReceived(sim::SimProcess& sim) {
    QSet<QString> stations;
    for (const sim::TraceRecord& e : sim.trace()) {
        if (e.rx) {
            stations << QString::fromLatin1(e.text.mid(1, 2));
        }
    }
    return stations;
}

int repliesSent(sim::SimProcess& sim) {
    int n = 0;
    for (const sim::TraceRecord& e : sim.trace()) {
        n += e.rx ? 0 : 1;
    }
    return n;
}

} // namespace

class TestLineWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lineSetInTheWindowReachesThePlcAndIsKept();
};

void TestLineWindow::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
}

void TestLineWindow::lineSetInTheWindowReachesThePlcAndIsKept() {
    // A PLC at station 7 on a 19200 baud line; the window starts on the defaults, 01 at 9600.
    sim::SimProcess sim({QStringLiteral("--station"), QStringLiteral("7"), QStringLiteral("--baud"),
                         QStringLiteral("19200")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    // An fd of the test's own on the pty, opened before the window's port takes it for itself,
    // to read the rate the window sets.
    const int tty = ::open(QFile::encodeName(sim.slavePath()).constData(),
                           O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(tty >= 0);
    const auto closeTty = qScopeGuard([tty] { ::close(tty); });
    QTemporaryDir config;
    panel::Settings settings(config.filePath(QStringLiteral("fp0panel/fp0panel.conf")));
    AnsweredMessages messages;
    auto window = std::make_unique<panel::PanelWindow>(
        std::make_unique<linklayer::QSerialDevice>(),
        [&sim](int n) { return n == 1 ? sim.linkPath() : QString(); }, messages);
    window->setSettings(&settings);
    window->start();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(window->ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Failed), 4000);
    QCOMPARE(rateOf(tty), 9600);

    // The port box's own menu, with the right button; its entry, with the left. The menu runs a
    // loop of its own from inside the right click: a timer picks the entry once it is up.
    QList<QAction*> menuActions;
    QTimer picker;
    picker.setInterval(50);
    connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            return;
        }
        picker.stop();
        menuActions = menu->actions();
        const QPoint p =
            menu->mapToGlobal(menu->actionGeometry(window->lineSettingsAction).center());
        xdotool(
            {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    });
    picker.start();
    clickOn(window->ui.portList, 3);
    QTRY_VERIFY(!picker.isActive());
    QCOMPARE(menuActions, (QList<QAction*>{window->lineSettingsAction, window->findPlcAction}));
    panel::LineSettingsDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window->findChild<panel::LineSettingsDialog*>()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* station = dialog->findChild<QLineEdit*>(QStringLiteral("stationBox"));
    auto* rate = dialog->findChild<QComboBox*>(QStringLiteral("rateList"));
    QVERIFY(station && rate);
    typeInto(station, QStringLiteral("7"));
    typeInto(rate->lineEdit(), QStringLiteral("19200"));
    QTest::qWait(100);
    const QString shot = QDir::current().filePath(QStringLiteral("line_settings_dialog.png"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    qInfo("screenshot: %s", qPrintable(shot));
    sim.clearTrace();
    clickOn(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));

    QTRY_COMPARE_WITH_TIMEOUT(window->ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 4000);
    QCOMPARE(rateOf(tty), 19200);
    sim.clearTrace();
    QTRY_VERIFY(sim.rxCount() >= 10); // the window's own loop sends them
    QCOMPARE(stationsReceived(sim), QSet<QString>{QStringLiteral("07")});
    QVERIFY(repliesSent(sim) > 0);
    QCOMPARE(
        window->ui.linkStatus->toolTip(),
        wording::Wording::lineInUse(QStringLiteral("Com1"), 19200, 7, lineoptions::kDefaultGapMs));
    QCOMPARE(messages.shown, QStringList{});
    window.reset(); // the port closed, as the program ends

    // The next start of the program, with the settings the window kept and no option: station 7
    // at 19200 again. The pty is set back to 9600 first, so that only the program can set it.
    termios t{};
    QCOMPARE(tcgetattr(tty, &t), 0);
    cfsetospeed(&t, B9600);
    cfsetispeed(&t, B9600);
    QCOMPARE(tcsetattr(tty, TCSANOW, &t), 0);
    QCOMPARE(rateOf(tty), 9600);
    sim.clearTrace();
    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("FP0PANEL_COM1"), sim.linkPath());
    panel.setProcessEnvironment(env);
    const QString log = config.filePath(QStringLiteral("traffic.log"));
    panel.start(qEnvironmentVariable("FP0PANEL"), {QStringLiteral("--log"), log});
    QVERIFY(panel.waitForStarted());
    const auto stop = qScopeGuard([&panel] {
        panel.terminate();
        if (!panel.waitForFinished(3000)) {
            panel.kill();
            panel.waitForFinished(3000);
        }
    });
    if (!sim.waitForRx(10)) {
        QFile traffic(log);
        QVERIFY(traffic.open(QIODevice::ReadOnly));
        QFAIL(qPrintable(panel.readAllStandardError() + traffic.readAll()));
    }
    QCOMPARE(stationsReceived(sim), QSet<QString>{QStringLiteral("07")});
    QVERIFY(repliesSent(sim) > 0);
    QCOMPARE(rateOf(tty), 19200);
}

QTEST_MAIN(TestLineWindow)
#include "test_line_window.moc"
