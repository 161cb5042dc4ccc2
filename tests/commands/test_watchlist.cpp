// The watch list: its text form and refusals, the frames that read it, and the values their
// replies give, with the frames answered by the virtual FP0.

#include "commands/planbound.h"
#include "commands/watchlist.h"
#include "protocol/decode.h"
#include "protocol/frame.h"
#include "protocol/reply.h"
#include "sim/memory.h"
#include "sim/responder.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <set>

using namespace commands;

// Qt Test keeps each column's value in a QVariant, so a type of our own must be known to Qt's
// meta-type system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(commands::WatchList)
Q_DECLARE_METATYPE(commands::WatchRefusalKind)

namespace {

using Spans = QList<QPair<int, int>>;

// A refused text comes back as an empty list, the same as an empty text. A caller that needs
// entries has to check the size first, or its loops pass without testing anything.
WatchList parsed(const QString& text) {
    const WatchParse p = parseWatchList(text);
    return p.list.value_or(WatchList{});
}

// Keeps the order of the plan, so comparing the result with expected spans checks the order of the
// frames as well as their bounds. Both bounds are inclusive.
Spans spansOf(const std::vector<WatchFrame>& frames) {
    Spans spans;
    for (const WatchFrame& f : frames) {
        spans.append({f.first, f.last});
    }
    return spans;
}

// Leaves the area to the entry's default, which the rows below compare with parsed DT registers.
// Changing that default would turn every expected s16 entry into another area.
WatchEntry s16(int a) {
    return {a, WatchFormat::Signed16};
}

} // namespace

// Qt Test finds the slots through the meta-object and runs them in the order declared. A slot
// named with the suffix _data fills the table for the test of the same name, so the two must be
// renamed together.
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

    void areaFrames_data();
    void areaFrames();
    void planIsTheCheapest();
    void twoHundredEntries();
    void valuesOfEveryArea();
    void writes_data();
    void writes();

    void valuesFromTheRealPlc();
    void unansweredFrameGivesNoValues();
    void valueTexts_data();
    void valueTexts();
};

// Each row gives a text and the exact list it must parse to. Entries without a format are expected
// as signed 16-bit words, or as bits where the area is a contact.
void TestWatchList::lists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<WatchList>("list");
    QTest::newRow("empty") << "" << WatchList{};
    QTest::newRow("blank") << "  " << WatchList{};
    QTest::newRow("one") << "DT100" << WatchList{s16(100)};
    // The list keeps the order typed and does not sort: 200 stays ahead of 100 to 102. Sorting is
    // left to planFrames.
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
    // A range in a pair format steps by two registers, so DT10-DT13 gives pairs at 10 and 12. The
    // range must therefore hold an even number of registers.
    QTest::newRow("range of pairs")
        << "DT10-DT13:d32" << WatchList{{10, WatchFormat::Signed32}, {12, WatchFormat::Signed32}};
    QTest::newRow("full-width, as an input method types it")
        << QStringLiteral("ＤＴ１００，ＤＴ２０：ｈ")
        << WatchList{s16(100), {20, WatchFormat::Hex16}};
    QTest::newRow("the last register") << "DT99999" << WatchList{s16(99999)};
    using F = WatchFormat;
    using A = WatchArea;
    // A contact is numbered word * 16 + bit, with the word written in decimal and the last digit,
    // the bit, in hex. R9013 is word 901, bit 3, so 901 * 16 + 3 = 14419. Timers and counters have
    // plain decimal numbers.
    QTest::newRow("the issue's contacts") << "X1F,R9013,L2A,T3,C101"
                                          << WatchList{{0x1F, F::Bit, A::X},
                                                       {901 * 16 + 3, F::Bit, A::R},
                                                       {0x2A, F::Bit, A::L},
                                                       {3, F::Bit, A::T},
                                                       {101, F::Bit, A::C}};
    // R8 is word 0, bit 8, just above the R0-R7 that are refused. Y150 splits into word 15 and bit
    // 0, which is 240 or 0xF0; x10 is word 1, bit 0, which is 16.
    QTest::newRow("R8, past the fixed relays; a bit alone is word 0")
        << "R8,Y150,x10" << WatchList{{8, F::Bit, A::R}, {0xF0, F::Bit, A::Y}, {16, F::Bit, A::X}};
    // A format after a range applies to every word in it, so both WR3 and WR4 come out binary.
    QTest::newRow("words of every area")
        << "WX1,WY2:h,WR3-WR4:b,WL0:bcd,LD0:u,FL7,SV0-SV1,EV143:h"
        << WatchList{{1, F::Signed16, A::WX}, {2, F::Hex16, A::WY},    {3, F::Binary16, A::WR},
                     {4, F::Binary16, A::WR}, {0, F::Bcd16, A::WL},    {0, F::Unsigned16, A::LD},
                     {7, F::Signed16, A::FL}, {0, F::Signed16, A::SV}, {1, F::Signed16, A::SV},
                     {143, F::Hex16, A::EV}};
    QTest::newRow("pair formats of DT, LD and FL") << "DT10:u32,LD0-LD3:f,FL20:h32"
                                                   << WatchList{{10, F::Unsigned32, A::DT},
                                                                {0, F::Float32, A::LD},
                                                                {2, F::Float32, A::LD},
                                                                {20, F::Hex32, A::FL}};
    // The bare end takes its area from the start and is read as a contact too: 21 is word 2, bit
    // 1, or 0x21. The range counts on through the word boundary, from 0x1F to 0x20.
    QTest::newRow("a range of contacts across a word, bare end") << "X1E-21"
                                                                 << WatchList{{0x1E, F::Bit, A::X},
                                                                              {0x1F, F::Bit, A::X},
                                                                              {0x20, F::Bit, A::X},
                                                                              {0x21, F::Bit, A::X}};
    // A word and one of its own bits may both be watched. They are different readings, so this is
    // not an overlap, while the same contact typed twice is.
    QTest::newRow("a contact beside its word")
        << "WR5,R5A" << WatchList{{5, F::Signed16, A::WR}, {0x5A, F::Bit, A::R}};
    QTest::newRow("the same number in other areas") << "DT7,LD7,FL7,SV7,EV7,T7,C7"
                                                    << WatchList{s16(7),
                                                                 {7, F::Signed16, A::LD},
                                                                 {7, F::Signed16, A::FL},
                                                                 {7, F::Signed16, A::SV},
                                                                 {7, F::Signed16, A::EV},
                                                                 {7, F::Bit, A::T},
                                                                 {7, F::Bit, A::C}};
    // The highest number differs by area: 99999 for DT, word 999 for WL and for L contacts, 9999
    // for SV and C. L999F is 999 * 16 + 15 = 15999.
    QTest::newRow("the last of each area") << "DT99999,WL999,SV9999,L999F,C9999"
                                           << WatchList{s16(99999),
                                                        {999, F::Signed16, A::WL},
                                                        {9999, F::Signed16, A::SV},
                                                        {999 * 16 + 15, F::Bit, A::L},
                                                        {9999, F::Bit, A::C}};
    // The lambda is called on the spot to build the 200 entries from DT5 to DT204. This is the
    // largest count accepted; the refusals add one more register and expect TooMany.
    QTest::newRow("exactly 200") << "DT5-DT204" << [] {
        WatchList l;
        for (int i = 5; i < 205; ++i) {
            l.push_back(s16(i));
        }
        return l;
    }();
}

