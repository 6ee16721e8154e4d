/*
 * Builds the oscilloscope's default settings: the model defaults, those overlaid with the
 * profile's keys, a check of each value against its allowed range, and the label defaults each
 * channel's signal row starts from. read starts from modelDefaults, reads every key with the model
 * value as its fallback, and ends with sanitize. A profile with missing or bad keys therefore
 * still yields values the views can use. Row heights, pens and images are bounded because the
 * views add them into pixel positions.
 */
#include "DsoDefaultSet.h"

#include "kit/ModuleHost.h"
#include "kit/ProfileValues.h"
#include "kit/SignalLabel.h"
#include "profile/Profile.h"
#include "text/UnitText.h"

#include <cmath>

namespace PV = corvanta::ProfileValues;
using PV::keep;

namespace {

// The one profile section all keys here are read from.
constexpr const char* S = DSODefaultSet_Struct::Section;

// "nDSOCH" + "1" + "Voltage_Per_DIV" and the like.
std::string channelKey(const char* head, int channel, const char* tail) {
    // Channel 0 gives "1" and any other value "2", so channel 0 with "nDSOCH" and
    // "Voltage_Per_DIV" yields "nDSOCH1Voltage_Per_DIV".
    return std::string(head) + (channel == 0 ? "1" : "2") + tail;
}

auto range(int low, int high) {
    // Both ends are inclusive: range(0, 2) accepts 0, 1 and 2.
    return [low, high](int v) { return v >= low && v <= high; };
}

bool isPulseTime(const std::string& text) {
    std::int64_t ps = 0;
    // The text must both look like a time and convert to picoseconds; the converted value is
    // discarded.
    return corvanta::IsTimeText(text) && corvanta::TimeStringToPicoseconds(text, ps);
}

} // namespace

DSODefaultSet_Struct DSODefaultSet_Struct::modelDefaults() {
    // Default-constructed values plus each channel's name and pen colour.
    DSODefaultSet_Struct d;
    d.CH[0].sDSOCHnName = "DSO CH1";
    d.CH[0].rDSOCHnWave_Line_Color = 33023; // orange
    d.CH[1].sDSOCHnName = "DSO CH2";
    d.CH[1].rDSOCHnWave_Line_Color = 65280; // green
    return d;
}

