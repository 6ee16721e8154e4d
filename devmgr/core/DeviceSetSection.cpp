#include "DeviceSetSection.h"

#include "KivaroApp.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/DeviceModuleApp.h"
#include "kit/DeviceSectionScan.h"
#include "kit/DocumentLine.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

using namespace corvanta;

namespace {

// The product text a re-created mixed-signal device is given until its instrument is found again.
constexpr const char* kMsoProductString = "USB-MSO-3700-128";
// Longer display names are cut: a name is shown in lists and captions.
constexpr std::size_t kMaxNameBytes = 255;

// The bytes of a section's head that decide whether it is empty: an empty section is its header
// line, its number and its closing line; a section that holds anything opens its first block
// right after its header.
constexpr std::size_t kSectionHeadBytes = 4096;

// Whether the section at start is complete and holds no block; the file's position is kept. Its
// head is scanned first, so a section with a capture is not read through a second time: only a
// head that shows neither a block nor the section's end leaves the whole section to be scanned.
bool sectionIsEmpty(io::ByteReader& f, std::uint64_t start) {
    const std::uint64_t here = f.position();
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(kSectionHeadBytes, f.size() > start ? f.size() - start : 0)));
    f.seek(start);
    const bool headRead = f.readBytes(head.data(), head.size());
    DeviceSectionShape shape;
    if (headRead) {
        io::ByteReader headReader = io::ByteReader::fromMemory(head.data(), head.size());
        shape = scanDeviceSection(headReader);
    }
    if (!headRead || (shape.blocks == 0 && !shape.complete)) {
        f.clearError();
        f.seek(start);
        shape = scanDeviceSection(f);
    }
    f.clearError();
    f.seek(here);
    return shape.started && shape.complete && shape.blocks == 0;
}

std::string_view upToLineEnd(const std::string& name) {
    return std::string_view(name).substr(0, name.find_first_of(std::string_view("\0\n", 2)));
}

// ---- An entry's type and ids, each decided by the others ----------------------------------------------
//
// An instrument's vendor and product ids name its kind, and a file device is saved with a zero
// identity; the device's section tells which blocks its kind writes. So one damaged field of an
// entry is told by the others, and a damaged type or id need not cost the device its section.

bool isZeroIdentity(const USB_DEVICE_ALL_ID& id) {
    return id.VendorId == 0 && id.ProductId == 0 && id.EepromIndex == 0 &&
           std::all_of(std::begin(id.SerialNumber), std::end(id.SerialNumber), [](std::uint8_t b) { return b == 0; });
}

// The kind the entry's ids name: the one instrument kind searched by its vendor and product ids, the
// file device for a zero identity; null when they name none, or more than one.
const DeviceModuleKind* kindNamedByIds(const ModuleKindTable& kinds, const USB_DEVICE_ALL_ID& id) {
    if (isZeroIdentity(id)) {
        const DeviceModuleKind* file = kinds.find(DEVICE_TYPE_FILE);
        return file && !file->instrument ? file : nullptr;
    }
    const DeviceModuleKind* named = nullptr;
    for (const DeviceModuleKind& kind : kinds.kinds()) {
        if (!kind.instrument || kind.vendorId != id.VendorId || kind.productId != id.ProductId)
            continue;
        if (named)
            return nullptr;
        named = &kind;
    }
    return named;
}

// The blocks of the section at `start`, read up to its capture (the file's position is kept). A
// section's settings blocks come before its labels and its capture, so one whose labels or capture
// were reached is judged as a whole: the blocks that tell its kind are all behind.
DeviceSectionShape sectionShapeAt(io::ByteReader& f, std::uint64_t start) {
    DeviceSectionShape shape;
    if (start == NoSectionStart)
        return shape;
    const std::uint64_t here = f.position();
    f.clearError();
    if (f.seek(start)) {
        shape = scanDeviceSectionToCapture(f);
        if (shape.blocks & (DeviceSectionShape::LabelBlock | DeviceSectionShape::CaptureBlock))
            shape.complete = true;
    }
    f.clearError();
    f.seek(here);
    return shape;
}

