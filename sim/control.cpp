/*
 * Runs the simulator's text control commands, one line in and one reply out. executeControl splits
 * the line into words, advances the simulation to the given time, and finds the handler in
 * kControlCommands by the first word. The get and set handlers pass their address through
 * parseAddress, which checks it against the memory, and then to getValue or setValue, which rely
 * on that check. The handlers share the SimState they are given, and an empty string from one of
 * them becomes a usage error.
 */
#include "sim/control.h"

#include "sim/digits.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sim {

namespace {

// The results are views into the line, so they hold only as long as its characters do. Runs of
// blanks count as one separator and no empty word comes out.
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

// Even without text the reply holds a line end. An ok or err reply is therefore never empty, which
// leaves the empty string free to mean misuse.
std::string ok(std::string_view text = {}) {
    return text.empty() ? "ok\n" : "ok " + std::string(text) + "\n";
}

std::string err(std::string_view text) {
    return "err " + std::string(text) + "\n";
}

enum class Target { Contact, Word, Register, DoubleDt, TimerCounter, SetValue, ElapsedValue };

struct Address {
    Target target;
    Area area = Area::R;
    DataArea data = DataArea::DT;
    int index = 0; // word, register or timer/counter number
    int bit = 0;
};

// X3, Y000A, R62F, L2A, R9013 (word in decimal, bit in hex); WX0, WR62, WL3; DT10, LD5, FL7;
// DDT10; T0, C100; SV0, EV100.
std::optional<Address> parseAddress(std::string_view text, const Memory& memory, std::string& why) {
    // This is the reason for every failure below except a well-formed number that lies outside the
    // memory, for which the helper replaces it.
    why = "bad address";
    auto indexed = [&](std::string_view digits, auto exists, Address a) -> std::optional<Address> {
        const auto index = unsignedNumber(digits);
        if (!index) {
            return std::nullopt;
        }
        // The size is tested before the cast, so that a huge number cannot wrap round to an index
        // that exists.
        if (*index > INT32_MAX || !exists(static_cast<int>(*index))) {
            why = "address out of range";
            return std::nullopt;
        }
        a.index = static_cast<int>(*index);
        return a;
    };
    // The span is how many registers beyond the first must exist as well: 1 for a double word, so
    // DDT at the last register is refused, and 0 for a single one.
    const auto registers = [&](DataArea area, int span) {
        return [&memory, area, span](int n) { return memory.registersExist(area, n, n + span); };
    };
    const auto timerCounters = [&memory](int n) { return n < memory.timerCounters(); };
    if (text.starts_with("DDT")) {
        return indexed(text.substr(3), registers(DataArea::DT, 1), {Target::DoubleDt});
    }
    // These prefixes must be tried before the contact form at the end. There, LD5 would be taken
    // as a contact of area L with bit 5 and the word "D", and be refused.
    const std::pair<std::string_view, DataArea> dataAreas[] = {
        {"DT", DataArea::DT}, {"LD", DataArea::LD}, {"FL", DataArea::FL}};
    for (const auto& [prefix, area] : dataAreas) {
        if (text.starts_with(prefix)) {
            Address a{Target::Register};
            a.data = area;
            return indexed(text.substr(2), registers(area, 0), a);
        }
    }
    if (text.starts_with("SV")) {
        return indexed(text.substr(2), timerCounters, {Target::SetValue});
    }
    if (text.starts_with("EV")) {
        return indexed(text.substr(2), timerCounters, {Target::ElapsedValue});
    }
    if (text.size() >= 2 && text[0] == 'W') {
        const auto area = areaByCode(text[1]);
        if (!area) {
            return std::nullopt;
        }
        return indexed(text.substr(2), [area](int n) { return wordsExist(*area, n, n); },
                       {Target::Word, *area});
    }
    if (text.size() >= 2 && (text[0] == 'T' || text[0] == 'C')) {
        const bool timer = text[0] == 'T';
        return indexed(
            text.substr(1),
            [&memory, timer](int n) { return timer ? memory.isTimer(n) : memory.isCounter(n); },
            {Target::TimerCounter});
    }
    if (text.size() >= 2) {
        const auto area = areaByCode(text[0]);
        // The last character is the bit and what lies between it and the area letter is the word:
        // R9013 is word 901, bit 3, and Y000A is word 0, bit 10.
        const int bit = hexDigit(text.back(), true);
        if (!area || bit < 0) {
            return std::nullopt;
        }
        const std::string_view wordDigits = text.substr(1, text.size() - 2);
        // With a single character after the area letter there are no word digits, and the word is
        // 0: X3 is word 0, bit 3.
        if (wordDigits.empty()) {
            return Address{Target::Contact, *area, DataArea::DT, 0, bit};
        }
        auto a = indexed(wordDigits, [area](int n) { return wordsExist(*area, n, n); },
                         {Target::Contact, *area});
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
    case Target::Register:
        return ok(std::to_string(memory.reg(a.data, a.index)));
    // The register after the addressed one holds the high half: with 1 in DT10 and 2 in DT11,
    // DDT10 reads 2 * 65536 + 1 = 131073. The cast comes before the shift so that a high half of
    // 0x8000 or more stays unsigned, and the value prints without a sign.
    case Target::DoubleDt:
        return ok(std::to_string(static_cast<std::uint32_t>(memory.dt(a.index + 1)) << 16 |
                                 memory.dt(a.index)));
    case Target::TimerCounter:
        return ok(memory.timerCounterContact(a.index) ? "1" : "0");
    case Target::SetValue:
        return ok(std::to_string(memory.setValue(a.index)));
    case Target::ElapsedValue:
        return ok(std::to_string(memory.elapsedValue(a.index)));
    }
    return err("bad address");
}

std::string setValue(const Address& a, std::int64_t value, Memory& memory) {
    const bool wide = a.target == Target::DoubleDt;
    const bool bit = a.target == Target::Contact || a.target == Target::TimerCounter;
    // The bounds join the signed and the unsigned range, so a word takes -32768 to 65535 and a
    // double word -2147483648 to 4294967295. Contacts take 0 or 1.
    const std::int64_t low = bit ? 0 : (wide ? INT32_MIN : INT16_MIN);
    const std::int64_t high = bit ? 1 : (wide ? UINT32_MAX : UINT16_MAX);
    if (value < low || value > high) {
        return err("value out of range");
    }
    // A negative value keeps its two's complement bits: -2 becomes 0xFFFFFFFE, and as a word
    // 0xFFFE, the same as setting 65534.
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
        // A whole input word takes the same way as a single X contact, through the field inputs
        // and then a refresh, not straight into the memory word.
        if (a.area == Area::X) {
            memory.setFieldInput(a.index, word);
            memory.refreshInputs();
        } else {
            memory.setWord(a.area, a.index, word);
        }
        break;
    case Target::Register:
        memory.setReg(a.data, a.index, word);
        break;
    case Target::DoubleDt:
        // The low half goes to the lower address, matching getValue: 65538 stores 2 here and 1 in
        // the next register.
        memory.setDt(a.index, word);
        memory.setDt(a.index + 1, static_cast<std::uint16_t>(bits >> 16));
        break;
    case Target::TimerCounter:
        memory.setTimerCounterContact(a.index, value != 0);
        break;
    case Target::SetValue:
        memory.setSetValue(a.index, word);
        break;
    case Target::ElapsedValue:
        memory.setElapsedValue(a.index, word);
        break;
    }
    return ok();
}

