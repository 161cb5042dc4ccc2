// The window on any line: the station it asks (and only its replies shown), the gap before the
// next frame, a port name of its own, the choices kept in the settings file and restored at the
// next start, the line set in the window (kept, and changed only between two exchanges), and a USB
// adapter remembered by its stable name, found under another Com n.
#include "windowfixture.h"

#include "panel/trendwindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// XDG_CONFIG_HOME at a scratch folder for as long as it lives.
struct ScratchConfig {
    // Removes the folder, with the settings file in it, when the object goes. A ScratchConfig
    // therefore has to outlive each Run that loads or saves there, and the tests declare it first.
    QTemporaryDir dir;
    // Initialised before the constructor's body runs, so it holds the value from outside and not
    // the scratch path.
    QByteArray old = qgetenv("XDG_CONFIG_HOME");
    ScratchConfig() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
    ~ScratchConfig() {
        // A variable that was unset and one set to nothing look alike here; both go back to unset.
        if (old.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", old);
        }
    }
    QString file() const { return dir.path() + QStringLiteral("/fp0panel/fp0panel.conf"); }
    void write(const QByteArray& text) const {
        // The scratch folder starts empty, and opening a file for writing creates no folders, so
        // the path is made first.
        QDir().mkpath(dir.path() + QStringLiteral("/fp0panel"));
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// A start as main() makes it: the remembered choices, the window saving to the same file.
struct Run {
    // Declared before f and so destroyed after it: the window is given a pointer to these settings
    // and must not outlive them.
    panel::Settings settings;
    QStringList problems;
    WindowFixture f;
    explicit Run(const std::function<void(panel::Choices&)>& commandLine = {}) {
        panel::Choices c = settings.load(problems);
        // Changes the loaded copy before it reaches the window, so these values win over the file.
        // The window gets its settings after that, which keeps a value given here from being saved
        // as if the operator had chosen it.
        if (commandLine) {
            commandLine(c);
        }
        f.window.setChoices(c);
        f.window.session.setWatchList(c.watch); // as main() does: before the settings
        f.window.setSettings(&settings);
        f.window.start();
    }
};

// The line settings dialog of the window, opened from its menu.
panel::LineSettingsDialog* openLineSettings(panel::PanelWindow& window) {
    // trigger() runs the connected slot before it returns and the dialog is looked up straight
    // after, so the slot has to show the dialog without waiting for it to close. The result is
    // null when the window has no such child; callers check it.
    window.lineSettingsAction->trigger();
    return window.findChild<panel::LineSettingsDialog*>();
}

// Entries typed in, and a button clicked.
void enterLine(panel::LineSettingsDialog* dialog, const QString& station, const QString& rate,
               const QString& gap, QDialogButtonBox::StandardButton button) {
    // The fields are found by object name, so these names must stay in step with the dialog.
    // click() runs the button's handlers before it returns, and callers check the outcome without
    // running the event loop.
    dialog->findChild<QLineEdit*>(QStringLiteral("stationBox"))->setText(station);
    dialog->findChild<QComboBox*>(QStringLiteral("rateList"))->setCurrentText(rate);
    dialog->findChild<QLineEdit*>(QStringLiteral("gapBox"))->setText(gap);
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"))->button(button)->click();
}

} // namespace

// Each test builds its own window on a device in memory and plays both sides of the line: tick()
// lets the window send and returns what went out, answer() feeds a reply. Tests that load or save
// choices set up a ScratchConfig first, so the user's own settings file is not touched.
class TestLines : public QObject {
    Q_OBJECT
private slots:
    void replyFromAnotherStationNeverShown();
    void commandsGoToTheStation();
    void noteNamesTheStationAndRate_data();
    void noteNamesTheStationAndRate();
    void gapZeroSendsAtOnce();
    void rateReachesTheDevice();
    void portTargetIsAnEntryOfItsOwn();
    void choicesRestoredAtNextStart();
    void commandLineWinsAndIsNotWrittenBack();
    void lineSetInTheWindowIsKept();
    void lineDialogCancelledOrRefusedChangesNothing();
    void lineChangesBetweenExchanges_data();
    void lineChangesBetweenExchanges();
    void lineReopenFailingSaysSoOnce();
    void corruptSettingsFile_data();
    void corruptSettingsFile();
    void watchListAppliedInTheTrendIsRemembered();
    void settingsFileHonoursXdgConfigHome();
    void adapterFoundUnderAnotherCom();
    void toolTipNamesAdapter_data();
    void toolTipNamesAdapter();
};

void TestLines::replyFromAnotherStationNeverShown() {
    WindowFixture f;
    panel::Choices c;
    c.station = 7;
    f.window.setChoices(c);
    f.window.start();
    QVERIFY(f.tick().startsWith("%07#RDD0000000004"));
    // Station 1 on the same line answers first: it is no reply, and the wait goes on.
    f.answer(QStringLiteral("%01$RD") + QStringLiteral("0900").repeated(5));
    QVERIFY(f.window.scheduler.awaitingReply());
    // The stray reply carried five words of 9. Empty boxes show that none of it got through, where
    // a check for "not 1" would miss it.
    QCOMPARE(f.window.ui.registerBoxes[0]->text(), QString());
    QCOMPARE(f.window.ui.replyDataBox->text(), QString());
    // A word travels low byte first: "0100" is the bytes 01 and 00, which make 1.
    f.answer(QStringLiteral("%07$RD") + QStringLiteral("0100").repeated(5));
    QVERIFY(!f.window.scheduler.awaitingReply());
    QCOMPARE(f.window.ui.registerBoxes[0]->text(), QStringLiteral("1"));
}

void TestLines::commandsGoToTheStation() {
    WindowFixture f;
    panel::Choices c;
    c.station = 12;
    f.window.setChoices(c);
    f.window.start();
    f.window.switchToRun();
    // The command takes the next tick ahead of the polls. The whole frame is compared, because its
    // check characters cover the station digits too.
    QCOMPARE(f.tick(), protocol::toWire(protocol::frame(u"%12#RMR")));
    f.answer(QStringLiteral("%12$RM"));
    f.window.ui.registerAddress->setText(QStringLiteral("100"));
    f.window.readRegister();
    // A single register is asked for as a range of one, first and last address in five digits
    // each: DT100 gives 00100 00100 after the D.
    QVERIFY(f.tick().startsWith("%12#RDD0010000100"));
}

void TestLines::noteNamesTheStationAndRate_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("contactLine");
    const wording::WindowWords asAlways = wording::Wording::window();
    // The default rate and station must give the very texts of the window's fixed words; the other
    // two rows change one value each and expect the other text to stay as it was.
    QTest::newRow("defaults: as always") << 9600 << 1 << asAlways.baudNote << asAlways.contactLine;
    QTest::newRow("another rate") << 115200 << 1 << wording::Wording::baudNote(115200)
                                  << asAlways.contactLine;
    QTest::newRow("another station")
        << 9600 << 7 << asAlways.baudNote << wording::Wording::contactLine(7);
}

