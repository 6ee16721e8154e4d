#pragma once
#include "MsoCalibration.h"
#include "MsoCapture.h"
#include "MsoCursors.h"
#include "MsoDeviceSetting.h"
#include "MsoDocumentSection.h"
#include "MsoMeasurements.h"
#include "MsoProbeDefault.h"
#include "MsoProgramming.h"
#include "MsoSettings.h"

#include "kernel/Event.h"
#include "kit/AcquisitionLoop.h"
#include "kit/InstrumentModule.h"
#include "kit/ProcedureDevice.h"
#include "kit/SinXInterpolation.h"
#include "kit/TriggerSearch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCablor;
class CPropSheetBar;
class CCMSO_NORMAL;
class MSOPROBE_Page;
class MsoAcquisition;
class MsoRunKeyWatch;
namespace corvanta {
struct SettingsItem;
class SettingsStrings;
} // namespace corvanta

// The mixed-signal oscilloscope's device object: one per connected or recorded instrument (one
// analog channel, two pods of nine logic channels). It finds and opens its instrument through its
// transport, starts from the model defaults, programs the instrument's registers, keeps the four
// voltage cursors and converts between the instrument's codes and physical values. Its acquisition
// thread captures in a loop, reads each capture out, places the trigger at time 0 and writes the
// capture into the device's store; while no acquisition runs, its Run-key thread watches the
// instrument's Run key.
//
// The object is a thin layer with the members the device-module interface and the framework name;
// it hands each call to the part that owns what the call touches, each with its own state:
//     MsoSettings      the settings block, the model defaults and the programmed set-up
//     MsoProgramming   registers, relays and converters, Config_Device
//     MsoCapture       capture buffers, read-out, trigger placement, store writers
//     MsoCursors       the voltage cursors and the code / level / volts conversions
//     MsoCalibration   the calibration blocks and corrections
//     MsoMeasurements  the measurement record and the spectrum input
// What every instrument does alike (threads, status, binding, closing) is the kit's
// InstrumentModule. Settings the acquisition thread reads are changed under SettingsMutex(), then
// the reconfigure event is set.
//     MsoDocumentSection the device's section of a document
class CVemora_MApp : public corvanta::InstrumentModule {
public:
    using DeviceSetting_Struct = MsoDeviceSetting;
    using ProgrammedSetup = MsoProgrammedSetup;

    // Commands of the Normal page (WM_COMMAND, the identifier in wParam).
    static constexpr unsigned CommandRunStop = 1014;
    static constexpr unsigned CommandForceTrigger = 1027;

    // The product string of every identity this module makes.
    static constexpr const char* ProductString = "USB-MSO-3700-128";
    // The display-name format of an instrument: this text followed by the first seven serial
    // bytes in upper-case hexadecimal without leading zeros.
    static constexpr const char* ShowNameWord = "MSO-3700-SN:";
    static constexpr int ProbeQuantity = 18; // logic channels
    static constexpr int SourceCount = 28;   // 18 logic channels and the ten analog bits
    static constexpr int FrequencyIndexCount = 28;

    // A device object with the process's transport (bound to the process's device bus).
    CVemora_MApp();
    // A device object with the given transport (tests record its traffic).
    explicit CVemora_MApp(std::unique_ptr<CCablor> transport);
    ~CVemora_MApp() override;

    // ===== The parts =============================================================================

    // The settings block (under SettingsMutex() while the acquisition may run), the model defaults
    // and the set-up the instrument was last programmed with.
    DeviceSetting_Struct& Setting() { return m_settings.setting(); }
    const DeviceSetting_Struct& Setting() const { return m_settings.setting(); }
    MsoProbeDefault& ProbeDefault() { return m_settings.defaults(); }
    const ProgrammedSetup& Programmed() const { return m_settings.programmed(); }
    void setProgrammed(ProgrammedSetup setup) { m_settings.setProgrammed(std::move(setup)); }
    MsoSettings& Settings() { return m_settings; }
    MsoProgramming& Programming() { return m_programming; }
    MsoCapture& Capture() { return m_capture; }
    const MsoCapture& Capture() const { return m_capture; }
    MsoCursors& Cursors() { return m_cursors; }
    const MsoCursors& Cursors() const { return m_cursors; }
    MsoCalibration& Calibration() { return m_calibration; }
    const MsoCalibration& Calibration() const { return m_calibration; }
    MsoMeasurements& Measurements() { return m_measurements; }

