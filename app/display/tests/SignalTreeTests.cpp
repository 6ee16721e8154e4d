// The signal tree's rules that need no screen: which items have rows, the geometry it writes into
// the labels, hit tests, paging, the checks, and the table its lookups live in.
#include "display/Himetric.h"
#include "display/PointerTable.h"
#include "display/SignalTree.h"

#include "kit/SignalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>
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

// A paint converts its rows at the resolution it asked once: the row's top and bottom are those the
// program's own conversion gives (H = HIMETRIC of height + 1, B = HIMETRIC of the bottom + 1200),
// for rows below and above the top (negative bottoms round down too).
TEST(RowGeometryRule, AtAGivenResolutionConvertsAsTheProgramsConversion) {
    for (const double dpi : {96.0, 120.0, 144.5, 254.0, 72.3}) {
        Himetric::setDpi(dpi, dpi);
        for (int bottom = -2000; bottom <= 2000; bottom += 7)
            for (const int height : {11, 27, 160}) {
                const RowGeometry g = RowGeometry::fromRow(height, bottom, dpi);
                const int b = Himetric::pixelsToY(bottom) + 1200;
                ASSERT_EQ(g.bottom, -b) << dpi << " dpi, bottom " << bottom;
                ASSERT_EQ(g.top, Himetric::pixelsToY(height + 1) - b) << dpi << " dpi, height " << height;
                ASSERT_EQ(g, RowGeometry::fromRow(height, bottom)) << dpi << " dpi, bottom " << bottom;
            }
    }
    Himetric::setDpi(96, 96);
}

