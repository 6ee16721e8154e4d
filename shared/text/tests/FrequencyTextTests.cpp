// Frequency and period texts: what a user types and what the generator's page shows.
#include "text/FrequencyText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace corvanta;

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    double hz;
};

// The table shows that prefix letters are read without regard to case ("5 mHz" is mega), that
// blanks and tabs anywhere are skipped ("\t7 5 0 hz" gives 750), and that reading stops at a
// second point. Signs, exponents, commas, unknown unit letters and a bare unit are refused.
TEST(FrequencyTextTest, ParsesTypedFrequencies) {
    const ParseCase cases[] = {
        {"10 kHz", true, 10000.0},
        {"10KHZ", true, 10000.0},
        {"10k", true, 10000.0},
        {"2.5 MHz", true, 2500000.0},
        {"5 mHz", true, 5000000.0}, // lower-cased: mega, never milli
        {"1 GHz", true, 1e9},
        {"3t", true, 3e12},
        {"\t7 5 0 hz", true, 750.0},
        {"1000", true, 1000.0},
        {"1.2.3", true, 1.2}, // read up to its second point
        {".5k", true, 500.0},
        {"hz", false, 0},
        {"khz", false, 0},
        {"Hz", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-5", false, 0},  // no sign
        {"1e3", false, 0}, // no exponent
        {"10 z", false, 0},
        {"10 kz", false, 0},
        {"k", false, 0},
        {"12 kHzz", false, 0},
        {"abc", false, 0},
        {"1,5k", false, 0},
    };
    for (const ParseCase& c : cases) {
        // hz starts at -1, a value no accepted text yields, so the refused cases can show that the
        // output is left untouched.
        double hz = -1.0;
        EXPECT_EQ(ParseFrequencyText(c.text, hz), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_DOUBLE_EQ(hz, c.hz) << '"' << c.text << '"';
        else
            EXPECT_EQ(hz, -1.0) << "a refused text leaves the value: \"" << c.text << '"';
    }
}

TEST(FrequencyTextTest, FormatsFrequenciesWithTheirPrefix) {
    // The expected texts are built by dividing by 1000 while the value is at least 1000, for at
    // most four steps, then printing nine characters with five decimals before the prefix and
    // "Hz". For example, 1234000 takes two steps to 1.234 and gives "  1.23400MHz". 5e15 is still
    // 5000 after four steps, so its text is wider.
    const std::pair<double, const char*> cases[] = {
        {998.378055, "998.37806 Hz"}, {50000009.8, " 50.00001MHz"}, // the top of the start-frequency knob
        {0.0, "  0.00000 Hz"},        {999.999, "999.99900 Hz"},    {1000.0, "  1.00000KHz"},
        {1234000.0, "  1.23400MHz"},  {-5.0, " -5.00000 Hz"}, // below 1000 keeps no prefix
        {5e15, "5000.00000THz"},                              // past four steps the text grows
        {2.5e9, "  2.50000GHz"},
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(FormatFrequencyText(hz), text) << hz;
}

TEST(FrequencyTextTest, FormatsPeriodsWithTheirPrefix) {
    // Periods multiply by 1000 while the value is below 1, for at most four steps. For example,
    // 0.0025 takes one step to 2.5 and gives ms, and 3e-13 takes four steps to 0.3 and gives ps.
    // Zero never reaches 1, so it ends in ps. 1.0 and 2.0 take no step.
    const std::pair<double, const char*> cases[] = {
        {0.0, "  0.00000ps"}, // four steps, prefix p
        {0.0025, "  2.50000ms"}, {2.0, "  2.00000 s"},     {1.0, "  1.00000 s"},
        {1e-6, "  1.00000us"},   {12.5e-9, " 12.50000ns"}, {3e-13, "  0.30000ps"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatPeriodText(seconds), text) << seconds;
}

TEST(FrequencyTextTest, PrefixLetters) {
    // Indices 0 to 4 give blank, K, M, G and T. Index 5 and -1 are out of range and give a blank.
    const char expected[] = {' ', 'K', 'M', 'G', 'T', ' '};
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(UnitPrefixLetter(n), expected[n]) << n;
    EXPECT_EQ(UnitPrefixLetter(-1), ' ');
}

TEST(FrequencyTextTest, ADecimalCommaLocaleChangesNothing) {
    // The name is copied into a std::string because a later setlocale call may overwrite the text
    // the returned pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // When both calls fail, the locale is unchanged, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    double hz = 0;
    EXPECT_TRUE(ParseFrequencyText("2.5 MHz", hz));
    EXPECT_DOUBLE_EQ(hz, 2.5e6);
    EXPECT_EQ(FormatFrequencyText(998.378055), "998.37806 Hz");
    EXPECT_EQ(FormatPeriodText(0.0025), "  2.50000ms");
    // Restoring matters because later tests in the same process would otherwise run under the
    // comma locale.
    std::setlocale(LC_ALL, old.c_str());
}

} // namespace
