// When the serial device listens while a reply comes, as a calculation: the spells after a frame,
// what the look at the frame's end makes of what waits, and when a peer is taken for one faster
// than the line. The figures are worked out by hand from the line's character time.

#include "link/replytiming.h"

#include <QTest>

using namespace linklayer;

Q_DECLARE_METATYPE(linklayer::FrameEndLook)

namespace {

// 8O1: 11 bits a character. At 9600 a character takes 1145.8 us (1145 in whole microseconds).
constexpr qint64 k9600 = 11 * 1'000'000'000LL / 9600;
constexpr qint64 k38400 = 11 * 1'000'000'000LL / 38400;
constexpr qint64 k115200 = 11 * 1'000'000'000LL / 115200;
constexpr qint64 kMs = 1'000'000;
// A poll's frame; the peer can have heard it whole 21.1 ms after its write began at 9600.
constexpr qint64 kFrame = 19;
constexpr int kReply = 13;

// A frame written on a 9600 line, its reply's length awaited; `paced`: a look on time once found
// nothing waiting (the peer keeps to the line's time).
ReplyTiming Written(bool paced = false, bool repeating = false, int awaited = kReply) {
    ReplyTiming t(k9600);
    t.setAwaited(awaited);
    if (repeating) {
        t.setRepeating();
    }
    if (paced) {
        t.frameWritten(kFrame, true);
        t.lookAtFrameEnd(20 * kMs, 0);
    }
    t.frameWritten(kFrame, true);
    return t;
}

} // namespace

class TestReplyTiming : public QObject {
    Q_OBJECT
private slots:
    void firstSpell_data();
    void firstSpell();
    void spellGoesOnAfterTheLook();
    void frameEndLook_data();
    void frameEndLook();
    void fastPeerLearning_data();
    void fastPeerLearning();
    void lookLeftOut_data();
    void lookLeftOut();
    void replyDelay_data();
    void replyDelay();
    void restSpell_data();
    void restSpell();
    void charactersRead_data();
    void charactersRead();
};

void TestReplyTiming::firstSpell_data() {
    QTest::addColumn<qint64>("characterNs");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<int>("awaited");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("canSleep");
    QTest::addColumn<qint64>("spellUs");
    QTest::addColumn<bool>("lookDue");

    // 19 + 13 - 2 characters of 1145 us: 34350 us; the look first, at 19 characters less 3 %.
    QTest::newRow("9600: a look at the frame's end first")
        << k9600 << kFrame << kReply << 0 << true << 21117LL << true;
    // The expected answer outlasts the error reply's nine awaited: the spell is the answer's.
    QTest::newRow("9600: the expected answer's length counts")
        << k9600 << kFrame << 9 << kReply << true << 21117LL << true;
    // 19 characters of spell, the look would come less than a millisecond before its end.
    QTest::newRow("9600: a look too near the spell's end")
        << k9600 << kFrame << 2 << 0 << true << 21755LL << false;
    // 30 characters of 95 us: 2850 us; the frame heard after 1759 us.
    QTest::newRow("115200: a spell that just pays")
        << k115200 << kFrame << kReply << 0 << true << 1759LL << true;
    // 16 characters of 95 us: 1520 us, less than the timer costs.
    QTest::newRow("115200: too short to pay") << k115200 << 9LL << 9 << 0 << true << 0LL << false;
    // 37 characters: 3515 us; the frame is heard after 833 us, too soon for a look of its own.
    QTest::newRow("115200: a short frame, no look")
        << k115200 << 9LL << 30 << 0 << true << 3515LL << false;
    QTest::newRow("nothing awaited") << k9600 << kFrame << 0 << kReply << true << 0LL << false;
    QTest::newRow("no notifier to switch off")
        << k9600 << kFrame << kReply << 0 << false << 0LL << false;
    QTest::newRow("no rate known") << 0LL << kFrame << kReply << 0 << true << 0LL << false;
}

