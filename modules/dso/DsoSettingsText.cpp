#include "DsoSettingsText.h"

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

constexpr ChannelIds kChannels[2] = {
    {1155, 1153, 1159, 1163, 1168, 1174, 1180, {1231, 1232, 1233, 1234}},
    {1156, 1154, 1162, 1164, 1172, 1177, 1184, {1235, 1236, 1237, 1238}},
};

// The memory depths the instrument has ("2K" .. "128K").
constexpr int kMemoryDepths = 7;
// The analog trigger conditions 0..8 and the external ones 0..5, shown as pictures 1..9 and 1..6.
constexpr int kAnalogConditions = 9;
constexpr int kExternalConditions = 6;
constexpr int kMaxRowHeight = 10000;
constexpr int kMaxPenWidth = 10000;
constexpr int kMaxImage = 1000;

CDefaultItemWriter::Choices writerChoices() {
    CDefaultItemWriter::Choices c;
    c.memoryDepths = "2K,4K,8K,16K,32K,64K,128K";
    c.analogTriggerConditions = "1,4,5,6,7,8";
    c.otherTriggerSource = 0;
    return c;
}

std::vector<std::string> cursorNeeds(const SettingsStrings& s, int cursor) {
    const ChannelIds& ch = kChannels[cursor / 4];
    std::vector<std::string> names = {s(ch.probe), s(ch.voltsPerDiv)};
    if (cursor % 4 != 0)
        names.push_back(s(ch.cursor[0]));
    return names;
}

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

const ChannelIds& channelIds(int channel) {
    return kChannels[channel == 1 ? 1 : 0];
}

std::string sampleRateText(int index) {
    // The logic analyzer's rates without its external clock, with the same value texts.
    return index >= 0 && index <= 25 ? tables::logicSampleRateText(index + 1) : tables::logicSampleRateText(25);
}

const std::vector<std::string>& sampleRateChoices() {
    static const std::vector<std::string> choices(tables::logicSampleRateChoices().begin() + 1,
                                                  tables::logicSampleRateChoices().end());
    return choices;
}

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
    const unsigned int limits[4] = {LimitNone, LimitCH1, LimitCH2, LimitBoth};
    w.AddChoiceItem(out, s(BandwidthLimit),
                    s(limits[d.nDSO_BW_Limit >= 0 && d.nDSO_BW_Limit <= 3 ? d.nDSO_BW_Limit : 0]),
                    corvanta::settingstext::KindList, s.joined({LimitNone, LimitCH1, LimitCH2, LimitBoth}));
    corvanta::settingstext::EndText(out);
}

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

void writeVoltsPerDivUpdate(int channel, int probe, int index, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s, writerChoices())
        .AddVoltagePerDivItem(out, s(channelIds(channel == 1 ? 0 : 1).voltsPerDiv), probe, index);
    corvanta::settingstext::EndText(out);
}

void writeMemoryUpdate(int enabled, const SettingsStrings& s, std::string& out) {
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(s, writerChoices()).AddMemorySizeItem(out, s(MemoryDepth), 0, enabled);
    corvanta::settingstext::EndText(out);
}

const std::vector<corvanta::LabelItemName>& selectedItems() {
    using corvanta::LabelItem;
    static const std::vector<corvanta::LabelItemName> names = {
        {ids::HighPen, LabelItem::HighPen},
        {ids::LowPen, LabelItem::LowPen},
        {ids::BusPen, LabelItem::BusPen},
        {ids::NormalPen, LabelItem::NPen},
        {ids::HiZPen, LabelItem::ZPen},
        {ids::UnknownPen, LabelItem::UPen},
        {ids::TextColor, LabelItem::TextColor},
        {ids::BackColor, LabelItem::BackColor},
        {ids::SelectColor, LabelItem::SelectColor},
        {ids::BusFillColor, LabelItem::BusFillColor},
        {ids::BusFill, LabelItem::Fill},
        {ids::RowHeight, LabelItem::RowHeight},
        {ids::ShowValueMode, LabelItem::ShowValueMode},
        {ids::ImageIndex, LabelItem::ImageIndex},
        {ids::SignalKind, LabelItem::SignalKind},
        {SketchName, LabelItem::SketchName},
        {ShowOffsetBar, LabelItem::Device, 0},
        {ShowTriggerBar, LabelItem::Device, 1},
        {ShowBar1, LabelItem::Device, 2},
        {ShowBar2, LabelItem::Device, 3},
        {OffsetMovesTrigger, LabelItem::Device, 4},
    };
    return names;
}

