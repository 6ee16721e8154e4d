#pragma once
#include "KivaroUi.h"
#include "ModuleKindTable.h"
#include "VoltageCursorStruct.h"

#include "messages/MessageSink.h"
#include "store/UsbDeviceAllId.h"

#include <memory>
#include <string>
#include <vector>

struct DeviceSectionsReport;
struct DeviceSetEntry;
struct DeviceSetSection;
struct SharedMemControlHandle;
struct VoltageCursorData_Struct;
class CDeviceModuleApp;
class CSizingControlBar;

namespace corvanta {
class LanguageBundle;
class VoltageCursorImageList;
namespace io {
class ByteReader;
class ByteWriter;
} // namespace io
} // namespace corvanta

// What an all-device call (run, stop, suspend, resume) did to one device.
struct DeviceWorkReport {
    int DeviceIndex = 0;
    int DeviceTypeCode = 0;
    int Result = 0;        // the module's answer (1 for the calls without one)
    int ConnectStatus = 0; // a DeviceConnectStatus code after the call
    int WorkStatus = 0;    // a DeviceWorkStatus code after the call: running, stopped, or disabled
};

// The device manager's application object (one per process, CKivaroApp::instance()): the device
// list, the module kinds, the voltage-cursor list with the cursor bar's drag state, the language
// index, and the ways out to the user interface (KivaroUi) and the main window (MessageSink).
//
// A device is one SharedMemControlHandle in the list; its index is its position. The device
// manager talks to a device only through its module object (CDeviceModuleApp), chosen by the
// block's DeviceTypeCode through the module kind of that type.
//
// Everything here runs on the user-interface thread; the list is not locked. Device threads never
// change the list; their status reports go to the status page through the MessageSink, carrying
// the device's control block, posted. A block taken out of the list is freed only once every
// message posted before its removal has been delivered (KivaroUi::afterQueuedMessages), so that no
// later device's block, made at the same address, is taken for it.
class CKivaroApp {
public:
    CKivaroApp();
    ~CKivaroApp();
    CKivaroApp(const CKivaroApp&) = delete;
    CKivaroApp& operator=(const CKivaroApp&) = delete;

    // The process's device manager.
    static CKivaroApp& instance();

    // ---- Set-up ----------------------------------------------------------------------------------

    ModuleKindTable& moduleKinds() { return m_kinds; }
    const ModuleKindTable& moduleKinds() const { return m_kinds; }

    // The user interface; null goes back to the silent one. Not owned.
    void setUi(KivaroUi* ui);
    KivaroUi& ui() const { return *m_ui; }

    // Where messages for the main window (WMU_DEVICE_NAME_CHANGED) and for the status page
    // (WMU_DEVICE_WORK_STATUS after an all-device call) go. A null sink drops them. Not owned.
    void setMessageSink(corvanta::MessageSink* sink, corvanta::MessageTarget mainWindow,
                        corvanta::MessageTarget statusPage);
    corvanta::MessageSink* messageSink() const { return m_sink; }
    corvanta::MessageTarget mainWindow() const { return m_mainWindow; }
    corvanta::MessageTarget statusPage() const { return m_statusPage; }

    // SetKivaroLanguageIndex / the index (0 Traditional Chinese, 2 Simplified Chinese, other English).
    void setLanguageIndex(int index) { m_languageIndex = index; }
    int languageIndex() const { return m_languageIndex; }

    // LoadKivaroLanguageInstResource: the device manager's own bundle in the current language,
    // shared with every other load of it while its files stay as they were; null when it cannot be
    // loaded.
    std::shared_ptr<const corvanta::LanguageBundle> loadLanguageBundle() const;
    // A string of the device manager's bundle, or `fallback` when the bundle or the string is missing.
    std::string kivaroString(unsigned int id, const std::string& fallback) const;

    // How long the device manager waits for a device's Free mutex (held by whoever reads the
    // device's signal list) before it gives up on setting up or freeing the device's signals.
    static constexpr int DefaultFreeMutexWaitMs = 100000;
    void setFreeMutexWaitMs(int ms) { m_freeWaitMs = ms; }
    int freeMutexWaitMs() const { return m_freeWaitMs; }

    // The last failure the user was told of (empty when none since the start).
    const std::string& lastError() const { return m_lastError; }

    // ---- The device list -------------------------------------------------------------------------