DSODefaultSet_Struct DSODefaultSet_Struct::read(const corvanta::Profile* p) {
    // def stays unchanged as the fallback for every key, while d collects what the profile holds.
    const DSODefaultSet_Struct def = modelDefaults();
    DSODefaultSet_Struct d = def;
    // The keys shared with the scope's other settings are read here.
    d.readScopeKeys(p, S, def);
    d.Wave_SEL_Color = PV::readColor(p, S, "Wave_SEL_Color", def.Wave_SEL_Color);
    for (int c = 0; c < 2; ++c) {
        DSOChannelDefault& ch = d.CH[c];
        const DSOChannelDefault& f = def.CH[c];
        ch.sDSOCHnName = PV::readText(p, S, channelKey("sDSOCH", c, "Name"), f.sDSOCHnName);
        ch.nDSOCHnWaveTreeItemHeight =
            PV::readInt(p, S, channelKey("nDSOCH", c, "WaveTreeItemHeight"), f.nDSOCHnWaveTreeItemHeight);
        ch.rDSOCHnWave_Line_Color =
            PV::readColor(p, S, channelKey("rDSOCH", c, "Wave_Line_Color"), f.rDSOCHnWave_Line_Color);
        ch.nDSOCHnWave_Pixel = PV::readInt(p, S, channelKey("nDSOCH", c, "Wave_Pixel"), f.nDSOCHnWave_Pixel);
        ch.nDSOCHnImageIndex = PV::readInt(p, S, channelKey("nDSOCH", c, "ImageIndex"), f.nDSOCHnImageIndex);
        ch.nDSOCHnInputMode = PV::readInt(p, S, channelKey("nDSOCH", c, "InputMode"), f.nDSOCHnInputMode);
        ch.nDSOCHnProbe_Mux = PV::readInt(p, S, channelKey("nDSOCH", c, "Probe_Mux"), f.nDSOCHnProbe_Mux);
        ch.nDSOCHnVoltage_Per_DIV =
            PV::readInt(p, S, channelKey("nDSOCH", c, "Voltage_Per_DIV"), f.nDSOCHnVoltage_Per_DIV);
        ch.dDSOCHn_DCOffsetCursorRealVoltage = PV::readReal(p, S, channelKey("dDSOCH", c, "_DCOffsetCursorRealVoltage"),
                                                            f.dDSOCHn_DCOffsetCursorRealVoltage);
        ch.dDSOCHn_TriggerCursorRealVoltage = PV::readReal(p, S, channelKey("dDSOCH", c, "_TriggerCursorRealVoltage"),
                                                           f.dDSOCHn_TriggerCursorRealVoltage);
        ch.dDSOCHn_VolCursor1RealVoltage =
            PV::readReal(p, S, channelKey("dDSOCH", c, "_VolCursor1RealVoltage"), f.dDSOCHn_VolCursor1RealVoltage);
        ch.dDSOCHn_VolCursor2RealVoltage =
            PV::readReal(p, S, channelKey("dDSOCH", c, "_VolCursor2RealVoltage"), f.dDSOCHn_VolCursor2RealVoltage);
    }
    d.nSel_Trigger_Source = PV::readInt(p, S, "nSel_Trigger_Source", def.nSel_Trigger_Source);
    d.nPulseWidthCompareType = PV::readInt(p, S, "nPulseWidthCompareType", def.nPulseWidthCompareType);
    d.sPulseWidthTimeValue1 = PV::readText(p, S, "sPulseWidthTimeValue1", def.sPulseWidthTimeValue1);
    d.sPulseWidthTimeValue2 = PV::readText(p, S, "sPulseWidthTimeValue2", def.sPulseWidthTimeValue2);
    d.nSampleRate = PV::readInt(p, S, "nSampleRate", def.nSampleRate);
    d.nDSO_BW_Limit = PV::readInt(p, S, "nDSO_BW_Limit", def.nDSO_BW_Limit);
    // The result of sanitize is not used here; read returns whatever values sanitize leaves.
    d.sanitize();
    return d;
}

