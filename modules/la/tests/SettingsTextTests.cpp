// The logic analyzer's settings texts: its default set against a golden text written by hand, edited
// texts applied to the defaults and the profile or refused whole, the selected labels' text, and
// mutated texts of both kinds.
#include "LaTestFixture.h"

#include "Mutator.h"
#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SettingsTextRows.h"
#include "resources/LanguageBundle.h"

#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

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

// Rows that make the edited text refused, with the answer and the message. The mutation test
// starts from these texts too.
struct RefusedRow {
    const char* what;
    std::string row;
    int result;
    const char* message;
};
std::vector<RefusedRow> refusedRows() {
    return {
        {"a trigger count of 0", settingsRow(21, "忽略觸發的次數", "0"), 22, "請輸入數字,輸入的範圍為1~65535"},
        {"a trigger count of 65536", settingsRow(21, "忽略觸發的次數", "65536"), 22, "請輸入數字,輸入的範圍為1~65535"},
        {"a trigger position of 120", settingsRow(18, "觸發位置的百分比", "120"), 19, "請輸入數字,輸入的範圍為0~100"},
        {"a user threshold of 6 V", settingsRow(30, "LA POD A 使用者定義的臨界電壓", "6"), 31,
         "請輸入數字,輸入的範圍為1.200000~5.000000"},
        {"a clock period of 1 ps", settingsRow(27, "外部時脈的週期", "1ps"), 28,
         "請輸入時間,輸入的範圍為5nS~1S"},
        {"a clock period of 10.5 ns", settingsRow(27, "外部時脈的週期", "10.5ns"), 28,
         "請輸入時間,輸入的範圍為5nS~1S"},
        {"an external state beyond its pictures", settingsRow(20, "外部觸發輸入", "9"), 21,
         "請輸入數字,輸入的範圍為1~6"},
        {"a name with a comma", settingsRow(16, "邏輯分析儀通道的預設名稱", "Pods,AB"), 17,
         "名稱不可包含 \",\" 或 \"//\"。"},
        {"a name with //", settingsRow(16, "邏輯分析儀通道的預設名稱", "A//B"), 17, "名稱不可包含 \",\" 或 \"//\"。"},
        {"an unknown name", settingsRow(31, "Moon", "full"), -1, nullptr},
    };
}
std::string refusedText(const RefusedRow& r) {
    return settingsCellText("#DEFAULT", 13, editedRows() + r.row);
}

// Values that are no choice of their lists, a hidden item and a name.
std::string noChoiceText() {
    return settingsCellText(
        "#DEFAULT", 5,
        settingsRow(28, "頻率模式 :取樣率", "10 KHz 100uS") + // the value text of index 13, not its list entry
            settingsRow(17, "每一通道的記憶容量", "3K") +
            settingsRow(17, "每一通道的記憶容量", "8K") + // a depth the analyzer does not have
            settingsRow(17, "每一通道的記憶容量", "256K") +
            "#Item // "
            "hidden\n18,3\n{\n#SubItem\n0,0,觸發位置的百分比,16777215,0,0\n#SubItem\n1,5,10,16777215,1,0\n}\n" +
            settingsRow(16, "邏輯分析儀通道的預設名稱", "Seen"));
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

TEST_F(LaSettingsTextTest, AnEditedDefaultSetReachesTheDefaultsTheProfileAndTheDevice) {
    app->Setting().pTriggerStatus[3] = 2; // set on the channel page
    app->ReConfigEvent()->reset();
    const std::string text = settingsCellText("#DEFAULT", 12, editedRows());
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text), 0);
    EXPECT_EQ(app->DefaultSet(), editedDefaults());
    EXPECT_EQ(TikoLADefaultSet::read(profile.get()), editedDefaults());
    EXPECT_TRUE(messages.empty());
    // The device takes them at once (its trigger states stay) and is reprogrammed.
    EXPECT_EQ(app->Setting().nSampleRateIndex, 21);
    EXPECT_EQ(app->Setting().usMemorySizeNumber, 1);
    EXPECT_EQ(app->Setting().llTriggerBar, 1023);
    EXPECT_EQ(app->Setting().llTriggerDelay, 4096 - 1023 - 1);
    EXPECT_EQ(app->Setting().llEXTClockPeriodNs, 20);
    EXPECT_EQ(app->Setting().pTriggerStatus[3], 2);
    EXPECT_TRUE(app->ReConfigEvent()->wait(0));
    // The next analyzer starts from them.
    auto second = plugLa(2);
    Device& next = addDevice(identityOf(*second));
    EXPECT_EQ(next.app->Setting().nSampleRateIndex, 21);
    EXPECT_EQ(next.app->Setting().llTriggerBar, 1023); // a quarter of 4K, less one
    EXPECT_EQ(next.app->Setting().llEXTClockPeriodNs, 20);
}

TEST_F(LaSettingsTextTest, ARefusedTextChangesNothing) {
    for (const RefusedRow& c : refusedRows()) {
        messages.clear();
        EXPECT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, refusedText(c)), c.result) << c.what;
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

// The profile keeps only UTF-8: a name with other bytes is taken as the profile gives it back,
// so that the name after a restart is the name shown now.
TEST_F(LaSettingsTextTest, ANameWithBytesThatAreNoUtf8IsTakenAsTheProfileKeepsIt) {
    const std::string text =
        settingsCellText("#DEFAULT", 1, settingsRow(16, "邏輯分析儀通道的預設名稱", "Bus\xFF\xC3\xA9"));
    ASSERT_EQ(app->SetThisDeviceDefaultCustomerSet(0, 1, text), 0);
    EXPECT_EQ(app->DefaultSet().sLAName, "Bus\xEF\xBF\xBD\xC3\xA9");
    EXPECT_EQ(TikoLADefaultSet::read(profile.get()).sLAName, app->DefaultSet().sLAName);
}

