// The generator's control bar and page with real events on a simulated generator: what each control
// writes, what it refuses, the CTRL pin and the counters' displays; screenshots of both sides.
#include "FgTestFixture.h"
#include "TestSupport.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/SizingControlBar.h"
#include "fg/CounterScales.h"
#include "fg/pages/CFG6040_NormalPage.h"
#include "fg/pages/FG6040ControlBarFactory.h"
#include "kernel/Event.h"
#include "kit/ControlBarFactory.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ControlBarTestSupport.h"
#include "messages/Messages.h"
#include "resources/LanguageBundle.h"

#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cmath>

using corvanta::test::settle;
using P = CFG6040_NormalPage;

namespace {

class FgPageTest : public FgDeviceTest {
protected:
    void SetUp() override {
        FgDeviceTest::SetUp();
        bundle = corvanta::LanguageBundle::loadFrom(FG6040_LANG_DIR, "FG6040");
        ASSERT_TRUE(bundle);
        frame = std::make_unique<QMainWindow>();
        frame->setWindowTitle(QStringLiteral("Corvanta"));
        auto* view = new QLabel(QStringLiteral("waveform view"));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setGeometry(20, 20, 1100, 780);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        settle();
        m_previous = corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool) {
            boxes.push_back(text);
            return true;
        });
        instrument = plugFg(1);
        dev = &addDevice(identityOf(*instrument));
        dev->block->hinstHardWareLibrary = bundle;
        dev->app->InitialThisDeviceSignalAndWave(dev->block.get());
        dev->app->SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
        ASSERT_NE(dev->app->CreateThisDeviceCtrlDialog(frame.get(), kKivaroPage, hostBars, 0, 0), nullptr);
        bar = dev->app->ControlBar();
        page = dev->app->NormalPage();
        ASSERT_TRUE(bar && page);
        bar->setMinimumHeight(640);
        settle(100);
        dev->app->ReConfigEvent()->reset();
    }

    void TearDown() override {
        corvanta::pagebox::setRunner(m_previous);
        dev->app->CloseThisDeviceBar();
        frame.reset();
        FgDeviceTest::TearDown();
    }

    template <class W> W* item(int id) { return static_cast<W*>(page->GetDlgItem(id)); }
    FgDeviceSetting settings() {
        std::lock_guard lock(dev->app->SettingsMutex());
        return dev->app->Setting();
    }
    // The reconfigure event was set since the last look (and is taken).
    bool reconfigured() { return dev->app->ReConfigEvent()->wait(0); }

    // Typed into an edit and the focus taken away.
    void type(int id, const QString& text) {
        auto* edit = item<CColorEdit>(id);
        edit->setFocus();
        settle(10);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        page->GetDlgItem(P::IDC_RUN_STOP)->setFocus();
        settle(10);
    }
    void choose(int id, int index) {
        auto* combo = item<QComboBox>(id);
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        settle(5);
    }
    void click(int id) {
        QTest::mouseClick(page->GetDlgItem(id), Qt::LeftButton);
        settle(5);
    }
    // The device thread running (its hand-over does not wait for a frame here).
    void run() {
        ASSERT_EQ(dev->app->Run_Thread_Device(), 1);
        ASSERT_TRUE(waitUntil([&] { return instrument->ctrlPin() == false && dev->app->GetThisDeviceRunStatus(); }));
        settle(20);
    }

    std::shared_ptr<const corvanta::LanguageBundle> bundle;
    std::unique_ptr<QMainWindow> frame;
    std::vector<CSizingControlBar*> hostBars;
    std::shared_ptr<corvanta::usbsim::FgInstrument> instrument;
    Device* dev = nullptr;
    CPropSheetBar* bar = nullptr;
    P* page = nullptr;
    std::vector<QString> boxes;

private:
    corvanta::pagebox::Runner m_previous;
};

} // namespace