void TestLines::noteNamesTheStationAndRate() {
    QFETCH(int, baud);
    QFETCH(int, station);
    WindowFixture f;
    panel::Choices c;
    c.baud = baud;
    c.station = station;
    f.window.setChoices(c);
    f.window.start();
    QTEST(f.window.ui.baudNote->text(), "note");
    QTEST(f.window.ui.infoLine->text(), "contactLine");
    // The comparisons above take their expected text from the same wording functions as the
    // window. These two checks also fail if both sides agree on a text that lacks the number.
    QVERIFY(f.window.ui.baudNote->text().contains(QString::number(baud)));
    QVERIFY(f.window.ui.infoLine->text().contains(protocol::stationField(station)));
}

void TestLines::gapZeroSendsAtOnce() {
    WindowFixture f;
    panel::Choices c;
    c.gapMs = 0;
    f.window.setChoices(c);
    f.window.start();
    QCOMPARE(f.window.scheduler.tickInterval(), 0);
    QVERIFY(!f.tick().isEmpty());
    // Forgets the first poll, so the count below is of what the reply alone set off.
    f.device->writes.clear();
    f.answer(QStringLiteral("%01$RD") + QStringLiteral("0001").repeated(5));
    // The next poll is out as the reply is handled, with no pass of the event loop between, and
    // the window shows the reply all the same.
    QCOMPARE(f.device->writes.size(), 1);
    // The second poll of the cycle, not the first again: the reply was taken and the cycle moved
    // on before this frame was built.
    QVERIFY(f.device->writes[0].startsWith("%01#RCP8"));
    QVERIFY(f.window.scheduler.awaitingReply());
    // Low byte first again: "0001" is 00 then 01, so 0x0100, which is 256. A value read in the
    // wrong order would show 1.
    QCOMPARE(f.window.ui.registerBoxes[4]->text(), QStringLiteral("256"));
}

