#pragma once
#include "DsoDeviceSetting.h"

#include "kit/CursorSection.h"
#include "kit/DeviceSectionReader.h"
#include "kit/SectionDeviceBlock.h"

#include <cstdint>
#include <vector>

class CDSO5300App;
struct SharedMemControlHandle;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The oscilloscope's section of a document. After "#DEVICE" and its number:
//     "#TDEVICE" the capture settings; "#DSO" 1 the eight voltage cursors ("#VCursor", four per
//     channel) and the analog settings, each channel's ("#Mux1" ... "#LHC1OV1", then the same
//     ending in 2) with the scale of the held capture; "#PROBE" the labels; "#Wave" the capture.
//
// Reading keeps the settings it meets aside and takes them only when the section proves to be an
// oscilloscope's (kit/DeviceSectionReader.h); a value out of its range keeps the device's own and
// is reported. Afterwards the device finishes the load: the labels' buses resolved, each channel
// given its bus (the first analog bus CH1's, the next one CH2's, or CH1's again), the channels'
// samples rebuilt from the store and measured, the store handed to the readers, the device started.
class DsoDocumentSection {
public:
    explicit DsoDocumentSection(CDSO5300App& device) : m(device) {}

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
        DsoDeviceSetting setting;
        corvanta::SectionDeviceBlock device;
        std::vector<corvanta::SectionCursor> cursors;
        double softAmplifier[2] = {1.0, 1.0};
        double heldVoltPerDiv[2] = {};
        unsigned heldOffsetCode[2] = {};
    };

    std::vector<corvanta::DeviceSectionReader::Block> blocks(Staged& staged);
    void apply(const Staged& staged);
    // AssignDelayLoadData: finishes a device read from a document.
    void assignDelayLoadData(SharedMemControlHandle* handle);

    CDSO5300App& m;
    corvanta::DeviceSectionReport m_report;
    std::vector<std::int32_t> m_parentPositions;
    std::int64_t m_rejected = 0;
};
