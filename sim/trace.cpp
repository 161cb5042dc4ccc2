#include "sim/trace.h"

namespace fp0sim {

std::string escapeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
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

std::string traceLine(const TraceEntry& entry) {
    return std::to_string(entry.firstUs) + ' ' + std::to_string(entry.lastUs) +
           (entry.rx ? " rx " : " tx ") + escapeBytes(entry.bytes);
}

void Trace::add(TraceEntry entry) {
    (entry.rx ? rx_ : tx_) += 1;
    entries_.push_back(std::move(entry));
    if (entries_.size() > kCapacity) {
        entries_.pop_front();
    }
}

void Trace::clear() {
    entries_.clear();
    rx_ = 0;
    tx_ = 0;
}

} // namespace fp0sim
