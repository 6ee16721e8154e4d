/*
 * Tests the number layer against fixed cases and against the C library. Whole-text parsers must
 * return Empty, Invalid or OutOfRange as described, and prefix readers must match atoi and atof,
 * including clamping and consumed counts. Formatters must match snprintf for fixed and random
 * values, and formatShortest output must parse back to the exact bits.
 */
#include "text/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using namespace corvanta::text;

TEST(ParseInt, AcceptsSignsAndSurroundingBlanks)
{
    EXPECT_EQ(parseInt("42").value, 42);
    EXPECT_EQ(parseInt("-42").value, -42);
    EXPECT_EQ(parseInt("+42").value, 42);
    EXPECT_EQ(parseInt(" \t 7 \t").value, 7);
    EXPECT_EQ(parseInt("0").error, ParseError::None);
    // Reachable because the '-' is left for from_chars to read.
    EXPECT_EQ(parseInt("-2147483648").value, std::numeric_limits<int>::min());
    EXPECT_EQ(parseInt("2147483647").value, std::numeric_limits<int>::max());
    EXPECT_EQ(parseInt("007").value, 7);
}

TEST(ParseInt, ReportsEmptyGarbageAndOverflow)
{
    EXPECT_EQ(parseInt("").error, ParseError::Empty);
    EXPECT_EQ(parseInt("  \t").error, ParseError::Empty);
    EXPECT_EQ(parseInt("abc").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("12abc").error, ParseError::Invalid);
    // The inner blank is left over after from_chars, so the result is Invalid and not a trimmed
    // 12.
    EXPECT_EQ(parseInt("12 34").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("1.5").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("+").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("-").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("+-5").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("--5").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("0x10").error, ParseError::Invalid);
    EXPECT_EQ(parseInt("2147483648").error, ParseError::OutOfRange);
    EXPECT_EQ(parseInt("-2147483649").error, ParseError::OutOfRange);
    EXPECT_EQ(parseInt("99999999999999999999999999").error, ParseError::OutOfRange);
    // Trailing text is checked before the range, so Invalid wins over OutOfRange.
    EXPECT_EQ(parseInt("99999999999999999999999999x").error, ParseError::Invalid);
    EXPECT_FALSE(parseInt("x"));
    EXPECT_EQ(parseInt("x").value, 0);
    EXPECT_EQ(parseInt("x").valueOr(-3), -3);
    EXPECT_EQ(parseInt("5").valueOr(-3), 5);
}

