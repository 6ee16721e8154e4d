#pragma once
#include "LaDeviceSetting.h"

#include "kit/DeviceSectionReader.h"
#include "kit/LogicSection.h"
#include "kit/SectionDeviceBlock.h"

#include <cstdint>
#include <vector>

class CTiko_LAApp;
struct SharedMemControlHandle;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The logic analyzer's section of a document. After "#DEVICE" and its number: "#TDEVICE" the capture
// settings (with the external clock), "#LA" 1 the sampling index, the thresholds and the nine trigger
// states (kit/LogicSection.h), "#PROBE" the labels as the user left them (names, channels, colours,
// heights; kit/ProbeSection.h), "#Wave" the capture. A section without labels (as written before the
// labels were kept) gives the device the labels of a new one.
//
// Reading keeps the settings it meets aside and takes them only when the section proves to be a logic
// analyzer's (kit/DeviceSectionReader.h); a value out of its range keeps the device's own and is
// counted. "#LASR" decides the sampling index. Afterwards the device finishes the load
// (AssignDelayLoadData).
class LaDocumentSection {
public:
    explicit LaDocumentSection(CTiko_LAApp& device) : m(device) {}

    // Holds the store's Exec token (waiting while the caller's messages flow) for the whole section;
    // 0, nothing written, when it cannot be had.
    int save(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index);
    // 1 when the section was read to its end; 0 for another device's section (nothing taken) or one
    // that ends early (what was read is kept). Either way the device is finished and started.
    int read(corvanta::io::ByteReader& file, SharedMemControlHandle* handle);
    const corvanta::DeviceSectionReport& lastReport() const { return m_report; }
    // Values read that failed their range check (and were not taken).
    std::int64_t rejectedValues() const { return m_rejected; }

private:
    CTiko_LAApp& m;
    corvanta::DeviceSectionReport m_report;
    std::vector<std::int32_t> m_parentPositions;
    std::int64_t m_rejected = 0;
};
