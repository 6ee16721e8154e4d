#pragma once
#include "FgDefaultSet.h"
#include "FgDeviceSetting.h"
#include "FgDocumentSection.h"
#include "FgProgramming.h"
#include "FgStream.h"

#include "kit/InstrumentModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCablor;
class CPropSheetBar;
class CFG6040_NormalPage;
class FgDeviceThread;
class FgRunKeyWatch;
namespace corvanta {
struct SettingsItem;
class SettingsStrings;
} // namespace corvanta

// The sweep generator's device object (deliverable FG6040): one per connected generator. It finds
// and opens its instrument, starts from the model defaults, and while its device thread runs it
// programs the DDS and the two counters, hands each counter reading to its page and streams FC0's
// readings into the device's store as a 24-bit bus (one bus "<name>POD A" and its 24 channels).
//
// A thin layer with the members the device-module interface and the framework name, over the parts
// it owns:
//     FgDeviceSetting / FG6040DefaultSet_Struct   the settings block and the model defaults
//     FgProgramming    the registers of the DDS and the counters, Config_Device, the readings
//     FgStream         the FC0 ring and its conversion into the store
//     FgDocumentSection  the device's section of a document
// What every instrument does alike (threads, status, binding, closing, the bar's calls) is the
// kit's InstrumentModule.
//
// Threads: at most one of the Run-key watch and the device thread runs. Settings the device
// thread reads are changed under SettingsMutex() and announced with the reconfigure event; the
// device thread programs the instrument again within 100 ms. The page's CTRL buttons and the
// counter reset write the instrument from the user-interface thread; each register sequence holds
// the programming's port lock, so a sequence is never interleaved with the thread's.
class CFG6040App : public corvanta::InstrumentModule {
public:
    using DeviceSetting_Struct = FgDeviceSetting;

    static constexpr const char* ProductString = "USB-YFG-6040";
    static constexpr const char* ShowNameWord = "FG6040-SN:";
    static constexpr int ProbeQuantity = 24;
    // Commands and messages between the device thread and the page.
    static constexpr int IdRunStop = 1014;

    // A device object with the process's transport (bound to the process's device bus).
    CFG6040App();
    // A device object with the given transport (tests record its traffic).
    explicit CFG6040App(std::unique_ptr<CCablor> transport);
    ~CFG6040App() override;

    // ===== The parts ==============================================================================

    // The settings block (under SettingsMutex() while the device thread may run) and the defaults.
    DeviceSetting_Struct& Setting() { return m_setting; }
    const DeviceSetting_Struct& Setting() const { return m_setting; }
    FG6040DefaultSet_Struct& DefaultSet() { return m_defaults; }
    const FG6040DefaultSet_Struct& DefaultSet() const { return m_defaults; }
    FgProgramming& Programming() { return m_programming; }
    FgStream& Stream() { return m_stream; }
    const FgStream& Stream() const { return m_stream; }
    const FgDocumentSection& DocumentSection() const { return m_document; }

    // ===== The device-module interface ============================================================

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;
    // One bus named by the defaults' name and "POD A", then its 24 channels "<name>_A<n>" from 23
    // down to 0 (source id = bit of FC0's reading); the store made free.
    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;
    // Only the Run-key watch (no channel rules).
    void ThisDeviceIsBeginWork() override;
    // 0 for the statuses -1 and 0, else 1.
    int ThisDeviceIsConnected() override;

    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    void AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                           SignalLabel* bus, int bitIndex, const std::string& name, int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

    // FC0's record rate in Hz (CounterScales.h).
    double GetThisDeviceSampleRate() override;
    std::int64_t GetThisDeviceTimeBase();
    double GetFC1SampleRate();
    int CheckFC_IS_FrequenceCounter_Mode();
    int GetThisDeviceAutoCalResultSize() override { return 0; }
    int GetThisDevice_DSO_Class_Size() override { return 0; }

    // The device's section of a document (FgDocumentSection.h).
    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;
    int ReadThisDeviceFromFile(corvanta::io::ByteReader& file, SharedMemControlHandle* handle) override;

    // ===== Settings texts =========================================================================

