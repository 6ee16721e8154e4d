#include "ProbeSection.h"

#include "DocumentLine.h"
#include "SignalLabel.h"
#include "SignalList.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvanta {

namespace {

// What a label tag's value is and where it goes.
enum class TagValue : std::uint8_t {
    Int,       // an int32 field
    Colour,    // a four-byte colour
    Owner,     // "#INX": the owner, which is the device read into
    Name,      // "#NAM": a text up to its zero byte
    Parent,    // "#WBS": the list position of the label's bus
    RowHeight, // "#HHT0", "#HHT1": the row's height and its second value
};

struct LabelTag {
    std::string_view tag;
    TagValue value;
    int SignalLabel::*intField = nullptr;
    COLORREF SignalLabel::*colourField = nullptr;
    int row = 0;
};

// Every tag a label block holds, in writing order.
constexpr LabelTag kLabelTags[] = {
    {"#INX", TagValue::Owner},
    {"#CEN", TagValue::Int, &SignalLabel::Enable},
    {"#TYP", TagValue::Int, &SignalLabel::Type},
    {"#CLS", TagValue::Int, &SignalLabel::Class},
    {"#ICLSI", TagValue::Int, &SignalLabel::ClassIndex},
    {"#IMGI", TagValue::Int, &SignalLabel::ImageIndex},
    {"#NAM", TagValue::Name},
    {"#SNAM", TagValue::Int, &SignalLabel::SketchName},
    {"#SRC", TagValue::Int, &SignalLabel::Source},
    {"#HHT0", TagValue::RowHeight, nullptr, nullptr, 0},
    {"#HHT1", TagValue::RowHeight, nullptr, nullptr, 1},
    {"#IBS", TagValue::Int, &SignalLabel::IsBus},
    {"#ICD", TagValue::Int, &SignalLabel::IsBusMember},
    {"#FWBT", TagValue::Int, &SignalLabel::FirstBit},
    {"#WBT", TagValue::Int, &SignalLabel::BitIndex},
    {"#WBS", TagValue::Parent},
    {"#SEL", TagValue::Int, &SignalLabel::Selected},
    {"#FIL", TagValue::Int, &SignalLabel::Fill},
    {"#TXT", TagValue::Int, &SignalLabel::TextMode},
    {"#HPI", TagValue::Int, &SignalLabel::HighPenWidth},
    {"#LPI", TagValue::Int, &SignalLabel::LowPenWidth},
    {"#BPI", TagValue::Int, &SignalLabel::BusPenWidth},
    {"#NPI", TagValue::Int, &SignalLabel::NPenWidth},
    {"#ZPI", TagValue::Int, &SignalLabel::ZPenWidth},
    {"#UPI", TagValue::Int, &SignalLabel::UPenWidth},
    {"#HCO", TagValue::Colour, nullptr, &SignalLabel::HighColor},
    {"#LCO", TagValue::Colour, nullptr, &SignalLabel::LowColor},
    {"#BCO", TagValue::Colour, nullptr, &SignalLabel::BusColor},
    {"#NCO", TagValue::Colour, nullptr, &SignalLabel::NColor},
    {"#ZCO", TagValue::Colour, nullptr, &SignalLabel::ZColor},
    {"#UCO", TagValue::Colour, nullptr, &SignalLabel::UColor},
    {"#TCO", TagValue::Colour, nullptr, &SignalLabel::TextColor},
    {"#BKCO", TagValue::Colour, nullptr, &SignalLabel::BackColor},
    {"#SCO", TagValue::Colour, nullptr, &SignalLabel::SelectColor},
    {"#BFCO", TagValue::Colour, nullptr, &SignalLabel::BusFillColor},
};
constexpr std::size_t kLabelTagCount = std::size(kLabelTags);
static_assert(kLabelTagCount <= 64, "a label's tags met are kept as the bits of one word");

// The position of a tag in kLabelTags (its bit among the tags a label has met).
constexpr std::size_t tagIndex(std::string_view tag) {
    for (std::size_t i = 0; i < kLabelTagCount; ++i)
        if (kLabelTags[i].tag == tag)
            return i;
    throw "not a label tag";
}
constexpr std::uint64_t tagBit(std::string_view tag) {
    return std::uint64_t{1} << tagIndex(tag);
}

// The tags whose loss a label tells, as their bits among the tags it has met.
constexpr std::uint64_t kSourceBit = tagBit("#SRC");
constexpr std::uint64_t kNameBit = tagBit("#NAM");
constexpr std::uint64_t kParentBit = tagBit("#WBS");
constexpr std::uint64_t kBusFlagBit = tagBit("#IBS");
constexpr std::uint64_t kMemberFlagBit = tagBit("#ICD");
constexpr std::uint64_t kLastTagBit = tagBit("#BFCO");

// A tag's text as one number (every tag is at most eight bytes), for one lookup per line.
constexpr std::uint64_t tagKey(std::string_view text) {
    std::uint64_t key = 0;
    for (const char c : text)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// The tags by their key, sorted: a line is looked up once, not compared with every tag in turn.
struct TagByKey {
    std::uint64_t key;
    const LabelTag* tag;
};
constexpr auto kTagsByKey = [] {
    std::array<TagByKey, kLabelTagCount> byKey{};
    for (std::size_t i = 0; i < kLabelTagCount; ++i)
        byKey[i] = {tagKey(kLabelTags[i].tag), &kLabelTags[i]};
    std::sort(byKey.begin(), byKey.end(), [](const TagByKey& a, const TagByKey& b) { return a.key < b.key; });
    return byKey;
}();

// The tag the line is (its own text), or null when it is none of a label's tags.
const LabelTag* knownLabelTag(std::string_view line) {
    if (line.size() < 4 || line.size() > 8 || line.front() != '#')
        return nullptr;
    const std::uint64_t key = tagKey(line);
    const auto at = std::lower_bound(kTagsByKey.begin(), kTagsByKey.end(), key,
                                     [](const TagByKey& t, std::uint64_t k) { return t.key < k; });
    return at != kTagsByKey.end() && at->key == key ? at->tag : nullptr;
}

// The sources a device of the type writes changes for, 0 up to this: each instrument's channels
// and bits, as its converters number them (every label it makes names one of them). A file
// device's recording has one source for each bit of its signals, fewer than its labels: those are
// known only once its list is read (deviceSources).
int sourcesWrittenBy(int deviceType) {
    switch (deviceType) {
    case DEVICE_TYPE_MSO:
        return 28; // pod A 0-8, pod B 9-17, the analog value's ten bits 18-27
    case DEVICE_TYPE_DSO:
        return 16; // the eight bits of CH1, then those of CH2
    case DEVICE_TYPE_LA:
        return 9;
    case DEVICE_TYPE_FG:
        return 24; // the counters' stream
    default:
        return MaxSectionLabels;
    }
}

// Whether a value read for a field may be used: fields that pick an entry of a table (kind,
// class, value-text mode, picture) are checked, and a source must be one the device writes (or -1,
// none: a bus, or a signal whose source was lost before); the others take any value.
constexpr bool fieldValueAllowed(int SignalLabel::*field, int v, int sources) {
    if (field == &SignalLabel::Source)
        return v >= -1 && v < sources;
    if (field == &SignalLabel::Type)
        return v == 1 || v == 2;
    if (field == &SignalLabel::Class)
        return v == 0 || v == 1;
    if (field == &SignalLabel::TextMode)
        return v >= 0 && v <= 3;
    if (field == &SignalLabel::ImageIndex)
        return v >= 0;
    return true;
}

// The pen widths: one beyond what a settings text may give a label paints the rows solid.
constexpr bool isPenWidth(int SignalLabel::*field) {
    return field == &SignalLabel::HighPenWidth || field == &SignalLabel::LowPenWidth ||
           field == &SignalLabel::BusPenWidth || field == &SignalLabel::NPenWidth || field == &SignalLabel::ZPenWidth ||
           field == &SignalLabel::UPenWidth;
}

// The tags that follow a label's name in the layout: "#SNAM" in the sections that carry it, else
// "#SRC".
constexpr std::string_view kTagsAfterName[] = {"#SNAM", "#SRC"};

// The longest label tag, or the label's closing "}", that ends the line: where a damaged tag's
// value ran on into the next line's text. Empty when none does.
std::string_view knownLabelTagEnding(const std::string& line) {
    std::string_view found;
    auto consider = [&](std::string_view tag) {
        if (tag.size() > found.size() && std::string_view(line).ends_with(tag))
            found = tag;
    };
    for (const LabelTag& t : kLabelTags)
        consider(t.tag);
    if (found.empty() && std::string_view(line).ends_with("}"))
        found = "}";
    return found;
}

// The most bytes one label's block takes: its opening and closing lines, every tag line with its
// value, and a name as long as a line may be. A damaged line between labels is told by what
// follows it within these bytes.
constexpr std::uint64_t kLabelBytes = [] {
    std::uint64_t bytes = 2 + 2; // "{" and "}", each with its line end
    for (const LabelTag& t : kLabelTags) {
        bytes += t.tag.size() + 1;
        switch (t.value) {
        case TagValue::Name:
            bytes += MaxDocumentLineBytes + 1;
            break;
        case TagValue::RowHeight:
            bytes += 8;
            break;
        default:
            bytes += 4;
            break;
        }
    }
    return bytes;
}();

// A tag line as its bytes: the tag and its line end, and the same as a little-endian number with
// the mask of its bytes (every tag line is at most eight bytes).
struct TagLine {
    std::string_view text;
    std::size_t bytes;
    std::uint64_t key;
    std::uint64_t mask;
};
constexpr TagLine tagLine(std::string_view tag) {
    TagLine line{tag, tag.size() + 1, 0, 0};
    for (std::size_t j = 0; j < line.bytes; ++j) {
        const std::uint64_t byte = j < tag.size() ? static_cast<unsigned char>(tag[j]) : '\n';
        line.key |= byte << (8 * j);
        line.mask |= std::uint64_t{0xFF} << (8 * j);
    }
    return line;
}
constexpr auto kTagLines = [] {
    std::array<TagLine, kLabelTagCount> lines{};
    for (std::size_t i = 0; i < kLabelTagCount; ++i) {
        if (kLabelTags[i].tag.size() + 1 > 8)
            throw "a tag line longer than eight bytes";
        lines[i] = tagLine(kLabelTags[i].tag);
    }
    return lines;
}();
constexpr TagLine kClosingLine = tagLine("}");

// A label's bytes at hand, read field by field as the writer lays them out.
struct LayoutCursor {
    const std::uint8_t* p;
    const std::uint8_t* end;

    // A tag line is at most eight bytes with its line end: one load and a mask compare it where
    // eight bytes are at hand.
    bool tag(const TagLine& t) {
        if (static_cast<std::size_t>(end - p) < t.bytes)
            return false;
        if (end - p >= 8) {
            std::uint64_t have = 0;
            std::memcpy(&have, p, 8);
            if ((io::detail::fromLittleEndian(have) & t.mask) != t.key)
                return false;
        } else if (std::memcmp(p, t.text.data(), t.bytes) != 0) {
            return false;
        }
        p += t.bytes;
        return true;
    }
    bool i32(int& v) {
        if (end - p < 4)
            return false;
        std::int32_t raw = 0;
        std::memcpy(&raw, p, 4);
        v = static_cast<int>(io::detail::fromLittleEndian(raw));
        p += 4;
        return true;
    }
};

// One tag of the layout and its value, the tag known when compiling: the label's fields are read in
// one straight run, with no choice made per tag while reading.
template <std::size_t I>
bool readLaidOutTag(LayoutCursor& c, SignalLabel& label, std::int32_t& parent, int sources) {
    constexpr LabelTag t = kLabelTags[I];
    if constexpr (t.value == TagValue::Int && t.intField == &SignalLabel::SketchName) {
        if (!c.tag(kTagLines[I]))
            return true; // only the sections that carry it write it
    } else if (!c.tag(kTagLines[I])) {
        return false;
    }
    int v = 0;
    if constexpr (t.value == TagValue::Int) {
        if (!c.i32(v) || (isPenWidth(t.intField) && (v < 0 || v > MaxPenWidth)) ||
            !fieldValueAllowed(t.intField, v, sources))
            return false;
        label.*(t.intField) = v;
    } else if constexpr (t.value == TagValue::Colour) {
        if (!c.i32(v))
            return false;
        label.*(t.colourField) = static_cast<std::uint32_t>(v) & 0x00FFFFFFu;
    } else if constexpr (t.value == TagValue::Owner) {
        return c.i32(v); // the owner is the device the block is read into
    } else if constexpr (t.value == TagValue::Name) {
        // Up to its zero byte; a line end or carriage return in it is for the general reader.
        const std::size_t left = static_cast<std::size_t>(c.end - c.p);
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(c.p, 0, left));
        if (!zero)
            return false;
        for (const std::uint8_t* b = c.p; b != zero; ++b)
            if (*b == '\r' || *b == '\n')
                return false;
        label.Name.assign(reinterpret_cast<const char*>(c.p), static_cast<std::size_t>(zero - c.p));
        c.p = zero + 1;
    } else if constexpr (t.value == TagValue::Parent) {
        if (!c.i32(v))
            return false;
        parent = v;
    } else {
        int param = 0;
        if (!c.i32(v) || !c.i32(param) || v < 0 || v > MaxRowHeight)
            return false;
        label.RowHeight[t.row] = v;
        label.RowParam[t.row] = param;
    }
    return true;
}

template <std::size_t... I>
bool readLaidOutTags(LayoutCursor& c, SignalLabel& label, std::int32_t& parent, int sources,
                     std::index_sequence<I...>) {
    return (readLaidOutTag<I>(c, label, parent, sources) && ...);
}

// A label as the writer lays it out: its tag lines in writing order, each followed by its value,
// then its closing line, with nothing between. Reads the label from its first tag ("{" read) when
// its bytes are so and every value passes its check, and takes the bytes; else (damage, or a
// value the general reader must tell) leaves the reader where it was and gives false. Most labels
// of a document are whole: each is read in one pass over its bytes instead of line by line.
bool readLabelByLayout(io::ByteReader& f, SignalLabel& label, std::int32_t& parent, int sources) {
    const std::span<const std::uint8_t> bytes = f.window(kLabelBytes);
    LayoutCursor c{bytes.data(), bytes.data() + bytes.size()};
    if (!readLaidOutTags(c, label, parent, sources, std::make_index_sequence<kLabelTagCount>{}) ||
        !c.tag(kClosingLine))
        return false;
    f.advance(static_cast<std::size_t>(c.p - bytes.data()));
    return true;
}

// Where reading picks up again after a damaged tag line inside a label: the position of the first
// tag line (or the label's closing line) that stands whole where the layout puts it, its place in
// the layout (kLabelTagCount for the closing line), and how many tags before it were passed over
// with their values.
struct LayoutResume {
    std::size_t at = 0;
    std::size_t next = 0;
    int passed = 0;
};

// Whether the bytes at `at` are the tag line.
bool tagLineAt(std::span<const std::uint8_t> b, std::size_t at, const TagLine& t) {
    return at <= b.size() && b.size() - at >= t.bytes && std::memcmp(b.data() + at, t.text.data(), t.text.size()) == 0 &&
           b[at + t.text.size()] == '\n';
}

// The bytes of a tag's value at `at`: a text runs up to and with its zero byte (none at hand: 0,
// which no value is).
std::size_t valueBytesAt(std::span<const std::uint8_t> b, std::size_t at, TagValue value) {
    switch (value) {
    case TagValue::Name: {
        if (at >= b.size())
            return 0;
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(b.data() + at, 0, b.size() - at));
        return zero ? static_cast<std::size_t>(zero - (b.data() + at)) + 1 : 0;
    }
    case TagValue::RowHeight:
        return 8;
    default:
        return 4;
    }
}