// The one kind whose sections are of the shape, for a whole section that holds blocks; null when
// none or more than one (the analyzer and the generator write the same blocks).
const DeviceModuleKind* onlyKindWriting(const ModuleKindTable& kinds, const DeviceSectionShape& shape) {
    if (!shape.complete || (shape.blocks & ~unsigned(DeviceSectionShape::OtherBlock)) == 0)
        return nullptr;
    const DeviceModuleKind* only = nullptr;
    for (const DeviceModuleKind& kind : kinds.kinds()) {
        if (!deviceSectionFitsType(shape, kind.type))
            continue;
        if (only)
            return nullptr;
        only = &kind;
    }
    return only;
}

// Decides the entry's type and ids where they disagree, from its other fields and its section
// (found at sectionStart); what was taken goes to the outcome.
//  - A type that names no kind is taken from the ids when they name one whose blocks the section
//    may hold; a type not read (0) with ids that name none, from a whole section one kind alone writes.
//  - A type whose kind the ids do not name: the section decides between the two when it fits one
//    of them only; the analyzer and the generator write the same blocks, and where the section fits
//    both, the ids decide (one damaged byte can make one kind's type code into another's, never
//    one instrument's ids into another's).
//  - An instrument whose type stands and whose vendor or product id alone differs from its kind's:
//    that one was damaged (into no kind's, or another kind's), and the kind's is taken.
void settleEntry(const ModuleKindTable& kinds, io::ByteReader& f, std::uint64_t sectionStart, DeviceSetEntry& entry,
                 DeviceLoadOutcome& outcome) {
    const DeviceModuleKind* saved = kinds.find(entry.type);
    const DeviceModuleKind* named = kindNamedByIds(kinds, entry.id);
    if (!saved) {
        const DeviceSectionShape shape = sectionShapeAt(f, sectionStart);
        if (named && deviceSectionFitsType(shape, named->type)) {
            outcome.damagedType = entry.type;
            outcome.typeTaken = true;
            entry.type = named->type;
        } else if (!named && entry.type == 0) {
            // A type that was not read, and ids that name no kind (an instrument saved before it was
            // found): a whole section that only one kind writes names it.
            if (const DeviceModuleKind* only = onlyKindWriting(kinds, shape)) {
                outcome.typeTaken = true;
                entry.type = only->type;
            }
        }
        return;
    }
    if (named && named != saved) {
        const DeviceSectionShape shape = sectionShapeAt(f, sectionStart);
        const bool fitsNamed = deviceSectionFitsType(shape, named->type);
        const bool fitsSaved = deviceSectionFitsType(shape, saved->type);
        const unsigned blocks = shape.blocks & ~unsigned(DeviceSectionShape::OtherBlock);
        if (fitsNamed && (!fitsSaved || (named->instrument && saved->instrument && blocks != 0))) {
            outcome.damagedType = entry.type;
            outcome.typeTaken = true;
            entry.type = named->type;
            return;
        }
    }
    if (saved->instrument && (entry.id.VendorId == saved->vendorId) != (entry.id.ProductId == saved->productId)) {
        entry.id.VendorId = saved->vendorId;
        entry.id.ProductId = saved->productId;
        outcome.idsTaken = true;
    }
}

} // namespace

// ---- Writing ----------------------------------------------------------------------------------------

int CKivaroApp::saveAllDeviceToFile(io::ByteWriter& f, std::string* unsavedDevice) {
    const int count = deviceCount();
    f.writeText("#HDEVICE\n");
    f.writeI32(count);
    f.writeText("{\n");
    for (int i = 0; i < count; ++i) {
        const SharedMemControlHandle* h = m_devices[static_cast<std::size_t>(i)];
        const USB_DEVICE_ALL_ID& id = h->USB_ALL_ID;
        f.writeText("{\n");
        // A line feed would end the name when read: it is written up to there.
        f.writeText("#NAME\n");
        f.writeCString(upToLineEnd(h->strShowName));
        f.writeText("#SID\n");
        f.writeI32(h->DeviceTypeCode);
        f.writeText("#IID\n");
        f.writeI32(i);
        f.writeText("#U_VID\n");
        f.writeU16(id.VendorId);
        f.writeText("#U_PID\n");
        f.writeU16(id.ProductId);
        f.writeText("#U_SID\n");
        f.writeBytes(id.SerialNumber, sizeof id.SerialNumber);
        f.writeText("#U_EEP\n");
        f.writeI32(id.EepromIndex);
        f.writeText("}\n");
    }
    f.writeText("}\n");

    for (int i = 0; i < count; ++i) {
        // The list is read afresh each time: a module's wait lets the window's messages flow (the
        // window's commands that change the list wait their turn meanwhile, but the count is not
        // trusted across a wait).
        if (i >= deviceCount())
            return 0;
        SharedMemControlHandle* h = m_devices[static_cast<std::size_t>(i)];
        CDeviceModuleApp* module = h->pDeviceApp;
        const std::uint64_t before = f.position();
        const int saved = module ? module->SaveThisDeviceToFile(f, h, i) : 0;
        // A file that failed (a full disk) is the file's fault, told by the file's own error: the
        // device it was writing then is not to blame.
        if (f.failed())
            return 0;
        if (module && module->KeepsDocumentSection() && !saved) {
            // Its store could not be had: an empty section would lose the device's settings and
            // capture while the save said it was done.
            if (unsavedDevice)
                *unsavedDevice = h->strShowName;
            return 0;
        }
        if (f.position() == before) {
            // No section from the module: an empty one keeps the later devices paired with theirs.
            f.writeText("#DEVICE\n");
            f.writeI32(i);
            f.writeText("{\n}\n");
        }
    }
    return f.failed() ? 0 : 1;
}

