/*
 * Turns typed text into either a refusal or a request, never both. The text is encoded first, and
 * writeCommand is called only with a reading that came out of that.
 */
#include "commands/watchwrite.h"

namespace commands {

Outcome writeWatched(const WatchEntry& entry, QStringView typed, int station) {
    const numtext::Encoded encoded = numtext::encodeReading(entry.format, typed);
    Outcome o;
    if (!encoded.reading) {
        const RefusalKind kind = encoded.refusal == numtext::EncodeRefusal::OutOfRange
                                     ? RefusalKind::OutOfRange
                                     : RefusalKind::InvalidValue;
        o.refusal = Refusal{kind, Field::RegisterValue};
        return o;
    }
    exchange::RequestKind kind = exchange::RequestKind::WriteRegister;
    // A contact's request kind follows the encoded reading, the same one writeCommand turns into
    // on or off, so the two agree.
    if (entry.isContact()) {
        kind = *encoded.reading != 0 ? exchange::RequestKind::SetContact
                                     : exchange::RequestKind::ResetContact;
    }
    o.request =
        exchange::Request{kind, writeCommand(entry, *encoded.reading, station), entry.name()};
    return o;
}

} // namespace commands
