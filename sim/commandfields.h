#pragma once

// Private to the responder's files: what every command's handler shares. Its outcome, and the
// fields of a command's text: decimal numbers, the word as it travels, ranges and the data of a
// word write.

#include "sim/digits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::handler {

inline constexpr char kHex[] = "0123456789ABCDEF";

// The outcome of one command: an error code, or the data of the normal reply.
struct Outcome {
    int error = 0;
    std::string data;
};

inline Outcome fail(int code) {
    return {code, {}};
}
inline Outcome done(std::string data = {}) {
    return {0, std::move(data)};
}

inline std::optional<int> decimal(std::string_view digits) {
    return decimalIn(digits, 0, 99999);
}

// A word travels as four hex digits, low byte first.
std::optional<std::uint16_t> wireWord(std::string_view digits);
void appendWireWord(std::string& out, std::uint16_t value);

struct Range {
    int start;
    int end;
    int count() const { return end - start + 1; }
};

// Two decimal fields of `width` digits; whether the range exists is the caller's to say.
int parseRange(std::string_view digits, std::size_t width, Range& out);

// The data of a word write: exactly four hex digits for each word of the range.
int parseWords(std::string_view data, const Range& range, std::vector<std::uint16_t>& out);

} // namespace sim::handler