    // The defaults text: the logic family's items without the sample rate (30 items).
    void GetThisDeviceDefaultCustomerSet(std::string& out) override;
    // An edited defaults text (defaultsFlag set): applied to a copy of the defaults, which replaces
    // them only when the whole text was accepted (then written to the profile and made the device's
    // settings); else the selected labels of pane. 0 applied; -1 an unknown item; row + 1 a refused
    // value (the user was told the range).
    int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) override;
    int CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) override;
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    corvanta::SettingsStrings SettingsTextStrings() const;
    // WriteDefaultSetToProfile: the defaults' keys (not the four counter keys).
    void WriteDefaultSetToProfile();
    // The template fields of the defaults made the device's settings (trigger with its position as
    // the defaults' percentage of the memory, memory, key, external input, threshold), the page
    // refreshed and the reconfigure event set.
    int DefaultSetTo_Device_Set();

    // ===== Opening and the register operations ====================================================

    // Opens the instrument of the control block's identity and powers it (FPGA, 200 ms, analog,
    // 200 ms); connect status 1. On failure 0 or above becomes 0, -2 stays, another negative -1.
    int GetDevice() override;
    static std::string MakeShowName(const std::uint8_t (&serial)[8]);

    // Control register 32: Initial_Device = Pull_Pause_Device and Start_Device set bit 1;
    // Close_Device = Stop_Device = Push_Pause_Device reset the DDS and clear it.
    int Start_Device() { return Initial_Device(); }
    int Pull_Pause_Device() { return Initial_Device(); }
    int Close_Device() override { return m_programming.Close_Device(); }
    int Stop_Device() { return Close_Device(); }
    int Push_Pause_Device() { return Close_Device(); }
    // Register 33 into the status shadow; with report, work status 4 when FC0's finished bit rose.
    int Get_Device_Status(int report) { return m_programming.Get_Device_Status(report); }
    int Config_Device(int flag) { return m_programming.Config_Device(flag); }
    int Set_Device_DDS() { return m_programming.Set_Device_DDS(); }
    int Set_DDS_CTRL_Pin(int level) { return m_programming.Set_DDS_CTRL_Pin(level); }
    int Set_Reset_FC() { return m_programming.Set_Reset_FC(); }
    int Clr_Reset_FC() { return m_programming.Clr_Reset_FC(); }
    int Read_FC0_Value() { return m_programming.Read_FC0_Value(); }
    int Read_FC1_Value() { return m_programming.Read_FC1_Value(); }
    // Appends FC0's reading to the stream, at the time it was read, and converts the stream when
    // enough are held (the pause it asks for is taken after the store is given back). A reading
    // is appended once: a pass in which only FC1 finished appends nothing.
    int Read_RAM_Data(int flag);
    // The stream set up; with reset a new stream starts at originNs (when the instrument started
    // counting, on the device clock): a reading taken before then is not streamed.
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase, std::int64_t originNs);
    // The counters' last readings with the settings they were taken under (what the page shows).
    FgProgramming::Reading FC0Reading() const { return m_programming.FC0Reading(); }
    FgProgramming::Reading FC1Reading() const { return m_programming.FC1Reading(); }
    int IsRunIn_LowSpeedMode() const { return 1; }
    int Get_Device_Probe_Quantity() const { return ProbeQuantity; }
    int CheckAllChannelEnable() override { return 0; }
    void FreeThisDeviceAllMallocMemory() override { m_stream.release(); }
    // Does nothing: the generator has no calibration.
    int AutoAdjust_ThisDevice() { return 1; }
    int LoadDefaultAdjust_ThisDevice() { return 1; }

    // ===== Threads ================================================================================

    // The run ends: stop request, the control word unknown again (the next start writes it), run
    // status 0, connect status 0 when lost.
    void Device_EndThread(int lost);

    // ===== The control bar ========================================================================

    // Called by the page library's factory when it built or took down the bar.
    void SetControlBar(CPropSheetBar* bar, CFG6040_NormalPage* page);
    CPropSheetBar* ControlBar() const { return pCtrlBar; }
    CFG6040_NormalPage* NormalPage() const { return pNormalPage; }

private:
    friend class FgDeviceThread;
    friend class FgRunKeyWatch;

    void setUpFromDefaults() override;
    void loadCalibration() override {}
    int controlBarType() const override;
    bool hasControlBar() const override { return pCtrlBar != nullptr; }
    void postToPage(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam);

    std::unique_ptr<corvanta::AcquisitionSteps> makeAcquisitionSteps(corvanta::DeviceWorker& worker) override;
    std::unique_ptr<corvanta::RunKeySteps> makeRunKeySteps() override;
    bool openIfClosed() override;
    void switchOff() override;
    void forgetSignals() override {}
    bool openForResume() override;
    void switchRelaysOff() override {}
    bool powerOnAfterResume() override;

    CPropSheetBar* pCtrlBar = nullptr;
    CFG6040_NormalPage* pNormalPage = nullptr;
    FgDeviceSetting m_setting;
    FG6040DefaultSet_Struct m_defaults;
    FgStream m_stream;
    FgProgramming m_programming{*this};
    FgDocumentSection m_document{*this};
    std::uint64_t m_streamedReading = 0; // the number of FC0's last reading in the stream
};
