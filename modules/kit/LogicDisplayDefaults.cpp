/*
 * Carries the logic display settings between a profile section, this struct and new signal labels.
 * readDisplayKeys fills each field from the key spelled like the field, and falls back to a
 * default struct's value. sanitizeDisplayKeys puts the default back for an out-of-range height,
 * width, image index or value display. writeDisplayKeys stores the fields under the same keys, and
 * fillLabelDefaults copies most of them into SignalLabelDefaults. Read and write share the key
 * spellings, so renaming a key on one side only makes later reads fall back to the default.
 */
#include "LogicDisplayDefaults.h"

#include "ModuleHost.h"
#include "ProfileValues.h"
#include "profile/Profile.h"

#include <cmath>

namespace corvanta {

namespace PV = ProfileValues;
using PV::keep;

// If the desktop pixel is 26.46 HIMETRIC, this gives 1.2 x 26.46 = 31.75, cut to 31, which matches
// the struct's HeightWave_Pixel default. trunc drops the fraction rather than rounding it.
int LogicDisplayDefaults::screenHighLineWidth() {
    return static_cast<int>(std::trunc(1.2 * ModuleHost::desktopPixelHimetric()));
}

// Each key is read on its own, so a section holding only some keys mixes stored values with def's.
// Colours come back through readColor, although writeDisplayKeys stored them with writeInt.
void LogicDisplayDefaults::readDisplayKeys(const Profile* p, const char* s, const LogicDisplayDefaults& def) {
    bFillPath = PV::readInt(p, s, "bFillPath", def.bFillPath);
    HeightWave_Line_Color = PV::readColor(p, s, "HeightWave_Line_Color", def.HeightWave_Line_Color);
    LowWave_Line_Color = PV::readColor(p, s, "LowWave_Line_Color", def.LowWave_Line_Color);
    BusWave_Line_Color = PV::readColor(p, s, "BusWave_Line_Color", def.BusWave_Line_Color);
    NormalWave_Line_Color = PV::readColor(p, s, "NormalWave_Line_Color", def.NormalWave_Line_Color);
    HiZWave_Line_Color = PV::readColor(p, s, "HiZWave_Line_Color", def.HiZWave_Line_Color);
    UnknowWave_Line_Color = PV::readColor(p, s, "UnknowWave_Line_Color", def.UnknowWave_Line_Color);
    BusFillPath_Color = PV::readColor(p, s, "BusFillPath_Color", def.BusFillPath_Color);
    Wave_Text_Color = PV::readColor(p, s, "Wave_Text_Color", def.Wave_Text_Color);
    Wave_SEL_Color = PV::readColor(p, s, "Wave_SEL_Color", def.Wave_SEL_Color);
    HeightWave_Pixel = PV::readInt(p, s, "HeightWave_Pixel", def.HeightWave_Pixel);
    LowWave_Pixel = PV::readInt(p, s, "LowWave_Pixel", def.LowWave_Pixel);
    BusWave_Pixel = PV::readInt(p, s, "BusWave_Pixel", def.BusWave_Pixel);
    NormalWave_Pixel = PV::readInt(p, s, "NormalWave_Pixel", def.NormalWave_Pixel);
    HiZWave_Pixel = PV::readInt(p, s, "HiZWave_Pixel", def.HiZWave_Pixel);
    UnknowWave_Pixel = PV::readInt(p, s, "UnknowWave_Pixel", def.UnknowWave_Pixel);
    TreeItemHeight = PV::readInt(p, s, "TreeItemHeight", def.TreeItemHeight);
    nShowValueMode = PV::readInt(p, s, "nShowValueMode", def.nShowValueMode);
    bShowValueAndTimeWidth = PV::readInt(p, s, "bShowValueAndTimeWidth", def.bShowValueAndTimeWidth);
    nLABusImageIndex = PV::readInt(p, s, "nLABusImageIndex", def.nLABusImageIndex);
    nLAChannelImageIndex = PV::readInt(p, s, "nLAChannelImageIndex", def.nLAChannelImageIndex);
    sLAName = PV::readText(p, s, "sLAName", def.sLAName);
}

// With no profile, nothing is written and the result is false.
bool LogicDisplayDefaults::writeDisplayKeys(Profile* p, const char* s) const {
    if (!p)
        return false;
    bool ok = true;
    // The helpers AND each write's result into ok, so every key is still attempted after a failed
    // write, and any failure makes the result false.
    auto i = [&](const char* key, int v) { ok &= PV::writeInt(p, s, key, v); };
    // A colour is stored as its int value through writeInt.
    auto c = [&](const char* key, COLORREF v) { ok &= PV::writeInt(p, s, key, static_cast<int>(v)); };
    i("bFillPath", bFillPath);
    c("HeightWave_Line_Color", HeightWave_Line_Color);
    c("LowWave_Line_Color", LowWave_Line_Color);
    c("BusWave_Line_Color", BusWave_Line_Color);
    c("NormalWave_Line_Color", NormalWave_Line_Color);
    c("HiZWave_Line_Color", HiZWave_Line_Color);
    c("UnknowWave_Line_Color", UnknowWave_Line_Color);
    c("BusFillPath_Color", BusFillPath_Color);
    c("Wave_Text_Color", Wave_Text_Color);
    c("Wave_SEL_Color", Wave_SEL_Color);
    i("HeightWave_Pixel", HeightWave_Pixel);
    i("LowWave_Pixel", LowWave_Pixel);
    i("BusWave_Pixel", BusWave_Pixel);
    i("NormalWave_Pixel", NormalWave_Pixel);
    i("HiZWave_Pixel", HiZWave_Pixel);
    i("UnknowWave_Pixel", UnknowWave_Pixel);
    i("TreeItemHeight", TreeItemHeight);
    i("nShowValueMode", nShowValueMode);
    i("bShowValueAndTimeWidth", bShowValueAndTimeWidth);
    i("nLABusImageIndex", nLABusImageIndex);
    i("nLAChannelImageIndex", nLAChannelImageIndex);
    ok &= PV::writeText(p, s, "sLAName", sLAName);
    return ok;
}

// The &= runs every check even after one has failed. bFillPath, bShowValueAndTimeWidth, the
// colours and sLAName are never checked.
bool LogicDisplayDefaults::sanitizeDisplayKeys(const LogicDisplayDefaults& def) {
    bool ok = true;
    auto width = [](int v) { return v >= 0; };
    // The row height must be at least 1, while widths and image indexes accept 0. For example, a
    // stored TreeItemHeight of 0 becomes 27 when def holds the struct's defaults.
    ok &= keep(TreeItemHeight, def.TreeItemHeight, [](int v) { return v >= 1; });
    ok &= keep(HeightWave_Pixel, def.HeightWave_Pixel, width);
    ok &= keep(LowWave_Pixel, def.LowWave_Pixel, width);
    ok &= keep(BusWave_Pixel, def.BusWave_Pixel, width);
    ok &= keep(NormalWave_Pixel, def.NormalWave_Pixel, width);
    ok &= keep(HiZWave_Pixel, def.HiZWave_Pixel, width);
    ok &= keep(UnknowWave_Pixel, def.UnknowWave_Pixel, width);
    // Only the value displays 0 to 3 pass; 4 or -1 takes def's value.
    ok &= keep(nShowValueMode, def.nShowValueMode, [](int v) { return v >= 0 && v <= 3; });
    ok &= keep(nLABusImageIndex, def.nLABusImageIndex, width);
    ok &= keep(nLAChannelImageIndex, def.nLAChannelImageIndex, width);
    return ok;
}

// Copies every display field except bShowValueAndTimeWidth and sLAName.
void LogicDisplayDefaults::fillLabelDefaults(SignalLabelDefaults& d) const {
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
    d.Wave_SEL_Color = Wave_SEL_Color;
    d.BusFillPath_Color = BusFillPath_Color;
}

} // namespace corvanta