using Words = std::span<const std::string_view>;

// One control command: its name, the usage shown in help and on a misuse, and its handler,
// which gets the words after the name. A handler returns an empty string for a misuse.
struct ControlCommand {
    std::string_view name;
    std::string_view usage;
    std::string (*run)(Words args, SimState& state);
};

std::string getCommand(Words args, SimState& state) {
    if (args.size() != 1) {
        return {};
    }
    // These names are not addresses, so they are answered before parseAddress gets to refuse them.
    if (args[0] == "pty") {
        return ok(state.ptyPath);
    }
    if (args[0] == "hangups") {
        return ok(std::to_string(state.hangups));
    }
    if (args[0] == "connections") {
        return ok(std::to_string(state.connections));
    }
    std::string why;
    const auto a = parseAddress(args[0], state.memory, why);
    return a ? getValue(*a, state.memory) : err(why);
}

std::string setCommand(Words args, SimState& state) {
    if (args.size() != 2) {
        return {};
    }
    // The address is judged before the value, so when both are wrong the reply is about the
    // address.
    std::string why;
    const auto a = parseAddress(args[0], state.memory, why);
    if (!a) {
        return err(why);
    }
    const auto value = signedNumber(args[1]);
    return value ? setValue(*a, *value, state.memory) : err("bad value");
}

