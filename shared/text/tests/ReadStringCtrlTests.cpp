// CReadStringCtrl and ReadCommaField, with their edge cases.
#include "text/ReadStringCtrl.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// Every field ReadCommaField gives from position 0, until it gives FALSE.
std::vector<std::string> allCommaFields(const std::string& text, int limit = 100)
{
    // limit caps the loop at 100 fields, so a reader that never returns false ends the test
    // instead of hanging it.
    std::vector<std::string> fields;
    std::int32_t pos = 0;
    std::string field;
    while (limit-- > 0 && ReadCommaField(text, pos, field))
        fields.push_back(field);
    return fields;
}

} // namespace

TEST(ReadCommaField, EmptyFieldsButNoEmptyLastField)
{
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    // Each comma ends a field, and empty fields between commas are kept. A comma at the very end
    // adds no empty last field, so "x,," gives "x" and "". Splitting by byte keeps multi-byte
    // UTF-8 characters whole.
    const std::vector<Case> cases = {
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}}, // no empty last field
        {"", {}},
        {",", {""}},
        {",a", {"", "a"}},
        {"abc", {"abc"}},
        {"1,2,3", {"1", "2", "3"}},
        {"x,,", {"x", ""}},
        {"\xc3\xa4,\xe6\x97\xa5", {"\xc3\xa4", "\xe6\x97\xa5"}}, // UTF-8 fields stay whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(allCommaFields(c.text), c.fields) << "text '" << c.text << "'";
}

// After each field, pos points just past the comma. After the last field it is the length plus one
// (6 for "ab,cd"), and that position makes the next call return false.
TEST(ReadCommaField, PositionMovesPastCommaAndToLengthPlusOne)
{
    const std::string text = "ab,cd";
    std::int32_t pos = 0;
    std::string field = "stale";
    ASSERT_TRUE(ReadCommaField(text, pos, field));
    EXPECT_EQ(field, "ab");
    EXPECT_EQ(pos, 3);
    ASSERT_TRUE(ReadCommaField(text, pos, field));
    EXPECT_EQ(field, "cd");
    EXPECT_EQ(pos, 6);
    field = "stale";
    EXPECT_FALSE(ReadCommaField(text, pos, field));
    EXPECT_EQ(field, ""); // cleared even on FALSE
    EXPECT_EQ(pos, 6);
}

TEST(ReadCommaField, BadPositionsFailWithoutReading)
{
    std::string field;
    // For "a,b", negative positions and positions from 4 upward fail. Each failure leaves pos as
    // it was and clears the field.
    for (std::int32_t bad :
         {-1, -100, std::numeric_limits<std::int32_t>::min(), 4, 5, 1000, std::numeric_limits<std::int32_t>::max()}) {
        std::int32_t pos = bad;
        field = "x";
        EXPECT_FALSE(ReadCommaField("a,b", pos, field)) << bad;
        EXPECT_EQ(pos, bad);
        EXPECT_EQ(field, "");
    }
}

TEST(CReadStringCtrl, ReadToCharWithoutDelimiterLeavesPositionThenReadToEnd)
{
    CReadStringCtrl r;
    // With no delimiter ahead, ReadToChar returns empty and leaves the position. ReadToEnd then
    // takes the rest and moves to the length plus one.
    EXPECT_EQ(r.ReadToChar("abc", ','), "");
    EXPECT_EQ(r.position(), 0);
    EXPECT_EQ(r.ReadToEnd("abc"), "abc");
    EXPECT_EQ(r.position(), 4);
    EXPECT_EQ(r.ReadToEnd("abc"), ""); // past the end: empty, unchanged
    EXPECT_EQ(r.position(), 4);
    EXPECT_EQ(r.ReadToChar("abc", 'c'), "");
    EXPECT_EQ(r.position(), 4);
}