void TestLines::rateReachesTheDevice() {
    WindowFixture f;
    panel::Choices c;
    c.baud = 19200;
    f.window.setChoices(c);
    f.window.start();
    QCOMPARE(f.device->lastSettings.baudRate, 19200);
    // The rate is the one part of the line the operator changes here; the parity has to stay odd
    // beside it.
    QCOMPARE(f.device->lastSettings.parity, QSerialPort::OddParity);
}

void TestLines::portTargetIsAnEntryOfItsOwn() {
    WindowFixture f;
    panel::Choices c;
    c.port = QStringLiteral("tcp://192.0.2.1:9094");
    // The target is not one of the Com n names, so it is opened exactly as written instead of
    // being looked up as a device path.
    f.window.setChoices(c, true);
    f.window.start();
    // The ten Com entries and the target's own.
    QCOMPARE(f.window.ui.portList->count(), 11);
    QCOMPARE(f.window.ui.portList->currentText(), c.port);
    QCOMPARE(f.device->opened, QStringList{c.port});
    QVERIFY(f.window.scheduler.portOpen());
    // Its line is named without a rate: that is the serial server's.
    QCOMPARE(f.window.ui.linkStatus->toolTip(),
             wording::Wording::lineInUse(c.port, 9600, protocol::kDefaultStation,
                                         lineoptions::kDefaultGapMs, true));
    // Com n afterwards works as always.
    f.window.ui.portList->setCurrentIndex(2);
    f.window.openChosenPort();
    // Index 2 is still Com3, since the list counts from 0 and the names from 1. An entry of its
    // own must not be put in front of the Com entries, or each index would mean another port.
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/com3"));
}

void TestLines::choicesRestoredAtNextStart() {
    ScratchConfig config;
    {
        // The block ends the first run before the second starts, so what the second shows can have
        // come from the file alone.
        Run first;
        QCOMPARE(first.problems, QStringList{});
        first.f.window.ui.portList->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user.
        // The choice is saved on that signal, so the test emits it by hand; the option buttons
        // need no such help, as click() acts like the mouse.
        emit first.f.window.ui.portList->activated(2);
        first.f.window.ui.timeoutList->setCurrentIndex(4);
        emit first.f.window.ui.timeoutList->activated(4);
        first.f.window.ui.hexOption->click();
        first.f.window.ui.bits32Option->click();
        first.f.window.ui.contactYOption->click();
    }
    QVERIFY(QFile::exists(config.file()));
    Run next;
    QCOMPARE(next.problems, QStringList{});
    QCOMPARE(next.f.window.ui.portList->currentText(), QStringLiteral("Com3"));
    // One entry in the list: the remembered port is opened directly, with no attempt at Com1
    // before it.
    QCOMPARE(next.f.device->opened, QStringList{QStringLiteral("/dev/com3")});
    QCOMPARE(next.f.window.ui.timeoutList->currentText(), QStringLiteral("5"));
    // The list offers whole seconds from 1, so index 4 is "5" and the scheduler gets 5000 ms.
    QCOMPARE(next.f.window.scheduler.replyTimeoutMs(), 5000);
    QVERIFY(next.f.window.ui.hexOption->isChecked());
    QVERIFY(next.f.window.ui.bits32Option->isChecked());
    QCOMPARE(next.f.window.contactType(), QStringLiteral("Y"));
}

