/*
 * Reads, checks and writes the mixed-signal model's defaults in a single profile section. read
 * starts from modelDefaults, lets each key present in the profile replace its field, and then runs
 * sanitize so that every value the model cannot use falls back to its default. write stores the
 * display keys and then calls writeAcquisition, each inside a ProfileBatch, and it reports failure
 * if any single write or commit failed. signalLabelDefaults hands the display values on to new
 * signal labels.
 */
#include "MsoProbeDefault.h"

#include "kit/ExtClockPeriod.h"
#include "kit/ModuleHost.h"
#include "kit/ProfileValues.h"
#include "kit/SignalLabel.h"
#include "profile/Profile.h"

#include <cmath>

using corvanta::Profile;
namespace PV = corvanta::ProfileValues;
using PV::keep;

namespace {

// Every read and write in this file uses this section.
constexpr const char* S = MsoProbeDefault::Section;

// Both bounds are inclusive.
bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

// Non-finite values are rejected outright, whatever the bounds.
bool realInRange(double v, double low, double high) {
    return std::isfinite(v) && v >= low && v <= high;
}

} // namespace

// Only HeightWave_Pixel depends on the running program; every other field takes its member
// initializer.
MsoProbeDefault MsoProbeDefault::modelDefaults() {
    MsoProbeDefault d;
    d.HeightWave_Pixel = screenHighLineWidth();
    return d;
}

MsoProbeDefault MsoProbeDefault::read(const Profile* p) {
    // def is passed to every reader, so a missing key takes the model default.
    const MsoProbeDefault def = modelDefaults();
    MsoProbeDefault d = def;
    d.readScopeKeys(p, S, def);
    d.readDisplayKeys(p, S, def);
    d.nDSOWaveTreeItemHeight = PV::readInt(p, S, "nDSOWaveTreeItemHeight", def.nDSOWaveTreeItemHeight);
    d.rDSOWave_Line_Color = PV::readColor(p, S, "rDSOWave_Line_Color", def.rDSOWave_Line_Color);
    d.nDSOWave_Pixel = PV::readInt(p, S, "nDSOWave_Pixel", def.nDSOWave_Pixel);
    d.nDSOImageIndex = PV::readInt(p, S, "nDSOImageIndex", def.nDSOImageIndex);
    d.sDSOName = PV::readText(p, S, "sDSOName", def.sDSOName);
    d.dDSOCH1_DCOffsetCursorRealVoltage =
        PV::readReal(p, S, "dDSOCH1_DCOffsetCursorRealVoltage", def.dDSOCH1_DCOffsetCursorRealVoltage);
    d.dDSOCH1_TriggerCursorRealVoltage =
        PV::readReal(p, S, "dDSOCH1_TriggerCursorRealVoltage", def.dDSOCH1_TriggerCursorRealVoltage);
    d.dDSOCH1_VolCursor1RealVoltage =
        PV::readReal(p, S, "dDSOCH1_VolCursor1RealVoltage", def.dDSOCH1_VolCursor1RealVoltage);
    d.dDSOCH1_VolCursor2RealVoltage =
        PV::readReal(p, S, "dDSOCH1_VolCursor2RealVoltage", def.dDSOCH1_VolCursor2RealVoltage);

    d.nSel_Trigger_Source = PV::readInt(p, S, "nSel_Trigger_Source", def.nSel_Trigger_Source);
    d.nDSOInputMode = PV::readInt(p, S, "nDSOInputMode", def.nDSOInputMode);
    d.nDSOProbe_Mux = PV::readInt(p, S, "nDSOProbe_Mux", def.nDSOProbe_Mux);
    d.ucEXT_ClockEdge_Set = PV::readUInt8(p, S, "ucEXT_ClockEdge_Set", def.ucEXT_ClockEdge_Set);
    d.sEXT_ClockPeriod = PV::readText(p, S, "sEXT_ClockPeriod", def.sEXT_ClockPeriod);
    d.nLASampleRate = PV::readInt(p, S, "nLASampleRate", def.nLASampleRate);
    d.nVoltage_Per_DIV = PV::readInt(p, S, "nVoltage_Per_DIV", def.nVoltage_Per_DIV);
    // Reals are read as doubles and narrowed to float; sanitize checks the float afterwards.
    d.fUserDefineVoltage_PODA =
        static_cast<float>(PV::readReal(p, S, "fUserDefineVoltage_PODA", def.fUserDefineVoltage_PODA));
    d.fUserDefineVoltage_PODB =
        static_cast<float>(PV::readReal(p, S, "fUserDefineVoltage_PODB", def.fUserDefineVoltage_PODB));
    d.fLATrigger_Voltage_Level_PODA =
        static_cast<float>(PV::readReal(p, S, "fLATrigger_Voltage_Level_PODA", def.fLATrigger_Voltage_Level_PODA));
    d.fLATrigger_Voltage_Level_PODB =
        static_cast<float>(PV::readReal(p, S, "fLATrigger_Voltage_Level_PODB", def.fLATrigger_Voltage_Level_PODB));
    // sanitize's result is dropped: read always returns a usable record, whether or not values
    // were replaced.
    d.sanitize();
    return d;
}

