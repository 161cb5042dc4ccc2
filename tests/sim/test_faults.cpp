// The fault table and its grammar on the control channel: the forms a fault is armed with, what
// `fault` reports, and which frames an armed fault hits.

#include "sim/control.h"
#include "sim/faults.h"

#include <QTest>

using namespace sim;

// Tests fault arming at two levels, without starting a simulator process. The grammar tests send
// control lines as text through `run` to a SimState of their own, then send a bare `fault` to the
// same state to read back what is armed, so the order of the two calls matters. The frame tests
// skip the text and call ArmedFault::take directly, which gives the fault for one frame and uses
// up the count on a hit. No state outlives a test row, so rows can be added or moved freely.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// The reply keeps its closing newline, so expected values in the tests below have to end in one as
// well.
QString run(SimState& state, const QString& line, Nanos now = 0) {
    return QString::fromStdString(executeControl(line.toStdString(), state, now));
}

} // namespace

// Qt Test runs the private slots as tests. A slot named with _data is called first to fill the
// table, and its namesake then runs once for each row, so the two names must change together.
class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void armedFaultCountsDown();
    void faultTableIsConsistent();
    void grammar_data();
    void grammar();
    void reportArmsTheSameFault();
    void aimedFaultHits_data();
    void aimedFaultHits();
};

// With a count of 2, the first take leaves the fault active, the second still returns it with its
// parameter 40 but leaves nothing armed, and the third returns None. The fault therefore has to be
// read from the returned copy, not from `armed` after the call.
void TestFaults::armedFaultCountsDown() {
    ArmedFault armed{Fault::Delay, 40, 2};
    QCOMPARE(armed.take("%01#RT01\r").fault, Fault::Delay);
    QVERIFY(armed.active());
    const ArmedFault second = armed.take("%01#RT01\r");
    QCOMPARE(second.fault, Fault::Delay);
    QCOMPARE(second.parameter, 40);
    QVERIFY(!armed.active());
    QCOMPARE(armed.take("%01#RT01\r").fault, Fault::None);
}

// Checks the lookup in both directions for every row. Two rows that share a name but not a fault
// cannot both pass, since a lookup by name has one answer.
void TestFaults::faultTableIsConsistent() {
    for (const auto& info : kFaults) {
        QCOMPARE(faultByName(info.name), std::optional<Fault>(info.fault));
        QCOMPARE(faultName(info.fault), info.name);
        QVERIFY(info.minParameter <= info.maxParameter);
    }
    QVERIFY(!faultByName("none"));
}

void TestFaults::grammar_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("armed"); // what `fault` reports then; "err": refused
    QTest::addColumn<QString>("says");  // what the refusal names
    auto row = [](const char* line, const char* armed) {
        QTest::newRow(line) << QString::fromLatin1(line) << QString::fromLatin1(armed) << QString();
    };
    auto refused = [](const char* line, const char* says) {
        QTest::newRow(line) << QString::fromLatin1(line) << QStringLiteral("err")
                            << QString::fromLatin1(says);
    };
    // The forms from before the clauses.
    row("fault silence", "ok silence 1");
    row("fault silence 4", "ok silence 4");
    row("fault error 42", "ok error 42 1");
    row("fault error 42 2", "ok error 42 2");
    row("fault delay 50 3", "ok delay 50 3");
    row("fault hangup", "ok hangup 1");
    row("fault repeat 15", "ok repeat 15 1");
    row("fault repeat 0 2", "ok repeat 0 2");
    // A delay clause on any fault.
    row("fault error 53 RT after 1020", "ok error 53 1 RT after 1020");
    row("fault error 53 after 1020", "ok error 53 1 after 1020");
    // Clauses may come in either order, but the report has one fixed order: count, command, then
    // `after`.
    row("fault error 53 after 1020 RT", "ok error 53 1 RT after 1020");
    row("fault silence after 5", "ok silence 1 after 5");
    // A delay of 0 is the same as no clause, so the report drops it.
    row("fault badcheck after 0", "ok badcheck 1");
    row("fault delay 100 after 60000", "ok delay 100 1 after 60000");
    // Aimed at one command.
    row("fault error 61 WCS", "ok error 61 1 WCS");
    row("fault silence 5 WD", "ok silence 5 WD");
    row("fault silence WD 5", "ok silence 5 WD");
    row("fault repeat 15 2 RCCX after 3", "ok repeat 15 2 RCCX after 3");
    row("fault truncate RCSR0020", "ok truncate 1 RCSR0020");
    row("fault", "ok none");
    // Refused, and the fault armed before stays.
    refused("fault delay", "usage: fault delay MS [N] [COMMAND] [after MS]");
    refused("fault repeat", "usage: fault repeat MS");
    refused("fault error 100", "CODE must be 0-99");
    refused("fault error -1", "CODE must be 0-99");
    refused("fault error 4x", "CODE must be 0-99");
    refused("fault delay 60001", "MS must be 0-60000");
    refused("fault silence 0", "N must be 1-1000000");
    refused("fault silence 1000001", "N must be 1-1000000");
    // Refused as a bad N, not as a bad COMMAND the way W-S is further down.
    refused("fault silence 12x", "N must be 1-1000000");
    // A clause given twice is refused as such, whether or not its second value would do.
    refused("fault silence 3 3", "N given twice (usage: fault silence [N]");
    refused("fault silence 2 3", "N given twice");
    refused("fault badcheck 3 4", "N given twice (usage: fault badcheck [N]");
    refused("fault error 42 2 3", "N given twice (usage: fault error CODE [N]");
    refused("fault silence 3 WD 0", "N given twice");
    refused("fault error 61 WCS RD", "COMMAND given twice");
    refused("fault error 61 after 5 after 6", "after MS given twice");
    refused("fault error 61 after 5 after x", "after MS given twice");
    refused("fault nosuch", "unknown fault nosuch");
    refused("fault error 61 wcs", "COMMAND is the start of a command's text");
    refused("fault error 61 W-S", "COMMAND is the start of a command's text");
    refused("fault error 61 after", "after takes MS 0-60000");
    refused("fault error 61 after x", "after takes MS 0-60000");
    refused("fault error 61 after 60001", "after takes MS 0-60000");
    refused("fault silence after -5", "after takes MS 0-60000");
    refused("fault clear 1", "");
}

