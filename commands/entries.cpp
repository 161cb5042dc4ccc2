#include "commands/entries.h"

#include "numtext/numtext.h"
#include "protocol/decode.h"

#include <cmath>

namespace commands {

namespace {

struct Range {
    double low;
    double high;
    int digits; // hex digits on the wire, most significant first
};

Range rangeOf(WatchFormat format) {
    switch (format) {
    case WatchFormat::Signed16:
        return {-32768, 32767, 4};
    case WatchFormat::Unsigned16:
    case WatchFormat::Hex16:
        return {0, 65535, 4};
    case WatchFormat::Signed32:
        return {-2147483648.0, 2147483647, 8};
    }
    return {0, 0, 4};
}

Outcome refused(RefusalKind kind) {
    Outcome o;
    o.refusal = Refusal{kind, Field::RegisterValue};
    return o;
}

} // namespace

EntryParse parseEntries(QStringView text) {
    const WatchParse parsed = parseWatchList(text, true);
    EntryParse out;
    if (!parsed.list) {
        out.refusal = parsed.refusal;
    } else if (parsed.list->empty()) {
        out.refusal = WatchRefusal{WatchRefusalKind::EmptyEntry, text.toString()};
    } else {
        out.entries = *parsed.list;
    }
    return out;
}

Outcome readEntry(const WatchEntry& entry, int station) {
    Outcome o;
    o.request = exchange::Request{
        exchange::RequestKind::ReadRegister,
        protocol::readRegisters(entry.address, entry.lastAddress(), station), entry.name()};
    return o;
}

Outcome writeEntry(const WatchEntry& entry, QStringView typed, int station) {
    const Range range = rangeOf(entry.format);
    const QString text = numtext::asciiForms(typed).trimmed();
    double value = 0;
    if (entry.format == WatchFormat::Hex16) {
        if (!numtext::isHexText(text) || text.size() > range.digits) {
            return refused(text.size() > range.digits && numtext::isHexText(text)
                               ? RefusalKind::OutOfRange
                               : RefusalKind::InvalidValue);
        }
        value = text.toUInt(nullptr, 16);
    } else {
        const std::optional<double> n = numtext::parseNumber(text);
        if (!n || *n != std::trunc(*n)) {
            return refused(RefusalKind::InvalidValue);
        }
        value = *n;
    }
    // Tested before anything is built: a value outside the format would go out as another one.
    if (!(value >= range.low && value <= range.high)) {
        return refused(RefusalKind::OutOfRange);
    }
    const quint32 bits = static_cast<quint32>(static_cast<qint64>(value));
    const QString digits =
        QStringLiteral("%1").arg(bits, 8, 16, QChar(u'0')).toUpper().right(range.digits);
    Outcome o;
    o.request = exchange::Request{
        exchange::RequestKind::WriteRegister,
        protocol::writeRegisters(entry.address, entry.lastAddress(), digits, station),
        entry.name()};
    return o;
}

std::optional<QString> entryValue(const WatchEntry& entry, QStringView reply) {
    const std::optional<QList<quint16>> words = protocol::registerWords(reply, entry.words());
    if (!words) {
        return std::nullopt;
    }
    const WatchList list{entry};
    const std::vector<WatchFrame> frames = planFrames(list);
    const std::vector<std::optional<qint64>> values = watchedValues(list, frames, {words});
    if (values.size() != 1 || !values.front()) {
        return std::nullopt;
    }
    return watchedValueText(entry.format, *values.front());
}

} // namespace commands
