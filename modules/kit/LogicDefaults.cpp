#include "LogicDefaults.h"

#include "DefaultItemCall.h"
#include "LogicItemWriter.h"
#include "ModuleHost.h"
#include "ProfileValues.h"
#include "SettingsTextIds.h"
#include "SettingsTextTables.h"
#include "profile/Profile.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <cmath>

namespace corvanta {

namespace PV = ProfileValues;
namespace ids = settingsids;
namespace li = logicitems;

namespace {

constexpr int kMaxWidth = 10000;
constexpr int kMaxRowHeight = 10000;
constexpr int kMaxImage = 1000;

int defaultHighPixel() {
    return static_cast<int>(std::trunc(1.2 * ModuleHost::desktopPixelHimetric()));
}

template <class T> bool keepIn(T& v, T fallback, long long low, long long high) {
    return PV::keep(v, fallback, [&](T x) { return x >= low && x <= high; });
}

} // namespace

LogicDefaults LogicDefaults::modelDefaults(const Keys& keys) {
    LogicDefaults d;
    d.HeightWave_Pixel = defaultHighPixel();
    d.nRate = keys.rateDefault;
    return d;
}

LogicDefaults LogicDefaults::read(const Profile* p, const Keys& k) {
    const LogicDefaults def = modelDefaults(k);
    LogicDefaults d = def;
    const std::string s = k.section;
    d.bFillPath = PV::readInt(p, s, "bFillPath", def.bFillPath);
    d.HeightWave_Line_Color = PV::readColor(p, s, "HeightWave_Line_Color", def.HeightWave_Line_Color);
    d.LowWave_Line_Color = PV::readColor(p, s, "LowWave_Line_Color", def.LowWave_Line_Color);
    d.BusWave_Line_Color = PV::readColor(p, s, "BusWave_Line_Color", def.BusWave_Line_Color);
    d.NormalWave_Line_Color = PV::readColor(p, s, "NormalWave_Line_Color", def.NormalWave_Line_Color);
    d.HiZWave_Line_Color = PV::readColor(p, s, "HiZWave_Line_Color", def.HiZWave_Line_Color);
    d.UnknowWave_Line_Color = PV::readColor(p, s, "UnknowWave_Line_Color", def.UnknowWave_Line_Color);
    d.BusFillPath_Color = PV::readColor(p, s, "BusFillPath_Color", def.BusFillPath_Color);
    d.Wave_Text_Color = PV::readColor(p, s, "Wave_Text_Color", def.Wave_Text_Color);
    d.Wave_BK_Color = PV::readColor(p, s, "Wave_BK_Color", def.Wave_BK_Color);
    d.Wave_SEL_Color = PV::readColor(p, s, "Wave_SEL_Color", def.Wave_SEL_Color);
    d.HeightWave_Pixel = PV::readInt(p, s, "HeightWave_Pixel", def.HeightWave_Pixel);
    d.LowWave_Pixel = PV::readInt(p, s, "LowWave_Pixel", def.LowWave_Pixel);
    d.BusWave_Pixel = PV::readInt(p, s, "BusWave_Pixel", def.BusWave_Pixel);
    d.NormalWave_Pixel = PV::readInt(p, s, "NormalWave_Pixel", def.NormalWave_Pixel);
    d.HiZWave_Pixel = PV::readInt(p, s, "HiZWave_Pixel", def.HiZWave_Pixel);
    d.UnknowWave_Pixel = PV::readInt(p, s, "UnknowWave_Pixel", def.UnknowWave_Pixel);
    d.TreeItemHeight = PV::readInt(p, s, "TreeItemHeight", def.TreeItemHeight);
    d.nShowValueMode = PV::readInt(p, s, "nShowValueMode", def.nShowValueMode);
    d.bShowValueAndTimeWidth = PV::readInt(p, s, "bShowValueAndTimeWidth", def.bShowValueAndTimeWidth);
    d.nLABusImageIndex = PV::readInt(p, s, "nLABusImageIndex", def.nLABusImageIndex);
    d.nLAChannelImageIndex = PV::readInt(p, s, "nLAChannelImageIndex", def.nLAChannelImageIndex);
    d.sLAName = PV::readText(p, s, "sLAName", def.sLAName);
    d.bTimeModeSel = PV::readInt(p, s, k.timeModeKey, def.bTimeModeSel);
    d.usMemory_Size_Number = PV::readUInt16(p, s, "usMemory_Size_Number", def.usMemory_Size_Number);
    d.nTriggerBar_Percent = PV::readInt(p, s, "nTriggerBar_Percent", def.nTriggerBar_Percent);
    d.nSel_Trigger_Source = PV::readInt(p, s, "nSel_Trigger_Source", def.nSel_Trigger_Source);
    d.ucEXT_Trigger_Set = PV::readUInt8(p, s, "ucEXT_Trigger_Set", def.ucEXT_Trigger_Set);
    d.usTrigger_Count = PV::readUInt16(p, s, "usTrigger_Count", def.usTrigger_Count);
    d.nDSORunType = PV::readInt(p, s, "nDSORunType", def.nDSORunType);
    d.bEnable_TriggerOut = PV::readInt(p, s, "bEnable_TriggerOut", def.bEnable_TriggerOut);
    d.nTriggerOutSignalSEL = PV::readInt(p, s, "nTriggerOutSignalSEL", def.nTriggerOutSignalSEL);
    d.nExt_ButtonFunSEL = PV::readInt(p, s, "nExt_ButtonFunSEL", def.nExt_ButtonFunSEL);
    d.ucEXT_ClockEdge_Set = PV::readUInt8(p, s, "ucEXT_ClockEdge_Set", def.ucEXT_ClockEdge_Set);
    d.sEXT_ClockPeriod = PV::readText(p, s, "sEXT_ClockPeriod", def.sEXT_ClockPeriod);
    d.nRate = PV::readInt(p, s, k.rateKey, def.nRate);
    d.fUserDefineVoltage_PODA =
        static_cast<float>(PV::readReal(p, s, "fUserDefineVoltage_PODA", def.fUserDefineVoltage_PODA));
    d.fLATrigger_Voltage_Level_PODA =
        static_cast<float>(PV::readReal(p, s, "fLATrigger_Voltage_Level_PODA", def.fLATrigger_Voltage_Level_PODA));
    d.sanitize(k);
    return d;
}

bool LogicDefaults::write(Profile* p, const Keys& k) const {
    if (!p)
        return false;
    ProfileBatch batch(p);
    const std::string s = k.section;
    bool ok = PV::writeInt(p, s, "bFillPath", bFillPath);
    const std::pair<const char*, COLORREF> colours[] = {
        {"HeightWave_Line_Color", HeightWave_Line_Color},
        {"LowWave_Line_Color", LowWave_Line_Color},
        {"BusWave_Line_Color", BusWave_Line_Color},
        {"NormalWave_Line_Color", NormalWave_Line_Color},
        {"HiZWave_Line_Color", HiZWave_Line_Color},
        {"UnknowWave_Line_Color", UnknowWave_Line_Color},
        {"BusFillPath_Color", BusFillPath_Color},
        {"Wave_Text_Color", Wave_Text_Color},
        {"Wave_BK_Color", Wave_BK_Color},
        {"Wave_SEL_Color", Wave_SEL_Color},
    };
    for (const auto& [key, value] : colours)
        ok = PV::writeInt(p, s, key, static_cast<int>(value)) && ok;
    const std::pair<const char*, int> ints[] = {
        {"HeightWave_Pixel", HeightWave_Pixel},
        {"LowWave_Pixel", LowWave_Pixel},
        {"BusWave_Pixel", BusWave_Pixel},
        {"NormalWave_Pixel", NormalWave_Pixel},
        {"HiZWave_Pixel", HiZWave_Pixel},
        {"UnknowWave_Pixel", UnknowWave_Pixel},
        {"TreeItemHeight", TreeItemHeight},
        {"nShowValueMode", nShowValueMode},
        {"bShowValueAndTimeWidth", bShowValueAndTimeWidth},
        {"nLABusImageIndex", nLABusImageIndex},
        {"nLAChannelImageIndex", nLAChannelImageIndex},
    };
    for (const auto& [key, value] : ints)
        ok = PV::writeInt(p, s, key, value) && ok;
    ok = PV::writeText(p, s, "sLAName", sLAName) && ok;
    const std::pair<const char*, int> acquisition[] = {
        {k.timeModeKey, bTimeModeSel},
        {"usMemory_Size_Number", usMemory_Size_Number},
        {"nTriggerBar_Percent", nTriggerBar_Percent},
        {"nSel_Trigger_Source", nSel_Trigger_Source},
        {"ucEXT_Trigger_Set", ucEXT_Trigger_Set},
        {"usTrigger_Count", usTrigger_Count},
        {"nDSORunType", nDSORunType},
        {"bEnable_TriggerOut", bEnable_TriggerOut},
        {"nTriggerOutSignalSEL", nTriggerOutSignalSEL},
        {"nExt_ButtonFunSEL", nExt_ButtonFunSEL},
        {"ucEXT_ClockEdge_Set", ucEXT_ClockEdge_Set},
    };
    for (const auto& [key, value] : acquisition)
        ok = PV::writeInt(p, s, key, value) && ok;
    ok = PV::writeText(p, s, "sEXT_ClockPeriod", sEXT_ClockPeriod) && ok;
    ok = PV::writeInt(p, s, k.rateKey, nRate) && ok;
    ok = PV::writeReal(p, s, "fUserDefineVoltage_PODA", fUserDefineVoltage_PODA) && ok;
    ok = PV::writeReal(p, s, "fLATrigger_Voltage_Level_PODA", fLATrigger_Voltage_Level_PODA) && ok;
    return ok;
}

bool LogicDefaults::sanitize(const Keys& k) {
    const LogicDefaults def = modelDefaults(k);
    bool ok = keepIn(bFillPath, def.bFillPath, 0, 1);
    for (auto [v, d] : {std::pair{&HeightWave_Pixel, def.HeightWave_Pixel},
                        {&LowWave_Pixel, def.LowWave_Pixel},
                        {&BusWave_Pixel, def.BusWave_Pixel},
                        {&NormalWave_Pixel, def.NormalWave_Pixel},
                        {&HiZWave_Pixel, def.HiZWave_Pixel},
                        {&UnknowWave_Pixel, def.UnknowWave_Pixel}})
        ok = keepIn(*v, d, 0, kMaxWidth) && ok;
    ok = keepIn(TreeItemHeight, def.TreeItemHeight, 1, kMaxRowHeight) && ok;
    ok = keepIn(nShowValueMode, def.nShowValueMode, 0, 3) && ok;
    ok = keepIn(bShowValueAndTimeWidth, def.bShowValueAndTimeWidth, 0, 1) && ok;
    ok = keepIn(nLABusImageIndex, def.nLABusImageIndex, 0, kMaxImage) && ok;
    ok = keepIn(nLAChannelImageIndex, def.nLAChannelImageIndex, 0, kMaxImage) && ok;
    ok = keepIn(bTimeModeSel, def.bTimeModeSel, 0, 1) && ok;
    ok = keepIn(usMemory_Size_Number, def.usMemory_Size_Number, 0, 10) && ok;
    ok = keepIn(nTriggerBar_Percent, def.nTriggerBar_Percent, 0, 100) && ok;
    ok = keepIn(nSel_Trigger_Source, def.nSel_Trigger_Source, 0, 1) && ok;
    ok = keepIn(ucEXT_Trigger_Set, def.ucEXT_Trigger_Set, 0, 5) && ok;
    ok = keepIn(usTrigger_Count, def.usTrigger_Count, 1, 65535) && ok;
    ok = keepIn(nDSORunType, def.nDSORunType, 0, 2) && ok;
    ok = keepIn(bEnable_TriggerOut, def.bEnable_TriggerOut, 0, 1) && ok;
    ok = keepIn(nTriggerOutSignalSEL, def.nTriggerOutSignalSEL, 0, 1) && ok;
    ok = keepIn(nExt_ButtonFunSEL, def.nExt_ButtonFunSEL, 0, 2) && ok;
    ok = keepIn(ucEXT_ClockEdge_Set, def.ucEXT_ClockEdge_Set, 3, 4) && ok;
    ok = keepIn(nRate, def.nRate, 0, k.rateCount - 1) && ok;
    std::int64_t ps = 0;
    ok = PV::keep(sEXT_ClockPeriod, def.sEXT_ClockPeriod,
                  [&](const std::string& t) { return IsTimeText(t) && TimeStringToPicoseconds(t, ps); }) &&
         ok;
    for (auto [v, d] : {std::pair{&fUserDefineVoltage_PODA, def.fUserDefineVoltage_PODA},
                        {&fLATrigger_Voltage_Level_PODA, def.fLATrigger_Voltage_Level_PODA}})
        ok = PV::keep(*v, d, [](float x) { return std::isfinite(x) && x >= 0.0f && x <= 6.0f; }) && ok;
    return ok;
}

SignalLabelDefaults LogicDefaults::signalLabelDefaults() const {
    SignalLabelDefaults d;
    d.TreeItemHeight = TreeItemHeight;
    d.BusWave_Pixel = BusWave_Pixel;
    d.BusWave_Line_Color = BusWave_Line_Color;
    d.nLABusImageIndex = nLABusImageIndex;
    d.nLAChannelImageIndex = nLAChannelImageIndex;
    d.bFillPath = bFillPath;
    d.nShowValueMode = nShowValueMode;
    d.HeightWave_Pixel = HeightWave_Pixel;
    d.LowWave_Pixel = LowWave_Pixel;
    d.NormalWave_Pixel = NormalWave_Pixel;
    d.HiZWave_Pixel = HiZWave_Pixel;
    d.UnknowWave_Pixel = UnknowWave_Pixel;
    d.HeightWave_Line_Color = HeightWave_Line_Color;
    d.LowWave_Line_Color = LowWave_Line_Color;
    d.NormalWave_Line_Color = NormalWave_Line_Color;
    d.HiZWave_Line_Color = HiZWave_Line_Color;
    d.UnknowWave_Line_Color = UnknowWave_Line_Color;
    d.Wave_Text_Color = Wave_Text_Color;
    d.Wave_BK_Color = Wave_BK_Color;
    d.Wave_SEL_Color = Wave_SEL_Color;
    d.BusFillPath_Color = BusFillPath_Color;
    return d;
}

double LA_TriggerVoltage_CurSel_IntToVoltage(int preset, double userVoltage) {
    static constexpr double kVolts[9] = {5.0, 3.3, 5.0, 3.3, 2.5, 1.8, 1.2, 5.0, 3.3};
    return preset >= 0 && preset < 9 ? kVolts[preset] : userVoltage;
}

int LA_TriggerVoltageTo_CurSel_Int(float voltage) {
    if (voltage == 5.0f)
        return 0;
    if (voltage == 3.3f)
        return 1;
    if (voltage == 2.5f)
        return 4;
    if (voltage == 1.8f)
        return 5;
    if (voltage == 1.2f)
        return 6;
    return 9;
}

void WriteLogicDefaultItems(const LogicDefaults& d, const CLogicItemWriter& w, const SettingsStrings& s,
                            std::string& out, const std::function<void(std::string& out)>& rateItem) {
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::HighPen), d.HeightWave_Pixel, d.HeightWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::LowPen), d.LowWave_Pixel, d.LowWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::BusPen), d.BusWave_Pixel, d.BusWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::NormalPen), d.NormalWave_Pixel, d.NormalWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::HiZPen), d.HiZWave_Pixel, d.HiZWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(li::UnknownPen), d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    w.Wrtie_ColorToDefaultString(out, s(li::TextColor), d.Wave_Text_Color);
    w.Wrtie_ColorToDefaultString(out, s(li::BackColor), d.Wave_BK_Color);
    w.Wrtie_ColorToDefaultString(out, s(li::SelectColor), d.Wave_SEL_Color);
    w.Wrtie_ColorToDefaultString(out, s(li::BusFillColor), d.BusFillPath_Color);
    w.Wrtie_YES_NO_ToDefaultString(out, s(li::BusFill), d.bFillPath);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(li::RowHeight), d.TreeItemHeight);
    w.Wrtie_ShowTextMode_ToDefaultString(out, s(li::ShowValueMode), d.nShowValueMode);
    w.Wrtie_YES_NO_ToDefaultString(out, s(li::ShowValueAndWidth), d.bShowValueAndTimeWidth);
    w.Write_Image_ToDefaultString(out, s(li::BusImage), d.nLABusImageIndex);
    w.Write_Image_ToDefaultString(out, s(li::ChannelImage), d.nLAChannelImageIndex);
    w.Wrtie_String_Edit_ToDefaultString(out, s(li::Name), d.sLAName);
    w.Wrtie_MemorySize_ToDefaultString(out, s(li::MemoryDepth), d.usMemory_Size_Number);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(li::TriggerPercent), d.nTriggerBar_Percent);
    w.Wrtie_TriggerSource_ToDefaultString(out, s(li::TriggerSource), d.nSel_Trigger_Source);
    w.Wrtie_EXTTriggerInSel_ToDefaultString(out, s(li::ExtTrigger), d.ucEXT_Trigger_Set);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(li::TriggerCount), d.usTrigger_Count);
    w.Wrtie_RunMode_ToDefaultString(out, s(li::RunType), d.nDSORunType);
    w.Wrtie_ON_OFF_ToDefaultString(out, s(li::TriggerOut), d.bEnable_TriggerOut);
    w.Wrtie_EXTTriggerOutSel_ToDefaultString(out, s(li::TriggerOutSignal), d.nTriggerOutSignalSEL);
    w.Wrtie_EXTButtonFunctionSel_ToDefaultString(out, s(li::KeyFunction), d.nExt_ButtonFunSEL);
    w.Wrtie_EXTClockEdgeSel_ToDefaultString(out, s(li::ClockEdge), d.ucEXT_ClockEdge_Set);
    w.Wrtie_String_Edit_ToDefaultString(out, s(li::ClockPeriod), d.sEXT_ClockPeriod);
    if (rateItem)
        rateItem(out);
    w.Wrtie_LAThreshold_voltageSel_ToDefaultString(out, s(li::Threshold),
                                                   LA_TriggerVoltageTo_CurSel_Int(d.fLATrigger_Voltage_Level_PODA));
    w.Wrtie_String_Edit_ToDefaultString(out, s(li::UserThreshold), text::formatFixed(d.fUserDefineVoltage_PODA));
}