// Checks both halves of the result, no refusal and a list present, before the list is
// dereferenced.
void TestWatchList::lists() {
    QFETCH(QString, text);
    QFETCH(WatchList, list);
    const WatchParse p = parseWatchList(text);
    QVERIFY(!p.refusal);
    QVERIFY(p.list);
    QCOMPARE(*p.list, list);
}

// The entry column is the text the refusal quotes back: blanks around it are trimmed and
// full-width characters become ASCII, but the case stays as typed. A list with one bad entry is
// refused as a whole, and the quoted entry is the one at fault, not the first one.
void TestWatchList::refusals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<WatchRefusalKind>("kind");
    QTest::addColumn<QString>("entry");
    using K = WatchRefusalKind;
    QTest::newRow("DT") << "DT" << K::NoAddress << "DT";
    // A minus sign after the area leaves the address missing, so this is NoAddress, whereas DT+5
    // further down is NotARegister.
    QTest::newRow("DT-1") << "DT100,DT-1" << K::NoAddress << "DT-1";
    QTest::newRow("open range") << "DT100-" << K::NoAddress << "DT100-";
    QTest::newRow("DT5-DT2") << "DT5-DT2" << K::Descending << "DT5-DT2";
    QTest::newRow("DT100000") << "DT10, DT100000 " << K::BeyondLast << "DT100000";
    QTest::newRow("range beyond") << "DT99990-DT100000" << K::BeyondLast << "DT99990-DT100000";
    // DT99999 exists, but the pair would also need DT100000, so the last register of the entry
    // decides, not its first.
    QTest::newRow("pair beyond the last") << "DT99999:d32" << K::BeyondLast << "DT99999:d32";
    // X0-XF, Y0-YF and R0-R7 are the fixed polls' too; no longer "not a register".
    QTest::newRow("X0") << "X0" << K::FixedPoll << "X0";
    QTest::newRow("WQ3") << "WQ3" << K::NotARegister << "WQ3";
    QTest::newRow("a contact with a format") << "T3:h" << K::FormatNotForArea << "T3:h";
    QTest::newRow("a pair format on SV") << "SV3:f" << K::FormatNotForArea << "SV3:f";
    QTest::newRow("a pair format on a contact word")
        << "WR3:d32" << K::FormatNotForArea << "WR3:d32";
    QTest::newRow("no such format") << "DT1:f32" << K::BadFormat << "DT1:f32";
    QTest::newRow("EV alone") << "EV" << K::NoAddress << "EV";
    QTest::newRow("LD alone is the link area, not L bit D") << "LD" << K::NoAddress << "LD";
    QTest::newRow("bit not hex") << "L2G" << K::BadContact << "L2G";
    QTest::newRow("word not decimal") << "XA1" << K::BadContact << "XA1";
    QTest::newRow("across areas") << "WR3-WL5" << K::AreasDiffer << "WR3-WL5";
    QTest::newRow("a word beyond 999") << "WR1000" << K::BeyondLast << "WR1000";
    QTest::newRow("a contact beyond word 999") << "R1000F" << K::BeyondLast << "R1000F";
    QTest::newRow("a timer beyond 9999") << "T10000" << K::BeyondLast << "T10000";
    QTest::newRow("SV range beyond") << "SV9998-SV10000" << K::BeyondLast << "SV9998-SV10000";
    QTest::newRow("a fixed input") << "DT100,XF" << K::FixedPoll << "XF";
    // One fixed contact inside a range is enough to refuse the whole range. It is not trimmed to
    // R8-R9.
    QTest::newRow("a range reaching R7") << "R5-R9" << K::FixedPoll << "R5-R9";
    QTest::newRow("WR0 holds R0-R7") << "WR0" << K::FixedPoll << "WR0";
    QTest::newRow("WY0") << "WY0:h" << K::FixedPoll << "WY0:h";
    QTest::newRow("a contact twice") << "X1F,x1f" << K::Overlap << "x1f";
    QTest::newRow("LD pair over LD") << "LD4:f,LD5" << K::Overlap << "LD5";
    // DT5-DT203 is 199 registers and the two contacts count one each, which makes 201. The entry
    // that passes the limit is the one quoted.
    QTest::newRow("contacts count toward 200") << "DT5-DT203,T0-T1" << K::TooMany << "T0-T1";
    QTest::newRow("letters after DT") << "DTx" << K::NotARegister << "DTx";
    QTest::newRow("sign in the number") << "DT+5" << K::NotARegister << "DT+5";
    // An empty entry has no text to quote, so the refusal carries an empty string and the kind
    // alone tells what is wrong.
    QTest::newRow("empty entry") << "DT10,,DT20" << K::EmptyEntry << "";
    QTest::newRow("trailing comma") << "DT10," << K::EmptyEntry << "";
    QTest::newRow("unknown format") << "DT1:q" << K::BadFormat << "DT1:q";
    QTest::newRow("no format after colon") << "DT1:" << K::BadFormat << "DT1:";
    // Three registers cannot be split into pairs, and the range is refused rather than shortened
    // or extended.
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
    // This range also covers the fixed DT0-DT4, yet TooMany is expected. When both rules apply,
    // the count has to win over the fixed poll.
    QTest::newRow("a huge range") << "DT0-DT99999" << K::TooMany << "DT0-DT99999";
    // The limit counts registers, not entries: 199 singles and one pair make 200 entries but 201
    // registers.
    QTest::newRow("a pair as the 201st") << "DT5-DT203,DT500:d32" << K::TooMany << "DT500:d32";
}

