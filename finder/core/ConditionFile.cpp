#include "ConditionFile.h"

#include "ConditionText.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace corvanta::finder {

namespace {

constexpr const char* Header = "#FINDERV1";

// Tag lines are short; a longer line can be no tag and is only read to its end.
constexpr std::size_t LongestTag = 64;

// Reads tag lines: bytes up to a line feed, NUL bytes dropped, "//" dropping the rest of its line
// and what was gathered, empty lines skipped. False when the file ends first.
bool readTagLine(io::ByteReader& file, std::string& line) {
    line.clear();
    bool tooLong = false;
    std::uint8_t byte = 0;
    while (file.readU8(byte)) {
        if (byte == 0)
            continue;
        if (byte == '\n') {
            if (line.empty() && !tooLong)
                continue;
            if (tooLong)
                line = "\x01"; // matches nothing
            return true;
        }
        if (byte == '/' && !line.empty() && line.back() == '/') {
            while (file.readU8(byte) && byte != '\n') {
            }
            if (byte != '\n')
                return false;
            line.clear();
            tooLong = false;
            continue;
        }
        if (line.size() < LongestTag)
            line.push_back(static_cast<char>(byte));
        else
            tooLong = true;
    }
    return false;
}

enum class Block { Closed, Truncated };

// Keeps a reader's brace depth: true when the line was a brace; `closed` when it closed the
// reader's first level (the depth fell from 1 to 0). A stray "}" at depth 0 is ignored.
bool braceLine(const std::string& line, int& depth, bool& closed) {
    closed = false;
    if (line == "{") {
        ++depth;
        return true;
    }
    if (line == "}") {
        closed = depth > 0 && --depth == 0;
        return true;
    }
    return false;
}

// The device list: "#DEVICENAME" strings at the list's first level, up to its closing brace.
Block readDeviceList(io::ByteReader& file, std::vector<std::string>& names) {
    names.clear();
    int depth = 0;
    bool closed = false;
    std::string line;
    while (readTagLine(file, line)) {
        if (braceLine(line, depth, closed)) {
            if (closed)
                return Block::Closed;
        } else if (depth == 1 && line == "#DEVICENAME") {
            std::string name;
            if (!file.readLine(name))
                return Block::Truncated;
            names.push_back(std::move(name));
        }
    }
    return Block::Truncated;
}

// The saved device list against the devices now: per saved position, the device it is now (-1 when
// absent), which device of its name it is (0 the first), and whether devices of its name cannot be
// told apart (the file names it a different number of times than devices bear it now).
struct SavedDevices {
    std::vector<std::string> names;
    std::vector<int> current;
    std::vector<int> ordinal;
    std::vector<bool> ambiguous;

