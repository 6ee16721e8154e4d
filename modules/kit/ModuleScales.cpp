/*
 * Shared scale tables and conversions for the sampled device modules. Each lookup checks its index
 * against its table size and returns a fixed fallback otherwise. Only DIV_TimeToDisplay_DIV
 * touches program state, by posting through ModuleHost.
 */
#include "ModuleScales.h"

#include "ModuleHost.h"
#include "messages/Messages.h"

#include <cmath>

namespace {

constexpr double kVoltsPerDiv[11] = {5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002};
constexpr double kProbeFactor[4] = {1.0, 10.0, 100.0, 1000.0};

constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kSec = 1000000000;
// Entries step 5-2.5-1 per decade, from 5 s at index 0 to 5 ns at index 27.
constexpr std::int64_t kTimePerDivNs[28] = {
    5 * kSec, 5 * kSec / 2, kSec,   500 * kMs, 250 * kMs, 100 * kMs, 50 * kMs, 25 * kMs, 10 * kMs, 5 * kMs,
    2500000,  1000000,      500000, 250000,    100000,    50000,     25000,    10000,    5000,     2500,
    1000,     500,          250,    100,       50,        25,        10,       5,
};

} // namespace

double GetPerDIV_Voltage_Form_Index(int index) {
    return index >= 0 && index < 11 ? kVoltsPerDiv[index] : 0.0;
}

double GetProbeFactor(int probeIndex) {
    return probeIndex >= 0 && probeIndex < 4 ? kProbeFactor[probeIndex] : 1.0;
}

double GetPerDIV_RealVoltage(int index, int probeIndex) {
    return GetPerDIV_Voltage_Form_Index(index) * GetProbeFactor(probeIndex);
}

double ADRealVoltageToRealVoltage(int index, int probeIndex, double value) {
    return value * GetPerDIV_RealVoltage(index, probeIndex) * 10.0;
}

std::int64_t GetTimePerDivNs(int index) {
    return index >= 0 && index < 28 ? kTimePerDivNs[index] : 1;
}

void DIV_TimeToDisplay_DIV(int index) {
    const auto ns = static_cast<std::uint64_t>(GetTimePerDivNs(index));
    // The 64-bit nanosecond count is split across the two message words; 5 s is 5,000,000,000 ns
    // and does not fit in 32 bits.
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_SET_TIME_PER_DIV, corvanta::highWord64(ns),
                                           corvanta::lowWord64(ns));
}

std::int64_t Convert_Memory_Number_To_Size(int memoryNumber) {
    // Each step doubles the depth. For example, n = 3 gives 4096 << 2 = 16384.
    if (memoryNumber >= 1 && memoryNumber <= 10)
        return std::int64_t{4096} << (memoryNumber - 1);
    return 2048;
}

std::int64_t CalTriggerBarPosFromPercent(std::int64_t length, float percent) {
    // A negative or NaN percentage fails the "> 0" test and gives 0.
    if (percent == 0.0f || !(percent > 0.0f))
        return 0;
    if (percent > 100.0f)
        percent = 100.0f;
    // For example, length 4096 at 50 % gives trunc(4096 × 0.5) − 1 = 2047. Only a result below one
    // sample is raised to 0.
    const auto position = static_cast<std::int64_t>(std::trunc(static_cast<double>(length) * (percent * 0.01))) - 1;
    return position < 0 ? 0 : position;
}

void Int_to_TwoByte(int value, std::uint8_t& high, std::uint8_t& low) {
    const bool negative = value < 0;
    long magnitude = negative ? -static_cast<long>(value) : value;
    if (magnitude > 32767)
        magnitude = 32767;
    // For example, −300 has magnitude 0x12C, giving high 0x81 and low 0x2C.
    high = static_cast<std::uint8_t>(((magnitude >> 8) & 0x7F) | (negative ? 0x80 : 0));
    low = static_cast<std::uint8_t>(magnitude & 0xFF);
}

int TwoByte_toInt(std::uint8_t high, std::uint8_t low) {
    // The sign bit is masked off before the magnitude is rebuilt, so 0x81, 0x2C gives back −300.
    const int magnitude = ((high & 0x7F) << 8) | low;
    return (high & 0x80) ? -magnitude : magnitude;
}

int Convert_Trigger_Status_To_Hi_Low(int condition) {
    if (condition == 1)
        return 1;
    if (condition == 2)
        return 0;
    return 3;
}
