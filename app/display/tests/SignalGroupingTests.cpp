// The name rules and the grouping of signals in the signal trees, headless: names split and sorted,
// buses made, named, filled, moved, dissolved, and the tree written into the labels.
#include "display/SignalGrouping.h"
#include "display/SignalNames.h"

#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// ---- Names --------------------------------------------------------------------------------------------

TEST(SignalNames, SplitNameNumberCases) {
    struct Case {
        const char* name;
        const char* stem;
        bool usable;
        bool hasNumber;
        std::uint64_t number;
    };
    const Case cases[] = {
        {"", "", false, false, 0},
        {"CH12", "CH", true, true, 12},
        {"D5", "", false, true, 5}, // one character before the digits
        {"5", "", false, true, 5},  // nothing before them
        {"D[3]", "D", true, true, 3},
        {"AB(07)", "AB", true, true, 7},
        {"Q{11}", "Q", true, true, 11},
        {"12]", "", false, true, 12},    // digits start the name
        {"X-3)", "X-3", true, false, 0}, // no bracket before the digits: no number after all
        {"CLK", "CL", true, false, 0},
        {"A", "", true, false, 0},
        {"3]", "3", true, false, 0},        // too short for the bracket rule
        {"中文12", "中文", true, true, 12}, // two characters, six bytes
        {"é5", "", false, true, 5},         // one character, two bytes
        {"Bé", "B", true, false, 0},        // the last character is dropped whole
        {"CH99999999999999999999999", "CH", true, true, UINT64_MAX},
    };
    for (const Case& c : cases) {
        const NameNumber n = SplitNameNumber(c.name);
        EXPECT_EQ(n.stem, c.stem) << c.name;
        EXPECT_EQ(n.usable, c.usable) << c.name;
        EXPECT_EQ(n.hasNumber, c.hasNumber) << c.name;
        EXPECT_EQ(n.number, c.number) << c.name;
    }
}

TEST(SignalNames, BusMembersSortByStemAndNumber) {
    auto sorted = [](std::vector<std::string> names) {
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return CompareItemNames(a, b) < 0; });
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(sorted({"CH10", "CH2", "CH1", "A"}), (V{"A", "CH1", "CH2", "CH10"}));
    // One letter before the digits: plain text order.
    EXPECT_EQ(sorted({"D10", "D2", "D1"}), (V{"D1", "D10", "D2"}));
    // Without a number before the numbered ones of the same stem; case-sensitive stems.
    EXPECT_EQ(sorted({"BUS(10)", "BUS(2)", "BUSx"}), (V{"BUSx", "BUS(2)", "BUS(10)"}));
    EXPECT_LT(CompareItemNames("DATA[2]", "DATA[10]"), 0);
    EXPECT_GT(CompareItemNames("DATAx", "DATA"), 0);
    EXPECT_EQ(CompareItemNames("CH01", "CH1"), 0);
    EXPECT_GT(CompareItemNames("ch9", "CH1"), 0); // other stems: bytes
    EXPECT_LT(CompareItemNames("CH99999999999999999999", "CH100000000000000000000"), 0);
}

TEST(SignalNames, BusNamesFromTheirMembers) {
    struct Case {
        std::vector<std::string> members;
        std::set<std::string> taken; // besides the members themselves
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {{"CH5", "CH6", "CH7"}, {}, "CH[2:0]"},
        {{"CH5", "CH6", "CH7"}, {"ch[2:0]"}, "CH0[2:0]"},
        {{"CH5", "CH6"}, {"CH[1:0]", "CH0[1:0]"}, "CH1[1:0]"},
        {{"D5", "D6"}, {}, std::nullopt},   // one letter before the digits
        {{"CH5", "DA6"}, {}, std::nullopt}, // two stems
        {{"CH5", "CLK"}, {}, std::nullopt}, // a name without a number
        {{"CLK"}, {}, "CLK0"},              // the member keeps CLK
        {{"D5"}, {"D50"}, "D51"},           // a single name even when not usable
    };
    for (const Case& c : cases) {
        std::set<std::string> taken = c.taken;
        for (const std::string& m : c.members)
            taken.insert(m);
        const auto free = [&](const std::string& n) {
            for (const std::string& t : taken)
                if (t.size() == n.size() && std::equal(t.begin(), t.end(), n.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    }))
                    return false;
            return true;
        };
        EXPECT_EQ(ProposeBusName(c.members, free), c.name) << c.members.front();
    }
    EXPECT_EQ(ProposeBusName({}, [](const std::string&) { return true; }), std::nullopt);
}

