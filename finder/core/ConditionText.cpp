/*
 * Reads and writes condition value texts. A ConditionTokenizer splits a text into blank-separated
 * tokens, takeApart recognizes the one- and two-comparison shapes through operatorCode and
 * twoComparisonOperator, and parseLoopText picks out a loop's step and count tokens.
 * valueTextReadable says ahead of time whether a text can be read, SplitParameter (through
 * SetOKDataToFinderSetValue) puts what is read into a FinderSetValue, and the compose functions
 * write the same shapes back. Times are kept only when their picosecond value is a whole number of
 * nanoseconds.
 */
#include "ConditionText.h"

#include "text/PatternText.h"
#include "text/UnitText.h"

#include <climits>

namespace corvanta::finder {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Five tokens of a two-comparison shape give its operator, two tokens the first token's code.
ComparisonText takeApart(std::string_view text) {
    // Tokens past the fifth are still counted, so a six-token text is refused as unshaped instead
    // of being cut to five.
    ConditionTokenizer tokenizer(text);
    std::string tokens[5];
    ComparisonText result;
    for (;;) {
        std::string token = tokenizer.next();
        if (token.empty())
            break;
        if (result.tokens < 5)
            tokens[result.tokens] = std::move(token);
        ++result.tokens;
    }
    // With two tokens the operator is the first token's code as it stands, even -1 or a joiner
    // ("and 5" gives 9); valueTextReadable refuses those.
    if (result.tokens == 2) {
        result.op = operatorCode(tokens[0]);
        result.value1 = tokens[1];
        result.shaped = true;
    } else if (result.tokens == 5) {
        // " >= 3 and  <= 7" gives codes 3, 9 and 4, which twoComparisonOperator turns into
        // OpBetween (6).
        const int op = twoComparisonOperator(operatorCode(tokens[0]), operatorCode(tokens[2]), operatorCode(tokens[3]));
        if (op >= 0) {
            result.op = op;
            result.value1 = tokens[1];
            result.value2 = tokens[4];
            result.shaped = true;
        }
    }
    return result;
}

} // namespace

std::string ConditionTokenizer::next() {
    std::string token;
    while (m_pos < m_text.size()) {
        // The cast keeps bytes above 127 from turning negative, so they compare with m_previous
        // (also unsigned).
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
        if (c == 0)
            continue;
        // m_previous starts at 255, so the first slash of a text cannot close a comment. Setting
        // it to '\n' afterwards means a slash right after a comment needs a second slash. The
        // clear also drops the first slash, which was already pushed.
        if (c == '/' && m_previous == '/') {
            // A comment: skip through the next line feed; what was gathered is not a token.
            while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                ++m_pos;
            if (m_pos < m_text.size())
                ++m_pos;
            token.clear();
            m_previous = '\n';
            continue;
        }
        m_previous = c;
        // Only the space character separates tokens; tabs and line feeds stay inside a token.
        if (c == ' ') {
            if (token.empty())
                continue;
            return token;
        }
        token.push_back(static_cast<char>(c));
    }
    // The last token comes back here; a further call returns an empty token, which callers take as
    // the end.
    return token;
}

int operatorCode(std::string_view token) {
    static constexpr struct {
        const char* word;
        int code;
    } words[] = {{">", OpGreater},    {"<", OpLess},      {"=", OpEqual},   {">=", OpGreaterEqual},
                 {"<=", OpLessEqual}, {"!=", OpNotEqual}, {"or", JoinerOr}, {"and", JoinerAnd}};
    for (const auto& w : words)
        if (equalsNoCase(token, w.word))
            return w.code;
    return -1;
}

int twoComparisonOperator(int first, int joiner, int second) {
    if (first == OpGreaterEqual && joiner == JoinerAnd && second == OpLessEqual)
        return OpBetween;
    if (first == OpLess && joiner == JoinerOr && second == OpGreater)
        return OpOutside;
    if (first == OpEqual && joiner == JoinerOr && second == OpEqual)
        return OpEither;
    return -1;
}

ComparisonText parseComparisonText(std::string_view text) {
    return takeApart(text);
}

