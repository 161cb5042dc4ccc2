// The control commands in process: addresses, values, modes, the trace and the help.

#include "sim/control.h"
#include "sim/faults.h"

#include <QTest>

using namespace sim;

namespace {

// Changes made by a command stay in the state passed in, so successive calls on one SimState act
// like one session. The reply comes back with its line endings, and the tests compare those too.
QString run(SimState& state, const QString& line, Nanos now = 0) {
    return QString::fromStdString(executeControl(line.toStdString(), state, now));
}

} // namespace

class TestControl : public QObject {
    Q_OBJECT
private slots:
    void control_data();
    void control();
    void controlSetXIsAFieldInput();
    void controlTrace();
    void controlHelpListsEveryFault();
    void blankLineIsABadCommand();
};

// Each row is one session: commands and replies are paired by position, so a reply list of another
// length fails in control() before anything runs.
void TestControl::control_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("replies"); // "err" matches any error
    // Both strings are cut at "; ", so neither a command nor an expected reply may contain that
    // pair of characters.
    auto row = [](const char* name, const QString& commands, const QString& replies) {
        QTest::newRow(name) << commands.split(QLatin1String("; "))
                            << replies.split(QLatin1String("; "));
    };
    // The last digit of a contact address is a hexadecimal bit, the digits before it the word:
    // Y000A is bit 10 of WY0, and 1 << 10 reads back as 1024.
    row("contact in full form", "set Y000A 1; get Y000A; get WY0", "ok; ok 1; ok 1024");
    row("contact in short form", "set R5 1; get R0005; get WR0", "ok; ok 1; ok 32");
    row("contact word and bit", "set R62F 1; get WR62; set R62F 0; get R62F",
        "ok; ok 32768; ok; ok 0");
    row("bit in lower case", "set Ya 1; get YA", "ok; ok 1");
    row("word", "set WY12 0x8001; get Y120; get Y12F; get Y121", "ok; ok 1; ok 1; ok 0");
    row("DT takes negatives", "set DT10 -1; get DT10", "ok; ok 65535");
    // 100000 is 1 * 65536 + 34464, so DT10 holds 34464 and DT11 holds 1.
    row("DDT low word first", "set DDT10 100000; get DT10; get DT11; get DDT10",
        "ok; ok 34464; ok 1; ok 100000");
    row("DDT negative", "set DDT0 -2; get DDT0", "ok; ok 4294967294");
    // DDT1659 fails although DT1659 exists, because its high word would be DT1660.
    row("last DT of C16", "set DT1659 7; get DT1659; get DT1660; get DDT1659",
        "ok; ok 7; err; err");
    row("out of range", "get WX13; get X130; get R630; get WR63", "err; err; err; err");
    // A word takes signed and unsigned forms, -32768 to 65535; the two rejected numbers lie just
    // outside, and 4294967296 is 2^32, one too many for a double word.
    row("bad values", "set Y0 2; set DT0 65536; set DT0 -32769; set DT0 abc; set DDT0 4294967296",
        "err; err; err; err; err");
    row("bad addresses", "get Q0; get DTX; get W; get X; set DT0", "err; err; err; err; err");
    row("link relays and words", "set L2A 1; get WL2; set WL63 0x8000; get L63F; get WL64",
        "ok; ok 1024; ok; ok 1; err");
    row("LD and FL", "set LD127 5; get LD127; get LD128; get FL0", "ok; ok 5; err; err");
    // Timers and counters share one numbering, split at 100 here: T100 and C99 are errors although
    // C100 is valid, and C144 is past the end.
    row("timer and counter contacts", "set T3 1; get T3; get C100; get T100; get C99; get C144",
        "ok; ok 1; ok 0; err; err; err");
    row("set and elapsed values", "set SV0 30; get SV0; set EV143 -1; get EV143; get SV144",
        "ok; ok 30; ok; ok 65535; err");
    // Setting R9010 is answered with ok, yet the relay still reads 1.
    row("special relays by the system", "get R9010; get R9011; set R9010 0; get R9010",
        "ok 1; ok 0; ok; ok 1");
    // R9000 follows DT9000: it turns on once an error code other than 0 is stored there.
    row("self-diagnostic error", "get R9000; set DT9000 45; get R9000; get DT9000",
        "ok 0; ok; ok 1; ok 45");
    row("special registers end at DT9111", "get DT9111; get DT9112; get DT8999", "ok 0; err; err");
    row("mode", "mode; mode prog; mode; mode run; mode; mode stop",
        "ok run; ok; ok prog; ok; ok run; err");
    row("PROG turns outputs off", "set Y0 1; mode prog; get Y0", "ok; ok; ok 0");
    row("fault arm and clear", "fault; fault delay 50 3; fault; fault clear; fault",
        "ok none; ok; ok delay 50 3; ok; ok none");
    // Arming replaces the earlier fault, and a count left out reads back as 1.
    row("the last fault armed wins", "fault error 42 2; fault trickle 5; fault",
        "ok; ok; ok trickle 5 1");
    row("count", "count; count tx; count rx", "ok 0; ok 0; err");
    row("pty", "get pty; get hangups; get connections", "ok /dev/pts/99; ok 0; ok 0");
    row("unknown", "frobnicate; get; set X0; GET WX0", "err; err; err; err");
    row("extra words", "mode run now; trace clear all; count tx 2; help me; get pty 2",
        "err; err; err; err; err");
}

