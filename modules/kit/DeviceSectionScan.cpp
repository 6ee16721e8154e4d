#include "DeviceSectionScan.h"

#include "DeviceSectionTags.h"
#include "DocumentLine.h"
#include "ProbeSection.h"
#include "SignalList.h"
#include "WaveSection.h"

#include "io/ByteReader.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanta {

using namespace std::string_view_literals;

unsigned deviceSectionBlockOf(const std::string& tag) {
    if (tag == "#TDEVICE")
        return DeviceSectionShape::DeviceBlock;
    if (tag == "#LA")
        return DeviceSectionShape::LogicBlock;
    if (tag == "#DSO")
        return DeviceSectionShape::AnalogBlock;
    if (tag == "#PROBE")
        return DeviceSectionShape::LabelBlock;
    if (tag == "#Wave")
        return DeviceSectionShape::CaptureBlock;
    return DeviceSectionShape::OtherBlock;
}

namespace {

// ---- Heads ----------------------------------------------------------------------------------------------

// The fixed bytes of a head, and a run of value bytes among them (zeros here, never compared).
// A head looked for anywhere in a stretch of bytes is found by one of its two anchors: one damaged
// byte leaves at least one of them whole.
struct HeadShape {
    struct Anchor {
        std::string_view text;
        std::size_t at = 0;
    };
    std::string_view bytes;
    std::size_t valueAt;    // after the tag line
    std::size_t valueBytes; // the value's run
    unsigned block;         // DeviceSectionShape::Block; 0 for a section's head
    const char* tag;
    int damageWhenLookedFor; // the damaged bytes allowed when the head is looked for anywhere
    Anchor anchors[2];
};

// A section's head, then the heads of the blocks at a section's own level. The logic and analog
// blocks' heads hold few fixed bytes: looked for anywhere they must be whole (at the start of a line
// one damaged byte is allowed, as for every head).
constexpr HeadShape kHeads[] = {
    {"#DEVICE\n\0\0\0\0{\n"sv, 8, 4, 0, "#DEVICE", 1, {{"#DEV"sv, 0}, {"ICE\n"sv, 4}}},
    {"#TDEVICE\n{\n"sv, 9, 0, DeviceSectionShape::DeviceBlock, "#TDEVICE", 1, {{"#TDEV"sv, 0}, {"ICE\n{\n"sv, 5}}},
    {"#LA\n\0\0\0\0{\n"sv, 4, 4, DeviceSectionShape::LogicBlock, "#LA", 0, {{"#LA\n"sv, 0}, {}}},
    {"#DSO\n\0\0\0\0{\n"sv, 5, 4, DeviceSectionShape::AnalogBlock, "#DSO", 0, {{"#DSO\n"sv, 0}, {}}},
    {"#PROBE\n\0\0\0\0{\n"sv, 7, 4, DeviceSectionShape::LabelBlock, "#PROBE", 1, {{"#PRO"sv, 0}, {"BE\n"sv, 4}}},
    {"#Wave\n\0\0\0\0\0\0\0\0#WaveT\n"sv,
     6,
     8,
     DeviceSectionShape::CaptureBlock,
     "#Wave",
     1,
     {{"#Wave\n"sv, 0}, {"#WaveT\n"sv, 14}}},
};
const HeadShape& kSectionHead = kHeads[0];
constexpr std::span<const HeadShape> kSectionHeads(kHeads, 1);
constexpr std::span<const HeadShape> kBlockHeads(kHeads + 1, std::size(kHeads) - 1);

constexpr std::size_t kLongestHead = 21;

// The fixed bytes of the head in [from, to) that the bytes do not hold, counted up to limit + 1
// (INT_MAX when the bytes are shorter than the head).
int damagedBytes(const HeadShape& head, std::span<const std::uint8_t> bytes, int limit, std::size_t from = 0,
                 std::size_t to = SIZE_MAX) {
    if (bytes.size() < head.bytes.size())
        return INT_MAX;
    to = std::min(to, head.bytes.size());
    int damaged = 0;
    for (std::size_t i = from; i < to && damaged <= limit; ++i) {
        if (i >= head.valueAt && i < head.valueAt + head.valueBytes)
            continue;
        if (bytes[i] != static_cast<std::uint8_t>(head.bytes[i]))
            ++damaged;
    }
    return damaged;
}

std::int32_t valueOf(const HeadShape& head, std::span<const std::uint8_t> bytes) {
    std::int32_t v = 0;
    if (head.valueBytes == 4)
        std::memcpy(&v, bytes.data() + head.valueAt, sizeof v);
    return io::detail::fromLittleEndian(v);
}

struct HeadFound {
    std::uint64_t at = NoSectionStart;
    const HeadShape* head = nullptr;
    int damaged = 0;         // fixed bytes damaged
    std::int32_t number = 0; // the value, for a head with a 4-byte one
};

// Calls onFound (returning true to stop) with each head that begins in [from, bound) and lies wholly
// before bound, in the order of the file. The file's position is kept.
template <class OnFound>
void lookForHeads(io::ByteReader& f, std::uint64_t from, std::uint64_t bound, std::span<const HeadShape> heads,
                  OnFound&& onFound) {
    const std::uint64_t here = f.position();
    constexpr std::size_t kWindow = 64 * 1024;
    std::vector<HeadFound> found;
    if (from < bound && f.seek(from)) {
        for (;;) {
            const std::uint64_t base = f.position();
            const std::span<const std::uint8_t> w = f.window(kWindow);
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(w.size(), bound - base));
            const bool last = w.size() < kWindow || base + w.size() >= bound;
            // Heads that begin before limit are looked at in this window; the next one begins there.
            const std::size_t limit = last ? size : size - (kLongestHead - 1);
            const std::string_view bytes(reinterpret_cast<const char*>(w.data()), size);
            found.clear();
            for (const HeadShape& head : heads) {
                for (const HeadShape::Anchor& anchor : head.anchors) {
                    if (anchor.text.empty())
                        continue;
                    for (std::size_t p = bytes.find(anchor.text, anchor.at);
                         p != std::string_view::npos && p - anchor.at < limit; p = bytes.find(anchor.text, p + 1)) {
                        const std::size_t start = p - anchor.at;
                        if (start + head.bytes.size() > size)
                            continue;
                        const std::span<const std::uint8_t> at = w.subspan(start);
                        const int damaged = damagedBytes(head, at, head.damageWhenLookedFor);
                        if (damaged <= head.damageWhenLookedFor)
                            found.push_back({base + start, &head, damaged, valueOf(head, at)});
                    }
                }
            }
            std::sort(found.begin(), found.end(), [](const HeadFound& a, const HeadFound& b) { return a.at < b.at; });
            found.erase(std::unique(found.begin(), found.end(),
                                    [](const HeadFound& a, const HeadFound& b) { return a.at == b.at; }),
                        found.end());
            bool stop = false;
            for (const HeadFound& head : found)
                if ((stop = onFound(head)))
                    break;
            if (stop || last || limit == 0)
                break;
            f.advance(limit);
        }
    }
    f.clearError();
    f.seek(here);
}

