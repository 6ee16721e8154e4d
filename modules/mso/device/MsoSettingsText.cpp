#include "MsoSettingsText.h"

#include "Vemora_MApp.h"

#include "kit/DefaultItemWriter.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SettingsTextIds.h"
#include "kit/SettingsTextTables.h"
#include "kit/SettingsTextWriter.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"
#include "text/Numbers.h"

namespace ids = corvanta::settingsids;
namespace tables = corvanta::settingstables;
using corvanta::SettingsItem;
using corvanta::SettingsStrings;

namespace msosettings {

namespace {

// The families a logic threshold is chosen by, "User Define" last.
constexpr int kFamilies = 14;

std::string familyName(float volts) {
    return CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(volts));
}

std::vector<std::string> familyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kFamilies; ++i)
        names.push_back(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(i));
    return names;
}

std::vector<std::string> cursorNeeds(const SettingsStrings& s, int cursor) {
    std::vector<std::string> names = {s(Probe), s(VoltsPerDiv)};
    if (cursor != 0)
        names.push_back(s(OffsetCursor));
    return names;
}

// Limits of the values the record can hold that a typed item could break.
constexpr int kMaxRowHeight = 10000;
constexpr int kMaxPenWidth = 10000;
constexpr int kMaxImage = 1000;

} // namespace