namespace {

// What an item name stands for: a fixed item (channel -1) or one of a channel's.
struct Found {
    unsigned int id = 0;
    int channel = -1;
};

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

template <class T> void choose(T& field, const std::string& value, const std::vector<std::string>& words) {
    const int at = corvanta::GetStringToIndex(value, words);
    if (at >= 0)
        field = static_cast<T>(at);
}

std::string contextAt(const std::vector<std::string>* context, std::size_t i) {
    return context && i < context->size() ? (*context)[i] : std::string();
}

// One of a channel's items.
int applyChannelItem(int mode, const SettingsItem& item, DSOChannelDefault& c, int channel, unsigned int id,
                     std::string* out, const std::vector<std::string>* context, const SettingsStrings& s) {
    const ChannelIds& ch = kChannels[channel];
    const bool apply = mode == Apply;
    const std::string& v = item.value();
    const int number = corvanta::text::leadingInt(v);
    auto answer = [&](const std::string& text) {
        if (out)
            *out = text;
    };
    if (id == ch.pen) {
        if (apply) {
            if (!corvanta::Check_INTStringValue_InRange(s, v, 0, kMaxPenWidth))
                return item.refusal();
            c.nDSOCHnWave_Pixel = number;
            c.rDSOCHnWave_Line_Color = item.color();
        }
    } else if (id == ch.height) {
        if (apply) {
            if (!corvanta::Check_INTStringValue_InRange(s, v, 1, kMaxRowHeight))
                return item.refusal();
            c.nDSOCHnWaveTreeItemHeight = number;
        }
    } else if (id == ch.image) {
        if (apply) {
            if (!corvanta::Check_INTStringValue_InRange(s, v, 0, kMaxImage))
                return item.refusal();
            c.nDSOCHnImageIndex = number;
        }
    } else if (id == ch.name) {
        if (apply)
            c.sDSOCHnName = v;
    } else if (id == ch.input) {
        if (apply)
            choose(c.nDSOCHnInputMode, v, {s(ids::InputGround), s(ids::InputDC), s(ids::InputAC)});
    } else if (id == ch.probe) {
        const int probe = corvanta::GetStringToIndex(v, tables::probeTexts());
        if (apply) {
            if (probe >= 0)
                c.nDSOCHnProbe_Mux = probe;
        } else if (mode == Check) {
            std::string update;
            writeVoltsPerDivUpdate(channel == 0 ? 1 : 2, probe, c.nDSOCHnVoltage_Per_DIV, s, update);
            answer(update);
        } else {
            answer(std::to_string(probe));
        }
    } else if (id == ch.voltsPerDiv) {
        const int at = corvanta::GetStringToIndex(v, tables::voltsPerDivChoices(c.nDSOCHnProbe_Mux));
        if (apply) {
            if (at >= 0)
                c.nDSOCHnVoltage_Per_DIV = at;
        } else if (mode == Context) {
            answer(std::to_string(at));
        }
    } else {
        // A cursor level in volts, checked against four divisions of the channel's setting.
        int k = 0;
        while (k < 4 && ch.cursor[k] != id)
            ++k;
        if (mode == Context) {
            answer(v);
            return 0;
        }
        const bool relative = k != 0;
        int probe = c.nDSOCHnProbe_Mux;
        int voltPerDiv = c.nDSOCHnVoltage_Per_DIV;
        double offset = c.dDSOCHn_DCOffsetCursorRealVoltage;
        if (mode == Check) {
            probe = corvanta::text::leadingInt(contextAt(context, 0));
            voltPerDiv = corvanta::text::leadingInt(contextAt(context, 1));
            offset = corvanta::text::leadingDouble(contextAt(context, 2));
        }
        if (!corvanta::CheckCursorVoltage(s, relative, voltPerDiv, probe, v, relative ? offset : 0.0))
            return item.refusal();
        if (apply) {
            double* levels[4] = {&c.dDSOCHn_DCOffsetCursorRealVoltage, &c.dDSOCHn_TriggerCursorRealVoltage,
                                 &c.dDSOCHn_VolCursor1RealVoltage, &c.dDSOCHn_VolCursor2RealVoltage};
            *levels[k] = corvanta::text::leadingDouble(v);
        }
    }
    return 0;
}

} // namespace

