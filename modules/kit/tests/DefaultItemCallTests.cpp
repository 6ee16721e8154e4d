// The default-set drivers: which mode each item of a text gets, what the items before a checked
// one leave it, and that the first refusal ends the text.
#include "SettingsTestStrings.h"

#include "kit/DefaultItemCall.h"
#include "kit/testing/SettingsTextRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;

namespace {

// Records each call: its mode, the item's name and the context it saw; answers with the value.
struct Recorder {
    std::vector<std::string> calls;
    std::string refuse; // the name refused with its row + 1
    DefaultItemHandler handler() {
        return [this](int mode, const SettingsItem& item, int* changed, std::string* out,
                      const std::vector<std::string>* context) -> int {
            if (const auto done = StartDefaultItem(mode, item, changed, out))
                return *done;
            std::string seen;
            if (context)
                for (const std::string& c : *context)
                    seen += "[" + c + "]";
            calls.push_back(std::to_string(mode) + " " + item.name() + " " + seen);
            if (item.name() == refuse)
                return item.refusal();
            if (out)
                *out = item.value();
            return 0;
        };
    }
};

} // namespace

TEST(DefaultSetTexts, ACheckGivesTheLastItemTheAnswersOfTheOnesBefore) {
    Recorder r;
    std::string out = "stale";
    const std::string text = settingsCellText(
        "#CHECK", 3, settingsRow(0, "Probe", "x1", 0) + settingsRow(1, "Volts", "2") + settingsRow(7, "Level", "1.5"));
    ASSERT_EQ(CheckDefaultSetText(text, out, r.handler()), 0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"0 Probe ", "0 Volts [x1]", "1 Level [x1][2]"}));
    EXPECT_EQ(out, "1.5");
}

TEST(DefaultSetTexts, AnApplyPassesOverUnchangedItemsAndStopsAtTheFirstRefusal) {
    Recorder r;
    r.refuse = "Count";
    int changed = 0;
    const std::string text = settingsCellText("#DEFAULT", 4,
                                              settingsRow(0, "Same", "1", 0) + settingsRow(1, "Mode", "Auto") +
                                                  settingsRow(5, "Count", "0") + settingsRow(6, "After", "9"));
    EXPECT_EQ(ApplyDefaultSetText(text, r.handler(), &changed), 6);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"2 Mode ", "2 Count "}));

    // An empty item ends it with -1.
    Recorder e;
    EXPECT_EQ(ApplyDefaultSetText("#DEFAULT\n2\n{\n#Item\n\n{\n}\n" + settingsRow(1, "Mode", "Auto") + "}\n",
                                  e.handler(), &changed),
              -1);
    EXPECT_TRUE(e.calls.empty());
}
