#include "DeviceDiscovery.h"

#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/UsbDeviceId.h"

#include <cstring>

namespace corvanta::DeviceDiscovery {

namespace {

bool sameSerial(const USB_DEVICE_ALL_ID& a, const USB_DEVICE_ALL_ID& b) {
    return std::memcmp(a.SerialNumber, b.SerialNumber, sizeof a.SerialNumber) == 0;
}

} // namespace

Enumeration::Enumeration(CCablor& usb) : m_usb(usb) {
    m_handle = usb.CreateFindUSBDevice(&m_count);
}

Enumeration::~Enumeration() {
    if (m_handle)
        m_usb.CloseFindUSBDevice(m_handle);
}

void SetProductString(USB_DEVICE_ALL_ID& id, const char* productString) {
    std::memset(id.ProductString, 0, sizeof id.ProductString);
    if (productString)
        std::strncpy(id.ProductString, productString, sizeof id.ProductString - 1);
}

int CheckSerialNumberIsEmpty(const USB_DEVICE_ALL_ID& id) {
    for (std::uint8_t b : id.SerialNumber) {
        if (b != 0)
            return 0;
    }
    return 1;
}

int CompareAllID(const USB_DEVICE_ALL_ID& id, const std::vector<const USB_DEVICE_ALL_ID*>& list) {
    for (const USB_DEVICE_ALL_ID* entry : list) {
        if (!entry || entry->VendorId != id.VendorId || entry->ProductId != id.ProductId)
            continue;
        if (CheckSerialNumberIsEmpty(id))
            return 0;
        if (sameSerial(*entry, id))
            return 1;
    }
    return 0;
}

std::string MakeShowName(const std::string& word, const std::uint8_t (&serial)[8]) {
    return MakeShowName(word, serial, 7);
}

std::string MakeShowName(const std::string& word, const std::uint8_t (&serial)[8], int count) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = word;
    for (int i = 0; i < count && i < 8; ++i) {
        const std::uint8_t b = serial[i];
        if (b >= 16)
            name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

int FindDevices(CCablor& usb, std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                const char* productString, std::vector<USB_DEVICE_ALL_ID>& found,
                const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    found.clear();
    Enumeration e(usb);
    if (!e.handle())
        return 0;
    int cursor = -1;
    for (int n = 0; n < e.count(); ++n) {
        USB_DEVICE_ALL_ID id{};
        if (!usb.GetNextUSBDeviceID(e.handle(), &cursor, &id))
            continue;
        if (id.VendorId != vendorId || id.ProductId != productId)
            continue;
        USB_DEVICE_ALL_ID record{};
        record.VendorId = id.VendorId;
        record.ProductId = id.ProductId;
        record.IdentityWord = id.IdentityWord;
        record.EepromIndex = eepromIndex;
        SetProductString(record, productString);
        if (id.SerialValid) {
            if (!usb.GetFindUSBDeviceSerialNumber(e.handle(), &id)) {
                found.clear();
                return 0;
            }
            std::memcpy(record.SerialNumber, id.SerialNumber, sizeof record.SerialNumber);
            record.SerialValid = 1;
            if (CompareAllID(record, known))
                continue;
        }
        found.push_back(record);
    }
    return found.empty() ? 0 : 1;
}

int ReFindDevice(CCablor& usb, USB_DEVICE_ALL_ID& device, const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    Enumeration e(usb);
    if (!e.handle())
        return 0;
    int cursor = -1;
    for (int n = 0; n < e.count(); ++n) {
        USB_DEVICE_ALL_ID id{};
        if (!usb.GetNextUSBDeviceID(e.handle(), &cursor, &id))
            continue;
        if (id.VendorId != device.VendorId || id.ProductId != device.ProductId || !id.SerialValid)
            continue;
        if (!usb.GetFindUSBDeviceSerialNumber(e.handle(), &id))
            continue;
        if (CompareAllID(id, known)) {
            if (!sameSerial(id, device))
                continue;
        } else if (!CheckSerialNumberIsEmpty(device) && !sameSerial(id, device)) {
            continue;
        }
        std::memcpy(device.SerialNumber, id.SerialNumber, sizeof device.SerialNumber);
        return 1;
    }
    return 0;
}

int OpenAndPower(CCablor& usb, const USB_DEVICE_ALL_ID& id) {
    if (!usb.GetUSBDevice(&id))
        return 0;
    const bool fpga = usb.Set_FPGA_Power_On();
    deviceSleepMs(200);
    const bool analog = fpga && usb.Set_Analog_Power_On();
    deviceSleepMs(200);
    if (fpga && analog)
        return 1;
    usb.CloseUSBDevice();
    return 0;
}

} // namespace corvanta::DeviceDiscovery
