#pragma once
#include "FgDeviceSetting.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The arithmetic of the generator's DDS: the 16-bit words that describe one output (control word,
// start frequency, increments, delta frequency, increment interval, burst length), the frequency
// and clock units, and the counter gate FC1 takes for a start frequency. Pure functions of the
// settings block; the register writes are FgProgramming's.
namespace corvanta::fg {

// One frequency step of a word: frequency = word x HzPerStep (MCLK 50 MHz over 2^24 steps). A typed
// frequency becomes trunc(Hz x StepsPerHz).
inline constexpr double HzPerStep = 2.980233;
inline constexpr double StepsPerHz = 0.3355442342930905;
// The widest frequency word (24 bits), increment count (12 bits), interval and burst count (11 bits).
inline constexpr unsigned MaxFrequencyWord = 0xFFFFFF;
inline constexpr int MaxIncrementCount = 0xFFF;
inline constexpr int MaxIntervalCount = 0x7FF;
// One MCLK period in seconds.
inline constexpr double MclkSeconds = 2e-8;

// The word select of bits 15-12.
enum DdsWordSelect : std::uint16_t {
    DdsControl = 0x0000,
    DdsIncrements = 0x1000,
    DdsDeltaLow = 0x2000,
    DdsDeltaHigh = 0x3000,
    DdsIntervalPeriods = 0x4000,
    DdsIntervalClocks = 0x6000,
    DdsBurstPeriods = 0x8000,
    DdsBurstClocks = 0xA000,
    DdsStartLow = 0xC000,
    DdsStartHigh = 0xD000,
};

// The control word: 0x507, plus 0x200 for sine, 0x80 for continuous output, 0x10 for the staircase
// sweep, 0x08 with SYNCSEL, and 0x60 (semi-automatic steps with burst output) or 0x20 (manual steps).
// Triangle and square give the same word.
std::uint16_t DdsControlWord(const FgDeviceSetting& s);

// The seven words written after the control word, in order: start low and high, increments, delta
// low and high (0x1000, 0x2000, 0x3000 for the fixed frequency whatever is stored), interval,
// burst. Every stored value is cut to its field.
std::array<std::uint16_t, 7> DdsDataWords(const FgDeviceSetting& s);

// One write of the DDS's register port, and the pause after it.
struct RegisterWrite {
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    int sleepMs = 0;

    bool operator==(const RegisterWrite&) const = default;
};

// The DDS registers: 96 control (bit 0 write the word in 98/99, bit 2 the CTRL pin, bit 3 reset), 97
// set to 2 before each word, 98 and 99 the word's high and low byte.
inline constexpr std::uint8_t RegDdsControl = 96;
inline constexpr std::uint8_t RegDdsStrobe = 97;
inline constexpr std::uint8_t RegDdsWordHigh = 98;
inline constexpr std::uint8_t RegDdsWordLow = 99;

// One word through the port: 98 = high byte, 99 = low byte, 97 = 2, 96 = 1, then 1 ms. Register 96
// is not set back to 0 between words.
void AppendDdsWord(std::vector<RegisterWrite>& writes, std::uint16_t word);

// Set_Device_DDS's writes, in order: the DDS reset (96 = 8, 96 = 0); the control word when it
// differs from s.usDDSControlWord (which then takes it); the six data words; in automatic step mode
// the CTRL pin raised (96 = 4), which starts the output; 96 = 0. bOutputStarted becomes 1 in
// automatic step mode, else 0 (the output waits for the page's CTRL button).
std::vector<RegisterWrite> DdsProgramWrites(FgDeviceSetting& s);

// The MCLK multiplier factor of an index: 1, 5, 100, 500 for 0..3; 1 for any other.
int Get_DDS_TINT_BURST_Time_Base(int multiplierIndex);

// The frequency of a word, in Hz.
double WordToFrequency(std::uint64_t word);
// trunc(hz x StepsPerHz); empty for a negative or not finite frequency or one whose word would not
// fit 24 bits.
std::optional<unsigned> FrequencyToWord(double hz);

// The time of a count of multiplied MCLK periods, in seconds, and back (trunc of the count; a
// time a hair below a whole count through the decimal text still gives that count). The count is
// empty for a negative or not finite time and for one above maxCount.
double ClockCountSeconds(int count, int multiplierIndex);
std::optional<int> ClockCountOfSeconds(double seconds, int multiplierIndex, int maxCount);

} // namespace corvanta::fg
