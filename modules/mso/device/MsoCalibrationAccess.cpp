/*
 * Connects the self-calibration procedure to CVemora_MApp: settings and cursor changes made under
 * the device's settings mutex, analog read-outs, conversions between codes and levels, and the
 * corrections and EEPROM blocks of the device's MsoCalibration. backupSettings keeps the settings
 * block and both cursor levels, and restoreSettings puts them back and recomputes the cursors'
 * real voltages and the sample mode. enterCalibrationSetup and the test setters change settings in
 * between, each ending in setFastestSweep where the sweep matters.
 */
#include "MsoCalibrationAccess.h"

#include "Vemora_MApp.h"

#include "kit/VoltageCursorData.h"

#include <algorithm>
#include <mutex>

namespace {

// Voltage-cursor indices: 0 sets the DC offset, 1 the trigger level.
constexpr int kDCOffsetCursor = 0;
constexpr int kTriggerCursor = 1;
// Values of TriggerSource: 0 the logic pattern, 1 the analog input.
constexpr int kLogicSource = 0;
constexpr int kAnalogSource = 1;
// Trigger-condition value used for a rising edge; kHigh is the pattern value of a channel that
// must be high.
constexpr int kRisingEdge = 3;
constexpr int kHigh = 1;
constexpr int kFastestTimeIndex = 27;
constexpr int kFastestLogicRate = 25;
// The first channel of each pod.
constexpr int kPodChannel[2] = {0, 9};

// A cursor that does not exist reads as 0 V.
double cursorLevel(const CVemora_MApp& m, int cursor) {
    const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(cursor);
    return c ? c->Voltage : 0.0;
}

} // namespace

// The whole settings block is kept (a superset of what the calibration changes) with the levels
// of the two cursors it moves.
void MsoCalibrationAccess::backupSettings() {
    std::lock_guard lock(m.SettingsMutex());
    m_backup = m.Setting();
    m_backupLevels[0] = cursorLevel(m, kDCOffsetCursor);
    m_backupLevels[1] = cursorLevel(m, kTriggerCursor);
}

void MsoCalibrationAccess::restoreSettings() {
    std::lock_guard lock(m.SettingsMutex());
    m.Setting() = m_backup;
    // The cursors are set after the settings block is put back, so the block's copy cannot
    // overwrite them; their real voltages and the sample mode are then recomputed from the
    // restored values.
    m.SetThisDeviceVoltageCursorVoltage(kDCOffsetCursor, m_backupLevels[0], 1, 0);
    m.SetThisDeviceVoltageCursorVoltage(kTriggerCursor, m_backupLevels[1], 1, 0);
    m.UpdateThisDeviceAllVoltageCursorRealVol();
    m.UpdateThisDeviceSampleMode();
}

// Takes no lock itself: each caller here already holds the settings mutex. Single run at the
// fastest time base, with both cursors at 0 V.
void MsoCalibrationAccess::setFastestSweep() {
    MsoDeviceSetting& s = m.Setting();
    s.RunType = 0;
    s.TimePerDivIndex = kFastestTimeIndex;
    // The sample mode follows the new time index before the cursors are moved.
    m.UpdateThisDeviceSampleMode();
    m.SetThisDeviceVoltageCursorVoltage(kDCOffsetCursor, 0.0, 0, 0);
    m.SetThisDeviceVoltageCursorVoltage(kTriggerCursor, 0.0, 0, 0);
}

void MsoCalibrationAccess::enterCalibrationSetup() {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    s.TriggerSource = kAnalogSource;
    s.MemoryNumber = 0;
    s.TriggerBarPos = 1023;
    s.TriggerCount = 1;
    s.DSOTriggerCondition = 0;
    s.VoltPerDivIndex = 0;
    s.InputMode = 0;
    s.InterpolationOn = 0;
    s.OffsetMovesTrigger = 0;
    s.ForcedTrigger = 0;
    // Every logic channel's pattern condition is cleared, so the pattern plays no part until a
    // logic test sets one.
    std::fill(s.pTriggerConditions.begin(), s.pTriggerConditions.end(), std::uint8_t(0));
    s.LASampleRateIndex = kFastestLogicRate;
    // Both pods' thresholds at 1.5 V for the set-up.
    s.Threshold[0] = s.Threshold[1] = 1.5f;
    setFastestSweep();
}

void MsoCalibrationAccess::setVoltIndex(int index) {
    std::lock_guard lock(m.SettingsMutex());
    m.Setting().VoltPerDivIndex = index;
}

