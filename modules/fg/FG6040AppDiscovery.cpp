// Finding, opening and watching the instrument.
#include "FG6040App.h"

#include "kit/DeviceDiscovery.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"

namespace Discovery = corvanta::DeviceDiscovery;

namespace {

// A device that reports the generator's product string is read for its serial; another product
// behind the same ids is listed by its ids alone. A lost device takes the first generator that is
// not listed.
const Discovery::ModelRules kFgModel{CFG6040App::ProductString, Discovery::ModelRules::OtherProducts::ListBare,
                                     Discovery::ModelRules::ReFind::FirstUnknown};

// What the user is told when a device listed without a serial is not opened.
constexpr const char* kBareIdentityRefused =
    "此訊號產生器沒有序號，而同一識別碼的儀器不只一台：為免連到另一台儀器，不開啟它。";

} // namespace

std::string CFG6040App::MakeShowName(const std::uint8_t (&serial)[8]) {
    return Discovery::MakeShowName(ShowNameWord, serial, 8);
}

int CFG6040App::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                 std::vector<USB_DEVICE_ALL_ID>& found,
                                 const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    return Discovery::FindDevices(Transport(), vendorId, productId, eepromIndex, kFgModel, found, known);
}

int CFG6040App::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    return reFindBlockIdentity(known, kFgModel, &CFG6040App::MakeShowName);
}

int CFG6040App::GetDevice() {
    return openPoweredBlockIdentity(kFgModel, kBareIdentityRefused);
}

int CFG6040App::CheckThisDeviceChange() {
    const int status = Status().connectStatus();
    if (status == CONNECT_STATUS_SUSPEND || Transport().GetUSBHandleStatus())
        return 0;
    if (ThreadHoldsDevice())
        return 0;
    SharedMemControlHandle* block = GetSharedMemCtrl();
    if (!block || !Transport().GetUSBDevice(&block->USB_ALL_ID)) {
        if (status < 0)
            return 0;
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        Status().setRunStatus(0);
        Threads().setRunKeyStatus(0);
        return status != CONNECT_STATUS_DISCONNECT ? 1 : 0;
    }
    CloseUSB();
    if (status == CONNECT_STATUS_DISCONNECT)
        SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
    else if (status != CONNECT_STATUS_INACTIVE)
        return 0;
    ThisDeviceIsBeginWork();
    return 1;
}
