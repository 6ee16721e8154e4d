#pragma once
#include "FinderSetValue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the condition editor checks when the user presses OK, kept apart from its widgets: the
// entries as the dialog shows them go in, the messages to show and the item record to hand back
// come out.
namespace corvanta::finder {

// String ids of the finder's language bundle that the checks name.
enum EntryMessage : unsigned {
    MsgChooseType = 18,
    MsgNeedsPlainSignal = 19,
    MsgNeedsBus = 20,
    MsgRangeFirst = 21, // 21 .. 24: the range message
    MsgChooseOperator = 25,
    MsgTimeText = 26,
    MsgTwoTimeTexts = 27,
    MsgChooseLoopStep = 28,
    MsgLoopStepRange = 29,
    MsgLoopCount = 30,
    MsgSignalNotDevice = 31,
    MsgChooseSignal = 32,
    MsgTimeFinerThanNanosecond = 49,
};

struct ConditionEntry {
    int type = -1;              // the selected list entry (0..7), -1 none
    bool itemSelected = false;  // a tree item is selected
    bool itemHasRecord = false; // ... and it is a signal or bus (not a device's root)
    int deviceIndex = -1;       // the item's device
    SignalLabel* signal = nullptr;
    bool deviceListed = false; // the device index names a device that still exists
    int busWidth = 0;          // member bits of the item's bus
    int busOperator = -1;
    std::string busValue1, busValue2;
    int timeOperator = -1;
    std::string time1, time2;
    std::string loopStep;  // the loop-step combo's text
    std::string loopCount; // the loop-count edit's text
    int loopLimit = 0;     // the finder's step counter: steps below it may be looped to
};

struct EntryCheck {
    struct Message {
        unsigned id = 0;
        std::string addition; // appended to the string ("%d!" of the loop limit)
        bool range = false;   // the range message with the largest value below
        std::int64_t rangeMax = 0;
    };
    bool accepted = false; // the dialog closes with the record below
    bool reset = false;    // the record was reset (a device's root was chosen)
    std::vector<Message> messages;
    SetOK record; // device, signal, type and value text as they are to be stored
};

// Checks the entries in the order the editor shows its messages and, when they pass, composes the
// record: edge and level conditions need a plain signal, bus values a bus and values within its
// width, times time texts with a unit that a condition file reads back, in whole nanoseconds (the
// search compares whole nanoseconds: "1.5ns" and "999ps" are refused, "2000ps" is taken), loops a
// step below the limit and a count. A time or loop
// condition stores no device and no signal. `previous` is the record the dialog was opened with.
EntryCheck checkConditionEntry(const ConditionEntry& entry, const SetOK& previous);

// The value text the entries give for a type (bus value, time and loop; " " for the others).
std::string composeEntryValueText(const ConditionEntry& entry);

// 2^width - 1 (0 for width 0, the signed 64-bit maximum for 63 bits and more).
std::int64_t busMaximum(int width);

// The range message: string 21, string 22, the maximum as "%d\n", string 23, as "%X\n", string
// 24, its binary digits and "\n".
std::string composeRangeMessage(const std::function<std::string(unsigned)>& text, std::int64_t maximum);

// The bus range hint of a bus of that width: "<string 47><max>=0x<MAX>", empty for width 0.
std::string composeRangeHint(const std::string& hint, int width);

} // namespace corvanta::finder
