/*
 * Turns the words of a fault command into an ArmedFault and back into text, both by way of the
 * kFaults table. parseFault looks up the name, takes a parameter if the table asks for one, then
 * reads the optional clauses in any order. It fills a local fault and hands it over only at the
 * end, so a refused command leaves the caller's fault as it was. describeFault writes the same
 * grammar.
 */
#include "sim/faults.h"

#include "sim/digits.h"

namespace sim {

// With nothing armed the text is "none 0", which parseFault refuses, as the table has no such
// name.
std::string describeFault(const ArmedFault& fault) {
    std::string text(faultName(fault.fault));
    if (faultTakesParameter(fault.fault)) {
        text += ' ';
        text += std::to_string(fault.parameter);
    }
    text += ' ';
    text += std::to_string(fault.remaining);
    if (!fault.aim.empty()) {
        text += ' ';
        text += fault.aim;
    }
    // Zero is also what parseFault assumes without the clause, so leaving it out loses nothing.
    if (fault.afterMs != 0) {
        text += ' ';
        text += kAfterWord;
        text += ' ';
        text += std::to_string(fault.afterMs);
    }
    return text;
}

std::string faultUsage(const FaultInfo& info) {
    // Appended piece by piece: GCC 12 at -O2 takes `"literal" + std::string` for an
    // overlapping copy (-Wrestrict).
    std::string usage = "fault ";
    usage += info.name;
    if (!info.parameter.empty()) {
        usage += ' ';
        usage += info.parameter;
    }
    usage += " [N] [COMMAND] [after MS]";
    return usage;
}

bool parseFault(std::span<const std::string_view> words, ArmedFault& out, std::string& why) {
    if (words.empty()) {
        why = "usage: fault NAME [PARAM] [N] [COMMAND] [after MS]";
        return false;
    }
    const auto fault = faultByName(words[0]);
    if (!fault) {
        why = std::string("unknown fault ") + std::string(words[0]);
        return false;
    }
    // Never null here: faultByName returns only faults that have a table entry.
    const FaultInfo& info = *faultInfo(*fault);
    std::string usage = "usage: ";
    usage += faultUsage(info);
    ArmedFault armed{*fault, 0, 1, {}, 0};
    std::size_t i = 1;
    // The parameter goes by position, before any clause: "delay 500 3" is 500 ms for 3 frames,
    // while in "silence 3" the 3 is the count.
    if (faultTakesParameter(*fault)) {
        if (i == words.size()) {
            why = usage;
            return false;
        }
        const auto p = decimalIn(words[i++], info.minParameter, info.maxParameter);
        if (!p) {
            why = std::string(info.parameter) + " must be " + std::to_string(info.minParameter) +
                  "-" + std::to_string(info.maxParameter);
            return false;
        }
        armed.parameter = *p;
    }
    // Each clause once, told apart by its form: digits, a command, or the word "after". A
    // clause that comes again is refused as such, whatever its value.
    bool haveCount = false;
    bool haveAfter = false;
    auto refuse = [&](std::string what) {
        why = std::move(what);
        why += " (";
        why += usage;
        why += ')';
        return false;
    };
    for (; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (w == kAfterWord) {
            if (haveAfter) {
                return refuse("after MS given twice");
            }
            const auto ms = i + 1 < words.size() ? decimalIn(words[i + 1], 0, kMaxAfterMs)
                                                 : std::optional<int>{};
            if (!ms) {
                return refuse(std::string("after takes MS 0-") + std::to_string(kMaxAfterMs));
            }
            haveAfter = true;
            armed.afterMs = *ms;
            // Steps over the number, which would otherwise be read as N.
            ++i;
        } else if (!w.empty() && decimalDigit(w[0]) >= 0) {
            if (haveCount) {
                return refuse("N given twice");
            }
            // The first digit settles the form, so "3x" is refused as a bad N, not as a bad
            // COMMAND.
            const auto n = decimalIn(w, 1, kMaxFaultCount);
            if (!n) {
                return refuse(std::string("N must be 1-") + std::to_string(kMaxFaultCount));
            }
            haveCount = true;
            armed.remaining = *n;
        } else if (isAimText(w)) {
            // No flag is needed: isAimText refuses empty text, so a non-empty aim means one was
            // given.
            if (!armed.aim.empty()) {
                return refuse("COMMAND given twice");
            }
            armed.aim = w;
        } else {
            return refuse("COMMAND is the start of a command's text, upper case: RT, RCS, WD, ...");
        }
    }
    out = std::move(armed);
    return true;
}

} // namespace sim
