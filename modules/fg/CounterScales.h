#pragma once
#include "FgDeviceSetting.h"

#include <array>
#include <cstdint>
#include <string>

// The arithmetic of the generator's two 24-bit counters: the gate and clock codes, the counter
// mode register, the rate and period a count of FC0 or FC1 is read with, the texts the page shows
// for a reading, and the FC0 stream record. Pure functions of the settings block: no rate is ever
// zero, so no reading divides by zero.
namespace corvanta::fg {

inline constexpr int FrequencyGateCount = 9; // nFC0GateIndex 0..8: 10 s .. 10 ms
inline constexpr int PeriodClockCount = 7;   // nFC0ClockIndex 0..6: 100 MHz .. 1 MHz
inline constexpr int AutoRangeCount = 4;     // nFC0AutoRange 0..3
inline constexpr int StreamRecordBytes = 5;

// FC0 counts a frequency: always on the high-frequency input, and for the quantity 0 on the
// low-frequency one (period and pulse widths need the low-frequency input).
bool CheckFC_IS_FrequenceCounter_Mode(const FgDeviceSetting& s);

// The code of a gate (frequency mode, index 0..8) or a clock (period mode, 0..6) for register 52
// or 53: bits 7-3 count decades of 10 ns, bits 2-0 pick x1, x2 or x4. An index outside its table
// gives 0x10.
std::uint8_t GateCode(bool frequencyMode, int index);
// FC0's code of register 52: by nFC0GateIndex in frequency mode, else by nFC0ClockIndex.
std::uint8_t NumberTo_FC0_Frequency_SetData(const FgDeviceSetting& s);

// The FC1 gate a start frequency word asks for: below 35 the 2 s gate (1), below 350 the 1 s gate
// (2), otherwise 200 ms (4).
int FC1GateFromStartWord(unsigned startWord);

// The counter-mode value of register 64: bit 0 the counters held in reset, bit 1 the low-frequency
// input, bits 3-2 the quantity (low-frequency input only), bit 4 FC0's automatic range, bits 6-5
// nCounterModeBits56, bit 7 FC1's automatic range.
std::uint8_t CounterModeValue(const FgDeviceSetting& s, bool holdInReset);

// FC0's record rate R in Hz (GetThisDeviceSampleRate) and period T = 10^9 / R in ns
// (GetThisDeviceTimeBase). Manual frequency mode by the gate: 0.1 .. 100 Hz; manual period mode by
// the clock: 100 MHz .. 1 MHz; automatic mode by the range FC0 reported: 0.1, 1, 5, 10 Hz or
// 100, 50, 10, 1 MHz. A selector outside its table gives 1 Hz (frequency) or 100 MHz (period).
double FC0RecordRate(const FgDeviceSetting& s);
std::int64_t FC0RecordPeriodNs(const FgDeviceSetting& s);
// The most readings a second FC0 may finish in frequency mode: its manual gate's rate, or in the
// automatic range the rate of the range's shortest gate (the counter picks its gate itself and
// starts each run on the shortest). 0 in the period and width modes.
double FC0FastestGateRate(const FgDeviceSetting& s);
// FC1's rate (GetFC1SampleRate): the manual frequency rate of nFC1GateIndex.
double FC1Rate(const FgDeviceSetting& s);

// What the page shows for the last readings: overflowText when the overflow flag is set; FC0 in
// frequency mode the count (x1000 on the high-frequency input) x R as a frequency, in period and
// width modes count / R as a time; FC1 the count x FC1's rate as a frequency.
std::string FC0ResultText(const FgDeviceSetting& s, const std::string& overflowText);
std::string FC1ResultText(const FgDeviceSetting& s, const std::string& overflowText);

// The stream record of an FC0 reading: bits 7-0, 15-8, 23-16, then two zero bytes.
std::array<std::uint8_t, StreamRecordBytes> StreamRecord(std::int64_t count);

} // namespace corvanta::fg