void TestLines::commandLineWinsAndIsNotWrittenBack() {
    ScratchConfig config;
    // The keys stand under no section heading; QSettings then reads them by their plain names, as
    // the checks at the end do.
    config.write("port=Com2\nstation=5\nbaud=19200\ngap=3\n");
    {
        Run run([](panel::Choices& c) {
            c.port = QStringLiteral("/dev/ttyS7");
            c.station = 9;
        });
        QCOMPARE(run.f.device->opened, QStringList{QStringLiteral("/dev/ttyS7")});
        QCOMPARE(run.f.window.scheduler.station(), 9);
        QCOMPARE(run.f.device->lastSettings.baudRate, 19200); // from the file
        QCOMPARE(run.f.window.scheduler.tickInterval(), 3);
        run.f.window.ui.decimalOption->click(); // a choice of the operator is saved
    }
    // Read through a new QSettings after the run has ended, so the values come from the file and
    // not from the window's own object.
    QSettings file(config.file(), QSettings::IniFormat);
    QCOMPARE(file.value("port").toString(), QStringLiteral("Com2"));
    QCOMPARE(file.value("station").toString(), QStringLiteral("5"));
    // Shows that a save did take place in that run. Without it, the two checks above would pass
    // just as well if nothing had been written, and would say nothing about the command line's
    // port and station.
    QCOMPARE(file.value("number").toString(), QStringLiteral("decimal"));
}

