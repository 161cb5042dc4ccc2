// What fp0ctl reads and decodes without a line: the RT reply (and the reply to station EE), the
// value an entry's write carries or its refusal, and the command line's refusals.
#include "commands/entries.h"
#include "ctl/cli.h"
#include "ctl/report.h"
#include "protocol/frame.h"
#include "protocol/status.h"

#include <QTest>

namespace {

// Lets the rows spell out only the readable part of a frame and leaves its completion to the
// protocol code, so a reply fails a test for its content and not for a missing check code.
QString sealed(const QString& text) {
    return protocol::frame(text);
}

} // namespace

class TestCtl : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the 16 hex digits after the RT header. In the first, 41 is the model, 25 the
    // version shown as 2.5, 05 the capacity, 81 the mode flags, 01 the error flags and 2D00 the
    // diagnostic word. The 00 between the mode and error flags has no column.
    void statusDecoded_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("diag");
        // The diagnostic word travels low byte first: 2D00 is 45.
        QTest::newRow("C32 RUN remote, error 45")
            << "4125058100012D00" << 0x41 << "2.5" << 5 << 0x81 << 0x01 << 45;
        // The capacity byte is read as decimal digits: 10 means 10, where a hex reading would give
        // 16.
        QTest::newRow("T32 capacity 10")
            << "4212100000000000" << 0x42 << "1.2" << 10 << 0x00 << 0x00 << 0;
        QTest::newRow("a blank in the data")
            << "40230300000134 12" << 0 << "" << 0 << 0 << 0 << 0; // a blank: no status
        // Both bytes of the diagnostic word are non-zero here, so a decoder that forgot the swap
        // would return 0x3412 and fail.
        QTest::newRow("code 0x1234")
            << "4023030000013412" << 0x40 << "2.3" << 3 << 0 << 0x01 << 0x1234;
    }
    void statusDecoded() {
        QFETCH(QString, data);
        QFETCH(int, model);
        const auto s = protocol::decodeStatus(sealed(QStringLiteral("%01$RT") + data));
        // A model of 0 marks a row whose data must be rejected. Returning here keeps the field
        // checks below from dereferencing an empty status.
        if (model == 0) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->modelCode, model);
        // QTEST fetches the named column itself and compares it with the value, which is why these
        // columns have no QFETCH above.
        QTEST(protocol::versionText(s->versionByte), "version");
        QTEST(s->capacityK, "capacity");
        QTEST(s->modeFlags, "mode");
        QTEST(s->errorFlags, "errors");
        QTEST(s->selfDiagnostic, "diag");
    }

    // These replies are all completed by sealed(), so what must stop them is the content: an error
    // reply, another command with the very data a status would carry, and 8 or 18 data digits
    // where a status has 16.
    void otherRepliesAreNoStatus_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("error reply") << sealed(QStringLiteral("%01!61"));
        QTest::newRow("RD reply") << sealed(QStringLiteral("%01$RD4125058100012D00"));
        QTest::newRow("short data") << sealed(QStringLiteral("%01$RT41250581"));
        QTest::newRow("long data") << sealed(QStringLiteral("%01$RT4125058100012D0000"));
    }
    void otherRepliesAreNoStatus() {
        QFETCH(QString, reply);
        QVERIFY(!protocol::decodeStatus(reply));
    }

    // A frame to EE may be answered as from EE or as from the PLC's own station; noise before it
    // and a bad check code are no reply.
    void replyToAnyStation_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("station"); // 0: EE
        QTest::addColumn<int>("error");   // 0: a status
        // The two frames differ only in the station field, EE or 05; the status data is the same.
        const QByteArray ee = protocol::toWire(sealed(QStringLiteral("%EE$RT4125058100000000")));
        const QByteArray own = protocol::toWire(sealed(QStringLiteral("%05$RT4125058100000000")));
        QTest::newRow("EE") << ee << true << 0 << 0;
        QTest::newRow("own station") << own << true << 5 << 0;
        // The noise itself contains a '%', the character that starts a frame, so the search must
        // go on past a false start to the real one.
        QTest::newRow("noise first") << QByteArray("\xff%x") + ee << true << 0 << 0;
        // An error reply counts as found: the result then carries code 41 in place of a status.
        QTest::newRow("error reply")
            << protocol::toWire(sealed(QStringLiteral("%EE!41"))) << true << 0 << 41;
        QByteArray bad = ee;
        // The second byte from the end belongs to the check code. Choosing '1' only when it is
        // '0', and '0' otherwise, guarantees that the byte really changes.
        bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
        QTest::newRow("bad check code") << bad << false << 0 << 0;
        // The header and data of this frame take 6 + 16 = 22 characters, so 20 bytes end inside
        // the data, before the check code.
        QTest::newRow("cut short") << ee.first(20) << false << 0 << 0;
    }
    void replyToAnyStation() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        QFETCH(int, station);
        QFETCH(int, error);
        const auto r = protocol::statusReplyIn(bytes);
        QCOMPARE(r.has_value(), found);
        // The comparison above has already ended the test on a mismatch, so r holds a value
        // whenever found is true. An absent station or error code becomes 0, the figure the rows
        // use for EE and for a status.
        if (found) {
            QCOMPARE(r->station.value_or(0), station);
            QCOMPARE(r->reply.errorCode.value_or(0), error);
        }
    }

    void statusJsonAsDocumented() {
        protocol::PlcStatus s;
        s.modelCode = 0x41;
        s.versionByte = 0x25;
        s.capacityK = 5;
        s.modeFlags = protocol::kModeRun | protocol::kModeRemote;
        // Bit 0 has a text of its own in the output, while 0x40 is bit 6, which has none and is
        // therefore reported by its number.
        s.errorFlags = 0x01 | 0x40;
        s.selfDiagnostic = 45;
        // The whole string is compared, so key order and spacing are fixed too. Scan times are
        // held in tenths of a millisecond: 12, 8 and 34 come out as 1.2, 0.8 and 3.4.
        QCOMPARE(ctl::statusJson(s, ctl::ScanTime{12, 8, 34}),
                 QStringLiteral("{\"model\": \"FP0 C32\", \"model_code\": \"41\", \"version\": "
                                "\"2.5\", \"program_capacity_k\": 5, \"mode\": \"RUN\", "
                                "\"remote\": true, \"errors\": [\"self-diagnostic error\", "
                                "\"error flag bit 6\"], \"self_diagnostic_code\": 45, "
                                "\"scan_ms\": {\"current\": 1.2, \"min\": 0.8, \"max\": 3.4}}"));
        s.modelCode = 0x4A; // unknown: shown as itself
        // Only the start of the text is compared, so this checks the model fallback and says
        // nothing about how a missing scan time is written.
        QVERIFY(ctl::statusJson(s, std::nullopt)
                    .startsWith(QStringLiteral("{\"model\": \"4A\", \"model_code\": \"4A\"")));
    }

    // The message a write carries: the value in the entry's format, or a refusal and nothing.
    void writeEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text"); // empty: refused
        // The kind is kept as a plain int, which needs no metatype declaration. Rows that expect a
        // message put 0 here, and it is not read for them.
        QTest::addColumn<int>("refusal");
        using K = commands::RefusalKind;
        QTest::newRow("signed") << "DT100"
                                << "-5"
                                << "%01#WDD0010000100FBFF" << 0;
        QTest::newRow("signed low end") << "DT100"
                                        << "-32768"
                                        << "%01#WDD00100001000080" << 0;
        QTest::newRow("signed beyond") << "DT100"
                                       << "32768"
                                       << "" << int(K::OutOfRange);
        QTest::newRow("unsigned top") << "DT100:u"
                                      << "65535"
                                      << "%01#WDD0010000100FFFF" << 0;
        QTest::newRow("unsigned negative") << "DT100:u"
                                           << "-1"
                                           << "" << int(K::OutOfRange);
        QTest::newRow("hex") << "DT3:h"
                             << "00ff"
                             << "%01#WDD0000300003FF00" << 0;
        // Hex 10000 is 65536, one more than a 16-bit register holds, so it is refused for its
        // range; 12G in the next row is refused because it cannot be read as hex.
        QTest::newRow("hex five digits") << "DT3:h"
                                         << "10000"
                                         << "" << int(K::OutOfRange);
        QTest::newRow("hex not hex") << "DT3:h"
                                     << "12G"
                                     << "" << int(K::InvalidValue);
        // -70000 is FFFEEE90. The low word EE90 goes first as 90EE, then FFFE as FEFF, into
        // registers 00200 and 00201.
        QTest::newRow("32 bits") << "DT200:d32"
                                 << "-70000"
                                 << "%01#WDD002000020190EEFEFF" << 0;
        QTest::newRow("32 bits beyond") << "DT200:d32"
                                        << "2147483648"
                                        << "" << int(K::OutOfRange);
        QTest::newRow("a fraction") << "DT100"
                                    << "1.5"
                                    << "" << int(K::InvalidValue);
        QTest::newRow("not a number") << "DT100"
                                      << "ten"
                                      << "" << int(K::InvalidValue);
    }
    void writeEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QFETCH(QString, text);
        const commands::EntryParse parsed = commands::parseEntries(entry);
        // Guards the front() call below: an entry that failed to parse, or gave several registers,
        // ends the test here.
        QCOMPARE(parsed.entries.size(), size_t(1));
        const commands::Outcome o = commands::writeEntry(parsed.entries.front(), value);
        if (text.isEmpty()) {
            QVERIFY(!o.request);
            QVERIFY(o.refusal);
            QTEST(int(o.refusal->kind), "refusal");
        } else {
            QVERIFY(o.request);
            QCOMPARE(o.request->message.text, text);
        }
    }

    // The value of a read reply as the record writes it.
    void readValue_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("value");
        QTest::newRow("signed") << "DT100"
                                << "FBFF"
                                << "-5";
        // The same FBFF as in the signed row: the word is FFFB, which is -5 signed and 65536 - 5 =
        // 65531 unsigned. The format of the entry alone decides.
        QTest::newRow("unsigned") << "DT100:u"
                                  << "FBFF"
                                  << "65531";
        QTest::newRow("hex") << "DT3:h"
                             << "FF00"
                             << "00FF";
        // The reverse of the 32-bit write above: 90EE and FEFF are swapped to EE90 and FFFE, and
        // with the low word first they make FFFEEE90, or -70000.
        QTest::newRow("32 bits") << "DT200:d32"
                                 << "90EEFEFF"
                                 << "-70000";
    }
    void readValue() {
        QFETCH(QString, entry);
        QFETCH(QString, data);
        QFETCH(QString, value);
        const commands::WatchEntry e = commands::parseEntries(entry).entries.front();
        // The expected value is wrapped in an optional so that a reply that gives no value fails
        // the comparison instead of being dereferenced.
        QCOMPARE(commands::entryValue(e, sealed(QStringLiteral("%01$RD") + data)),
                 std::optional<QString>(value));
    }

    // What the fixed polls read (DT0-DT4, X0) are entries of a read; a range gives one entry a
    // register.
    void readEntriesParsed() {
        QCOMPARE(commands::parseEntries(u"DT3").entries.size(), size_t(1));
        QCOMPARE(commands::parseEntries(u"X0").entries.size(), size_t(1));
        // Both ends of a range are included: 100 to 103 is four entries.
        QCOMPARE(commands::parseEntries(u"DT100-DT103").entries.size(), size_t(4));
        QVERIFY(commands::parseEntries(u"WQ3").refusal);
        QVERIFY(commands::parseEntries(u"").refusal);
    }

    // Each row pairs a command line, already split into words, with a fragment that its error
    // message must contain.
    void commandLineRefused_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("says");
        QTest::newRow("no command") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"jump"} << "unknown command 'jump'";
        QTest::newRow("bad station") << QStringList{"--station", "0", "status"} << "--station";
        // This row joins option and value with '=', while the rows around it pass them as two
        // words; both forms must reach the same range check.
        QTest::newRow("bad baud") << QStringList{"--baud=1200", "status"} << "--baud";
        QTest::newRow("bad port") << QStringList{"--port", "ftp://x", "status"} << "--port";
        QTest::newRow("bad timeout") << QStringList{"--timeout", "0", "status"} << "--timeout";
        // The option is the last word, so there is nothing after it to take as its value.
        QTest::newRow("no value") << QStringList{"status", "--port"} << "needs a value";
        QTest::newRow("unknown option") << QStringList{"--fast", "status"} << "'--fast'";
        QTest::newRow("json for write") << QStringList{"--json", "write", "DT1", "1"} << "--json";
        QTest::newRow("stations for status")
            << QStringList{"status", "--stations", "1-5"} << "--stations is for find";
        QTest::newRow("stations downwards")
            << QStringList{"find", "--stations", "9-5"} << "--stations takes";
        QTest::newRow("count for read")
            << QStringList{"read", "DT1", "--count", "2"} << "for watch";
        QTest::newRow("write one word") << QStringList{"write", "DT1"} << "wrong number";
        QTest::newRow("status with words") << QStringList{"status", "x"} << "takes no arguments";
    }
    void commandLineRefused() {
        QFETCH(QStringList, words);
        QFETCH(QString, says);
        QString error;
        QVERIFY(!ctl::readCommandLine(words, error));
        // Only a fragment is matched, so the rest of the wording may change freely; on failure the
        // actual message is printed.
        QVERIFY2(error.contains(says), qPrintable(error));
    }

    // A negative value is a value, not an option; options may follow the command.
    void commandLineRead() {
        QString error;
        const auto in = ctl::readCommandLine(
            {"write", "DT100", "-5", "--station", "7", "--port=/dev/ttyUSB1"}, error);
        QVERIFY2(in, qPrintable(error));
        QCOMPARE(in->command, ctl::Command::Write);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its comma and pass the macro too many arguments.
        QCOMPARE(in->arguments, (QStringList{"DT100", "-5"}));
        QCOMPARE(in->station, 7);
        QCOMPARE(in->port, QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(in->baud, 9600); // the window's defaults
        QCOMPARE(in->timeoutSeconds, 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCtl)
#include "test_ctl.moc"
