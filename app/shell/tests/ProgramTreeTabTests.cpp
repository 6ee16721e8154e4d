// The signal tree's device tabs in the program: one scroll position serves every tab, and a tab
// chosen after the All tab was scrolled down still shows its rows.
#include "ProgramTestSupport.h"

#include "display/InstrumentTreeCtrl.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <utility>

namespace {

class ProgramTreeTabs : public CapturingProgramTest {};

// The user's steps: four instruments, Run All, Stop All, the All tab scrolled down four rows with
// the pane's arrow (the pane too short for its rows), then an instrument's tab, then All again.
TEST_F(ProgramTreeTabs, AnInstrumentsTabShowsItsRowsAfterTheAllTabWasScrolledDown) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "", 4);
    ASSERT_NE(frame, nullptr);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 6));
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    ASSERT_NE(tree, nullptr);
    QScrollBar* arrow = pane->verticalScrollBar();

    // The height of the rows the tree shows, each with its gap.
    const auto rowsHeight = [tree] {
        int sum = 0;
        for (const corvanta::TreeItem* row : tree->model().rows())
            sum += tree->model().rowHeight(row) + 1;
        return sum;
    };
    // Whether the last paint put a row of another device than `device` on screen.
    const auto otherDeviceOnScreen = [tree](int device) {
        for (const corvanta::TreeItem* row : tree->model().rows())
            if (row->label && row->label->DeviceIndex != device && row->record.onScreen)
                return true;
        return false;
    };

    for (const auto& [name, index] : {std::pair{"MSO0", 0}, std::pair{"DSO0", 1}}) {
        SCOPED_TRACE(name);
        const int device = GetDevicePtr(index)->DeviceIndex;
        ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QStringLiteral("All")));
        ASSERT_TRUE(waitUntil([&] { return tree->verticalPosition() == 0 && tree->CountOnScreenRows() > 0; }));
        const int allRows = tree->CountRows();
        // Too short: the All tab's last row reaches the pane's bottom only from a lower position.
        ASSERT_GT(rowsHeight(), tree->clientArea().height());
        for (int i = 1; i <= 4; ++i) {
            arrow->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            ASSERT_TRUE(waitUntil([&] { return tree->verticalPosition() == i; }));
        }
        // Scrolling within the tab: the fifth row of All at the top.
        ASSERT_TRUE(waitUntil([&] {
            int first = -1;
            return tree->GetFirstOnScreenRowIndex(&first) && first == 4;
        }));

        ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QLatin1String(name)));
        // The tab's rows from its first: every row of the instrument on screen while the pane
        // holds them, the first at the top.
        ASSERT_TRUE(waitUntil([&] {
            int first = -1;
            SignalLabel* top = tree->GetLabelAtRow(0, nullptr);
            return tree->verticalPosition() == 0 && tree->GetFirstOnScreenRowIndex(&first) && first == 0 && top &&
                   top->DeviceIndex == device && top->OnScreen[0];
        })) << "position "
            << tree->verticalPosition() << ", " << tree->CountOnScreenRows() << " rows on screen";
        ASSERT_LE(rowsHeight(), tree->clientArea().height()) << "the pane holds the instrument's rows";
        EXPECT_EQ(tree->CountOnScreenRows(), tree->CountRows());
        EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
        saveScreenshot(*frame, QStringLiteral("tree-tab-%1-after-all-scrolled.png").arg(QLatin1String(name)));

        // Back on All: its rows from the instrument's position, at least one on screen.
        ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QStringLiteral("All")));
        ASSERT_TRUE(waitUntil([&] { return otherDeviceOnScreen(device) && tree->CountRows() == allRows; }));
        EXPECT_EQ(tree->verticalPosition(), 0);
    }
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
