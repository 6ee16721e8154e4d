// Finding, identifying and opening the instrument.
#include "Vemora_MApp.h"

#include "kit/DeviceDiscovery.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

namespace Discovery = corvanta::DeviceDiscovery;

namespace {

// Every device behind the instrument's ids is one; a re-found device keeps its serial.
const Discovery::ModelRules kMsoModel{CVemora_MApp::ProductString};

} // namespace

int CVemora_MApp::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                   std::vector<USB_DEVICE_ALL_ID>& found,
                                   const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    // Searches with the instrument's model rules; known lists devices already found, against which
    // new ones are compared.
    return Discovery::FindDevices(Transport(), vendorId, productId, eepromIndex, kMsoModel, found, known);
}

int CVemora_MApp::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    // The identity is re-found with the same model rules, and show names are rebuilt from serials
    // through MakeShowName.
    return reFindBlockIdentity(known, kMsoModel, &CVemora_MApp::MakeShowName);
}

int CVemora_MApp::GetDevice() {
    // Opens and powers the device by the id stored in shared memory. On success a NOT_FOUND status
    // is kept, and any other status becomes CONNECTED.
    if (GetSharedMemCtrl() && Discovery::OpenAndPower(Transport(), GetSharedMemCtrl()->USB_ALL_ID)) {
        if (Status().connectStatus() != CONNECT_STATUS_NOT_FOUND)
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
        return 1;
    }
    // A missing shared-memory control and a failed open both record an open failure and return 0.
    Status().setOpenFailed();
    return 0;
}

int CVemora_MApp::CompareAllID(const USB_DEVICE_ALL_ID& id, const std::vector<const USB_DEVICE_ALL_ID*>& list) {
    return Discovery::CompareAllID(id, list);
}

int CVemora_MApp::CheckSerialNumberIsEmpty(const USB_DEVICE_ALL_ID& id) {
    return Discovery::CheckSerialNumberIsEmpty(id);
}

std::string CVemora_MApp::MakeShowName(const std::uint8_t (&serial)[8]) {
    // The show name is built from ShowNameWord and the 8 serial bytes.
    return Discovery::MakeShowName(ShowNameWord, serial);
}

int CVemora_MApp::ReadDeviceID(unsigned char* id) {
    return Registers().ReadDeviceID(id);
}
