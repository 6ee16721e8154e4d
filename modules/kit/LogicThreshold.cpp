/*
 * Converts threshold voltages to the converter's 0..255 codes and back, and maps presets to
 * voltages and voltages to presets. PresetOf looks only at the first preset of each distinct
 * voltage.
 */
#include "LogicThreshold.h"

#include <cmath>
#include <initializer_list>

namespace corvanta::logicthreshold {

namespace {
constexpr float kPresetVolts[UserDefinePreset] = {5.0f, 3.3f, 5.0f, 3.3f, 2.5f, 1.8f, 1.2f, 5.0f, 3.3f};
} // namespace

int VoltageToCode(float volts) {
    // For example, 3.3 V gives 3.3 × 5120 / 99 ≈ 170.67, which truncates to code 170. A negative
    // volts value or NaN gives 0.
    const double code = std::trunc(static_cast<double>(volts) * 5120.0 / 99.0);
    if (!(code > 0.0))
        return 0;
    return code >= 255.0 ? 255 : static_cast<int>(code);
}

double CodeToVoltage(int code) {
    return static_cast<double>(code) * 4.95 / 256.0;
}

double PresetVoltage(int preset, double userVoltage) {
    return preset >= 0 && preset < UserDefinePreset ? kPresetVolts[preset] : userVoltage;
}

int PresetOf(float volts) {
    for (int preset : {0, 1, 4, 5, 6})
        if (volts == kPresetVolts[preset])
            return preset;
    return UserDefinePreset;
}

} // namespace corvanta::logicthreshold
