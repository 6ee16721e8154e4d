#pragma once
#include <cstdint>
#include <string>

struct SignalLabel;

namespace corvanta::finder {

// Condition types (FinderSetValue::nFindType, SetOK::nFindType). Their list texts in the condition
// editor are the ones conditionTypeText gives; they are also what a user reads in a condition file.
enum ConditionType : int {
    TypeNone = -1,
    TypeRise = 0,       // a change of the signal to '1'
    TypeFall = 1,       // a change of the signal to '0'
    TypeEitherEdge = 2, // any change of the signal (of any member bit for a bus)
    TypeHigh = 3,       // a stretch during which the signal is '1'
    TypeLow = 4,        // a stretch during which the signal is '0'
    TypeBusValue = 5,   // a stretch during which a bus's value satisfies a comparison
    TypeTime = 6,       // the time between the steps before and after it
    TypeLoop = 7,       // run earlier steps again
    TypeGroup = 8,      // its members must hold at the same time
};
constexpr int ConditionTypeCount = 9;
// The types the condition editor offers (the group is made by the finder dialog).
constexpr int EditorTypeCount = 8;

// Comparison operators of bus-value and time conditions.
enum ConditionOperator : int {
    OpNone = -1,
    OpGreater = 0,      // > value 1
    OpLess = 1,         // < value 1
    OpEqual = 2,        // = value 1
    OpGreaterEqual = 3, // >= value 1
    OpLessEqual = 4,    // <= value 1
    OpNotEqual = 5,     // != value 1
    OpBetween = 6,      // value 1 <= x <= value 2
    OpOutside = 7,      // x < value 1 or x > value 2
    OpEither = 8,       // x = value 1 or x = value 2
};
constexpr int OperatorCount = 9;

// How a record stands in a group.
enum GroupRole : int {
    RolePlain = 0,  // a record at the top level without members
    RoleGroup = 1,  // a record that has members (normally a group record)
    RoleMember = 2, // a member of the group record nGroupIndex
};

} // namespace corvanta::finder

// One condition of a loaded sequence. The comparison fields come from a condition file; the
// search writes the working and result fields (window, match start and end, loop passes, found).
// Times are signed 64-bit counts in store time units (nanoseconds).
struct FinderSetValue {
    int nFindType = -1;             // a ConditionType
    int nDeviceIndex = -1;          // the device whose store is searched (its place in the device list)
    SignalLabel* pSignal = nullptr; // the signal or bus watched; null for time, loop and group records
    std::int64_t llTimeValue1 = -1; // time condition: first time in whole nanoseconds
    std::int64_t llTimeValue2 = -1; // time condition: second time in whole nanoseconds
    std::string strValue1;          // bus-value condition: first value as a bit text ('0','1','x','z')
    std::string strValue2;          // bus-value condition: second value as a bit text
    int nOperator = -1;             // a ConditionOperator of a bus-value or time condition
    int nLoopCount = -1;            // loop: how many more times the looped steps are run
    int nLoopStep = -1;             // loop: the step (1-based, counted over top-level steps) it goes back to
    int nGroupIndex = -1;           // list index of the group this record is a member of; -1 at the top level
    int nGroupRole = 0;             // a GroupRole
    int nSearchArg = 1;             // the search's first argument on the first record, 1 elsewhere (unused)
    std::int64_t llWindowStart = 0; // search input: the condition must occur strictly after this time;
                                    // after a match, the match's start
    std::int64_t llMatchEnd = 0;    // when the matched level or value stopped holding (an edge: its time)
    std::int64_t llMatchStart = 0;  // when the match began (an edge: its time)
    int nLoopPass = 0;              // loop: passes made so far
    int bFound = 0;                 // 1 when the last search of this record matched
};

// One item of a condition set as the finder dialog keeps it in its grid and a condition file stores
// it: the watched device and signal, the type and the value text.
struct SetOK {
    int nDeviceIndex = -1;
    std::string strItemText = " "; // the text shown in the grid (signal name, or the group/time/loop text)
    SignalLabel* pSignal = nullptr;
    int nFindType = -1;
    std::string strValue = " "; // the value text (ConditionText.h)
    // A condition read from a file whose device or signal is absent today keeps the names it was
    // saved with, so that saving the set writes it back unchanged and it applies again once the
    // device is back. Devices of one name are told apart by their order in the file's list.
    std::string strSavedDevice;   // the device's display name, while nSavedDeviceOrdinal >= 0
    int nSavedDeviceOrdinal = -1; // which device of that name (0: the first); -1: none kept
    std::string strSavedSignal;   // the signal's name while pSignal is null; empty: none kept
};