void writeDefaultSet(const MsoProbeDefault& d, const SettingsStrings& s, std::string& out) {
    const CDefaultItemWriter w(s);
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    w.AddPenItem(out, s(PenHigh), d.HeightWave_Pixel, d.HeightWave_Line_Color);
    w.AddPenItem(out, s(PenLow), d.LowWave_Pixel, d.LowWave_Line_Color);
    w.AddPenItem(out, s(PenBus), d.BusWave_Pixel, d.BusWave_Line_Color);
    w.AddPenItem(out, s(PenNormal), d.NormalWave_Pixel, d.NormalWave_Line_Color);
    w.AddPenItem(out, s(PenHiZ), d.HiZWave_Pixel, d.HiZWave_Line_Color);
    w.AddPenItem(out, s(PenUnknown), d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    w.AddColorItem(out, s(TextColor), d.Wave_Text_Color);
    w.AddColorItem(out, s(BackColor), d.Wave_BK_Color);
    w.AddColorItem(out, s(SelectColor), d.Wave_SEL_Color);
    w.AddColorItem(out, s(BusFillColor), d.BusFillPath_Color);
    w.AddYesNoItem(out, s(FillPath), d.bFillPath);
    w.AddIntItem(out, s(LogicRowHeight), d.TreeItemHeight);
    w.AddShowValueModeItem(out, s(ShowValueMode), d.nShowValueMode);
    w.AddYesNoItem(out, s(ShowValueAndTime), d.bShowValueAndTimeWidth);
    w.AddImageIndexItem(out, s(LogicBusImage), d.nLABusImageIndex);
    w.AddImageIndexItem(out, s(LogicChannelImage), d.nLAChannelImageIndex);
    w.AddTextItem(out, s(LogicName), d.sLAName);
    w.AddYesNoItem(out, s(SketchName), d.bProbeName_Sketch);
    w.AddYesNoItem(out, s(ExitApplyToDefault), d.bExitApplytoDefault);
    w.AddYesNoItem(out, s(OffsetMovesTrigger), d.bDCOffsetCatenaTriggerBar);
    w.AddYesNoItem(out, s(ShowOffsetBar), d.bShowDCOffserBar);
    w.AddYesNoItem(out, s(ShowTriggerBar), d.bShowTriggerVoltageBar);
    w.AddYesNoItem(out, s(ShowBar1), d.bShowVoltageBar1);
    w.AddYesNoItem(out, s(ShowBar2), d.bShowVoltageBar2);
    w.AddIntItem(out, s(AnalogRowHeight), d.nDSOWaveTreeItemHeight);
    w.AddPenItem(out, s(PenAnalog), d.nDSOWave_Pixel, d.rDSOWave_Line_Color);
    w.AddImageIndexItem(out, s(AnalogImage), d.nDSOImageIndex);
    w.AddTextItem(out, s(AnalogName), d.sDSOName);
    w.AddYesNoItem(out, s(TimeMode), d.bTime_FrequenceModeSel);
    w.AddMemorySizeItem(out, s(MemoryDepth), d.usMemory_Size_Number, 1);
    w.AddTextItem(out, s(TriggerPercent), corvanta::text::formatFixed(d.fTriggerBar_Percent));
    w.AddTriggerSourceItem(out, s(TriggerSource), d.nSel_Trigger_Source);
    w.AddDSOTriggerSetItem(out, s(AnalogTrigger), d.ucOSCO_Trigger_Set);
    w.AddEXTTriggerSetItem(out, s(ExtTrigger), d.ucEXT_Trigger_Set);
    w.AddIntItem(out, s(TriggerCount), d.usTrigger_Count);
    w.AddDSOInputModeItem(out, s(InputMode), d.nDSOInputMode);
    w.AddDSORunTypeItem(out, s(RunType), d.nDSORunType);
    w.AddDSOProbeItem(out, s(Probe), d.nDSOProbe_Mux);
    w.AddVoltagePerDivItem(out, s(VoltsPerDiv), d.nDSOProbe_Mux, d.nVoltage_Per_DIV);
    w.AddDSOPersistModeItem(out, s(PersistMode), d.nDSOPersistModeShowWave);
    w.AddOnOffItem(out, s(Interpolation), d.bDSONyquist);
    w.AddDSODrawLineModeItem(out, s(DrawLineMode), d.nDSODrawLineMode);
    w.AddCursorVoltageItem(out, s(OffsetCursor), d.dDSOCH1_DCOffsetCursorRealVoltage, cursorNeeds(s, 0));
    w.AddCursorVoltageItem(out, s(TriggerCursor), d.dDSOCH1_TriggerCursorRealVoltage, cursorNeeds(s, 1));
    w.AddCursorVoltageItem(out, s(Bar1Cursor), d.dDSOCH1_VolCursor1RealVoltage, cursorNeeds(s, 2));
    w.AddCursorVoltageItem(out, s(Bar2Cursor), d.dDSOCH1_VolCursor2RealVoltage, cursorNeeds(s, 3));
    w.AddOnOffItem(out, s(TriggerOut), d.bEnable_TriggerOut);
    w.AddTriggerOutSignalItem(out, s(TriggerOutSignal), d.nTriggerOutSignalSEL);
    w.AddExtButtonFunctionItem(out, s(KeyFunction), d.nExt_ButtonFunSEL);
    w.AddEXTClockEdgeItem(out, s(ClockEdge), d.ucEXT_ClockEdge_Set);
    w.AddTextItem(out, s(ClockPeriod), d.sEXT_ClockPeriod);
    w.AddTimePerDivItem(out, s(TimePerDiv), d.nTime_Per_DIV_Index);
    w.AddLASampleRateItem(out, s(SampleRate), d.nLASampleRate);
    const std::string families = tables::joinChoices(familyNames());
    w.AddLAThresholdItem(out, s(ThresholdA), familyName(d.fLATrigger_Voltage_Level_PODA), families);
    w.AddLAThresholdItem(out, s(ThresholdB), familyName(d.fLATrigger_Voltage_Level_PODB), families);
    w.AddTextItem(out, s(UserThresholdA), corvanta::text::formatFixed(d.fUserDefineVoltage_PODA));
    w.AddTextItem(out, s(UserThresholdB), corvanta::text::formatFixed(d.fUserDefineVoltage_PODB));
    corvanta::settingstext::EndText(out);
}

void writeSelectedSignals(const SharedMemControlHandle* handle, int view, const int cursorShown[4],
                          int offsetMovesTrigger, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    const CDefaultItemWriter w(s);
    const int row = view == 1 ? 1 : 0;
    for (int i = GetFirstSelectChannel(handle); i >= 0; i = GetNextSelectChannel(handle, i)) {
        const SignalLabel* l = GetChannelSPtr(handle, i);
        if (!l)
            continue;
        const bool bus = l->IsBus != 0;
        const bool logicSignal = l->Class == 0 && !bus;
        w.AddPenItem(out, s(PenHigh), l->HighPenWidth, l->HighColor);
        w.AddPenItem(out, s(PenLow), l->LowPenWidth, l->LowColor);
        if (bus)
            w.AddPenItem(out, s(PenBusOrAnalog), l->BusPenWidth, l->BusColor);
        if (logicSignal) {
            w.AddPenItem(out, s(PenNormal), l->NPenWidth, l->NColor);
            w.AddPenItem(out, s(PenHiZ), l->ZPenWidth, l->ZColor);
            w.AddPenItem(out, s(PenUnknown), l->UPenWidth, l->UColor);
        }
        w.AddColorItem(out, s(TextColor), l->TextColor);
        w.AddColorItem(out, s(BackColor), l->BackColor);
        w.AddColorItem(out, s(SelectColor), l->SelectColor);
        if (bus) {
            w.AddColorItem(out, s(BusFillColor), l->BusFillColor);
            w.AddYesNoItem(out, s(FillPath), l->Fill);
            w.AddShowValueModeItem(out, s(ShowValueMode), l->TextMode);
        }
        w.AddIntItem(out, s(RowHeight), l->RowHeight[row]);
        w.AddImageIndexItem(out, s(ImageIndex), l->ImageIndex);
        if (bus)
            w.AddSignalKindItem(out, s(SignalKind), l->Type);
        w.AddYesNoItem(out, s(SketchName), l->SketchName);
        if (l->Class == 1) {
            w.AddYesNoItem(out, s(ShowOffsetBar), cursorShown[0]);
            w.AddYesNoItem(out, s(ShowTriggerBar), cursorShown[1]);
            w.AddYesNoItem(out, s(ShowBar1), cursorShown[2]);
            w.AddYesNoItem(out, s(ShowBar2), cursorShown[3]);
            w.AddYesNoItem(out, s(OffsetMovesTrigger), offsetMovesTrigger);
        }
    }
    corvanta::settingstext::EndText(out);
}

void writeVoltsPerDivUpdate(int probe, int index, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s).AddVoltagePerDivItem(out, s(VoltsPerDiv), probe, index);
    corvanta::settingstext::EndText(out);
}

