/*
 * Holds the contact words, data registers and run mode that the command handlers read and change,
 * and looks up the fixed data of each model. Contacts have no storage of their own: a contact is
 * one bit of a word, read and written through word() and setWord(), which pick the array for the
 * area. The model given at construction fixes the number of data registers for the object's life.
 * Indexes go through at(), so one out of range throws instead of touching other memory.
 */
#include "sim/memory.h"

#include <stdexcept>

namespace sim {

const ModelInfo& modelInfo(Model model) {
    for (const auto& info : kModels) {
        if (info.model == model) {
            return info;
        }
    }
    throw std::invalid_argument("unknown model");
}

// The match is exact, including case: "C16" is found, "c16" is not.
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
        break;
    }
    return 'R';
}

int areaWords(Area area) {
    return area == Area::R ? kRelayWords : kIoWords;
}

// The registers start at zero; a C16 gets 1660 of them, DT0 to DT1659.
Memory::Memory(Model model) : model_(model), dt_(modelInfo(model).dtWords, 0) {}

std::array<std::uint16_t, kIoWords>& Memory::io(Area area) {
    return area == Area::X ? x_ : y_;
}

const std::array<std::uint16_t, kIoWords>& Memory::io(Area area) const {
    return area == Area::X ? x_ : y_;
}

std::uint16_t Memory::word(Area area, int index) const {
    return area == Area::R ? r_.at(index) : io(area).at(index);
}

void Memory::setWord(Area area, int index, std::uint16_t value) {
    if (area == Area::R) {
        r_.at(index) = value;
    } else {
        io(area).at(index) = value;
    }
}

bool Memory::contact(Area area, int word, int bit) const {
    return (this->word(area, word) >> bit) & 1U;
}

void Memory::setContact(Area area, int word, int bit, bool on) {
    // `bit` must be 0 to 15. Bit 3 gives the mask 0x0008, and the other fifteen contacts of the
    // word keep their state.
    const auto mask = static_cast<std::uint16_t>(1U << bit);
    const std::uint16_t old = this->word(area, word);
    setWord(area, word, static_cast<std::uint16_t>(on ? (old | mask) : (old & ~mask)));
}

void Memory::setRun(bool run) {
    // Only the step from RUN to PROG clears Y. Outputs written while already in PROG survive
    // another setRun(false), and X, R and DT are kept throughout.
    if (run_ && !run) {
        y_.fill(0);
    }
    run_ = run;
}

// Gives 0x81 in RUN and 0x80 in PROG.
std::uint8_t Memory::modeByte() const {
    // The mode switch stands at RUN, so the mode is always under remote control.
    return static_cast<std::uint8_t>(modebit::kRemote | (run_ ? modebit::kRun : 0));
}

} // namespace sim
