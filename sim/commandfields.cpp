/*
 * Converts the fields of a command's text to numbers and words, and words back to text, with parse
 * failures reported as error codes and 0 for success.
 */
#include "sim/commandfields.h"

#include "sim/responder.h"

namespace sim::handler {

std::optional<std::uint16_t> wireWord(std::string_view digits) {
    int nibbles[4];
    for (int i = 0; i < 4; ++i) {
        nibbles[i] = hexDigit(digits[i]);
        if (nibbles[i] < 0) {
            return std::nullopt;
        }
    }
    // "3412" gives low 0x34 and high 0x12, so the word is 0x1234.
    const int low = nibbles[0] * 16 + nibbles[1];
    const int high = nibbles[2] * 16 + nibbles[3];
    return static_cast<std::uint16_t>(high << 8 | low);
}

void appendWireWord(std::string& out, std::uint16_t value) {
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
    out += kHex[(value >> 12) & 0xF];
    out += kHex[(value >> 8) & 0xF];
}

int parseRange(std::string_view digits, std::size_t width, Range& out) {
    const auto start = decimal(digits.substr(0, width));
    const auto end = decimal(digits.substr(width, width));
    // Equal ends are allowed and make a range of one.
    if (!start || !end || *start > *end) {
        return errc::kData;
    }
    out = {*start, *end};
    return 0;
}

int parseWords(std::string_view data, const Range& range, std::vector<std::uint16_t>& out) {
    // A wrong length is a format error, a bad digit further down a data error. This test also
    // ensures that wireWord gets four characters each time.
    if (data.size() != 4 * static_cast<std::size_t>(range.count())) {
        return errc::kFormat;
    }
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const auto value = wireWord(data.substr(i, 4));
        if (!value) {
            return errc::kData;
        }
        // After an error, out may still hold the words before the bad one.
        out.push_back(*value);
    }
    return 0;
}

} // namespace sim::handler
