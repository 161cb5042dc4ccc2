// The watch list's text: its areas and formats as typed, the parse and its refusals, the text
// form read back, and the names of devices.
#include "commands/watchlist.h"

#include "commands/watchwords.h"
#include "numtext/numtext.h"

#include <algorithm>
#include <set>
#include <utility>

namespace commands {

// The areas numbered as word * 16 + bit and typed with a hex digit last. T and C are contacts too
// but have plain decimal numbers, so isContactArea adds them on its own.
bool detail::hasBitField(WatchArea area) {
    return area == WatchArea::X || area == WatchArea::Y || area == WatchArea::R ||
           area == WatchArea::L;
}

namespace {

using detail::hasBitField;
using numtext::ValueFormat;

struct Area {
    QStringView prefix;
    WatchArea area;
    // Highest number in the area's own numbering, so for X, Y, R and L it is the last word times
    // 16 plus bit 15.
    int last;
};
// Longest prefixes first: "LD" before "L", "WX" before "X".
constexpr Area kAreas[] = {
    {u"DT", WatchArea::DT, protocol::kLastRegister},
    {u"LD", WatchArea::LD, protocol::kLastRegister},
    {u"FL", WatchArea::FL, protocol::kLastRegister},
    {u"WX", WatchArea::WX, protocol::kLastContactWord},
    {u"WY", WatchArea::WY, protocol::kLastContactWord},
    {u"WR", WatchArea::WR, protocol::kLastContactWord},
    {u"WL", WatchArea::WL, protocol::kLastContactWord},
    {u"SV", WatchArea::SV, protocol::kLastTimerCounter},
    {u"EV", WatchArea::EV, protocol::kLastTimerCounter},
    {u"X", WatchArea::X, protocol::kLastContactWord * 16 + 15},
    {u"Y", WatchArea::Y, protocol::kLastContactWord * 16 + 15},
    {u"R", WatchArea::R, protocol::kLastContactWord * 16 + 15},
    {u"L", WatchArea::L, protocol::kLastContactWord * 16 + 15},
    {u"T", WatchArea::T, protocol::kLastTimerCounter},
    {u"C", WatchArea::C, protocol::kLastTimerCounter},
};

// A new WatchArea needs a row in kAreas: without one it would fall through to the DT row and take
// DT's prefix and limit.
const Area& areaInfo(WatchArea area) {
    for (const Area& a : kAreas) {
        if (a.area == area) {
            return a;
        }
    }
    return kAreas[0];
}

struct Format {
    QStringView text;
    ValueFormat format;
};
// Serves both directions, readFormat and watchListText. Signed16 and Bit have no row because they
// are what an entry without a colon gets, and so they are written without a suffix.
constexpr Format kFormats[] = {
    {u"u", ValueFormat::Unsigned16}, {u"h", ValueFormat::Hex16},
    {u"b", ValueFormat::Binary16},   {u"bcd", ValueFormat::Bcd16},
    {u"d32", ValueFormat::Signed32}, {u"u32", ValueFormat::Unsigned32},
    {u"h32", ValueFormat::Hex32},    {u"f", ValueFormat::Float32},
};

// Compares the whole text, so "bcd" is not mistaken for "b", and nothing after the colon
// ("DT100:") matches no row.
std::optional<ValueFormat> readFormat(QStringView text) {
    for (const Format& f : kFormats) {
        if (text.compare(f.text, Qt::CaseInsensitive) == 0) {
            return f.format;
        }
    }
    return std::nullopt;
}

bool formatFits(WatchArea area, ValueFormat format) {
    if (isContactArea(area)) {
        return format == ValueFormat::Bit;
    }
    const bool pairs = area == WatchArea::DT || area == WatchArea::LD || area == WatchArea::FL;
    return format != ValueFormat::Bit && (pairs || numtext::formatWords(format) == 1);
}

// A device "DTn", "X1F" (or a bare number in `bare`'s area): its area and number, or the kind
// of refusal.
struct Device {
    // Empty means refused, and kind then says why. When it is set, kind is a mere filler.
    std::optional<int> value;
    WatchRefusalKind kind = WatchRefusalKind::NoAddress;
    WatchArea area = WatchArea::DT;
};

// Decimal digits to a number, or nullopt past `last` (leading zeros do not count).
std::optional<int> decimalWithin(QStringView digits, int last) {
    // One digit is kept, so "000" still reads as 0.
    while (digits.size() > 1 && digits.front() == u'0') {
        digits = digits.sliced(1);
    }
    // The length is checked before toInt, so a long run of digits is refused and cannot overflow;
    // five digits are enough for 99999.
    if (digits.size() > 5) {
        return std::nullopt;
    }
    const int value = digits.toInt();
    return value <= last ? std::optional<int>(value) : std::nullopt;
}

Device readDevice(QStringView part, std::optional<WatchArea> bare) {
    part = part.trimmed();
    if (part.isEmpty()) {
        return {std::nullopt, WatchRefusalKind::NoAddress};
    }
    std::optional<WatchArea> area;
    for (const Area& a : kAreas) {
        // The first match wins, which is why the order of kAreas matters. Trimming after the
        // prefix lets "DT 5" read as DT5.
        if (part.startsWith(a.prefix, Qt::CaseInsensitive)) {
            area = a.area;
            part = part.sliced(a.prefix.size()).trimmed();
            break;
        }
    }
    if (!area) {
        // A part without a prefix is accepted just as the upper end of a range, and must start
        // with a decimal digit: X0-0F is read, X0-F is refused.
        if (!bare || !numtext::isDecimalDigit(part.front())) {
            return {std::nullopt, WatchRefusalKind::NotARegister};
        }
        area = *bare;
    }
    const Area& info = areaInfo(*area);
    if (part.isEmpty()) {
        return {std::nullopt, WatchRefusalKind::NoAddress, *area};
    }
    if (hasBitField(*area)) {
        // The last character is the bit and whatever precedes it is the word; X5 has no word
        // digits and lies in word 0.
        const QStringView word = part.chopped(1);
        if (!numtext::isHexDigit(part.back()) ||
            !std::all_of(word.begin(), word.end(), numtext::isDecimalDigit)) {
            return {std::nullopt, WatchRefusalKind::BadContact, *area};
        }
        const std::optional<int> w =
            word.isEmpty() ? 0 : decimalWithin(word, protocol::kLastContactWord);
        if (!w) {
            return {std::nullopt, WatchRefusalKind::BeyondLast, *area};
        }
        // For X1F: 1 * 16 + 'F' - ('A' - 10) = 16 + 15 = 31. A bit of 0-9 subtracts '0' instead.
        return {*w * 16 + part.back().toUpper().unicode() -
                    (numtext::isDecimalDigit(part.back()) ? u'0' : u'A' - 10),
                WatchRefusalKind::NoAddress, *area};
    }
    if (!std::all_of(part.begin(), part.end(), numtext::isDecimalDigit)) {
        return {std::nullopt, WatchRefusalKind::NotARegister, *area};
    }
    const std::optional<int> value = decimalWithin(part, info.last);
    if (!value) {
        return {std::nullopt, WatchRefusalKind::BeyondLast, *area};
    }
    return {value, WatchRefusalKind::NoAddress, *area};
}

// What the fixed polls read of an area: numbers first..last, or nothing.
std::optional<std::pair<int, int>> fixedSpan(WatchArea area) {
    // Spans use the numbering of readDevice, so the parse can compare them directly. R stops at 7
    // while WR covers its whole word 0: R8 may be watched, WR0 may not.
    switch (area) {
    case WatchArea::DT:
        return std::pair{0, kFixedRegisters - 1};
    case WatchArea::X:
    case WatchArea::Y:
        return std::pair{0, 15};
    case WatchArea::R:
        return std::pair{0, 7};
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
        return std::pair{0, 0};
    case WatchArea::LD:
    case WatchArea::FL:
    case WatchArea::WL:
    case WatchArea::SV:
    case WatchArea::EV:
    case WatchArea::L:
    case WatchArea::T:
    case WatchArea::C:
        break;
    }
    return std::nullopt;
}

// The entry is copied because it is a view into parseWatchList's local text, which is gone once
// the refusal is returned.
WatchParse refuse(WatchRefusalKind kind, QStringView entry, WatchArea area = WatchArea::DT) {
    return {std::nullopt, WatchRefusal{kind, entry.toString(), area}};
}

// The reverse of readDevice: 31 in X gives word 1 and bit 15, "X1F", while 15 gives "XF" with the
// zero word left out.
QString deviceName(WatchArea area, int number) {
    QString name = areaPrefix(area);
    if (hasBitField(area)) {
        if (number >= 16) {
            name += QString::number(number / 16);
        }
        return name + QString::number(number % 16, 16).toUpper();
    }
    return name + QString::number(number);
}

} // namespace

QString areaPrefix(WatchArea area) {
    return areaInfo(area).prefix.toString();
}

int lastOfArea(WatchArea area) {
    return areaInfo(area).last;
}

bool isContactArea(WatchArea area) {
    return hasBitField(area) || area == WatchArea::T || area == WatchArea::C;
}

QString WatchEntry::name() const {
    return deviceName(area, address);
}

QStringList fixedPollSpan(WatchArea area) {
    // A fixed poll's words are named by their contacts: WX0 is X0-XF, WR0 holds R0-R7.
    const WatchArea named = area == WatchArea::WX   ? WatchArea::X
                            : area == WatchArea::WY ? WatchArea::Y
                            : area == WatchArea::WR ? WatchArea::R
                                                    : area;
    const std::optional<std::pair<int, int>> span = fixedSpan(named);
    if (!span) {
        return {};
    }
    return {deviceName(named, span->first), deviceName(named, span->second)};
}

WatchParse parseWatchList(QStringView typed, bool fixedAllowed) {
    // The views taken below (entry, span) point into this string, so it has to live as long as the
    // loop.
    const QString text = numtext::asciiForms(typed);
    WatchList list;
    // Settled before the split, which would give one empty piece and refuse it as an EmptyEntry.
    if (text.trimmed().isEmpty()) {
        return {list, std::nullopt};
    }
    // Keyed by area as well as number, so X10 and WX1 may both be listed even though they share a
    // word; planFrames then reads the contact with its word.
    std::set<std::pair<WatchArea, int>> taken;
    int count = 0;
    for (QStringView raw : QStringView(text).split(u',')) {
        const QStringView entry = raw.trimmed();
        if (entry.isEmpty()) {
            return refuse(WatchRefusalKind::EmptyEntry, entry);
        }
        QStringView span = entry;
        std::optional<ValueFormat> format;
        // The format is cut off first, so a bad format is reported ahead of a bad device. A second
        // colon stays in the format text and matches none.
        if (const qsizetype colon = entry.indexOf(u':'); colon >= 0) {
            format = readFormat(entry.sliced(colon + 1).trimmed());
            if (!format) {
                return refuse(WatchRefusalKind::BadFormat, entry);
            }
            span = entry.first(colon);
        }
        // Splits at the first dash: "DT-1" leaves a bare "DT" and is refused as NoAddress, and in
        // "DT1-2-3" the "2-3" fails as a number.
        const qsizetype dash = span.indexOf(u'-');
        const Device first = readDevice(dash < 0 ? span : span.first(dash), std::nullopt);
        if (!first.value) {
            return refuse(first.kind, entry, first.area);
        }
        const WatchArea area = first.area;
        int last = *first.value;
        if (dash >= 0) {
            const Device second = readDevice(span.sliced(dash + 1), area);
            if (!second.value) {
                return refuse(second.kind, entry, second.area);
            }
            if (second.area != area) {
                return refuse(WatchRefusalKind::AreasDiffer, entry, area);
            }
            last = *second.value;
        }
        const ValueFormat f =
            format.value_or(isContactArea(area) ? ValueFormat::Bit : ValueFormat::Signed16);
        if (!formatFits(area, f)) {
            return refuse(WatchRefusalKind::FormatNotForArea, entry, area);
        }
        // Checked before the words are counted, so the count below is at least 1.
        if (last < *first.value) {
            return refuse(WatchRefusalKind::Descending, entry, area);
        }
        const int step = isContactArea(area) ? 1 : numtext::formatWords(f);
        // A pair typed without a range covers two words: DT100:d32 is 2, DT100-DT103:d32 is 4 with
        // entries at 100 and 102. DT100-DT100:d32 counts 1 and is refused as odd.
        const int words = step == 2 && dash < 0 ? 2 : last - *first.value + 1;
        if (step == 2 && words % 2 != 0) {
            return refuse(WatchRefusalKind::OddPair, entry, area);
        }
        // readDevice has already bounded both typed ends, so what can still pass the limit is the
        // second word of a lone pair, as in DT99999:d32.
        if (*first.value + words - 1 > lastOfArea(area)) {
            return refuse(WatchRefusalKind::BeyondLast, entry, area);
        }
        // Tested before the range is expanded, so DT5-DT99999 is refused without building its
        // entries. Exactly kMaxWatchedRegisters is still allowed.
        if (count + words > kMaxWatchedRegisters) {
            return refuse(WatchRefusalKind::TooMany, entry, area);
        }
        // Two spans overlap when each starts no later than the other ends: for DT3-DT10 against
        // 0..4, 3 <= 4 and 10 >= 0.
        if (const auto fixed = fixedSpan(area); !fixedAllowed && fixed &&
                                                *first.value <= fixed->second &&
                                                *first.value + words - 1 >= fixed->first) {
            return refuse(WatchRefusalKind::FixedPoll, entry, area);
        }
        count += words;
        for (int a = *first.value; a < *first.value + words; a += step) {
            const WatchEntry e{a, f, area};
            // Both words of a pair are claimed, so DT100:d32,DT101 clashes at 101 in either order.
            // Returning here drops the entries gathered so far.
            for (int w = e.address; w <= e.lastAddress(); ++w) {
                if (!taken.insert({area, w}).second) {
                    return refuse(WatchRefusalKind::Overlap, entry, area);
                }
            }
            list.push_back(e);
        }
    }
    return {list, std::nullopt};
}

QString watchListText(const WatchList& list) {
    // Entries that follow one another in one area and format are written as the range they
    // were typed as (DT1600-DT1700, DT16-DT19:d32), so the entry and the settings keep it.
    QStringList parts;
    for (std::size_t i = 0; i < list.size();) {
        const WatchEntry& e = list[i];
        std::size_t end = i + 1;
        // Continues from the previous entry's last word, so pairs at 1600 and 1602 join.
        // Neighbours typed separately join as well, and parse back to the same entries.
        while (end < list.size() && list[end].area == e.area && list[end].format == e.format &&
               list[end].address == list[end - 1].lastAddress() + 1) {
            ++end;
        }
        QString part = e.name();
        if (end - i > 1) {
            // The upper end is the last word read, not the last entry's address: pairs at 16 and
            // 18 give DT16-DT19, an even count that the parse accepts.
            part += u'-' + deviceName(e.area, list[end - 1].lastAddress());
        }
        // Signed16 matches no row and gets no suffix, which parses back to the same default.
        for (const Format& f : kFormats) {
            if (f.format == e.format && !e.isContact()) {
                part += u':' + f.text.toString();
            }
        }
        parts.append(part);
        i = end;
    }
    return parts.join(u',');
}

} // namespace commands
