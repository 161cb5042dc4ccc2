/*
 * Carries a command-line entry from its text to a request and from the reply to a printable value.
 * parseEntries gives the entries, readEntry or writeEntry builds the request for one of them, and
 * entryValue decodes the reply to a read. Reading and decoding both rely on singleFrame, so the
 * reply is taken apart by the layout it was asked with.
 */
#include "commands/entries.h"

#include "numtext/valuetext.h"

namespace commands {

EntryParse parseEntries(QStringView text) {
    const WatchParse parsed = parseWatchList(text, true);
    EntryParse out;
    if (!parsed.list) {
        out.refusal = parsed.refusal;
    } else if (parsed.list->empty()) {
        // A list that parses but holds nothing is refused too, so success means at least one
        // entry.
        out.refusal = WatchRefusal{WatchRefusalKind::EmptyEntry, text.toString()};
    } else {
        out.entries = *parsed.list;
    }
    return out;
}

Outcome readEntry(const WatchEntry& entry, int station) {
    Outcome o;
    o.request = exchange::Request{exchange::RequestKind::ReadRegister,
                                  singleFrame(entry, station).message, entry.name()};
    return o;
}

Outcome writeEntry(const WatchEntry& entry, QStringView typed, int station) {
    const numtext::Encoded encoded = numtext::encodeReading(entry.format, typed);
    Outcome o;
    if (!encoded.reading) {
        // Any encoding refusal other than OutOfRange is reported as InvalidValue.
        const RefusalKind kind = encoded.refusal == numtext::EncodeRefusal::OutOfRange
                                     ? RefusalKind::OutOfRange
                                     : RefusalKind::InvalidValue;
        o.refusal = Refusal{kind, Field::RegisterValue};
        return o;
    }
    exchange::RequestKind kind = exchange::RequestKind::WriteRegister;
    if (entry.isContact()) {
        // The kind and the frame come from the same encoded value, so they agree: nonzero sets,
        // zero resets.
        kind = *encoded.reading != 0 ? exchange::RequestKind::SetContact
                                     : exchange::RequestKind::ResetContact;
    }
    o.request =
        exchange::Request{kind, writeCommand(entry, *encoded.reading, station), entry.name()};
    return o;
}

std::optional<QString> entryValue(const WatchEntry& entry, QStringView reply) {
    const WatchFrame frame = singleFrame(entry);
    const std::optional<QList<quint16>> words = frameWords(frame, reply);
    if (!words) {
        return std::nullopt;
    }
    const std::vector<std::optional<qint64>> values = watchedValues({entry}, {frame}, {words});
    // Two things can be missing: the value's slot, or the value within it.
    if (values.size() != 1 || !values.front()) {
        return std::nullopt;
    }
    return watchedValueText(entry.format, *values.front());
}

} // namespace commands
