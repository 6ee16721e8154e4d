#pragma once
#include <cstdint>

// Scales and conversions that every sampled device module shares: volts per division and probe
// factors, time per division, memory depths, trigger position from a percentage, the two-byte
// integer form of the calibration blocks, and the trigger level codes of the pattern registers.
// Every index outside its table gives the table's stated fallback, never a read out of range.

// Volts per division at probe x1 for index 0..10: 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01,
// 0.005, 0.002 V; any other index 0.
double GetPerDIV_Voltage_Form_Index(int index);

// 1, 10, 100, 1000 for probe index 0..3; 1 for any other.
double GetProbeFactor(int probeIndex);

// Volts per division with the probe factor.
double GetPerDIV_RealVoltage(int index, int probeIndex);

// AD-relative value (1.0 = ten divisions) to volts: value x volts per division x probe x 10.
double ADRealVoltageToRealVoltage(int index, int probeIndex, double value);

// Time per division in whole nanoseconds for index 0 (5 s) .. 27 (5 ns) in 1-2.5-5 steps
// (5 s, 2.5 s, 1 s, 500 ms, ...); any other index 1 ns.
std::int64_t GetTimePerDivNs(int index);

// Posts WMU_SET_TIME_PER_DIV to the main window with the time per division of index in ns:
// wParam the high, lParam the low 32 bits.
void DIV_TimeToDisplay_DIV(int index);

// Capture length in samples per channel: 4096 x 2^(n-1) for n = 1..10 (2,097,152 for 10), else 2048.
std::int64_t Convert_Memory_Number_To_Size(int memoryNumber);

// Pre-trigger samples for a percentage of a capture of `length` samples: 0 for 0 %; above 100
// counts as 100; else trunc(length x (percent x 0.01)) - 1. A percentage that is negative or not a
// number gives 0 (a position before the first sample cannot be programmed).
std::int64_t CalTriggerBarPosFromPercent(std::int64_t length, float percent);

// The two-byte integer form: high byte = sign (bit 7, 1 negative) and bits 8-14 of the magnitude,
// low byte = bits 0-7. Values beyond -32767..32767 are limited to that range.
void Int_to_TwoByte(int value, std::uint8_t& high, std::uint8_t& low);
int TwoByte_toInt(std::uint8_t high, std::uint8_t low);

// The two-bit level code of a trigger condition for the pattern registers: 1 for condition 1
// (high), 0 for 2 (low), 3 for any other (edges and "any").
int Convert_Trigger_Status_To_Hi_Low(int condition);
