#pragma once
#include "MsoProbeDefault.h"

#include "kernel/Event.h"
#include "kit/AcquisitionLoop.h"
#include "kit/DeviceModuleApp.h"
#include "kit/DeviceStatus.h"
#include "kit/DeviceWorker.h"
#include "kit/RegisterProtocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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
// Not built yet: the document section.
class CVemora_MApp : public CDeviceModuleApp {
public:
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

    using CDeviceModuleApp::Initial_Device_Data;

    // ===== The device-module interface ===========================================================

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;

    int Initial_Device_Data(SharedMemControlHandle* handle) override;
    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;
    void ThisDeviceIsBeginWork() override;

    int Run_Thread_Device() override;
    void StopThisDevice() override;
    int GetThisDeviceRunStatus() override;
    int Suspend_Device() override;
    int Resume_Device() override;
    // A cooperative pause of both threads at their next safe point (never while holding the store).
    void Suspend_This_Device_All_Thread() override;
    void Resume_This_Device_All_Thread() override;

    void SetThisDeviceConnectStatus(int status) override;
    int GetThisDeviceConnectStatus() override;
    int ThisDeviceIsConnected() override; // 1 for a status above 0

    // The control bar and its pages are widgets: they are built by the control-bar factory that
    // the module's pages library registers for this device type (kit/ControlBarFactory.h).
    // Without one (the engine on its own) there is no bar and the calls below do only the
    // device's part. Creating the bar also makes the status page the receiver of the status
    // reports and sends it the current connect status. CloseThisDeviceBar takes the bar down,
    // then (when the device was set up) resumes a suspended device, stops both threads, switches
    // the hardware off and frees the labels and buffers; the result is the former bar, null when
    // there was none.
    CSizingControlBar* CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget kivaroPage,
                                                  std::vector<CSizingControlBar*>& bars, int n, int mode) override;
    CSizingControlBar* CloseThisDeviceBar() override;
    int ThisDeviceCtrlBarIsWindow() override;
    int ThisDeviceCtrlBarIsVisible() override;
    void ThisDeviceCtrlBarShowBar() override;
    void GetDeviceCtrlBarRect(QRect* rect) override;
    void DockControlBarOnRect(QMainWindow* frame, int dockBarId, const QRect* rect, int flag) override;
    void DockControlBarLeftOf(QMainWindow* frame, CSizingControlBar* otherBar) override;
    void UpdateWindowText() override;
    void UpdateProbeList() override;
    // Reloads the Normal page's controls while it is a visible window.
    void UpdateNormalPage();

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    void WriteCurrentSetToProfile() override;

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

    double GetThisDeviceSampleRate() override;
    int GetThisDevice_DSO_Class_Size() override { return 1; }
    double GetThisDeviceSoftAmplifier(int channel) override;
    int GetThisDeviceDCOffsetIntValue(int channel) override;
    unsigned GetThisDeviceDSOCHLastDCOffsetValue(int channel) override;
    int GetThisDevicePersistMode() override { return PersistMode; }
    int GetThisDeviceDrawLineMode() override { return DrawLineMode; }
    double ADRealVoltageToRealVoltage(int channel, double value) override { return ADRealVoltageToRealVoltage(value); }
    double AD_DifVoltageToRealDifVoltage(int channel, double value) override {
        return ADRealVoltageToRealVoltage(value);
    }
    double RealDifVoltageToAD_DifVoltage(int channel, double value) override {
        return RealDifVoltageToAD_DifVoltage(value);
    }

    void InitialThisDeviceAutoCalResult() override;
    void RemoveThisDeviceAutoCalResult() override;
    int GetThisDeviceAutoCalResultSize() override { return 1; }
    // The measurements are written with each capture while the acquisition thread holds the
    // store's Exec token: read them (and the spectrum block below) while holding it too.
    AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel) override;

    int GetThisDeviceSpectrumSize() override { return 1; }
    // The device has one analog channel: the channel argument is not looked at.
    const double* GetThisDeviceSpectrumDataPtr(int channel) override;
    int GetThisDeviceSpectrumDataLength(int channel) override;
    corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int channel) override;
    void SetThisDeviceSpectrumShowWave(int channel, int show) override { SpectrumShowWave = show; }
    int GetThisDeviceSpectrumShowWave(int channel) override { return SpectrumShowWave; }
    std::string GetThisDeviceSpectrumChannelName(int channel) override;

    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) override;
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) override;

    // ===== Measurements and spectrum input =======================================================

    // Measures the analog trace (values, count, sample period in seconds) into the measurement
    // record, with the spectrum block from the raw values. 1 when measured, 0 outside normal mode
    // (every measurement then invalid) or without a record.
    int OSCO_Value_AutoCal(const unsigned* raw, std::int64_t rawCount, const unsigned* values, std::int64_t count,
                           double period);
    // Fills the spectrum block (AD-relative levels, DC offset removed), Vmean and Vrms.
    void Fouries_Process(const unsigned* raw, std::int64_t count);
    // 10 %-90 % rise and fall times around the trigger index.
    void CalRisingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period);
    void CalFallingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period);
    void InitialThisSpectrum();

    // ===== Discovery and identification ==========================================================

    // Opens the instrument of the control block's identity and powers it (FPGA, 200 ms, analog,
    // 200 ms); connect status 1 unless it is -2. On failure: a status of 0 or above becomes 0, a
    // negative one other than -2 becomes -1. TRUE when open.
    int GetDevice();
    int CloseUSB();
    // TRUE when an entry of the list has the identity's vendor and product id and its non-empty
    // serial.
    static int CompareAllID(const USB_DEVICE_ALL_ID& id, const std::vector<const USB_DEVICE_ALL_ID*>& list);
    static int CheckSerialNumberIsEmpty(const USB_DEVICE_ALL_ID& id);
    // ShowNameWord and the first seven serial bytes ("MSO-3700-SN:A1..." for 0x0A, 0x01, ...).
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);
    int ReadDeviceID(unsigned char* id);
    int ReadHardWareDeviceVsrsion(unsigned* value) { return 1; }
    int ReadFirmWareDeviceVsrsion(unsigned* value) { return 1; }
    int Get_Device_Probe_Quantity() const { return ProbeQuantity; }

    // ===== Register protocol =====================================================================

    // The shared register operations (control and status shadows, trigger registers, ...).
    corvanta::RegisterProtocol& Registers() { return m_reg; }

    int Reset_Device() { return m_reg.Reset_Device(); }
    int Initial_Device() { return m_reg.Initial_Device(); }
    int Close_Device() { return m_reg.Close_Device(); }
    // Run bit, or the roll bit in roll mode with run type auto.
    int Start_Device();
    int Stop_Device() { return m_reg.Stop_Device(); }
    int Read_Mode_Pre_Reset() { return m_reg.Read_Mode_Pre_Reset(); }
    int Get_Device_Status(int report) { return m_reg.Get_Device_Status(report); }
    void Clear_Device_Status() { m_reg.Clear_Device_Status(); }
    int Set_Force_Trigger(int force) { return m_reg.Set_Force_Trigger(force); }

    // Register 52 from the frequency index, register 55 from the sample mode, register 53 from
    // the memory number with the capture buffers sized for it.
    int Set_Device_Frequency();
    int Set_Device_SampleMode();
    int Set_Device_RAM_Size();
    // The register-52 code of a frequency index (0 the external clock: 8, or 9 for clock edge 3).
    static std::uint8_t NumberToFrequency_SetData(int frequencyIndex, int clockEdge);
    // Memory numbers 3-10 give 1-8, the others 0.
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber);

    // Relays: the whole byte (shadow RelayReg) and single relays A-F (A bit 6, B 5, C 4, D 7,
    // E 2, F 3).
    int Set_OSCO_All_Relay_Status(std::uint8_t relays);
    int Set_OSCO_Relay(char relay, bool on);
    int Get_OSCO_Relay_OnOff(char relay, bool* on);
    // The relay byte for a volts-per-division index and input mode (0 ground, 2 with relay A),
    // written with Set_OSCO_All_Relay_Status.
    int PerDIVToRelayCtrl(int voltPerDivIndex, int inputMode, int unused = 0);
    static std::uint8_t RelayByteFor(int voltPerDivIndex, int inputMode);

    // Converters (10-bit codes sent shifted left by two): mask 1 trigger level, 2 DC offset, 4
    // threshold of pod A, 8 threshold of pod B, each with the load flag.
    int Set_OSCO_ALL_DA_Data(int triggerCode, int offsetCode, int thresholdACode, int thresholdBCode);
    int Set_OSCO_DA_Data(int n, int code);
    int Set_OSCO_DA_Reset(int reset);
    int Set_OSCO_All_DA_Sleep(int sleep);

    // The complete set-up in its fixed order; mode 0 normal, 1 offset calibration (no offset
    // correction), 2 trigger calibration (no trigger correction). FALSE as soon as a step fails.
    int Config_Device(int mode);

    // The acquisition's opening step: open, reset, run status 1, Config_Device(0), enable capture
    // (control bit 1), empty the work-status pipe, clear the status byte and start. Any failure
    // sets connect status 0 (a device that was never found stays -2), closes the device, takes the
    // run status back and returns FALSE.
    int Device_BeginCapture();

    // ===== Capture buffers =======================================================================

    // Sizes the buffers for MemoryNumber; CaptureSamples, CaptureBytes and CaptureTriggerPos follow.
    // FALSE when memory cannot be had (the old buffers stay).
    int ReAlloc_Memory_Length_Form_Memory_Number();
    void FreeThisDeviceAllMallocMemory();
    std::int64_t Get_Device_RAM_Size_Set() const { return CaptureSamples; }

    // ===== Read-out, trigger search and conversion ===============================================

    // Reads one capture (in roll mode: drains the FIFO) and writes it into the store with the
    // trigger at time 0; the caller holds the store's Exec token. With calibration set only the
    // analog values are taken (pAnalogData). FALSE when a transfer failed: the store then still
    // holds the last good capture.
    int Read_RAM_Data(int calibration);
    // Sample index of the trigger: 2 x CaptureTriggerPos + 1 in double mode, 4 x
    // (CaptureTriggerPos + 1) in the 400 MHz layout (four instants a word), else
    // CaptureTriggerPos + 1.
    std::int64_t AnyModeGetTriggerBar() const;
    // Time correction that puts the interpolated crossing of the trigger level (near index) at
    // time 0; 0 when there is none in the window. Also measures the rise or fall time there.
    std::int64_t SearchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back, int forward,
                               std::int64_t step, double period);
    // Tenths of a step from x0 to where the line from a to b reaches level (10 when it does not).
    static std::int64_t InterPolation(unsigned a, std::int64_t x0, unsigned b, std::int64_t x1, unsigned level);
    // Double mode: 0 or minus one step for a logic edge trigger that fell on the trigger word's
    // second instant or on the next word.
    std::int64_t SearchLATrigger(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                 std::int64_t step) const;
    // 400 MHz layout: the instants (0-3) by which a logic edge trigger on pod A lies after the
    // trigger word's first instant.
    int SearchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes) const;
    // Number of consecutive set bits from bit 0 (0-24).
    static int LogicEnCode16(unsigned v);
    // x5 sin(x)/x interpolation of count values into 5 x count values.
    static void nyquist(const unsigned* src, int count, unsigned* dst);
    // Resets the store for a capture (and with newStream the end time and the roll ring); the
    // store's TimeBase becomes timeBase; every source's last level becomes "not yet written".
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int newStream, double timeBase);
    // The store writers of each layout (1 when the whole capture fit the store, 0 when it was cut
    // or there is no store). Samples are read from bytes bytes of buffer, 5 per sample.
    int RealDataToVCD_Format_Normal(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step, int ground, unsigned offsetCode);
    int RealDataToVCD_Format_200MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step);
    // step may be fractional (400 MHz: 2.5 ns); instant n lies at start + round(n x step).
    int RealDataToVCD_Format_400MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, double step);
    int RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* handle, const std::uint8_t* ring,
                                        std::int64_t startByte, std::int64_t bytes, std::int64_t step);
    int nyquistDataToVCD_Format(SharedMemControlHandle* handle, const unsigned* values, std::int64_t count,
                                const std::uint32_t* logic, std::int64_t start, std::int64_t step);
    // Splitting the raw buffer: analog bits 18-27 of (bytes + 4) / 5 samples; bytes / 5 copies of
    // code; logic bits 0-17 of bytes / 5 samples.
    static void CopyDeviceDataToOSCODataArray(const std::uint8_t* buffer, std::int64_t bytes, unsigned* out);
    static void CopyGNDDataToOSCODataArray(std::int64_t bytes, unsigned* out, unsigned code);
    static void CopyDeviceDataToLA_DataArray(const std::uint8_t* buffer, std::int64_t bytes, std::uint32_t* out);
    // The sample period in nanoseconds of the capture as the instrument was programmed (2.5 at
    // 400 MHz, where the whole-nanosecond table value is 2).
    double GetThisDeviceSamplePeriodNs() const;

    // What the instrument was last programmed with (Config_Device): a capture is read out and
    // converted by these, not by settings the user has changed since (the change takes effect
    // when the instrument is programmed again).
    struct ProgrammedSetup {
        int FrequencyIndex = 25;
        int SampleMode = 0;
        std::int64_t ExtClockPeriodNs = 0;
        int InputMode = 0;
    };
    const ProgrammedSetup& Programmed() const { return m_programmed; }

    // ===== Analog scaling and timebase ===========================================================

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

    int GetOSCO_OffsetInt() const;
    int OSCO_TriggerVoltageToInt() const;
    double GetCurrentPerDIV_RealVoltage() const;
    double ADRealVoltageToRealVoltage(double v) const;
    double AD_DifVoltageToRealDifVoltage(double v) const { return ADRealVoltageToRealVoltage(v); }
    double RealDifVoltageToAD_DifVoltage(double v) const;
    double IntToRealSignal_Voltage(unsigned code) const;
    double ADValueToRealADVoltage(double code) const;
    std::int64_t GetThisDeviceTimeBase() const;
    void UpdateThisDevice_nFrequence();
    void UpdateThisDeviceSampleMode();
    int ThisDeviceSampleModeIsEXTClockMode() const { return SampleMode == 1; }
    int ThisDeviceSampleModeIsLowSpeedMode() const { return SampleMode == 2; }
    int ThisDeviceSampleModeIsNormalMode() const { return SampleMode == 0; }
    int ThisDeviceSampleModeIsDoubleMode() const { return SampleMode == 3; }
    int DSOAutoCalIsActive() const { return ThisDeviceSampleModeIsNormalMode(); }
    void UpdateThisDeviceSoftAmplifier();
    static void OneTimeAvgWaveADValue(unsigned* values, unsigned* scratch, int count, int n);

    // ===== Voltage cursors =======================================================================

    static int GetThisDeviceVoltageCursorSize() { return 4; }
    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const;
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const;
    // Limits v to -0.4..0.4; the DC offset (index 0) with move set first moves the trigger level
    // by the same amount. With update the pixel offsets follow.
    void SetThisDeviceVoltageCursorVoltage(int index, double v, int update, int move);
    void UpdateDCOffsetRealVoltage();
    void UpdateTriggerRealVoltage();
    void UpdateAVoltageCursorRealVoltage();
    void UpdateBVoltageCursorRealVoltage();
    void UpdateThisDeviceAllVoltageCursorRealVol();
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const;
    void InitialDSOAllVoltageCursor(int update);
    // TRUE when volts lies within the real range of -0.4..0.4 at that setting (shifted by the
    // DC-offset volts for indices 1-3). The range message is the settings checks' business.
    static int Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                                double dcOffsetVolts);

    // ===== Calibration blocks ====================================================================

    static constexpr const char* AdjMagic = "ADJ001";
    int CheckADJBlockHaveADJData(int defaultBlock);
    int ReadDeviceADJValueToUSB_EEPROM(int defaultBlock);
    int WriteDeviceADJValueToUSB_EEPROM(int defaultBlock);
    int GetDSODCOffsetAdjData(int use) const;
    int GetDSOTriggerAdjData(int use) const { return use ? TriggerAdjust : 0; }
    // The 256-byte block of the current calibration, and its decoding (false, nothing changed,
    // for a block without the magic).
    std::vector<std::uint8_t> EncodeADJBlock() const;
    bool DecodeADJBlock(const std::uint8_t* block, std::size_t size);

    // ===== Model defaults ========================================================================

    // Reads the defaults record from the profile (the process's profile).
    void InitialDefaultSignalStruct();
    // Writes the record to the profile.
    void WriteDefaultSetToProfile();

    // ===== Signals ===============================================================================

    // Makes the signal enables consistent with the sample mode; TRUE when any changed (and then
    // WMU_SIGNAL_TREES_REFRESH went to the main window).
    int CheckAllChannelEnable();
    int SetSignalEnable(SignalLabel* label, int on);
    int GetSignal_Can_Enable(const SignalLabel* label) const;
    int GetSignal_Can_Enable(int source) const;

    // ===== Status and threads ====================================================================

    corvanta::DeviceStatus& Status() { return m_status; }
    void SetThisDeviceRunStatus(int status) { m_status.setRunStatus(status); }
    void NotifyKivaroThisDeviceWorkStatusChange(int code) { m_status.notifyWorkStatus(code); }
    void ClearWorkStatusPipe() { m_status.clearPipe(); }
    void CheckNotifyKivaroWorkStatusPipe() { m_status.checkNotifyPipe(); }
    void SetThisDeviceReadExtKeyRunStatus(int status) { ReadExtKeyRunStatus = status; }
    // Stops the acquisition thread (waiting for it while the caller's messages flow) and clears
    // the run status; with restartKey the Run-key thread starts afterwards. FALSE when the thread
    // did not end in time.
    int Stop_Thread_Device(int restartKey);
    // Start and stop the Run-key thread (it runs only while no acquisition runs and the device is
    // connected).
    int Run_Thread_ReadExtKey();
    int Stop_Thread_ReadExtKey();
    // With lost set: connect status 0.
    void Device_EndThread(int lost);
    void ReadExtKey_EndThread(int lost) { Device_EndThread(lost); }
    // Waits for the event while the caller's messages flow (WaitDispatch.h).
    int WaitForEventObject(corvanta::Event* event, int timeoutMs = -1);
    // True while the acquisition thread (the Run-key thread) is alive.
    bool AcquisitionThreadAlive() const { return m_acquisition.alive(); }
    bool RunKeyThreadAlive() const { return m_runKeyWorker.alive(); }

    // The lock over the capture settings that the acquisition thread reads (the fields from
    // FrequencyIndex to the trigger conditions, the cursors' levels, MemoryNumber, RunType ...).
    // The thread holds it while it programs the instrument and while it converts a capture; the
    // user interface holds it while it changes such a field, then sets hReConfigEvent. Hold it
    // only for the change itself: never across a call that starts or stops a thread.
    std::recursive_mutex& SettingsMutex() const { return m_settingsMutex; }
    // How long the hand-over waits for the main program (tests shorten them).
    void SetHandOverTimeouts(const corvanta::HandOverTimeouts& timeouts) { m_timeouts = timeouts; }
    // What the last acquisition run handed over (valid once its thread has ended).
    corvanta::AcquisitionLoop::Counts LastRunCounts() const { return m_lastCounts; }
    // The poll interval of the acquisition in ms: capture length x sample period in ms, / 5, >= 1.
    int GetPollIntervalMs() const;

    SharedMemControlHandle* GetSharedMemCtrl() const { return pSharedMemCtrl; }
    CCablor& Transport() { return *m_USB; }

    // ===== Fields ================================================================================

    CPropSheetBar* pCtrlBar = nullptr;
    MSOPROBE_Page* pProbePage = nullptr;
    CCMSO_NORMAL* pNormalPage = nullptr;
    corvanta::MessageTarget NormalPageWindow; // where the page's messages go; none until the bar exists
    std::uint8_t pLastLevel[SourceCount] = {};

    int TimeBaseMode = 1;
    std::uint16_t DeviceID = 0;
    std::uint16_t DeviceVersion = 0;
    int FrequencyIndex = 0;
    std::uint16_t MemoryNumber = 0;
    std::uint8_t ExtTriggerCondition = 0;
    int TriggerOutEnable = 0;
    int TriggerSource = 0;
    int TriggerOutSignal = 0;
    int ExtButtonFunction = 0;
    std::uint16_t TriggerCount = 1;
    std::int64_t TriggerBarPos = 0;
    std::int64_t TriggerDelay = 0;
    int TriggerBarFlag = 0;
    std::uint8_t ExtClockEdge = 0;
    std::string ExtClockPeriodText;
    double ExtClockPeriodSec = 0.0;
    std::int64_t ExtClockPeriodNs = 0;
    int TimePerDivIndex = 0;
    int RunType = 0;
    int PersistMode = 0;
    int InterpolationOn = 0;
    int DrawLineMode = 0;
    int OffsetMovesTrigger = 0;
    int AutoSetPollCount = 0;
    int ForcedTrigger = 0;
    std::uint8_t DSOTriggerCondition = 0;
    VoltageCursorData_Struct* pBar1Cursor = nullptr;
    VoltageCursorData_Struct* pBar2Cursor = nullptr;
    VoltageCursorData_Struct* pTriggerCursor = nullptr;
    VoltageCursorData_Struct* pDCOffsetCursor = nullptr;
    int VoltPerDivIndex = 0;
    double SoftAmplifier = 1.0;
    double HeldVoltPerDiv = 0.0;
    unsigned HeldOffsetCode = 0;
    int ProbeIndex = 0;
    int InputMode = 0;
    std::vector<unsigned> pAnalogData;
    std::vector<unsigned> pInterpolatedData;
    int TriggerAdjust = 0;
    float OffsetCalVoltage[9] = {-0.4f, -0.3f, -0.2f, -0.1f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    int OffsetCalTable[11][9] = {};
    int OffsetAdjust = 0;
    AutoCalResultStatus* pAutoCalResult = nullptr;
    std::vector<double> pSpectrumData;
    int SpectrumLength = 0;
    SignalLabel* pSpectrumSignal = nullptr;
    int SpectrumShowWave = 0;
    float UserThreshold[2] = {};
    float Threshold[2] = {};
    std::vector<std::uint8_t> pTriggerConditions;
    int TriggerConditionCount = 0;
    std::vector<std::uint32_t> pLogicData;
    int LASampleRateIndex = 0;
    float LAThresholdAdjust[2] = {};
    SharedMemControlHandle* pSharedMemCtrl = nullptr;
    std::atomic<int> bStopThread{0};
    std::shared_ptr<corvanta::Event> hReConfigEvent;
    std::atomic<int> ReadExtKeyRunStatus{0};
    std::atomic<int> bStopReadExtKey{0};
    MsoProbeDefault ProbeDefault; // the model defaults record
    int SampleMode = 0;           // 0 normal, 1 external clock, 2 roll, 3 double
    std::vector<std::uint8_t> pCaptureBuffer;
    int RingCount = 0;
    int RingStart = 0;
    std::int64_t CaptureSamples = 0;
    std::int64_t CaptureTriggerPos = 0;
    std::int64_t CaptureBytes = 0;
    std::uint8_t RelayReg = 0;
    void* pAdjustBackup = nullptr;

private:
    friend class MsoAcquisition;
    friend class MsoRunKeyWatch;

    // The roll FIFO's read-out; sleepMs receives the pause to take before the next poll.
    int readRollFifo(std::int64_t step, double rate, std::int64_t& sleepMs);
    int readCaptureMemory(std::int64_t step, double rate, int calibration);
    void appendRingSlot(const std::uint8_t* data);
    void deviceSleepMs(int ms);
    bool lockFree(int timeoutMs);
    void unlockFree();
    int readADJBlock(int defaultBlock, std::vector<std::uint8_t>& block);
    void applyAcquisitionDefaults();

    std::unique_ptr<CCablor> m_USB;
    corvanta::DeviceStatus m_status;
    corvanta::RegisterProtocol m_reg;

    mutable std::recursive_mutex m_settingsMutex;
    corvanta::HandOverTimeouts m_timeouts;
    corvanta::AcquisitionLoop::Counts m_lastCounts;
    // Acquisition-thread state: the hardware counter's last reading (copied into the measurement
    // record while the store is held), the stream reset still to be done under the store token,
    // the poll interval and the polls counted towards a forced trigger.
    double m_counterHz = 0.0;
    int m_counterValid = 0;
    int m_counterOverflow = 0;
    bool m_streamResetPending = false;
    int m_pollIntervalMs = 1;
    int m_forcePolls = 0;
    corvanta::DeviceWorker* m_captureWorker = nullptr; // the worker reading a capture, for its sleeps
    ProgrammedSetup m_programmed;

    // Last: they stop (and join) their threads before anything they use is destroyed.
    corvanta::DeviceWorker m_acquisition;
    corvanta::DeviceWorker m_runKeyWorker;
};
