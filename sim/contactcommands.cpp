#include "sim/contactcommands.h"

#include "sim/responder.h"

namespace sim::handler {

namespace {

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

int contactCount(char c) {
    const int n = decimalDigit(c);
    return n >= 1 && n <= 8 ? n : 0;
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

void writeContact(const Contact& c, bool on, Memory& memory) {
    memory.setContact(c.area, c.word, c.bit, on);
}

} // namespace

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

} // namespace sim::handler