// Each check is combined with &=, which does not short-circuit, so every field is checked even
// after one has failed.
bool MsoProbeDefault::sanitize() {
    const MsoProbeDefault def = modelDefaults();
    bool ok = true;
    // Pens, rows and pictures within what a settings text may set: the views add row heights up
    // into pixel positions.
    auto width = [](int v) { return inRange(v, 0, MaxPenWidth); };
    // Row heights start at 1, unlike widths and image indexes, which may be 0.
    auto height = [](int v) { return inRange(v, 1, MaxRowHeight); };
    auto index = [](int v) { return inRange(v, 0, MaxImageIndex); };
    // Builds an inclusive predicate for a given range, such as 0-2 for the trigger source.
    auto range = [](int low, int high) { return [low, high](int v) { return inRange(v, low, high); }; };
    // The float is promoted to double for realInRange.
    auto realF = [](float low, float high) { return [low, high](float v) { return realInRange(v, low, high); }; };
    auto anyVolts = [](double v) { return std::isfinite(v); };
    // Trigger conditions 0-5, or 0xFF for off.
    auto condition = [](std::uint8_t v) { return v <= 5 || v == 0xFF; };

    ok &= sanitizeDisplayKeys(def);
    ok &= keep(nDSOWaveTreeItemHeight, def.nDSOWaveTreeItemHeight, height);
    ok &= keep(nDSOWave_Pixel, def.nDSOWave_Pixel, width);
    ok &= keep(nDSOImageIndex, def.nDSOImageIndex, index);
    ok &= keep(dDSOCH1_DCOffsetCursorRealVoltage, def.dDSOCH1_DCOffsetCursorRealVoltage, anyVolts);
    ok &= keep(dDSOCH1_TriggerCursorRealVoltage, def.dDSOCH1_TriggerCursorRealVoltage, anyVolts);
    ok &= keep(dDSOCH1_VolCursor1RealVoltage, def.dDSOCH1_VolCursor1RealVoltage, anyVolts);
    ok &= keep(dDSOCH1_VolCursor2RealVoltage, def.dDSOCH1_VolCursor2RealVoltage, anyVolts);

    ok &= sanitizeScopeKeys(def);
    // Memory numbers 0-10; only 3-10 select a depth in Convert_Memory_Number_To_ThisDevice_Set.
    ok &= keep(usMemory_Size_Number, def.usMemory_Size_Number, [](std::uint16_t v) { return v <= 10; });
    ok &= keep(nSel_Trigger_Source, def.nSel_Trigger_Source, range(0, 2));
    ok &= keep(ucOSCO_Trigger_Set, def.ucOSCO_Trigger_Set, condition);
    ok &= keep(ucEXT_Trigger_Set, def.ucEXT_Trigger_Set, condition);
    ok &= keep(nDSOInputMode, def.nDSOInputMode, range(0, 2));
    ok &= keep(nDSOProbe_Mux, def.nDSOProbe_Mux, range(0, 3));
    // The clock period text is checked by the kit function instead of a predicate.
    ok &= corvanta::KeepStoredExtClockPeriod(sEXT_ClockPeriod, def.sEXT_ClockPeriod);
    ok &= keep(nLASampleRate, def.nLASampleRate, range(0, 27));
    ok &= keep(nVoltage_Per_DIV, def.nVoltage_Per_DIV, range(0, 10));
    ok &= keep(fUserDefineVoltage_PODA, def.fUserDefineVoltage_PODA, realF(-6.0f, 6.0f));
    ok &= keep(fUserDefineVoltage_PODB, def.fUserDefineVoltage_PODB, realF(-6.0f, 6.0f));
    ok &= keep(fLATrigger_Voltage_Level_PODA, def.fLATrigger_Voltage_Level_PODA, realF(-6.0f, 6.0f));
    ok &= keep(fLATrigger_Voltage_Level_PODB, def.fLATrigger_Voltage_Level_PODB, realF(-6.0f, 6.0f));
    return ok;
}

