// Find in the program as a user does it: a simulated mixed-signal instrument with a 1 MHz clock on
// pod A's first input and a counter stepping every microsecond on pod B; a signal checked in the
// tree, the find toolbar set, and find next and find previous (the toolbar's buttons, F9 and F8)
// move the pane so that the match stands at its centre. And the find toolbar keeps its settings
// and histories from one start to the next.
#include "ProgramTestSupport.h"

#include "shell/FindToolBar.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"

#include "controls/ImageComboBox.h"
#include "core/ConditionFile.h"
#include "core/Kivaro.h"
#include "display/InstrumentTreeCtrl.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <QLineEdit>
#include <QTest>

#include <array>
#include <limits>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

constexpr int kClock = 0;
constexpr int kFirstPodB = 9;

// The clock's rising edges and pod B's values, read back from the store.
struct CounterCapture {
    std::vector<std::int64_t> rises;
    std::vector<std::pair<std::int64_t, int>> podB; // time of a change, value after it

    explicit CounterCapture(const ValueChangeStore& s) {
        std::array<int, 18> level{};
        level.fill(-1);
        for (std::int64_t t = 0; t < s.TimeCount; ++t) {
            bool podBChanged = false;
            for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v) {
                const int source = s.ValueSourceId[v];
                if (source < 0 || source >= 18)
                    continue;
                const int bit = s.ValueLevel[v] == '1' ? 1 : 0;
                if (source == kClock && bit == 1 && level[kClock] == 0)
                    rises.push_back(s.ChangeTime[t]);
                podBChanged |= source >= kFirstPodB;
                level[static_cast<std::size_t>(source)] = bit;
            }
            if (podBChanged) {
                int value = 0;
                for (int b = 0; b < 9; ++b)
                    value |= (level[static_cast<std::size_t>(kFirstPodB + b)] == 1 ? 1 : 0) << b;
                podB.emplace_back(s.ChangeTime[t], value);
            }
        }
    }
};

class FindInProgram : public CapturingProgramTest {
protected:
    ~FindInProgram() override { CFindToolBar::setFileChooser({}); }

    static CFindToolBar* findBar(CMainFrame* frame) {
        return dynamic_cast<CFindToolBar*>(frame->GetToolBar(CMainFrame::FindToolBar));
    }
    // Checks exactly one signal in the first tree.
    static void checkOnly(CMainFrame* frame, const SignalLabel* label) {
        CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
        while (CInstrumentTreeCtrl::Item* item = tree->GetFirstCheckedItem())
            tree->SetItemChecked(item, false);
        if (label)
            tree->SetItemChecked(tree->FindSignalItem(0, label), true);
    }
    bool nothingFoundShown(std::size_t from) const {
        for (std::size_t i = from; i < boxes.boxes.size(); ++i)
            if (boxes.boxes[i].text == corvanta::shell::loadText(61449))
                return true;
        return false;
    }
};