int leadingDecimal(std::string_view token) {
    // The long long total is checked against INT_MAX before it can overflow: "12ab" gives 12, "ab"
    // 0.
    long long value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

LoopText parseLoopText(std::string_view text) {
    ConditionTokenizer tokenizer(text);
    LoopText loop;
    // Tokens 0 and 2, the "Loop-Step:" and "Time:" labels, are read past without being checked.
    for (int i = 0; i < 4; ++i) {
        std::string token = tokenizer.next();
        if (token.empty())
            break;
        if (i == 1)
            loop.stepToken = std::move(token);
        else if (i == 3)
            loop.countToken = std::move(token);
    }
    loop.step = leadingDecimal(loop.stepToken);
    loop.count = leadingDecimal(loop.countToken);
    return loop;
}

std::optional<std::int64_t> timeTokenNanoseconds(const std::string& token) {
    // Every digit counts: "10.0005ns" is not 10 ns, and "0.01.5us" is no time at all.
    std::int64_t ps = 0;
    // "10ns" is 10000 ps and gives 10; "1500ps" leaves 500 over and gives nothing.
    if (!TimeStringToWholePicoseconds(token, ps) || ps % 1000 != 0)
        return std::nullopt;
    return ps / 1000;
}

bool finerThanNanosecond(const std::string& token) {
    std::int64_t ps = 0;
    return TimeStringToOneNumberPicoseconds(token, ps) && !timeTokenNanoseconds(token);
}

int SplitParameter(const SetOK& item, FinderSetValue& record) {
    // The return is 1 whatever happens. A text that is not read leaves the fields at their earlier
    // values, which are -1 on a new record.
    switch (record.nFindType) {
    case TypeBusValue:
    case TypeTime: {
        const ComparisonText text = takeApart(item.strValue);
        if (!text.shaped)
            break;
        if (record.nFindType == TypeBusValue) {
            record.nOperator = text.op;
            PatternTextToBits(text.value1, record.strValue1);
            if (text.tokens == 5)
                PatternTextToBits(text.value2, record.strValue2);
            break;
        }
        // A time is searched as written or not at all: cut to whole nanoseconds, "< 1.5ns" would
        // miss a gap of 1 ns and "= 1.5ns" match it; read up to a second point, "= 0.01.5us" would
        // be searched as 10 ns; a time that is none would be searched as 0.
        const std::optional<std::int64_t> t1 = timeTokenNanoseconds(text.value1);
        // Nothing is written unless every time in the text converts, so an operator is never
        // stored beside a half-set pair.
        const std::optional<std::int64_t> t2 = text.tokens == 5 ? timeTokenNanoseconds(text.value2) : std::nullopt;
        if (!t1 || (text.tokens == 5 && !t2))
            break;
        record.nOperator = text.op;
        record.llTimeValue1 = *t1;
        if (t2)
            record.llTimeValue2 = *t2;
        break;
    }
    case TypeLoop: {
        const LoopText loop = parseLoopText(item.strValue);
        // No checking here: "3x" gives step 3, and a token with no digits gives 0.
        record.nLoopStep = loop.step;
        record.nLoopCount = loop.count;
        break;
    }
    default:
        break; // edges, levels and groups have no value text
    }
    return 1;
}

bool wholeNumberText(std::string_view token, long long least) {
    // At most ten digits keeps std::stoll in range, and because only digits reach it, it cannot
    // throw.
    if (token.empty() || token.size() > 10 || token.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const long long value = std::stoll(std::string(token));
    return value >= least && value <= INT_MAX;
}

bool valueTextReadable(int type, std::string_view text) {
    switch (type) {
    case TypeBusValue:
    case TypeTime: {
        const ComparisonText c = takeApart(text);
        // Five-token shapes were already checked by twoComparisonOperator; a two-token text still
        // needs an operator from 0 to 5.
        if (!c.shaped || (c.tokens == 2 && (c.op < OpGreater || c.op > OpNotEqual)))
            return false;
        const auto readable = [type](const std::string& value) {
            if (type == TypeBusValue) {
                std::string bits;
                return PatternTextToBits(value, bits);
            }
            return timeTokenNanoseconds(value).has_value();
        };
        return readable(c.value1) && (c.tokens != 5 || readable(c.value2));
    }
    case TypeLoop: {
        const LoopText loop = parseLoopText(text);
        return wholeNumberText(loop.stepToken, 1) && wholeNumberText(loop.countToken, 0);
    }
    default:
        return true;
    }
}

void SetOKDataToFinderSetValue(const SetOK& item, FinderSetValue& record) {
    record.nDeviceIndex = item.nDeviceIndex;
    record.nFindType = item.nFindType;
    record.pSignal = item.pSignal;
    SplitParameter(item, record);
}

std::string composeComparisonText(int op, const std::string& value1, const std::string& value2) {
    // The index is the operator itself, since OpGreater to OpNotEqual are 0 to 5: op 2 with "7"
    // gives " = 7".
    static const char* const single[] = {" > ", " < ", " = ", " >= ", " <= ", " != "};
    if (op >= OpGreater && op <= OpNotEqual)
        return single[op] + value1;
    switch (op) {
    case OpBetween:
        // With 3 and 7 this gives " >= 3 and  <= 7"; the tokenizer skips the doubled blank.
        return " >= " + value1 + " and " + " <= " + value2;
    case OpOutside:
        return " < " + value1 + " or " + " > " + value2;
    case OpEither:
        return " = " + value1 + " or " + " = " + value2;
    default:
        return {};
    }
}

std::string composeLoopText(const std::string& step, const std::string& count) {
    // Step "2" and count "5" give "Loop-Step: 2 Time: 5"; parseLoopText reads tokens 1 and 3 back.
    return "Loop-Step: " + step + " Time: " + count;
}

bool IsPatternInRange(const std::string& text, std::int64_t minimum, std::int64_t maximum) {
    std::string bits;
    // A text PatternTextToBits cannot read is never in range.
    if (!PatternTextToBits(text, bits))
        return false;
    // A one above bit 62 makes the value larger than any signed 64-bit maximum.
    for (std::size_t i = 0; i + 63 < bits.size(); ++i)
        if (bits[i] == '1')
            return false;
    const auto value = static_cast<std::int64_t>(BinaryTextToInt64(bits));
    return value >= minimum && value <= maximum;
}

const char* conditionTypeText(int type) {
    static const char* const texts[] = {"Rise", "FALL", "Either Edge", "Height", "Low", "Bus Value", "Time", "Loop"};
    // The bound is EditorTypeCount (8), so TypeGroup and any value outside 0 to 7 give "", and the
    // eight-entry table is never read past its end.
    if (type < 0 || type >= EditorTypeCount)
        return "";
    return texts[type];
}

} // namespace corvanta::finder
