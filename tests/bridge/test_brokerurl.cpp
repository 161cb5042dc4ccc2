// The broker's URL: each part read, each malformed form refused with its reason, and no refusal
// that holds the password.
#include "bridge/brokerurl.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(bridge::UrlRefusal)

class TestBrokerUrl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        write(QStringLiteral("pw"), "from-file\n");
        write(QStringLiteral("crlf"), "crlf-pw\r\n");
        write(QStringLiteral("empty"), "");
        write(QStringLiteral("ca.pem"), "-----BEGIN CERTIFICATE-----\n");
    }

    void goodForms_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("environment"); // "-": not set
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password"); // "-": none
        QTest::addColumn<QString>("prefix");
        QTest::newRow("host and prefix") << "mqtt://broker/line1"
                                         << ""
                                         << ""
                                         << "-" << false << "broker" << 1883 << ""
                                         << "-"
                                         << "line1";
        QTest::newRow("port, levels") << "mqtt://10.0.0.5:1884/plant/hall2/line7"
                                      << ""
                                      << ""
                                      << "-" << false << "10.0.0.5" << 1884 << ""
                                      << "-"
                                      << "plant/hall2/line7";
        QTest::newRow("user and password") << "mqtt://line:s3cret@broker/p"
                                           << ""
                                           << ""
                                           << "-" << false << "broker" << 1883 << "line"
                                           << "s3cret"
                                           << "p";
        QTest::newRow("escaped password") << "mqtt://line:a%40b%3Ac@broker/p"
                                          << ""
                                          << ""
                                          << "-" << false << "broker" << 1883 << "line"
                                          << "a@b:c"
                                          << "p";
        QTest::newRow("bare @ in a password") << "mqtt://line:a@b@broker/p"
                                              << ""
                                              << ""
                                              << "-" << false << "broker" << 1883 << "line"
                                              << "a@b"
                                              << "p";
        QTest::newRow("password from the file") << "mqtt://line@broker/p"
                                                << ""
                                                << "pw"
                                                << "-" << false << "broker" << 1883 << "line"
                                                << "from-file"
                                                << "p";
        QTest::newRow("file with CRLF") << "mqtt://line@broker/p"
                                        << ""
                                        << "crlf"
                                        << "-" << false << "broker" << 1883 << "line"
                                        << "crlf-pw"
                                        << "p";
        QTest::newRow("password from the environment")
            << "mqtt://line@broker/p"
            << ""
            << ""
            << "env-pw" << false << "broker" << 1883 << "line"
            << "env-pw"
            << "p";
        QTest::newRow("the URL's password before the environment's")
            << "mqtt://line:url-pw@broker/p"
            << ""
            << ""
            << "env-pw" << false << "broker" << 1883 << "line"
            << "url-pw"
            << "p";
        QTest::newRow("no user: the environment is not used")
            << "mqtt://broker/p"
            << ""
            << ""
            << "env-pw" << false << "broker" << 1883 << ""
            << "-"
            << "p";
        QTest::newRow("IPv6") << "mqtt://[::1]:1999/p"
                              << ""
                              << ""
                              << "-" << false << "::1" << 1999 << ""
                              << "-"
                              << "p";
        QTest::newRow("mqtts") << "mqtts://broker.plant/p"
                               << "ca.pem"
                               << ""
                               << "-" << true << "broker.plant" << 8883 << ""
                               << "-"
                               << "p";
        QTest::newRow("scheme in capitals") << "MQTT://broker/p"
                                            << ""
                                            << ""
                                            << "-" << false << "broker" << 1883 << ""
                                            << "-"
                                            << "p";
        QTest::newRow("escaped space in the prefix") << "mqtt://broker/hall%202"
                                                     << ""
                                                     << ""
                                                     << "-" << false << "broker" << 1883 << ""
                                                     << "-"
                                                     << "hall 2";
    }
    void goodForms() {
        QFETCH(QString, url);
        QFETCH(QString, ca);
        QFETCH(QString, file);
        QFETCH(QString, environment);
        bridge::UrlRefusal refusal{};
        const auto read = bridge::readBrokerUrl(
            url, ca.isEmpty() ? QString() : dir_.filePath(ca),
            file.isEmpty() ? QString() : dir_.filePath(file),
            environment == QLatin1String("-") ? std::nullopt : std::optional<QString>(environment),
            refusal);
        QVERIFY2(read, qPrintable(bridge::urlRefusalLine(refusal)));
        QTEST(read->tls, "tls");
        QTEST(read->host, "host");
        QTEST(read->port, "port");
        QTEST(read->user, "user");
        QTEST(read->password.value_or(QStringLiteral("-")), "password");
        QTEST(read->prefix, "prefix");
    }

    void badForms_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bridge::UrlRefusal>("why");
        using R = bridge::UrlRefusal;
        QTest::newRow("http") << "http://broker/p"
                              << ""
                              << "" << R::NotMqtt;
        QTest::newRow("tcp") << "tcp://broker:1883/p"
                             << ""
                             << "" << R::NotMqtt;
        QTest::newRow("no scheme") << "broker/p"
                                   << ""
                                   << "" << R::NotMqtt;
        QTest::newRow("no host") << "mqtt:///p"
                                 << ""
                                 << "" << R::Malformed;
        QTest::newRow("user, no host") << "mqtt://line:secret@/p"
                                       << ""
                                       << "" << R::Malformed;
        QTest::newRow("bad escape") << "mqtt://line:%zz@broker/p"
                                    << ""
                                    << "" << R::Malformed;
        QTest::newRow("NUL escaped") << "mqtt://line:a%00b@broker/p"
                                     << ""
                                     << "" << R::Malformed;
        QTest::newRow("space in the host") << "mqtt://bro ker/p"
                                           << ""
                                           << "" << R::Malformed;
        QTest::newRow("IPv6 unclosed") << "mqtt://[::1/p"
                                       << ""
                                       << "" << R::Malformed;
        QTest::newRow("port 0") << "mqtt://broker:0/p"
                                << ""
                                << "" << R::BadPort;
        QTest::newRow("port 65536") << "mqtt://broker:65536/p"
                                    << ""
                                    << "" << R::BadPort;
        QTest::newRow("port empty") << "mqtt://broker:/p"
                                    << ""
                                    << "" << R::BadPort;
        QTest::newRow("port +1") << "mqtt://broker:+1/p"
                                 << ""
                                 << "" << R::BadPort;
        QTest::newRow("no prefix") << "mqtt://broker"
                                   << ""
                                   << "" << R::NoPrefix;
        QTest::newRow("empty prefix") << "mqtt://broker/"
                                      << ""
                                      << "" << R::NoPrefix;
        QTest::newRow("wildcard +") << "mqtt://broker/plant/+"
                                    << ""
                                    << "" << R::BadPrefix;
        QTest::newRow("wildcard # escaped") << "mqtt://broker/plant%23"
                                            << ""
                                            << "" << R::BadPrefix;
        QTest::newRow("empty level") << "mqtt://broker/a//b"
                                     << ""
                                     << "" << R::BadPrefix;
        QTest::newRow("trailing slash") << "mqtt://broker/a/"
                                        << ""
                                        << "" << R::BadPrefix;
        QTest::newRow("query") << "mqtt://broker/p?x=1"
                               << ""
                               << "" << R::QueryOrFragment;
        QTest::newRow("fragment") << "mqtt://broker/p#x"
                                  << ""
                                  << "" << R::QueryOrFragment;
        QTest::newRow("password without user") << "mqtt://:secret@broker/p"
                                               << ""
                                               << "" << R::PasswordNoUser;
        QTest::newRow("password twice") << "mqtt://line:secret@broker/p"
                                        << ""
                                        << "pw" << R::PasswordTwice;
        QTest::newRow("no password file") << "mqtt://line@broker/p"
                                          << ""
                                          << "missing" << R::PasswordFile;
        QTest::newRow("empty password file") << "mqtt://line@broker/p"
                                             << ""
                                             << "empty" << R::PasswordFile;
        QTest::newRow("--ca for mqtt") << "mqtt://broker/p"
                                       << "ca.pem"
                                       << "" << R::CaWithoutTls;
        QTest::newRow("mqtts without --ca") << "mqtts://broker/p"
                                            << ""
                                            << "" << R::TlsWithoutCa;
        QTest::newRow("mqtts, no such CA") << "mqtts://broker/p"
                                           << "missing.pem"
                                           << "" << R::CaFile;
    }
    void badForms() {
        QFETCH(QString, url);
        QFETCH(QString, ca);
        QFETCH(QString, file);
        bridge::UrlRefusal refusal{};
        const auto read = bridge::readBrokerUrl(url, ca.isEmpty() ? QString() : dir_.filePath(ca),
                                                file.isEmpty() ? QString() : dir_.filePath(file),
                                                std::nullopt, refusal);
        QVERIFY(!read);
        QTEST(refusal, "why");
        // Refusals name the form, never what was given: no secret of the URL goes to stderr.
        const QString line = bridge::urlRefusalLine(refusal);
        QVERIFY(!line.isEmpty());
        QVERIFY(!line.contains(QLatin1String("secret")));
    }

private:
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestBrokerUrl)
#include "test_brokerurl.moc"
