// The signal tree's rules that need no screen: which items have rows, the geometry it writes into
// the labels, hit tests, paging and the checks.
#include "display/Himetric.h"
#include "display/SignalTree.h"

#include "kit/SignalLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvanta;

namespace {

class Tree : public ::testing::Test {
protected:
    Tree() { Himetric::setDpi(96, 96); }

    SignalLabel* label(int device, int height, int cls = 0) {
        labels.push_back(std::make_unique<SignalLabel>());
        SignalLabel* l = labels.back().get();
        l->DeviceIndex = device;
        l->RowHeight[0] = height;
        l->RowHeight[1] = height * 2;
        l->Class = cls;
        return l;
    }
    TreeItem* add(TreeItem* parent, int device, int height = 20, int cls = 0) {
        return tree.insertItem(parent, "item", label(device, height, cls), 0, 0);
    }

    std::vector<std::unique_ptr<SignalLabel>> labels;
    SignalTree tree;
};

TEST(RowGeometryRule, FollowsTheRowsHeightAndBottomBelowTheRuler) {
    Himetric::setDpi(254, 254); // 10 units per pixel
    const RowGeometry g = RowGeometry::fromRow(27, 50);
    EXPECT_EQ(g.waveHeight, 280 - 200);
    EXPECT_EQ(g.bottom, -(500 + 1200));
    EXPECT_EQ(g.top, 280 - 1700);
    EXPECT_EQ(g.low, 100 - 1700);
    EXPECT_EQ(g.low2, g.low);
    EXPECT_EQ(g.high, 80 + 100 - 1700);
    EXPECT_EQ(g.middle, 100 - 1700 + 40);
    Himetric::setDpi(96, 96);
}

TEST_F(Tree, RowsAreShownItemsReachedThroughExpandedParents) {
    TreeItem* a = add(nullptr, 0);
    TreeItem* bus = add(nullptr, 0);
    TreeItem* m1 = add(bus, 0);
    add(bus, 0);
    TreeItem* other = add(nullptr, 1);
    EXPECT_EQ(tree.countRows(), 3);
    bus->expanded = true;
    EXPECT_EQ(tree.countRows(), 5);
    m1->label->Enable = 0;
    EXPECT_EQ(tree.countRows(), 4);
    // A device tab shows that device's rows only.
    tree.setDeviceTab(2);
    EXPECT_EQ(tree.rows(), std::vector<TreeItem*>{other});
    tree.setDeviceTab(1);
    EXPECT_EQ(tree.rows().front(), a);
    int device = -1;
    EXPECT_EQ(tree.labelAtRow(0, &device), a->label);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(tree.labelAtRow(3, nullptr), nullptr);
}

TEST_F(Tree, HitTestsSeparateTheInsideFromTheTwoBorderLines) {
    TreeItem* first = add(nullptr, 0, 20);
    TreeItem* second = add(nullptr, 0, 30);
    SignalTree::Hit hit;
    struct Row {
        int y;
        TreeItem* item;
        SignalTree::Hit hit;
    };
    for (const Row& r : {Row{0, nullptr, SignalTree::Hit::None}, Row{1, first, SignalTree::Hit::Inside},
                         Row{19, first, SignalTree::Hit::Inside}, Row{20, first, SignalTree::Hit::Border},
                         Row{21, first, SignalTree::Hit::Border}, Row{22, second, SignalTree::Hit::Inside},
                         Row{51, second, SignalTree::Hit::Border}, Row{60, nullptr, SignalTree::Hit::None}}) {
        EXPECT_EQ(tree.hitTest(r.y, &hit), r.item) << r.y;
        EXPECT_EQ(hit, r.hit) << r.y;
    }
    EXPECT_EQ(tree.rowAbove(30), first);
    EXPECT_EQ(tree.rowAbove(5), nullptr);
    // Scrolled by one row the second row starts at 0.
    tree.setVerticalPosition(1);
    EXPECT_EQ(tree.originY(), -21);
    EXPECT_EQ(tree.hitTestRow(5), second);
    EXPECT_EQ(tree.rowTop(first), -21);
}

TEST_F(Tree, PagingWalksRowHeights) {
    for (int i = 0; i < 10; ++i)
        add(nullptr, 0, 19); // 20 pixels with the gap
    tree.setVerticalPosition(0);
    EXPECT_EQ(tree.pageDownPosition(60), 2);
    tree.setVerticalPosition(8);
    EXPECT_EQ(tree.pageUpPosition(60), 5);
    tree.setVerticalPosition(1);
    EXPECT_EQ(tree.pageUpPosition(60), 0);
    // Row 9 as the last row of a 60-pixel client: rows 7, 8, 9 fill it exactly.
    EXPECT_EQ(tree.positionForRowAtBottom(9, 60), 7);
    EXPECT_EQ(tree.positionForRowAtBottom(9, 50), 8);
    EXPECT_EQ(tree.positionForRowAtBottom(1, 500), 0);
}

TEST_F(Tree, ShiftChecksTheRangeAndUnchecksTheShownItemsAfterIt) {
    std::vector<TreeItem*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(add(nullptr, 0));
    tree.setChecked(items[1], true);
    tree.setChecked(items[5], true);
    tree.checkRange(items[3]);
    const std::vector<bool> expect = {false, true, true, true, false, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i]->checked, expect[i]) << i;
        EXPECT_EQ(items[i]->label->Selected, expect[i] ? 1 : 0) << i;
    }
    // Clicked before the first checked item: from the click to it.
    tree.uncheckAll();
    tree.setChecked(items[4], true);
    tree.checkRange(items[2]);
    EXPECT_TRUE(items[2]->checked && items[3]->checked && items[4]->checked);
    EXPECT_FALSE(items[1]->checked || items[5]->checked);
}

