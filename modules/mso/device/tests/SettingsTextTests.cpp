// The mixed-signal module's settings texts: the default-set text against a golden text written by
// hand, edited texts applied to the defaults and the device, the check answers, the selected
// labels, and seeded mutations of an edited text that must never leave a device half-changed.
#include "MsoTestFixture.h"
#include "Mutator.h"

#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SettingsTextRows.h"
#include "resources/LanguageBundle.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads a whole file from the settings test-data folder as raw bytes, so line endings stay exactly
// as stored and a golden comparison is byte for byte; a file that cannot be opened gives an empty
// string.
std::string readData(const std::string& name) {
    std::ifstream in(std::string(VEMORA_M_TEST_DATA) + "/settings/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The settings the device programs a capture with.
struct Programmed {
    // Index and mode fields as the device setting holds them; a test compares all of them at once
    // through the defaulted equality below.
    int timeMode, timePerDiv, frequency, memory, source, input, probe, voltPerDiv, runType;
    std::int64_t barPos, delay, clockNs;
    std::uint8_t condition;
    std::string clock;
    float threshold, user;
    double trigger;
    bool operator==(const Programmed&) const = default;
};

// Takes the settings mutex so the snapshot is not read halfway through a change. The trigger field
// is voltage cursor 1's voltage, or 0.0 when that cursor does not exist.
Programmed programmed(const CVemora_MApp& a) {
    std::lock_guard lock(a.SettingsMutex());
    return {a.Setting().TimeBaseMode,
            a.Setting().TimePerDivIndex,
            a.Setting().FrequencyIndex,
            a.Setting().MemoryNumber,
            a.Setting().TriggerSource,
            a.Setting().InputMode,
            a.Setting().ProbeIndex,
            a.Setting().VoltPerDivIndex,
            a.Setting().RunType,
            a.Setting().TriggerBarPos,
            a.Setting().TriggerDelay,
            a.Setting().ExtClockPeriodNs,
            a.Setting().DSOTriggerCondition,
            a.Setting().ExtClockPeriodText,
            a.Setting().Threshold[0],
            a.Setting().UserThreshold[0],
            a.GetThisDeviceVoltageCursorSptr(1) ? a.GetThisDeviceVoltageCursorSptr(1)->Voltage : 0.0};
}

// Texts that change nothing: refused with the row's number (told to the user), or without a row
// to apply. The mutation test starts from them too.
struct RefusedText {
    // A description used in failure messages, so a failing case can be found among the others.
    const char* what;
    std::string text;
    // The return value expected from applying the text: the refused row's number plus one, -1 for
    // an unknown name, 0 when there is nothing to apply.
    int result;
    // Whether applying the text must pass exactly one message to the information handler.
    bool told;
};
// Each row case is built by cutting the good text at its last "}\n", adding one bad row and
// closing it again. The row therefore lands inside the outer block after the good rows. If the
// text has no "}\n", rfind gives npos and the whole text is kept.
std::vector<RefusedText> refusedTexts(const std::string& good) {
    const std::string closing = "}\n";
    const std::string withLast = good.substr(0, good.rfind(closing));
    // Row 34 is refused with 35 and row 50 with 51, the row number plus one. An unknown name gives
    // -1. An unchanged cell, a missing brace or an empty block give 0 with no message.
    return {
        {"a trigger count of 0 at the end", withLast + settingsRow(34, "Trigger count", "0") + closing, 35, true},
        {"a trigger count of 70000", withLast + settingsRow(34, "Trigger count", "70000") + closing, 35, true},
        {"a clock period of 2 ns", withLast + settingsRow(50, "External clock period", "2ns") + closing, 51, true},
        {"a clock period of 10.5 ns", withLast + settingsRow(50, "External clock period", "10.5ns") + closing, 51,
         true},
        {"a trigger position of 120", withLast + settingsRow(30, "Trigger position (%)", "120") + closing, 31, true},
        {"a trigger level beyond four divisions", withLast + settingsRow(43, "Trigger level (V)", "4.5") + closing, 44,
         true},
        {"a row height of 0", withLast + settingsRow(11, "Logic row height", "0") + closing, 12, true},
        // The texts have no quoting: such names would lose their end or their row.
        {"a logic name with a comma", withLast + settingsRow(16, "Logic analyzer name", "Pods,AB") + closing, 17, true},
        {"an analog name with //", withLast + settingsRow(27, "Analog name", "CH//1") + closing, 28, true},
        {"an unknown name in the middle",
         settingsCellText("#DEFAULT", 3,
                          settingsRow(0, "Probe", "x100") + settingsRow(1, "Moon", "1") +
                              settingsRow(2, "Run mode", "Single")),
         -1, false},
        {"no cell changed", settingsCellText("#DEFAULT", 1, settingsRow(0, "Probe", "x100", 0)), 0, false},
        {"no brace", "#DEFAULT\n1\n" + settingsRow(0, "Probe", "x100"), 0, false},
        {"no item", "#DEFAULT\n0\n{\n}\n", 0, false},
    };
}

// Plugs one simulated instrument, registers it as a device, loads the English language bundle and
// sets up calibration and signal state before each test. A fatal ASSERT in SetUp stops the test
// before its body runs.
class MsoSettingsTextTest : public MsoDeviceTest {
protected:
    void SetUp() override {
        MsoDeviceTest::SetUp();
        // Sets 2540/96 himetric units per pixel, which is 96 pixels per inch, so pixel-based
        // values do not depend on the host display.
        corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0);
        mso = plugMso(1);
        dev = &addDevice(identityOf(*mso));
        app = dev->app.get();
        block = dev->block.get();
        block->hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(
            std::string(VEMORA_M_TEST_DATA) + "/../../../../../lang", "MSO37128_ENU");
        ASSERT_TRUE(block->hinstHardWareLibrary);
        app->InitialThisDeviceAutoCalResult();
        app->InitialThisDeviceSignalAndWave(block);
        // The handler captures this, so TearDown has to clear it; otherwise a later message would
        // be pushed into a destroyed fixture's vector.
        corvanta::setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        corvanta::setSettingsInformationHandler(nullptr);
        MsoDeviceTest::TearDown();
    }
    // wait(0) only polls the event. The result is true only when the event exists and is
    // signalled, so tests reset it first to tie a signal to their own call.
    bool reprogramAsked() { return app->ReConfigEvent() && app->ReConfigEvent()->wait(0); }

    std::shared_ptr<corvanta::usbsim::MsoInstrument> mso;
    // dev, app and block are raw pointers taken from the device's owning pointers in SetUp.
    Device* dev = nullptr;
    CVemora_MApp* app = nullptr;
    SharedMemControlHandle* block = nullptr;
    // Every information message in the order given; tests clear it or read back().
    std::vector<std::string> messages;
};

} // namespace

