/*
 * Turns the generator's counter settings into register codes and into the rate, period and display
 * text of a reading. Fixed tables map each gate, clock or automatic range index to a rate in Hz
 * and a period in ns, where period = 10^9 / rate. fc0Scale picks the row from the mode and
 * selector, with a nonzero fallback when the index is out of range. FC0RecordRate,
 * FC0RecordPeriodNs and FC0ResultText all read through it, so all three agree on one selector.
 */
#include "CounterScales.h"

#include "text/FrequencyText.h"

namespace corvanta::fg {

namespace {

// Indexed in step with kGateRates and kGatePeriods, as kClockCodes is with the clock tables.
constexpr std::uint8_t kGateCodes[FrequencyGateCount] = {0x48, 0x41, 0x40, 0x3A, 0x39, 0x38, 0x32, 0x31, 0x30};
constexpr std::uint8_t kClockCodes[PeriodClockCount] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10};
constexpr double kGateRates[FrequencyGateCount] = {0.1, 0.5, 1, 2.5, 5, 10, 25, 50, 100};
// Each period is 10^9 / rate in ns: gate 0 at 0.1 Hz gives 10000000000 ns (10 s), which needs a
// 64-bit literal.
constexpr std::int64_t kGatePeriods[FrequencyGateCount] = {10000000000LL, 2000000000, 1000000000, 400000000, 200000000,
                                                           100000000,     40000000,   20000000,   10000000};
constexpr double kClockRates[PeriodClockCount] = {1e8, 5e7, 2.5e7, 1e7, 5e6, 2.5e6, 1e6};
constexpr std::int64_t kClockPeriods[PeriodClockCount] = {10, 20, 40, 100, 200, 400, 1000};
constexpr double kAutoGateRates[AutoRangeCount] = {0.1, 1, 5, 10};
constexpr std::int64_t kAutoGatePeriods[AutoRangeCount] = {10000000000LL, 1000000000, 200000000, 100000000};
constexpr double kAutoClockRates[AutoRangeCount] = {1e8, 5e7, 1e7, 1e6};
constexpr std::int64_t kAutoClockPeriods[AutoRangeCount] = {10, 20, 100, 1000};

bool inTable(int index, int size) {
    return index >= 0 && index < size;
}

// The rate and period of FC0's selector, or of a frequency-mode gate index.
struct Scale {
    double rate;
    std::int64_t periodNs;
};

// Automatic mode reads nFC0AutoRange, manual mode the gate or clock index. An index outside its
// table falls back to 1 Hz and 1 s in frequency mode, or to 100 MHz and 10 ns otherwise, so no
// reading divides by zero.
Scale fc0Scale(const FgDeviceSetting& s) {
    const bool frequency = CheckFC_IS_FrequenceCounter_Mode(s);
    if (s.bFC0AutoMode) {
        const int r = s.nFC0AutoRange;
        if (frequency)
            return inTable(r, AutoRangeCount) ? Scale{kAutoGateRates[r], kAutoGatePeriods[r]} : Scale{1.0, 1000000000};
        return inTable(r, AutoRangeCount) ? Scale{kAutoClockRates[r], kAutoClockPeriods[r]} : Scale{1e8, 10};
    }
    if (frequency) {
        const int g = s.nFC0GateIndex;
        return inTable(g, FrequencyGateCount) ? Scale{kGateRates[g], kGatePeriods[g]} : Scale{1.0, 1000000000};
    }
    const int c = s.nFC0ClockIndex;
    return inTable(c, PeriodClockCount) ? Scale{kClockRates[c], kClockPeriods[c]} : Scale{1e8, 10};
}

} // namespace

bool CheckFC_IS_FrequenceCounter_Mode(const FgDeviceSetting& s) {
    return !(s.bFC0LowFreqInput && s.nFC0Quantity != FgDeviceSetting::Frequency);
}

std::uint8_t GateCode(bool frequencyMode, int index) {
    if (frequencyMode)
        return inTable(index, FrequencyGateCount) ? kGateCodes[index] : 0x10;
    return inTable(index, PeriodClockCount) ? kClockCodes[index] : 0x10;
}

std::uint8_t NumberTo_FC0_Frequency_SetData(const FgDeviceSetting& s) {
    const bool frequency = CheckFC_IS_FrequenceCounter_Mode(s);
    return GateCode(frequency, frequency ? s.nFC0GateIndex : s.nFC0ClockIndex);
}

int FC1GateFromStartWord(unsigned startWord) {
    if (startWord < 35)
        return 1;
    if (startWord < 350)
        return 2;
    return 4;
}

std::uint8_t CounterModeValue(const FgDeviceSetting& s, bool holdInReset) {
    // Example: held in reset, low-frequency input, quantity 2, FC0 automatic gives 0x01 | 0x02 |
    // 0x08 | 0x10 = 0x1B.
    std::uint8_t v = holdInReset ? 0x01 : 0x00;
    if (s.bFC0LowFreqInput == 1) {
        v |= 0x02;
        v |= static_cast<std::uint8_t>((s.nFC0Quantity & 3) << 2);
    }
    if (s.bFC0AutoMode == 1)
        v |= 0x10;
    v |= static_cast<std::uint8_t>((s.nCounterModeBits56 & 3) << 5);
    if (s.bFC1AutoMode)
        v |= 0x80;
    return v;
}

double FC0RecordRate(const FgDeviceSetting& s) {
    return fc0Scale(s).rate;
}

std::int64_t FC0RecordPeriodNs(const FgDeviceSetting& s) {
    return fc0Scale(s).periodNs;
}

double FC0FastestGateRate(const FgDeviceSetting& s) {
    if (!CheckFC_IS_FrequenceCounter_Mode(s))
        return 0.0;
    // In automatic mode the answer is the last automatic gate rate, 10 Hz, whatever range FC0
    // reported.
    return s.bFC0AutoMode ? kAutoGateRates[AutoRangeCount - 1] : fc0Scale(s).rate;
}

double FC1Rate(const FgDeviceSetting& s) {
    const int g = s.nFC1GateIndex;
    return inTable(g, FrequencyGateCount) ? kGateRates[g] : 1.0;
}

std::string FC0ResultText(const FgDeviceSetting& s, const std::string& overflowText) {
    if (s.bFC0Overflow == 1)
        return overflowText;
    double v = static_cast<double>(s.llFC0Count);
    // Example: count 1234 on the high-frequency input with gate index 2 (1 Hz) reads 1234000 Hz.
    // Count 500 in period mode at 100 MHz reads 500 / 1e8 = 5e-6 s.
    if (!s.bFC0LowFreqInput)
        v *= 1000.0;
    const double rate = FC0RecordRate(s);
    if (CheckFC_IS_FrequenceCounter_Mode(s))
        return FormatFrequencyText(v * rate);
    return FormatPeriodText(v / rate);
}

std::string FC1ResultText(const FgDeviceSetting& s, const std::string& overflowText) {
    if (s.bFC1Overflow == 1)
        return overflowText;
    return FormatFrequencyText(static_cast<double>(s.llFC1Count) * FC1Rate(s));
}

std::array<std::uint8_t, StreamRecordBytes> StreamRecord(std::int64_t count) {
    // Only bits 23-0 are kept: 0x123456 gives 56 34 12 00 00.
    return {static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>((count >> 8) & 0xFF),
            static_cast<std::uint8_t>((count >> 16) & 0xFF), 0, 0};
}

} // namespace corvanta::fg