TEST_F(FgPageTest, TheBarHoldsTheOnePageAndClosesOnce) {
    EXPECT_EQ(corvanta::controlBarFactory(DEVICE_TYPE_FG), &FG6040ControlBarFactory::instance());
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("YFG-6040 Control Bar"));
    EXPECT_EQ(bar->GetDlgCtrlID(), 0xE850u);
    ASSERT_EQ(bar->sheet.GetPageCount(), 1);
    EXPECT_EQ(page->caption(), QStringLiteral("FG6040設定"));
    EXPECT_EQ(page->GetDeviceFrameText(),
              QString::fromStdString(dev->block->strSketchName + "=" + dev->block->strShowName));
    EXPECT_EQ(dev->app->NormalPageWindow(), page->target());
    // The counters' first texts.
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC0_RESULT)->text(), QStringLiteral("  0.00000 Hz"));
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC1_RESULT)->text(), QStringLiteral("  0.00000 Hz"));
    EXPECT_EQ(item<QPushButton>(P::IDC_INPUT)->text(), QStringLiteral("低頻輸入"));
    EXPECT_EQ(item<QPushButton>(P::IDC_AUTO_MODE)->text(), QStringLiteral("自動模式"));
    EXPECT_EQ(item<QPushButton>(P::IDC_CTRL)->text(), QStringLiteral("已停止輸出"));
    EXPECT_FALSE(page->GetDlgItem(P::IDC_CTRL)->isEnabled()) << "automatic steps: nothing to press";

    EXPECT_NE(dev->app->CloseThisDeviceBar(), nullptr);
    EXPECT_EQ(dev->app->ControlBar(), nullptr);
    EXPECT_FALSE(dev->app->NormalPageWindow());
    EXPECT_EQ(dev->app->CloseThisDeviceBar(), nullptr);
}

// Typed frequencies: a kilohertz is word 335 and shows as 998.37806 Hz once refreshed; the same
// frequency again changes nothing; a frequency past the 24-bit word is refused with its range; a
// text that is no frequency takes the focus back without a message.
TEST_F(FgPageTest, FrequencyEditsStoreWordsOrRefuse) {
    type(P::IDC_START_EDIT, QStringLiteral("1kHz"));
    EXPECT_EQ(settings().ulStartWord, 335u);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(item<CKnobCtrl>(P::IDC_START_KNOB)->GetPos(), 335);
    EXPECT_EQ(item<CColorEdit>(P::IDC_START_EDIT)->text(), QStringLiteral("1kHz")) << "kept until refreshed";
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(item<CColorEdit>(P::IDC_START_EDIT)->text(), QStringLiteral("998.37806 Hz"));

    type(P::IDC_START_EDIT, QStringLiteral("1 KHZ"));
    EXPECT_FALSE(reconfigured()) << "the same word";

    type(P::IDC_DELTA_EDIT, QStringLiteral("60MHz"));
    EXPECT_EQ(settings().ulDeltaWord, 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("0.00000 Hz~50.00001MHz"))) << boxes[0].toStdString();
    EXPECT_FALSE(reconfigured());

    type(P::IDC_DELTA_EDIT, QStringLiteral("fast"));
    EXPECT_EQ(boxes.size(), 1u) << "no frequency: no message";
    EXPECT_TRUE(page->GetDlgItem(P::IDC_DELTA_EDIT)->hasFocus());
    EXPECT_EQ(settings().ulDeltaWord, 0u);
}

// The frequency knobs read four digits and the prefix of the word's frequency as rounded: near
// each decade and prefix boundary the rounding carries into the next one ("1.000MHz", never
// "1000.0KHz" or "100.00KHz").
TEST_F(FgPageTest, KnobsReadFourDigitsAcrossEachPrefixBoundary) {
    const struct {
        int word;
        const char* text;
    } table[] = {
        {3, "8.941Hz"},       {4, "11.92Hz"},        {33, "98.35Hz"},       {34, "101.3Hz"},
        {335, "998.4Hz"},     {336, "1.001KHz"},     {3355, "9.999KHz"},    {3356, "10.00KHz"},
        {33550, "99.99KHz"},  {33554, "100.0KHz"},   {335527, "999.9KHz"},  {335544, "1.000MHz"},
        {335545, "1.000MHz"}, {3355000, "9.999MHz"}, {3355443, "10.00MHz"}, {16777215, "50.00MHz"},
    };
    for (const int id : {P::IDC_START_KNOB, P::IDC_DELTA_KNOB}) {
        auto* knob = item<CKnobCtrl>(id);
        for (const auto& row : table) {
            knob->SetPos(row.word);
            EXPECT_EQ(knob->ValueText(), QLatin1String(row.text)) << "word " << row.word << " on knob " << id;
        }
    }
}

