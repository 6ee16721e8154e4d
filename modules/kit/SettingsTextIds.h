#pragma once

// String ids that every module's language strings hold with the same meaning: the choice words of
// the settings texts, the two range messages, and the names of the signal-label items that the
// selected-signal texts of all modules share.
namespace corvanta::settingsids {

enum : unsigned int {
    // Signal kinds (1 digital, 2 analog).
    Digital = 1093,
    Analog = 1094,
    // Value display modes 0..3.
    Binary = 1095,
    Hexadecimal = 1096,
    Decimal = 1097,
    Ascii = 1098,
    // Trigger sources 0..2.
    TriggerSource0 = 1104,
    TriggerSource1 = 1105,
    TriggerSource2 = 1106,
    Yes = 1157,
    No = 1158,
    On = 1160,
    Off = 1161,
    Infinite = 1173,
    // Analog input modes 0 ground, 1 DC, 2 AC.
    InputGround = 1165,
    InputDC = 1166,
    InputAC = 1167,
    // Run types 0 automatic, 1 normal, 2 single.
    RunAuto = 1169,
    RunNormal = 1170,
    RunSingle = 1171,
    // Draw modes 0 lines, 1 dots.
    DrawLines = 1175,
    DrawDots = 1176,
    // Trigger output signals 0 the trigger, 1 a 1 kHz square wave.
    TriggerOutTrigger = 1178,
    TriggerOut1kHz = 1179,
    // Functions of the instrument's key 0 none, 1 run/stop, 2 force trigger.
    KeyNone = 1181,
    KeyRunStop = 1182,
    KeyForceTrigger = 1183,
    // Range messages: a time outside its limits, a number outside its limits.
    TimeRangeMessage = 1185,
    NumberRangeMessage = 1186,
    // A name holding "," or "//", which the settings texts cannot carry.
    NameCharactersMessage = 1187,

    // Items of the selected-signal texts.
    HighPen = 1107,
    LowPen = 1108,
    NormalPen = 1110,
    HiZPen = 1111,
    UnknownPen = 1112,
    TextColor = 1113,
    BackColor = 1114,
    SelectColor = 1115,
    BusFillColor = 1116,
    BusFill = 1117,
    ShowValueMode = 1119,
    OffsetMovesTrigger = 1124,
    ShowOffsetCursor = 1125,
    ShowTriggerCursor = 1126,
    ShowBar1 = 1127,
    ShowBar2 = 1128,
    ImageIndex = 1213,
    SignalKind = 1214,
    RowHeight = 1215,
    BusPen = 1216,
};

} // namespace corvanta::settingsids