    void place(const std::vector<std::string>& saved) {
        names = saved;
        std::unordered_map<std::string, std::vector<int>> now; // by name in lower case, in list order
        const int devices = GetTotalDeviceSize();
        for (int i = 0; i < devices; ++i)
            now[ascii::toLower(GetDeviceShowStr(i))].push_back(i);
        std::unordered_map<std::string, int> inFile;
        for (const std::string& name : saved)
            ++inFile[ascii::toLower(name)];
        const std::size_t n = saved.size();
        current.assign(n, -1);
        ordinal.assign(n, 0);
        ambiguous.assign(n, false);
        std::unordered_map<std::string, int> seen;
        for (std::size_t p = 0; p < n; ++p) {
            const std::string key = ascii::toLower(saved[p]);
            ordinal[p] = seen[key]++;
            const auto bearing = now.find(key);
            if (bearing == now.end())
                continue;
            if (static_cast<std::size_t>(ordinal[p]) < bearing->second.size())
                current[p] = bearing->second[static_cast<std::size_t>(ordinal[p])];
            ambiguous[p] = bearing->second.size() != static_cast<std::size_t>(inFile[key]);
        }
    }
};

struct ItemFlags {
    bool unknownDevice = false;
    bool missingSignal = false;
    bool badType = false;
    int ambiguousPosition = -1; // the saved position of a device that cannot be told apart
};

// One item's fields at its first level, up to its closing brace. The device index and the type
// come before the signal name, as the writer puts them.
Block readItem(io::ByteReader& file, const SavedDevices& saved, SetOK& item, ItemFlags& flags) {
    int depth = 0;
    bool closed = false;
    std::string line;
    while (readTagLine(file, line)) {
        if (braceLine(line, depth, closed)) {
            if (closed)
                return Block::Closed;
            continue;
        }
        if (depth != 1)
            continue;
        if (line == "#DEVICESEL") {
            std::int32_t position = -1;
            item.nDeviceIndex = -1;
            item.strSavedDevice.clear();
            item.nSavedDeviceOrdinal = -1;
            flags.ambiguousPosition = -1;
            if (!file.readI32(position))
                return Block::Truncated;
            if (position < 0 || position >= static_cast<std::int32_t>(saved.names.size())) {
                flags.unknownDevice = position != -1;
            } else {
                flags.unknownDevice = false;
                const auto p = static_cast<std::size_t>(position);
                item.nDeviceIndex = saved.current[p];
                if (item.nDeviceIndex < 0) {
                    item.strSavedDevice = saved.names[p];
                    item.nSavedDeviceOrdinal = saved.ordinal[p];
                }
                if (saved.ambiguous[p])
                    flags.ambiguousPosition = position;
            }
        } else if (line == "#FINDTYPE") {
            std::int32_t type = -1;
            item.nFindType = -1;
            if (!file.readI32(type))
                return Block::Truncated;
            flags.badType = type < -1 || type >= ConditionTypeCount;
            item.nFindType = flags.badType ? -1 : type;
        } else if (line == "#ITEMTEXT") {
            if (!file.readLine(item.strItemText))
                return Block::Truncated;
        } else if (line == "#CHANNELNAME") {
            std::string name;
            item.pSignal = nullptr;
            item.strSavedSignal.clear();
            if (!file.readLine(name))
                return Block::Truncated;
            flags.missingSignal = false;
            if (item.nDeviceIndex != -1) {
                item.pSignal = ChannelNameToChannelStructPtr(item.nDeviceIndex, name);
                flags.missingSignal = !item.pSignal && item.nFindType != TypeTime && item.nFindType != TypeLoop;
            }
            if (!item.pSignal)
                item.strSavedSignal = std::move(name);
        } else if (line == "#VALUESTR") {
            if (!file.readLine(item.strValue)) {
                item.strValue = " ";
                return Block::Truncated;
            }
        }
    }
    return Block::Truncated;
}

bool writeItem(io::ByteWriter& file, const ConditionFileItem& entry, std::int32_t position) {
    const SetOK& item = entry.item;
    bool ok = file.writeText("#TLEVEL\n") && file.writeI32(entry.depth) && file.writeText("{\n");
    ok = ok && file.writeText("#DEVICESEL\n") && file.writeI32(position);
    ok = ok && file.writeText("#FINDTYPE\n") && file.writeI32(item.nFindType);
    ok = ok && file.writeText("#ITEMTEXT\n") && file.writeCString(item.strItemText);
    ok = ok && file.writeText("#CHANNELNAME\n") &&
         file.writeCString(item.pSignal ? item.pSignal->Name : item.strSavedSignal);
    ok = ok && file.writeText("#VALUESTR\n") && file.writeCString(item.strValue);
    return ok && file.writeText("}\n");
}

// The device list a set is written with: the devices present, then the names absent devices were
// kept by, each as often as the place of a kept device among the devices of its name needs.
class WrittenDevices {
public:
    explicit WrittenDevices(const std::vector<std::string>& present) : m_present(present.size()) {
        for (const std::string& name : present)
            add(name);
    }
    const std::vector<std::string>& names() const { return m_names; }

    // The position an item is written with: its device's place in the list, or for an absent
    // device the entry of the name it kept; -1 for none.
    std::int32_t position(const SetOK& item) {
        if (item.nDeviceIndex >= 0)
            return static_cast<std::size_t>(item.nDeviceIndex) < m_present ? item.nDeviceIndex : -1;
        if (item.nSavedDeviceOrdinal < 0)
            return -1;
        const auto ordinal = static_cast<std::size_t>(item.nSavedDeviceOrdinal);
        std::vector<std::size_t>& entries = m_positions[ascii::toLower(item.strSavedDevice)];
        while (entries.size() <= ordinal)
            add(item.strSavedDevice);
        return static_cast<std::int32_t>(entries[ordinal]);
    }

private:
    void add(const std::string& name) {
        m_positions[ascii::toLower(name)].push_back(m_names.size());
        m_names.push_back(name);
    }

    std::size_t m_present;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::vector<std::size_t>> m_positions;
};

} // namespace

