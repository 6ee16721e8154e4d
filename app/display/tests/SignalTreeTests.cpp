// The signal tree's rules that need no screen: which items have rows, the geometry it writes into
// the labels, hit tests, paging, the checks, and the table its lookups live in.
#include "display/Himetric.h"
#include "display/PointerTable.h"
#include "display/SignalTree.h"

#include "kit/SignalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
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
// entries often wrap around the table's end (where erasing moves entries back across it), some of
// them made with room for a given count first (a table of any size, not only the sizes growing
// one by one gives), and a larger one.
TEST(PointerTableRule, KeepsWhatAStandardMapKeeps) {
    std::vector<long long> objects(20000);
    std::mt19937 random(11);
    auto run = [&](std::size_t first, std::size_t count, std::size_t stride, int steps, std::size_t room) {
        PointerTable<int> table;
        table.reserve(room);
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
        run(set * 37, 12, 1 + set % 5, 400, set % 2 ? 0 : 8 + set % 11);
    run(0, 300, 1, 20000, 0);
    run(0, 300, 3, 20000, 161);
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
    EXPECT_EQ(tree.countRows(), 1);
    tree.setDeviceTab(1);
    EXPECT_EQ(tree.rows().front(), a);
    EXPECT_EQ(tree.countRows(), 3);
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

// One position serves every device tab; a new tab keeps it only where the tab's rows reach it. Rows
// of 20 pixels with the gap: device 0 has 10, device 1 has 3, device 2 one of 100, device 3 none.
TEST_F(Tree, ATabChangeKeepsThePositionWithinTheTabsRows) {
    for (int i = 0; i < 10; ++i)
        add(nullptr, 0, 19);
    for (int i = 0; i < 3; ++i)
        add(nullptr, 1, 19);
    add(nullptr, 2, 99);
    struct Case {
        int tab;
        int position;
        int client;
        int expected;
    };
    const Case cases[] = {
        {0, 4, 60, 4},   // All: rows enough below the position, it stays
        {0, 14, 60, 13}, // All, scrolled past its end: its last row, taller than the client, at the top
        {1, 9, 60, 7},   // device 0: rows 7 to 9 fill the client exactly
        {1, 9, 50, 8},   // rows 8 and 9 fit, row 7 would not
        {1, 5, 60, 5},   // a smaller position stays
        {2, 4, 60, 0},   // device 1: its 3 rows fit from the first
        {2, 4, 50, 1},   // its last 2 rows fit
        {2, 0, 60, 0},   //
        {3, 4, 60, 0},   // device 2: its one row is taller than the client, it starts at the top
        {4, 4, 60, 0},   // device 3: no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << ", position " << c.position << ", client " << c.client);
        tree.setDeviceTab(c.tab);
        tree.setVerticalPosition(c.position);
        // The reference: the last row is the last that fits, or the position is left alone.
        EXPECT_EQ(tree.positionWithinRows(c.client), c.expected);
    }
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

// Whatever the tree went through (items added at the end and at the front, some without a label,
// deleted one by one and many at once, moved one by one and as a block, buses lifted, a children
// list reordered by code around the tree), the walk visits every item once in depth-first order,
// each label finds its item, and only the items still in the tree are in it.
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
        default: // an item of another device, or one without a label
            tree.insertItem(top, "x", pick(4) ? label(1, 20) : nullptr, 1, 1);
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
            if (!it->label)
                continue;
            ASSERT_EQ(tree.findSignalItem(it->label->DeviceIndex, it->label), it) << "step " << step;
            ASSERT_EQ(tree.findSignalItem(it->label->DeviceIndex + 1, it->label), nullptr) << "step " << step;
        }
        for (const TreeItem* g : gone)
            ASSERT_TRUE(std::find(expected.begin(), expected.end(), g) != expected.end() || !tree.contains(g))
                << "step " << step;
    }
}

