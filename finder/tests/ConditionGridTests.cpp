/*
 * Tests the condition grid: step numbers on top-level rows and how deletes renumber them, the step
 * counter, column text kept only for header columns, records that go with their rows, the rules
 * for dropping one row onto another, and shortening of long texts. GridRows builds the same
 * six-row tree each time, so a case that changes the tree can start from a fresh copy. The last
 * test shows the grid and scrolls it, to check that the step counter follows the last top-level
 * row visible at the bottom.
 */
#include "ConditionGrid.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A grid with the finder's three columns and rows "a", "b", group "g" (members "m1", "m2"), "c".
struct GridRows {
    GridRows() {
        grid.SetStepColumn("Step", 50);
        grid.InsertColumn(0, "Condition", 0, 300);
        grid.InsertColumn(1, "Value", 0, 300);
        // Each row goes after the row given last, so a, b, g and c are top level in that order,
        // and m1 and m2 are g's children.
        a = grid.InsertRow("a", 0, nullptr, nullptr);
        b = grid.InsertRow("b", 0, nullptr, a);
        g = grid.InsertRow("g", 8, nullptr, b);
        m1 = grid.InsertRow("m1", 3, g, nullptr);
        m2 = grid.InsertRow("m2", 3, g, m1);
        c = grid.InsertRow("c", 1, nullptr, g);
    }
    // The rows in tree order as "<step>:<text>@<depth>".
    std::vector<std::string> layout() const {
        std::vector<std::string> out;
        for (const auto& [row, depth] : grid.rowsInOrder())
            out.push_back(row->text(0).toStdString() + ":" + row->text(1).toStdString() + "@" + std::to_string(depth));
        return out;
    }

    CConditionGrid grid;
    QTreeWidgetItem *a, *b, *g, *m1, *m2, *c;
};

class ConditionGridTest : public ::testing::Test, public GridRows {};

} // namespace

TEST_F(ConditionGridTest, TopLevelRowsCarryStepNumbers) {
    EXPECT_EQ(layout(), (std::vector<std::string>{"1:a@0", "2:b@0", "3:g@0", ":m1@1", ":m2@1", "4:c@0"}));
    // The counter is one past the last step: four top-level rows give 5.
    EXPECT_EQ(grid.StepCounter(), 5);
    // Deleting b renumbers the rows after it: g goes from 3 to 2 and c from 4 to 3, while members
    // still carry no step.
    grid.DeleteRow(b);
    EXPECT_EQ(layout(), (std::vector<std::string>{"1:a@0", "2:g@0", ":m1@1", ":m2@1", "3:c@0"}));
    EXPECT_EQ(grid.StepCounter(), 4);

    // Columns beyond the header are never kept or drawn.
    grid.SetColumnText(a, 1, "value");
    grid.SetColumnText(a, 5, "beyond");
    EXPECT_EQ(grid.GetColumnText(a, 1), "value");
    EXPECT_EQ(grid.GetColumnText(a, 5), "");
    EXPECT_EQ(a->columnCount(), 3);

    // Records live with their rows.
    auto record = std::make_shared<int>(42);
    // The weak pointer shows whether the grid still holds the record; deleting g also deletes its
    // member m1 and so frees it.
    std::weak_ptr<int> watch = record;
    grid.SetRecord(m1, std::move(record));
    EXPECT_EQ(*grid.record<int>(m1), 42);
    grid.DeleteRow(g);
    EXPECT_TRUE(watch.expired());
}