// Counts and clock-counted times: each within its field's range, else the range is shown and the
// value kept; the unit switch keeps both the period and the clock values.
TEST_F(FgPageTest, CountsAndTimesAreCheckedAgainstTheirFields) {
    struct Case {
        int edit;
        const char* text;
        bool taken;
        const char* range;
    };
    const Case cases[] = {
        {P::IDC_COUNT_EDIT, "12", true, nullptr},
        {P::IDC_COUNT_EDIT, "4096", false, "0.000000~4095.000000"},
        {P::IDC_COUNT_EDIT, "-3", false, "0.000000~4095.000000"},
        {P::IDC_INTERVAL_EDIT, "100", true, nullptr},
        {P::IDC_BURST_EDIT, "2048", false, "0.000000~2047.000000"},
        {P::IDC_BURST_EDIT, "7", true, nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        type(c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes.empty(), c.taken) << c.text;
        if (c.range) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_TRUE(boxes[0].endsWith(QString::fromLatin1(c.range))) << boxes[0].toStdString();
            // The refused edit keeps the focus until Escape puts the shown value back.
            ASSERT_TRUE(page->GetDlgItem(c.edit)->hasFocus()) << c.text;
            QTest::keyClick(page->GetDlgItem(c.edit), Qt::Key_Escape);
            page->GetDlgItem(P::IDC_RUN_STOP)->setFocus();
            settle(10);
            EXPECT_NE(item<CColorEdit>(c.edit)->text(), QString::fromLatin1(c.text));
        }
    }
    FgDeviceSetting s = settings();
    EXPECT_EQ(s.nIncrementCount, 12);
    EXPECT_EQ(s.usIntervalPeriods, 100);
    EXPECT_EQ(s.usBurstPeriods, 7);

    click(P::IDC_UNIT);
    EXPECT_EQ(settings().bTimeInClocks, 1);
    EXPECT_EQ(item<QPushButton>(P::IDC_UNIT)->text(), QStringLiteral("單位:時間秒"));
    choose(P::IDC_MULTIPLIER, 1); // x5: 100 ns per count
    type(P::IDC_INTERVAL_EDIT, QStringLiteral("204.7us"));
    EXPECT_EQ(settings().usIntervalClocks, 2047);
    EXPECT_EQ(settings().usClockMultiplier, 1);
    boxes.clear();
    type(P::IDC_BURST_EDIT, QStringLiteral("1ms"));
    ASSERT_EQ(boxes.size(), 1u) << "10000 counts do not fit 11 bits";
    EXPECT_EQ(settings().usBurstClocks, 0);
    QTest::keyClick(page->GetDlgItem(P::IDC_BURST_EDIT), Qt::Key_Escape);
    click(P::IDC_UNIT);
    EXPECT_EQ(settings().usIntervalPeriods, 100) << "both units keep their values";
    EXPECT_EQ(item<CKnobCtrl>(P::IDC_INTERVAL_KNOB)->GetPos(), 100);
    EXPECT_EQ(item<CColorEdit>(P::IDC_INTERVAL_EDIT)->text(), QStringLiteral("100"));
}

TEST_F(FgPageTest, AfterARefusalTheNextValueTypedReplacesTheRefusedText) {
    using corvanta::test::RefusedThenTaken;
    // A frequency keeps the text typed for it until the next refresh; counts show the number taken.
    const RefusedThenTaken cases[] = {
        {"start frequency, no frequency", P::IDC_START_EDIT, "2.50000MHz123", false, "250kHz", "250kHz",
         [&] { return settings().ulStartWord == 83886u; }},
        {"delta frequency beyond the word", P::IDC_DELTA_EDIT, "60MHz", true, "1kHz", "1kHz",
         [&] { return settings().ulDeltaWord == 335u; }},
        {"increments", P::IDC_COUNT_EDIT, "4096", true, "035", "35", [&] { return settings().nIncrementCount == 35; }},
        {"interval periods", P::IDC_INTERVAL_EDIT, "2048", true, "0100", "100",
         [&] { return settings().usIntervalPeriods == 100; }},
        {"burst periods", P::IDC_BURST_EDIT, "-3", true, "7.9", "7", [&] { return settings().usBurstPeriods == 7; }},
        {"trigger count", P::IDC_TRIGGER_COUNT, "0", true, "035", "35",
         [&] { return settings().usTriggerCount == 35; }},
        {"external clock period", P::IDC_CLOCK_PERIOD, "2ns", true, "20ns", "20ns",
         [&] { return settings().sEXTClockPeriod == "20ns"; }},
    };
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().nRunType = 1; // the count is edited for the normal run type
    }
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    for (const RefusedThenTaken& c : cases)
        corvanta::test::expectRefusedTextReplaced(item<CColorEdit>(c.edit), c, boxes);
}