TEST(SignalNames, RenamedNamesAreUniqueWithinTheDevice) {
    std::set<std::string> taken = {"CLK", "DATA1"};
    const auto free = [&](const std::string& n) { return !taken.count(n); };
    EXPECT_EQ(RenamedName("DATA", 3, 0, free), "DATA0");
    EXPECT_EQ(RenamedName("DATA", 3, 1, free), "DATA10"); // DATA1 is taken
    EXPECT_EQ(RenamedName("CLK", 1, 0, free), "CLK0");
    EXPECT_EQ(RenamedName("SDA", 1, 0, free), "SDA");
    // No counter gives a free name: the search ends at the last candidate.
    EXPECT_EQ(FirstFreeNumberedName("X", [](const std::string& n) { return n == "X7"; }), "X7");
}

TEST(SignalNames, ItemTextsAreCutToFortyEightCharacters) {
    EXPECT_EQ(CutItemText(std::string(60, 'a')), std::string(48, 'a'));
    EXPECT_EQ(CutItemText("short"), "short");
    std::string wide;
    for (int i = 0; i < 50; ++i)
        wide += "é"; // two bytes each
    const std::string cut = CutItemText(wide);
    EXPECT_EQ(cut.size(), 96u);
    EXPECT_EQ(Utf8Length(cut), 48u);
}

// ---- Trees ---------------------------------------------------------------------------------------------

// Devices with named signals, a signal tree over them as the panes build it, and the services the
// grouping asks for, recording what it reported.
class Grouping : public ::testing::Test {
protected:
    struct Device {
        SharedMemControlHandle h;
        ~Device() { RemoveAllSignalProbe(&h); }
    };

    Device& device(int index) {
        while (static_cast<int>(devices.size()) <= index) {
            devices.push_back(std::make_unique<Device>());
            devices.back()->h.DeviceIndex = static_cast<int>(devices.size()) - 1;
        }
        return *devices[static_cast<std::size_t>(index)];
    }
    SignalLabel* signal(const std::string& name, int source, int dev = 0) {
        return AddSignal(&device(dev).h, 1, 0, 1, name, source, defaults);
    }
    SignalLabel* bus(const std::string& name, const std::vector<std::pair<std::string, int>>& members, int dev = 0,
                     int cls = 0) {
        SignalLabel* b = AddBus(&device(dev).h, cls == 1 ? 2 : 1, cls, 4, name, defaults);
        int bit = 0;
        for (const auto& [n, source] : members)
            AddSignalUnderBus(&device(dev).h, 1, cls, 1, b, bit++, n, source, defaults);
        return b;
    }
    // The tree of the labels in list order: members under their bus, buses at their first member.
    void build(SignalTree& tree) {
        tree.deleteAllItems();
        for (auto& d : devices)
            for (SignalLabel* l : d->h.SignalLabelArray) {
                if (l->IsBus)
                    continue;
                TreeItem* parent = nullptr;
                if (l->IsBusMember && l->pBus) {
                    parent = tree.findSignalItem(l->DeviceIndex, l->pBus);
                    if (!parent)
                        parent = tree.insertItem(nullptr, l->pBus->Name, l->pBus, 4, 4);
                    parent->expanded = true;
                }
                tree.insertItem(parent, l->Name, l, 1, 1);
            }
    }
    GroupingServices services() {
        GroupingServices s;
        s.device = [this](int i) { return i >= 0 && i < static_cast<int>(devices.size()) ? &device(i).h : nullptr; };
        s.addBus = [this](int i, const std::string& name) { return AddBus(&device(i).h, 1, 0, 4, name, defaults); };
        s.busEmptied = [this](int, SignalLabel* b) { emptied.push_back(b); };
        s.info = [this](unsigned id) { infos.push_back(id); };
        return s;
    }
    TreeItem* item(SignalTree& tree, const std::string& name) {
        TreeItem* found = nullptr;
        tree.forEach([&](TreeItem* it) {
            if (!found && it->label && it->label->Name == name)
                found = it;
        });
        return found;
    }
    void check(SignalTree& tree, std::initializer_list<const char*> names) {
        tree.uncheckAll();
        for (const char* n : names)
            tree.setChecked(item(tree, n), true);
    }
    static std::vector<std::string> texts(const std::vector<std::unique_ptr<TreeItem>>& list) {
        std::vector<std::string> out;
        for (const auto& it : list)
            out.push_back(it->text);
        return out;
    }
    bool listed(const SignalLabel* l, int dev = 0) {
        const auto& list = device(dev).h.SignalLabelArray;
        return std::find(list.begin(), list.end(), l) != list.end();
    }