// A refused line must leave the state untouched. Such rows therefore arm `trickle 7 9` first, and
// the closing report must still show it, with neither the parameter nor the count changed.
void TestFaults::grammar() {
    QFETCH(QString, line);
    QFETCH(QString, armed);
    QFETCH(QString, says);
    SimState state;
    const bool refused = armed == QLatin1String("err");
    if (refused) {
        QCOMPARE(run(state, "fault trickle 7 9"), QStringLiteral("ok\n"));
    }
    const QString reply = run(state, line);
    if (line == QLatin1String("fault")) {
        QCOMPARE(reply, armed + '\n');
        return;
    }
    QVERIFY2(reply.startsWith(refused ? QLatin1String("err ") : QLatin1String("ok\n")),
             qPrintable(reply));
    QVERIFY2(reply.contains(says), qPrintable(reply));
    // One request gets exactly one line back, or a client reading line by line would fall out of
    // step.
    QVERIFY(reply.endsWith('\n') && reply.count('\n') == 1);
    QCOMPARE(run(state, "fault"),
             (refused ? QStringLiteral("ok trickle 7 9") : armed) + QLatin1Char('\n'));
}

void TestFaults::reportArmsTheSameFault() {
    // What `fault` says is itself a line that arms the same fault again.
    for (const char* line : {"fault error 53 2 RT after 1020", "fault repeat 15 RCCX",
                             "fault silence 5 WD", "fault trickle 3 after 9"}) {
        SimState state;
        QCOMPARE(run(state, line), QStringLiteral("ok\n"));
        // Strips the leading "ok " and the newline: "ok repeat 15 1 RCCX\n" becomes "repeat 15 1
        // RCCX". That text differs from the line sent, which gave no count, so the two states are
        // compared by their reports.
        const QString report = run(state, "fault").mid(3).chopped(1);
        SimState again;
        QCOMPARE(run(again, QStringLiteral("fault ") + report), QStringLiteral("ok\n"));
        QCOMPARE(run(again, "fault"), run(state, "fault"));
        QCOMPARE(QStringLiteral("fault ") + QString::fromStdString(describeFault(state.fault)),
                 QStringLiteral("fault ") + report);
    }
}

void TestFaults::aimedFaultHits_data() {
    QTest::addColumn<QString>("aim");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("hits");
    auto row = [](const char* aim, const char* frame, bool hits) {
        QTest::addRow("%s on %s", aim[0] ? aim : "(all)", frame)
            << QString::fromLatin1(aim) << QByteArray(frame) << hits;
    };
    row("", "%01#RT01\r", true);
    row("", "%01RT01\r", true); // no '#': still a frame for us, refused as malformed
    row("RT", "%01#RT01\r", true);
    row("RT", "%EE#RT**\r", true);
    row("RT", "%01#RCSR0000**\r", false);
    // The aim is matched as a prefix of the command text, so RC takes in both RCSR and RCCX, while
    // RCCX leaves RCCY alone.
    row("RC", "%01#RCSR0000**\r", true);
    row("RC", "%01#RCCX00000000**\r", true);
    row("RCCX", "%01#RCCX00000000**\r", true);
    row("RCCX", "%01#RCCY00000000**\r", false);
    row("WCS", "%01#WCSR00201**\r", true);
    row("WCS", "%01#WCPR00201**\r", false);
    row("WD", "%01#WDD0010000100FFFF**\r", true);
    row("RM", "%01#RMR**\r", true);
    row("RT", "%01RT01\r", false);
    // A command text shorter than the aim is a miss, even though it agrees as far as it goes.
    row("RT", "%01#R\r", false);
}

// Starts with a count of 2 so that a hit, which leaves 1, can be told from both a miss and a fault
// that is used up.
void TestFaults::aimedFaultHits() {
    QFETCH(QString, aim);
    QFETCH(QByteArray, frame);
    QFETCH(bool, hits);
    ArmedFault armed{Fault::Silence, 0, 2, aim.toStdString(), 0};
    const ArmedFault now = armed.take(frame.toStdString());
    QCOMPARE(now.fault, hits ? Fault::Silence : Fault::None);
    // Only a hit counts.
    QCOMPARE(armed.remaining, hits ? 1 : 2);
}

QTEST_APPLESS_MAIN(TestFaults)
#include "test_faults.moc"
