// The model defaults in the profile section "MSO3700PROBEDEFAULT".
#include "MsoTestFixture.h"

#include "kit/testing/DefaultsMutation.h"
#include "kit/testing/StoredClockPeriods.h"

#include "kit/SignalLabel.h"

#include <QFile>

#include <functional>

namespace {

// Every profile call in these tests reads or writes only this section, so removing it resets the
// defaults to a fresh state.
constexpr const char* S = MsoProbeDefault::Section;

// The defaults of the model, key by key, as the profile holds them after they were written.
struct KeyValue {
    const char* key;
    const char* text; // string keys (texts and reals), or null
    int value;        // integer keys
};
// The fresh-profile test checks each row after writing the defaults back. When text is set, the
// stored string must match exactly, and reals are expected with six decimals as in "1.500000".
// Otherwise getInt must return the value, and its fallback of -12345 makes a missing key fail.
const KeyValue kModelDefaults[] = {
    {"bFillPath", nullptr, 1},
    {"TreeItemHeight", nullptr, 27},
    {"HeightWave_Pixel", nullptr, 31}, // 1.2 x 26.46 HIMETRIC (a 96 dpi pixel)
    {"LowWave_Pixel", nullptr, 1},
    {"BusWave_Pixel", nullptr, 1},
    {"NormalWave_Pixel", nullptr, 1},
    {"HiZWave_Pixel", nullptr, 1},
    {"UnknowWave_Pixel", nullptr, 1},
    {"HeightWave_Line_Color", nullptr, 0x0000FF},
    {"LowWave_Line_Color", nullptr, 0x808080},
    {"BusWave_Line_Color", nullptr, 0xFFFF00},
    {"NormalWave_Line_Color", nullptr, 0x009600},
    {"HiZWave_Line_Color", nullptr, 0xC80000},
    {"UnknowWave_Line_Color", nullptr, 0x0000C8},
    {"Wave_Text_Color", nullptr, 0xFFFFFF},
    {"Wave_BK_Color", nullptr, 0},
    {"Wave_SEL_Color", nullptr, 0},
    {"BusFillPath_Color", nullptr, 0xC08080},
    {"nShowValueMode", nullptr, 1},
    {"bShowValueAndTimeWidth", nullptr, 1},
    {"nLABusImageIndex", nullptr, 4},
    {"nLAChannelImageIndex", nullptr, 1},
    {"sLAName", "Logic Analyzer", 0},
    {"bProbeName_Sketch", nullptr, 1},
    {"bExitApplytoDefault", nullptr, 1},
    {"bDCOffsetCatenaTriggerBar", nullptr, 1},
    {"bShowDCOffserBar", nullptr, 1},
    {"bShowTriggerVoltageBar", nullptr, 1},
    {"bShowVoltageBar1", nullptr, 1},
    {"bShowVoltageBar2", nullptr, 1},
    {"nDSOWaveTreeItemHeight", nullptr, 220},
    {"rDSOWave_Line_Color", nullptr, 0x0080FF},
    {"nDSOWave_Pixel", nullptr, 1},
    {"nDSOImageIndex", nullptr, 6},
    {"sDSOName", "DSO ", 0},
    {"dDSOCH1_DCOffsetCursorRealVoltage", "0.000000", 0},
    {"dDSOCH1_TriggerCursorRealVoltage", "0.000000", 0},
    {"dDSOCH1_VolCursor1RealVoltage", "0.000000", 0},
    {"dDSOCH1_VolCursor2RealVoltage", "0.000000", 0},
    {"bTime_FrequenceModeSel", nullptr, 1},
    {"usMemory_Size_Number", nullptr, 0},
    {"fTriggerBar_Percent", "50.000000", 0},
    {"nSel_Trigger_Source", nullptr, 1},
    {"ucOSCO_Trigger_Set", nullptr, 0},
    {"ucEXT_Trigger_Set", nullptr, 3},
    {"usTrigger_Count", nullptr, 1},
    {"nDSOInputMode", nullptr, 0},
    {"nDSORunType", nullptr, 0},
    {"nDSOProbe_Mux", nullptr, 1},
    {"nDSOPersistModeShowWave", nullptr, 1},
    {"bDSONyquist", nullptr, 0},
    {"nDSODrawLineMode", nullptr, 0},
    {"bEnable_TriggerOut", nullptr, 0},
    {"nTriggerOutSignalSEL", nullptr, 0},
    {"nExt_ButtonFunSEL", nullptr, 1},
    {"ucEXT_ClockEdge_Set", nullptr, 4},
    {"sEXT_ClockPeriod", "10ns", 0},
    {"nTime_Per_DIV_Index", nullptr, 27},
    {"nLASampleRate", nullptr, 25},
    {"nVoltage_Per_DIV", nullptr, 0},
    {"fUserDefineVoltage_PODA", "1.500000", 0},
    {"fUserDefineVoltage_PODB", "1.500000", 0},
    {"fLATrigger_Voltage_Level_PODA", "1.500000", 0},
    {"fLATrigger_Voltage_Level_PODB", "1.500000", 0},
};

// Defaults away from the model's in every key.
MsoProbeDefault customDefaults() {
    // Starting from the model defaults keeps any field not assigned below at the model's value, so
    // the round trip still compares a complete record.
    MsoProbeDefault d = MsoProbeDefault::modelDefaults();
    d.bFillPath = 0;
    d.TreeItemHeight = 31;
    d.HeightWave_Pixel = 40;
    d.UnknowWave_Pixel = 3;
    d.HiZWave_Line_Color = 0x123456;
    d.BusFillPath_Color = 0xFFFFFF;
    d.nShowValueMode = 3;
    // The name carries non-ASCII bytes, so the round trip through the reopened file also checks
    // that UTF-8 text survives.
    d.sLAName = "Bus \xE5\x8C\xAF\xE6\xB5\x81"; // UTF-8 text
    d.bExitApplytoDefault = 0;
    d.bShowVoltageBar2 = 0;
    d.sDSOName = "Scope";
    d.dDSOCH1_DCOffsetCursorRealVoltage = -1.25;
    d.dDSOCH1_TriggerCursorRealVoltage = 0.123456;
    d.dDSOCH1_VolCursor2RealVoltage = 7.5;
    d.bTime_FrequenceModeSel = 0;
    // This is the top of the accepted range: outOfRangeValues lists 11 for this key.
    d.usMemory_Size_Number = 10;
    d.fTriggerBar_Percent = 12.5f;
    d.nSel_Trigger_Source = 2;
    d.ucOSCO_Trigger_Set = 5;
    // This is the largest byte value, while 9 is listed as unusable; the round trip expects 0xFF
    // to be kept.
    d.ucEXT_Trigger_Set = 0xFF;
    // This is the largest value a 16-bit count holds; 65536 and 0 are both listed as unusable.
    d.usTrigger_Count = 65535;
    d.nDSOInputMode = 2;
    d.nDSORunType = 2;
    d.nDSOProbe_Mux = 3;
    d.nDSOPersistModeShowWave = 2;
    d.bDSONyquist = 1;
    d.nDSODrawLineMode = 1;
    d.bEnable_TriggerOut = 1;
    d.nTriggerOutSignalSEL = 1;
    d.nExt_ButtonFunSEL = 2;
    d.ucEXT_ClockEdge_Set = 3;
    d.sEXT_ClockPeriod = "1.5us";
    // The lowest index; -1 and 28 lie outside, so 0 and 27 (the model default) bound the range.
    d.nTime_Per_DIV_Index = 0;
    d.nLASampleRate = 0;
    // The largest accepted index; 11 and -3 are listed as unusable.
    d.nVoltage_Per_DIV = 10;
    d.fUserDefineVoltage_PODA = -6.0f;
    d.fUserDefineVoltage_PODB = 0.25f;
    d.fLATrigger_Voltage_Level_PODA = 0.9f;
    d.fLATrigger_Voltage_Level_PODB = -1.3f;
    return d;
}

// Values the device cannot use, each read as the model default for its key.
struct Bad {
    // Several keys appear twice in the list below, once past each end of their range, so both
    // bounds are exercised.
    const char* key;
    // Real and clock-period keys are written as strings, so the reader must parse text such as
    // "1e999" or "fast" and fall back to the model default.
    const char* text; // written as a string when set
    int value;
};
// A fresh vector is returned on each call; the golden test and the mutation corpus both iterate
// it.
std::vector<Bad> outOfRangeValues() {
    return {
        {"nTime_Per_DIV_Index", nullptr, 28},
        {"nTime_Per_DIV_Index", nullptr, -1},
        {"nLASampleRate", nullptr, 28},
        {"nVoltage_Per_DIV", nullptr, 11},
        {"nVoltage_Per_DIV", nullptr, -3},
        {"usMemory_Size_Number", nullptr, 11},
        {"nDSOProbe_Mux", nullptr, 4},
        {"nDSOInputMode", nullptr, 3},
        {"nDSORunType", nullptr, 7},
        {"nSel_Trigger_Source", nullptr, 3},
        {"nDSOPersistModeShowWave", nullptr, 3},
        {"nDSODrawLineMode", nullptr, 2},
        {"nTriggerOutSignalSEL", nullptr, 2},
        {"nExt_ButtonFunSEL", nullptr, -1},
        {"nShowValueMode", nullptr, 4},
        {"ucOSCO_Trigger_Set", nullptr, 6},
        {"ucEXT_Trigger_Set", nullptr, 9},
        {"usTrigger_Count", nullptr, 0},
        {"usTrigger_Count", nullptr, 65536},
        {"TreeItemHeight", nullptr, 0},
        {"TreeItemHeight", nullptr, 10001}, // beyond what a settings text may set: no view lays it out
        {"nDSOWaveTreeItemHeight", nullptr, 2147483647},
        {"BusWave_Pixel", nullptr, 10001},
        {"nLAChannelImageIndex", nullptr, 1001},
        {"nDSOWaveTreeItemHeight", nullptr, -220},
        {"HeightWave_Pixel", nullptr, -1},
        {"nDSOImageIndex", nullptr, -2},
        {"fTriggerBar_Percent", "100.5", 0},
        {"fTriggerBar_Percent", "-1", 0},
        {"fTriggerBar_Percent", "1e999", 0},
        {"fUserDefineVoltage_PODA", "6.5", 0},
        {"fLATrigger_Voltage_Level_PODB", "-100", 0},
        {"dDSOCH1_TriggerCursorRealVoltage", "1e999", 0},
        {"sEXT_ClockPeriod", "2ns", 0},
        {"sEXT_ClockPeriod", "2s", 0},
        {"sEXT_ClockPeriod", "fast", 0},
        {"sEXT_ClockPeriod", "", 0},
        {"sEXT_ClockPeriod", "4.5ns", 0}, // 4 whole nanoseconds: below the range
        {"sEXT_ClockPeriod", "1.5s", 0},
    };
}

TEST_F(MsoDeviceTest, FreshProfileGivesTheModelDefaults) {
    // Nothing has been written yet, so every key is absent and the reader must supply each model
    // default.
    const MsoProbeDefault read = MsoProbeDefault::read(profile.get());
    EXPECT_EQ(read, MsoProbeDefault::modelDefaults());
    // Writing returns success, and afterwards every key in kModelDefaults must exist; ASSERT stops
    // at the first missing key instead of comparing a fallback value.
    ASSERT_TRUE(read.write(profile.get()));
    for (const KeyValue& kv : kModelDefaults) {
        ASSERT_TRUE(profile->hasKey(S, kv.key)) << kv.key;
        if (kv.text)
            EXPECT_EQ(profile->getString(S, kv.key), kv.text) << kv.key;
        else
            EXPECT_EQ(profile->getInt(S, kv.key, -12345), kv.value) << kv.key;
    }
}

TEST_F(MsoDeviceTest, DefaultsRoundTripThroughTheProfile) {
    const MsoProbeDefault d = customDefaults();
    ASSERT_TRUE(d.write(profile.get()));

    // Through the file, not only the profile object's memory.
    corvanta::IniProfile reopened(profile->filePath());
    // Equality with d shows that every changed field, such as -1.25, 0.123456 and 65535, survives
    // write and read unchanged.
    EXPECT_EQ(MsoProbeDefault::read(&reopened), d);
}

TEST_F(MsoDeviceTest, OutOfRangeValuesGiveTheModelDefaultForThatKey) {
    const MsoProbeDefault model = MsoProbeDefault::modelDefaults();
    for (const Bad& c : outOfRangeValues()) {
        // Each case starts from an empty section, so the bad key of the previous case cannot leak
        // into this one.
        profile->removeSection(S);
        profile->writeInt(S, "nVoltage_Per_DIV", 4); // a valid value beside the bad one stays
        if (c.text)
            profile->writeString(S, c.key, c.text);
        else
            profile->writeInt(S, c.key, c.value);
        const MsoProbeDefault d = MsoProbeDefault::read(profile.get());
        MsoProbeDefault expected = model;
        // When the bad key is nVoltage_Per_DIV itself, the bad value replaces the 4 written above,
        // and the expected record keeps the model's 0 for it.
        if (std::string(c.key) != "nVoltage_Per_DIV")
            expected.nVoltage_Per_DIV = 4;
        // The message names the key and the value written, so a failure shows which case broke.
        EXPECT_EQ(d, expected) << c.key << " = " << (c.text ? c.text : std::to_string(c.value));
    }
}

TEST_F(MsoDeviceTest, NarrowAndTextKeysReadAsTheModelReadsThem) {
    profile->writeInt(S, "usMemory_Size_Number", 65536);       // the low 16 bits: 0
    profile->writeString(S, "fTriggerBar_Percent", "letters"); // no number: 0 %
    // Only the low byte is kept: 0x103 gives 3, which is the value the three expectations below
    // check.
    profile->writeInt(S, "ucEXT_ClockEdge_Set", 0x103);
    const MsoProbeDefault d = MsoProbeDefault::read(profile.get());
    EXPECT_EQ(d.usMemory_Size_Number, 0);
    EXPECT_EQ(d.fTriggerBar_Percent, 0.0f);
    EXPECT_EQ(d.ucEXT_ClockEdge_Set, 3);

    // A device started from them puts the trigger at the first sample.
    auto mso = plugMso(1);
    Device& dev = addDevice(identityOf(*mso));
    // From 0 %, the bar is at sample 0 and the delay is 2048. Here, as in the later test (1023 and
    // 1025), bar position plus delay sums to 2048.
    EXPECT_EQ(dev.app->Setting().TriggerBarPos, 0);
    EXPECT_EQ(dev.app->Setting().TriggerDelay, 2048);
    EXPECT_EQ(dev.app->Setting().ExtClockEdge, 3);
}

// A period an earlier program kept in the profile is taken as it timed the instrument ("12.5ns" at
// 12 ns, shown "12ns"); one of no time or outside the range is the default 10 ns.
TEST_F(MsoDeviceTest, AStoredClockPeriodOfTheProfileKeepsItsTiming) {
    // Instance numbers start at 10 and grow with each call, so each stored period gets an
    // instrument with its own serial.
    int instance = 10;
    corvanta::testing::expectStoredClockPeriodsFromProfile([&](const std::string& stored) {
        profile->writeString(S, "sEXT_ClockPeriod", stored);
        // Each stored text is read by a new device, which shows both what the profile reader gives
        // and what the device derives from it.
        Device& d = addDevice(identityOf(*plugMso(instance++)));
        const corvanta::testing::ProfileClockPeriodRead read{MsoProbeDefault::read(profile.get()).sEXT_ClockPeriod,
                                                             d.app->Setting().ExtClockPeriodText,
                                                             d.app->Setting().ExtClockPeriodNs};
        // The device is stopped inside the callback because the helper calls it once per stored
        // period, and each call adds another device.
        release(d);
        return read;
    });
}

TEST_F(MsoDeviceTest, DeviceStartsFromTheDefaults) {
    // These keys are written before the device is added, because the device takes its settings
    // from the profile when it starts.
    profile->writeInt(S, "nTime_Per_DIV_Index", 10);
    profile->writeInt(S, "nDSOProbe_Mux", 0);
    profile->writeString(S, "dDSOCH1_DCOffsetCursorRealVoltage", "2.000000");
    profile->writeString(S, "dDSOCH1_TriggerCursorRealVoltage", "-1.000000");
    profile->writeInt(S, "bShowVoltageBar1", 0);
    profile->writeString(S, "sEXT_ClockPeriod", "1.5us");
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    CVemora_MApp& app = *d.app;

    EXPECT_EQ(app.Setting().TimePerDivIndex, 10);
    EXPECT_EQ(app.Setting().FrequencyIndex, 16); // 2.5 ms/div samples at 100 kHz
    EXPECT_EQ(app.Setting().SampleMode, 0);
    // With the default 50 % over 2048 samples, the bar lands at 1023, the same value
    // CalTriggerBarPosFromPercent(2048, 50) gives in the last golden test.
    EXPECT_EQ(app.Setting().TriggerBarPos, 1023);
    EXPECT_EQ(app.Setting().TriggerDelay, 1025);
    // The written "1.5us" becomes 1500 ns and 1.5e-6 s.
    EXPECT_EQ(app.Setting().ExtClockPeriodNs, 1500);
    EXPECT_DOUBLE_EQ(app.Setting().ExtClockPeriodSec, 1.5e-6);
    // The device has 18 trigger conditions, and the defaults put all of them at 0.
    EXPECT_EQ(app.Setting().TriggerConditionCount, 18);
    EXPECT_EQ(app.Setting().pTriggerConditions, std::vector<std::uint8_t>(18, 0));
    // 5 V/div at x1: 2 V is 0.04 of the full scale; the trigger is relative to it.
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(0)->Voltage, 0.04, 1e-12);
    // The full scale is 50 V, since 2 V is 0.04 of it. -1 V is -0.02 of the full scale, and added
    // to the offset of 0.04 that gives 0.02.
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(1)->Voltage, 0.02, 1e-12);
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(0)->RealVoltage, 2.0, 1e-9);
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(1)->RealVoltage, -1.0, 1e-9);
    // Cursor 2 is hidden because bShowVoltageBar1 was written as 0 above; cursor 3 keeps the
    // default shown state.
    EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(2)->Show, 0);
    EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(3)->Show, 1);
    EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(2)->Name, "Bar 1 ");
    EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(3)->Color, 0x00FF00u);

    // The signals are named after the defaults' names.
    app.InitialThisDeviceSignalAndWave(d.block.get());
    // There are 31 labels in all. Index 0 joins sLAName with "POD A", and index 2 is named from
    // sDSOName.
    ASSERT_EQ(d.block->SignalLabelArray.size(), 3u + 18u + 10u);
    EXPECT_EQ(d.block->SignalLabelArray[0]->Name, "Logic AnalyzerPOD A");
    EXPECT_EQ(d.block->SignalLabelArray[2]->Name, "DSO ");
    // The trigger cursor points at the same label object as index 2, not at a copy with the same
    // name.
    EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(1)->pSignal, d.block->SignalLabelArray[2]);
    // And the store is free for the first capture.
    EXPECT_TRUE(d.block->hExecEvent->wait(0));
    EXPECT_TRUE(d.block->hDoneEvent->wait(0));
}