int SaveAllDeviceToFile(io::ByteWriter& file, std::string* unsavedDevice) {
    return CKivaroApp::instance().saveAllDeviceToFile(file, unsavedDevice);
}

// ---- Reading the device-set section ------------------------------------------------------------------

namespace {

// An entry's tags in the order they are written, and the bytes of each one's value (0: a text up to
// its zero byte).
struct EntryTag {
    std::string_view tag;
    std::size_t valueBytes;
};
constexpr EntryTag kEntryTags[] = {{"#NAME", 0},  {"#SID", 4},   {"#IID", 4},  {"#U_VID", 2},
                                   {"#U_PID", 2}, {"#U_SID", 8}, {"#U_EEP", 4}};
constexpr std::size_t kEntryTagCount = std::size(kEntryTags);
constexpr std::size_t kNoEntryTag = kEntryTagCount;
constexpr std::size_t kSerialTag = 5;
constexpr std::size_t kEepromTag = 6;

std::size_t entryTagIndex(std::string_view line) {
    for (std::size_t i = 0; i < kEntryTagCount; ++i)
        if (kEntryTags[i].tag == line)
            return i;
    return kNoEntryTag;
}

// The tag after the name that raw bytes end with (the line a damaged byte ran into), or kNoEntryTag.
std::size_t entryTagEnding(std::string_view raw) {
    for (std::size_t i = 1; i < kEntryTagCount; ++i)
        if (raw.ends_with(kEntryTags[i].tag))
            return i;
    return kNoEntryTag;
}

// The file's bytes in [from, to); the position is kept.
std::string rawBytes(io::ByteReader& f, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t here = f.position();
    std::string bytes(static_cast<std::size_t>(to > from ? to - from : 0), '\0');
    if (!f.seek(from) || !f.readBytes(bytes.data(), bytes.size()))
        bytes.clear();
    f.clearError();
    f.seek(here);
    return bytes;
}

// A display name as it is kept: carriage returns dropped (the line rule drops them), cut to the
// longest name shown.
std::string keptName(std::string_view bytes) {
    std::string name;
    for (const char c : bytes)
        if (c != '\r' && name.size() < kMaxNameBytes)
            name.push_back(c);
    return name;
}

// Reads one device-set entry's tags between its braces. The entry's layout is fixed, so a tag line
// one byte of which was damaged is still told: by its place (the tag expected next, its line's
// bytes but one), or by the entry's later tag its bytes ran into. A damaged tag costs its value
// alone (the name excepted, which is the text before the next tag), and never the next entry's.
class EntryReader {
public:
    explicit EntryReader(io::ByteReader& f) : m_file(f) { InitialUSB_ALL_ID(&m_entry.id); }

    const DeviceSetEntry& entry() const { return m_entry; }
    // Every tag was read (a damaged one's value lost): a line of one byte here is its closing line.
    bool allTagsMet() const { return m_next == kEntryTagCount; }
    // Nothing of the entry was read yet.
    bool fresh() const { return m_next == 0 && !m_nameRead; }

    // The entry is complete: a name that could not be read is lost only where its bytes were damaged
    // (a name is always written, an empty one too).
    DeviceSetEntry finish() {
        m_entry.nameLost = m_entry.name.empty() && (!m_nameRead || m_nameCut);
        m_entry.identityLost = m_identityLost;
        return m_entry;
    }