// The list must be absent when there is a refusal, so a caller can never pick up a partly parsed
// list.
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

// The canonical text writes areas in capitals and formats in small letters, leaves out the signed
// 16-bit format and joins neighbours into ranges.
void TestWatchList::textRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("plain") << "DT100-DT101"
                           << "DT100-DT101";
    QTest::newRow("a long range stays one") << "DT1600-DT1700"
                                            << "DT1600-DT1700";
    QTest::newRow("formats") << "dt13:U, DT14:h,DT16-DT19:D32"
                             << "DT13:u,DT14:h,DT16-DT19:d32";
    // Entries join when they follow each other in the list, have consecutive addresses and share a
    // format. DT8 and DT9 differ in format, and DT12 leaves a gap after DT10, so three groups
    // remain.
    QTest::newRow("neighbours typed apart join") << "DT7,DT8,DT9:h,DT10:h,DT12"
                                                 << "DT7-DT8,DT9-DT10:h,DT12";
    // Joining these as DT8-DT9 would change the order of the list when the text is parsed again.
    QTest::newRow("a run in another order stays apart") << "DT9,DT8"
                                                        << "DT9,DT8";
    QTest::newRow("contacts across a word") << "X1E-X21,T3-T4"
                                            << "X1E-X21,T3-T4";
    QTest::newRow("empty") << ""
                           << "";
    // L0A becomes LA because word 0 is not written for a contact: LA is word 0, bit 10. A range
    // repeats its area at the end, and its format stands once, after the end.
    QTest::newRow("every area and format")
        << "x1f, r9013,L0A,t3,c101,wx1:B,WR3-WR4:bcd,ld0:F,FL2:u32,DT40:h32,sv0,ev1:u"
        << "X1F,R9013,LA,T3,C101,WX1:b,WR3-WR4:bcd,LD0:f,FL2:u32,DT40:h32,SV0,EV1:u";
}

// The second comparison proves that the canonical text loses nothing: parsing it gives the same
// entries in the same order as the text first typed.
void TestWatchList::textRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const WatchList list = parsed(text);
    QCOMPARE(watchListText(list), canonical);
    QCOMPARE(parsed(canonical), list);
}

