#pragma once
#include <cstddef>
#include <cstdint>

// The USB identity of one instrument. The transport fills its first fields while enumerating
// and the device manager stores it in documents, so the layout is fixed: 56 bytes,
// little-endian, natural alignment. This is the one definition; the transport's interface
// only declares it, and whoever fills or compares records includes this header.
struct USB_DEVICE_ALL_ID {
    std::uint16_t VendorId;
    std::uint16_t ProductId;
    std::uint16_t IdentityWord; // third identity word: copied and compared, not interpreted
    std::uint8_t SerialNumber[8];
    std::uint16_t Padding;
    std::uint32_t Reserved[2]; // copied and compared as two words, not interpreted
    std::int32_t EepromIndex;  // the device index of the EEPROM calls, given by the caller of a device search
    char ProductString[24];    // zero-terminated
    std::int32_t SerialValid;  // nonzero when the device reports a serial number
};

static_assert(sizeof(USB_DEVICE_ALL_ID) == 56);
static_assert(offsetof(USB_DEVICE_ALL_ID, IdentityWord) == 4);
static_assert(offsetof(USB_DEVICE_ALL_ID, SerialNumber) == 6);
static_assert(offsetof(USB_DEVICE_ALL_ID, Reserved) == 16);
static_assert(offsetof(USB_DEVICE_ALL_ID, EepromIndex) == 24);
static_assert(offsetof(USB_DEVICE_ALL_ID, ProductString) == 28);
static_assert(offsetof(USB_DEVICE_ALL_ID, SerialValid) == 52);

namespace corvanta::usbids {

// The maker's vendor id and one product id per model, as the simulated instruments report
// them. The device manager keeps its own settings for these; these are their defaults.
inline constexpr std::uint16_t kVendorId = 0x5456;
inline constexpr std::uint16_t kProductMso = 0x3700;
inline constexpr std::uint16_t kProductDso = 0x5300;
inline constexpr std::uint16_t kProductLa = 0x0407;
inline constexpr std::uint16_t kProductGenerator = 0x6040;

} // namespace corvanta::usbids
