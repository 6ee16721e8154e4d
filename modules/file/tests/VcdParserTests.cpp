/*
 * Checks VcdParser by reading text into a RecordingSink, whose text() writes each time record as
 * "time:source=level,...;", and then checking the parser's report. The parse helper wraps text in
 * a VcdMemorySource and returns the sink with a copy of the report. Later tests feed the same
 * texts through VcdSource classes that hand out small pieces or fail after one read, and compare
 * full readings across buffer and read sizes. Two generators, VcdGenerator and denseDump, supply
 * larger texts for those comparisons.
 */
#include "file/VcdParser.h"
#include "file/VcdTokenizer.h"

#include "RecordingSink.h"
#include "VcdGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace corvanta;

namespace {

struct Parsed {
    RecordingSink sink;
    VcdReport report;
};

// The sink is taken by value and moved in, so a caller can preset its room limits; the report is
// copied after parse returns.
Parsed parse(const std::string& text, RecordingSink sink = {}) {
    Parsed p{std::move(sink), {}};
    VcdParser parser(p.sink);
    VcdMemorySource source(text);
    parser.parse(source);
    p.report = parser.report();
    return p;
}

const std::string kOneBitHeader = "$timescale 1ns $end\n"
                                  "$scope module top $end\n"
                                  "$var wire 1 ! a $end\n"
                                  "$var wire 1 \" b $end\n"
                                  "$upscope $end\n"
                                  "$enddefinitions $end\n";

} // namespace

TEST(VcdParser, ScopesBuildFullNamesAndUpscopeLeavesTheInnermost) {
    const auto p = parse("$scope module top $end\n"
                         "$scope module cpu $end\n"
                         "$var wire 1 ! clk $end\n"
                         "$var reg 8 # data [7:0] $end\n"
                         "$upscope $end\n"
                         "$scope task io $end\n"
                         "$var wire 1 $ rx $end\n"
                         "$upscope $end $upscope $end\n"
                         "$var wire 1 % free $end\n"
                         "$enddefinitions $end\n");
    // data[7:0] yields one bus and eight members named 7 down to 0, on sources 1 to 8 with places
    // 0 to 7; free, declared after both upscopes, has no scope prefix.
    std::vector<RecordingSink::Signal> expected = {{"top\\cpu\\clk", 0}};
    for (int i = 0; i < 8; ++i)
        expected.push_back({"top\\cpu\\data[" + std::to_string(7 - i) + "]", 1 + i, 0, i});
    expected.push_back({"top\\io\\rx", 9});
    expected.push_back({"free", 10});
    EXPECT_EQ(p.sink.signals, expected);
    EXPECT_EQ(p.sink.buses, std::vector<std::string>{"top\\cpu\\data[7:0]"});
    // Four declarations, but eleven signals once the vector is split into bits.
    EXPECT_EQ(p.report.variables, 4);
    EXPECT_EQ(p.report.signals, 11);
    EXPECT_TRUE(p.report.definitionsEnded);
    EXPECT_TRUE(p.report.openSection.empty());
}

TEST(VcdParser, ScopeOfAnUnknownTypeOrWithoutNameStillPairsWithItsUpscope) {
    const auto p = parse("$scope module top $end\n"
                         "$scope interface bus $end\n" // a type other writers use
                         "$upscope $end\n"
                         "$scope $end\n" // no name at all
                         "$upscope $end\n"
                         "$var wire 1 ! a $end\n");
    ASSERT_EQ(p.sink.signals.size(), 1u);
    EXPECT_EQ(p.sink.signals[0].name, "top\\a");
}