    // A line of the entry (not a brace) that began at lineAt; false when a value could not be read.
    bool line(const std::string& line, std::uint64_t lineAt) {
        const std::size_t known = entryTagIndex(line);
        if (m_next < kEntryTagCount && known != m_next && oneByteFrom(kEntryTags[m_next].tag, lineAt)) {
            // The tag expected here, one of its bytes damaged (into another tag's, even).
            const EntryTag& tag = kEntryTags[m_next];
            m_file.clearError();
            m_file.seek(lineAt + tag.tag.size() + 1);
            if (tag.valueBytes == 0)
                return value(m_next);
            // Its value is not taken: the entry's other fields decide what it held, but for the serial
            // and the EEPROM index, which nothing else holds.
            noteLost(m_next, m_next + 1);
            ++m_next;
            return m_file.skip(tag.valueBytes);
        }
        if (known != kNoEntryTag)
            return value(known);
        // Bytes no tag was read for: a damaged tag line's, run into the entry's next tag.
        std::string raw = rawBytes(m_file, lineAt, m_file.position() - 1);
        raw.erase(0, raw.find_first_not_of('\n'));
        const std::size_t ranInto = entryTagEnding(raw);
        if (ranInto == kNoEntryTag)
            return true;
        std::string_view before = std::string_view(raw).substr(0, raw.size() - kEntryTags[ranInto].tag.size());
        noteLost(m_next, ranInto);
        if (!m_nameRead) {
            // The name's own tag was damaged and joined to it: the name is what follows that tag.
            const std::string_view nameTag = kEntryTags[0].tag;
            if (before.starts_with(nameTag) && before.size() > nameTag.size())
                before.remove_prefix(nameTag.size() + 1);
            const std::size_t zero = before.find('\0');
            // Without its zero byte the name's last byte is the damaged one.
            const std::size_t end = zero != std::string_view::npos ? zero : before.empty() ? 0 : before.size() - 1;
            m_entry.name = keptName(before.substr(0, end));
            m_nameRead = true;
        } else if (m_next == 1) {
            // Bytes between the name and its type: a byte of the name was damaged into its end.
            m_nameCut = true;
        }
        return value(ranInto);
    }

private:
    // The tags [from, to) lost their values.
    void noteLost(std::size_t from, std::size_t to) {
        for (std::size_t tag = from; tag < to; ++tag)
            m_identityLost = m_identityLost || tag == kSerialTag || tag == kEepromTag;
    }

    // Whether the bytes at `at` are the tag's line with exactly one byte damaged.
    bool oneByteFrom(std::string_view tag, std::uint64_t at) {
        const std::string bytes = rawBytes(m_file, at, at + tag.size() + 1);
        if (bytes.size() != tag.size() + 1)
            return false;
        int differ = bytes.back() != '\n';
        for (std::size_t i = 0; i < tag.size(); ++i)
            differ += bytes[i] != tag[i];
        return differ == 1;
    }

    // The value of the entry's tag, from the file's position.
    bool value(std::size_t tag) {
        m_next = tag + 1;
        switch (tag) {
        case 0: {
            const std::uint64_t at = m_file.position();
            std::string text;
            io::ByteReader::LineEnd ended{};
            if (!m_file.readLine(text, ended))
                return false;
            m_nameRead = true;
            if (ended == io::ByteReader::LineEnd::LineFeed) {
                // A name is written up to a line feed and ends with a zero byte: this one's zero byte
                // was damaged, and it ran on into the next tag's line. It ends before the damaged byte.
                const std::string raw = rawBytes(m_file, at, m_file.position() - 1);
                if (const std::size_t next = entryTagEnding(raw); next != kNoEntryTag) {
                    const std::size_t end = raw.size() - kEntryTags[next].tag.size();
                    m_entry.name = keptName(std::string_view(raw).substr(0, end > 0 ? end - 1 : 0));
                    return value(next);
                }
            }
            m_entry.name = keptName(text);
            return true;
        }
        case 1: {
            std::int32_t v = 0;
            const bool ok = m_file.readI32(v);
            m_entry.type = v;
            return ok;
        }
        case 2: {
            std::int32_t v = 0;
            const bool ok = m_file.readI32(v);
            m_entry.index = v;
            return ok;
        }
        case 3:
            return m_file.readU16(m_entry.id.VendorId);
        case 4:
            return m_file.readU16(m_entry.id.ProductId);
        case 5:
            return m_file.readBytes(m_entry.id.SerialNumber, sizeof m_entry.id.SerialNumber);
        default:
            return m_file.readI32(m_entry.id.EepromIndex);
        }
    }