    int deviceCount() const { return static_cast<int>(m_devices.size()); }
    const std::vector<SharedMemControlHandle*>& devices() const { return m_devices; }
    // GetDevicePtr: null when the index is outside the list.
    SharedMemControlHandle* device(int index) const;
    // GetDevicePtr (prefix): the block whose prefix equals the text (case-sensitive); null if none.
    SharedMemControlHandle* device(const std::string& prefix) const;
    // The module kind of a listed device's type; null when none is registered.
    const DeviceModuleKind* kindOf(const SharedMemControlHandle* handle) const;
    // The device's index in the list, -1 when it is not listed.
    int indexOf(const SharedMemControlHandle* handle) const;

    // ---- Lifecycle -------------------------------------------------------------------------------

    // FindAllDevice: every instrument kind, in search order, searches for connected instruments
    // not yet listed; each found one is added. out receives each add's result (null included).
    // 1 when any kind found an instrument.
    int findAllDevice(std::vector<SharedMemControlHandle*>& out);

    // AddDevice (delayInitialData false) and AddDeviceDelayInitialData (true): creates an
    // instrument device of the type. The prefix is used when no listed device (and no live kernel
    // object) has it, else the lowest free number of its word is taken. Null, with nothing left
    // behind, for a type that is not an instrument kind, or when the device's kernel objects,
    // module object, language bundle or store cannot be had, or its signals cannot be set up
    // because its Free mutex stays held (the user is told).
    SharedMemControlHandle* addDevice(int type, const std::string& prefix, const std::string& showName,
                                      const std::string& sketchName, const USB_DEVICE_ALL_ID* id,
                                      bool delayInitialData);

    // AddVCDFile (vcdFile set) and AddNormalFile (null): creates a file device; with a VCD file the
    // file is imported into its store. Null, with nothing left behind, when the file module is not
    // available or the device cannot be built (the user is told).
    SharedMemControlHandle* addFileDevice(const std::string& prefix, const std::string& showName,
                                          const std::string& sketchName, corvanta::io::ByteReader* vcdFile);

    // RemoveDevice: the device's control bar (for the caller to drop from its bar list, not to be
    // dereferenced) or null; an index outside the list changes nothing. Order: the module saves its
    // settings, closes its bar (stopping its threads), gives back its cursors and results, is
    // deleted; then the device's labels, kernel objects, store and bundle are released, the block
    // is deleted and every later device (and its labels) is renumbered. A device whose Free mutex
    // someone else holds beyond the wait leaves the list but keeps its labels, objects and store
    // until a later removal finds the mutex free (the user is told).
    CSizingControlBar* removeDevice(int index);
    // RemoveAllDevice: empties bars, empties the status list, removes from the last device to the
    // first and appends each returned bar.
    void removeAllDevice(std::vector<CSizingControlBar*>& bars);

    // DeviceChange: re-finds lost instruments (connect status -2) and lets every instrument check
    // its connection.
    void deviceChange();
    // How many times DeviceChange was entered since the start.
    int deviceChanges() const { return m_deviceChanges; }
    // AssignDevice_ReConnect.
    void assignDeviceReConnect(int listIndex);
    // SetDeviceStatusIsNon_Active: connect status -1 for every instrument device.
    void setDeviceStatusIsNonActive();
    // ReNameDeviceShowString.
    void renameDeviceShowString(SharedMemControlHandle* handle, const std::string& showName);
    // NominateDeviceSketch: the first "<word><n>" that no listed device has as its short name
    // (ignoring case); "Over Range" when none is left.
    std::string nominateDeviceSketch(const std::string& word) const;
    // ListAllDeviceToDlg: 1 with the chosen instrument's display name and identity; 0 when none
    // was found (the user is told) or the dialog was cancelled.
    int listAllDeviceToDlg(std::string& showName, USB_DEVICE_ALL_ID& id);

    // ---- Documents (DeviceSetSection.h) -----------------------------------------------------------

    // SaveAllDeviceToFile.
    int saveAllDeviceToFile(corvanta::io::ByteWriter& file, std::string* unsavedDevice);
    // ReadFileToAddDevice: re-creates a recorded device (appended to the list); null when its type
    // is not built in or it could not be built.
    SharedMemControlHandle* readFileToAddDevice(const DeviceSetEntry& entry);
    // ReadDevicesFromFile.
    DeviceSectionsReport readDevicesFromFile(corvanta::io::ByteReader& file, const DeviceSetSection& section);

    // ---- All devices -----------------------------------------------------------------------------
    // Each acts on every instrument device in list order (file devices take part in none), reports
    // each device's resulting work status to the status page and returns the reports.

