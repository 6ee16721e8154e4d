#pragma once
#include "DsoDefaultSet.h"
#include "SamplePasses.h"

#include "kernel/Event.h"
#include "kit/DeviceModuleApp.h"
#include "kit/DeviceStatus.h"
#include "kit/DeviceWorker.h"
#include "kit/RegisterProtocol.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCablor;
class CPropSheetBar;
class CDSO5300_Normal;
namespace corvanta {
struct SettingsItem;
class SettingsStrings;
} // namespace corvanta

// One analog channel of the oscilloscope: its volts/div front end, its four voltage cursors, its
// sample buffers, its calibration corrections and what the main program reads of it.
struct DSO_CHn_Struct {
    VoltageCursorData_Struct* pBar1Cursor = nullptr;
    VoltageCursorData_Struct* pBar2Cursor = nullptr;
    VoltageCursorData_Struct* pTriggerCursor = nullptr;
    VoltageCursorData_Struct* pDCOffsetCursor = nullptr;
    int nDSOCHnVoltage_Per_DIV = 0; // 0 (5 V) .. 10 (2 mV) at x1
    double dSoftAmplifier = 1.0;    // "#SOFA": display scale of a held capture
    double dLastVoltPerDiv = 0.0;   // "#LHVPD": volts/div (with probe) of the last programmed capture
    unsigned uLastDCOffsetCode = 0; // "#LHC1OV": DC code of the last programmed capture
    int nDSOCHnProbe_Mux = 0;       // 0 x1, 1 x10, 2 x100, 3 x1000
    int nDSOCHnInputMode = 0;       // 0 GND, 1 DC, 2 AC

    // The channel's 8-bit samples, one per 32-bit value; the vector's size is the capacity.
    std::vector<std::uint32_t> pSamples;
    int nSampleCount = 0;
    // Five values per sample after sin(x)/x.
    std::vector<std::uint32_t> pInterpolated;
    int nInterpolatedCount = 0;

    int nTriggerAdjust = 0;       // trigger-DAC correction
    float fOffsetPoint[9] = {};   // DC-offset levels -0.4 .. +0.4 V at the converter
    int nPhase1Table[11][9] = {}; // DC-offset corrections: volts/div row x offset point
    int nPhase2Adjust = 0;        // fine DC-offset correction

    AutoCalResultStatus* pAutoCalResult = nullptr;

    std::vector<double> pSpectrum; // time-domain block for the main program's spectrum
    int nSpectrumLength = 0;
    // The block is worked out from pSamples when it is asked for, not with every capture: most
    // captures are never looked at in the spectrum. Pending until then, with the DC level to take off.
    bool bSpectrumPending = false;
    double dSpectrumLevel = 0.0;
    SignalLabel* pChannelLabel = nullptr;
    int bSpectrumShow = 0;
};

// The two-channel oscilloscope's device object (deliverable DSO5300): one per connected
// instrument. It finds and opens its instrument through its own transport, starts from the model
// defaults and the calibration blocks in the instrument's EEPROM, programs one capture at a time
// in the fixed order of Config_Device, reads each capture out (normal, interleaved or the
// low-speed FIFO stream), optionally interpolates it with sin(x)/x, and writes it into the
// device's value-change store as the changes of its two 8-bit channel buses.
//
// Threads: at most one of two workers runs per device, the Run-key thread (watches the hardware
// key while idle) or the acquisition thread. Both talk to the instrument only while they run; the
// user-interface thread starts and stops them. Settings the acquisition thread reads are changed
// under SettingsMutex() and announced with the reconfigure event.
//
// Not built here (they keep the interface's neutral answers): the control bar and its page, the
// self-calibration, the automatic set-up and the document section.
class CDSO5300App : public CDeviceModuleApp {
public:
    static constexpr const char* ProductString = "USB-DSO-5300-128";
    static constexpr const char* ShowNameWord = "DSO-5300-SN:";
    static constexpr const char* BarTitle = "YDSO-5300-128 Control";
    static constexpr const char* BarStateKey = "Tervalon_YDSO5300128CTRLBAR";
    static constexpr int BarId = 59452;
    static constexpr int SourceCount = 16; // CH1 bits 0..7, CH2 bits 0..7
    static constexpr int SampleRateCodeCount = 26;
    // Commands of the control page that the threads post (kit/PageCommand.h).
    static constexpr int IdRunStop = 1014;
    static constexpr int IdForceTrigger = 1027;

