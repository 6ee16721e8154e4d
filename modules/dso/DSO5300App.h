#pragma once
#include "DsoCalibration.h"
#include "DsoCapture.h"
#include "DsoCursors.h"
#include "DsoDefaultSet.h"
#include "DsoDeviceSetting.h"
#include "DsoDocumentSection.h"
#include "DsoMeasurements.h"
#include "DsoProgramming.h"
#include "DsoSettings.h"

#include "kernel/Event.h"
#include "kit/InstrumentModule.h"
#include "kit/ProcedureDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCablor;
class CPropSheetBar;
class CDSO5300_Normal;
class DsoAcquisition;
class DsoRunKeyWatch;
namespace corvanta {
struct SettingsItem;
class SettingsStrings;
} // namespace corvanta

// The two-channel oscilloscope's device object (deliverable DSO5300): one per connected
// instrument. It finds and opens its instrument through its own transport, starts from the model
// defaults and the calibration blocks in the instrument's EEPROM, programs one capture at a time
// in the fixed order of Config_Device, reads each capture out (normal, interleaved or the
// low-speed FIFO stream), optionally interpolates it with sin(x)/x, and writes it into the
// device's value-change store as the changes of its two 8-bit channel buses.
//
// The object is a thin layer with the members the device-module interface and the framework name;
// it hands each call to the part that owns what the call touches, each with its own state:
//     DsoSettings      the settings block, the model defaults, the programmed set-up, the sample mode
//     DsoProgramming   registers, relays and converters, Config_Device
//     DsoCapture       capture buffers, read-out, trigger search, sin(x)/x, store writers
//     DsoCursors       the voltage cursors and the code / level / volts conversions
//     DsoCalibration   the calibration blocks and corrections
//     DsoMeasurements  the measurement records and the spectrum input
// What every instrument does alike (threads, status, binding, closing) is the kit's
// InstrumentModule.
//
// Threads: at most one of two workers runs per device, the Run-key thread (watches the hardware
// key while idle) or the acquisition thread. Both talk to the instrument only while they run; the
// user-interface thread starts and stops them. Settings the acquisition thread reads are changed
// under SettingsMutex() and announced with the reconfigure event.
//
// The automatic set-up (DsoAutoSet), the self-calibration and its factory restore
// (DsoSelfCalibration through DsoCalibrationAccess) run on the user-interface thread while no
// thread runs.
//
// The control bar and its page are widgets: the module's pages library (dso/pages) builds them.
// The device's section of a document is DsoDocumentSection.
class CDSO5300App : public corvanta::InstrumentModule {
public:
    using DeviceSetting_Struct = DsoDeviceSetting;
    using ProgrammedSetup = DsoProgrammedSetup;

    static constexpr const char* ProductString = "USB-DSO-5300-128";
    static constexpr const char* ShowNameWord = "DSO-5300-SN:";
    static constexpr const char* BarTitle = "YDSO-5300-128 Control";
    static constexpr const char* BarStateKey = "Tervalon_YDSO5300128CTRLBAR";
    // What the user is told when a device listed without a serial is not opened, because another
    // instrument with the same ids is attached and the open could reach that one instead.
    static constexpr const char* BareIdentityRefusedText =
        "此示波器沒有序號，而同一識別碼的儀器不只一台：為免連到另一台儀器，不開啟它。";
    static constexpr int BarId = 59452;
    static constexpr int SourceCount = DsoCapture::SourceCount;
    static constexpr int SampleRateCodeCount = DsoSettings::SampleRateCodeCount;
    // Commands of the control page that the threads post (kit/PageCommand.h).
    static constexpr int IdRunStop = 1014;
    static constexpr int IdForceTrigger = 1027;

    // A device object with the process's transport (bound to the process's device bus).
    CDSO5300App();
    // A device object with the given transport (tests record its traffic).
    explicit CDSO5300App(std::unique_ptr<CCablor> transport);
    ~CDSO5300App() override;

    // ===== The parts =============================================================================

