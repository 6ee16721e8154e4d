#pragma once
#include "LaCapture.h"
#include "LaDefaultSet.h"
#include "LaDeviceSetting.h"
#include "LaProgramming.h"
#include "LaSettings.h"

#include "kit/InstrumentModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCablor;
class CPropSheetBar;
class CTikoLA_Normal_Page;
class CTikoLA_Probe_Page;
class LaDocumentSection;
namespace corvanta {
struct SettingsItem;
class SettingsStrings;
} // namespace corvanta

// The logic analyzer's device object (deliverable Tiko_LA): one per connected analyzer (device type
// 4, product "USB-YLA-407"). It finds and opens its instrument through its own transport, starts
// from the model defaults in the profile, programs one capture at a time in the fixed order of
// Config_Device, reads each capture out of the memory (or streams the low-speed FIFO) and writes it
// into the device's store as the level changes of its nine channels (source ids 0..8), the trigger
// at time 0.
//
// A thin layer with the members the device-module interface and the framework name, over the parts
// it owns, each with its own state:
//     LaSettings     the current settings, the model defaults, the sample mode, the programmed set-up
//     LaProgramming  the registers and Config_Device
//     LaCapture      the read-out buffer and FIFO ring, the read-out and the conversion into the store
// What every instrument does alike (threads, status, binding, closing) is the kit's
// InstrumentModule, its acquisition steps and Run-key watch the kit's InstrumentAcquisition and
// InstrumentRunKeyWatch.
//
// Threads: at most one of the Run-key watch (which only reads the status: the analyzer reports no
// key) and the acquisition thread runs. Settings the acquisition thread reads are changed under
// SettingsMutex() and announced with the reconfigure event.
class CTiko_LAApp : public corvanta::InstrumentModule {
public:
    using DeviceSetting_Struct = LaDeviceSetting;

    static constexpr const char* ProductString = "USB-YLA-407";
    static constexpr const char* ShowNameWord = "Tiko LA-SN:";
    static constexpr const char* BarTitle = "YTiko LA-128 Control Bar";
    static constexpr const char* BarStateKey = "Tervalon_YTIKOLA128CTRLBAR";
    static constexpr int BarId = 0xE846;
    static constexpr int BarWidth = 700;
    static constexpr int BarHeight = 400;
    static constexpr int Channels = LaCapture::Channels;
    // Commands of the settings page that the threads post (kit/PageCommand.h).
    static constexpr int IdRunStop = 1014;
    static constexpr int IdForceTrigger = 1027;

    // A device object with the process's transport (bound to the process's device bus).
    CTiko_LAApp();
    // A device object with the given transport (tests record its traffic).
    explicit CTiko_LAApp(std::unique_ptr<CCablor> transport);
    ~CTiko_LAApp() override;

    // ===== The parts =============================================================================

    // The settings (under SettingsMutex() while the acquisition may run; the pages keep a pointer).
    DeviceSetting_Struct& Setting() { return m_settings.setting(); }
    const DeviceSetting_Struct& Setting() const { return m_settings.setting(); }
    TikoLADefaultSet& DefaultSet() { return m_settings.defaults(); }
    const TikoLADefaultSet& DefaultSet() const { return m_settings.defaults(); }
    LaSettings& Settings() { return m_settings; }
    const LaSettings& Settings() const { return m_settings; }
    LaProgramming& Programming() { return m_programming; }
    LaCapture& Capture() { return m_capture; }
    const LaCapture& Capture() const { return m_capture; }

    // ===== The device-module interface ===========================================================

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;

    // The bus sLAName+"POD A" and the channels "<sLAName>_A8" .. "_A0" (source = channel); then the
    // store is free (Done and Exec set).
    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;
    // 0 for the statuses -1 and 0, else 1.
    int ThisDeviceIsConnected() override;

    // The control bar (the settings page and the channel page) is the kit's (InstrumentModule),
    // built by the factory of the logic analyzer's type.

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    // Rate of nFrequence; index 0 gives 1 / the external clock's period.
    double GetThisDeviceSampleRate() override;
    int GetThisDevice_DSO_Class_Size() override { return 0; }
    int GetThisDeviceAutoCalResultSize() override { return 0; }

    // ===== Settings texts (kit/LogicSettingsText.h) ===============================================