// The first head of the list at or after from, before bound.
HeadFound firstHead(io::ByteReader& f, std::uint64_t from, std::uint64_t bound, std::span<const HeadShape> heads) {
    HeadFound first;
    lookForHeads(f, from, bound, heads, [&](const HeadFound& h) {
        first = h;
        return true;
    });
    return first;
}

// The head of the list at the file's position, with at most one fixed byte damaged (the one with
// the fewest); the position is kept.
HeadFound headHere(io::ByteReader& f, std::span<const HeadShape> heads) {
    HeadFound best;
    const std::span<const std::uint8_t> w = f.window(kLongestHead);
    for (const HeadShape& head : heads) {
        const int damaged = damagedBytes(head, w, 1);
        if (damaged <= 1 && (!best.head || damaged < best.damaged))
            best = {f.position(), &head, damaged, valueOf(head, w)};
    }
    return best;
}

// A section's head at the file's position with up to kMostDamagedHeadBytes of its fixed bytes
// damaged, and a block's head, whole, right after it: one's shape found where a section must begin.
// The position is kept.
constexpr int kMostDamagedHeadBytes = 3;
bool damagedSectionHeadHere(io::ByteReader& f) {
    const std::span<const std::uint8_t> w = f.window(DeviceSectionHeadBytes + kLongestHead);
    if (damagedBytes(kSectionHead, w, kMostDamagedHeadBytes) > kMostDamagedHeadBytes)
        return false;
    const std::span<const std::uint8_t> after = w.subspan(DeviceSectionHeadBytes);
    return std::any_of(kBlockHeads.begin(), kBlockHeads.end(),
                       [&](const HeadShape& head) { return damagedBytes(head, after, 0) == 0; });
}