// The golden text belongs to the model defaults, so the precondition is asserted first. A changed
// default would otherwise look like a text bug.
TEST_F(MsoSettingsTextTest, TheDefaultSetTextAtTheModelDefaultsIsTheGoldenText) {
    ASSERT_EQ(app->ProbeDefault(), MsoProbeDefault::modelDefaults());
    std::string out;
    app->GetThisDeviceDefaultCustomerSet(out);
    EXPECT_EQ(out, readData("default_set_model_defaults_enu.golden"));
}

TEST_F(MsoSettingsTextTest, AnEditedDefaultSetChangesTheDefaultsTheProfileAndTheDevice) {
    // The event is reset so reprogramAsked below can only be true because of this apply.
    app->ReConfigEvent()->reset();
    // The second argument is 1, the same value the mutation test uses for default-set texts.
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, readData("apply_defaults.txt")), 0);

    MsoProbeDefault expected = MsoProbeDefault::modelDefaults();
    expected.HeightWave_Line_Color = 0x00FF00;
    expected.TreeItemHeight = 30;
    expected.sLAName = "Pods";
    expected.usMemory_Size_Number = 3;
    expected.fTriggerBar_Percent = 25.0f;
    expected.ucOSCO_Trigger_Set = 3;
    expected.nDSOInputMode = 1;
    expected.nDSOProbe_Mux = 0;
    expected.nVoltage_Per_DIV = 2; // "1 V" in the list of the probe set just before it
    expected.dDSOCH1_TriggerCursorRealVoltage = 1.0;
    expected.sEXT_ClockPeriod = "20ns";
    expected.nTime_Per_DIV_Index = 16;
    expected.fLATrigger_Voltage_Level_PODA = 1.5f; // "User Define" took the user voltage of that moment
    expected.fUserDefineVoltage_PODA = 2.5f;
    EXPECT_EQ(app->ProbeDefault(), expected);
    EXPECT_EQ(MsoProbeDefault::read(profile.get()), expected);

    // The device now works with them: 25 us/div samples at 10 MHz (index 22), 16K samples with a
    // quarter before the trigger, a 1 V trigger level at 1 V/div (0.1 of the converter span).
    const Programmed now = programmed(*app);
    // barPos 4095 plus delay 12289 makes the 16384 samples. clockNs 20 and the clock text "20ns"
    // describe the same period.
    EXPECT_EQ(now, (Programmed{1, 16, 22, 3, 1, 1, 0, 2, 0, 4095, 16384 - 4095, 20, 3, "20ns", 1.5f, 2.5f, 0.1}));
    EXPECT_TRUE(reprogramAsked());
}

