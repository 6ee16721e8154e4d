/*
 * Builds the DDS's register traffic for one output and converts between frequencies or times and
 * the integer words the DDS takes. DdsControlWord and DdsDataWords compose the eight 16-bit words
 * from the settings. DdsProgramWrites wraps them, through AppendDdsWord, in the reset and CTRL
 * writes. It also records in the settings the control word it sent and whether output started, so
 * it must be handed the same settings block on each call.
 */
#include "DdsWords.h"

#include <cmath>

namespace corvanta::fg {

std::uint16_t DdsControlWord(const FgDeviceSetting& s) {
    const bool burst = s.nOutputMode == FgDeviceSetting::Burst;
    std::uint16_t word = 0x507;
    if (s.nWaveform == FgDeviceSetting::Sine)
        word |= 0x200;
    // Example: sine with continuous output, fixed frequency, no SYNCSEL and automatic steps gives
    // 0x507 | 0x200 | 0x80 = 0x787.
    if (!burst)
        word |= 0x80;
    // Semi-automatic steps add no bits when the output is continuous.
    if (s.nIncrementMode == FgDeviceSetting::SemiAutomaticSteps && burst)
        word |= 0x60;
    else if (s.nIncrementMode == FgDeviceSetting::ManualSteps)
        word |= 0x20;
    if (s.nSweepMode == FgDeviceSetting::StaircaseSweep)
        word |= 0x10;
    if (s.bSyncSel == 1)
        word |= 0x08;
    return word;
}

std::array<std::uint16_t, 7> DdsDataWords(const FgDeviceSetting& s) {
    const auto low12 = [](unsigned v) { return static_cast<std::uint16_t>(v & 0xFFF); };
    const auto high12 = [](unsigned v) { return static_cast<std::uint16_t>((v >> 12) & 0xFFF); };
    const bool sweep = s.nSweepMode != FgDeviceSetting::FixedFrequency;
    const unsigned increments = sweep ? static_cast<unsigned>(s.nIncrementCount) : 0;
    const unsigned delta = sweep ? s.ulDeltaWord : 0;
    const auto multiplier = static_cast<std::uint16_t>((s.usClockMultiplier & 3) << 11);
    const bool clocks = s.bTimeInClocks != 0;
    // A 24-bit word splits into its low and high 12 bits: start word 0x123456 gives 0xC456 and
    // 0xD123.
    return {
        static_cast<std::uint16_t>(DdsStartLow | low12(s.ulStartWord)),
        static_cast<std::uint16_t>(DdsStartHigh | high12(s.ulStartWord)),
        static_cast<std::uint16_t>(DdsIncrements | low12(increments)),
        static_cast<std::uint16_t>(DdsDeltaLow | low12(delta)),
        static_cast<std::uint16_t>(DdsDeltaHigh | high12(delta)),
        static_cast<std::uint16_t>((clocks ? DdsIntervalClocks : DdsIntervalPeriods) | multiplier |
                                   ((clocks ? s.usIntervalClocks : s.usIntervalPeriods) & MaxIntervalCount)),
        static_cast<std::uint16_t>((clocks ? DdsBurstClocks : DdsBurstPeriods) |
                                   ((clocks ? s.usBurstClocks : s.usBurstPeriods) & MaxIntervalCount)),
    };
}

void AppendDdsWord(std::vector<RegisterWrite>& writes, std::uint16_t word) {
    writes.push_back({RegDdsWordHigh, static_cast<std::uint8_t>(word >> 8)});
    writes.push_back({RegDdsWordLow, static_cast<std::uint8_t>(word & 0xFF)});
    writes.push_back({RegDdsStrobe, 2});
    writes.push_back({RegDdsControl, 1, 1});
}

std::vector<RegisterWrite> DdsProgramWrites(FgDeviceSetting& s) {
    std::vector<RegisterWrite> writes{{RegDdsControl, 8}, {RegDdsControl, 0}};
    const std::uint16_t control = DdsControlWord(s);
    // The cached control word is compared first, so a second call with unchanged settings sends
    // only the reset, the data words and the CTRL writes.
    if (control != s.usDDSControlWord) {
        AppendDdsWord(writes, control);
        s.usDDSControlWord = control;
    }
    for (std::uint16_t word : DdsDataWords(s))
        AppendDdsWord(writes, word);
    if (s.nIncrementMode == FgDeviceSetting::AutomaticSteps) {
        writes.push_back({RegDdsControl, 4});
        s.bOutputStarted = 1;
    } else {
        s.bOutputStarted = 0;
    }
    writes.push_back({RegDdsControl, 0});
    return writes;
}

int Get_DDS_TINT_BURST_Time_Base(int multiplierIndex) {
    switch (multiplierIndex) {
    case 1:
        return 5;
    case 2:
        return 100;
    case 3:
        return 500;
    default:
        return 1;
    }
}

double WordToFrequency(std::uint64_t word) {
    return static_cast<double>(word) * HzPerStep;
}

std::optional<unsigned> FrequencyToWord(double hz) {
    if (!std::isfinite(hz) || hz < 0.0)
        return std::nullopt;
    // Example: 1000 Hz gives trunc(335.544...) = 335, which WordToFrequency reads back as about
    // 998.38 Hz.
    const double word = std::trunc(hz * StepsPerHz);
    if (word > MaxFrequencyWord)
        return std::nullopt;
    return static_cast<unsigned>(word);
}

double ClockCountSeconds(int count, int multiplierIndex) {
    // Example: 100 counts at multiplier index 1 are 100 x 5 x 2e-8 = 1e-5 s.
    return count * Get_DDS_TINT_BURST_Time_Base(multiplierIndex) * MclkSeconds;
}

std::optional<int> ClockCountOfSeconds(double seconds, int multiplierIndex, int maxCount) {
    if (!std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    // The shown time is a decimal text of the count's time: read back it may lie a rounding error
    // below the count it came from.
    const double count = std::trunc(seconds / (Get_DDS_TINT_BURST_Time_Base(multiplierIndex) * MclkSeconds) + 1e-9);
    if (count > maxCount)
        return std::nullopt;
    return static_cast<int>(count);
}

} // namespace corvanta::fg