// ---- Lines -------------------------------------------------------------------------------------------

// Reads over the empty lines and zero bytes before the next line (the line rule drops them).
void skipBlank(io::ByteReader& f) {
    for (;;) {
        const std::span<const std::uint8_t> w = f.window(64);
        std::size_t n = 0;
        while (n < w.size() && (w[n] == '\n' || w[n] == 0))
            ++n;
        f.advance(n);
        if (n < w.size() || w.empty())
            return;
    }
}

// A text value: bytes up to a zero byte or a line feed (carriage returns dropped); lineEnd tells
// which. False when the file ends first.
bool readText(io::ByteReader& f, std::string& out, bool& lineEnd) {
    out.clear();
    std::uint8_t c = 0;
    while (f.readU8(c)) {
        if (c == 0 || c == '\n') {
            lineEnd = c == '\n';
            return true;
        }
        if (c != '\r' && out.size() < MaxDocumentLineBytes)
            out.push_back(static_cast<char>(c));
    }
    return false;
}

// A number read by one of the reader's field readers; false when the file ended first.
template <class T> bool readInto(io::ByteReader& f, bool (io::ByteReader::*read)(T&), std::int64_t& out) {
    T v{};
    if (!(f.*read)(v))
        return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

// A number of the kind; false when the file ended first.
bool readNumber(io::ByteReader& f, SectionValue kind, SectionValueRead& out) {
    switch (kind) {
    case SectionValue::Byte:
        return readInto<std::uint8_t>(f, &io::ByteReader::readU8, out.number);
    case SectionValue::Short:
        return readInto<std::uint16_t>(f, &io::ByteReader::readU16, out.number);
    case SectionValue::Long:
        return readInto<std::int32_t>(f, &io::ByteReader::readI32, out.number);
    case SectionValue::Colour:
        return readInto<std::uint32_t>(f, &io::ByteReader::readColor, out.number);
    case SectionValue::Int64:
        return f.readI64(out.number);
    case SectionValue::LongPair:
        return f.skip(8);
    case SectionValue::Text:
    case SectionValue::None:
    case SectionValue::Capture:
        return true;
    }
    return true;
}

// A tag of a section's own level (a block's or the section's head).
bool sectionLevelTag(std::string_view tag) {
    return tag == "#DEVICE" || deviceSectionBlockOf(std::string(tag)) != DeviceSectionShape::OtherBlock;
}

// A tag that a settings block holds: one with a value kind that is not a section's level.
bool settingsTag(std::string_view tag) {
    return deviceSectionValueOf(tag) != SectionValue::None && !sectionLevelTag(tag);
}

// The settings tag that a line ends with (from one of its '#' on), or empty.
std::string_view settingsTagEnding(std::string_view line) {
    for (std::size_t at = line.rfind('#'); at != std::string_view::npos; at = at ? line.rfind('#', at - 1) : at) {
        if (settingsTag(line.substr(at)))
            return line.substr(at);
        if (at == 0)
            break;
    }
    return {};
}

// The longest settings tag that a line begins with and goes on past, or empty.
std::string_view settingsTagBeginning(std::string_view line) {
    for (std::size_t n = std::min<std::size_t>(line.size() - 1, 16); n >= 2; --n)
        if (settingsTag(line.substr(0, n)))
            return line.substr(0, n);
    return {};
}

// The trigger-state and cursor lists: their tag's value is the count of the entries that follow.
bool listTag(std::string_view tag) {
    return tag == "#PTR" || tag == "#VCursor";
}

// ---- The walk ------------------------------------------------------------------------------------------

class Walker {
public:
    Walker(io::ByteReader& f, DeviceSectionVisitor& visitor, bool toCapture)
        : m_file(f), m_visitor(visitor), m_toCapture(toCapture) {}

    DeviceSectionWalk run() {
        m_walk.shape.start = m_file.position();
        if (readHead())
            walkSection();
        m_walk.shape.end = m_file.position();
        m_walk.endOfFile = !m_walk.shape.complete && !m_walk.stopped && m_file.position() >= m_file.size();
        return m_walk;
    }

private:
    enum class BlockEnd { Closed, Left, EndOfFile };

    // The section's head: read by its shape, or (a section written by hand) by its lines. False when
    // the section's level was not reached.
    bool readHead() {
        const HeadFound head = headHere(m_file, kSectionHeads);
        if (head.head || damagedSectionHeadHere(m_file)) {
            // Each of its two lines ("#DEVICE" and "{") that holds a damaged byte is told.
            const std::span<const std::uint8_t> bytes = m_file.window(DeviceSectionHeadBytes);
            m_walk.damagedFraming +=
                (damagedBytes(kSectionHead, bytes, kMostDamagedHeadBytes, 0, kSectionHead.valueAt) > 0) +
                (damagedBytes(kSectionHead, bytes, kMostDamagedHeadBytes, kSectionHead.valueAt) > 0);
            m_walk.shape.started = true;
            m_file.advance(DeviceSectionHeadBytes);
            return true;
        }
        std::string line;
        while (readDocumentLine(m_file, line)) {
            if (line == "{")
                return true;
            if (line == "}") {
                m_walk.shape.complete = m_walk.shape.started;
                return false;
            }
            if (line == "#DEVICE") {
                std::int32_t number = 0; // the device's place when saved: not used
                if (!m_file.readI32(number))
                    return false;
                m_walk.shape.started = true;
            }
        }
        return false;
    }

    // The section's own level, up to its closing line.
    void walkSection() {
        for (;;) {
            // A head whose first byte was damaged into a zero byte or a line end is looked at where
            // that byte is: the line rule would drop it.
            const std::uint64_t lineStart = m_file.position();
            HeadFound head = headHere(m_file, kHeads);
            if (!head.head) {
                skipBlank(m_file);
                head = headHere(m_file, kHeads);
            }
            const std::uint64_t at = m_file.position();
            if (head.head == &kSectionHead) {
                // The next section's head: this one lost its closing line.
                closeLost();
                return;
            } else if (head.head) {
                if (!block(head))
                    return;
                continue;
            }
            std::string line;
            const bool whole = readDocumentLine(m_file, line);
            if (line == "}" && whole && m_walk.captureRead) {
                m_walk.shape.complete = m_walk.shape.started;
                return;
            }
            // Where the section goes on: at the next block's head after this line (before the
            // capture was read), or it ends at the next section's head (the file's end for the last).
            const HeadFound next =
                firstHead(m_file, at + 1, m_file.size(), m_walk.captureRead ? kSectionHeads : kHeads);
            if (next.head && next.head != &kSectionHead) {
                // A "}" here closed a settings block twice; any other line is the bytes of a head
                // damaged beyond its shape or of a settings block that lost its level.
                lookOn(at, next);
                continue;
            }
            if (line == "}" && whole) {
                m_walk.shape.complete = m_walk.shape.started;
                return;
            }
            const std::uint64_t bound = next.head ? next.at : m_file.size();
            const bool crossed = m_file.position() > bound;
            if (crossed)
                m_file.seek(bound);
            if (bound - lineStart == 2) {
                // The closing line, damaged (or run into the next section's head).
                m_file.seek(bound);
                closeLost();
                return;
            }
            if (!whole && !crossed)
                return; // the file ends inside the section
            if (bound >= m_file.size() && !closesAtEnd(at)) {
                // The file ends inside the section, before its closing line.
                m_file.seek(m_file.size());
                return;
            }
            m_file.seek(at);
            m_walk.damaged = true;
            return;
        }
    }

    // Whether the last line of the file, after at, is a closing line.
    bool closesAtEnd(std::uint64_t at) {
        const std::uint64_t size = m_file.size();
        return size >= at + 2 && rawByte(size - 2) == '}' && rawByte(size - 1) == '\n';
    }

    // The closing line was damaged or lost: what it closed was read.
    void closeLost() {
        ++m_walk.damagedFraming;
        if (m_walk.captureRead || !m_walk.shape.blocks)
            m_walk.shape.complete = m_walk.shape.started;
        else
            m_walk.damaged = true; // the labels or the capture are not in the section
    }

    // Goes on at the next head after bytes that could not be placed: their settings values were lost
    // (one damaged line of framing, when they hold none).
    void lookOn(std::uint64_t from, const HeadFound& next) {
        m_file.seek(from);
        std::int64_t values = 0;
        std::string line;
        while (m_file.position() < next.at && readDocumentLine(m_file, line))
            if (settingsTag(line) || !settingsTagEnding(line).empty())
                ++values;
        m_file.clearError();
        m_file.seek(next.at);
        if (values > 0) {
            m_walk.lostValues += values;
            m_walk.skipped = true;
        } else {
            ++m_walk.damagedFraming;
        }
    }

    // A block at the section's level, from its head on; false when the walk ends with it.
    bool block(const HeadFound& head) {
        const HeadShape& shape = *head.head;
        const std::span<const std::uint8_t> bytes = m_file.window(kLongestHead);
        // The fixed bytes after the value are the block's own to read (and to tell when damaged).
        m_walk.damagedFraming += damagedBytes(shape, bytes, 1, 0, shape.valueAt) > 0;
        const bool openingDamaged = damagedBytes(shape, bytes, 1, shape.valueAt + shape.valueBytes) > 0;
        m_walk.shape.blocks |= shape.block;
        if (!m_visitor.blockMet(shape.block, m_walk)) {
            m_walk.stopped = true;
            return false;
        }
        m_file.advance(shape.valueAt);
        switch (shape.block) {
        case DeviceSectionShape::CaptureBlock: {
            if (m_toCapture)
                return false;
            std::int64_t count = 0;
            if (!m_file.readI64(count))
                return false;
            m_walk.captureRead = true;
            return m_visitor.capture(m_file, count) != 0;
        }
        case DeviceSectionShape::LabelBlock: {
            std::int32_t count = 0;
            if (!m_file.readI32(count))
                return false;
            if (openingDamaged) {
                // The list's opening line is damaged (a line end too, maybe, which would join it to
                // the first label's): it is left out, and the first label's opening line opens the
                // list (the list's reader tells a label without one).
                m_file.skip(2);
            }
            m_walk.labelsRead = true;
            return m_visitor.labels(m_file, count) != 0;
        }
        default:
            if (!m_file.skip(shape.valueBytes))
                return false; // the block's number: not used
            return readSettingsBlock(shape.tag) != BlockEnd::EndOfFile;
        }
    }

    // A settings block from its "{" on, to the line that closes it, or to where it left the section's
    // level (the head of a block of the section's own level, or the next section).
    BlockEnd readSettingsBlock(const std::string& tag) {
        int depth = 0;
        bool listTagged = false; // the block's level last met a list's tag: the list's "{" follows
        std::int64_t listCount = 0;
        std::int64_t entries = 0;
        bool damagedTag = false; // a damaged tag was met: its value's bytes may make a line or two
        std::string pending;     // a tag found at the end of a line, to be read next
        std::string line;
        auto open = [&] {
            ++depth;
            if (depth == 2)
                entries = 0;
            else if (depth == 3)
                ++entries;
            listTagged = false;
            m_visitor.settingsBrace(tag, depth, true);
        };
        auto close = [&] {
            m_visitor.settingsBrace(tag, depth, false);
            listTagged = false;
            return --depth <= 0;
        };
        // A brace line of the block, by the layout, when its byte is damaged: the opening line of the
        // block, of a list after its tag or of an entry while the list has entries to come; else a
        // closing line.
        auto damagedBrace = [&] {
            ++m_walk.damagedFraming;
            const bool opens = depth == 0 || (depth == 1 && listTagged) || (depth == 2 && entries < listCount);
            if (opens) {
                open();
                return false;
            }
            return close();
        };
        for (;;) {
            std::uint64_t at = 0;
            const bool recovered = !pending.empty();
            if (recovered) {
                line = std::move(pending);
                pending.clear();
            } else {
                HeadFound head = headHere(m_file, kHeads);
                if (!head.head) {
                    skipBlank(m_file);
                    head = headHere(m_file, kHeads);
                }
                at = m_file.position();
                if (head.head && (depth > 0 || head.head == &kSectionHead)) {
                    // The block's closing line was lost: the section's level (or the next section)
                    // goes on here.
                    ++m_walk.damagedFraming;
                    return BlockEnd::Left;
                }
                if (!readDocumentLine(m_file, line))
                    return BlockEnd::EndOfFile;
            }
            if (line == "{" || line == "}") {
                damagedTag = false;
                if (line == "{")
                    open();
                else if (close())
                    return BlockEnd::Closed;
                continue;
            }
            if (sectionLevelTag(line)) {
                // A block of the section's level whose head lost its shape: this block ended before.
                m_file.seek(at);
                ++m_walk.damagedFraming;
                return BlockEnd::Left;
            }
            if (settingsTag(line)) {
                damagedTag = false;
                if (!value(tag, line, depth, listTagged, listCount, pending))
                    return BlockEnd::EndOfFile;
                continue;
            }
            if (!recovered && !damagedTag && (line[0] == '{' || line[0] == '}') && rawByte(at + 1) != '\n') {
                // A brace line whose line feed was damaged: the next line begins after it.
                ++m_walk.damagedFraming;
                m_file.seek(at + 2);
                if (line[0] == '{')
                    open();
                else if (close())
                    return BlockEnd::Closed;
                continue;
            }
            if (!recovered && !damagedTag) {
                const std::string_view known = settingsTagBeginning(line);
                if (!known.empty() && rawBytesAre(at, known) && rawByte(at + known.size() + 1) != '\n') {
                    // A tag whose line feed was damaged: its value follows the damaged byte.
                    ++m_walk.damagedFraming;
                    m_file.seek(at + known.size() + 1);
                    if (!value(tag, std::string(known), depth, listTagged, listCount, pending))
                        return BlockEnd::EndOfFile;
                    continue;
                }
            }
            if (damagedTag) {
                // The bytes of the damaged tag's value, run into the next line.
                if (const std::string_view next = settingsTagEnding(line); !next.empty()) {
                    pending = std::string(next);
                } else if (line.size() <= 9 && (line.back() == '{' || line.back() == '}')) {
                    damagedTag = false;
                    if (line.back() == '{')
                        open();
                    else if (close())
                        return BlockEnd::Closed;
                }
                continue;
            }
            if (line.size() == 1) {
                if (damagedBrace())
                    return BlockEnd::Closed;
                continue;
            }
            // A damaged tag: its value is lost, and reading picks up at the next tag.
            ++m_walk.lostValues;
            if (const std::string_view next = settingsTagEnding(line); !next.empty())
                pending = std::string(next);
            else
                damagedTag = true;
        }
    }

    // The value of a settings tag; a text whose zero byte was damaged ran into the next tag's line:
    // its value is lost, and that tag is read next (pending). False when the file ended.
    bool value(const std::string& block, const std::string& tag, int depth, bool& listTagged, std::int64_t& listCount,
               std::string& pending) {
        const SectionValue kind = deviceSectionValueOf(tag);
        SectionValueRead read;
        if (kind == SectionValue::Text) {
            bool lineEnd = false;
            if (!readText(m_file, read.text, lineEnd))
                return false;
            if (lineEnd) {
                if (const std::string_view next = settingsTagEnding(read.text); !next.empty()) {
                    ++m_walk.lostValues;
                    pending = std::string(next);
                    listTagged = false;
                    return true;
                }
            }
        } else if (!readNumber(m_file, kind, read)) {
            return false;
        }
        if (depth > 0)
            m_visitor.settingsValue(block, depth, tag, read);
        if (depth == 1) {
            listTagged = listTag(tag);
            if (listTagged)
                listCount = read.number;
        }
        return true;
    }

    int rawByte(std::uint64_t at) {
        const std::uint64_t here = m_file.position();
        std::uint8_t c = 0;
        const bool read = m_file.seek(at) && m_file.readU8(c);
        m_file.clearError();
        m_file.seek(here);
        return read ? c : -1;
    }

    bool rawBytesAre(std::uint64_t at, std::string_view text) {
        const std::uint64_t here = m_file.position();
        std::string bytes(text.size(), '\0');
        const bool read = m_file.seek(at) && m_file.readBytes(bytes.data(), bytes.size());
        m_file.clearError();
        m_file.seek(here);
        return read && bytes == text;
    }

    io::ByteReader& m_file;
    DeviceSectionVisitor& m_visitor;
    bool m_toCapture;
    DeviceSectionWalk m_walk;
};

// Reads over the labels and the capture: the labels' sources tell the capture's records apart.
class ScanVisitor final : public DeviceSectionVisitor {
public:
    int labels(io::ByteReader& f, std::int32_t count) override {
        SharedMemControlHandle scratch;
        std::vector<std::int32_t> parents;
        ProbeSectionReport ignored;
        const int read = ReadProbeSection(f, &scratch, count, {}, parents, ignored);
        for (const int source : labelSources(&scratch))
            m_sources.push_back(source);
        RemoveAllSignalProbe(&scratch);
        return read;
    }
    int capture(io::ByteReader& f, std::int64_t count) override {
        WaveSectionReport ignored;
        std::sort(m_sources.begin(), m_sources.end());
        return ReadWaveSection(f, nullptr, count, m_sources, ignored);
    }

private:
    std::vector<int> m_sources;
};

} // namespace

