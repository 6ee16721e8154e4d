/*
 * Writes the oscilloscope's model defaults as settings text, and applies a named item of that text
 * back onto the defaults. It also writes the display items of the selected signals, and the
 * #UPDATE sections that re-render the volts/div or memory-depth item. An item name is resolved
 * through SettingsStrings into a fixed id or a per-channel id by itemOf. applyDefaultItem then
 * hands the matching field to a DefaultItemCall for its kind. Every writer here is built with the
 * same writerChoices. The per-channel cursor levels are kept in one order (offset, trigger, cursor
 * 1, cursor 2) in writeChannel, cursorNeeds and applyDefaultItem.
 */
#include "DsoSettingsText.h"

#include "kit/DefaultItemCall.h"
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

namespace dsosettings {

namespace {

// Index 0 holds CH1's string ids and index 1 holds CH2's. itemOf searches these before the fixed
// ids, so a name matching both resolves to the channel item.
constexpr ChannelIds kChannels[2] = {
    {1155, 1153, 1159, 1163, 1168, 1174, 1180, {1231, 1232, 1233, 1234}},
    {1156, 1154, 1162, 1164, 1172, 1177, 1184, {1235, 1236, 1237, 1238}},
};

// The memory depths the instrument has ("2K" .. "128K").
constexpr int kMemoryDepths = 7;
// The analog trigger conditions 0..8 and the external ones 0..5, shown as pictures 1..9 and 1..6.
constexpr int kAnalogConditions = 9;
constexpr int kExternalConditions = 6;

// Every writer built in this file takes these same choices, so an item is rendered with the same
// depth and trigger lists whichever function writes it.
CDefaultItemWriter::Choices writerChoices() {
    CDefaultItemWriter::Choices c;
    c.memoryDepths = "2K,4K,8K,16K,32K,64K,128K";
    c.analogTriggerConditions = "1,4,5,6,7,8";
    c.otherTriggerSource = 0;
    return c;
}

// Cursors are numbered 4 * channel + k. Each needs its channel's probe and volts/div items, and
// cursors with k of 1..3 also need the offset cursor's item. Cursor 6, for example, is CH2 with k
// = 2, so it needs CH2's probe, volts/div and offset-cursor items.
std::vector<std::string> cursorNeeds(const SettingsStrings& s, int cursor) {
    const ChannelIds& ch = kChannels[cursor / 4];
    std::vector<std::string> names = {s(ch.probe), s(ch.voltsPerDiv)};
    if (cursor % 4 != 0)
        names.push_back(s(ch.cursor[0]));
    return names;
}

// The levels must stay in the order of id.cursor, because cursorNeeds and applyDefaultItem index
// cursors by the same k.
void writeChannel(const CDefaultItemWriter& w, const DSOChannelDefault& c, int channel, const SettingsStrings& s,
                  std::string& out) {
    const ChannelIds& id = kChannels[channel];
    w.AddPenItem(out, s(id.pen), c.nDSOCHnWave_Pixel, c.rDSOCHnWave_Line_Color);
    w.AddIntItem(out, s(id.height), c.nDSOCHnWaveTreeItemHeight);
    w.AddImageIndexItem(out, s(id.image), c.nDSOCHnImageIndex);
    w.AddTextItem(out, s(id.name), c.sDSOCHnName);
    w.AddDSOInputModeItem(out, s(id.input), c.nDSOCHnInputMode);
    w.AddDSOProbeItem(out, s(id.probe), c.nDSOCHnProbe_Mux);
    w.AddVoltagePerDivItem(out, s(id.voltsPerDiv), c.nDSOCHnProbe_Mux, c.nDSOCHnVoltage_Per_DIV);
    const double levels[4] = {c.dDSOCHn_DCOffsetCursorRealVoltage, c.dDSOCHn_TriggerCursorRealVoltage,
                              c.dDSOCHn_VolCursor1RealVoltage, c.dDSOCHn_VolCursor2RealVoltage};
    for (int k = 0; k < 4; ++k)
        w.AddCursorVoltageItem(out, s(id.cursor[k]), levels[k], cursorNeeds(s, 4 * channel + k));
}

} // namespace

// Any channel other than 1 (such as -1 or 2) falls back to CH1's ids, so the table is never
// indexed out of range.
const ChannelIds& channelIds(int channel) {
    return kChannels[channel == 1 ? 1 : 0];
}

// An in-range index is shifted by one into the logic analyzer's table, so index 0 reads that
// table's entry 1.
std::string sampleRateText(int index) {
    // The logic analyzer's rates without its external clock, with the same value texts.
    return index >= 0 && index <= 25 ? tables::logicSampleRateText(index + 1) : tables::logicSampleRateText(25);
}

// Built once on the first call from the logic analyzer's choices minus the first. Its index i
// therefore names the same rate as sampleRateText(i), which is what lets writeDefaultSet and
// applyDefaultItem use one index for both.
const std::vector<std::string>& sampleRateChoices() {
    static const std::vector<std::string> choices(tables::logicSampleRateChoices().begin() + 1,
                                                  tables::logicSampleRateChoices().end());
    return choices;
}

// Writes a single #DEFAULT section: the display flags and colors, both channels, then the capture
// settings. The sample rate and the bandwidth limit are written as list items, each with its
// joined choices.
void writeDefaultSet(const DSODefaultSet_Struct& d, const SettingsStrings& s, std::string& out) {
    const CDefaultItemWriter w(s, writerChoices());
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    w.AddYesNoItem(out, s(ExitApplyToDefault), d.bExitApplytoDefault);
    w.AddYesNoItem(out, s(SketchName), d.bProbeName_Sketch);
    w.AddColorItem(out, s(BackColor), d.Wave_BK_Color);
    w.AddColorItem(out, s(SelectColor), d.Wave_SEL_Color);
    w.AddYesNoItem(out, s(OffsetMovesTrigger), d.bDCOffsetCatenaTriggerBar);
    w.AddYesNoItem(out, s(ShowOffsetBar), d.bShowDCOffserBar);
    w.AddYesNoItem(out, s(ShowTriggerBar), d.bShowTriggerVoltageBar);
    w.AddYesNoItem(out, s(ShowBar1), d.bShowVoltageBar1);
    w.AddYesNoItem(out, s(ShowBar2), d.bShowVoltageBar2);
    writeChannel(w, d.CH[0], 0, s, out);
    writeChannel(w, d.CH[1], 1, s, out);
    w.AddYesNoItem(out, s(TimeMode), d.bTime_FrequenceModeSel);
    w.AddMemorySizeItem(out, s(MemoryDepth), d.usMemory_Size_Number, 1);
    w.AddTextItem(out, s(TriggerPercent), corvanta::text::formatFixed(d.fTriggerBar_Percent));
    w.AddTriggerSourceItem(out, s(TriggerSource), d.nSel_Trigger_Source);
    w.AddDSOTriggerSetItem(out, s(AnalogTrigger), d.ucOSCO_Trigger_Set);
    w.AddEXTTriggerSetItem(out, s(ExtTrigger), d.ucEXT_Trigger_Set);
    w.AddIntItem(out, s(TriggerCount), d.usTrigger_Count);
    w.AddDSORunTypeItem(out, s(RunType), d.nDSORunType);
    w.AddDSOPersistModeItem(out, s(PersistMode), d.nDSOPersistModeShowWave);
    w.AddOnOffItem(out, s(Interpolation), d.bDSONyquist);
    w.AddDSODrawLineModeItem(out, s(DrawLineMode), d.nDSODrawLineMode);
    w.AddOnOffItem(out, s(TriggerOut), d.bEnable_TriggerOut);
    w.AddTriggerOutSignalItem(out, s(TriggerOutSignal), d.nTriggerOutSignalSEL);
    w.AddExtButtonFunctionItem(out, s(KeyFunction), d.nExt_ButtonFunSEL);
    w.AddTimePerDivItem(out, s(TimePerDiv), d.nTime_Per_DIV_Index);
    w.AddChoiceItem(out, s(SampleRate), sampleRateText(d.nSampleRate), corvanta::settingstext::KindList,
                    tables::joinChoices(sampleRateChoices()));
    // A stored limit outside 0..3 is written as LimitNone, so a value of 7 shows as no limit.
    const unsigned int limits[4] = {LimitNone, LimitCH1, LimitCH2, LimitBoth};
    w.AddChoiceItem(out, s(BandwidthLimit),
                    s(limits[d.nDSO_BW_Limit >= 0 && d.nDSO_BW_Limit <= 3 ? d.nDSO_BW_Limit : 0]),
                    corvanta::settingstext::KindList, s.joined({LimitNone, LimitCH1, LimitCH2, LimitBoth}));
    corvanta::settingstext::EndText(out);
}

// Walks the selected channels in the order of GetFirstSelectChannel and GetNextSelectChannel,
// skipping any with no label. Pane 1 reads row height 1 and every other pane reads row height 0.
// Only labels with ChannelFlag 1 get the four bar items from cursorShown (offset, trigger, bar 1,
// bar 2) and the offset-moves-trigger flag. This matches the Device indices 0..4 in selectedItems.
void writeSelectedSignals(const SharedMemControlHandle* handle, int pane, const int cursorShown[4],
                          int offsetMovesTrigger, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    const CDefaultItemWriter w(s, writerChoices());
    const int row = pane == 1 ? 1 : 0;
    for (int i = GetFirstSelectChannel(handle); i >= 0; i = GetNextSelectChannel(handle, i)) {
        const SignalLabel* l = GetChannelSPtr(handle, i);
        if (!l)
            continue;
        w.AddPenItem(out, s(ids::HighPen), l->HighPenWidth, l->HighColor);
        w.AddPenItem(out, s(ids::LowPen), l->LowPenWidth, l->LowColor);
        w.AddPenItem(out, s(ids::BusPen), l->BusPenWidth, l->BusColor);
        w.AddPenItem(out, s(ids::NormalPen), l->NPenWidth, l->NColor);
        w.AddPenItem(out, s(ids::HiZPen), l->ZPenWidth, l->ZColor);
        w.AddPenItem(out, s(ids::UnknownPen), l->UPenWidth, l->UColor);
        w.AddColorItem(out, s(ids::TextColor), l->TextColor);
        w.AddColorItem(out, s(ids::BackColor), l->BackColor);
        w.AddColorItem(out, s(ids::SelectColor), l->SelectColor);
        w.AddColorItem(out, s(ids::BusFillColor), l->BusFillColor);
        w.AddYesNoItem(out, s(ids::BusFill), l->Fill);
        w.AddIntItem(out, s(ids::RowHeight), l->RowHeight[row]);
        w.AddShowValueModeItem(out, s(ids::ShowValueMode), l->TextMode);
        w.AddImageIndexItem(out, s(ids::ImageIndex), l->ImageIndex);
        w.AddSignalKindItem(out, s(ids::SignalKind), l->Type);
        w.AddYesNoItem(out, s(SketchName), l->SketchName);
        if (l->ChannelFlag == 1) {
            w.AddYesNoItem(out, s(ShowOffsetBar), cursorShown[0]);
            w.AddYesNoItem(out, s(ShowTriggerBar), cursorShown[1]);
            w.AddYesNoItem(out, s(ShowBar1), cursorShown[2]);
            w.AddYesNoItem(out, s(ShowBar2), cursorShown[3]);
            w.AddYesNoItem(out, s(OffsetMovesTrigger), offsetMovesTrigger);
        }
    }
    corvanta::settingstext::EndText(out);
}

// Channels here are numbered from 1: 1 gives CH1's volts/div item and any other value gives CH2's.
// The item is rendered for the given probe, so its texts follow that probe.
void writeVoltsPerDivUpdate(int channel, int probe, int index, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s, writerChoices())
        .AddVoltagePerDivItem(out, s(channelIds(channel == 1 ? 0 : 1).voltsPerDiv), probe, index);
    corvanta::settingstext::EndText(out);
}

