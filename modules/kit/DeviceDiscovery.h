#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCablor;
struct USB_DEVICE_ALL_ID;

// Finding and opening an instrument of a model over its transport: what every instrument module
// does the same way with its own product string and name word.
namespace corvanta::DeviceDiscovery {

// An enumeration of the transport's devices, ended when it goes out of scope. handle() is null
// when the enumeration could not be begun; count() is never negative.
class Enumeration {
public:
    explicit Enumeration(CCablor& usb);
    ~Enumeration();
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;
    void* handle() const { return m_handle; }
    int count() const { return m_count < 0 ? 0 : m_count; }

private:
    CCablor& m_usb;
    void* m_handle = nullptr;
    int m_count = 0;
};

// Writes productString into the identity's product string: zero-filled, cut to leave room for
// the terminator; a null text leaves it empty.
void SetProductString(USB_DEVICE_ALL_ID& id, const char* productString);

// TRUE for an identity whose eight serial bytes are all 0.
int CheckSerialNumberIsEmpty(const USB_DEVICE_ALL_ID& id);

// TRUE when an entry of the list (null entries skipped) has the identity's vendor and product id
// and the same eight serial bytes; an identity with an empty serial is never found.
int CompareAllID(const USB_DEVICE_ALL_ID& id, const std::vector<const USB_DEVICE_ALL_ID*>& list);

// word followed by the first seven serial bytes, each in upper-case hexadecimal without leading
// zeros (the eighth byte is not shown): "MSO-3700-SN:" and 0x0A, 0x01, 0, ... give
// "MSO-3700-SN:A100000".
std::string MakeShowName(const std::string& word, const std::uint8_t (&serial)[8]);
// The same with the first `count` serial bytes (0 to 8).
std::string MakeShowName(const std::string& word, const std::uint8_t (&serial)[8], int count);

// What a model's search takes for one of its instruments and how it treats the others behind its
// ids.
struct ModelRules {
    // Written into every record the search makes.
    const char* productString = nullptr;
    // Only a device that reports exactly productString is one of the model's instruments; another
    // product behind the same ids is left out (Skip) or listed with a zero serial (ListBare).
    // Without the check every device with the ids is the model's.
    enum class OtherProducts { AllTheModels, Skip, ListBare };
    OtherProducts otherProducts = OtherProducts::AllTheModels;
    // A device found again by ReFindDevice: the block's own serial, or any when the block has none
    // (SameSerial), or the first instrument that is not known, whatever its serial (FirstUnknown).
    enum class ReFind { SameSerial, FirstUnknown };
    ReFind refind = ReFind::SameSerial;
};

// True when the device's product string is exactly productString.
bool ProductStringIs(const USB_DEVICE_ALL_ID& id, const char* productString);

// Find_This_Device: empties found, then enumerates the devices and adds a record (index, ids,
// productString) for each device with the ids: an instrument of the model is read for its serial
// (has-serial 1) and left out when it is among known; a device that reports no serial, or another
// product the rules list, gets a record with a zero serial (has-serial 0), never compared. A serial
// that cannot be read ends the whole search with nothing found. newInstrument (when given) is called
// for each new instrument before it is listed, while the enumeration is open. TRUE when found is
// not empty.
int FindDevices(CCablor& usb, std::uint16_t vendorId, std::uint16_t productId, int eepromIndex, const ModelRules& rules,
                std::vector<USB_DEVICE_ALL_ID>& found, const std::vector<const USB_DEVICE_ALL_ID*>& known,
                const std::function<void(const USB_DEVICE_ALL_ID&)>& newInstrument = {});

// ReFindThisDevice's search: the first instrument of the model with the ids of `device` whose
// serial reads and that the rules accept (see ModelRules::ReFind; an instrument that is known is
// taken only as SameSerial takes it: when it is the device's own). TRUE when one was accepted;
// device's serial is then the one found (has-serial 1).
int ReFindDevice(CCablor& usb, USB_DEVICE_ALL_ID& device, const std::vector<const USB_DEVICE_ALL_ID*>& known,
                 const ModelRules& rules);

// Whether an identity without a serial (a record the search made from a device's ids alone) can
// only reach the device it was made for: opening it opens the first device with its ids, so it is
// safe only while exactly one device with those ids is attached and that one is not an instrument
// of the model that reports a serial (that one is listed by its serial, as a device of its own).
bool BareIdentityIsAlone(CCablor& usb, const USB_DEVICE_ALL_ID& id, const ModelRules& rules);

// Opens the device of the identity and switches its supplies on: FPGA, 200 ms, analog, 200 ms
// (on the device bus's clock, through sleepDispatching). TRUE when open; a failed power switch closes
// it again.
int OpenAndPower(CCablor& usb, const USB_DEVICE_ALL_ID& id);
// The supplies of an open device: FPGA, 200 ms, analog, 200 ms. TRUE when both came on (the device
// stays open either way).
int PowerUp(CCablor& usb);

// Opens the device of the identity (GetUSBDevice). An identity without a serial opens whichever
// device with its ids comes first, so it is opened only while it can reach no other instrument
// (BareIdentityIsAlone); otherwise nothing is opened and *refused (when given) is set. TRUE when open.
int OpenIdentity(CCablor& usb, const USB_DEVICE_ALL_ID& id, const ModelRules& rules, bool* refused = nullptr);

} // namespace corvanta::DeviceDiscovery
