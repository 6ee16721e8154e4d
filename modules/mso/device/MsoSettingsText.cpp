/*
 * Produces the settings texts of the mixed-signal device and applies an edited default item back
 * to its defaults record. writeDefaultSet and writeSelectedSignals each wrap their items between a
 * "#DEFAULT" BeginText and EndText. The two update writers produce one-item "#UPDATE" texts, which
 * applyDefaultItem's probe and interpolation callbacks return so that the dependent
 * volts-per-division or memory-depth item can be redrawn. applyDefaultItem turns an item's label
 * into an id through kDefaultItems and hands one field of MsoProbeDefault to the matching
 * DefaultItemCall handler. Logic thresholds appear as family names, and a chosen name is mapped
 * back to a voltage.
 */
#include "MsoSettingsText.h"

#include "Vemora_MApp.h"

#include "kit/DefaultItemCall.h"
#include "kit/DefaultItemWriter.h"
#include "kit/ExtClockPeriod.h"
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

// A threshold is shown by its family, not its voltage. The voltage is first turned into a family
// index, and that index into the family's name.
std::string familyName(float volts) {
    return CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(volts));
}

// The names come in index order 0 to kFamilies - 1, so a name's position in the list is its family
// index. The ThresholdA/B branch of applyDefaultItem relies on this when it maps a chosen name
// back with GetStringToIndex.
std::vector<std::string> familyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kFamilies; ++i)
        names.push_back(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(i));
    return names;
}

// These are the items that a cursor voltage item depends on. Probe and volts per division set its
// scale. Every cursor except the offset cursor (0) also depends on the offset cursor, which
// matches applyDefaultItem passing the offset cursor's voltage to the other three.
std::vector<std::string> cursorNeeds(const SettingsStrings& s, int cursor) {
    std::vector<std::string> names = {s(Probe), s(VoltsPerDiv)};
    if (cursor != 0)
        names.push_back(s(OffsetCursor));
    return names;
}

} // namespace

// Writes every default item in a fixed order, each under the label that s gives its id, so the
// text shows the same order each time.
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
    // The last argument is the enable flag that writeMemoryUpdate varies. Here it is passed as 1.
    w.AddMemorySizeItem(out, s(MemoryDepth), d.usMemory_Size_Number, 1);
    w.AddTextItem(out, s(TriggerPercent), corvanta::text::formatFixed(d.fTriggerBar_Percent));
    w.AddTriggerSourceItem(out, s(TriggerSource), d.nSel_Trigger_Source);
    w.AddDSOTriggerSetItem(out, s(AnalogTrigger), d.ucOSCO_Trigger_Set);
    w.AddEXTTriggerSetItem(out, s(ExtTrigger), d.ucEXT_Trigger_Set);
    w.AddIntItem(out, s(TriggerCount), d.usTrigger_Count);
    w.AddDSOInputModeItem(out, s(InputMode), d.nDSOInputMode);
    w.AddDSORunTypeItem(out, s(RunType), d.nDSORunType);
    w.AddDSOProbeItem(out, s(Probe), d.nDSOProbe_Mux);
    // The probe goes with the index because the volts-per-division choices are written per probe.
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
    // The family list is joined once and shared by both pods' threshold items.
    const std::string families = tables::joinChoices(familyNames());
    w.AddLAThresholdItem(out, s(ThresholdA), familyName(d.fLATrigger_Voltage_Level_PODA), families);
    w.AddLAThresholdItem(out, s(ThresholdB), familyName(d.fLATrigger_Voltage_Level_PODB), families);
    w.AddTextItem(out, s(UserThresholdA), corvanta::text::formatFixed(d.fUserDefineVoltage_PODA));
    w.AddTextItem(out, s(UserThresholdB), corvanta::text::formatFixed(d.fUserDefineVoltage_PODB));
    corvanta::settingstext::EndText(out);
}