TEST(VcdParser, TimescalesScaleTimesByTheirTrueFactor) {
    struct Case {
        const char* timescale; // body of "$timescale", or null for none
        std::int64_t ticks;
        std::int64_t ns;
        const char* unit;
        std::int64_t number;
    };
    // Times are truncated to nanoseconds: 250 ticks of 10 ps are 2500 ps, so 2 ns; 30000 of 100 fs
    // are 3 ns; 2999999 fs give 2; with no timescale 4500 ps give 4.
    const Case cases[] = {
        {"1 ns", 7, 7, "ns", 1},    {"10 ns", 7, 70, "ns", 10},       {"100 ns", 7, 700, "ns", 100},
        {"1 us", 7, 7000, "us", 1}, {"10 ms", 3, 30000000, "ms", 10}, {"1 s", 2, 2000000000, "s", 1},
        {"1ns", 7, 7, "ns", 1}, // number and unit as one token
        {"10ps", 250, 2, "ps", 10}, {"100fs", 30000, 3, "fs", 100},   {"1 fs", 2999999, 2, "fs", 1},
        {"1 ps", 3000, 3, "ps", 1},                              // exact: 3000 ps are 3 ns, not 2.999...
        {"1\nns", 9, 9, "ns", 1},   {nullptr, 4500, 4, "ps", 1}, // no "$timescale": picoseconds
    };
    for (const Case& c : cases) {
        std::string text;
        if (c.timescale)
            text += "$timescale " + std::string(c.timescale) + " $end\n";
        text += "$var wire 1 ! a $end $enddefinitions $end\n#" + std::to_string(c.ticks) + "\n1!\n";
        const auto p = parse(text);
        const std::string label = c.timescale ? c.timescale : "(none)";
        ASSERT_EQ(p.sink.records.size(), 1u) << label;
        EXPECT_EQ(p.sink.records[0].time, c.ns) << label;
        EXPECT_EQ(p.report.timescaleUnit, c.unit) << label;
        EXPECT_EQ(p.report.timescaleNumber, c.number) << label;
        EXPECT_EQ(p.report.timescaleSeen, c.timescale != nullptr) << label;
        EXPECT_FALSE(p.report.timescaleInvalid) << label;
    }
}

TEST(VcdParser, TimescaleNotUnderstoodKeepsTheOneBefore) {
    for (const char* bad : {"1 xs", "ns", "1.5 ns", "1", "-1 ns", "0 ns", "abc"}) {
        // Each text declares 10 us first, so a rejected second timescale leaves #2 at 2 × 10000 =
        // 20000 ns.
        const auto p =
            parse("$timescale 10 us $end\n$timescale " + std::string(bad) + " $end\n$var wire 1 ! a $end\n#2\n1!\n");
        EXPECT_TRUE(p.report.timescaleInvalid) << bad;
        ASSERT_EQ(p.sink.records.size(), 1u) << bad;
        EXPECT_EQ(p.sink.records[0].time, 20000) << bad;
    }
}

TEST(VcdParser, LevelCharactersMapToTheFourLevels) {
    const auto p = parse("$var wire 1 ! a $end\n#0\n0!\n1!\nx!\nX!\nz!\nZ!\nu!\n-!\nh!\nL!\nW!\n");
    // All changes at one time go into one record; u, -, h, L and W all read as x.
    EXPECT_EQ(p.sink.text(), "0:0=0,0=1,0=x,0=x,0=z,0=z,0=x,0=x,0=x,0=x,0=x;");
}

TEST(VcdParser, JoinedAndSplitScalarChangesStoreTheSameRecords) {
    const auto joined = parse(kOneBitHeader + "#0\n1!\n0\"\n#5\nx!\n");
    // Level and code may be split by a space, a newline or a tab and still give the same records.
    const auto split = parse(kOneBitHeader + "#0\n1 !\n0\n\"\n#5\nx\t!\n");
    EXPECT_EQ(joined.sink.text(), "0:0=1,1=0;5:0=x;");
    EXPECT_EQ(split.sink.text(), joined.sink.text());
}

TEST(VcdParser, VectorsAreRightAlignedAndExtendedOneChangePerChangedBit) {
    struct Case {
        const char* value;
        const char* levels; // expected bits of the 4-bit variable, leftmost first
    };
    const Case cases[] =
        {
            {"b1010", "1010"},   {"b101", "0101"},  {"b1", "0001"},  {"b0", "0000"},
            {"bx", "xxxx"},      {"bz1", "zzz1"},   {"bX0", "xxx0"}, {"bZ", "zzzz"},
            {"b110011", "0011"}, {"B1100", "1100"}, {"bu1", "xxx1"}, // other level characters are unknown and extend as
                                                                     // unknown
        };
    for (const Case& c : cases) {
        // Each record value's source is the bit's place, with source 0 the leftmost bit.
        const auto p = parse("$var wire 4 # v $end\n#0\n" + std::string(c.value) + " #\n");
        std::string bits(4, '?');
        for (const auto& [src, level] : p.sink.records.at(0).values)
            bits.at(static_cast<std::size_t>(src)) = level;
        EXPECT_EQ(bits, c.levels) << c.value;
    }
}