constexpr std::size_t kSketchNameTag = tagIndex("#SNAM");

// The tag `index` of the layout stands damaged at `at` (its tag line no tag any more, its line end
// lost into its value, or a byte of it turned into a line end): every tag line keeps its length and
// every value its size, so the value is passed over by the layout, and so is each tag after it
// whose line is damaged too, up to the first tag line, or the label's closing line after its last
// tag, that stands whole at its place. "#SNAM" stands only in the sections that carry it: where the
// layout puts it, "#SRC" may stand instead. Nothing found (a text without its zero byte, or a
// closing line damaged too): the general reader goes on.
std::optional<LayoutResume> resumeByLayout(std::span<const std::uint8_t> b, std::size_t at, std::size_t index,
                                           int passed) {
    if (index >= kLabelTagCount)
        return std::nullopt;
    if (index == kSketchNameTag && passed == 0) {
        // The damaged line may be "#SNAM" or, in a section without it, "#SRC".
        if (auto r = resumeByLayout(b, at, index + 1, 0))
            return r;
    }
    const std::size_t value = at + kTagLines[index].bytes;
    const std::size_t size = valueBytesAt(b, value, kLabelTags[index].value);
    if (size == 0 || value + size > b.size())
        return std::nullopt;
    const std::size_t after = value + size;
    const std::size_t next = index + 1;
    ++passed;
    if (next == kLabelTagCount)
        return tagLineAt(b, after, kClosingLine) ? std::optional<LayoutResume>({after, next, passed}) : std::nullopt;
    if (tagLineAt(b, after, kTagLines[next]))
        return LayoutResume{after, next, passed};
    if (next == kSketchNameTag) {
        if (tagLineAt(b, after, kTagLines[next + 1]))
            return LayoutResume{after, next + 1, passed};
        if (auto r = resumeByLayout(b, after, next + 1, passed))
            return r;
    }
    return resumeByLayout(b, after, next, passed);
}