void MsoCalibrationAccess::setOffsetLevel(double level) {
    std::lock_guard lock(m.SettingsMutex());
    m.SetThisDeviceVoltageCursorVoltage(kDCOffsetCursor, level, 0, 0);
}

void MsoCalibrationAccess::setTriggerLevel(double level) {
    std::lock_guard lock(m.SettingsMutex());
    m.SetThisDeviceVoltageCursorVoltage(kTriggerCursor, level, 0, 0);
}

void MsoCalibrationAccess::setAnalogTriggerTest() {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    s.DSOTriggerCondition = kRisingEdge;
    s.TriggerSource = kAnalogSource;
    setFastestSweep();
}

void MsoCalibrationAccess::setLogicTriggerTest(int pod) {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    // The analog and external inputs take no part in the pattern.
    s.DSOTriggerCondition = kRisingEdge;
    s.ExtTriggerCondition = kRisingEdge;
    s.TriggerSource = kLogicSource;
    std::fill(s.pTriggerConditions.begin(), s.pTriggerConditions.end(), std::uint8_t(0));
    // Pod 1 uses channel 9; any other value is taken as pod A, channel 0.
    const auto channel = static_cast<std::size_t>(kPodChannel[pod == 1 ? 1 : 0]);
    // A condition vector too short for the channel is left as it is.
    if (channel < s.pTriggerConditions.size())
        s.pTriggerConditions[channel] = kHigh;
    // Both thresholds at 0 V while a pod's trigger is tested.
    s.Threshold[0] = s.Threshold[1] = 0.0f;
    setFastestSweep();
}

// Clears only the pod's own channel; the other conditions set by setLogicTriggerTest stay.
void MsoCalibrationAccess::endLogicTriggerTest(int pod) {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    const auto channel = static_cast<std::size_t>(kPodChannel[pod == 1 ? 1 : 0]);
    if (channel < s.pTriggerConditions.size())
        s.pTriggerConditions[channel] = 0;
}

void MsoCalibrationAccess::setThreshold(int pod, float volts) {
    std::lock_guard lock(m.SettingsMutex());
    m.Setting().Threshold[pod == 1 ? 1 : 0] = volts;
}

// Reads in calibration mode, which fills only the analog codes and writes nothing into the store.
// At most captureSamples values are copied (a negative count reads as 0, and never more than the
// buffer holds); false when the read fails or nothing was copied.
bool MsoCalibrationAccess::readAnalog(std::vector<unsigned>& values) {
    if (!m.Read_RAM_Data(1))
        return false;
    const std::vector<unsigned>& analog = m.Capture().analogData();
    const auto samples = static_cast<std::size_t>(std::max<std::int64_t>(0, m.Capture().captureSamples()));
    values.assign(analog.begin(), analog.begin() + static_cast<std::ptrdiff_t>(std::min(samples, analog.size())));
    return !values.empty();
}

double MsoCalibrationAccess::analogLevel(unsigned code) const {
    return CVemora_MApp::IntToAD_Voltage(code);
}

int MsoCalibrationAccess::offsetCode(double level) const {
    return CVemora_MApp::OSCO_OffsetVoltageToInt(level);
}

double MsoCalibrationAccess::triggerLevelOfCode(int code) const {
    return CVemora_MApp::IntToOSCO_TriggerVoltage(code);
}

float MsoCalibrationAccess::thresholdOfCode(int code) const {
    return static_cast<float>(CVemora_MApp::IntToLA_TriggerVoltage(code));
}

// Read without the settings mutex, unlike setCorrections.
MsoCorrections MsoCalibrationAccess::corrections() const {
    return m.Calibration().corrections();
}

void MsoCalibrationAccess::setCorrections(const MsoCorrections& corrections) {
    std::lock_guard lock(m.SettingsMutex());
    m.Calibration().setCorrections(corrections);
}

// Passes blockState's 1, 0 or -1 through unchanged.
int MsoCalibrationAccess::blockValid(int defaultBlock) {
    return m.Calibration().blockState(defaultBlock);
}

bool MsoCalibrationAccess::readBlock(int defaultBlock) {
    std::lock_guard lock(m.SettingsMutex());
    // Held under the settings mutex because a successful read replaces the corrections in use.
    return m.ReadDeviceADJValueToUSB_EEPROM(defaultBlock) != 0;
}

bool MsoCalibrationAccess::writeBlock(int defaultBlock) {
    return m.WriteDeviceADJValueToUSB_EEPROM(defaultBlock) != 0;
}