// These rows use DT registers alone, so a frame is fully described by its first and last register.
// The expected frames are in ascending order whatever order was typed.
void TestWatchList::frames_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<Spans>("frames");
    QTest::newRow("none") << "" << Spans{};
    QTest::newRow("one register") << "DT100" << Spans{{100, 100}};
    QTest::newRow("a run") << "DT100-DT103" << Spans{{100, 103}};
    QTest::newRow("order typed does not matter") << "DT103,DT101,DT100,DT102" << Spans{{100, 103}};
    // A gap is read through when that is cheaper than another frame. Counting request and reply,
    // one DT frame costs 29 characters before its words, and each word costs 4. Seven unwanted
    // words cost 28, so one frame is cheaper.
    QTest::newRow("gap of 7 read through") << "DT100,DT108" << Spans{{100, 108}};
    // Eight unwanted words would cost 32 characters, more than the 29 of a new frame, so the plan
    // splits here.
    QTest::newRow("gap of 8 split") << "DT100,DT109" << Spans{{100, 100}, {109, 109}};
    QTest::newRow("two runs far apart") << "DT100-DT103,DT200" << Spans{{100, 103}, {200, 200}};
    QTest::newRow("24 words in one") << "DT100-DT123" << Spans{{100, 123}};
    QTest::newRow("25 words in two") << "DT100-DT124" << Spans{{100, 123}, {124, 124}};
    QTest::newRow("a long run cut every 24")
        << "DT100-DT159" << Spans{{100, 123}, {124, 147}, {148, 159}};
    // The gap of five is small enough to read through, but DT100 to DT125 would be 26 words, over
    // the limit of 24.
    QTest::newRow("near, but the frame would pass 24")
        << "DT100-DT119,DT125" << Spans{{100, 119}, {125, 125}};
    QTest::newRow("near, ending at word 24") << "DT100-DT119,DT123" << Spans{{100, 123}};
    // The run has 23 words, so only one more would fit. A pair is never divided between frames,
    // since its two halves would then come from different replies, and it moves on whole.
    QTest::newRow("a pair at the limit starts the next frame")
        << "DT100-DT122,DT123:d32" << Spans{{100, 122}, {123, 124}};
    QTest::newRow("a pair that fits") << "DT100-DT121,DT122:d32" << Spans{{100, 123}};
    QTest::newRow("pairs in a run of 24")
        << "DT100-DT123:d32,DT124:d32" << Spans{{100, 123}, {124, 125}};
    // Each gap is seven registers, but DT100 to DT124 would be 25 words. The chain has to be cut
    // once, and the expected plan cuts it before the last register.
    QTest::newRow("gaps chained") << "DT100,DT108,DT116,DT124" << Spans{{100, 116}, {124, 124}};
    QTest::newRow("the last registers") << "DT99998:d32" << Spans{{99998, 99999}};
}

