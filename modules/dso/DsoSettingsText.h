#pragma once
#include "DsoDefaultSet.h"

#include "kit/SelectedLabelItems.h"
#include "kit/SettingsItem.h"
#include "kit/SettingsStrings.h"

#include <string>
#include <vector>

struct SharedMemControlHandle;

// The oscilloscope's side of the settings texts, on plain data: the default-set text of its
// defaults block, the selected-signal text of its two channel labels, the volts-per-division and
// memory "#UPDATE" answers, and one default-set item handled in its three modes. The device object
// (CDSO5300App) hands its block, labels and strings in and applies what comes out.
namespace dsosettings {

// The module's string ids (DSO5300 bundle) of its items and its own choice words.
enum : unsigned int {
    BackColor = 1114,
    SelectColor = 1115,
    OffsetMovesTrigger = 1124,
    ShowOffsetBar = 1125,
    ShowTriggerBar = 1126,
    ShowBar1 = 1127,
    ShowBar2 = 1128,
    TimeMode = 1133,
    MemoryDepth = 1134,
    TriggerPercent = 1135,
    TriggerSource = 1136,
    AnalogTrigger = 1137,
    TriggerCount = 1138,
    RunType = 1140,
    PersistMode = 1142,
    Interpolation = 1143,
    DrawLineMode = 1144,
    TriggerOut = 1145,
    TriggerOutSignal = 1146,
    KeyFunction = 1147,
    TimePerDiv = 1150,
    SampleRate = 1151,
    ExtTrigger = 1211,
    BandwidthLimit = 1225,
    SketchName = 1229,
    ExitApplyToDefault = 1230,
    // Bandwidth limits 0 none, 1 CH1, 2 CH2, 3 both.
    LimitNone = 1239,
    LimitCH1 = 1240,
    LimitCH2 = 1241,
    LimitBoth = 1242,
};

// The items of one channel (0 CH1, 1 CH2).
struct ChannelIds {
    unsigned int pen, height, image, name, input, probe, voltsPerDiv;
    unsigned int cursor[4]; // DC offset, trigger, bar 1, bar 2
};
const ChannelIds& channelIds(int channel);

// Appends the default-set text: "#DEFAULT", 10, "{", the 48 items of the block, "}".
void writeDefaultSet(const DSODefaultSet_Struct& d, const corvanta::SettingsStrings& s, std::string& out);

// Appends the selected-signal text of the device's selected labels in list order, in pane 0 or 1
// (-1 counts as 0). Channel labels also carry CH1's four cursor show flags and the offset link.
void writeSelectedSignals(const SharedMemControlHandle* handle, int pane, const int cursorShown[4],
                          int offsetMovesTrigger, const corvanta::SettingsStrings& s, std::string& out);

// The "#UPDATE" answers: the volts-per-division item of a channel (1 CH1, any other CH2) for a
// probe and index, and the memory-depth item at "2K", enabled or greyed.
void writeVoltsPerDivUpdate(int channel, int probe, int index, const corvanta::SettingsStrings& s, std::string& out);
void writeMemoryUpdate(int enabled, const corvanta::SettingsStrings& s, std::string& out);

// One default-set item (SetDefaultSetItemDataFromStringArray; modes: kit/DefaultItemCall.h):
// 0 handled; -1 for an empty item or an unknown name; row + 1 for a refused value.
int applyDefaultItem(int mode, const corvanta::SettingsItem& item, DSODefaultSet_Struct& d, int* changed,
                     std::string* out, const std::vector<std::string>* context, const corvanta::SettingsStrings& s);

// The selected-signal items; the channel labels' own ones are Device items with codes 0..3 (the
// show flags of CH1's cursors 0..3) and 4 (the offset link).
const std::vector<corvanta::LabelItemName>& selectedItems();

// The sample-rate value texts (0 "1Hz 1S" .. 25 "200 MHz 5nS") and the 26 list entries.
std::string sampleRateText(int index);
const std::vector<std::string>& sampleRateChoices();

} // namespace dsosettings