    io::ByteReader& m_file;
    DeviceSetEntry m_entry;
    std::size_t m_next = 0; // the tag expected next
    bool m_nameRead = false;
    bool m_nameCut = false;
    bool m_identityLost = false;
};

} // namespace

bool ReadDeviceSetSection(io::ByteReader& f, DeviceSetSection& out) {
    out = DeviceSetSection{};
    bool started = false;
    int depth = 0;
    // Each entry starts from nothing at its opening line: a field its bytes do not give is not
    // taken from the entry before (a type not read is decided by the entry's ids and section).
    std::optional<EntryReader> entry;
    // The entry before was closed by a damaged line that read as the next one's opening line.
    bool openedByDamage = false;
    auto close = [&] {
        out.entries.push_back(entry->finish());
        entry.reset();
    };
    auto open = [&] {
        entry.emplace(f);
        openedByDamage = false;
    };
    std::string line;
    for (;;) {
        const std::uint64_t lineAt = f.position();
        if (!readDocumentLine(f, line))
            break;
        const bool inEntry = depth == 2 && entry.has_value();
        if (inEntry && entry->fresh() && openedByDamage && (line == "{" || line == "}")) {
            // After an entry whose closing line read as an opening one: this is the next entry's
            // opening line, or the list's closing line.
            openedByDamage = false;
            if (line == "{")
                continue;
            entry.reset();
            out.complete = started;
            return out.complete;
        }
        if (line == "{") {
            if (inEntry && entry->allTagsMet()) {
                // The entry's closing line was damaged (into an opening line, or an empty one before
                // the next entry's): this opens the next entry.
                close();
                open();
                openedByDamage = true;
                continue;
            }
            if (++depth == 2)
                open();
            continue;
        }
        if (inEntry && entry->allTagsMet() && line != "}" && line.size() <= 3 && (line.size() == 1 || line[0] == '}')) {
            // After the entry's last tag: its closing line, damaged (its line end too, joining the next
            // entry's opening line or the list's closing line to it).
            close();
            if (line.size() > 1 && line.back() == '{') {
                open();
                continue;
            }
            --depth;
            if (line.size() > 1 && line.back() == '}') {
                out.complete = started;
                return out.complete;
            }
            continue;
        }
        if (line == "}") {
            if (depth == 1) {
                out.complete = started;
                return out.complete;
            }
            if (inEntry)
                close();
            --depth;
            continue;
        }
        if (depth == 1 && started && std::string_view(line).ends_with("#NAME")) {
            // An entry whose opening line was damaged (its line end too, joining it to its name's tag).
            depth = 2;
            open();
            if (!entry->line("#NAME", f.position() - 6))
                return false;
            continue;
        }
        if (depth == 1 && started && std::string_view(line).ends_with("#DEVICE")) {
            // The first device's section: the list's closing line was damaged. The sections begin
            // at this head.
            const std::uint64_t head = f.position() - 8;
            f.clearError();
            f.seek(rawBytes(f, head, head + 8) == "#DEVICE\n" ? head : lineAt);
            out.complete = true;
            return true;
        }
        bool ok = true;
        if (depth == 0 && line == "#HDEVICE") {
            std::int32_t count = 0; // not used: the entries say how many there are
            ok = f.readI32(count);
            started = ok;
        } else if (inEntry) {
            ok = entry->line(line, lineAt);
        }
        if (!ok)
            return false;
    }
    return false;
}

// ---- Re-creating the devices -------------------------------------------------------------------------