int applyDefaultItem(int mode, const SettingsItem& item, DSODefaultSet_Struct& d, int* changed, std::string* out,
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
    const Found found = itemOf(item.name(), s);
    if (found.id == 0)
        return -1;
    if (found.channel >= 0)
        return applyChannelItem(mode, item, d.CH[found.channel], found.channel, found.id, out, context, s);

    const bool apply = mode == Apply;
    const std::string& v = item.value();
    const int number = corvanta::text::leadingInt(v);
    auto whole = [&](int low, int high) { return corvanta::Check_INTStringValue_InRange(s, v, low, high); };
    const bool yes = corvanta::GetArrayStringAndCompareYES_NO(item, 10, s);
    const bool on = corvanta::GetArrayStringAndCompareON_OFF(item, 10, s);

    switch (found.id) {
    case ExitApplyToDefault:
    case SketchName:
    case OffsetMovesTrigger:
    case ShowOffsetBar:
    case ShowTriggerBar:
    case ShowBar1:
    case ShowBar2:
    case TimeMode:
        if (apply) {
            int& field = found.id == ExitApplyToDefault   ? d.bExitApplytoDefault
                         : found.id == SketchName         ? d.bProbeName_Sketch
                         : found.id == OffsetMovesTrigger ? d.bDCOffsetCatenaTriggerBar
                         : found.id == ShowOffsetBar      ? d.bShowDCOffserBar
                         : found.id == ShowTriggerBar     ? d.bShowTriggerVoltageBar
                         : found.id == ShowBar1           ? d.bShowVoltageBar1
                         : found.id == ShowBar2           ? d.bShowVoltageBar2
                                                          : d.bTime_FrequenceModeSel;
            field = yes ? 1 : 0;
        }
        return 0;
    case BackColor:
        if (apply)
            d.Wave_BK_Color = item.color();
        return 0;
    case SelectColor:
        if (apply)
            d.Wave_SEL_Color = item.color();
        return 0;
    case MemoryDepth:
        if (apply) {
            const std::vector<std::string> depths(tables::memoryDepthTexts().begin(),
                                                  tables::memoryDepthTexts().begin() + kMemoryDepths);
            choose(d.usMemory_Size_Number, v, depths);
        }
        return 0;
    case TriggerPercent:
        if (!corvanta::Check_FLOATStringValue_InRange(s, v, 0.0, 100.0))
            return item.refusal();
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
            const int conditions = found.id == AnalogTrigger ? kAnalogConditions : kExternalConditions;
            if (!whole(1, conditions))
                return item.refusal();
            (found.id == AnalogTrigger ? d.ucOSCO_Trigger_Set : d.ucEXT_Trigger_Set) =
                static_cast<std::uint8_t>(number - 1);
        }
        return 0;
    case TriggerCount:
        if (apply) {
            if (!whole(1, 65535))
                return item.refusal();
            d.usTrigger_Count = static_cast<std::uint16_t>(number);
        }
        return 0;
    case RunType:
        if (apply)
            choose(d.nDSORunType, v, {s(ids::RunAuto), s(ids::RunNormal), s(ids::RunSingle)});
        return 0;
    case PersistMode:
        if (apply)
            choose(d.nDSOPersistModeShowWave, v, {s(ids::Off), s(ids::On), s(ids::Infinite)});
        return 0;
    case Interpolation:
        if (apply) {
            d.bDSONyquist = on ? 1 : 0;
        } else if (out) {
            // sin(x)/x works on the shortest memory only: the depth can be chosen while it is off.
            std::string update;
            writeMemoryUpdate(v == s(ids::Off) ? 1 : 0, s, update);
            *out = update;
        }
        return 0;
    case DrawLineMode:
        if (apply)
            choose(d.nDSODrawLineMode, v, {s(ids::DrawLines), s(ids::DrawDots)});
        return 0;
    case TriggerOut:
        if (apply)
            d.bEnable_TriggerOut = on ? 1 : 0;
        return 0;
    case TriggerOutSignal:
        if (apply)
            choose(d.nTriggerOutSignalSEL, v, {s(ids::TriggerOutTrigger), s(ids::TriggerOut1kHz)});
        return 0;
    case KeyFunction:
        if (apply)
            choose(d.nExt_ButtonFunSEL, v, {s(ids::KeyNone), s(ids::KeyRunStop), s(ids::KeyForceTrigger)});
        return 0;
    case TimePerDiv:
        if (apply)
            choose(d.nTime_Per_DIV_Index, v, tables::timePerDivChoices());
        return 0;
    case SampleRate:
        if (apply)
            choose(d.nSampleRate, v, sampleRateChoices());
        return 0;
    case BandwidthLimit:
        if (apply)
            choose(d.nDSO_BW_Limit, v, {s(LimitNone), s(LimitCH1), s(LimitCH2), s(LimitBoth)});
        return 0;
    default:
        return -1;
    }
}

} // namespace dsosettings
