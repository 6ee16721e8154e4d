#pragma once
#include "ConditionList.h"
#include "FinderSetValue.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// Condition files (".yfd"): a condition set as tag lines with 32-bit little-endian integers and
// NUL-ended strings between them. Devices are kept by display name and signals by name, so a file
// still applies after the devices were re-created in another order. Devices that bear one name are
// told apart by their order: the n-th device of a name in the file's list is the n-th device of that
// name in the device list now.
//
//   "#FINDERV1\n" "{\n"
//   "#DEVICELIST\n" <int32 device count> "{\n"
//       per device: "#DEVICENAME\n" <display name> NUL
//   "}\n"
//   per condition, an item and then its members:
//       "#TLEVEL\n" <int32 depth: 0 top level, 1 group member> "{\n"
//       "#DEVICESEL\n" <int32 device index, -1 none>   "#FINDTYPE\n" <int32 type>
//       "#ITEMTEXT\n" <text> NUL   "#CHANNELNAME\n" <signal name> NUL   "#VALUESTR\n" <value text> NUL
//       "}\n"
//   "}\n"
//
// Tag lines are read byte by byte up to a line feed; NUL bytes are dropped; "//" starts a comment
// that drops its line; unknown tags and lines outside the level they belong to are ignored.
namespace corvanta::finder {

// One item of a condition set in file order, with its depth in the condition tree.
struct ConditionFileItem {
    int depth = 0;
    SetOK item;
    // Shown after the item's text when its device position is unknown or its signal missing;
    // never part of the text that is saved.
    std::string mark;
};

// What a read found wrong. Items are kept whenever they can be: an unknown device position or a
// missing signal only marks the item.
struct ConditionFileReport {
    bool notConditionFile = false; // the first line is not "#FINDERV1": nothing was read
    bool truncated = false;        // the file ends before its closing brace
    int itemsRead = 0;             // complete items taken
    bool deviceCountMismatch = false;
    int deviceCount = 0;            // the count the file states
    int deviceNames = 0;            // the names it holds
    int unknownDevicePositions = 0; // items whose device index lies outside the saved list
    int missingSignals = 0;         // items whose signal the device does not have
    int badTypes = 0;               // condition types outside 0..8, read as none
    int badDepths = 0;              // depths outside 0..1 (or a member without a group), put at the top level
    // Value texts that cannot be read (the condition cannot match), named as the grid shows their
    // row: its step number and, for a group member, its place in the group (from 1; 0 for a step).
    struct UnreadableValue {
        int step = 0;
        int member = 0;
        std::string text;
    };
    std::vector<UnreadableValue> unreadableValues;
    // Device names a condition uses that the file names a different number of times than there
    // are devices of that name now: which of them a condition meant cannot be told. Once each, in
    // the order first met.
    std::vector<std::string> ambiguousDevices;
    bool anything() const {
        return notConditionFile || truncated || deviceCountMismatch || unknownDevicePositions || missingSignals ||
               badTypes || badDepths || !unreadableValues.empty() || !ambiguousDevices.empty();
    }
};

struct ConditionFileRead {
    std::vector<ConditionFileItem> items;
    std::vector<std::string> deviceNames; // the device list saved in the file
    ConditionFileReport report;
};

// The marks shown after an item that names a device position the file does not list, or a signal
// its device does not have.
struct ConditionMarks {
    std::string unknownDevice;
    std::string missingSignal;
};

// Reads a condition file from the reader's position. Devices are looked up by display name in the
// device manager's list (the n-th of a name in the file as the n-th of that name now), signals by
// name in their device (both ignoring case). An item whose device or signal is absent keeps the
// saved names (SetOK::strSavedDevice, strSavedSignal). An item cut off by the end of the file is not
// taken.
ConditionFileRead readConditionFile(io::ByteReader& file, const ConditionMarks& marks);

// Writes a condition set: the device manager's current device list and the items in tree order
// (an item, then its members). An item whose device is absent is written with the device name it
// kept, added to the list after the current devices (as often as its place among devices of that
// name needs), and with the signal name it kept. Item texts are written as they stand, without a
// mark. False when the writer failed.
bool writeConditionFile(io::ByteWriter& file, const std::vector<ConditionFileItem>& items);
// The same with an explicit device list (display names in list order; an item's device index is
// its position there).
bool writeConditionFile(io::ByteWriter& file, const std::vector<std::string>& deviceNames,
                        const std::vector<ConditionFileItem>& items);

// The condition list a search runs: one record per item, a member after its group (the item
// before the first member becomes the group: role 1; members get role 2 and its index), the value
// texts parsed into the comparison fields.
std::unique_ptr<ConditionList> buildConditionList(const std::vector<ConditionFileItem>& items);

} // namespace corvanta::finder
