#pragma once
#include "SettingsItem.h"
#include "SettingsStrings.h"
#include "SignalLabel.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CLogicItemWriter;

namespace corvanta {

class Profile;

// The model defaults of the logic family (the logic analyzer and the generator): how the labels of
// its bus and channels look, and the acquisition, trigger, external-input and threshold settings a
// new device starts from. Each model keeps them in a profile section of its own, spells the
// time-mode key its own way and keeps one model key where the analyzer keeps its sample rate
// (the generator: its FC0 gate). Each device object holds its own copy.
struct LogicDefaults {
    // Where a model keeps the record and how it spells its two model keys.
    struct Keys {
        const char* section = nullptr;
        const char* timeModeKey = nullptr; // "bTime_FrequenceModeSel" / "bTime_FrequencyModeSel"
        const char* rateKey = nullptr;     // "nLASampleRate" / "nFC0_Frequency_Scale"
        int rateDefault = 0;
        int rateCount = 1; // rate values 0 .. rateCount - 1
    };

    int bFillPath = 1;
    int TreeItemHeight = 27;
    int HeightWave_Pixel = 1; // trunc(1.2 x one desktop pixel in HIMETRIC units)
    int LowWave_Pixel = 1;
    int BusWave_Pixel = 1;
    int NormalWave_Pixel = 1;
    int HiZWave_Pixel = 1;
    int UnknowWave_Pixel = 1;
    COLORREF HeightWave_Line_Color = 255;
    COLORREF LowWave_Line_Color = 8421504;
    COLORREF BusWave_Line_Color = 16776960;
    COLORREF NormalWave_Line_Color = 38400;
    COLORREF HiZWave_Line_Color = 13107200;
    COLORREF UnknowWave_Line_Color = 200;
    COLORREF Wave_Text_Color = 16777215;
    COLORREF Wave_BK_Color = 0;
    COLORREF Wave_SEL_Color = 0;
    COLORREF BusFillPath_Color = 12615808;
    int nShowValueMode = 1; // 0 binary, 1 hexadecimal, 2 decimal, 3 ASCII
    int bShowValueAndTimeWidth = 1;
    int nLABusImageIndex = 4;
    int nLAChannelImageIndex = 1;
    std::string sLAName = "Logic Analyzer";
    int bTimeModeSel = 0;
    std::uint16_t usMemory_Size_Number = 0; // 0 (2K) .. 10 (2M)
    int nTriggerBar_Percent = 50;           // 0 .. 100
    int nSel_Trigger_Source = 0;            // 0 LA, 1 EXT
    std::uint8_t ucEXT_Trigger_Set = 3;     // trigger states 0 .. 5
    std::uint16_t usTrigger_Count = 1;      // 1 .. 65535
    int nDSORunType = 0;                    // 0 auto, 1 normal, 2 single
    int bEnable_TriggerOut = 0;
    int nTriggerOutSignalSEL = 0;         // 0 the trigger, 1 1 kHz
    int nExt_ButtonFunSEL = 1;            // 0 none, 1 run/stop, 2 force trigger
    std::uint8_t ucEXT_ClockEdge_Set = 4; // 3 rising, 4 falling
    std::string sEXT_ClockPeriod = "10ns";
    int nRate = 0; // the model's key in the analyzer's sample-rate place
    float fUserDefineVoltage_PODA = 5.0f;
    float fLATrigger_Voltage_Level_PODA = 5.0f;

    // The record with every default (the rate the model's).
    static LogicDefaults modelDefaults(const Keys& keys);
    // InitialDefaultSignalStruct's reading: every key, a missing one giving its default, the
    // voltages through a decimal text (no number reads 0); then each value the device cannot use
    // (sanitize) is replaced by its default. A null profile gives the defaults.
    static LogicDefaults read(const Profile* profile, const Keys& keys);
    // WriteDefaultSetToProfile: every key in the analyzer's order, the model's rate key in the
    // analyzer's sample-rate place, the voltages as "%f". False when a write failed or there is no
    // profile.
    bool write(Profile* profile, const Keys& keys) const;
    // Replaces each value outside its range by its default; true when none had to be.
    bool sanitize(const Keys& keys);

    // What the device's new labels take from the record.
    SignalLabelDefaults signalLabelDefaults() const;

    bool operator==(const LogicDefaults&) const = default;
};

// The ids of the default-set items of the logic family (the device's strings).
namespace logicitems {
enum : unsigned int {
    HighPen = 1107,
    LowPen = 1108,
    BusPen = 1109,
    NormalPen = 1110,
    HiZPen = 1111,
    UnknownPen = 1112,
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
    Name = 1123,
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
} // namespace logicitems

// The threshold presets of the logic family: 0 "TTL(5V)" 5.0 .. 8 "PCI(3.3V)" 3.3, 9 "User Define"
// (the user's voltage); the preset a voltage shows as (5.0 -> 0, 3.3 -> 1, 2.5 -> 4, 1.8 -> 5,
// 1.2 -> 6, any other 9), compared as single-precision values.
double LA_TriggerVoltage_CurSel_IntToVoltage(int preset, double userVoltage);
int LA_TriggerVoltageTo_CurSel_Int(float voltage);

// The family's default-set items of the record, in the analyzer's order: the six pens, four
// colours, fill, row height, value mode, value-and-width flag, the two images, the name, memory,
// trigger position, source, external trigger, count, run type, trigger output and its signal, the
// key's function, the clock edge and period, then rateItem (when given: the analyzer's sample
// rate), the threshold and the user's threshold.
void WriteLogicDefaultItems(const LogicDefaults& d, const CLogicItemWriter& writer, const SettingsStrings& s,
                            std::string& out, const std::function<void(std::string& out)>& rateItem = {});

// One default-set item applied to (or checked against) the record, by the analyzer's item table.
// rateItem handles the sample-rate item (null: the name is not the model's, -1). Results as
// DefaultItemHandler's.
int ApplyLogicDefaultItem(int mode, const SettingsItem& item, LogicDefaults& d, int* changed, std::string* out,
                          const std::vector<std::string>* context, const SettingsStrings& s,
                          const std::function<int(const SettingsItem& item, int mode)>& rateItem = {});

} // namespace corvanta