// Many keys entered at once keep what a standard map keeps when they are entered one by one: into
// an empty table and into one already holding entries, with keys repeated in the batch and keys
// already present; each key is reported made only at its first entry, and the entries stay found,
// changed and erasable afterwards, and many of them changed and erased at once. Batches below and
// above the size where the keys are grouped.
// The run of top-level items a layout found on screen holds while the top level stays as it was;
// any change of the top level gives the whole list back, so that a walk of the run finds every
// item a whole walk finds until the next layout records a run again.
TEST_F(Tree, TheRunOnScreenHoldsUntilTheTopLevelChanges) {
    std::vector<TreeItem*> top;
    for (int i = 0; i < 6; ++i)
        top.push_back(add(nullptr, 0));
    add(top[2], 0); // a member: not a top-level change
    auto runIs = [&](std::size_t begin, std::size_t end) {
        const SignalTree::TopLevelRun run = tree.shownRun();
        return run.begin == begin && run.end == end;
    };
    EXPECT_TRUE(runIs(0, 6)) << "no layout recorded yet";
    tree.recordShownRun(2, 4);
    EXPECT_TRUE(runIs(2, 4));
    add(top[3], 0);
    EXPECT_TRUE(runIs(2, 4)) << "members come and go inside the run";
    tree.recordShownRun(3, 99);
    EXPECT_TRUE(runIs(3, 6)) << "cut to the list";
    tree.recordShownRun(0, 0);
    EXPECT_TRUE(runIs(0, 0)) << "nothing on screen";

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"an item added at the end", [&] { add(nullptr, 0); }},
        {"the run's first item deleted", [&] { tree.deleteItem(tree.topLevel()[2].get()); }},
        {"an item added at the front", [&] { tree.insertItem(nullptr, "x", label(0, 20), 0, 0, true); }},
        {"the run's last item moved behind the first",
         [&] {
             TreeItem* last = tree.topLevel()[3].get();
             tree.reinsertItem(last, nullptr, SignalTree::Place::After, tree.topLevel()[0].get());
         }},
        {"every item deleted", [&] { tree.deleteAllItems(); }},
    };
    for (const Change& change : changes) {
        const std::size_t size = tree.topLevel().size();
        tree.recordShownRun(size >= 4 ? 2 : 0, size >= 4 ? 4 : size);
        change.apply();
        EXPECT_TRUE(runIs(0, tree.topLevel().size())) << change.name;
    }
}

TEST(PointerTableRule, ManyKeysAtOnceKeepWhatOneByOneKeeps) {
    std::vector<long long> objects(50000);
    std::mt19937 random(5);
    for (const std::size_t batch : {0u, 7u, 255u, 256u, 3000u, 40000u})
        for (const std::size_t before : {0u, 1000u}) {
            PointerTable<int> table;
            std::unordered_map<const void*, int> reference;
            const std::size_t range = batch + before + 10;
            auto any = [&]() -> const void* { return &objects[random() % range]; };
            for (std::size_t i = 0; i < before; ++i) {
                const void* k = any();
                *table.insert(k).first = -1;
                reference[k] = -1;
            }
            std::vector<const void*> keys(batch);
            for (auto& k : keys)
                k = any();
            std::vector<int> visits(batch, 0);
            std::unordered_map<const void*, int> madeBy;
            table.insertMany(
                batch, [&](std::size_t i) { return keys[i]; },
                [&](std::size_t i, int& value, bool made) {
                    ++visits[i];
                    if (made)
                        madeBy[keys[i]] = static_cast<int>(i);
                    if (value <= 0)
                        value = static_cast<int>(i) + 1; // the first of equal keys to be visited
                });
            std::size_t fresh = 0;
            for (std::size_t i = 0; i < batch; ++i) {
                ASSERT_EQ(visits[i], 1) << batch << " key " << i;
                const auto [at, made] = reference.emplace(keys[i], static_cast<int>(i) + 1);
                if (made) {
                    ++fresh;
                    ASSERT_EQ(madeBy.count(keys[i]), 1u) << batch << " key " << i;
                    ASSERT_EQ(madeBy[keys[i]], static_cast<int>(i)) << batch << " key " << i;
                }
                if (at->second == -1)
                    at->second = static_cast<int>(i) + 1;
            }
            ASSERT_EQ(madeBy.size(), fresh) << batch; // none of the keys there before
            ASSERT_EQ(table.size(), reference.size()) << batch;
            for (std::size_t i = 0; i < range; i += 3)
                if (random() % 2)
                    ASSERT_EQ(table.erase(&objects[i]), reference.erase(&objects[i]) == 1) << batch;
            ASSERT_EQ(table.size(), reference.size()) << batch;
            // Many keys updated at once, present or not, some repeated: each present one is seen with
            // its value at that moment; odd values are erased, even ones counted down.
            std::vector<const void*> touched(batch + before / 2);
            for (auto& k : touched)
                k = any();
            const int absent = std::numeric_limits<int>::min();
            std::vector<int> seen(touched.size(), absent);
            table.updateMany(
                touched.size(), [&](std::size_t i) { return touched[i]; },
                [&](std::size_t i, int& value) {
                    seen[i] = value;
                    if (value % 2)
                        return true;
                    value -= 2;
                    return false;
                });
            for (std::size_t i = 0; i < touched.size(); ++i) {
                const auto at = reference.find(touched[i]);
                ASSERT_EQ(seen[i], at == reference.end() ? absent : at->second) << batch << " touched " << i;
                if (at != reference.end() && at->second % 2)
                    reference.erase(at);
                else if (at != reference.end())
                    at->second -= 2;
            }
            ASSERT_EQ(table.size(), reference.size()) << batch;
            for (std::size_t i = 0; i < range; ++i) {
                const auto at = reference.find(&objects[i]);
                const int* value = table.find(&objects[i]);
                ASSERT_EQ(value != nullptr, at != reference.end()) << batch << " object " << i;
                if (value)
                    ASSERT_EQ(*value, at->second) << batch << " object " << i;
            }
        }
}