TEST(VcdParser, VectorChangeWritesOnlyTheBitsThatChanged) {
    // "b11" at 20 extends to 0011, the held value, so it adds no vector bits, while "1!" is stored
    // though a already was 1. At 30, "b1" means 0001, so only source 2 changes.
    const auto p = parse("$timescale 1ns $end $var wire 4 # v $end\n$var wire 1 ! a $end\n"
                         "#0\nb0000 #\n1!\n#10\nb0011 #\n#20\nb11 #\n1!\n#30\nb1 #\n");
    EXPECT_EQ(p.sink.text(), "0:0=0,1=0,2=0,3=0,4=1;10:2=1,3=1;20:4=1;30:2=0;");
}

TEST(VcdParser, ScalarChangeOfAWideVariableSetsItsRightmostBit) {
    // A scalar level on a 3-bit variable reads like a vector value: '1' extends to 001, 'x' to
    // xxx.
    const auto p = parse("$timescale 1ns $end $var wire 3 # v $end\n#0\n1#\n#1\nx#\n");
    EXPECT_EQ(p.sink.text(), "0:0=0,1=0,2=1;1:0=x,1=x,2=x;");
}

TEST(VcdParser, RealValuesAreSkippedAndCountedAndRealVariablesGetNoSignal) {
    // r0.25 on the wire code ! is counted as a real value too, so three are counted; real and
    // realtime make the two real variables.
    const auto p =
        parse("$timescale 1 ns $end $var real 64 % temp $end\n$var wire 1 ! a $end\n$var realtime 64 & rt $end\n"
              "#0\nr1.5 %\n1!\nR2 &\nr0.25 !\n#1\n0!\n");
    ASSERT_EQ(p.sink.signals.size(), 1u);
    EXPECT_EQ(p.sink.signals[0], (RecordingSink::Signal{"a", 0}));
    EXPECT_EQ(p.sink.text(), "0:0=1;1:0=0;");
    EXPECT_EQ(p.report.realValues, 3);
    EXPECT_EQ(p.report.realVariables, 2);
}

TEST(VcdParser, UnknownVariableTypeDoesNotShiftLaterSignals) {
    // "logic" and "bit" are not in the classic type list; every variable must still own its code.
    const auto p = parse("$var logic 2 ! x $end\n$var bit 1 \" y $end\n$var wire 1 # z $end\n"
                         "#0\nb10 !\n1\"\n0#\n");
    ASSERT_EQ(p.sink.signals.size(), 4u);
    EXPECT_EQ(p.sink.signals[2], (RecordingSink::Signal{"y", 2}));
    EXPECT_EQ(p.sink.signals[3], (RecordingSink::Signal{"z", 3}));
    EXPECT_EQ(p.sink.text(), "0:0=1,1=0,2=1,3=0;");
}

TEST(VcdParser, UndeclaredIdentifierCodesAreDroppedAndCounted) {
    const auto p = parse(kOneBitHeader + "#0\n1!\n1?\nb11 ?\n0 ??\n0\"\n");
    EXPECT_EQ(p.sink.text(), "0:0=1,1=0;");
    EXPECT_EQ(p.report.undeclaredValues, 3);
}

TEST(VcdParser, SecondDeclarationOfACodeSharesTheFirstOnesChanges) {
    const auto p = parse("$var wire 1 ! a $end\n$var wire 1 ! a_alias $end\n$var wire 1 \" b $end\n#0\n1!\n1\"\n");
    // The alias's label carries the first one's signal; the next variable's signal follows on.
    const std::vector<RecordingSink::Signal> expected = {{"a", 0}, {"a_alias", 0}, {"b", 1}};
    EXPECT_EQ(p.sink.signals, expected);
    EXPECT_EQ(p.sink.text(), "0:0=1,1=1;");
    EXPECT_EQ(p.report.aliases, 1);
}