void TestReplyTiming::firstSpell() {
    QFETCH(qint64, characterNs);
    QFETCH(qint64, frame);
    QFETCH(int, awaited);
    QFETCH(int, expected);
    QFETCH(bool, canSleep);
    QFETCH(qint64, spellUs);
    QFETCH(bool, lookDue);
    ReplyTiming t(characterNs);
    t.setAwaited(awaited);
    t.setExpected(expected);
    QCOMPARE(t.frameWritten(frame, canSleep), spellUs);
    QCOMPARE(t.frameEndLookDue(), lookDue);
}

void TestReplyTiming::spellGoesOnAfterTheLook() {
    ReplyTiming t = Written();
    QVERIFY(t.frameEndLookDue());
    // The look came 21.2 ms after the write: the first spell ends at 34350 us as before.
    QCOMPARE(t.firstSpellLeftUs(21'200'000), 34350LL - 21200);
    QVERIFY(!t.frameEndLookDue()); // the timer's next expiry ends the spell
    // A look that came later than the spell's end: at once.
    t.frameWritten(kFrame, true);
    QVERIFY(t.firstSpellLeftUs(40 * kMs) < 0);
}

void TestReplyTiming::frameEndLook_data() {
    QTest::addColumn<bool>("paced");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<qint64>("readBefore");
    QTest::addColumn<qint64>("sinceMs");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<FrameEndLook>("look");
    QTest::addColumn<qint64>("beforeAnswer");
    QTest::addColumn<qint64>("perhapsBeforeAnswer");

    // At 21 ms the peer has not heard the frame: at most one character (the look's slack, less
    // the frame's own) can be answer.
    QTest::newRow("nothing on time: a paced peer")
        << false << false << 0LL << 21LL << 0LL << FrameEndLook::Paced << 0LL << 0LL;
    QTest::newRow("nothing, late: it proves nothing")
        << false << false << 0LL << 25LL << 0LL << FrameEndLook::Late << 0LL << 0LL;
    QTest::newRow("less than a reply: a stray copy")
        << false << false << 0LL << 21LL << 5LL << FrameEndLook::Early << 4LL << 0LL;
    QTest::newRow("a whole reply from a peer never paced")
        << false << false << 0LL << 21LL << 13LL << FrameEndLook::PerhapsFastAnswer << 0LL << 13LL;
    QTest::newRow("a whole reply from a paced peer: a copy")
        << true << false << 0LL << 21LL << 13LL << FrameEndLook::Early << 12LL << 0LL;
    QTest::newRow("a whole reply on a repeating line: a copy")
        << false << true << 0LL << 21LL << 13LL << FrameEndLook::Early << 12LL << 0LL;
    QTest::newRow("two replies at once: no fast peer's")
        << false << false << 0LL << 21LL << 26LL << FrameEndLook::MoreThanAReply << 0LL << 26LL;
    // Three read earlier and ten waiting: 12 of the 13 are early, 9 of them still waiting.
    QTest::newRow("what was read before counts with what waits")
        << false << false << 3LL << 21LL << 10LL << FrameEndLook::Early << 12LL << 0LL;
    // At 35 ms up to 14 characters of answer can be in.
    QTest::newRow("a late look: all may be answer")
        << false << false << 0LL << 35LL << 13LL << FrameEndLook::InTime << 0LL << 0LL;
}

void TestReplyTiming::frameEndLook() {
    QFETCH(bool, paced);
    QFETCH(bool, repeating);
    QFETCH(qint64, readBefore);
    QFETCH(qint64, sinceMs);
    QFETCH(qint64, waiting);
    QFETCH(FrameEndLook, look);
    QFETCH(qint64, beforeAnswer);
    QFETCH(qint64, perhapsBeforeAnswer);
    ReplyTiming t = Written(paced, repeating);
    QCOMPARE(t.pacedPeer(), paced);
    if (readBefore > 0) {
        t.noteEarlyCharacters(readBefore, 10 * kMs); // too soon to judge: only counted
    }
    QCOMPARE(t.lookAtFrameEnd(sinceMs * kMs, waiting), look);
    QCOMPARE(t.charactersBeforeAnswer(), beforeAnswer);
    QCOMPARE(t.charactersPerhapsBeforeAnswer(), perhapsBeforeAnswer);
    QCOMPARE(t.pacedPeer(), paced || look == FrameEndLook::Paced);
    QVERIFY(!t.fasterThanLine());
}