int ApplyLogicDefaultItem(int mode, const SettingsItem& item, LogicDefaults& d, int* changed, std::string* out,
                          const std::vector<std::string>* context, const SettingsStrings& s,
                          const std::function<int(const SettingsItem& item, int mode)>& rateItem) {
    if (const std::optional<int> done = StartDefaultItem(mode, item, changed, out))
        return *done;
    static constexpr unsigned int kItems[] = {
        li::HighPen,       li::LowPen,       li::BusPen,        li::NormalPen,         li::HiZPen,
        li::UnknownPen,    li::TextColor,    li::BackColor,     li::SelectColor,       li::BusFillColor,
        li::BusFill,       li::RowHeight,    li::ShowValueMode, li::ShowValueAndWidth, li::BusImage,
        li::ChannelImage,  li::Name,         li::MemoryDepth,   li::TriggerPercent,    li::TriggerSource,
        li::ExtTrigger,    li::TriggerCount, li::RunType,       li::TriggerOut,        li::TriggerOutSignal,
        li::KeyFunction,   li::ClockEdge,    li::ClockPeriod,   li::SampleRate,        li::Threshold,
        li::UserThreshold,
    };
    unsigned int found = 0;
    for (unsigned int id : kItems)
        if (s.has(id) && s(id) == item.name()) {
            found = id;
            break;
        }
    const DefaultItemCall c(mode, item, out, context, s);
    switch (found) {
    case li::HighPen:
        return c.pen(d.HeightWave_Pixel, d.HeightWave_Line_Color);
    case li::LowPen:
        return c.pen(d.LowWave_Pixel, d.LowWave_Line_Color);
    case li::BusPen:
        return c.pen(d.BusWave_Pixel, d.BusWave_Line_Color);
    case li::NormalPen:
        return c.pen(d.NormalWave_Pixel, d.NormalWave_Line_Color);
    case li::HiZPen:
        return c.pen(d.HiZWave_Pixel, d.HiZWave_Line_Color);
    case li::UnknownPen:
        return c.pen(d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    case li::TextColor:
        return c.color(d.Wave_Text_Color);
    case li::BackColor:
        return c.color(d.Wave_BK_Color);
    case li::SelectColor:
        return c.color(d.Wave_SEL_Color);
    case li::BusFillColor:
        return c.color(d.BusFillPath_Color);
    case li::BusFill:
        return c.yesNo(d.bFillPath);
    case li::ShowValueAndWidth:
        return c.yesNo(d.bShowValueAndTimeWidth);
    case li::RowHeight:
        return c.rowHeight(d.TreeItemHeight);
    case li::BusImage:
        return c.image(d.nLABusImageIndex);
    case li::ChannelImage:
        return c.image(d.nLAChannelImageIndex);
    case li::ShowValueMode:
        return c.choice(d.nShowValueMode, {s(ids::Binary), s(ids::Hexadecimal), s(ids::Decimal), s(ids::Ascii)});
    case li::Name:
        return c.text(d.sLAName);
    case li::MemoryDepth:
        return c.choice(d.usMemory_Size_Number, settingstables::memoryDepthTexts());
    case li::TriggerPercent: {
        std::uint16_t percent = static_cast<std::uint16_t>(d.nTriggerBar_Percent);
        const int r = c.wholeNumber(percent, 0, 100);
        d.nTriggerBar_Percent = percent;
        return r;
    }
    case li::TriggerSource:
        return c.choice(d.nSel_Trigger_Source, {s(ids::TriggerSource0), s(ids::TriggerSource2)});
    case li::ExtTrigger:
        return c.condition(d.ucEXT_Trigger_Set, 1, 6);
    case li::TriggerCount:
        return c.wholeNumber(d.usTrigger_Count, 1, 65535);
    case li::RunType:
        return c.choice(d.nDSORunType, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
    case li::TriggerOut:
        return c.onOff(d.bEnable_TriggerOut);
    case li::TriggerOutSignal:
        return c.choice(d.nTriggerOutSignalSEL, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
    case li::KeyFunction:
        return c.choice(d.nExt_ButtonFunSEL, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
    case li::ClockEdge:
        return c.condition(d.ucEXT_ClockEdge_Set, 4, 5);
    case li::ClockPeriod:
        return c.time(d.sEXT_ClockPeriod, "5ns", "1s");
    case li::SampleRate:
        return rateItem ? rateItem(item, mode) : -1;
    case li::Threshold: {
        if (!c.applying())
            return 0;
        const std::vector<std::string> presets(std::begin(CLogicItemWriter::ThresholdPresets),
                                               std::end(CLogicItemWriter::ThresholdPresets));
        const int preset = GetStringToIndex(c.value(), presets);
        if (preset >= 0)
            d.fLATrigger_Voltage_Level_PODA =
                static_cast<float>(LA_TriggerVoltage_CurSel_IntToVoltage(preset, d.fUserDefineVoltage_PODA));
        return 0;
    }
    case li::UserThreshold:
        return c.real(d.fUserDefineVoltage_PODA, 1.2, 5.0);
    default:
        return -1;
    }
}

} // namespace corvanta