SharedMemControlHandle* CKivaroApp::readFileToAddDevice(const DeviceSetEntry& entry) {
    const DeviceModuleKind* found = m_kinds.find(entry.type);
    if (!found)
        return nullptr;
    // The kind is copied: a module's calls while its device is added must not move it.
    const DeviceModuleKind kind = *found;
    const std::string prefix = DeviceNames::makePrefix(kind.prefixWord, deviceCount());
    const std::string sketch = nominateDeviceSketch(kind.sketchWord);
    SharedMemControlHandle* handle = nullptr;
    if (entry.type == DEVICE_TYPE_FILE) {
        handle = addFileDevice(prefix, entry.name, sketch, nullptr);
    } else if (entry.type == DEVICE_TYPE_MSO) {
        // Listed whether or not the instrument is there: it is found again on a device change.
        USB_DEVICE_ALL_ID id = entry.id;
        id.SerialValid = 0;
        std::memset(id.ProductString, 0, sizeof id.ProductString);
        std::strncpy(id.ProductString, kMsoProductString, sizeof id.ProductString - 1);
        handle = addDevice(entry.type, prefix, entry.name, sketch, &id, true);
    } else if (kind.instrument) {
        // A connected instrument with the saved serial takes its identity and a name made from it.
        std::vector<USB_DEVICE_ALL_ID> candidates;
        runFinder(kind, entry.id.VendorId, entry.id.ProductId, entry.id.EepromIndex, candidates, knownIdentities());
        const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const USB_DEVICE_ALL_ID& c) {
            return Compare_USB_ALL_ID(&c, &entry.id, USB_ID_COMPARE_SERIAL) != 0;
        });
        if (same != candidates.end())
            handle = addDevice(entry.type, prefix, formatSerialName(kind.showNameFormat, same->SerialNumber), sketch,
                               &*same, true);
        else
            handle = addDevice(entry.type, prefix, entry.name, sketch, &entry.id, true);
    }
    m_ui->selectDeviceListFirstItem();
    return handle;
}

int ReadFileToAddDevice(const std::string& showName, int type, const USB_DEVICE_ALL_ID& id) {
    DeviceSetEntry entry;
    entry.name = showName;
    entry.type = type;
    entry.id = id;
    CKivaroApp::instance().readFileToAddDevice(entry);
    return 1;
}

