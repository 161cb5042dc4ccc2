#include "commands/watchlist.h"

#include "numtext/numtext.h"
#include "protocol/decode.h"
#include "protocol/reply.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <utility>

namespace commands {
namespace {

using numtext::ValueFormat;

struct Area {
    QStringView prefix;
    WatchArea area;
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
constexpr Format kFormats[] = {
    {u"u", ValueFormat::Unsigned16}, {u"h", ValueFormat::Hex16},
    {u"b", ValueFormat::Binary16},   {u"bcd", ValueFormat::Bcd16},
    {u"d32", ValueFormat::Signed32}, {u"u32", ValueFormat::Unsigned32},
    {u"h32", ValueFormat::Hex32},    {u"f", ValueFormat::Float32},
};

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

bool hasBitField(WatchArea area) {
    return area == WatchArea::X || area == WatchArea::Y || area == WatchArea::R ||
           area == WatchArea::L;
}

// A device "DTn", "X1F" (or a bare number in `bare`'s area): its area and number, or the kind
// of refusal.
struct Device {
    std::optional<int> value;
    WatchRefusalKind kind = WatchRefusalKind::NoAddress;
    WatchArea area = WatchArea::DT;
};

// Decimal digits to a number, or nullopt past `last` (leading zeros do not count).
std::optional<int> decimalWithin(QStringView digits, int last) {
    while (digits.size() > 1 && digits.front() == u'0') {
        digits = digits.sliced(1);
    }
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
        if (part.startsWith(a.prefix, Qt::CaseInsensitive)) {
            area = a.area;
            part = part.sliced(a.prefix.size()).trimmed();
            break;
        }
    }
    if (!area) {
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

WatchParse refuse(WatchRefusalKind kind, QStringView entry, WatchArea area = WatchArea::DT) {
    return {std::nullopt, WatchRefusal{kind, entry.toString(), area}};
}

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

// The word area that reads an entry's words: its own, or the contact words of X/Y/R/L.
std::optional<WatchArea> wordAreaOf(const WatchEntry& e) {
    switch (e.area) {
    case WatchArea::X:
        return WatchArea::WX;
    case WatchArea::Y:
        return WatchArea::WY;
    case WatchArea::R:
        return WatchArea::WR;
    case WatchArea::L:
        return WatchArea::WL;
    case WatchArea::T:
    case WatchArea::C:
        return std::nullopt;
    case WatchArea::DT:
    case WatchArea::LD:
    case WatchArea::FL:
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
    case WatchArea::WL:
    case WatchArea::SV:
    case WatchArea::EV:
        break;
    }
    return e.area;
}

// The word an entry reads first, and last, in its word area.
int firstWord(const WatchEntry& e) {
    return hasBitField(e.area) ? e.address / 16 : e.address;
}
int lastWord(const WatchEntry& e) {
    return hasBitField(e.area) ? e.address / 16 : e.lastAddress();
}

protocol::Message wordCommand(WatchArea area, int first, int last, int station) {
    switch (area) {
    case WatchArea::LD:
        return protocol::readData(protocol::kLinkRegisters, first, last, station);
    case WatchArea::FL:
        return protocol::readData(protocol::kFileRegisters, first, last, station);
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
    case WatchArea::WL:
        return protocol::readContactWords(areaPrefix(area).back(), first, last, station);
    case WatchArea::SV:
        return protocol::readSetValues(first, last, station);
    case WatchArea::EV:
        return protocol::readElapsedValues(first, last, station);
    case WatchArea::DT:
    case WatchArea::X:
    case WatchArea::Y:
    case WatchArea::R:
    case WatchArea::L:
    case WatchArea::T:
    case WatchArea::C:
        break;
    }
    return protocol::readRegisters(first, last, station);
}

WatchFrame wordFrame(WatchArea area, int first, int last, int station = 1) {
    return {first, last, wordCommand(area, first, last, station), area, {}};
}

WatchFrame contactsFrame(std::vector<WatchEntry> points, int station = 1) {
    QStringList addresses;
    for (const WatchEntry& p : points) {
        addresses.append(protocol::contactAddress(areaPrefix(p.area).front(), p.address));
    }
    const int last = static_cast<int>(points.size()) - 1;
    return {0, last, protocol::readContacts(addresses, station), WatchArea::X, std::move(points)};
}

// The fixed cost of a word frame of an area and of an RCP frame, and what each word or point adds.
int wordFrameBase(WatchArea area) {
    return protocol::exchangeCharacters(wordCommand(area, 0, 0, 1)) - 4;
}
constexpr int kWordCost = 4;
int contactsCost(int points) {
    if (points <= 0) {
        return 0;
    }
    const int frames = (points + kMaxFramePoints - 1) / kMaxFramePoints;
    // "%01#RCP" + the count + CR and check code, and the reply's 9: 20 a frame; each point adds
    // its five address characters and its digit back.
    const int perFrame = protocol::exchangeCharacters(protocol::readContacts({}));
    return frames * perFrame + points * 6;
}

constexpr int kInfinity = std::numeric_limits<int>::max() / 4;

// What one word area needs read: a span of words that must be read (a word entry), or the word of
// some contacts that may be read here or as RCP points instead.
struct Need {
    int first = 0;
    int last = 0;
    std::vector<WatchEntry> contacts; // empty: the words must be read
};

// The cheapest reading of one word area for each count of its contacts left to RCP frames:
// cost[r], and the frames that give it. Needs sorted by word, disjoint.
struct AreaPlan {
    std::vector<int> cost; // by contacts left over; kInfinity where no plan leaves that many
    // choice[i][r]: how needs 0..i-1 end: -1 the last need left to RCP, j >= 0 a frame over needs
    // j..i-1.
    std::vector<std::vector<int>> choice;
};

AreaPlan planArea(WatchArea area, const std::vector<Need>& needs, int spare) {
    const int n = static_cast<int>(needs.size());
    const int base = wordFrameBase(area);
    std::vector<std::vector<int>> dp(n + 1, std::vector<int>(spare + 1, kInfinity));
    AreaPlan plan;
    plan.choice.assign(n + 1, std::vector<int>(spare + 1, -2));
    dp[0][0] = 0;
    for (int i = 1; i <= n; ++i) {
        const Need& need = needs[i - 1];
        const int c = static_cast<int>(need.contacts.size());
        for (int r = 0; r <= spare; ++r) {
            int best = kInfinity;
            int pick = -2;
            // Frames over needs j..i-1, the latest start first: of equal costs the first frames
            // are then the longest, as a greedy merge would give.
            for (int j = i - 1; j >= 0 && need.last - needs[j].first + 1 <= kMaxFrameWords; --j) {
                if (dp[j][r] >= kInfinity) {
                    continue;
                }
                const int cost = dp[j][r] + base + kWordCost * (need.last - needs[j].first + 1);
                if (cost < best) {
                    best = cost;
                    pick = j;
                }
            }
            if (c > 0 && r >= c && dp[i - 1][r - c] < best) {
                best = dp[i - 1][r - c];
                pick = -1;
            }
            dp[i][r] = best;
            plan.choice[i][r] = pick;
        }
    }
    plan.cost = dp[n];
    return plan;
}

// The frames of an area's plan leaving `r` contacts over, and those contacts.
void framesOf(WatchArea area, const std::vector<Need>& needs, const AreaPlan& plan, int r,
              std::vector<WatchFrame>& frames, std::vector<WatchEntry>& left) {
    std::vector<WatchFrame> mine;
    for (int i = static_cast<int>(needs.size()); i > 0;) {
        const int pick = plan.choice[i][r];
        if (pick == -1) {
            const Need& need = needs[i - 1];
            left.insert(left.end(), need.contacts.begin(), need.contacts.end());
            r -= static_cast<int>(need.contacts.size());
            --i;
        } else {
            mine.push_back(wordFrame(area, needs[pick].first, needs[i - 1].last));
            i = pick;
        }
    }
    frames.insert(frames.end(), mine.rbegin(), mine.rend());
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
    const QString text = numtext::asciiForms(typed);
    WatchList list;
    if (text.trimmed().isEmpty()) {
        return {list, std::nullopt};
    }
    std::set<std::pair<WatchArea, int>> taken;
    int count = 0;
    for (QStringView raw : QStringView(text).split(u',')) {
        const QStringView entry = raw.trimmed();
        if (entry.isEmpty()) {
            return refuse(WatchRefusalKind::EmptyEntry, entry);
        }
        QStringView span = entry;
        std::optional<ValueFormat> format;
        if (const qsizetype colon = entry.indexOf(u':'); colon >= 0) {
            format = readFormat(entry.sliced(colon + 1).trimmed());
            if (!format) {
                return refuse(WatchRefusalKind::BadFormat, entry);
            }
            span = entry.first(colon);
        }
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
        if (last < *first.value) {
            return refuse(WatchRefusalKind::Descending, entry, area);
        }
        const int step = isContactArea(area) ? 1 : numtext::formatWords(f);
        const int words = step == 2 && dash < 0 ? 2 : last - *first.value + 1;
        if (step == 2 && words % 2 != 0) {
            return refuse(WatchRefusalKind::OddPair, entry, area);
        }
        if (*first.value + words - 1 > lastOfArea(area)) {
            return refuse(WatchRefusalKind::BeyondLast, entry, area);
        }
        if (count + words > kMaxWatchedRegisters) {
            return refuse(WatchRefusalKind::TooMany, entry, area);
        }
        if (const auto fixed = fixedSpan(area);
            !fixedAllowed && fixed && *first.value <= fixed->second &&
            *first.value + words - 1 >= fixed->first) {
            return refuse(WatchRefusalKind::FixedPoll, entry, area);
        }
        count += words;
        for (int a = *first.value; a < *first.value + words; a += step) {
            const WatchEntry e{a, f, area};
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
    QStringList parts;
    for (const WatchEntry& e : list) {
        QString part = e.name();
        for (const Format& f : kFormats) {
            if (f.format == e.format && !e.isContact()) {
                part += u':' + f.text.toString();
            }
        }
        parts.append(part);
    }
    return parts.join(u',');
}

bool WatchFrame::holds(const WatchEntry& e) const {
    if (readsContacts()) {
        return std::find(points.begin(), points.end(), e) != points.end();
    }
    return wordAreaOf(e) == area && firstWord(e) >= first && lastWord(e) <= last;
}

int frameCost(const WatchFrame& frame) {
    return protocol::exchangeCharacters(frame.message);
}

int planCost(const std::vector<WatchFrame>& frames) {
    int sum = 0;
    for (const WatchFrame& f : frames) {
        sum += frameCost(f);
    }
    return sum;
}

std::vector<WatchFrame> planFrames(const WatchList& list) {
    // Every word area on its own (exact, by dynamic programming over its sorted needs); the areas
    // whose contacts may go to RCP frames then share out how many do, so that the RCP frames and
    // the word frames together cost least.
    constexpr WatchArea kWordAreas[] = {WatchArea::DT, WatchArea::LD, WatchArea::FL,
                                        WatchArea::WX, WatchArea::WY, WatchArea::WR,
                                        WatchArea::WL, WatchArea::SV, WatchArea::EV};
    std::vector<WatchEntry> points; // T and C: RCP only
    std::vector<WatchFrame> frames;
    struct Planned {
        WatchArea area;
        std::vector<Need> needs;
        AreaPlan plan;
        int spare = 0;
    };
    std::vector<Planned> planned;
    for (WatchArea area : kWordAreas) {
        std::vector<Need> needs;
        std::vector<WatchEntry> contacts;
        for (const WatchEntry& e : list) {
            if (wordAreaOf(e) != area) {
                continue;
            }
            if (e.isContact()) {
                contacts.push_back(e);
            } else {
                needs.push_back({e.address, e.lastAddress(), {}});
            }
        }
        std::sort(contacts.begin(), contacts.end(),
                  [](const WatchEntry& a, const WatchEntry& b) { return a.address < b.address; });
        for (const WatchEntry& c : contacts) {
            const int word = c.address / 16;
            const bool covered = std::any_of(needs.begin(), needs.end(), [&](const Need& n) {
                return n.contacts.empty() && n.first <= word && word <= n.last;
            });
            if (covered) {
                continue; // read with the word it lies in, at no cost of its own
            }
            auto same = std::find_if(needs.begin(), needs.end(), [&](const Need& n) {
                return !n.contacts.empty() && n.first == word;
            });
            if (same == needs.end()) {
                needs.push_back({word, word, {c}});
            } else {
                same->contacts.push_back(c);
            }
        }
        if (needs.empty()) {
            continue;
        }
        std::sort(needs.begin(), needs.end(),
                  [](const Need& a, const Need& b) { return a.first < b.first; });
        int spare = 0;
        for (const Need& n : needs) {
            spare += static_cast<int>(n.contacts.size());
        }
        planned.push_back({area, needs, planArea(area, needs, spare), spare});
    }
    for (const WatchEntry& e : list) {
        if (!wordAreaOf(e)) {
            points.push_back(e);
        }
    }
    // Share out the contacts left over: best[k][r], the cheapest plan of the first k areas leaving
    // r contacts over (a min-plus sum over the areas).
    const int k = static_cast<int>(planned.size());
    int total = 0;
    for (const Planned& p : planned) {
        total += p.spare;
    }
    std::vector<std::vector<int>> best(k + 1, std::vector<int>(total + 1, kInfinity));
    std::vector<std::vector<int>> mine(k + 1, std::vector<int>(total + 1, 0));
    best[0][0] = 0;
    for (int a = 0; a < k; ++a) {
        for (int r = 0; r <= total; ++r) {
            if (best[a][r] >= kInfinity) {
                continue;
            }
            for (int x = 0; x <= planned[a].spare && r + x <= total; ++x) {
                const int cost = best[a][r] + planned[a].plan.cost[x];
                if (planned[a].plan.cost[x] < kInfinity && cost < best[a + 1][r + x]) {
                    best[a + 1][r + x] = cost;
                    mine[a + 1][r + x] = x;
                }
            }
        }
    }
    const int fixedPoints = static_cast<int>(points.size());
    int leftOver = 0;
    for (int r = 0, cheapest = kInfinity; r <= total; ++r) {
        if (best[k][r] < kInfinity && best[k][r] + contactsCost(r + fixedPoints) < cheapest) {
            cheapest = best[k][r] + contactsCost(r + fixedPoints);
            leftOver = r;
        }
    }
    std::vector<int> shares(k);
    for (int a = k, r = leftOver; a > 0; --a) {
        shares[a - 1] = mine[a][r];
        r -= mine[a][r];
    }
    std::vector<WatchEntry> left;
    for (int a = 0; a < k; ++a) {
        framesOf(planned[a].area, planned[a].needs, planned[a].plan, shares[a], frames, left);
    }
    // The RCP points in the order of the list, eight to a frame.
    std::vector<WatchEntry> all;
    for (const WatchEntry& e : list) {
        if (std::find(left.begin(), left.end(), e) != left.end() ||
            std::find(points.begin(), points.end(), e) != points.end()) {
            all.push_back(e);
        }
    }
    for (std::size_t i = 0; i < all.size(); i += kMaxFramePoints) {
        const auto end =
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + kMaxFramePoints));
        frames.push_back(contactsFrame({all.begin() + static_cast<std::ptrdiff_t>(i), end}));
    }
    return frames;
}

WatchFrame singleFrame(const WatchEntry& e, int station) {
    if (e.isContact()) {
        return contactsFrame({e}, station);
    }
    return wordFrame(e.area, e.address, e.lastAddress(), station);
}

std::optional<QList<quint16>> frameWords(const WatchFrame& frame, QStringView reply) {
    if (frame.readsContacts()) {
        return protocol::contactBits(reply, frame.values());
    }
    return protocol::registerWords(reply, frame.values());
}

std::vector<std::optional<qint64>> watchedValues(const WatchList& list,
                                                 const std::vector<WatchFrame>& frames,
                                                 const FrameWords& words) {
    std::vector<std::optional<qint64>> values;
    values.reserve(list.size());
    for (const WatchEntry& e : list) {
        std::optional<qint64> value;
        for (std::size_t i = 0; i < frames.size() && i < words.size(); ++i) {
            const WatchFrame& f = frames[i];
            if (!words[i] || !f.holds(e)) {
                continue;
            }
            const QList<quint16>& w = *words[i];
            if (f.readsContacts()) {
                const auto at = std::find(f.points.begin(), f.points.end(), e) - f.points.begin();
                if (at < w.size()) {
                    value = w[at] & 1;
                }
                break;
            }
            const qsizetype at = firstWord(e) - f.first;
            if (at + (lastWord(e) - firstWord(e) + 1) > w.size()) {
                break;
            }
            if (e.isContact()) {
                value = (w[at] >> (e.address % 16)) & 1;
            } else {
                value = numtext::readingOf(e.format, w[at], e.words() == 2 ? w[at + 1] : 0);
            }
            break;
        }
        values.push_back(value);
    }
    return values;
}

bool refusalNamesRegisters(int errorCode) {
    const std::optional<protocol::PlcError> error = protocol::plcError(errorCode);
    if (!error) {
        return false; // a code the protocol does not list says nothing of the registers
    }
    switch (*error) {
    case protocol::PlcError::Parameter:
    case protocol::PlcError::Data:
    case protocol::PlcError::Address:
    case protocol::PlcError::NoData:
        return true;
    case protocol::PlcError::CheckCode:
    case protocol::PlcError::Format:
    case protocol::PlcError::NotSupported:
    case protocol::PlcError::MultiFrame:
    case protocol::PlcError::LinkSetting:
    case protocol::PlcError::Simultaneous:
    case protocol::PlcError::SendingDisabled:
    case protocol::PlcError::Busy:
    case protocol::PlcError::Registration:
    case protocol::PlcError::PlcMode:
    case protocol::PlcError::Protect:
        break;
    }
    return false;
}

QString watchedValueText(WatchFormat format, qint64 value) {
    return numtext::showReading(format, value).text;
}

protocol::Message writeCommand(const WatchEntry& e, qint64 reading, int station) {
    const QString digits = numtext::readingDigits(e.format, reading);
    const int first = e.address;
    const int last = e.lastAddress();
    switch (e.area) {
    case WatchArea::DT:
        return protocol::writeData(protocol::kDataRegisters, first, last, digits, station);
    case WatchArea::LD:
        return protocol::writeData(protocol::kLinkRegisters, first, last, digits, station);
    case WatchArea::FL:
        return protocol::writeData(protocol::kFileRegisters, first, last, digits, station);
    case WatchArea::WX:
    case WatchArea::WY:
    case WatchArea::WR:
    case WatchArea::WL:
        return protocol::writeContactWords(areaPrefix(e.area).back(), first, last, digits, station);
    case WatchArea::SV:
        return protocol::writeSetValues(first, last, digits, station);
    case WatchArea::EV:
        return protocol::writeElapsedValues(first, last, digits, station);
    case WatchArea::X:
    case WatchArea::Y:
    case WatchArea::R:
    case WatchArea::L:
    case WatchArea::T:
    case WatchArea::C:
        break;
    }
    return protocol::writeContact(protocol::contactAddress(areaPrefix(e.area).front(), e.address),
                                  reading != 0, station);
}

} // namespace commands
