// The pane splitter: splitting into up to 2 x 2 panes, deleting rows and columns with the render
// chain told to stop, unsplitting.
#include "FrameTestSupport.h"

#include "kernel/Event.h"

#include <QMouseEvent>
#include <QTest>

using namespace frametest;

namespace {

// The hooks stand in for the splitter's host and record what it asks for: each pane it makes
// (counted in made, then listed in created), each tree removal and pane-row update as a string in
// calls, and each wait error in host.errors. The busy and abort events are handed over by address,
// so the tests can play a render chain.
class WaveSplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        CWaveSplitterWnd::Hooks hooks;
        hooks.createView = [this](QWidget* parent) {
            ++made;
            return new CY_WriterView(&host, parent);
        };
        hooks.viewCreated = [this](CY_WriterView* view) { created.push_back(view); };
        hooks.removeTree = [this](int row) { calls.push_back("removeTree " + std::to_string(row)); };
        // The row count is read when the hook runs, so the string shows whether rows were already
        // gone: "updatePaneRows 1 rows 2" below means it is called while both rows still stand.
        hooks.updatePaneRows = [this](int mode) {
            calls.push_back("updatePaneRows " + std::to_string(mode) + " rows " +
                            std::to_string(splitter->GetRowCount()));
        };
        hooks.showWaitError = [this](const std::string& tag) { host.errors.push_back(tag); };
        hooks.busyEvent = &busy;
        hooks.abortEvent = &abort;
        splitter = new CWaveSplitterWnd(std::move(hooks));
        // TearDown clears this pointer before deleting the splitter, so the host never keeps a
        // freed one.
        host.splitter = splitter;
        // Every test starts from this one pane. The 600 by 400 size and show give the panes a real
        // geometry, and settle lets the layout run before any size is checked.
        ASSERT_TRUE(splitter->CreateFirstPane());
        splitter->resize(600, 400);
        splitter->show();
        settle();
    }
    void TearDown() override {
        host.splitter = nullptr;
        delete splitter;
    }

    // Counts the filled cells of the 2 x 2 grid; an empty cell gives a null pane.
    int paneCount() const {
        int n = 0;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                n += splitter->GetPane(r, c) ? 1 : 0;
        return n;
    }

    TestHost host;
    corvanta::Event busy{false, false};
    corvanta::Event abort{false, false};
    CWaveSplitterWnd* splitter = nullptr;
    int made = 0;
    std::vector<CY_WriterView*> created;
    std::vector<std::string> calls;
};

TEST_F(WaveSplitterTest, SplitsUpToTwoRowsAndTwoColumnsWithAlignedColumns) {
    CY_WriterView* first = splitter->GetPane(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "59648");
    EXPECT_EQ(splitter->GetActivePane(), first);
    first->SetMouseMode(corvanta::MouseZoomRect);

    // Splitting drops the zoom-rectangle mode, and only the new bottom pane is reported as
    // created. A second row split is refused.
    ASSERT_TRUE(splitter->SplitRow(150));
    EXPECT_EQ(first->mouseMode(), corvanta::MouseNormal); // dropped before the split
    EXPECT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], splitter->GetPane(1, 0));
    EXPECT_FALSE(splitter->SplitRow(100)); // two rows at most

    // A column split adds one pane to each row, giving 4 panes and 3 created in all (1 + 2).
    ASSERT_TRUE(splitter->SplitColumn(200));
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    EXPECT_EQ(paneCount(), 4);
    EXPECT_EQ(created.size(), 3u);
    EXPECT_FALSE(splitter->SplitColumn(100));
    settle();
    // The columns of both rows line up.
    EXPECT_EQ(splitter->GetPane(0, 1)->mapTo(splitter, QPoint(0, 0)).x(),
              splitter->GetPane(1, 1)->mapTo(splitter, QPoint(0, 0)).x());
    // With the row split at 150 of 400 pixels, the top pane is the shorter one.
    EXPECT_LT(splitter->GetPane(0, 0)->height(), splitter->GetPane(1, 0)->height());
}