bool DSODefaultSet_Struct::sanitize() {
    // Each field is passed to keep with its model default and a check. ok becomes false as soon as
    // any keep reports false, and the loop still checks every remaining field. Names and colours
    // are not checked.
    const DSODefaultSet_Struct def = modelDefaults();
    bool ok = true;
    auto finite = [](double v) { return std::isfinite(v); };
    for (int c = 0; c < 2; ++c) {
        DSOChannelDefault& ch = CH[c];
        const DSOChannelDefault& f = def.CH[c];
        // Rows, pens and pictures within what a settings text may set: the views add row heights
        // up into pixel positions.
        ok &= keep(ch.nDSOCHnWaveTreeItemHeight, f.nDSOCHnWaveTreeItemHeight, range(1, MaxRowHeight));
        ok &= keep(ch.nDSOCHnWave_Pixel, f.nDSOCHnWave_Pixel, range(0, MaxPenWidth));
        ok &= keep(ch.nDSOCHnImageIndex, f.nDSOCHnImageIndex, range(0, MaxImageIndex));
        ok &= keep(ch.nDSOCHnInputMode, f.nDSOCHnInputMode, range(0, 2));
        ok &= keep(ch.nDSOCHnProbe_Mux, f.nDSOCHnProbe_Mux, range(0, 3));
        ok &= keep(ch.nDSOCHnVoltage_Per_DIV, f.nDSOCHnVoltage_Per_DIV, range(0, 10));
        ok &= keep(ch.dDSOCHn_DCOffsetCursorRealVoltage, f.dDSOCHn_DCOffsetCursorRealVoltage, finite);
        ok &= keep(ch.dDSOCHn_TriggerCursorRealVoltage, f.dDSOCHn_TriggerCursorRealVoltage, finite);
        ok &= keep(ch.dDSOCHn_VolCursor1RealVoltage, f.dDSOCHn_VolCursor1RealVoltage, finite);
        ok &= keep(ch.dDSOCHn_VolCursor2RealVoltage, f.dDSOCHn_VolCursor2RealVoltage, finite);
    }
    ok &= sanitizeScopeKeys(def);
    // The memory size and the trigger-set fields are checked here too, though this function does
    // not read them.
    ok &= keep(nSel_Trigger_Source, def.nSel_Trigger_Source, range(0, 2));
    ok &= keep(nSampleRate, def.nSampleRate, range(0, 25));
    ok &= keep(usMemory_Size_Number, def.usMemory_Size_Number, [](std::uint16_t v) { return v <= 6; });
    ok &= keep(ucOSCO_Trigger_Set, def.ucOSCO_Trigger_Set, [](std::uint8_t v) { return v <= 8; });
    ok &= keep(ucEXT_Trigger_Set, def.ucEXT_Trigger_Set, [](std::uint8_t v) { return v <= 5; });
    ok &= keep(nDSO_BW_Limit, def.nDSO_BW_Limit, range(0, 3));
    ok &= keep(nPulseWidthCompareType, def.nPulseWidthCompareType, range(0, 8));
    ok &= keep(sPulseWidthTimeValue1, def.sPulseWidthTimeValue1, isPulseTime);
    ok &= keep(sPulseWidthTimeValue2, def.sPulseWidthTimeValue2, isPulseTime);
    return ok;
}

SignalLabelDefaults DSODefaultSet_Struct::signalLabelDefaults(int channel) const {
    // Channel 1 takes CH2's values and any other number takes CH1's. Row height, pen width and
    // colour are copied into both the DSO fields and the bus fields.
    const DSOChannelDefault& ch = CH[channel == 1 ? 1 : 0];
    SignalLabelDefaults d;
    d.nDSOWaveTreeItemHeight = ch.nDSOCHnWaveTreeItemHeight;
    d.nDSOWave_Pixel = ch.nDSOCHnWave_Pixel;
    d.rDSOWave_Line_Color = ch.rDSOCHnWave_Line_Color;
    d.nDSOImageIndex = ch.nDSOCHnImageIndex;
    d.TreeItemHeight = ch.nDSOCHnWaveTreeItemHeight;
    d.BusWave_Pixel = ch.nDSOCHnWave_Pixel;
    d.BusWave_Line_Color = ch.rDSOCHnWave_Line_Color;
    d.bProbeName_Sketch = bProbeName_Sketch;
    // 1.2 times the desktop's pixel measure, truncated: a measure of 2.5 gives 3. The remaining
    // pens and colours are fixed, apart from the background and selection colours taken from these
    // defaults.
    d.HeightWave_Pixel = static_cast<int>(std::trunc(1.2 * corvanta::ModuleHost::desktopPixelHimetric()));
    d.HeightWave_Line_Color = 255;
    d.LowWave_Pixel = 1;
    d.LowWave_Line_Color = 0xC8C8C8;
    d.NormalWave_Pixel = 1;
    d.NormalWave_Line_Color = 0x009600;
    d.HiZWave_Pixel = 1;
    d.HiZWave_Line_Color = 0xC80000;
    d.UnknowWave_Pixel = 1;
    d.UnknowWave_Line_Color = 200;
    d.Wave_Text_Color = 0xFFFFFF;
    d.Wave_BK_Color = Wave_BK_Color;
    d.Wave_SEL_Color = Wave_SEL_Color;
    d.BusFillPath_Color = 0xFF8080;
    return d;
}