void TestReplyTiming::fastPeerLearning_data() {
    QTest::addColumn<QByteArray>("looks");
    QTest::addColumn<bool>("fast");

    // One frame each, looked at when the peer can just have heard it: w a whole reply waits,
    // s a short stray copy, d two replies, p nothing (on time), l nothing (late); r the line
    // shows copies.
    QTest::newRow("three whole replies in a row") << QByteArray("www") << true;
    QTest::newRow("two are not enough") << QByteArray("ww") << false;
    QTest::newRow("a short copy breaks the row") << QByteArray("wwsww") << false;
    QTest::newRow("and a new row counts again") << QByteArray("wwswww") << true;
    QTest::newRow("two replies at once break the row") << QByteArray("wwdww") << false;
    QTest::newRow("a late look neither counts nor breaks") << QByteArray("wlww") << true;
    QTest::newRow("a paced peer is never fast") << QByteArray("pwwww") << false;
    QTest::newRow("nor one on a repeating line") << QByteArray("rwwww") << false;
}

void TestReplyTiming::fastPeerLearning() {
    QFETCH(QByteArray, looks);
    QFETCH(bool, fast);
    ReplyTiming t(k9600);
    t.setAwaited(kReply);
    for (char c : looks) {
        if (c == 'r') {
            t.setRepeating();
            continue;
        }
        QVERIFY(t.frameWritten(kFrame, true) > 0);
        const qint64 waiting = c == 'w' ? kReply : c == 's' ? 5 : c == 'd' ? 2 * kReply : 0;
        t.lookAtFrameEnd((c == 'l' ? 25 : 21) * kMs, waiting);
    }
    QCOMPARE(t.fasterThanLine(), fast);
    // A peer faster than the line is listened to throughout, and time no longer judges it.
    QCOMPARE(t.frameWritten(kFrame, true) == 0, fast);
    // 40 characters by 40 ms: 22 too early for the line, not for a peer faster than it.
    t.noteEarlyCharacters(40, 40 * kMs);
    QCOMPARE(t.charactersBeforeAnswer(), fast ? 0LL : 22LL);
    QCOMPARE(t.restSpellUs(0) == 0, fast);
}

void TestReplyTiming::lookLeftOut_data() {
    QTest::addColumn<QByteArray>("exchanges");
    QTest::addColumn<bool>("lookDue");

    // One exchange each: c its answer read at its time, its frame-end look (where due) finding
    // nothing on time; l the same with the look late; w a whole reply waiting at the look (a peer
    // faster than the line); e a copy read with the answer; s characters dropped before the next
    // send; r the line shows copies.
    QTest::newRow("eight clean exchanges") << QByteArray("cccccccc") << false;
    QTest::newRow("seven are not enough") << QByteArray("ccccccc") << true;
    QTest::newRow("late looks that find nothing count") << QByteArray("llllllll") << false;
    QTest::newRow("a reply waiting at the look") << QByteArray("cccccccw") << true;
    QTest::newRow("something early brings the look back") << QByteArray("ccccccccce") << true;
    QTest::newRow("and eight clean ones leave it out again")
        << QByteArray("cccccccccecccccccc") << false;
    QTest::newRow("characters dropped before a send") << QByteArray("ccccccccccs") << true;
    QTest::newRow("never on a repeating line") << QByteArray("rcccccccccccc") << true;
}

void TestReplyTiming::lookLeftOut() {
    QFETCH(QByteArray, exchanges);
    QFETCH(bool, lookDue);
    ReplyTiming t(k9600);
    t.setAwaited(kReply);
    for (char c : exchanges) {
        if (c == 'r') {
            t.setRepeating();
            continue;
        }
        if (c == 's') {
            t.noteStray();
            continue;
        }
        t.frameWritten(kFrame, true);
        if (t.frameEndLookDue()) {
            t.lookAtFrameEnd((c == 'l' ? 25 : 21) * kMs, c == 'w' ? kReply : 0);
            t.firstSpellLeftUs(21 * kMs);
        }
        // At 40 ms up to 18 characters can be answer.
        t.noteEarlyCharacters(c == 'e' ? 2 * kReply : kReply, 40 * kMs);
    }
    // Left out, the first spell lasts to the reply's end less two characters.
    QCOMPARE(t.frameWritten(kFrame, true), lookDue ? 21117LL : 34350LL);
    QCOMPARE(t.frameEndLookDue(), lookDue);
}