// Besides the spans, each message must equal the one protocol::readRegisters builds for the same
// bounds, so the planner and the protocol code cannot drift apart.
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
    // The lists are chosen to press on the limits: full runs of 200 registers, pairs throughout,
    // pairs followed by singles, gaps of exactly seven, and pairs one register apart.
    const QStringList lists = {
        "DT5-DT204",
        "DT6-DT205:d32",
        "DT11-DT110:d32,DT500-DT599",
        "DT100,DT108,DT116,DT124,DT132,DT140,DT148,DT156,DT164,DT172,DT180,DT188,DT196,DT204",
        "DT103:d32,DT106:d32,DT109:d32,DT112:d32,DT115:d32,DT118:d32,DT121:d32,DT124:d32,DT127:d32",
    };
    for (const QString& text : lists) {
        const WatchList list = parsed(text);
        // parsed turns a refusal into an empty list, which would pass the loops below without
        // testing any frame.
        QVERIFY2(!list.empty(), qPrintable(text));
        const std::vector<WatchFrame> frames = planFrames(list);
        // Starts below register 0 so that the first frame passes the comparison whatever its
        // address. After that, a strictly greater first register proves both ascending order and
        // no overlap.
        int previousLast = -1;
        for (const WatchFrame& f : frames) {
            QVERIFY(f.first > previousLast);
            previousLast = f.last;
            QVERIFY(f.last - f.first + 1 <= kMaxFrameWords);
            QVERIFY2(f.message.replyLength <= 118, qPrintable(f.message.text));
            QVERIFY(protocol::frame(f.message.text).size() <= 118);
        }
        for (const WatchEntry& e : list) {
            // Counts frames that contain the entry from its first to its last register. A pair cut
            // in two gives 0 and an entry read twice gives 2, and both fail.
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
    // The order typed differs from the order of the frames, so the values must be put back in list
    // order. DT102 is not set above and is expected to read as 0.
    const WatchList watched = parsed("DT200:d32,DT100,DT101:h,DT108:d32,DT102:u");
    QCOMPARE(watched.size(), std::size_t(5));
    const std::vector<WatchFrame> frames = planFrames(watched);
    // DT100 to DT109 share a frame because the unwatched DT103-DT107 are cheap to read through.
    // DT200 and DT201 are too far away and get their own.
    QCOMPARE(spansOf(frames), (Spans{{100, 109}, {200, 201}}));
    FrameWords words;
    // One item is added to words for each frame, in the same order, because watchedValues receives
    // the two side by side and matches them by position.
    for (const WatchFrame& f : frames) {
        const QString reply = QString::fromStdString(
            sim::respond(protocol::toWire(protocol::frame(f.message.text)).toStdString(), memory));
        // The planned reply length is checked against a real answer first, since acceptReply is
        // given that length too.
        QCOMPARE(reply.size(), f.message.replyLength);
        QVERIFY(protocol::acceptReply(reply, f.message.replyCode, f.message.replyLength,
                                      f.message.replyData));
        words.push_back(protocol::registerWords(reply, f.last - f.first + 1));
        QVERIFY(words.back());
    }
    const std::vector<std::optional<qint64>> values = watchedValues(watched, frames, words);
    // The pairs have their low word first: DT200 and DT201 give 0xFFFF8000, which is -32768 as
    // signed 32-bit, and DT108 and DT109 give 0x1FFFE. DT100 holds 0xFFFF, which is -1 as signed
    // 16-bit.
    const std::vector<std::optional<qint64>> expected = {-32768, -1, 0x1234, 0x1FFFE, 0};
    QCOMPARE(values, expected);
    QCOMPARE(watchedValueText(WatchFormat::Hex16, *values[2]), QStringLiteral("1234"));
}

void TestWatchList::unansweredFrameGivesNoValues() {
    const WatchList list = parsed("DT11,DT12,DT100");
    const std::vector<WatchFrame> frames = planFrames(list);
    QCOMPARE(frames.size(), std::size_t(2));
    // The first frame, DT11-DT12, has no reply and the second, DT100, reads 7. Both entries of the
    // lost frame must come out empty, and the 7 must not slide into their place.
    const FrameWords words = {std::nullopt, QList<quint16>{7}};
    const std::vector<std::optional<qint64>> values = watchedValues(list, frames, words);
    const std::vector<std::optional<qint64>> expected = {std::nullopt, std::nullopt, 7};
    QCOMPARE(values, expected);
    // A reply shorter than its frame, or not hex, decodes to nothing.
    QVERIFY(!protocol::registerWords(u"%01$RD0100**\r", 2));
    QVERIFY(!protocol::registerWords(u"%01$RD01G0**\r", 1));
    // Each word travels with its low byte first, so the digits 3412 stand for 0x1234.
    QCOMPARE(protocol::registerWords(u"%01$RD3412**\r", 1), QList<quint16>{0x1234});
}

// The format is carried as an int and cast back in valueTexts, which spares WatchFormat a
// meta-type declaration.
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

// The expected texts are the requests before protocol::frame completes them. RD frames use
// five-digit addresses; RS, RK and RCC use four.
void TestWatchList::areaFrames_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("frames");
    QTest::newRow("SV range") << "SV0-SV3" << QStringList{"%01#RS00000003"};
    QTest::newRow("EV") << "EV5:h" << QStringList{"%01#RK00050005"};
    QTest::newRow("LD pair") << "LD0:f" << QStringList{"%01#RDL0000000001"};
    QTest::newRow("FL") << "FL7" << QStringList{"%01#RDF0000700007"};
    QTest::newRow("contact words") << "WR3-WR5" << QStringList{"%01#RCCR00030005"};
    // Areas are never mixed in a word frame, even for equal numbers. The frames follow a fixed
    // order, DT, LD, SV, EV, not the order typed.
    QTest::newRow("the same numbers, an area each")
        << "SV7,DT7,EV7,LD7"
        << QStringList{"%01#RDD0000700007", "%01#RDL0000700007", "%01#RS00070007",
                       "%01#RK00070007"};
    // Timer and counter contacts have no word to read them by, so they go as RCP points, and
    // different areas can share one such frame.
    QTest::newRow("timer and counter contacts") << "T3,C101" << QStringList{"%01#RCP2T0003C0101"};
    // One contact: RCP costs 26 characters, a word 32.
    QTest::newRow("a contact alone") << "X1F" << QStringList{"%01#RCP1X001F"};
    // Four contacts of one word: RCP 44, the word 32.
    QTest::newRow("contacts of one word") << "R10-R13" << QStringList{"%01#RCCR00010001"};
    QTest::newRow("a contact inside a watched word")
        << "WR5,R5A" << QStringList{"%01#RCCR00050005"};
    // The next word costs 4 more in the frame; RCP would cost 26.
    QTest::newRow("a contact beside a watched word")
        << "WR5,R6A" << QStringList{"%01#RCCR00050006"};
    // The three relays lie in words of different areas, so reading them as words would take a
    // frame of 32 characters each. Added to the RCP that T0 needs anyway, they cost 6 each. R10F
    // is word 10, bit F.
    QTest::newRow("contacts of several areas in one RCP")
        << "Y20,L31,T0,R10F" << QStringList{"%01#RCP4Y0020L0031T0000R010F"};
    // An RCP frame takes at most eight points, so the ninth opens another.
    QTest::newRow("nine points in two frames")
        << "T0-T8"
        << QStringList{"%01#RCP8T0000T0001T0002T0003T0004T0005T0006T0007", "%01#RCP1T0008"};
    // L400 is in word 40. One frame from WL0 to there would be 41 words, over the limit, and a
    // separate word frame costs 32 against 26 for the single point.
    QTest::newRow("a contact far from its area's words")
        << "WL0,L400" << QStringList{"%01#RCCL00000000", "%01#RCP1L0400"};
}

void TestWatchList::areaFrames() {
    QFETCH(QString, list);
    QFETCH(QStringList, frames);
    const WatchParse p = parseWatchList(list);
    QVERIFY2(p.list, qPrintable(list));
    QStringList texts;
    for (const WatchFrame& f : planFrames(*p.list)) {
        texts.append(f.message.text);
    }
    QCOMPARE(texts, frames);
}