TEST(VcdParser, DumpSectionsAndComments) {
    // The "#2023" inside the comment is not a time stamp. Times 20 and 40 still get records, but
    // empty ones.
    const auto p = parse("$comment generated by run #2023 $end\n" + kOneBitHeader +
                         "$dumpvars\n1!\n0\"\n$end\n"          // before any time stamp: time 0
                         "#10\n0!\n$comment #5 1! $end\n1\"\n" // a comment among the changes
                         "#20\n$dumpoff\nx!\nx\"\n$end\n"      // values while dumping is off: not read
                         "#30\n$dumpon\n1!\n1\"\n$end\n"       // dumping resumes with the values
                         "#40\n$dumpall\n1!\n1\"\n$end\n"      // a repeat of the values: not read
                         "#50\n0!\n");
    EXPECT_EQ(p.sink.text(), "0:0=1,1=0;10:0=0,1=1;20:;30:0=1,1=1;40:;50:0=0;");
    EXPECT_EQ(p.report.stop, VcdReport::Stop::EndOfFile);
}

TEST(VcdParser, CodesInsideUnreadDumpSectionsAreNotTakenForTimeStamps) {
    // Codes #7 and #8 look like time stamps; inside the unread $dumpall and $dumpoff they are
    // skipped up to $end, and at time 3 a, after v's two bits, is source 2.
    const auto p = parse("$timescale 1ns $end $var wire 2 #7 v $end $var wire 1 #8 a $end\n"
                         "#1\n$dumpall\nb10 #7\n0 #8\n1#8\n$end\n#2\n$dumpoff\nbxx\n#7\nx\n#8\n$end\n#3\n1#8\n");
    EXPECT_EQ(p.sink.text(), "1:;2:;3:2=1;");
    EXPECT_EQ(p.report.malformedValues, 0);
    EXPECT_EQ(p.report.undeclaredValues, 0);
}

TEST(VcdParser, DumpvarsAfterTheFirstTimeStampJoinsIt) {
    // The second #0 repeats the current time, so it adds no record.
    const auto p = parse(kOneBitHeader + "#0\n$dumpvars\n1!\n0\"\n$end\n#0\n#3\n0!\n");
    EXPECT_EQ(p.sink.text(), "0:0=1,1=0;3:0=0;");
}

TEST(VcdParser, TimeStampClosesADumpSectionLeftOpen) {
    // A time stamp ends the open $dumpvars at 5 and the open $dumpoff at 7, so 1! at 7 is read
    // again.
    const auto p = parse(kOneBitHeader + "#0\n$dumpvars\n1!\n#5\n0!\n#6 $dumpoff x! #7 1!\n");
    EXPECT_EQ(p.sink.text(), "0:0=1;5:0=0;6:;7:0=1;");
}

TEST(VcdParser, StrayEndInTheDataIgnoresChangesUntilTheNextTimeStamp) {
    // After the stray $end, 0! is ignored; reading resumes at #5.
    const auto p = parse(kOneBitHeader + "#0\n1!\n$end\n0!\n#5\n0\"\n");
    EXPECT_EQ(p.sink.text(), "0:0=1;5:1=0;");
}

TEST(VcdParser, TimeGoingBackwardsStopsWithItsLineAndKeepsWhatCameBefore) {
    const auto p = parse(kOneBitHeader + "#10\n1!\n#20\n0!\n#15\n1!\n#30\n0!\n");
    EXPECT_EQ(p.report.stop, VcdReport::Stop::TimeBackwards);
    EXPECT_EQ(p.report.stopLine, 11);
    EXPECT_TRUE(p.report.failed());
    EXPECT_EQ(p.sink.text(), "10:0=1;20:0=0;");
}

TEST(VcdParser, TimeTooLargeForNanosecondsIsAnError) {
    const auto huge = parse(kOneBitHeader + "#1\n1!\n#99999999999999999999\n0!\n");
    EXPECT_EQ(huge.report.stop, VcdReport::Stop::TimeOutOfRange);
    EXPECT_EQ(huge.report.stopLine, 9);
    EXPECT_EQ(huge.sink.text(), "1:0=1;");

    // At 100 s per tick, #1 is 10^11 ns, while #100000000000 would be 10^22 ns, beyond 64 bits.
    const auto scaled = parse("$timescale 100 s $end $var wire 1 ! a $end\n#1\n1!\n#100000000000\n");
    EXPECT_EQ(scaled.report.stop, VcdReport::Stop::TimeOutOfRange);
    EXPECT_EQ(scaled.sink.text(), "100000000000:0=1;");
}

