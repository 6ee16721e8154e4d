// Time and volt texts and the number checks, with their edge cases. The
// formatters are checked against printf under the "C" locale as an independent oracle.
#include "text/UnitText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace corvanta;

namespace {

// Seeded into the output before each call; no expected result in the tables equals it, so a
// refusing call that writes its output anyway fails the check.
constexpr std::int64_t kUnchanged = -424242;

// Starts from "stale" so a formatter that appends to its output, or leaves it untouched, is caught
// by the comparison.
std::string seconds(double v)
{
    std::string s = "stale";
    FormatSecondsText(v, s);
    return s;
}

// Same "stale" start as seconds(), for the volt formatter.
std::string volts(double v)
{
    std::string s = "stale";
    FormatVoltsText(v, s);
    return s;
}

// The format read independently: the prefix chosen on the magnitude, then the C library's printf
// "%3.2f%c<unit>".
std::string printfOracle(double value, char unit)
{
    // m drives the prefix choice on the magnitude while scaled keeps the sign, so -3.25e-9 prints
    // as "-3.25ns".
    double m = std::fabs(value), scaled = value;
    char prefix = ' ';
    // Written as !(m >= 1.0) so NaN also enters the loop; NaN never reaches 1 and ends on 'p',
    // matching the table's "nanps". Infinity and any magnitude of 1 or more keep the blank prefix.
    if (!(m >= 1.0)) {
        // Each step multiplies by 1000 and stops at the first prefix where the magnitude reaches
        // 1. For 2.5e-6: 2.5e-3 after 'm', 2.5 after 'u', so "2.50us". Anything below 1e-12, and
        // zero, stays at 'p'.
        for (char p : {'m', 'u', 'n', 'p'}) {
            m *= 1000.0;
            scaled *= 1000.0;
            prefix = p;
            if (m >= 1.0)
                break;
        }
    }
    // Large enough for the widest double: DBL_MAX prints 309 integer digits, ".00", the prefix and
    // the unit, 314 characters.
    char buffer[512];
    // With two decimals every finite number prints at least four characters and inf or nan three,
    // so the width 3 never adds padding.
    std::snprintf(buffer, sizeof buffer, "%3.2f%c%c", scaled, prefix, unit);
    return buffer;
}

} // namespace

// The cases accept any non-empty mix of ASCII digits, points and blanks in any order, even "." or
// " " alone. Signs, exponents, commas, tabs and non-ASCII digits fail.
TEST(IsNumberText, Table)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0", true},     {"123", true}, {"1.5", true}, {"1.2.3", true}, {" 1 2 ", true}, {".", true},
        {" ", true},     {"", false},   {"-1", false}, {"+1", false},   {"1e3", false},  {"1,5", false},
        {"1\t2", false}, {"a", false},  {"１", false}, // full-width digit (UTF-8) is no digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumberText(c.text), c.ok) << "'" << c.text << "'";
    // A null pointer and an empty view both fail, like "".
    EXPECT_FALSE(IsNumberText(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsNumberText(std::string_view()));
}

// Unlike IsNumberText, a tab inside the number passes here ("1\t.5ms"). The unit must end in 's',
// its prefix is case-insensitive and may be 'k' but not 'p', and the number needs at least one
// digit.
TEST(IsTimeText, Table)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"10ns", true},    {"2.5 us", true}, {"3ms", true},  {"1s", true},    {"5ks", true},   {"10 NS", true},
        {"1\t.5ms", true}, {".5s", true},    {"5ps", false}, {"ms", false},   {"10n", false},  {"s", false},
        {"", false},       {"   ", false},   {".s", false},  {"..ms", false}, {"1e3s", false}, {"-1s", false},
        {"1,5ms", false},  {"5 mss", false}, {"5xs", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTimeText(c.text), c.ok) << "'" << c.text << "'";
}