DeviceSectionsReport CKivaroApp::readDevicesFromFile(io::ByteReader& f, const DeviceSetSection& section) {
    DeviceSectionsReport report;
    // Where each section begins: a damaged one must not take the next one's bytes.
    std::vector<std::uint64_t> starts = findDeviceSectionStarts(f, static_cast<int>(section.entries.size()));
    std::vector<DeviceSetEntry> entries = section.entries;
    std::vector<DeviceLoadOutcome> settled(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        settleEntry(m_kinds, f, starts[i], entries[i], settled[i]);
    std::vector<SharedMemControlHandle*> made;
    for (const DeviceSetEntry& entry : entries)
        made.push_back(readFileToAddDevice(entry));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        DeviceLoadOutcome outcome = settled[i];
        outcome.name = entries[i].name;
        outcome.nameLost = entries[i].nameLost;
        outcome.identityLost = entries[i].identityLost;
        outcome.type = entries[i].type;
        SharedMemControlHandle* h = made[i];
        // A device removed meanwhile (by its own module) is not touched.
        if (h && indexOf(h) < 0)
            h = nullptr;

        if (starts[i] == NoSectionStart && i > 0 && isDamagedDeviceSectionHeadAt(f)) {
            // Its head was not found among the file's (more than one of its bytes damaged), but it
            // is where the section before stopped.
            starts[i] = f.position();
        }
        if (starts[i] != NoSectionStart && f.position() != starts[i]) {
            // The section before ended elsewhere (it was damaged): this one begins where it was found.
            f.clearError();
            f.seek(starts[i]);
            report.truncated = false;
        }
        const std::uint64_t next = i + 1 < starts.size() ? starts[i + 1] : NoSectionStart;
        const std::uint64_t start = f.position();
        int result = 0;
        if (h && h->pDeviceApp && !report.truncated) {
            result = h->pDeviceApp->ReadThisDeviceFromFile(f, h);
            const CDeviceModuleApp::SectionProblems& problems = h->pDeviceApp->LastSectionProblems();
            outcome.rejectedValues = problems.rejectedValues;
            outcome.captureCut = problems.captureCut;
            outcome.skippedLabels = problems.skippedLabels;
            outcome.sharedSources = problems.sharedSources;
            outcome.disorderedRecords = problems.disorderedRecords;
            outcome.cutByDamage = problems.cutByDamage;
            outcome.cutAfter = problems.cutAfter;
            outcome.lostRecords = problems.lostRecords;
            outcome.losses = problems.losses;
        }
        const std::uint64_t stopped = f.position();
        const bool moved = stopped != start;
        // Read to somewhere else than where the next section begins (or, for the last one, stopped
        // before the file's end on its own): the section's bytes are not what its layout says.
        const bool atEnd = stopped >= f.size();
        const bool damaged = moved && (next != NoSectionStart ? stopped != next : result != 1 && !atEnd);

        DeviceSectionShape shape;
        if (result != 1 && !report.truncated) {
            // Where the section ends (and what it is), so the next device starts at its own.
            f.clearError();
            f.seek(start);
            shape = scanDeviceSection(f);
        }
        // The file ends before or inside the section only where it ends: before it when too few
        // bytes are left for its head, inside it when what began as the section reaches the file's
        // end. Bytes that are no section, where the file goes on, are damage.
        const bool endsBeforeHead = start + DeviceSectionHeadBytes > f.size();
        const bool fileEnded = report.truncated || endsBeforeHead || (shape.started && shape.end >= f.size());
        if (!h) {
            outcome.status = DeviceLoadOutcome::NotCreated;
        } else if (result == 1) {
            outcome.status = damaged ? DeviceLoadOutcome::Damaged : DeviceLoadOutcome::Loaded;
        } else if (report.truncated || (!shape.started && fileEnded)) {
            outcome.status = DeviceLoadOutcome::Missing;
        } else if (!shape.started) {
            outcome.status = moved ? DeviceLoadOutcome::Damaged : DeviceLoadOutcome::NothingRead;
        } else if (!deviceSectionFitsType(shape, h->DeviceTypeCode)) {
            outcome.status = DeviceLoadOutcome::OtherType;
        } else if (moved) {
            outcome.status = damaged || !atEnd ? DeviceLoadOutcome::Damaged : DeviceLoadOutcome::Partial;
        } else if (!shape.complete) {
            outcome.status = fileEnded ? DeviceLoadOutcome::Missing : DeviceLoadOutcome::NothingRead;
        } else {
            // Read by nobody: an empty section has nothing to load.
            outcome.status = shape.blocks == 0 ? DeviceLoadOutcome::Loaded : DeviceLoadOutcome::NothingRead;
        }
        if (outcome.status == DeviceLoadOutcome::Loaded && h && h->pDeviceApp &&
            h->pDeviceApp->KeepsDocumentSection() && sectionIsEmpty(f, start)) {
            // A module that writes a section never writes an empty one: the device's work is not in
            // this file, and the user hears which device starts without it.
            outcome.status = DeviceLoadOutcome::Empty;
        }
        if (h && !moved) {
            // The module read nothing: the device starts as a new one, with its default signals.
            const DeviceModuleKind* kind = kindOf(h);
            if (kind && kind->instrument) {
                {
                    MutexLocker lock(*h->hFreeMutex, m_freeWaitMs);
                    if (lock.locked())
                        h->pDeviceApp->InitialThisDeviceSignalAndWave(h);
                }
                h->pDeviceApp->ThisDeviceIsBeginWork();
            } else {
                StoreHandOver::makeFree(h);
            }
        }
        if (result != 1 && !shape.complete && next == NoSectionStart && !damaged && (shape.started || endsBeforeHead) &&
            std::max(stopped, shape.end) >= f.size())
            report.truncated = true;
        report.devices.push_back(outcome);
    }
    return report;
}

DeviceSectionsReport ReadDevicesFromFile(io::ByteReader& file, const DeviceSetSection& section) {
    return CKivaroApp::instance().readDevicesFromFile(file, section);
}

int ReadAllDeviceHeader(io::ByteReader& file) {
    DeviceSetSection section;
    ReadDeviceSetSection(file, section);
    CKivaroApp& app = CKivaroApp::instance();
    const std::vector<std::uint64_t> starts = findDeviceSectionStarts(file, static_cast<int>(section.entries.size()));
    for (std::size_t i = 0; i < section.entries.size(); ++i) {
        DeviceSetEntry entry = section.entries[i];
        DeviceLoadOutcome outcome;
        settleEntry(app.moduleKinds(), file, starts[i], entry, outcome);
        app.readFileToAddDevice(entry);
    }
    return 1;
}

DeviceSectionsReport ReadAllDeviceFromFile(io::ByteReader& file) {
    DeviceSetSection section;
    ReadDeviceSetSection(file, section);
    DeviceSectionsReport report = ReadDevicesFromFile(file, section);
    report.truncated = report.truncated || !section.complete;
    return report;
}