    SignalLabelDefaults defaults;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<SignalLabel*> emptied;
    std::vector<unsigned> infos;
    using V = std::vector<std::string>;
};

TEST_F(Grouping, ABusOfThreeSignalsIsNamedAfterThemInBothTrees) {
    for (int i = 4; i <= 8; ++i)
        signal("CH" + std::to_string(i), i);
    SignalTree first, second;
    second.setPaneRow(1);
    build(first);
    build(second);
    check(first, {"CH5", "CH6", "CH7"});

    const std::vector<TreeItem*> made = CreateBusFromChecked({&first, &second}, first, services());
    ASSERT_EQ(made.size(), 2u);
    ASSERT_TRUE(made[0] && made[1]);
    for (SignalTree* tree : {&first, &second}) {
        EXPECT_EQ(texts(tree->topLevel()), (V{"CH4", "CH[2:0]", "CH8"}));
        TreeItem* b = item(*tree, "CH[2:0]");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(texts(b->children), (V{"CH5", "CH6", "CH7"}));
        EXPECT_TRUE(b->checked);
        EXPECT_EQ(tree->countChecked(), 1);
    }
    EXPECT_EQ(made[0]->label, made[1]->label);
    EXPECT_EQ(device(0).h.SignalLabelArray.back(), made[0]->label);
    EXPECT_TRUE(infos.empty());

    // The tree is the authority for the bits: the first member is bit 0 at the next write.
    ASSERT_TRUE(WriteTreeToLabels(first));
    SignalLabel* ch5 = item(first, "CH5")->label;
    EXPECT_EQ(ch5->pBus, made[0]->label);
    EXPECT_EQ(ch5->FirstBit, 0);
    EXPECT_EQ(ch5->BitIndex, 0);
    EXPECT_EQ(item(first, "CH7")->label->FirstBit, 2);
    EXPECT_EQ(made[0]->label->BusValueText, "   ");

    // The same three again: the bus name is taken, a counter goes in.
    signal("CH5", 15);
    signal("CH6", 16);
    signal("CH7", 17);
    SignalTree third;
    build(third);
    third.forEach([&](TreeItem* it) { third.setChecked(it, it->label && it->label->Source >= 15); });
    const auto again = CreateBusFromChecked({&third}, third, services());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->label->Name, "CH0[2:0]");
}

TEST_F(Grouping, BusesOfUnmatchedNamesKeepTheirNumberedName) {
    signal("D5", 5);
    signal("D6", 6);
    signal("CLK", 7);
    SignalTree tree;
    build(tree);
    check(tree, {"D5", "D6"});
    auto made = CreateBusFromChecked({&tree}, tree, services());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->label->Name, "Bus0");

    check(tree, {"CLK"});
    made = CreateBusFromChecked({&tree}, tree, services());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->label->Name, "CLK0");
    EXPECT_EQ(texts(made[0]->children), (V{"CLK"}));
    EXPECT_EQ(texts(tree.topLevel()), (V{"Bus0", "CLK0"}));
}

