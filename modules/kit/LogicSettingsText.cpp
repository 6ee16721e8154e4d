/*
 * Builds and reads the logic-analyzer family's settings texts. writeDefaultSet appends the model
 * defaults' items between BeginText and EndText, in the same order as kItems. applyDefaultItem
 * finds an item's id by comparing its name with the device strings, then hands the matching
 * defaults field to a DefaultItemCall and returns that call's result. writeSelectedSignals walks a
 * control handle's selected labels and appends each label's pen, colour and display items. A
 * non-null sampling index pointer is the only sign that the model has the sampling item, both when
 * writing and when reading; the generator passes null.
 */
#include "LogicSettingsText.h"

#include "DefaultItemCall.h"
#include "ExtClockPeriod.h"
#include "LogicItemWriter.h"
#include "LogicThreshold.h"
#include "SettingsTextChecks.h"
#include "SettingsTextIds.h"
#include "SettingsTextTables.h"
#include "SettingsTextWriter.h"
#include "SignalLabel.h"
#include "SignalList.h"
#include "store/SharedMemControlHandle.h"
#include "text/Numbers.h"

namespace corvanta::logicsettings {

namespace ids = settingsids;
namespace tables = settingstables;

// Each item is named by the device string of its id, so a text written here is matched back by
// itemOf with the same SettingsStrings.
void writeDefaultSet(const LogicDefaults& d, const int* sampleRateIndex, const SettingsStrings& s, std::string& out) {
    const CLogicItemWriter w(s);
    settingstext::BeginText(out, "#DEFAULT");
    w.WrtieLinePixel_ColorToDefaultString(out, s(HighLine), d.HeightWave_Pixel, d.HeightWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(LowLine), d.LowWave_Pixel, d.LowWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(BusLine), d.BusWave_Pixel, d.BusWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(NormalLine), d.NormalWave_Pixel, d.NormalWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(HiZLine), d.HiZWave_Pixel, d.HiZWave_Line_Color);
    w.WrtieLinePixel_ColorToDefaultString(out, s(UnknownLine), d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    w.Wrtie_ColorToDefaultString(out, s(TextColor), d.Wave_Text_Color);
    w.Wrtie_ColorToDefaultString(out, s(BackColor), d.Wave_BK_Color);
    w.Wrtie_ColorToDefaultString(out, s(SelectColor), d.Wave_SEL_Color);
    w.Wrtie_ColorToDefaultString(out, s(BusFillColor), d.BusFillPath_Color);
    w.Wrtie_YES_NO_ToDefaultString(out, s(BusFill), d.bFillPath);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(RowHeight), d.TreeItemHeight);
    w.Wrtie_ShowTextMode_ToDefaultString(out, s(ShowValueMode), d.nShowValueMode);
    w.Wrtie_YES_NO_ToDefaultString(out, s(ShowValueAndWidth), d.bShowValueAndTimeWidth);
    w.Write_Image_ToDefaultString(out, s(BusImage), d.nLABusImageIndex);
    w.Write_Image_ToDefaultString(out, s(ChannelImage), d.nLAChannelImageIndex);
    w.Wrtie_String_Edit_ToDefaultString(out, s(ChannelName), d.sLAName);
    w.Wrtie_MemorySize_ToDefaultString(out, s(MemoryDepth), d.usMemory_Size_Number);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(TriggerPercent), d.nTriggerBar_Percent);
    w.Wrtie_TriggerSource_ToDefaultString(out, s(TriggerSource), d.nSel_Trigger_Source);
    w.Wrtie_EXTTriggerInSel_ToDefaultString(out, s(ExtTrigger), d.ucEXT_Trigger_Set);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(TriggerCount), d.usTrigger_Count);
    w.Wrtie_RunMode_ToDefaultString(out, s(RunType), d.nDSORunType);
    w.Wrtie_ON_OFF_ToDefaultString(out, s(TriggerOut), d.bEnable_TriggerOut);
    w.Wrtie_EXTTriggerOutSel_ToDefaultString(out, s(TriggerOutSignal), d.nTriggerOutSignalSEL);
    w.Wrtie_EXTButtonFunctionSel_ToDefaultString(out, s(KeyFunction), d.nExt_ButtonFunSEL);
    w.Wrtie_EXTClockEdgeSel_ToDefaultString(out, s(ClockEdge), d.ucEXT_ClockEdge_Set);
    w.Wrtie_String_Edit_ToDefaultString(out, s(ClockPeriod), d.sEXT_ClockPeriod);
    // Without a sampling index the item is left out and the threshold items follow directly, which
    // gives 30 items instead of 31.
    if (sampleRateIndex)
        w.Wrtie_SampleRateSel_ToDefaultString(out, s(SampleRate), *sampleRateIndex);
    // The threshold is written as a preset index, not as volts. For example, 2.5 V gives preset 4,
    // while 4.0 V gives preset 9, the user's own, whose voltage the next item carries.
    w.Wrtie_LAThreshold_voltageSel_ToDefaultString(out, s(Threshold),
                                                   logicthreshold::PresetOf(d.fLATrigger_Voltage_Level_PODA));
    w.Wrtie_String_Edit_ToDefaultString(out, s(UserThreshold), text::formatFixed(d.fUserDefineVoltage_PODA));
    settingstext::EndText(out);
}

