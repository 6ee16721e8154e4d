#pragma once
#include "MsoProbeDefault.h"

#include "kit/SelectedLabelItems.h"
#include "kit/SettingsItem.h"
#include "kit/SettingsStrings.h"

#include <string>
#include <vector>

struct SharedMemControlHandle;

// The mixed-signal module's side of the settings texts, on plain data: the default-set text of
// the model defaults, the selected-signal text of a device's labels, the two "#UPDATE" answers,
// and one default-set item handled in its three modes. The device object (CVemora_MApp) hands
// its record, labels and strings in and applies what comes out.
namespace msosettings {

// The module's string ids of its items (the choice words are the kit's, SettingsTextIds.h).
enum : unsigned int {
    PenHigh = 1107,
    PenLow = 1108,
    PenBus = 1109,
    PenNormal = 1110,
    PenHiZ = 1111,
    PenUnknown = 1112,
    TextColor = 1113,
    BackColor = 1114,
    SelectColor = 1115,
    BusFillColor = 1116,
    FillPath = 1117,
    LogicRowHeight = 1118,
    ShowValueMode = 1119,
    ShowValueAndTime = 1120,
    LogicBusImage = 1121,
    LogicChannelImage = 1122,
    LogicName = 1123,
    OffsetMovesTrigger = 1124,
    ShowOffsetBar = 1125,
    ShowTriggerBar = 1126,
    ShowBar1 = 1127,
    ShowBar2 = 1128,
    AnalogRowHeight = 1129,
    PenAnalog = 1130,
    AnalogImage = 1131,
    AnalogName = 1132,
    TimeMode = 1133,
    MemoryDepth = 1134,
    TriggerPercent = 1135,
    TriggerSource = 1136,
    AnalogTrigger = 1137,
    TriggerCount = 1138,
    InputMode = 1139,
    RunType = 1140,
    Probe = 1141,
    PersistMode = 1142,
    Interpolation = 1143,
    DrawLineMode = 1144,
    TriggerOut = 1145,
    TriggerOutSignal = 1146,
    KeyFunction = 1147,
    ClockEdge = 1148,
    ClockPeriod = 1149,
    TimePerDiv = 1150,
    SampleRate = 1151,
    VoltsPerDiv = 1152,
    ThresholdA = 1153,
    ThresholdB = 1154,
    UserThresholdA = 1155,
    UserThresholdB = 1156,
    ExtTrigger = 1211,
    ImageIndex = 1213,
    SignalKind = 1214,
    RowHeight = 1215,
    PenBusOrAnalog = 1216,
    SketchName = 1222,
    ExitApplyToDefault = 1223,
    OffsetCursor = 1224,
    TriggerCursor = 1225,
    Bar1Cursor = 1226,
    Bar2Cursor = 1227,
};

// Appends the default-set text: "#DEFAULT", 10, "{", the 57 items of the record, "}".
void writeDefaultSet(const MsoProbeDefault& d, const corvanta::SettingsStrings& s, std::string& out);

// Appends the selected-signal text of the device's selected labels (list order) in view 0 or 1
// (-1 counts as 0). The analog labels (class 1) also carry the four cursors' show flags and the
// offset link given.
void writeSelectedSignals(const SharedMemControlHandle* handle, int view, const int cursorShown[4],
                          int offsetMovesTrigger, const corvanta::SettingsStrings& s, std::string& out);

// The "#UPDATE" answers: the volts-per-division item of a probe at an index, and the memory-depth
// item at "2K" with its list enabled or greyed.
void writeVoltsPerDivUpdate(int probe, int index, const corvanta::SettingsStrings& s, std::string& out);
void writeMemoryUpdate(int enabled, const corvanta::SettingsStrings& s, std::string& out);

// One default-set item (SetDefaultSetItemDataFromStringArray; modes: kit/DefaultItemCall.h): in apply mode it changes
// the record when one of its cells was changed (and sets *changed); in Check and Context modes it changes nothing and
// leaves its answer in out (emptied first; the "#UPDATE" text of the probe and interpolation items, the value of the
// items a cursor check needs), checking a cursor against the context the items before it left. 0 when handled; -1 for
// an empty item or a name the module does not know; the item's row + 1 when its value is refused (the user was told the
// range).
int applyDefaultItem(int mode, const corvanta::SettingsItem& item, MsoProbeDefault& d, int* changed, std::string* out,
                     const std::vector<std::string>* context, const corvanta::SettingsStrings& s);

// The selected-signal items: the label items, and the analog labels' own ones as Device items with
// codes 0..3 (the show flag of cursor 0..3) and 4 (the offset link).
const std::vector<corvanta::LabelItemName>& selectedItems();

} // namespace msosettings