// For each refused text, the defaults, the programmed device, the reprogram event, the profile and
// the message count are compared with their state before the call.
TEST_F(MsoSettingsTextTest, ARefusedOrEmptyTextChangesNothingAnywhere) {
    const std::string good = readData("apply_defaults.txt");
    const std::string closing = "}\n";
    const std::string withLast = good.substr(0, good.rfind(closing));
    for (const RefusedText& c : refusedTexts(good)) {
        // Resets and snapshots are taken per case, so one case's effects cannot hide another's.
        app->ReConfigEvent()->reset();
        messages.clear();
        const MsoProbeDefault before = app->ProbeDefault();
        const Programmed device = programmed(*app);
        EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, c.text), c.result) << c.what;
        EXPECT_EQ(app->ProbeDefault(), before) << c.what;
        EXPECT_EQ(programmed(*app), device) << c.what;
        EXPECT_FALSE(reprogramAsked()) << c.what;
        // The profile section must not have gained a bFillPath key, since nothing may be written
        // for a refused text.
        EXPECT_FALSE(profile->hasKey(MsoProbeDefault::Section, "bFillPath")) << c.what;
        EXPECT_EQ(messages.size(), c.told ? 1u : 0u) << c.what;
    }
    // A trigger count of 0 is applied once more to read the message text. Its range 1~65535 is why
    // both 0 and 70000 are refused.
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, withLast + settingsRow(34, "Trigger count", "0") + closing),
              35);
    EXPECT_EQ(messages.back(), "Please enter a number in the range: 1~65535");
}

// A name stored before such names were refused (an older profile or document) shows without its
// "," and "//": its row keeps its place and its fields, and no line turns into a comment.
TEST_F(MsoSettingsTextTest, AStoredNameWithTheTextsSeparatorsShowsWithoutThem) {
    // Names are stored directly, bypassing the refusals that texts are subject to.
    app->ProbeDefault().sLAName = "Po,ds//AB";
    app->ProbeDefault().sDSOName = "CH///1";
    std::string out;
    app->GetThisDeviceDefaultCustomerSet(out);
    // "Po,ds//AB" loses its comma and its "//" to give "PodsAB". "CH///1" loses one "//" pair,
    // leaving "CH/1". Each row is still followed by #Column, so its fields keep their places.
    EXPECT_NE(out.find("\nLogic analyzer name,PodsAB,    \n#Column\n"), std::string::npos);
    EXPECT_NE(out.find("\nAnalog name,CH/1,    \n#Column\n"), std::string::npos);
    // Searches the whole text, so no other row may contain "//" either.
    EXPECT_EQ(out.find("//"), std::string::npos);
}

