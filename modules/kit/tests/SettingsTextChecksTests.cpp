// The settings checks: list lookups, the range checks and the messages they leave for the user.
#include "SettingsTestStrings.h"

#include "kit/ExtClockPeriod.h"
#include "kit/SettingsTextChecks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// The fixture routes information messages into messages, so each check's text can be compared
// exactly.
struct SettingsChecks : ::testing::Test {
    void SetUp() override {
        setSettingsInformationHandler([this](const std::string& text) { messages.push_back(text); });
    }
    // The handler is cleared so later tests do not push into a destroyed fixture.
    void TearDown() override { setSettingsInformationHandler(nullptr); }
    std::vector<std::string> messages;
    SettingsStrings strings = testSettingsStrings();
};

} // namespace

// Matching ignores case. The search stops at the first empty text after index 0, but index 0 is
// compared even when it is empty.
TEST(SettingsLookups, StringToIndexIgnoresCaseAndEndsAtAnEmptyText) {
    const std::vector<std::string> probes = {"x1", "x10", "x100", "x1000"};
    EXPECT_EQ(GetStringToIndex("x10", probes), 1);
    EXPECT_EQ(GetStringToIndex("X10", probes), 1);
    EXPECT_EQ(GetStringToIndex("x5", probes), -1);
    EXPECT_EQ(GetStringToIndex("b", {"a", "", "b"}), -1); // the list ends at the empty text
    EXPECT_EQ(GetStringToIndex("", {"", "b"}), 0);        // the first text is always compared
    EXPECT_EQ(GetStringToIndex("EXT clock", {"Ext", "EXT Clock"}), 1);
}

TEST_F(SettingsChecks, RangeChecksTable) {
    struct Case {
        std::function<bool()> check;
        bool ok;
        const char* message;
    };
    // A float range is shown with six decimals and an int range plainly. "1-2" is refused, so the
    // whole text must read as a number. For the cursor, true with offset 1 gives -4-1 to 4-1, that
    // is -5 to 3, so -5.5 fails. false gives -4 to 4 unshifted.
    const Case cases[] = {
        {[&] { return Check_FLOATStringValue_InRange(strings, "-1.25", -6, 6); }, true, ""},
        {[&] { return Check_FLOATStringValue_InRange(strings, "abc", -6, 6); }, false,
         "Number range: -6.000000~6.000000"},
        {[&] { return Check_FLOATStringValue_InRange(strings, "6.5", -6, 6); }, false,
         "Number range: -6.000000~6.000000"},
        {[&] { return Check_FLOATStringValue_InRange(strings, "1-2", -6, 6); }, false,
         "Number range: -6.000000~6.000000"},
        {[&] { return Check_FLOATStringValue_InRange(strings, "100", 0, 100); }, true, ""},
        {[&] { return Check_INTStringValue_InRange(strings, "0", 1, 65535); }, false, "Number range: 1~65535"},
        {[&] { return Check_INTStringValue_InRange(strings, "70000", 1, 65535); }, false, "Number range: 1~65535"},
        {[&] { return Check_INTStringValue_InRange(strings, "99999999999", 1, 65535); }, false,
         "Number range: 1~65535"},
        {[&] { return Check_INTStringValue_InRange(strings, "-3", -5, 5); }, false, "Number range: -5~5"},
        {[&] { return Check_INTStringValue_InRange(strings, "65535", 1, 65535); }, true, ""},
        {[&] { return CheckIsTimeString(strings, "10ns", ExtClockPeriodRule); }, true, ""},
        {[&] { return CheckIsTimeString(strings, "1s", ExtClockPeriodRule); }, true, ""},
        {[&] { return CheckIsTimeString(strings, "2s", ExtClockPeriodRule); }, false,
         "Time range: 5nS~1S"},
        {[&] { return CheckIsTimeString(strings, "2ns", ExtClockPeriodRule); }, false,
         "Time range: 5nS~1S"},
        {[&] { return CheckIsTimeString(strings, "10.5ns", ExtClockPeriodRule); }, false,
         "Time range: 5nS~1S"},
        {[&] { return CheckIsTimeString(strings, "", ExtClockPeriodRule); }, false,
         "Time range: 5nS~1S"},
        {[&] { return Check_FLOATValue_InRange(strings, std::nan(""), -1, 1); }, false,
         "Number range: -1.000000~1.000000"},
        // Four divisions of 1 V either side, shifted by minus the DC offset of 1 V.
        {[&] { return CheckCursorVoltage(strings, true, 2, 0, "2.5", 1.0); }, true, ""},
        {[&] { return CheckCursorVoltage(strings, true, 2, 0, "-5.5", 1.0); }, false,
         "Number range: -5.000000~3.000000"},
        {[&] { return CheckCursorVoltage(strings, false, 2, 0, "4", 1.0); }, true, ""},
        {[&] { return CheckCursorVoltage(strings, false, 2, 0, "volts", 1.0); }, false,
         "Number range: -4.000000~4.000000"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Messages are cleared so each case sees only the message it caused.
        messages.clear();
        EXPECT_EQ(cases[i].check(), cases[i].ok) << "case " << i;
        if (cases[i].ok) {
            EXPECT_TRUE(messages.empty()) << "case " << i;
        } else {
            // ASSERT stops the case before messages[0] is read from an empty vector.
            ASSERT_EQ(messages.size(), 1u) << "case " << i;
            EXPECT_EQ(messages[0], cases[i].message) << "case " << i;
        }
    }
}

TEST_F(SettingsChecks, AMissingMessageStringShowsItsIdAlone) {
    // An empty SettingsStrings finds no text for 1186, so the message is the fixed prefix and the
    // id, and the "1~2" argument is left out.
    InformationAfxMessageBox(SettingsStrings(), 1186, "1~2");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error Loading String: 1186");
}

TEST_F(SettingsChecks, NumbersAreReadAndShownWithoutTheLocale) {
    // The name is copied into a std::string, because the next setlocale call may overwrite the
    // buffer it returns.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Two common spellings of a German locale are tried, since either can be the one installed.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.utf8");
    const bool ok = Check_FLOATStringValue_InRange(strings, "0.5", 0, 0.4);
    // The locale is restored before any skip or assertion, so no later test runs under a decimal
    // comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed";
    // If "0.5" were read by the locale, the read would stop at "0" and pass the 0..0.4 range. The
    // refusal, and the dots in its message, show the text is read without the locale.
    EXPECT_FALSE(ok); // 0.5, not 0
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Number range: 0.000000~0.400000");
}

TEST(SettingsLookups, YesAndOnWordsCompareExactly) {
    const SettingsStrings strings = testSettingsStrings();
    SettingsItem item;
    // Eleven empty fields make index 10 the last valid one.
    item.fields.assign(11, "");
    item.fields[10] = "Yes";
    EXPECT_TRUE(GetArrayStringAndCompareYES_NO(item, 10, strings));
    item.fields[10] = "yes";
    // Lower-case "yes" does not match, so the Yes/No compare is exact.
    EXPECT_FALSE(GetArrayStringAndCompareYES_NO(item, 10, strings));
    item.fields[10] = "On";
    EXPECT_TRUE(GetArrayStringAndCompareON_OFF(item, 10, strings));
    EXPECT_FALSE(GetArrayStringAndCompareON_OFF(item, 12, strings)); // beyond the array
}
