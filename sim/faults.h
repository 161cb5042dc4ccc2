#pragma once

// The faults the simulator can inject into its replies. This table is the one definition: the
// control channel parses fault names with it and the tests build their commands from it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

enum class Fault : std::uint8_t {
    None,
    Silence,  // the request is not heard: no reply, nothing executed
    Error,    // an error reply with the given code instead of executing the command
    BadCheck, // the normal reply with a wrong check code
    Garbage,  // bytes that are no frame, as many as the reply has
    Truncate, // the first half of the reply, without its CR
    Extra,    // the normal reply followed by stray bytes
    Delay,    // the normal reply, started the given number of ms late
    Trickle,  // the normal reply with the given number of ms between characters
    Hangup,   // the first half of the reply, then the line drops and a new pty takes the link
    Repeat,   // the normal reply, then the same bytes again the given number of ms after it
};

struct FaultInfo {
    Fault fault;
    std::string_view name;      // as typed on the control channel
    std::string_view parameter; // what the one parameter means; empty if the fault takes none
    int minParameter;
    int maxParameter;
    std::string_view help;
};

inline constexpr std::array<FaultInfo, 10> kFaults{{
    {Fault::Silence, "silence", "", 0, 0, "no reply; the request is not executed"},
    {Fault::Error, "error", "CODE", 0, 99, "error reply %01!CODE; the request is not executed"},
    {Fault::BadCheck, "badcheck", "", 0, 0, "normal reply with a wrong check code"},
    {Fault::Garbage, "garbage", "", 0, 0, "as many bytes as the reply, none of them % or CR"},
    {Fault::Truncate, "truncate", "", 0, 0, "the first half of the reply, no CR"},
    {Fault::Extra, "extra", "", 0, 0, "the reply followed by the bytes 00 FF"},
    {Fault::Delay, "delay", "MS", 0, 60000, "the reply starts MS milliseconds late"},
    {Fault::Trickle, "trickle", "MS", 0, 10000, "MS milliseconds more between characters"},
    {Fault::Hangup, "hangup", "", 0, 0,
     "half the reply, then the pty closes and a new one takes the link"},
    {Fault::Repeat, "repeat", "MS", 0, 60000,
     "the reply, then the same bytes again MS milliseconds after it ended"},
}};

// The clauses any fault may carry after its name and parameter, in any order:
//   N          how many frames it hits (default 1)
//   COMMAND    hit only frames whose text after '#' starts with it (RT, RCS, WD, RCCX, ...);
//              others pass untouched and do not count
//   after MS   every reply it shapes starts MS milliseconds later
inline constexpr int kMaxFaultCount = 1'000'000;
inline constexpr int kMaxAfterMs = 60000;
inline constexpr std::size_t kMaxAimLength = 100;
inline constexpr std::string_view kAfterWord = "after";

// A command to aim at: an upper-case letter, then upper-case letters and digits.
constexpr bool isAimText(std::string_view text) {
    if (text.empty() || text.size() > kMaxAimLength || text[0] < 'A' || text[0] > 'Z') {
        return false;
    }
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// The command text of a frame: what follows "%NN#"; empty for a frame without the '#'.
constexpr std::string_view commandText(std::string_view frame) {
    return frame.size() > 4 && frame[0] == '%' && frame[3] == '#' ? frame.substr(4)
                                                                  : std::string_view{};
}

// Appended by Fault::Extra: line noise, not a frame.
inline constexpr std::string_view kExtraBytes{"\x00\xFF", 2};

constexpr const FaultInfo* faultInfo(Fault fault) {
    for (const auto& info : kFaults) {
        if (info.fault == fault) {
            return &info;
        }
    }
    return nullptr;
}

constexpr std::optional<Fault> faultByName(std::string_view name) {
    for (const auto& info : kFaults) {
        if (info.name == name) {
            return info.fault;
        }
    }
    return std::nullopt;
}

constexpr std::string_view faultName(Fault fault) {
    const FaultInfo* info = faultInfo(fault);
    return info ? info->name : std::string_view{"none"};
}

constexpr bool faultTakesParameter(Fault fault) {
    const FaultInfo* info = faultInfo(fault);
    return info && !info->parameter.empty();
}

// The fault armed for the next `remaining` frames addressed to this station (and aimed at,
// when `aim` names a command).
struct ArmedFault {
    ArmedFault() = default;
    ArmedFault(Fault f, int p, int n = 1, std::string command = {}, int after = 0)
        : fault(f), parameter(p), remaining(n), aim(std::move(command)), afterMs(after) {}

    Fault fault = Fault::None;
    int parameter = 0;
    int remaining = 0;
    std::string aim; // empty: every frame
    int afterMs = 0;

    bool active() const { return fault != Fault::None && remaining > 0; }
    bool hits(std::string_view frame) const {
        return active() && commandText(frame).starts_with(aim);
    }

    // The fault for `frame`, addressed to us, being answered now; counts it off if it hits.
    ArmedFault take(std::string_view frame) {
        if (!hits(frame)) {
            return {};
        }
        ArmedFault now = *this;
        now.remaining = 1;
        if (--remaining == 0) {
            *this = {};
        }
        return now;
    }
};

// The fault as the control channel writes it: "NAME [PARAM] N [COMMAND] [after MS]". Armed
// with these words, it is the same fault again.
std::string describeFault(const ArmedFault& fault);

// The words after "fault" that arm one (NAME [PARAM] and the clauses above). False, with `why`
// set, for anything else.
bool parseFault(std::span<const std::string_view> words, ArmedFault& out, std::string& why);

// "fault NAME [PARAM] [N] [COMMAND] [after MS]" for each fault of the table.
std::string faultUsage(const FaultInfo& info);

} // namespace sim
