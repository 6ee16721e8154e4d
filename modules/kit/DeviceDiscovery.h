#pragma once
#include <cstdint>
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

// Find_This_Device: empties found, then enumerates the devices and adds a record for each one
// with the ids (16 bits each) that is not among known: index, ids, serial, productString and
// has-serial 1; a device without serial support is always added, with an empty serial and
// has-serial 0. A serial that cannot be read ends the whole search with nothing found. TRUE when
// found is not empty.
int FindDevices(CCablor& usb, std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                const char* productString, std::vector<USB_DEVICE_ALL_ID>& found,
                const std::vector<const USB_DEVICE_ALL_ID*>& known);

// ReFindThisDevice's search: the first device with the ids of `device` that reports a serial
// which reads and that is either known and equal to device's serial, or unknown and equal to it
// (or device's serial is empty, then it is taken). TRUE when one was accepted; device's serial is
// then the one found.
int ReFindDevice(CCablor& usb, USB_DEVICE_ALL_ID& device, const std::vector<const USB_DEVICE_ALL_ID*>& known);

// Opens the device of the identity and switches its supplies on: FPGA, 200 ms, analog, 200 ms
// (on the device bus's clock). TRUE when open; a failed power switch closes it again.
int OpenAndPower(CCablor& usb, const USB_DEVICE_ALL_ID& id);

} // namespace corvanta::DeviceDiscovery