TEST_F(ConditionGridTest, DraggingFollowsTheGroupRules) {
    struct Case {
        const char* what;
        // Rows are named by member pointer so that each case can be applied to its own fresh tree,
        // as a drop changes the tree.
        QTreeWidgetItem* GridRows::*dragged;
        QTreeWidgetItem* GridRows::*target;
        bool moved;
        std::vector<std::string> after;
    };
    const std::vector<std::string> unchanged = {"1:a@0", "2:b@0", "3:g@0", ":m1@1", ":m2@1", "4:c@0"};
    const Case cases[] = {
        {"onto itself", &GridRows::a, &GridRows::a, false, unchanged},
        {"a group onto its own member", &GridRows::g, &GridRows::m1, false, unchanged},
        {"a top-level row onto another: after it",
         &GridRows::a,
         &GridRows::c,
         true,
         {"1:b@0", "2:g@0", ":m1@1", ":m2@1", "3:c@0", "4:a@0"}},
        {"onto a member: into the group by its text",
         &GridRows::c,
         &GridRows::m1,
         true,
         {"1:a@0", "2:b@0", "3:g@0", ":c@1", ":m1@1", ":m2@1"}},
        {"a member onto a top-level row",
         &GridRows::m2,
         &GridRows::a,
         true,
         {"1:a@0", "2:m2@0", "3:b@0", "4:g@0", ":m1@1", "5:c@0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GridRows fresh;
        EXPECT_EQ(fresh.grid.DropRow(fresh.*(k.dragged), fresh.*(k.target)), k.moved);
        EXPECT_EQ(fresh.layout(), k.after);
    }

    // The group's only member dragged out: the empty group goes.
    EXPECT_TRUE(grid.DropRow(m1, c));
    EXPECT_TRUE(grid.DropRow(m2, a));
    EXPECT_EQ(layout(), (std::vector<std::string>{"1:a@0", "2:m2@0", "3:b@0", "4:c@0", "5:m1@0"}));
    // A drop on no row moves nothing and returns false.
    EXPECT_FALSE(grid.DropRow(a, nullptr));
}

TEST(ConditionGrid, LongTextsAreShortenedWithDots) {
    const QFontMetrics metrics(QFont("DejaVu Sans", 9));
    const QString text = QString("a rather long condition text").repeated(3);
    const QString fits = CConditionGrid::shortenText("short", 200, metrics);
    EXPECT_EQ(fits, "short");
    // The kept part must be the longest prefix of the text no wider than 112 of the 120 pixels:
    // one more character would go past that.
    const QString shortened = CConditionGrid::shortenText(text, 120, metrics);
    ASSERT_TRUE(shortened.endsWith("..."));
    const QString kept = shortened.chopped(3);
    EXPECT_TRUE(text.startsWith(kept));
    EXPECT_LE(metrics.horizontalAdvance(kept), 112);
    EXPECT_GT(metrics.horizontalAdvance(text.left(kept.size() + 1)), 112);
}

// Loops may only go back to steps the user can see: rows scrolled out below do not count.
TEST(ConditionGrid, TheStepCounterCountsUpToTheLastVisibleStep) {
    CConditionGrid grid;
    grid.SetStepColumn("Step", 50);
    grid.InsertColumn(0, "Condition", 0, 300);
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < 40; ++i)
        last = grid.InsertRow(QString("row %1").arg(i + 1), 0, nullptr, last);
    // A list 160 pixels high shows only some of the 40 rows, so the bottom row depends on the
    // scroll position.
    grid.resize(400, 160);
    grid.show();
    // Events are processed after each show or scroll so that the layout is done before itemAt
    // reads the viewport.
    QCoreApplication::processEvents();
    // The step under the last pixel row of the list, read from what it shows.
    const auto stepAtBottom = [&grid] {
        QTreeWidgetItem* row = grid.itemAt(QPoint(60, grid.viewport()->height() - 1));
        while (row && row->parent())
            row = row->parent();
        // A member under the pixel stands for its group's step; with no row there, the list ends
        // above the bottom and the last step is the row count.
        return row ? row->text(0).toInt() : grid.topLevelItemCount();
    };
    grid.scrollToTop();
    QCoreApplication::processEvents();
    const int firstPage = stepAtBottom();
    ASSERT_GT(firstPage, 1);
    ASSERT_LT(firstPage, 40);
    EXPECT_EQ(grid.StepCounter(), firstPage + 1);

    // Row 24, counted from 0, has step 25; placed at the bottom, it makes the counter 26.
    grid.scrollToItem(grid.topLevelItem(24), QAbstractItemView::PositionAtBottom);
    QCoreApplication::processEvents();
    EXPECT_EQ(stepAtBottom(), 25);
    EXPECT_EQ(grid.StepCounter(), 26);

    grid.scrollToBottom();
    QCoreApplication::processEvents();
    // At the bottom all 40 steps can be seen, so the counter is 41.
    EXPECT_EQ(grid.StepCounter(), 41);
}
