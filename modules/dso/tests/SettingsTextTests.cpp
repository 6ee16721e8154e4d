// The oscilloscope's settings texts: its default set against a golden text written by hand, an
// edited default set applied to the block, the profile and the device (and seen in the next
// captures), the check answers, the channel labels' text, and carrying the settings over.
#include "DsoTestFixture.h"
#include "Mutator.h"

#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SettingsTextRows.h"
#include "messages/Messages.h"
#include "resources/LanguageBundle.h"
#include "store/StoreHandOver.h"
#include "usb/sim/Signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string readData(const std::string& name) {
    std::ifstream in(std::string(DSO5300_TEST_DATA) + "/settings/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Edited texts that are refused with the row's number (or -1 for a name it does not have). The
// mutation test starts from them too.
struct RefusedText {
    const char* what;
    std::string text;
    int result;
};
std::vector<RefusedText> refusedTexts(const std::string& good) {
    const std::string withLast = good.substr(0, good.rfind("}\n"));
    return {
        {"a trigger count of 0", withLast + settingsRow(37, "觸發次數", "0") + "}\n", 38},
        {"a trigger position of 120", withLast + settingsRow(33, "觸發位置的百分比", "120") + "}\n", 34},
        // At x1 and 1 V/div (set earlier in the text) with the DC offset at 0 V: +-4 V.
        {"a trigger level beyond four divisions",
         withLast + settingsRow(17, "示波器通道CH1觸發準位電壓值", "-4.5") + "}\n", 18},
        {"an analog trigger picture beyond the list", withLast + settingsRow(35, "示波器觸發輸入", "11") + "}\n", 36},
        {"an unknown name", withLast + settingsRow(47, "Moon", "full") + "}\n", -1},
    };
}

class DsoSettingsTextTest : public DsoDeviceTest {
protected:
    void SetUp() override {
        DsoDeviceTest::SetUp();
        corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0);
        dso = plugDso(1);
        corvanta::usbsim::DsoInstrument::Inputs in;
        in.channel[0] = corvanta::usbsim::Signal::square(1e4, 0.0, 2.0, 0.5, 0.0000123);
        dso->setInputs(in);
        dev = &addDevice(identityOf(*dso));
        app = dev->app.get();
        dev->block->hinstHardWareLibrary =
            corvanta::LanguageBundle::loadFrom(std::string(DSO5300_TEST_DATA) + "/../../../../lang", "DSO5300");
        ASSERT_TRUE(dev->block->hinstHardWareLibrary);
        finishAdding(*dev, cursors);
        corvanta::setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        corvanta::setSettingsInformationHandler(nullptr);
        DsoDeviceTest::TearDown();
    }

    std::shared_ptr<corvanta::usbsim::DsoInstrument> dso;
    Device* dev = nullptr;
    CDSO5300App* app = nullptr;
    std::vector<VoltageCursorData_Struct*> cursors;
    std::vector<std::string> messages;
};

// The block the edited text in apply_defaults.txt makes of the model defaults, worked out by hand.
DSODefaultSet_Struct editedDefaults() {
    DSODefaultSet_Struct d = DSODefaultSet_Struct::modelDefaults();
    d.Wave_BK_Color = 0x102030;
    d.CH[0].sDSOCHnName = "Probe A";
    d.CH[0].nDSOCHnInputMode = 1;
    d.CH[0].nDSOCHnProbe_Mux = 0;
    d.CH[0].nDSOCHnVoltage_Per_DIV = 2; // "1 V" among the choices of the probe set just before
    d.CH[0].dDSOCHn_TriggerCursorRealVoltage = 1.0;
    d.usMemory_Size_Number = 3;
    d.fTriggerBar_Percent = 25.0f;
    d.ucOSCO_Trigger_Set = 3;
    d.nTime_Per_DIV_Index = 16;
    return d;
}

} // namespace

TEST_F(DsoSettingsTextTest, TheDefaultSetTextAtTheModelDefaultsIsTheGoldenText) {
    ASSERT_EQ(app->DefaultSet(), DSODefaultSet_Struct::modelDefaults());
    std::string out;
    app->GetThisDeviceDefaultCustomerSet(out);
    EXPECT_EQ(out, readData("default_set_model_defaults.golden"));
}

