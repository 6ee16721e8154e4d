#pragma once
#include <cstdint>

// The sampling index of the logic inputs (the mixed-signal instrument's logic part, the logic
// analyzer, the generator's counter stream): 0 the external clock, 1 to 7 the low-speed FIFO rates
// from 1 Hz, 8 to 25 the normal rates up to 100 MHz, 26 the double rate 200 MHz, 27 400 MHz (which
// no page offers). Every index outside 0..27 gives the tables' fallback, never a read out of range.
namespace corvanta::logicrates {

inline constexpr int IndexCount = 28;
// The highest index a page offers.
inline constexpr int LastOfferedIndex = 26;
// The index a new device starts with (100 MHz).
inline constexpr int DefaultIndex = 25;

// The sample mode of an index (LASampleMode).
enum SampleMode : int {
    LA_MODE_NORMAL = 0,    // 8-25 and 27
    LA_MODE_EXT_CLOCK = 1, // 0
    LA_MODE_LOW_SPEED = 2, // 1-7: the FIFO stream in the automatic run type
    LA_MODE_DOUBLE = 3,    // 26
};

// Rate in Hz; index 0 gives 1e9 / the external clock's period in ns (the fallback rate without one).
double SampleRateOfIndex(int index, std::int64_t extClockPeriodNs);
// Sample period in whole ns; index 0 gives the external clock's period (the fallback without one).
std::int64_t TimeBaseOfIndex(int index, std::int64_t extClockPeriodNs);
int SampleModeOfIndex(int index);
// The sample clock code of register 52 (NumberToFrequency_SetData): bit 7 and the decade of the base
// rate in bits 4-6 and its divider in bits 0-1 for the internal clock, 0x88 for 1 Hz, 0x80 for
// 25-27; the external clock 0x08, 0x09 when it samples on the rising edge (clockEdge 3). 0x90 for
// an index outside the table.
std::uint8_t ClockCodeOfIndex(int index, int clockEdge);

} // namespace corvanta::logicrates
