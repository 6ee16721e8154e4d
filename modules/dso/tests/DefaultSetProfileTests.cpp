// The oscilloscope's model defaults in the profile section "DSO5300PROBEDEFAULT": values the device
// cannot use read as the model default of their key, and seeded mutations of whole profile files
// give defaults a device can work with.
#include "DsoTestFixture.h"
#include "Mutator.h"

#include "ProfileMutation.h"
#include "kit/testing/DeviceChecks.h"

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

// Seeded mutations of profile files holding the model defaults, edited defaults and the values above:
// whatever the file holds, a device made from it has labels in range and a sample rate, programs
// its instrument and writes its default-set text, and the defaults read save and read back the same.
TEST_F(DsoDeviceTest, MutatedProfilesGiveDefaultsADeviceCanWorkWith) {
    const auto fileOf = [this](const std::function<void()>& write) {
        profile->removeSection(S);
        write();
        profile->flush();
        return corvanta::testing::readFileBytes(profile->filePath());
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
    const std::uint32_t seed = corvanta::testing::mutationSeed(5301);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, corvanta::testing::profileTokens());
    const auto check = [&](corvanta::IniProfile& mutated) {
        const DSODefaultSet_Struct read = DSODefaultSet_Struct::read(&mutated);
        Device& d = addDevice(identityOf(*dso));
        std::vector<VoltageCursorData_Struct*> cursors;
        finishAdding(d, cursors);
        CDSO5300App& app = *d.app;
        ASSERT_TRUE(corvanta::testing::labelsHold(*d.block));
        ASSERT_GT(app.GetThisDeviceSampleRate(), 0.0);
        std::string text;
        app.GetThisDeviceDefaultCustomerSet(text);
        ASSERT_EQ(text.rfind("#DEFAULT\n", 0), 0u);
        ASSERT_TRUE(app.GetDevice());
        EXPECT_TRUE(app.Config_Device(0));
        app.CloseUSB();
        release(d);
        // What was read saves and is read again as it was saved; reals kept as text lose what lies
        // beyond their written digits once.
        read.write(&mutated);
        const DSODefaultSet_Struct saved = DSODefaultSet_Struct::read(&mutated);
        saved.write(&mutated);
        ASSERT_EQ(DSODefaultSet_Struct::read(&mutated), saved);
    };
    corvanta::testing::mutateProfileFiles(corpus, mutator, corvanta::testing::mutationCount(60),
                                          profile->filePath() + ".mutated", check);
}