TEST_F(MsoSettingsTextTest, CheckAnswersWithTheRowsThatMustFollow) {
    // Stored index 3 is the fourth list entry. In the x100 answer below, that entry is "50 V".
    app->ProbeDefault().nVoltage_Per_DIV = 3;
    const std::string voltsX100 = "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nVolts per division,50 V,    \n"
                                  "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,5,1\n#Column\n2,0,16777215,-1,1\n"
                                  "#ComboBoxData\n500 V,200 V,100 V,50 V,20 V,10 V,5 V,2 V,1 V,500 mV,200 mV\n}\n}\n";
    // The last field of column 1 is the case's enabled flag: interpolation on gives 0 and
    // interpolation off gives 1.
    auto memory = [](int enabled) {
        return "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nMemory per channel,2K,    \n#Column\n0,0,16777215,0,1\n"
               "#Column\n1,0,16777215,5," +
               std::to_string(enabled) + "\n#Column\n2,0,16777215,-1,1\n#ComboBoxData\n2K,16K,32K,64K,128K\n}\n}\n";
    };
    struct Case {
        const char* what;
        std::string rows;
        int count;
        int result;
        std::string answer;
        // Left empty when a case omits it, and then no message is checked.
        std::string told; // the message of a refusal, where the case checks it
    };
    const std::string trigger = "Trigger level (V)";
    const std::string companions = settingsRow(0, "Probe", "x1") + settingsRow(1, "Volts per division", "5 V") +
                                   settingsRow(2, "DC offset level (V)", "0.5");
    // The probe just changed from the stored x10: the volts per division the editor shows are the
    // new probe's, and the limits are four of them either side.
    auto afterProbe = [&trigger](const char* probe, const char* volts, const char* level) {
        // The DC offset is 0 here, so the limits are exactly four divisions: 4 x 50 V = 200 V, 4 x
        // 500 mV = 2 V, and 4 x 2 mV = 8 mV, which lets 7.9 mV pass.
        return settingsRow(0, "Probe", probe) + settingsRow(1, "Volts per division", volts) +
               settingsRow(2, "DC offset level (V)", "0") + settingsRow(43, trigger, level);
    };
    // count is the number of rows handed to settingsCellText. A refused row answers with its
    // number plus one. In the shifted cases the range is -20.5 to 19.5, so -20.3 passes and 19.8
    // fails.
    const Case cases[] = {
        {"a probe change", settingsRow(37, "Probe", "x100"), 1, 0, voltsX100},
        {"interpolation on", settingsRow(40, "Sin(x)/x interpolation", "On"), 1, 0, memory(0)},
        {"interpolation off", settingsRow(40, "Sin(x)/x interpolation", "Off"), 1, 0, memory(1)},
        // The context: probe 0 and volts-per-division index 0 (looked up among the choices of the
        // probe sent with it), so 5 V/div: the limits are +-20 V, moved by minus the DC offset of
        // 0.5 V.
        {"a trigger level within the shifted range", companions + settingsRow(43, trigger, "-20.3"), 4, 0, ""},
        {"a trigger level beyond the shifted range", companions + settingsRow(43, trigger, "19.8"), 4, 44, ""},
        {"x100 at 50 V/div: 200 V", afterProbe("x100", "50 V", "200"), 4, 0, ""},
        {"x100 at 50 V/div: 200.5 V", afterProbe("x100", "50 V", "200.5"), 4, 44, "",
         "Please enter a number in the range: -200.000000~200.000000"},
        {"x1 at 500 mV/div: -2 V", afterProbe("x1", "500 mV", "-2"), 4, 0, ""},
        {"x1 at 500 mV/div: 2.05 V", afterProbe("x1", "500 mV", "2.05"), 4, 44, "",
         "Please enter a number in the range: -2.000000~2.000000"},
        {"x1 at 2 mV/div (no x10 choice): 7.9 mV", afterProbe("x1", "2 mV", "0.0079"), 4, 0, ""},
        {"a clock period of 2 ns", settingsRow(50, "External clock period", "2ns"), 1, 51, ""},
        {"a clock period of 1 s", settingsRow(50, "External clock period", "1s"), 1, 0, ""},
        {"a clock period of 10.5 ns", settingsRow(50, "External clock period", "10.5ns"), 1, 51, "",
         "Please enter a time in the range: 5nS~1S"},
        {"a trigger count is checked only when applied", settingsRow(34, "Trigger count", "0"), 1, 0, ""},
        {"an item without a check", settingsRow(41, "Draw mode", "Dots"), 1, 0, ""},
        {"an unknown name", settingsRow(1, "Moon", "full"), 1, -1, ""},
    };
    for (const Case& c : cases) {
        // Starts as "stale" so that the cases expecting "" show the check replaces out instead of
        // leaving it.
        std::string out = "stale";
        EXPECT_EQ(app->CheckThisDeviceDefaultCustomerSet(settingsCellText("#CHECK", c.count, c.rows), out), c.result)
            << c.what;
        // The answer is compared only for an accepted check.
        if (c.result == 0) {
            EXPECT_EQ(out, c.answer) << c.what;
        }
        if (!c.told.empty()) {
            // messages is not cleared between cases, so back() is the newest message.
            ASSERT_FALSE(messages.empty()) << c.what;
            EXPECT_EQ(messages.back(), c.told) << c.what;
        }
    }
    // Checking changed nothing.
    MsoProbeDefault expected = MsoProbeDefault::modelDefaults();
    // The same stored index set at the start; everything else must still be the model default.
    expected.nVoltage_Per_DIV = 3;
    EXPECT_EQ(app->ProbeDefault(), expected);
}

