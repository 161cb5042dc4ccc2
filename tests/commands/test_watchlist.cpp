// The watch list: its text form and refusals, the frames that read it, and the values their
// replies give, with the frames answered by the virtual FP0.

#include "commands/watchlist.h"
#include "protocol/decode.h"
#include "protocol/frame.h"
#include "protocol/reply.h"
#include "sim/memory.h"
#include "sim/responder.h"

#include <QTest>

using namespace commands;

Q_DECLARE_METATYPE(commands::WatchList)
Q_DECLARE_METATYPE(commands::WatchRefusalKind)

namespace {

using Spans = QList<QPair<int, int>>;

WatchList parsed(const QString& text) {
    const WatchParse p = parseWatchList(text);
    return p.list.value_or(WatchList{});
}

Spans spansOf(const std::vector<WatchFrame>& frames) {
    Spans spans;
    for (const WatchFrame& f : frames) {
        spans.append({f.first, f.last});
    }
    return spans;
}

WatchEntry s16(int a) {
    return {a, WatchFormat::Signed16};
}

} // namespace

class TestWatchList : public QObject {
    Q_OBJECT
private slots:
    void lists_data();
    void lists();
    void refusals_data();
    void refusals();
    void textRoundTrip_data();
    void textRoundTrip();

    void frames_data();
    void frames();
    void framesStayWithinAFrame();

    void valuesFromTheRealPlc();
    void unansweredFrameGivesNoValues();
    void valueTexts_data();
    void valueTexts();
};

void TestWatchList::lists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<WatchList>("list");
    QTest::newRow("empty") << "" << WatchList{};
    QTest::newRow("blank") << "  " << WatchList{};
    QTest::newRow("one") << "DT100" << WatchList{s16(100)};
    QTest::newRow("range and single, order kept")
        << "DT200,DT100-DT102" << WatchList{s16(200), s16(100), s16(101), s16(102)};
    QTest::newRow("blanks everywhere")
        << " DT100 - DT101 , dt7 : h " << WatchList{s16(100), s16(101), {7, WatchFormat::Hex16}};
    QTest::newRow("bare upper bound") << "DT5-6" << WatchList{s16(5), s16(6)};
    QTest::newRow("leading zeros") << "DT00100" << WatchList{s16(100)};
    QTest::newRow("formats") << "DT11:u,DT12:H,DT13:d32"
                             << WatchList{{11, WatchFormat::Unsigned16},
                                          {12, WatchFormat::Hex16},
                                          {13, WatchFormat::Signed32}};
    QTest::newRow("range of pairs")
        << "DT10-DT13:d32" << WatchList{{10, WatchFormat::Signed32}, {12, WatchFormat::Signed32}};
    QTest::newRow("full-width, as an input method types it")
        << QStringLiteral("ＤＴ１００，ＤＴ２０：ｈ")
        << WatchList{s16(100), {20, WatchFormat::Hex16}};
    QTest::newRow("the last register") << "DT99999" << WatchList{s16(99999)};
    QTest::newRow("exactly 200") << "DT5-DT204" << [] {
        WatchList l;
        for (int i = 5; i < 205; ++i) {
            l.push_back(s16(i));
        }
        return l;
    }();
}

void TestWatchList::lists() {
    QFETCH(QString, text);
    QFETCH(WatchList, list);
    const WatchParse p = parseWatchList(text);
    QVERIFY(!p.refusal);
    QVERIFY(p.list);
    QCOMPARE(*p.list, list);
}