TEST_F(Grouping, BusCreationIsRefusedAcrossDevicesAndWarnsAboveSixtyFour) {
    signal("A1", 1, 0);
    signal("B1", 1, 1);
    signal("A2", 1, 0); // the same source as A1
    SignalTree tree;
    build(tree);
    const std::size_t labels = device(0).h.SignalLabelArray.size();

    check(tree, {"A1", "B1"});
    EXPECT_TRUE(CreateBusFromChecked({&tree}, tree, services()).empty());
    check(tree, {"A1", "A2"});
    EXPECT_TRUE(CreateBusFromChecked({&tree}, tree, services()).empty());
    EXPECT_EQ(infos, (std::vector<unsigned>{IdsCannotGroup, IdsCannotGroup}));
    EXPECT_EQ(device(0).h.SignalLabelArray.size(), labels);
    EXPECT_EQ(texts(tree.topLevel()), (V{"A1", "A2", "B1"}));

    infos.clear();
    for (int i = 0; i < 65; ++i)
        signal("SIG" + std::to_string(i), 100 + i, 2);
    build(tree);
    tree.uncheckAll();
    tree.forEach([&](TreeItem* it) { tree.setChecked(it, it->label->DeviceIndex == 2); });
    const auto made = CreateBusFromChecked({&tree}, tree, services());
    EXPECT_EQ(infos, (std::vector<unsigned>{IdsManyChecked}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->label->Name, "SIG[64:0]");
    EXPECT_EQ(made[0]->children.size(), 65u);
}

TEST_F(Grouping, ItemsDroppedAfterATargetLandInReverseOrderAndLongTextsAreCut) {
    const std::string longName(60, 'L');
    for (const char* n : {"S0", "S1", "S2", "T", "S4"})
        signal(n, static_cast<int>(device(0).h.SignalLabelArray.size()));
    signal(longName, 9);
    SignalTree tree;
    build(tree);
    check(tree, {"S0", "S1", longName.c_str()});
    TreeItem* target = item(tree, "T");
    ASSERT_EQ(CheckDrop(tree, item(tree, "S0"), target, DropAfter), DropVerdict::Move);
    MoveCheckedItems(tree, target, DropAfter, services());
    EXPECT_EQ(texts(tree.topLevel()), (V{"S2", "T", std::string(48, 'L'), "S1", "S0", "S4"}));
    EXPECT_EQ(item(tree, longName)->label->Name, longName);
    EXPECT_EQ(tree.countChecked(), 0);

    check(tree, {"S4"});
    MoveCheckedItems(tree, item(tree, "S2"), DropBefore, services());
    EXPECT_EQ(texts(tree.topLevel()).front(), "S4");
}

TEST_F(Grouping, DraggingTheLastMemberOutDeletesTheBus) {
    SignalLabel* pod = bus("POD", {{"M0", 0}, {"M1", 1}});
    signal("X", 5);
    SignalTree tree;
    build(tree);
    check(tree, {"M0"});
    MoveCheckedItems(tree, item(tree, "X"), DropAfter, services());
    EXPECT_TRUE(emptied.empty());
    ASSERT_NE(tree.findSignalItem(0, pod), nullptr);

    check(tree, {"M1"});
    MoveCheckedItems(tree, item(tree, "X"), DropBefore, services());
    EXPECT_EQ(emptied, (std::vector<SignalLabel*>{pod}));
    EXPECT_EQ(tree.findSignalItem(0, pod), nullptr);
    EXPECT_EQ(texts(tree.topLevel()), (V{"M1", "X", "M0"}));

    // Into another bus: a leaf becomes its last member.
    SignalLabel* other = bus("OTHER", {{"O0", 7}});
    build(tree);
    check(tree, {"X"});
    TreeItem* target = tree.findSignalItem(0, other);
    ASSERT_EQ(CheckDrop(tree, item(tree, "X"), target, DropInto), DropVerdict::Move);
    MoveCheckedItems(tree, target, DropInto, services());
    EXPECT_EQ(texts(target->children), (V{"O0", "X"}));
}

TEST_F(Grouping, DropRules) {
    bus("POD", {{"M0", 0}, {"M1", 1}});
    bus("WAVE", {{"W0", 20}}, 0, 1);
    bus("MORE", {{"R0", 9}});
    signal("X", 1); // the source of M1
    signal("Y", 30);
    signal("Z", 31, 1);
    SignalTree tree;
    build(tree);
    struct Case {
        std::vector<const char*> checked;
        const char* target;
        int mode;
        DropVerdict verdict;
    };
    const Case cases[] = {
        {{"Y"}, "Y", DropAfter, DropVerdict::Beep},                 // onto itself
        {{"POD"}, "M0", DropAfter, DropVerdict::Beep},              // a bus into its own member
        {{"MORE"}, "M1", DropBefore, DropVerdict::Beep},            // a bus next to a member
        {{"M0"}, "MORE", DropInto, DropVerdict::Beep},              // a member into a bus
        {{"Y"}, "WAVE", DropInto, DropVerdict::Refuse61448},        // into an analog bus
        {{"X"}, "POD", DropInto, DropVerdict::Refuse61448},         // a source twice
        {{"Z"}, "POD", DropInto, DropVerdict::Refuse61448},         // another device
        {{"MORE", "Y"}, "POD", DropInto, DropVerdict::Refuse61448}, // not alike (a bus and a plain one)
        {{"Y"}, "POD", DropInto, DropVerdict::Move},
        {{"Y"}, "M1", DropBefore, DropVerdict::Move},
    };
    for (const Case& c : cases) {
        tree.uncheckAll();
        for (const char* n : c.checked)
            tree.setChecked(item(tree, n), true);
        TreeItem* target = item(tree, c.target);
        EXPECT_EQ(CheckDrop(tree, tree.firstChecked(), target, c.mode), c.verdict)
            << c.checked.front() << " " << c.target;
    }
    EXPECT_EQ(CheckDrop(tree, item(tree, "Y"), nullptr, DropAfter), DropVerdict::Nothing);
}

TEST_F(Grouping, DissolvingABusLeavesItsMembersInOrderWhereItWas) {
    signal("A", 10);
    SignalLabel* pod = bus("POD", {{"M0", 0}, {"M1", 1}, {"M2", 2}});
    signal("B", 11);
    SignalTree first, second;
    build(first);
    build(second);
    check(first, {"POD", "B"});
    SignalLabel* m1 = item(first, "M1")->label;
    ASSERT_EQ(m1->pBus, pod);

    EXPECT_EQ(DissolveCheckedBuses({&first, &second}, first, services()), 1);
    for (SignalTree* tree : {&first, &second})
        EXPECT_EQ(texts(tree->topLevel()), (V{"A", "M0", "M1", "M2", "B"}));
    EXPECT_FALSE(listed(pod));
    EXPECT_EQ(m1->pBus, nullptr);
    EXPECT_EQ(m1->IsBusMember, 0);
    EXPECT_TRUE(item(first, "B")->checked); // a checked plain signal stays
    EXPECT_EQ(DissolveCheckedBuses({&first}, first, services()), 0);
}

TEST_F(Grouping, DissolvingABusKeepsMemberTextsOfUpTo127Characters) {
    const std::string longName = "top\\core_12\\pipeline_stage\\" + std::string(90, 'q') + "[7]"; // 118
    const std::string tooLong(140, 'w');
    bus("POD", {{longName, 0}, {tooLong, 1}});
    SignalTree tree;
    build(tree);
    check(tree, {"POD"});
    ASSERT_EQ(DissolveCheckedBuses({&tree}, tree, services()), 1);
    EXPECT_EQ(texts(tree.topLevel()), (V{longName, std::string(127, 'w')}));
}

TEST_F(Grouping, SortingAndReversingTheMembersOfCheckedBuses) {
    SignalLabel* pod = bus("POD", {{"CH10", 0}, {"CH2", 1}, {"CH1", 2}, {"A", 3}});
    SignalLabel* dd = bus("DD", {{"D10", 4}, {"D2", 5}, {"D1", 6}});
    SignalTree tree;
    build(tree);
    TreeItem* p = tree.findSignalItem(0, pod);
    TreeItem* d = tree.findSignalItem(0, dd);
    tree.setChecked(p, true);
    tree.setChecked(d, true);
    ASSERT_EQ(CheckedParents(tree), (std::vector<TreeItem*>{p, d}));
    for (TreeItem* it : CheckedParents(tree))
        SortChildren(tree, it);
    EXPECT_EQ(texts(p->children), (V{"A", "CH1", "CH2", "CH10"}));
    EXPECT_EQ(texts(d->children), (V{"D1", "D10", "D2"}));
    ReverseChildren(tree, p);
    EXPECT_EQ(texts(p->children), (V{"CH10", "CH2", "CH1", "A"}));
}

TEST_F(Grouping, WritingTheTreeGivesBitsOnlyToShownMembers) {
    SignalLabel* pod = bus("POD", {{"M0", 0}, {"M1", 1}, {"M2", 2}});
    SignalLabel* x = signal("X", 5);
    SignalTree tree;
    build(tree);
    // X moves into the bus in the tree only; the labels follow at the write.
    check(tree, {"X"});
    MoveCheckedItems(tree, tree.findSignalItem(0, pod), DropInto, services());
    item(tree, "M1")->label->CreatedFlag = 0; // not shown at the last paint
    x->pBus = x;
    pod->CurrentLevel = '1';
    pod->BusValueText = "stale";
    ASSERT_TRUE(WriteTreeToLabels(tree));
    struct Expect {
        const char* name;
        int firstBit, bitIndex;
    };
    for (const Expect& e : {Expect{"M0", 0, 0}, Expect{"M1", 1, -1}, Expect{"M2", 2, 1}, Expect{"X", 3, 2}}) {
        SignalLabel* l = item(tree, e.name)->label;
        EXPECT_EQ(l->FirstBit, e.firstBit) << e.name;
        EXPECT_EQ(l->BitIndex, e.bitIndex) << e.name;
        EXPECT_EQ(l->pBus, pod) << e.name;
        EXPECT_EQ(l->IsBusMember, 1) << e.name;
    }
    EXPECT_EQ(pod->BusValueText, "   ");
    EXPECT_EQ(pod->CurrentLevel, 255);
    EXPECT_EQ(pod->IsBusMember, 0);
    EXPECT_EQ(pod->pBus, pod); // a bus keeps pointing to itself

    SignalTree empty;
    EXPECT_FALSE(WriteTreeToLabels(empty));
}

// A document writes a device's labels in its list's order, and a tree is built from that order
// when it is opened: writing a reordered bus puts its members in the list in the tree's order, in
// the places they held, and every other label stays where it was.
TEST_F(Grouping, WritingAReorderedBusPutsItsMembersInTheDevicesListInThatOrder) {
    signal("A", 9);
    SignalLabel* pod = bus("POD", {{"M0", 0}, {"M1", 1}, {"M2", 2}});
    SignalLabel* other = bus("Q", {{"Q0", 3}, {"Q1", 4}});
    signal("Z", 8);
    SignalTree tree;
    tree.deviceLookup = [this](int i) { return &device(i).h; };
    build(tree);
    ReverseChildren(tree, tree.findSignalItem(0, pod));
    ASSERT_TRUE(WriteTreeToLabels(tree));
    V listed;
    for (const SignalLabel* l : device(0).h.SignalLabelArray)
        listed.push_back(l->Name);
    EXPECT_EQ(listed, (V{"A", "POD", "M2", "M1", "M0", "Q", "Q0", "Q1", "Z"}));

    // Built again from the list, as an opened document builds it: the user's order.
    SignalTree again;
    build(again);
    EXPECT_EQ(texts(again.findSignalItem(0, pod)->children), (V{"M2", "M1", "M0"}));
    EXPECT_EQ(texts(again.findSignalItem(0, other)->children), (V{"Q0", "Q1"}));
}

TEST_F(Grouping, RenamingGivesUniqueNames) {
    signal("SDA", 0);
    signal("SCL", 1);
    signal("CLK", 2);
    signal("RX", 3);
    SignalTree tree;
    build(tree);
    check(tree, {"SDA", "SCL", "RX"});
    const auto renamed = RenameChecked(tree, "DATA", services());
    EXPECT_EQ(renamed.size(), 3u);
    EXPECT_EQ(texts(tree.topLevel()), (V{"DATA0", "DATA1", "CLK", "DATA2"}));

    check(tree, {"DATA0"});
    RenameChecked(tree, "clk", services());
    EXPECT_EQ(tree.topLevel()[0]->label->Name, "clk0");
    check(tree, {"CLK"});
    RenameChecked(tree, "CLK", services()); // its own name
    EXPECT_EQ(item(tree, "CLK")->text, "CLK");
}

TEST_F(Grouping, OnlyALabelOfTheDeviceIsDeleted) {
    SignalLabel* a = signal("A", 0);
    SignalLabel stray;
    EXPECT_FALSE(DeleteSignalLabel(&device(0).h, &stray));
    EXPECT_FALSE(DeleteSignalLabel(nullptr, a));
    EXPECT_EQ(device(0).h.SignalLabelArray.size(), 1u);
    EXPECT_TRUE(DeleteSignalLabel(&device(0).h, a));
    EXPECT_TRUE(device(0).h.SignalLabelArray.empty());
}

} // namespace