TEST_F(Tree, CheckedItemsAreAlikeWhenTheyShareClassAndLevel) {
    TreeItem* a = add(nullptr, 0);
    TreeItem* b = add(nullptr, 0);
    TreeItem* bus = add(nullptr, 0);
    TreeItem* member = add(bus, 0);
    TreeItem* analog = add(nullptr, 0, 20, 1);
    tree.setChecked(a, true);
    EXPECT_TRUE(tree.checkedItemsAlike());
    tree.setChecked(b, true);
    EXPECT_TRUE(tree.checkedItemsAlike());
    tree.setChecked(member, true);
    EXPECT_FALSE(tree.checkedItemsAlike());
    tree.setChecked(member, false);
    tree.setChecked(analog, true);
    EXPECT_FALSE(tree.checkedItemsAlike());
    EXPECT_EQ(tree.countChecked(), 3);
    EXPECT_EQ(tree.firstChecked(), a);
    EXPECT_EQ(tree.nextChecked(b), analog);
}

TEST_F(Tree, GeometryIsWrittenPerPaneRowAndOnlyWhenItChanges) {
    SignalLabel* l = label(0, 20);
    tree.setPaneRow(1);
    const RowGeometry g = RowGeometry::fromRow(40, 100);
    tree.writeGeometry(l, g, true);
    EXPECT_EQ(l->RowTop[1], g.top);
    EXPECT_EQ(l->RowParam[1], g.waveHeight);
    EXPECT_EQ(l->OnScreen[1], 1);
    EXPECT_EQ(l->RowTop[0], 0); // row 0 is another tree's
    int lookups = 0;
    tree.deviceLookup = [&lookups](int) -> SharedMemControlHandle* {
        ++lookups;
        return nullptr;
    };
    tree.writeGeometry(l, g, true);
    EXPECT_EQ(lookups, 0); // unchanged: no lock taken
    tree.writeGeometry(l, g, false);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(l->OnScreen[1], 0);
}

} // namespace
