// The line's options on the command line: every good form read as meant, every bad one refused
// with one line that names the option and what it takes; and the port names on their own.
#include "lineoptions/options.h"
#include "link/endpoint.h"

#include <QCommandLineParser>
#include <QTest>

// Runs argument lists through parse(), which builds a parser, adds the line options and reads them
// back, and runs port names straight through linklayer::parseTcpTarget. Each _data function fills
// a table that the test of the same name reads row by row. A good row must give the wanted
// optionals, an option not named staying empty; a bad row must give no options and a one-line
// error. The metatype declarations let std::optional serve as a column type.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void goodForms_data();
    void goodForms();
    void badForms_data();
    void badForms();
    void tcpSpecs_data();
    void tcpSpecs();
};

namespace {

// A failure at either step comes back as nullopt: error then holds the parser's own text for
// arguments it cannot parse, or what readLineOptions wrote for a value it refuses.
std::optional<lineoptions::LineOptions> parse(const QStringList& args, QString& error) {
    QCommandLineParser parser;
    lineoptions::addLineOptions(parser);
    // parse() reports a failure by returning false where process() would end the program. The
    // first item stands for the program's name, which the parser skips.
    if (!parser.parse(QStringList{QStringLiteral("fp0panel")} + args)) {
        error = parser.errorText();
        return std::nullopt;
    }
    return lineoptions::readLineOptions(parser, error);
}

} // namespace

void TestOptions::goodForms_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<std::optional<QString>>("port");
    QTest::addColumn<std::optional<int>>("station");
    QTest::addColumn<std::optional<int>>("baud");
    QTest::addColumn<std::optional<int>>("gap");
    // Typed empties, because a row's values must match the column types exactly and a bare
    // std::nullopt would not.
    const std::optional<QString> noPort;
    const std::optional<int> none;
    QTest::newRow("nothing") << QStringList{} << noPort << none << none << none;
    QTest::newRow("station 1") << QStringList{"--station", "1"} << noPort << std::optional(1)
                               << none << none;
    QTest::newRow("station 99") << QStringList{"--station=99"} << noPort << std::optional(99)
                                << none << none;
    QTest::newRow("station 07") << QStringList{"--station", "07"} << noPort << std::optional(7)
                                << none << none;
    for (int baud : {2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        QTest::addRow("baud %d", baud) << QStringList{"--baud", QString::number(baud)} << noPort
                                       << none << std::optional(baud) << none;
    }
    // A gap of 0 must come back as a set value, distinct from the empty optional of a gap not
    // given.
    QTest::newRow("gap 0") << QStringList{"--gap", "0"} << noPort << none << none
                           << std::optional(0);
    QTest::newRow("gap 1000") << QStringList{"--gap", "1000"} << noPort << none << none
                              << std::optional(1000);
    QTest::newRow("device path") << QStringList{"--port", "/dev/ttyUSB3"}
                                 << std::optional<QString>("/dev/ttyUSB3") << none << none << none;
    QTest::newRow("Com n") << QStringList{"--port", "Com4"} << std::optional<QString>("Com4")
                           << none << none << none;
    QTest::newRow("tcp name") << QStringList{"--port", "tcp://plc-gw.local:9094"}
                              << std::optional<QString>("tcp://plc-gw.local:9094") << none << none
                              << none;
    QTest::newRow("everything") << QStringList{"--port", "tcp://[::1]:1", "--station", "7",
                                               "--baud", "19200",         "--gap",     "5"}
                                << std::optional<QString>("tcp://[::1]:1") << std::optional(7)
                                << std::optional(19200) << std::optional(5);
    QTest::newRow("the last of a repeated option")
        << QStringList{"--station", "3", "--station", "4"} << noPort << std::optional(4) << none
        << none;
}

void TestOptions::goodForms() {
    QFETCH(QStringList, args);
    QString error;
    const auto options = parse(args, error);
    QVERIFY2(options, qPrintable(error));
    QTEST(options->port, "port");
    QTEST(options->station, "station");
    QTEST(options->baud, "baud");
    QTEST(options->gapMs, "gap");
}

