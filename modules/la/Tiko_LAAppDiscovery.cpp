// Finding, opening and watching the instrument.
#include "Tiko_LAApp.h"

#include "kit/DeviceDiscovery.h"
#include "kit/ModuleHost.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"

namespace Discovery = corvanta::DeviceDiscovery;

namespace {

// A device that reports the analyzer's product string is read for its serial; another product behind
// the same ids is listed by its ids alone (with a zero serial). A lost device takes the first analyzer
// that is not listed.
const Discovery::ModelRules kLaModel{CTiko_LAApp::ProductString, Discovery::ModelRules::OtherProducts::ListBare,
                                     Discovery::ModelRules::ReFind::FirstUnknown};

// What the user is told when a device listed without a serial is not opened.
constexpr const char* kBareIdentityRefused =
    "此邏輯分析儀沒有序號，而同一識別碼的儀器不只一台：為免連到另一台儀器，不開啟它。";

} // namespace

int CTiko_LAApp::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                  std::vector<USB_DEVICE_ALL_ID>& found,
                                  const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    return Discovery::FindDevices(Transport(), vendorId, productId, eepromIndex, kLaModel, found, known);
}

int CTiko_LAApp::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    return reFindBlockIdentity(known, kLaModel, &CTiko_LAApp::MakeShowName);
}

int CTiko_LAApp::openUsbOnly() {
    return openBlockIdentity(kLaModel, kBareIdentityRefused);
}

int CTiko_LAApp::GetDevice() {
    return openPoweredBlockIdentity(kLaModel, kBareIdentityRefused);
}

// A device found again by its identity becomes connected (also one that was only identified, -1:
// it opened, so it can run); a device that is not found again is lost.
int CTiko_LAApp::CheckThisDeviceChange() {
    const int status = Status().connectStatus();
    if (Transport().GetUSBHandleStatus() || status == CONNECT_STATUS_SUSPEND)
        return 0;
    if (ThreadHoldsDevice())
        return 0;
    if (status == CONNECT_STATUS_NOT_FOUND)
        return 0; // found again only through ReFindThisDevice

    if (!GetDevice()) {
        if (status < 0)
            return 0;
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        Status().setRunStatus(0);
        Threads().setRunKeyStatus(0);
        return status != CONNECT_STATUS_DISCONNECT ? 1 : 0;
    }
    CloseUSB();
    if (status != CONNECT_STATUS_DISCONNECT && status != CONNECT_STATUS_INACTIVE)
        return 0;
    ThisDeviceIsBeginWork();
    return 1;
}
