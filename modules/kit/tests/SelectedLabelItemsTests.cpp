// The selected-signal items applied to a device's labels: what acts, on which labels, and that a
// refused text changes no label.
#include "SettingsTestStrings.h"

#include "kit/SelectedLabelItems.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SettingsTextIds.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;
namespace ids = corvanta::settingsids;

namespace {

// Each entry ties a settings-string id to the label item it drives. The "Offset bar" entry names
// LabelItem::Device with 7, and ChoicesAndTheModulesOwnItems expects the device callback to
// receive code 7 for it.
const std::vector<LabelItemName> kNames = {
    {ids::HighPen, LabelItem::HighPen},
    {ids::BusFillColor, LabelItem::BusFillColor},
    {ids::BusFill, LabelItem::Fill},
    {ids::RowHeight, LabelItem::RowHeight},
    {ids::ShowValueMode, LabelItem::ShowValueMode},
    {ids::SignalKind, LabelItem::SignalKind},
    {ids::ImageIndex, LabelItem::ImageIndex},
    {ids::ShowOffsetCursor, LabelItem::Device, 7},
};

// An item as the editor returns it: three cells, with the value, colour and flags given.
SettingsItem row(int index, const std::string& name, const std::string& value, COLORREF color, int changed1,
                 int different1, int changed2 = 0, int different2 = 0) {
    SettingsItem item;
    // The row line comes first: the index and "3", the count of columns. Three cells of six fields
    // follow, each holding column, kind, text, colour, changed and different. The name sits in
    // cell 0, the value with changed1/different1 in cell 1, and the colour with
    // changed2/different2 in cell 2.
    item.fields = {std::to_string(index),
                   "3",
                   "0",
                   "0",
                   name,
                   "16777215",
                   "0",
                   "0",
                   "1",
                   "1",
                   value,
                   "16777215",
                   std::to_string(changed1),
                   std::to_string(different1),
                   "2",
                   "4",
                   " ",
                   std::to_string(color),
                   std::to_string(changed2),
                   std::to_string(different2)};
    return item;
}

struct SelectedItems : ::testing::Test {
    void SetUp() override {
        // The counter gives every test in the run its own shared-memory name, so no test opens a
        // block another one made.
        static int serial = 0;
        ASSERT_TRUE(InitialSharedMemCtrlHandle(&block, "SelItems" + std::to_string(serial++), "sel", "T0", 0));
        SignalLabelDefaults d;
        d.HeightWave_Pixel = 10;
        d.HeightWave_Line_Color = 0x0000FF;
        // Signals s0..s2 and then the bus as label 3 are all built from d. Each starts with pen
        // width 10, colour 0x0000FF and picture 1, as later tests expect.
        for (int i = 0; i < 3; ++i)
            labels.push_back(AddSignal(&block, 1, 0, 1, "s" + std::to_string(i), i, d));
        labels.push_back(AddBus(&block, 1, 0, 4, "bus", d));
        for (SignalLabel* l : labels) {
            l->HighPen = {}; // unbuilt: a rebuilt pen shows up
            // A height of 27 is a known starting value, so any height a test writes can be seen.
            l->RowHeight[0] = l->RowHeight[1] = 27;
        }
        // Labels 0 and 2 are selected. Label 1 stays unselected, and the bus is selected only
        // where a test sets it.
        labels[0]->Selected = labels[2]->Selected = 1;
        // Information messages are collected so the tests can count how many a refusal produced.
        setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override {
        // The handler is cleared so nothing pushes into this fixture after it is destroyed.
        setSettingsInformationHandler(nullptr);
        RemoveAllSignalProbe(&block);
        CloseSharedMemCtrlHandle(&block);
    }
    // In these tests the result is 0 when the items pass, -1 for an unusable item, or a positive
    // refusal value.
    int apply(const std::vector<SettingsItem>& items, int pane = 0) {
        return applySelectedLabelItems(&block, pane, items, kNames, strings, device, &changed);
    }

    SharedMemControlHandle block;
    std::vector<SignalLabel*> labels;
    SettingsStrings strings = testSettingsStrings({{ids::HighPen, "High line"},
                                                   {ids::BusFillColor, "Fill colour"},
                                                   {ids::BusFill, "Filled"},
                                                   {ids::RowHeight, "Row height"},
                                                   {ids::ShowValueMode, "Value mode"},
                                                   {ids::SignalKind, "Kind"},
                                                   {ids::ImageIndex, "Icon"},
                                                   {ids::ShowOffsetCursor, "Offset bar"}});
    std::vector<std::string> messages;
    std::vector<std::string> deviceCalls;
    // The callback records code, label name and value, so a test can check which labels each
    // device item reached and in what order.
    DeviceLabelItem device = [this](int code, SignalLabel& l, const SettingsItem& item) {
        deviceCalls.push_back(std::to_string(code) + " " + l.Name + " " + item.value());
    };
    int changed = 0;
};

} // namespace

TEST_F(SelectedItems, APenRebuildsOnlyWhereItsWidthOrColourDiffers) {
    // Label 2 already has width 10 and the new colour, while label 0 still has 0x0000FF.
    labels[2]->HighColor = 0x00FF00;
    // The colour cell edited; the width cell holds the first label's width.
    ASSERT_EQ(apply({row(0, "high LINE", "10", 0x00FF00, 0, 0, 1, 0)}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(labels[0]->HighColor, 0x00FF00u);
    EXPECT_EQ(labels[0]->HighPen, (SignalLabelPen{SignalLabelPen::SolidFlatCapMiter, 10, 0x00FF00}));
    EXPECT_EQ(labels[2]->HighPen, SignalLabelPen{}); // had both already: left alone
    // Label 1 keeps the colour it was built with, because it is not selected.
    EXPECT_EQ(labels[1]->HighColor, 0x0000FFu);      // not selected
}

TEST_F(SelectedItems, WhichEditsAct) {
    struct Case {
        const char* what;
        SettingsItem item;
        int pane;
        int rows[2]; // label 0's row heights afterwards
    };
    // The cases cover the pane rule (-1 sets both rows, 0 and 1 set one, anything else sets none),
    // a changed cell whose different flag is set, and an item with no changed flag.
    const Case cases[] = {
        {"pane -1 sets both rows", row(0, "Row height", "40", 0, 1, 0), -1, {40, 40}},
        {"pane 1 sets its row", row(0, "Row height", "40", 0, 1, 0), 1, {27, 40}},
        {"a pane outside the two changes nothing", row(0, "Row height", "40", 0, 1, 0), 5, {27, 27}},
        {"a changed cell the labels disagree on is not applied", row(0, "Row height", "40", 0, 1, 1), -1, {27, 27}},
        {"an item without a changed cell does nothing", row(0, "Row height", "40", 0, 0, 0), -1, {27, 27}},
    };
    for (const Case& c : cases) {
        // Label 0's heights are reset before each case, because all cases share one fixture.
        labels[0]->RowHeight[0] = labels[0]->RowHeight[1] = 27;
        EXPECT_EQ(apply({c.item}, c.pane), 0) << c.what;
        EXPECT_EQ(labels[0]->RowHeight[0], c.rows[0]) << c.what;
        EXPECT_EQ(labels[0]->RowHeight[1], c.rows[1]) << c.what;
    }
}

TEST_F(SelectedItems, ChoicesAndTheModulesOwnItems) {
    // The bus is selected as well, and its mode is set to 1, so the change to 2 comes from the
    // edit.
    labels[3]->Selected = 1;
    labels[3]->TextMode = 1;
    ASSERT_EQ(apply({row(0, "Value mode", "decimal", 0, 1, 0), row(1, "Value mode", "Octal", 0, 1, 0),
                     row(2, "Kind", "Analog", 0, 1, 0), row(3, "Filled", "Yes", 0, 1, 0),
                     row(4, "Fill colour", " ", 0x123456, 0, 0, 1, 0), row(5, "Offset bar", "No", 0, 1, 0)}),
              0);
    // The lower-case "decimal" of row 0 sets mode 2, and row 1's "Octal" leaves it there.
    EXPECT_EQ(labels[3]->TextMode, 2); // "Octal" is no choice: it leaves the mode
    EXPECT_EQ(labels[3]->Type, 2);
    EXPECT_EQ(labels[3]->Fill, 1);
    EXPECT_EQ(labels[3]->BusFillBrush, (SignalLabelBrush{SignalLabelBrush::Solid, 0x123456}));
    // The device item reaches each selected label in label order: s0, s2, then the bus.
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"7 s0 No", "7 s2 No", "7 bus No"}));
}

