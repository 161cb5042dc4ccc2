#include "sim/system.h"

#include <algorithm>

namespace sim {

namespace {

void setSpecial(Memory& memory, int bit, bool on) {
    memory.setContact(Area::R, kSpecialRelayWord + bit / 16, bit % 16, on);
}

} // namespace

void System::advance(Memory& memory, Nanos now) {
    if (memory.runStarts() != runStarts_) {
        // RUN began at the last look: the frame or control command that switched the mode
        // was handled then.
        runStarts_ = memory.runStarts();
        runStart_ = std::max(last_, start_);
    }
    last_ = std::max(last_, now);

    const int dt0 = memory.specialDtStart();
    const std::uint16_t code = memory.dt(dt0 + special::kSelfDiagnosticCode);
    setSpecial(memory, special::kSelfDiagnosticError, code != 0);
    setSpecial(memory, special::kAlwaysOn, true);
    setSpecial(memory, special::kAlwaysOff, false);

    // A reply goes out at the end of the scan that took its frame in, so a frame that came in
    // during the first scan is answered within two scan times of the start of RUN.
    const Nanos inRun = now - runStart_;
    const bool first = memory.run() && scan_ > 0 && inRun >= 0 && inRun < 2 * scan_;
    setSpecial(memory, special::kFirstScan, first);
    setSpecial(memory, special::kNotFirstScan, memory.run() && !first);
    const bool odd = memory.run() && scan_ > 0 && inRun >= 0 && (inRun / scan_) % 2 == 1;
    setSpecial(memory, special::kScanPulse, odd);

    const Nanos sinceStart = now - start_;
    for (const auto& pulse : special::kClockPulses) {
        setSpecial(memory, pulse.bit,
                   sinceStart >= 0 && sinceStart % pulse.period < pulse.period / 2);
    }

    // In 0.1 ms; the scan never varies here, so the least and the most are the same.
    const auto tenths = static_cast<std::uint16_t>(std::min<Nanos>(scan_ / 100'000, 0xFFFF));
    memory.setDt(dt0 + special::kScanTimeNow, tenths);
    memory.setDt(dt0 + special::kScanTimeMin, tenths);
    memory.setDt(dt0 + special::kScanTimeMax, tenths);
}

} // namespace sim