    // The settings block (under SettingsMutex() while the acquisition may run), the model defaults
    // and the set-up the instrument was last programmed with.
    DeviceSetting_Struct& Setting() { return m_settings.setting(); }
    const DeviceSetting_Struct& Setting() const { return m_settings.setting(); }
    DSODefaultSet_Struct& DefaultSet() { return m_settings.defaults(); }
    const ProgrammedSetup& Programmed() const { return m_settings.programmed(); }
    DsoSettings& Settings() { return m_settings; }
    const DsoSettings& Settings() const { return m_settings; }
    DsoProgramming& Programming() { return m_programming; }
    const DsoProgramming& Programming() const { return m_programming; }
    DsoCapture& Capture() { return m_capture; }
    const DsoCapture& Capture() const { return m_capture; }
    DsoCursors& Cursors() { return m_cursors; }
    const DsoCursors& Cursors() const { return m_cursors; }
    DsoCalibration& Calibration() { return m_calibration; }
    const DsoCalibration& Calibration() const { return m_calibration; }
    DsoMeasurements& Measurements() { return m_measurements; }
    const DsoMeasurements& Measurements() const { return m_measurements; }

    // ===== The device-module interface ===========================================================

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;

    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;

    // 0 for the statuses -1 and 0, else 1 (also for -2 and 2).
    int ThisDeviceIsConnected() override;

    // The control bar and its page are built by the factory that the module's pages library
    // registers for this device type (the kit's InstrumentModule hands the bar calls to it); the
    // device's part of closing the bar: resume, stop both threads, relays and FPGA power off,
    // close USB, free the signals and buffers.

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    double GetThisDeviceSampleRate() override { return m_settings.sampleRate(); }
    int GetThisDevice_DSO_Class_Size() override { return 2; }
    double GetThisDeviceSoftAmplifier(int channel) override { return m_cursors.softAmplifier(channel); }
    int GetThisDeviceDCOffsetIntValue(int channel) override { return m_cursors.GetThisDeviceDCOffsetIntValue(channel); }
    unsigned GetThisDeviceDSOCHLastDCOffsetValue(int channel) override { return m_cursors.lastDCOffsetCode(channel); }
    int GetThisDevicePersistMode() override { return Setting().nDSOPersistModeShowWave; }
    int GetThisDeviceDrawLineMode() override { return Setting().nDSODrawLineMode; }
    double ADRealVoltageToRealVoltage(int channel, double value) override {
        return m_cursors.ADRealVoltageToRealVoltage(channel, value);
    }
    double AD_DifVoltageToRealDifVoltage(int channel, double value) override {
        return m_cursors.ADRealVoltageToRealVoltage(channel, value);
    }
    double RealDifVoltageToAD_DifVoltage(int channel, double value) override {
        return m_cursors.RealDifVoltageToAD_DifVoltage(channel, value);
    }