// Sorts source ids: a list's ids lie close together (a file device's from 0 up to its labels), so
// they are counted into place in one pass; ids spread far apart (damage) are sorted.
void sortSources(std::vector<int>& ids) {
    if (ids.size() < 64) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const std::int64_t first = *low;
    const std::int64_t span = static_cast<std::int64_t>(*high) - first + 1;
    if (span > 4 * static_cast<std::int64_t>(ids.size()) + 1024) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(span), 0);
    for (const int id : ids)
        ++counts[static_cast<std::size_t>(id - first)];
    std::size_t at = 0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        for (std::uint32_t k = 0; k < counts[i]; ++k)
            ids[at++] = static_cast<int>(first + static_cast<std::int64_t>(i));
}

// What the list's labels are, by the bus links of the whole list. A bus links to itself and its
// members link to it; a bus left without members may link to none (the tree unlinks it), and every
// bus is made without a source. So a label flagged as a bus is one when it links to itself or others
// link to it, or when it links to none and has no source: one that links to none, is linked by none
// and has a source is a signal whose flag was damaged. A label flagged as none (or left so: a section
// may leave the tag out) is a bus only when it links to itself and others link to it (one damaged link
// makes no bus then); with a flag that is neither 0 nor 1, either link makes it one. A member is a
// label that is no bus and links to a bus other than itself. A flag read that disagrees is damaged: it
// is taken from the links and counted. A member's flag is not counted where its own link is damaged
// (it names no bus, or was lost): that link is what is told (settleMemberLinks).
struct FlagsRead {
    bool bus = false;    // "#IBS" was read
    bool member = false; // "#ICD" was read
    bool parent = false; // "#WBS" was read
    // A member (by its flags) whose "#WBS" was lost to a damaged tag, and whether that damage was
    // counted as a value skipped (no other loss of the label told it).
    bool linkLost = false;
    bool linkLostCounted = false;
};

// Which buses have a place free, per place, with no walk over the buses for each member in doubt.
// A bus with members has free the places from one below its lowest member's to one above its
// highest member's that none of its members holds (its gaps: those strictly between the two), less
// those given to a member on the way. The buses whose span holds a place are counted from the
// spans' ends, sorted (two binary searches), less those whose members hold it and those it was
// given to; the sums of their ids, counted alike, name the bus where one alone has the place free.
class FreeBusPlaces {
public:
    struct Buses {
        std::int64_t count = 0;
        std::int64_t idSum = 0;
    };

    // A bus whose members' places run from low to high.
    void addBus(std::size_t bus, std::int64_t low, std::int64_t high) {
        const auto id = static_cast<std::int64_t>(bus);
        m_spans.add(low - 1, high + 1, id);
        if (high - low >= 2)
            m_gaps.add(low + 1, high - 1, id);
    }
    // A place the bus's members hold (once for each bus), strictly between its lowest and highest or not.
    void addHeld(std::size_t bus, std::int64_t place, bool inner) { note(m_held, bus, place, inner); }
    void finish() {
        m_spans.finish();
        m_gaps.finish();
    }
    // The place given to a member on the way: the bus has it free no more.
    void give(std::size_t bus, std::int64_t place, bool inner) { note(m_given, bus, place, inner); }

    Buses freeAt(std::int64_t place) const { return less(m_spans.at(place), place, false); }
    Buses gapsAt(std::int64_t place) const { return less(m_gaps.at(place), place, true); }

private:
    // Closed spans of places, each with its bus's id.
    struct Spans {
        std::vector<std::pair<std::int64_t, std::int64_t>> starts, ends; // (place, id), sorted by place
        std::vector<std::int64_t> startSums, endSums;                      // ids summed up to each
        void add(std::int64_t from, std::int64_t to, std::int64_t id) {
            starts.emplace_back(from, id);
            ends.emplace_back(to, id);
        }
        void finish() {
            std::sort(starts.begin(), starts.end());
            std::sort(ends.begin(), ends.end());
            auto sums = [](const auto& v, std::vector<std::int64_t>& out) {
                out.assign(v.size() + 1, 0);
                for (std::size_t i = 0; i < v.size(); ++i)
                    out[i + 1] = out[i] + v[i].second;
            };
            sums(starts, startSums);
            sums(ends, endSums);
        }
        // The spans that hold the place: those begun at or before it, less those ended before it.
        Buses at(std::int64_t place) const {
            const auto begun = static_cast<std::size_t>(
                std::upper_bound(starts.begin(), starts.end(), place,
                                 [](std::int64_t p, const auto& s) { return p < s.first; }) -
                starts.begin());
            const auto ended = static_cast<std::size_t>(
                std::lower_bound(ends.begin(), ends.end(), place,
                                 [](const auto& e, std::int64_t p) { return e.first < p; }) -
                ends.begin());
            return {static_cast<std::int64_t>(begun) - static_cast<std::int64_t>(ended),
                    startSums[begun] - endSums[ended]};
        }
    };
    struct Taken {
        Buses all, inner;
    };
    static void note(std::unordered_map<std::int64_t, Taken>& map, std::size_t bus, std::int64_t place, bool inner) {
        Taken& t = map[place];
        const auto id = static_cast<std::int64_t>(bus);
        ++t.all.count;
        t.all.idSum += id;
        if (inner) {
            ++t.inner.count;
            t.inner.idSum += id;
        }
    }
    Buses less(Buses b, std::int64_t place, bool inner) const {
        for (const auto* map : {&m_held, &m_given})
            if (const auto at = map->find(place); at != map->end()) {
                const Buses& t = inner ? at->second.inner : at->second.all;
                b.count -= t.count;
                b.idSum -= t.idSum;
            }
        return b;
    }

    Spans m_spans, m_gaps;
    std::unordered_map<std::int64_t, Taken> m_held, m_given;
};