namespace {

// Every way of reading a small list, tried: each X/Y/R/L contact's word either read as a word
// or its contacts sent as RCP points, and each area's words cut into frames at every subset of
// the places between them. The cheapest is the fewest characters the frame rules allow.
int bruteForceCost(const WatchList& list) {
    // An inclusive span of words in one area. A contacts count above 0 marks a word wanted only
    // for that many contacts, which may go as points instead; 0 marks words that must be read.
    struct Item {
        int first, last, contacts;
    };
    std::map<int, std::vector<Item>> byArea; // word area -> items
    std::map<int, int> base;                 // word area -> a frame's fixed characters
    // Timer and counter contacts, which go as points in every plan tried.
    int fixedPoints = 0;
    const auto wordArea = [](const WatchEntry& e) -> int {
        switch (e.area) {
        case WatchArea::X:
            return int(WatchArea::WX);
        case WatchArea::Y:
            return int(WatchArea::WY);
        case WatchArea::R:
            return int(WatchArea::WR);
        case WatchArea::L:
            return int(WatchArea::WL);
        case WatchArea::T:
        case WatchArea::C:
            return -1;
        default:
            return int(e.area);
        }
    };
    for (const WatchEntry& e : list) {
        const int a = wordArea(e);
        if (a < 0) {
            ++fixedPoints;
            continue;
        }
        // The cost of a frame for one word, less the 4 characters of that word, leaves what any
        // frame in this area costs before its data. For WR this is 32 - 4 = 28.
        base[a] = frameCost(singleFrame(WatchEntry{0, WatchFormat::Signed16, WatchArea(a)})) - 4;
        std::vector<Item>& items = byArea[a];
        const int first = e.isContact() ? e.address / 16 : e.address;
        const int last = e.isContact() ? first : e.lastAddress();
        // Looks for an item that already covers this entry, so that several contacts of one word,
        // or a contact and its watched word, share a single item.
        auto same = std::find_if(items.begin(), items.end(),
                                 [&](const Item& i) { return i.first <= first && last <= i.last; });
        if (same != items.end()) {
            // Makes the result independent of the order typed. With R5A before WR5, the item
            // starts as optional with one contact and becomes mandatory here; with WR5 first it is
            // already 0 and a later contact leaves it so.
            if (same->contacts > 0 && !e.isContact()) {
                same->contacts = 0; // a watched word: must be read
            } else if (same->contacts > 0) {
                ++same->contacts;
            }
            continue;
        }
        items.push_back({first, last, e.isContact() ? 1 : 0});
    }
    std::vector<std::pair<int, Item>> optional;
    for (auto& [a, items] : byArea) {
        // areaCost takes neighbouring items as neighbours in memory and measures a span from the
        // first item to the last, so the items must be in ascending order.
        std::sort(items.begin(), items.end(),
                  [](const Item& x, const Item& y) { return x.first < y.first; });
        for (const Item& i : items) {
            // The position in this vector is also the bit number in the mask deferred below, so
            // the vector must not be reordered after this loop.
            if (i.contacts > 0) {
                optional.push_back({a, i});
            }
        }
    }
    const auto areaCost = [&](int a, const std::vector<Item>& items) {
        const int n = static_cast<int>(items.size());
        // An area whose words all went as points needs no frame. Returning early also keeps the
        // shift by n - 1 below from being negative.
        if (n == 0) {
            return 0;
        }
        int best = std::numeric_limits<int>::max();
        // Bit i of cuts means that a frame ends after item i. With three items, cuts = 1 gives
        // item 0 alone and items 1 and 2 together, while cuts = 3 gives three frames.
        for (unsigned cuts = 0; cuts < (1u << (n - 1)); ++cuts) {
            int cost = 0;
            int start = 0;
            bool fits = true;
            for (int i = 0; i < n; ++i) {
                // The last item closes a frame whatever the mask says, so the words after the
                // final cut are counted too.
                if (i == n - 1 || (cuts >> i) & 1u) {
                    const int span = items[i].last - items[start].first + 1;
                    fits = fits && span <= kMaxFrameWords;
                    // Words between two items are paid for as well, since the span runs from the
                    // start of the frame to its end. This is where reading through a gap is
                    // weighed against another frame.
                    cost += base[a] + 4 * span;
                    start = i + 1;
                }
            }
            if (fits) {
                best = std::min(best, cost);
            }
        }
        return best;
    };
    int best = std::numeric_limits<int>::max();
    const int m = static_cast<int>(optional.size());
    // Each bit chooses for one optional word: set, its contacts go as points; clear, the word is
    // read. The choices are tried together because all points share the RCP frames, whatever their
    // area.
    for (unsigned deferred = 0; deferred < (1u << m); ++deferred) {
        int points = fixedPoints;
        int cost = 0;
        for (const auto& [a, items] : byArea) {
            std::vector<Item> read;
            for (const Item& i : items) {
                const auto at = std::find_if(optional.begin(), optional.end(), [&](const auto& o) {
                    return o.first == a && o.second.first == i.first;
                });
                const bool away =
                    at != optional.end() && (deferred >> (at - optional.begin())) & 1u;
                if (away) {
                    points += i.contacts;
                } else {
                    read.push_back(i);
                }
            }
            cost += areaCost(a, read);
        }
        // Each RCP frame costs 20 characters and each point 6, with the number of frames rounded
        // up to eights. One point costs 26, four cost 44, and nine cost 2 * 20 + 54 = 94.
        cost += points == 0 ? 0 : 20 * ((points + 7) / 8) + 6 * points;
        best = std::min(best, cost);
    }
    return best;
}

// Each entry is read by exactly one frame, and every frame stays within 118 characters.
void checkFrames(const WatchList& list, const std::vector<WatchFrame>& frames) {
    for (const WatchFrame& f : frames) {
        QVERIFY2(protocol::frame(f.message.text).size() <= 118, qPrintable(f.message.text));
        QVERIFY(f.message.replyLength <= 118);
        // The limit depends on the kind of frame: values() counts points in an RCP frame and words
        // in the others.
        QVERIFY(f.readsContacts() ? f.values() <= kMaxFramePoints : f.values() <= kMaxFrameWords);
    }
    for (const WatchEntry& e : list) {
        const auto holding = std::count_if(frames.begin(), frames.end(),
                                           [&](const WatchFrame& f) { return f.holds(e); });
        QVERIFY2(holding == 1, qPrintable(e.name()));
    }
}

// The result can have fewer entries than asked for, because duplicates are dropped at the end.
QString randomList(QRandomGenerator& random, int entries) {
    static const char* const kinds[] = {"DT", "LD", "SV", "WR", "X", "R", "L", "T", "C"};
    QStringList parts;
    for (int i = 0; i < entries; ++i) {
        // The bound must equal the number of kinds in the array above.
        const QString kind = QString::fromLatin1(kinds[random.bounded(9)]);
        const int n = random.bounded(40);
        if (kind == u"X" || kind == u"R" || kind == u"L") {
            // Contacts from words 1 to 3, so that they crowd words and sit near watched ones.
            parts.append(kind + QString::number(1 + random.bounded(3)) +
                         QString::number(random.bounded(16), 16).toUpper());
        } else if (kind == u"WR") {
            parts.append(kind + QString::number(1 + random.bounded(6)));
        } else {
            // Starting at 5 keeps DT clear of DT0-DT4, which the parser refuses as part of the
            // fixed poll. The numbers run from 5 to 44, close enough for frames to be shared.
            parts.append(kind + QString::number(5 + n));
        }
    }
    // The same entry twice would be refused as an overlap and the round would be lost.
    parts.removeDuplicates();
    return parts.join(u',');
}

} // namespace

