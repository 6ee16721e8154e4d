/*
 * Gives every virtual of the device-module interface a body that does nothing and answers with a
 * neutral value, so a module overrides only what its device supports. A call lands here whenever
 * the module object lacks its own override. Because results follow the int 1/0 convention, each
 * default reads as failed, no or none. Apart from Find_This_Device emptying found, no body touches
 * its arguments or the object's state, so these defaults need no calling order.
 */
#include "DeviceModuleApp.h"

#include "store/UsbDeviceAllId.h"

// The neutral answers: the values the device manager's forwarders give for a device type that
// does not offer the method.

int CDeviceModuleApp::Find_This_Device(std::uint16_t, std::uint16_t, int, std::vector<USB_DEVICE_ALL_ID>& found,
                                       const std::vector<const USB_DEVICE_ALL_ID*>&) {
    // Emptied even though nothing is searched, so a caller that reuses its vector never takes
    // records left from an earlier search for this one's.
    found.clear();
    return 0;
}
int CDeviceModuleApp::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>&) {
    return 0;
}
int CDeviceModuleApp::CheckThisDeviceChange() {
    return 0;
}

int CDeviceModuleApp::Initial_Device_Data(SharedMemControlHandle*) {
    return 0;
}
int CDeviceModuleApp::Initial_Device_Data(SharedMemControlHandle*, corvanta::io::ByteReader&) {
    return 0;
}
void CDeviceModuleApp::InitialThisDeviceSignalAndWave(SharedMemControlHandle*) {}
void CDeviceModuleApp::ThisDeviceIsBeginWork() {}

int CDeviceModuleApp::Run_Thread_Device() {
    return 0;
}
void CDeviceModuleApp::StopThisDevice() {}
int CDeviceModuleApp::GetThisDeviceRunStatus() {
    return 0;
}
int CDeviceModuleApp::ThisDeviceRunStreams() {
    return 0;
}
int CDeviceModuleApp::Suspend_Device() {
    return 0;
}
int CDeviceModuleApp::Resume_Device() {
    return 0;
}
void CDeviceModuleApp::Suspend_This_Device_All_Thread() {}
void CDeviceModuleApp::Resume_This_Device_All_Thread() {}

void CDeviceModuleApp::SetThisDeviceConnectStatus(int) {}
int CDeviceModuleApp::GetThisDeviceConnectStatus() {
    // The not-found code, so a module without connect tracking never reads as found or connected.
    return -2;
}
int CDeviceModuleApp::ThisDeviceIsConnected() {
    // Stays 0 to agree with the not-found status above.
    return 0;
}

CSizingControlBar* CDeviceModuleApp::CreateThisDeviceCtrlDialog(QMainWindow*, corvanta::MessageTarget,
                                                                std::vector<CSizingControlBar*>&, int, int) {
    // Null tells the device manager that no bar was built; the caller's bars list is left as it
    // was.
    return nullptr;
}
CSizingControlBar* CDeviceModuleApp::CloseThisDeviceBar() {
    // Null also means there was no bar, so the caller has nothing to drop from its bar list.
    return nullptr;
}
int CDeviceModuleApp::ThisDeviceCtrlBarIsWindow() {
    return 0;
}
int CDeviceModuleApp::ThisDeviceCtrlBarIsVisible() {
    return 0;
}
void CDeviceModuleApp::ThisDeviceCtrlBarShowBar() {}
void CDeviceModuleApp::GetDeviceCtrlBarRect(QRect*) {}
void CDeviceModuleApp::DockControlBarOnRect(QMainWindow*, int, const QRect*, int) {}
void CDeviceModuleApp::DockControlBarLeftOf(QMainWindow*, CSizingControlBar*) {}
void CDeviceModuleApp::UpdateWindowText() {}
void CDeviceModuleApp::UpdateProbeList() {}

void CDeviceModuleApp::AddSignal(SharedMemControlHandle*, int, int, int, const std::string&, int) {}
void CDeviceModuleApp::AddSignalUnderBus(SharedMemControlHandle*, int, int, int, SignalLabel*, int, const std::string&,
                                         int) {}
SignalLabel* CDeviceModuleApp::AddBus(SharedMemControlHandle*, int, int, int, const std::string&) {
    return nullptr;
}