    std::vector<DeviceWorkReport> runAllDevice();
    // Only asks each device to stop; it does not wait for one device before asking the next.
    std::vector<DeviceWorkReport> stopAllDevice();
    int getAllDeviceRunStatus() const;
    // The instrument devices that run now.
    std::vector<SharedMemControlHandle*> runningDevices() const;
    // Those of them whose run takes triggered captures (does not stream into the store).
    std::vector<SharedMemControlHandle*> capturingDevices() const;
    // Runs each listed instrument device among `devices` that does not run (as runAllDevice does
    // for all of them).
    std::vector<DeviceWorkReport> runDevicesAgain(const std::vector<SharedMemControlHandle*>& devices);
    std::vector<DeviceWorkReport> suspendAllDevice();
    std::vector<DeviceWorkReport> resumeAllDevice();
    void suspendAllDeviceThread();
    void resumeAllDeviceThread();
    void updateAllDeviceProbeListDlg();

    // ---- Voltage-cursor registry state -----------------------------------------------------------

    std::vector<VoltageCursorData_Struct*>& voltageCursors() { return m_cursors; }
    VoltageCursorStruct& voltageCursorBar() { return m_cursorBar; }
    corvanta::VoltageCursorImageList* cursorImageList() const { return m_cursorImages.get(); }
    void setCursorImageList(std::unique_ptr<corvanta::VoltageCursorImageList> list);

private:
    std::vector<const USB_DEVICE_ALL_ID*> knownIdentities() const;
    // The prefix to use: the asked one when free, else the lowest free number of its word.
    std::string freePrefix(const std::string& asked, const std::string& kindWord) const;
    // Allocates the block, its kernel objects and its module; appends it; loads its bundle and
    // creates its store. Null (all undone, the user told) on failure.
    SharedMemControlHandle* buildDevice(const DeviceModuleKind& kind, const std::string& prefix,
                                        const std::string& showName, const std::string& sketchName,
                                        const USB_DEVICE_ALL_ID* id);
    // Deletes the module object, then frees the block (which is no longer listed) as freeBlock
    // does. False when the block was kept.
    bool releaseDevice(SharedMemControlHandle* handle, int freeWaitMs);
    // Frees the labels the module left, releases the kernel objects, store and bundle and deletes
    // the block; all under the block's Free mutex. When the mutex cannot be had within the wait,
    // its holder may still read the block: it is kept, whole, among the held devices. False then.
    bool freeBlock(SharedMemControlHandle* handle, int freeWaitMs);
    // Deletes a block whose objects and store are closed, once the messages posted before now
    // have been delivered (KivaroUi::afterQueuedMessages); until then it is kept among the retired
    // blocks.
    void retireBlock(SharedMemControlHandle* handle);
    // Frees the held devices whose Free mutex can be had within the wait now.
    void releaseHeldDevices(int freeWaitMs);
    // Takes a device that was being built out of the list again and releases it.
    void discardDevice(SharedMemControlHandle* handle, int freeWaitMs);
    // The kind's search (its finder, or a temporary module object's Find_This_Device).
    int runFinder(const DeviceModuleKind& kind, std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                  std::vector<USB_DEVICE_ALL_ID>& found, const std::vector<const USB_DEVICE_ALL_ID*>& known) const;
    // Calls call(module) for every instrument device (with a bundle when needBundle) and reports.
    template <typename Call> std::vector<DeviceWorkReport> forEachInstrument(bool needBundle, Call call);
    // The instrument devices that run now, with or without those whose run streams.
    std::vector<SharedMemControlHandle*> runningInstruments(bool streamingToo) const;
    void fail(const std::string& text);
    DeviceWorkReport reportOf(int index, int result);
    // WMU_DEVICE_WORK_STATUS to the status page, naming the device by its control block.
    void postWorkStatus(const SharedMemControlHandle* handle, int workStatus) const;
    void renumberFrom(int index);

    ModuleKindTable m_kinds;
    std::vector<SharedMemControlHandle*> m_devices;
    // Removed devices whose Free mutex was held by someone else: kept until it is let go.
    std::vector<SharedMemControlHandle*> m_heldDevices;
    // Freed blocks whose memory waits for the messages queued before their removal.
    std::vector<SharedMemControlHandle*> m_retiredBlocks;
    int m_deviceChanges = 0;
    std::vector<VoltageCursorData_Struct*> m_cursors;
    VoltageCursorStruct m_cursorBar{};
    std::unique_ptr<corvanta::VoltageCursorImageList> m_cursorImages;
    int m_languageIndex = 0;
    int m_freeWaitMs = DefaultFreeMutexWaitMs;

    KivaroUi* m_ui;
    corvanta::MessageSink* m_sink = nullptr;
    corvanta::MessageTarget m_mainWindow;
    corvanta::MessageTarget m_statusPage;
    std::string m_lastError;
};