// Where a member's link may be damaged: a bus's bits each have a place of their own ("#FWBT"), so a
// link is checked against the member's place once the whole list is read.
//
// Members of one bus on one place: one of them was linked there by damage, when another bus has
// that place free (none of its members on it, and next to or among the places they hold: a bus's
// places run without a gap, as its bits are made or as the tree numbers them). The one member whose
// neighbours in the list are bits of such a bus on the places next to its own (every writer keeps a
// bus's bits together, in the order of their places), more than they are of this one, is taken back
// into it, and the damaged link counted as a value skipped; the members left on the place are
// judged again so (three on one place: a link and a place damaged in two labels). Where that cannot
// be told and a bus lacks the place among its bits, neither is kept in place of the other: those
// left leave the bus, told. Where no other bus has the place free, or has it only past its bits with
// no member's neighbours telling of it, no link moved there (a place was damaged, which nothing
// tells): the links stay.
//
// A member (by its "#ICD" flag) whose link names no bus (a signal, itself, no position of the list)
// or was lost: it is taken into the one bus that has its place free (a link read counted as a value
// skipped), or, where several have, into the one of them whose members neighbour it in the list on
// the places next to its own; else it leaves its bus, told.
//
// Each member in doubt is settled by its own bus, its place and its neighbours' buses through an
// index of the places free (FreeBusPlaces): linear in the labels, however many are damaged. Healthy
// lists hold no two members of one bus on one place and no member linked to anything but a bus: they
// pass unchanged, in one walk over the members grouped by bus.
std::int64_t settleMemberLinks(const std::vector<SignalLabel*>& labels, std::size_t first, std::size_t n,
                               std::vector<std::int32_t>& parents, const std::vector<FlagsRead>& read,
                               const std::vector<std::uint8_t>& bus, const std::vector<std::uint8_t>& readMember,
                               const std::vector<std::int32_t>& places, ProbeSectionReport& report) {
    auto linkOf = [&](std::size_t i) -> std::int64_t {
        const std::int32_t p = parents[i];
        return p >= 0 && static_cast<std::size_t>(p) < n ? p : -1;
    };
    auto placeOf = [&](std::size_t i) -> std::int64_t { return places[i]; };
    std::vector<std::uint8_t> member(n, 0);
    std::vector<std::size_t> orphans;
    std::size_t members = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = linkOf(i);
        if (bus[i])
            continue;
        if (p >= 0 && static_cast<std::size_t>(p) != i && bus[static_cast<std::size_t>(p)]) {
            member[i] = 1;
            ++members;
        } else if ((read[i].member && read[i].parent && readMember[i] == 1 && parents[i] != -1) || read[i].linkLost) {
            orphans.push_back(i);
        }
    }
    if (members == 0 && orphans.empty())
        return 0;

    // The members grouped by bus (counted into place), each bus's run ordered by place: a writer's
    // run is in order already, one way or the other.
    std::vector<std::int32_t> runStart(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (member[i])
            ++runStart[static_cast<std::size_t>(linkOf(i)) + 1];
    for (std::size_t b = 0; b < n; ++b)
        runStart[b + 1] += runStart[b];
    std::vector<std::int32_t> byBus(members);
    {
        std::vector<std::int32_t> at(runStart.begin(), runStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (member[i])
                byBus[static_cast<std::size_t>(at[static_cast<std::size_t>(linkOf(i))]++)] =
                    static_cast<std::int32_t>(i);
    }
    auto runOf = [&](std::size_t b) {
        return std::span<std::int32_t>(byBus.data() + runStart[b], byBus.data() + runStart[b + 1]);
    };
    auto byPlace = [&](std::int32_t a, std::int32_t b) {
        return placeOf(static_cast<std::size_t>(a)) < placeOf(static_cast<std::size_t>(b));
    };
    // Two members or more of one bus on one place, as runs of byBus.
    std::vector<std::pair<std::size_t, std::size_t>> shared;
    for (std::size_t b = 0; b < n; ++b) {
        if (!bus[b])
            continue;
        const std::span<std::int32_t> run = runOf(b);
        if (run.size() < 2)
            continue;
        if (!std::is_sorted(run.begin(), run.end(), byPlace)) {
            std::reverse(run.begin(), run.end());
            if (!std::is_sorted(run.begin(), run.end(), byPlace))
                std::sort(run.begin(), run.end(), byPlace);
        }
        for (std::size_t k = 0; k + 1 < run.size();) {
            std::size_t e = k + 1;
            while (e < run.size() &&
                   placeOf(static_cast<std::size_t>(run[e])) == placeOf(static_cast<std::size_t>(run[k])))
                ++e;
            if (e - k >= 2 && placeOf(static_cast<std::size_t>(run[k])) >= 0)
                shared.push_back(
                    {static_cast<std::size_t>(runStart[b]) + k, static_cast<std::size_t>(runStart[b]) + e});
            k = e;
        }
    }
    if (shared.empty() && orphans.empty())
        return 0;

    auto lowOf = [&](std::size_t b) { return placeOf(static_cast<std::size_t>(runOf(b).front())); };
    auto highOf = [&](std::size_t b) { return placeOf(static_cast<std::size_t>(runOf(b).back())); };
    FreeBusPlaces freePlaces;
    for (std::size_t b = 0; b < n; ++b) {
        const std::span<std::int32_t> run = runOf(b);
        if (!bus[b] || run.empty())
            continue;
        freePlaces.addBus(b, lowOf(b), highOf(b));
        for (std::size_t k = 0; k < run.size(); ++k) {
            const std::int64_t place = placeOf(static_cast<std::size_t>(run[k]));
            if (k == 0 || place != placeOf(static_cast<std::size_t>(run[k - 1])))
                freePlaces.addHeld(b, place, place > lowOf(b) && place < highOf(b));
        }
    }
    freePlaces.finish();

    // The members whose link is in doubt; the places given to one of them on the way, by bus.
    std::vector<std::uint8_t> doubtful(n, 0);
    for (const auto& [from, to] : shared)
        for (std::size_t k = from; k < to; ++k)
            doubtful[static_cast<std::size_t>(byBus[k])] = 1;
    for (const std::size_t o : orphans)
        doubtful[o] = 1;
    std::unordered_map<std::size_t, std::vector<std::int64_t>> given;
    auto occupied = [&](std::size_t b, std::int64_t place) {
        const std::span<std::int32_t> run = runOf(b);
        const auto at = std::lower_bound(run.begin(), run.end(), place, [&](std::int32_t m, std::int64_t p) {
            return placeOf(static_cast<std::size_t>(m)) < p;
        });
        if (at != run.end() && placeOf(static_cast<std::size_t>(*at)) == place)
            return true;
        const auto g = given.find(b);
        return g != given.end() && std::find(g->second.begin(), g->second.end(), place) != g->second.end();
    };
    auto hasFree = [&](std::size_t b, std::int64_t place) {
        return bus[b] && !runOf(b).empty() && place >= lowOf(b) - 1 && place <= highOf(b) + 1 && !occupied(b, place);
    };
    // The label's neighbours in the list that are settled members of the bus on the places next to its own.
    auto fit = [&](std::size_t i, std::size_t b) {
        int found = 0;
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j >= n || !member[j] || doubtful[j] || static_cast<std::size_t>(linkOf(j)) != b)
                continue;
            const std::int64_t d = placeOf(j) - placeOf(i);
            found += d == 1 || d == -1;
        }
        return found;
    };
    // The buses other than `except` that have the place free and whose members neighbour the label
    // there: only its neighbours' buses can.
    auto neighbouredFree = [&](std::size_t i, std::int64_t place, std::size_t except) {
        std::array<std::size_t, 2> found{};
        std::size_t count = 0;
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j >= n || !member[j] || doubtful[j])
                continue;
            const auto b = static_cast<std::size_t>(linkOf(j));
            if (b != except && (count == 0 || found[0] != b) && hasFree(b, place) && fit(i, b) > 0)
                found[count++] = b;
        }
        return std::pair{found, count};
    };
    std::int64_t values = 0;
    auto leave = [&](std::size_t i) {
        SignalLabel* l = labels[first + i];
        parents[i] = -1;
        report.damagedLabels.push_back({DamagedLabel::OutOfBus, l->Name, l->Source});
        if (read[i].linkLost && read[i].linkLostCounted)
            --values; // the line that tells the label tells the damage counted
    };
    auto join = [&](std::size_t i, std::size_t b) {
        const std::int64_t place = placeOf(i);
        parents[i] = static_cast<std::int32_t>(b);
        freePlaces.give(b, place, place > lowOf(b) && place < highOf(b));
        given[b].push_back(place);
        if (!read[i].linkLost)
            ++values; // a lost link was counted with its damaged tag
    };

    for (const auto& [from, to] : shared) {
        const std::size_t x = static_cast<std::size_t>(linkOf(static_cast<std::size_t>(byBus[from])));
        const std::int64_t place = placeOf(static_cast<std::size_t>(byBus[from]));
        std::vector<std::size_t> claimants(byBus.begin() + static_cast<std::ptrdiff_t>(from),
                                           byBus.begin() + static_cast<std::ptrdiff_t>(to));
        // The bit that moved sits among the bits of the bus it left: the one claimant whose neighbours
        // are bits of a bus with the place free, more than bits of this one, goes back there; those
        // left on the place are judged again.
        bool judged = false;
        bool moverFound = false;
        while (claimants.size() >= 2) {
            // This bus holds the place: the buses that have it free are others.
            if (freePlaces.freeAt(place).count <= 0) {
                judged = true; // no link moved here: a place was damaged
                break;
            }
            int best = 0;
            std::size_t mover = n;
            std::size_t moverAt = 0;
            std::size_t into = n;
            bool tie = false;
            for (std::size_t k = 0; k < claimants.size(); ++k) {
                const std::size_t c = claimants[k];
                const auto [buses, count] = neighbouredFree(c, place, x);
                for (std::size_t t = 0; t < count; ++t) {
                    const int moved = fit(c, buses[t]) - fit(c, x);
                    if (mover == n || moved > best) {
                        best = moved;
                        mover = c;
                        moverAt = k;
                        into = buses[t];
                        tie = false;
                    } else if (moved == best) {
                        tie = true;
                    }
                }
            }
            moverFound = mover != n;
            if (mover == n || tie || best <= 0)
                break;
            join(mover, into);
            claimants.erase(claimants.begin() + static_cast<std::ptrdiff_t>(moverAt));
        }
        if (judged || claimants.size() < 2)
            continue;
        // Without a bit that sits among another bus's, a bus that lacks the place among its bits'
        // says a link moved, but not which: neither claimant keeps the bus in place of the other.
        // Where the place is free only past a bus's bits, a place was as likely damaged: the links stay.
        if (!moverFound && freePlaces.gapsAt(place).count <= 0)
            continue;
        for (const std::size_t c : claimants)
            leave(c);
    }
    for (const std::size_t o : orphans) {
        const std::int64_t place = placeOf(o);
        const FreeBusPlaces::Buses free = place >= 0 ? freePlaces.freeAt(place) : FreeBusPlaces::Buses{};
        if (free.count == 1) {
            join(o, static_cast<std::size_t>(free.idSum));
            continue;
        }
        const auto [buses, count] = free.count > 1 ? neighbouredFree(o, place, n) : std::pair{std::array<std::size_t, 2>{}, std::size_t{0}};
        if (count == 1)
            join(o, buses[0]);
        else
            leave(o);
    }
    return values;
}

