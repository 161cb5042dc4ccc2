#pragma once

// The PLC's memory: the contact areas X, Y and R as 16-bit words, the data registers DT, the
// field inputs that the X area is an image of, and the operation mode.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

enum class Model : std::uint8_t { C10, C14, C16, C32, T32 };

struct ModelInfo {
    Model model;
    std::string_view name;
    std::uint8_t code;     // model code in the status reply
    std::uint8_t capacity; // program capacity in the status reply, in k steps
    int dtWords;
};

// The codes and capacities (k steps, as two decimal digits) of the public protocol manuals.
inline constexpr std::array<ModelInfo, 5> kModels{{
    {Model::C10, "C10", 0x40, 0x03, 1660},
    {Model::C14, "C14", 0x40, 0x03, 1660},
    {Model::C16, "C16", 0x40, 0x03, 1660},
    {Model::C32, "C32", 0x41, 0x05, 6144},
    {Model::T32, "T32", 0x42, 0x10, 16384},
}};

const ModelInfo& modelInfo(Model model);
std::optional<Model> modelByName(std::string_view name);

enum class Area : std::uint8_t { X, Y, R };

inline constexpr int kIoWords = 13;    // WX0-WX12, WY0-WY12
inline constexpr int kRelayWords = 63; // WR0-WR62

std::optional<Area> areaByCode(char code);
char areaCode(Area area);
int areaWords(Area area);

namespace modebit {
inline constexpr std::uint8_t kRun = 0x01;
inline constexpr std::uint8_t kTest = 0x02;
inline constexpr std::uint8_t kBreak = 0x04;
inline constexpr std::uint8_t kBreakEnabled = 0x08;
inline constexpr std::uint8_t kOutput = 0x10;
inline constexpr std::uint8_t kOneStep = 0x20;
inline constexpr std::uint8_t kMessage = 0x40;
inline constexpr std::uint8_t kRemote = 0x80;
} // namespace modebit

// Indexes are checked by the callers against areaWords()/dtWords(); out-of-range access throws.
class Memory {
public:
    explicit Memory(Model model = Model::C16);

    Model model() const { return model_; }
    int dtWords() const { return static_cast<int>(dt_.size()); }

    std::uint16_t word(Area area, int index) const;
    void setWord(Area area, int index, std::uint16_t value);
    bool contact(Area area, int word, int bit) const;
    void setContact(Area area, int word, int bit, bool on);

    std::uint16_t dt(int index) const { return dt_.at(index); }
    void setDt(int index, std::uint16_t value) { dt_.at(index) = value; }

    // What the switches wired to the inputs say. The X area only follows them at an input
    // refresh; until then a write to X stands.
    std::uint16_t fieldInput(int word) const { return field_.at(word); }
    void setFieldInput(int word, std::uint16_t value) { field_.at(word) = value; }
    void refreshInputs() { x_ = field_; }

    bool run() const { return run_; }
    // Entering PROG turns the outputs off, as the output refresh of a stopped PLC does.
    void setRun(bool run);
    std::uint8_t modeByte() const;

    // What the status reply says of errors: its error flags and the self-diagnostic code.
    std::uint8_t errorFlags() const { return errorFlags_; }
    std::uint16_t diagnosticCode() const { return diagnosticCode_; }
    void setDiagnosis(std::uint8_t flags, std::uint16_t code) {
        errorFlags_ = flags;
        diagnosticCode_ = code;
    }

private:
    std::array<std::uint16_t, kIoWords>& io(Area area);
    const std::array<std::uint16_t, kIoWords>& io(Area area) const;

    Model model_;
    bool run_ = true;
    std::uint8_t errorFlags_ = 0;
    std::uint16_t diagnosticCode_ = 0;
    std::array<std::uint16_t, kIoWords> field_{};
    std::array<std::uint16_t, kIoWords> x_{};
    std::array<std::uint16_t, kIoWords> y_{};
    std::array<std::uint16_t, kRelayWords> r_{};
    std::vector<std::uint16_t> dt_;
};

} // namespace sim
