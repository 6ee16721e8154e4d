// The logic analyzer's settings texts: its default set against a golden text written by hand, edited
// texts applied to the defaults and the profile or refused whole, the selected labels' text, and
// mutated texts.
#include "LaTestFixture.h"

#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/testing/SettingsTextMutator.h"
#include "kit/testing/SettingsTextRows.h"
#include "resources/LanguageBundle.h"

#include <fstream>
#include <sstream>

namespace {

std::string readData(const std::string& name) {
    std::ifstream in(std::string(TIKO_LA_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A row whose colour cell (column 2) was changed to `color`.
std::string colorRow(int index, const std::string& name, unsigned color) {
    return "#Item\n" + std::to_string(index) + ",3\n{\n#SubItem\n0,0," + name +
           ",16777215,0,0\n#SubItem\n1,-1, ,16777215,0,0\n#SubItem\n2,-1,    ," + std::to_string(color) + ",1,0\n}\n";
}

class LaSettingsTextTest : public LaDeviceTest {
protected:
    void SetUp() override {
        LaDeviceTest::SetUp();
        corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0);
        dev = &addLa(la);
        app = dev->app.get();
        dev->block->hinstHardWareLibrary =
            corvanta::LanguageBundle::loadFrom(std::string(TIKO_LA_TEST_DATA) + "/../../../../lang", "Tiko_LA");
        ASSERT_TRUE(dev->block->hinstHardWareLibrary);
        corvanta::setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        corvanta::setSettingsInformationHandler(nullptr);
        LaDeviceTest::TearDown();
    }

    std::shared_ptr<corvanta::usbsim::LaInstrument> la;
    Device* dev = nullptr;
    CTiko_LAApp* app = nullptr;
    std::vector<std::string> messages;
};

// The rows of an edited default set, as the editor returns them (row numbers are the items' places).
std::string editedRows() {
    return colorRow(7, "波形背景顏色", 0x102030) + settingsRow(16, "邏輯分析儀通道的預設名稱", "Probe") +
           settingsRow(17, "每一通道的記憶容量", "4K") + settingsRow(18, "觸發位置的百分比", "25") +
           settingsRow(20, "外部觸發輸入", "5") + settingsRow(21, "忽略觸發的次數", "300") +
           settingsRow(22, "示波器執行模式", "單次觸發模式") + settingsRow(26, "外部時脈的取樣邊緣", "4") +
           settingsRow(27, "外部時脈的週期", "20ns") + settingsRow(28, "頻率模式 :取樣率", "5 MHz 200nS") +
           settingsRow(29, "LA POD A 的臨界電壓", "LVCMOS(1.8V)") +
           settingsRow(30, "LA POD A 使用者定義的臨界電壓", "3.0");
}

// What editedRows makes of the model defaults, worked out by hand.
TikoLADefaultSet editedDefaults() {
    TikoLADefaultSet d = TikoLADefaultSet::modelDefaults();
    d.Wave_BK_Color = 0x102030;
    d.sLAName = "Probe";
    d.usMemory_Size_Number = 1;
    d.nTriggerBar_Percent = 25;
    d.ucEXT_Trigger_Set = 4;
    d.usTrigger_Count = 300;
    d.nDSORunType = 2;
    d.ucEXT_ClockEdge_Set = 3;
    d.sEXT_ClockPeriod = "20ns";
    d.nLASampleRate = 21;
    d.fLATrigger_Voltage_Level_PODA = 1.8f;
    d.fUserDefineVoltage_PODA = 3.0f;
    return d;
}

} // namespace

TEST_F(LaSettingsTextTest, TheDefaultSetTextAtTheModelDefaultsIsTheGoldenText) {
    ASSERT_EQ(app->DefaultSet(), TikoLADefaultSet::modelDefaults());
    std::string out;
    app->GetThisDeviceDefaultCustomerSet(out);
    EXPECT_EQ(out, readData("default_set_model_defaults.golden"));

    // Read back unchanged, it changes nothing and writes nothing.
    EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, out), 0);
    EXPECT_EQ(app->DefaultSet(), TikoLADefaultSet::modelDefaults());
    EXPECT_FALSE(profile->hasKey(TikoLADefaultSet::Section, "nLASampleRate"));
}

TEST_F(LaSettingsTextTest, AnEditedDefaultSetReachesTheDefaultsAndTheProfile) {
    const std::string text = settingsCellText("#DEFAULT", 12, editedRows());
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text), 0);
    EXPECT_EQ(app->DefaultSet(), editedDefaults());
    EXPECT_EQ(TikoLADefaultSet::read(profile.get()), editedDefaults());
    EXPECT_TRUE(messages.empty());
    // The next analyzer starts from them.
    auto second = plugLa(2);
    Device& next = addDevice(identityOf(*second));
    EXPECT_EQ(next.app->Setting().nSampleRateIndex, 21);
    EXPECT_EQ(next.app->Setting().llTriggerBar, 1023); // a quarter of 4K, less one
    EXPECT_EQ(next.app->Setting().llEXTClockPeriodNs, 20);
}