std::int64_t resolveBusFlags(std::vector<SignalLabel*>& labels, std::size_t first, std::vector<std::int32_t>& parents,
                             const std::vector<FlagsRead>& read, ProbeSectionReport& report) {
    const std::size_t n = std::min({labels.size() - first, parents.size(), read.size()});
    auto positionOf = [&](std::size_t i) -> std::int64_t {
        const std::int32_t p = parents[i];
        return p >= 0 && static_cast<std::size_t>(p) < n ? p : -1;
    };
    std::vector<std::uint8_t> named(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (const std::int64_t p = positionOf(i); p >= 0 && static_cast<std::size_t>(p) != i)
            named[static_cast<std::size_t>(p)] = 1;
    // The flags and places as read, taken in one walk over the labels (a list may hold 100,000).
    std::vector<std::uint8_t> bus(n, 0);
    std::vector<std::uint8_t> flagRead(n, 0); // 0, 1, or 2 for a value that is neither
    std::vector<std::uint8_t> memberRead(n, 0);
    std::vector<std::int32_t> places(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const SignalLabel* l = labels[first + i];
        const bool self = positionOf(i) == static_cast<std::int64_t>(i);
        const bool others = named[i] != 0;
        flagRead[i] = l->IsBus == 0 || l->IsBus == 1 ? static_cast<std::uint8_t>(l->IsBus) : 2;
        memberRead[i] = l->IsBusMember == 0 || l->IsBusMember == 1 ? static_cast<std::uint8_t>(l->IsBusMember) : 2;
        places[i] = l->FirstBit;
        if (flagRead[i] == 2)
            bus[i] = self || others;
        else if (flagRead[i] == 1)
            bus[i] = self || others || (parents[i] == -1 && l->Source < 0);
        else
            bus[i] = self && others;
    }
    std::int64_t damaged = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = positionOf(i);
        const bool linksABus = p >= 0 && bus[static_cast<std::size_t>(p)];
        const bool member = !bus[i] && linksABus && static_cast<std::size_t>(p) != i;
        if (read[i].bus && flagRead[i] != bus[i])
            ++damaged;
        if (read[i].member && read[i].parent && memberRead[i] != member && (parents[i] == -1 || linksABus))
            ++damaged;
    }
    damaged += settleMemberLinks(labels, first, n, parents, read, bus, memberRead, places, report);
    // A bus whose own link was lost to a damaged tag: its members link to it, so it links to itself
    // (only a bus without members may link to none).
    std::vector<std::uint8_t> linked(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (const std::int64_t p = positionOf(i); p >= 0 && static_cast<std::size_t>(p) != i)
            linked[static_cast<std::size_t>(p)] = 1;
    for (std::size_t i = 0; i < n; ++i)
        if (bus[i] && !read[i].parent && parents[i] == -1 && linked[i])
            parents[i] = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t p = positionOf(i);
        SignalLabel* l = labels[first + i];
        l->IsBus = bus[i];
        l->IsBusMember = !bus[i] && p >= 0 && static_cast<std::size_t>(p) != i && bus[static_cast<std::size_t>(p)];
    }
    return damaged;
}

// A file device's sources as its signals name them: each source once, and a signal off its source
// (its id was damaged) as one of its own; whether two signals or more share one (a file may declare
// a signal again, and damage may turn a signal's source into another's); and the highest named.
struct FileSources {
    std::int64_t distinct = 0;
    std::int64_t off = 0;
    bool shared = false;
    std::int64_t highest = -1;
    std::int64_t count = 0; // distinct + off
};
FileSources fileSourcesOf(const SharedMemControlHandle* h) {
    FileSources out;
    std::vector<int> named;
    named.reserve(h->SignalLabelArray.size());
    for (const SignalLabel* l : h->SignalLabelArray) {
        // A label flagged as a bus that has a source counts it (its flag is told by the list).
        if (l && l->Source >= 0)
            named.push_back(l->Source);
        else if (l && !l->IsBus)
            ++out.off;
    }
    sortSources(named);
    const std::size_t all = named.size();
    named.erase(std::unique(named.begin(), named.end()), named.end());
    out.distinct = static_cast<std::int64_t>(named.size());
    out.shared = named.size() < all;
    out.highest = named.empty() ? -1 : named.back();
    out.count = out.distinct + out.off;
    return out;
}

} // namespace

