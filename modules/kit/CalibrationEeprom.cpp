/*
 * Reads and writes calibration blocks page by page through the USB object's EEPROM calls.
 * writeBlock orders its page writes around the magic text, so that only a complete,
 * read-back-checked block carries it.
 */
#include "CalibrationEeprom.h"

#include "usb/Cablor.h"

#include <algorithm>
#include <cstring>

namespace corvanta::calibrationeeprom {

namespace {

bool writePage(CCablor& usb, int deviceIndex, int block, int address, const std::uint8_t* page) {
    return usb.Write_USB_EEPROM_Data(deviceIndex, block, address, page) != 0;
}

// The first page with the magic text blanked (the bytes of an erased EEPROM).
std::array<std::uint8_t, PageBytes> blankedFirstPage(const Block& bytes) {
    std::array<std::uint8_t, PageBytes> page{};
    std::copy_n(bytes.begin(), PageBytes, page.begin());
    // The magic bytes become 0xFF, so hasMagic is false for this page while the rest is written.
    std::fill_n(page.begin(), MagicBytes, std::uint8_t(0xFF));
    return page;
}

} // namespace

bool hasMagic(const std::uint8_t* bytes) {
    // A null pointer gives false rather than being compared.
    return bytes && std::memcmp(bytes, Magic, MagicBytes) == 0;
}

bool readBlock(CCablor& usb, int deviceIndex, int block, Block& bytes) {
    // Reads sixteen pages at addresses 0, 16, ..., 240; after a failed page, the later bytes keep
    // what they held.
    for (int address = 0; address < BlockBytes; address += PageBytes) {
        if (!usb.Read_USB_EEPROM_Data(deviceIndex, block, address, bytes.data() + address))
            return false;
    }
    return true;
}

bool writeBlock(CCablor& usb, int deviceIndex, int block, const Block& bytes) {
    const auto blanked = blankedFirstPage(bytes);
    if (!writePage(usb, deviceIndex, block, 0, blanked.data()))
        return false;
    for (int address = PageBytes; address < BlockBytes; address += PageBytes) {
        if (!writePage(usb, deviceIndex, block, address, bytes.data() + address))
            return false;
    }
    if (!writePage(usb, deviceIndex, block, 0, bytes.data()))
        return false;
    Block back{};
    // A failed read-back counts the same as a mismatch.
    if (readBlock(usb, deviceIndex, block, back) && back == bytes)
        return true;
    // The result is not checked; false is returned whether this re-blanking succeeds or not.
    writePage(usb, deviceIndex, block, 0, blanked.data());
    return false;
}

} // namespace corvanta::calibrationeeprom