    void GetThisDeviceDefaultCustomerSet(std::string& out) override;
    // Applies a "#DEFAULT" text: to the defaults when defaultsFlag is set (then written to the
    // profile and made the device's settings), else to the selected labels of pane. 0 applied; -1 an item this module
    // does not know; row + 1 a refused value (the user was told the range); a refused text changes nothing.
    int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) override;
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    // One item of each kind of text, as the texts above apply them.
    int SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                             std::string* out, const std::vector<std::string>* context);
    int SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item, int* changed);
    // The strings settings texts are written and read with (the module's own texts).
    corvanta::SettingsStrings SettingsTextStrings() const;
    // Writes every default key when the settings text changed them.
    void WriteDefaultSetToProfile() { m_settings.WriteDefaultSetToProfile(); }
    // The defaults made the device's settings (sampling, memory with the trigger position as the
    // defaults' percentage of it, trigger, key, external input and clock, threshold; the trigger
    // states stay), the pages refreshed and the reconfigure event set.
    int DefaultSetTo_Device_Set();

    // ===== Document section (LaDocumentSection.h) =================================================

    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;
    int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle) override;
    const LaDocumentSection& DocumentSection() const { return *m_document; }
    // After a document load: the device opened once, the labels' buses resolved, the memory sized,
    // the store free, the work begun.
    void AssignDelayLoadData(SharedMemControlHandle* handle);

    // ===== Discovery and opening ==================================================================

    // Opens the instrument of the control block's identity, FPGA power on, 200 ms, analog power on,
    // 200 ms: connect status 1. On failure a status of 0 or above becomes 0, -2 stays, any other
    // negative one -1. An identity without a serial is opened only while it can reach no other
    // instrument.
    int GetDevice() override;
    // ShowNameWord followed by the first seven serial bytes in upper-case hexadecimal.
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);
    // The profile name under which this device's bar keeps its layout: BarStateKey and the serial,
    // so that two analyzers never share one layout.
    std::string BarStateProfileName() const;

    // ===== Sampling (LaSettings) ==================================================================

    std::int64_t GetThisDeviceTimeBase() const { return m_settings.timeBase(); }
    void UpdateThisDevice_nFrequence() { m_settings.UpdateThisDevice_nFrequence(); }
    void UpdateThisDeviceSampleMode() override { m_settings.UpdateThisDeviceSampleMode(); }
    int ThisDeviceSampleModeIsNormalMode() const;
    int ThisDeviceSampleModeIsEXTClockMode() const;
    int ThisDeviceSampleModeIsLowSpeedMode() const;
    int ThisDeviceSampleModeIsDoubleMode() const;
    void InitialDefaultSignalStruct() { m_settings.InitialDefaultSignalStruct(); }

    // ===== Register protocol (LaProgramming; the shared operations are the kit's) ==================

    int Config_Device() { return m_programming.Config_Device(); }
    int Start_Device() { return m_programming.Start_Device(); }
    int IsRunIn_LowSpeedMode() const { return Registers().IsRunIn_LowSpeedMode(); }
    int Set_TikoLA_DA() { return m_programming.Set_TikoLA_DA(); }
    int Set_Device_Frequency() { return m_programming.Set_Device_Frequency(); }
    int Set_Device_SampleMode() { return m_programming.Set_Device_SampleMode(); }
    int Set_Device_RAM_Size() { return m_programming.Set_Device_RAM_Size(); }
    int Set_Trigger_Bar() { return m_programming.Set_Trigger_Bar(); }
    int Set_Trigger_Delay() { return m_programming.Set_Trigger_Delay(); }
    int Set_Trigger_Counter() { return m_programming.Set_Trigger_Counter(); }
    int Set_Trigger_Ctrl() { return m_programming.Set_Trigger_Ctrl(); }
    int Set_Trigger_Parameter() { return m_programming.Set_Trigger_Parameter(); }
    int Get_Device_FIFODataLength(unsigned* out) { return Registers().Get_Device_FIFODataLength(out); }
    // The analyzer reports no Run key.
    int Check_Device_RunKey_Status() const { return 0; }

    // ===== Read-out (LaCapture) ====================================================================

    int Read_RAM_Data(int readOnly) { return m_capture.Read_RAM_Data(readOnly); }
    void InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase) {
        m_capture.InitialFIFOReadSetData(block, reset, timeBase);
    }
    std::int64_t AnyModeGetTriggerBar() const { return m_capture.AnyModeGetTriggerBar(); }
    int ReAlloc_Memory_Length_Form_Memory_Number() { return m_capture.ReAlloc_Memory_Length_Form_Memory_Number(); }
    void FreeThisDeviceAllMallocMemory() override { m_capture.FreeThisDeviceAllMallocMemory(); }

    // ===== Signals =================================================================================

    // In double mode channels above 8 cannot be enabled and channels 4-8 are switched on; in the
    // other modes every channel is. WMU_SIGNAL_TREES_REFRESH when anything changed.
    int CheckAllChannelEnable() override;
    int SetSignalEnable(SignalLabel* label, int on);
    int GetSignal_Can_Enable(int channel) const;
    int GetSignal_Can_Enable(const SignalLabel* label) const;
    // 9.
    int Get_Device_Probe_Quantity() const { return Channels; }

    // The analyzer has no automatic set-up and no calibration: the kit's procedures do nothing and
    // succeed.

    // The control bar and its pages (set by the module's pages); null while there is no bar.
    CPropSheetBar* ControlBar() const { return pCtrlBar; }
    CTikoLA_Normal_Page* NormalPage() const { return pNormalPage; }
    CTikoLA_Probe_Page* ProbePage() const { return pProbePage; }
    void SetControlBar(CPropSheetBar* bar, CTikoLA_Normal_Page* normal, CTikoLA_Probe_Page* probe);

private:
    friend class LaAcquisition;

    int openUsbOnly();
    void setUpFromDefaults() override;
    void loadCalibration() override {}
    int controlBarType() const override;
    bool hasControlBar() const override { return pCtrlBar != nullptr; }
    std::int64_t pollIntervalMs();

    // What the kit's thread lifecycle asks of this instrument.
    std::unique_ptr<corvanta::AcquisitionSteps> makeAcquisitionSteps(corvanta::DeviceWorker& worker) override;
    std::unique_ptr<corvanta::RunKeySteps> makeRunKeySteps() override;
    bool openIfClosed() override;
    void switchOff() override;
    void forgetSignals() override {}
    bool openForResume() override;
    void switchRelaysOff() override {}
    bool powerOnAfterResume() override;

    CPropSheetBar* pCtrlBar = nullptr;
    CTikoLA_Normal_Page* pNormalPage = nullptr;
    CTikoLA_Probe_Page* pProbePage = nullptr;
    LaSettings m_settings;
    LaProgramming m_programming{*this};
    LaCapture m_capture{*this};
    std::unique_ptr<LaDocumentSection> m_document;
};