TEST_F(MsoDeviceTest, CurrentSettingsAreCarriedIntoTheProfileOnlyWhenAsked) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    CVemora_MApp& app = *d.app;
    app.Setting().TimePerDivIndex = 3;
    app.Setting().MemoryNumber = 0;
    app.Setting().TriggerBarPos = 1023;
    app.Setting().RunType = 2;
    app.Setting().ExtClockPeriodText = "20ns";
    // Cursor 0 is set to 0.1 of the full scale; this becomes the stored DC-offset voltage below.
    app.SetThisDeviceVoltageCursorVoltage(0, 0.1, 0, 0);

    app.ProbeDefault().bExitApplytoDefault = 0;
    // With bExitApplytoDefault at 0, nothing is written, so the section stays without the
    // time-per-division key.
    app.WriteCurrentSetToProfile();
    EXPECT_FALSE(profile->hasKey(S, "nTime_Per_DIV_Index"));

    app.ProbeDefault().bExitApplytoDefault = 1;
    const MsoProbeDefault before = app.ProbeDefault();
    app.WriteCurrentSetToProfile();
    // Writing to the profile leaves the defaults record in memory as it was, so only the file
    // carries the current settings.
    EXPECT_EQ(app.ProbeDefault(), before); // the record in memory stays
    EXPECT_EQ(profile->getInt(S, "nTime_Per_DIV_Index", -1), 3);
    EXPECT_EQ(profile->getInt(S, "nDSORunType", -1), 2);
    EXPECT_EQ(profile->getString(S, "sEXT_ClockPeriod"), "20ns");
    // Bar position 1023 of 2048 is written as the default 50 %.
    EXPECT_EQ(profile->getString(S, "fTriggerBar_Percent"), "50.000000");
    // 0.1 of the full scale at 5 V/div with the x10 probe: 50 V.
    EXPECT_EQ(profile->getString(S, "dDSOCH1_DCOffsetCursorRealVoltage"), "50.000000");
    EXPECT_FALSE(profile->hasKey(S, "TreeItemHeight")); // display keys are not written here

    // The next device starts where this one stopped.
    const MsoProbeDefault next = MsoProbeDefault::read(profile.get());
    EXPECT_EQ(next.nTime_Per_DIV_Index, 3);
    // The stored percentage gives back the same bar position, so a device started from it places
    // the trigger where this one left it.
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, next.fTriggerBar_Percent), 1023);
}

