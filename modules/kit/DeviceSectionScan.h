#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::io {
class ByteReader;
}

namespace corvanta {

// The shape of one device's section of a document, found without loading it: which blocks it
// holds, whether it ends, and where. Sections are paired with the devices of the device-set section
// by their order alone; the shape tells whether a section belongs to a device of a given type,
// and lets the document get past a section it cannot load so that the next device still meets
// its own.
struct DeviceSectionShape {
    enum Block : unsigned {
        DeviceBlock = 1u << 0,  // "#TDEVICE": the instruments' acquisition settings
        LogicBlock = 1u << 1,   // "#LA": logic sampling, thresholds and trigger states
        AnalogBlock = 1u << 2,  // "#DSO": the scopes' analog settings and cursors
        LabelBlock = 1u << 3,   // "#PROBE"
        CaptureBlock = 1u << 4, // "#Wave"
        OtherBlock = 1u << 5,   // any other tag at the section's own level
    };
    bool started = false;  // the section's "#DEVICE" line and number were read
    bool complete = false; // its closing line was reached
    unsigned blocks = 0;
    std::uint64_t start = 0; // file position of the section's first byte
    std::uint64_t end = 0;   // file position after its closing line (or where reading stopped)
};

// The block a tag at a section's own level opens (OtherBlock for any other tag).
unsigned deviceSectionBlockOf(const std::string& tag);

// Reads over the section at the file's position (the family's tags and values, the capture
// block included) and leaves the file after it. A section that does not end stops at the end of
// the file or the first value that cannot be read.
DeviceSectionShape scanDeviceSection(io::ByteReader& file);

// The same scan up to the section's capture block: it stops on the capture's tag line at the
// section's own level (CaptureBlock in blocks, complete false), before its records, so a whole
// section costs only the lines before its capture. A section whose capture tag is not where the
// layout puts it is read on to its end as scanDeviceSection reads it.
DeviceSectionShape scanDeviceSectionToCapture(io::ByteReader& file);

// Where the devices' sections begin, found without reading them: every section is written as
// "#DEVICE" LF, its device's place in the list as int32 and "{" LF, right after the closing line
// ("}" LF) of what comes before it. Section 0 begins at the file's position; sections 1 to count - 1
// are looked for after it in order, each after the one before. A section whose first bytes are
// damaged is not found (NoSectionStart). The file's position is kept.
//
// A section damaged inside (its capture's bytes above all) cannot tell where it ends; the next
// section's start can, so damage stays in its own section.
inline constexpr std::uint64_t NoSectionStart = UINT64_MAX;
std::vector<std::uint64_t> findDeviceSectionStarts(io::ByteReader& file, int count);

// Whether a section of that shape can belong to a device of the type (DeviceType codes). The
// blocks seen must all be ones the type writes, and a complete section must hold the blocks that
// tell its type from the others: the file device writes labels and capture only; the mixed-signal
// instrument adds the device, logic and analog blocks; the oscilloscope the device and analog
// blocks without a logic block; the logic analyzer and the generator the device and logic blocks
// without an analog block. A section that holds no block at all (saved from a device that could not
// give its store) fits every type.
bool deviceSectionFitsType(const DeviceSectionShape& shape, int type);

} // namespace corvanta