// On small lists the plan costs exactly what trying every way costs.
void TestWatchList::planIsTheCheapest() {
    // The fixed seed gives the same lists on every run, so a failure can be repeated. Adding or
    // removing a draw in randomList changes all the lists that follow.
    QRandomGenerator random(27);
    int tried = 0;
    for (int round = 0; round < 300; ++round) {
        // Two to eight entries, few enough for bruteForceCost to try every combination.
        const QString text = randomList(random, 2 + random.bounded(7));
        const WatchParse p = parseWatchList(text);
        if (!p.list) {
            continue; // an overlap the random list made: another round
        }
        ++tried;
        const std::vector<WatchFrame> frames = planFrames(*p.list);
        checkFrames(*p.list, frames);
        // Compares costs and not frames, because different plans can be equally cheap.
        QCOMPARE(planCost(frames), bruteForceCost(*p.list));
    }
    // Guards the test itself: if the parser began to refuse most of the lists, the loop would pass
    // with little tested.
    QVERIFY(tried > 200);
}

// 200 entries spread over every area, against a lower bound on what any plan costs
// (commands::planLowerBound).
void TestWatchList::twoHundredEntries() {
    const QString text =
        "DT100-DT139,DT200:d32,DT204:f,DT210-DT213:u32,DT300:h,DT320:bcd,DT1000-DT1005,"
        "LD0-LD9,LD20:f,LD30,FL0-FL7,FL100:h32,FL200,"
        "WX1,WY1:b,WR1-WR6:h,WL0-WL3,SV0-SV15,EV0-EV15:u,"
        "X10-X13,X27,Y10-Y17,R10-R1F,R9010,R9013,R901A,L0-L7,L45,L100,"
        "T0-T15,C100-C115,C130,C131";
    const WatchParse p = parseWatchList(text);
    // The refusal is empty when the list parsed, so it is tested before its entry is taken for the
    // message.
    QVERIFY2(p.list, p.refusal ? qPrintable(p.refusal->entry) : "");
    const WatchList& list = *p.list;
    // Counts words, not entries, as the parser's limit does: a pair adds two. The check shows that
    // the list still stands exactly at the limit after an edit.
    int registers = 0;
    for (const WatchEntry& e : list) {
        registers += e.words();
    }
    QCOMPARE(registers, 200);

    const std::vector<WatchFrame> frames = planFrames(list);
    checkFrames(list, frames);
    const int cost = planCost(frames);

    const int bound = planLowerBound(list);

    qInfo("200 entries: %zu frames, %d characters a cycle; lower bound %d (plan %.1f %% above)",
          frames.size(), cost, bound, 100.0 * (cost - bound) / bound);
    // A plan cheaper than the lower bound would mean that the bound or the cost is computed
    // wrongly.
    QVERIFY(cost >= bound);
    // Allows the plan to be up to 5 % above the bound. The division drops the fraction, so a bound
    // of 1010 allows 1060.
    QVERIFY2(cost <= bound * 105 / 100, qPrintable(QString::number(cost)));
}