// Every case puts a valid height of 55 before the bad item, and no label changes, so the items are
// checked before any of them is applied. A refusal returns the bad item's row plus one: row 6
// gives 7. An unknown name or an empty item gives -1 and leaves no message.
TEST_F(SelectedItems, ARefusedTextChangesNoLabel) {
    struct Case {
        const char* what;
        SettingsItem bad;
        int result;
        std::size_t messages;
    };
    const Case cases[] = {
        {"an unknown name", row(6, "Colour of the moon", "1", 0, 1, 0), -1, 0},
        {"an empty item", SettingsItem{}, -1, 0},
        {"a row height of 0", row(6, "Row height", "0", 0, 1, 0), 7, 1},
        {"a row height that is no number", row(6, "Row height", "tall", 0, 1, 0), 7, 1},
        // Pen widths and pictures within what the model defaults' text takes.
        {"a pen width below 0", row(6, "High line", "-5", 0, 1, 0), 7, 1},
        {"a pen width beyond the range", row(6, "High line", "10001", 0, 1, 0), 7, 1},
        {"a picture below 0", row(6, "Icon", "-1", 0, 1, 0), 7, 1},
        {"a picture beyond the range", row(6, "Icon", "1001", 0, 1, 0), 7, 1},
    };
    for (const Case& c : cases) {
        // Messages are cleared so that each case counts only its own.
        messages.clear();
        EXPECT_EQ(apply({row(0, "Row height", "55", 0, 1, 0), c.bad}), c.result) << c.what;
        EXPECT_EQ(labels[0]->RowHeight[0], 27) << c.what;
        EXPECT_EQ(labels[0]->HighPenWidth, 10) << c.what;
        EXPECT_EQ(labels[0]->ImageIndex, 1) << c.what;
        EXPECT_EQ(messages.size(), c.messages) << c.what;
    }
    // An unknown name that would not act (nothing changed in it) passes.
    EXPECT_EQ(apply({row(0, "Row height", "55", 0, 1, 0), row(1, "Colour of the moon", "1", 0, 0, 0)}), 0);
    EXPECT_EQ(labels[0]->RowHeight[0], 55);
}

// With nothing selected, even an unknown name carrying a changed flag returns 0, and no height
// changes.
TEST_F(SelectedItems, WithoutASelectionNothingActsAndNothingIsRefused) {
    for (SignalLabel* l : labels)
        l->Selected = 0;
    EXPECT_EQ(apply({row(0, "Colour of the moon", "1", 0, 1, 0), row(1, "Row height", "40", 0, 1, 0)}), 0);
    EXPECT_EQ(labels[0]->RowHeight[0], 27);
}