// ---- The commands at the scale of a netlist ------------------------------------------------------------

// Edit > Create Bus over thousands of signals of one scope, all checked, in both trees: one bus
// in each tree holding every signal once, in the order they stood, named after their stem and
// numbers; the labels follow at the next paint. Dissolve Bus gives them back as they were.
TEST_F(Grouping, CreatingAndDissolvingABusOfThousandsOfSignals) {
    const int n = 5000;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("top\\n" + std::to_string(i));
        signal(names.back(), i);
    }
    SignalTree first, second;
    second.setPaneRow(1);
    build(first);
    build(second);
    first.checkAllShown();
    ASSERT_EQ(first.countChecked(), n);

    const std::vector<TreeItem*> made = CreateBusFromChecked({&first, &second}, first, services());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(infos, (std::vector<unsigned>{IdsManyChecked}));
    SignalLabel* busLabel = made[0]->label;
    EXPECT_EQ(busLabel->Name, "top\\n[4999:0]");
    for (SignalTree* tree : {&first, &second}) {
        ASSERT_EQ(tree->topLevel().size(), 1u);
        TreeItem* bus = tree->topLevel().front().get();
        EXPECT_EQ(bus->label, busLabel);
        EXPECT_TRUE(bus->checked);
        EXPECT_EQ(texts(bus->children), names);
        EXPECT_EQ(tree->countChecked(), 1);
        EXPECT_EQ(tree->itemCount(), n + 1);
    }
    for (SignalLabel* l : device(0).h.SignalLabelArray)
        l->CreatedFlag = 1; // shown at the last paint
    ASSERT_TRUE(WriteTreeToLabels(first));
    int bit = 0;
    for (const auto& member : first.topLevel().front()->children) {
        EXPECT_EQ(member->label->pBus, busLabel);
        EXPECT_EQ(member->label->FirstBit, bit);
        EXPECT_EQ(member->label->BitIndex, bit);
        ++bit;
    }
    EXPECT_EQ(busLabel->BusValueText.size(), static_cast<std::size_t>(n));

    EXPECT_EQ(DissolveCheckedBuses({&first, &second}, first, services()), 1);
    EXPECT_FALSE(listed(busLabel));
    for (SignalTree* tree : {&first, &second}) {
        EXPECT_EQ(texts(tree->topLevel()), names);
        EXPECT_EQ(tree->countChecked(), 0);
    }
    for (const SignalLabel* l : device(0).h.SignalLabelArray) {
        EXPECT_EQ(l->pBus, nullptr);
        EXPECT_EQ(l->IsBusMember, 0);
    }
}