    void InitialThisDeviceAutoCalResult() override { m_measurements.InitialThisDeviceAutoCalResult(); }
    // Stops the threads first: the acquisition thread writes into the records.
    void RemoveThisDeviceAutoCalResult() override;
    int GetThisDeviceAutoCalResultSize() override { return 2; }
    AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel) override { return m_measurements.record(channel); }

    int GetThisDeviceSpectrumSize() override { return 2; }
    const double* GetThisDeviceSpectrumDataPtr(int channel) override {
        return m_measurements.GetThisDeviceSpectrumDataPtr(channel);
    }
    int GetThisDeviceSpectrumDataLength(int channel) override {
        return m_measurements.GetThisDeviceSpectrumDataLength(channel);
    }
    corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int channel) override {
        return m_measurements.GetThisDeviceSpectrumWaveColor(channel);
    }
    void SetThisDeviceSpectrumShowWave(int channel, int show) override {
        m_measurements.SetThisDeviceSpectrumShowWave(channel, show);
    }
    int GetThisDeviceSpectrumShowWave(int channel) override {
        return m_measurements.GetThisDeviceSpectrumShowWave(channel);
    }
    std::string GetThisDeviceSpectrumChannelName(int channel) override {
        return m_measurements.GetThisDeviceSpectrumChannelName(channel);
    }

    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override {
        m_cursors.AddThisDeviceAllVoltageCursor(list);
    }
    // Stops the threads first: the acquisition thread reads the cursor levels.
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) override {
        return m_cursors.UpdateThisDeviceVoltageCursorY_OffsetPixel(cursor);
    }
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) override {
        return m_cursors.SetThisDeviceVoltageCursorPixelToVoltage(pane, cursor, y);
    }

    // ===== Discovery and opening =================================================================

    // Opens the instrument of the control block's identity, switches the FPGA power on, waits
    // 200 ms and pulses the PLL reset; connect status 1. On failure a status of 0 or above becomes
    // 0, -2 stays, any other negative one becomes -1. An identity without a serial (another
    // product behind the oscilloscope's ids, listed by its ids alone) is opened only while it can
    // reach no other instrument; else the open is refused and the user told why, once.
    int GetDevice() override;
    // ShowNameWord followed by all eight serial bytes in upper-case hexadecimal without leading
    // zeros.
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);
    // The profile name under which this device's bar keeps its layout: BarStateKey followed by
    // the device's serial, so that two oscilloscopes never share one layout.
    std::string BarStateProfileName() const;

    // ===== Register protocol (DsoProgramming) ====================================================

    // The shared register operations (reset, enable, stop, status, force trigger ...) are the
    // kit's (InstrumentModule).
    int Reset_PLL() { return m_programming.Reset_PLL(); }
    int Pull_Pause_Device() { return Initial_Device(); }
    int Push_Pause_Device() { return Close_Device(); }
    int Start_Device() { return m_programming.Start_Device(); }
    int IsRunIn_LowSpeedMode() const { return Registers().IsRunIn_LowSpeedMode(); }
    int Set_DSO_CH1_VGA() { return m_programming.Set_DSO_CH1_VGA(); }
    int Set_DSO_CH2_VGA() { return m_programming.Set_DSO_CH2_VGA(); }
    int PerDIVToRelayCtrl() { return m_programming.PerDIVToRelayCtrl(); }
    int Set_OSCO_All_Relay_Status(std::uint8_t inputByte, std::uint8_t modeByte) {
        return m_programming.Set_OSCO_All_Relay_Status(inputByte, modeByte);
    }
    int Set_OSCO_ALL_DA_Data(int ch1Trigger, int ch1Offset, int ch2Offset, int ch2Trigger) {
        return m_programming.Set_OSCO_ALL_DA_Data(ch1Trigger, ch1Offset, ch2Offset, ch2Trigger);
    }
    int Set_OSCO_DA_Data(int n, int value) { return m_programming.Set_OSCO_DA_Data(n, value); }
    int Set_Device_Frequency() { return m_programming.Set_Device_Frequency(); }
    int Set_Device_SampleMode() { return m_programming.Set_Device_SampleMode(); }
    int Set_Device_RAM_Size() { return m_programming.Set_Device_RAM_Size(); }
    int Set_Trigger_Ctrl() { return m_programming.Set_Trigger_Ctrl(); }
    int Set_Trigger_Parameter() { return m_programming.Set_Trigger_Parameter(); }
    int SetDSOClockDelayLine(std::uint8_t value) { return m_programming.SetDSOClockDelayLine(value); }
    int Config_Device(int phase) { return m_programming.Config_Device(phase); }
    std::uint8_t RelayInputByte() const { return m_programming.RelayInputByte(); }
    std::uint8_t RelayModeByte() const { return m_programming.RelayModeByte(); }
    int Get_Trigger_SetValue() const { return m_programming.Get_Trigger_SetValue(); }
    std::uint8_t GetDSO_Trigger_SetValue() const { return m_programming.GetDSO_Trigger_SetValue(); }
    void GetDSOPulseWidthSwtValue(std::int64_t& first, std::int64_t& second) const {
        m_programming.GetDSOPulseWidthSwtValue(first, second);
    }

    // ===== Tables ================================================================================

    static std::uint8_t GetDSO_CH1_DIVToRelayCtrl(int i) { return DsoProgramming::GetDSO_CH1_DIVToRelayCtrl(i); }
    static std::uint8_t GetDSO_CH2_DIVToRelayCtrl(int i) { return DsoProgramming::GetDSO_CH2_DIVToRelayCtrl(i); }
    static std::uint8_t GetDSO_CHn_DIVTo_VGA_Ctrl(int i) { return DsoProgramming::GetDSO_CHn_DIVTo_VGA_Ctrl(i); }
    static double GetDSO_CHn_DIVTo_VGA_Amp(int i) { return DsoProgramming::GetDSO_CHn_DIVTo_VGA_Amp(i); }
    static std::uint8_t NumberToFrequency_SetData(int code) { return DsoProgramming::NumberToFrequency_SetData(code); }
    static double SampleRateOfCode(int code) { return DsoSettings::SampleRateOfCode(code); }
    static std::int64_t TimeBaseOfCode(int code) { return DsoSettings::TimeBaseOfCode(code); }
    static int DIV_TimeToSample_FrequencyIndex(int i) { return DsoSettings::DIV_TimeToSample_FrequencyIndex(i); }
    static int SampleModeOfCode(int code) { return DsoSettings::SampleModeOfCode(code); }
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
        return DsoProgramming::Convert_Memory_Number_To_ThisDevice_Set(memoryNumber);
    }

    // ===== Sampling state (DsoSettings) ==========================================================

    std::int64_t GetThisDeviceTimeBase() { return m_settings.timeBase(); }
    void UpdateThisDevice_nFrequence() { m_settings.UpdateThisDevice_nFrequence(); }
    void UpdateThisDeviceSampleMode() override { m_settings.UpdateThisDeviceSampleMode(); }
    void UpdateThisDeviceMemoryMode() { m_settings.UpdateThisDeviceMemoryMode(); }
    int ThisDeviceSampleModeIsLowSpeedMode() const { return m_settings.ThisDeviceSampleModeIsLowSpeedMode(); }
    int ThisDeviceSampleModeIsNormalMode() const { return m_settings.ThisDeviceSampleModeIsNormalMode(); }
    int ThisDeviceSampleModeIsDoubleMode() const { return m_settings.ThisDeviceSampleModeIsDoubleMode(); }
    int ThisDeviceMemoryIsDoubleMode() const { return m_settings.ThisDeviceMemoryIsDoubleMode(); }
    std::int64_t Get_Device_RAM_Size_Set() const { return m_capture.captureLength(); }
    void InitialDefaultSignalStruct() { m_settings.InitialDefaultSignalStruct(); }

    // ===== Scales (DsoCursors) ===================================================================

    static double IntToAD_Voltage(unsigned code) { return DsoCursors::IntToAD_Voltage(code); }
    static int AD_VoltageToInt(double volts) { return DsoCursors::AD_VoltageToInt(volts); }
    static int DSO_DCOffsetVoltageToInt(double volts) { return DsoCursors::DSO_DCOffsetVoltageToInt(volts); }
    static double IntToDSO_DCOffsetVoltage(int code) { return DsoCursors::IntToDSO_DCOffsetVoltage(code); }
    static double IntToOSCO_TriggerVoltage(int code) { return DsoCursors::IntToDSO_DCOffsetVoltage(code); }
    double GetPerDIV_RealVoltage(int channel) const { return m_cursors.GetPerDIV_RealVoltage(channel); }
    double IntToRealSignal_Voltage(int channel, unsigned code) const {
        return m_cursors.IntToRealSignal_Voltage(channel, code);
    }
    int Get_DSO_CHn_TriggerVoltageInt(int channel) const { return m_cursors.Get_DSO_CHn_TriggerVoltageInt(channel); }
    double DCOffsetLevel(int channel) const { return m_cursors.DCOffsetLevel(channel); }
    double TriggerLevel(int channel) const { return m_cursors.TriggerLevel(channel); }
    void UpdateThisDeviceSoftAmplifier() override { m_cursors.UpdateThisDeviceSoftAmplifier(); }

    // ===== Measurements and spectrum (DsoMeasurements) ===========================================

    int DSOAutoCalIsActive(int channel) const { return m_measurements.DSOAutoCalIsActive(channel); }
    void Clear_All_AutoCal_Value() { m_measurements.Clear_All_AutoCal_Value(); }
    int OSCO_Value_AutoCal(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                           int valueCount, double period) {
        return m_measurements.OSCO_Value_AutoCal(channel, samples, count, values, valueCount, period);
    }
    void CalRisingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
        m_measurements.CalRisingTime(channel, start, v, n, period);
    }
    void CalFallingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
        m_measurements.CalFallingTime(channel, start, v, n, period);
    }
    int Fouries_Process(int channel, const std::uint32_t* v, int n) {
        return m_measurements.Fouries_Process(channel, v, n);
    }

    // ===== Read-out and processing (DsoCapture) ==================================================

    int Read_RAM_Data(int rawOnly) { return m_capture.Read_RAM_Data(rawOnly); }
    int ConvertRawCapture() { return m_capture.ConvertRawCapture(); }
    std::int64_t AnyModeGetTriggerBar() const { return m_capture.AnyModeGetTriggerBar(); }
    std::int64_t SearchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                               int forward, std::int64_t step, double period) {
        return m_capture.SearchTrigger(channel, v, count, start, back, forward, step, period);
    }
    void nyquist(int channel, std::int64_t timePerSample) { m_capture.nyquist(channel, timePerSample); }
    void CopyDSODataToDSODataArray() { m_capture.CopyDSODataToDSODataArray(); }
    void CopyDeviceDataToOSCODataArray(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                       std::int64_t rawLength) {
        m_capture.CopyDeviceDataToOSCODataArray(doubleMode, channel, firstBit, raw, rawLength);
    }
    void CopyGNDDataToOSCODataArray(int doubleMode, int channel, std::int64_t rawLength, unsigned code) {
        m_capture.CopyGNDDataToOSCODataArray(doubleMode, channel, rawLength, code);
    }
    void InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase) {
        m_capture.InitialFIFOReadSetData(block, reset, timeBase);
    }
    void RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code, int ch2Gnd,
                                     unsigned ch2Code) {
        m_capture.RealDataToVCD_Format_Normal(block, raw, rawLength, t0, step, ch1Gnd, ch1Code, ch2Gnd, ch2Code);
    }
    void RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code) {
        m_capture.RealDataToVCD_Format_200MHz(block, raw, rawLength, t0, step, ch1Gnd, ch1Code);
    }
    void OneCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* values, int count,
                                       std::int64_t t0, std::int64_t step) {
        m_capture.OneCH_nyquistDataToVCD_Format(block, values, count, t0, step);
    }
    void TwoCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* ch1,
                                       const std::uint32_t* ch2, int count, std::int64_t t0, std::int64_t step) {
        m_capture.TwoCH_nyquistDataToVCD_Format(block, ch1, ch2, count, t0, step);
    }
    int CopyDeviceVCDDataToOSCODataArray(int channel, int firstSource, std::int64_t step) {
        return m_capture.CopyDeviceVCDDataToOSCODataArray(channel, firstSource, step);
    }
    int ReAlloc_Memory_Length_Form_Memory_Number() { return m_capture.ReAlloc_Memory_Length_Form_Memory_Number(); }
    void FreeThisDeviceAllMallocMemory() override { m_capture.FreeThisDeviceAllMallocMemory(); }

    // Tenths (0..10) from sample x0 at which the straight line from y0 to y1 reaches level.
    static int InterPolation(double y0, std::int64_t x0, double y1, std::int64_t x1, double level);
    // Consecutive one bits from bit 0 of a 24-bit value.
    static int LogicEnCode16(std::uint32_t value);

    // ===== Signals and voltage cursors (DsoCursors) ==============================================

    int CheckAllChannelEnable() override;
    int SetSignalEnable(SignalLabel* label, int on);
    int GetSignal_Can_Enable(int source) const;
    static int GetThisDeviceVoltageCursorSize() { return DsoCursors::GetThisDeviceVoltageCursorSize(); }
    // 0 CH1 DC offset, 1 CH1 trigger, 2 CH1 Bar 1, 3 CH1 Bar 2, 4..7 the same of CH2.
    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const {
        return m_cursors.GetThisDeviceVoltageCursorSptr(index);
    }
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const {
        return m_cursors.VoltageCursorToIndex(cursor);
    }
    void SetThisDeviceVoltageCursorVoltage(int index, double level, int updatePixels, int link) {
        m_cursors.SetThisDeviceVoltageCursorVoltage(index, level, updatePixels, link);
    }
    void UpdateDCOffsetRealVoltage(int channel) { m_cursors.UpdateDCOffsetRealVoltage(channel); }
    void UpdateTriggerRealVoltage(int channel) { m_cursors.UpdateTriggerRealVoltage(channel); }
    void UpdateAVoltageCursorRealVoltage(int channel) { m_cursors.UpdateAVoltageCursorRealVoltage(channel); }
    void UpdateBVoltageCursorRealVoltage(int channel) { m_cursors.UpdateBVoltageCursorRealVoltage(channel); }
    void UpdateThisDeviceAllVoltageCursorRealVol() { m_cursors.UpdateThisDeviceAllVoltageCursorRealVol(); }
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const {
        return m_cursors.RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(index, volts);
    }
    void InitialDSOAllVoltageCursor(int updatePixels) { m_cursors.InitialDSOAllVoltageCursor(updatePixels); }

    // ===== Auto-set and self-calibration (DsoAutoSet, DsoSelfCalibration) ========================

    // Each runs on the user-interface thread while no device thread runs (the control page stops
    // them first) and gives 1 when it succeeded, else 0 with the reason in LastProcedureOutcome().
    // The automatic set-up of the trigger-source channel (CH2 for source 1, else CH1).
    int Device_AutoSet() override;
    // The self-calibration of both channels with their inputs grounded, saved to the EEPROM.
    int AutoAdjust_ThisDevice() override;
    // Each channel's factory block made its current one again.
    int LoadDefaultAdjust_ThisDevice() override;
    corvanta::ProcedureOutcome LastProcedureOutcome() const override { return m_lastOutcome; }

    // ===== Calibration blocks (DsoCalibration) ===================================================

    static constexpr const char* AdjMagic = DsoCalibration::AdjMagic;
    int CheckADJBlockHaveADJData(int channel, int factory) {
        return m_calibration.CheckADJBlockHaveADJData(channel, factory);
    }
    int ReadDeviceADJValueToUSB_EEPROM(int channel, int factory) {
        return m_calibration.ReadDeviceADJValueToUSB_EEPROM(channel, factory);
    }
    int WriteDeviceADJValueToUSB_EEPROM(int channel, int factory) {
        return m_calibration.WriteDeviceADJValueToUSB_EEPROM(channel, factory);
    }
    int GetDSOTriggerAdjData(int channel, int apply) const {
        return m_calibration.GetDSOTriggerAdjData(channel, apply);
    }
    int GetDSODCOffsetPhase1AdjData(int channel, int apply) const {
        return m_calibration.GetDSODCOffsetPhase1AdjData(channel, apply);
    }
    int GetDSODCOffsetPhase2AdjData(int channel, int flag) const {
        return m_calibration.GetDSODCOffsetPhase2AdjData(channel, flag);
    }
    // Decodes a 256-byte block into the channel (and the lane offset); false without the magic.
    bool DecodeADJBlock(int channel, const std::uint8_t* block, std::size_t size) {
        return m_calibration.DecodeADJBlock(channel, block, size);
    }

    // ===== Model defaults ========================================================================

    // Writes the defaults block to the profile.
    void WriteDefaultSetToProfile();
    // When the block says so (bExitApplytoDefault), writes the device's current settings as the
    // next device's defaults; the block itself stays.
    void WriteCurrentSetToProfile() override;

    // The device's section of a document (DsoDocumentSection.h).
    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;
    int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle) override;
    const DsoDocumentSection& DocumentSection() const { return m_document; }
    // Makes the block the device's current settings (labels under the device mutex, the run state
    // under the settings lock) and has the acquisition reprogram before its next capture. 1.
    int DefaultSetTo_Device_Set();

    // ===== Settings texts (the format: kit/SettingsTextReader.h; the items: DsoSettingsText.h) ====

    void GetThisDeviceDefaultCustomerSet(std::string& out) override;
    // Applies a "#DEFAULT" cell text: to the defaults block when defaultsFlag is set (then written
    // to the profile and made current when an item changed), else to the selected channel labels
    // of pane (-1 both panes). 0 applied; -1 an empty item or unknown name; row + 1 a refused value
    // (the user was told the range). A refused text changes nothing.
    int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) override;
    // Checks a "#CHECK" text against the block without changing it; out receives the last item's
    // answer.
    int CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) override;
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    // The "#UPDATE" answers: a channel's (1 CH1, other CH2) volts-per-division item, the memory item.
    void GetThisDeviceDefault_DSOVoltageDIVSel_OptionString(int channel, int probe, int index, std::string& out);
    void GetThisDeviceDefault_MemorySize_OptionString(std::string& out, int enabled);
    int SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                             std::string* out, const std::vector<std::string>* context);
    int SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item, int* changed);
    // 1.0 when volts lies within four divisions either side at that volts/div and probe (for the
    // trigger and bar cursors 1..3 and 5..7 shifted by minus the DC offset), else 0.0 after the
    // range message.
    double Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts, double dcOffset);
    // The strings settings texts are written and read with (the device's bundle).
    corvanta::SettingsStrings SettingsTextStrings() const;

    // ===== Status and threads ====================================================================

    // The threads' start, stop, suspend and resume, the status reports, the settings lock and the
    // page window are the kit's (InstrumentModule).

    // The control bar and its page; null until the bar exists. The control-bar factory sets them.
    CPropSheetBar* ControlBar() const { return pCtrlBar; }
    CDSO5300_Normal* NormalPage() const { return pNormalPage; }
    void SetControlBar(CPropSheetBar* bar, CDSO5300_Normal* page) {
        pCtrlBar = bar;
        pNormalPage = page;
    }