    // The run state: every capture setting, the two channel records and the lane offset. The
    // control page keeps a pointer to it. Fields are named by their profile keys where the
    // defaults have one, else by their tag in the document section.
    struct DeviceSetting_Struct {
        int bTime_FrequenceModeSel = 1;
        std::uint16_t usDeviceID = 0;      // "#DID"
        std::uint16_t usDeviceVersion = 0; // "#DVersion"
        int nFrequence = 0;                // "#FREQ": sample-rate code 0..25, derived
        std::uint16_t usMemory_Size_Number = 0;
        int nSampleRate = 24;
        std::uint8_t ucEXT_Trigger_Set = 3;
        int bEnable_TriggerOut = 0;
        int nSel_Trigger_Source = 0; // 0 CH1, 1 CH2, 2 external input
        int nTriggerOutSignalSEL = 0;
        int nExt_ButtonFunSEL = 1; // 0 none, 1 run/stop, 2 force trigger
        std::uint16_t usTrigger_Count = 1;
        std::int64_t llTriggerBarPos = 0; // "#TRIB": trigger position in samples
        std::int64_t llTriggerDelay = 0;  // "#TRID": samples after the trigger
        int bTriggerBarFlag = 0;          // "#DCTB": bit 7 of register 101
        int nTime_Per_DIV_Index = 27;
        int nDSORunType = 0; // 0 automatic, 1 normal, 2 single shot
        int nDSOPersistModeShowWave = 1;
        int bDSONyquist = 0;
        int nDSODrawLineMode = 0;
        int bDCOffsetCatenaTriggerBar = 1;
        int nAutoSetPollCount = 0;
        int bForcedTrigger = 0; // automatic mode forced the trigger of the current capture
        std::uint8_t ucOSCO_Trigger_Set = 0;
        int nDSO_BW_Limit = 0;
        DSO_CHn_Struct CH[2]; // CH1, CH2
        int nPulseWidthCompareType = 0;
        std::string sPulseWidthTimeValue1 = "10ns";
        std::string sPulseWidthTimeValue2 = "10ns";
        int nLaneOffset = 0; // CH1 lane A minus lane B, in DC-offset DAC codes
    };

    // A device object with the process's transport (bound to the process's device bus).
    CDSO5300App();
    // A device object with the given transport (tests record its traffic).
    explicit CDSO5300App(std::unique_ptr<CCablor> transport);
    ~CDSO5300App() override;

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
    // Threads cannot be frozen from outside here: both workers pause at their next checkpoint
    // until resumed (or stopped).
    void Suspend_This_Device_All_Thread() override;
    void Resume_This_Device_All_Thread() override;

    void SetThisDeviceConnectStatus(int status) override;
    int GetThisDeviceConnectStatus() override;
    // 0 for the statuses -1 and 0, else 1 (also for -2 and 2).
    int ThisDeviceIsConnected() override;

    // The bar comes with the control pages; until then creating it does the device's part: the
    // status page becomes the receiver of the status reports and hears the current connect status.
    // The result is null (no bar).
    CSizingControlBar* CreateThisDeviceCtrlDialog(QMainWindow* frame, corvanta::MessageTarget kivaroPage,
                                                  std::vector<CSizingControlBar*>& bars, int n, int mode) override;
    // The device's part of closing the bar (resume, stop both threads, relays and FPGA power off,
    // close USB, free the signals and buffers). Null, as there is no bar.
    CSizingControlBar* CloseThisDeviceBar() override;

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    double GetThisDeviceSampleRate() override;
    int GetThisDevice_DSO_Class_Size() override { return 2; }
    double GetThisDeviceSoftAmplifier(int channel) override;
    int GetThisDeviceDCOffsetIntValue(int channel) override;
    unsigned GetThisDeviceDSOCHLastDCOffsetValue(int channel) override;
    int GetThisDevicePersistMode() override { return Setting.nDSOPersistModeShowWave; }
    int GetThisDeviceDrawLineMode() override { return Setting.nDSODrawLineMode; }
    double ADRealVoltageToRealVoltage(int channel, double value) override;
    double AD_DifVoltageToRealDifVoltage(int channel, double value) override;
    double RealDifVoltageToAD_DifVoltage(int channel, double value) override;