namespace {

// The item of a name: its id, 0 for none. The sampling item only where the model has one.
unsigned int itemOf(const std::string& name, bool hasSampleRate, const SettingsStrings& s) {
    // Holds every id the handler knows, in writing order; the lookup is a linear scan over it.
    static constexpr unsigned int kItems[] = {
        HighLine,     LowLine,      BusLine,       NormalLine,       HiZLine,        UnknownLine,   TextColor,
        BackColor,    SelectColor,  BusFillColor,  BusFill,          RowHeight,      ShowValueMode, ShowValueAndWidth,
        BusImage,     ChannelImage, ChannelName,   MemoryDepth,      TriggerPercent, TriggerSource, ExtTrigger,
        TriggerCount, RunType,      TriggerOut,    TriggerOutSignal, KeyFunction,    ClockEdge,     ClockPeriod,
        SampleRate,   Threshold,    UserThreshold,
    };
    // SampleRate is skipped for models without it, and ids the device has no string for are
    // skipped too. If two ids share one string, the first in the list wins.
    for (unsigned int id : kItems)
        if ((id != SampleRate || hasSampleRate) && s.has(id) && s(id) == name)
            return id;
    return 0;
}

} // namespace

// Output and range messages come from DefaultItemCall; this function only picks the field and the
// limits for each id.
int applyDefaultItem(int mode, const SettingsItem& item, LogicDefaults& d, int* sampleRateIndex, int* changed,
                     std::string* out, const std::vector<std::string>* context, const SettingsStrings& s) {
    // StartDefaultItem may settle the item before any name lookup, and its value is then returned
    // unchanged.
    if (const std::optional<int> done = StartDefaultItem(mode, item, changed, out))
        return *done;
    // The pointer's presence stands for the model having the sampling item, so SampleRate is only
    // ever matched when sampleRateIndex is non-null.
    const unsigned int id = itemOf(item.name(), sampleRateIndex != nullptr, s);
    if (id == 0)
        return -1;
    const DefaultItemCall c(mode, item, out, context, s);
    switch (id) {
    case HighLine:
        return c.pen(d.HeightWave_Pixel, d.HeightWave_Line_Color);
    case LowLine:
        return c.pen(d.LowWave_Pixel, d.LowWave_Line_Color);
    case BusLine:
        return c.pen(d.BusWave_Pixel, d.BusWave_Line_Color);
    case NormalLine:
        return c.pen(d.NormalWave_Pixel, d.NormalWave_Line_Color);
    case HiZLine:
        return c.pen(d.HiZWave_Pixel, d.HiZWave_Line_Color);
    case UnknownLine:
        return c.pen(d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    case TextColor:
        return c.color(d.Wave_Text_Color);
    case BackColor:
        return c.color(d.Wave_BK_Color);
    case SelectColor:
        return c.color(d.Wave_SEL_Color);
    case BusFillColor:
        return c.color(d.BusFillPath_Color);
    case BusFill:
        return c.yesNo(d.bFillPath);
    case ShowValueAndWidth:
        return c.yesNo(d.bShowValueAndTimeWidth);
    case RowHeight:
        return c.rowHeight(d.TreeItemHeight);
    case BusImage:
        return c.image(d.nLABusImageIndex);
    case ChannelImage:
        return c.image(d.nLAChannelImageIndex);
    case ShowValueMode:
        // The stored index follows the list: 0 binary, 1 hexadecimal, 2 decimal, 3 ASCII.
        return c.choice(d.nShowValueMode, {s(ids::Binary), s(ids::Hexadecimal), s(ids::Decimal), s(ids::Ascii)});
    case ChannelName:
        return c.text(d.sLAName);
    case MemoryDepth: {
        // A depth the model does not have is no choice: the stored number stays.
        std::uint16_t number = d.usMemory_Size_Number;
        // The choice goes into a copy, and its result is not passed on: this case returns 0
        // whatever the call gave.
        c.choice(number, tables::memoryDepthTexts());
        // Only a number that isLogicMemoryNumber accepts reaches the defaults. Any other leaves
        // the stored depth in place.
        if (tables::isLogicMemoryNumber(number))
            d.usMemory_Size_Number = number;
        return 0;
    }
    case TriggerPercent: {
        // The percentage goes through a 16-bit copy for wholeNumber's 0..100 check and is copied
        // back after the call, whatever the result.
        std::uint16_t percent = static_cast<std::uint16_t>(d.nTriggerBar_Percent);
        const int result = c.wholeNumber(percent, 0, 100);
        d.nTriggerBar_Percent = percent;
        return result;
    }
    case TriggerSource:
        // Index 0 is the first source string and index 1 the second, so the stored value is 0 or
        // 1.
        return c.choice(d.nSel_Trigger_Source, {s(ids::TriggerSource0), s(ids::TriggerSource2)});
    case ExtTrigger: // pictures 1..6: the states 0..5
        return c.condition(d.ucEXT_Trigger_Set, 1, 6);
    case TriggerCount:
        return c.wholeNumber(d.usTrigger_Count, 1, 65535);
    case RunType:
        // The stored index is 0 auto, 1 normal, 2 single.
        return c.choice(d.nDSORunType, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
    case TriggerOut:
        return c.onOff(d.bEnable_TriggerOut);
    case TriggerOutSignal:
        return c.choice(d.nTriggerOutSignalSEL, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
    case KeyFunction:
        // The stored index is 0 none, 1 run/stop, 2 force trigger.
        return c.choice(d.nExt_ButtonFunSEL, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
    case ClockEdge: // pictures 4 and 5: rising and falling
        return c.condition(d.ucEXT_ClockEdge_Set, 4, 5);
    case ClockPeriod:
        return c.time(d.sEXT_ClockPeriod, ExtClockPeriodRule);
    case SampleRate:
        // This is reached only with a non-null sampleRateIndex, because itemOf never returns
        // SampleRate otherwise.
        return c.choice(*sampleRateIndex, tables::logicSampleRateChoices());
    case Threshold: {
        // Outside applying mode the threshold item does nothing and reports 0.
        if (!c.applying())
            return 0;
        std::vector<std::string> presets(std::begin(CLogicItemWriter::ThresholdPresets),
                                         std::end(CLogicItemWriter::ThresholdPresets));
        // The item's text is looked up among the preset names. A negative index, meaning no preset
        // matched, leaves the threshold as it was, and 0 is still returned.
        const int preset = GetStringToIndex(item.value(), presets);
        if (preset >= 0)
            d.fLATrigger_Voltage_Level_PODA =
                static_cast<float>(logicthreshold::PresetVoltage(preset, d.fUserDefineVoltage_PODA));
        return 0;
    }
    case UserThreshold:
        // A user voltage must lie from 1.2 to 5.0 V.
        return c.real(d.fUserDefineVoltage_PODA, logicthreshold::LowestVolts, logicthreshold::HighestVolts);
    default:
        // Every id in kItems has a case above; -1 is only for an id without one.
        return -1;
    }
}

void writeSelectedSignals(const SharedMemControlHandle* handle, int pane, const SettingsStrings& s, std::string& out) {
    settingstext::BeginText(out, "#DEFAULT");
    const CLogicItemWriter w(s);
    // Pane 1 takes row 1; pane 0 and any other pane, such as -1 or 2, take row 0.
    const int row = pane == 1 ? 1 : 0;
    // Walks the selected channels in list order until the next index is negative; a handle with no
    // selection gives only the opening and closing of the text.
    for (int i = GetFirstSelectChannel(handle); i >= 0; i = GetNextSelectChannel(handle, i)) {
        const SignalLabel* l = GetChannelSPtr(handle, i);
        // A selected index without a label writes nothing and does not stop the walk.
        if (!l)
            continue;
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HighPen), l->HighPenWidth, l->HighColor);
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::LowPen), l->LowPenWidth, l->LowColor);
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::BusPen), l->BusPenWidth, l->BusColor);
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::NormalPen), l->NPenWidth, l->NColor);
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HiZPen), l->ZPenWidth, l->ZColor);
        w.WrtieLinePixel_ColorToDefaultString(out, s(ids::UnknownPen), l->UPenWidth, l->UColor);
        w.Wrtie_ColorToDefaultString(out, s(ids::TextColor), l->TextColor);
        w.Wrtie_ColorToDefaultString(out, s(ids::BackColor), l->BackColor);
        w.Wrtie_ColorToDefaultString(out, s(ids::SelectColor), l->SelectColor);
        w.Wrtie_ColorToDefaultString(out, s(ids::BusFillColor), l->BusFillColor);
        w.Wrtie_YES_NO_ToDefaultString(out, s(ids::BusFill), l->Fill);
        w.Wrtie_Int_Edit_ToDefaultString(out, s(ids::RowHeight), l->RowHeight[row]);
        w.Wrtie_ShowTextMode_ToDefaultString(out, s(ids::ShowValueMode), l->TextMode);
        w.Write_Image_ToDefaultString(out, s(ids::ImageIndex), l->ImageIndex);
        w.Write_SignalType_ToDefaultString(out, s(ids::SignalKind), l->Type);
    }
    settingstext::EndText(out);
}

} // namespace corvanta::logicsettings