// The readings of each area's frames: words, pairs, contacts in a word and as RCP points.
void TestWatchList::valuesOfEveryArea() {
    const WatchList list = parsed("WR5,R5A,R50,LD0:f,SV3,T3,C101,FL2:h32,DT9:bcd");
    const std::vector<WatchFrame> frames = planFrames(list);
    FrameWords words;
    // The replies are made up by matching the start of each request, so the test does not depend
    // on the order of the frames. A frame that matches nothing keeps zeros.
    for (const WatchFrame& f : frames) {
        QList<quint16> w(f.values(), 0);
        if (f.message.text.startsWith(u"%01#RCCR0005")) {
            // 0x0400 is bit 10, or A. The same word must serve three entries: WR5 shows 1024, R5A
            // shows 1 and R50 shows 0.
            w = {0x0400}; // R5A on, R50 off
        } else if (f.message.text.startsWith(u"%01#RDL")) {
            // The two words join as 0x40600000, which is 3.5 as an IEEE 754 single.
            w = {0x0000, 0x4060}; // 3.5f low word first
        } else if (f.message.text.startsWith(u"%01#RS")) {
            w = {0xFFFF};
        } else if (f.message.text.startsWith(u"%01#RDF")) {
            w = {0x5678, 0x1234};
        } else if (f.message.text.startsWith(u"%01#RDD")) {
            w = {0x00A1}; // not BCD
        } else if (f.readsContacts()) {
            for (int i = 0; i < f.values(); ++i) {
                // A contact frame gives one value per point, in the order of f.points. Only
                // counters are on, so T3 must show 0 and C101 must show 1, which would expose
                // swapped points.
                w[i] = f.points[std::size_t(i)].area == WatchArea::C ? 1 : 0;
            }
        }
        words.push_back(w);
    }
    const std::vector<std::optional<qint64>> values = watchedValues(list, frames, words);
    QCOMPARE(values.size(), list.size());
    QStringList shown;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Every entry has a value here, even the one that is not BCD. Its digit A has no decimal
        // form, so it is watchedValueText that gives the empty text.
        QVERIFY2(values[i], qPrintable(list[i].name()));
        shown.append(watchedValueText(list[i].format, *values[i]));
    }
    QCOMPARE(shown, (QStringList{"1024", "1", "0", "3.5", "-1", "0", "1", "12345678", ""}));
}

// Each row goes from typed text to the finished command. Words are sent low byte first and pairs
// low word first, so -2, which is 0xFFFE, goes out as FEFF.
void TestWatchList::writes_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    QTest::newRow("DT signed") << "DT100"
                               << "-2"
                               << "%01#WDD0010000100FEFF";
    // 3.5 is 0x40600000: the low word goes first as 0000, then 0x4060 with its bytes swapped, as
    // 6040. The address range covers both registers, 0 to 1.
    QTest::newRow("LD float, low word first") << "LD0:f"
                                              << "3.5"
                                              << "%01#WDL00000000010000"
                                                 "6040";
    QTest::newRow("FL u32") << "FL2:u32"
                            << "4294967295"
                            << "%01#WDF0000200003FFFFFFFF";
    // The typed bits are 0x8001, which go out as 0180.
    QTest::newRow("WR binary") << "WR3:b"
                               << "1000000000000001"
                               << "%01#WCCR0003000301"
                                  "80";
    QTest::newRow("WX is the PLC's to refuse") << "WX2:h"
                                               << "00FF"
                                               << "%01#WCCX00020002FF00";
    // BCD digits are stored as hex digits, so 1234 is the word 0x1234 and is sent as 3412.
    QTest::newRow("SV bcd") << "SV3:bcd"
                            << "1234"
                            << "%01#WS000300033412";
    QTest::newRow("EV") << "EV0:u"
                        << "65535"
                        << "%01#WK00000000FFFF";
    QTest::newRow("a relay on") << "R9013"
                                << "1"
                                << "%01#WCSR90131";
    // A contact is written with WCS, its area letter, four characters of address and a final 1 or
    // 0. The address is padded to three decimal digits of word and one hex digit of bit.
    QTest::newRow("a link relay off") << "L2A"
                                      << "0"
                                      << "%01#WCSL002A0";
    QTest::newRow("a timer contact") << "T3"
                                     << "1"
                                     << "%01#WCST00031";
}

void TestWatchList::writes() {
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    const WatchList list = parsed(entry);
    // A refused entry would leave the list empty, and list[0] below would then be out of range.
    QCOMPARE(list.size(), std::size_t(1));
    const numtext::Encoded encoded = numtext::encodeReading(list[0].format, typed);
    QVERIFY(encoded.reading);
    QCOMPARE(writeCommand(list[0], *encoded.reading).text, command);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWatchList)
#include "test_watchlist.moc"
