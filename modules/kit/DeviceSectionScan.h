#pragma once
#include <cstdint>
#include <span>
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

// The value after a tag line of a settings block, read by the kind the family gives the tag
// (DeviceSectionTags.h): a number, or a text (reals are written as text).
struct SectionValueRead {
    std::int64_t number = 0;
    std::string text;
};

// ---- The framing of a section ---------------------------------------------------------------------
//
// A section is written as "#DEVICE" LF, its device's place in the list as int32, "{" LF; at its own
// level the blocks, each opened by a head of fixed bytes around its value: "#TDEVICE" LF "{" LF;
// "#LA" LF int32 "{" LF; "#DSO" LF int32 "{" LF; "#PROBE" LF int32 "{" LF; "#Wave" LF int64
// "#WaveT" LF; then "}" LF. A head one of whose fixed bytes (a tag's byte, a line end, a brace) is
// damaged still has its shape, and is read as the head it is: one damaged byte of a section's
// framing costs that byte alone.

// The bytes of a section's head.
inline constexpr std::size_t DeviceSectionHeadBytes = 14;

// Whether the bytes (DeviceSectionHeadBytes of them at least) begin with a section's head, with at
// most one of its fixed bytes damaged; its number goes to number.
bool isDeviceSectionHead(std::span<const std::uint8_t> bytes, std::int32_t& number);

// Whether a section begins at the file's position: its head with at most one fixed byte damaged, or
// with up to three when a block's head follows it whole (where a section must begin: where the one
// before it stopped). The walk reads such a head as the section's. The position is kept.
bool isDamagedDeviceSectionHeadAt(io::ByteReader& file);

// Where the first section head at or after `from` begins; the file's end when there is none. The
// file's position is kept.
std::uint64_t findNextDeviceSectionHead(io::ByteReader& file, std::uint64_t from);

// ---- Walking over a section ---------------------------------------------------------------------------

// What a walk over a section met, beyond the section's shape.
struct DeviceSectionWalk {
    DeviceSectionShape shape;
    // Lines framing the section or its blocks (tags, line ends, braces) that were damaged and read
    // past: what they frame was read all the same.
    std::int64_t damagedFraming = 0;
    // Values of the settings blocks that could not be read (a damaged tag, a text run into the next
    // line, bytes that could not be placed): each keeps the device's own value.
    std::int64_t lostValues = 0;
    bool labelsRead = false;  // the label list was read
    bool captureRead = false; // the capture block was read (whole or not)
    bool stopped = false;     // the visitor ended the walk at a block (another device's section)
    // Bytes of the section could be placed nowhere: the walk left them out (skipped) or ended there
    // (damaged, when nothing the layout knows followed them).
    bool skipped = false;
    bool damaged = false;
    bool endOfFile = false; // the file ended (or a value could not be read) inside the section
};

// What a section's reader does with what a walk meets. The walk reads every line and value of the
// framing and of the settings blocks; the label list and the capture are the visitor's to read.
class DeviceSectionVisitor {
public:
    virtual ~DeviceSectionVisitor() = default;
    // A block is met at the section's own level (DeviceSectionShape::Block), before its value; the
    // walk so far is given. False ends the walk there (the section is another device's).
    virtual bool blockMet(unsigned block, const DeviceSectionWalk& walk) {
        (void)block;
        (void)walk;
        return true;
    }
    // A tag line inside a settings block (its block's tag given) and its value; depth 1 is the
    // block's own level.
    virtual void settingsValue(const std::string& block, int depth, const std::string& tag,
                               const SectionValueRead& value) {
        (void)block;
        (void)depth;
        (void)tag;
        (void)value;
    }
    // A "{" inside a settings block (depth after it) or a "}" (depth before it).
    virtual void settingsBrace(const std::string& block, int depth, bool open) {
        (void)block;
        (void)depth;
        (void)open;
    }
    // The label list, from just after the count of "#PROBE"; 0 when the file ended first.
    virtual int labels(io::ByteReader& file, std::int32_t count) = 0;
    // The capture, from just after the count of "#Wave"; 0 when it ended early (damaged or cut).
    virtual int capture(io::ByteReader& file, std::int64_t count) = 0;
};

// Walks the section at the file's position, bounded by the next section's head: its head (read as
// one even with a damaged byte), then at its own level each block by its head (a damaged tag line
// with a block's shape is that block), the settings blocks line by line (a damaged brace line is
// told from the block's layout, a damaged tag or a text whose zero byte was damaged loses its value
// alone and reading picks up at the next tag), up to its closing line. When the section's level is
// lost before its labels and capture were read (the settings blocks ended or left it early), the
// walk looks on inside the section for the next block's head and goes on from there; a closing line
// damaged, or run into the next section's head, is told as damaged framing. With toCapture the walk
// stops on the capture's head, before its records. The file is left where the walk ended.
DeviceSectionWalk walkDeviceSection(io::ByteReader& file, DeviceSectionVisitor& visitor, bool toCapture = false);

// Reads over the section at the file's position (the family's tags and values, the capture
// block included) and leaves the file after it. A section that does not end stops at the end of
// the file or the first value that cannot be read.
DeviceSectionShape scanDeviceSection(io::ByteReader& file);

// The same scan up to the section's capture block: it stops on the capture's head at the section's
// own level (CaptureBlock in blocks, complete false), before its records, so a whole section costs
// only the lines before its capture. A section without a capture head is read on to its end as
// scanDeviceSection reads it.
DeviceSectionShape scanDeviceSectionToCapture(io::ByteReader& file);

// Where the devices' sections begin, found without reading them: every section begins with its
// head, whatever comes before it (a damaged closing line of the section before it). Section 0
// begins at the file's position. When the heads after it are one for each later section, they are
// those sections in order, whatever their numbers say (a damaged number may be another section's).
// Else sections 1 to count - 1 are looked for in order, each after the one before: the first head
// that carries its number, or whose number alone is damaged into one no section of the document
// has. A section whose head is not found is NoSectionStart (its reader looks for it where the
// section before it stopped, isDamagedDeviceSectionHeadAt). The file's position is kept.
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