// The peer's delay before its reply, in microseconds; kWholeAtSpellEnd: the reply was all there
// when the first spell ended.
constexpr qint64 kWholeAtSpellEnd = -1;

void TestReplyTiming::replyDelay_data() {
    QTest::addColumn<QList<qint64>>("delaysUs");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<qint64>("spellUs"); // the next first spell, with no look due

    // 19 + 13 - 2 characters: 34350 us with no delay learned; a delay less 250 us on top.
    QTest::newRow("none yet") << QList<qint64>{} << false << 34350LL;
    QTest::newRow("three replies are not enough")
        << QList<qint64>{2400, 2400, 2400} << false << 34350LL;
    QTest::newRow("a 2.4 ms scan, four replies")
        << QList<qint64>{2400, 2400, 2400, 2400} << false << 36500LL;
    QTest::newRow("the least of them") << QList<qint64>{3000, 2400, 5000, 2600} << false << 36500LL;
    QTest::newRow("the least of the last eight only")
        << QList<qint64>{100, 2400, 2400, 2400, 2400, 2400, 2400, 2400, 2400} << false << 36500LL;
    QTest::newRow("a peer with no delay") << QList<qint64>{0, 100, 0, 200} << false << 34350LL;
    // A reply found whole at the spell's end was heard late: the delay counts as none.
    QTest::newRow("a reply whole at the spell's end")
        << QList<qint64>{2400, 2400, 2400, 2400, kWholeAtSpellEnd} << false << 34350LL;
    // At most the reply's own line time, 13 characters.
    QTest::newRow("a very long delay")
        << QList<qint64>{30000, 30000, 30000, 30000} << false << 34350LL + 14885;
    QTest::newRow("none on a repeating line")
        << QList<qint64>{2400, 2400, 2400, 2400} << true << 34350LL;
}

void TestReplyTiming::replyDelay() {
    QFETCH(QList<qint64>, delaysUs);
    QFETCH(bool, repeating);
    QFETCH(qint64, spellUs);
    ReplyTiming t(k9600);
    t.setAwaited(kReply);
    if (repeating) {
        t.setRepeating();
    }
    // Each exchange: the first spell ends with part of the reply in, and its end is listened for.
    const qint64 replyEndNs = (kFrame + kReply) * k9600;
    for (qint64 delay : delaysUs) {
        t.frameWritten(kFrame, true);
        if (t.frameEndLookDue()) {
            t.lookAtFrameEnd(21 * kMs, 0);
            t.firstSpellLeftUs(21 * kMs);
        }
        if (delay == kWholeAtSpellEnd) {
            QCOMPARE(t.restSpellUs(kReply), 0LL);
            t.noteEarlyCharacters(kReply, replyEndNs + 2 * kMs);
            continue;
        }
        QCOMPARE(t.restSpellUs(9), 0LL); // too little left for a spell: listen
        t.noteEarlyCharacters(9, replyEndNs - 4 * k9600 + delay * 1000);
        t.noteEarlyCharacters(4, replyEndNs + delay * 1000);
        QCOMPARE(t.charactersBeforeAnswer(), 0LL);
    }
    // The whole first spell, from the write, whether a frame-end look comes first or not.
    const qint64 first = t.frameWritten(kFrame, true);
    QCOMPARE(t.frameEndLookDue() ? t.firstSpellLeftUs(0) : first, spellUs);
}

