#include "sim/responder.h"

#include "sim/commandfields.h"
#include "sim/contactcommands.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

namespace {

using namespace handler;

// Two decimal digits with a leading zero: 1 gives "01". errorReply() uses it for error codes too.
// A value above 99 would lose its hundreds.
std::string stationText(int station) {
    return {static_cast<char>('0' + station / 10 % 10), static_cast<char>('0' + station % 10)};
}

// RD and WD: the data area code (D for DT, L for LD, F for FL) and two five-digit numbers.
int parseDataRange(std::string_view args, const Memory& memory, DataArea& area, Range& r) {
    if (args.empty()) {
        return errc::kFormat;
    }
    const auto code = dataAreaByCode(args[0]);
    if (!code) {
        return errc::kNotSupported;
    }
    if (args.size() < 11) {
        return errc::kFormat;
    }
    if (int e = parseRange(args.substr(1, 10), 5, r)) {
        return e;
    }
    if (!memory.registersExist(*code, r.start, r.end)) {
        return errc::kData;
    }
    area = *code;
    return 0;
}

Outcome readData(std::string_view args, Memory& memory) {
    if (!args.empty() && dataAreaByCode(args[0]) && args.size() != 11) {
        return fail(errc::kFormat);
    }
    DataArea area{};
    Range r{};
    if (int e = parseDataRange(args, memory, area, r)) {
        return fail(e);
    }
    std::string data;
    for (int i = r.start; i <= r.end; ++i) {
        appendWireWord(data, memory.reg(area, i));
    }
    return done(data);
}

Outcome writeData(std::string_view args, Memory& memory) {
    DataArea area{};
    Range r{};
    if (int e = parseDataRange(args, memory, area, r)) {
        return fail(e);
    }
    // The special data registers are the system's.
    if (area == DataArea::DT && memory.isSpecialDt(r.start)) {
        return fail(errc::kData);
    }
    std::vector<std::uint16_t> words;
    if (int e = parseWords(args.substr(11), r, words)) {
        return fail(e);
    }
    for (int i = 0; i < r.count(); ++i) {
        memory.setReg(area, r.start + i, words[i]);
    }
    return done();
}

// RS, RK, WS and WK: the first and last timer/counter number, four decimal digits each.
int parseTimerCounterRange(std::string_view args, const Memory& memory, Range& r) {
    if (args.size() < 8) {
        return errc::kFormat;
    }
    if (int e = parseRange(args.substr(0, 8), 4, r)) {
        return e;
    }
    return r.end < memory.timerCounters() ? 0 : errc::kData;
}

template <bool kSetValues> Outcome readTimerCounterValues(std::string_view args, Memory& memory) {
    if (args.size() != 8) {
        return fail(errc::kFormat);
    }
    Range r{};
    if (int e = parseTimerCounterRange(args, memory, r)) {
        return fail(e);
    }
    std::string data;
    for (int n = r.start; n <= r.end; ++n) {
        appendWireWord(data, kSetValues ? memory.setValue(n) : memory.elapsedValue(n));
    }
    return done(data);
}

template <bool kSetValues> Outcome writeTimerCounterValues(std::string_view args, Memory& memory) {
    Range r{};
    if (int e = parseTimerCounterRange(args, memory, r)) {
        return fail(e);
    }
    std::vector<std::uint16_t> values;
    if (int e = parseWords(args.substr(8), r, values)) {
        return fail(e);
    }
    for (int i = 0; i < r.count(); ++i) {
        if (kSetValues) {
            memory.setSetValue(r.start + i, values[i]);
        } else {
            memory.setElapsedValue(r.start + i, values[i]);
        }
    }
    return done();
}

Outcome readStatus(std::string_view args, Memory& memory) {
    if (!args.empty()) {
        return fail(errc::kFormat);
    }
    const ModelInfo& model = modelInfo(memory.model());
    auto byte = [](std::string& out, std::uint8_t b) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    };
    std::string data;
    byte(data, model.code);
    byte(data, 0x23); // version 2.3
    byte(data, model.capacity);
    byte(data, memory.modeByte());
    byte(data, 0x00); // link information: no link units
    byte(data, memory.errorFlags());
    appendWireWord(data, memory.diagnosticCode());
    return done(data);
}

Outcome changeMode(std::string_view args, Memory& memory) {
    if (args.size() != 1) {
        return fail(errc::kFormat);
    }
    if (args[0] == 'R') {
        memory.setRun(true);
    } else if (args[0] == 'P') {
        // If the PLC was running, this also turns all Y outputs off, through setRun().
        memory.setRun(false);
    } else {
        return fail(errc::kParameter);
    }
    return done();
}

// One handler for each command, keyed by its mnemonic; the arguments follow the mnemonic. The
// readers take the memory as writable too, for the one signature, and only read it.
struct Command {
    std::string_view mnemonic;
    Outcome (*run)(std::string_view args, Memory& memory);
};