TEST_F(DsoSettingsTextTest, AnEditedDefaultSetChangesTheBlockTheProfileTheLabelsAndTheDevice) {
    app->ReConfigEvent()->reset();
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, readData("apply_defaults.txt")), 0);
    EXPECT_EQ(app->DefaultSet(), editedDefaults());
    EXPECT_EQ(DSODefaultSet_Struct::read(profile.get()), editedDefaults());

    const auto& s = app->Setting();
    EXPECT_EQ(s.nTime_Per_DIV_Index, 16);
    EXPECT_EQ(s.nFrequence, 21); // 25 us/div samples at 10 MHz
    EXPECT_EQ(s.usMemory_Size_Number, 3);
    EXPECT_EQ(s.llTriggerBarPos, 4095); // a quarter of 16K, less one
    EXPECT_EQ(s.llTriggerDelay, 16384 - 4095 - 1);
    EXPECT_EQ(s.ucOSCO_Trigger_Set, 3);
    EXPECT_EQ(s.CH[0].nDSOCHnVoltage_Per_DIV, 2);
    EXPECT_EQ(s.CH[0].nDSOCHnProbe_Mux, 0);
    EXPECT_EQ(s.CH[0].nDSOCHnInputMode, 1);
    EXPECT_EQ(s.CH[1].nDSOCHnVoltage_Per_DIV, 0);                           // its item was not edited
    EXPECT_DOUBLE_EQ(app->GetThisDeviceVoltageCursorSptr(1)->Voltage, 0.1); // 1 V at 1 V/div: a tenth of the span
    EXPECT_EQ(app->Measurements().channelLabel(0)->Name, "Probe A");
    EXPECT_EQ(app->Measurements().channelLabel(0)->BackColor, 0x102030u);
    EXPECT_EQ(app->Measurements().channelLabel(1)->BackColor, 0x102030u);
    EXPECT_TRUE(app->ReConfigEvent()->wait(0));
}

TEST_F(DsoSettingsTextTest, ARefusedTextChangesNothing) {
    for (const RefusedText& c : refusedTexts(readData("apply_defaults.txt"))) {
        app->ReConfigEvent()->reset();
        messages.clear();
        EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, c.text), c.result) << c.what;
        EXPECT_EQ(app->DefaultSet(), DSODefaultSet_Struct::modelDefaults()) << c.what;
        EXPECT_EQ(app->Setting().nTime_Per_DIV_Index, 27) << c.what;
        EXPECT_EQ(app->Measurements().channelLabel(0)->Name, "DSO CH1") << c.what;
        EXPECT_FALSE(app->ReConfigEvent()->wait(0)) << c.what;
        EXPECT_FALSE(profile->hasKey(DSODefaultSet_Struct::Section, "nTime_Per_DIV_Index")) << c.what;
        EXPECT_EQ(messages.size(), c.result > 0 ? 1u : 0u) << c.what;
    }
}

TEST_F(DsoSettingsTextTest, CheckAnswersAndChannelCursorLimits) {
    app->DefaultSet().CH[1].nDSOCHnVoltage_Per_DIV = 4;
    const std::string ch2x1 =
        "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nCH2 電壓/格,200 mV,    \n#Column\n0,0,16777215,0,1\n"
        "#Column\n1,0,16777215,5,1\n#Column\n2,0,16777215,-1,1\n#ComboBoxData\n"
        "5 V,2 V,1 V,500 mV,200 mV,100 mV,50 mV,20 mV,10 mV,5 mV,2 mV\n}\n}\n";
    const std::string memoryOff = "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\n每一通道的記憶容量,2K,    \n"
                                  "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,5,1\n#Column\n2,0,16777215,-1,1\n"
                                  "#ComboBoxData\n2K,4K,8K,16K,32K,64K,128K\n}\n}\n";
    // CH1 at x1 and 1 V/div (the companions' answers: the volts per division read among those of
    // the probe sent with them, not of the stored x10), DC offset at 1 V: limits -5 V and 3 V.
    const std::string companions = settingsRow(0, "CH1 探棒比例", "x1") + settingsRow(1, "CH1 電壓/格", "1 V") +
                                   settingsRow(2, "示波器通道CH1直流準位電壓值", "1");
    struct Case {
        const char* what;
        std::string rows;
        int count;
        int result;
        std::string answer;
        const char* message;
    };
    const Case cases[] = {
        {"a CH2 probe change", settingsRow(25, "CH2 探棒比例", "x1"), 1, 0, ch2x1, nullptr},
        {"sin(x)/x off", settingsRow(40, "示波器Sin(x)/X模式", "關閉"), 1, 0, memoryOff, nullptr},
        {"a trigger level inside", companions + settingsRow(17, "示波器通道CH1觸發準位電壓值", "2.5"), 4, 0, "",
         nullptr},
        {"a trigger level below", companions + settingsRow(17, "示波器通道CH1觸發準位電壓值", "-5.5"), 4, 18, "",
         "請輸入數字,輸入的範圍為-5.000000~3.000000"},
        {"a trigger position of 120", settingsRow(33, "觸發位置的百分比", "120"), 1, 34, "", nullptr},
        {"a trigger position of 0", settingsRow(33, "觸發位置的百分比", "0"), 1, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        std::string out = "stale";
        EXPECT_EQ(app->CheckThisDeviceDefaultCustomerSet(settingsCellText("#CHECK", c.count, c.rows), out), c.result)
            << c.what;
        if (c.result == 0) {
            EXPECT_EQ(out, c.answer) << c.what;
        }
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0], c.message) << c.what;
        }
    }
    EXPECT_EQ(app->DefaultSet().CH[1].nDSOCHnProbe_Mux, 1); // checking changed nothing
}