TEST(TimeStringToPicoseconds, Table)
{
    struct Case {
        const char* text;
        bool ok;
        std::int64_t ps;
    };
    // The unit is optional here: a bare number or a bare 'p' means picoseconds, and 'm' alone
    // means milliseconds. "5ks" is refused although IsTimeText accepts it. Blanks inside the
    // number are skipped, and results are cut towards zero, e.g. "1.001ns" gives exactly 1001.
    // INT64_MAX picoseconds still fits ("9223372.036854775807s"), and leading zeros do not count
    // towards overflow.
    const Case cases[] = {
        {"10ns", true, 10000},
        {"1.5us", true, 1500000},
        {"1.5 US", true, 1500000},
        {"2s", true, 2000000000000LL},
        {"7p", true, 7},
        {"7ps", true, 7},
        {"7", true, 7}, // neither 's' nor a prefix: picoseconds
        {"3m", true, 3000000000LL},
        {"0.5", true, 0},        // truncated towards zero
        {"1.001ns", true, 1001}, // atof x 1000 would truncate to 1000
        {"1.003us", true, 1003000},
        {"0.1234567ns", true, 123},
        {"5.", true, 5},
        {".25ns", true, 250},
        {"  2 5 0 ms ", true, 250000000000LL},
        {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
        {"9223372.036854775807s", true, std::numeric_limits<std::int64_t>::max()},
        {"0000000000000000000000000001s", true, 1000000000000LL},
        {"5ks", false, 0},
        {"s", false, 0},
        {"m", false, 0},
        {"ms", false, 0},
        {"ps", false, 0},
        {"", false, 0},
        {" \t ", false, 0},
        {".", false, 0},
        {".ns", false, 0},
        {"1e3s", false, 0},
        {"-1ns", false, 0},
        {"+1ns", false, 0},
        {"1,5ms", false, 0},
        {"abc", false, 0},
        {"10nss", false, 0},
        {"9223372036854775808", false, 0}, // one above INT64_MAX
        {"9223373s", false, 0},            // above INT64_MAX picoseconds
        {"99999999999999999999999999s", false, 0},
        {"100000000000000000000000000000000000000000000000000000000000", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t ps = kUnchanged;
        EXPECT_EQ(TimeStringToPicoseconds(c.text, ps), c.ok) << "'" << c.text << "'";
        // A refused text must leave the output at kUnchanged; an accepted one must write exactly
        // the table's value.
        EXPECT_EQ(ps, c.ok ? c.ps : kUnchanged) << "'" << c.text << "'";
    }
}

// Digits past the picosecond are dropped, not rounded and not accumulated. 25 nines after the
// point give 999999999999 ps, and 100000 nines after "1." give 1 ps without overflowing.
TEST(TimeStringToPicoseconds, LongFractionsAreTruncatedNotRounded)
{
    std::int64_t ps = 0;
    ASSERT_TRUE(TimeStringToPicoseconds("0.9999999999999999999999999s", ps));
    EXPECT_EQ(ps, 999999999999LL);
    ASSERT_TRUE(TimeStringToPicoseconds("1." + std::string(100000, '9') + "ps", ps));
    EXPECT_EQ(ps, 1);
}

// Only a text whose value is a whole number of picoseconds: what TimeStringToPicoseconds would cut
// below the picosecond or after a second point makes it fail, as does anything
// TimeStringToPicoseconds refuses.
TEST(TimeStringToWholePicoseconds, Table)
{
    struct Case {
        std::string text;
        bool ok;
        std::int64_t ps;
    };
    // Trailing zeros below the picosecond still pass ("1.5000000ns" gives 1500). Any non-zero
    // digit there fails ("1.0005ns" would lose 0.5 ps), as does any second point.
    const Case cases[] = {
        {"10.5ns", true, 10500},
        {"10ns", true, 10000},
        {"1.5000000ns", true, 1500},
        {"0.999999999999s", true, 999999999999LL},
        {"7", true, 7},
        {"1.0005ns", false, 0},
        {"1.2.3ms", false, 0}, // no number: TimeStringToPicoseconds reads 1.2 ms from it
        {"10.0.5ns", false, 0},
        {"0.1234567ns", false, 0},
        {"0.5", false, 0},
        {"0.9999999999999999999999999s", false, 0},
        {"1." + std::string(100000, '0') + "1ps", false, 0},
        {"5ks", false, 0},
        {"-1ns", false, 0},
        {"9223373s", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t ps = kUnchanged;
        // The message is cut to 20 characters because one case is over 100000 characters long.
        EXPECT_EQ(TimeStringToWholePicoseconds(c.text, ps), c.ok) << "'" << c.text.substr(0, 20) << "'";
        EXPECT_EQ(ps, c.ok ? c.ps : kUnchanged) << "'" << c.text.substr(0, 20) << "'";
    }
}

// One number with its unit: a second point makes it fail; digits below the picosecond are cut.
TEST(TimeStringToOneNumberPicoseconds, Table)
{
    struct Case {
        std::string text;
        bool ok;
        std::int64_t ps;
    };
    // A second point fails here even where it follows only zeros ("0.01.5us"). A trailing point
    // with no fraction passes ("10.ns"), but a text starting with two points fails.
    const Case cases[] = {
        {"12.5ns", true, 12500},
        {"12.5005ns", true, 12500},
        {"10.0005ns", true, 10000},
        {"0.9999999999999999999999999s", true, 999999999999LL},
        {"2.5 us", true, 2500000},
        {"7", true, 7},
        {"0.01.5us", false, 0},
        {"1.2.3ms", false, 0},
        {"10.ns", true, 10000},
        {"..5ns", false, 0},
        {"5ks", false, 0},
        {"-1ns", false, 0},
        {"", false, 0},
        {"9223373s", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t ps = kUnchanged;
        EXPECT_EQ(TimeStringToOneNumberPicoseconds(c.text, ps), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(ps, c.ok ? c.ps : kUnchanged) << "'" << c.text << "'";
    }
}

TEST(PsToTimeUnits, Table)
{
    struct Case {
        std::int64_t value, step;
        int unit;
        std::int64_t result;
    };
    // The expected results equal the value divided by 1000^unit, then by step, cut towards zero.
    // For example 1000000 ps at unit 1 is 1000 ns, and with step 3 that gives 333. Units 0 to 4
    // are valid, the results are exact integers (3000000 ps at unit 1 is 3000, not 2999), and the
    // result is also written back into the value.
    const Case cases[] = {
        {10000, 1, 1, 10},
        {1500000, 1, 2, 1},
        {2000000000000LL, 1, 4, 2},
        {12345, 1, 0, 12345},
        {12345, 10, 0, 1234},
        {-12345, 10, 0, -1234}, // towards zero
        {1999, 1, 1, 1},
        {-1999, 1, 1, -1},
        {3000000, 1, 1, 3000}, // exact: no 2999 from 0.001 in binary
        {1000000, 3, 1, 333},
        {1000000, -3, 1, -333},
        {std::numeric_limits<std::int64_t>::max(), 1, 4, 9223372},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 4, 0},
        {std::numeric_limits<std::int64_t>::min(), 1, 0, std::numeric_limits<std::int64_t>::min()},
        {0, 7, 3, 0},
    };
    for (const auto& c : cases) {
        std::int64_t v = c.value;
        const auto r = PsToTimeUnits(v, c.step, c.unit);
        ASSERT_TRUE(r.has_value()) << c.value << " / " << c.step << " unit " << c.unit;
        EXPECT_EQ(*r, c.result) << c.value << " / " << c.step << " unit " << c.unit;
        // The in/out value must carry the same result as the returned optional.
        EXPECT_EQ(v, c.result);
    }
}

TEST(PsToTimeUnits, StepZeroBadUnitAndOverflowFail)
{
    struct Case {
        std::int64_t value, step;
        int unit;
    };
    // A zero step, a unit outside 0 to 4, and INT64_MIN divided by -1 (which has no int64 result)
    // all return no value. The value must be left as it was.
    const Case cases[] = {
        {1000, 0, 1}, {0, 0, 0},       {1000, 1, -1},
        {1000, 1, 5}, {1000, 1, 1000}, {std::numeric_limits<std::int64_t>::min(), -1, 0},
    };
    for (const auto& c : cases) {
        std::int64_t v = c.value;
        EXPECT_FALSE(PsToTimeUnits(v, c.step, c.unit).has_value()) << c.value << " " << c.step << " " << c.unit;
        EXPECT_EQ(v, c.value);
    }
}

TEST(PsToTimeUnits, TimeTextIntoTheViewTimeBase)
{
    // The main program: TimeStringToPicoseconds then PsToTimeUnits with the view's unit and step.
    std::int64_t v = 0;
    ASSERT_TRUE(TimeStringToPicoseconds("2.5 us", v));
    // "2.5 us" is 2500000 ps, which is 2500 ns; in 5 ns steps that is 500.
    EXPECT_EQ(PsToTimeUnits(v, 5, TimeUnitNanoseconds), 500); // 5 ns steps
    ASSERT_TRUE(TimeStringToPicoseconds("10ns", v));
    EXPECT_EQ(PsToTimeUnits(v, 1, TimeUnitNanoseconds), 10); // the modules: unit 1, step 1
}

TEST(FormatText, SignBlankPrefixZeroAndThousands)
{
    // No thousands separator is inserted ("1500.00 s"). A value of 1 or more takes a blank in the
    // prefix place, and zero walks down to the 'p' prefix ("0.00pV").
    EXPECT_EQ(seconds(0.0025), "2.50ms");
    EXPECT_EQ(seconds(-0.0025), "-2.50ms");
    EXPECT_EQ(volts(12.5), "12.50 V");
    EXPECT_EQ(volts(0.0), "0.00pV");
    EXPECT_EQ(seconds(1500), "1500.00 s");
}

TEST(FormatText, Table)
{
    struct Case {
        double value;
        const char* secondsText;
        const char* voltsText;
    };
    // The prefix is chosen on the unrounded magnitude, so 0.9999999 stays at 'm' and then rounds
    // to "1000.00ms". A negative value too small for 'p' keeps its sign ("-0.00ps").
    const Case cases[] = {
        {1.0, "1.00 s", "1.00 V"},
        {0.999, "999.00ms", "999.00mV"},
        {0.9999999, "1000.00ms", "1000.00mV"}, // rounds up after the prefix was chosen
        {1e-3, "1.00ms", "1.00mV"},
        {2.5e-6, "2.50us", "2.50uV"},
        {-3.25e-9, "-3.25ns", "-3.25nV"},
        {4e-12, "4.00ps", "4.00pV"},
        {1e-15, "0.00ps", "0.00pV"}, // below 1e-12 stays p
        {-1e-15, "-0.00ps", "-0.00pV"},
        {0.125, "125.00ms", "125.00mV"},
        {0.005, "5.00ms", "5.00mV"},
        {1e20, "100000000000000000000.00 s", "100000000000000000000.00 V"},
        {-2.0, "-2.00 s", "-2.00 V"},
        {std::numeric_limits<double>::infinity(), "inf s", "inf V"},
        {-std::numeric_limits<double>::infinity(), "-inf s", "-inf V"},
        {std::numeric_limits<double>::quiet_NaN(), "nanps", "nanpV"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds(c.value), c.secondsText) << c.value;
        EXPECT_EQ(volts(c.value), c.voltsText) << c.value;
    }
    // 309 integer digits, ".00", the blank and the unit: the text is never truncated.
    EXPECT_EQ(seconds(std::numeric_limits<double>::max()).size(), 309u + 3u + 2u); // never cut
}

TEST(FormatText, SameCharactersAsPrintfUnderTheCLocale)
{
    // The "C" locale makes snprintf use '.' as the decimal point, so the oracle is comparable.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    // The fixed seed makes every run test the same 20000 values.
    std::mt19937_64 random(12345);
    // Values range from below 1e-12 (staying at 'p') up to about 1e9, with both signs, so every
    // prefix and the blank are exercised.
    std::uniform_real_distribution<double> exponent(-16.0, 8.0);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_EQ(seconds(v), printfOracle(v, 's')) << v;
        ASSERT_EQ(volts(v), printfOracle(v, 'V')) << v;
    }
    // Halfway cases: printf and to_chars both round the exact binary value.
    for (double v : {0.125, 0.375, 1.005, 2.675, 0.0015, 1.115, 1e-3 * 2.345, 999.995, 0.0, -0.0})
        EXPECT_EQ(seconds(v), printfOracle(v, 's')) << v;
}

TEST(IsIntegerInRange, Table)
{
    struct Case {
        const char* text;
        std::int32_t min, max;
        bool ok;
    };
    // The number is read like atoi: leading blanks skipped, digits read up to the first non-digit.
    // At least one digit is needed, a sign is refused, values beyond int32 fail instead of
    // wrapping, and min > max always fails.
    const Case cases[] = {
        {"5", 0, 10, true},
        {"0", 0, 10, true},
        {"10", 0, 10, true},
        {"11", 0, 10, false},
        {" 7", 0, 10, true},
        {"7.9", 0, 7, true}, // leading digits only
        {"1 2", 0, 5, true}, // atoi stops at the blank
        {"2147483647", 0, std::numeric_limits<std::int32_t>::max(), true},
        {"2147483648", 0, std::numeric_limits<std::int32_t>::max(), false}, // never wraps
        {"99999999999999999999999", 0, std::numeric_limits<std::int32_t>::max(), false},
        {"4294967295", -10, 10, false}, // atoi's wrap to -1 would pass
        {"", 0, 10, false},
        {" ", 0, 10, false}, // no digits
        {".5", 0, 10, false},
        {"-1", -5, 5, false},
        {"abc", 0, 10, false},
        {"5", 10, 0, false}, // empty range
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIntegerInRange(c.text, c.min, c.max), c.ok) << "'" << c.text << "'";
}

TEST(StripDigits, Table)
{
    // Only ASCII digits are removed; the multibyte "ä" and the blank survive.
    EXPECT_EQ(StripDigits("MSO3700-128"), "MSO-");
    EXPECT_EQ(StripDigits("12345"), "");
    EXPECT_EQ(StripDigits(""), "");
    EXPECT_EQ(StripDigits("Gerät 2"), "Gerät ");
}