namespace {

// Collects the success of every write, so one failed write does not stop the ones after it.
struct Writer {
    Profile* p;
    bool ok = true;
    void i(const char* key, int v) { ok &= PV::writeInt(p, S, key, v); }
    // The colour is stored as an int.
    void c(const char* key, corvanta::COLORREF v) { ok &= PV::writeInt(p, S, key, static_cast<int>(v)); }
    void r(const char* key, double v) { ok &= PV::writeReal(p, S, key, v); }
    void t(const char* key, const std::string& v) { ok &= PV::writeText(p, S, key, v); }
};

} // namespace

// A null profile fails at once. Otherwise commit is called first, and every partial result decides
// the returned value.
bool MsoProbeDefault::write(Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    Writer w{p};
    const bool logic = writeDisplayKeys(p, S);
    w.i("nDSOWaveTreeItemHeight", nDSOWaveTreeItemHeight);
    w.c("rDSOWave_Line_Color", rDSOWave_Line_Color);
    w.i("nDSOWave_Pixel", nDSOWave_Pixel);
    w.i("nDSOImageIndex", nDSOImageIndex);
    w.t("sDSOName", sDSOName);
    const bool display = writeScopeDisplayKeys(p, S);
    // A full write therefore also stores the acquisition keys, inside its own batch.
    const bool acquisition = writeAcquisition(p);
    return batch.commit() && w.ok && logic && display && acquisition;
}

// Adds the model's acquisition keys to the kit's shared scope acquisition keys. The clock edge
// byte is widened to int.
bool MsoProbeDefault::writeAcquisition(Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    Writer w{p};
    const bool scope = writeScopeAcquisitionKeys(p, S);
    w.i("nSel_Trigger_Source", nSel_Trigger_Source);
    w.i("nDSOInputMode", nDSOInputMode);
    w.i("nDSOProbe_Mux", nDSOProbe_Mux);
    w.i("ucEXT_ClockEdge_Set", ucEXT_ClockEdge_Set);
    w.t("sEXT_ClockPeriod", sEXT_ClockPeriod);
    w.i("nLASampleRate", nLASampleRate);
    w.i("nVoltage_Per_DIV", nVoltage_Per_DIV);
    w.r("fUserDefineVoltage_PODA", fUserDefineVoltage_PODA);
    w.r("fUserDefineVoltage_PODB", fUserDefineVoltage_PODB);
    w.r("fLATrigger_Voltage_Level_PODA", fLATrigger_Voltage_Level_PODA);
    w.r("fLATrigger_Voltage_Level_PODB", fLATrigger_Voltage_Level_PODB);
    w.r("dDSOCH1_DCOffsetCursorRealVoltage", dDSOCH1_DCOffsetCursorRealVoltage);
    w.r("dDSOCH1_TriggerCursorRealVoltage", dDSOCH1_TriggerCursorRealVoltage);
    w.r("dDSOCH1_VolCursor1RealVoltage", dDSOCH1_VolCursor1RealVoltage);
    w.r("dDSOCH1_VolCursor2RealVoltage", dDSOCH1_VolCursor2RealVoltage);
    return batch.commit() && w.ok && scope;
}

// The kit fills the logic label values first, and the DSO values are set after it.
SignalLabelDefaults MsoProbeDefault::signalLabelDefaults() const {
    SignalLabelDefaults s;
    fillLabelDefaults(s);
    s.nDSOWaveTreeItemHeight = nDSOWaveTreeItemHeight;
    s.nDSOWave_Pixel = nDSOWave_Pixel;
    s.rDSOWave_Line_Color = rDSOWave_Line_Color;
    s.nDSOImageIndex = nDSOImageIndex;
    s.bProbeName_Sketch = bProbeName_Sketch;
    s.Wave_BK_Color = Wave_BK_Color;
    return s;
}