TEST_F(DsoSettingsTextTest, BothChannelsSelectedGetTheTwentyOneItemsEachAndAnEditReachesBoth) {
    SignalLabel* ch1 = app->Measurements().channelLabel(0);
    SignalLabel* ch2 = app->Measurements().channelLabel(1);
    ch1->Selected = ch2->Selected = 1;
    std::string out;
    app->GetThisDeviceSelectedSignalLabelSet(-1, out);
    std::size_t items = 0;
    for (std::size_t at = out.find("#Item\n"); at != std::string::npos; at = out.find("#Item\n", at + 1))
        ++items;
    EXPECT_EQ(items, 42u);

    const std::string edits = settingsCellText(
        "#DEFAULT", 2, settingsRow(0, "波形高度", "99") + settingsRow(1, "顯示示波器電壓標示線1", "否"));
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(1, 0, edits), 0);
    EXPECT_EQ(ch1->RowHeight[1], 99);
    EXPECT_EQ(ch2->RowHeight[1], 99);
    EXPECT_EQ(ch1->RowHeight[0], 220);
    EXPECT_EQ(app->GetThisDeviceVoltageCursorSptr(2)->Show, 0); // CH1's bar 1, whichever channel
    EXPECT_EQ(app->GetThisDeviceVoltageCursorSptr(6)->Show, 1);
}

TEST_F(DsoSettingsTextTest, RemovingADeviceCarriesItsSettingsOverOnlyWhenTheDefaultsSaySo) {
    {
        std::lock_guard lock(app->SettingsMutex());
        app->Setting().usMemory_Size_Number = 1; // 4K
        app->Setting().llTriggerBarPos = 1227;   // 30 % of 4K
        app->Setting().CH[1].nDSOCHnVoltage_Per_DIV = 7;
    }
    app->DefaultSet().bExitApplytoDefault = 0;
    app->WriteCurrentSetToProfile();
    EXPECT_FALSE(profile->hasKey(DSODefaultSet_Struct::Section, "usMemory_Size_Number"));

    app->DefaultSet().bExitApplytoDefault = 1;
    app->WriteCurrentSetToProfile();
    EXPECT_EQ(profile->getString(DSODefaultSet_Struct::Section, "fTriggerBar_Percent", ""), "29.980469");
    EXPECT_EQ(profile->getInt(DSODefaultSet_Struct::Section, "nDSOCH2Voltage_Per_DIV", -1), 7);
    EXPECT_EQ(profile->getInt(DSODefaultSet_Struct::Section, "usMemory_Size_Number", -1), 1);
    // The display keys stay for the edited default set.
    EXPECT_FALSE(profile->hasKey(DSODefaultSet_Struct::Section, "Wave_BK_Color"));
    EXPECT_FALSE(profile->hasKey(DSODefaultSet_Struct::Section, "bExitApplytoDefault"));
}

