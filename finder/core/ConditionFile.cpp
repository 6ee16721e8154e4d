#include "ConditionFile.h"

#include "ConditionText.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"

#include <algorithm>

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

struct ItemFlags {
    bool unknownDevice = false;
    bool missingSignal = false;
    bool badType = false;
};

// One item's fields at its first level, up to its closing brace. The device index and the type
// come before the signal name, as the writer puts them.
Block readItem(io::ByteReader& file, const std::vector<std::string>& savedDevices, SetOK& item, ItemFlags& flags) {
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
            if (!file.readI32(position))
                return Block::Truncated;
            if (position < 0 || position >= static_cast<std::int32_t>(savedDevices.size())) {
                flags.unknownDevice = position != -1;
            } else {
                flags.unknownDevice = false;
                item.nDeviceIndex = DeviceShowNameToSharedMemIndex(savedDevices[static_cast<std::size_t>(position)]);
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
            if (!file.readLine(name))
                return Block::Truncated;
            flags.missingSignal = false;
            if (item.nDeviceIndex != -1) {
                item.pSignal = ChannelNameToChannelStructPtr(item.nDeviceIndex, name);
                flags.missingSignal = !item.pSignal && item.nFindType != TypeTime && item.nFindType != TypeLoop;
            }
        } else if (line == "#VALUESTR") {
            if (!file.readLine(item.strValue)) {
                item.strValue = " ";
                return Block::Truncated;
            }
        }
    }
    return Block::Truncated;
}

bool writeItem(io::ByteWriter& file, const ConditionFileItem& entry) {
    const SetOK& item = entry.item;
    bool ok = file.writeText("#TLEVEL\n") && file.writeI32(entry.depth) && file.writeText("{\n");
    ok = ok && file.writeText("#DEVICESEL\n") && file.writeI32(item.nDeviceIndex);
    ok = ok && file.writeText("#FINDTYPE\n") && file.writeI32(item.nFindType);
    ok = ok && file.writeText("#ITEMTEXT\n") && file.writeCString(item.strItemText);
    ok = ok && file.writeText("#CHANNELNAME\n") && file.writeCString(item.pSignal ? item.pSignal->Name : "");
    ok = ok && file.writeText("#VALUESTR\n") && file.writeCString(item.strValue);
    return ok && file.writeText("}\n");
}

} // namespace

ConditionFileRead readConditionFile(io::ByteReader& file, const ConditionMarks& marks) {
    ConditionFileRead read;
    ConditionFileReport& report = read.report;
    std::string line;
    if (!readTagLine(file, line) || line != Header) {
        report.notConditionFile = true;
        return read;
    }
    int depth = 0;
    bool closed = false;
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
        } else if (line == "#TLEVEL") {
            std::int32_t itemDepth = 0;
            if (!file.readI32(itemDepth)) {
                report.truncated = true;
                return read;
            }
            ConditionFileItem entry;
            ItemFlags flags;
            if (readItem(file, read.deviceNames, entry.item, flags) == Block::Truncated) {
                report.truncated = true;
                return read;
            }
            // One level of groups; a member needs an item before it to be its group. An item at
            // any other depth stands at the top level.
            const std::int32_t kept = itemDepth == 1 && !read.items.empty() ? 1 : 0;
            if (kept != itemDepth)
                ++report.badDepths;
            if (!valueTextReadable(entry.item.nFindType, entry.item.strValue))
                report.unreadableValues.push_back({report.itemsRead + 1, entry.item.strValue});
            entry.depth = kept;
            if (flags.unknownDevice) {
                entry.item.strItemText += marks.unknownDevice;
                ++report.unknownDevicePositions;
            }
            if (flags.missingSignal) {
                entry.item.strItemText += marks.missingSignal;
                ++report.missingSignals;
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
    bool ok = file.writeText(std::string(Header) + "\n{\n#DEVICELIST\n") &&
              file.writeI32(static_cast<std::int32_t>(deviceNames.size())) && file.writeText("{\n");
    for (const std::string& name : deviceNames)
        ok = ok && file.writeText("#DEVICENAME\n") && file.writeCString(name);
    ok = ok && file.writeText("}\n");
    for (const ConditionFileItem& item : items)
        ok = ok && writeItem(file, item);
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
