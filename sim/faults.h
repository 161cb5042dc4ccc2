#pragma once

// The faults the simulator can inject into its replies. This table is the one definition: the
// control channel parses fault names with it and the tests build their commands from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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
};

struct FaultInfo {
    Fault fault;
    std::string_view name;      // as typed on the control channel
    std::string_view parameter; // what the one parameter means; empty if the fault takes none
    int minParameter;
    int maxParameter;
    std::string_view help;
};

inline constexpr std::array<FaultInfo, 9> kFaults{{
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
}};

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

// The fault armed for the next `remaining` frames addressed to this station.
struct ArmedFault {
    Fault fault = Fault::None;
    int parameter = 0;
    int remaining = 0;

    bool active() const { return fault != Fault::None && remaining > 0; }

    // The fault for the frame being answered now; counts it off.
    ArmedFault take() {
        if (!active()) {
            return {};
        }
        ArmedFault now{fault, parameter, 1};
        if (--remaining == 0) {
            *this = {};
        }
        return now;
    }
};

} // namespace sim
