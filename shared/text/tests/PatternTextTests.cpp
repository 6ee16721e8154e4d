// Pattern checks and conversions, with their edge
// cases. The arbitrary-length decimal conversions are checked against an independent oracle (the
// plain digit-string doubling algorithm) and against 64-bit arithmetic.
#include "text/PatternText.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using namespace corvanta;

namespace {

// The text is taken by value because PatternToBits may lower-case it and remove its blanks in
// place. bits starts as "stale", so the expected "" on failure shows that a refused text clears
// the output. When ok is given, it receives the call's result.
std::string toBits(int radix, std::string text, bool reverse = false, bool* ok = nullptr)
{
    std::string bits = "stale";
    const bool r = PatternToBits(radix, text, bits, reverse);
    if (ok)
        *ok = r;
    return bits;
}

// Every radix this helper is used with must convert successfully. A failure is reported with the
// radix and the bits, and the text is still returned.
std::string toText(int radix, const std::string& bits)
{
    std::string text = "stale";
    EXPECT_TRUE(BitsToPatternText(radix, bits, text)) << radix << " " << bits;
    return text;
}

// The textbook decimal algorithm: two decimal digit strings, least significant digit first.
std::string decimalOracle(const std::string& bits)
{
    // acc holds the running sum and power the current power of two, both as decimal digits with
    // the least significant digit first. For example, "101" is read from its right end: it adds 1,
    // doubles power to 2 and then 4, and adds 4 to give 5.
    std::string acc = "0", power = "1";
    for (std::size_t k = bits.size(); k-- > 0;) {
        // Only '1' adds its weight, so 'x', 'z' and any other character count as 0.
        if (bits[k] == '1') {
            int carry = 0;
            for (std::size_t i = 0; i < power.size(); ++i) {
                // acc stays below power, since it is a sum of smaller powers of two, so it never
                // has more digits than power. Missing digits of acc are read as 0 and appended.
                const int d = (i < acc.size() ? acc[i] - '0' : 0) + (power[i] - '0') + carry;
                if (i < acc.size())
                    acc[i] = static_cast<char>('0' + d % 10);
                else
                    acc.push_back(static_cast<char>('0' + d % 10));
                carry = d / 10;
            }
            if (carry)
                acc.push_back('1');
        }
        // power is doubled for every bit, including zero bits, so that the next bit to the left
        // gets twice the weight.
        int carry = 0;
        for (char& c : power) {
            const int d = (c - '0') * 2 + carry;
            c = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry)
            power.push_back('1');
    }
    // The digits are reversed so that the most significant digit comes first, as in the tested
    // output.
    return std::string(acc.rbegin(), acc.rend());
}

} // namespace