// The mode combos write their fields; the stepping mode changes the CTRL button.
TEST_F(FgPageTest, ModeCombosAndTheCtrlCaption) {
    choose(P::IDC_WAVEFORM, 2);
    choose(P::IDC_SWEEP, 1);
    choose(P::IDC_OUTPUT, 1);
    choose(P::IDC_STEPPING, 2);
    const FgDeviceSetting s = settings();
    EXPECT_EQ(s.nWaveform, 2);
    EXPECT_EQ(s.nSweepMode, 1);
    EXPECT_EQ(s.nOutputMode, 1);
    EXPECT_EQ(s.nIncrementMode, 2);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(item<QPushButton>(P::IDC_CTRL)->text(), QStringLiteral("按下\n產生一爆裂波"));
    EXPECT_TRUE(page->GetDlgItem(P::IDC_CTRL)->isEnabled());
    choose(P::IDC_OUTPUT, 0);
    page->OnWorkStatusTimer(); // the caption follows at the next tick
    EXPECT_EQ(item<QPushButton>(P::IDC_CTRL)->text(), QStringLiteral("按下\n增加一階頻率"));
    click(P::IDC_SYNCSEL);
    EXPECT_EQ(settings().bSyncSel, 0);
}

// With the thread running: manual steps with a sweep give one CTRL pulse per click and leave the
// output not started; semi-automatic continuous steps reprogram on the second click.
TEST_F(FgPageTest, CtrlButtonPulsesByTheSteppingMode) {
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        FgDeviceSetting& s = dev->app->Setting();
        s.ulStartWord = 33554;
        s.nSweepMode = FgDeviceSetting::StaircaseSweep;
        s.nIncrementCount = 3;
        s.ulDeltaWord = 33554;
        s.nIncrementMode = FgDeviceSetting::ManualSteps;
    }
    run();
    page->OnWorkStatusTimer();
    dev->usb->clearWrites();
    click(P::IDC_CTRL);
    EXPECT_EQ(dev->usb->writesOf(96), (std::vector<int>{4, 0}));
    EXPECT_EQ(settings().bOutputStarted, 0);
    EXPECT_NEAR(instrument->outputFrequencyNow(), 33554 * 2.980233, 1.0) << "the first step";
    click(P::IDC_CTRL);
    EXPECT_NEAR(instrument->outputFrequencyNow(), 2 * 33554 * 2.980233, 1.0) << "one step further";
    EXPECT_FALSE(reconfigured());

    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().nIncrementMode = FgDeviceSetting::SemiAutomaticSteps;
        dev->app->Setting().nSweepMode = FgDeviceSetting::FixedFrequency;
    }
    page->OnWorkStatusTimer();
    dev->usb->clearWrites();
    click(P::IDC_CTRL);
    EXPECT_EQ(settings().bOutputStarted, 1);
    EXPECT_EQ(dev->usb->writesOf(96), (std::vector<int>{4, 0}));
    EXPECT_EQ(item<QPushButton>(P::IDC_CTRL)->text(), QStringLiteral("信號輸出中\n按下停止"));
    ASSERT_GT(instrument->outputFrequencyNow(), 0.0);
    click(P::IDC_CTRL);
    EXPECT_EQ(settings().bOutputStarted, 0);
    // The second click has the thread program the instrument again (a DDS reset), which stops the
    // output, instead of lowering CTRL.
    EXPECT_TRUE(waitUntil([&] { return instrument->outputFrequencyNow() == 0.0; }));
    const auto control = dev->usb->writesOf(96);
    EXPECT_NE(std::find(control.begin(), control.end(), 8), control.end());
    EXPECT_EQ(dev->app->Stop_Thread_Device(0), 1);
    // Stopped, the CTRL buttons do nothing.
    dev->usb->clearWrites();
    click(P::IDC_CTRL_LOW);
    EXPECT_TRUE(dev->usb->writesOf(96).empty());
}