private:
    friend class DsoAcquisition;
    friend class DsoRunKeyWatch;

    int openUsbOnly();
    void setUpFromDefaults() override;
    void loadCalibration() override;
    std::int64_t pollIntervalMs();
    void postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam);

    // What the kit's thread lifecycle asks of this instrument.
    std::unique_ptr<corvanta::AcquisitionSteps> makeAcquisitionSteps(corvanta::DeviceWorker& worker) override;
    std::unique_ptr<corvanta::RunKeySteps> makeRunKeySteps() override;
    bool openIfClosed() override;
    void switchOff() override;
    void forgetSignals() override;
    int controlBarType() const override;
    bool hasControlBar() const override { return pCtrlBar != nullptr; }
    bool openForResume() override;
    void switchRelaysOff() override;
    bool powerOnAfterResume() override;

    CPropSheetBar* pCtrlBar = nullptr;
    CDSO5300_Normal* pNormalPage = nullptr;
    DsoSettings m_settings;
    DsoProgramming m_programming{*this};
    DsoCapture m_capture{*this};
    DsoCursors m_cursors{*this};
    DsoCalibration m_calibration{*this};
    corvanta::ProcedureOutcome m_lastOutcome = corvanta::ProcedureOutcome::Done;
    DsoMeasurements m_measurements{*this};
    DsoDocumentSection m_document{*this};
};
