/*
 * Zeroes, copies and compares the fixed-size USB identity record with whole-record byte
 * operations, and each one ignores null records. A comparison looks only at the field group its
 * mode picks.
 */
#include "UsbDeviceAllId.h"

#include <cstring>

void InitialUSB_ALL_ID(USB_DEVICE_ALL_ID* id) {
    if (id)
        std::memset(id, 0, sizeof *id);
}

void Copy_USB_ALL_ID(USB_DEVICE_ALL_ID* destination, const USB_DEVICE_ALL_ID* source) {
    // A record copied onto itself is skipped, since memcpy needs non-overlapping buffers.
    if (destination && source && destination != source)
        std::memcpy(destination, source, sizeof *destination);
}

int Compare_USB_ALL_ID(const USB_DEVICE_ALL_ID* a, const USB_DEVICE_ALL_ID* b, int mode) {
    if (!a || !b)
        return 0;
    switch (mode) {
    case USB_ID_COMPARE_VENDOR:
        return a->VendorId == b->VendorId;
    case USB_ID_COMPARE_PRODUCT:
        return a->ProductId == b->ProductId;
    case USB_ID_COMPARE_IDENTITY_WORD:
        return a->IdentityWord == b->IdentityWord;
    case USB_ID_COMPARE_RESERVED:
        // Both reserved words must match. No mode ever looks at the product string, the padding,
        // the EEPROM index or SerialValid.
        return a->Reserved[0] == b->Reserved[0] && a->Reserved[1] == b->Reserved[1];
    case USB_ID_COMPARE_SERIAL:
        return std::memcmp(a->SerialNumber, b->SerialNumber, sizeof a->SerialNumber) == 0;
    default:
        return 0;
    }
}