namespace {

// The labels of a device's fill, in the order of a device's label list, with the cases a fill meets:
// buses whose members come together or interleaved with others, bus labels listed before or after
// their members or not at all, buses without members, plain signals, the same label listed twice,
// null entries, a member of a bus of another device, a plain label that members name as their bus
// (listed before and after them), and a bus that already had an item before the fill.
struct FillLabels {
    std::vector<std::unique_ptr<SignalLabel>> owned;
    std::vector<SignalLabel*> list;
    SignalLabel* earlierBus = nullptr;

    SignalLabel* make(int device, const std::string& name, int isBus = 0, SignalLabel* bus = nullptr) {
        owned.push_back(std::make_unique<SignalLabel>());
        SignalLabel* l = owned.back().get();
        l->DeviceIndex = device;
        l->Name = name;
        l->IsBus = isBus;
        l->ImageIndex = isBus ? 4 : 1;
        l->Selected = 1; // a fill unchecks
        if (bus) {
            l->IsBusMember = 1;
            l->pBus = bus;
        }
        if (isBus)
            l->pBus = l;
        return l;
    }

    FillLabels(int buses, int width, std::mt19937& random) {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<SignalLabel*> busLabels;
        for (int b = 0; b < buses; ++b) {
            SignalLabel* bus = make(0, "bus" + std::to_string(b), 1);
            busLabels.push_back(bus);
            // The bus label before its members, after them, or not listed.
            const int busAt = pick(3);
            if (busAt == 0)
                list.push_back(bus);
            for (int m = 0; m < width; ++m)
                list.push_back(make(0, "bus" + std::to_string(b) + "[" + std::to_string(m) + "]", 0, bus));
            if (busAt == 1)
                list.push_back(bus);
            if (pick(4) == 0)
                list.push_back(make(0, "plain" + std::to_string(b)));
            if (pick(8) == 0)
                list.push_back(make(0, "noMembers" + std::to_string(b), 1));
        }
        // Members of buses met before, between the others.
        for (int i = 0; i < buses; ++i) {
            SignalLabel* bus = busLabels[static_cast<std::size_t>(pick(buses))];
            list.insert(list.begin() + pick(static_cast<int>(list.size())), make(0, "late", 0, bus));
        }
        // The same label twice, a null entry.
        for (int i = 0; i < buses / 2 + 1; ++i)
            list.insert(list.begin() + pick(static_cast<int>(list.size())),
                        list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]);
        list.insert(list.begin() + pick(static_cast<int>(list.size())), nullptr);
        // A bus of another device: never found, so each member makes an item of it.
        SignalLabel* foreign = make(1, "foreign", 1);
        list.push_back(make(0, "f0", 0, foreign));
        list.push_back(make(0, "f1", 0, foreign));
        // A plain label listed before and after members that name it as their bus.
        SignalLabel* plainBus = make(0, "plainBus");
        list.push_back(plainBus);
        list.push_back(make(0, "p0", 0, plainBus));
        list.push_back(make(0, "p1", 0, plainBus));
        list.push_back(plainBus);
        // A bus whose item the tree had before the fill.
        earlierBus = make(0, "earlier", 1);
        list.push_back(make(0, "e0", 0, earlierBus));
    }
};