bool WriteProbeSection(io::ByteWriter& f, const std::vector<SignalLabel*>& labels, bool withSketchName) {
    auto writeInt = [&](const char* tag, int v) {
        f.writeText(tag);
        f.writeI32(v);
    };
    auto writeColour = [&](const char* tag, COLORREF c) {
        f.writeText(tag);
        f.writeColor(c);
    };
    // "#WBS" is the list position of a label's bus. The buses are few and their members many
    // (a bus may hold 100,000 bits, its label after them): the positions of the labels that are
    // someone's bus are looked up once, in one walk over the list.
    std::unordered_map<const SignalLabel*, std::int32_t> busPositions;
    for (const SignalLabel* l : labels)
        if (l->pBus)
            busPositions.emplace(l->pBus, -1);
    if (!busPositions.empty())
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (auto it = busPositions.find(labels[i]); it != busPositions.end() && it->second < 0)
                it->second = static_cast<std::int32_t>(i);
    f.writeText("#PROBE\n");
    f.writeI32(static_cast<std::int32_t>(labels.size()));
    f.writeText("{\n");
    for (const SignalLabel* l : labels) {
        f.writeText("{\n");
        writeInt("#INX\n", l->DeviceIndex);
        writeInt("#CEN\n", l->Enable);
        writeInt("#TYP\n", l->Type);
        writeInt("#CLS\n", l->Class);
        writeInt("#ICLSI\n", l->ClassIndex);
        writeInt("#IMGI\n", l->ImageIndex);
        // A name ends at a zero byte or a line feed when read: what follows one would be read as
        // tags, so the name is written up to there.
        f.writeText("#NAM\n");
        f.writeCString(std::string_view(l->Name).substr(0, l->Name.find_first_of(std::string_view("\0\n", 2))));
        if (withSketchName)
            writeInt("#SNAM\n", l->SketchName);
        writeInt("#SRC\n", l->Source);
        writeInt("#HHT0\n", l->RowHeight[0]);
        f.writeI32(l->RowParam[0]);
        writeInt("#HHT1\n", l->RowHeight[1]);
        f.writeI32(l->RowParam[1]);
        writeInt("#IBS\n", l->IsBus);
        writeInt("#ICD\n", l->IsBusMember);
        writeInt("#FWBT\n", l->FirstBit);
        writeInt("#WBT\n", l->BitIndex);
        writeInt("#WBS\n", l->pBus ? busPositions.find(l->pBus)->second : -1);
        writeInt("#SEL\n", l->Selected);
        writeInt("#FIL\n", l->Fill);
        writeInt("#TXT\n", l->TextMode);
        writeInt("#HPI\n", l->HighPenWidth);
        writeInt("#LPI\n", l->LowPenWidth);
        writeInt("#BPI\n", l->BusPenWidth);
        writeInt("#NPI\n", l->NPenWidth);
        writeInt("#ZPI\n", l->ZPenWidth);
        writeInt("#UPI\n", l->UPenWidth);
        writeColour("#HCO\n", l->HighColor);
        writeColour("#LCO\n", l->LowColor);
        writeColour("#BCO\n", l->BusColor);
        writeColour("#NCO\n", l->NColor);
        writeColour("#ZCO\n", l->ZColor);
        writeColour("#UCO\n", l->UColor);
        writeColour("#TCO\n", l->TextColor);
        writeColour("#BKCO\n", l->BackColor);
        writeColour("#SCO\n", l->SelectColor);
        writeColour("#BFCO\n", l->BusFillColor);
        f.writeText("}\n");
    }
    f.writeText("}\n");
    return !f.failed();
}