TEST_F(DsoSettingsTextTest, AnAppliedDefaultSetShowsInTheNextCapturesTimeBaseTriggerAndLevels) {
    struct Seen {
        double timeBase;
        std::int64_t first, end;
        int low, high;
    };
    std::vector<Seen> seen;
    // The main frame: each new capture read under the store token.
    auto draw = [&] {
        const auto deadline = std::chrono::steady_clock::now() + corvanta::test::kHangGuard;
        while (!corvanta::StoreHandOver::tryTakeForRead(dev->block.get())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(1ms);
        }
        const ValueChangeStore& store = *dev->block->pSharedMem;
        Seen s{store.TimeBase, store.ChangeTime[0], store.EndTime, 255, 0};
        for (const StoreInstant& i : decodeStore(store))
            if (i.ch1 >= 0) {
                s.low = std::min(s.low, i.ch1);
                s.high = std::max(s.high, i.ch1);
            }
        seen.push_back(s);
        corvanta::StoreHandOver::releaseAfterRead(dev->block.get());
    };
    sink.clear();
    ASSERT_EQ(app->Run_Thread_Device(), 1);
    for (std::size_t n = 1; n <= 2; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n));
        draw();
    }
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, readData("apply_defaults.txt")), 0);
    for (std::size_t n = 3; n <= 5; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n));
        draw();
    }
    EXPECT_EQ(app->Stop_Thread_Device(0), 1);

    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("capture " + std::to_string(i));
        EXPECT_EQ(seen[i].timeBase, 10.0); // 5 ns/div at 100 MHz
        EXPECT_EQ(seen[i].end - seen[i].first, 10 * 2048);
    }
    // The third capture was under way when the text was applied; the next ones take it: samples
    // every 100 ns, 16K of them, a quarter before the trigger at 0; CH1 coupled DC at 1 V/div, so
    // 0 V at the middle code 128 and 2 V two divisions (0.2 of the 256 codes) above it.
    for (std::size_t i = 3; i < seen.size(); ++i) {
        SCOPED_TRACE("capture " + std::to_string(i));
        EXPECT_EQ(seen[i].timeBase, 100.0);
        EXPECT_EQ(seen[i].end - seen[i].first, 100 * 16384);
        EXPECT_NEAR(double(seen[i].first), -4096.0 * 100, 100.0);
        EXPECT_NEAR(seen[i].low, 128, 6);
        EXPECT_NEAR(seen[i].high, 128 + 51, 6);
    }
}

TEST_F(DsoSettingsTextTest, MutatedTextsAreAppliedWholeOrNotAtAll) {
    const std::string base = readData("apply_defaults.txt");
    std::vector<std::string> corpus = {base};
    for (const RefusedText& r : refusedTexts(base))
        corpus.push_back(r.text);
    const std::uint32_t seed = corvanta::testing::mutationSeed(7111);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    // The profile keeps what is written in memory for the run: no file is synced per text.
    profile->beginBatch();
    int refused = 0;
    const int rounds = corvanta::testing::mutationCount(1000);
    for (int i = 0; i < rounds; ++i) {
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % corpus.size()]);
        const DSODefaultSet_Struct before = app->DefaultSet();
        const DSODefaultSet_Struct stored = DSODefaultSet_Struct::read(profile.get());
        const auto setting = [&] {
            std::lock_guard lock(app->SettingsMutex());
            const auto& s = app->Setting();
            return std::tuple(s.nTime_Per_DIV_Index, s.nFrequence, s.usMemory_Size_Number, s.llTriggerBarPos,
                              s.ucOSCO_Trigger_Set, s.CH[0].nDSOCHnVoltage_Per_DIV, s.CH[0].nDSOCHnProbe_Mux,
                              app->GetThisDeviceVoltageCursorSptr(1)->Voltage,
                              app->Measurements().channelLabel(0)->Name);
        };
        const auto device = setting();
        app->ReConfigEvent()->reset();
        if (app->SetThisDeviceDefaultCustomerSet(0, 1, text) == 0) {
            // Whatever was taken is in range: the labels and the device's sample rate.
            ASSERT_TRUE(corvanta::testing::labelsHold(*dev->block)) << "mutation " << i << ":\n" << text;
            ASSERT_GT(app->GetThisDeviceSampleRate(), 0.0) << "mutation " << i << ":\n" << text;
            continue;
        }
        ++refused;
        ASSERT_EQ(app->DefaultSet(), before) << "mutation " << i << ":\n" << text;
        ASSERT_EQ(DSODefaultSet_Struct::read(profile.get()), stored) << "mutation " << i;
        ASSERT_EQ(setting(), device) << "mutation " << i;
        ASSERT_FALSE(app->ReConfigEvent()->wait(0)) << "mutation " << i;
    }
    EXPECT_GT(refused, 30);
}
