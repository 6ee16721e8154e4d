#pragma once
#include "store/UsbDeviceAllId.h"

#include <memory>
#include <string>
#include <vector>

struct SharedMemControlHandle;
class CSizingControlBar;

namespace corvanta {
class LanguageBundle;
namespace io {
class ByteReader;
}
} // namespace corvanta

// The device manager's exported lifecycle calls: plain functions over the one device list of the
// process (CKivaroApp::instance()). User-interface thread only.

// Finds every connected instrument not yet listed and adds it; out receives each add's result
// (null included). 1 when any was found.
int FindAllDevice(std::vector<SharedMemControlHandle*>& out);

// Creates and starts an instrument device (types 1, 3, 4, 5 as far as their modules are built
// in). Null for another type, or when the device cannot be built: then nothing of it is left and
// the user is told. A prefix that a listed device (or a live kernel object) has already is
// replaced by the lowest free number of its word.
SharedMemControlHandle* AddDevice(int type, const std::string& prefix, const std::string& showName,
                                  const std::string& sketchName, const USB_DEVICE_ALL_ID* id);
// The same without signals and without starting the device (a document's device, which its own
// section completes).
SharedMemControlHandle* AddDeviceDelayInitialData(int type, const std::string& prefix, const std::string& showName,
                                                  const std::string& sketchName, const USB_DEVICE_ALL_ID* id);
// Creates a file device and imports the open VCD file (read from its current position) into it.
SharedMemControlHandle* AddVCDFile(const std::string& prefix, const std::string& showName,
                                   const std::string& sketchName, corvanta::io::ByteReader& file);
// Creates an empty file device, filled afterwards from a document.
SharedMemControlHandle* AddNormalFile(const std::string& prefix, const std::string& showName,
                                      const std::string& sketchName);

// Removes the device; its former control bar (to drop from the caller's bar list, not to be
// dereferenced) or null. An index outside the list changes nothing.
CSizingControlBar* RemoveDevice(int index);
// Removes every device, last first; bars receives their former control bars.
void RemoveAllDevice(std::vector<CSizingControlBar*>& bars);
// The same as RemoveAllDevice.
void CloseAllDeviceCtrlBar(std::vector<CSizingControlBar*>& bars);

// Re-finds lost instruments and lets every instrument check its connection (system device change).
void DeviceChange();
// Lets the user choose which connected instrument the list entry stands for, then DeviceChange.
void AssignDevice_ReConnect(int listIndex);
void SetDeviceStatusIsNon_Active();
void ReNameDeviceShowString(SharedMemControlHandle* handle, const std::string& showName);
std::string NominateDeviceSketch(const std::string& word);
int ListAllDeviceToDlg(std::string& showName, USB_DEVICE_ALL_ID& id);

// All instrument devices, in list order. Each reports every device's work status to the status
// page (CKivaroApp::runAllDevice and its siblings return the reports).
void Run_All_Device();
void Stop_All_Device();
int Get_All_Device_Run_Status();
// The instrument devices that run now, in list order.
std::vector<SharedMemControlHandle*> Get_Running_Devices();
// Those of them whose run takes triggered captures, in list order: not those that stream into
// their store (CDeviceModuleApp::ThisDeviceRunStreams), whose new run would start from an empty
// store. Asked before a stop: a stopped device streams no more.
std::vector<SharedMemControlHandle*> Get_Capturing_Devices();
// Runs again, in list order, each of the devices given that is still listed and stopped: the
// devices a Stop_All_Device stopped for work that was then given up.
void Run_Devices_Again(const std::vector<SharedMemControlHandle*>& devices);
void Suspend_All_Device();
void Resume_All_Device();
void Suspend_All_Device_Thread();
void Resume_All_Device_Thread();
void UpdateAllDeviceProbeListDlg();

// The language index (0 Traditional Chinese, 2 Simplified Chinese, other English); set at start,
// before any device is created.
void SetKivaroLanguageIndex(int index);
// The device manager's own language bundle ("Kivaro_CHT", "Kivaro_CHS" or "Kivaro_ENU"), loaded
// again at each call; null when it cannot be loaded.
std::shared_ptr<const corvanta::LanguageBundle> LoadKivaroLanguageInstResource();

// The device at index; null outside the list.
SharedMemControlHandle* GetDevicePtr(int index);
// The device with that kernel-object prefix (case-sensitive); null if none.
SharedMemControlHandle* GetDevicePtr(const std::string& prefix);
int GetTotalDeviceSize();

// A device's language bundle (null when it has none).
std::shared_ptr<const corvanta::LanguageBundle> GetDeviceLanguageBundle(const SharedMemControlHandle* handle);