TEST_F(MsoSettingsTextTest, SelectedLabelsWriteTheItemsOfTheirKind) {
    // The names of the items a text holds, in order.
    auto names = [](const std::string& text) {
        // Collects every item name. The name runs from the end of "#ItemName\n" to the next comma,
        // or to the end of the text if there is no comma.
        std::vector<std::string> out;
        for (std::size_t at = text.find("#ItemName\n"); at != std::string::npos;
             at = text.find("#ItemName\n", at + 1)) {
            // Skips the 10 characters of "#ItemName\n".
            const std::size_t start = at + 10;
            out.push_back(text.substr(start, text.find(',', start) - start));
        }
        return out;
    };
    std::string out;
    app->GetThisDeviceSelectedSignalLabelSet(0, out);
    // With nothing selected, the text has its header but no item between the braces.
    EXPECT_EQ(out, "#DEFAULT\n10\n{\n}\n");

    SignalLabel* analog = app->Measurements().spectrumSignal();
    ASSERT_NE(analog, nullptr);
    SignalLabel* channel = nullptr;
    SignalLabel* pod = nullptr;
    // Takes the first class-0 label that is not a bus and the first that is a bus.
    for (SignalLabel* l : block->SignalLabelArray) {
        if (!channel && l->Class == 0 && !l->IsBus)
            channel = l;
        if (!pod && l->Class == 0 && l->IsBus)
            pod = l;
    }
    ASSERT_TRUE(channel && pod);
    channel->Selected = pod->Selected = analog->Selected = 1;
    out.clear();
    // The -1 call must list the items of all three selected labels.
    app->GetThisDeviceSelectedSignalLabelSet(-1, out);
    const std::vector<std::string> logic = {"Logic 1 line",
                                            "Logic 0 line",
                                            "Normal line",
                                            "High-impedance line",
                                            "Unknown level line",
                                            "Text color",
                                            "Background color",
                                            "Selected color",
                                            "Row height",
                                            "Icon",
                                            "Short channel names (without the device name)?"};
    const std::vector<std::string> bus = {"Logic 1 line",
                                          "Logic 0 line",
                                          "Bus or analog line",
                                          "Text color",
                                          "Background color",
                                          "Selected color",
                                          "Bus fill color",
                                          "Fill buses?",
                                          "Value display mode",
                                          "Row height",
                                          "Icon",
                                          "Signal kind",
                                          "Short channel names (without the device name)?"};
    std::vector<std::string> analogItems = bus;
    for (const char* n : {"Show the DC offset bar", "Show the trigger level bar", "Show voltage bar 1",
                          "Show voltage bar 2", "Trigger level follows the DC offset?"})
        analogItems.push_back(n);
    // Label after label in list order, each with the items of its kind.
    std::vector<std::string> expected;
    for (const SignalLabel* l : block->SignalLabelArray) {
        if (!l->Selected)
            continue;
        // The analog label is checked before IsBus, so it gets the longer list whatever its IsBus
        // value.
        const auto& items = l == analog ? analogItems : l->IsBus ? bus : logic;
        expected.insert(expected.end(), items.begin(), items.end());
    }
    // The size only adds up if the three pointers are distinct labels and no other label is
    // selected.
    EXPECT_EQ(expected.size(), logic.size() + bus.size() + analogItems.size());
    EXPECT_EQ(names(out), expected);
}

TEST_F(MsoSettingsTextTest, SelectedItemsReachTheCursorsAndTheOffsetLinkOnlyThroughTheAnalogTrace) {
    SignalLabel* analog = app->Measurements().spectrumSignal();
    ASSERT_NE(analog, nullptr);
    // "row HEIGHT" differs in case from the item name, yet its height is applied, so names are
    // matched regardless of case.
    const std::string edits = settingsCellText("#DEFAULT", 3,
                                               settingsRow(0, "Show voltage bar 2", "No") +
                                                   settingsRow(1, "Trigger level follows the DC offset?", "No") +
                                                   settingsRow(2, "row HEIGHT", "64"));
    // A logic channel alone: its row height only.
    SignalLabel* channel = block->SignalLabelArray.front();
    channel->Selected = 1;
    // With only a logic channel selected, the analog-only rows do nothing: cursor 3 (voltage bar
    // 2) stays shown and the offset link stays on.
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(1, 0, edits), 0);
    EXPECT_EQ(channel->RowHeight[1], 64);
    EXPECT_EQ(app->GetThisDeviceVoltageCursorSptr(3)->Show, 1);
    EXPECT_EQ(app->Setting().OffsetMovesTrigger, 1);

    channel->Selected = 0;
    analog->Selected = 1;
    // Now only the analog label is selected. Bar 2 turns off, cursor 2 (bar 1) is untouched, the
    // offset link turns off, and both row-height slots take 64.
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(-1, 0, edits), 0);
    EXPECT_EQ(app->GetThisDeviceVoltageCursorSptr(3)->Show, 0);
    EXPECT_EQ(app->GetThisDeviceVoltageCursorSptr(2)->Show, 1);
    EXPECT_EQ(app->Setting().OffsetMovesTrigger, 0);
    EXPECT_EQ(analog->RowHeight[0], 64);
    EXPECT_EQ(analog->RowHeight[1], 64);
    EXPECT_FALSE(profile->hasKey(MsoProbeDefault::Section, "bFillPath")); // the labels are no defaults
}