// The counter side: the high-frequency input shows the frequency in a disabled combo and keeps the
// quantity; automatic mode disables the gate steps; the steps stop at the list's ends.
TEST_F(FgPageTest, CounterInputQuantityAndGates) {
    choose(P::IDC_QUANTITY, 1); // period
    EXPECT_EQ(settings().nFC0Quantity, 1);
    EXPECT_TRUE(item<QComboBox>(P::IDC_CLOCK)->isVisible());
    EXPECT_FALSE(item<QComboBox>(P::IDC_GATE)->isVisible());
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC0_RESULT)->text(), QStringLiteral("  0.00000 Hz")) << "until a reading";
    EXPECT_EQ(item<QPushButton>(P::IDC_QUANTITY_NEXT)->text(), QStringLiteral("量測輸入信號:\n周期"));

    click(P::IDC_INPUT);
    EXPECT_EQ(settings().bFC0LowFreqInput, 0);
    EXPECT_EQ(settings().nFC0Quantity, 1) << "kept";
    EXPECT_EQ(item<QComboBox>(P::IDC_QUANTITY)->currentText(), QStringLiteral("頻率"));
    EXPECT_FALSE(item<QComboBox>(P::IDC_QUANTITY)->isEnabled());
    EXPECT_TRUE(item<QComboBox>(P::IDC_GATE)->isVisible());
    click(P::IDC_INPUT);
    EXPECT_EQ(item<QComboBox>(P::IDC_QUANTITY)->currentText(), QStringLiteral("周期"));
    EXPECT_TRUE(item<QComboBox>(P::IDC_CLOCK)->isVisible());

    choose(P::IDC_QUANTITY, 0);
    EXPECT_FALSE(page->GetDlgItem(P::IDC_GATE_UP)->isEnabled()) << "automatic range";
    click(P::IDC_AUTO_MODE);
    EXPECT_EQ(settings().bFC0AutoMode, 0);
    EXPECT_TRUE(page->GetDlgItem(P::IDC_GATE_UP)->isEnabled());
    choose(P::IDC_GATE, 8);
    reconfigured();
    click(P::IDC_GATE_UP);
    EXPECT_EQ(settings().nFC0GateIndex, 8);
    EXPECT_FALSE(reconfigured()) << "the last gate: nothing";
    click(P::IDC_GATE_DOWN);
    EXPECT_EQ(settings().nFC0GateIndex, 7);
    EXPECT_TRUE(reconfigured());

    // A reading on the high-frequency input at the 1 s gate.
    choose(P::IDC_GATE, 2);
    click(P::IDC_INPUT);
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().llFC0Count = 1234;
    }
    page->windowMessage(corvanta::WMU_FC0_RESULT, 0, 0);
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC0_RESULT)->text(), QStringLiteral("  1.23400MHz"));
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().bFC1Overflow = 1;
    }
    page->windowMessage(corvanta::WMU_FC1_RESULT, 0, 0);
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC1_RESULT)->text(), QStringLiteral("超出範圍(Overflow)"));
}

// Opened floating, the generator's small bar stands where a 700 x 400 window would be centred on
// the frame, as every instrument's bar does.
TEST_F(FgPageTest, TheFloatingBarStandsWhereEveryInstrumentsBarStands) {
    ASSERT_NE(dev->app->CloseThisDeviceBar(), nullptr);
    std::erase_if(hostBars, [](CSizingControlBar* b) { return CSizingControlBar::IndexInBarList(b) < 0; });
    ASSERT_NE(dev->app->CreateThisDeviceCtrlDialog(frame.get(), kKivaroPage, hostBars, 0, 1), nullptr);
    bar = dev->app->ControlBar();
    page = dev->app->NormalPage();
    settle(50);
    ASSERT_TRUE(bar->IsFloating());
    const QPoint centre = frame->mapToGlobal(QPoint(frame->width() / 2, frame->height() / 2));
    EXPECT_EQ(bar->pos(), centre - QPoint(350, 200));
}

