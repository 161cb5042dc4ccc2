// The watch list's values and writes: the replies of its frames decoded into readings, the
// PLC's refusals that name the registers, the readings as text and the write of one.
#include "commands/watchlist.h"

#include "commands/watchwords.h"
#include "protocol/decode.h"
#include "protocol/reply.h"

#include <algorithm>

namespace commands {

using detail::firstWord;
using detail::lastWord;

// The frame's kind picks the decoder, and both decoders are asked for frame.values() values.
// watchedValues indexes the result by position: by the place in points for a contact frame, by the
// distance from first for a word frame.
std::optional<QList<quint16>> frameWords(const WatchFrame& frame, QStringView reply) {
    if (frame.readsContacts()) {
        return protocol::contactBits(reply, frame.values());
    }
    return protocol::registerWords(reply, frame.values());
}

// Each entry takes its value from the first frame that holds it and has words. An entry that finds
// none stays empty, which is distinct from a reading of 0.
std::vector<std::optional<qint64>> watchedValues(const WatchList& list,
                                                 const std::vector<WatchFrame>& frames,
                                                 const FrameWords& words) {
    std::vector<std::optional<qint64>> values;
    values.reserve(list.size());
    for (const WatchEntry& e : list) {
        std::optional<qint64> value;
        for (std::size_t i = 0; i < frames.size() && i < words.size(); ++i) {
            const WatchFrame& f = frames[i];
            // A frame without words is passed over rather than ending the search, so another frame
            // holding the same entry can still supply it.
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
            // The entry's offset within the frame: with first at 100, a two-word entry at word 102
            // has offset 2 and needs 2 + 2 = 4 words in the reply. With only 3 the value stays
            // empty, and w[at + 1] below is never read past the end.
            const qsizetype at = firstWord(e) - f.first;
            if (at + (lastWord(e) - firstWord(e) + 1) > w.size()) {
                break;
            }
            if (e.isContact()) {
                // A contact read through its word: address 31 lies in word 1 and is its bit 31 %
                // 16 = 15.
                value = (w[at] >> (e.address % 16)) & 1;
            } else {
                value = numtext::readingOf(e.format, w[at], e.words() == 2 ? w[at + 1] : 0);
            }
            break;
        }
        // Pushed even when empty, so that result i belongs to entry i of the list.
        values.push_back(value);
    }
    return values;
}

bool refusalNamesRegisters(int errorCode) {
    const std::optional<protocol::PlcError> error = protocol::plcError(errorCode);
    if (!error) {
        return false; // a code the protocol does not list says nothing of the registers
    }
    // With no default label, a compiler that checks enum switches can point out a PlcError added
    // later; until it is placed here it gives false.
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

// The reading must already be in the entry's format, as numtext::encodeReading gives it. The word
// areas send it as digits over first to last.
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
    // Only the single contacts leave the switch. They send on or off instead of digits, and a
    // reading other than 0 means on.
    return protocol::writeContact(protocol::contactAddress(areaPrefix(e.area).front(), e.address),
                                  reading != 0, station);
}

} // namespace commands
