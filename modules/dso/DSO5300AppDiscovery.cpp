// Finding, opening and watching the instrument.
#include "DSO5300App.h"

#include "kit/DeviceDiscovery.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"

#include <cstring>

namespace Discovery = corvanta::DeviceDiscovery;

namespace {

using Discovery::Enumeration;

bool isOscilloscope(const USB_DEVICE_ALL_ID& id) {
    const std::size_t n = sizeof id.ProductString;
    return std::strncmp(id.ProductString, CDSO5300App::ProductString, n) == 0 &&
           std::memchr(id.ProductString, 0, n) != nullptr;
}

} // namespace

std::string CDSO5300App::MakeShowName(const std::uint8_t (&serial)[8]) {
    return Discovery::MakeShowName(ShowNameWord, serial, 8);
}

int CDSO5300App::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                  std::vector<USB_DEVICE_ALL_ID>& found,
                                  const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    found.clear();
    Enumeration e(*m_USB);
    if (!e.handle())
        return 0;
    int cursor = -1;
    for (int n = 0; n < e.count(); ++n) {
        USB_DEVICE_ALL_ID id{};
        if (!m_USB->GetNextUSBDeviceID(e.handle(), &cursor, &id))
            continue;
        if (id.VendorId != vendorId || id.ProductId != productId)
            continue;
        // Another product behind the same ids is not an oscilloscope: listing it (with no serial)
        // would make a device that opens whichever instrument of those ids comes first.
        if (!isOscilloscope(id))
            continue;
        if (!m_USB->GetFindUSBDeviceSerialNumber(e.handle(), &id)) {
            found.clear();
            return 0;
        }
        USB_DEVICE_ALL_ID record{};
        record.VendorId = id.VendorId;
        record.ProductId = id.ProductId;
        record.EepromIndex = eepromIndex;
        std::memcpy(record.SerialNumber, id.SerialNumber, sizeof record.SerialNumber);
        record.SerialValid = 1;
        Discovery::SetProductString(record, ProductString);
        if (Discovery::CompareAllID(record, known))
            continue;
        // A new instrument gets its sample clock locked once, then goes back to sleep.
        m_USB->Set_FPGA_Power_On();
        deviceSleepMs(200);
        Reset_PLL();
        found.push_back(record);
        m_USB->Set_FPGA_Power_Off();
        deviceSleepMs(200);
    }
    return found.empty() ? 0 : 1;
}

int CDSO5300App::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    if (!pSharedMemCtrl || m_status.connectStatus() != CONNECT_STATUS_NOT_FOUND)
        return 0;
    USB_DEVICE_ALL_ID& mine = pSharedMemCtrl->USB_ALL_ID;
    Enumeration e(*m_USB);
    if (!e.handle())
        return 0;
    int cursor = -1;
    for (int n = 0; n < e.count(); ++n) {
        USB_DEVICE_ALL_ID id{};
        if (!m_USB->GetNextUSBDeviceID(e.handle(), &cursor, &id))
            continue;
        if (id.VendorId != mine.VendorId || id.ProductId != mine.ProductId || !isOscilloscope(id))
            continue;
        if (!m_USB->GetFindUSBDeviceSerialNumber(e.handle(), &id))
            continue;
        if (Discovery::CompareAllID(id, known))
            continue;
        std::memcpy(mine.SerialNumber, id.SerialNumber, sizeof mine.SerialNumber);
        mine.SerialValid = 1;
        m_USB->Set_FPGA_Power_On();
        deviceSleepMs(200);
        pSharedMemCtrl->strShowName = MakeShowName(mine.SerialNumber);
        SetThisDeviceConnectStatus(CONNECT_STATUS_INACTIVE);
        return 1;
    }
    return 0;
}

int CDSO5300App::openUsbOnly() {
    if (!pSharedMemCtrl || Discovery::CheckSerialNumberIsEmpty(pSharedMemCtrl->USB_ALL_ID))
        return 0;
    return m_USB->GetUSBDevice(&pSharedMemCtrl->USB_ALL_ID) ? 1 : 0;
}

int CDSO5300App::GetDevice() {
    if (openUsbOnly()) {
        // Power and clock are part of opening: an instrument that takes neither is not usable.
        const bool powered = m_USB->Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        if (powered && Reset_PLL()) {
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
            return 1;
        }
        CloseUSB();
    }
    m_status.setOpenFailed();
    return 0;
}

int CDSO5300App::CloseUSB() {
    return m_USB->CloseUSBDevice() ? 1 : 0;
}

int CDSO5300App::CheckThisDeviceChange() {
    const int status = m_status.connectStatus();
    if (status == CONNECT_STATUS_SUSPEND)
        return 0;
    if (status == CONNECT_STATUS_CONNECTED && (m_status.runStatus() || ReadExtKeyRunStatus))
        return 0;

    if (!GetDevice()) {
        if (status < 0)
            return 0;
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        m_status.setRunStatus(0);
        ReadExtKeyRunStatus = 0;
        return status != CONNECT_STATUS_DISCONNECT ? 1 : 0;
    }
    CloseUSB();
    if (status == CONNECT_STATUS_DISCONNECT) {
        SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
    } else if (status == CONNECT_STATUS_INACTIVE) {
        loadCalibration();
    } else {
        return 0;
    }
    ThisDeviceIsBeginWork();
    return 1;
}