void TestWatchList::refusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<WatchRefusalKind>("kind");
    QTest::addColumn<QString>("entry");
    using K = WatchRefusalKind;
    QTest::newRow("DT") << "DT" << K::NoAddress << "DT";
    QTest::newRow("DT-1") << "DT100,DT-1" << K::NoAddress << "DT-1";
    QTest::newRow("open range") << "DT100-" << K::NoAddress << "DT100-";
    QTest::newRow("DT5-DT2") << "DT5-DT2" << K::Descending << "DT5-DT2";
    QTest::newRow("DT100000") << "DT10, DT100000 " << K::BeyondLast << "DT100000";
    QTest::newRow("range beyond") << "DT99990-DT100000" << K::BeyondLast << "DT99990-DT100000";
    QTest::newRow("pair beyond the last") << "DT99999:d32" << K::BeyondLast << "DT99999:d32";
    QTest::newRow("X0") << "X0" << K::NotARegister << "X0";
    QTest::newRow("letters after DT") << "DTx" << K::NotARegister << "DTx";
    QTest::newRow("sign in the number") << "DT+5" << K::NotARegister << "DT+5";
    QTest::newRow("empty entry") << "DT10,,DT20" << K::EmptyEntry << "";
    QTest::newRow("trailing comma") << "DT10," << K::EmptyEntry << "";
    QTest::newRow("unknown format") << "DT1:q" << K::BadFormat << "DT1:q";
    QTest::newRow("no format after colon") << "DT1:" << K::BadFormat << "DT1:";
    QTest::newRow("odd range of pairs") << "DT1-DT3:d32" << K::OddPair << "DT1-DT3:d32";
    QTest::newRow("twice") << "DT7,DT7" << K::Overlap << "DT7";
    QTest::newRow("inside a pair") << "DT7:d32,DT8" << K::Overlap << "DT8";
    // DT0-DT4 are read by the first fixed poll: watched again, they would be recorded twice.
    QTest::newRow("DT0") << "DT0" << K::FixedPoll << "DT0";
    QTest::newRow("DT4 in another format") << "DT100,DT4:h" << K::FixedPoll << "DT4:h";
    QTest::newRow("a range from DT3") << "DT3-DT10" << K::FixedPoll << "DT3-DT10";
    QTest::newRow("a pair from DT4") << "DT4:d32" << K::FixedPoll << "DT4:d32";
    QTest::newRow("full-width DT4") << QStringLiteral("ＤＴ４") << K::FixedPoll << "DT4";
    QTest::newRow("201 registers") << "DT5-DT204,DT500" << K::TooMany << "DT500";
    QTest::newRow("a huge range") << "DT0-DT99999" << K::TooMany << "DT0-DT99999";
    QTest::newRow("a pair as the 201st") << "DT5-DT203,DT500:d32" << K::TooMany << "DT500:d32";
}

void TestWatchList::refusals() {
    QFETCH(QString, text);
    QFETCH(WatchRefusalKind, kind);
    QFETCH(QString, entry);
    const WatchParse p = parseWatchList(text);
    QVERIFY(!p.list);
    QVERIFY(p.refusal);
    QCOMPARE(p.refusal->kind, kind);
    QCOMPARE(p.refusal->entry, entry);
}

void TestWatchList::textRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("plain") << "DT100-DT101"
                           << "DT100,DT101";
    QTest::newRow("formats") << "dt13:U, DT14:h,DT16-DT19:D32"
                             << "DT13:u,DT14:h,DT16:d32,DT18:d32";
    QTest::newRow("empty") << ""
                           << "";
}

void TestWatchList::textRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const WatchList list = parsed(text);
    QCOMPARE(watchListText(list), canonical);
    QCOMPARE(parsed(canonical), list);
}

void TestWatchList::frames_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<Spans>("frames");
    QTest::newRow("none") << "" << Spans{};
    QTest::newRow("one register") << "DT100" << Spans{{100, 100}};
    QTest::newRow("a run") << "DT100-DT103" << Spans{{100, 103}};
    QTest::newRow("order typed does not matter") << "DT103,DT101,DT100,DT102" << Spans{{100, 103}};
    QTest::newRow("gap of 7 read through") << "DT100,DT108" << Spans{{100, 108}};
    QTest::newRow("gap of 8 split") << "DT100,DT109" << Spans{{100, 100}, {109, 109}};
    QTest::newRow("two runs far apart") << "DT100-DT103,DT200" << Spans{{100, 103}, {200, 200}};
    QTest::newRow("24 words in one") << "DT100-DT123" << Spans{{100, 123}};
    QTest::newRow("25 words in two") << "DT100-DT124" << Spans{{100, 123}, {124, 124}};
    QTest::newRow("a long run cut every 24")
        << "DT100-DT159" << Spans{{100, 123}, {124, 147}, {148, 159}};
    QTest::newRow("near, but the frame would pass 24")
        << "DT100-DT119,DT125" << Spans{{100, 119}, {125, 125}};
    QTest::newRow("near, ending at word 24") << "DT100-DT119,DT123" << Spans{{100, 123}};
    QTest::newRow("a pair at the limit starts the next frame")
        << "DT100-DT122,DT123:d32" << Spans{{100, 122}, {123, 124}};
    QTest::newRow("a pair that fits") << "DT100-DT121,DT122:d32" << Spans{{100, 123}};
    QTest::newRow("pairs in a run of 24")
        << "DT100-DT123:d32,DT124:d32" << Spans{{100, 123}, {124, 125}};
    QTest::newRow("gaps chained") << "DT100,DT108,DT116,DT124" << Spans{{100, 116}, {124, 124}};
    QTest::newRow("the last registers") << "DT99998:d32" << Spans{{99998, 99999}};
}

void TestWatchList::frames() {
    QFETCH(QString, list);
    QFETCH(Spans, frames);
    const WatchParse p = parseWatchList(list);
    QVERIFY(p.list);
    const std::vector<WatchFrame> planned = planFrames(*p.list);
    QCOMPARE(spansOf(planned), frames);
    for (const WatchFrame& f : planned) {
        QCOMPARE(f.message, protocol::readRegisters(f.first, f.last));
    }
}

