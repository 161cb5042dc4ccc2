// Commands that the virtual FP0 refuses or leaves unanswered, clicked in this process against
// fp0sim on a real pty: each ends in one box, soon after its reply or its timeout, and the polls
// go on. The times are printed for the record; the checks only bound them loosely.
#include "simwindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

struct TimedMessages : panel::MessageSeam {
    QElapsedTimer clock;
    QStringList shown;
    QList<qint64> atMs;
    TimedMessages() { clock.start(); }
    void information(QWidget*, const QString& text) override {
        shown << text;
        atMs << clock.elapsed();
    }
};

using Window = SimWindowT<TimedMessages>;

// A box that stays open for a while, running the event loop as a modal box does; it notes how
// many replies the window took meanwhile.
struct OpenForAWhile : panel::MessageSeam {
    panel::PanelWindow* window = nullptr;
    QStringList shown;
    int repliesWhileOpen = -1;
    void information(QWidget*, const QString& text) override {
        shown << text;
        int replies = 0;
        const auto counted =
            QObject::connect(&window->scheduler, &exchange::Scheduler::ticked, [&] { ++replies; });
        QEventLoop loop;
        QTimer::singleShot(600, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(counted);
        repliesWhileOpen = replies;
    }
};

struct Case {
    QString fault; // armed just before the command goes out
    std::function<void(panel::PanelWindow&)> click;
    QString box;  // the box it ends in
    bool refused; // an error reply, else no reply at all
};

// The box of a command, named as the messages name it, that the PLC refused with `code`.
QString refusedBox(const QString& command, int code) {
    return wording::Wording::failure(exchange::Failure::Refused, command, QStringLiteral("Com1"),
                                     code, 1);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestRefusalsSim : public QObject {
    Q_OBJECT
private slots:
    void commandFails_data();
    void commandFails();
    void successShowsNoBox();
    void pollsGoOnUnderAnOpenBox();
};

void TestRefusalsSim::commandFails_data() {
    QTest::addColumn<Case>("c");
    const wording::WindowWords words = wording::Wording::window();
    QTest::newRow("RUN refused") << Case{QStringLiteral("error 63"),
                                         [](panel::PanelWindow& w) { w.switchToRun(); },
                                         refusedBox(words.runButton, 63), true};
    QTest::newRow("set of an input refused")
        << Case{QStringLiteral("error 61"),
                [](panel::PanelWindow& w) {
                    w.ui.contactXOption->setChecked(true);
                    w.ui.contactAddress->setText(QStringLiteral("1"));
                    w.setContact();
                },
                refusedBox(words.setButton + QStringLiteral(" X0001"), 61), true};
    QTest::newRow("read refused") << Case{
        QStringLiteral("error 41"),
        [](panel::PanelWindow& w) {
            w.ui.registerAddress->setText(QStringLiteral("200"));
            w.readRegister();
        },
        refusedBox(words.readButton + QStringLiteral(" DT200"), 41), true};
    QTest::newRow("write unanswered")
        << Case{QStringLiteral("silence"),
                [](panel::PanelWindow& w) {
                    w.ui.registerAddress->setText(QStringLiteral("7"));
                    w.ui.registerValue->setText(QStringLiteral("99"));
                    w.writeRegister();
                },
                wording::Wording::failure(exchange::Failure::NoReply,
                                          words.writeButton + QStringLiteral(" DT7"),
                                          QStringLiteral("Com1"), 0, 1),
                false};
}

void TestRefusalsSim::commandFails() {
    QFETCH(Case, c);
    Window s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.window.start();
    if (c.refused) {
        // A loaded machine (the sanitizer round beside other tests) may answer slowly: give the
        // refusal 3 s to come, so that it is not taken for no reply.
        s.window.ui.timeoutList->setCurrentIndex(2);
        s.window.applyChosenTimeout();
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 3000);
    // The polls pause once the exchange in flight has ended; the fault is armed, and the command
    // sent by a tick of the test's own, so that no poll can come between and take the fault.
    s.window.scheduler.setTickInterval(3600 * 1000);
    QTRY_VERIFY_WITH_TIMEOUT(
        s.window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None, 3000);
    QCOMPARE(s.must(QStringLiteral("fault ") + c.fault), QString());
    c.click(s.window);
    s.window.scheduler.setTickInterval(10);
    s.window.scheduler.onSendTick();
    QVERIFY(s.window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::Request);
    const qint64 sentMs = s.messages.clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), 1, 3000);
    QCOMPARE(s.messages.shown[0], c.box);
    const qint64 boxMs = s.messages.atMs[0] - sentMs;
    if (c.refused) {
        // The PLC answers within a few tens of milliseconds; the box follows at once.
        qInfo("refusal: box %lld ms after the command went out", boxMs);
        QVERIFY2(boxMs < 1000, qPrintable(QString::number(boxMs)));
        QCOMPARE(s.window.ui.linkStatus->text(),
                 wording::Wording::linkStatus(exchange::LinkStatus::Ok));
    } else {
        qInfo("no reply: box %lld ms after the command went out, %lld ms after the timeout", boxMs,
              boxMs - s.window.scheduler.replyTimeoutMs());
        QVERIFY2(boxMs >= 950 && boxMs < 2000, qPrintable(QString::number(boxMs)));
    }
    // The polls go on, and nothing more is said.
    const QString before = s.must(QStringLiteral("count"));
    QTest::qWait(300);
    QVERIFY(s.must(QStringLiteral("count")) != before);
    QCOMPARE(s.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::Ok));
    QCOMPARE(s.messages.shown.size(), 1);
}

void TestRefusalsSim::successShowsNoBox() {
    Window s;
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 3000);
    s.window.switchToProg();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("prog"), 3000);
    s.window.ui.registerAddress->setText(QStringLiteral("7"));
    s.window.ui.registerValue->setText(QStringLiteral("99"));
    s.window.writeRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get DT7")), QStringLiteral("99"), 3000);
    QTest::qWait(200);
    QVERIFY(s.messages.shown.isEmpty());
}

void TestRefusalsSim::pollsGoOnUnderAnOpenBox() {
    SimWindowT<OpenForAWhile> s;
    s.messages.window = &s.window;
    s.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.window.ui.linkStatus->text(),
                              wording::Wording::linkStatus(exchange::LinkStatus::Ok), 3000);
    s.window.scheduler.setTickInterval(3600 * 1000);
    QTRY_VERIFY_WITH_TIMEOUT(
        s.window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None, 3000);
    QCOMPARE(s.must(QStringLiteral("fault error 63")), QString());
    s.window.switchToRun();
    s.window.scheduler.setTickInterval(10);
    s.window.scheduler.onSendTick();
    QTRY_COMPARE_WITH_TIMEOUT(s.messages.repliesWhileOpen >= 0, true, 3000);
    // Some twenty exchanges fit in 600 ms; each tick that sends counts.
    qInfo("ticks while the box was open: %d", s.messages.repliesWhileOpen);
    QVERIFY2(s.messages.repliesWhileOpen >= 5,
             qPrintable(QString::number(s.messages.repliesWhileOpen)));
    QCOMPARE(s.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::Ok));
}

QTEST_MAIN(TestRefusalsSim)
#include "test_refusals_sim.moc"