void TestLines::lineSetInTheWindowIsKept() {
    ScratchConfig config;
    {
        Run run;
        panel::PanelWindow& w = run.f.window;
        // The action is on the window for its menu and shortcut, and on the port list as well,
        // because ActionsContextMenu builds a widget's menu from that widget's own actions.
        QVERIFY(w.actions().contains(w.lineSettingsAction));
        QCOMPARE(w.ui.portList->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(w.ui.portList->actions().contains(w.lineSettingsAction));
        QCOMPARE(w.ui.linkStatus->toolTip(), onDefaultLine(QStringLiteral("Com1")));

        panel::LineSettingsDialog* dialog = openLineSettings(w);
        QVERIFY(dialog);
        enterLine(dialog, QStringLiteral("7"), QStringLiteral("19200"), QStringLiteral("25"),
                  QDialogButtonBox::Ok);
        // Reopened at once (no frame was on the line), with the new rate; the next frame asks
        // the new station after the new gap.
        QCOMPARE(run.f.device->opened.size(), 2);
        QVERIFY(w.scheduler.portOpen());
        QCOMPARE(run.f.device->lastSettings.baudRate, 19200);
        QCOMPARE(w.scheduler.station(), 7);
        QCOMPARE(w.scheduler.tickInterval(), 25);
        QVERIFY(run.f.tick().startsWith("%07#RDD"));
        QCOMPARE(w.ui.baudNote->text(), wording::Wording::baudNote(19200));
        QCOMPARE(w.ui.infoLine->text(), wording::Wording::contactLine(7));
        // The port list's tip names the device behind the entry, the status label's just the
        // entry; both must follow the new line.
        QCOMPARE(w.ui.portList->toolTip(),
                 wording::Wording::lineInUse(QStringLiteral("Com1: /dev/com1"), 19200, 7, 25));
        QCOMPARE(w.ui.linkStatus->toolTip(),
                 wording::Wording::lineInUse(QStringLiteral("Com1"), 19200, 7, 25));
        QCOMPARE(run.f.messages.shown, QStringList{});
    }
    QSettings file(config.file(), QSettings::IniFormat);
    QCOMPARE(file.value("station").toString(), QStringLiteral("7"));
    QCOMPARE(file.value("baud").toString(), QStringLiteral("19200"));
    QCOMPARE(file.value("gap").toString(), QStringLiteral("25"));
    {
        Run next;
        QCOMPARE(next.problems, QStringList{});
        QCOMPARE(next.f.window.scheduler.station(), 7);
        QCOMPARE(next.f.device->lastSettings.baudRate, 19200);
        QCOMPARE(next.f.window.scheduler.tickInterval(), 25);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments. The order is station, rate, gap.
        QCOMPARE(next.f.window.lineChoice(), (panel::LineChoice{7, 19200, 25}));
    }
    // The command line still wins for its run, over what the window kept.
    Run commandLine([](panel::Choices& c) { c.station = 9; });
    QCOMPARE(commandLine.f.window.scheduler.station(), 9);
    QCOMPARE(commandLine.f.device->lastSettings.baudRate, 19200);
}

void TestLines::lineDialogCancelledOrRefusedChangesNothing() {
    ScratchConfig config;
    Run run;
    panel::PanelWindow& w = run.f.window;
    const QString portTip = w.ui.portList->toolTip();
    // Run after both attempts, so a value applied by the first is not hidden by the second. A
    // QCOMPARE that fails in here leaves the lambda, not the test; the failure is recorded all the
    // same.
    const auto unchanged = [&] {
        QCOMPARE(run.f.device->opened.size(), 1);
        QCOMPARE(w.scheduler.station(), 1);
        QCOMPARE(w.scheduler.tickInterval(), lineoptions::kDefaultGapMs);
        QCOMPARE(run.f.device->lastSettings.baudRate, 9600);
        // A default LineChoice stands for the defaults checked above it: station 1, 9600 and the
        // default gap.
        QCOMPARE(w.lineChoice(), panel::LineChoice{});
        QCOMPARE(w.ui.portList->toolTip(), portTip);
        QCOMPARE(w.ui.baudNote->text(), wording::Wording::window().baudNote);
        // Opened anew at each call to see the file as it is then. The key must be absent, not
        // merely hold 1: a refused or cancelled dialog saves nothing.
        QVERIFY(!QSettings(config.file(), QSettings::IniFormat).contains("station"));
        QCOMPARE(run.f.messages.shown, QStringList{});
    };
    panel::LineSettingsDialog* dialog = openLineSettings(w);
    QVERIFY(dialog);
    // A bad entry: refused in the dialog, which stays; nothing applied.
    enterLine(dialog, QStringLiteral("100"), QStringLiteral("19200"), QStringLiteral("0"),
              QDialogButtonBox::Ok);
    // Station 100 is the one bad entry, as 99 is the highest; the rate and the gap are valid and
    // must still not be applied on their own.
    QVERIFY(dialog->isVisible());
    unchanged();
    // Good entries, then Cancel: nothing applied either.
    QPointer<panel::LineSettingsDialog> closing(dialog);
    enterLine(dialog, QStringLiteral("5"), QStringLiteral("19200"), QStringLiteral("0"),
              QDialogButtonBox::Cancel);
    QVERIFY(!dialog->isVisible());
    unchanged();
    // The QPointer turns null when the dialog is deleted. That happens from the event loop after
    // the click, so the check waits for it; until then the plain pointer above can still be used.
    QTRY_VERIFY(closing.isNull()); // gone with its window
}

void TestLines::lineChangesBetweenExchanges_data() {
    QTest::addColumn<int>("gap");
    QTest::newRow("the default gap") << lineoptions::kDefaultGapMs;
    QTest::newRow("gap 0") << 0;
}

void TestLines::lineChangesBetweenExchanges() {
    // OK while a frame awaits its reply: its reply is still taken, and the next frame goes out
    // on the reopened line, to the new station.
    QFETCH(int, gap);
    WindowFixture f;
    panel::Choices c;
    c.gapMs = gap;
    f.window.setChoices(c);
    f.window.start();
    QVERIFY(f.tick().startsWith("%01#RDD"));
    // The frame sent above has had no reply yet. The new line is noted and reported as the choice
    // at once, but the port stays as it is until the exchange is over: reopening now would lose
    // the reply.
    f.window.setLine({5, 38400, gap});
    QCOMPARE(f.device->opened.size(), 1);
    QCOMPARE(f.window.lineChoice(), (panel::LineChoice{5, 38400, gap}));
    f.device->writes.clear();
    // The answer still comes from station 1, since that is who was asked. Checking it against the
    // new station 5 would throw it away and end in a timeout.
    f.answer(QStringLiteral("%01$RD") + QStringLiteral("0700").repeated(5));
    QCOMPARE(f.window.ui.registerBoxes[0]->text(), QStringLiteral("7"));
    QCOMPARE(f.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::Ok));
    // Not sent from the reply's handler on the old line, even with gap 0.
    QCOMPARE(f.device->writes.size(), 0);
    // One tick reopens the port and sends. The cycle goes on with its second poll instead of
    // starting over, now addressed to station 5 at 38400.
    QVERIFY(f.tick().startsWith("%05#RCP8"));
    QCOMPARE(f.device->opened.size(), 2);
    QCOMPARE(f.device->lastSettings.baudRate, 38400);
    QCOMPARE(f.window.scheduler.tickInterval(), gap);
    QVERIFY(f.window.scheduler.awaitingReply());
}