// Whatever the list, every frame reads at most 24 words, its reply stays within a frame of 118
// characters, every entry lies whole in one frame, and the frames do not overlap.
void TestWatchList::framesStayWithinAFrame() {
    const QStringList lists = {
        "DT5-DT204",
        "DT6-DT205:d32",
        "DT11-DT110:d32,DT500-DT599",
        "DT100,DT108,DT116,DT124,DT132,DT140,DT148,DT156,DT164,DT172,DT180,DT188,DT196,DT204",
        "DT103:d32,DT106:d32,DT109:d32,DT112:d32,DT115:d32,DT118:d32,DT121:d32,DT124:d32,DT127:d32",
    };
    for (const QString& text : lists) {
        const WatchList list = parsed(text);
        QVERIFY2(!list.empty(), qPrintable(text));
        const std::vector<WatchFrame> frames = planFrames(list);
        int previousLast = -1;
        for (const WatchFrame& f : frames) {
            QVERIFY(f.first > previousLast);
            previousLast = f.last;
            QVERIFY(f.last - f.first + 1 <= kMaxFrameWords);
            QVERIFY2(f.message.replyLength <= 118, qPrintable(f.message.text));
            QVERIFY(protocol::frame(f.message.text).size() <= 118);
        }
        for (const WatchEntry& e : list) {
            const auto whole =
                std::count_if(frames.begin(), frames.end(), [&](const WatchFrame& f) {
                    return f.first <= e.address && e.lastAddress() <= f.last;
                });
            QVERIFY2(whole == 1, qPrintable(text + u' ' + e.name()));
        }
    }
}

// The frames go to the virtual FP0; its replies, decoded, give each entry in its format.
void TestWatchList::valuesFromTheRealPlc() {
    sim::Memory memory;
    memory.setDt(100, 0xFFFF);
    memory.setDt(101, 0x1234);
    memory.setDt(108, 0xFFFE); // with DT109: 0x0001FFFE
    memory.setDt(109, 0x0001);
    memory.setDt(200, 0x8000); // with DT201: -32768 as a pair
    memory.setDt(201, 0xFFFF);
    const WatchList watched = parsed("DT200:d32,DT100,DT101:h,DT108:d32,DT102:u");
    QCOMPARE(watched.size(), std::size_t(5));
    const std::vector<WatchFrame> frames = planFrames(watched);
    QCOMPARE(spansOf(frames), (Spans{{100, 109}, {200, 201}}));
    FrameWords words;
    for (const WatchFrame& f : frames) {
        const QString reply = QString::fromStdString(
            sim::respond(protocol::toWire(protocol::frame(f.message.text)).toStdString(), memory));
        QCOMPARE(reply.size(), f.message.replyLength);
        QVERIFY(protocol::acceptReply(reply, f.message.replyCode, f.message.replyLength,
                                      f.message.replyData));
        words.push_back(protocol::registerWords(reply, f.last - f.first + 1));
        QVERIFY(words.back());
    }
    const std::vector<std::optional<qint64>> values = watchedValues(watched, frames, words);
    const std::vector<std::optional<qint64>> expected = {-32768, -1, 0x1234, 0x1FFFE, 0};
    QCOMPARE(values, expected);
    QCOMPARE(watchedValueText(WatchFormat::Hex16, *values[2]), QStringLiteral("1234"));
}

void TestWatchList::unansweredFrameGivesNoValues() {
    const WatchList list = parsed("DT11,DT12,DT100");
    const std::vector<WatchFrame> frames = planFrames(list);
    QCOMPARE(frames.size(), std::size_t(2));
    const FrameWords words = {std::nullopt, QList<quint16>{7}};
    const std::vector<std::optional<qint64>> values = watchedValues(list, frames, words);
    const std::vector<std::optional<qint64>> expected = {std::nullopt, std::nullopt, 7};
    QCOMPARE(values, expected);
    // A reply shorter than its frame, or not hex, decodes to nothing.
    QVERIFY(!protocol::registerWords(u"%01$RD0100**\r", 2));
    QVERIFY(!protocol::registerWords(u"%01$RD01G0**\r", 1));
    QCOMPARE(protocol::registerWords(u"%01$RD3412**\r", 1), QList<quint16>{0x1234});
}

void TestWatchList::valueTexts_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("signed") << int(WatchFormat::Signed16) << qint64(-32768) << "-32768";
    QTest::newRow("unsigned") << int(WatchFormat::Unsigned16) << qint64(65535) << "65535";
    QTest::newRow("hex, four digits") << int(WatchFormat::Hex16) << qint64(0xA) << "000A";
    QTest::newRow("32-bit") << int(WatchFormat::Signed32) << qint64(-2147483648LL) << "-2147483648";
}

void TestWatchList::valueTexts() {
    QFETCH(int, format);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(watchedValueText(static_cast<WatchFormat>(format), value), text);
}

QTEST_GUILESS_MAIN(TestWatchList)
#include "test_watchlist.moc"
