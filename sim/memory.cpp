/*
 * Stores the PLC's contacts and registers and maps area and index to the array that holds them.
 * Callers turn a command's letter into an area, ask wordsExist or registersExist about the range,
 * and then read or write. Reads and writes both go through wordRef or regRef, which send the
 * special relays and registers to arrays of their own. The model passed to the constructor fixes
 * the sizes, and setRun handles the changes between RUN and PROG.
 */
#include "sim/memory.h"

#include <stdexcept>

namespace sim {

// The reference points into the constant table kModels, so it stays valid for the whole run.
const ModelInfo& modelInfo(Model model) {
    for (const auto& info : kModels) {
        if (info.model == model) {
            return info;
        }
    }
    throw std::invalid_argument("unknown model");
}

// The match is exact and case-sensitive: "c16" finds nothing.
std::optional<Model> modelByName(std::string_view name) {
    for (const auto& info : kModels) {
        if (info.name == name) {
            return info.model;
        }
    }
    return std::nullopt;
}

std::optional<Area> areaByCode(char code) {
    switch (code) {
    case 'X':
        return Area::X;
    case 'Y':
        return Area::Y;
    case 'R':
        return Area::R;
    case 'L':
        return Area::L;
    default:
        return std::nullopt;
    }
}

char areaCode(Area area) {
    switch (area) {
    case Area::X:
        return 'X';
    case Area::Y:
        return 'Y';
    case Area::R:
        return 'R';
    case Area::L:
        break;
    }
    return 'L';
}

// For R, 60 to 62 and 900 to 903 exist, while 62 to 900 is refused although both of its ends do.
bool wordsExist(Area area, int first, int last) {
    if (first < 0 || first > last) {
        return false;
    }
    switch (area) {
    case Area::X:
    case Area::Y:
        return last < kIoWords;
    case Area::R:
        // The special relays are a block of their own: a range does not run across the gap.
        return last < kRelayWords ||
               (first >= kSpecialRelayWord && last < kSpecialRelayWord + kSpecialRelayWords);
    case Area::L:
        break;
    }
    return last < kLinkWords;
}

std::optional<DataArea> dataAreaByCode(char code) {
    switch (code) {
    case 'D':
        return DataArea::DT;
    case 'L':
        return DataArea::LD;
    case 'F':
        return DataArea::FL;
    default:
        return std::nullopt;
    }
}

// The table's sizes become the vectors' lengths. A C16 has flWords 0, so its fl_ is empty and
// registersExist refuses any FL range.
Memory::Memory(Model model)
    : model_(model), counterStart_(modelInfo(model).counterStart),
      specialDtStart_(modelInfo(model).specialDtStart), dt_(modelInfo(model).dtWords, 0),
      fl_(modelInfo(model).flWords, 0), tc_(modelInfo(model).timerCounters, 0),
      sv_(modelInfo(model).timerCounters, 0), ev_(modelInfo(model).timerCounters, 0) {}

// Anything but X gives Y, so callers must pass one of these two, as wordRef does.
std::array<std::uint16_t, kIoWords>& Memory::io(Area area) {
    return area == Area::X ? x_ : y_;
}

const std::array<std::uint16_t, kIoWords>& Memory::io(Area area) const {
    return area == Area::X ? x_ : y_;
}

const std::uint16_t& Memory::wordRef(Area area, int index) const {
    switch (area) {
    case Area::X:
    case Area::Y:
        return io(area).at(index);
    case Area::R:
        // WR901 becomes specialR_[1]. An index in the gap, 63 to 899, goes on to r_.at and throws.
        if (index >= kSpecialRelayWord) {
            return specialR_.at(index - kSpecialRelayWord);
        }
        return r_.at(index);
    case Area::L:
        break;
    }
    return l_.at(index);
}

std::uint16_t Memory::word(Area area, int index) const {
    return wordRef(area, index);
}

void Memory::setWord(Area area, int index, std::uint16_t value) {
    // The cast is allowed because setWord is not const, so the object it changes is not either.
    // One lookup thus serves reading and writing; setReg does the same.
    const_cast<std::uint16_t&>(wordRef(area, index)) = value;
}

bool Memory::contact(Area area, int word, int bit) const {
    return (this->word(area, word) >> bit) & 1U;
}

void Memory::setContact(Area area, int word, int bit, bool on) {
    // `bit` must be 0 to 15. Bit 3 gives the mask 0x0008: switching it off turns 0x000F into
    // 0x0007 and leaves the other contacts alone.
    const auto mask = static_cast<std::uint16_t>(1U << bit);
    const std::uint16_t old = this->word(area, word);
    setWord(area, word, static_cast<std::uint16_t>(on ? (old | mask) : (old & ~mask)));
}

bool Memory::registersExist(DataArea area, int first, int last) const {
    if (first < 0 || first > last) {
        return false;
    }
    switch (area) {
    case DataArea::DT:
        // On a C16 DT0 to DT1659 and DT9000 to DT9111 exist; a range has to lie wholly within one
        // of the two blocks.
        return last < dtWords() ||
               (first >= specialDtStart_ && last < specialDtStart_ + kSpecialDtWords);
    case DataArea::LD:
        return last < kLinkRegisters;
    case DataArea::FL:
        break;
    }
    return last < static_cast<int>(fl_.size());
}

const std::uint16_t& Memory::regRef(DataArea area, int index) const {
    switch (area) {
    case DataArea::DT:
        if (index >= specialDtStart_) {
            return specialDt_.at(index - specialDtStart_);
        }
        return dt_.at(index);
    case DataArea::LD:
        return ld_.at(index);
    case DataArea::FL:
        break;
    }
    return fl_.at(index);
}

std::uint16_t Memory::reg(DataArea area, int index) const {
    return regRef(area, index);
}

void Memory::setReg(DataArea area, int index, std::uint16_t value) {
    const_cast<std::uint16_t&>(regRef(area, index)) = value;
}

// Acts on changes only: a repeated RUN does not count as a start, and a repeated PROG does not
// clear Y again. The memory begins in RUN with runStarts_ at 0, so going to PROG and back makes it
// 1.
void Memory::setRun(bool run) {
    if (run_ && !run) {
        y_.fill(0);
    }
    if (!run_ && run) {
        ++runStarts_;
    }
    run_ = run;
}

// Gives 0x81 in RUN and 0x80 in PROG.
std::uint8_t Memory::modeByte() const {
    // The mode switch stands at RUN, so the mode is always under remote control.
    return static_cast<std::uint8_t>(modebit::kRemote | (run_ ? modebit::kRun : 0));
}

} // namespace sim