TEST(CReadStringCtrl, ReadCharStopsAtTheEnd)
{
    CReadStringCtrl r;
    const std::string text = "abc";
    std::string got;
    char c = '?';
    // ReadChar advances one character per call. At a position equal to the length, it returns
    // false and leaves c unchanged.
    while (r.ReadChar(text, c))
        got.push_back(c);
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(r.position(), 3);
    c = '?';
    EXPECT_FALSE(r.ReadChar(text, c)); // ReadChar at position 3 of 'abc'
    EXPECT_EQ(c, '?');
    EXPECT_EQ(r.position(), 3);
}

TEST(CReadStringCtrl, TokenisesASettingsLine)
{
    const std::string line = "#Item;Name;12;last field";
    CReadStringCtrl r;
    // The last field has no following ';', so ReadToChar returns empty there and ReadToEnd must
    // take it.
    EXPECT_EQ(r.ReadToChar(line, ';'), "#Item");
    EXPECT_EQ(r.ReadToChar(line, ';'), "Name");
    EXPECT_EQ(r.ReadToChar(line, ';'), "12");
    EXPECT_EQ(r.ReadToChar(line, ';'), ""); // no delimiter follows
    EXPECT_EQ(r.ReadToEnd(line), "last field");
    EXPECT_EQ(r.position(), static_cast<std::int32_t>(line.size() + 1));
}

TEST(CReadStringCtrl, DelimiterRightAtThePositionGivesAnEmptyToken)
{
    CReadStringCtrl r;
    // A delimiter at the position gives an empty token and moves the position one place past it.
    EXPECT_EQ(r.ReadToChar(",,x", ','), "");
    EXPECT_EQ(r.position(), 1);
    EXPECT_EQ(r.ReadToChar(",,x", ','), "");
    EXPECT_EQ(r.position(), 2);
    char c;
    EXPECT_TRUE(r.ReadChar(",,x", c));
    EXPECT_EQ(c, 'x');
}

TEST(CReadStringCtrl, EmptyTextAndBadPositions)
{
    CReadStringCtrl r;
    char c = '?';
    EXPECT_FALSE(r.ReadChar("", c));
    EXPECT_EQ(r.ReadToChar("", ','), "");
    EXPECT_EQ(r.ReadToEnd(""), "");
    EXPECT_EQ(r.position(), 0);
    // Any position outside the text makes all three readers return nothing and leaves the position
    // unchanged. setPosition accepts these values as given.
    for (std::int32_t bad :
         {-1, std::numeric_limits<std::int32_t>::min(), 3, 4, std::numeric_limits<std::int32_t>::max()}) {
        r.setPosition(bad);
        EXPECT_FALSE(r.ReadChar("abc", c)) << bad;
        EXPECT_EQ(r.ReadToChar("a,c", ','), "") << bad;
        EXPECT_EQ(r.ReadToEnd("abc"), "") << bad;
        EXPECT_EQ(r.position(), bad);
    }
    EXPECT_EQ(c, '?');
}

TEST(CReadStringCtrl, OneReaderOverTextsTheCallerKeeps)
{
    // The reader stores no text: the same position applies to whichever text is passed.
    CReadStringCtrl r;
    // After "ab|" the position is 3, and it is applied to the unrelated text "123456", giving
    // "456". reset returns the position to 0.
    EXPECT_EQ(r.ReadToChar("ab|cd", '|'), "ab");
    EXPECT_EQ(r.ReadToEnd("123456"), "456");
    r.reset();
    EXPECT_EQ(r.position(), 0);
}

TEST(CReadStringCtrl, EmbeddedNulIsAnOrdinaryCharacter)
{
    // The length argument keeps the embedded NUL, which a plain string literal would end the text
    // at.
    const std::string text("a\0b,c", 5);
    CReadStringCtrl r;
    EXPECT_EQ(r.ReadToChar(text, ','), std::string("a\0b", 3));
    // The position is now past the comma, and "c" holds no NUL, so the result is empty and
    // ReadToEnd still reads "c".
    EXPECT_EQ(r.ReadToChar(text, '\0'), "");
    EXPECT_EQ(r.ReadToEnd(text), "c");
}