// Re-renders the memory depth item with value 0 and the given enabled flag.
void writeMemoryUpdate(int enabled, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s, writerChoices()).AddMemorySizeItem(out, s(MemoryDepth), 0, enabled);
    corvanta::settingstext::EndText(out);
}

// Built once: the label items of a selected signal plus the oscilloscope's own. Device indices
// 0..4 follow the order in which writeSelectedSignals writes cursorShown[0..3] and then the
// offset-moves-trigger flag.
const std::vector<corvanta::LabelItemName>& selectedItems() {
    using corvanta::LabelItem;
    static const std::vector<corvanta::LabelItemName> names = corvanta::labelItemsAnd({
        {SketchName, LabelItem::SketchName},
        {ShowOffsetBar, LabelItem::Device, 0},
        {ShowTriggerBar, LabelItem::Device, 1},
        {ShowBar1, LabelItem::Device, 2},
        {ShowBar2, LabelItem::Device, 3},
        {OffsetMovesTrigger, LabelItem::Device, 4},
    });
    return names;
}

namespace {

// What an item name stands for: a fixed item (channel -1) or one of a channel's.
struct Found {
    // An id of 0 means the name matched nothing.
    unsigned int id = 0;
    int channel = -1;
};

// A linear search comparing the name with the text of each id that SettingsStrings has. CH1's ids
// come first, then CH2's, then the fixed ones, and the first match wins. No match returns id 0
// with channel -1.
Found itemOf(const std::string& name, const SettingsStrings& s) {
    static constexpr unsigned int fixed[] = {
        ExitApplyToDefault, SketchName,   BackColor,  SelectColor, OffsetMovesTrigger, ShowOffsetBar, ShowTriggerBar,
        ShowBar1,           ShowBar2,     TimeMode,   MemoryDepth, TriggerPercent,     TriggerSource, AnalogTrigger,
        ExtTrigger,         TriggerCount, RunType,    PersistMode, Interpolation,      DrawLineMode,  TriggerOut,
        TriggerOutSignal,   KeyFunction,  TimePerDiv, SampleRate,  BandwidthLimit,
    };
    auto is = [&](unsigned int id) { return s.has(id) && s(id) == name; };
    for (int c = 0; c < 2; ++c) {
        const ChannelIds& ch = kChannels[c];
        for (unsigned int id : {ch.pen, ch.height, ch.image, ch.name, ch.input, ch.probe, ch.voltsPerDiv, ch.cursor[0],
                                ch.cursor[1], ch.cursor[2], ch.cursor[3]})
            if (is(id))
                return {id, c};
    }
    for (unsigned int id : fixed)
        if (is(id))
            return {id, -1};
    return {};
}

} // namespace

