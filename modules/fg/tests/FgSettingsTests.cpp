// The generator's model defaults in the profile, its defaults text (the logic family's items
// without the sample rate) and an edited text applied or refused as a whole.
#include "FgTestFixture.h"
#include "Mutator.h"

#include "fg/CounterScales.h"

#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SignalList.h"
#include "kit/testing/DefaultsMutation.h"
#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SettingsTextRows.h"
#include "kit/testing/StoredClockPeriods.h"
#include "profile/Profile.h"
#include "resources/LanguageBundle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

namespace {

// Profile values a device cannot use beside some it can (the counter keys among them); the mutation
// test of the profile starts from them too.
void writeUnusableValues(corvanta::Profile& p) {
    const char* S = FG6040DefaultSet_Struct::Section;
    p.writeInt(S, "nFC0_Time_Scale", 9);
    p.writeInt(S, "nFC0_Frequency_Scale", -1);
    p.writeInt(S, "nFC0_Signal_Source", 3);
    p.writeInt(S, "bFC_Height_Low_Frequence_SEL", 0);
    p.writeInt(S, "usMemory_Size_Number", 40);
    p.writeInt(S, "nTriggerBar_Percent", -5);
    p.writeString(S, "sEXT_ClockPeriod", "soon");
    p.writeString(S, "fUserDefineVoltage_PODA", "3.300000");
    p.writeInt(S, "bFC0_Auto_Mode", 0);
}

// The four counter keys, which the program reads and never writes.
void writeCounterKeys(corvanta::Profile& p, int source, int lowInput, int clock, int automatic) {
    const char* S = FG6040DefaultSet_Struct::Section;
    p.writeInt(S, "nFC0_Signal_Source", source);
    p.writeInt(S, "bFC_Height_Low_Frequence_SEL", lowInput);
    p.writeInt(S, "nFC0_Time_Scale", clock);
    p.writeInt(S, "bFC0_Auto_Mode", automatic);
}

// The counter settings a device took from the defaults, each in its range.
::testing::AssertionResult countersInRange(const FgDeviceSetting& s) {
    const auto in = [](int v, int low, int high) { return v >= low && v <= high; };
    if (!in(s.nFC0Quantity, 0, 3) || !in(s.bFC0LowFreqInput, 0, 1) || !in(s.bFC0AutoMode, 0, 1) ||
        !in(s.nFC0ClockIndex, 0, corvanta::fg::PeriodClockCount - 1) ||
        !in(s.nFC0GateIndex, 0, corvanta::fg::FrequencyGateCount - 1))
        return ::testing::AssertionFailure()
               << "counter settings out of range: quantity " << s.nFC0Quantity << ", low input " << s.bFC0LowFreqInput
               << ", automatic " << s.bFC0AutoMode << ", clock " << s.nFC0ClockIndex << ", gate " << s.nFC0GateIndex;
    return ::testing::AssertionSuccess();
}

// Edited texts that are refused with the row's number (or -1 for a name the generator does not
// have): the first item of the first is good and must not be taken either.
struct RefusedText {
    const char* what;
    std::string text;
    int result;
};
std::vector<RefusedText> refusedTexts(const corvanta::SettingsStrings& s) {
    return {
        {"a trigger count of 0",
         settingsCellText("#DEFAULT", 2, settingsRow(21, s(1211), "5") + settingsRow(22, s(1138), "0")), 23},
        {"the sample rate, which the generator has not",
         settingsCellText("#DEFAULT", 1, settingsRow(29, s(1151), "1Hz 1S")), -1},
    };
}

// An edited text the generator takes whole.
std::string acceptedText(const corvanta::SettingsStrings& s) {
    return settingsCellText("#DEFAULT", 3,
                            settingsRow(22, s(1138), "7") + settingsRow(28, s(1149), "20ns") +
                                settingsRow(30, s(1153), "LVCMOS(1.8V)"));
}

class FgSettingsTest : public FgDeviceTest {
protected:
    void SetUp() override {
        FgDeviceTest::SetUp();
        corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0);
        corvanta::setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        corvanta::setSettingsInformationHandler(nullptr);
        FgDeviceTest::TearDown();
    }