// The tree's lookup table against a standard map: entries made, found, changed and erased in any
// order, keys erased or never entered found absent. Small tables of many key sets, whose runs of
// entries often wrap around the table's end (where erasing moves entries back across it), and a
// larger one.
TEST(PointerTableRule, KeepsWhatAStandardMapKeeps) {
    std::vector<long long> objects(20000);
    std::mt19937 random(11);
    auto run = [&](std::size_t first, std::size_t count, std::size_t stride, int steps) {
        PointerTable<int> table;
        std::unordered_map<const void*, int> reference;
        auto key = [&](std::size_t i) -> const void* { return &objects[first + i * stride]; };
        for (int step = 0; step < steps; ++step) {
            const void* k = key(random() % count);
            switch (random() % 4) {
            case 0:
            case 1: {
                const auto [value, made] = table.insert(k);
                ASSERT_EQ(made, reference.count(k) == 0) << first << " step " << step;
                *value = step;
                reference[k] = step;
                break;
            }
            case 2:
                ASSERT_EQ(table.erase(k), reference.erase(k) == 1) << first << " step " << step;
                break;
            default:
                if (random() % 50 == 0) {
                    table.clear();
                    reference.clear();
                }
                break;
            }
            ASSERT_EQ(table.size(), reference.size()) << first << " step " << step;
            for (std::size_t i = 0; i < count; i += 1 + count / 16) {
                const auto at = reference.find(key(i));
                const int* value = table.find(key(i));
                ASSERT_EQ(value != nullptr, at != reference.end()) << first << " step " << step;
                if (value)
                    ASSERT_EQ(*value, at->second) << first << " step " << step;
            }
        }
        EXPECT_FALSE(table.contains(nullptr));
    };
    for (std::size_t set = 0; set < 300; ++set)
        run(set * 37, 12, 1 + set % 5, 400);
    run(0, 300, 1, 20000);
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

// ---- The walk and the lookups after changes --------------------------------------------------------

namespace {

void referenceWalk(const std::vector<std::unique_ptr<TreeItem>>& list, std::vector<TreeItem*>& out) {
    for (const auto& item : list) {
        out.push_back(item.get());
        referenceWalk(item->children, out);
    }
}

} // namespace

// Whatever the tree went through (items added at the end and at the front, deleted one by one and
// many at once, moved one by one and as a block, buses lifted, a children list reordered by code
// around the tree), the walk visits every item once in depth-first order, each label finds its item,
// and only the items still in the tree are in it.
TEST_F(Tree, WalkAndLookupsFollowEveryKindOfChange) {
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<const TreeItem*> gone;
    for (int step = 0; step < 600; ++step) {
        std::vector<TreeItem*> items;
        referenceWalk(tree.topLevel(), items);
        TreeItem* any = items.empty() ? nullptr : items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
        TreeItem* top =
            tree.topLevel().empty()
                ? nullptr
                : tree.topLevel()[static_cast<std::size_t>(pick(static_cast<int>(tree.topLevel().size())))].get();
        auto removed = [&](TreeItem* item) {
            std::vector<TreeItem*> sub;
            sub.push_back(item);
            referenceWalk(item->children, sub);
            gone.insert(gone.end(), sub.begin(), sub.end());
        };
        switch (items.size() < 8 ? 0 : pick(8)) {
        case 0: // a bus with members, or a plain signal, at the end or the front
            if (pick(2)) {
                TreeItem* bus = tree.insertItem(nullptr, "bus", label(0, 20), 4, 4, pick(2) == 0);
                for (int m = pick(4); m >= 0; --m)
                    tree.insertItem(bus, "m", label(0, 20), 1, 1, pick(3) == 0);
            } else {
                tree.insertItem(nullptr, "s", label(0, 20), 1, 1, pick(2) == 0);
            }
            break;
        case 1:
            removed(any);
            EXPECT_TRUE(tree.deleteItem(any));
            break;
        case 2: { // several at once, some inside others
            std::vector<TreeItem*> doomed;
            for (int i = 0; i < 3; ++i)
                doomed.push_back(items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))]);
            std::vector<TreeItem*> outermost;
            for (TreeItem* d : doomed) {
                bool inside = false;
                for (TreeItem* o : doomed)
                    inside = inside || (o != d && SignalTree::isInside(d, o));
                if (!inside && std::find(outermost.begin(), outermost.end(), d) == outermost.end())
                    outermost.push_back(d);
            }
            for (TreeItem* d : outermost)
                removed(d);
            EXPECT_EQ(tree.deleteItems(doomed), static_cast<int>(outermost.size()));
            break;
        }
        case 3: // one item moved next to another, or under a bus
            if (pick(2))
                tree.reinsertItem(any, nullptr, SignalTree::Place::After, top);
            else
                tree.reinsertItem(any, top, pick(2) ? SignalTree::Place::FirstChild : SignalTree::Place::LastChild);
            break;
        case 4: { // a block of items before an item
            std::vector<TreeItem*> block;
            for (int i = 0; i < 4; ++i)
                block.push_back(items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))]);
            tree.reinsertItems(block, nullptr, SignalTree::Place::Before, top);
            break;
        }
        case 5: // buses dissolved into the top level
            for (const auto& t : tree.topLevel())
                if (t.get() == top || pick(4) == 0)
                    gone.push_back(t.get());
            {
                std::vector<TreeItem*> lifted;
                for (const auto& t : tree.topLevel())
                    if (std::find(gone.begin(), gone.end(), t.get()) != gone.end())
                        lifted.push_back(t.get());
                EXPECT_EQ(tree.liftAndRemove(lifted, 127), static_cast<int>(lifted.size()));
            }
            break;
        case 6: // a children list reordered by code that bypasses the tree (a sort)
            if (top && !top->children.empty())
                std::reverse(top->children.begin(), top->children.end());
            break;
        default:
            tree.insertItem(top, "x", label(1, 20), 1, 1);
            break;
        }

        std::vector<TreeItem*> expected;
        referenceWalk(tree.topLevel(), expected);
        std::vector<TreeItem*> walked;
        for (TreeItem* it = tree.firstItem(); it; it = tree.nextItem(it))
            walked.push_back(it);
        ASSERT_EQ(walked, expected) << "step " << step;
        ASSERT_EQ(tree.itemCount(), static_cast<int>(expected.size())) << "step " << step;
        for (TreeItem* it : expected) {
            ASSERT_TRUE(tree.contains(it)) << "step " << step;
            ASSERT_EQ(tree.findSignalItem(it->label->DeviceIndex, it->label), it) << "step " << step;
            ASSERT_EQ(tree.findSignalItem(it->label->DeviceIndex + 1, it->label), nullptr) << "step " << step;
        }
        for (const TreeItem* g : gone)
            ASSERT_TRUE(std::find(expected.begin(), expected.end(), g) != expected.end() || !tree.contains(g))
                << "step " << step;
    }
}
