#include "link/serialline.h"
#include "link/memorydevice.h"
#include "link/openport.h"
#include "link/portmap.h"

#include <QSignalSpy>
#include <QTest>

using namespace comm;

namespace {
struct Fixture {
    MemoryDevice* device = new MemoryDevice;
    CommControl fp0{std::unique_ptr<SerialDevice>(device),
                    [](int n) { return QStringLiteral("/dev/fake%1").arg(n); }};
};
} // namespace

class TestCommControl : public QObject {
    Q_OBJECT
private slots:
    void settings_data();
    void settings();
    void thresholdRaisesReceiveEvent();
    void inputReadsAllAndEmpties();
    void discardDropsReceived();
    void openDiscardsStaleInput();
    void failureClosesOnce();
    void openFailureCarriesDeviceText();
    void unmappedPortFails();
    void openStepsInOrder();
    void comTenIsPortTen();
    void hostPortOrder();
    void environmentNamesDevice();
};

void TestCommControl::settings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::newRow("fixed line") << "9600,o,8,1" << true << 9600 << int(QSerialPort::OddParity);
    QTest::newRow("even") << "19200,E,7,2" << true << 19200 << int(QSerialPort::EvenParity);
    QTest::newRow("bad parity") << "9600,x,8,1" << false << 0 << 0;
    QTest::newRow("bad bits") << "9600,o,9,1" << false << 0 << 0;
    QTest::newRow("short") << "9600,o,8" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestCommControl::settings() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = ParseSettings(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QCOMPARE(parsed->baudRate, baud);
        QCOMPARE(int(parsed->parity), parity);
    }
}

void TestCommControl::thresholdRaisesReceiveEvent() {
    Fixture f;
    QVERIFY(f.line.setPortOpen(true));
    QCOMPARE(f.device->lastSettings.parity, QSerialPort::OddParity);
    f.line.setRThreshold(9);
    QSignalSpy spy(&f.line, &CommControl::OnComm);
    f.device->feed("%01$RM");
    QCOMPARE(spy.count(), 0);
    f.device->feed("21\r");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.line.CommEvent(), 2);
}

void TestCommControl::inputReadsAllAndEmpties() {
    Fixture f;
    QVERIFY(f.line.setPortOpen(true));
    f.device->feed("abc");
    f.device->feed("def");
    QCOMPARE(f.line.InBufferCount(), 6);
    QCOMPARE(f.line.Input(), QStringLiteral("abcdef"));
    QCOMPARE(f.line.Input(), QString());
}

void TestCommControl::discardDropsReceived() {
    Fixture f;
    QVERIFY(f.line.setPortOpen(true));
    f.device->feed("stale");
    f.line.setInBufferCount(0);
    f.line.setOutBufferCount(0);
    QCOMPARE(f.line.Input(), QString());
    QCOMPARE(f.device->outputDiscards, 1);
}

void TestCommControl::openDiscardsStaleInput() {
    Fixture f;
    QVERIFY(f.line.setPortOpen(true));
    f.device->feed("old");
    f.line.setPortOpen(false);
    QVERIFY(f.line.setPortOpen(true));
    QCOMPARE(f.line.InBufferCount(), 0);
}

void TestCommControl::failureClosesOnce() {
    Fixture f;
    QVERIFY(f.line.setPortOpen(true));
    QSignalSpy lost(&f.line, &SerialLine::lost);
    f.device->failWith(QStringLiteral("gone"));
    f.device->failWith(QStringLiteral("gone again")); // a closed device stays quiet
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("gone"));
    QVERIFY(!f.line.PortOpen());
}

void TestCommControl::openFailureCarriesDeviceText() {
    Fixture f;
    f.device->openablePaths = {QStringLiteral("/dev/fake2")};
    f.device->openError = QStringLiteral("Permission denied");
    QVERIFY(!f.line.setPortOpen(true));
    QCOMPARE(f.line.ErrorDescription(), QStringLiteral("Permission denied"));
    QVERIFY(!f.line.PortOpen());
}

void TestCommControl::unmappedPortFails() {
    MemoryDevice* device = new MemoryDevice;
    CommControl fp0(std::unique_ptr<SerialDevice>(device), [](int) { return QString(); });
    fp0.setCommPort(3);
    QVERIFY(!fp0.setPortOpen(true));
    QVERIFY(fp0.ErrorDescription().contains(QStringLiteral("Com3")));
    QVERIFY(device->opened.isEmpty());
}

void TestCommControl::openStepsInOrder() {
    Fixture f;
    QVERIFY(!OpenPortSteps(f.line, 0));
    QCOMPARE(f.device->opened, QStringList{QStringLiteral("/dev/fake1")});
    f.device->feed("left over");
    // The same port again: closed, reopened, both buffers emptied.
    QVERIFY(!OpenPortSteps(f.line, 0));
    QCOMPARE(f.device->opened.size(), 2);
    QVERIFY(f.line.PortOpen());
    QCOMPARE(f.line.InBufferCount(), 0);
    QCOMPARE(f.line.Settings(), QStringLiteral("9600,o,8,1"));
    QCOMPARE(f.line.InputLen(), 0);
    // A port that fails leaves the control closed with the device's text.
    f.device->openablePaths = {QStringLiteral("/dev/fake1")};
    const auto error = OpenPortSteps(f.line, 4);
    QCOMPARE(error, std::optional<QString>(f.device->openError));
    QVERIFY(!f.line.PortOpen());
    QCOMPARE(f.line.CommPort(), 5);
}

void TestCommControl::comTenIsPortTen() {
    Fixture f;
    QVERIFY(!OpenPortSteps(f.line, 9));
    QCOMPARE(f.line.CommPort(), 10);
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/fake10"));
}

void TestCommControl::hostPortOrder() {
    const QStringList host = {"/dev/ttyS1",   "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyACM0",
                              "/dev/ttyUSB2", "/dev/ttyS10",   "/dev/ttyS2"};
    const QStringList expected = {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0",
                                  "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS10"};
    QCOMPARE(orderHostPorts(host), expected);
}

void TestCommControl::environmentNamesDevice() {
    qputenv("FP0PANEL_COM7", "/tmp/some-pty");
    QCOMPARE(comPortDevice(7), QStringLiteral("/tmp/some-pty"));
    qunsetenv("FP0PANEL_COM7");
    QVERIFY(comPortDevice(7) != QStringLiteral("/tmp/some-pty"));
}

QTEST_GUILESS_MAIN(TestCommControl)
#include "test_commcontrol.moc"
