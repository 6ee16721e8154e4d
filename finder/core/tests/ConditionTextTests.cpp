#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/ConditionText.h"
#include "core/PatternSearch.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

std::vector<std::string> tokensOf(const std::string& text) {
    ConditionTokenizer tokenizer(text);
    std::vector<std::string> tokens;
    for (std::string t = tokenizer.next(); !t.empty(); t = tokenizer.next())
        tokens.push_back(t);
    return tokens;
}

FinderSetValue parsed(int type, const std::string& value) {
    SetOK item;
    item.nFindType = type;
    item.nDeviceIndex = 3;
    item.strValue = value;
    FinderSetValue record;
    SetOKDataToFinderSetValue(item, record);
    return record;
}

// The set "first, a time, last" written as a condition file and read back as a search loads it: its
// items. The file's report names the time as unreadable (step 2) unless it is `readable`.
std::vector<ConditionFileItem> timeBetweenViaFile(const ConditionFileItem& first, const char* timeText,
                                                  const ConditionFileItem& last, bool readable) {
    ConditionFileItem time;
    time.item.nFindType = TypeTime;
    time.item.strValue = timeText;
    auto writer = corvanta::io::ByteWriter::toMemory();
    EXPECT_TRUE(writeConditionFile(writer, {first, time, last}));
    const auto bytes = writer.bytes();
    auto reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
    ConditionFileRead read = readConditionFile(reader, {" (device missing)", " (signal missing)"});
    if (readable) {
        EXPECT_TRUE(read.report.unreadableValues.empty());
    } else if (read.report.unreadableValues.size() != 1u) {
        ADD_FAILURE() << read.report.unreadableValues.size() << " values named as unreadable, not 1";
    } else {
        EXPECT_EQ(read.report.unreadableValues[0].text, timeText);
        EXPECT_EQ(read.report.unreadableValues[0].step, 2);
    }
    return std::move(read.items);
}

} // namespace

TEST(ConditionText, TokensAreBlankSeparatedRunsWithCommentsAndNulsDropped) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"  >=   4 and <= 9 ", {">=", "4", "and", "<=", "9"}},
        {"", {}},
        {"   ", {}},
        {"a\tb c", {"a\tb", "c"}},             // only the blank separates
        {std::string("1\0 2", 4), {"1", "2"}}, // NUL dropped
        {std::string("1\0"
                     "2",
                     3),
         {"12"}},                        // NUL inside a token joins its halves
        {"ab//cd\nef", {"ef"}},          // the comment drops what was gathered
        {"a //x y\n b", {"a", "b"}},     // through the line feed
        {"a // open to the end", {"a"}}, // a comment without a line feed ends the text
        {"/ /", {"/", "/"}},             // slashes apart are no comment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokensOf(c.text), c.tokens);
    }
}

TEST(ConditionText, OperatorWordsIgnoreCase) {
    const std::pair<const char*, int> cases[] = {{">", 0},   {"<", 1},  {"=", 2},   {">=", 3},  {"<=", 4},
                                                 {"!=", 5},  {"or", 8}, {"OR", 8},  {"and", 9}, {"AnD", 9},
                                                 {"==", -1}, {"", -1},  {"<>", -1}, {"x", -1}};
    for (const auto& [token, code] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(operatorCode(token), code);
    }
}

