#pragma once
// The registers watched beside the five fixed polls: the list as the operator types it
// ("DT100-DT103,DT200:h"), its refusals, the RD frames that read it each cycle and the values
// their replies give. Pure: text and replies in, entries, frames and values out; the window words
// the refusals.
//
// The text form, for the command line and the settings file: entries separated by commas, each
// DTn or a range DTn-DTm, optionally followed by a format:
//   (none)  signed 16-bit decimal        :u    unsigned 16-bit decimal
//   :h      hexadecimal, four digits     :d32  signed 32-bit, DTn low word and DTn+1 high word
// A range with :d32 is read as pairs (DT100-DT103:d32 is DT100/101 and DT102/103). Letters may
// be of either case and full-width; blanks around entries and their parts are ignored.

#include "protocol/builders.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace commands {

enum class WatchFormat { Signed16, Unsigned16, Hex16, Signed32 };

struct WatchEntry {
    int address = 0; // DTn; a 32-bit entry also reads DTn+1
    WatchFormat format = WatchFormat::Signed16;

    int words() const { return format == WatchFormat::Signed32 ? 2 : 1; }
    int lastAddress() const { return address + words() - 1; }
    // "DT100": the column of the record and the series of the trend.
    QString name() const;
    friend bool operator==(const WatchEntry&, const WatchEntry&) = default;
};

using WatchList = std::vector<WatchEntry>;

// The most registers (words) a list may read each cycle.
inline constexpr int kMaxWatchedRegisters = 200;
// DT0..DT4: read by the first fixed poll and recorded under their own names, so never watched.
inline constexpr int kFixedRegisters = 5;

enum class WatchRefusalKind {
    EmptyEntry,   // ",," or a trailing comma
    NotARegister, // "X0", "DTx": not DT followed by a number
    NoAddress,    // "DT", "DT100-", "DT-1"
    BadFormat,    // "DT100:q"
    BeyondLast,   // "DT100000", or a 32-bit pair at DT99999
    Descending,   // "DT5-DT2"
    OddPair,      // "DT100-DT102:d32": a range of pairs with an odd count
    Overlap,      // "DT100,DT100", "DT100:d32,DT101"
    FixedPoll,    // "DT4", "DT3-DT10", "DT4:d32": a register of the fixed polls (DT0-DT4)
    TooMany,      // more than kMaxWatchedRegisters registers in all
};

struct WatchRefusal {
    WatchRefusalKind kind = WatchRefusalKind::EmptyEntry;
    QString entry; // the offending entry as typed (trimmed); for TooMany, the first one beyond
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

// One RD frame of the cycle: DTfirst..DTlast, and the command that reads them.
struct WatchFrame {
    int first = 0;
    int last = 0;
    protocol::Message message;
};

// A frame reads at most this many words: 9 + 4 * 24 = 105 reply characters, within a frame's 118.
inline constexpr int kMaxFrameWords = 24;
// Reading an unwatched word between two runs costs its 4 reply characters; a frame of its own
// costs its request (%01#RDD + ten address digits + check code + CR: 20 characters) and its
// reply's 9 fixed characters, about 30 in all, plus one more turn of the line. A gap of up to 7
// words is therefore cheaper read through than split.
inline constexpr int kMaxGapWords = 7;

// The frames that read the entries, fewest characters first: sorted by address, runs and gaps of
// at most kMaxGapWords merged while a frame stays within kMaxFrameWords; a 32-bit pair is never
// split across two frames.
std::vector<WatchFrame> planFrames(const WatchList& list);

// The words of each frame's reply as read this cycle; nullopt for a frame not answered.
using FrameWords = std::vector<std::optional<QList<quint16>>>;

// The value of each entry, in its format (Signed16: -32768..32767; Unsigned16 and Hex16:
// 0..65535; Signed32: the pair's signed value); nullopt when a frame holding it was not answered.
std::vector<std::optional<qint64>> watchedValues(const WatchList& list,
                                                 const std::vector<WatchFrame>& frames,
                                                 const FrameWords& words);

// Whether the PLC's refusal of a frame that reads watched registers (its error code) says that
// the registers asked for are wrong: a parameter (60: the area and numbers of an RD frame), data
// (61: area, number or range), address (66) or no-data (67) error. The same frame then meets the
// same refusal every time, and its entries are left out of the cycle. Every other code is of that
// one exchange (a damaged frame, a busy PLC, a mode, a protection) and the frame is read again.
bool refusalNamesRegisters(int errorCode);

// A value as the window and the record show it: decimal, or four upper-case hex digits.
QString watchedValueText(WatchFormat format, qint64 value);

} // namespace commands
