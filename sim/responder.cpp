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

struct Contact {
    Area area;
    int word;
    int bit;
};

// Area code and four address characters: three decimal digits of the word, one hex bit.
int parseContact(std::string_view field, Contact& out) {
    const auto area = areaByCode(field[0]);
    if (!area) {
        return errc::kNotSupported;
    }
    const auto word = decimal(field.substr(1, 3));
    const int bit = hexDigit(field[4]);
    if (!word || bit < 0 || *word >= areaWords(*area)) {
        return errc::kData;
    }
    out = {*area, *word, bit};
    return 0;
}

struct Range {
    int start;
    int end;
    int count() const { return end - start + 1; }
};

int parseRange(std::string_view digits, std::size_t width, int limit, Range& out) {
    const auto start = decimal(digits.substr(0, width));
    const auto end = decimal(digits.substr(width, width));
    if (!start || !end || *start > *end || *end >= limit) {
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
    if (int e = parseContact(args, c)) {
        return fail(e);
    }
    return done(memory.contact(c.area, c.word, c.bit) ? "1" : "0");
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
        if (int e = parseContact(args.substr(1 + 5 * i, 5), c)) {
            return fail(e);
        }
        data += memory.contact(c.area, c.word, c.bit) ? '1' : '0';
    }
    return done(data);
}

Outcome readContactWords(std::string_view args, Memory& memory) {
    if (args.size() != 9) {
        return fail(errc::kFormat);
    }
    const auto area = areaByCode(args[0]);
    if (!area) {
        return fail(errc::kNotSupported);
    }
    Range r{};
    if (int e = parseRange(args.substr(1), 4, areaWords(*area), r)) {
        return fail(e);
    }
    std::string data;
    for (int w = r.start; w <= r.end; ++w) {
        appendWireWord(data, memory.word(*area, w));
    }
    return done(data);
}

Outcome writeContactSingle(std::string_view args, Memory& memory) {
    if (args.size() != 6) {
        return fail(errc::kFormat);
    }
    Contact c{};
    if (int e = parseContact(args, c)) {
        return fail(e);
    }
    if (args[5] != '0' && args[5] != '1') {
        return fail(errc::kData);
    }
    memory.setContact(c.area, c.word, c.bit, args[5] == '1');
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
        if (int e = parseContact(item, contacts[i])) {
            return fail(e);
        }
        if (item[5] != '0' && item[5] != '1') {
            return fail(errc::kData);
        }
    }
    for (int i = 0; i < n; ++i) {
        const Contact& c = contacts[i];
        memory.setContact(c.area, c.word, c.bit, args[1 + 6 * i + 5] == '1');
    }
    return done();
}

Outcome writeContactWords(std::string_view args, Memory& memory) {
    if (args.size() < 9) {
        return fail(errc::kFormat);
    }
    const auto area = areaByCode(args[0]);
    if (!area) {
        return fail(errc::kNotSupported);
    }
    Range r{};
    if (int e = parseRange(args.substr(1, 8), 4, areaWords(*area), r)) {
        return fail(e);
    }
    const std::string_view data = args.substr(9);
    std::vector<std::uint16_t> words;
    if (int e = parseWords(data, r, words)) {
        return fail(e);
    }
    for (int i = 0; i < r.count(); ++i) {
        memory.setWord(*area, r.start + i, words[i]);
    }
    return done();
}

Outcome readData(std::string_view args, Memory& memory) {
    if (args.empty()) {
        return fail(errc::kFormat);
    }
    if (args[0] != 'D') {
        return fail(errc::kNotSupported);
    }
    if (args.size() != 11) {
        return fail(errc::kFormat);
    }
    Range r{};
    if (int e = parseRange(args.substr(1), 5, memory.dtWords(), r)) {
        return fail(e);
    }
    std::string data;
    for (int i = r.start; i <= r.end; ++i) {
        appendWireWord(data, memory.dt(i));
    }
    return done(data);
}

Outcome writeData(std::string_view args, Memory& memory) {
    if (args.empty()) {
        return fail(errc::kFormat);
    }
    if (args[0] != 'D') {
        return fail(errc::kNotSupported);
    }
    if (args.size() < 11) {
        return fail(errc::kFormat);
    }
    Range r{};
    if (int e = parseRange(args.substr(1, 10), 5, memory.dtWords(), r)) {
        return fail(e);
    }
    const std::string_view data = args.substr(11);
    std::vector<std::uint16_t> words;
    if (int e = parseWords(data, r, words)) {
        return fail(e);
    }
    for (int i = 0; i < r.count(); ++i) {
        memory.setDt(r.start + i, words[i]);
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
    {"RD", readData},  // RDD: D is the only data area there is
    {"WD", writeData}, // WDD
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