TEST(ConditionText, BusValueTextsGiveOperatorAndBitTexts) {
    struct Case {
        const char* text;
        int op;
        const char* value1;
        const char* value2;
    };
    const Case cases[] = {
        {" = 3", OpEqual, "11", ""},
        {" != 0x1F", OpNotEqual, "00011111", ""}, // four bits per hexadecimal digit
        {" > 31", OpGreater, "11111", ""},        // no prefix: decimal
        {" = 0b1x0z", OpEqual, "1x0z", ""},       // binary keeps x and z
        {" >= 4 and  <= 9", OpBetween, "100", "1001"},
        {" >= 4 AND <= 9", OpBetween, "100", "1001"}, // joiner in capitals
        {" < 4 or  > 9", OpOutside, "100", "1001"},
        {" = 4 or  = 9", OpEither, "100", "1001"},
        {"foo 3", -1, "11", ""},       // a two-token text keeps whatever its first token is
        {"or 3", 8, "11", ""},         // ... a joiner too
        {" > 4 and <= 9", -1, "", ""}, // no such two-comparison shape: unchanged
        {" = 4 or", -1, "", ""},       // three tokens: unchanged
        {" = 0x 1", -1, "", ""},       // a value with a blank in it changes the count
        {" ", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FinderSetValue r = parsed(TypeBusValue, c.text);
        EXPECT_EQ(r.nOperator, c.op);
        EXPECT_EQ(r.strValue1, c.value1);
        EXPECT_EQ(r.strValue2, c.value2);
        EXPECT_EQ(r.llTimeValue1, -1);
        EXPECT_EQ(r.nDeviceIndex, 3);
    }
}

TEST(ConditionText, TimeTextsGiveWholeNanoseconds) {
    struct Case {
        const char* text;
        int op;
        std::int64_t t1;
        std::int64_t t2;
    };
    const Case cases[] = {
        {" = 1us", OpEqual, 1000, -1},
        {" = 2000ps", OpEqual, 2, -1},
        {" = 1500ps", -1, -1, -1}, // finer than a nanosecond: the condition never matches
        {" = 999ps", -1, -1, -1},
        {" < 1.5ns", -1, -1, -1},
        {" >= 1ns and  <= 1.5ns", -1, -1, -1},
        {" < 10", -1, -1, -1},        // 10 ps
        {" > 2.5 us", -1, -1, -1},    // the blank makes three tokens
        {" < nonsense", -1, -1, -1},  // no time: not searched as 0 ns
        {" = 10.0005ns", -1, -1, -1}, // 10,000.5 ps: not cut to 10 ns
        {" = 0.01.5us", -1, -1, -1},  // not read up to its second point as 10 ns
        {" = 10.000ns", OpEqual, 10, -1},
        {" >= 10.0000ns and  <= 20ns", OpBetween, 10, 20},
        {" >= 10ns and  <= 20.5ns", -1, -1, -1},
        {" >= 1ns and  <= 1ms", OpBetween, 1, 1000000},
        {" = 3s or  = 4s", OpEither, 3000000000LL, 4000000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FinderSetValue r = parsed(TypeTime, c.text);
        EXPECT_EQ(r.nOperator, c.op);
        EXPECT_EQ(r.llTimeValue1, c.t1);
        EXPECT_EQ(r.llTimeValue2, c.t2);
        EXPECT_TRUE(r.strValue1.empty());
    }
}

TEST(ConditionText, LoopTextsAndUnparsedTypes) {
    FinderSetValue loop = parsed(TypeLoop, "Loop-Step: 2 Time: 3");
    EXPECT_EQ(loop.nLoopStep, 2);
    EXPECT_EQ(loop.nLoopCount, 3);
    loop = parsed(TypeLoop, "Loop-Step: 2 Time:");
    EXPECT_EQ(loop.nLoopStep, 2);
    EXPECT_EQ(loop.nLoopCount, 0);
    loop = parsed(TypeLoop, " ");
    EXPECT_EQ(loop.nLoopStep, 0);
    EXPECT_EQ(loop.nLoopCount, 0);
    loop = parsed(TypeLoop, "a 12x b 99999999999");
    EXPECT_EQ(loop.nLoopStep, 12);
    EXPECT_EQ(loop.nLoopCount, 2147483647);

    // Edges carry no value text: nothing is parsed even when there is one.
    const FinderSetValue rise = parsed(TypeRise, " = 3");
    EXPECT_EQ(rise.nOperator, -1);
    EXPECT_TRUE(rise.strValue1.empty());
}

TEST(ConditionText, ComposedTextsParseBackToTheirOperator) {
    for (int op = 0; op < OperatorCount; ++op) {
        SCOPED_TRACE(op);
        const std::string text = composeComparisonText(op, "0x4", "9");
        const FinderSetValue r = parsed(TypeBusValue, text);
        EXPECT_EQ(r.nOperator, op);
        EXPECT_EQ(r.strValue1, "0100");
        EXPECT_EQ(r.strValue2, op >= OpBetween ? "1001" : "");
    }
    EXPECT_EQ(composeComparisonText(6, "4", "9"), " >= 4 and  <= 9");
    EXPECT_EQ(composeComparisonText(-1, "4", "9"), "");
    EXPECT_EQ(composeComparisonText(9, "4", "9"), "");
    EXPECT_EQ(composeLoopText("2", "5"), "Loop-Step: 2 Time: 5");
}

TEST(ConditionText, PatternRangeOfAFourBitBus) {
    const std::pair<const char*, bool> cases[] = {{"0xF", true},    {"15", true},       {"0x10", false},
                                                  {"0b1111", true}, {"0b10000", false}, {"0", true},
                                                  {"zz", false},    {"0x", false},      {"0x8000000000000000F", false}};
    for (const auto& [text, inRange] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsPatternInRange(text, 0, 15), inRange);
    }
}

TEST(ConditionText, ParsingIgnoresADecimalCommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    const FinderSetValue r = parsed(TypeTime, " >= 2.5us and  <= 1.5ms");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(r.llTimeValue1, 2500);
    EXPECT_EQ(r.llTimeValue2, 1500000);
}

// A condition file holding a time finer than a nanosecond names it as unreadable, and its time
// condition never matches: not "< 1.5ns" on a gap of 1 ns, nor "= 1.5ns" on it.
TEST(ConditionText, AFileTimeFinerThanANanosecondIsReportedAndNeverMatches) {
    DeviceListScope devices(FENNICK_LANG_SOURCE_DIR);
    Recording rec("Rec");
    ASSERT_TRUE(rec.ok());
    SignalLabel* a = rec.signal("A", 0);
    SignalLabel* b = rec.signal("B", 1);
    rec.write({{0, {{0, '0'}, {1, '0'}}}, {10, {{0, '1'}}}, {11, {{1, '1'}}}}); // B rises 1 ns after A
    const auto rise = [&](SignalLabel* signal) {
        ConditionFileItem e;
        e.item.nFindType = TypeRise;
        e.item.nDeviceIndex = rec.index();
        e.item.pSignal = signal;
        return e;
    };
    struct Case {
        const char* time;
        bool readable;
        std::int64_t to; // -1: not found
    };
    const Case cases[] = {
        {" < 1.5ns", false, -1},
        {" = 1.5ns", false, -1},
        {" < 2ns", true, 11},
        {" = 1000ps", true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        auto list = buildConditionList(timeBetweenViaFile(rise(a), c.time, rise(b), c.readable));
        std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = -1;
        PatternSearch search;
        const SearchResult result = search.findPattern(*list, 1, from, to);
        EXPECT_EQ(result, c.to < 0 ? SearchResult::NotFound : SearchResult::Found);
        if (c.to >= 0)
            EXPECT_EQ(to, c.to);
    }
}

// Whether a file's value text is read as it stands: a time every digit of which is a whole number
// of nanoseconds, and nothing else.
TEST(ConditionText, ATimeIsReadableOnlyAsAWholeNumberOfNanosecondsWithEveryDigitCounted) {
    const std::pair<const char*, bool> cases[] = {
        {" < 10.0005ns", false}, {" = 0.01.5us", false},
        {" = 10.000ns", true},   {" >= 10.0000ns and <= 20ns", true},
        {" < 10.5ns", false},    {" = 1.0.0ns", false},
        {" = 1500ps", false},    {" = 2000ps", true},
        {" < abc", false},       {" >= 1ns and <= 0.01.5us", false},
    };
    for (const auto& [text, readable] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(valueTextReadable(TypeTime, text), readable);
    }
}

// A file as a dump tool of scope d writes it: g is 0 at 0, 1 at 10, 0 at 40, 1 at 70, 0 at 80 (a
// high pulse of 30 ns, then one of 10 ns). The condition files "rise of g, time, fall of g" searched
// as F9 does from before the recording, again and again, and as F8 does from its end. A time the
// search cannot take as written is named as unreadable and finds nothing, never the 10 ns pulse.
TEST(ConditionText, ATimeIsSearchedAsWrittenOrNotAtAll) {
    DeviceListScope devices(FENNICK_LANG_SOURCE_DIR);
    Recording rec("pulses.vcd");
    ASSERT_TRUE(rec.ok());
    SignalLabel* g = rec.signal("d\\g", 0);
    rec.write({{0, {{0, '0'}}}, {10, {{0, '1'}}}, {40, {{0, '0'}}}, {70, {{0, '1'}}}, {80, {{0, '0'}}}}, 100);
    const auto edge = [&](int type) {
        ConditionFileItem e;
        e.item.nFindType = type;
        e.item.nDeviceIndex = rec.index();
        e.item.pSignal = g;
        return e;
    };
    struct Case {
        const char* time;
        bool readable;
        std::vector<std::int64_t> next, previous; // F9 from the start, F8 from the end
    };
    const Case cases[] = {
        {" < 10.0005ns", false, {}, {}}, {" = 10.0005ns", false, {}, {}}, {" = 0.01.5us", false, {}, {}},
        {" < 11ns", true, {80}, {80}},   {" = 10ns", true, {80}, {80}},   {" = 10.000ns", true, {80}, {80}},
        {" = 30ns", true, {40}, {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        auto list = buildConditionList(timeBetweenViaFile(edge(TypeRise), c.time, edge(TypeFall), c.readable));
        std::vector<std::int64_t> next, previous;
        for (std::int64_t centre = std::numeric_limits<std::int64_t>::min(); next.size() < 5;) {
            std::int64_t from = centre, to = 0;
            PatternSearch search;
            if (search.findPattern(*list, 1, from, to) != SearchResult::Found || to <= centre)
                break;
            next.push_back(centre = to);
        }
        for (std::int64_t centre = 100; previous.size() < 5;) {
            std::int64_t from = 0, to = 0;
            PatternSearch search;
            if (search.findPatternBefore(*list, centre, from, to) != SearchResult::Found)
                break;
            previous.push_back(centre = to);
        }
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(previous, c.previous);
    }
}