// Every third of 3,000 signals checked: the bus stands after the first of them and takes them in
// their order; the others keep theirs. A device that already holds Bus0 .. Bus1999 names the next
// bus Bus2000.
TEST_F(Grouping, ABusOfScatteredSignalsAmongThousandsTakesTheFirstFreeName) {
    for (int b = 0; b < 2000; ++b)
        bus("Bus" + std::to_string(b), {{"b" + std::to_string(b), 100000 + b}});
    std::vector<std::string> kept, members;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = (i % 2 ? "x" : "y") + std::to_string(i);
        signal(name, i);
        (i % 3 == 1 ? members : kept).push_back(name);
    }
    SignalTree tree;
    build(tree);
    for (int i = 1; i < 3000; i += 3)
        tree.setChecked(item(tree, members[static_cast<std::size_t>(i / 3)]), true);
    const std::vector<TreeItem*> made = CreateBusFromChecked({&tree}, tree, services());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->label->Name, "Bus2000"); // x and y stems: no name of the members
    EXPECT_EQ(texts(made[0]->children), members);

    // The top level: the 2,000 old buses, the unchecked signals in order, the bus after "y0"
    // (the signal before the first checked one stays before it).
    std::vector<std::string> expected;
    for (int b = 0; b < 2000; ++b)
        expected.push_back("Bus" + std::to_string(b));
    for (const std::string& k : kept) {
        expected.push_back(k);
        if (k == "y0")
            expected.push_back("Bus2000");
    }
    EXPECT_EQ(texts(tree.topLevel()), expected);
}

