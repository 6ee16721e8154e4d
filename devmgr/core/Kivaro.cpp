/*
 * Forwards each exported device-manager call to the one CKivaroApp of the process, which it
 * fetches anew on every call, so this file keeps no state of its own. Most functions pass their
 * arguments straight through. AddDevice and AddDeviceDelayInitialData share one member and differ
 * only in its final flag. AddVCDFile and AddNormalFile share another and differ only in whether a
 * reader is passed. GetDeviceLanguageBundle alone reads a handle directly rather than asking the
 * app.
 */
#include "Kivaro.h"

#include "KivaroApp.h"

#include "resources/LanguageBundle.h"
#include "store/SharedMemControlHandle.h"

namespace {
CKivaroApp& app() {
    return CKivaroApp::instance();
}
} // namespace

int FindAllDevice(std::vector<SharedMemControlHandle*>& out) {
    return app().findAllDevice(out);
}

SharedMemControlHandle* AddDevice(int type, const std::string& prefix, const std::string& showName,
                                  const std::string& sketchName, const USB_DEVICE_ALL_ID* id) {
    // The final false is the only difference from AddDeviceDelayInitialData, which passes true to
    // the same member.
    return app().addDevice(type, prefix, showName, sketchName, id, false);
}

SharedMemControlHandle* AddDeviceDelayInitialData(int type, const std::string& prefix, const std::string& showName,
                                                  const std::string& sketchName, const USB_DEVICE_ALL_ID* id) {
    return app().addDevice(type, prefix, showName, sketchName, id, true);
}

SharedMemControlHandle* AddVCDFile(const std::string& prefix, const std::string& showName,
                                   const std::string& sketchName, corvanta::io::ByteReader& file) {
    // Passing the reader's address is what makes addFileDevice import it; AddNormalFile passes
    // null instead and gets an empty file device.
    return app().addFileDevice(prefix, showName, sketchName, &file);
}

SharedMemControlHandle* AddNormalFile(const std::string& prefix, const std::string& showName,
                                      const std::string& sketchName) {
    return app().addFileDevice(prefix, showName, sketchName, nullptr);
}

CSizingControlBar* RemoveDevice(int index) {
    return app().removeDevice(index);
}
void RemoveAllDevice(std::vector<CSizingControlBar*>& bars) {
    app().removeAllDevice(bars);
}
// Calls the same member as RemoveAllDevice, so the two are interchangeable.
void CloseAllDeviceCtrlBar(std::vector<CSizingControlBar*>& bars) {
    app().removeAllDevice(bars);
}

void DeviceChange() {
    app().deviceChange();
}
void AssignDevice_ReConnect(int listIndex) {
    app().assignDeviceReConnect(listIndex);
}
void SetDeviceStatusIsNon_Active() {
    app().setDeviceStatusIsNonActive();
}
void ReNameDeviceShowString(SharedMemControlHandle* handle, const std::string& showName) {
    app().renameDeviceShowString(handle, showName);
}
std::string NominateDeviceSketch(const std::string& word) {
    return app().nominateDeviceSketch(word);
}
int ListAllDeviceToDlg(std::string& showName, USB_DEVICE_ALL_ID& id) {
    return app().listAllDeviceToDlg(showName, id);
}

void Run_All_Device() {
    app().runAllDevice();
}
void Stop_All_Device() {
    app().stopAllDevice();
}
int Get_All_Device_Run_Status() {
    return app().getAllDeviceRunStatus();
}
std::vector<SharedMemControlHandle*> Get_Running_Devices() {
    return app().runningDevices();
}
std::vector<SharedMemControlHandle*> Get_Capturing_Devices() {
    return app().capturingDevices();
}
void Run_Devices_Again(const std::vector<SharedMemControlHandle*>& devices) {
    app().runDevicesAgain(devices);
}
void Suspend_All_Device() {
    app().suspendAllDevice();
}
void Resume_All_Device() {
    app().resumeAllDevice();
}
void Suspend_All_Device_Thread() {
    app().suspendAllDeviceThread();
}
void Resume_All_Device_Thread() {
    app().resumeAllDeviceThread();
}
void UpdateAllDeviceProbeListDlg() {
    app().updateAllDeviceProbeListDlg();
}

void SetKivaroLanguageIndex(int index) {
    app().setLanguageIndex(index);
}
std::shared_ptr<const corvanta::LanguageBundle> LoadKivaroLanguageInstResource() {
    return app().loadLanguageBundle();
}

SharedMemControlHandle* GetDevicePtr(int index) {
    return app().device(index);
}
SharedMemControlHandle* GetDevicePtr(const std::string& prefix) {
    return app().device(prefix);
}
int GetTotalDeviceSize() {
    return app().deviceCount();
}

std::shared_ptr<const corvanta::LanguageBundle> GetDeviceLanguageBundle(const SharedMemControlHandle* handle) {
    // A null handle returns null before any member is read.
    if (!handle)
        return nullptr;
    // Returns a copy of the handle's own shared pointer, so the caller shares ownership of the
    // bundle and it stays alive after the handle goes.
    return handle->hinstHardWareLibrary;
}
