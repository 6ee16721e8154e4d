/*
 * Finds, re-finds and opens USB instruments through CCablor. Each search creates an Enumeration,
 * whose destructor closes the find handle on every return path. It then walks e.count() entries
 * with a cursor that starts at -1, filtering by vendor and product id and, unless the rules take
 * all models, by product string. Devices are told apart by serial number: an all-zero serial
 * counts as none, is never matched as known, and is opened only when BareIdentityIsAlone finds no
 * other device with those ids. OpenAndPower opens a device and then switches on the FPGA supply
 * followed by the analog supply.
 */
#include "DeviceDiscovery.h"

#include "WaitDispatch.h"

#include "usb/Cablor.h"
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

// Returns 1 only when every serial byte is zero.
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
        // An id without a serial never counts as known, even when a listed entry has the same ids.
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

// Each byte is written as uppercase hex with no leading zero, so bytes below 16 give one digit.
// For example, serial bytes 0x0A, 0x3F with count 2 append "A3F". Count is capped at 8.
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

// Needs an equal string within the field and a terminator inside the field. A null productString
// gives false.
bool ProductStringIs(const USB_DEVICE_ALL_ID& id, const char* productString) {
    const std::size_t n = sizeof id.ProductString;
    return productString && std::strncmp(id.ProductString, productString, n) == 0 &&
           std::memchr(id.ProductString, 0, n) != nullptr;
}

// Fills `found` with matching devices that are not already in `known`. Returns 1 when anything was
// listed; on a failed serial read it returns 0 with `found` emptied.
int FindDevices(CCablor& usb, std::uint16_t vendorId, std::uint16_t productId, int eepromIndex, const ModelRules& rules,
                std::vector<USB_DEVICE_ALL_ID>& found, const std::vector<const USB_DEVICE_ALL_ID*>& known,
                const std::function<void(const USB_DEVICE_ALL_ID&)>& newInstrument) {
    using Other = ModelRules::OtherProducts;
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
        // With AllTheModels nothing counts as another product. Otherwise a product string that
        // differs marks the device as another product, and Skip then drops it.
        const bool otherProduct =
            rules.otherProducts != Other::AllTheModels && !ProductStringIs(id, rules.productString);
        if (otherProduct && rules.otherProducts == Other::Skip)
            continue;
        USB_DEVICE_ALL_ID record{};
        record.VendorId = id.VendorId;
        record.ProductId = id.ProductId;
        record.IdentityWord = id.IdentityWord;
        record.EepromIndex = eepromIndex;
        SetProductString(record, rules.productString);
        // Devices of another product, and devices reporting no valid serial, are listed without a
        // serial, skip the known check and get no newInstrument call.
        if (otherProduct || !id.SerialValid) {
            found.push_back(record); // listed by its ids alone
            continue;
        }
        if (!usb.GetFindUSBDeviceSerialNumber(e.handle(), &id)) {
            found.clear();
            return 0;
        }
        std::memcpy(record.SerialNumber, id.SerialNumber, sizeof record.SerialNumber);
        record.SerialValid = 1;
        // Devices already in `known` are left out entirely, and the callback runs only for new
        // ones.
        if (CompareAllID(record, known))
            continue;
        if (newInstrument)
            newInstrument(record);
        found.push_back(record);
    }
    return found.empty() ? 0 : 1;
}

// On success, writes the found serial into `device` and sets SerialValid. Only devices reporting a
// valid serial are considered.
int ReFindDevice(CCablor& usb, USB_DEVICE_ALL_ID& device, const std::vector<const USB_DEVICE_ALL_ID*>& known,
                 const ModelRules& rules) {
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
        if (rules.otherProducts != ModelRules::OtherProducts::AllTheModels && !ProductStringIs(id, rules.productString))
            continue;
        if (!usb.GetFindUSBDeviceSerialNumber(e.handle(), &id))
            continue;
        const bool isKnown = CompareAllID(id, known) != 0;
        // FirstUnknown takes the first device whose serial is not in `known`.
        if (rules.refind == ModelRules::ReFind::FirstUnknown) {
            if (isKnown)
                continue;
        } else if (isKnown || !CheckSerialNumberIsEmpty(device)) {
            if (!sameSerial(id, device))
                continue;
        }
        std::memcpy(device.SerialNumber, id.SerialNumber, sizeof device.SerialNumber);
        device.SerialValid = 1;
        return 1;
    }
    return 0;
}

bool BareIdentityIsAlone(CCablor& usb, const USB_DEVICE_ALL_ID& id, const ModelRules& rules) {
    Enumeration e(usb);
    if (!e.handle())
        return false;
    int cursor = -1;
    int withTheIds = 0;
    bool instrumentWithSerial = false;
    for (int n = 0; n < e.count(); ++n) {
        USB_DEVICE_ALL_ID seen{};
        if (!usb.GetNextUSBDeviceID(e.handle(), &cursor, &seen))
            continue;
        if (seen.VendorId != id.VendorId || seen.ProductId != id.ProductId)
            continue;
        ++withTheIds;
        const bool model = rules.otherProducts == ModelRules::OtherProducts::AllTheModels ||
                           ProductStringIs(seen, rules.productString);
        instrumentWithSerial = instrumentWithSerial || (model && seen.SerialValid);
    }
    // True only when exactly one device has these ids and no matching-model device among them
    // reports a valid serial.
    return withTheIds == 1 && !instrumentWithSerial;
}

int PowerUp(CCablor& usb) {
    const bool fpga = usb.Set_FPGA_Power_On();
    sleepDispatching(200);
    // The analog supply is tried only after the FPGA supply came on. The second pause happens
    // either way.
    const bool analog = fpga && usb.Set_Analog_Power_On();
    sleepDispatching(200);
    return fpga && analog ? 1 : 0;
}

int OpenAndPower(CCablor& usb, const USB_DEVICE_ALL_ID& id) {
    if (!usb.GetUSBDevice(&id))
        return 0;
    if (PowerUp(usb))
        return 1;
    usb.CloseUSBDevice();
    return 0;
}

// Unlike OpenAndPower, this opens the device without powering it.
int OpenIdentity(CCablor& usb, const USB_DEVICE_ALL_ID& id, const ModelRules& rules, bool* refused) {
    if (refused)
        *refused = false;
    // A device with no serial is opened only when it cannot be confused with another; otherwise
    // *refused reports why no open was attempted.
    if (CheckSerialNumberIsEmpty(id) && !BareIdentityIsAlone(usb, id, rules)) {
        if (refused)
            *refused = true;
        return 0;
    }
    return usb.GetUSBDevice(&id) ? 1 : 0;
}

} // namespace corvanta::DeviceDiscovery