ConditionFileRead readConditionFile(io::ByteReader& file, const ConditionMarks& marks) {
    ConditionFileRead read;
    ConditionFileReport& report = read.report;
    std::string line;
    if (!readTagLine(file, line) || line != Header) {
        report.notConditionFile = true;
        return read;
    }
    SavedDevices saved;
    int depth = 0;
    bool closed = false;
    int steps = 0;                                  // top-level items so far: the step number the grid shows
    int members = 0;                                // members of the current step's group so far
    std::unordered_set<std::string> ambiguousNamed; // in lower case
    while (readTagLine(file, line)) {
        if (braceLine(line, depth, closed)) {
            if (closed)
                return read;
            continue;
        }
        if (depth != 1)
            continue;
        if (line == "#DEVICELIST") {
            std::int32_t count = 0;
            if (!file.readI32(count) || readDeviceList(file, read.deviceNames) == Block::Truncated) {
                report.truncated = true;
                return read;
            }
            report.deviceCount = count;
            report.deviceNames = static_cast<int>(read.deviceNames.size());
            report.deviceCountMismatch = count != report.deviceNames;
            saved.place(read.deviceNames);
        } else if (line == "#TLEVEL") {
            std::int32_t itemDepth = 0;
            if (!file.readI32(itemDepth)) {
                report.truncated = true;
                return read;
            }
            ConditionFileItem entry;
            ItemFlags flags;
            if (readItem(file, saved, entry.item, flags) == Block::Truncated) {
                report.truncated = true;
                return read;
            }
            // One level of groups; a member needs an item before it to be its group. An item at
            // any other depth stands at the top level.
            const std::int32_t kept = itemDepth == 1 && !read.items.empty() ? 1 : 0;
            if (kept != itemDepth)
                ++report.badDepths;
            if (kept == 0) {
                ++steps;
                members = 0;
            } else {
                ++members;
            }
            if (!valueTextReadable(entry.item.nFindType, entry.item.strValue))
                report.unreadableValues.push_back({steps, kept == 0 ? 0 : members, entry.item.strValue});
            entry.depth = kept;
            if (flags.unknownDevice) {
                entry.mark = marks.unknownDevice;
                ++report.unknownDevicePositions;
            }
            if (flags.missingSignal) {
                entry.mark = marks.missingSignal;
                ++report.missingSignals;
            }
            if (flags.ambiguousPosition >= 0) {
                const std::string& name = saved.names[static_cast<std::size_t>(flags.ambiguousPosition)];
                if (ambiguousNamed.insert(ascii::toLower(name)).second)
                    report.ambiguousDevices.push_back(name);
            }
            if (flags.badType)
                ++report.badTypes;
            read.items.push_back(std::move(entry));
            ++report.itemsRead;
        }
    }
    report.truncated = true;
    return read;
}

bool writeConditionFile(io::ByteWriter& file, const std::vector<std::string>& deviceNames,
                        const std::vector<ConditionFileItem>& items) {
    WrittenDevices devices(deviceNames);
    std::vector<std::int32_t> positions;
    positions.reserve(items.size());
    for (const ConditionFileItem& item : items)
        positions.push_back(devices.position(item.item));
    bool ok = file.writeText(std::string(Header) + "\n{\n#DEVICELIST\n") &&
              file.writeI32(static_cast<std::int32_t>(devices.names().size())) && file.writeText("{\n");
    for (const std::string& name : devices.names())
        ok = ok && file.writeText("#DEVICENAME\n") && file.writeCString(name);
    ok = ok && file.writeText("}\n");
    for (std::size_t i = 0; i < items.size(); ++i)
        ok = ok && writeItem(file, items[i], positions[i]);
    return ok && file.writeText("}\n");
}

bool writeConditionFile(io::ByteWriter& file, const std::vector<ConditionFileItem>& items) {
    std::vector<std::string> names;
    const int count = GetTotalDeviceSize();
    for (int i = 0; i < count; ++i)
        names.push_back(GetDeviceShowStr(i));
    return writeConditionFile(file, names, items);
}

std::unique_ptr<ConditionList> buildConditionList(const std::vector<ConditionFileItem>& items) {
    auto list = std::make_unique<ConditionList>();
    int groupIndex = -1;
    int previousDepth = 0;
    for (const ConditionFileItem& entry : items) {
        auto record = std::make_unique<FinderSetValue>();
        if (entry.depth > previousDepth && list->size() > 0) {
            groupIndex = list->size() - 1;
            list->at(groupIndex)->nGroupRole = RoleGroup;
        } else if (entry.depth < previousDepth) {
            const FinderSetValue* group = list->at(groupIndex);
            groupIndex = group ? group->nGroupIndex : -1;
        }
        if (entry.depth > 0)
            record->nGroupRole = RoleMember;
        record->nGroupIndex = groupIndex;
        previousDepth = entry.depth;
        SetOKDataToFinderSetValue(entry.item, *record);
        list->add(std::move(record));
    }
    return list;
}

} // namespace corvanta::finder
