#include "link/linetime.h"

#include <QTest>

using namespace linklayer;

namespace {
// 9600 baud 8O1: 11 bits a character.
constexpr qint64 k9600 = 11 * 1'000'000'000LL / 9600;
constexpr qint64 k115200 = 11 * 1'000'000'000LL / 115200;
constexpr qint64 kMs = 1'000'000;
} // namespace

class TestLineTime : public QObject {
    Q_OBJECT
private slots:
    void beforeAnswer_data();
    void beforeAnswer();
    void heardAllowsAFastClock();
};

void TestLineTime::beforeAnswer_data() {
    QTest::addColumn<qint64>("characterNs");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<qint64>("sinceNs");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("early");

    // A 20-character frame at 9600 takes 22.9 ms: the peer hears it whole at 22.2 ms at the
    // fastest clock allowed. A 13-character reply takes 14.9 ms more. The slack of a look leaves
    // the last two characters of what came before to the reply scan, which skips them as noise.
    QTest::newRow("a copy whole within the frame's time")
        << k9600 << 20LL << 20 * kMs << 13LL << 13LL;
    QTest::newRow("a copy seen only at the frame's end")
        << k9600 << 20LL << 23 * kMs << 13LL << 11LL;
    QTest::newRow("the answer at its own time") << k9600 << 20LL << 38 * kMs << 13LL << 0LL;
    QTest::newRow("a copy and the answer's start") << k9600 << 20LL << 30 * kMs << 20LL << 12LL;
    QTest::newRow("copy and answer both whole") << k9600 << 20LL << 39 * kMs << 26LL << 9LL;
    QTest::newRow("a late look judges mildly") << k9600 << 20LL << 200 * kMs << 26LL << 0LL;
    QTest::newRow("nothing read") << k9600 << 20LL << 20 * kMs << 0LL << 0LL;
    // 115200, gap 0: a 20-character frame is heard whole after 1.85 ms.
    QTest::newRow("115200: a copy 1 ms after the write")
        << k115200 << 20LL << 1 * kMs << 13LL << 13LL;
    QTest::newRow("115200: an answer at its time") << k115200 << 20LL << 3 * kMs << 13LL << 0LL;
    QTest::newRow("no rate known: no judgement") << 0LL << 20LL << 0LL << 13LL << 0LL;
}

void TestLineTime::beforeAnswer() {
    QFETCH(qint64, characterNs);
    QFETCH(qint64, frame);
    QFETCH(qint64, sinceNs);
    QFETCH(qint64, read);
    QFETCH(qint64, early);
    QCOMPARE(charactersBeforeAnswer(characterNs, frame, sinceNs, read), early);
}

void TestLineTime::heardAllowsAFastClock() {
    // 3 % of room: a peer whose clock runs 3 % fast hears the frame no sooner than this.
    QCOMPARE(frameHeardNs(k9600, 20), 20 * k9600 * 97 / 100);
    QVERIFY(frameHeardNs(k9600, 20) < 20 * k9600);
    // At that moment no answer can have arrived beyond the look's slack.
    QVERIFY(answerCharactersPossible(k9600, 20, frameHeardNs(k9600, 20)) <= kLookSlackCharacters);
}

QTEST_APPLESS_MAIN(TestLineTime)
#include "test_linetime.moc"
