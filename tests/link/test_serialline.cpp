/*
 * Checks the serial line, the parsing of its settings and the naming and ordering of ports, with
 * an in-memory device in place of hardware. A test opens the line through a fixture, plays the far
 * end by feeding or failing the device, then reads the outcome from the line's buffer, signals and
 * error text. Each line test builds its own fixture, so no buffer or counter carries over from one
 * to the next.
 */
#include "link/memorydevice.h"
#include "link/portmap.h"
#include "link/serialline.h"

#include <QSignalSpy>
#include <QTest>

using namespace serial;

namespace {
// Dereferenced without a check while statics are initialised, so this text must stay one that the
// parser accepts; the "fixed line" row tests the same text.
const LineSettings kLine = *parseLineSettings(u"9600,o,8,1");

// The line owns the device through the unique_ptr; the raw pointer is only for driving it and is
// valid as long as the line keeps it. Member order matters: `device` must be declared before
// `line`, whose initialiser reads it.
struct Fixture {
    MemoryDevice* device = new MemoryDevice;
    SerialLine line{std::unique_ptr<SerialDevice>(device)};
    bool open(const QString& path = QStringLiteral("/dev/fake1")) { return line.open(path, kLine); }
};
} // namespace

class TestSerialLine : public QObject {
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
};

void TestSerialLine::settings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::newRow("fixed line") << "9600,o,8,1" << true << 9600 << int(QSerialPort::OddParity);
    QTest::newRow("even") << "19200,E,7,2" << true << 19200 << int(QSerialPort::EvenParity);
    // In the invalid rows the baud and parity are fillers, which settings() doesn't fetch.
    QTest::newRow("bad parity") << "9600,x,8,1" << false << 0 << 0;
    QTest::newRow("bad bits") << "9600,o,9,1" << false << 0 << 0;
    QTest::newRow("short") << "9600,o,8" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestSerialLine::settings() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = parseLineSettings(text);
    // QCOMPARE returns from the function on a mismatch, so the dereferences below are reached only
    // with a parsed value.
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QCOMPARE(parsed->baudRate, baud);
        QCOMPARE(int(parsed->parity), parity);
    }
}

void TestSerialLine::awaitedCountRaisesArrival() {
    Fixture f;
    QVERIFY(f.open());
    QCOMPARE(f.device->lastSettings.parity, QSerialPort::OddParity);
    QCOMPARE(f.device->lastSettings.baudRate, 9600);
    // Nine awaited: the first feed brings 6 characters and must stay silent, the second brings 3
    // and completes the count.
    f.line.awaitCharacters(9);
    QSignalSpy spy(&f.line, &SerialLine::charactersArrived);
    f.device->feed("%01$RM");
    QCOMPARE(spy.count(), 0);
    f.device->feed("21\r");
    QCOMPARE(spy.count(), 1);
}

void TestSerialLine::takeReceivedTakesAllAndEmpties() {
    Fixture f;
    QVERIFY(f.open());
    f.device->feed("abc");
    f.device->feed("def");
    QCOMPARE(f.line.bufferedCharacters(), 6);
    QCOMPARE(f.line.takeReceived(), QByteArray("abcdef"));
    QCOMPARE(f.line.takeReceived(), QByteArray());
}

void TestSerialLine::discardDropsBothDirections() {
    Fixture f;
    QVERIFY(f.open());
    // Taken after opening, so that discards made by open() itself don't count towards the one
    // expected below.
    const int discardsOnOpen = f.device->outputDiscards;
    f.device->feed("stale");
    f.line.discardBuffers();
    QCOMPARE(f.line.takeReceived(), QByteArray());
    QCOMPARE(f.device->outputDiscards, discardsOnOpen + 1);
}

void TestSerialLine::openDiscardsStaleInput() {
    Fixture f;
    QVERIFY(f.open());
    f.device->feed("old");
    f.line.close();
    QVERIFY(f.open());
    QCOMPARE(f.line.bufferedCharacters(), 0);
}

void TestSerialLine::reopenClosesFirst() {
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
    // The line is still open on the first path here, so the failed attempt must also leave that
    // earlier connection closed.
    QVERIFY(!f.open(QStringLiteral("/dev/fake5")));
    QCOMPARE(f.line.errorText(), f.device->openError);
    QVERIFY(!f.line.isOpen());
}

void TestSerialLine::failureClosesOnce() {
    Fixture f;
    QVERIFY(f.open());
    // A spy counts only from its construction, so it has to exist before the device fails.
    QSignalSpy lost(&f.line, &SerialLine::lost);
    f.device->failWith(QStringLiteral("gone"));
    f.device->failWith(QStringLiteral("gone again")); // a closed device stays quiet
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("gone"));
    QVERIFY(!f.line.isOpen());
}

void TestSerialLine::openFailureCarriesDeviceText() {
    Fixture f;
    f.device->openablePaths = {QStringLiteral("/dev/fake2")};
    f.device->openError = QStringLiteral("Permission denied");
    QVERIFY(!f.open());
    QCOMPARE(f.line.errorText(), QStringLiteral("Permission denied"));
    QVERIFY(!f.line.isOpen());
}

void TestSerialLine::hostPortOrder() {
    // Expected order is ttyACM, ttyUSB, ttyS, and by number within each: ttyUSB2 precedes
    // ttyUSB10, which a plain text sort would reverse.
    const QStringList host = {"/dev/ttyS1",   "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0",
                              "/dev/ttyUSB2", "/dev/ttyS10",   "/dev/ttyS2"};
    const QStringList expected = {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0",
                                  "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS10"};
    QCOMPARE(orderHostPorts(host), expected);
}

void TestSerialLine::environmentNamesDevice() {
    qputenv("FP0PANEL_COM7", "/tmp/some-pty");
    QCOMPARE(comPortDevice(7), QStringLiteral("/tmp/some-pty"));
    // The environment is shared by the whole process, so the variable is removed again; the next
    // check shows that its value doesn't linger.
    qunsetenv("FP0PANEL_COM7");
    QVERIFY(comPortDevice(7) != QStringLiteral("/tmp/some-pty"));
}

QTEST_GUILESS_MAIN(TestSerialLine)
#include "test_serialline.moc"
