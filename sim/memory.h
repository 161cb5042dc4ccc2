#pragma once

// The PLC's memory: the contact areas X, Y, R and L as 16-bit words, the timer and counter
// contacts with their set and elapsed values, the data registers DT, the link registers LD, the
// file registers FL, the special relays and registers the system keeps, the field inputs that
// the X area is an image of, and the operation mode.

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
    int flWords;        // file registers FL0 on; 0 for a model without them
    int timerCounters;  // T/C numbers 0 to timerCounters - 1
    int counterStart;   // the first counter number: below it the numbers are timers
    int specialDtStart; // DT9000 or DT90000: the special data registers
};

// The codes and capacities (k steps, as two decimal digits) of the public protocol manuals;
// the areas' sizes: sources and doubts in sim/README.md, "Areas by model".
inline constexpr std::array<ModelInfo, 5> kModels{{
    {Model::C10, "C10", 0x40, 0x03, 1660, 0, 144, 100, 9000},
    {Model::C14, "C14", 0x40, 0x03, 1660, 0, 144, 100, 9000},
    {Model::C16, "C16", 0x40, 0x03, 1660, 0, 144, 100, 9000},
    {Model::C32, "C32", 0x41, 0x05, 6144, 32765, 144, 100, 9000},
    {Model::T32, "T32", 0x42, 0x10, 16384, 32765, 1024, 1008, 90000},
}};

const ModelInfo& modelInfo(Model model);
std::optional<Model> modelByName(std::string_view name);

// The areas addressed as words of 16 contacts.
enum class Area : std::uint8_t { X, Y, R, L };

inline constexpr int kIoWords = 13;           // WX0-WX12, WY0-WY12
inline constexpr int kRelayWords = 63;        // WR0-WR62
inline constexpr int kSpecialRelayWord = 900; // R9000: WR900 on
inline constexpr int kSpecialRelayWords = 4;  // R9000-R903F
inline constexpr int kLinkWords = 64;         // WL0-WL63
inline constexpr int kLinkRegisters = 128;    // LD0-LD127
inline constexpr int kSpecialDtWords = 112;   // DT9000-DT9111 (DT90000-DT90111 on a T32)

std::optional<Area> areaByCode(char code);
char areaCode(Area area);
// Whether every word from `first` to `last` of the area exists.
bool wordsExist(Area area, int first, int last);

// The data areas addressed by register number.
enum class DataArea : std::uint8_t { DT, LD, FL };
std::optional<DataArea> dataAreaByCode(char code);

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

// Indexes are checked by the callers against the *Exist functions; out-of-range access throws.
class Memory {
public:
    explicit Memory(Model model = Model::C16);

    Model model() const { return model_; }
    int dtWords() const { return static_cast<int>(dt_.size()); }
    int specialDtStart() const { return specialDtStart_; }

    std::uint16_t word(Area area, int index) const;
    void setWord(Area area, int index, std::uint16_t value);
    bool contact(Area area, int word, int bit) const;
    void setContact(Area area, int word, int bit, bool on);

    // DT (with its special registers), LD and FL, by register number.
    bool registersExist(DataArea area, int first, int last) const;
    std::uint16_t reg(DataArea area, int index) const;
    void setReg(DataArea area, int index, std::uint16_t value);
    bool isSpecialDt(int index) const { return index >= specialDtStart_; }

    std::uint16_t dt(int index) const { return reg(DataArea::DT, index); }
    void setDt(int index, std::uint16_t value) { setReg(DataArea::DT, index, value); }

    // Timers and counters share one run of numbers; the counters start at counterStart().
    int timerCounters() const { return static_cast<int>(sv_.size()); }
    int counterStart() const { return counterStart_; }
    // The counter start is a system register; the demo program moves it on a T32.
    void setCounterStart(int start) { counterStart_ = start; }
    bool isTimer(int n) const { return n >= 0 && n < counterStart_; }
    bool isCounter(int n) const { return n >= counterStart_ && n < timerCounters(); }
    bool timerCounterContact(int n) const { return tc_.at(n) != 0; }
    void setTimerCounterContact(int n, bool on) { tc_.at(n) = on ? 1 : 0; }
    std::uint16_t setValue(int n) const { return sv_.at(n); }
    void setSetValue(int n, std::uint16_t value) { sv_.at(n) = value; }
    std::uint16_t elapsedValue(int n) const { return ev_.at(n); }
    void setElapsedValue(int n, std::uint16_t value) { ev_.at(n) = value; }

    // What the switches wired to the inputs say. The X area only follows them at an input
    // refresh; until then a write to X stands.
    std::uint16_t fieldInput(int word) const { return field_.at(word); }
    void setFieldInput(int word, std::uint16_t value) { field_.at(word) = value; }
    void refreshInputs() { x_ = field_; }

    bool run() const { return run_; }
    // Entering PROG turns the outputs off, as the output refresh of a stopped PLC does.
    void setRun(bool run);
    // How many times the PLC has entered RUN from PROG: the system sees a new first scan.
    int runStarts() const { return runStarts_; }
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
    const std::uint16_t& wordRef(Area area, int index) const;
    const std::uint16_t& regRef(DataArea area, int index) const;

    Model model_;
    bool run_ = true;
    int runStarts_ = 0;
    int counterStart_;
    int specialDtStart_;
    std::uint8_t errorFlags_ = 0;
    std::uint16_t diagnosticCode_ = 0;
    std::array<std::uint16_t, kIoWords> field_{};
    std::array<std::uint16_t, kIoWords> x_{};
    std::array<std::uint16_t, kIoWords> y_{};
    std::array<std::uint16_t, kRelayWords> r_{};
    std::array<std::uint16_t, kSpecialRelayWords> specialR_{};
    std::array<std::uint16_t, kLinkWords> l_{};
    std::vector<std::uint16_t> dt_;
    std::array<std::uint16_t, kSpecialDtWords> specialDt_{};
    std::array<std::uint16_t, kLinkRegisters> ld_{};
    std::vector<std::uint16_t> fl_;
    std::vector<std::uint8_t> tc_;
    std::vector<std::uint16_t> sv_;
    std::vector<std::uint16_t> ev_;
};

} // namespace sim