TEST_F(FindInProgram, FindNextAndPreviousLandOnTheSimulatedCounterSignals) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const auto instrument = this->instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(instrument, nullptr);
    MsoInstrument::Inputs inputs;
    inputs.logic[kClock] = Signal::square(1e6, 0.0, 3.3);
    for (int bit = 0; bit < 9; ++bit)
        inputs.logic[static_cast<std::size_t>(kFirstPodB + bit)] = Signal::counterBit(1e-6, bit, 0.0, 3.3);
    instrument->setInputs(inputs);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2)); // one capture kept, every pane zoomed to it
    const CounterCapture capture(*device->pSharedMem);
    ASSERT_GT(capture.rises.size(), 10u);
    ASSERT_GT(capture.podB.size(), 10u);

    SignalLabel* clock = labelOf(device, "Logic Analyzer_A0");
    SignalLabel* podB = labelOf(device, "Logic AnalyzerPOD B");
    ASSERT_TRUE(clock && podB);
    CViewSettings& settings = *app.viewSettings;
    CFindToolBar* bar = findBar(frame);
    ASSERT_NE(bar, nullptr);
    const auto centre = [this] { return pane->GetCentrePosition(); };
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();
    const auto firstAfter = [](const std::vector<std::int64_t>& times, std::int64_t t) {
        for (std::int64_t x : times)
            if (x > t)
                return x;
        return none;
    };
    const auto lastBefore = [](const std::vector<std::int64_t>& times, std::int64_t t) {
        std::int64_t found = none;
        for (std::int64_t x : times)
            if (x < t)
                found = x;
        return found;
    };

    // The clock's next rising edge, from the toolbar's button.
    checkOnly(frame, clock);
    bar->kindCombo()->setCurrentIndex(0);
    bar->OnKindChosen();
    ASSERT_EQ(settings.GetFindType(), 0);
    std::int64_t expected = firstAfter(capture.rises, centre());
    ASSERT_NE(expected, none);
    bar->FindCommand(cmd::FindNext)->trigger();
    settle();
    EXPECT_EQ(centre(), expected);
    // F9 steps on; F8 comes back.
    const std::int64_t second = firstAfter(capture.rises, expected);
    QTest::keyClick(frame, Qt::Key_F9);
    settle();
    EXPECT_EQ(centre(), second);
    QTest::keyClick(frame, Qt::Key_F8);
    settle();
    EXPECT_EQ(centre(), lastBefore(capture.rises, second));
    // Three edges at once.
    settings.SetFindEdgeAmount(3);
    expected = firstAfter(capture.rises, firstAfter(capture.rises, firstAfter(capture.rises, centre())));
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), expected);
    settings.SetFindEdgeAmount(1);

    // Pod B's counter: the value it steps to two steps after the centre; then, back, a value it
    // had before.
    pane->OnCommand(32781); // zoom to fit
    settle();
    checkOnly(frame, podB);
    settings.SetFindType(5);
    settings.SetFindCompare(2);
    std::size_t after = 0;
    while (after < capture.podB.size() && capture.podB[after].first <= centre())
        ++after;
    ASSERT_TRUE(after >= 1 && after + 1 < capture.podB.size());
    ASSERT_TRUE(settings.SetFindBusValue(std::to_string(capture.podB[after + 1].second)));
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), capture.podB[after + 1].first);
    ASSERT_TRUE(settings.SetFindBusValue(std::to_string(capture.podB[after - 1].second)));
    frame->OnCommand(cmd::FindPrevious);
    settle();
    EXPECT_EQ(centre(), capture.podB[after - 1].first);
    const int target = capture.podB[after + 2 < capture.podB.size() ? after + 2 : after].second;

    // A condition file: a rising clock edge, then the counter at the next value.
    const QString path = dir.filePath(QStringLiteral("counter.yfd"));
    {
        corvanta::finder::ConditionFileItem rise, value;
        rise.item.nDeviceIndex = value.item.nDeviceIndex = 0;
        rise.item.nFindType = corvanta::finder::TypeRise;
        rise.item.pSignal = clock;
        rise.item.strItemText = clock->Name;
        value.item.nFindType = corvanta::finder::TypeBusValue;
        value.item.pSignal = podB;
        value.item.strItemText = podB->Name;
        value.item.strValue = " = " + std::to_string(target + 1);
        auto file = corvanta::io::ByteWriter::createFile(path.toStdString());
        ASSERT_TRUE(corvanta::finder::writeConditionFile(file, {rise, value}));
        ASSERT_TRUE(file.close());
    }
    CFindToolBar::setFileChooser([&](QWidget*) { return path; });
    bar->kindCombo()->setCurrentIndex(8);
    bar->OnKindChosen();
    EXPECT_TRUE(frame->CanHandleCommand(cmd::PatternFile));
    ASSERT_TRUE(frame->OnCommand(cmd::PatternFile));
    EXPECT_EQ(settings.GetFindFilePath(), path.toStdString());
    EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText(), path);
    pane->OnCommand(32781);
    settle();
    const std::int64_t from = centre();
    const std::int64_t rise = firstAfter(capture.rises, from);
    std::vector<std::int64_t> toValue;
    for (std::size_t i = 0; i + 1 < capture.podB.size(); ++i)
        if (capture.podB[i].second == target + 1)
            toValue.push_back(capture.podB[i].first);
    expected = firstAfter(toValue, rise);
    ASSERT_NE(expected, none);
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), expected);
    // Back: the last result before the centre, found in one walk.
    const std::int64_t forwardResult = centre();
    frame->OnCommand(cmd::FindNext);
    settle();
    if (centre() != forwardResult) {
        frame->OnCommand(cmd::FindPrevious);
        settle();
        EXPECT_EQ(centre(), forwardResult);
    }

    // Nothing further: the view stays and says so.
    checkOnly(frame, clock);
    settings.SetFindType(0);
    settings.SetFindEdgeAmount(65535);
    const std::int64_t stay = centre();
    std::size_t shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindNext);
    settle();
    EXPECT_EQ(centre(), stay);
    EXPECT_TRUE(nothingFoundShown(shown));
    settings.SetFindEdgeAmount(1);

    // No checked signal: find next asks for one, then finds nothing; find previous only finds nothing.
    checkOnly(frame, nullptr);
    shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindNext);
    ASSERT_EQ(boxes.boxes.size(), shown + 2);
    EXPECT_EQ(boxes.boxes[shown].text, corvanta::shell::loadText(61458));
    EXPECT_TRUE(nothingFoundShown(shown + 1));
    shown = boxes.boxes.size();
    frame->OnCommand(cmd::FindPrevious);
    EXPECT_EQ(boxes.boxes.size(), shown + 1);
    frame->close();
    app.ExitInstance();
}