// Dropping checked items, against the rule as the user meets it: the checked items are taken one
// after another in the tree's order, each after the one before has moved; a leaf dropped into a
// bus becomes its last member, anything else goes before the target or right after it; a bus
// left without members goes; a move that empties the target ends the drop.
namespace {

struct Node {
    std::string name;
    bool checked = false;
    std::vector<Node> children;
};
using Forest = std::vector<Node>;

struct Found {
    Forest* list = nullptr;
    std::size_t index = 0;
    Node* parent = nullptr;
};

bool locate(Forest& list, Node* parent, const std::string& name, Found& out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            out = {&list, i, parent};
            return true;
        }
        if (locate(list[i].children, &list[i], name, out))
            return true;
    }
    return false;
}

const Node* firstChecked(const Forest& list) {
    for (const Node& n : list) {
        if (n.checked)
            return &n;
        if (const Node* c = firstChecked(n.children))
            return c;
    }
    return nullptr;
}

bool holds(const Node& n, const std::string& name) {
    for (const Node& c : n.children)
        if (c.name == name || holds(c, name))
            return true;
    return false;
}

void uncheck(Node& n) {
    n.checked = false;
    for (Node& c : n.children)
        uncheck(c);
}

// The drop, one item at a time. Returns the buses that went, in order.
std::vector<std::string> referenceDrop(Forest& forest, const std::string& target, int mode) {
    std::vector<std::string> emptied;
    while (const Node* first = firstChecked(forest)) {
        const std::string x = first->name;
        Found at;
        locate(forest, nullptr, x, at);
        Node& item = (*at.list)[at.index];
        if (x == target || holds(item, target)) {
            item.checked = false;
            continue;
        }
        const std::string oldParent = at.parent ? at.parent->name : "";
        Found t;
        locate(forest, nullptr, target, t);
        const bool into = mode == DropInto && item.children.empty();
        if (mode == DropBefore && t.index > 0 && (*t.list)[t.index - 1].name == x) {
            item.checked = false; // it already stands right before the target
            continue;
        }
        Node moving = std::move(item);
        at.list->erase(at.list->begin() + static_cast<std::ptrdiff_t>(at.index));
        uncheck(moving);
        locate(forest, nullptr, target, t);
        if (into)
            (*t.list)[t.index].children.push_back(std::move(moving));
        else
            t.list->insert(t.list->begin() + static_cast<std::ptrdiff_t>(t.index + (mode == DropBefore ? 0 : 1)),
                           std::move(moving));
        if (!oldParent.empty()) {
            Found p;
            locate(forest, nullptr, oldParent, p);
            if ((*p.list)[p.index].children.empty()) {
                emptied.push_back(oldParent);
                p.list->erase(p.list->begin() + static_cast<std::ptrdiff_t>(p.index));
                if (oldParent == target)
                    break;
            }
        }
    }
    return emptied;
}

