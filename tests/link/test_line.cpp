/*
 * Drives a Line over an in-memory device, so that opening, buffering, failing and traffic logging
 * are seen without a serial port. A test that needs a line builds its own Fixture, lets the device
 * play the far end with feed or failWith, and compares what the line hands up or signals. The
 * others call plain functions: settings parsing, port ordering, the device behind a COM number,
 * and escaping. The default locale, the environment and the message handler belong to the whole
 * process, so a test that changes one puts it back for those that run after it.
 */
#include "link/line.h"
#include "link/memorydevice.h"
#include "link/portmap.h"
#include "link/traffic.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace linklayer;

namespace {
// The optional is dereferenced unchecked while statics are set up, before a test runs, so this
// text must stay one that parses. The "fixed line" row checks the same text.
const LineSettings kLine = *parseLineSettings(u"9600,o,8,1");

// The line owns the device through the unique_ptr; the raw pointer only lets a test steer it, and
// must not be deleted or outlive the line. Members are initialised in the order declared, so
// device has to stay above line.
struct Fixture {
    MemoryDevice* device = new MemoryDevice;
    Line line{std::unique_ptr<LineDevice>(device)};
    bool open(const QString& path = QStringLiteral("/dev/fake1")) { return line.open(path, kLine); }
};
} // namespace

// Qt Test runs the slots in the order declared; a slot named with _data fills the table for its
// namesake, whose body then runs once per row.
class TestLine : public QObject {
    Q_OBJECT
private slots:
    void settings_data();
    void settings();
    void awaitedCountRaisesArrival();
    void takeReceivedTakesAllAndEmpties();
    void discardDropsBothDirections();
    void openDiscardsStaleInput();
    void reopenClosesFirst();
    void failureClosesOnce();
    void openFailureCarriesDeviceText();
    void hostPortOrder();
    void environmentNamesDevice();
    void openFailureCarriesKind();
    void trafficEscapes_data();
    void trafficEscapes();
    void trafficLoggedOnlyWhenOn();
};

void TestLine::settings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::newRow("fixed line") << "9600,o,8,1" << true << 9600 << int(QSerialPort::OddParity);
    QTest::newRow("even") << "19200,E,7,2" << true << 19200 << int(QSerialPort::EvenParity);
    // The zeros in the invalid rows are fillers: settings() fetches baud and parity only where
    // valid is true.
    QTest::newRow("bad parity") << "9600,x,8,1" << false << 0 << 0;
    QTest::newRow("bad bits") << "9600,o,9,1" << false << 0 << 0;
    QTest::newRow("short") << "9600,o,8" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestLine::settings() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = parseLineSettings(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QCOMPARE(parsed->baudRate, baud);
        QCOMPARE(int(parsed->parity), parity);
    }
}

void TestLine::awaitedCountRaisesArrival() {
    Fixture f;
    QVERIFY(f.open());
    QCOMPARE(f.device->lastSettings.parity, QSerialPort::OddParity);
    QCOMPARE(f.device->lastSettings.baudRate, 9600);
    f.line.awaitCharacters(9);
    QSignalSpy spy(&f.line, &Line::charactersArrived);
    // Six characters of the nine awaited: no signal yet. The three that follow, carriage return
    // included, make nine and raise exactly one.
    f.device->feed("%01$RM");
    QCOMPARE(spy.count(), 0);
    f.device->feed("21\r");
    QCOMPARE(spy.count(), 1);
}

void TestLine::takeReceivedTakesAllAndEmpties() {
    Fixture f;
    QVERIFY(f.open());
    f.device->feed("abc");
    f.device->feed("def");
    QCOMPARE(f.line.bufferedCharacters(), 6);
    QCOMPARE(f.line.takeReceived(), QByteArray("abcdef"));
    QCOMPARE(f.line.takeReceived(), QByteArray());
}

void TestLine::discardDropsBothDirections() {
    Fixture f;
    QVERIFY(f.open());
    // Opening may discard output too, so the count is taken after it and only the one further
    // discard is asked for.
    const int discardsOnOpen = f.device->outputDiscards;
    f.device->feed("stale");
    f.line.discardBuffers();
    QCOMPARE(f.line.takeReceived(), QByteArray());
    QCOMPARE(f.device->outputDiscards, discardsOnOpen + 1);
}

void TestLine::openDiscardsStaleInput() {
    Fixture f;
    QVERIFY(f.open());
    f.device->feed("old");
    f.line.close();
    QVERIFY(f.open());
    QCOMPARE(f.line.bufferedCharacters(), 0);
}

void TestLine::reopenClosesFirst() {
    // The port already open, chosen again: closed, reopened, both buffers emptied.
    Fixture f;
    QVERIFY(f.open());
    f.device->feed("left over");
    QVERIFY(f.open());
    QCOMPARE(f.device->opened.size(), 2);
    QVERIFY(f.line.isOpen());
    QCOMPARE(f.line.bufferedCharacters(), 0);
    // A device that fails leaves the line closed with the device's text.
    f.device->openablePaths = {QStringLiteral("/dev/fake1")};
    // The line still has /dev/fake1 open here. The refused path must not leave that earlier port
    // open behind the error.
    QVERIFY(!f.open(QStringLiteral("/dev/fake5")));
    QCOMPARE(f.line.errorText(), f.device->openError);
    QVERIFY(!f.line.isOpen());
}