constexpr Command kCommands[] = {
    {"RCS", readContactSingle},
    {"RCP", readContactPlural},
    {"RCC", readContactWords},
    {"WCS", writeContactSingle},
    {"WCP", writeContactPlural},
    {"WCC", writeContactWords},
    {"RD", readData},  // RDD, RDL, RDF
    {"WD", writeData}, // WDD, WDL, WDF
    {"RS", readTimerCounterValues<true>},
    {"RK", readTimerCounterValues<false>},
    {"WS", writeTimerCounterValues<true>},
    {"WK", writeTimerCounterValues<false>},
    {"RT", readStatus},
    {"RM", changeMode}, // RMR, RMP
};

const Command* findCommand(std::string_view text) {
    for (const Command& c : kCommands) {
        if (text.starts_with(c.mnemonic)) {
            return &c;
        }
    }
    return nullptr;
}

// "RC" and "WC" name a family whose third letter picks the command.
bool isFamily(std::string_view code) {
    // Only mnemonics longer than `code` count, so "RC" is a family, while "RD" is a command in
    // itself.
    for (const Command& c : kCommands) {
        if (c.mnemonic.size() > code.size() && c.mnemonic.starts_with(code)) {
            return true;
        }
    }
    return false;
}

// "R" and "RC" answer 41, "RCX" and "ZZ" answer 42.
Outcome execute(std::string_view text, Memory& memory) {
    if (text.size() < 2) {
        return fail(errc::kFormat);
    }
    if (const Command* command = findCommand(text)) {
        return command->run(text.substr(command->mnemonic.size()), memory);
    }
    // A family without its letter is malformed; with an unknown letter it is unknown.
    if (text.size() == 2 && isFamily(text)) {
        return fail(errc::kFormat);
    }
    return fail(errc::kNotSupported);
}

// '%', the station and the kind ('$' done, '!' refused) that every reply starts with. Built by
// appending: GCC 12 at -O2 takes `"%" + std::string` for an overlapping copy (-Wrestrict).
std::string replyHead(std::string_view station, char kind) {
    std::string head(1, '%');
    head += station;
    head += kind;
    return head;
}
std::string replyHead(int station, char kind) {
    return replyHead(stationText(station), kind);
}

std::string seal(std::string head) {
    // The check code covers everything from '%' up to here, so it has to be added before the CR
    // and after all data.
    head += checkCode(head);
    head += '\r';
    return head;
}

} // namespace

// For "%01#RT" the bytes XOR to 0x01, so the result is "01", with its leading zero.
std::string checkCode(std::string_view text) {
    unsigned x = 0;
    for (char c : text) {
        x ^= static_cast<unsigned char>(c);
    }
    return {kHex[(x >> 4) & 0xF], kHex[x & 0xF]};
}

// Station 1 and code 41 give "%01!4100" and the CR; the last "00" is the check code.
std::string errorReply(int station, int code) {
    std::string head = replyHead(station, '!');
    head += stationText(code);
    return seal(std::move(head));
}

bool addressedTo(std::string_view frame, int station) {
    if (frame.size() < 3 || frame[0] != '%') {
        return false;
    }
    const std::string_view field = frame.substr(1, 2);
    // "EE" reaches any station, but the reply still carries this station's own number.
    return field == "EE" || field == stationText(station);
}

std::string respond(std::string_view frame, Memory& memory, const ResponderOptions& options) {
    if (!addressedTo(frame, options.station)) {
        return {};
    }
    // A frame to station EE (any station on a one-to-one line) is answered as from EE.
    const std::string station =
        frame.substr(1, 2) == "EE" ? std::string("EE") : stationText(options.station);
    const auto refuse = [&station](int code) {
        std::string head = replyHead(station, '!');
        head += stationText(code);
        return seal(std::move(head));
    };
    if (frame.size() > kMaxFrame || (frame.size() == kMaxFrame && frame.back() != '\r')) {
        return refuse(errc::kFormat);
    }
    if (!frame.empty() && frame.back() == '\r') {
        frame.remove_suffix(1);
    }
    // '%', station, '#', and the check code at the least.
    if (frame.size() < 6) {
        return refuse(errc::kFormat);
    }
    const std::string_view body = frame.substr(0, frame.size() - 2);
    const std::string_view check = frame.substr(frame.size() - 2);
    if (check != "**" && check != checkCode(body)) {
        return refuse(errc::kCheck);
    }
    if (body[3] != '#') {
        return refuse(errc::kFormat);
    }
    const std::string_view text = body.substr(4);
    Outcome outcome = execute(text, memory);
    if (outcome.error != 0) {
        return refuse(outcome.error);
    }
    std::string head = replyHead(station, '$');
    head += text.substr(0, 2); // the command code, echoed
    head += outcome.data;
    std::string reply = seal(std::move(head));
    if (reply.size() > kMaxFrame) {
        // Too many words for one frame; multi-frame replies are not offered.
        return refuse(errc::kParameter);
    }
    return reply;
}

} // namespace sim
