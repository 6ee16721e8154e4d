// The oscilloscope's model defaults in the profile section "DSO5300PROBEDEFAULT": values the device
// cannot use read as the model default of their key, and seeded mutations of whole profile files
// give defaults a device can work with.
#include "DsoTestFixture.h"

#include "kit/testing/DefaultsMutation.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* S = DSODefaultSet_Struct::Section;

// A key and a value the device cannot use (written as a string when text is set).
struct Bad {
    const char* key;
    const char* text;
    int value;
};
std::vector<Bad> outOfRangeValues() {
    return {
        {"nDSOCH1WaveTreeItemHeight", nullptr, 0},
        {"nDSOCH1WaveTreeItemHeight", nullptr, 10001}, // beyond what a settings text may set
        {"nDSOCH2WaveTreeItemHeight", nullptr, 2147483647},
        {"nDSOCH1Wave_Pixel", nullptr, -1},
        {"nDSOCH2Wave_Pixel", nullptr, 10001},
        {"nDSOCH1ImageIndex", nullptr, -2},
        {"nDSOCH2ImageIndex", nullptr, 1001},
        {"nDSOCH1InputMode", nullptr, 3},
        {"nDSOCH2Probe_Mux", nullptr, 4},
        {"nDSOCH1Voltage_Per_DIV", nullptr, 11},
        {"dDSOCH2_TriggerCursorRealVoltage", "1e999", 0},
        {"nSel_Trigger_Source", nullptr, 3},
        {"nSampleRate", nullptr, 26},
        {"usMemory_Size_Number", nullptr, 7},
        {"ucOSCO_Trigger_Set", nullptr, 9},
        {"nDSO_BW_Limit", nullptr, 4},
        {"nPulseWidthCompareType", nullptr, 9},
        {"sPulseWidthTimeValue1", "soon", 0},
        {"nTime_Per_DIV_Index", nullptr, 28},
    };
}

void writeBad(corvanta::Profile* profile, const Bad& c) {
    if (c.text)
        profile->writeString(S, c.key, c.text);
    else
        profile->writeInt(S, c.key, c.value);
}

} // namespace

TEST_F(DsoDeviceTest, OutOfRangeProfileValuesGiveTheModelDefaultForThatKey) {
    const DSODefaultSet_Struct model = DSODefaultSet_Struct::modelDefaults();
    for (const Bad& c : outOfRangeValues()) {
        profile->removeSection(S);
        writeBad(profile.get(), c);
        EXPECT_EQ(DSODefaultSet_Struct::read(profile.get()), model)
            << c.key << " = " << (c.text ? c.text : std::to_string(c.value));
    }
}

// Seeded mutations of profile files holding the model defaults, edited defaults and the values above,
// through the kit's model-defaults mutation run.
TEST_F(DsoDeviceTest, MutatedProfilesGiveDefaultsADeviceCanWorkWith) {
    const auto fileOf = [this](const std::function<void()>& write) {
        return corvanta::testing::profileFileWith(*profile, {S}, write);
    };
    DSODefaultSet_Struct edited = DSODefaultSet_Struct::modelDefaults();
    edited.CH[1].nDSOCHnWaveTreeItemHeight = 150;
    edited.CH[0].nDSOCHnVoltage_Per_DIV = 4;
    edited.CH[0].sDSOCHnName = "Clock";
    edited.nSampleRate = 3;
    edited.sPulseWidthTimeValue1 = "20ns";
    const std::vector<std::string> corpus = {
        fileOf([&] { DSODefaultSet_Struct::modelDefaults().write(profile.get()); }),
        fileOf([&] { edited.write(profile.get()); }), fileOf([&] {
            for (const Bad& c : outOfRangeValues())
                writeBad(profile.get(), c);
        })};
    auto dso = plugDso(1);
    corvanta::testing::mutateModelDefaults<CDSO5300App, DSODefaultSet_Struct>(
        corpus, corvanta::testing::mutationSeed(5301), corvanta::testing::mutationCount(300),
        profile->filePath() + ".mutated", [&] {
            Device& d = addDevice(identityOf(*dso));
            std::vector<VoltageCursorData_Struct*> cursors;
            finishAdding(d, cursors);
            return corvanta::testing::ModuleTestDevice<CDSO5300App>{d.app.get(), d.block.get(),
                                                                    [this, &d] { release(d); }};
        });
}
