#include "sim/control.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

namespace {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        if (j > i) {
            out.push_back(line.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

std::optional<std::int64_t> integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string ok(std::string_view text = {}) {
    return text.empty() ? "ok\n" : "ok " + std::string(text) + "\n";
}

std::string err(std::string_view text) {
    return "err " + std::string(text) + "\n";
}

enum class Target { Contact, Word, Dt, DoubleDt };

struct Address {
    Target target;
    Area area = Area::R;
    int index = 0; // word, or DT number
    int bit = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::optional<int> decimalIndex(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// X3, Y000A, R62F (word in decimal, bit in hex); WX0, WR62; DT10; DDT10.
std::optional<Address> parseAddress(std::string_view text, const Memory& memory, std::string& why) {
    why = "bad address";
    auto indexed = [&](std::string_view digits, int limit, Address a) -> std::optional<Address> {
        const auto index = decimalIndex(digits);
        if (!index) {
            return std::nullopt;
        }
        if (*index >= limit) {
            why = "address out of range";
            return std::nullopt;
        }
        a.index = *index;
        return a;
    };
    if (text.starts_with("DDT")) {
        return indexed(text.substr(3), memory.dtWords() - 1, {Target::DoubleDt});
    }
    if (text.starts_with("DT")) {
        return indexed(text.substr(2), memory.dtWords(), {Target::Dt});
    }
    if (text.size() >= 2 && text[0] == 'W') {
        const auto area = areaByCode(text[1]);
        if (!area) {
            return std::nullopt;
        }
        return indexed(text.substr(2), areaWords(*area), {Target::Word, *area});
    }
    if (text.size() >= 2) {
        const auto area = areaByCode(text[0]);
        const int bit = hexDigit(text.back());
        if (!area || bit < 0) {
            return std::nullopt;
        }
        const std::string_view wordDigits = text.substr(1, text.size() - 2);
        if (wordDigits.empty()) {
            return Address{Target::Contact, *area, 0, bit};
        }
        auto a = indexed(wordDigits, areaWords(*area), {Target::Contact, *area});
        if (a) {
            a->bit = bit;
        }
        return a;
    }
    return std::nullopt;
}

std::string getValue(const Address& a, const Memory& memory) {
    switch (a.target) {
    case Target::Contact:
        return ok(memory.contact(a.area, a.index, a.bit) ? "1" : "0");
    case Target::Word:
        return ok(std::to_string(memory.word(a.area, a.index)));
    case Target::Dt:
        return ok(std::to_string(memory.dt(a.index)));
    case Target::DoubleDt:
        return ok(std::to_string(static_cast<std::uint32_t>(memory.dt(a.index + 1)) << 16 |
                                 memory.dt(a.index)));
    }
    return err("bad address");
}

std::string setValue(const Address& a, std::int64_t value, Memory& memory) {
    const bool wide = a.target == Target::DoubleDt;
    const std::int64_t low = a.target == Target::Contact ? 0 : (wide ? INT32_MIN : INT16_MIN);
    const std::int64_t high = a.target == Target::Contact ? 1 : (wide ? UINT32_MAX : UINT16_MAX);
    if (value < low || value > high) {
        return err("value out of range");
    }
    const auto bits = static_cast<std::uint32_t>(value);
    const auto word = static_cast<std::uint16_t>(bits);
    switch (a.target) {
    case Target::Contact:
        if (a.area == Area::X) {
            // A switch at the machine: the PLC sees it at its input refresh, which follows.
            const auto mask = static_cast<std::uint16_t>(1U << a.bit);
            const std::uint16_t old = memory.fieldInput(a.index);
            memory.setFieldInput(a.index,
                                 static_cast<std::uint16_t>(value ? (old | mask) : (old & ~mask)));
            memory.refreshInputs();
        } else {
            memory.setContact(a.area, a.index, a.bit, value != 0);
        }
        break;
    case Target::Word:
        if (a.area == Area::X) {
            memory.setFieldInput(a.index, word);
            memory.refreshInputs();
        } else {
            memory.setWord(a.area, a.index, word);
        }
        break;
    case Target::Dt:
        memory.setDt(a.index, word);
        break;
    case Target::DoubleDt:
        memory.setDt(a.index, word);
        memory.setDt(a.index + 1, static_cast<std::uint16_t>(bits >> 16));
        break;
    }
    return ok();
}

std::string faultCommand(const std::vector<std::string_view>& w, SimState& state) {
    if (w.size() == 1) {
        const ArmedFault& f = state.fault;
        if (!f.active()) {
            return ok("none");
        }
        std::string text(faultName(f.fault));
        if (faultTakesParameter(f.fault)) {
            text += ' ' + std::to_string(f.parameter);
        }
        return ok(text + ' ' + std::to_string(f.remaining));
    }
    if (w[1] == "clear") {
        if (w.size() != 2) {
            return err("usage: fault clear");
        }
        state.fault = {};
        return ok();
    }
    const auto fault = faultByName(w[1]);
    if (!fault) {
        return err("unknown fault " + std::string(w[1]));
    }
    const FaultInfo& info = *faultInfo(*fault);
    const std::size_t wanted = faultTakesParameter(*fault) ? 3 : 2;
    // Appended piece by piece: GCC 12 at -O2 takes `"literal" + std::string` for an
    // overlapping copy (-Wrestrict).
    std::string usage = "usage: fault ";
    usage += info.name;
    if (wanted == 3) {
        usage += ' ';
        usage += info.parameter;
    }
    usage += " [N]";
    if (w.size() < wanted || w.size() > wanted + 1) {
        return err(usage);
    }
    int parameter = 0;
    if (wanted == 3) {
        const auto p = integer(w[2]);
        if (!p || *p < info.minParameter || *p > info.maxParameter) {
            return err(std::string(info.parameter) + " must be " +
                       std::to_string(info.minParameter) + "-" + std::to_string(info.maxParameter));
        }
        parameter = static_cast<int>(*p);
    }
    int count = 1;
    if (w.size() == wanted + 1) {
        const auto n = integer(w[wanted]);
        if (!n || *n < 1 || *n > 1'000'000) {
            return err("N must be 1-1000000");
        }
        count = static_cast<int>(*n);
    }
    state.fault = {*fault, parameter, count};
    return ok();
}

std::string help() {
    std::string body =
        "get ADDR              X3 Y000A R62F (0/1), WX0 WY0 WR5, DT10, DDT10 (low word DT10)\n"
        "set ADDR VALUE        decimal or 0x hex; X and WX set the field inputs\n"
        "get pty | get hangups the current slave path, the number of hang-ups so far\n"
        "mode [run|prog]       show or change the operation mode\n"
        "trace [clear]         frames seen and sent: first_us last_us rx|tx text\n"
        "count [tx]            frames received (sent) since the last trace clear\n"
        "fault                 the armed fault\n"
        "fault clear           disarm\n";
    for (const auto& f : kFaults) {
        std::string usage = "fault " + std::string(f.name);
        if (!f.parameter.empty()) {
            usage += ' ' + std::string(f.parameter);
        }
        usage += " [N]";
        usage.resize(std::max<std::size_t>(usage.size() + 1, 22), ' ');
        body += usage + std::string(f.help) + "\n";
    }
    return std::string(kMultiLineMark) + " help\n" + body + std::string(kEndOfReply) + "\n";
}

} // namespace

std::string executeControl(std::string_view line, SimState& state, Nanos now) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    const auto w = words(line);
    if (w.empty()) {
        return {};
    }
    state.demo.advance(state.memory, now);
    const std::string_view cmd = w[0];

    if (cmd == "help") {
        return help();
    }
    if (cmd == "get" && w.size() == 2) {
        if (w[1] == "pty") {
            return ok(state.ptyPath);
        }
        if (w[1] == "hangups") {
            return ok(std::to_string(state.hangups));
        }
        std::string why;
        const auto a = parseAddress(w[1], state.memory, why);
        return a ? getValue(*a, state.memory) : err(why);
    }
    if (cmd == "set" && w.size() == 3) {
        std::string why;
        const auto a = parseAddress(w[1], state.memory, why);
        if (!a) {
            return err(why);
        }
        const auto value = integer(w[2]);
        return value ? setValue(*a, *value, state.memory) : err("bad value");
    }
    if (cmd == "get" || cmd == "set") {
        return err("usage: get ADDR | set ADDR VALUE");
    }
    if (cmd == "mode") {
        if (w.size() == 1) {
            return ok(state.memory.run() ? "run" : "prog");
        }
        if (w.size() == 2 && (w[1] == "run" || w[1] == "prog")) {
            state.memory.setRun(w[1] == "run");
            return ok();
        }
        return err("usage: mode [run|prog]");
    }
    if (cmd == "trace") {
        if (w.size() == 2 && w[1] == "clear") {
            state.trace.clear();
            return ok();
        }
        if (w.size() != 1) {
            return err("usage: trace [clear]");
        }
        const auto& entries = state.trace.entries();
        std::string out = std::string(kMultiLineMark) + ' ' + std::to_string(entries.size()) + '\n';
        for (const auto& e : entries) {
            out += traceLine(e);
            out += '\n';
        }
        return out + std::string(kEndOfReply) + '\n';
    }
    if (cmd == "count") {
        if (w.size() == 1) {
            return ok(std::to_string(state.trace.rxCount()));
        }
        if (w.size() == 2 && w[1] == "tx") {
            return ok(std::to_string(state.trace.txCount()));
        }
        return err("usage: count [tx]");
    }
    if (cmd == "fault") {
        return faultCommand(w, state);
    }
    return err("unknown command " + std::string(cmd) + " (try help)");
}

} // namespace sim
