/*
 * Serves the self-calibration's device interface on the oscilloscope. Each call becomes settings
 * fields, cursor levels, a raw read-out, a static scale conversion of CDSO5300App, or a call on
 * the app's DsoCalibration. backupSettings copies the whole settings block and the four cursor
 * levels; restoreSettings writes them back, so the set-up calls in between may change any field.
 * Settings writes happen under the settings mutex, while the level setters call only the cursor
 * setter.
 */
#include "DsoCalibrationAccess.h"

#include "DSO5300App.h"

#include "kit/VoltageCursorData.h"

#include <mutex>

namespace {

constexpr int kGrounded = 0;
constexpr int kRisingEdge = 3;
constexpr int kFastestTimeIndex = 27;
constexpr int kTriggerTestVoltIndex = 6;
constexpr int kDoubleModeVoltIndex = 9;
constexpr int kDoubleModeRate = 25; // 200 MHz: both converters on CH1

// The cursors a calibration moves: each channel's DC offset (4 x channel) and trigger level (+ 1).
constexpr int kMovedCursors[4] = {0, 1, 4, 5};

// Masking keeps the result within the two channels' cursors: channel 3 gives 4 and 5.
int offsetCursor(int channel) {
    return 4 * (channel & 1);
}
int triggerCursor(int channel) {
    return 4 * (channel & 1) + 1;
}

} // namespace

// The whole settings block is kept (a superset of what the calibration changes) with the levels
// of the four cursors it moves.
void DsoCalibrationAccess::backupSettings() {
    std::lock_guard lock(m.SettingsMutex());
    m_backup = m.Setting();
    for (int i = 0; i < 4; ++i) {
        // A cursor with no data is saved as 0.0, and restoreSettings writes that level back.
        const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(kMovedCursors[i]);
        m_backupLevels[i] = c ? c->Voltage : 0.0;
    }
}

void DsoCalibrationAccess::restoreSettings() {
    std::lock_guard lock(m.SettingsMutex());
    // The settings return first, then the four levels, then real voltages and the sample mode are
    // recomputed from both.
    m.Setting() = m_backup;
    for (int i = 0; i < 4; ++i)
        m.SetThisDeviceVoltageCursorVoltage(kMovedCursors[i], m_backupLevels[i], 1, 0);
    m.UpdateThisDeviceAllVoltageCursorRealVol();
    m.UpdateThisDeviceSampleMode();
}

