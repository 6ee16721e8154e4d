#pragma once
#include "FinderSetValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value text of a condition: one line of blank-separated tokens that the condition editor
// composes, the grid shows, condition files keep and a loaded condition is parsed from.
//
//   bus value or time, one comparison:  " > " value                 (2 tokens)
//   between:                            " >= " a " and " " <= " b   (5 tokens)
//   outside:                            " < " a " or " " > " b      (5 tokens)
//   either value:                       " = " a " or " " = " b      (5 tokens)
//   loop:                               "Loop-Step: " step " Time: " count
//
// Bus values are pattern texts (decimal without prefix, "0x"/"0h" hexadecimal, "0b" binary, "0d"
// decimal); times are time texts ("10ns", "2.5us", "1ms", "3s"; picoseconds without a unit).
namespace corvanta::finder {

// Splits a value text into tokens: runs of characters separated by blanks (character 32 only);
// NUL characters are dropped; two slashes in a row start a comment that runs through the next
// line feed and drops what was gathered of the token. An empty token means the text is used up.
class ConditionTokenizer {
public:
    explicit ConditionTokenizer(std::string_view text) : m_text(text) {}
    std::string next();

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    unsigned char m_previous = 255;
};

// Operator words, compared without regard to case: ">" 0, "<" 1, "=" 2, ">=" 3, "<=" 4, "!=" 5,
// "or" 8 and "and" 9 (the two joiners); -1 for any other token.
int operatorCode(std::string_view token);
constexpr int JoinerOr = 8;
constexpr int JoinerAnd = 9;

// The operator of a two-comparison text: ">=" and "<=" joined by "and" is between (6), "<" and ">"
// joined by "or" is outside (7), "=" and "=" joined by "or" is either value (8); -1 otherwise.
int twoComparisonOperator(int first, int joiner, int second);

// A comparison text taken apart: the number of tokens, the operator (one-comparison texts: the
// code of the first token as it stands, which may be -1 or a joiner) and the one or two values.
// A text of another shape gives operatorCode -1 and no values.
struct ComparisonText {
    int tokens = 0;
    int op = -1;
    std::string value1;
    std::string value2;
    bool shaped = false; // two tokens, or five tokens of one of the three two-comparison shapes
};
ComparisonText parseComparisonText(std::string_view text);

// A loop text taken apart: the second and fourth tokens as they stand, and their values (the
// leading decimal digits, 0 when there are none).
struct LoopText {
    std::string stepToken;
    std::string countToken;
    int step = 0;
    int count = 0;
};
LoopText parseLoopText(std::string_view text);

// The leading decimal digits of a token as a number (0 without digits; capped at INT32_MAX).
int leadingDecimal(std::string_view token);

// Whether a token is a whole decimal number from least up to INT32_MAX, digits only: what a loop's
// step and count must be for a condition file to be read back.
bool wholeNumberText(std::string_view token, long long least);

// A time token in whole nanoseconds: nothing unless the token is a time text (one number, "ns",
// "us", "ms", "s" or none for picoseconds) whose value, every digit counted, is a whole number of
// nanoseconds ("10.000ns" is 10; "10.0005ns", "0.01.5us", "1500ps" and "abc" are nothing).
std::optional<std::int64_t> timeTokenNanoseconds(const std::string& token);

// Whether a time token is a time text finer than a whole nanosecond ("1.5ns", "999ps",
// "10.0005ns"). Time conditions compare store times in whole nanoseconds, so such a time cannot be
// searched as typed: the editor refuses it, a condition file holding it reports it, and its
// condition never matches. A text with a second point ("0.01.5us") is no time text: false.
bool finerThanNanosecond(const std::string& token);

// Fills the comparison fields of a record from the item's value text, by the record's type:
// bus value into nOperator, strValue1/strValue2 (bit texts); time into nOperator,
// llTimeValue1/llTimeValue2 (nanoseconds); loop into nLoopStep and nLoopCount. A text of another
// shape, or a time that timeTokenNanoseconds does not give, leaves the fields as they were (so the
// condition cannot match). Returns 1.
int SplitParameter(const SetOK& item, FinderSetValue& record);

// Whether a value text of the type can be read as it stands: a bus value or time of one of the
// comparison shapes whose values are pattern texts or time texts in whole nanoseconds, a loop
// whose step is a whole
// number from 1 and whose count a whole number that fits 32 bits. Other types have no value text to
// read (true). A text that cannot be read leaves its condition unable to match.
bool valueTextReadable(int type, std::string_view text);

// Copies device index, type and signal of the item into the record and parses its value text.
void SetOKDataToFinderSetValue(const SetOK& item, FinderSetValue& record);

// The texts the condition editor composes. With an operator outside 0..8 the comparison text is
// empty.
std::string composeComparisonText(int op, const std::string& value1, const std::string& value2);
std::string composeLoopText(const std::string& step, const std::string& count);

// True when the pattern text (PatternTextToBits) has a value within [minimum, maximum].
bool IsPatternInRange(const std::string& text, std::int64_t minimum, std::int64_t maximum);

// The list text of a condition type ("Rise", "FALL", "Either Edge", "Height", "Low", "Bus Value",
// "Time", "Loop"); empty for the group and any other value.
const char* conditionTypeText(int type);

} // namespace corvanta::finder