TEST(ParseInt, OtherWidths)
{
    EXPECT_EQ(parseInt64("-9223372036854775808").value, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseInt64("9223372036854775807").value, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseInt64("9223372036854775808").error, ParseError::OutOfRange);
    EXPECT_EQ(parseInt64("5000000000").value, 5000000000LL);
    EXPECT_EQ(parseUInt("4294967295").value, 4294967295u);
    EXPECT_EQ(parseUInt("4294967296").error, ParseError::OutOfRange);
    // Rejected by the sign check before conversion, so the error is Invalid, not OutOfRange.
    EXPECT_EQ(parseUInt("-1").error, ParseError::Invalid);
    EXPECT_EQ(parseUInt("+1").value, 1u);
    EXPECT_EQ(parseUInt64("18446744073709551615").value, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(parseUInt64("18446744073709551616").error, ParseError::OutOfRange);
    EXPECT_EQ(parseUInt64("").error, ParseError::Empty);
}

TEST(ParseDouble, Forms)
{
    EXPECT_DOUBLE_EQ(parseDouble("1.5").value, 1.5);
    EXPECT_DOUBLE_EQ(parseDouble("-1.5").value, -1.5);
    EXPECT_DOUBLE_EQ(parseDouble("+2").value, 2.0);
    EXPECT_DOUBLE_EQ(parseDouble(".5").value, 0.5);
    EXPECT_DOUBLE_EQ(parseDouble("5.").value, 5.0);
    EXPECT_DOUBLE_EQ(parseDouble("1e-3").value, 0.001);
    EXPECT_DOUBLE_EQ(parseDouble("2.5E+6").value, 2.5e6);
    EXPECT_DOUBLE_EQ(parseDouble(" 3.25\t").value, 3.25);
    // Exact equality: from_chars rounds correctly, so the result is the same double as the
    // literal.
    EXPECT_EQ(parseDouble("0.1").value, 0.1); // correctly rounded
    EXPECT_TRUE(std::signbit(parseDouble("-0").value));
}

TEST(ParseDouble, Failures)
{
    EXPECT_EQ(parseDouble("").error, ParseError::Empty);
    EXPECT_EQ(parseDouble(" ").error, ParseError::Empty);
    EXPECT_EQ(parseDouble(".").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("-").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("1,5").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("1.5.2").error, ParseError::Invalid);
    // scanDecimal ignores an 'e' without digits, so the length 1 does not cover the text and the
    // result is Invalid.
    EXPECT_EQ(parseDouble("1e").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("e5").error, ParseError::Invalid);
    // scanDecimal needs a digit first, so from_chars, which would read "inf" and "nan", never sees
    // them.
    EXPECT_EQ(parseDouble("inf").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("nan").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("-infinity").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("0x1p3").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("1.5V").error, ParseError::Invalid);
    EXPECT_EQ(parseDouble("1e999").error, ParseError::OutOfRange);
    EXPECT_EQ(parseDouble("-1e999").error, ParseError::OutOfRange);
    // Underflow is reported as OutOfRange, the same as overflow.
    EXPECT_EQ(parseDouble("1e-999").error, ParseError::OutOfRange);
    EXPECT_EQ(parseDouble(std::string(400, '9')).error, ParseError::OutOfRange);
}

TEST(Leading, IntLikeAtoi)
{
    std::size_t used = 99;
    EXPECT_EQ(leadingInt("  12abc", &used), 12);
    // Two blanks and two digits.
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(leadingInt("abc", &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(leadingInt("", &used), 0);
    EXPECT_EQ(leadingInt("-", &used), 0);
    // A sign with no digit reads nothing, so used goes back to 0.
    EXPECT_EQ(used, 0u);
    // The newline is skipped as white space, and reading stops at the '.'.
    EXPECT_EQ(leadingInt("\n-7.9"), -7);
    EXPECT_EQ(leadingInt("+3"), 3);
    EXPECT_EQ(leadingInt("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(leadingInt("-99999999999"), std::numeric_limits<int>::min());
    EXPECT_EQ(leadingInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(leadingInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(leadingInt64("-9223372036854775809"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(leadingInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // Clamped, but every digit is still read.
    EXPECT_EQ(leadingInt64("92233720368547758070000"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(leadingInt64("5000000000 ps"), 5000000000LL);
}

TEST(Leading, DoubleLikeAtof)
{
    std::size_t used = 99;
    EXPECT_DOUBLE_EQ(leadingDouble(" 1.5us", &used), 1.5);
    EXPECT_EQ(used, 4u);
    EXPECT_DOUBLE_EQ(leadingDouble("1.2.3"), 1.2);
    EXPECT_DOUBLE_EQ(leadingDouble("-.5x"), -0.5);
    EXPECT_DOUBLE_EQ(leadingDouble("2e3s"), 2000.0);
    EXPECT_DOUBLE_EQ(leadingDouble("2es", &used), 2.0); // an 'e' without digits is not an exponent
    EXPECT_EQ(used, 1u);
    EXPECT_DOUBLE_EQ(leadingDouble("1,5"), 1.0); // never a decimal comma
    EXPECT_EQ(leadingDouble("abc", &used), 0.0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(leadingDouble("."), 0.0);
    EXPECT_EQ(leadingDouble("inf"), 0.0);
    EXPECT_EQ(leadingDouble("1e999"), HUGE_VAL);
    EXPECT_EQ(leadingDouble("-1e999"), -HUGE_VAL);
    EXPECT_EQ(leadingDouble("1e-999"), 0.0);
    // decimalMagnitude gives 1 - 1 - 6 - 400 = -406, so the result is 0.
    EXPECT_EQ(leadingDouble("0.000001e-400"), 0.0);
    // The magnitude is 7 - 1 - 0 + 303 = 309, past the double range, so the result is infinity.
    EXPECT_EQ(leadingDouble("1000000e303"), HUGE_VAL);
    EXPECT_EQ(leadingDouble(std::string(400, '9')), HUGE_VAL);
    // The exponent is capped at 10^9 inside decimalMagnitude, so this still reads as overflow.
    EXPECT_EQ(leadingDouble("1e99999999999999999999"), HUGE_VAL);
    EXPECT_EQ(leadingDouble("1e-99999999999999999999"), 0.0);
}

namespace {
// width and precision fill the two '*' fields; 2048 bytes hold the largest double in fixed form at
// precision 17.
std::string cFormat(const char* format, double value, int width, int precision)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, width, precision, value);
    return buffer;
}
} // namespace

TEST(Format, FixedMatchesPrintf)
{
    // "3.14159" is 7 characters, padded to width 9.
    EXPECT_EQ(formatFixed(3.14159265, 9, 5), "  3.14159");
    // A width smaller than the text never cuts it.
    EXPECT_EQ(formatFixed(-0.0025 * 1000, 3, 2), "-2.50");
    EXPECT_EQ(formatFixed(12.5, 3, 2), "12.50");
    EXPECT_EQ(formatFixed(2.5, -6, 1), "2.5   ");
    EXPECT_EQ(formatFixed(1.0), "1.000000");
    EXPECT_EQ(formatFixed(0.5, 0, 0), "0"); // round half to even, as printf
    EXPECT_EQ(formatFixed(1.5, 0, 0), "2");
    // 1e300 in fixed form prints its 301 integer digits, then a point and 2 decimals: 304
    // characters.
    EXPECT_EQ(formatFixed(1e300, 0, 2).size(), 304u);
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.125, 2.675, 1e-7, 123456.789, -9.99999, 1e21, 5e-324, 1.7976931348623157e308};
    for (double v : values)
        for (int width : {0, 9, -12})
            for (int precision : {0, 1, 2, 5, 17}) {
                EXPECT_EQ(formatFixed(v, width, precision), cFormat("%*.*f", v, width, precision));
                EXPECT_EQ(formatGeneral(v, width, precision), cFormat("%*.*g", v, width, precision));
                EXPECT_EQ(formatScientific(v, width, precision), cFormat("%*.*e", v, width, precision));
            }
}

TEST(Format, RandomValuesMatchPrintf)
{
    // A fixed seed makes every run test the same 2000 values, with magnitudes from 1e-30 to 1e30
    // and either sign.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? 1 : -1);
        const int precision = static_cast<int>(rng() % 10);
        ASSERT_EQ(formatFixed(v, 0, precision), cFormat("%*.*f", v, 0, precision)) << v;
        ASSERT_EQ(formatGeneral(v, 0, precision), cFormat("%*.*g", v, 0, precision)) << v;
    }
}

TEST(Format, SpecialValues)
{
    EXPECT_EQ(formatFixed(HUGE_VAL), "inf");
    EXPECT_EQ(formatFixed(-HUGE_VAL, 6, 2), "  -inf");
    EXPECT_EQ(formatGeneral(std::nan("")), "nan");
    EXPECT_EQ(formatGeneral(1e-5), "1e-05");
    EXPECT_EQ(formatGeneral(100000.0), "100000");
    EXPECT_EQ(formatGeneral(1000000.0), "1e+06");
    EXPECT_EQ(formatFixed(1.25, 0, -1), "1.250000");      // negative precision: the default
    // "1." plus the capped 1100 zeros gives 1102 characters.
    EXPECT_EQ(formatFixed(1.0, 0, 100000).size(), 1102u); // capped, never unbounded
}

TEST(Format, ShortestRoundTrips)
{
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatShortest(100.0), "100");
    EXPECT_EQ(formatShortest(1e300), "1e+300");
    EXPECT_EQ(formatShortest(-2.5), "-2.5");
    std::mt19937_64 rng(7);
    for (int i = 0; i < 5000; ++i) {
        double v;
        // Random bit patterns include subnormals; infinities and NaNs are skipped because
        // parseDouble rejects them.
        const std::uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        const auto back = parseDouble(formatShortest(v));
        ASSERT_TRUE(back.ok()) << formatShortest(v);
        ASSERT_EQ(back.value, v) << formatShortest(v);
    }
}

TEST(Format, Integers)
{
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42, 5), "  -42");
    EXPECT_EQ(formatInt(42, -4), "42  ");
    // The most negative value has no positive counterpart, and to_chars still prints it.
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(formatUInt(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(formatUInt(7, 3), "  7");
}

TEST(Format, PrintfUnderCLocale)
{
    EXPECT_EQ(formatPrintf("%3.2f%cs", 2.5, 'm'), "2.50ms");
    EXPECT_EQ(formatPrintf("%d~%d", 1, 100), "1~100");
    EXPECT_EQ(formatPrintf("%08.3f", -3.14159), "-003.142");
    EXPECT_EQ(formatPrintf("%s", ""), "");
    const std::string longText(1000, 'a');
    // 1003 characters exceed the 256-byte buffer, so the va_copy pass is used. 0.25 is exactly
    // half, and printf gives 0.2.
    EXPECT_EQ(formatPrintf("%s%.1f", longText.c_str(), 0.25), longText + "0.2");
    // A null format returns empty before va_start.
    EXPECT_EQ(formatPrintf(nullptr), "");
}