TEST_F(LaSettingsTextTest, ARefusedTextChangesNothing) {
    struct Case {
        const char* what;
        std::string row;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"a trigger count of 0", settingsRow(21, "忽略觸發的次數", "0"), 22, "請輸入數字,輸入的範圍為1~65535"},
        {"a trigger count of 65536", settingsRow(21, "忽略觸發的次數", "65536"), 22, "請輸入數字,輸入的範圍為1~65535"},
        {"a trigger position of 120", settingsRow(18, "觸發位置的百分比", "120"), 19, "請輸入數字,輸入的範圍為0~100"},
        {"a user threshold of 6 V", settingsRow(30, "LA POD A 使用者定義的臨界電壓", "6"), 31,
         "請輸入數字,輸入的範圍為1.200000~5.000000"},
        {"a clock period of 1 ps", settingsRow(27, "外部時脈的週期", "1ps"), 28, "請輸入時間,輸入的範圍為5ns~1s"},
        {"an external state beyond its pictures", settingsRow(20, "外部觸發輸入", "9"), 21,
         "請輸入數字,輸入的範圍為1~6"},
        {"an unknown name", settingsRow(31, "Moon", "full"), -1, nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        const std::string text = settingsCellText("#DEFAULT", 13, editedRows() + c.row);
        EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text), c.result) << c.what;
        EXPECT_EQ(app->DefaultSet(), TikoLADefaultSet::modelDefaults()) << c.what;
        EXPECT_FALSE(profile->hasKey(TikoLADefaultSet::Section, "nLASampleRate")) << c.what;
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0], c.message) << c.what;
        } else {
            EXPECT_TRUE(messages.empty()) << c.what;
        }
    }
}

// A value that is no choice of its list leaves its setting alone and the text goes on; a "//" on an
// item's line hides the whole item.
TEST_F(LaSettingsTextTest, NoChoiceKeepsTheSettingAndACommentHidesAnItem) {
    const std::string text = settingsCellText(
        "#DEFAULT", 3,
        settingsRow(28, "頻率模式 :取樣率", "10 KHz 100uS") + // the value text of index 13, not its list entry
            settingsRow(17, "每一通道的記憶容量", "3K") +
            "#Item // "
            "hidden\n18,3\n{\n#SubItem\n0,0,觸發位置的百分比,16777215,0,0\n#SubItem\n1,5,10,16777215,1,0\n}\n" +
            settingsRow(16, "邏輯分析儀通道的預設名稱", "Seen"));
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text), 0);
    EXPECT_EQ(app->DefaultSet().nLASampleRate, 25);
    EXPECT_EQ(app->DefaultSet().usMemory_Size_Number, 0);
    EXPECT_EQ(app->DefaultSet().nTriggerBar_Percent, 50);
    EXPECT_EQ(app->DefaultSet().sLAName, "Seen");
}

TEST_F(LaSettingsTextTest, SelectedLabelsGetFifteenItemsEachAndAnEditReachesThem) {
    std::string out;
    app->GetThisDeviceSelectedSignalLabelSet(0, out);
    EXPECT_EQ(out, "#DEFAULT\n10\n{\n}\n") << "nothing selected: only the frame";

    SignalLabel* bus = dev->block->SignalLabelArray[0];
    SignalLabel* ch3 = dev->block->SignalLabelArray[6];
    bus->Selected = ch3->Selected = 1;
    out.clear();
    app->GetThisDeviceSelectedSignalLabelSet(-1, out);
    std::size_t items = 0;
    for (std::size_t at = out.find("#Item\n"); at != std::string::npos; at = out.find("#Item\n", at + 1))
        ++items;
    EXPECT_EQ(items, 30u);
    EXPECT_NE(out.find("#ItemName\n波形高度,27,    \n"), std::string::npos);
    EXPECT_NE(out.find("#ItemName\n匯流排波形或類比波形,1,    \n"), std::string::npos);

    const std::string edits =
        settingsCellText("#DEFAULT", 2, settingsRow(0, "波形高度", "40") + settingsRow(1, "顯示數值模式", "十進制"));
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(1, 0, edits), 0);
    EXPECT_EQ(ch3->RowHeight[1], 40);
    EXPECT_EQ(bus->RowHeight[1], 40);
    EXPECT_EQ(ch3->RowHeight[0], 27);
    EXPECT_EQ(bus->TextMode, 2);
    EXPECT_EQ(dev->block->SignalLabelArray[5]->RowHeight[1], 27) << "not selected";
    EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(1, 0, settingsCellText("#DEFAULT", 1, settingsRow(0, "Moon", "1"))),
              -1);
}

TEST_F(LaSettingsTextTest, MutatedTextsAreAppliedWholeOrNotAtAll) {
    const std::string base = settingsCellText("#DEFAULT", 12, editedRows());
    SettingsTextMutator mutator(2911);
    profile->beginBatch();
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = mutator.mutate(base);
        const TikoLADefaultSet before = app->DefaultSet();
        const int result = app->SetThisDeviceDefaultCustomerSet(0, 1, text);
        TikoLADefaultSet after = app->DefaultSet();
        ASSERT_TRUE(after.sanitize()) << "mutation " << i << " left an unusable value:\n" << text;
        if (result == 0)
            continue;
        ++refused;
        ASSERT_EQ(app->DefaultSet(), before) << "mutation " << i << ":\n" << text;
    }
    EXPECT_GT(refused, 30);
}