void CDeviceModuleApp::GetThisDeviceDefaultCustomerSet(std::string&) {}
int CDeviceModuleApp::SetThisDeviceDefaultCustomerSet(int, int, const std::string&) {
    return 0;
}
int CDeviceModuleApp::CheckThisDeviceDefaultCustomerSet(const std::string&, std::string&) {
    return 0;
}
void CDeviceModuleApp::GetThisDeviceSelectedSignalLabelSet(int, std::string&) {}

void CDeviceModuleApp::WriteCurrentSetToProfile() {}

int CDeviceModuleApp::SaveThisDeviceToFile(corvanta::io::ByteWriter&, SharedMemControlHandle*, int) {
    // With KeepsDocumentSection false this 0 means the device gets an empty section rather than a
    // failed save.
    return 0;
}
int CDeviceModuleApp::ReadThisDeviceFromFile(corvanta::io::ByteReader&, SharedMemControlHandle*) {
    // Neither the reader nor the block is touched, so the file position stays where the caller
    // left it.
    return 0;
}

double CDeviceModuleApp::GetThisDeviceSampleRate() {
    return 0.0;
}
int CDeviceModuleApp::GetThisDevice_DSO_Class_Size() {
    return 0;
}
double CDeviceModuleApp::GetThisDeviceSoftAmplifier(int) {
    // 1.0 because the value is a gain factor: a held capture's levels multiplied by it stay as
    // they were, where 0 would flatten them.
    return 1.0;
}
int CDeviceModuleApp::GetThisDeviceDCOffsetIntValue(int) {
    return 0;
}
unsigned CDeviceModuleApp::GetThisDeviceDSOCHLastDCOffsetValue(int) {
    return 0;
}
int CDeviceModuleApp::GetThisDevicePersistMode() {
    return 0;
}
int CDeviceModuleApp::GetThisDeviceDrawLineMode() {
    return 0;
}
double CDeviceModuleApp::ADRealVoltageToRealVoltage(int, double) {
    // 0.0 for any input, not the value passed through, so a device without analog scaling yields
    // no volts.
    return 0.0;
}
double CDeviceModuleApp::AD_DifVoltageToRealDifVoltage(int, double) {
    return 0.0;
}
double CDeviceModuleApp::RealDifVoltageToAD_DifVoltage(int, double) {
    return 0.0;
}

void CDeviceModuleApp::InitialThisDeviceAutoCalResult() {}
void CDeviceModuleApp::RemoveThisDeviceAutoCalResult() {}
int CDeviceModuleApp::GetThisDeviceAutoCalResultSize() {
    return 0;
}
AutoCalResultStatus* CDeviceModuleApp::GetThisDeviceAutoCalResultSPtr(int) {
    // Null for every channel, matching the record count of 0 from GetThisDeviceAutoCalResultSize.
    return nullptr;
}

int CDeviceModuleApp::GetThisDeviceSpectrumSize() {
    return 0;
}
const double* CDeviceModuleApp::GetThisDeviceSpectrumDataPtr(int) {
    // Null pairs with the length of 0 below, so a reader that checks the length first never
    // dereferences it.
    return nullptr;
}
int CDeviceModuleApp::GetThisDeviceSpectrumDataLength(int) {
    return 0;
}
corvanta::COLORREF CDeviceModuleApp::GetThisDeviceSpectrumWaveColor(int) {
    return 0;
}
void CDeviceModuleApp::SetThisDeviceSpectrumShowWave(int, int) {}
int CDeviceModuleApp::GetThisDeviceSpectrumShowWave(int) {
    return 0;
}
std::string CDeviceModuleApp::GetThisDeviceSpectrumChannelName(int) {
    return {};
}

void CDeviceModuleApp::AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>&) {}
void CDeviceModuleApp::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>&) {}
int CDeviceModuleApp::SetThisDeviceVoltageCursorPixelToVoltage(int, VoltageCursorData_Struct*, int) {
    // 0 tells the caller the cursor is not one of this device's, and the cursor is left unchanged.
    return 0;
}
int CDeviceModuleApp::UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct*) {
    return 0;
}