void TestLines::lineReopenFailingSaysSoOnce() {
    // The port gone by the time the line changes: one box, from the event loop, not from inside
    // the tick that reopens the port.
    WindowFixture f;
    f.window.start();
    QVERIFY(f.tick().startsWith("%01#RDD"));
    f.window.setLine({5, 38400, lineoptions::kDefaultGapMs});
    // Set after the start, so the first opening succeeds and the one for the new line fails.
    f.device->openablePaths = {QStringLiteral("/nowhere")};
    f.answer(QStringLiteral("%01$RD") + QStringLiteral("0000").repeated(5));
    // The tick reopens the port before it sends; with no port open, nothing may go out.
    QVERIFY(f.tick().isEmpty());
    // The status shows the loss at once, but no box yet: a modal box opened inside the tick would
    // run an event loop in the middle of the scheduler's work.
    QCOMPARE(f.messages.shown, QStringList{});
    QCOMPARE(f.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::PortMissing));
    QTRY_COMPARE(f.messages.shown.size(), 1);
    // The message names the rate that was asked for, 38400, not the one the port last worked with.
    QCOMPARE(f.messages.shown[0], wording::Wording::portError(1, QStringLiteral("/dev/com1"),
                                                              linklayer::ErrorKind::NoSuchDevice,
                                                              f.window.line.errorText(), 38400));
    // One box and then quiet attempts: the port is picked up again when it comes back, without a
    // further click.
    QVERIFY(f.window.portKeeper.retrying());
}

void TestLines::corruptSettingsFile_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("problems");
    // Nine keys, each with a value outside what is accepted, and nine problems: a bad value costs
    // its own line and does not stop the reading of the rest.
    QTest::newRow("bad values") << QByteArray("port=tcp://host\ntimeout=0\nnumber=octal\nwidth=8\n"
                                              "contact=Q\nstation=100\nbaud=9601\ngap=-1\n"
                                              "watch=DT100,DT5-DT2\n")
                                << 9;
    // The length is passed because the text begins with a zero byte. Taken as a C string it would
    // be empty, and the test would treat this row as the folder case.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01\x02=\x03\n\xc3(", 12) << 1;
    QTest::newRow("a folder where the file goes") << QByteArray() << 1;
}

void TestLines::corruptSettingsFile() {
    QFETCH(QByteArray, text);
    QFETCH(int, problems);
    ScratchConfig config;
    if (text.isEmpty()) {
        // Makes a folder under the file's own name, so the path exists but cannot be read as a
        // file.
        QVERIFY(QDir().mkpath(config.file()));
    } else {
        config.write(text);
    }
    Run run;
    QVERIFY2(run.problems.size() == problems, qPrintable(run.problems.join(QStringLiteral(" | "))));
    for (const QString& line : run.problems) {
        // Each problem is one line that starts with the file's path, so it can be understood by
        // itself wherever it is printed.
        QVERIFY(line.startsWith(config.file()));
        QVERIFY(!line.contains(u'\n'));
    }
    // The defaults, and the window up.
    QCOMPARE(run.f.window.ui.portList->currentText(), QStringLiteral("Com1"));
    QCOMPARE(run.f.window.scheduler.replyTimeoutMs(), 1000);
    QVERIFY(run.f.window.ui.decimalOption->isChecked());
    QVERIFY(run.f.window.ui.bits16Option->isChecked());
    QCOMPARE(run.f.window.contactType(), QStringLiteral("R"));
    QCOMPARE(run.f.window.scheduler.station(), 1);
    QCOMPARE(run.f.device->lastSettings.baudRate, 9600);
    QCOMPARE(run.f.window.scheduler.tickInterval(), 10);
    QVERIFY(run.f.window.session.watchList().empty());
    // A watch list with one bad entry is dropped whole: DT100 in front of it is valid, yet the
    // cycle holds nothing beyond the fixed polls.
    QCOMPARE(run.f.window.scheduler.cycle().size(), std::size_t(protocol::kFixedPolls));
}