void TestReplyTiming::restSpell_data() {
    QTest::addColumn<qint64>("characterNs");
    QTest::addColumn<int>("awaited");
    QTest::addColumn<int>("expected");
    QTest::addColumn<qint64>("lastLook"); // what was there at an earlier spell's end; -1 none
    QTest::addColumn<qint64>("there");
    QTest::addColumn<qint64>("spellUs");

    // Below 38400 the spell ends two characters early and pays from six characters on.
    QTest::newRow("9600: nothing yet, the scan goes on")
        << k9600 << 13 << 0 << -1LL << 0LL << 12605LL; // 11 characters
    QTest::newRow("9600: half there") << k9600 << 13 << 0 << -1LL << 5LL << 6875LL;
    QTest::newRow("9600: too little left to pay") << k9600 << 13 << 0 << -1LL << 6LL << 0LL;
    QTest::newRow("9600: the expected answer counts") << k9600 << 9 << 13 << -1LL << 0LL << 12605LL;
    QTest::newRow("9600: still nothing after a spell") << k9600 << 13 << 0 << 0LL << 0LL << 12605LL;
    QTest::newRow("9600: grown since the last spell") << k9600 << 13 << 0 << 0LL << 3LL << 9167LL;
    // An error reply shorter than the answer: once it stops growing it is heard at once.
    QTest::newRow("9600: stopped growing") << k9600 << 13 << 0 << 3LL << 3LL << 0LL;
    // From 38400 on, to the last character but one, from two characters on.
    QTest::newRow("38400: to the last character but one")
        << k38400 << 13 << 0 << -1LL << 5LL << 2006LL; // 7 characters
    QTest::newRow("38400: two characters left") << k38400 << 13 << 0 << -1LL << 10LL << 573LL;
    QTest::newRow("38400: the last heard as it comes") << k38400 << 13 << 0 << -1LL << 11LL << 0LL;
    QTest::newRow("115200: rounded up to the microsecond")
        << k115200 << 13 << 0 << -1LL << 0LL << 1146LL; // 12 characters of 95.49 us
    QTest::newRow("nothing awaited") << k9600 << 0 << 13 << -1LL << 0LL << 0LL;
}

void TestReplyTiming::restSpell() {
    QFETCH(qint64, characterNs);
    QFETCH(int, awaited);
    QFETCH(int, expected);
    QFETCH(qint64, lastLook);
    QFETCH(qint64, there);
    QFETCH(qint64, spellUs);
    ReplyTiming t(characterNs);
    t.setAwaited(awaited);
    t.setExpected(expected);
    t.frameWritten(kFrame, true);
    if (lastLook >= 0) {
        QVERIFY(t.restSpellUs(lastLook) > 0);
    }
    QCOMPARE(t.restSpellUs(there), spellUs);
}

void TestReplyTiming::charactersRead_data() {
    QTest::addColumn<bool>("paced");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<qint64>("sinceMs");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("beforeAnswer");

    // The first spell ends at 34.35 ms; before it, a peer not seen paced may be a fast one.
    QTest::newRow("before the spell's end: not judged yet")
        << false << false << 21LL << 13LL << 0LL;
    // At 40 ms up to 18 characters can be answer.
    QTest::newRow("a copy and the answer") << false << false << 40LL << 26LL << 8LL;
    QTest::newRow("the answer at its time") << false << false << 40LL << 13LL << 0LL;
    QTest::newRow("a paced peer is judged at once") << true << false << 21LL << 13LL << 12LL;
    QTest::newRow("so is a repeating line") << false << true << 21LL << 13LL << 12LL;
}

void TestReplyTiming::charactersRead() {
    QFETCH(bool, paced);
    QFETCH(bool, repeating);
    QFETCH(qint64, sinceMs);
    QFETCH(qint64, read);
    QFETCH(qint64, beforeAnswer);
    ReplyTiming t = Written(paced, repeating);
    t.noteEarlyCharacters(read, sinceMs * kMs);
    QCOMPARE(t.charactersBeforeAnswer(), beforeAnswer);
    // A new frame starts its count afresh.
    t.frameWritten(kFrame, true);
    QCOMPARE(t.charactersBeforeAnswer(), 0LL);
}

QTEST_APPLESS_MAIN(TestReplyTiming)
#include "test_replytiming.moc"