TEST_F(FindInProgram, TheFindToolbarKeepsItsSettingsAndHistories) {
    profile->writeInt("Find", "FindEdgeItemAmount", 25);
    for (int i = 0; i < 25; ++i)
        profile->writeString("Find", "FindEdgeItem" + std::to_string(i), std::to_string(100 + i));
    const QString conditionFile = dir.filePath(QStringLiteral("kept.yfd"));
    {
        QFile f(conditionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        CFindToolBar* bar = findBar(frame);
        ASSERT_NE(bar, nullptr);
        settle(5);
        CViewSettings& settings = *app.viewSettings;
        EXPECT_EQ(bar->combo(CFindToolBar::Edge)->count(), 20);
        EXPECT_EQ(bar->combo(CFindToolBar::Width)->itemText(0), "1ns");
        EXPECT_EQ(bar->combo(CFindToolBar::Bus)->itemText(0), "0x0");
        EXPECT_EQ(bar->combo(CFindToolBar::File)->count(), 0);

        // The kind decides which combos stand on the toolbar.
        const auto shown = [bar](CFindToolBar::Combo c) { return bar->comboShown(c); };
        bar->kindCombo()->setCurrentIndex(8);
        bar->OnKindChosen();
        EXPECT_TRUE(shown(CFindToolBar::File));
        for (auto c : {CFindToolBar::Compare, CFindToolBar::Edge, CFindToolBar::Width, CFindToolBar::Bus})
            EXPECT_FALSE(shown(c)) << c;
        EXPECT_TRUE(frame->CanHandleCommand(cmd::PatternFile));
        bar->kindCombo()->setCurrentIndex(1);
        bar->OnKindChosen();
        EXPECT_TRUE(shown(CFindToolBar::Compare) && shown(CFindToolBar::Width));
        EXPECT_FALSE(bar->combo(CFindToolBar::Compare)->isEnabled() || bar->combo(CFindToolBar::Width)->isEnabled());
        EXPECT_FALSE(frame->CanHandleCommand(cmd::PatternFile));
        bar->kindCombo()->setCurrentIndex(3);
        bar->OnKindChosen();
        EXPECT_TRUE(bar->combo(CFindToolBar::Width)->isEnabled());

        // Typed values: refused with the program's messages, accepted ones go to the settings and
        // to the top of their history.
        const auto type = [&](CFindToolBar::Combo c, const char* text) {
            bar->combo(c)->lineEdit()->setText(text);
            Q_EMIT bar->combo(c)->lineEdit()->editingFinished();
        };
        std::size_t before = boxes.boxes.size();
        type(CFindToolBar::Edge, "0");
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.boxes.back().text, corvanta::shell::loadText(61455));
        type(CFindToolBar::Edge, "65535");
        EXPECT_EQ(settings.GetFindEdgeAmount(), 65535);
        EXPECT_EQ(bar->combo(CFindToolBar::Edge)->itemText(0), "65535");
        before = boxes.boxes.size();
        type(CFindToolBar::Width, "wide");
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.boxes.back().text, corvanta::shell::loadText(61463));
        type(CFindToolBar::Width, "2.5us");
        EXPECT_EQ(settings.GetFindWidthTimeValue(), 2500);
        before = boxes.boxes.size();
        type(CFindToolBar::Bus, "0xG");
        EXPECT_EQ(boxes.boxes.size(), before + 1);
        type(CFindToolBar::Bus, "0x1F");
        EXPECT_EQ(settings.GetFindBusValueBits(), "00011111");

        CFindToolBar::setFileChooser([&](QWidget*) { return conditionFile; });
        bar->kindCombo()->setCurrentIndex(5);
        bar->OnKindChosen();
        frame->OnCommand(cmd::PatternFile); // not for this kind: the command is off
        bar->kindCombo()->setCurrentIndex(8);
        bar->OnKindChosen();
        frame->OnCommand(cmd::PatternFile);
        EXPECT_EQ(bar->combo(CFindToolBar::File)->currentText(), conditionFile);
        bar->kindCombo()->setCurrentIndex(5);
        bar->OnKindChosen();
        frame->resize(1900, 900);
        settle(5);
        saveScreenshot(*bar, QStringLiteral("find-toolbar.png"));
        frame->close();
        app.ExitInstance();
    }
    profile.reopen();
    EXPECT_EQ(profile->getInt("Find", "FindEdgeItemAmount", 0), 20); // one new entry in, the oldest out
    EXPECT_EQ(profile->getString("Find", "FindEdgeItem0"), "65535");
    EXPECT_EQ(profile->getString("Find", "DetailFindItem0"), conditionFile.toStdString());
    EXPECT_EQ(profile->getInt("Find", "FindType", -1), 5);

    // The next start shows what was kept.
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CFindToolBar* bar = findBar(app.GetMainFrame());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kindCombo()->currentIndex(), 5);
    EXPECT_EQ(bar->combo(CFindToolBar::File)->itemText(0), conditionFile);
    EXPECT_EQ(bar->combo(CFindToolBar::Bus)->currentText(), "0x1F");
    app.GetMainFrame()->close();
    app.ExitInstance();
}

} // namespace