// A value that is no choice of its list leaves its setting alone and the text goes on; a "//" on an
// item's line hides the whole item.
TEST_F(LaSettingsTextTest, NoChoiceKeepsTheSettingAndACommentHidesAnItem) {
    const std::string text = noChoiceText();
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

namespace {

// What a selected labels' text may change of each label.
using LabelState = std::tuple<int, int, int, int, int, int, corvanta::COLORREF, int, int>;
std::vector<LabelState> labelStates(const SharedMemControlHandle& h) {
    std::vector<LabelState> out;
    for (const SignalLabel* l : h.SignalLabelArray)
        out.emplace_back(l->RowHeight[0], l->RowHeight[1], l->TextMode, l->ImageIndex, l->Fill, l->HighPenWidth,
                         l->HighColor, l->Type, l->Selected);
    return out;
}

} // namespace

// Seeded mutations of the model defaults' texts (the edited one, the refused ones of the golden tests
// and the one with choices the list does not have) and of the selected labels' texts (an edit and a
// refused one), taken in turn: a text is applied whole, in range, or refused without a trace.
TEST_F(LaSettingsTextTest, MutatedTextsAreAppliedWholeOrNotAtAll) {
    const std::string selectedRows = settingsRow(0, "邏輯1波形", "3") + settingsRow(1, "顯示數值模式", "十進制") +
                                     settingsRow(2, "圖示", "6") + settingsRow(3, "匯流排波形填滿顏色否?", "否");
    std::vector<std::pair<std::string, bool>> corpus = {
        {settingsCellText("#DEFAULT", 12, editedRows()), true},
        {noChoiceText(), true},
        {settingsCellText("#DEFAULT", 5, selectedRows + settingsRow(4, "波形高度", "40")), false},
        {settingsCellText("#DEFAULT", 5, selectedRows + settingsRow(4, "波形高度", "0")), false},
    };
    for (const RefusedRow& r : refusedRows())
        corpus.emplace_back(refusedText(r), true);
    // The bus and every second channel are selected.
    for (std::size_t k = 0; k < dev->block->SignalLabelArray.size(); k += 2)
        dev->block->SignalLabelArray[k]->Selected = 1;

    const std::uint32_t seed = corvanta::testing::mutationSeed(2911);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    // The profile keeps what is written in memory for the run: no file is synced per text.
    profile->beginBatch();
    int refused = 0, applied = 0;
    const int rounds = corvanta::testing::mutationCount(1500);
    for (int i = 0; i < rounds; ++i) {
        const auto& [original, defaults] = corpus[static_cast<std::size_t>(i) % corpus.size()];
        const std::string text = mutator.mutate(original);
        SCOPED_TRACE("mutation " + std::to_string(i) + ":\n" + corvanta::testing::escaped(text));
        const TikoLADefaultSet before = app->DefaultSet();
        const TikoLADefaultSet stored = TikoLADefaultSet::read(profile.get());
        const LaDeviceSetting setting = app->Setting();
        const std::vector<LabelState> labels = labelStates(*dev->block);
        app->ReConfigEvent()->reset();

        const int result = app->SetThisDeviceDefaultCustomerSet(0, defaults ? 1 : 0, text);
        ASSERT_TRUE(corvanta::testing::labelsHold(*dev->block));
        if (result == 0 && defaults) {
            // Accepted defaults are the device's settings.
            const TikoLADefaultSet& d = app->DefaultSet();
            ASSERT_EQ(app->Setting().usMemorySizeNumber, d.usMemory_Size_Number);
            ASSERT_EQ(app->Setting().nSampleRateIndex, d.nLASampleRate);
            ASSERT_EQ(app->Setting().usTriggerCount, d.usTrigger_Count);
            ASSERT_EQ(app->Setting().pTriggerStatus, setting.pTriggerStatus);
        } else {
            ASSERT_EQ(app->Setting(), setting) << "a refused text or a label text changes no setting";
            ASSERT_FALSE(app->ReConfigEvent()->wait(0));
        }
        if (result == 0) {
            ++applied;
            // Whatever was taken is in range, and the profile holds it (its reals as their texts).
            TikoLADefaultSet after = app->DefaultSet();
            ASSERT_TRUE(after.sanitize()) << "an unusable value was taken";
            ASSERT_GT(app->GetThisDeviceSampleRate(), 0.0);
            if (defaults) {
                TikoLADefaultSet read = TikoLADefaultSet::read(profile.get());
                EXPECT_NEAR(read.fUserDefineVoltage_PODA, after.fUserDefineVoltage_PODA, 1e-6);
                read.fUserDefineVoltage_PODA = after.fUserDefineVoltage_PODA;
                ASSERT_EQ(read, after) << "the profile does not hold the applied defaults";
            } else {
                ASSERT_EQ(app->DefaultSet(), before);
            }
            continue;
        }
        ++refused;
        ASSERT_EQ(app->DefaultSet(), before);
        ASSERT_EQ(TikoLADefaultSet::read(profile.get()), stored);
        ASSERT_EQ(labelStates(*dev->block), labels);
    }
    // The mutations reach both outcomes.
    EXPECT_GT(refused, 50);
    EXPECT_GT(applied, 50);
}