TEST(VcdParser, EqualTimesJoinOneRecord) {
    // Also times that become equal in nanoseconds.
    const auto p = parse("$timescale 1ps $end $var wire 1 ! a $end\n#0 1! #0 0! #1000 1! #1400 0! #2000 1!\n");
    EXPECT_EQ(p.sink.text(), "0:0=1,0=0;1:0=1,0=0;2:0=1;");
}

TEST(VcdParser, FileEndingInsideASectionIsReported) {
    // The file ends inside the last $var; that declaration is dropped, so two signals remain.
    const auto p = parse(kOneBitHeader + "#0\n1!\n$var wire 1 # late");
    EXPECT_EQ(p.report.openSection, "$var");
    EXPECT_EQ(p.report.signals, 2); // the cut declaration is not taken
    EXPECT_EQ(p.sink.text(), "0:0=1;");

    // A vector value cut before its code is a malformed value, not an open section.
    const auto value = parse(kOneBitHeader + "#0\nb101");
    EXPECT_EQ(value.report.malformedValues, 1);
    EXPECT_TRUE(value.report.openSection.empty());
}

TEST(VcdParser, LastTokenWithoutLineBreakIsRead) {
    const auto p = parse(kOneBitHeader + "#0\n1!\n#7");
    EXPECT_EQ(p.sink.text(), "0:0=1;7:;");
}

TEST(VcdParser, MalformedDeclarationsAreSkippedWithoutShiftingOthers) {
    // The first four are skipped: no width and code, width 0, a width not a number, and a width
    // too large.
    const auto p = parse("$var wire $end\n"          // no width, no code
                         "$var wire 0 ! zero $end\n" // width 0
                         "$var wire x \" bad $end\n" // width not a number
                         "$var wire 99999999 # huge $end\n"
                         "$var wire 1 $ ok $end\n"
                         "#0\n1!\n1\"\nb1 #\n1$\n");
    ASSERT_EQ(p.sink.signals.size(), 1u);
    EXPECT_EQ(p.sink.signals[0], (RecordingSink::Signal{"ok", 0}));
    EXPECT_EQ(p.report.skippedVariables, 4);
    // Changes of codes from skipped declarations count as malformed, not undeclared; ok, the only
    // signal, is source 0.
    EXPECT_EQ(p.report.malformedValues, 3); // changes of the skipped variables
    EXPECT_EQ(p.sink.text(), "0:0=1;");
}

TEST(VcdParser, MissingCodeAfterAValueIsMalformed) {
    // b10 is followed by a time stamp and 1 by a keyword, so neither has a code; that gives two
    // malformed values.
    const auto p = parse(kOneBitHeader + "#0\nb10\n#5\n1\n$comment x $end\n1!\n");
    EXPECT_EQ(p.report.malformedValues, 2);
    EXPECT_EQ(p.sink.text(), "0:;5:0=1;");
}

TEST(VcdParser, CodesThatLookLikeTimeStampsOrKeywordsWorkWhereACodeIsExpected) {
    // Where a code must follow, #1 and #2 are codes, not time stamps.
    const auto p =
        parse("$timescale 1 ns $end $var wire 1 #1 a $end\n$var wire 2 #2 v $end\n#0\n1#1\nb10 #2\n#4\n0 #1\n");
    EXPECT_EQ(p.sink.text(), "0:0=1,1=1,2=0;4:0=0;");
}

