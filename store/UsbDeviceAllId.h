#pragma once
#include <cstddef>
#include <cstdint>

#include "usb/UsbDeviceId.h"

// The USB identity of one instrument: the transport fills the first fields while it enumerates
// and the device manager keeps one copy per device in its control block. The record is defined
// once, beside the transport (the lowest layer that fills it); the store checks here the layout it
// relies on (56 bytes, little-endian, no hidden padding) and adds the operations on it.
static_assert(sizeof(USB_DEVICE_ALL_ID) == 56);
static_assert(offsetof(USB_DEVICE_ALL_ID, VendorId) == 0);
static_assert(offsetof(USB_DEVICE_ALL_ID, ProductId) == 2);
static_assert(offsetof(USB_DEVICE_ALL_ID, IdentityWord) == 4);
static_assert(offsetof(USB_DEVICE_ALL_ID, SerialNumber) == 6);
static_assert(offsetof(USB_DEVICE_ALL_ID, Padding) == 14);
static_assert(offsetof(USB_DEVICE_ALL_ID, Reserved) == 16);
static_assert(offsetof(USB_DEVICE_ALL_ID, EepromIndex) == 24);
static_assert(offsetof(USB_DEVICE_ALL_ID, ProductString) == 28);
static_assert(offsetof(USB_DEVICE_ALL_ID, SerialValid) == 52);

// What Compare_USB_ALL_ID compares.
enum UsbIdCompareMode : int {
    USB_ID_COMPARE_VENDOR = 0,
    USB_ID_COMPARE_PRODUCT = 1,
    USB_ID_COMPARE_IDENTITY_WORD = 2,
    USB_ID_COMPARE_RESERVED = 3,
    USB_ID_COMPARE_SERIAL = 4,
};

// Zeroes every field (the product string becomes empty). Null is ignored.
void InitialUSB_ALL_ID(USB_DEVICE_ALL_ID* id);

// Copies every field. Null on either side does nothing.
void Copy_USB_ALL_ID(USB_DEVICE_ALL_ID* destination, const USB_DEVICE_ALL_ID* source);

// 1 when the part chosen by mode is equal in both records, else 0 (also for an unknown mode or a
// null record). Mode 4 compares exactly the 8 serial bytes, nothing else.
int Compare_USB_ALL_ID(const USB_DEVICE_ALL_ID* a, const USB_DEVICE_ALL_ID* b, int mode);