// Seeded mutations of profile files holding the model defaults, custom defaults and the values of
// the golden test above that the device cannot use: whatever the file holds, a device made from it
// has labels in range, a sample rate, programs its instrument and writes its default-set text, and
// the defaults read save and read back the same.
TEST_F(MsoDeviceTest, MutatedProfilesGiveDefaultsADeviceCanWorkWith) {
    // Each call runs write against the profile and captures what section S then holds as one
    // corpus file.
    const auto fileOf = [this](const std::function<void()>& write) {
        return corvanta::testing::profileFileWith(*profile, {S}, write);
    };
    // The corpus has three seed files: the model defaults, the custom defaults, and all the
    // unusable values written together, where later cases for a repeated key overwrite earlier
    // ones.
    const std::vector<std::string> corpus = {fileOf([&] { MsoProbeDefault::modelDefaults().write(profile.get()); }),
                                             fileOf([&] { customDefaults().write(profile.get()); }), fileOf([&] {
                                                 for (const Bad& c : outOfRangeValues()) {
                                                     if (c.text)
                                                         profile->writeString(S, c.key, c.text);
                                                     else
                                                         profile->writeInt(S, c.key, c.value);
                                                 }
                                             })};
    // A single instrument is plugged once; every mutated profile builds a new device on the same
    // identity.
    auto mso = plugMso(1);
    // The seed and count are fixed, so a failing mutation can be reproduced. The mutated file is
    // written beside the profile.
    corvanta::testing::mutateModelDefaults<CVemora_MApp, MsoProbeDefault>(
        corpus, corvanta::testing::mutationSeed(37128), corvanta::testing::mutationCount(60),
        profile->filePath() + ".mutated", [&] {
            Device& d = addDevice(identityOf(*mso));
            // These two calls run before the device is handed back, so the helper can check the
            // labels and sample rate the device produced from the mutated defaults.
            d.app->InitialThisDeviceAutoCalResult();
            d.app->InitialThisDeviceSignalAndWave(d.block.get());
            // The callback stops and releases this device, so the next mutation starts with no
            // earlier device still running.
            return corvanta::testing::ModuleTestDevice<CVemora_MApp>{d.app.get(), d.block.get(),
                                                                     [this, &d] { release(d); }};
        });
}

} // namespace