void TestLines::watchListAppliedInTheTrendIsRemembered() {
    ScratchConfig config;
    {
        Run run;
        auto* entry = run.f.window.trend()->findChild<QLineEdit*>(QStringLiteral("watchList"));
        QVERIFY(entry);
        entry->setText(QStringLiteral("DT100-DT101,DT300:h"));
        // Typing alone applies nothing; Return hands the list over.
        QTest::keyClick(entry, Qt::Key_Return);
        // Three registers, but two polls more: DT100 and DT101 are neighbours and share a request,
        // DT300 has its own.
        QCOMPARE(run.f.window.scheduler.cycle().size(), std::size_t(protocol::kFixedPolls + 2));
        // One that is none: a box naming the entry, and the list as it was.
        entry->setText(QStringLiteral("DT100,DT5-DT2"));
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(run.f.messages.shown.size(), 1);
        QVERIFY(run.f.messages.shown[0].contains(u"DT5-DT2"));
        QCOMPARE(run.f.window.scheduler.cycle().size(), std::size_t(protocol::kFixedPolls + 2));
    }
    Run next;
    QVERIFY(next.problems.isEmpty());
    // Both sides are put through watchListText(), so the lists are compared by what they mean, not
    // by how they were typed.
    QCOMPARE(commands::watchListText(next.f.window.session.watchList()),
             commands::watchListText(*commands::parseWatchList(u"DT100-DT101,DT300:h").list));
    // The restored list is polled from the start, without the trend having been opened in this
    // run.
    QCOMPARE(next.f.window.scheduler.cycle().size(), std::size_t(protocol::kFixedPolls + 2));
}

void TestLines::settingsFileHonoursXdgConfigHome() {
    ScratchConfig config;
    QCOMPARE(panel::Settings::defaultPath(), config.file());
    // A relative path is not valid in this variable under the XDG rules and counts as unset, which
    // leads to .config in the home folder. The ScratchConfig puts the variable back afterwards.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    QCOMPARE(panel::Settings::defaultPath(),
             QDir::homePath() + QStringLiteral("/.config/fp0panel/fp0panel.conf"));
}

