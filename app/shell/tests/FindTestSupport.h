#pragma once
// What the find tests share: a program with the simulated mixed-signal instrument fed a 1 MHz
// clock on pod A's first input and a counter stepping every microsecond on pod B, what the store
// holds of both, the find toolbar, the checked signal and condition files.
#include "ProgramTestSupport.h"

#include "shell/FindToolBar.h"
#include "shell/InstrumentTreeBar.h"

#include "core/ConditionFile.h"
#include "display/InstrumentTreeCtrl.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <array>
#include <limits>
#include <vector>

namespace findtest {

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

class FindProgramTest : public CapturingProgramTest {
protected:
    ~FindProgramTest() override { CFindToolBar::setFileChooser({}); }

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
    // The mixed-signal instrument's inputs: the clock on pod A's first input, the counter on pod B
    // (stepping every microsecond, or as given).
    void feedCounter(CY_WriterApp& app, double stepSeconds = 1e-6) {
        using corvanta::usbsim::Signal;
        const auto mso = instrument<corvanta::usbsim::MsoInstrument>(app, "mso");
        ASSERT_NE(mso, nullptr);
        corvanta::usbsim::MsoInstrument::Inputs inputs;
        inputs.logic[kClock] = Signal::square(1e6, 0.0, 3.3);
        for (int bit = 0; bit < 9; ++bit)
            inputs.logic[static_cast<std::size_t>(kFirstPodB + bit)] = Signal::counterBit(stepSeconds, bit, 0.0, 3.3);
        mso->setInputs(inputs);
    }
    // The program with the mixed-signal instrument fed the clock and the counter, one capture kept
    // and every pane zoomed to it; null (with the failure recorded) when it did not come so far.
    CMainFrame* startWithCounterCapture(CY_WriterApp& app) {
        CMainFrame* frame = startSized(app, "mso", 1);
        if (!frame)
            return nullptr;
        feedCounter(app);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        captureAndShow(frame, 2);
        return ::testing::Test::HasFatalFailure() ? nullptr : frame;
    }
    // The pane scrolled so that its centre lies at (about) t.
    void centreAt(std::int64_t t) {
        const std::int64_t start = t - pane->viewScale().HalfSpan;
        pane->SetViewScale(1, &start);
        pane->RecomputeScale();
        pane->ReShow(1);
        frametest::settle();
    }
    // A condition file of the items in the test's folder; its path.
    QString conditionFile(const char* name, const std::vector<corvanta::finder::ConditionFileItem>& items) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        auto file = corvanta::io::ByteWriter::createFile(path.toStdString());
        EXPECT_TRUE(corvanta::finder::writeConditionFile(file, items));
        EXPECT_TRUE(file.close());
        return path;
    }
    static corvanta::finder::ConditionFileItem riseOf(const SignalLabel* signal) {
        corvanta::finder::ConditionFileItem rise;
        rise.item.nDeviceIndex = signal->DeviceIndex;
        rise.item.nFindType = corvanta::finder::TypeRise;
        rise.item.pSignal = const_cast<SignalLabel*>(signal);
        rise.item.strItemText = signal->Name;
        return rise;
    }
    // A find box's history in the profile as the toolbar keeps it (section "Find"), entry 0 first.
    void writeHistory(const char* countKey, const char* itemKey, const QStringList& entries) {
        profile->writeInt("Find", countKey, static_cast<int>(entries.size()));
        for (int i = 0; i < entries.size(); ++i)
            profile->writeString("Find", itemKey + std::to_string(i), entries[i].toStdString());
    }
    // A file as a dump tool of scope d writes it, levels written again unchanged: g is 0 at 0, 1 at
    // 10, 0 at 40, 1 at 70, 0 at 80 (high pulses of 30 ns and 10 ns), the file ending at 100.
    // Opened with File Open as the program's one device, zoomed to fit, g checked alone and the
    // window active: `g` is its label.
    void openPulses(CY_WriterApp& app, CMainFrame* frame, const SignalLabel*& g) {
        const QString path = dir.filePath(QStringLiteral("pulses.vcd"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("$timescale 1 ns $end\n$scope module d $end\n$var wire 1 ! g $end\n$upscope $end\n"
                       "$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n1!\n#30\n1!\n#40\n0!\n#60\n0!\n#70\n1!\n"
                       "#80\n0!\n#100\n");
        }
        app.chooseFileToOpen = [path](const QString&) { return path; };
        ASSERT_TRUE(app.OnCommand(corvanta::shell::cmd::FileOpen));
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        frame->OnZoomAllToFit();
        pane = frame->pane(0, 0);
        ASSERT_NE(pane, nullptr);
        g = labelOf(GetDevicePtr(0), "d\\g");
        ASSERT_NE(g, nullptr);
        checkOnly(frame, g);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // The pane centred at `centre`, the key pressed on the window: the centre moves to `expected`.
    void findFrom(CMainFrame* frame, std::int64_t centre, Qt::Key key, std::int64_t expected) {
        ASSERT_NO_FATAL_FAILURE(centreAt(centre));
        ASSERT_EQ(pane->GetCentrePosition(), centre);
        QTest::keyClick(frame, key);
        EXPECT_TRUE(waitUntil([&] { return pane->GetCentrePosition() == expected; }, 5000))
            << "centre at " << pane->GetCentrePosition() << ", not " << expected;
    }
    // Chooses an entry of a find box's drop-down list as a user does: the list opened, the entry
    // made current and taken with Enter.
    static void chooseFromList(QComboBox* box, const QString& entry) {
        const int row = box->findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        ASSERT_GE(row, 0) << entry.toStdString();
        QWidget* list = box->view()->window();
        box->showPopup();
        ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }, 5000));
        box->view()->setCurrentIndex(box->model()->index(row, box->modelColumn()));
        QTest::keyClick(box->view(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([list] { return !list->isVisible(); }, 5000));
        frametest::settle();
        // The window the list belonged to is the active one again (a window manager sees to it;
        // the test's platform may not).
        box->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
    }
    bool nothingFoundShown(std::size_t from) const {
        for (std::size_t i = from; i < boxes.boxes.size(); ++i)
            if (boxes.boxes[i].text == corvanta::shell::loadText(61449))
                return true;
        return false;
    }
};

} // namespace findtest
