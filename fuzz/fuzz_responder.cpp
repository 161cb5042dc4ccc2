// The virtual PLC on an arbitrary byte stream: the framer gathers frames, the responder answers
// each against one memory, and every fault shapes each reply. Every reply must be a well-formed
// MEWTOCOL-COM line that the panel can take, and the memory must change only as a write says.

#include "fuzzcheck.h"

#include "sim/faults.h"
#include "sim/memory.h"
#include "sim/responder.h"
#include "sim/wire.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace sim;

struct Snapshot {
    std::vector<std::uint16_t> words;
    std::uint8_t mode = 0;
    bool operator==(const Snapshot&) const = default;
};

// The harness's own sweeps of the memory teach the fuzzer nothing: keep them out of the coverage.
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Every word of every area, in one order: the harness visits them through `each`.
template <typename M, typename F> FUZZ_NO_COVERAGE void eachWord(M& m, F&& each) {
    for (Area area : {Area::X, Area::Y, Area::R, Area::L}) {
        for (int i = 0; i < kSpecialRelayWord + kSpecialRelayWords; ++i) {
            if (wordsExist(area, i, i)) {
                each([&m, area, i] { return m.word(area, i); },
                     [&m, area, i](std::uint16_t v) { m.setWord(area, i, v); });
            }
        }
    }
    for (int i = 0; i < kIoWords; ++i) {
        each([&m, i] { return m.fieldInput(i); },
             [&m, i](std::uint16_t v) { m.setFieldInput(i, v); });
    }
    const auto registers = [&m, &each](DataArea area, int first, int count) {
        for (int i = first; i < first + count; ++i) {
            each([&m, area, i] { return m.reg(area, i); },
                 [&m, area, i](std::uint16_t v) { m.setReg(area, i, v); });
        }
    };
    registers(DataArea::DT, 0, m.dtWords());
    registers(DataArea::DT, m.specialDtStart(), kSpecialDtWords);
    registers(DataArea::LD, 0, kLinkRegisters);
    registers(DataArea::FL, 0, modelInfo(m.model()).flWords);
    for (int n = 0; n < m.timerCounters(); ++n) {
        each([&m, n] { return m.setValue(n); }, [&m, n](std::uint16_t v) { m.setSetValue(n, v); });
        each([&m, n] { return m.elapsedValue(n); },
             [&m, n](std::uint16_t v) { m.setElapsedValue(n, v); });
        each([&m, n] { return static_cast<std::uint16_t>(m.timerCounterContact(n)); },
             [&m, n](std::uint16_t v) { m.setTimerCounterContact(n, (v & 1U) != 0); });
    }
}

FUZZ_NO_COVERAGE Snapshot snapshot(const Memory& m) {
    Snapshot s;
    // The setters are never called here.
    eachWord(const_cast<Memory&>(m), [&s](auto get, auto) { s.words.push_back(get()); });
    s.mode = m.modeByte();
    return s;
}

// Something in every word, so that a read that answers from the wrong place shows it.
FUZZ_NO_COVERAGE Memory filled(Model model) {
    Memory m(model);
    std::uint16_t v = 0x1234;
    auto next = [&v] { return v = static_cast<std::uint16_t>(v * 40503U + 1); };
    eachWord(m, [&next](auto, auto set) { set(next()); });
    return m;
}

// One filled memory of each model, copied for every input.
const Memory& startingMemory(std::size_t index) {
    static const std::array<Memory, kModels.size()> memories = [] {
        std::array<Memory, kModels.size()> m;
        for (std::size_t i = 0; i < kModels.size(); ++i) {
            m[i] = filled(kModels[i].model);
        }
        return m;
    }();
    return memories[index];
}

unsigned xorOf(std::string_view text) {
    unsigned x = 0;
    for (char c : text) {
        x ^= static_cast<unsigned char>(c);
    }
    return x;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !s.empty();
}

int number(std::string_view digits) {
    int v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
    }
    return v;
}

// The data of a normal reply, between the echoed command code and the check code.
std::string_view dataOf(std::string_view reply) {
    return reply.substr(6, reply.size() - 9);
}

// A well-formed line: "%", the station the frame named (01, or EE, the station of a one-to-one
// link, which is answered as EE), "$" + the echoed code or "!" + an error code, the data, the
// check code of everything before it, one CR at the end; printable ASCII, at most 118.
void checkLine(std::string_view frame, std::string_view reply) {
    FUZZ_CHECK(reply.size() >= 9 && reply.size() <= kMaxFrame, reply);
    FUZZ_CHECK(reply[0] == '%' && reply.substr(1, 2) == frame.substr(1, 2), reply);
    FUZZ_CHECK(reply.back() == '\r', reply);
    for (std::size_t i = 1; i + 1 < reply.size(); ++i) {
        FUZZ_CHECK(reply[i] >= 0x20 && reply[i] < 0x7F && reply[i] != '%', reply);
    }
    const std::string_view body = reply.substr(0, reply.size() - 3);
    const std::string_view check = reply.substr(reply.size() - 3, 2);
    const unsigned x = xorOf(body);
    const char digits[] = "0123456789ABCDEF";
    FUZZ_CHECK(check[0] == digits[x >> 4 & 0xF] && check[1] == digits[x & 0xF], reply);
    if (reply[3] == '!') {
        FUZZ_CHECK(reply.size() == 9, reply);
        const std::string_view code = reply.substr(4, 2);
        FUZZ_CHECK(code == "40" || code == "41" || code == "42" || code == "60" || code == "61",
                   reply);
        return;
    }
    FUZZ_CHECK(reply[3] == '$', reply);
    FUZZ_CHECK(reply.substr(4, 2) == frame.substr(4, 2), reply);
    for (char c : dataOf(reply)) {
        FUZZ_CHECK(isHex(c), reply);
    }
}

