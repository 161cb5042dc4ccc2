/*
 * Turns frame bytes into one-line printable text and back, and keeps a bounded log of frames with
 * running counts. Escaping leaves no raw control byte, so each entry fits on one trace line.
 */
#include "sim/trace.h"

#include "sim/digits.h"

namespace sim {

std::string escapeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Where char is signed, a byte such as 0xFF would be negative, and the shifted value would
        // index before kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string unescapeBytes(std::string_view text) {
    auto hexValue = [](char c) { return hexDigit(c, true); };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end of the text has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r') {
            out += '\r';
        } else if (kind == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            // Covers the escaped backslash, and also malformed escapes, which lose only their
            // backslash: \xG1 becomes xG1.
            out += kind;
        }
    }
    return out;
}

std::string traceLine(const TraceEntry& entry) {
    return std::to_string(entry.firstUs) + ' ' + std::to_string(entry.lastUs) +
           (entry.rx ? " rx " : " tx ") + escapeBytes(entry.bytes);
}

void Trace::add(TraceEntry entry) {
    (entry.rx ? rx_ : tx_) += 1;
    entries_.push_back(std::move(entry));
    // Dropping the oldest entry leaves rx_ and tx_ alone, so their sum can exceed entries_.size().
    if (entries_.size() > kCapacity) {
        entries_.pop_front();
    }
}

void Trace::clear() {
    entries_.clear();
    rx_ = 0;
    tx_ = 0;
}

} // namespace sim
