#pragma once
#include "usb/UsbDeviceId.h"

#include <vector>

class CCablor;

// The instruments the tray monitor has seen: what a search over the USB transport found, kept
// between searches so that an arrival tells a new instrument from one already there. Only the
// mixed-signal oscilloscope and the two-channel oscilloscope count; the other instruments of the
// suite (logic analyzer, generator) and every other device are passed over. An instrument is known
// by its vendor and product id alone, so a second one of a model already present is not new.
class TrayInstrumentList {
public:
    // Why a search runs.
    static constexpr int ReasonStart = 0;
    static constexpr int ReasonArrival = 0x8000;
    static constexpr int ReasonRemoval = 0x8004;

    // Of each record the monitor uses the vendor and product id and two words of the reserved
    // bytes: whether the last search found it, and a second flag it only clears.
    static constexpr int PresentWord = 0;
    static constexpr int SecondFlagWord = 1;

    explicit TrayInstrumentList(CCablor& transport) : m_transport(transport) {}

    // Searches the attached devices and updates the list. At the start the list is emptied
    // first; after a removal every record the search did not find is dropped. True only for an
    // arrival that added a record. A failed search finds nothing.
    bool EnumerateInstruments(int reason);
    // The position of the record with the same vendor and product id, -1 when there is none.
    int FindInstrument(const USB_DEVICE_ALL_ID& id) const;

    const std::vector<USB_DEVICE_ALL_ID>& records() const { return m_records; }
    void clear() { m_records.clear(); }

private:
    CCablor& m_transport;
    std::vector<USB_DEVICE_ALL_ID> m_records;
};

// The maker's vendor id with the product id of the mixed-signal or the two-channel oscilloscope.
bool IsInstrumentId(const USB_DEVICE_ALL_ID& id);
