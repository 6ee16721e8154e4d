// The file device's settings text: the selected labels' text against a golden text written by
// hand, edited texts applied to the labels, and seeded mutations of them that must never leave a
// label half-changed.
#include "FileDeviceFixture.h"

#include "Mutator.h"

#include "kit/ModuleHost.h"
#include "kit/SettingsTextChecks.h"
#include "kit/testing/DeviceChecks.h"
#include "kit/testing/SettingsTextRows.h"

#include <gtest/gtest.h>

namespace {

// Two variables, the one-bit clk and the two-bit data[1:0]; SetUp expects the first label to name
// clk and the second to be a bus, and the edit test reads a third label at index 2, so the import
// must give at least three labels.
const char* const kVcd = "$timescale 1ns $end\n"
                         "$scope module top $end\n"
                         "$var wire 1 ! clk $end\n"
                         "$var wire 2 \" data [1:0] $end\n"
                         "$upscope $end\n"
                         "$enddefinitions $end\n"
                         "#0\n0!\nb01 \"\n#10\n1!\n";

// The edited text with one change that makes it refused. The mutation test starts from them too.
struct RefusedText {
    // Streamed with every failing expectation so the report names the case.
    const char* what;
    std::string text;
    // The return code expected from applying the text: -1 for the unknown name, 3 for either row
    // height; a positive code must also raise exactly one information message.
    int result;
};
// Each text is apply_edits.txt with the first occurrence of one snippet replaced, so it differs
// from the accepted text by one edit.
std::vector<RefusedText> refusedTexts() {
    const std::string good = readFile(dataPath("settings/apply_edits.txt"));
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        // The snippet must be in the file: if find returns npos, replace throws std::out_of_range
        // and the test errors out.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    return {
        {"a name the file device does not have", with("0,0,Icon,", "0,0,Moon phase,"), -1},
        {"a row height of 0", with("1,1,33,", "1,1,0,"), 3},
        {"a row height beyond the range", with("1,1,33,", "1,1,123456,"), 3},
    };
}

