// A line that repeats replies (a converter, a radio link, a serial server), against the window in
// this process on a real pty: fp0sim sends every reply twice, the copy some milliseconds after
// the first, at 9600 with the default gap and at 115200 with none, behind a PLC scan of 0 or
// 20 ms. In every row, every value the window shows or records is the PLC's own, the link status
// says that the line repeats, and values still come.
#include "simwindow.h"

#include "commands/watchlist.h"
#include "wording/wording.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

enum class Shape {
    XYWords, // the X and Y polls: replies of the same code and length
    Watched, // a watched frame that reads as many registers as the DT0-DT4 poll
    Read,    // the operator reads DT10 while four one-register frames are watched
};

commands::WatchList listOf(const char* text) {
    return *commands::parseWatchList(QString::fromLatin1(text)).list;
}

bool lampsShow(panel::ui::Lamp* const* lamps, quint16 word) {
    for (int i = 0; i < 16; ++i) {
        const bool on = lamps[i]->color() == panel::PanelWindow::kLampOn;
        if (on != (((word >> i) & 1) != 0)) {
            return false;
        }
    }
    return true;
}

bool lampsUnknown(panel::ui::Lamp* const* lamps) {
    for (int i = 0; i < 16; ++i) {
        if (lamps[i]->color() == panel::PanelWindow::kLampOn ||
            lamps[i]->color() == panel::PanelWindow::kLampOff) {
            return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestRepeatsSim : public QObject {
    Q_OBJECT
private slots:
    void everyValueIsThePlcsOwn_data();
    void everyValueIsThePlcsOwn();
};

void TestRepeatsSim::everyValueIsThePlcsOwn_data() {
    QTest::addColumn<int>("repeatMs");
    QTest::addColumn<int>("scanMs");
    QTest::addColumn<int>("baud");
    QTest::addColumn<Shape>("shape");
    const std::pair<Shape, const char*> shapes[] = {
        {Shape::XYWords, "X/Y"}, {Shape::Watched, "watched"}, {Shape::Read, "read"}};
    // FP0_REPEAT_TABLE=short (the sanitizer round): 9600 only, copies up to 25 ms, a third of
    // the time.
    const bool short_ = qEnvironmentVariable("FP0_REPEAT_TABLE") == u"short";
    const QList<int> bauds = short_ ? QList<int>{9600} : QList<int>{9600, 115200};
    const QList<int> repeats =
        short_ ? QList<int>{2, 5, 10, 15, 25} : QList<int>{2, 5, 10, 15, 25, 40, 80};
    for (const int baud : bauds) {
        for (const int scan : {0, 20}) {
            for (const int repeat : repeats) {
                for (const auto& [shape, name] : shapes) {
                    QTest::addRow("%d %s scan %d repeat %d", baud, name, scan, repeat)
                        << repeat << scan << baud << shape;
                }
            }
        }
    }
}

void TestRepeatsSim::everyValueIsThePlcsOwn() {
    QFETCH(int, repeatMs);
    QFETCH(int, scanMs);
    QFETCH(int, baud);
    QFETCH(Shape, shape);
    SimWindow s(QStringList{QStringLiteral("--baud"), QString::number(baud),
                            QStringLiteral("--scan-ms"), QString::number(scanMs)});
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    for (const char* line :
         {"set WX0 0x000F", "set WY0 0x00F0", "set DT0 1", "set DT1 2", "set DT2 3", "set DT3 4",
          "set DT4 5", "set DT10 1234", "set DT100 100", "set DT101 101", "set DT102 102",
          "set DT103 103", "set DT104 104", "set DT200 200", "set DT300 300", "set DT400 400"}) {
        QCOMPARE(s.must(QString::fromLatin1(line)), QString());
    }
    panel::Choices choices;
    choices.baud = baud;
    choices.gapMs = baud == 9600 ? 10 : 0;
    if (shape == Shape::Watched) {
        choices.watch = listOf("DT100-DT104");
    } else if (shape == Shape::Read) {
        choices.watch = listOf("DT100,DT200,DT300,DT400");
    }
    s.window.setChoices(choices);
    // Every reply sent twice, from the first frame on.
    QCOMPARE(s.must(QStringLiteral("fault repeat %1 1000000").arg(repeatMs)), QString());

    // What the window shows, looked at after every exchange.
    QStringList wrong;
    const std::array<QString, 5> dtOwn = {QStringLiteral("1"), QStringLiteral("2"),
                                          QStringLiteral("3"), QStringLiteral("4"),
                                          QStringLiteral("5")};
    QObject::connect(&s.window.scheduler, &exchange::Scheduler::ticked, [&] {
        auto& ui = s.window.ui;
        if (!lampsUnknown(ui.inputLamps) && !lampsShow(ui.inputLamps, 0x000F)) {
            wrong << QStringLiteral("X lamps");
        }
        if (!lampsUnknown(ui.outputLamps) && !lampsShow(ui.outputLamps, 0x00F0)) {
            wrong << QStringLiteral("Y lamps");
        }
        for (int i = 0; i < 5; ++i) {
            const QString text = ui.registerBoxes[i]->text();
            if (!text.isEmpty() && text != dtOwn[std::size_t(i)]) {
                wrong << QStringLiteral("DT%1 box %2").arg(i).arg(text);
            }
        }
    });
    // And what it records.
    QList<history::CycleSample> samples;
    QObject::connect(&s.window.session, &history::Session::cycleCompleted,
                     [&](const history::CycleSample& sample) { samples << sample; });
    s.window.start();

    QStringList reads;
    if (shape == Shape::Read) {
        s.window.ui.registerAddress->setText(QStringLiteral("10"));
        for (int i = 0; i < 8; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(!s.window.scheduler.requestPending(), 5000);
            s.window.ui.registerValue->clear();
            s.window.readRegister();
            QTRY_VERIFY_WITH_TIMEOUT(!s.window.scheduler.requestPending(), 5000);
            QTest::qWait(5); // the reply is shown once its exchange has ended
            reads << s.window.ui.registerValue->text();
            QTest::qWait(50);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 8, 60000);

    const std::array<qint16, 5> dtValues = {1, 2, 3, 4, 5};
    int whole = 0; // samples in which every value was read
    for (const history::CycleSample& c : std::as_const(samples)) {
        if (c.x && *c.x != 0x000F) {
            wrong << QStringLiteral("X recorded %1").arg(*c.x, 0, 16);
        }
        if (c.y && *c.y != 0x00F0) {
            wrong << QStringLiteral("Y recorded %1").arg(*c.y, 0, 16);
        }
        if (c.dt && *c.dt != dtValues) {
            wrong << QStringLiteral("DT0-DT4 recorded %1").arg((*c.dt)[0]);
        }
        bool all = c.x && c.y && c.dt && c.run;
        for (std::size_t i = 0; i < c.watched.size(); ++i) {
            const qint64 own = shape == Shape::Watched ? 100 + qint64(i) : 100 * (qint64(i) + 1);
            if (c.watched[i] && *c.watched[i] != own) {
                wrong << QStringLiteral("watched %1 recorded %2").arg(i).arg(*c.watched[i]);
            }
            all = all && c.watched[i].has_value();
        }
        whole += all ? 1 : 0;
    }
    for (const QString& read : std::as_const(reads)) {
        if (!read.isEmpty() && read != u"1234") {
            wrong << QStringLiteral("read DT10: %1").arg(read);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", ")));
    // Time tells copies from answers again: the values come.
    QVERIFY2(whole >= 2,
             qPrintable(QStringLiteral("%1 of %2 cycles whole").arg(whole).arg(samples.size())));
    if (shape == Shape::Read) {
        QVERIFY2(reads.contains(QStringLiteral("1234")), qPrintable(reads.join(u',')));
    }
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Repeating));
}

QTEST_MAIN(TestRepeatsSim)
#include "test_repeats_sim.moc"
