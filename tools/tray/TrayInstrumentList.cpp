/*
 * Keeps the oscilloscopes found over the USB transport and compares each new search with them. A
 * search clears the found flags, walks the transport's results, marks known records and appends
 * new ones, and after a removal drops the unmarked.
 */
#include "TrayInstrumentList.h"

#include "usb/Cablor.h"

#include <algorithm>

bool IsInstrumentId(const USB_DEVICE_ALL_ID& id) {
    using namespace corvanta::usbids;
    return id.VendorId == kVendorId && (id.ProductId == kProductMso || id.ProductId == kProductDso);
}

int TrayInstrumentList::FindInstrument(const USB_DEVICE_ALL_ID& id) const {
    const auto found = std::find_if(m_records.begin(), m_records.end(), [&](const USB_DEVICE_ALL_ID& record) {
        return record.VendorId == id.VendorId && record.ProductId == id.ProductId;
    });
    return found == m_records.end() ? -1 : static_cast<int>(found - m_records.begin());
}

bool TrayInstrumentList::EnumerateInstruments(int reason) {
    if (reason == ReasonStart)
        m_records.clear();
    // The flags are cleared on every search so that only records found this time end up marked
    // present.
    for (USB_DEVICE_ALL_ID& record : m_records) {
        record.Reserved[PresentWord] = 0;
        record.Reserved[SecondFlagWord] = 0;
    }

    bool added = false;
    int count = 0;
    if (void* search = m_transport.CreateFindUSBDevice(&count)) {
        int cursor = -1;
        for (int i = 0; i < count; ++i) {
            USB_DEVICE_ALL_ID id{};
            // A failed read or a device that is no instrument is skipped, yet the loop still runs
            // count times.
            if (!m_transport.GetNextUSBDeviceID(search, &cursor, &id) || !IsInstrumentId(id))
                continue;
            const int position = FindInstrument(id);
            if (position >= 0) {
                m_records[static_cast<std::size_t>(position)].Reserved[PresentWord] = 1;
                continue;
            }
            USB_DEVICE_ALL_ID record{};
            record.VendorId = id.VendorId;
            record.ProductId = id.ProductId;
            record.Reserved[PresentWord] = 1;
            m_records.push_back(record);
            added = true;
        }
        m_transport.CloseFindUSBDevice(search);
    }

    if (reason == ReasonRemoval)
        std::erase_if(m_records, [](const USB_DEVICE_ALL_ID& record) { return record.Reserved[PresentWord] == 0; });
    // Searches at start or after a removal never report new records, even when they appended some.
    return reason == ReasonArrival && added;
}