// The fill as a caller would write it with the tree's one-by-one calls.
void fillOneByOne(SignalTree& tree, int device, const std::vector<SignalLabel*>& labels) {
    for (SignalLabel* label : labels) {
        if (!label || label->IsBus)
            continue;
        TreeItem* parent = nullptr;
        if (label->IsBusMember && label->pBus) {
            parent = tree.findSignalItem(device, label->pBus);
            if (!parent) {
                parent = tree.insertItem(nullptr, label->pBus->Name, label->pBus, label->pBus->ImageIndex,
                                         label->pBus->ImageIndex);
                tree.setChecked(parent, false);
            }
        }
        tree.setChecked(tree.insertItem(parent, label->Name, label, label->ImageIndex, label->ImageIndex), false);
    }
}

// The two trees have the same items in the same places, and every label finds the item in the same
// place (or none in both).
void expectSameTrees(const SignalTree& a, const SignalTree& b, const FillLabels& labels, const char* when) {
    std::vector<TreeItem*> itemsA, itemsB;
    referenceWalk(a.topLevel(), itemsA);
    referenceWalk(b.topLevel(), itemsB);
    ASSERT_EQ(itemsA.size(), itemsB.size()) << when;
    ASSERT_EQ(a.itemCount(), static_cast<int>(itemsA.size())) << when;
    ASSERT_EQ(b.itemCount(), static_cast<int>(itemsB.size())) << when;
    std::unordered_map<const TreeItem*, std::size_t> placeA;
    std::unordered_map<const TreeItem*, std::size_t> placeB;
    for (std::size_t i = 0; i < itemsA.size(); ++i) {
        placeA[itemsA[i]] = i;
        placeB[itemsB[i]] = i;
    }
    for (std::size_t i = 0; i < itemsA.size(); ++i) {
        const TreeItem& x = *itemsA[i];
        const TreeItem& y = *itemsB[i];
        ASSERT_TRUE(a.contains(&x)) << when << " item " << i;
        ASSERT_EQ(x.text, y.text) << when << " item " << i;
        ASSERT_EQ(x.label, y.label) << when << " item " << i;
        ASSERT_EQ(x.device, y.device) << when << " item " << i;
        ASSERT_EQ(x.image, y.image) << when << " item " << i;
        ASSERT_EQ(x.selectedImage, y.selectedImage) << when << " item " << i;
        ASSERT_EQ(x.checked, y.checked) << when << " item " << i;
        ASSERT_EQ(x.parent ? placeA.at(x.parent) : itemsA.size(), y.parent ? placeB.at(y.parent) : itemsB.size())
            << when << " item " << i;
        ASSERT_EQ(x.record.left, y.record.left) << when << " item " << i;
        ASSERT_EQ(x.record.right, y.record.right) << when << " item " << i;
    }
    for (const auto& owned : labels.owned)
        for (const int device : {0, 1}) {
            const TreeItem* x = a.findSignalItem(device, owned.get());
            const TreeItem* y = b.findSignalItem(device, owned.get());
            ASSERT_EQ(x != nullptr, y != nullptr) << when << " " << owned->Name;
            if (x)
                ASSERT_EQ(placeA.at(x), placeB.at(y)) << when << " " << owned->Name;
        }
}

} // namespace