void TestOptions::badForms_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("option"); // the option the line must name
    QTest::newRow("station 0") << QStringList{"--station", "0"} << "--station";
    QTest::newRow("station 100") << QStringList{"--station", "100"} << "--station";
    QTest::newRow("station -1") << QStringList{"--station=-1"} << "--station";
    QTest::newRow("station x") << QStringList{"--station", "x"} << "--station";
    // The parser takes this as a value that is empty, not as a missing one, so the refusal has to
    // come from readLineOptions.
    QTest::newRow("station empty") << QStringList{"--station="} << "--station";
    QTest::newRow("station with space") << QStringList{"--station", " 7"} << "--station";
    QTest::newRow("baud 9601") << QStringList{"--baud", "9601"} << "--baud";
    QTest::newRow("baud 0") << QStringList{"--baud", "0"} << "--baud";
    // Equal to a listed rate as a number, yet refused for its form; 1e3 for the gap is the same
    // case with 1000.
    QTest::newRow("baud 9600.0") << QStringList{"--baud", "9600.0"} << "--baud";
    QTest::newRow("gap -1") << QStringList{"--gap=-1"} << "--gap";
    QTest::newRow("gap 1001") << QStringList{"--gap", "1001"} << "--gap";
    QTest::newRow("gap 1e3") << QStringList{"--gap", "1e3"} << "--gap";
    QTest::newRow("port tcp without port") << QStringList{"--port", "tcp://host"} << "--port";
    QTest::newRow("port tcp port 0") << QStringList{"--port", "tcp://host:0"} << "--port";
    QTest::newRow("port tcp port 99999") << QStringList{"--port", "tcp://host:99999"} << "--port";
    QTest::newRow("port empty") << QStringList{"--port="} << "--port";
    QTest::newRow("port blank") << QStringList{"--port", " "} << "--port";
    QTest::newRow("port other scheme") << QStringList{"--port", "udp://host:9094"} << "--port";
}

void TestOptions::badForms() {
    QFETCH(QStringList, args);
    QFETCH(QString, option);
    QString error;
    QVERIFY(!parse(args, error));
    // The name has to come first, as in "--gap takes ", so a message that only mentions the option
    // further on fails.
    QVERIFY2(error.startsWith(option + QStringLiteral(" takes ")), qPrintable(error));
    QVERIFY(!error.contains(u'\n'));
}

void TestOptions::tcpSpecs_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text"); // HOST:PORT as the boxes name it
    QTest::newRow("IPv4") << "tcp://192.168.1.10:9094" << true << "192.168.1.10" << 9094
                          << "192.168.1.10:9094";
    // The host is kept without its brackets, and text() puts them back so that the port's colon
    // stays distinct from the address's own.
    QTest::newRow("IPv6") << "tcp://[fe80::1]:502" << true << "fe80::1" << 502 << "[fe80::1]:502";
    QTest::newRow("name") << "tcp://plc-gw.local:65535" << true << "plc-gw.local" << 65535
                          << "plc-gw.local:65535";
    QTest::newRow("scheme in capitals") << "TCP://host:1" << true << "host" << 1 << "host:1";
    QTest::newRow("no port") << "tcp://host" << false << "" << 0 << "";
    QTest::newRow("empty port") << "tcp://host:" << false << "" << 0 << "";
    QTest::newRow("port 0") << "tcp://host:0" << false << "" << 0 << "";
    // One past the largest 16-bit port. Cut to 16 bits, 65536 would become 0 and 99999 would
    // become 34463, a valid port, so the range has to be checked on the wider number.
    QTest::newRow("port 65536") << "tcp://host:65536" << false << "" << 0 << "";
    QTest::newRow("port 99999") << "tcp://host:99999" << false << "" << 0 << "";
    QTest::newRow("port with sign") << "tcp://host:+80" << false << "" << 0 << "";
    QTest::newRow("no host") << "tcp://:9094" << false << "" << 0 << "";
    QTest::newRow("bad IPv4") << "tcp://300.1.1.1:9094" << false << "" << 0 << "";
    // Without brackets the last colon could belong to the address or the port, so the form is
    // refused rather than guessed.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:9094" << false << "" << 0 << "";
    QTest::newRow("brackets round no IPv6") << "tcp://[host]:9094" << false << "" << 0 << "";
    QTest::newRow("a path after the port") << "tcp://host:9094/x" << false << "" << 0 << "";
    QTest::newRow("a space in the name") << "tcp://my host:9094" << false << "" << 0 << "";
    QTest::newRow("a device path") << "/dev/ttyUSB0" << false << "" << 0 << "";
}

void TestOptions::tcpSpecs() {
    QFETCH(QString, target);
    QFETCH(bool, valid);
    const auto endpoint = linklayer::parseTcpTarget(target);
    QCOMPARE(endpoint.has_value(), valid);
    // Rows marked invalid hold fillers in the remaining columns, so these are compared only for a
    // parsed endpoint.
    if (endpoint) {
        QTEST(endpoint->host, "host");
        // The column is an int and QTEST needs the same type, hence the cast.
        QTEST(int(endpoint->port), "port");
        QTEST(endpoint->text(), "text");
    }
}

// Nothing here draws, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestOptions)
#include "test_options.moc"