// StartDefaultItem may settle the item itself, and its value is then returned as is. Otherwise a
// name that resolves to nothing returns -1. A known name is handed to the DefaultItemCall method
// for its field's kind, and that method's result is returned.
int applyDefaultItem(int mode, const SettingsItem& item, DSODefaultSet_Struct& d, int* changed, std::string* out,
                     const std::vector<std::string>* context, const SettingsStrings& s) {
    if (const std::optional<int> done = corvanta::StartDefaultItem(mode, item, changed, out))
        return *done;
    const Found found = itemOf(item.name(), s);
    if (found.id == 0)
        return -1;
    const corvanta::DefaultItemCall c(mode, item, out, context, s);
    if (found.channel >= 0) {
        DSOChannelDefault& ch = d.CH[found.channel];
        const ChannelIds& id = kChannels[found.channel];
        if (found.id == id.pen)
            return c.pen(ch.nDSOCHnWave_Pixel, ch.rDSOCHnWave_Line_Color);
        if (found.id == id.height)
            return c.rowHeight(ch.nDSOCHnWaveTreeItemHeight);
        if (found.id == id.image)
            return c.image(ch.nDSOCHnImageIndex);
        if (found.id == id.name)
            return c.text(ch.sDSOCHnName);
        if (found.id == id.input)
            return c.choice(ch.nDSOCHnInputMode, {s(ids::InputGround), s(ids::InputDC), s(ids::InputAC)});
        if (found.id == id.probe)
            return c.probe(ch.nDSOCHnProbe_Mux, [&](int probe) {
                std::string update;
                writeVoltsPerDivUpdate(found.channel == 0 ? 1 : 2, probe, ch.nDSOCHnVoltage_Per_DIV, s, update);
                return update;
            });
        if (found.id == id.voltsPerDiv)
            return c.voltsPerDiv(ch.nDSOCHnVoltage_Per_DIV, ch.nDSOCHnProbe_Mux);
        // Ordered like id.cursor, so levels[k] belongs to cursor k. The flag k != 0 is true for
        // the trigger cursor and both voltage cursors, and each call also receives the channel's
        // offset level.
        double* levels[4] = {&ch.dDSOCHn_DCOffsetCursorRealVoltage, &ch.dDSOCHn_TriggerCursorRealVoltage,
                             &ch.dDSOCHn_VolCursor1RealVoltage, &ch.dDSOCHn_VolCursor2RealVoltage};
        for (int k = 0; k < 4; ++k)
            if (found.id == id.cursor[k])
                return c.cursor(*levels[k], k != 0, ch.nDSOCHnProbe_Mux, ch.nDSOCHnVoltage_Per_DIV,
                                ch.dDSOCHn_DCOffsetCursorRealVoltage);
        return -1;
    }

    switch (found.id) {
    case ExitApplyToDefault:
        return c.yesNo(d.bExitApplytoDefault);
    case SketchName:
        return c.yesNo(d.bProbeName_Sketch);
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
    case BackColor:
        return c.color(d.Wave_BK_Color);
    case SelectColor:
        return c.color(d.Wave_SEL_Color);
    // Only the first kMemoryDepths texts are offered, so a stored number of 7 or more matches no
    // choice.
    case MemoryDepth: {
        // The depths the instrument has: a value beyond them is no choice.
        const std::vector<std::string> depths(tables::memoryDepthTexts().begin(),
                                              tables::memoryDepthTexts().begin() + kMemoryDepths);
        return c.choice(d.usMemory_Size_Number, depths);
    }
    case TriggerPercent:
        return c.percent(d.fTriggerBar_Percent);
    case TriggerSource:
        return c.choice(d.nSel_Trigger_Source,
                        {s(ids::TriggerSource0), s(ids::TriggerSource1), s(ids::TriggerSource2)});
    case AnalogTrigger:
        return c.condition(d.ucOSCO_Trigger_Set, 1, kAnalogConditions);
    case ExtTrigger:
        return c.condition(d.ucEXT_Trigger_Set, 1, kExternalConditions);
    case TriggerCount:
        // The count is kept within 1..65535.
        return c.wholeNumber(d.usTrigger_Count, 1, 65535);
    case RunType:
        return c.choice(d.nDSORunType, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
    case PersistMode:
        return c.choice(d.nDSOPersistModeShowWave, {s(ids::Off), s(ids::On), s(ids::Infinite)});
    case Interpolation:
        // The callback turns the enabled flag it is given into an #UPDATE section for the memory
        // depth item.
        return c.interpolation(d.bDSONyquist, true, [&](int enabled) {
            std::string update;
            writeMemoryUpdate(enabled, s, update);
            return update;
        });
    case DrawLineMode:
        return c.choice(d.nDSODrawLineMode, {s(ids::DrawLines), s(ids::DrawDots)});
    case TriggerOut:
        return c.onOff(d.bEnable_TriggerOut);
    case TriggerOutSignal:
        return c.choice(d.nTriggerOutSignalSEL, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
    case KeyFunction:
        return c.choice(d.nExt_ButtonFunSEL, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
    case TimePerDiv:
        return c.choice(d.nTime_Per_DIV_Index, tables::timePerDivChoices());
    case SampleRate:
        return c.choice(d.nSampleRate, sampleRateChoices());
    case BandwidthLimit:
        // Same order as the limits array in writeDefaultSet, so an index reads back as the text
        // that was written for it.
        return c.choice(d.nDSO_BW_Limit, {s(LimitNone), s(LimitCH1), s(LimitCH2), s(LimitBoth)});
    default:
        return -1;
    }
}

} // namespace dsosettings
