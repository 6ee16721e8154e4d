#pragma once
#include "core/DeviceModuleKind.h"
#include "core/KivaroUi.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/DeviceModuleApp.h"
#include "kit/VoltageCursorData.h"
#include "resources/Resources.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Test doubles for the device manager: a bench of fake instruments, a module that finds and opens
// them the way an instrument module does, a file module, and a user interface that records.
namespace kivarotest {

struct FakeInstrument {
    std::uint16_t productId = 0;
    std::uint8_t serial[8] = {};
    bool present = true;
};

// The instruments the fake modules see, and what every fake module was asked, in order.
struct FakeBench {
    std::vector<FakeInstrument> instruments;
    struct Call {
        const CDeviceModuleApp* module;
        int objectNo; // the module object (an address can be reused by a later object)
        std::string what;
    };
    int objects = 0; // module objects made so far
    std::vector<Call> calls;
    // How long the fake modules wait for a device's Free mutex before they skip what needs it (as
    // the instrument modules do).
    int freeWaitMs = 1000;
    // Called when a fake module has opened its device (end of Initial_Device_Data).
    std::function<void(SharedMemControlHandle*)> onOpened;
    // Instrument modules that keep a document section of their own; the section each writes
    // ("#DEVICE", its index and one settings block), or 0 for the device named here (its store
    // could not be had).
    bool modulesKeepSections = false;
    std::string sectionFailsFor;

    void clear() {
        instruments.clear();
        calls.clear();
        freeWaitMs = 1000;
        onOpened = nullptr;
        modulesKeepSections = false;
        sectionFailsFor.clear();
    }
    FakeInstrument& plug(std::uint16_t productId, std::uint8_t lastSerialByte);
    void setPresent(std::uint16_t productId, std::uint8_t lastSerialByte, bool present);
    const FakeInstrument* find(std::uint16_t productId, const std::uint8_t (&serial)[8]) const;
    // The calls made on one module object (the latest one at that address), in order.
    std::vector<std::string> callsOf(const CDeviceModuleApp* module) const;
    // Every call, as "what" only.
    std::vector<std::string> allCalls() const;
};
FakeBench& bench();

// An instrument module over the fake bench. Scope modules own four voltage cursors and one
// measurement record, as the mixed-signal module does.
class FakeInstrumentModule : public CDeviceModuleApp {
public:
    FakeInstrumentModule(std::uint16_t productId, bool scope, std::string namePrefix);
    ~FakeInstrumentModule() override;

    int Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                         std::vector<USB_DEVICE_ALL_ID>& found,
                         const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) override;
    int CheckThisDeviceChange() override;

    using CDeviceModuleApp::Initial_Device_Data;
    int Initial_Device_Data(SharedMemControlHandle* handle) override;
    void InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) override;
    void ThisDeviceIsBeginWork() override;

    int Run_Thread_Device() override;
    void StopThisDevice() override;
    int GetThisDeviceRunStatus() override {
        ++runStatusLooksSinceStop;
        return m_run;
    }
    int Suspend_Device() override;
    int Resume_Device() override;
    void Suspend_This_Device_All_Thread() override { log("SuspendThreads"); }
    void Resume_This_Device_All_Thread() override { log("ResumeThreads"); }

    void SetThisDeviceConnectStatus(int status) override { m_status = status; }
    int GetThisDeviceConnectStatus() override { return m_status; }
    int ThisDeviceIsConnected() override { return m_status > 0; }

    CSizingControlBar* CloseThisDeviceBar() override;
    void UpdateWindowText() override { log("UpdateWindowText"); }
    void UpdateProbeList() override { log("UpdateProbeList"); }

    void GetThisDeviceDefaultCustomerSet(std::string& out) override { out += "#DEFAULT fake"; }
    int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) override;
    int CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) override;
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    void WriteCurrentSetToProfile() override { log("WriteCurrentSetToProfile"); }
    bool KeepsDocumentSection() const override { return bench().modulesKeepSections; }
    int SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index) override;

    double GetThisDeviceSampleRate() override { return 1.0e6; }
    int GetThisDevice_DSO_Class_Size() override { return m_scope ? 1 : 0; }
    double GetThisDeviceSoftAmplifier(int channel) override { return 2.5; }
    int GetThisDeviceDCOffsetIntValue(int channel) override { return 100 + channel; }
    double ADRealVoltageToRealVoltage(int channel, double value) override { return value * 10.0; }

    void InitialThisDeviceAutoCalResult() override;
    void RemoveThisDeviceAutoCalResult() override;
    int GetThisDeviceAutoCalResultSize() override { return m_result ? 1 : 0; }
    AutoCalResultStatus* GetThisDeviceAutoCalResultSPtr(int channel) override;

    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) override;
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) override;
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) override;

    // What a user set on the device (kept across unplugging).
    int setting = 0;
    // A device whose stop request only reaches a stuck capture: the run status stays set.
    bool stopLeavesRunning = false;
    // How often the run status was read since the last stop request: a caller that waits for the
    // device to stop reads it again and again.
    int runStatusLooksSinceStop = 0;
    // A control bar to hand back on closing (a token, never dereferenced).
    bool hasBar = false;
    SharedMemControlHandle* handle() const { return m_handle; }
    const std::vector<VoltageCursorData_Struct*>& cursors() const { return m_cursors; }

