#pragma once
// The devices watched beside the five fixed polls: the list as the operator types it
// ("DT100-DT103,DT200:h,X1F,T3,SV0-SV3"), its refusals, the frames that read it each cycle and
// the values their replies give. Pure: text and replies in, entries, frames and values out; the
// window words the refusals.
//
// The text form, for the command line and the settings file: entries separated by commas, each a
// device or a range of devices of one area (WR3-WR5, SV0-SV3, X0-X1F; the upper end may drop its
// area: DT5-6), optionally followed by a format.
//   contacts  X, Y, R, L    the word in decimal and the bit as one hex digit: X1F, R9013, L2A
//             T, C          timer and counter contacts, decimal: T3, C101
//   words     WX, WY, WR, WL   the contact areas' words       0..999
//             DT, LD, FL       data, link and file registers  0..99999
//             SV, EV           timer/counter set and elapsed values  0..9999
// Formats of every word: (none) signed 16-bit, :u unsigned, :h four hex digits, :b sixteen binary
// digits, :bcd four BCD digits. DT, LD and FL also take pairs (DTn the low word, DTn+1 the high):
// :d32 signed 32-bit, :u32 unsigned, :h32 eight hex digits, :f IEEE 754 single. A range with a
// pair format is read as pairs (DT100-DT103:d32 is DT100/101 and DT102/103). Contacts take no
// format. Letters may be of either case and full-width; blanks around entries and their parts are
// ignored.

#include "numtext/valuetext.h"
#include "protocol/builders.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace commands {

// The formats are the value texts' own (numtext/valuetext.h); a contact's is Bit.
using WatchFormat = numtext::ValueFormat;

enum class WatchArea { DT, LD, FL, WX, WY, WR, WL, SV, EV, X, Y, R, L, T, C };

// "DT", "WX", "X", ...: the area's prefix as typed and shown.
QString areaPrefix(WatchArea area);
// The last number an area takes (DT: 99999; X: 999F as word * 16 + bit; T: 9999).
int lastOfArea(WatchArea area);
bool isContactArea(WatchArea area);

struct WatchEntry {
    // The word (word areas), word * 16 + bit (X, Y, R, L) or the number (T, C). A pair format
    // also reads address + 1.
    int address = 0;
    WatchFormat format = WatchFormat::Signed16;
    WatchArea area = WatchArea::DT;

    bool isContact() const { return isContactArea(area); }
    // Words of its area a word entry reads (1 or 2); a contact counts as one.
    int words() const { return isContact() ? 1 : numtext::formatWords(format); }
    int lastAddress() const { return address + words() - 1; }
    // "DT100", "WR3", "X1F", "T3": the column of the record and the series of the trend; the
    // entry as typed less its format.
    QString name() const;
    friend bool operator==(const WatchEntry&, const WatchEntry&) = default;
};

using WatchList = std::vector<WatchEntry>;

// The most registers (words; a contact counts as one) a list may read each cycle.
inline constexpr int kMaxWatchedRegisters = 200;
// DT0..DT4: read by the first fixed poll and recorded under their own names, so never watched.
// The same holds for what the other fixed polls read: R0-R7, X0-XF (WX0) and Y0-YF (WY0).
inline constexpr int kFixedRegisters = 5;

enum class WatchRefusalKind {
    EmptyEntry,       // ",," or a trailing comma
    NotARegister,     // "WQ3", "DTx": no area followed by a number
    NoAddress,        // "DT", "EV", "DT100-", "DT-1"
    BadFormat,        // "DT100:q", "DT1:f32": no such format
    BeyondLast,       // "DT100000", "WR1000", "T10000", or a 32-bit pair at DT99999
    Descending,       // "DT5-DT2"
    OddPair,          // "DT100-DT102:d32": a range of pairs with an odd count
    Overlap,          // "DT100,DT100", "DT100:d32,DT101"
    FixedPoll,        // "DT4", "DT3-DT10", "X3", "WR0": what the fixed polls read
    TooMany,          // more than kMaxWatchedRegisters registers in all
    FormatNotForArea, // "T3:h" (contacts take none), "SV3:f" (pairs only for DT, LD, FL)
    BadContact,       // "L2G", "X1.5": not a decimal word and a hex bit
    AreasDiffer,      // "WR3-WL5": a range across two areas
};

struct WatchRefusal {
    WatchRefusalKind kind = WatchRefusalKind::EmptyEntry;
    QString entry; // the offending entry as typed (trimmed); for TooMany, the first one beyond
    // The area the entry names, where it names one: BeyondLast and FixedPoll say its range.
    WatchArea area = WatchArea::DT;
    friend bool operator==(const WatchRefusal&, const WatchRefusal&) = default;
};

struct WatchParse {
    std::optional<WatchList> list; // set when the text is a list (possibly empty)
    std::optional<WatchRefusal> refusal;
};