// The state is new for each row and shared by its commands, so a later get sees what an earlier
// set did.
void TestControl::control() {
    QFETCH(QStringList, commands);
    QFETCH(QStringList, replies);
    QCOMPARE(commands.size(), replies.size());
    SimState state;
    state.ptyPath = "/dev/pts/99";
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString reply = run(state, commands[i]);
        QVERIFY2(reply.endsWith(QLatin1Char('\n')), qPrintable(commands[i]));
        const QString line = reply.chopped(1);
        // Only the prefix of an error is checked, so its wording can change without breaking rows.
        if (replies[i] == QLatin1String("err")) {
            QVERIFY2(line.startsWith(QLatin1String("err ")),
                     qPrintable(commands[i] + " -> " + line));
        } else {
            QCOMPARE(line, replies[i]);
        }
    }
}

void TestControl::controlSetXIsAFieldInput() {
    SimState state;
    // This goes straight to memory and leaves the field input alone, which is why the next refresh
    // can undo it.
    state.memory.setContact(Area::X, 0, 1, true); // written from the line
    QCOMPARE(run(state, "get X1"), QStringLiteral("ok 1\n"));
    // Flipping a switch refreshes the inputs: X1 goes back to what its switch says.
    QCOMPARE(run(state, "set X5 1"), QStringLiteral("ok\n"));
    QCOMPARE(run(state, "get X1"), QStringLiteral("ok 0\n"));
    QCOMPARE(run(state, "get X5"), QStringLiteral("ok 1\n"));
    QCOMPARE(run(state, "set WX2 0x00F0"), QStringLiteral("ok\n"));
    QCOMPARE(run(state, "get X24"), QStringLiteral("ok 1\n"));
    // Only the switch X5 is kept, 1 << 5 = 0x0020; the direct write to X1 never reached the field
    // input.
    QCOMPARE(state.memory.fieldInput(0), std::uint16_t(0x0020));
}

void TestControl::controlTrace() {
    SimState state;
    QCOMPARE(run(state, "trace"), QStringLiteral("ok+ 0\n.\n"));
    state.trace.add({1, 2, true, "%01#RT01\r"});
    state.trace.add({3, 4, false, "%01$RT\r"});
    // A reply of several lines gives its line count after "ok+" and ends with a lone dot. The
    // carriage return is printed as a backslash and r, so each frame stays on one line.
    QCOMPARE(run(state, "trace"),
             QStringLiteral("ok+ 2\n1 2 rx %01#RT01\\r\n3 4 tx %01$RT\\r\n.\n"));
    QCOMPARE(run(state, "count"), QStringLiteral("ok 1\n"));
    QCOMPARE(run(state, "count tx"), QStringLiteral("ok 1\n"));
    // Clearing the trace also sets the frame count back to 0.
    QCOMPARE(run(state, "trace clear"), QStringLiteral("ok\n"));
    QCOMPARE(run(state, "count"), QStringLiteral("ok 0\n"));
    QCOMPARE(run(state, "trace"), QStringLiteral("ok+ 0\n.\n"));
}

void TestControl::controlHelpListsEveryFault() {
    SimState state;
    const QString help = run(state, "help");
    QVERIFY(help.startsWith(QLatin1String("ok+")));
    QVERIFY(help.endsWith(QLatin1String("\n.\n")));
    // Looping over kFaults makes a newly added fault fail here until the help names it.
    for (const auto& f : kFaults) {
        QVERIFY2(
            help.contains(QLatin1String("fault ") + QLatin1String(f.name.data(), f.name.size())),
            f.name.data());
    }
}

void TestControl::blankLineIsABadCommand() {
    SimState state;
    for (const char* line : {"", "   ", "\t", "\r\n"}) {
        const QString reply = run(state, line);
        // Exactly one newline means a blank line still gets one complete reply line, so a client
        // waiting for an answer is not left hanging.
        QVERIFY2(reply.startsWith(QLatin1String("err ")) && reply.count('\n') == 1,
                 qPrintable(reply));
    }
}

QTEST_APPLESS_MAIN(TestControl)
#include "test_control.moc"