TEST(PatternChecks, GetPatternRadixTable)
{
    struct Case {
        const char* text;
        int radix;
    };
    // The expected values are 0 for a binary prefix, 1 for a hexadecimal prefix and 2 for decimal,
    // with or without "0d". Blanks and tabs are ignored ("0 x 1 f"), and 'x' or 'z' count as valid
    // digits after a prefix. A prefix alone, a digit outside the radix, a sign or a non-ASCII byte
    // gives -1.
    const Case cases[] = {
        {"0x1F", 1}, {"0h1f", 1}, {"0b10x", 0}, {"0d12", 2},    {"12", 2},   {"0x", -1},  {"1a", -1},
        {"", -1},    {"0X1f", 1}, {"0B11", 0},  {"0 x 1 f", 1}, {"0x1z", 1}, {"0b1z", 0}, {"0xg", -1},
        {"0b2", -1}, {"1.5", 2},  {"0d", -1},   {"0b", -1},     {"\t7 ", 2}, {"-1", -1},  {"0x1f\xc3\xa4", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPatternRadix(c.text), c.radix) << "'" << c.text << "'";
}

TEST(PatternChecks, PrefixedChecksTable)
{
    // With the prefix flag set, hexadecimal needs "0x" or "0h" and binary needs "0b", both in
    // lower case. Decimal accepts an optional "0d" but needs at least three characters, which is
    // why "12" fails and "123" passes.
    EXPECT_FALSE(IsHexText("0x", true));
    EXPECT_TRUE(IsHexText("0x5", true));
    EXPECT_TRUE(IsHexText("0h5", true));
    EXPECT_FALSE(IsHexText("0X5", true)); // callers lower-case
    EXPECT_TRUE(IsHexText("0x 5 z", true));
    EXPECT_TRUE(IsHexText("ab", false));
    EXPECT_FALSE(IsHexText("AB", false));
    EXPECT_FALSE(IsHexText("", false));
    EXPECT_FALSE(IsHexText(" \t", false));
    EXPECT_FALSE(IsDecimalText("12", true)); // too short
    EXPECT_TRUE(IsDecimalText("12", false));
    EXPECT_TRUE(IsDecimalText("123", true)); // the "0d" is optional
    EXPECT_TRUE(IsDecimalText("0d1", true));
    EXPECT_FALSE(IsDecimalText("0d", true));
    EXPECT_FALSE(IsDecimalText("0d ", true));
    EXPECT_FALSE(IsDecimalText("0D12", true));
    EXPECT_TRUE(IsBinaryText("0b1", true));
    EXPECT_FALSE(IsBinaryText("0b", true));
    EXPECT_FALSE(IsBinaryText("101", true));
    EXPECT_TRUE(IsBinaryText("10xz", false));
    EXPECT_FALSE(IsBinaryText("102", false));
}

TEST(PatternChecks, DigitTests)
{
    // Only lower-case hexadecimal digits plus the unknowns 'x' and 'z' are accepted. Blanks, an
    // empty text and a null pointer are refused.
    EXPECT_TRUE(IsHexDigits("0123456789abcdefxz"));
    EXPECT_FALSE(IsHexDigits("A"));
    EXPECT_FALSE(IsHexDigits("g"));
    EXPECT_FALSE(IsHexDigits(""));
    EXPECT_FALSE(IsHexDigits(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IsBinaryDigits("01xz"));
    EXPECT_FALSE(IsBinaryDigits("012"));
    EXPECT_FALSE(IsBinaryDigits(" 0"));
    EXPECT_FALSE(IsBinaryDigits(static_cast<const char*>(nullptr)));
}

TEST(PatternToBits, EachRadixForwardAndReversed)
{
    // Each hexadecimal digit becomes four bits, and 'z' becomes four 'z' bits. Reversing flips the
    // whole bit string. Decimal gives the shortest binary form, so "0" is one bit. ASCII puts the
    // first character in the least significant byte, so "AB" gives 'B' then 'A'.
    EXPECT_EQ(toBits(RadixHexadecimal, "1z"), "0001zzzz");
    EXPECT_EQ(toBits(RadixHexadecimal, "1z", true), "zzzz1000");
    EXPECT_EQ(toBits(RadixDecimal, "10"), "1010");
    EXPECT_EQ(toBits(RadixDecimal, "10", true), "0101");
    EXPECT_EQ(toBits(RadixDecimal, "0"), "0");
    EXPECT_EQ(toBits(RadixAscii, "AB"), "0100001001000001");
}

TEST(PatternToBits, Table)
{
    struct Case {
        int radix;
        const char* text;
        bool reverse;
        bool ok;
        const char* bits;
    };
    // Decimal reads only its leading digits, so "12.9" gives 12 and ".5" fails. Hexadecimal and
    // binary drop blanks but not tabs. ASCII keeps blanks and converts bytes above 127 as they
    // are.
    const Case cases[] = {
        {RadixHexadecimal, "A5", false, true, "10100101"},
        {RadixHexadecimal, "a 5", false, true, "10100101"},
        {RadixHexadecimal, "0x", false, true, "0000xxxx"},
        {RadixHexadecimal, "f0", true, true, "00001111"},
        {RadixHexadecimal, "", false, false, ""},
        {RadixHexadecimal, "g", false, false, ""},
        {RadixHexadecimal, "1\t2", false, false, ""}, // tabs are not removed here
        {RadixBinary, "10x z", false, true, "10xz"},
        {RadixBinary, "10xz", true, true, "zx01"},
        {RadixBinary, "12", false, false, ""},
        {RadixBinary, "", false, false, ""},
        {RadixDecimal, "255", false, true, "11111111"},
        {RadixDecimal, "007", false, true, "111"},
        {RadixDecimal, "12.9", false, true, "1100"}, // leading digits
        {RadixDecimal, "1 0", false, true, "1010"},  // blanks removed first
        {RadixDecimal, "2147483647", false, true, "1111111111111111111111111111111"},
        {RadixDecimal, "2147483648", false, true, "10000000000000000000000000000000"},
        {RadixDecimal, "18446744073709551616", false, true,
         "1"
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {RadixDecimal, ".5", false, false, ""},
        {RadixDecimal, "", false, false, ""},
        {RadixDecimal, "-3", false, false, ""},
        {RadixDecimal, "1e3", false, false, ""},
        {RadixAscii, "", false, true, ""},
        {RadixAscii, "a", true, true, "01100001"},
        {RadixAscii, " ", false, true, "00100000"}, // blanks are part of an ASCII pattern
        {RadixAscii, "\xc3\xa4", false, true, "1010010011000011"},
        {RadixInvalid, "10", false, false, ""},
        {4, "10", false, false, ""},
        {-7, "10", false, false, ""},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const std::string bits = toBits(c.radix, c.text, c.reverse, &ok);
        EXPECT_EQ(ok, c.ok) << c.radix << " '" << c.text << "'";
        EXPECT_EQ(bits, c.bits) << c.radix << " '" << c.text << "'";
    }
}

TEST(PatternToBits, TheTextIsLowerCasedAndBlanksRemovedInPlace)
{
    // The in-place change applies to the digit radixes only: an ASCII pattern keeps its case and
    // its blanks.
    std::string text = "A B";
    std::string bits;
    ASSERT_TRUE(PatternToBits(RadixHexadecimal, text, bits, false));
    EXPECT_EQ(text, "ab");
    text = "A B";
    ASSERT_TRUE(PatternToBits(RadixAscii, text, bits, false));
    EXPECT_EQ(text, "A B");
}

TEST(PatternToBits, HugeDecimalFailsCleanly)
{
    bool ok = true;
    // 25000 nines need more than kMaxPatternBits bits, so the conversion fails and leaves the bits
    // empty rather than truncated.
    EXPECT_EQ(toBits(RadixDecimal, std::string(25000, '9'), false, &ok), "");
    EXPECT_FALSE(ok);
    // 2^65536 - 1 has 19729 digits and needs exactly kMaxPatternBits bits: accepted. Make it
    // from the bits and read it back.
    std::string text;
    // The decimal text of the largest accepted value is built from its bits, so the test needs no
    // hard-coded 19729-digit number.
    ASSERT_TRUE(BitsToPatternText(RadixDecimal, std::string(kMaxPatternBits, '1'), text));
    EXPECT_EQ(text.size(), 19729u);
    const std::string bits = toBits(RadixDecimal, text, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bits, std::string(kMaxPatternBits, '1'));
    // 2^65536 needs one bit more.
    std::string plusOne = text;
    plusOne.back() = static_cast<char>(plusOne.back() + 1); // 2^65536 - 1 ends in 5, so no carry
    EXPECT_EQ(toBits(RadixDecimal, plusOne, false, &ok), "");
    EXPECT_FALSE(ok);
    // Leading zeros do not count.
    EXPECT_EQ(toBits(RadixDecimal, std::string(50000, '0') + "5", false, &ok), "101");
    EXPECT_TRUE(ok);
}

TEST(BitsToPatternText, ShortLeadingGroupsUnknownBitsAndValuesBeyond64Bits)
{
    // The leftmost hexadecimal group may be shorter than four bits: "101011" splits into "10" and
    // "1011", giving "2B". A group containing 'x' gives 'x'. 65 ones equal 2^65 - 1, which lies
    // beyond 64-bit arithmetic.
    EXPECT_EQ(toText(RadixHexadecimal, "101011"), "2B");
    EXPECT_EQ(toText(RadixHexadecimal, "1x0000"), "x0");
    EXPECT_EQ(toText(RadixDecimal, std::string(65, '1')), "36893488147419103231");
    EXPECT_EQ(toText(RadixAscii, "0100001001000001"), "BA");
}

TEST(BitsToPatternText, Table)
{
    struct Case {
        int radix;
        const char* bits;
        const char* text;
    };
    // Decimal treats 'x' and 'z' as 0 ("1x1z" is 1010, which gives 10), and empty bits give "0".
    // In a hexadecimal group, 'x' wins over 'z', and a character other than 0, 1, x or z counts as
    // 0.
    const Case cases[] = {
        {RadixBinary, "10xz", "10xz"},
        {RadixBinary, "", ""},
        {RadixHexadecimal, "", ""},
        {RadixHexadecimal, "1", "1"},
        {RadixHexadecimal, "11111111", "FF"},
        {RadixHexadecimal, "z1x1", "x"}, // x before z
        {RadixHexadecimal, "z111", "z"},
        {RadixHexadecimal, "1?11", "B"}, // other characters count as 0
        {RadixHexadecimal, "10000", "10"},
        {RadixDecimal, "", "0"},
        {RadixDecimal, "0", "0"},
        {RadixDecimal, "0000", "0"},
        {RadixDecimal, "1010", "10"},
        {RadixDecimal, "1x1z", "10"},
        {RadixDecimal, "11111111111111111111111111111111", "4294967295"},
        {RadixAscii, "1000001", "A"}, // leftmost group takes the remaining bits
        {RadixAscii, "x1000001", "x"},
        {RadixAscii, "0100000101000010", "AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toText(c.radix, c.bits), c.text) << c.radix << " '" << c.bits << "'";

    std::string text;
    // Eight zero bits give a one-character text holding NUL, not an empty text.
    EXPECT_TRUE(BitsToPatternText(RadixAscii, "00000000", text));
    EXPECT_EQ(text, std::string(1, '\0'));
    // The text is reset so that the invalid radix can be shown to clear it.
    text = "stale";
    EXPECT_FALSE(BitsToPatternText(RadixInvalid, "1", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(BitsToPatternText(4, "1", text));
}

TEST(BitsToPatternText, DecimalAgreesWithTheDigitStringOracleAndWith64BitArithmetic)
{
    // The fixed seed 7 makes every run draw the same bit strings. Every third string also uses 'x'
    // and 'z', and lengths run from 0 to 299.
    std::mt19937_64 random(7);
    for (int i = 0; i < 300; ++i) {
        const std::size_t length = random() % 300;
        std::string bits;
        for (std::size_t k = 0; k < length; ++k)
            bits.push_back("01xz"[random() % (i % 3 == 0 ? 4 : 2)]);
        EXPECT_EQ(toText(RadixDecimal, bits), decimalOracle(bits)) << bits;
    }
    for (int i = 0; i < 1000; ++i) {
        // Shifting right by 0 to 63 places spreads the values over every magnitude, from 0 or 1 up
        // to full 64-bit numbers.
        const std::uint64_t v = random() >> (random() % 64);
        std::string bits;
        // The value is converted decimal to binary, then checked as an integer and converted back
        // to decimal.
        ASSERT_TRUE(ConvertPatternText(std::to_string(v), RadixDecimal, bits, 0, RadixBinary, false));
        EXPECT_EQ(BinaryTextToInt64(bits), v);
        EXPECT_EQ(toText(RadixDecimal, bits), std::to_string(v));
    }
}

TEST(BitsToPatternText, HugeDecimalFailsCleanly)
{
    std::string text = "stale";
    // A 1 followed by kMaxPatternBits zeros is one bit past the limit, so the call fails and
    // empties the text. Leading zero bits do not count toward the limit.
    EXPECT_FALSE(BitsToPatternText(RadixDecimal, "1" + std::string(kMaxPatternBits, '0'), text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(BitsToPatternText(RadixDecimal, std::string(1000000, '0') + "11", text)); // leading zeros
    EXPECT_EQ(text, "3");
}

TEST(PatternTextToBits, Table)
{
    struct Case {
        const char* text;
        bool ok;
        const char* bits;
    };
    // A recognised "0x", "0b" or "0d" prefix selects the radix. Any other text is converted as
    // decimal and fails when it is not decimal.
    const Case cases[] = {
        {"0x1F", true, "00011111"}, {"0b10xz", true, "10xz"}, {"0d10", true, "1010"}, {"10", true, "1010"},
        {" 0 x a ", true, "1010"},
        // "0h" marks hexadecimal only for the pattern checks: here it is no prefix, so the text is
        // taken as decimal, which it is not.
        {"0h1f", false, ""}, {"0h10", false, ""},
        {"0x", false, ""}, // too short for a prefix: taken as decimal, which it is not
        {"0b", false, ""}, {"x1", false, ""}, {"", false, ""}, {"0xq", false, ""}, {"0a1", false, ""},
    };
    for (const auto& c : cases) {
        std::string bits = "stale";
        EXPECT_EQ(PatternTextToBits(c.text, bits), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(bits, c.bits) << "'" << c.text << "'";
    }
}

// FitBitsToWidth keeps the rightmost width bits or pads on the left with '0'. It returns true when
// a cut bit is not '0', so the cut 'x' in "x0101" counts as lost.
TEST(FitBitsToWidth, CutsOrPadsAndTellsWhetherANonZeroWasCut)
{
    struct Case {
        const char* bits;
        int width;
        const char* result;
        bool lost;
    };
    const Case cases[] = {
        {"00101", 3, "101", false}, {"10101", 3, "101", true},  {"1", 4, "0001", false},
        {"101", 3, "101", false},   {"x0101", 4, "0101", true}, {"", 2, "00", false},
        {"11", 0, "", true},        {"00", 0, "", false},       {"11", -5, "", true}, // a negative width counts as 0
    };
    for (const auto& c : cases) {
        std::string bits = c.bits;
        EXPECT_EQ(FitBitsToWidth(bits, c.width), c.lost) << c.bits << " " << c.width;
        EXPECT_EQ(bits, c.result) << c.bits << " " << c.width;
    }
    std::string bits = "1";
    // A width above kMaxBusBits is refused: the bits stay unchanged and the result is false.
    EXPECT_FALSE(FitBitsToWidth(bits, std::numeric_limits<int>::max())); // no 2 GiB padding
    EXPECT_EQ(bits, "1");
    EXPECT_FALSE(FitBitsToWidth(bits, kMaxBusBits + 1));
    EXPECT_EQ(bits, "1");
    // As wide as a bus of 100,000 members, and as the widest bus a device can hold.
    for (const int width : {100000, kMaxBusBits}) {
        bits = "101";
        EXPECT_FALSE(FitBitsToWidth(bits, width));
        ASSERT_EQ(bits.size(), static_cast<std::size_t>(width));
        EXPECT_EQ(bits.find_first_not_of('0'), static_cast<std::size_t>(width - 3));
        EXPECT_EQ(bits.substr(bits.size() - 3), "101");
    }
}

TEST(ConvertPatternText, Table)
{
    struct Case {
        const char* text;
        int from;
        int width;
        int to;
        bool reverse;
        bool ok;
        const char* result;
    };
    // The text is read in the source radix, fitted to width and written in the target radix. A
    // width of 0 keeps every converted bit. For example, "1ff" fitted to 8 bits loses its ninth
    // bit and gives 255. A width above kMaxBusBits, an unknown radix or text that is not in its
    // radix fails with an empty result.
    const Case cases[] = {
        {"255", RadixDecimal, 0, RadixHexadecimal, false, true, "FF"},
        {"255", RadixDecimal, 12, RadixHexadecimal, false, true, "0FF"},
        {"1ff", RadixHexadecimal, 8, RadixDecimal, false, true, "255"},
        {"1z", RadixHexadecimal, 0, RadixBinary, true, true, "zzzz1000"},
        {"AB", RadixAscii, 0, RadixHexadecimal, false, true, "4241"},
        {"AB", RadixAscii, 0, RadixAscii, false, true, "BA"}, // first character least significant
        {"10x", RadixBinary, 0, RadixHexadecimal, false, true, "x"},
        {"6", RadixDecimal, 0, RadixBinary, true, true, "011"},
        {"4294967296", RadixDecimal, 0, RadixHexadecimal, false, true, "100000000"},
        {"zz", RadixDecimal, 0, RadixHexadecimal, false, false, ""},
        {"1", RadixDecimal, 0, 9, false, false, ""},
        {"1", 9, 0, RadixDecimal, false, false, ""},
        {"1", RadixDecimal, std::numeric_limits<int>::max(), RadixDecimal, false, false, ""},
        {"1", RadixDecimal, kMaxBusBits + 1, RadixDecimal, false, false, ""},
        {"5", RadixDecimal, 100000, RadixDecimal, false, true, "5"}, // as wide as a bus of 100,000 members
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(ConvertPatternText(c.text, c.from, out, c.width, c.to, c.reverse), c.ok) << c.text;
        EXPECT_EQ(out, c.result) << c.text;
    }
}

TEST(BinaryTextToInt64, Table)
{
    // Only the last 64 characters carry weight, and 'x' and 'z' count as 0, so "10x1z" is 0b10010.
    EXPECT_EQ(BinaryTextToInt64(""), 0u);
    EXPECT_EQ(BinaryTextToInt64("1"), 1u);
    EXPECT_EQ(BinaryTextToInt64("10x1z"), 0b10010u);
    EXPECT_EQ(BinaryTextToInt64(std::string(64, '1')), ~std::uint64_t{0});
    EXPECT_EQ(BinaryTextToInt64("1" + std::string(64, '0')), 0u); // only the last 64 carry weight
    EXPECT_EQ(BinaryTextToInt64("1" + std::string(63, '0')), std::uint64_t{1} << 63);
    EXPECT_EQ(BinaryTextToInt64(std::string(1000, '1')), ~std::uint64_t{0});
}

TEST(LowBitMask64, Table)
{
    // The result has the n lowest bits set, with n clamped to the range 0 to 64.
    EXPECT_EQ(LowBitMask64(std::numeric_limits<int>::min()), 0u);
    EXPECT_EQ(LowBitMask64(-1), 0u);
    EXPECT_EQ(LowBitMask64(0), 0u);
    EXPECT_EQ(LowBitMask64(1), 1u);
    EXPECT_EQ(LowBitMask64(9), 0x1FFu);
    EXPECT_EQ(LowBitMask64(63), 0x7FFFFFFFFFFFFFFFu);
    EXPECT_EQ(LowBitMask64(64), ~std::uint64_t{0});
    EXPECT_EQ(LowBitMask64(std::numeric_limits<int>::max()), ~std::uint64_t{0});
}
