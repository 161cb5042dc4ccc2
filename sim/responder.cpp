#include "sim/responder.h"

#include "sim/digits.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::optional<int> decimal(std::string_view digits) {
    return decimalIn(digits, 0, 99999);
}

// A word travels as four hex digits, low byte first.
std::optional<std::uint16_t> wireWord(std::string_view digits) {
    int nibbles[4];
    for (int i = 0; i < 4; ++i) {
        nibbles[i] = hexDigit(digits[i]);
        if (nibbles[i] < 0) {
            return std::nullopt;
        }
    }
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

std::string stationText(int station) {
    return {static_cast<char>('0' + station / 10 % 10), static_cast<char>('0' + station % 10)};
}

// The outcome of one command: an error code, or the data of the normal reply.
struct Outcome {
    int error = 0;
    std::string data;
};

Outcome fail(int code) {
    return {code, {}};
}
Outcome done(std::string data = {}) {
    return {0, std::move(data)};
}

// One contact: a bit of a word area, or a timer or counter's contact by its number.
struct Contact {
    bool timerCounter = false;
    Area area = Area::R;
    int word = 0;
    int bit = 0;
    int number = 0; // T and C
};

bool contactOn(const Contact& c, const Memory& memory) {
    return c.timerCounter ? memory.timerCounterContact(c.number)
                          : memory.contact(c.area, c.word, c.bit);
}

// Area code and four address characters: for X, Y, R and L three decimal digits of the word and
// one hex bit; for T and C the decimal number. A T number must be a timer's, a C number a
// counter's.
int parseContact(std::string_view field, const Memory& memory, Contact& out) {
    if (field[0] == 'T' || field[0] == 'C') {
        const auto number = decimal(field.substr(1, 4));
        if (!number || !(field[0] == 'T' ? memory.isTimer(*number) : memory.isCounter(*number))) {
            return errc::kData;
        }
        out = {true, Area::R, 0, 0, *number};
        return 0;
    }
    const auto area = areaByCode(field[0]);
    if (!area) {
        return errc::kNotSupported;
    }
    const auto word = decimal(field.substr(1, 3));
    const int bit = hexDigit(field[4]);
    if (!word || bit < 0 || !wordsExist(*area, *word, *word)) {
        return errc::kData;
    }
    out = {false, *area, *word, bit, 0};
    return 0;
}

// What the line may write: Y, R and L, but not the special relays the system sets. X is the
// input image, T and C belong to the program.
bool writable(Area area, int word) {
    return area != Area::X && !(area == Area::R && word >= kSpecialRelayWord);
}

int parseWritableContact(std::string_view field, const Memory& memory, Contact& out) {
    if (int e = parseContact(field, memory, out)) {
        return e;
    }
    return !out.timerCounter && writable(out.area, out.word) ? 0 : errc::kData;
}

struct Range {
    int start;
    int end;
    int count() const { return end - start + 1; }
};

// Two decimal fields of `width` digits; whether the range exists is the caller's to say.
int parseRange(std::string_view digits, std::size_t width, Range& out) {
    const auto start = decimal(digits.substr(0, width));
    const auto end = decimal(digits.substr(width, width));
    if (!start || !end || *start > *end) {
        return errc::kData;
    }
    out = {*start, *end};
    return 0;
}

// The data of a word write: exactly four hex digits for each word of the range.
int parseWords(std::string_view data, const Range& range, std::vector<std::uint16_t>& out) {
    if (data.size() != 4 * static_cast<std::size_t>(range.count())) {
        return errc::kFormat;
    }
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const auto value = wireWord(data.substr(i, 4));
        if (!value) {
            return errc::kData;
        }
        out.push_back(*value);
    }
    return 0;
}

Outcome readContactSingle(std::string_view args, Memory& memory) {
    if (args.size() != 5) {
        return fail(errc::kFormat);
    }
    Contact c{};
    if (int e = parseContact(args, memory, c)) {
        return fail(e);
    }
    return done(contactOn(c, memory) ? "1" : "0");
}

int contactCount(char c) {
    const int n = decimalDigit(c);
    return n >= 1 && n <= 8 ? n : 0;
}

