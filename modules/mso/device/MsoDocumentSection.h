#pragma once
#include "MsoDeviceSetting.h"

#include "kit/CursorSection.h"
#include "kit/DeviceSectionReader.h"
#include "kit/SectionDeviceBlock.h"

#include <cstdint>
#include <vector>

class CVemora_MApp;
struct SharedMemControlHandle;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The mixed-signal device's section of a document: everything needed to show the device again
// without its instrument. After "#DEVICE" and its number:
//     "#TDEVICE" the acquisition settings; "#LA" 1 the logic sample rate, the pods' thresholds and
//     a trigger state per logic channel ("#PTR" and its "#LV" entries); "#DSO" 1 the four voltage
//     cursors ("#VCursor") and the analog settings with the scale of the held capture; "#PROBE"
//     the labels with their short-name flag; "#Wave" the capture (kit/WaveSection.h).
//
// Reading keeps the settings it meets aside and takes them only when the section proves to be a
// mixed-signal device's (kit/DeviceSectionReader.h); a value out of its range keeps the device's
// own and is reported. Afterwards the device finishes the load: the labels' buses resolved, the
// analog bus given to the cursors, the measurement record and the spectrum, the analog samples
// rebuilt from the store and measured, the store handed to the readers and the device started.
class MsoDocumentSection {
public:
    explicit MsoDocumentSection(CVemora_MApp& device) : m(device) {}

    // Holds the store's Exec token (waiting while the caller's messages flow) for the whole
    // section; 0, nothing written, when it cannot be had.
    int save(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index);
    // 1 when the section was read to its end; 0 for another device's section (nothing taken) or
    // one that ends early (what was read is kept). Either way the device is finished and started.
    int read(corvanta::io::ByteReader& file, SharedMemControlHandle* handle);
    const corvanta::DeviceSectionReport& lastReport() const { return m_report; }
    // Values read that failed their range check (and were not taken).
    std::int64_t rejectedValues() const { return m_rejected; }

private:
    // What a section read holds, kept aside until it is known to be this device's.
    struct Staged {
        MsoDeviceSetting setting;
        corvanta::SectionDeviceBlock device;
        std::vector<corvanta::SectionCursor> cursors;
        double softAmplifier = 1.0;
        double heldVoltPerDiv = 0.0;
        unsigned heldOffsetCode = 0;
    };

    std::vector<corvanta::DeviceSectionReader::Block> blocks(Staged& staged);
    void apply(const Staged& staged);
    // AssignDelayLoadData: finishes a device read from a document.
    void assignDelayLoadData(SharedMemControlHandle* handle);

    CVemora_MApp& m;
    corvanta::DeviceSectionReport m_report;
    std::vector<std::int32_t> m_parentPositions;
    std::int64_t m_rejected = 0;
};