void writeMemoryUpdate(int enabled, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s).AddMemorySizeItem(out, s(MemoryDepth), 0, enabled);
    corvanta::settingstext::EndText(out);
}

const std::vector<corvanta::LabelItemName>& selectedItems() {
    using corvanta::LabelItem;
    static const std::vector<corvanta::LabelItemName> names = {
        {PenHigh, LabelItem::HighPen},
        {PenLow, LabelItem::LowPen},
        {PenBusOrAnalog, LabelItem::BusPen},
        {PenNormal, LabelItem::NPen},
        {PenHiZ, LabelItem::ZPen},
        {PenUnknown, LabelItem::UPen},
        {TextColor, LabelItem::TextColor},
        {BackColor, LabelItem::BackColor},
        {SelectColor, LabelItem::SelectColor},
        {BusFillColor, LabelItem::BusFillColor},
        {FillPath, LabelItem::Fill},
        {RowHeight, LabelItem::RowHeight},
        {ShowValueMode, LabelItem::ShowValueMode},
        {ImageIndex, LabelItem::ImageIndex},
        {SignalKind, LabelItem::SignalKind},
        {ShowOffsetBar, LabelItem::Device, 0},
        {ShowTriggerBar, LabelItem::Device, 1},
        {ShowBar1, LabelItem::Device, 2},
        {ShowBar2, LabelItem::Device, 3},
        {OffsetMovesTrigger, LabelItem::Device, 4},
        {SketchName, LabelItem::SketchName},
    };
    return names;
}