TEST(VcdParser, FullSinkStopsTheReading) {
    RecordingSink timeLimited;
    timeLimited.timeRoom = 2;
    // With room for two time records, the third, at time 2, is refused and reading stops.
    const auto t = parse(kOneBitHeader + "#0 1! #1 0! #2 1! #3 0!\n", timeLimited);
    EXPECT_EQ(t.report.stop, VcdReport::Stop::StoreFull);
    EXPECT_EQ(t.sink.text(), "0:0=1;1:0=0;");
    EXPECT_EQ(t.sink.refusedTime, 2);

    RecordingSink valueLimited;
    valueLimited.valueRoom = 3;
    // With room for three values, 0" at time 1 is refused, so the record keeps only 0=0 and the
    // report is marked cut.
    const auto v = parse(kOneBitHeader + "#0 1! 1\" #1 0! 0\" #2 1!\n", valueLimited);
    EXPECT_EQ(v.report.stop, VcdReport::Stop::StoreFull);
    EXPECT_TRUE(v.report.cut());
    EXPECT_EQ(v.sink.text(), "0:0=1,1=1;1:0=0;");
}

TEST(VcdParser, EmptyAndGarbageInputsGiveNothing) {
    for (const std::string& text : {std::string(), std::string("   \n"),
                                    std::string("\x7f"
                                                "ELF\x02\x01\x01\0\0\0\0\x03\0>\0",
                                                16),
                                    std::string("$end $end #x ##1 $ $$ b r 1 \xff\n")}) {
        const auto p = parse(text);
        EXPECT_TRUE(p.sink.signals.empty());
        EXPECT_TRUE(p.sink.records.empty());
        EXPECT_EQ(p.report.stop, VcdReport::Stop::EndOfFile);
    }
}

TEST(VcdParser, TokenCodesFollowTheKeywordTable) {
    // Keywords match exactly in case. Scope types, units and variable types have codes in the
    // ranges the checks show: module 100, s 105, fs 110, event 111, wor 127. A '#' followed only
    // by digits gives 200; anything else gives -1.
    EXPECT_EQ(VcdParser::tokenCode("$date"), 0);
    EXPECT_EQ(VcdParser::tokenCode("$end"), 1);
    EXPECT_EQ(VcdParser::tokenCode("$dumpvars"), 12);
    EXPECT_EQ(VcdParser::tokenCode("$End"), -1);
    EXPECT_EQ(VcdParser::tokenCode("$ends"), -1);
    EXPECT_EQ(VcdParser::tokenCode("module"), 100);
    EXPECT_EQ(VcdParser::tokenCode("fork"), 104);
    EXPECT_EQ(VcdParser::tokenCode("s"), 105);
    EXPECT_EQ(VcdParser::tokenCode("fs"), 110);
    EXPECT_EQ(VcdParser::tokenCode("event"), 111);
    EXPECT_EQ(VcdParser::tokenCode("wor"), 127);
    EXPECT_EQ(VcdParser::tokenCode("#0"), 200);
    EXPECT_EQ(VcdParser::tokenCode("#123"), 200);
    EXPECT_EQ(VcdParser::tokenCode("#"), -1);
    EXPECT_EQ(VcdParser::tokenCode("#1a"), -1);
}