namespace {

// The frequency a counter's text shows, in Hz ("  1.23450KHz"); NaN for any other text.
double shownHz(const QString& text) {
    const QString t = text.trimmed();
    if (!t.endsWith(QStringLiteral("Hz")))
        return std::nan("");
    QString number = t.chopped(2);
    double factor = 1.0;
    if (number.endsWith(QLatin1Char('K')))
        factor = 1e3;
    else if (number.endsWith(QLatin1Char('M')))
        factor = 1e6;
    if (factor != 1.0)
        number.chop(1);
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    return ok ? value * factor : std::nan("");
}

} // namespace

// FC0 counts the 1234.5 Hz on its low-frequency input in the automatic range; while it runs the
// user switches to manual and the 10 ms gate, then changes the gate once more and stops at once;
// stopped, the user steps and picks gates, switches the input, the quantity, the clock and the
// range back and forth, and calibrates. Every text FC0 showed is a frequency the counter measured
// (within its gate's resolution), and nothing done while stopped changes the last one: a shown
// reading changes only with a new one, never because a setting changed after it was taken.
TEST_F(FgPageTest, TheCounterShowsOnlyFrequenciesItMeasured) {
    auto* fc0 = item<CColorEdit>(P::IDC_FC0_RESULT);
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().bFC0LowFreqInput = 1;
        dev->app->Setting().nFC0Quantity = 0;
        dev->app->Setting().bFC0AutoMode = 1;
    }
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    std::vector<QString> shown;
    QObject::connect(fc0, &QLineEdit::textChanged, fc0, [&](const QString& text) { shown.push_back(text); });
    const auto previousAnswerer = CAdjustDlg::setAnswerer([](CAdjustDlg& d) {
        d.button(CAdjustDlg::IDOK)->click();
        return d.result();
    });
    auto readings = [this] { return dev->app->FC0Reading().number; };
    // The page is handed each reading posted to it (the test's sink only records them).
    std::size_t delivered = 0;
    auto deliver = [&] {
        for (; delivered < sink.count(corvanta::WMU_FC0_RESULT); ++delivered)
            page->windowMessage(corvanta::WMU_FC0_RESULT, 0, 0);
    };
    auto waitForReadings = [&](std::uint64_t n) {
        EXPECT_TRUE(waitUntil([&] { return readings() >= n; }, std::chrono::seconds(10))) << n;
        deliver();
    };

    ASSERT_NO_FATAL_FAILURE(run());
    waitForReadings(1);
    EXPECT_NE(fc0->text(), QStringLiteral("  0.00000 Hz"));
    // While it runs: manual and the 10 ms gate, then the 100 ms gate and a stop before or after
    // its first reading.
    click(P::IDC_AUTO_MODE);
    choose(P::IDC_GATE, 8);
    waitForReadings(readings() + 3);
    choose(P::IDC_GATE, 5);
    ASSERT_EQ(dev->app->Stop_Thread_Device(0), 1);
    deliver();

    // Stopped: whatever changes, the text stays.
    const std::string last = fc0->text().toStdString();
    click(P::IDC_GATE_DOWN);
    choose(P::IDC_GATE, 8);
    click(P::IDC_INPUT);
    click(P::IDC_INPUT);
    choose(P::IDC_QUANTITY, 1);
    choose(P::IDC_CLOCK, 3);
    choose(P::IDC_QUANTITY, 0);
    click(P::IDC_AUTO_MODE);
    click(P::IDC_AUTO_MODE);
    choose(P::IDC_GATE, 2); // a gate no reading was taken with
    EXPECT_EQ(fc0->text().toStdString(), last);
    click(P::IDC_CALIBRATION);
    EXPECT_EQ(fc0->text().toStdString(), last) << "calibrated";
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(fc0->text().toStdString(), last) << "refreshed";
    deliver();
    EXPECT_EQ(fc0->text().toStdString(), last) << "no reading was taken meanwhile";
    CAdjustDlg::setAnswerer(previousAnswerer);

    ASSERT_FALSE(shown.empty());
    for (const QString& text : shown)
        EXPECT_NEAR(shownHz(text), corvanta::usbsim::FgInstrument::kDemoLowHz, 101.0) << text.toStdString();
}