// A device's fill enters the same items, in the same places and unchecked, as the one-by-one
// inserts, and the lookups answer alike right after it and after deletions that take the first of
// a label's items, all of them, and whole buses (many at once against one by one), and after a
// second fill into the same tree. Fills
// small and large (the large ones enter the lookups grouped).
TEST_F(Tree, AFillIsTheSameAsInsertingItemByItem) {
    for (const auto& [buses, width] : {std::pair{3, 2}, std::pair{40, 8}, std::pair{300, 33}}) {
        std::mt19937 random(static_cast<unsigned>(buses));
        FillLabels labels(buses, width, random);
        SignalTree filled, reference;
        for (SignalTree* t : {&filled, &reference}) {
            TreeItem* earlier = t->insertItem(nullptr, "earlier", labels.earlierBus, 4, 4);
            t->setChecked(earlier, true);
        }
        filled.insertLabels(0, labels.list);
        for (const SignalLabel* l : labels.list)
            if (l && !l->IsBus) {
                ASSERT_EQ(l->Selected, 0) << l->Name;
                if (l->pBus)
                    ASSERT_EQ(l->pBus->Selected, l->pBus == labels.earlierBus ? 1 : 0) << l->pBus->Name;
            }
        fillOneByOne(reference, 0, labels.list);
        expectSameTrees(filled, reference, labels, "after the fill");

        // Deletions at the same places in both: single items, then a batch with whole buses.
        for (int round = 0; round < 4; ++round) {
            std::vector<TreeItem*> itemsA, itemsB;
            referenceWalk(filled.topLevel(), itemsA);
            referenceWalk(reference.topLevel(), itemsB);
            std::vector<TreeItem*> doomedA, doomedB;
            for (int i = 0; i < 1 + static_cast<int>(itemsA.size()) / 10; ++i) {
                const std::size_t at = random() % itemsA.size();
                doomedA.push_back(itemsA[at]);
                doomedB.push_back(itemsB[at]);
            }
            if (round % 2 == 0) {
                ASSERT_EQ(filled.deleteItem(doomedA.front()), reference.deleteItem(doomedB.front()));
            } else {
                // Many at once against one by one (an item inside one deleted before is gone
                // already).
                filled.deleteItems(doomedA);
                for (TreeItem* item : doomedB)
                    reference.deleteItem(item);
            }
            expectSameTrees(filled, reference, labels, "after deletions");
        }
        filled.insertLabels(0, labels.list);
        fillOneByOne(reference, 0, labels.list);
        expectSameTrees(filled, reference, labels, "after a second fill");
    }
}

// Whether an item is in a tree, asked of every item that either of two trees ever held: true exactly
// for the items a walk of that tree finds, whatever went (one by one, many at once, buses lifted,
// all at once) and whatever new items took the memory of those that went (fills and inserts after
// deletions, into the same tree or the other one); the count is the walk's.
TEST_F(Tree, ContainsAnswersForEveryItemEitherTreeEverHeld) {
    std::mt19937 random(11);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    FillLabels fill(30, 6, random);
    SignalTree other;
    SignalTree* const trees[] = {&tree, &other};
    std::unordered_set<const TreeItem*> ever;
    const char* const changes[] = {"fill", "insert", "delete one", "delete many", "lift buses", "delete all"};
    for (int step = 0; step < 80; ++step) {
        const std::size_t which = pick(2);
        SignalTree& t = *trees[which];
        std::vector<TreeItem*> items;
        referenceWalk(t.topLevel(), items);
        const std::size_t change = items.empty() ? 0 : pick(std::size(changes));
        switch (change) {
        case 0:
            t.insertLabels(0, fill.list);
            break;
        case 1:
            t.insertItem(pick(2) ? items[pick(items.size())] : nullptr, "x", label(0, 20), 1, 1, pick(2) == 0);
            break;
        case 2:
            EXPECT_TRUE(t.deleteItem(items[pick(items.size())]));
            break;
        case 3: {
            std::vector<TreeItem*> doomed;
            for (std::size_t i = 0; i < 1 + items.size() / 4; ++i)
                doomed.push_back(items[pick(items.size())]);
            t.deleteItems(doomed);
            break;
        }
        case 4: {
            std::vector<TreeItem*> lifted;
            for (const auto& top : t.topLevel())
                if (!top->children.empty() && pick(2))
                    lifted.push_back(top.get());
            t.liftAndRemove(lifted, 127);
            break;
        }
        default:
            t.deleteAllItems();
            break;
        }
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<TreeItem*> walk;
            referenceWalk(trees[k]->topLevel(), walk);
            ever.insert(walk.begin(), walk.end());
            const std::unordered_set<const TreeItem*> in(walk.begin(), walk.end());
            ASSERT_EQ(trees[k]->itemCount(), static_cast<int>(walk.size()))
                << "step " << step << ": " << changes[change] << " in tree " << which << ", tree " << k;
            for (const TreeItem* item : ever)
                ASSERT_EQ(trees[k]->contains(item), in.count(item) != 0)
                    << "step " << step << ": " << changes[change] << " in tree " << which << ", tree " << k;
            ASSERT_FALSE(trees[k]->contains(nullptr));
        }
    }
}
