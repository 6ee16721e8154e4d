#pragma once
#include "LogicDefaults.h"
#include "SettingsItem.h"
#include "SettingsStrings.h"

#include <string>
#include <vector>

struct SharedMemControlHandle;

// The settings texts of the logic-analyzer family, on plain data: the default-set text of its model
// defaults and its item handler (the logic analyzer, the generator without the sampling item), and
// the selected-signal text of a device's labels (also the file device's). The item names are the
// device's strings, by the ids below.
namespace corvanta::logicsettings {

enum : unsigned int {
    HighLine = 1107,
    LowLine = 1108,
    BusLine = 1109,
    NormalLine = 1110,
    HiZLine = 1111,
    UnknownLine = 1112,
    TextColor = 1113,
    BackColor = 1114,
    SelectColor = 1115,
    BusFillColor = 1116,
    BusFill = 1117,
    RowHeight = 1118,
    ShowValueMode = 1119,
    ShowValueAndWidth = 1120,
    BusImage = 1121,
    ChannelImage = 1122,
    ChannelName = 1123,
    MemoryDepth = 1134,
    TriggerPercent = 1135,
    TriggerSource = 1136,
    TriggerCount = 1138,
    RunType = 1140,
    TriggerOut = 1145,
    TriggerOutSignal = 1146,
    KeyFunction = 1147,
    ClockEdge = 1148,
    ClockPeriod = 1149,
    SampleRate = 1151,
    Threshold = 1153,
    UserThreshold = 1155,
    ExtTrigger = 1211,
};

// Appends the default-set text: "#DEFAULT", 10, "{", the items of the defaults in their order (31,
// the sampling index (item 29) only when sampleRateIndex is given), "}".
void writeDefaultSet(const LogicDefaults& d, const int* sampleRateIndex, const SettingsStrings& s, std::string& out);

// One default-set item (kit/DefaultItemCall.h's modes) on the defaults (and the sampling index when
// the model has one): 0 handled (a value that is no choice leaves its field alone); -1 for an empty
// item or a name that is none of the items; row + 1 for a refused value after its range message (a
// pen width or row height outside its range, a percentage outside 0..100, a trigger count outside
// 1..65535, a trigger state or clock edge that is no picture of its list, a period that is no time
// from 5 ns to 1 s, a user voltage outside 1.2..5.0).
int applyDefaultItem(int mode, const SettingsItem& item, LogicDefaults& d, int* sampleRateIndex, int* changed,
                     std::string* out, const std::vector<std::string>* context, const SettingsStrings& s);

// Appends the selected-signal text of the device's selected labels in list order ("#DEFAULT", 10,
// "{", fifteen items a label, "}"), with the row heights of pane 0 or 1 (-1 counts as 0).
void writeSelectedSignals(const SharedMemControlHandle* handle, int pane, const SettingsStrings& s, std::string& out);

} // namespace corvanta::logicsettings