// Without an argument this reports the mode, with one it changes it. A word other than run or prog
// counts as misuse and brings up the usage line.
std::string modeCommand(Words args, SimState& state) {
    if (args.empty()) {
        return ok(state.memory.run() ? "run" : "prog");
    }
    if (args.size() == 1 && (args[0] == "run" || args[0] == "prog")) {
        state.memory.setRun(args[0] == "run");
        return ok();
    }
    return {};
}

std::string traceCommand(Words args, SimState& state) {
    if (args.size() == 1 && args[0] == "clear") {
        state.trace.clear();
        return ok();
    }
    if (!args.empty()) {
        return {};
    }
    const auto& entries = state.trace.entries();
    // The first line carries the number of entries and the end mark closes the reply, so an empty
    // trace still gives both lines, with the count 0.
    std::string out = std::string(kMultiLineMark) + ' ' + std::to_string(entries.size()) + '\n';
    for (const auto& e : entries) {
        out += traceLine(e);
        out += '\n';
    }
    return out + std::string(kEndOfReply) + '\n';
}

std::string countCommand(Words args, SimState& state) {
    if (args.empty()) {
        return ok(std::to_string(state.trace.rxCount()));
    }
    if (args.size() == 1 && args[0] == "tx") {
        return ok(std::to_string(state.trace.txCount()));
    }
    return {};
}

std::string faultCommand(Words args, SimState& state) {
    if (args.empty()) {
        return ok(state.fault.active() ? describeFault(state.fault) : "none");
    }
    if (args[0] == "clear") {
        // Extra words after clear are a misuse; they must not fall through to parseFault, which
        // would read clear as a fault name.
        if (args.size() != 1) {
            return {};
        }
        state.fault = {};
        return ok();
    }
    std::string why;
    // A bad fault clause is answered with the parser's own reason, not with the general usage
    // line.
    if (!parseFault(args, state.fault, why)) {
        return err(why);
    }
    return ok();
}

// diag [CODE [FLAGS]]: the self-diagnostic code the status reply gives, with its error flags
// (hex; the self-diagnostic error flag alone unless given, none for code 0).
std::string diagCommand(Words args, SimState& state) {
    Memory& m = state.memory;
    if (args.empty()) {
        // Both numbers are printed in decimal, although the flags are entered in hex: flags of
        // 0x11 show as 17.
        return ok(std::to_string(m.diagnosticCode()) + " " + std::to_string(m.errorFlags()));
    }
    if (args.size() > 2) {
        return {};
    }
    const auto code = unsignedNumber(args[0]);
    // The limit is what fits the 16-bit code, so the cast in the call below loses nothing.
    if (!code || *code > 65535) {
        return err("bad code (0-65535)");
    }
    int flags = *code != 0 ? 0x01 : 0x00;
    if (args.size() == 2) {
        int value = 0;
        // "11" gives 1 * 16 + 1 = 17, and one digit is enough. The length is tested inside the
        // loop, which works because words() yields no empty word and the loop therefore runs at
        // least once.
        for (char c : args[1]) {
            const int d = hexDigit(c, true);
            if (d < 0 || args[1].size() > 2) {
                return err("bad flags (two hex digits)");
            }
            value = value * 16 + d;
        }
        flags = value;
    }
    m.setDiagnosis(static_cast<std::uint8_t>(flags), static_cast<std::uint16_t>(*code));
    return ok();
}

