#pragma once

// Reading numbers, once for the whole simulator: the protocol's fixed-width fields, the control
// channel's addresses and values, and the command line's options.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

// 0-9, or -1.
constexpr int decimalDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// 0-9 and A-F, or -1. The protocol's text is upper case; `lowerToo` takes a-f as well, for
// what a person types.
constexpr int hexDigit(char c, bool lowerToo = false) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (lowerToo && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Longest run of digits read: more could overflow, and no field here is that long.
inline constexpr std::size_t kMaxDigits = 15;

// Every character a digit of `base` (10 or 16, upper case only for 16), 1 to kMaxDigits of
// them; no sign, no blank.
constexpr std::optional<std::int64_t> unsignedNumber(std::string_view digits, int base = 10,
                                                     bool lowerToo = false) {
    if (digits.empty() || digits.size() > kMaxDigits) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        const int d = base == 16 ? hexDigit(c, lowerToo) : decimalDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * base + d;
    }
    return value;
}

// Decimal digits only, with a value in [low, high].
constexpr std::optional<int> decimalIn(std::string_view digits, int low, int high) {
    const auto value = unsignedNumber(digits);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// A value as typed on the control channel: decimal or 0x hex (either case), an optional '-'.
constexpr std::optional<std::int64_t> signedNumber(std::string_view text) {
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    const auto value = unsignedNumber(text, base, true);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

} // namespace sim