// The single run type with the output at 1 MHz and FC0 in its automatic range: FC0's first gate
// (100 ms) ends before FC1's (200 ms), and the run lasts until FC1 has a reading too, which the
// page shows: the output's frequency, within FC1's resolution of 5 Hz.
TEST_F(FgPageTest, ASingleRunShowsTheOutputsFrequency) {
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().nRunType = 2;
        dev->app->Setting().bFC0AutoMode = 1;
        dev->app->Setting().ulStartWord = 335544;
    }
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    ASSERT_EQ(dev->app->Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_SINGLE_CAPTURE_DONE, 1, std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return dev->app->GetThisDeviceRunStatus() == 0; }));
    dev->app->Stop_Thread_Device(0);
    for (std::size_t i = 0; i < sink.count(corvanta::WMU_FC1_RESULT); ++i)
        page->windowMessage(corvanta::WMU_FC1_RESULT, 0, 0);
    const QString fc1 = item<CColorEdit>(P::IDC_FC1_RESULT)->text();
    EXPECT_NEAR(shownHz(fc1), 335544 * 2.980233, 5.0) << fc1.toStdString();
}

// Leaving a frequency edit whose text the user did not change changes nothing: the text shows the
// stored word rounded, which read back may give a word one lower. A typed frequency still stores
// its own (truncated) word.
TEST_F(FgPageTest, VisitsToAFrequencyEditLeaveItsWord) {
    type(P::IDC_START_EDIT, QStringLiteral("1MHz"));
    ASSERT_EQ(settings().ulStartWord, 335544u);
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    ASSERT_EQ(item<CColorEdit>(P::IDC_START_EDIT)->text(), QStringLiteral("999.99930KHz"));
    reconfigured();
    auto* edit = item<CColorEdit>(P::IDC_START_EDIT);
    for (int visit = 0; visit < 20; ++visit) {
        edit->setFocus();
        settle(5);
        page->GetDlgItem(P::IDC_RUN_STOP)->setFocus();
        settle(5);
        ASSERT_EQ(settings().ulStartWord, 335544u) << visit;
    }
    EXPECT_FALSE(reconfigured());
    type(P::IDC_START_EDIT, QStringLiteral("250 kHz"));
    EXPECT_EQ(settings().ulStartWord, 83886u); // trunc(250000 x 0.3355442342930905)
    EXPECT_TRUE(reconfigured());
}