int ReadProbeSection(io::ByteReader& f, SharedMemControlHandle* h, std::int32_t count,
                     const std::function<void(SignalLabel*)>& setDefaults, std::vector<std::int32_t>& parentPositions,
                     ProbeSectionReport& report) {
    RemoveAllSignalProbe(h);
    parentPositions.clear();
    std::int64_t completed = 0;
    std::unique_ptr<SignalLabel> label;
    std::int32_t parent = -1;
    int depth = 0;
    std::string line;

    auto readInt = [&](int& out) {
        std::int32_t v = 0;
        if (!f.readI32(v))
            return false;
        out = v;
        return true;
    };

    // A tag line met at the end of a name whose zero byte was damaged: read next, as if on its own line.
    std::string_view tagAfterName;
    bool nameEndLost = false; // the label's name ran into the tag after it
    // A name ends at its zero byte: the writer never puts a line end into one. A name that ends at
    // a line end had its zero byte damaged and ran on into the tag line after it ("#SNAM" or
    // "#SRC"): it ends before that tag and the byte that took the zero byte's place, and the tag's
    // value is read as usual.
    auto readName = [&](std::string& name) {
        const std::uint64_t start = f.position();
        io::ByteReader::LineEnd ended = io::ByteReader::LineEnd::Zero;
        if (!f.readLine(name, ended))
            return false;
        if (ended != io::ByteReader::LineEnd::LineFeed)
            return true;
        for (const std::string_view next : kTagsAfterName) {
            if (!std::string_view(name).ends_with(next))
                continue;
            // The damaged byte stands just before the tag; a carriage return there was dropped
            // from the text already.
            const std::uint64_t end = f.position();
            const std::uint64_t damagedAt = end - 1 - next.size() - 1;
            std::uint8_t damaged = '\r';
            if (damagedAt >= start && !(f.seek(damagedAt) && f.readU8(damaged) && f.seek(end)))
                return false;
            std::size_t keep = name.size() - next.size();
            if (damaged != '\r' && keep > 0)
                --keep;
            name.resize(keep);
            tagAfterName = next;
            nameEndLost = true;
            break;
        }
        return true;
    };

    // The tags a label holds once each: one read twice is another tag damaged into it.
    std::uint64_t seen = 0;
    std::size_t lastTag = 0;   // the position in the layout of the tag read last
    bool damagedTag = false;   // a line that is no tag was met: its value's bytes may follow
    // Where the next tag line of the label stands by the layout (just after the label's opening
    // line or the value read last), and which tag the layout puts there; kNotLaidOut where the
    // reader cannot tell (damaged lines were read since).
    constexpr std::uint64_t kNotLaidOut = ~std::uint64_t{0};
    std::uint64_t layoutAt = kNotLaidOut;
    std::size_t nextInLayout = 0;
    int damagedTags = 0;       // such lines met in the label, each a lost value
    bool penWidthLost = false; // a pen width of the label failed its check
    bool sourceLost = false;   // its source names none the device writes
    bool linkLost = false;     // a member whose link was lost (told once the list is read)
    bool linkLostCounted = false;
    // A tag was read over (met again before the label's last tag): a label's tags may have been
    // read over with it, so the list is told to have lost none only where it holds every label.
    bool readOver = false;
    std::int64_t readOverValues = 0;
    const int sources = h ? sourcesWrittenBy(h->DeviceTypeCode) : MaxSectionLabels;
    const std::size_t labelsBefore = h ? h->SignalLabelArray.size() : 0;
    std::vector<FlagsRead> flagsRead; // by label kept, as parentPositions
    if (h && count > 0) {
        // As many labels as the count says, as far as a device takes them (a damaged count may say
        // more).
        const std::size_t expected = static_cast<std::size_t>(std::min(count, MaxSectionLabels));
        h->SignalLabelArray.reserve(expected);
        parentPositions.reserve(expected);
        flagsRead.reserve(expected);
    }
    auto lost = [&](std::uint64_t tag) { return (seen & tag) == 0; };
    // What the label lost to damage, told by the label: a tag damaged away takes its value with
    // it, and no value is guessed in its place.
    auto tellLosses = [&]() {
        auto tell = [&](DamagedLabel::Loss loss) {
            report.damagedLabels.push_back({loss, label->Name, label->Source});
        };
        if (nameEndLost)
            tell(DamagedLabel::NameEnd);
        if (penWidthLost)
            tell(DamagedLabel::PenWidth);
        if (sourceLost) {
            // A signal's changes are found by its source: one the device never writes leaves it
            // without any, as a lost source does. A bus is drawn from its bits: its value is lost.
            if (label->IsBus) {
                ++report.rejectedValues;
            } else {
                label->Source = -1;
                tell(DamagedLabel::OffSource);
            }
        }
        int told = 0;
        // A member's lost link is settled with the whole list (settleMemberLinks): its place may
        // name its bus.
        linkLost = lost(kParentBit) && !label->IsBus && label->IsBusMember == 1;
        // A signal whose source was lost, by a damaged tag or by any damage that took its tag away,
        // shows no changes: it is always told.
        if (lost(kSourceBit) && !label->IsBus) {
            label->Source = -1;
            tell(DamagedLabel::OffSource);
            ++told;
        }
        if (damagedTags > 0 && lost(kNameBit)) {
            label->Name.clear();
            tell(DamagedLabel::NameLost);
            ++told;
        }
        report.rejectedValues += std::max(0, damagedTags - told);
        linkLostCounted = linkLost && damagedTags > told;
    };
    auto closeLabel = [&]() {
        if (label) {
            if (completed < MaxSectionLabels && h) {
                tellLosses();
                ReSetAllSignalLabelPen_Brush(label.get());
                h->SignalLabelArray.push_back(label.release());
                parentPositions.push_back(parent);
                flagsRead.push_back(
                    {!lost(kBusFlagBit), !lost(kMemberFlagBit), !lost(kParentBit), linkLost, linkLostCounted});
            } else {
                label.reset();
                ++report.skippedLabels;
            }
            ++completed;
        }
    };
    // How the list ended: at its own closing line, or where what follows is not a label's (a damaged
    // line that no label's tag follows), or at the file's end.
    enum class ListEnd { Closed, Left, FileEnded };
    auto finish = [&](ListEnd ended) {
        const int result = ended == ListEnd::FileEnded ? 0 : 1;
        // Every writer writes the count of the labels that follow: what is told comes from the labels
        // kept against it. A list that ended at its own closing line with no tag read over holds
        // every label: a count that does not match them is damaged, and none was lost. Otherwise,
        // with fewer labels than its count, the others were not read; with more (or a count no
        // list can have), the count is damaged too, and how many were lost cannot be told.
        const bool whole = ended == ListEnd::Closed && !readOver;
        if (completed != count) {
            if (completed < count && !whole && count <= MaxSectionLabels) {
                report.unreadLabels = count - completed;
            } else {
                report.countDamaged = true;
                report.labelsInBlock = completed;
                report.lossUnknown = !whole;
            }
        }
        // Values read over are told as such, but where labels were not read: they were theirs.
        if (report.unreadLabels == 0)
            report.rejectedValues += readOverValues;
        if (h) {
            report.rejectedValues +=
                resolveBusFlags(h->SignalLabelArray, labelsBefore, parentPositions, flagsRead, report);
            // A file device's sources are known once its list is: a source at or past them was
            // damaged, and the signal is taken off it as an instrument's is. (A label not read had a
            // source that no saved document names again: a list read so holds fewer sources.)
            if (h->DeviceTypeCode == DEVICE_TYPE_FILE) {
                const FileSources named = fileSourcesOf(h);
                report.sourcesShared = named.shared;
                const std::int64_t fileSources = named.count + (named.shared ? 1 : 0);
                for (std::size_t i = labelsBefore; i < h->SignalLabelArray.size(); ++i) {
                    SignalLabel* l = h->SignalLabelArray[i];
                    if (l->Source < fileSources)
                        continue;
                    l->Source = -1;
                    if (l->IsBus)
                        ++report.rejectedValues;
                    else
                        report.damagedLabels.push_back({DamagedLabel::OffSource, l->Name, -1});
                }
            }
        }
        return result;
    };

    auto openLabel = [&]() {
        label = std::make_unique<SignalLabel>();
        if (setDefaults)
            setDefaults(label.get());
        label->DeviceIndex = h ? h->DeviceIndex.load() : 0;
        parent = -1;
        seen = 0;
        damagedTag = false;
        damagedTags = 0;
        penWidthLost = false;
        sourceLost = false;
        nameEndLost = false;
        linkLost = false;
        linkLostCounted = false;
        lastTag = 0;
        layoutAt = f.position();
        nextInLayout = 0;
    };

    // A damaged tag line where the label's lines stood whole up to it: it, and each tag line after
    // it that is damaged too, is passed over with its value by the layout (resumeByLayout), each a
    // value lost; reading goes on at the first tag line (or the closing line) standing whole.
    auto passDamagedTagByLayout = [&]() {
        if (layoutAt == kNotLaidOut)
            return false;
        const std::uint64_t here = f.position();
        if (!f.seek(layoutAt))
            return false;
        const std::optional<LayoutResume> resumed = resumeByLayout(f.window(kLabelBytes), 0, nextInLayout, 0);
        if (!resumed) {
            f.seek(here);
            return false;
        }
        f.advance(resumed->at);
        damagedTags += resumed->passed;
        nextInLayout = resumed->next;
        lastTag = resumed->next - 1;
        layoutAt = f.position();
        return true;
    };
    // A "}" line met among a damaged tag's value bytes closes the label only where no tag of the
    // label follows: a value's bytes may read as one ("7d 0a", a link to list position 2685 or the
    // colour RGB(125, 10, x)), and the label's next tag line stands after them.
    auto closesLabel = [&]() {
        const std::uint64_t here = f.position();
        std::string next;
        const bool more = readDocumentLine(f, next);
        f.seek(here);
        const std::string_view ending = knownLabelTagEnding(next);
        return !more || (!knownLabelTag(next) && (ending.empty() || ending == "}"));
    };

    auto nextLine = [&]() {
        if (tagAfterName.empty())
            return readDocumentLine(f, line);
        line = std::exchange(tagAfterName, {});
        return true;
    };
    std::uint64_t lineStart = f.position();
    while (nextLine()) {
        const std::uint64_t started = std::exchange(lineStart, f.position());
        if (line == "{") {
            if (depth == 2) {
                // A label opens inside a label: the one before lost its closing line, not its values
                // (a damaged line just before was that closing line, no value).
                ++report.rejectedValues;
                if (damagedTag)
                    --damagedTags;
                closeLabel();
                openLabel();
                continue;
            }
            if (++depth == 2) {
                openLabel();
                if (readLabelByLayout(f, *label, parent, sources)) {
                    seen = ~std::uint64_t{0};
                    closeLabel();
                    --depth;
                    lineStart = f.position();
                }
            }
            continue;
        }
        if (line == "}") {
            if (depth == 2 && damagedTag && !closesLabel())
                continue; // a damaged tag's value bytes
            if (depth == 2)
                closeLabel();
            if (--depth <= 0)
                return finish(ListEnd::Closed);
            continue;
        }
        if (depth == 0 && !line.empty()) {
            // Before the first label only the list's opening line stands, or, where the section's
            // reader passed over the list's own as damaged, the first label's: this one is damaged,
            // and is judged as a label's opening line between labels is.
            depth = 1;
        }
        if (depth == 1 && !line.empty()) {
            // Between labels only a label's opening line or the list's closing line stands.
            const std::string_view ending = knownLabelTagEnding(line);
            // A line that ends with a tag is counted as a damaged tag below.
            const bool isTag = knownLabelTag(line) != nullptr;
            const bool endsWithTag = !isTag && !ending.empty() && ending != "}";
            bool labelFollows = endsWithTag || isTag;
            bool runsOn = false; // the damage runs on into the line found (its tag ends it)
            if (!labelFollows) {
                // A damaged line: the label's opening line, and maybe its first tags, when a label's
                // tag follows within one label's bytes (a line that is one, or that one ends; an
                // opening line before it is passed over). Nothing else is taken for a label there:
                // what follows the list is the section's, and its capture holds no tags.
                std::string next;
                while (!labelFollows && f.position() - started <= kLabelBytes && readDocumentLine(f, next)) {
                    const std::string_view nextEnding = knownLabelTagEnding(next);
                    labelFollows = knownLabelTag(next) || (!nextEnding.empty() && nextEnding != "}");
                }
                if (labelFollows) {
                    runsOn = !knownLabelTag(next);
                    line = std::move(next);
                    lineStart = f.position();
                }
            }
            if (!endsWithTag)
                ++report.rejectedValues;
            if (!labelFollows) {
                // Neither a label nor the list's end: the list lost its closing line (a label's own
                // closing line, damaged, took the list's). What follows is the section's: it is
                // left to the section's reader, from this line on.
                f.seek(started);
                return finish(ListEnd::Left);
            }
            // The label lost its opening line, not its values; damaged lines after it are one
            // damage with it (counted once above), up to the tag that ends them.
            ++depth;
            openLabel();
            damagedTag = runsOn;
            layoutAt = kNotLaidOut;
        }
        if (depth != 2 || !label)
            continue;

        // A tag line inside a label: its value follows. A tag that is none of the label's was
        // damaged: its value is lost. Where the label's lines stood whole up to it, the layout tells
        // which tag it was and how many bytes its value takes: reading picks up again at the next
        // tag line, whatever the value's bytes read as. Otherwise, as the value's bytes run on into
        // the next tag's line, the reader picks up again at the known tag that ends this line (or
        // the label's closing line).
        const LabelTag* tag = knownLabelTag(line);
        if (!tag && !damagedTag && passDamagedTagByLayout())
            continue;
        const bool runBefore = damagedTag; // damaged lines just before this one
        if (!tag) {
            // One damaged tag counts once, however many lines its value's bytes then make.
            if (!damagedTag)
                ++damagedTags;
            const std::string_view ending = knownLabelTagEnding(line);
            damagedTag = ending.empty();
            if (ending == "}" && !closesLabel()) {
                damagedTag = true; // a damaged tag's value bytes
                continue;
            }
            if (ending == "}") {
                closeLabel();
                if (--depth <= 0)
                    return finish(ListEnd::Closed);
                continue;
            }
            if (ending.empty())
                continue;
            tag = knownLabelTag(ending);
        }
        const std::size_t index = static_cast<std::size_t>(tag - kLabelTags);
        const std::uint64_t bit = std::uint64_t{1} << index;
        // Every label begins with its owner and ends with its last tag ("#BFCO"): its owner's tag
        // in a label begun, or a tag met again in a label that has met its last one, before the tag
        // read last (where a tag damaged into the last one is followed by the label's own), begins
        // the next label. The label's closing and the next one's opening lines were lost: a run of
        // damaged lines that ends here was them, one damage, and no value of either label.
        if ((tag->value == TagValue::Owner && seen != 0) ||
            ((seen & bit) != 0 && (seen & kLastTagBit) != 0 && index < lastTag)) {
            ++report.rejectedValues;
            if (runBefore || tag != knownLabelTag(line))
                --damagedTags;
            closeLabel();
            openLabel();
        }
        damagedTag = false;
        const bool repeated = (seen & bit) != 0;
        if (repeated) {
            ++readOverValues; // the value is read over; the first one stays
            readOver = true;
        }
        seen |= bit;
        lastTag = index;
        std::unique_ptr<SignalLabel> scratch = repeated ? std::make_unique<SignalLabel>() : nullptr;
        SignalLabel& into = repeated ? *scratch : *label;

        bool ok = true;
        int ignored = 0;
        switch (tag->value) {
        case TagValue::Int: {
            int v = 0;
            ok = readInt(v);
            const auto field = tag->intField;
            if (!ok)
                break;
            if (isPenWidth(field) && (v < 0 || v > MaxPenWidth)) {
                if (!repeated)
                    penWidthLost = true; // the label's default width stays
            } else if (field == &SignalLabel::Source && !fieldValueAllowed(field, v, sources)) {
                if (!repeated)
                    sourceLost = true;
            } else if (fieldValueAllowed(field, v, sources)) {
                into.*field = v;
            } else {
                ++report.rejectedValues;
            }
            break;
        }
        case TagValue::Colour: {
            std::uint32_t c = 0;
            ok = f.readColor(c);
            if (ok)
                into.*(tag->colourField) = c;
            break;
        }
        case TagValue::Owner:
            ok = readInt(ignored); // the owner is the device the block is read into
            break;
        case TagValue::Name:
            ok = readName(into.Name);
            break;
        case TagValue::Parent:
            ok = repeated ? readInt(ignored) : readInt(parent);
            break;
        case TagValue::RowHeight: {
            // The views add row heights up into pixel positions: one beyond what a settings text
            // may set would run them past the int range.
            int height = 0;
            ok = readInt(height) && readInt(into.RowParam[tag->row]);
            if (ok && height >= 0 && height <= MaxRowHeight)
                into.RowHeight[tag->row] = height;
            else if (ok)
                ++report.rejectedValues;
            break;
        }
        }
        if (!ok)
            return finish(ListEnd::FileEnded);
        // A name that ran on into the tag after it took that tag's line: the layout is told again
        // by that tag's value.
        layoutAt = tagAfterName.empty() ? f.position() : kNotLaidOut;
        nextInLayout = index + 1;
    }
    return finish(ListEnd::FileEnded);
}

