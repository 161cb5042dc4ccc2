#include "commands/watchlist.h"

#include "numtext/numtext.h"
#include "protocol/reply.h"

#include <algorithm>
#include <set>

namespace commands {
namespace {

struct Format {
    QStringView text;
    WatchFormat format;
};
constexpr Format kFormats[] = {
    {u"u", WatchFormat::Unsigned16},
    {u"h", WatchFormat::Hex16},
    {u"d32", WatchFormat::Signed32},
};

std::optional<WatchFormat> readFormat(QStringView text) {
    for (const Format& f : kFormats) {
        if (text.compare(f.text, Qt::CaseInsensitive) == 0) {
            return f.format;
        }
    }
    return std::nullopt;
}

// An address "DTn" (or a bare "n" where allowDigits): the number, or the refusal's kind.
struct Address {
    std::optional<int> value;
    WatchRefusalKind kind = WatchRefusalKind::NoAddress;
};

Address readAddress(QStringView part, bool allowBare) {
    part = part.trimmed();
    if (part.startsWith(u"DT", Qt::CaseInsensitive)) {
        part = part.sliced(2).trimmed();
    } else if (!allowBare || part.isEmpty() || !numtext::isDecimalDigit(part.front())) {
        return {std::nullopt,
                part.isEmpty() ? WatchRefusalKind::NoAddress : WatchRefusalKind::NotARegister};
    }
    if (part.isEmpty()) {
        return {std::nullopt, WatchRefusalKind::NoAddress};
    }
    if (!std::all_of(part.begin(), part.end(), numtext::isDecimalDigit)) {
        return {std::nullopt, WatchRefusalKind::NotARegister};
    }
    while (part.size() > 1 && part.front() == u'0') {
        part = part.sliced(1);
    }
    if (part.size() > 5) {
        return {std::nullopt, WatchRefusalKind::BeyondLast};
    }
    const int value = part.toInt();
    if (value > protocol::kLastRegister) {
        return {std::nullopt, WatchRefusalKind::BeyondLast};
    }
    return {value, WatchRefusalKind::NoAddress};
}

WatchParse refuse(WatchRefusalKind kind, QStringView entry) {
    return {std::nullopt, WatchRefusal{kind, entry.toString()}};
}

qint16 asSigned16(quint16 w) {
    return static_cast<qint16>(w);
}

} // namespace

QString WatchEntry::name() const {
    return QStringLiteral("DT%1").arg(address);
}

WatchParse parseWatchList(QStringView typed, bool fixedAllowed) {
    const QString text = numtext::asciiForms(typed);
    WatchList list;
    if (text.trimmed().isEmpty()) {
        return {list, std::nullopt};
    }
    std::set<int> taken;
    int count = 0;
    for (QStringView raw : QStringView(text).split(u',')) {
        const QStringView entry = raw.trimmed();
        if (entry.isEmpty()) {
            return refuse(WatchRefusalKind::EmptyEntry, entry);
        }
        QStringView span = entry;
        WatchFormat format = WatchFormat::Signed16;
        if (const qsizetype colon = entry.indexOf(u':'); colon >= 0) {
            const std::optional<WatchFormat> f = readFormat(entry.sliced(colon + 1).trimmed());
            if (!f) {
                return refuse(WatchRefusalKind::BadFormat, entry);
            }
            format = *f;
            span = entry.first(colon);
        }
        const qsizetype dash = span.indexOf(u'-');
        const Address first = readAddress(dash < 0 ? span : span.first(dash), false);
        if (!first.value) {
            return refuse(first.kind, entry);
        }
        int last = *first.value;
        if (dash >= 0) {
            const Address second = readAddress(span.sliced(dash + 1), true);
            if (!second.value) {
                return refuse(second.kind, entry);
            }
            last = *second.value;
        }
        if (last < *first.value) {
            return refuse(WatchRefusalKind::Descending, entry);
        }
        const int words = format == WatchFormat::Signed32 && dash < 0 ? 2 : last - *first.value + 1;
        if (format == WatchFormat::Signed32 && dash >= 0 && words % 2 != 0) {
            return refuse(WatchRefusalKind::OddPair, entry);
        }
        if (*first.value + words - 1 > protocol::kLastRegister) {
            return refuse(WatchRefusalKind::BeyondLast, entry);
        }
        if (count + words > kMaxWatchedRegisters) {
            return refuse(WatchRefusalKind::TooMany, entry);
        }
        if (!fixedAllowed && *first.value < kFixedRegisters) {
            return refuse(WatchRefusalKind::FixedPoll, entry);
        }
        count += words;
        const int step = format == WatchFormat::Signed32 ? 2 : 1;
        for (int a = *first.value; a < *first.value + words; a += step) {
            const WatchEntry e{a, format};
            for (int w = e.address; w <= e.lastAddress(); ++w) {
                if (!taken.insert(w).second) {
                    return refuse(WatchRefusalKind::Overlap, entry);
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
            if (f.format == e.format) {
                part += u':' + f.text.toString();
            }
        }
        parts.append(part);
    }
    return parts.join(u',');
}

std::vector<WatchFrame> planFrames(const WatchList& list) {
    WatchList sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const WatchEntry& a, const WatchEntry& b) { return a.address < b.address; });
    std::vector<WatchFrame> frames;
    for (const WatchEntry& e : sorted) {
        if (!frames.empty()) {
            WatchFrame& f = frames.back();
            const bool near = e.address - f.last - 1 <= kMaxGapWords;
            const bool fits = e.lastAddress() - f.first + 1 <= kMaxFrameWords;
            if (near && fits) {
                f.last = e.lastAddress();
                continue;
            }
        }
        frames.push_back({e.address, e.lastAddress(), {}});
    }
    for (WatchFrame& f : frames) {
        f.message = protocol::readRegisters(f.first, f.last);
    }
    return frames;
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
            if (e.address < f.first || e.lastAddress() > f.last || !words[i]) {
                continue;
            }
            const QList<quint16>& w = *words[i];
            const qsizetype at = e.address - f.first;
            if (at + e.words() > w.size()) {
                break;
            }
            switch (e.format) {
            case WatchFormat::Signed16:
                value = asSigned16(w[at]);
                break;
            case WatchFormat::Unsigned16:
            case WatchFormat::Hex16:
                value = w[at];
                break;
            case WatchFormat::Signed32:
                value = static_cast<qint32>((quint32(w[at + 1]) << 16) | w[at]);
                break;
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
    if (format == WatchFormat::Hex16) {
        return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QChar(u'0')).toUpper();
    }
    return QString::number(value);
}

} // namespace commands