void TestLine::failureClosesOnce() {
    Fixture f;
    QVERIFY(f.open());
    QSignalSpy lost(&f.line, &Line::lost);
    f.device->failWith(QStringLiteral("gone"));
    f.device->failWith(QStringLiteral("gone again")); // a closed device stays quiet
    // The second failWith comes when the first has already closed the line, so a listener hears of
    // one loss, with the first text.
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("gone"));
    QVERIFY(!f.line.isOpen());
}

void TestLine::openFailureCarriesDeviceText() {
    Fixture f;
    // Only fake2 may open now, while f.open() tries fake1 by default: that is how the refusal is
    // brought about.
    f.device->openablePaths = {QStringLiteral("/dev/fake2")};
    f.device->openError = QStringLiteral("Permission denied");
    QVERIFY(!f.open());
    QCOMPARE(f.line.errorText(), QStringLiteral("Permission denied"));
    QVERIFY(!f.line.isOpen());
}

void TestLine::hostPortOrder() {
    const QStringList host = {"/dev/ttyS1",   "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0",
                              "/dev/ttyUSB2", "/dev/ttyS10",   "/dev/ttyS2"};
    // USB ports stand before ttyS ones, which plain alphabetical order would reverse, and the
    // numbers compare by value: ttyUSB2 comes before ttyUSB10, though "1" sorts before "2".
    const QStringList expected = {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0",
                                  "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS10"};
    QCOMPARE(orderHostPorts(host), expected);
    // The same under the C locale of a root shell, where a collator of the session's locale
    // would compare code points (ttyS10 before ttyS2), and under another.
    const QLocale session;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Chinese, QLocale::China)}) {
        QLocale::setDefault(locale);
        QCOMPARE(orderHostPorts(host), expected);
    }
    QLocale::setDefault(session);
}

void TestLine::environmentNamesDevice() {
    qputenv("FP0PANEL_COM7", "/tmp/some-pty");
    QCOMPARE(comPortDevice(7), QStringLiteral("/tmp/some-pty"));
    qunsetenv("FP0PANEL_COM7");
    // What port 7 maps to without the variable is not fixed here, so the test asks only that the
    // variable's value is gone.
    QVERIFY(comPortDevice(7) != QStringLiteral("/tmp/some-pty"));
}

void TestLine::openFailureCarriesKind() {
    Fixture f;
    f.device->openablePaths = {QStringLiteral("/dev/fake2")};
    f.device->openErrorKind = ErrorKind::InUse;
    QVERIFY(!f.open());
    QCOMPARE(f.line.errorKind(), ErrorKind::InUse);
    // The path tried is kept even though the open failed, so an error can still be tied to its
    // port.
    QCOMPARE(f.line.path(), QStringLiteral("/dev/fake1"));
    QVERIFY(f.open(QStringLiteral("/dev/fake2")));
    // A successful open clears the kind the failed one left.
    QCOMPARE(f.line.errorKind(), ErrorKind::None);
    // A device that fails without saying why is still a failure.
    f.device->openErrorKind = ErrorKind::None;
    QVERIFY(!f.open());
    QCOMPARE(f.line.errorKind(), ErrorKind::Other);
}

void TestLine::trafficEscapes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("frame") << QByteArray("%01#RT01\r") << QByteArray("%01#RT01\\r");
    // Line feed and carriage return get short escapes; the tab, like other unprintable bytes, gets
    // two hex digits.
    QTest::newRow("line feed, tab") << QByteArray("a\nb\tc") << QByteArray("a\\nb\\x09c");
    // A backslash is doubled; otherwise a real one followed by "n" would read the same as an
    // escaped line feed.
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
    // The length is given because the first byte is zero, where a C string would end.
    QTest::newRow("turn-round bytes") << QByteArray("\x00\xFF%", 3) << QByteArray("\\x00\\xFF%");
    // Space and tilde are the first and last printable ASCII characters (0x20 and 0x7E) and pass
    // unchanged; 0x7F, just past them, does not.
    QTest::newRow("DEL and high") << QByteArray("\x7F\x80 ~") << QByteArray("\\x7F\\x80 ~");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestLine::trafficEscapes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(escapeTraffic(bytes), text);
}

namespace {
// A Qt message handler is a plain function and can capture nothing, so what it collects has to
// live outside the test.
QStringList caught;
// Messages of other categories are dropped, not passed on, for as long as this handler is
// installed.
void catchMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArrayView(context.category) == "fp0panel.traffic") {
        caught << message;
    }
}
} // namespace

void TestLine::trafficLoggedOnlyWhenOn() {
    caught.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(!trafficLog().isInfoEnabled()); // off unless switched on
    f.line.send("%01#RT01\r");
    f.device->feed("%01$RT");
    QVERIFY(caught.isEmpty());
    QLoggingCategory::setFilterRules(QStringLiteral("fp0panel.traffic.info=true"));
    f.line.send("%01#RT01\r");
    f.device->feed("%01$RT");
    // An empty arrival must leave no "rx" entry: the list compared below has only two.
    f.device->feed(QByteArray());
    QLoggingCategory::setFilterRules(QString());
    // The handler goes back before the compare, since a failing QCOMPARE returns from the function
    // at once.
    qInstallMessageHandler(previous);
    // Each entry is direction, path and escaped bytes. The same send and feed made before the
    // switch are absent.
    QCOMPARE(caught, (QStringList{"tx /dev/fake1 %01#RT01\\r", "rx /dev/fake1 %01$RT"}));
}

QTEST_GUILESS_MAIN(TestLine)
#include "test_line.moc"