namespace {

// Hands out at most `chunk` bytes per read.
class PieceSource : public VcdSource {
public:
    // Holds a reference to the text, which must outlive the source.
    PieceSource(const std::string& text, std::size_t chunk) : m_text(text), m_chunk(chunk) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        // Returns 0 once the text is used up.
        const std::size_t count = std::min({n, m_chunk, m_text.size() - m_pos});
        m_text.copy(dst, count, m_pos);
        m_pos += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    const std::string& m_text;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
};

// Everything a reading hands out and reports, as text.
std::string readAll(const std::string& text, std::size_t bufferSize, std::size_t chunk, std::int64_t valueRoom) {
    RecordingSink sink;
    sink.valueRoom = valueRoom;
    VcdParser parser(sink);
    PieceSource source(text, chunk);
    parser.parse(source, bufferSize);
    const VcdReport& r = parser.report();
    std::string out;
    for (const auto& s : sink.signals)
        out += s.name + "=" + std::to_string(s.source) + ";";
    out += "\n" + sink.text() + "\nstop " + std::to_string(static_cast<int>(r.stop)) + " line " +
           std::to_string(r.stopLine) + " times " + std::to_string(r.timeRecords) + " values " +
           std::to_string(r.valueRecords) + " undeclared " + std::to_string(r.undeclaredValues) + " real " +
           std::to_string(r.realValues) + " malformed " + std::to_string(r.malformedValues) + " open '" +
           r.openSection + "' line " + std::to_string(r.openSectionLine);
    return out;
}

// Dense changes as dump writers write them: one-byte and two-byte codes, scalar changes joined
// and split, vectors of many widths, blank lines, carriage returns, and an error at the end.
std::string denseDump(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::string out = "$timescale 10 ps $end\n$scope module top $end\n";
    std::vector<std::pair<std::string, int>> vars; // code, width
    for (int i = 0; i < 120; ++i) {
        // The first 94 codes are single characters from '!' on; later ones add a second letter.
        std::string code(1, char('!' + i % 94));
        if (i >= 94)
            code += char('a' + i % 7);
        // Every ninth variable is 1 to 70 bits wide; the rest are one bit.
        const int width = i % 9 == 0 ? 1 + pick(70) : 1;
        vars.push_back({code, width});
        out += "$var wire " + std::to_string(width) + " " + code + " s" + std::to_string(i) + " $end\n";
    }
    out += "$upscope $end\n$enddefinitions $end\n$dumpvars\n";
    for (const auto& [code, width] : vars)
        out += (width == 1 ? "x" : "bx ") + code + "\n";
    out += "$end\n";
    std::uint64_t t = 0;
    for (int step = 0; step < 400; ++step) {
        // One step in three repeats the time, so equal time stamps occur.
        t += pick(3) == 0 ? 0 : 1 + pick(1000);
        out += "#" + std::to_string(t) + (pick(10) == 0 ? "\r\n" : "\n");
        for (int c = 0, n = static_cast<int>(pick(20)); c < n; ++c) {
            const auto& [code, width] = vars[pick(static_cast<unsigned>(vars.size()))];
            // Most one-bit changes are scalar levels, a quarter of them x or z, sometimes split
            // from the code by a space; the rest, including some one-bit variables, are vectors 1
            // to width+2 bits long, so some need cutting on the left.
            if (width == 1 && pick(8) != 0) {
                out += "01xz"[pick(4) == 0 ? 2 + pick(2) : pick(2)];
                out += (pick(12) == 0 ? " " : "") + code;
            } else {
                out += "b";
                for (int k = 0, len = 1 + static_cast<int>(pick(width + 2)); k < len; ++k)
                    out += "01xz"[pick(8) == 0 ? 2 + pick(2) : pick(2)];
                out += (pick(6) == 0 ? "\n" : " ") + code;
            }
            out += pick(15) == 0 ? "\r\n" : pick(15) == 0 ? "\n\n" : "\n";
        }
    }
    // t/2 lies below t whenever t is above 0, so the reading ends with a backwards-time stop.
    out += "#" + std::to_string(t / 2) + "\n0!\n"; // backwards: stops with its line
    return out;
}

} // namespace