// The list of a text; an empty or blank text is the empty list. Entries keep the order typed.
// With fixedAllowed (the entries of a single read or write, not a watch list) DT0-DT4 are
// entries like any other.
WatchParse parseWatchList(QStringView text, bool fixedAllowed = false);

// The text form of a list, which parseWatchList reads back to the same list.
QString watchListText(const WatchList& list);

// The first and last devices a fixed poll reads of an area ("DT0".."DT4", "X0".."XF"), for
// FixedPoll's words; empty for an area no fixed poll reads.
QStringList fixedPollSpan(WatchArea area);

// One frame of the cycle. A word frame reads words first..last of a word area (RD, RCC, RS or
// RK): DT, LD and FL entries, SV and EV, the contact words and the X/Y/R/L contacts inside them.
// A contacts frame (RCP) reads up to eight contacts of any of X, Y, R, L, T and C, in the order of
// `points`; its first and last are 0 and points - 1.
struct WatchFrame {
    int first = 0;
    int last = 0;
    protocol::Message message;
    WatchArea area = WatchArea::DT; // a word frame's area (WX for X's words)
    std::vector<WatchEntry> points; // a contacts frame's contacts; empty for a word frame

    bool readsContacts() const { return !points.empty(); }
    // The words or contacts its reply carries.
    int values() const { return last - first + 1; }
    bool holds(const WatchEntry& entry) const;
};

// A word frame reads at most this many words: 9 + 4 * 24 = 105 reply characters, within a frame's
// 118. An RCP frame reads at most kMaxFramePoints contacts.
inline constexpr int kMaxFrameWords = 24;
inline constexpr int kMaxFramePoints = 8;
// Reading an unwatched word between two runs costs its 4 reply characters; an RD frame of its own
// costs 29 characters (its request of 20, its reply's 9 fixed ones). A gap of up to 7 words is
// therefore cheaper read through than split; the plan weighs every such choice by the cost below.
inline constexpr int kMaxGapWords = 7;

// The cost model: an exchange costs the characters sent and received (protocol::
// exchangeCharacters): RD 29 + 4 a word, RCC 28 + 4 a word, RS/RK 26 + 4 a word, RCP 20 + 6 a
// contact. The line's turn-round and the PLC's scan are the same for every frame and not counted.
int frameCost(const WatchFrame& frame);
int planCost(const std::vector<WatchFrame>& frames);

// The frames that read the entries at the fewest characters of the model above, within the frame
// rules: a word frame reads one area's words and at most kMaxFrameWords of them, never splitting
// a pair; an X/Y/R/L contact is read in a word frame over its word or as a point of an RCP frame;
// T and C contacts only as points. Word frames come first, by area and address, then the RCP
// frames. Among plans of equal cost, the one whose first frames are longest.
std::vector<WatchFrame> planFrames(const WatchList& list);

// The frame of one entry alone, for an entry whose merged frame was refused: a word frame over
// its words, or an RCP frame of the one contact.
WatchFrame singleFrame(const WatchEntry& entry, int station = 1);

// The words (contacts frames: 0 or 1 for each point) of each frame's reply as read this cycle;
// nullopt for a frame not answered.
using FrameWords = std::vector<std::optional<QList<quint16>>>;

// A frame's reply decoded into its FrameWords entry (protocol::registerWords or contactBits).
std::optional<QList<quint16>> frameWords(const WatchFrame& frame, QStringView reply);

// The reading of each entry (numtext/valuetext.h: Signed16 -32768..32767; Unsigned16, Hex16, Bcd16,
// Binary16 0..65535; Signed32 the pair's signed value; Unsigned32, Hex32, Float32 the pair
// 0..4294967295; a contact 0 or 1); nullopt when no frame holding it was answered.
std::vector<std::optional<qint64>> watchedValues(const WatchList& list,
                                                 const std::vector<WatchFrame>& frames,
                                                 const FrameWords& words);

// Whether the PLC's refusal of a frame that reads watched registers (its error code) says that
// the registers asked for are wrong: a parameter (60: the area and numbers of an RD frame), data
// (61: area, number or range), address (66) or no-data (67) error. The same frame then meets the
// same refusal every time, and its entries are left out of the cycle. Every other code is of that
// one exchange (a damaged frame, a busy PLC, a mode, a protection) and the frame is read again.
bool refusalNamesRegisters(int errorCode);

// A value as the window and the record show it (numtext::showReading); empty for a word that is
// not BCD, whose record cell stays empty.
QString watchedValueText(WatchFormat format, qint64 value);

// The write of a reading (numtext::encodeReading) to an entry: WD for DT/LD/FL, WCC for the
// contact words, WS/WK for SV/EV, WCS for a contact (reading 1: on). The PLC is left to refuse a
// write to X, T or C.
protocol::Message writeCommand(const WatchEntry& entry, qint64 reading, int station = 1);

} // namespace commands
