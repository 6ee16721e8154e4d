#pragma once
#include "FgDeviceSetting.h"

#include "kit/DeviceSectionReader.h"
#include "kit/LogicSection.h"
#include "kit/SectionDeviceBlock.h"

#include <cstdint>
#include <vector>

class CFG6040App;
struct SharedMemControlHandle;

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The generator's section of a document, the logic analyzer's form. After "#DEVICE" and its number:
//     "#TDEVICE" the template's settings (no "#FREQ": the generator has no sample rate); "#LA" 1
//     with "#LASR" (FC0's gate), the thresholds "#TVL0" and "#TVLUD0" and the 24 trigger states;
//     "#PROBE" the labels as the user left them; "#Wave" the store's FC0 readings. A section without
//     labels (as written before the labels were kept) gives the generator the labels of a new one.
// The DDS and counter settings are in no document: they start from the data initialisation.
//
// Reading keeps what it meets aside and takes it only when the section proves to be a logic
// device's (kit/DeviceSectionReader.h); a "#FREQ" line is ignored, a value out of its range keeps the
// device's own and is counted. Afterwards the device finishes the load (AssignDelayLoadData): opened
// and closed once, its labels made (or their buses resolved), the ring sized, the store handed to
// the readers, the Run-key watch started.
class FgDocumentSection {
public:
    explicit FgDocumentSection(CFG6040App& device) : m(device) {}

    // Holds the store's Exec token for the whole section; 0, nothing written, when it cannot be
    // had.
    int save(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle, int index);
    // 1 when the section was read to its end; 0 for another device's section (nothing taken) or one
    // that ends early (what was read is kept). Either way the device is finished and started.
    int read(corvanta::io::ByteReader& file, SharedMemControlHandle* handle);
    const corvanta::DeviceSectionReport& lastReport() const { return m_report; }
    std::int64_t rejectedValues() const { return m_rejected; }

private:
    struct Staged {
        FgDeviceSetting setting;
        corvanta::SectionDeviceBlock device;
        corvanta::SectionLogicBlock logic;
    };

    std::vector<corvanta::DeviceSectionReader::Block> blocks(Staged& staged);
    void assignDelayLoadData(SharedMemControlHandle* handle);

    CFG6040App& m;
    corvanta::DeviceSectionReport m_report;
    std::vector<std::int32_t> m_parentPositions;
    std::int64_t m_rejected = 0;
};