void resolveParentPositions(SharedMemControlHandle* h, std::vector<std::int32_t>& positions,
                            ProbeSectionReport& report) {
    if (h) {
        auto& labels = h->SignalLabelArray;
        const std::size_t n = std::min(labels.size(), positions.size());
        for (std::size_t i = 0; i < n; ++i) {
            SignalLabel* label = labels[i];
            const std::int32_t p = positions[i];
            SignalLabel* parent = (p >= 0 && static_cast<std::size_t>(p) < labels.size()) ? labels[p] : nullptr;
            if (label->IsBus && p != -1) {
                // A bus is its own parent (one left without members may have none): a link that
                // names another label was damaged.
                if (parent != label)
                    ++report.rejectedValues;
                parent = label;
            } else if (label->IsBus) {
                parent = nullptr;
            } else if (p != -1 && (!parent || !parent->IsBus)) {
                // -1 for none; else the position of a bus: naming any other label would make a bus of it.
                ++report.rejectedValues;
                parent = nullptr;
            }
            label->pBus = parent;
            // A bit of a bus, and only a bit of a bus, names another label as its parent: the
            // flag that says so follows the parent (a damaged tag may have left it at its default).
            label->IsBusMember = !label->IsBus && parent && parent != label ? 1 : 0;
        }
    }
    positions.clear();
}

void addLabelLosses(SectionLosses& losses, const ProbeSectionReport& r) {
    if (r.countDamaged) {
        losses.labelCountDamaged = true;
        losses.labelsInBlock = r.labelsInBlock;
        losses.labelLossUnknown = losses.labelLossUnknown || r.lossUnknown;
    }
    losses.labelSourcesShared = losses.labelSourcesShared || r.sourcesShared;
    losses.unreadLabels += r.unreadLabels;
    losses.damagedLabels.insert(losses.damagedLabels.end(), r.damagedLabels.begin(), r.damagedLabels.end());
}

std::int32_t deviceSources(const SharedMemControlHandle* h) {
    if (!h)
        return MaxSectionLabels;
    if (h->DeviceTypeCode != DEVICE_TYPE_FILE)
        return sourcesWrittenBy(h->DeviceTypeCode);
    // One source for each bit of its signals, numbered from 0 in the order they were declared. Where
    // signals share a source, one of them may be a signal whose own source was damaged into the
    // other's: one source more is allowed, and the capture tells whether it was one
    // (checkSourcesAgainstCapture).
    const FileSources named = fileSourcesOf(h);
    return static_cast<std::int32_t>(std::min<std::int64_t>(named.count + (named.shared ? 1 : 0), MaxSectionLabels));
}

void checkSourcesAgainstCapture(SharedMemControlHandle* h, SectionLosses& losses) {
    if (!h || h->DeviceTypeCode != DEVICE_TYPE_FILE || !h->pSharedMem)
        return;
    // A label not read may have had a source of its own; where how many were lost cannot be told,
    // neither can whether a source was named.
    // Without signals that share a source, every source below the device's is named or was a
    // signal's taken off it or not read (a signal past them was taken off when its list was read).
    if (losses.labelLossUnknown || !losses.labelSourcesShared)
        return;
    const FileSources named = fileSourcesOf(h);
    const std::int64_t count = named.count;
    const std::int64_t limit = deviceSources(h);
    std::vector<std::uint8_t> used(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)), 0);
    const ValueChangeStore& s = *h->pSharedMem;
    const std::int64_t values = std::clamp<std::int64_t>(s.ValueCount, 0, ValueChangeStore::ValueSlots);
    for (std::int64_t v = 0; v < values; ++v)
        if (const std::int32_t source = s.ValueSourceId[v]; source >= 0 && source < limit)
            used[static_cast<std::size_t>(source)] = 1;
    // A source named past the count of those named (allowed while signals share one) that no change
    // is of was none: the signal naming it was damaged onto it.
    for (SignalLabel* l : h->SignalLabelArray) {
        if (!l || l->IsBus || l->Source < count || l->Source >= limit || used[static_cast<std::size_t>(l->Source)])
            continue;
        losses.damagedLabels.push_back({DamagedLabel::OffSource, l->Name, -1});
        l->Source = -1;
    }
    // The sources whose changes no signal shows: a signal off its source or not read had one of its
    // own, which they may be; those beyond them were left by a signal damaged onto another's source.
    std::vector<std::uint8_t> isNamed(used.size(), 0);
    std::int64_t off = losses.unreadLabels;
    for (const SignalLabel* l : h->SignalLabelArray) {
        if (l && l->Source >= 0 && l->Source < limit)
            isNamed[static_cast<std::size_t>(l->Source)] = 1;
        else if (l && !l->IsBus && l->Source < 0)
            ++off;
    }
    std::int64_t unshown = 0;
    for (std::size_t source = 0; source < used.size(); ++source)
        unshown += used[source] && !isNamed[source];
    losses.unshownSources += std::max<std::int64_t>(0, unshown - off);
}

std::vector<int> labelSources(const SharedMemControlHandle* h) {
    std::vector<int> sources;
    if (h)
        for (const SignalLabel* l : h->SignalLabelArray)
            if (l)
                sources.push_back(l->Source);
    sortSources(sources);
    return sources;
}

} // namespace corvanta