// The time per division chooses the rate (index 27, 100 MHz) whatever rate the page had chosen, so
// that every channel is measured at the same, fast rate.
void DsoCalibrationAccess::enterCalibrationSetup(int channel) {
    std::lock_guard lock(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    // channel indexes CH unmasked here and in the set-up calls below, so it must be 0 or 1.
    s.nSel_Trigger_Source = channel;
    s.bTime_FrequenceModeSel = 1;
    s.usMemory_Size_Number = 0;
    s.bTriggerBarFlag = 0;
    s.llTriggerBarPos = 1023;
    s.llTriggerDelay = 1024;
    s.usTrigger_Count = 1;
    s.nDSORunType = 0;
    s.nTime_Per_DIV_Index = kFastestTimeIndex;
    s.ucOSCO_Trigger_Set = 0;
    s.bForcedTrigger = 0;
    s.bDSONyquist = 0;
    s.bDCOffsetCatenaTriggerBar = 0;
    s.CH[channel].nDSOCHnVoltage_Per_DIV = 0;
    // Input mode 0 makes the capture fill the channel with its offset code instead of copying
    // converter bytes.
    s.CH[channel].nDSOCHnInputMode = kGrounded;
    // Both levels go to 0 V after the fields are set and before the sample-mode update reads them.
    m.SetThisDeviceVoltageCursorVoltage(triggerCursor(channel), 0.0, 0, 0);
    m.SetThisDeviceVoltageCursorVoltage(offsetCursor(channel), 0.0, 0, 0);
    m.UpdateThisDeviceSampleMode();
}

void DsoCalibrationAccess::setVoltIndex(int channel, int index) {
    std::lock_guard lock(m.SettingsMutex());
    // Only the index is stored; no sample-mode update follows.
    m.Setting().CH[channel & 1].nDSOCHnVoltage_Per_DIV = index;
}

void DsoCalibrationAccess::setOffsetLevel(int channel, double level) {
    // Only the cursor setter is called, with no settings mutex.
    m.SetThisDeviceVoltageCursorVoltage(offsetCursor(channel), level, 0, 0);
}

void DsoCalibrationAccess::setTriggerLevel(int channel, double level) {
    m.SetThisDeviceVoltageCursorVoltage(triggerCursor(channel), level, 0, 0);
}

// Unlike enterCalibrationSetup, keeps the input mode and memory settings and sets a rising-edge
// trigger on this channel at index kTriggerTestVoltIndex.
void DsoCalibrationAccess::setTriggerTest(int channel) {
    std::lock_guard lock(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    s.nDSORunType = 0;
    s.ucOSCO_Trigger_Set = kRisingEdge;
    s.nSel_Trigger_Source = channel;
    s.nTime_Per_DIV_Index = kFastestTimeIndex;
    s.CH[channel].nDSOCHnVoltage_Per_DIV = kTriggerTestVoltIndex;
    m.SetThisDeviceVoltageCursorVoltage(triggerCursor(channel), 0.0, 0, 0);
    m.SetThisDeviceVoltageCursorVoltage(offsetCursor(channel), 0.0, 0, 0);
    m.UpdateThisDeviceSampleMode();
}

void DsoCalibrationAccess::setDoubleModeMeasurement(int channel) {
    std::lock_guard lock(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    // With this flag at 0, the rate comes from nSampleRate rather than from the time per division,
    // the opposite of enterCalibrationSetup.
    s.bTime_FrequenceModeSel = 0;
    s.nSampleRate = kDoubleModeRate;
    s.CH[channel].nDSOCHnVoltage_Per_DIV = kDoubleModeVoltIndex;
    s.nSel_Trigger_Source = channel;
    s.ucOSCO_Trigger_Set = 0;
    // Only the offset cursor is zeroed; the trigger level stays where it was.
    m.SetThisDeviceVoltageCursorVoltage(offsetCursor(channel), 0.0, 0, 0);
    m.UpdateThisDeviceSampleMode();
}

bool DsoCalibrationAccess::readSamples(std::vector<std::uint32_t>& ch1, std::vector<std::uint32_t>& ch2) {
    // Argument 1 asks the app for raw samples only.
    if (!m.Read_RAM_Data(1))
        return false;
    const auto a = m.Capture().samples(0);
    const auto b = m.Capture().samples(1);
    // The samples are copied out, so later captures leave ch1 and ch2 unchanged. An empty channel
    // counts as failure even after a good read.
    ch1.assign(a.begin(), a.end());
    ch2.assign(b.begin(), b.end());
    return !ch1.empty() && !ch2.empty();
}

double DsoCalibrationAccess::converterVolts(unsigned code) const {
    // These conversions are static; the instance holds nothing they use.
    return CDSO5300App::IntToAD_Voltage(code);
}

int DsoCalibrationAccess::dacCode(double volts) const {
    return CDSO5300App::DSO_DCOffsetVoltageToInt(volts);
}

double DsoCalibrationAccess::dacVolts(int code) const {
    return CDSO5300App::IntToDSO_DCOffsetVoltage(code);
}

double DsoCalibrationAccess::gain(int voltIndex) const {
    return CDSO5300App::GetDSO_CHn_DIVTo_VGA_Amp(voltIndex);
}

int DsoCalibrationAccess::voltIndex(int channel) const {
    return m.Setting().CH[channel & 1].nDSOCHnVoltage_Per_DIV;
}

double DsoCalibrationAccess::offsetLevel(int channel) const {
    return m.Cursors().DCOffsetLevel(channel);
}

DsoCorrections DsoCalibrationAccess::corrections() const {
    // Both channels and the shared lane offset go into one value, the shape setCorrections takes
    // back.
    DsoCorrections c;
    for (int channel = 0; channel < 2; ++channel)
        c.CH[channel] = m.Calibration().corrections(channel);
    c.LaneOffset = m.Calibration().laneOffset();
    return c;
}

void DsoCalibrationAccess::setCorrections(const DsoCorrections& c) {
    // Each setter takes the settings mutex on its own, so the three updates are separate steps.
    for (int channel = 0; channel < 2; ++channel)
        m.Calibration().setCorrections(channel, c.CH[channel]);
    m.Calibration().setLaneOffset(c.LaneOffset);
}

int DsoCalibrationAccess::blockValid(int channel, int factory) {
    // blockState's 1, 0 or -1 passes through unchanged.
    return m.Calibration().blockState(channel, factory);
}

bool DsoCalibrationAccess::readBlock(int channel, int factory) {
    // A nonzero result from the app counts as success.
    return m.ReadDeviceADJValueToUSB_EEPROM(channel, factory) != 0;
}

bool DsoCalibrationAccess::writeBlock(int channel, int factory) {
    return m.WriteDeviceADJValueToUSB_EEPROM(channel, factory) != 0;
}