// Declared ahead because the table below needs its address before the definition.
std::string helpCommand(Words args, SimState& state);

// The usage strings appear only in the reply to a misuse. The help text is written out separately
// in helpCommand, so a new command needs a row here and its lines there.
constexpr ControlCommand kControlCommands[] = {
    {"get", "get ADDR | get pty | get hangups | get connections", getCommand},
    {"set", "set ADDR VALUE", setCommand},
    {"mode", "mode [run|prog]", modeCommand},
    {"trace", "trace [clear]", traceCommand},
    {"count", "count [tx]", countCommand},
    {"fault", "fault | fault clear | fault NAME [PARAM] [N] [COMMAND] [after MS]", faultCommand},
    {"diag", "diag [CODE [FLAGS]]", diagCommand},
    {"help", "help", helpCommand},
};

std::string helpCommand(Words args, SimState&) {
    if (!args.empty()) {
        return {};
    }
    std::string body =
        "get ADDR              X3 Y000A R62F L2A R9013 T0 C100 (0/1), WX0 WY0 WR5 WL3,\n"
        "                      DT10 LD5 FL7 SV0 EV100, DDT10 (low word DT10)\n"
        "set ADDR VALUE        decimal or 0x hex; X and WX set the field inputs; DT9000 the\n"
        "                      self-diagnostic error (R9000 follows)\n"
        "get pty | get hangups the line's path, the number of hang-ups so far\n"
        "get connections       TCP clients taken so far\n"
        "mode [run|prog]       show or change the operation mode\n"
        "trace [clear]         frames seen and sent: first_us last_us rx|tx text\n"
        "count [tx]            frames received (sent) since the last trace clear\n"
        "diag [CODE [FLAGS]]   the self-diagnostic code and error flags (hex) of RT\n"
        "fault                 the armed fault: NAME [PARAM] N [COMMAND] [after MS]\n"
        "fault clear           disarm\n";
    // The fault lines are built from kFaults, so a fault added to that table shows up here by
    // itself.
    for (const auto& f : kFaults) {
        std::string usage = faultUsage(f);
        usage += "  ";
        usage += f.help;
        body += usage + "\n";
    }
    body += "  N: frames it hits (default 1); COMMAND: only frames whose text after # starts\n"
            "  with it (RT, RCS, WCS, RD, WD, RM, RCCX...), others pass and do not count;\n"
            "  after MS: the reply starts MS ms later. Clauses in any order.\n";
    // The reply has the shape of a trace reply, with the word help where the trace gives its
    // count.
    return std::string(kMultiLineMark) + " help\n" + body + std::string(kEndOfReply) + "\n";
}

} // namespace

std::string executeControl(std::string_view line, SimState& state, Nanos now) {
    // words() splits at blanks and tabs only, so a line end left in place would stick to the last
    // word and make "help\r" an unknown command.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    const auto w = words(line);
    if (w.empty()) {
        return err("empty line (try help)");
    }
    // Time moves on before the command is looked up, so a get sees the state as of now. An unknown
    // command advances it too, an empty line does not.
    state.advance(now);
    for (const ControlCommand& c : kControlCommands) {
        if (c.name == w[0]) {
            // The line has at least one word here, so dropping the name is valid and may leave the
            // handler no arguments at all.
            std::string reply = c.run(Words(w).subspan(1), state);
            if (reply.empty()) {
                reply = "err usage: ";
                reply += c.usage;
                reply += '\n';
            }
            return reply;
        }
    }
    std::string reply = "err unknown command ";
    reply += w[0];
    reply += " (try help)\n";
    return reply;
}

} // namespace sim