private:
    void log(const std::string& what) const { bench().calls.push_back({this, m_objectNo, what}); }
    bool owns(const VoltageCursorData_Struct* cursor) const;

    int m_objectNo = ++bench().objects;
    std::uint16_t m_productId;
    bool m_scope;
    std::string m_namePrefix;
    SharedMemControlHandle* m_handle = nullptr;
    int m_status = -2;
    int m_run = 0;
    int m_runBeforeSuspend = 0;
    int m_barToken = 0;
    std::vector<VoltageCursorData_Struct*> m_cursors;
    std::unique_ptr<AutoCalResultStatus> m_result;
};

// A file module: the VCD "import" takes the file's bytes as signal names, one per byte; an empty
// file cannot be imported.
class FakeFileModule : public CDeviceModuleApp {
public:
    FakeFileModule();
    ~FakeFileModule() override;
    using CDeviceModuleApp::Initial_Device_Data;
    int Initial_Device_Data(SharedMemControlHandle* handle, corvanta::io::ByteReader& file) override;
    void GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) override;
    int SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) override;
    void AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex, const std::string& name,
                   int source) override;
    SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                        const std::string& name) override;

private:
    void log(const std::string& what) const { bench().calls.push_back({this, m_objectNo, what}); }
    int m_objectNo = ++bench().objects;
};

// Product ids of the fake models.
inline constexpr std::uint16_t kVendor = 0x5456;
inline constexpr std::uint16_t kMsoProduct = 0x3700;
inline constexpr std::uint16_t kLaProduct = 0x0407;

// Module kinds over the fakes (bundles "FakeMso", "FakeLa", "FakeFile").
DeviceModuleKind fakeMsoKind();
DeviceModuleKind fakeLaKind();
DeviceModuleKind fakeFileKind();

// A KivaroUi that records what it was asked.
class RecordingUi : public KivaroUi {
public:
    void addDeviceToList(const std::string& showName, SharedMemControlHandle* handle) override;
    void removeDeviceFromList(int index, SharedMemControlHandle* handle) override { removed.push_back(index); }
    void removeListAllItems() override { ++removeAllCount; }
    void selectDeviceListItem(int n) override { selected.push_back(n); }
    void selectDeviceListFirstItem() override { selected.push_back(0); }
    void setDeviceListItemString(int item, int column, const std::string& text) override;
    int selectDevice(const std::vector<std::string>& names, const std::vector<USB_DEVICE_ALL_ID>& ids) override;
    void messageBox(const std::string& text, const std::string& caption) override;
    void reportError(const std::string& text) override { errors.push_back(text); }
    void setFocusOnKivaro() override { ++focusCount; }
    void deviceBarClosed(CSizingControlBar* bar) override { closedBars.push_back(bar); }

    std::vector<std::string> listNames; // the list as the page would show it (column 0)
    std::vector<int> removed;
    std::vector<int> selected;
    std::vector<std::string> errors;
    std::vector<std::string> messages; // "caption: text"
    std::vector<std::string> offeredNames;
    std::vector<CSizingControlBar*> closedBars;
    int removeAllCount = 0;
    int focusCount = 0;
    int choice = -1; // what selectDevice answers
};

// A language folder for a test: the device manager's shipped bundles and the fakes' bundles.
class LanguageFolder {
public:
    LanguageFolder();
    ~LanguageFolder();
    const std::filesystem::path& path() const { return m_path; }
    // Writes <name>.txt with the given text (and optionally images 9 x 9 with the given ids).
    void writeBundle(const std::string& name, const std::string& text, const std::vector<unsigned>& images = {});

private:
    std::filesystem::path m_path;
};

// The serial of a fake instrument: 0x0A, 0x01, 0, 0, 0, 0, 0, last.
void fakeSerial(std::uint8_t last, std::uint8_t (&serial)[8]);

} // namespace kivarotest
