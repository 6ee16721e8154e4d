#pragma once

// The threshold of the logic-analyzer family's inputs ("LA POD A"): one converter code for all
// channels, set by a logic family's preset or the user's own voltage.
namespace corvanta::logicthreshold {

// The presets, in list order (CLogicItemWriter::ThresholdPresets names them); preset 9 is the user's
// own voltage.
inline constexpr int UserDefinePreset = 9;
// The user's voltage may lie from 1.2 V to 5.0 V.
inline constexpr double LowestVolts = 1.2;
inline constexpr double HighestVolts = 5.0;

// The converter's code of a voltage: trunc(V x 5120 / 99), limited to 0..255.
int VoltageToCode(float volts);
// The voltage of a code: code x 4.95 / 256.
double CodeToVoltage(int code);
// The preset's voltage: 0 "TTL(5V)" 5.0, 1 "LVTTL(3.3V)" 3.3, 2 "CMOS(5V)" 5.0, 3 "LVCMOS(3.3V)" 3.3,
// 4 "LVCMOS(2.5V)" 2.5, 5 "LVCMOS(1.8V)" 1.8, 6 "LVCMOS(1.2V)" 1.2, 7 "PCI(5V)" 5.0, 8 "PCI(3.3V)" 3.3;
// 9 and any other preset the user's voltage.
double PresetVoltage(int preset, double userVoltage);
// The preset shown for a voltage, compared in single precision: 5.0 -> 0, 3.3 -> 1, 2.5 -> 4,
// 1.8 -> 5, 1.2 -> 6, any other -> 9 (so presets 2, 3, 7 and 8 read back as 0 or 1).
int PresetOf(float volts);

} // namespace corvanta::logicthreshold