std::string ask(Memory& memory, std::string text) {
    text += "**\r";
    return respond(text, memory);
}

// A read of what a write just stored must give back what it wrote.
void checkReadBack(std::string_view frame, std::string_view text, Memory& memory) {
    const std::string_view code = text.substr(0, 3);
    if (code == "WDD" || code == "WDL" || code == "WDF") {
        const std::string back = ask(memory, "%01#RD" + std::string(text.substr(2, 11)));
        FUZZ_CHECK(back.size() > 9 && back[3] == '$' && dataOf(back) == text.substr(13), frame);
    } else if (text.starts_with("WS") || text.starts_with("WK")) {
        const std::string back = ask(memory, "%01#R" + std::string(text.substr(1, 9)));
        FUZZ_CHECK(back.size() > 9 && back[3] == '$' && dataOf(back) == text.substr(10), frame);
    } else if (code == "WCS") {
        const std::string back = ask(memory, "%01#RCS" + std::string(text.substr(3, 5)));
        FUZZ_CHECK(back.size() == 10 && back[3] == '$' && dataOf(back) == text.substr(8, 1), frame);
    } else if (code == "WCC") {
        const std::string back = ask(memory, "%01#RCC" + std::string(text.substr(3, 9)));
        FUZZ_CHECK(back.size() > 9 && back[3] == '$' && dataOf(back) == text.substr(12), frame);
    } else if (code == "WCP") {
        // A later item for the same contact wins.
        std::map<std::string_view, char> last;
        const int n = text[3] - '0';
        for (int i = 0; i < n; ++i) {
            last[text.substr(4 + 6 * i, 5)] = text[4 + 6 * i + 5];
        }
        for (const auto& [contact, value] : last) {
            const std::string back = ask(memory, "%01#RCS" + std::string(contact));
            FUZZ_CHECK(back.size() == 10 && back[3] == '$' && back[6] == value, frame);
        }
    }
}

// The reply lengths that the panel awaits follow from the request: 9 + the data characters.
void checkLength(std::string_view frame, std::string_view text, std::string_view reply,
                 const Memory& memory) {
    const std::string_view code = text.substr(0, 3);
    const std::size_t size = reply.size();
    const bool data = code == "RDD" || code == "RDL" || code == "RDF";
    const bool values = text.starts_with("RS") || text.starts_with("RK");
    if (data || code == "RCC" || values) {
        const std::size_t width = data ? 5 : 4;
        const std::size_t at = values ? 2 : (data ? 3 : 4);
        const std::string_view first = text.substr(at, width);
        const std::string_view last = text.substr(at + width, width);
        FUZZ_CHECK(isDigits(first) && isDigits(last), frame);
        FUZZ_CHECK(size == 9 + 4 * static_cast<std::size_t>(number(last) - number(first) + 1),
                   reply);
    } else if (code == "RCS") {
        FUZZ_CHECK(size == 10, reply);
    } else if (code == "RCP") {
        FUZZ_CHECK(size == 9 + static_cast<std::size_t>(text[3] - '0'), reply);
    } else if (text.substr(0, 2) == "RT") {
        // The panel reads the mode from the 14th character: an odd digit is RUN.
        FUZZ_CHECK(size == 25, reply);
        const char low = reply[13];
        const bool odd = low == '1' || low == '3' || low == '5' || low == '7' || low == '9';
        FUZZ_CHECK(odd == memory.run(), reply);
    } else {
        FUZZ_CHECK(size == 9, reply);
    }
}