struct FileSettingsText : ::testing::Test {
    void SetUp() override {
        // 2540 hundredths of a millimetre per inch over 96 pixels per inch, about 26.46 per pixel,
        // set before the import.
        corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0);
        ASSERT_TRUE(device.ok);
        device.importText(kVcd);
        ASSERT_GE(device.block.SignalLabelArray.size(), 2u);
        clk = device.block.SignalLabelArray[0];
        bus = device.block.SignalLabelArray[1];
        ASSERT_EQ(clk->Name.find("clk") != std::string::npos, true);
        ASSERT_TRUE(bus->IsBus);
        // The lambda captures this, so TearDown must remove the handler before the fixture is
        // destroyed.
        corvanta::setSettingsInformationHandler([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override { corvanta::setSettingsInformationHandler(nullptr); }

    FileDevice device;
    SignalLabel* clk = nullptr;
    SignalLabel* bus = nullptr;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(FileSettingsText, TheSelectedLabelsTextIsTheGoldenText) {
    clk->Selected = 1;
    clk->RowHeight[1] = 40;
    std::string out;
    // Only clk is selected, with its row height in pane 1 set to 40, and the golden file is read
    // for that one label.
    device.app.GetThisDeviceSelectedSignalLabelSet(1, out);
    EXPECT_EQ(out, readFile(dataPath("settings/selected_clk_pane1.golden")));

    // Two selected labels: two sets of the same fifteen items, in list order.
    bus->Selected = 1;
    out.clear();
    device.app.GetThisDeviceSelectedSignalLabelSet(-1, out);
    std::size_t items = 0;
    // Searching again from at + 1 moves past the match just found; otherwise the loop would find
    // the same "#Item" forever.
    for (std::size_t at = out.find("#Item\n"); at != std::string::npos; at = out.find("#Item\n", at + 1))
        ++items;
    // Two selected labels times fifteen items each.
    EXPECT_EQ(items, 30u);
    EXPECT_LT(out.find("Row height,27,"), out.rfind("Icon,4, ")); // the bus's own picture comes last
}

TEST_F(FileSettingsText, WithoutASelectionOnlyTheFrameAndNothingApplies) {
    std::string out = "kept:";
    device.app.GetThisDeviceSelectedSignalLabelSet(0, out);
    // The output is appended: the text already in the string stays in front of the empty frame.
    EXPECT_EQ(out, "kept:#DEFAULT\n10\n{\n}\n");
    const SignalLabel before = *clk;
    // With nothing selected the call still returns 0, but no label may change.
    EXPECT_EQ(device.app.SetThisDeviceDefaultCustomerSet(-1, 0, readFile(dataPath("settings/apply_edits.txt"))), 0);
    EXPECT_EQ(clk->HighPenWidth, before.HighPenWidth);
    EXPECT_EQ(clk->RowHeight[0], before.RowHeight[0]);
}

TEST_F(FileSettingsText, AnEditedTextChangesTheSelectedLabelsAsWorkedOutByHand) {
    clk->Selected = 1;
    bus->Selected = 1;
    // Not selected, so none of the edits may reach it.
    SignalLabel* other = device.block.SignalLabelArray[2];
    const SignalLabel otherBefore = *other;
    const SignalLabel busBefore = *bus;

    ASSERT_EQ(device.app.SetThisDeviceDefaultCustomerSet(-1, 0, readFile(dataPath("settings/apply_edits.txt"))), 0);

    for (SignalLabel* l : {clk, bus}) {
        SCOPED_TRACE(l->Name);
        // Row 0: the width edited; the colour held in the row goes along.
        EXPECT_EQ(l->HighPenWidth, 52);
        EXPECT_EQ(l->HighColor, 0x00FF00u);
        EXPECT_EQ(l->HighPen, (SignalLabelPen{SignalLabelPen::SolidFlatCapMiter, 52, 0x00FF00}));
        EXPECT_EQ(l->BackColor, 0x123456u); // row 1
        EXPECT_EQ(l->RowHeight[0], 33);     // row 2, both panes
        EXPECT_EQ(l->RowHeight[1], 33);
        EXPECT_EQ(l->TextMode, 2);                        // row 3
        EXPECT_EQ(l->Type, 2);                            // row 4
        EXPECT_EQ(l->ImageIndex, 5);                      // row 5
        EXPECT_EQ(l->Fill, busBefore.Fill);               // row 6: the labels disagree, not applied
        EXPECT_EQ(l->LowPenWidth, busBefore.LowPenWidth); // row 7: not edited
        EXPECT_EQ(l->LowColor, busBefore.LowColor);
    }
    EXPECT_EQ(other->HighPenWidth, otherBefore.HighPenWidth);
    EXPECT_EQ(other->RowHeight[0], otherBefore.RowHeight[0]);
    EXPECT_EQ(other->ImageIndex, otherBefore.ImageIndex);

    // A check-only call applies nothing.
    clk->ImageIndex = 1;
    EXPECT_EQ(device.app.SetThisDeviceDefaultCustomerSet(-1, 1, readFile(dataPath("settings/apply_edits.txt"))), 0);
    EXPECT_EQ(clk->ImageIndex, 1);
}

TEST_F(FileSettingsText, ARefusedTextLeavesTheLabelsAlone) {
    clk->Selected = 1;
    for (const RefusedText& c : refusedTexts()) {
        const std::string& text = c.text;
        const SignalLabel before = *clk;
        messages.clear();
        // The snapshot is taken per case, so each refused text is checked against the state just
        // before its own call.
        EXPECT_EQ(device.app.SetThisDeviceDefaultCustomerSet(0, 0, text), c.result) << c.what;
        EXPECT_EQ(clk->HighPenWidth, before.HighPenWidth) << c.what; // row 0 came before: not applied either
        EXPECT_EQ(clk->BackColor, before.BackColor) << c.what;
        EXPECT_EQ(messages.size(), c.result > 0 ? 1u : 0u) << c.what;
    }
    ASSERT_FALSE(messages.empty());
    // The last case sets a row height of 123456, above the 10000 named in the message.
    EXPECT_EQ(messages.back(), "Please enter a number in the range: 1~10000");
}

TEST_F(FileSettingsText, MutatedTextsAreAppliedWholeOrNotAtAll) {
    clk->Selected = 1;
    bus->Selected = 1;
    // The accepted text and the three refused ones are all mutated, so mutations start from both
    // sides of the border.
    std::vector<std::string> corpus = {readFile(dataPath("settings/apply_edits.txt"))};
    for (const RefusedText& r : refusedTexts())
        corpus.push_back(r.text);
    const std::uint32_t seed = corvanta::testing::mutationSeed(6040);
    // The seed goes into every failure's trace so the run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, settingsTextTokens());
    const int rounds = corvanta::testing::mutationCount(6000);
    int refused = 0, applied = 0;
    for (int i = 0; i < rounds; ++i) {
        // Cycles through the four corpus texts in turn.
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(i) % corpus.size()]);
        std::vector<SignalLabel> before;
        for (const SignalLabel* l : device.block.SignalLabelArray)
            before.push_back(*l);
        // i % 3 - 1 gives -1, 0 and 1 in turn as the first argument.
        if (device.app.SetThisDeviceDefaultCustomerSet(i % 3 - 1, 0, text) == 0) {
            ++applied;
            // Accepted texts must leave every label consistent as labelsHold judges it.
            ASSERT_TRUE(corvanta::testing::labelsHold(device.block)) << "mutation " << i << ":\n" << text;
            continue;
        }
        ++refused;
        // A refused text must leave every label, selected or not, as the copy taken before this
        // round's call.
        for (std::size_t k = 0; k < before.size(); ++k) {
            const SignalLabel& now = *device.block.SignalLabelArray[k];
            ASSERT_EQ(now.HighPen, before[k].HighPen) << "mutation " << i << ":\n" << text;
            ASSERT_EQ(now.RowHeight[0], before[k].RowHeight[0]) << "mutation " << i;
            ASSERT_EQ(now.RowHeight[1], before[k].RowHeight[1]) << "mutation " << i;
            ASSERT_EQ(now.ImageIndex, before[k].ImageIndex) << "mutation " << i;
            ASSERT_EQ(now.Type, before[k].Type) << "mutation " << i;
            ASSERT_EQ(now.BackColor, before[k].BackColor) << "mutation " << i;
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(refused, 50);
    EXPECT_GT(applied, 50);
}