    Device& generator() {
        Device& d = addDevice(identityOf(*plugFg(1)));
        d.block->hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(FG6040_LANG_DIR, "FG6040");
        EXPECT_TRUE(d.block->hinstHardWareLibrary);
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        return d;
    }

    // The item names of a settings text, in order.
    static std::vector<std::string> itemNames(const std::string& text) {
        std::vector<std::string> names;
        std::istringstream in(text);
        std::string line;
        bool next = false;
        while (std::getline(in, line)) {
            if (next)
                names.push_back(line.substr(0, line.find(',')));
            next = line == "#ItemName";
        }
        return names;
    }

    std::vector<std::string> messages;
};

} // namespace

TEST_F(FgSettingsTest, AFreshProfileGivesTheCounterDefaults) {
    Device& d = generator();
    const FgDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.bFC0LowFreqInput, 1);
    EXPECT_EQ(s.nFC0Quantity, FgDeviceSetting::Frequency);
    EXPECT_EQ(s.bFC0AutoMode, 1);
    EXPECT_EQ(s.nFC0GateIndex, 2);
    EXPECT_EQ(s.nFC0ClockIndex, 0);
    EXPECT_EQ(s.usMemorySizeNumber, 0);
    EXPECT_EQ(s.llTriggerBar, 1023) << "50 % of 2048 records, less one";
    EXPECT_EQ(s.llTriggerDelay, 1024);
    EXPECT_EQ(s.nExtButtonFunction, 1);
    EXPECT_EQ(s.ucEXTClockEdge, 4);
    EXPECT_EQ(s.llEXTClockPeriodNs, 10);
    EXPECT_EQ(s.usDDSControlWord, 0xFFFF);
    EXPECT_EQ(s.bSyncSel, 1);
    EXPECT_EQ(s.ulStartWord, 0u);
    EXPECT_EQ(s.nTriggerStatusCount, 24);
    EXPECT_EQ(d.app->DefaultSet().HeightWave_Pixel, 31) << "trunc(1.2 x 26.46)";

    // The signals: one bus and 24 channels, 23 first.
    const auto& labels = d.block->SignalLabelArray;
    ASSERT_EQ(labels.size(), 25u);
    EXPECT_EQ(labels[0]->Name, "Logic AnalyzerPOD A");
    EXPECT_TRUE(labels[0]->IsBus);
    EXPECT_EQ(labels[1]->Name, "Logic Analyzer_A23");
    EXPECT_EQ(labels[1]->Source, 23);
    EXPECT_EQ(labels[24]->Name, "Logic Analyzer_A0");
    EXPECT_EQ(labels[24]->pBus, labels[0]);
}

TEST_F(FgSettingsTest, ProfileValuesTheDeviceCannotUseGiveTheirDefaults) {
    writeUnusableValues(*profile);
    const FG6040DefaultSet_Struct d = FG6040DefaultSet_Struct::read(profile.get());
    EXPECT_EQ(d.nFC0_Time_Scale, 0);
    EXPECT_EQ(d.nFC0_Frequency_Scale, 2);
    EXPECT_EQ(d.nFC0_Signal_Source, 3);
    EXPECT_EQ(d.bFC_Height_Low_Frequence_SEL, 0);
    EXPECT_EQ(d.usMemory_Size_Number, 0);
    EXPECT_EQ(d.nTriggerBar_Percent, 50);
    EXPECT_EQ(d.sEXT_ClockPeriod, "10ns");
    EXPECT_FLOAT_EQ(d.fUserDefineVoltage_PODA, 3.3f);
    EXPECT_EQ(d.bFC0_Auto_Mode, 0);
}