// `before` is the memory as the frame finds it; it is left as the frame leaves it.
void checkFrame(std::string_view frame, Memory& memory, Snapshot& before) {
    const std::string reply = respond(frame, memory);

    const bool addressed = frame.size() >= 3 && frame[0] == '%' &&
                           (frame.substr(1, 2) == "01" || frame.substr(1, 2) == "EE");
    FUZZ_CHECK(reply.empty() == !addressed, frame);
    if (reply.empty()) {
        FUZZ_CHECK(snapshot(memory) == before, frame);
        return;
    }
    checkLine(frame, reply);
    Snapshot after = snapshot(memory);

    const bool normal = reply[3] == '$';
    // The command text: after "%01#", without the check code and the CR.
    std::string_view text = frame.size() > 4 ? frame.substr(4) : std::string_view();
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    text.remove_suffix(std::min<std::size_t>(2, text.size()));
    const bool changes = text.starts_with("W") || text.starts_with("RM");
    if (!normal || !changes) {
        FUZZ_CHECK(after == before, frame);
    }
    before = std::move(after);
    if (!normal) {
        return;
    }
    FUZZ_CHECK(frame[3] == '#', frame);
    checkLength(frame, text, reply, memory);
    if (text == "RMR" || text == "RMP") {
        FUZZ_CHECK(memory.run() == (text == "RMR"), frame);
    }
    checkReadBack(frame, text, memory);
}

// Every fault keeps its promise about the bytes it puts on the line.
void checkShapes(const std::string& reply, std::uint32_t seed, int parameter) {
    for (const FaultInfo& info : kFaults) {
        const ArmedFault fault{info.fault, parameter, 1};
        const Transmission t = shape(reply, fault, seed);
        FUZZ_CHECK(t.hangup == (info.fault == Fault::Hangup), reply);
        switch (info.fault) {
        case Fault::None:
        case Fault::Error:
            FUZZ_CHECK(t.bytes == reply, reply);
            break;
        case Fault::Silence:
            FUZZ_CHECK(t.bytes.empty(), reply);
            break;
        case Fault::BadCheck: {
            FUZZ_CHECK(t.bytes.size() == reply.size(), reply);
            const std::size_t at = reply.size() - 2;
            FUZZ_CHECK(t.bytes.substr(0, at) == reply.substr(0, at), reply);
            FUZZ_CHECK(t.bytes[at] != reply[at] && isHex(t.bytes[at]), t.bytes);
            FUZZ_CHECK(t.bytes.back() == '\r', t.bytes);
            break;
        }
        case Fault::Garbage:
            FUZZ_CHECK(t.bytes.size() == reply.size(), reply);
            FUZZ_CHECK(t.bytes.find_first_of("%\r") == std::string::npos, t.bytes);
            break;
        case Fault::Truncate:
        case Fault::Hangup:
            FUZZ_CHECK(t.bytes == reply.substr(0, reply.size() / 2), t.bytes);
            FUZZ_CHECK(t.bytes.find('\r') == std::string::npos, t.bytes);
            break;
        case Fault::Extra:
            FUZZ_CHECK(t.bytes == reply + std::string(kExtraBytes), t.bytes);
            break;
        case Fault::Delay:
            FUZZ_CHECK(t.bytes == reply && t.delay == Nanos{parameter} * 1'000'000, reply);
            break;
        case Fault::Trickle:
            FUZZ_CHECK(t.bytes == reply && t.gap == Nanos{parameter} * 1'000'000, reply);
            break;
        case Fault::Repeat:
            FUZZ_CHECK(t.bytes == reply && t.repeatAfter == Nanos{parameter} * 1'000'000, reply);
            break;
        }
        FUZZ_CHECK(info.fault == Fault::Repeat || t.repeatAfter == -1, reply);
    }
}

void checkFramer(std::string_view bytes, std::size_t cut, std::vector<RxFrame>& frames) {
    Framer whole;
    frames = whole.feed(bytes, 0);
    Framer split;
    std::vector<RxFrame> parts = split.feed(bytes.substr(0, cut), 0);
    for (RxFrame& f : split.feed(bytes.substr(cut), 0)) {
        parts.push_back(std::move(f));
    }
    FUZZ_CHECK(parts.size() == frames.size(), bytes);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string& f = frames[i].bytes;
        FUZZ_CHECK(parts[i].bytes == f, bytes);
        FUZZ_CHECK(f.size() >= 2 && f.size() <= Framer::kMaxHeld, f);
        FUZZ_CHECK(f.front() == '%' && f.back() == '\r', f);
        FUZZ_CHECK(f.find_first_of("%\r", 1) == f.size() - 1, f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the model (a frame's '%' picks the C16); it is line noise otherwise.
    const std::size_t modelIndex = size > 0 ? data[0] % kModels.size() : 2;

    Memory memory = startingMemory(modelIndex);
    Snapshot state = snapshot(memory);
    std::vector<RxFrame> frames;
    checkFramer(bytes, size > 1 ? data[1] % size : 0, frames);
    for (const RxFrame& frame : frames) {
        checkFrame(frame.bytes, memory, state);
    }
    // The responder also takes a frame without its CR, and anything else handed to it.
    Memory loose = startingMemory(modelIndex);
    Snapshot looseState = snapshot(loose);
    checkFrame(bytes, loose, looseState);

    const std::uint32_t seed = size > 2 ? data[2] : 0;
    const int parameter = size > 3 ? data[3] * 40 : 0;
    for (const RxFrame& frame : frames) {
        const std::string reply = respond(frame.bytes, memory);
        if (!reply.empty()) {
            checkShapes(reply, seed, parameter);
        }
    }
    return 0;
}