// For each selected channel, writes only the items that fit its kind. Buses (IsBus nonzero) get
// the bus pen, fill, value mode and signal kind. Logic channels (Class 0 and not a bus) get the
// normal, Hi-Z and unknown pens. Class 1 signals get the four bar flags from cursorShown and the
// offset-moves-trigger flag.
void writeSelectedSignals(const SharedMemControlHandle* handle, int view, const int cursorShown[4],
                          int offsetMovesTrigger, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    const CDefaultItemWriter w(s);
    // View 1 reads the second row height. Every other view reads the first.
    const int row = view == 1 ? 1 : 0;
    // The walk ends when GetNextSelectChannel returns a negative index. With no selection, the
    // text holds only its begin and end.
    for (int i = GetFirstSelectChannel(handle); i >= 0; i = GetNextSelectChannel(handle, i)) {
        const SignalLabel* l = GetChannelSPtr(handle, i);
        // A channel without a label is skipped rather than ending the walk.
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

// Called when the probe changes, so the choices of the volts-per-division item can be rewritten
// for the new probe.
void writeVoltsPerDivUpdate(int probe, int index, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s).AddVoltagePerDivItem(out, s(VoltsPerDiv), probe, index);
    corvanta::settingstext::EndText(out);
}

void writeMemoryUpdate(int enabled, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    // Passes memory number 0 and the enable flag chosen by the interpolation handler.
    CDefaultItemWriter(s).AddMemorySizeItem(out, s(MemoryDepth), 0, enabled);
    corvanta::settingstext::EndText(out);
}

// Holds the label items of a selected signal plus the device's bar and offset-moves-trigger flags
// (numbered 0 to 4) and the sketch name. The list is built once, on the first call, and then
// shared by later calls.
const std::vector<corvanta::LabelItemName>& selectedItems() {
    using corvanta::LabelItem;
    static const std::vector<corvanta::LabelItemName> names = corvanta::labelItemsAnd({
        {ShowOffsetBar, LabelItem::Device, 0},
        {ShowTriggerBar, LabelItem::Device, 1},
        {ShowBar1, LabelItem::Device, 2},
        {ShowBar2, LabelItem::Device, 3},
        {OffsetMovesTrigger, LabelItem::Device, 4},
        {SketchName, LabelItem::SketchName},
    });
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
    // This is a linear search in table order, so when two ids share a label the earlier one wins.
    // Checking has first keeps an id that the table lacks from being looked up.
    for (unsigned int id : kDefaultItems)
        if (s.has(id) && s(id) == name)
            return id;
    return 0;
}

} // namespace