void TestLines::adapterFoundUnderAnotherCom() {
    ScratchConfig config;
    // A fake /dev: two adapters, and the by-id folder of links to them.
    QTemporaryDir dev;
    const QString usb0 = dev.path() + QStringLiteral("/ttyUSB0");
    const QString usb1 = dev.path() + QStringLiteral("/ttyUSB1");
    for (const QString& node : {usb0, usb1}) {
        // Plain empty files serve as device nodes; the device in memory records the path and does
        // not open them.
        QFile f(node);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString byId = dev.path() + QStringLiteral("/by-id");
    QVERIFY(QDir().mkpath(byId));
    const QString ftdi = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QVERIFY(QFile::link(usb1, ftdi));
    QVERIFY(QFile::link(usb0, byId + QStringLiteral("/usb-Prolific_PL2303-if00-port0")));

    QMap<int, QString> com{{1, usb0}, {2, usb1}};
    // Holds com by reference, so a change to the map reaches windows already built with it, and
    // com has to outlive them. A number that is not in the map gives an empty path.
    const auto comMap = [&](int n) { return com.value(n); };
    {
        panel::Settings settings;
        WindowFixture first(comMap);
        panel::PanelWindow& window = first.window;
        // Set before the start, so that this folder and not the machine's own is searched for
        // stable names.
        window.setByIdFolder(byId);
        window.setSettings(&settings);
        window.start();
        window.ui.portList->setCurrentIndex(1); // Com2: the FTDI adapter
        window.openChosenPort();
        emit window.ui.portList->activated(1);
    }
    // Chosen as Com2, saved as the link in by-id: both the Com number and the ttyUSB number can
    // change when an adapter is plugged in again, the link's name does not.
    QCOMPARE(QSettings(config.file(), QSettings::IniFormat).value("port").toString(), ftdi);

    // Replugged: the FTDI adapter is ttyUSB0 now, first in the list, the other one second.
    QFile::remove(ftdi);
    // The same link name now leads to ttyUSB0. The numbering of the Com entries is as before, so
    // Com1 can be found below just by following the link.
    QVERIFY(QFile::link(usb0, ftdi));
    com = {{1, usb0}, {2, usb1}};
    panel::Settings settings;
    QStringList problems;
    WindowFixture replugged(comMap);
    panel::PanelWindow& window = replugged.window;
    window.setByIdFolder(byId);
    window.setChoices(settings.load(problems));
    window.start();
    QCOMPARE(window.ui.portList->currentText(), QStringLiteral("Com1"));
    // No eleventh entry: a stable name that leads to a Com device selects that entry instead of
    // adding its own.
    QCOMPARE(window.ui.portList->count(), 10);
    QCOMPARE(replugged.device->opened, QStringList{usb0});

    // Not plugged in at all: the stable name is tried as it stands, until it comes.
    QFile::remove(ftdi);
    WindowFixture unplugged(comMap);
    unplugged.device->openablePaths = {QStringLiteral("/nowhere")};
    panel::PanelWindow& absent = unplugged.window;
    absent.setByIdFolder(byId);
    absent.setChoices(settings.load(problems));
    absent.start();
    // With the link gone no Com entry matches. Falling back to Com1 would open somebody else's
    // adapter, so the name becomes an entry of its own.
    QCOMPARE(absent.ui.portList->currentText(), ftdi);
    QCOMPARE(unplugged.device->opened, QStringList{ftdi});
    QVERIFY(absent.portKeeper.retrying());
}

void TestLines::toolTipNamesAdapter_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QString>("tip");
    QTest::newRow("a USB adapter") << "Com1"
                                   << "/dev/ttyUSB0"
                                   << "FT232R USB UART"
                                   << "FTDI"
                                   << "A50285BI"
                                   << "Com1: /dev/ttyUSB0 — FT232R USB UART (FTDI, A50285BI)";
    QTest::newRow("no serial number") << "Com2"
                                      << "/dev/ttyACM0"
                                      << "Arduino Uno"
                                      << "Arduino"
                                      << ""
                                      << "Com2: /dev/ttyACM0 — Arduino Uno (Arduino)";
    QTest::newRow("a built-in port: nothing said") << "Com3"
                                                   << "/dev/ttyS0"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "Com3: /dev/ttyS0";
    QTest::newRow("no device") << "Com4"
                               << ""
                               << ""
                               << ""
                               << ""
                               << "Com4";
    QTest::newRow("a target") << "tcp://gw:9094"
                              << "tcp://gw:9094"
                              << ""
                              << ""
                              << ""
                              << "tcp://gw:9094";
}

void TestLines::toolTipNamesAdapter() {
    QFETCH(QString, entry);
    QFETCH(QString, device);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(QString, serialNumber);
    // A static function given the adapter's details directly, so the rows need neither hardware
    // nor a window. Parts that are empty take their punctuation with them: no serial number, no
    // comma; no details, no dash; no device, no colon. An entry equal to its device is named once.
    QTEST(panel::PanelWindow::portToolTip(entry, device, {description, manufacturer, serialNumber}),
          "tip");
}

QTEST_MAIN(TestLines)
#include "test_lines.moc"