TEST(VcdParser, ResultsDoNotDependOnTheBufferOrTheReadSizes) {
    std::vector<std::string> texts;
    VcdGenerator generator(4242);
    for (int i = 0; i < 40; ++i)
        texts.push_back(generator.make());
    for (unsigned seed = 1; seed <= 4; ++seed)
        texts.push_back(denseDump(seed));
    for (const std::string& text : texts) {
        // The longest run with no white space: the longest token.
        std::size_t longest = 0;
        std::size_t run = 0;
        for (char c : text) {
            run = (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        // 2^40 never fills the store; 700 values fill it partway, so the store-full stop is
        // compared too.
        for (std::int64_t valueRoom : {std::int64_t(1) << 40, std::int64_t(700)}) {
            const std::string expected =
                readAll(text, VcdTokenizer::DefaultBufferSize, std::size_t(1) << 30, valueRoom);
            for (std::size_t buffer : {16, 17, 23, 32, 61, 64, 100, 4096}) {
                if (buffer <= longest) // a token longer than the buffer is cut: another reading
                    continue;
                for (std::size_t chunk : {std::size_t(1), std::size_t(5), std::size_t(1) << 30})
                    ASSERT_EQ(readAll(text, buffer, chunk, valueRoom), expected)
                        << "buffer " << buffer << " read " << chunk << " room " << valueRoom << "\n"
                        << text;
            }
        }
    }
}

TEST(VcdParser, ChangesAtTheEndOfTheFileWithoutLineBreakAreRead) {
    // Each tail is read without a final line break and must match the same text with one; buffer
    // 16 with 1 to 3 byte reads moves the file's end across refills.
    for (const char* tail : {"1!", "b1 !", "b1\n!", "1\"", "#7", "#7\n1!"}) {
        const std::string text = kOneBitHeader + "#5\n0!\n" + tail;
        const std::string expected = readAll(text, 4096, 1000, std::int64_t(1) << 40);
        EXPECT_EQ(readAll(text + "\n", 4096, 1000, std::int64_t(1) << 40), expected) << tail;
        for (std::size_t chunk : {1, 2, 3})
            EXPECT_EQ(readAll(text, 16, chunk, std::int64_t(1) << 40), expected) << tail;
    }
    // A change at the file's end without a line break joins the open record at 5.
    const auto p = parse(kOneBitHeader + "#5\n0!\n1!");
    EXPECT_EQ(p.sink.text(), "5:0=0,0=1;");
}

namespace {

// Gives its text, then fails.
class FailingAfter : public VcdSource {
public:
    explicit FailingAfter(std::string text) : m_text(std::move(text)) {}
    // The first call hands out up to n bytes; each later call returns -1.
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        if (m_done)
            return -1;
        m_done = true;
        const std::size_t count = std::min(n, m_text.size());
        m_text.copy(dst, count);
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    std::string m_text;
    bool m_done = false;
};

} // namespace

TEST(VcdParser, LineOfTheLastTokenIsReportedAfterARunOfChanges) {
    // kOneBitHeader has six lines.
    const auto open = parse(kOneBitHeader + "$dumpvars\n0!\n1\"\n\n\n");
    EXPECT_EQ(open.report.openSection, "$dumpvars");
    EXPECT_EQ(open.report.openSectionLine, 9);
    EXPECT_EQ(open.sink.text(), "0:0=0,1=1;");

    RecordingSink sink;
    VcdParser parser(sink);
    FailingAfter source(kOneBitHeader + "#3\n1!\n0\"\n1!\n\n");
    parser.parse(source);
    EXPECT_EQ(parser.report().stop, VcdReport::Stop::ReadError);
    EXPECT_EQ(parser.report().stopLine, 10);
    EXPECT_EQ(sink.text(), "3:0=1,1=0,0=1;");
}

TEST(VcdParser, TimeStampsOfEveryLengthAreReadExactly) {
    const std::string digits = "9223372036854775807";
    for (std::size_t n = 1; n <= digits.size(); ++n) {
        // For each length: a prefix of the largest 64-bit value, zeros then 7, and a power of ten.
        for (const std::string& number :
             {digits.substr(0, n), std::string(n, '0') + "7", "1" + std::string(n - 1, '0')}) {
            SCOPED_TRACE(number);
            const auto p = parse("$timescale 1 ns $end $var wire 1 ! a $end\n#" + number + "\n1!\n");
            ASSERT_EQ(p.sink.records.size(), 1u);
            EXPECT_EQ(p.sink.records[0].time, std::stoll(number));
            // Femtoseconds: the exact quotient.
            const auto f = parse("$timescale 1 fs $end $var wire 1 ! a $end #" + number + " 1!");
            ASSERT_EQ(f.sink.records.size(), 1u);
            // At 1 fs per tick, nanoseconds are the number divided by 10^6, truncated.
            EXPECT_EQ(f.sink.records[0].time, std::stoll(number) / 1000000);
        }
    }
    // One past the largest: out of range, with its line.
    const auto big = parse("$var wire 1 ! a $end\n#0 1!\n#9223372036854775808\n0!\n");
    EXPECT_EQ(big.report.stop, VcdReport::Stop::TimeOutOfRange);
    EXPECT_EQ(big.report.stopLine, 3);
    // Digits with something joined to them are no time stamp (but a change of an undeclared code).
    const auto joined = parse("$timescale 1 ns $end $var wire 1 ! a $end\n#5 1!\n#12345678x\n#123456789012a 0!\n");
    // 0! on the line after still lands at time 5.
    EXPECT_EQ(joined.sink.text(), "5:0=1,0=0;");
    EXPECT_EQ(joined.report.undeclaredValues, 2);
}