// Reads or applies one default item. StartDefaultItem gets the first chance, and only items it
// leaves unsettled reach the switch. Each case passes on its handler's result, and a label outside
// kDefaultItems returns -1.
int applyDefaultItem(int mode, const SettingsItem& item, MsoProbeDefault& d, int* changed, std::string* out,
                     const std::vector<std::string>* context, const SettingsStrings& s) {
    // An item that StartDefaultItem settles returns its result here, and no field of d is touched.
    if (const std::optional<int> done = corvanta::StartDefaultItem(mode, item, changed, out))
        return *done;
    const corvanta::DefaultItemCall c(mode, item, out, context, s);
    switch (defaultItemOf(item.name(), s)) {
    case PenHigh:
        return c.pen(d.HeightWave_Pixel, d.HeightWave_Line_Color);
    case PenLow:
        return c.pen(d.LowWave_Pixel, d.LowWave_Line_Color);
    case PenBus:
        return c.pen(d.BusWave_Pixel, d.BusWave_Line_Color);
    case PenNormal:
        return c.pen(d.NormalWave_Pixel, d.NormalWave_Line_Color);
    case PenHiZ:
        return c.pen(d.HiZWave_Pixel, d.HiZWave_Line_Color);
    case PenUnknown:
        return c.pen(d.UnknowWave_Pixel, d.UnknowWave_Line_Color);
    case PenAnalog:
        return c.pen(d.nDSOWave_Pixel, d.rDSOWave_Line_Color);
    case TextColor:
        return c.color(d.Wave_Text_Color);
    case BackColor:
        return c.color(d.Wave_BK_Color);
    case SelectColor:
        return c.color(d.Wave_SEL_Color);
    case BusFillColor:
        return c.color(d.BusFillPath_Color);
    case FillPath:
        return c.yesNo(d.bFillPath);
    case ShowValueAndTime:
        return c.yesNo(d.bShowValueAndTimeWidth);
    case SketchName:
        return c.yesNo(d.bProbeName_Sketch);
    case ExitApplyToDefault:
        return c.yesNo(d.bExitApplytoDefault);
    case OffsetMovesTrigger:
        return c.yesNo(d.bDCOffsetCatenaTriggerBar);
    case ShowOffsetBar:
        return c.yesNo(d.bShowDCOffserBar);
    case ShowTriggerBar:
        return c.yesNo(d.bShowTriggerVoltageBar);
    case ShowBar1:
        return c.yesNo(d.bShowVoltageBar1);
    case ShowBar2:
        return c.yesNo(d.bShowVoltageBar2);
    case TimeMode:
        return c.yesNo(d.bTime_FrequenceModeSel);
    case LogicRowHeight:
        return c.rowHeight(d.TreeItemHeight);
    case AnalogRowHeight:
        return c.rowHeight(d.nDSOWaveTreeItemHeight);
    case LogicBusImage:
        return c.image(d.nLABusImageIndex);
    case LogicChannelImage:
        return c.image(d.nLAChannelImageIndex);
    case AnalogImage:
        return c.image(d.nDSOImageIndex);
    case LogicName:
        return c.text(d.sLAName);
    case AnalogName:
        return c.text(d.sDSOName);
    case ShowValueMode:
        // The position in the list is the stored value, so choosing Hexadecimal stores 1.
        return c.choice(d.nShowValueMode, {s(ids::Binary), s(ids::Hexadecimal), s(ids::Decimal), s(ids::Ascii)});
    case MemoryDepth:
        return c.choice(d.usMemory_Size_Number, tables::memoryDepthTexts());
    case TriggerPercent:
        return c.percent(d.fTriggerBar_Percent);
    case TriggerSource:
        return c.choice(d.nSel_Trigger_Source,
                        {s(ids::TriggerSource0), s(ids::TriggerSource1), s(ids::TriggerSource2)});
    // The pictures 1..6 stand for the conditions 0..5; 0 switches the trigger off.
    case AnalogTrigger:
        return c.condition(d.ucOSCO_Trigger_Set, 0, 6);
    case ExtTrigger:
        return c.condition(d.ucEXT_Trigger_Set, 0, 6);
    case TriggerCount:
        // The trigger count is held to 1 through 65535.
        return c.wholeNumber(d.usTrigger_Count, 1, 65535);
    case InputMode:
        return c.choice(d.nDSOInputMode, {s(ids::InputGround), s(ids::InputDC), s(ids::InputAC)});
    case RunType:
        return c.choice(d.nDSORunType, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
    case Probe:
        // When the probe changes, this callback builds a volts-per-division update for the new
        // probe, keeping the current index.
        return c.probe(d.nDSOProbe_Mux, [&](int probe) {
            std::string update;
            writeVoltsPerDivUpdate(probe, d.nVoltage_Per_DIV, s, update);
            return update;
        });
    case PersistMode:
        return c.choice(d.nDSOPersistModeShowWave, {s(ids::Off), s(ids::On), s(ids::Infinite)});
    case Interpolation:
        // This callback builds a memory-depth update, using the enable flag the handler passes in.
        return c.interpolation(d.bDSONyquist, false, [&](int enabled) {
            std::string update;
            writeMemoryUpdate(enabled, s, update);
            return update;
        });
    case DrawLineMode:
        return c.choice(d.nDSODrawLineMode, {s(ids::DrawLines), s(ids::DrawDots)});
    case OffsetCursor:
        // The offset cursor passes false and a reference of 0.0. The other three cursors pass true
        // and the offset cursor's voltage, which is the same dependency that cursorNeeds lists.
        return c.cursor(d.dDSOCH1_DCOffsetCursorRealVoltage, false, d.nDSOProbe_Mux, d.nVoltage_Per_DIV, 0.0);
    case TriggerCursor:
        return c.cursor(d.dDSOCH1_TriggerCursorRealVoltage, true, d.nDSOProbe_Mux, d.nVoltage_Per_DIV,
                        d.dDSOCH1_DCOffsetCursorRealVoltage);
    case Bar1Cursor:
        return c.cursor(d.dDSOCH1_VolCursor1RealVoltage, true, d.nDSOProbe_Mux, d.nVoltage_Per_DIV,
                        d.dDSOCH1_DCOffsetCursorRealVoltage);
    case Bar2Cursor:
        return c.cursor(d.dDSOCH1_VolCursor2RealVoltage, true, d.nDSOProbe_Mux, d.nVoltage_Per_DIV,
                        d.dDSOCH1_DCOffsetCursorRealVoltage);
    case TriggerOut:
        return c.onOff(d.bEnable_TriggerOut);
    case TriggerOutSignal:
        return c.choice(d.nTriggerOutSignalSEL, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
    case KeyFunction:
        return c.choice(d.nExt_ButtonFunSEL, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
    case ClockEdge:
        return c.edge(d.ucEXT_ClockEdge_Set);
    case ClockPeriod:
        // A period text is accepted only under ExtClockPeriodRule.
        return c.time(d.sEXT_ClockPeriod, corvanta::ExtClockPeriodRule);
    case TimePerDiv:
        return c.choice(d.nTime_Per_DIV_Index, tables::timePerDivChoices());
    case SampleRate:
        return c.choice(d.nLASampleRate, tables::logicSampleRateChoices());
    case VoltsPerDiv:
        return c.voltsPerDiv(d.nVoltage_Per_DIV, d.nDSOProbe_Mux);
    case ThresholdA:
    case ThresholdB:
        // The threshold items act only while applying. In every case they return 0, whether or not
        // a family matched.
        if (c.applying()) {
            // "User Define" takes the user voltage held at this moment.
            const bool a = item.name() == s(ThresholdA);
            // The chosen family name is mapped back to its index by its position in familyNames. A
            // name not in the list gives a negative index and leaves the pod's voltage unchanged.
            const int family = corvanta::GetStringToIndex(c.value(), familyNames());
            if (family >= 0)
                (a ? d.fLATrigger_Voltage_Level_PODA : d.fLATrigger_Voltage_Level_PODB) =
                    static_cast<float>(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(
                        family, a ? d.fUserDefineVoltage_PODA : d.fUserDefineVoltage_PODB));
        }
        return 0;
    case UserThresholdA:
        // A user threshold is held to -6 through 6 volts.
        return c.real(d.fUserDefineVoltage_PODA, -6.0, 6.0);
    case UserThresholdB:
        return c.real(d.fUserDefineVoltage_PODB, -6.0, 6.0);
    default:
        // A label that matches no item id, or whose id has no case here, returns -1.
        return -1;
    }
}

} // namespace msosettings