Forest forestOf(const std::vector<std::unique_ptr<TreeItem>>& list) {
    Forest out;
    for (const auto& it : list)
        out.push_back({it->text, it->checked, forestOf(it->children)});
    return out;
}

std::string describe(const Forest& f) {
    std::string s;
    for (const Node& n : f)
        s += n.name + (n.checked ? "*" : "") + (n.children.empty() ? "" : "(" + describe(n.children) + ")") + " ";
    return s;
}

} // namespace

TEST_F(Grouping, DropsMoveAsTheItemsWouldOneAfterAnother) {
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 3000; ++round) {
        devices.clear();
        int source = 0;
        for (int i = 0, n = 2 + pick(10); i < n; ++i) {
            if (pick(3) == 0) {
                std::vector<std::pair<std::string, int>> members;
                for (int m = 0, k = 1 + pick(3); m < k; ++m, ++source)
                    members.push_back({"m" + std::to_string(source), source});
                bus("B" + std::to_string(i), members);
            } else {
                signal("s" + std::to_string(source), source);
                ++source;
            }
        }
        SignalTree tree;
        build(tree);
        std::vector<TreeItem*> all;
        tree.forEach([&](TreeItem* it) { all.push_back(it); });
        for (TreeItem* it : all)
            tree.setChecked(it, pick(3) == 0);
        TreeItem* target = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        const std::string targetName = target->text;
        const int mode = pick(3);

        Forest expected = forestOf(tree.topLevel());
        const std::string before = describe(expected);
        const std::vector<std::string> expectedEmptied = referenceDrop(expected, targetName, mode);
        emptied.clear();
        MoveCheckedItems(tree, target, mode, services());
        std::vector<std::string> emptiedNames;
        for (const SignalLabel* b : emptied)
            emptiedNames.push_back(b->Name);
        const Forest got = forestOf(tree.topLevel());
        ASSERT_EQ(describe(got), describe(expected))
            << "round " << round << ": " << before << "to " << targetName << " mode " << mode;
        ASSERT_EQ(emptiedNames, expectedEmptied) << "round " << round;
    }
}