    // The control bar (whose first page is the Normal page) and its pages; null until the bar
    // exists. The control-bar factory sets them.
    CPropSheetBar* ControlBar() const { return pCtrlBar; }
    CCMSO_NORMAL* NormalPage() const { return pNormalPage; }
    MSOPROBE_Page* ProbePage() const { return pProbePage; }
    void SetControlBar(CPropSheetBar* bar, CCMSO_NORMAL* normal, MSOPROBE_Page* probe);

    // ===== The device-module interface ===========================================================

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;

    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;

    int ThisDeviceIsConnected() override; // 1 for a status above 0

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    void WriteCurrentSetToProfile() override;

    // The device's section of a document (MsoDocumentSection.h).
    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;
    int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle) override;
    const MsoDocumentSection& DocumentSection() const { return m_document; }

    // ---- Settings texts (the format: kit/SettingsTextReader.h; the items: MsoSettingsText.h) ----
    // Item names and choice words are the device's language strings (its control block's bundle).

    // Appends the default-set text of the model defaults.
    void GetThisDeviceDefaultCustomerSet(std::string& out) override;
    // Applies a "#DEFAULT" cell text: to the model defaults when defaultsFlag is set, else to the
    // selected labels of view. The defaults are changed only when the whole text is accepted and
    // an item was changed: then they are written to the profile and made the device's settings
    // (DefaultSetTo_Device_Set), which the next capture uses. 0 when applied; -1 for an empty item
    // or an unknown name; the item's row + 1 for a refused value (the user was told the range). A
    // refused text changes nothing.
    int SetThisDeviceDefaultCustomerSet(int view, int defaultsFlag, const std::string& text) override;
    // Checks a "#CHECK" cell text against the defaults without changing them; out receives the last
    // item's answer (an "#UPDATE" text or nothing). Results as above.
    int CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) override;
    // Appends the selected-signal text of view (-1 counts as 0).
    void GetThisDeviceSelectedSignalLabelSet(int view, std::string& out) override;
    // The "#UPDATE" answers: the volts-per-division item of a probe, the memory-depth item.
    void GetThisDeviceDefault_DSOVoltageDIVSel_OptionString(int probe, int index, std::string& out);
    void GetThisDeviceDefault_MemorySize_OptionString(std::string& out, int enabled);
    // One default-set item on the defaults record (mode 2 apply, 1 check, 0 context).
    int SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                             std::string* out, const std::vector<std::string>* context);
    // One selected-signal item on the selected labels of view.
    int SetSelectedItemDataFromStringArray(int view, const corvanta::SettingsItem& item, int* changed);
    // Makes the model defaults the device's current settings and has the acquisition reprogram
    // the instrument before its next capture. Always 1.
    int DefaultSetTo_Device_Set();
    // The strings settings texts are written and read with.
    corvanta::SettingsStrings SettingsTextStrings() const;

    double GetThisDeviceSampleRate() override { return m_settings.sampleRate(); }
    int GetThisDevice_DSO_Class_Size() override { return 1; }
    double GetThisDeviceSoftAmplifier(int channel) override { return channel == 0 ? m_cursors.softAmplifier() : 1.0; }
    int GetThisDeviceDCOffsetIntValue(int) override { return m_cursors.GetThisDeviceDCOffsetIntValue(); }
    unsigned GetThisDeviceDSOCHLastDCOffsetValue(int channel) override {
        return channel == 0 ? m_cursors.heldOffsetCode() : 0;
    }
    int GetThisDevicePersistMode() override { return Setting().PersistMode; }
    int GetThisDeviceDrawLineMode() override { return Setting().DrawLineMode; }
    double ADRealVoltageToRealVoltage(int, double value) override { return ADRealVoltageToRealVoltage(value); }
    double AD_DifVoltageToRealDifVoltage(int, double value) override { return ADRealVoltageToRealVoltage(value); }
    double RealDifVoltageToAD_DifVoltage(int, double value) override { return RealDifVoltageToAD_DifVoltage(value); }

    void InitialThisDeviceAutoCalResult() override { m_measurements.InitialThisDeviceAutoCalResult(); }
    void RemoveThisDeviceAutoCalResult() override { m_measurements.RemoveThisDeviceAutoCalResult(); }
    int GetThisDeviceAutoCalResultSize() override { return 1; }
    // The measurements are written with each capture while the acquisition thread holds the
    // store's Exec token: read them (and the spectrum block below) while holding it too.
    AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel) override {
        return channel == 0 ? m_measurements.record() : nullptr;
    }

    int GetThisDeviceSpectrumSize() override { return 1; }
    // The device has one analog channel: the channel argument is not looked at.
    const double* GetThisDeviceSpectrumDataPtr(int) override { return m_measurements.spectrumData(); }
    int GetThisDeviceSpectrumDataLength(int) override { return m_measurements.spectrumLength(); }
    corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int) override { return m_measurements.spectrumColor(); }
    void SetThisDeviceSpectrumShowWave(int, int show) override { m_measurements.setSpectrumShown(show); }
    int GetThisDeviceSpectrumShowWave(int) override { return m_measurements.spectrumShown(); }
    std::string GetThisDeviceSpectrumChannelName(int) override { return m_measurements.spectrumName(); }

    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override {
        m_cursors.AddThisDeviceAllVoltageCursor(list);
    }
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override {
        m_cursors.RemoveThisDeviceAllVoltageCursor(list);
    }
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) override {
        return m_cursors.SetThisDeviceVoltageCursorPixelToVoltage(pane, cursor, y);
    }
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) override {
        return m_cursors.UpdateThisDeviceVoltageCursorY_OffsetPixel(cursor);
    }

    // ===== Measurements and spectrum input (MsoMeasurements) =====================================

    // Measures the analog trace (values, count, sample period in seconds) into the measurement
    // record, with the spectrum block from the raw values, at the scale the capture was programmed
    // with. 1 when measured, 0 outside normal mode (every measurement then invalid) or without a
    // record.
    int OSCO_Value_AutoCal(const unsigned* raw, std::int64_t rawCount, const unsigned* values, std::int64_t count,
                           double period) {
        return m_measurements.OSCO_Value_AutoCal(raw, rawCount, values, count, period);
    }
    // Fills the spectrum block (AD-relative levels, DC offset removed), Vmean and Vrms.
    void Fouries_Process(const unsigned* raw, std::int64_t count) { m_measurements.Fouries_Process(raw, count); }
    // 10 %-90 % rise and fall times around the trigger index.
    void CalRisingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period) {
        m_measurements.CalRisingTime(index, values, count, period);
    }
    void CalFallingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period) {
        m_measurements.CalFallingTime(index, values, count, period);
    }
    void InitialThisSpectrum() { m_measurements.InitialThisSpectrum(); }

    // ===== Discovery and identification ==========================================================

    // Opens the instrument of the control block's identity and powers it (FPGA, 200 ms, analog,
    // 200 ms); connect status 1 unless it is -2. On failure: a status of 0 or above becomes 0, a
    // negative one other than -2 becomes -1. TRUE when open.
    int GetDevice() override;
    // TRUE when an entry of the list has the identity's vendor and product id and its non-empty
    // serial.
    static int CompareAllID(const USB_DEVICE_ALL_ID& id, const std::vector<const USB_DEVICE_ALL_ID*>& list);
    static int CheckSerialNumberIsEmpty(const USB_DEVICE_ALL_ID& id);
    // ShowNameWord and the first seven serial bytes ("MSO-3700-SN:A1..." for 0x0A, 0x01, ...).
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);
    int ReadDeviceID(unsigned char* id);
    int ReadHardWareDeviceVsrsion(unsigned*) { return 1; }
    int ReadFirmWareDeviceVsrsion(unsigned*) { return 1; }
    int Get_Device_Probe_Quantity() const { return ProbeQuantity; }

    // ===== Register protocol (MsoProgramming) ====================================================

    // The shared register operations (reset, enable, stop, status, force trigger ...) are the
    // kit's (InstrumentModule). Run bit, or the roll bit in roll mode with run type auto:
    int Start_Device() { return m_programming.Start_Device(); }
    // Register 52 from the frequency index, register 55 from the sample mode, register 53 from
    // the memory number with the capture buffers sized for it.
    int Set_Device_Frequency() { return m_programming.Set_Device_Frequency(); }
    int Set_Device_SampleMode() { return m_programming.Set_Device_SampleMode(); }
    int Set_Device_RAM_Size() { return m_programming.Set_Device_RAM_Size(); }
    // The register-52 code of a frequency index (0 the external clock: 8, or 9 for clock edge 3).
    static std::uint8_t NumberToFrequency_SetData(int frequencyIndex, int clockEdge) {
        return MsoProgramming::NumberToFrequency_SetData(frequencyIndex, clockEdge);
    }
    // Memory numbers 3-10 give 1-8, the others 0.
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
        return MsoProgramming::Convert_Memory_Number_To_ThisDevice_Set(memoryNumber);
    }
    // Relays: the whole byte (its shadow, RelayReg) and single relays A-F (A bit 6, B 5, C 4,
    // D 7, E 2, F 3).
    int Set_OSCO_All_Relay_Status(std::uint8_t relays) { return m_programming.Set_OSCO_All_Relay_Status(relays); }
    int Set_OSCO_Relay(char relay, bool on) { return m_programming.Set_OSCO_Relay(relay, on); }
    int Get_OSCO_Relay_OnOff(char relay, bool* on) { return m_programming.Get_OSCO_Relay_OnOff(relay, on); }
    std::uint8_t RelayReg() const { return m_programming.relayReg(); }
    // The relay byte for a volts-per-division index and input mode (0 ground, 2 with relay A),
    // written with Set_OSCO_All_Relay_Status.
    int PerDIVToRelayCtrl(int voltPerDivIndex, int inputMode, int unused = 0) {
        return m_programming.PerDIVToRelayCtrl(voltPerDivIndex, inputMode, unused);
    }
    static std::uint8_t RelayByteFor(int voltPerDivIndex, int inputMode) {
        return MsoProgramming::RelayByteFor(voltPerDivIndex, inputMode);
    }
    // Converters (10-bit codes sent shifted left by two): mask 1 trigger level, 2 DC offset, 4
    // threshold of pod A, 8 threshold of pod B, each with the load flag.
    int Set_OSCO_ALL_DA_Data(int triggerCode, int offsetCode, int thresholdACode, int thresholdBCode) {
        return m_programming.Set_OSCO_ALL_DA_Data(triggerCode, offsetCode, thresholdACode, thresholdBCode);
    }
    int Set_OSCO_DA_Data(int n, int code) { return m_programming.Set_OSCO_DA_Data(n, code); }
    int Set_OSCO_DA_Reset(int reset) { return m_programming.Set_OSCO_DA_Reset(reset); }
    int Set_OSCO_All_DA_Sleep(int sleep) { return m_programming.Set_OSCO_All_DA_Sleep(sleep); }
    // The complete set-up in its fixed order; mode 0 normal, 1 offset calibration (no offset
    // correction), 2 trigger calibration (no trigger correction). FALSE as soon as a step fails.
    int Config_Device(int mode) { return m_programming.Config_Device(mode); }
    // The acquisition's opening step: open, reset, run status 1, Config_Device(0), enable capture
    // (control bit 1), empty the work-status pipe, clear the status byte and start. Any failure
    // sets connect status 0 (a device that was never found stays -2), closes the device, takes the
    // run status back and returns FALSE.
    int Device_BeginCapture() { return m_programming.Device_BeginCapture(); }

    // ===== Capture, read-out, trigger search and conversion (MsoCapture) =========================

    // Sizes the buffers for MemoryNumber; the capture sizes and trigger position follow. FALSE when
    // memory cannot be had (the old buffers stay).
    int ReAlloc_Memory_Length_Form_Memory_Number() { return m_capture.ReAlloc_Memory_Length_Form_Memory_Number(); }
    void FreeThisDeviceAllMallocMemory() override { m_capture.FreeThisDeviceAllMallocMemory(); }
    std::int64_t Get_Device_RAM_Size_Set() const { return m_capture.Get_Device_RAM_Size_Set(); }
    // Reads one capture (in roll mode: drains the FIFO) and writes it into the store with the
    // trigger at time 0; the caller holds the store's Exec token. With calibration set only the
    // analog values are taken. FALSE when a transfer failed: the store then still holds the last
    // good capture.
    int Read_RAM_Data(int calibration) { return m_capture.Read_RAM_Data(calibration); }
    // Sample index of the trigger: 2 x the trigger position + 1 in double mode, 4 x (position + 1)
    // in the 400 MHz layout (four instants a word), else position + 1.
    std::int64_t AnyModeGetTriggerBar() const { return m_capture.AnyModeGetTriggerBar(); }
    // Time correction that puts the interpolated crossing of the trigger level (near index) at
    // time 0; 0 when there is none in the window. Also measures the rise or fall time there.
    std::int64_t SearchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back, int forward,
                               std::int64_t step, double period) {
        return m_capture.SearchTrigger(values, count, index, back, forward, step, period);
    }
    // Tenths of a step from x0 to where the line from a to b reaches level (10 when it does not).
    static std::int64_t InterPolation(unsigned a, std::int64_t x0, unsigned b, std::int64_t x1, unsigned level) {
        return corvanta::trigger::InterPolation(a, x0, b, x1, level);
    }
    // Double mode: 0 or minus one step for a logic edge trigger that fell on the trigger word's
    // second instant or on the next word.
    std::int64_t SearchLATrigger(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                 std::int64_t step) const {
        return m_capture.SearchLATrigger(handle, buffer, bytes, step);
    }
    // 400 MHz layout: the instants (0-3) by which a logic edge trigger on pod A lies after the
    // trigger word's first instant.
    int SearchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes) const {
        return m_capture.SearchFastLATrigger(buffer, bytes);
    }
    // Number of consecutive set bits from bit 0 (0-24).
    static int LogicEnCode16(unsigned v) { return corvanta::trigger::LogicEnCode16(v); }
    // x5 sin(x)/x interpolation of count values into 5 x count values.
    static void nyquist(const unsigned* src, int count, unsigned* dst) {
        corvanta::sinXInterpolate(src, count, dst, 1023);
    }
    // Resets the store for a capture (and with newStream the end time and the roll ring); the
    // store's TimeBase becomes timeBase; every source's last level becomes "not yet written".
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int newStream, double timeBase) {
        m_capture.InitialFIFOReadSetData(handle, newStream, timeBase);
    }
    // The store writers of each layout (1 when the whole capture fit the store, 0 when it was cut
    // or there is no store). Samples are read from bytes bytes of buffer, 5 per sample.
    int RealDataToVCD_Format_Normal(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step, int ground, unsigned offsetCode) {
        return m_capture.RealDataToVCD_Format_Normal(handle, buffer, bytes, start, step, ground, offsetCode);
    }
    int RealDataToVCD_Format_200MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step) {
        return m_capture.RealDataToVCD_Format_200MHz(handle, buffer, bytes, start, step);
    }
    // step may be fractional (400 MHz: 2.5 ns); instant n lies at start + round(n x step).
    int RealDataToVCD_Format_400MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, double step) {
        return m_capture.RealDataToVCD_Format_400MHz(handle, buffer, bytes, start, step);
    }
    int nyquistDataToVCD_Format(SharedMemControlHandle* handle, const unsigned* values, std::int64_t count,
                                const std::uint32_t* logic, std::int64_t start, std::int64_t step) {
        return m_capture.nyquistDataToVCD_Format(handle, values, count, logic, start, step);
    }
    // Splitting the raw buffer: analog bits 18-27 of (bytes + 4) / 5 samples; bytes / 5 copies of
    // code; logic bits 0-17 of bytes / 5 samples.
    static void CopyDeviceDataToOSCODataArray(const std::uint8_t* buffer, std::int64_t bytes, unsigned* out) {
        MsoCapture::CopyDeviceDataToOSCODataArray(buffer, bytes, out);
    }
    static void CopyGNDDataToOSCODataArray(std::int64_t bytes, unsigned* out, unsigned code) {
        MsoCapture::CopyGNDDataToOSCODataArray(bytes, out, code);
    }
    static void CopyDeviceDataToLA_DataArray(const std::uint8_t* buffer, std::int64_t bytes, std::uint32_t* out) {
        MsoCapture::CopyDeviceDataToLA_DataArray(buffer, bytes, out);
    }
    // The sample period in nanoseconds of the capture as the instrument was programmed (2.5 at
    // 400 MHz, where the whole-nanosecond table value is 2).
    double GetThisDeviceSamplePeriodNs() const { return m_capture.GetThisDeviceSamplePeriodNs(); }
    // The poll interval of the acquisition in ms: capture length x sample period in ms, / 5, >= 1.
    int GetPollIntervalMs() const { return m_capture.GetPollIntervalMs(); }

    // ===== Analog scaling and timebase (tables here, the cursor-dependent ones MsoCursors) ======

    static double IntToAD_Voltage(unsigned code);
    static int AD_VoltageToInt(float v);
    static int OSCO_OffsetVoltageToInt(double v);
    static double IntToOSCO_OffsetVoltage(int code);
    static double IntToOSCO_TriggerVoltage(int code) { return IntToOSCO_OffsetVoltage(code); }
    static int LA_TriggerVoltageToInt(float v);
    static double IntToLA_TriggerVoltage(int code);
    static int LA_TriggerVoltageTo_CurSel_Int(float v);
    static double LA_TriggerVoltage_CurSel_IntToVoltage(int index, double userVoltage);
    static std::string LA_TriggerVoltage_CurSel_IntToString(int index);
    static double GetPerDIV_Voltage_Form_Index(int index);
    static double GetPerDIV_RealVoltage(int index, int probe);
    static double ADRealVoltageToRealVoltage(int index, int probe, double v);
    static double SampleRateOfIndex(int frequencyIndex, std::int64_t extClockPeriodNs);
    static std::int64_t TimeBaseOfIndex(int frequencyIndex, std::int64_t extClockPeriodNs);
    static int SampleModeOfIndex(int frequencyIndex);
    static int DIV_TimeToSample_FrequencyIndex(int timePerDivIndex);
    static void DIV_TimeToDisplay_DIV(int timePerDivIndex);
    static void OneTimeAvgWaveADValue(unsigned* values, unsigned* scratch, int count, int n);

    int GetOSCO_OffsetInt() const { return m_cursors.GetOSCO_OffsetInt(); }
    int OSCO_TriggerVoltageToInt() const { return m_cursors.OSCO_TriggerVoltageToInt(); }
    double GetCurrentPerDIV_RealVoltage() const { return m_cursors.GetCurrentPerDIV_RealVoltage(); }
    double ADRealVoltageToRealVoltage(double v) const { return m_cursors.ADRealVoltageToRealVoltage(v); }
    double AD_DifVoltageToRealDifVoltage(double v) const { return ADRealVoltageToRealVoltage(v); }
    double RealDifVoltageToAD_DifVoltage(double v) const { return m_cursors.RealDifVoltageToAD_DifVoltage(v); }
    double IntToRealSignal_Voltage(unsigned code) const { return m_cursors.IntToRealSignal_Voltage(code); }
    double ADValueToRealADVoltage(double code) const { return m_cursors.ADValueToRealADVoltage(code); }
    std::int64_t GetThisDeviceTimeBase() const { return m_settings.timeBase(); }
    void UpdateThisDevice_nFrequence() { m_settings.UpdateThisDevice_nFrequence(); }
    void UpdateThisDeviceSampleMode() override { m_settings.UpdateThisDeviceSampleMode(); }
    int ThisDeviceSampleModeIsEXTClockMode() const { return m_settings.ThisDeviceSampleModeIsEXTClockMode(); }
    int ThisDeviceSampleModeIsLowSpeedMode() const { return m_settings.ThisDeviceSampleModeIsLowSpeedMode(); }
    int ThisDeviceSampleModeIsNormalMode() const { return m_settings.ThisDeviceSampleModeIsNormalMode(); }
    int ThisDeviceSampleModeIsDoubleMode() const { return m_settings.ThisDeviceSampleModeIsDoubleMode(); }
    int DSOAutoCalIsActive() const { return ThisDeviceSampleModeIsNormalMode(); }
    // The software gain of a held capture (1 while running).
    void UpdateThisDeviceSoftAmplifier() override { m_cursors.UpdateThisDeviceSoftAmplifier(); }

    // ===== Voltage cursors (MsoCursors) ==========================================================

    static int GetThisDeviceVoltageCursorSize() { return 4; }
    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const {
        return m_cursors.GetThisDeviceVoltageCursorSptr(index);
    }
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const {
        return m_cursors.VoltageCursorToIndex(cursor);
    }
    // Limits v to -0.4..0.4; the DC offset (index 0) with move set first moves the trigger level
    // by the same amount. With update the pixel offsets follow.
    void SetThisDeviceVoltageCursorVoltage(int index, double v, int update, int move) {
        m_cursors.SetThisDeviceVoltageCursorVoltage(index, v, update, move);
    }
    void UpdateDCOffsetRealVoltage() { m_cursors.UpdateDCOffsetRealVoltage(); }
    void UpdateTriggerRealVoltage() { m_cursors.UpdateTriggerRealVoltage(); }
    void UpdateAVoltageCursorRealVoltage() { m_cursors.UpdateAVoltageCursorRealVoltage(); }
    void UpdateBVoltageCursorRealVoltage() { m_cursors.UpdateBVoltageCursorRealVoltage(); }
    void UpdateThisDeviceAllVoltageCursorRealVol() { m_cursors.UpdateThisDeviceAllVoltageCursorRealVol(); }
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const {
        return m_cursors.RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(index, volts);
    }
    void InitialDSOAllVoltageCursor(int update) { m_cursors.InitialDSOAllVoltageCursor(update); }
    // TRUE when volts lies within the real range of -0.4..0.4 at that setting (shifted by the
    // DC-offset volts for indices 1-3). The range message is the settings checks' business.
    static int Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                                double dcOffsetVolts) {
        return MsoCursors::Check_DSO_CH_AnyVolCursorVoltage(index, voltPerDivIndex, probe, volts, dcOffsetVolts);
    }

    // ===== Calibration blocks (MsoCalibration) ===================================================

    static constexpr const char* AdjMagic = MsoCalibration::AdjMagic;
    int CheckADJBlockHaveADJData(int defaultBlock) { return m_calibration.CheckADJBlockHaveADJData(defaultBlock); }
    int ReadDeviceADJValueToUSB_EEPROM(int defaultBlock) {
        return m_calibration.ReadDeviceADJValueToUSB_EEPROM(defaultBlock);
    }
    int WriteDeviceADJValueToUSB_EEPROM(int defaultBlock) {
        return m_calibration.WriteDeviceADJValueToUSB_EEPROM(defaultBlock);
    }
    int GetDSODCOffsetAdjData(int use) const { return m_calibration.GetDSODCOffsetAdjData(use); }
    int GetDSOTriggerAdjData(int use) const { return m_calibration.GetDSOTriggerAdjData(use); }
    // The 256-byte block of the current calibration, and its decoding (false, nothing changed,
    // for a block without the magic).
    std::vector<std::uint8_t> EncodeADJBlock() const { return m_calibration.EncodeADJBlock(); }
    bool DecodeADJBlock(const std::uint8_t* block, std::size_t size) {
        return m_calibration.DecodeADJBlock(block, size);
    }

    // ===== Auto-set and self-calibration (MsoAutoSet, MsoSelfCalibration) ========================

    // Each runs on the user-interface thread while no device thread runs (the Normal page stops
    // them first) and gives 1 when it succeeded, else 0 with the reason in LastProcedureOutcome().
    // The automatic set-up: volts per division, time per division and trigger level for the
    // analog signal.
    int Device_AutoSet() override;
    // The self-calibration with the input grounded, saved to the instrument's EEPROM.
    int AutoAdjust_ThisDevice() override;
    // The first calibration ever made (block 1) made the current one again.
    int LoadDefaultAdjust_ThisDevice() override;
    corvanta::ProcedureOutcome LastProcedureOutcome() const override { return m_lastOutcome; }

    // ===== Model defaults (MsoSettings) ==========================================================

    // Reads the defaults record from the profile (the process's profile).
    void InitialDefaultSignalStruct() { m_settings.InitialDefaultSignalStruct(); }
    // Writes the record to the profile.
    void WriteDefaultSetToProfile() { m_settings.WriteDefaultSetToProfile(); }

    // ===== Signals ===============================================================================

    // Makes the signal enables consistent with the sample mode; TRUE when any changed (and then
    // WMU_SIGNAL_TREES_REFRESH went to the main window).
    int CheckAllChannelEnable() override;
    int SetSignalEnable(SignalLabel* label, int on);
    int GetSignal_Can_Enable(const SignalLabel* label) const;
    int GetSignal_Can_Enable(int source) const;

    // ===== Status and threads ====================================================================

    // The threads' start, stop, suspend and resume and the status reports are the kit's
    // (InstrumentModule, DeviceThreads). With lost set: connect status 0.
    void Device_EndThread(int lost);
    void ReadExtKey_EndThread(int lost) { Device_EndThread(lost); }
    // Waits for the event while the caller's messages flow (WaitDispatch.h).
    int WaitForEventObject(corvanta::Event* event, int timeoutMs = -1);

private:
    friend class MsoAcquisition;
    friend class MsoRunKeyWatch;

    void setUpFromDefaults() override;
    void loadCalibration() override;
    // The current calibration block when the instrument holds one, else the first one ever made.
    void readCurrentCalibration();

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
    MSOPROBE_Page* pProbePage = nullptr;
    CCMSO_NORMAL* pNormalPage = nullptr;
    MsoSettings m_settings;
    MsoProgramming m_programming{*this};
    MsoCapture m_capture{*this};
    MsoCursors m_cursors{*this};
    MsoCalibration m_calibration{*this};
    MsoMeasurements m_measurements{*this};
    MsoDocumentSection m_document{*this};
    corvanta::ProcedureOutcome m_lastOutcome = corvanta::ProcedureOutcome::Done;
};