    void InitialThisDeviceAutoCalResult() override;
    void RemoveThisDeviceAutoCalResult() override;
    int GetThisDeviceAutoCalResultSize() override { return 2; }
    AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel) override;

    int GetThisDeviceSpectrumSize() override { return 2; }
    const double* GetThisDeviceSpectrumDataPtr(int channel) override;
    int GetThisDeviceSpectrumDataLength(int channel) override;
    corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int channel) override;
    void SetThisDeviceSpectrumShowWave(int channel, int show) override;
    int GetThisDeviceSpectrumShowWave(int channel) override;
    std::string GetThisDeviceSpectrumChannelName(int channel) override;

    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) override;

    // ===== Discovery and opening =================================================================

    // Opens the instrument of the control block's identity, switches the FPGA power on, waits
    // 200 ms and pulses the PLL reset; connect status 1. On failure a status of 0 or above becomes
    // 0, -2 stays, any other negative one becomes -1. An identity without a serial is never opened:
    // it would reach whichever instrument of those ids comes first.
    int GetDevice();
    int CloseUSB();
    // ShowNameWord followed by all eight serial bytes in upper-case hexadecimal without leading
    // zeros.
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);
    // The profile name under which this device's bar keeps its layout: BarStateKey followed by
    // the device's serial, so that two oscilloscopes never share one layout.
    std::string BarStateProfileName() const;

    // ===== Register protocol =====================================================================

    corvanta::RegisterProtocol& Registers() { return m_reg; }

    int Reset_Device() { return m_reg.Reset_Device(); }
    int Reset_PLL();
    int Initial_Device() { return m_reg.Initial_Device(); }
    int Close_Device() { return m_reg.Close_Device(); }
    int Pull_Pause_Device() { return m_reg.Initial_Device(); }
    int Push_Pause_Device() { return m_reg.Close_Device(); }
    // Bit 6 in low-speed automatic mode, else bit 2.
    int Start_Device();
    int Stop_Device() { return m_reg.Stop_Device(); }
    int Read_Mode_Pre_Reset() { return m_reg.Read_Mode_Pre_Reset(); }
    int Get_Device_Status(int report) { return m_reg.Get_Device_Status(report); }
    void Clear_Device_Status() { m_reg.Clear_Device_Status(); }
    int Set_Force_Trigger(int force) { return m_reg.Set_Force_Trigger(force); }
    int IsRunIn_LowSpeedMode() const { return m_reg.IsRunIn_LowSpeedMode(); }

    int Set_DSO_CH1_VGA();
    int Set_DSO_CH2_VGA();
    // Both gains (10 ms apart), then the relays.
    int PerDIVToRelayCtrl();
    // The relay chain 0, reversed mode byte, reversed input byte. Both 0: every relay off.
    int Set_OSCO_All_Relay_Status(std::uint8_t inputByte, std::uint8_t modeByte);
    // The four DACs in the order 1, 2, 4, 8 with the flags 0, 0, 1; stops at the first failure.
    int Set_OSCO_ALL_DA_Data(int ch1Trigger, int ch1Offset, int ch2Offset, int ch2Trigger);
    int Set_OSCO_DA_Data(int n, int value);
    int Set_Device_Frequency();
    int Set_Device_SampleMode();
    // Register 53, then the buffers sized for the memory depth.
    int Set_Device_RAM_Size();
    int Set_Trigger_Ctrl();
    int Set_Trigger_Parameter();
    int SetDSOClockDelayLine(std::uint8_t value);
    // Programs one capture; phase 0 normal, 1 DC-offset phase-1, 2 trigger calibration, 3 DC-offset
    // phase-2 measurement. 0 at the first failed write.
    int Config_Device(int phase);

    // The relay bytes of the current settings (before the bit reversal).
    std::uint8_t RelayInputByte() const;
    std::uint8_t RelayModeByte() const;
    // Register 137 and the two pulse-width registers of the current settings.
    int Get_Trigger_SetValue() const;
    std::uint8_t GetDSO_Trigger_SetValue() const;
    void GetDSOPulseWidthSwtValue(std::int64_t& first, std::int64_t& second) const;

    // ===== Tables ================================================================================

    static std::uint8_t GetDSO_CH1_DIVToRelayCtrl(int voltPerDivIndex);
    static std::uint8_t GetDSO_CH2_DIVToRelayCtrl(int voltPerDivIndex);
    static std::uint8_t GetDSO_CHn_DIVTo_VGA_Ctrl(int voltPerDivIndex);
    static double GetDSO_CHn_DIVTo_VGA_Amp(int voltPerDivIndex);
    static std::uint8_t NumberToFrequency_SetData(int sampleRateCode);
    static double SampleRateOfCode(int sampleRateCode);
    static std::int64_t TimeBaseOfCode(int sampleRateCode);
    static int DIV_TimeToSample_FrequencyIndex(int timePerDivIndex);
    static int SampleModeOfCode(int sampleRateCode);
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber);

    // ===== Sampling state ========================================================================

    std::int64_t GetThisDeviceTimeBase();
    void UpdateThisDevice_nFrequence();
    void UpdateThisDeviceSampleMode();
    void UpdateThisDeviceMemoryMode();
    int ThisDeviceSampleModeIsLowSpeedMode() const { return nSampleMode == 2; }
    int ThisDeviceSampleModeIsNormalMode() const { return nSampleMode == 0; }
    int ThisDeviceSampleModeIsDoubleMode() const { return nSampleMode == 3; }
    int ThisDeviceMemoryIsDoubleMode() const { return nMemoryMode == 3; }
    std::int64_t Get_Device_RAM_Size_Set() const { return nCaptureLength; }

    // ===== Scales ================================================================================

    static double IntToAD_Voltage(unsigned code);
    static int AD_VoltageToInt(double volts);
    static int DSO_DCOffsetVoltageToInt(double volts);
    static double IntToDSO_DCOffsetVoltage(int code);
    static double IntToOSCO_TriggerVoltage(int code) { return IntToDSO_DCOffsetVoltage(code); }
    // Volts/div of the channel with its probe factor; 0 for other channels.
    double GetPerDIV_RealVoltage(int channel) const;
    double IntToRealSignal_Voltage(int channel, unsigned code) const;
    int Get_DSO_CHn_TriggerVoltageInt(int channel) const;
    double DCOffsetLevel(int channel) const;
    double TriggerLevel(int channel) const;
    void UpdateThisDeviceSoftAmplifier();

    // ===== Measurements and spectrum =============================================================

    int DSOAutoCalIsActive(int channel) const;
    void Clear_All_AutoCal_Value();
    int OSCO_Value_AutoCal(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                           int valueCount, double period);
    void CalRisingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period);
    void CalFallingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period);
    int Fouries_Process(int channel, const std::uint32_t* v, int n);

    // ===== Read-out and processing ===============================================================

    // Reads the capture (or drains the FIFO stream in low speed) and writes it into the store; with
    // rawOnly only the raw bytes reach the sample arrays. 0 when a transfer failed.
    int Read_RAM_Data(int rawOnly);
    // The part of the read-out after the transfer: sample arrays, measurements, trigger time,
    // sin(x)/x and the store. 0 when reading the hardware trigger time failed.
    int ConvertRawCapture();
    std::int64_t AnyModeGetTriggerBar() const;
    std::int64_t SearchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                               int forward, std::int64_t step, double period);
    void nyquist(int channel, std::int64_t timePerSample);
    void CopyDSODataToDSODataArray();
    void CopyDeviceDataToOSCODataArray(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                       std::int64_t rawLength);
    void CopyGNDDataToOSCODataArray(int doubleMode, int channel, std::int64_t rawLength, unsigned code);
    void InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase);
    void RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code, int ch2Gnd,
                                     unsigned ch2Code);
    void RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code);
    void OneCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* values, int count,
                                       std::int64_t t0, std::int64_t step);
    void TwoCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* ch1,
                                       const std::uint32_t* ch2, int count, std::int64_t t0, std::int64_t step);
    void RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, int ringStart,
                                         int ringCount, std::int64_t t0, std::int64_t step);
    // Rebuilds a channel's samples from the store (a capture read back from a document): the bits
    // of the sources firstSource .. firstSource + 7, one value per step of time. 0 for a channel
    // other than 0 or 1 or a step that is not positive.
    int CopyDeviceVCDDataToOSCODataArray(int channel, int firstSource, std::int64_t step);
    int ReAlloc_Memory_Length_Form_Memory_Number();
    void FreeThisDeviceAllMallocMemory();

    // Tenths (0..10) from sample x0 at which the straight line from y0 to y1 reaches level.
    static int InterPolation(double y0, std::int64_t x0, double y1, std::int64_t x1, double level);
    // Consecutive one bits from bit 0 of a 24-bit value.
    static int LogicEnCode16(std::uint32_t value);

    // ===== Signals and voltage cursors ===========================================================

    int CheckAllChannelEnable();
    int SetSignalEnable(SignalLabel* label, int on);
    int GetSignal_Can_Enable(int source) const;
    static int GetThisDeviceVoltageCursorSize() { return 8; }
    // 0 CH1 DC offset, 1 CH1 trigger, 2 CH1 Bar 1, 3 CH1 Bar 2, 4..7 the same of CH2.
    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const;
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const;
    void SetThisDeviceVoltageCursorVoltage(int index, double level, int updatePixels, int link);
    void UpdateDCOffsetRealVoltage(int channel);
    void UpdateTriggerRealVoltage(int channel);
    void UpdateAVoltageCursorRealVoltage(int channel);
    void UpdateBVoltageCursorRealVoltage(int channel);
    void UpdateThisDeviceAllVoltageCursorRealVol();
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const;
    void InitialDSOAllVoltageCursor(int updatePixels);

    // ===== Calibration blocks ====================================================================

    static constexpr const char* AdjMagic = "ADJ001";
    int CheckADJBlockHaveADJData(int channel, int factory);
    int ReadDeviceADJValueToUSB_EEPROM(int channel, int factory);
    int GetDSOTriggerAdjData(int channel, int apply) const;
    int GetDSODCOffsetPhase1AdjData(int channel, int apply) const;
    int GetDSODCOffsetPhase2AdjData(int channel, int flag) const;
    // Decodes a 256-byte block into the channel (and the lane offset); false without the magic.
    bool DecodeADJBlock(int channel, const std::uint8_t* block, std::size_t size);

    // ===== Model defaults ========================================================================

    void InitialDefaultSignalStruct();
    // Writes the defaults block to the profile.
    void WriteDefaultSetToProfile();
    // When the block says so (bExitApplytoDefault), writes the device's current settings as the
    // next device's defaults; the block itself stays.
    void WriteCurrentSetToProfile() override;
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
    double Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                            double dcOffset);
    // The strings settings texts are written and read with (the device's bundle).
    corvanta::SettingsStrings SettingsTextStrings() const;

    // ===== Status and threads ====================================================================

    corvanta::DeviceStatus& Status() { return m_status; }
    void SetThisDeviceRunStatus(int status) { m_status.setRunStatus(status); }
    void NotifyKivaroThisDeviceWorkStatusChange(int code) { m_status.notifyWorkStatus(code); }
    void ClearWorkStatusPipe() { m_status.clearPipe(); }
    void CheckNotifyKivaroWorkStatusPipe() { m_status.checkNotifyPipe(); }
    int Run_Thread_ReadExtKey();
    int Stop_Thread_ReadExtKey();
    void ReadExtKey_EndThread(int lost);
    int Stop_Thread_Device(int restartKey);
    void Device_EndThread(int lost);
    int GetThisDeviceReadExtKeyRunStatus() const { return ReadExtKeyRunStatus.load(); }
    void UpdateNormalPage() {}

    // The settings the acquisition thread reads while it programs and converts a capture. Whoever
    // changes them from another thread holds this first, then sets the reconfigure event.
    std::recursive_mutex& SettingsMutex() { return m_settingsMutex; }
    // Where the page's commands (WM_COMMAND 1014, 1027, WMU_SINGLE_CAPTURE_DONE) go; none until
    // the control page exists.
    void SetNormalPageWindow(corvanta::MessageTarget page);
    corvanta::MessageTarget NormalPageWindow() const;

    SharedMemControlHandle* GetSharedMemCtrl() const { return pSharedMemCtrl; }
    CCablor& Transport() { return *m_USB; }

    // ===== Fields ================================================================================

    CPropSheetBar* pCtrlBar = nullptr;
    CDSO5300_Normal* pNormalPage = nullptr;
    std::vector<std::uint8_t> pLastLevel; // per source id: '0', '1' or 99; empty until first used
    DeviceSetting_Struct Setting;
    DSODefaultSet_Struct DefaultSet;
    int nSampleMode = 0; // 0 normal, 1 external clock (never set), 2 low speed, 3 double
    int nMemoryMode = 0; // 0 normal, 3 double
    std::vector<std::uint8_t> pRawBuffer;
    int nFIFORingCount = 0;
    int nFIFORingStart = 0;
    std::int64_t nCaptureLength = 0;
    std::int64_t nTriggerPosition = 0;
    std::int64_t nRawLength = 0;
    SharedMemControlHandle* pSharedMemCtrl = nullptr;
    std::shared_ptr<corvanta::Event> hReConfigEvent;
    std::atomic<int> bStopThread{0};
    std::atomic<int> ReadExtKeyRunStatus{0};
    std::atomic<int> bStopReadExtKey{0};