namespace {

// The ids of the default-set items in the order a name is looked up.
constexpr unsigned int kDefaultItems[] = {
    PenHigh,
    PenLow,
    PenBus,
    PenNormal,
    PenHiZ,
    PenUnknown,
    PenAnalog,
    TextColor,
    BackColor,
    SelectColor,
    BusFillColor,
    FillPath,
    ShowValueAndTime,
    SketchName,
    ExitApplyToDefault,
    OffsetMovesTrigger,
    ShowOffsetBar,
    ShowTriggerBar,
    ShowBar1,
    ShowBar2,
    TimeMode,
    LogicRowHeight,
    LogicBusImage,
    LogicChannelImage,
    AnalogRowHeight,
    AnalogImage,
    LogicName,
    AnalogName,
    ShowValueMode,
    MemoryDepth,
    TriggerPercent,
    TriggerSource,
    AnalogTrigger,
    ExtTrigger,
    TriggerCount,
    InputMode,
    RunType,
    Probe,
    PersistMode,
    Interpolation,
    DrawLineMode,
    OffsetCursor,
    TriggerCursor,
    Bar1Cursor,
    Bar2Cursor,
    TriggerOut,
    TriggerOutSignal,
    KeyFunction,
    ClockEdge,
    ClockPeriod,
    TimePerDiv,
    SampleRate,
    VoltsPerDiv,
    ThresholdA,
    ThresholdB,
    UserThresholdA,
    UserThresholdB,
};

// The item whose name equals `name` exactly; 0 for none. A string the table lacks matches nothing.
unsigned int defaultItemOf(const std::string& name, const SettingsStrings& s) {
    for (unsigned int id : kDefaultItems)
        if (s.has(id) && s(id) == name)
            return id;
    return 0;
}

// The position of the value among the words, or the field left as it is.
template <class T> void choose(T& field, const std::string& value, const std::vector<std::string>& words) {
    const int at = corvanta::GetStringToIndex(value, words);
    if (at >= 0)
        field = static_cast<T>(at);
}

std::string contextAt(const std::vector<std::string>* context, std::size_t i) {
    return context && i < context->size() ? (*context)[i] : std::string();
}

} // namespace