// Every mutated text must either pass the range checks when applied, or leave the defaults,
// profile, device, cursors and labels exactly as they were.
TEST_F(MsoSettingsTextTest, MutatedTextsAreAppliedWholeOrNotAtAll) {
    const std::string base = readData("apply_defaults.txt");
    const std::string selected = settingsCellText("#DEFAULT", 3,
                                                  settingsRow(0, "Row height", "50") + settingsRow(1, "Icon", "3") +
                                                      settingsRow(2, "Show voltage bar 1", "No"));
    // The model defaults' texts (the edited one and the refused ones of the golden tests) and the
    // selected labels' text, taken in turn.
    std::vector<std::pair<std::string, bool>> corpus = {{base, true}, {selected, false}};
    for (const RefusedText& r : refusedTexts(base))
        corpus.emplace_back(r.text, true);
    // Selecting every label gives the selected-label text something to change.
    for (SignalLabel* l : block->SignalLabelArray)
        l->Selected = 1;
    const std::uint32_t seed = corvanta::testing::mutationSeed(3113);
    // The seed is printed with any failure so the same mutations can be run again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    // The profile keeps what is written in memory for the run: no file is synced per text.
    profile->beginBatch();
    int refused = 0, applied = 0;
    const int rounds = corvanta::testing::mutationCount(1500);
    for (int i = 0; i < rounds; ++i) {
        // i modulo the corpus size takes the texts in turn, so each text gets about the same share
        // of rounds.
        const auto& [original, defaults] = corpus[static_cast<std::size_t>(i) % corpus.size()];
        const std::string text = mutator.mutate(original);
        const MsoProbeDefault before = app->ProbeDefault();
        const MsoProbeDefault stored = MsoProbeDefault::read(profile.get());
        const Programmed device = programmed(*app);
        // The labels are copied by value, so changes to the live labels cannot alter the snapshot.
        std::vector<SignalLabel> labels;
        for (const SignalLabel* l : block->SignalLabelArray)
            labels.push_back(*l);
        const int bar1 = app->GetThisDeviceVoltageCursorSptr(2)->Show;
        app->ReConfigEvent()->reset();

        // The second argument is 1 for default-set texts and 0 for the selected-label text, as in
        // the tests above.
        const int result = app->SetThisDeviceDefaultCustomerSet(0, defaults ? 1 : 0, text);
        if (result == 0) {
            // Whatever was taken is in range: the labels and the device's sample rate.
            ++applied;
            // For an applied text only validity is checked, since a mutation may change any value
            // within its range.
            ASSERT_TRUE(corvanta::testing::labelsHold(*block)) << "mutation " << i << ":\n" << text;
            ASSERT_GT(app->GetThisDeviceSampleRate(), 0.0) << "mutation " << i << ":\n" << text;
            continue;
        }
        ++refused;
        ASSERT_EQ(app->ProbeDefault(), before) << "mutation " << i << ":\n" << text;
        ASSERT_EQ(MsoProbeDefault::read(profile.get()), stored) << "mutation " << i;
        ASSERT_EQ(programmed(*app), device) << "mutation " << i;
        ASSERT_FALSE(reprogramAsked()) << "mutation " << i;
        ASSERT_EQ(app->GetThisDeviceVoltageCursorSptr(2)->Show, bar1) << "mutation " << i;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // Only row height and icon are compared, the two label fields the selected-label text
            // edits.
            ASSERT_EQ(block->SignalLabelArray[k]->RowHeight[0], labels[k].RowHeight[0]) << "mutation " << i;
            ASSERT_EQ(block->SignalLabelArray[k]->ImageIndex, labels[k].ImageIndex) << "mutation " << i;
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(refused, 50);
    // Both counts above 50 show that the mutations exercise refusal and application, not just one
    // of them.
    EXPECT_GT(applied, 50);
}