// Unsplitting a 2 x 2 grid keeps the first pane. It removes row 1's tree, then updates the pane
// rows while two rows are still counted.
TEST_F(WaveSplitterTest, UnsplitLeavesOnePaneAndOneRowOfTwoColumnsLosesOnlyTheSecond) {
    splitter->SplitRow(200);
    splitter->SplitColumn(300);
    splitter->Unsplit();
    EXPECT_EQ(paneCount(), 1);
    EXPECT_NE(splitter->GetPane(0, 0), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"removeTree 1", "updatePaneRows 1 rows 2"}));

    calls.clear();
    splitter->SplitColumn(300);
    CY_WriterView* left = splitter->GetPane(0, 0);
    splitter->Unsplit();
    EXPECT_EQ(paneCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), left);
    EXPECT_TRUE(calls.empty()); // no row went: no tree removed
    splitter->Unsplit();        // one pane: nothing
    EXPECT_EQ(paneCount(), 1);
}

// Abort is set only when busy is already set at the delete. Busy stays set, because ending it is
// left to the chain. wait(0) only polls the state without blocking.
TEST_F(WaveSplitterTest, DeletingWhileARenderChainRunsAbortsItAndOnlyThen) {
    splitter->SplitRow(200);
    ASSERT_TRUE(splitter->DeleteRow(1));
    EXPECT_FALSE(abort.wait(0)); // no chain ran: the abort event is untouched
    EXPECT_FALSE(busy.wait(0));

    splitter->SplitRow(200);
    busy.set();
    ASSERT_TRUE(splitter->DeleteRow(0));
    EXPECT_TRUE(abort.wait(0));
    EXPECT_TRUE(busy.wait(0)); // still running until the chain notices
    EXPECT_EQ(splitter->GetRowCount(), 1);

    splitter->SplitColumn(100);
    busy.set();
    ASSERT_TRUE(splitter->DeleteColumn(1));
    EXPECT_TRUE(abort.wait(0));
    // The last column and the last row cannot be deleted, and a pane cell that is empty is
    // refused.
    EXPECT_FALSE(splitter->DeleteColumn(0)); // the last column stays
    EXPECT_FALSE(splitter->DeleteRow(0));
    EXPECT_FALSE(splitter->DeleteView(1, 1)); // no such pane
}

// The split boxes are found among the direct children by shape: SplitBoxSize high and wider than
// 100 is the row box, SplitBoxSize wide and taller than 100 is the column box.
TEST_F(WaveSplitterTest, DraggingTheSplitBoxesSplits) {
    QWidget* rowBox = nullptr;
    QWidget* columnBox = nullptr;
    for (QWidget* child : splitter->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->height() == CWaveSplitterWnd::SplitBoxSize && child->width() > 100)
            rowBox = child;
        if (child->width() == CWaveSplitterWnd::SplitBoxSize && child->height() > 100)
            columnBox = child;
    }
    ASSERT_NE(rowBox, nullptr);
    ASSERT_NE(columnBox, nullptr);
    // Released on the box itself: no split.
    QTest::mousePress(rowBox, Qt::LeftButton, {}, QPoint(50, 2));
    QTest::mouseRelease(rowBox, Qt::LeftButton, {}, QPoint(50, 2));
    EXPECT_EQ(splitter->GetRowCount(), 1);
    // Dragged down to 180: two rows, the first about 180 high.
    QTest::mousePress(rowBox, Qt::LeftButton, {}, QPoint(50, 2));
    QTest::mouseRelease(rowBox, Qt::LeftButton, {}, QPoint(50, 180));
    EXPECT_EQ(splitter->GetRowCount(), 2);
    settle();
    // Released at y 180, the top pane is expected at about 175, within 15 pixels.
    EXPECT_NEAR(splitter->GetPane(0, 0)->height(), 175, 15);
    // Each box hides once its split is made, since only one split per direction is allowed.
    EXPECT_FALSE(rowBox->isVisible());
    QTest::mouseDClick(columnBox, Qt::LeftButton, {}, QPoint(2, 50));
    EXPECT_EQ(splitter->GetColumnCount(), 2);
    EXPECT_FALSE(columnBox->isVisible());
}

} // namespace