int applyDefaultItem(int mode, const SettingsItem& item, MsoProbeDefault& d, int* changed, std::string* out,
                     const std::vector<std::string>* context, const SettingsStrings& s) {
    if (item.empty())
        return -1;
    if (item.anyChanged()) {
        if (changed)
            *changed = 1;
    } else if (mode == Apply) {
        return 0;
    }
    if (mode != Apply && out)
        out->clear();
    const unsigned int id = defaultItemOf(item.name(), s);
    if (id == 0)
        return -1;

    const bool apply = mode == Apply;
    const std::string& v = item.value();
    const corvanta::COLORREF color = item.color();
    const int number = corvanta::text::leadingInt(v);
    auto refuse = [&] { return item.refusal(); };
    // A typed whole number the record can hold (checked when applied).
    auto whole = [&](int low, int high) { return corvanta::Check_INTStringValue_InRange(s, v, low, high); };
    auto answer = [&](const std::string& text) {
        if (out)
            *out = text;
    };

    switch (id) {
    case PenHigh:
    case PenLow:
    case PenBus:
    case PenNormal:
    case PenHiZ:
    case PenUnknown:
    case PenAnalog: {
        if (!apply)
            return 0;
        if (!whole(0, kMaxPenWidth))
            return refuse();
        struct Pen {
            unsigned int id;
            int MsoProbeDefault::*width;
            corvanta::COLORREF MsoProbeDefault::*color;
        };
        static constexpr Pen pens[] = {
            {PenHigh, &MsoProbeDefault::HeightWave_Pixel, &MsoProbeDefault::HeightWave_Line_Color},
            {PenLow, &MsoProbeDefault::LowWave_Pixel, &MsoProbeDefault::LowWave_Line_Color},
            {PenBus, &MsoProbeDefault::BusWave_Pixel, &MsoProbeDefault::BusWave_Line_Color},
            {PenNormal, &MsoProbeDefault::NormalWave_Pixel, &MsoProbeDefault::NormalWave_Line_Color},
            {PenHiZ, &MsoProbeDefault::HiZWave_Pixel, &MsoProbeDefault::HiZWave_Line_Color},
            {PenUnknown, &MsoProbeDefault::UnknowWave_Pixel, &MsoProbeDefault::UnknowWave_Line_Color},
            {PenAnalog, &MsoProbeDefault::nDSOWave_Pixel, &MsoProbeDefault::rDSOWave_Line_Color},
        };
        for (const Pen& p : pens)
            if (p.id == id) {
                d.*p.width = number;
                d.*p.color = color;
            }
        return 0;
    }
    case TextColor:
    case BackColor:
    case SelectColor:
    case BusFillColor:
        if (apply) {
            corvanta::COLORREF& field = id == TextColor     ? d.Wave_Text_Color
                                        : id == BackColor   ? d.Wave_BK_Color
                                        : id == SelectColor ? d.Wave_SEL_Color
                                                            : d.BusFillPath_Color;
            field = color;
        }
        return 0;
    case FillPath:
    case ShowValueAndTime:
    case SketchName:
    case ExitApplyToDefault:
    case OffsetMovesTrigger:
    case ShowOffsetBar:
    case ShowTriggerBar:
    case ShowBar1:
    case ShowBar2:
    case TimeMode:
        if (apply) {
            int& field = id == FillPath             ? d.bFillPath
                         : id == ShowValueAndTime   ? d.bShowValueAndTimeWidth
                         : id == SketchName         ? d.bProbeName_Sketch
                         : id == ExitApplyToDefault ? d.bExitApplytoDefault
                         : id == OffsetMovesTrigger ? d.bDCOffsetCatenaTriggerBar
                         : id == ShowOffsetBar      ? d.bShowDCOffserBar
                         : id == ShowTriggerBar     ? d.bShowTriggerVoltageBar
                         : id == ShowBar1           ? d.bShowVoltageBar1
                         : id == ShowBar2           ? d.bShowVoltageBar2
                                                    : d.bTime_FrequenceModeSel;
            field = corvanta::GetArrayStringAndCompareYES_NO(item, 10, s) ? 1 : 0;
        }
        return 0;
    case LogicRowHeight:
    case AnalogRowHeight:
        if (apply) {
            if (!whole(1, kMaxRowHeight))
                return refuse();
            (id == LogicRowHeight ? d.TreeItemHeight : d.nDSOWaveTreeItemHeight) = number;
        }
        return 0;
    case LogicBusImage:
    case LogicChannelImage:
    case AnalogImage:
        if (apply) {
            if (!whole(0, kMaxImage))
                return refuse();
            (id == LogicBusImage       ? d.nLABusImageIndex
             : id == LogicChannelImage ? d.nLAChannelImageIndex
                                       : d.nDSOImageIndex) = number;
        }
        return 0;
    case LogicName:
    case AnalogName:
        if (apply)
            (id == LogicName ? d.sLAName : d.sDSOName) = v;
        return 0;
    case ShowValueMode:
        if (apply)
            choose(d.nShowValueMode, v, {s(ids::Binary), s(ids::Hexadecimal), s(ids::Decimal), s(ids::Ascii)});
        return 0;
    case MemoryDepth:
        if (apply)
            choose(d.usMemory_Size_Number, v, tables::memoryDepthTexts());
        return 0;
    case TriggerPercent:
        if (!corvanta::Check_FLOATStringValue_InRange(s, v, 0.0, 100.0))
            return refuse();
        if (apply)
            d.fTriggerBar_Percent = static_cast<float>(corvanta::text::leadingDouble(v));
        return 0;
    case TriggerSource:
        if (apply)
            choose(d.nSel_Trigger_Source, v, {s(ids::TriggerSource0), s(ids::TriggerSource1), s(ids::TriggerSource2)});
        return 0;
    case AnalogTrigger:
    case ExtTrigger:
        if (apply) {
            // The pictures 1..6 stand for the conditions 0..5; 0 switches the trigger off (0xFF).
            if (!whole(0, 6))
                return refuse();
            (id == AnalogTrigger ? d.ucOSCO_Trigger_Set : d.ucEXT_Trigger_Set) = static_cast<std::uint8_t>(number - 1);
        }
        return 0;
    case TriggerCount:
        if (apply) {
            if (!whole(1, 65535))
                return refuse();
            d.usTrigger_Count = static_cast<std::uint16_t>(number);
        }
        return 0;
    case InputMode:
        if (apply)
            choose(d.nDSOInputMode, v, {s(ids::InputGround), s(ids::InputDC), s(ids::InputAC)});
        return 0;
    case RunType:
        if (apply)
            choose(d.nDSORunType, v, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
        return 0;
    case Probe: {
        const int probe = corvanta::GetStringToIndex(v, tables::probeTexts());
        if (apply) {
            if (probe >= 0)
                d.nDSOProbe_Mux = probe;
        } else if (mode == Check) {
            std::string update;
            writeVoltsPerDivUpdate(probe, d.nVoltage_Per_DIV, s, update);
            answer(update);
        } else {
            answer(std::to_string(probe));
        }
        return 0;
    }
    case PersistMode:
        if (apply)
            choose(d.nDSOPersistModeShowWave, v, {s(ids::Off), s(ids::On), s(ids::Infinite)});
        return 0;
    case Interpolation:
        if (apply) {
            d.bDSONyquist = corvanta::GetArrayStringAndCompareON_OFF(item, 10, s) ? 1 : 0;
        } else {
            // Interpolation works on the shortest memory only: the depth follows it.
            std::string update;
            writeMemoryUpdate(corvanta::GetArrayStringAndCompareON_OFF(item, 10, s) ? 0 : 1, s, update);
            answer(update);
        }
        return 0;
    case DrawLineMode:
        if (apply)
            choose(d.nDSODrawLineMode, v, {s(ids::DrawLines), s(ids::DrawDots)});
        return 0;
    case OffsetCursor:
    case TriggerCursor:
    case Bar1Cursor:
    case Bar2Cursor: {
        if (mode == Context) {
            answer(v);
            return 0;
        }
        const bool relative = id != OffsetCursor;
        int voltPerDiv = d.nVoltage_Per_DIV;
        int probe = d.nDSOProbe_Mux;
        double offset = d.dDSOCH1_DCOffsetCursorRealVoltage;
        if (mode == Check) {
            probe = corvanta::text::leadingInt(contextAt(context, 0));
            voltPerDiv = corvanta::text::leadingInt(contextAt(context, 1));
            offset = corvanta::text::leadingDouble(contextAt(context, 2));
        }
        if (!corvanta::CheckCursorVoltage(s, relative, voltPerDiv, probe, v, relative ? offset : 0.0))
            return refuse();
        if (apply) {
            double& field = id == OffsetCursor    ? d.dDSOCH1_DCOffsetCursorRealVoltage
                            : id == TriggerCursor ? d.dDSOCH1_TriggerCursorRealVoltage
                            : id == Bar1Cursor    ? d.dDSOCH1_VolCursor1RealVoltage
                                                  : d.dDSOCH1_VolCursor2RealVoltage;
            field = corvanta::text::leadingDouble(v);
        }
        return 0;
    }
    case TriggerOut:
        if (apply)
            d.bEnable_TriggerOut = corvanta::GetArrayStringAndCompareON_OFF(item, 10, s) ? 1 : 0;
        return 0;
    case TriggerOutSignal:
        if (apply)
            choose(d.nTriggerOutSignalSEL, v, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
        return 0;
    case KeyFunction:
        if (apply)
            choose(d.nExt_ButtonFunSEL, v, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
        return 0;
    case ClockEdge:
        if (apply)
            d.ucEXT_ClockEdge_Set = static_cast<std::uint8_t>(number - 1);
        return 0;
    case ClockPeriod:
        if (!corvanta::CheckIsTimeString(s, v, "5ns", "1s"))
            return refuse();
        if (apply)
            d.sEXT_ClockPeriod = v;
        return 0;
    case TimePerDiv:
        if (apply)
            choose(d.nTime_Per_DIV_Index, v, tables::timePerDivChoices());
        return 0;
    case SampleRate:
        if (apply)
            choose(d.nLASampleRate, v, tables::logicSampleRateChoices());
        return 0;
    case VoltsPerDiv: {
        const int probe = d.nDSOProbe_Mux;
        const int at = probe >= 0 && probe <= 3 ? corvanta::GetStringToIndex(v, tables::voltsPerDivChoices(probe)) : -1;
        if (apply) {
            if (at >= 0)
                d.nVoltage_Per_DIV = at;
        } else if (mode == Context) {
            answer(std::to_string(at));
        }
        return 0;
    }
    case ThresholdA:
    case ThresholdB:
        if (apply) {
            const int family = corvanta::GetStringToIndex(v, familyNames());
            if (family >= 0) {
                const bool a = id == ThresholdA;
                const float user = a ? d.fUserDefineVoltage_PODA : d.fUserDefineVoltage_PODB;
                (a ? d.fLATrigger_Voltage_Level_PODA : d.fLATrigger_Voltage_Level_PODB) =
                    static_cast<float>(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(family, user));
            }
        }
        return 0;
    case UserThresholdA:
    case UserThresholdB:
        if (!corvanta::Check_FLOATStringValue_InRange(s, v, -6.0, 6.0))
            return refuse();
        if (apply)
            (id == UserThresholdA ? d.fUserDefineVoltage_PODA : d.fUserDefineVoltage_PODB) =
                static_cast<float>(corvanta::text::leadingDouble(v));
        return 0;
    default:
        return -1;
    }
}

} // namespace msosettings