// The memory list holds every depth of the FC0 ring, 2K and 4K and those Property Setup offers;
// the list shows the stored one, and a number the ring does not have is never stored.
TEST_F(FgPageTest, TheMemoryListShowsEveryDepthOfTheRing) {
    auto* memory = item<QComboBox>(P::IDC_MEMORY);
    QStringList entries;
    for (int i = 0; i < memory->count(); ++i)
        entries << memory->itemText(i);
    EXPECT_EQ(entries, (QStringList{"2K", "4K", "16K", "32K", "64K", "128K"}));
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().usMemorySizeNumber = 3; // 16K, as Property Setup stores it
    }
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(memory->currentText(), QStringLiteral("16K"));
    EXPECT_EQ(settings().usMemorySizeNumber, 3);
    EXPECT_EQ(settings().llTriggerBar + settings().llTriggerDelay + 1, 16384);
    choose(P::IDC_MEMORY, 4); // 64K
    EXPECT_EQ(settings().usMemorySizeNumber, 5);
    EXPECT_EQ(settings().llTriggerBar + settings().llTriggerDelay + 1, 65536);
    page->SetMemoryNumber(2); // 8K: no depth of the list
    EXPECT_EQ(settings().usMemorySizeNumber, 5);
    EXPECT_EQ(memory->currentText(), QStringLiteral("64K"));
    // The spin's arrow up takes the next larger depth, as on every instrument's page.
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    for (auto* arrow : item<QWidget>(P::IDC_MEMORY_SPIN)->findChildren<QToolButton*>())
        (arrow->arrowType() == Qt::UpArrow ? up : down) = arrow;
    ASSERT_TRUE(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(memory->currentText(), QStringLiteral("128K"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(memory->currentText(), QStringLiteral("128K")) << "nothing beyond the end";
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(memory->currentText(), QStringLiteral("64K"));
}

// The template's values: a trigger count and an external clock period out of range are refused with
// their range; the memory keeps the trigger position inside it.
TEST_F(FgPageTest, TemplateValuesAreChecked) {
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().nRunType = 1; // the count is edited for the normal run type
    }
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    type(P::IDC_TRIGGER_COUNT, QStringLiteral("0"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("1~65535")));
    EXPECT_EQ(settings().usTriggerCount, 1);
    type(P::IDC_TRIGGER_COUNT, QStringLiteral("3"));
    EXPECT_EQ(settings().usTriggerCount, 3);
    type(P::IDC_CLOCK_PERIOD, QStringLiteral("5ks"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].endsWith(QStringLiteral("5nS~1S")));
    EXPECT_EQ(settings().sEXTClockPeriod, "10ns");
    // Taken as the analyzer takes it: in whole nanoseconds.
    type(P::IDC_CLOCK_PERIOD, QStringLiteral("10.5ns"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].endsWith(QStringLiteral("5nS~1S")));
    EXPECT_EQ(settings().sEXTClockPeriod, "10ns");
    type(P::IDC_CLOCK_PERIOD, QStringLiteral("25ns"));
    EXPECT_EQ(settings().llEXTClockPeriodNs, 25);
    choose(P::IDC_MEMORY, 1);
    EXPECT_EQ(settings().usMemorySizeNumber, 1);
    EXPECT_EQ(settings().llTriggerBar + settings().llTriggerDelay + 1, 4096);
    choose(P::IDC_TRIGGER_SOURCE, 1);
    EXPECT_EQ(settings().nTriggerSource, 1);
    EXPECT_TRUE(page->GetDlgItem(P::IDC_EXT_TRIGGER)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(P::IDC_TRIGGER_OUT)->isEnabled());
}

// A run with a 250 kHz sine and real readings, then both sides of the page as the user sees them.
TEST_F(FgPageTest, ScreenshotsOfTheGeneratorAndCounterSides) {
    type(P::IDC_START_EDIT, QStringLiteral("250 kHz"));
    click(P::IDC_AUTO_MODE);
    choose(P::IDC_GATE, 2);
    run();
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_FC1_RESULT, 2, std::chrono::seconds(10)));
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_FC0_RESULT, 2, std::chrono::seconds(10)));
    page->windowMessage(corvanta::WMU_FC0_RESULT, 0, 0);
    page->windowMessage(corvanta::WMU_FC1_RESULT, 0, 0);
    page->OnStatusTimer();
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC1_RESULT)->text().trimmed().left(5), QStringLiteral("250.0"));
    EXPECT_TRUE(item<CColorEdit>(P::IDC_FC0_RESULT)->text().trimmed().startsWith(QStringLiteral("1.23")));
    EXPECT_EQ(item<QPushButton>(P::IDC_CTRL)->text(), QStringLiteral("信號輸出中"));
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    settle(100);
    bar->resize(1060, 660);
    settle(50);
    ASSERT_TRUE(corvanta::test::saveScreen(bar->grab().toImage(), "fg-generator-page.png"));

    // The counter side measuring the positive pulse width of its low-frequency input (a quarter of
    // 810 us) with the 10 MHz clock, the bar narrowed and scrolled to the counters.
    choose(P::IDC_QUANTITY, 2);
    choose(P::IDC_CLOCK, 3);
    const std::size_t before = sink.count(corvanta::WMU_FC0_RESULT);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_FC0_RESULT, before + 3, std::chrono::seconds(10)));
    page->windowMessage(corvanta::WMU_FC0_RESULT, 0, 0);
    EXPECT_EQ(item<CColorEdit>(P::IDC_FC0_RESULT)->text().trimmed().left(6), QStringLiteral("202.50"));
    bar->resize(540, 660);
    settle(50);
    page->scrollArea()->horizontalScrollBar()->setValue(page->scrollArea()->horizontalScrollBar()->maximum());
    settle(50);
    ASSERT_TRUE(corvanta::test::saveScreen(bar->grab().toImage(), "fg-counter-page.png"));
    EXPECT_EQ(dev->app->Stop_Thread_Device(0), 1);
}