// The template's period kept in the profile by an earlier program is taken as the analyzer takes
// it: "12.5ns" as the 12 ns it was timed at, shown "12ns"; no time or one outside the range, 10 ns.
TEST_F(FgSettingsTest, AStoredClockPeriodOfTheProfileKeepsItsTiming) {
    int instance = 10;
    corvanta::testing::expectStoredClockPeriodsFromProfile([&](const std::string& stored) {
        profile->writeString(FG6040DefaultSet_Struct::Section, "sEXT_ClockPeriod", stored);
        Device& d = addDevice(identityOf(*plugFg(instance++)));
        const corvanta::testing::ProfileClockPeriodRead read{
            FG6040DefaultSet_Struct::read(profile.get()).sEXT_ClockPeriod, d.app->Setting().sEXTClockPeriod,
            d.app->Setting().llEXTClockPeriodNs};
        release(d);
        return read;
    });
}

// The analyzer's items without its sample rate: 30 items in the analyzer's order.
TEST_F(FgSettingsTest, TheDefaultsTextHoldsThirtyItemsWithoutASampleRate) {
    Device& d = generator();
    std::string text;
    d.app->GetThisDeviceDefaultCustomerSet(text);
    const auto s = d.app->SettingsTextStrings();
    const unsigned int ids[] = {1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116,
                                1117, 1118, 1119, 1120, 1121, 1122, 1123, 1134, 1135, 1136,
                                1211, 1138, 1140, 1145, 1146, 1147, 1148, 1149, 1153, 1155};
    std::vector<std::string> expected;
    for (unsigned int id : ids)
        expected.push_back(s(id));
    EXPECT_EQ(itemNames(text), expected);
    EXPECT_EQ(text.rfind("#DEFAULT\n10\n{\n#Item\n3\n{\n#ItemName\n", 0), 0u);
    // Three whole items written out by hand.
    EXPECT_NE(text.find("#Item\n3\n{\n#ItemName\n每一通道的記憶容量,2K,    \n#Column\n0,0,16777215,0\n#Column\n"
                        "1,0,16777215,5\n#Column\n2,0,16777215,-1\n#ComboBoxData\n2K,16K,32K,64K,128K\n}\n"),
              std::string::npos);
    EXPECT_NE(text.find("#ItemName\nLA POD A 的臨界電壓,TTL(5V),    \n"), std::string::npos);
    EXPECT_NE(text.find("#ItemName\nLA POD A 使用者定義的臨界電壓,5.000000,    \n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

// A text accepted with nothing changed: the section is written again, without the four counter
// keys.
TEST_F(FgSettingsTest, AnAcceptedTextRewritesTheSectionWithoutTheCounterKeys) {
    Device& d = generator();
    const auto s = d.app->SettingsTextStrings();
    const std::string text = settingsCellText("#DEFAULT", 1, settingsRow(22, s(1138), "1", 0));
    EXPECT_EQ(d.app->SetThisDeviceDefaultCustomerSet(0, 1, text), 0);
    const char* S = "FG6040PROBEDEFAULT";
    for (const char* key : {"bFillPath", "sLAName", "bTime_FrequencyModeSel", "nFC0_Frequency_Scale",
                            "sEXT_ClockPeriod", "fLATrigger_Voltage_Level_PODA"})
        EXPECT_TRUE(profile->hasKey(S, key)) << key;
    for (const char* key : {"nFC0_Time_Scale", "nFC0_Signal_Source", "bFC_Height_Low_Frequence_SEL", "bFC0_Auto_Mode",
                            "nLASampleRate", "bTime_FrequenceModeSel"})
        EXPECT_FALSE(profile->hasKey(S, key)) << key;
    EXPECT_EQ(profile->getString(S, "fUserDefineVoltage_PODA"), "5.000000");
    EXPECT_TRUE(messages.empty());
}

// An edited value out of range is refused with the range and nothing changes; good ones reach the
// defaults, the profile and the device. The sample-rate item is not the generator's.
TEST_F(FgSettingsTest, AnEditedTextIsTakenWholeOrNotAtAll) {
    Device& d = generator();
    const auto s = d.app->SettingsTextStrings();
    const FG6040DefaultSet_Struct before = d.app->DefaultSet();
    for (const RefusedText& r : refusedTexts(s)) {
        EXPECT_EQ(d.app->SetThisDeviceDefaultCustomerSet(0, 1, r.text), r.result) << r.what;
        EXPECT_EQ(d.app->DefaultSet(), before) << r.what;
    }
    EXPECT_FALSE(profile->hasKey("FG6040PROBEDEFAULT", "usTrigger_Count"));
    ASSERT_EQ(messages.size(), 1u) << "the refused value's range";
    EXPECT_NE(messages[0].find("1~65535"), std::string::npos) << messages[0];

    EXPECT_EQ(d.app->SetThisDeviceDefaultCustomerSet(0, 1, acceptedText(s)), 0);
    EXPECT_EQ(d.app->DefaultSet().usTrigger_Count, 7);
    EXPECT_FLOAT_EQ(d.app->DefaultSet().fLATrigger_Voltage_Level_PODA, 1.8f);
    EXPECT_EQ(profile->getInt("FG6040PROBEDEFAULT", "usTrigger_Count", 0), 7);
    EXPECT_EQ(d.app->Setting().usTriggerCount, 7);
    EXPECT_EQ(d.app->Setting().llEXTClockPeriodNs, 20);

    // A deeper memory with another trigger percentage: the position is that share of the new depth.
    d.app->Setting().llTriggerBar = 5;
    const std::string deeper =
        settingsCellText("#DEFAULT", 2, settingsRow(17, s(1134), "4K") + settingsRow(18, s(1135), "25"));
    EXPECT_EQ(d.app->SetThisDeviceDefaultCustomerSet(0, 1, deeper), 0);
    EXPECT_EQ(d.app->Setting().usMemorySizeNumber, 1);
    EXPECT_EQ(d.app->Setting().llTriggerBar, 1023) << "a quarter of 4096 records, less one";
    EXPECT_EQ(d.app->Setting().llTriggerDelay, 4096 - 1023 - 1);
}

// The selected labels' text, and a row height applied to them.
TEST_F(FgSettingsTest, SelectedLabelsTextAndApply) {
    Device& d = generator();
    const auto s = d.app->SettingsTextStrings();
    d.block->SignalLabelArray[3]->Selected = 1;
    std::string text;
    d.app->GetThisDeviceSelectedSignalLabelSet(0, text);
    EXPECT_EQ(itemNames(text).size(), 15u);
    EXPECT_NE(text.find("#ItemName\n" + s(1215) + ",27,"), std::string::npos);
    EXPECT_EQ(
        d.app->SetThisDeviceDefaultCustomerSet(0, 0, settingsCellText("#DEFAULT", 1, settingsRow(11, s(1215), "40"))),
        0);
    EXPECT_EQ(d.block->SignalLabelArray[3]->RowHeight[0], 40);
    EXPECT_EQ(d.block->SignalLabelArray[4]->RowHeight[0], 27) << "only the selected label";
}

// Seeded mutations of the defaults text, the selected labels' text and edited texts (the refused
// ones among them). Each is checked as the editor checks a text, then applied as a defaults text,
// whole or not at all, and as a selected labels' text to either pane.
TEST_F(FgSettingsTest, MutatedTextsAreCheckedAndAppliedWholeOrNotAtAll) {
    Device& d = generator();
    CFG6040App& app = *d.app;
    const auto s = app.SettingsTextStrings();
    std::string defaultsText, labelsText;
    app.GetThisDeviceDefaultCustomerSet(defaultsText);
    d.block->SignalLabelArray[3]->Selected = 1;
    d.block->SignalLabelArray[0]->Selected = 1;
    app.GetThisDeviceSelectedSignalLabelSet(0, labelsText);
    std::vector<std::string> corpus = {defaultsText, labelsText, acceptedText(s),
                                       settingsCellText("#DEFAULT", 1, settingsRow(11, s(1215), "40"))};
    for (const RefusedText& r : refusedTexts(s))
        corpus.push_back(r.text);

    const std::uint32_t seed = corvanta::testing::mutationSeed(6041);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    // The profile keeps what is written in memory for the run: no file is synced per text.
    profile->beginBatch();
    const auto setting = [&app] {
        std::lock_guard lock(app.SettingsMutex());
        const FgDeviceSetting& x = app.Setting();
        return std::tuple(x.usMemorySizeNumber, x.usTriggerCount, x.nTriggerSource, x.ucEXTTriggerSet,
                          x.llEXTClockPeriodNs, x.nFC0GateIndex, x.fTriggerVoltage, x.fUserDefineVoltage, x.nRunType,
                          x.nExtButtonFunction);
    };
    int refused = 0;
    const int rounds = corvanta::testing::mutationCount(600);
    for (int i = 0; i < rounds; ++i) {
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % corpus.size()]);
        SCOPED_TRACE("mutation " + std::to_string(i) + ":\n" + corvanta::testing::escaped(text));
        const FG6040DefaultSet_Struct before = app.DefaultSet();
        const FG6040DefaultSet_Struct stored = FG6040DefaultSet_Struct::read(profile.get());
        const auto device = setting();

        std::string answer;
        app.CheckThisDeviceDefaultCustomerSet(text, answer);
        ASSERT_EQ(app.DefaultSet(), before) << "a check changes nothing";

        app.ReConfigEvent()->reset();
        if (app.SetThisDeviceDefaultCustomerSet(0, 1, text) == 0) {
            // Whatever was taken is a value the device can use.
            FG6040DefaultSet_Struct taken = app.DefaultSet();
            ASSERT_TRUE(taken.sanitizeLogicKeys(FG6040DefaultSet_Struct::modelDefaults()));
            ASSERT_TRUE(countersInRange(app.Setting()));
            ASSERT_GT(app.GetThisDeviceSampleRate(), 0.0);
        } else {
            ++refused;
            ASSERT_EQ(app.DefaultSet(), before);
            ASSERT_EQ(FG6040DefaultSet_Struct::read(profile.get()), stored);
            ASSERT_EQ(setting(), device);
            ASSERT_FALSE(app.ReConfigEvent()->wait(0));
        }
        app.SetThisDeviceDefaultCustomerSet(i % 2, 0, text);
        ASSERT_TRUE(corvanta::testing::labelsHold(*d.block));
    }
    EXPECT_GT(refused, rounds / 20);
}

// Seeded mutations of profile files holding the model defaults, edited defaults with the counter
// keys, and the values above, through the kit's model-defaults mutation run; every device made from
// them also holds counter settings in range (the four counter keys are never written back, so only
// reading keeps them sound).
TEST_F(FgSettingsTest, MutatedProfilesGiveDefaultsADeviceCanWorkWith) {
    const auto fileOf = [this](const std::function<void()>& write) {
        return corvanta::testing::profileFileWith(*profile, {FG6040DefaultSet_Struct::Section}, write);
    };
    FG6040DefaultSet_Struct edited = FG6040DefaultSet_Struct::modelDefaults();
    edited.nFC0_Frequency_Scale = 8;
    edited.usMemory_Size_Number = 3;
    edited.sEXT_ClockPeriod = "20ns";
    edited.sLAName = "Counter";
    edited.fLATrigger_Voltage_Level_PODA = 1.8f;
    const std::vector<std::string> corpus = {fileOf([&] {
                                                 FG6040DefaultSet_Struct::modelDefaults().write(profile.get());
                                                 writeCounterKeys(*profile, 0, 1, 0, 1);
                                             }),
                                             fileOf([&] {
                                                 edited.write(profile.get());
                                                 writeCounterKeys(*profile, 2, 1, 6, 0);
                                             }),
                                             fileOf([&] { writeUnusableValues(*profile); })};
    auto fg = plugFg(1);
    corvanta::testing::mutateModelDefaults<CFG6040App, FG6040DefaultSet_Struct>(
        corpus, corvanta::testing::mutationSeed(6042), corvanta::testing::mutationCount(200),
        profile->filePath() + ".mutated", [&] {
            Device& d = addDevice(identityOf(*fg));
            d.app->InitialThisDeviceSignalAndWave(d.block.get());
            EXPECT_TRUE(countersInRange(d.app->Setting()));
            return corvanta::testing::ModuleTestDevice<CFG6040App>{d.app.get(), d.block.get(),
                                                                   [this, &d] { release(d); }};
        });
}