bool isDeviceSectionHead(std::span<const std::uint8_t> bytes, std::int32_t& number) {
    if (damagedBytes(kSectionHead, bytes, 1) > 1)
        return false;
    number = valueOf(kSectionHead, bytes);
    return true;
}

bool isDamagedDeviceSectionHeadAt(io::ByteReader& f) {
    return headHere(f, kSectionHeads).head || damagedSectionHeadHere(f);
}

std::uint64_t findNextDeviceSectionHead(io::ByteReader& f, std::uint64_t from) {
    const HeadFound head = firstHead(f, from, f.size(), kSectionHeads);
    return head.head ? head.at : f.size();
}

DeviceSectionWalk walkDeviceSection(io::ByteReader& f, DeviceSectionVisitor& visitor, bool toCapture) {
    return Walker(f, visitor, toCapture).run();
}

DeviceSectionShape scanDeviceSection(io::ByteReader& f) {
    ScanVisitor visitor;
    return walkDeviceSection(f, visitor).shape;
}

DeviceSectionShape scanDeviceSectionToCapture(io::ByteReader& f) {
    ScanVisitor visitor;
    return walkDeviceSection(f, visitor, true).shape;
}

std::vector<std::uint64_t> findDeviceSectionStarts(io::ByteReader& f, int count) {
    std::vector<std::uint64_t> starts(static_cast<std::size_t>(std::max(count, 0)), NoSectionStart);
    if (count <= 0)
        return starts;
    const std::uint64_t here = f.position();
    starts[0] = here;
    if (count == 1)
        return starts;
    // Every head after the first section's.
    std::vector<HeadFound> found;
    lookForHeads(f, here + 1, f.size(), kSectionHeads, [&](const HeadFound& head) {
        found.push_back(head);
        return false;
    });
    // Each section is the first head after the one before that carries its number; a whole head
    // whose number is no section's and differs from the one looked for in a byte is that section's
    // with its number damaged. A section whose head is not found is skipped, and the next is looked
    // for after the last one found.
    auto numberDamaged = [count](const HeadFound& head, int wanted) {
        if (head.damaged > 0 || (head.number >= 0 && head.number < count))
            return false;
        const std::uint32_t differ = static_cast<std::uint32_t>(head.number) ^ static_cast<std::uint32_t>(wanted);
        int bytes = 0;
        for (int b = 0; b < 4; ++b)
            bytes += ((differ >> (8 * b)) & 0xFF) != 0;
        return bytes == 1;
    };
    if (found.size() == static_cast<std::size_t>(count - 1)) {
        // Every section's head was found, and nothing else: they are the sections in order, whatever
        // their numbers say (one may be damaged into another's).
        for (int j = 1; j < count; ++j)
            starts[static_cast<std::size_t>(j)] = found[static_cast<std::size_t>(j - 1)].at;
        return starts;
    }
    std::size_t from = 0;
    for (int j = 1; j < count; ++j) {
        for (std::size_t k = from; k < found.size(); ++k) {
            if (found[k].number == j || numberDamaged(found[k], j)) {
                starts[static_cast<std::size_t>(j)] = found[k].at;
                from = k + 1;
                break;
            }
        }
    }
    return starts;
}

bool deviceSectionFitsType(const DeviceSectionShape& shape, int type) {
    using S = DeviceSectionShape;
    const unsigned seen = shape.blocks & ~unsigned(S::OtherBlock);
    if (seen == 0)
        return true;
    unsigned allowed = 0;
    unsigned required = 0;
    switch (type) {
    case DEVICE_TYPE_FILE:
        allowed = S::LabelBlock | S::CaptureBlock;
        break;
    case DEVICE_TYPE_MSO:
        allowed = S::DeviceBlock | S::LogicBlock | S::AnalogBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::LogicBlock | S::AnalogBlock;
        break;
    case DEVICE_TYPE_DSO:
        allowed = S::DeviceBlock | S::AnalogBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::AnalogBlock;
        break;
    case DEVICE_TYPE_LA:
    case DEVICE_TYPE_FG:
        allowed = S::DeviceBlock | S::LogicBlock | S::LabelBlock | S::CaptureBlock;
        required = S::DeviceBlock | S::LogicBlock;
        break;
    default:
        return false;
    }
    if (seen & ~allowed)
        return false;
    return !shape.complete || (seen & required) == required;
}

} // namespace corvanta
