#include "sim/demo.h"

namespace sim {

std::uint8_t Demo::fieldPattern(std::int64_t step) {
    const auto k = static_cast<int>(step % 16);
    if (k <= 8) {
        return static_cast<std::uint8_t>((1U << k) - 1);
    }
    return static_cast<std::uint8_t>(0xFFU << (k - 8));
}

std::uint8_t Demo::outputRule(std::uint8_t inputs) {
    std::uint8_t out = 0;
    for (int k = 0; k < 8; ++k) {
        if (inputs & (1U << (7 - k))) {
            out = static_cast<std::uint8_t>(out | (1U << k));
        }
    }
    return out;
}

void Demo::start(Memory& memory) {
    started_ = true;
    // The program's constants go to the set values at the start; written ones stand from then.
    // A T32 counts its timers up to 1007, so its system register puts the counters at 100,
    // where the smaller models have them.
    memory.setCounterStart(kCounter);
    memory.setSetValue(kTimer, kTimerSet);
    memory.setElapsedValue(kTimer, kTimerSet);
    memory.setSetValue(kCounter, kCounterSet);
    memory.setElapsedValue(kCounter, kCounterSet);
}

void Demo::tickTimer(Memory& memory) {
    if (memory.timerCounterContact(kTimer)) {
        if (--holdTicks_ > 0) {
            return;
        }
        memory.setTimerCounterContact(kTimer, false);
        memory.setElapsedValue(kTimer, memory.setValue(kTimer));
        if (memory.elapsedValue(kTimer) != 0) {
            return;
        }
    } else if (memory.elapsedValue(kTimer) > 1) {
        memory.setElapsedValue(kTimer, static_cast<std::uint16_t>(memory.elapsedValue(kTimer) - 1));
        return;
    }
    memory.setElapsedValue(kTimer, 0);
    memory.setTimerCounterContact(kTimer, true);
    holdTicks_ = kTimerHoldTicks;
}

void Demo::countEdge(Memory& memory) {
    if (memory.timerCounterContact(kCounter)) {
        memory.setTimerCounterContact(kCounter, false);
        memory.setElapsedValue(kCounter, memory.setValue(kCounter));
        return;
    }
    const std::uint16_t ev = memory.elapsedValue(kCounter);
    const auto next = static_cast<std::uint16_t>(ev > 0 ? ev - 1 : 0);
    memory.setElapsedValue(kCounter, next);
    memory.setTimerCounterContact(kCounter, next == 0);
}

void Demo::advance(Memory& memory, Nanos now) {
    if (!enabled_ || now < last_) {
        return;
    }
    if (!started_) {
        start(memory);
    }
    // The switches on X0-X7 belong to the machine, not the program: they move in PROG as well.
    const auto pattern = fieldPattern((now - start_) / kPatternStep);
    memory.setFieldInput(0, static_cast<std::uint16_t>((memory.fieldInput(0) & 0xFF00U) | pattern));
    // Input refresh; it runs in PROG too, so the inputs can still be monitored there.
    memory.refreshInputs();

    if (memory.run()) {
        const Nanos before = runTime_;
        runTime_ += now - last_;
        const auto counts = runTime_ / kCountStep - before / kCountStep;
        const auto seconds = runTime_ / kSecond - before / kSecond;

        const std::uint16_t r = memory.word(Area::R, 0);
        const auto counter = static_cast<std::uint8_t>((r & 0xFFU) + counts);
        memory.setWord(Area::R, 0, static_cast<std::uint16_t>((r & 0xFF00U) | counter));
        memory.setDt(0, static_cast<std::uint16_t>(memory.dt(0) + seconds));

        for (auto t = before / kTimerTick; t < runTime_ / kTimerTick; ++t) {
            tickTimer(memory);
        }
        // X0 rises at every pattern step 1 of 16; the program sees the edges of RUN time only.
        for (auto step = (last_ - start_) / kPatternStep + 1; step <= (now - start_) / kPatternStep;
             ++step) {
            if (step % 16 == 1) {
                countEdge(memory);
            }
        }

        const std::uint16_t y = memory.word(Area::Y, 0);
        const auto rule = outputRule(static_cast<std::uint8_t>(memory.word(Area::X, 0)));
        memory.setWord(Area::Y, 0, static_cast<std::uint16_t>((y & 0xFF00U) | rule));
    }
    last_ = now;
}

} // namespace sim