Outcome readContactPlural(std::string_view args, Memory& memory) {
    if (args.empty()) {
        return fail(errc::kFormat);
    }
    const int n = contactCount(args[0]);
    if (n == 0) {
        return fail(errc::kParameter);
    }
    if (args.size() != 1 + 5 * static_cast<std::size_t>(n)) {
        return fail(errc::kFormat);
    }
    std::string data;
    for (int i = 0; i < n; ++i) {
        Contact c{};
        if (int e = parseContact(args.substr(1 + 5 * i, 5), memory, c)) {
            return fail(e);
        }
        data += contactOn(c, memory) ? '1' : '0';
    }
    return done(data);
}

// The word area of RCC and WCC. T and C are areas, but not of words: a data error, as for any
// area the command does not take; a letter that names no area is not supported.
int parseWordArea(char code, Area& out) {
    if (code == 'T' || code == 'C') {
        return errc::kData;
    }
    const auto area = areaByCode(code);
    if (!area) {
        return errc::kNotSupported;
    }
    out = *area;
    return 0;
}

Outcome readContactWords(std::string_view args, Memory& memory) {
    if (args.size() != 9) {
        return fail(errc::kFormat);
    }
    Area area{};
    if (int e = parseWordArea(args[0], area)) {
        return fail(e);
    }
    Range r{};
    if (int e = parseRange(args.substr(1), 4, r)) {
        return fail(e);
    }
    if (!wordsExist(area, r.start, r.end)) {
        return fail(errc::kData);
    }
    std::string data;
    for (int w = r.start; w <= r.end; ++w) {
        appendWireWord(data, memory.word(area, w));
    }
    return done(data);
}

void writeContact(const Contact& c, bool on, Memory& memory) {
    memory.setContact(c.area, c.word, c.bit, on);
}

Outcome writeContactSingle(std::string_view args, Memory& memory) {
    if (args.size() != 6) {
        return fail(errc::kFormat);
    }
    Contact c{};
    if (int e = parseWritableContact(args, memory, c)) {
        return fail(e);
    }
    if (args[5] != '0' && args[5] != '1') {
        return fail(errc::kData);
    }
    writeContact(c, args[5] == '1', memory);
    return done();
}

Outcome writeContactPlural(std::string_view args, Memory& memory) {
    if (args.empty()) {
        return fail(errc::kFormat);
    }
    const int n = contactCount(args[0]);
    if (n == 0) {
        return fail(errc::kParameter);
    }
    if (args.size() != 1 + 6 * static_cast<std::size_t>(n)) {
        return fail(errc::kFormat);
    }
    // Check every item before writing any, so an error leaves the memory as it was.
    Contact contacts[8]{};
    for (int i = 0; i < n; ++i) {
        const std::string_view item = args.substr(1 + 6 * i, 6);
        if (int e = parseWritableContact(item, memory, contacts[i])) {
            return fail(e);
        }
        if (item[5] != '0' && item[5] != '1') {
            return fail(errc::kData);
        }
    }
    for (int i = 0; i < n; ++i) {
        writeContact(contacts[i], args[1 + 6 * i + 5] == '1', memory);
    }
    return done();
}

Outcome writeContactWords(std::string_view args, Memory& memory) {
    if (args.size() < 9) {
        return fail(errc::kFormat);
    }
    Area area{};
    if (int e = parseWordArea(args[0], area)) {
        return fail(e);
    }
    Range r{};
    if (int e = parseRange(args.substr(1, 8), 4, r)) {
        return fail(e);
    }
    if (!wordsExist(area, r.start, r.end) || !writable(area, r.start)) {
        return fail(errc::kData);
    }
    const std::string_view data = args.substr(9);
    std::vector<std::uint16_t> words;
    if (int e = parseWords(data, r, words)) {
        return fail(e);
    }
    for (int i = 0; i < r.count(); ++i) {
        memory.setWord(area, r.start + i, words[i]);
    }
    return done();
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
    for (const Command& c : kCommands) {
        if (c.mnemonic.size() > code.size() && c.mnemonic.starts_with(code)) {
            return true;
        }
    }
    return false;
}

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
    head += checkCode(head);
    head += '\r';
    return head;
}

} // namespace

std::string checkCode(std::string_view text) {
    unsigned x = 0;
    for (char c : text) {
        x ^= static_cast<unsigned char>(c);
    }
    return {kHex[(x >> 4) & 0xF], kHex[x & 0xF]};
}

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