private:
    friend class DsoAcquisition;
    friend class DsoRunKeyWatch;

    void deviceSleepMs(int ms);
    bool lockFree(int timeoutMs);
    void unlockFree();
    int openUsbOnly();
    void loadCalibration();
    // Stops and joins both workers whatever their state (removal, destruction).
    void stopAllThreads();
    int lowSpeedAutomatic();
    std::int64_t pollIntervalMs();
    int readFifo(double sampleRate, std::int64_t timePerSample, int& sleepMs);
    int readCapture(int rawOnly);
    void postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam);
    // The copies behind CopyDSODataToDSODataArray, CopyDeviceDataToOSCODataArray and
    // CopyGNDDataToOSCODataArray: each returns the statistics of the codes it put into the channel's
    // samples, so that the measurements need not read them again.
    std::array<corvanta::dsopasses::SampleStats, 2> copySamples();
    corvanta::dsopasses::SampleStats copyChannel(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                                 std::int64_t rawLength);
    corvanta::dsopasses::SampleStats fillGround(int doubleMode, int channel, std::int64_t rawLength, unsigned code);
    // OSCO_Value_AutoCal with the statistics of `samples` when they are known already (nullptr
    // otherwise).
    int measure(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values, int valueCount,
                double period, const corvanta::dsopasses::SampleStats* known);
    // The spectrum input's sums (codes and their squares over n values) turned into Vmean and Vrms,
    // and the block itself, now or when it is asked for (see bSpectrumPending).
    void spectrumInput(int channel, const std::uint32_t* v, int n, std::uint64_t codes, std::uint64_t squares);
    static void fillSpectrumBlock(DSO_CHn_Struct& ch, const std::uint32_t* v, int n);

    std::unique_ptr<CCablor> m_USB;
    corvanta::DeviceStatus m_status;
    corvanta::RegisterProtocol m_reg;
    std::recursive_mutex m_settingsMutex;
    // The store writers' room for a capture's bytes, one plane per channel; kept between captures.
    std::vector<std::uint8_t> m_writerPlanes;

    corvanta::DeviceWorker m_acquisition;
    corvanta::DeviceWorker m_runKeyWorker;
    // The pause a stream's redraw asks for; the acquisition takes it after giving the store back.
    std::atomic<int> m_streamPauseMs{0};

    mutable std::mutex m_pageMutex;
    corvanta::MessageTarget m_pageWindow;
};
