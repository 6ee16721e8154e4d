// Vectors become buses with one member per bit, named with the bit's index as declared; a code
// declared again in another scope is an alias whose labels show the first declaration's changes.
// Each fixture's labels, bus membership, source ids and records are written out here by hand.
#include "FileDeviceFixture.h"
#include "RecordingSink.h"
#include "StoreDump.h"

#include "file/VcdBitNames.h"
#include "file/VcdParser.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

// Reads the fixture from the buses data folder and imports it into a fresh device. It then joins
// the device dump and the import report, so one string holds labels, store and report for a single
// comparison.
std::string importedDump(const std::string& fixture) {
    FileDevice device;
    device.importText(readFile(dataPath("buses/" + fixture + ".vcd")));
    return dumpDevice(device.block) + dumpReport(device.app.lastImportReport());
}

// The members of ct[1:64] (sources 16 to 79), one line each.
std::string counterMembers() {
    std::string out;
    // down[7:0] and up[0:7] take sources 0 to 15, so member k has source 16 + k. The range starts
    // at 1, so its name index is 1 + k; for k = 0 the line is "    16 dut\ct[1] bit 0".
    for (int k = 0; k < 64; ++k)
        out +=
            "    " + std::to_string(16 + k) + " dut\\ct[" + std::to_string(1 + k) + "] bit " + std::to_string(k) + "\n";
    return out;
}

} // namespace

// Each expectation is a dumpDevice text followed by a dumpReport text. "written" is one above
// "records" in every case, because the trailing time record without changes is written but not
// counted. In alias_three_scopes, values 12 is 6 + 1 + 4 + 1, the changes of the four records. The
// three aliases repeat sources 0 to 4 instead of taking new ones, so signals is 6.
TEST(VcdBuses, FixturesGiveTheirLabelsBusesAndRecords) {
    const struct {
        const char* fixture;
        std::string expected;
    } cases[] = {
        // One clock declared in three scopes, a vector in two with opposite ranges: each
        // declaration has its labels, every alias on the first one's sources; the store holds
        // each change once.
        {"alias_three_scopes", "labels 14\n"
                               "  0 top\\clk\n"
                               "  bus top\\addr[3:0]\n"
                               "    1 top\\addr[3] bit 0\n"
                               "    2 top\\addr[2] bit 1\n"
                               "    3 top\\addr[1] bit 2\n"
                               "    4 top\\addr[0] bit 3\n"
                               "  0 top\\cpu\\clk\n"
                               "  bus top\\cpu\\a[0:3]\n"
                               "    1 top\\cpu\\a[0] bit 0\n"
                               "    2 top\\cpu\\a[1] bit 1\n"
                               "    3 top\\cpu\\a[2] bit 2\n"
                               "    4 top\\cpu\\a[3] bit 3\n"
                               "  0 top\\io\\clock\n"
                               "  5 top\\io\\rx\n"
                               "records 4 written 5 values 12\n"
                               "#0 0=0 1=0 2=1 3=0 4=1 5=1\n"
                               "#5 0=1\n"
                               "#10 0=0 1=1 4=0 5=0\n"
                               "#15 0=1\n"
                               "end 20\n"
                               "stop end-of-file\n"
                               "timescale 1 ns\n"
                               "variables 3 signals 6 real 0 skipped 0\n"
                               "aliases 3\n"
                               "dropped undeclared 0 real 0 malformed 0\n"},
        // [7:0] counts down from the left, [0:7] and [1:64] count up; the leftmost bit of a value
        // is always the first member.
        {"vector_ranges", "labels 83\n"
                          "  bus dut\\down[7:0]\n"
                          "    0 dut\\down[7] bit 0\n"
                          "    1 dut\\down[6] bit 1\n"
                          "    2 dut\\down[5] bit 2\n"
                          "    3 dut\\down[4] bit 3\n"
                          "    4 dut\\down[3] bit 4\n"
                          "    5 dut\\down[2] bit 5\n"
                          "    6 dut\\down[1] bit 6\n"
                          "    7 dut\\down[0] bit 7\n"
                          "  bus dut\\up[0:7]\n"
                          "    8 dut\\up[0] bit 0\n"
                          "    9 dut\\up[1] bit 1\n"
                          "    10 dut\\up[2] bit 2\n"
                          "    11 dut\\up[3] bit 3\n"
                          "    12 dut\\up[4] bit 4\n"
                          "    13 dut\\up[5] bit 5\n"
                          "    14 dut\\up[6] bit 6\n"
                          "    15 dut\\up[7] bit 7\n"
                          "  bus dut\\ct[1:64]\n" +
                              counterMembers() +
                              "records 2 written 3 values 87\n"
                              "#0 0=1 1=0 2=0 3=0 4=0 5=0 6=0 7=1 8=1 9=0 10=0 11=0 12=0 13=0 14=0 15=1"
                              " 16=0 17=0 18=0 19=0 20=0 21=0 22=0 23=0 24=0 25=0 26=0 27=0 28=0 29=0 30=0 31=0"
                              " 32=0 33=0 34=0 35=0 36=0 37=0 38=0 39=0 40=0 41=0 42=0 43=0 44=0 45=0 46=0 47=0"
                              " 48=0 49=0 50=0 51=0 52=0 53=0 54=0 55=0 56=0 57=0 58=0 59=0 60=0 61=0 62=0 63=0"
                              " 64=0 65=0 66=0 67=0 68=0 69=0 70=0 71=0 72=0 73=0 74=0 75=0 76=0 77=0 78=0 79=0\n"
                              "#10 0=0 6=1 8=0 14=1 16=1 78=1 79=1\n"
                              "end 20\n"
                              "stop end-of-file\n"
                              "timescale 1 ns\n"
                              "variables 3 signals 80 real 0 skipped 0\n"
                              "dropped undeclared 0 real 0 malformed 0\n"},
        // A one-bit variable stays one signal under its declared name, range or index included.
        {"one_bit_vector", "labels 3\n"
                           "  0 flag[0:0]\n"
                           "  1 sel[3]\n"
                           "  2 q\n"
                           "records 2 written 3 values 6\n"
                           "#0 0=1 1=0 2=0\n"
                           "#7 0=0 1=1 2=1\n"
                           "end 9\n"
                           "stop end-of-file\n"
                           "timescale 1 ns\n"
                           "variables 3 signals 3 real 0 skipped 0\n"
                           "dropped undeclared 0 real 0 malformed 0\n"},
        // Values shorter than the vector are extended on the left (0 after a 0 or 1, else their
        // first level); longer ones keep their rightmost bits.
        {"value_widths", "labels 12\n"
                         "  bus nib[3:0]\n"
                         "    0 nib[3] bit 0\n"
                         "    1 nib[2] bit 1\n"
                         "    2 nib[1] bit 2\n"
                         "    3 nib[0] bit 3\n"
                         "  bus wide[5:0]\n"
                         "    4 wide[5] bit 0\n"
                         "    5 wide[4] bit 1\n"
                         "    6 wide[3] bit 2\n"
                         "    7 wide[2] bit 3\n"
                         "    8 wide[1] bit 4\n"
                         "    9 wide[0] bit 5\n"
                         "records 3 written 4 values 27\n"
                         "#0 0=0 1=0 2=0 3=1 4=z 5=z 6=z 7=z 8=z 9=z\n"
                         "#1 1=1 2=1 3=0 4=x 5=x 6=x 7=x 8=0 9=1\n"
                         "#2 0=x 1=x 2=x 3=x 4=0 5=1 6=0 7=1\n"
                         "end 3\n"
                         "stop end-of-file\n"
                         "timescale 1 ns\n"
                         "variables 2 signals 10 real 0 skipped 0\n"
                         "dropped undeclared 0 real 0 malformed 0\n"},
    };
    // SCOPED_TRACE puts the fixture name on any failure inside, so a mismatch points at its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(importedDump(c.fixture), c.expected);
    }
}

// One plain signal and one 3-bit vector give five labels: a at index 0, the bus at 1, and its
// members at 2 to 4. The bus has no source and no first bit, is its own parent, and is not a
// member. Members take FirstBit from their place.
TEST(VcdBuses, BusLabelIsALogicBusShowingHexadecimalValues) {
    FileDevice device;
    // Set before the import, so the checks below show that both bus and member labels take the
    // device's index.
    device.block.DeviceIndex = 2;
    device.importText("$var wire 1 ! a $end $var reg 3 \" v [2:0] $end #0 1! b101 \"\n");
    const auto& labels = device.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), 5u);
    const SignalLabel& bus = *labels[1];
    EXPECT_EQ(bus.IsBus, 1);
    EXPECT_EQ(bus.IsBusMember, 0);
    EXPECT_EQ(bus.pBus, &bus);
    EXPECT_EQ(bus.Source, -1);
    EXPECT_EQ(bus.FirstBit, -1);
    EXPECT_EQ(bus.DeviceIndex, 2);
    EXPECT_EQ(bus.Type, 1);
    EXPECT_EQ(bus.Class, 0);
    EXPECT_EQ(bus.TextMode, 1);
    EXPECT_EQ(bus.Fill, 1);
    EXPECT_EQ(bus.ImageIndex, 4);
    EXPECT_EQ(bus.BusFillBrush, (SignalLabelBrush{SignalLabelBrush::Solid, RGB(128, 128, 255)}));
    // labels[i] is the member at place i - 2, so FirstBit runs 0, 1, 2.
    for (std::size_t i = 2; i < 5; ++i) {
        const SignalLabel& member = *labels[i];
        EXPECT_EQ(member.IsBusMember, 1);
        EXPECT_EQ(member.FirstBit, int(i) - 2);
        EXPECT_EQ(member.DeviceIndex, 2);
        EXPECT_EQ(member.ImageIndex, 1);
        EXPECT_EQ(member.Type, 1);
    }
}

// Each case first declares v [3:0] on code !, adds its own declarations, then sends b1010 to ! at
// time 0. Only the signals after v's four members are compared. An alias of the same width takes
// v's sources 0 to 3 by place, whatever its range, and gets bus index 1. A declaration that cannot
// be matched is skipped, and the next variable takes source 4.
TEST(VcdBuses, DeclaringACodeAgain) {
    const std::string first = "$var wire 4 ! v [3:0] $end\n";
    const struct {
        const char* what;
        std::string declarations;
        std::vector<RecordingSink::Signal> signals; // after v's four members
        std::int64_t aliases;
        std::int64_t skipped;
    } cases[] = {
        {"same width, reversed range",
         "$var wire 4 ! w [0:3] $end",
         {{"w[0]", 0, 1, 0}, {"w[1]", 1, 1, 1}, {"w[2]", 2, 1, 2}, {"w[3]", 3, 1, 3}},
         1,
         0},
        {"same width, no range",
         "$var wire 4 ! w $end",
         {{"w[3]", 0, 1, 0}, {"w[2]", 1, 1, 1}, {"w[1]", 2, 1, 2}, {"w[0]", 3, 1, 3}},
         1,
         0},
        {"another width cannot be matched", "$var wire 2 ! w $end $var wire 1 \" n $end", {{"n", 4}}, 0, 1},
        {"a real under the code", "$var real 64 ! r $end $var wire 1 \" n $end", {{"n", 4}}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        VcdParser parser(sink);
        // The value lands once, on sources 0 to 3. Its leftmost bit 1 goes to place 0, so the
        // record reads 0=1,1=0,2=1,3=0 in every case, and n receives nothing.
        const std::string text = first + c.declarations + "\n#0\nb1010 !\n";
        VcdMemorySource source(text);
        parser.parse(source);
        ASSERT_GE(sink.signals.size(), 4u);
        // Starts at 4 to skip v's members, which the ASSERT_GE above guarantees exist.
        EXPECT_EQ(std::vector<RecordingSink::Signal>(sink.signals.begin() + 4, sink.signals.end()), c.signals);
        EXPECT_EQ(parser.report().aliases, c.aliases);
        EXPECT_EQ(parser.report().skippedVariables, c.skipped);
        // The changes of the code are stored once, on the first declaration's signals.
        EXPECT_EQ(sink.text(), "0:0=1,1=0,2=1,3=0;");
    }
}

// A width of 0 makes the first declaration of ! unusable, so it is skipped. The code then belongs
// to good, which takes source 0 as a new signal rather than an alias, and receives the change at
// 0.
TEST(VcdBuses, CodeWhoseFirstDeclarationCouldNotBeUsedGoesToTheNextOne) {
    RecordingSink sink;
    VcdParser parser(sink);
    VcdMemorySource source("$var wire 0 ! bad $end $var wire 1 ! good $end #0 1!\n");
    parser.parse(source);
    EXPECT_EQ(sink.signals, (std::vector<RecordingSink::Signal>{{"good", 0}}));
    EXPECT_EQ(sink.text(), "0:0=1;");
    EXPECT_EQ(parser.report().skippedVariables, 1);
    EXPECT_EQ(parser.report().aliases, 0);
}

TEST(VcdBuses, LabelsStopAtTheDevicesLimitAliasesIncluded) {
    // A vector of 40,000 bits has 40,001 labels: it and two aliases fit the device's 131,072, a
    // third alias does not. It is the first variable left out, and so is every one after it: the
    // one-bit variable, which would fit, too.
    const std::string vector = " 40000 ! v [39999:0] $end ";
    RecordingSink sink;
    VcdParser parser(sink);
    // Four 40,000-bit declarations share code !, then the one-bit n uses another code. Three of
    // them make 3 × 40,001 = 120,003 labels, which fit; a fourth would make 160,004, over the
    // limit. So y is left out, and n after it.
    const std::string text = "$scope module top $end $var wire" + vector +
                             "$var wire 40000 ! w $end $var wire 40000 ! x $end"
                             " $var wire 40000 ! y $end $var wire 1 \" n $end $upscope $end $enddefinitions $end\n"
                             "#0 1\"\n";
    VcdMemorySource source(text);
    parser.parse(source);
    // Pins the limit that the counts in this test are worked out from.
    static_assert(VcdParser::MaxLabels == 131072);
    EXPECT_EQ(sink.buses, (std::vector<std::string>{"top\\v[39999:0]", "top\\w", "top\\x"}));
    // Three buses of 40,000 members each; n has no entry because it was left out.
    ASSERT_EQ(sink.signals.size(), 3u * 40000);
    // Index 80,000 is x's first member: bus 2, and source 0 because x is an alias of v. With no
    // range, the name counts down from 39999.
    EXPECT_EQ(sink.signals[80000], (RecordingSink::Signal{"top\\x[39999]", 0, 2, 0}));
    EXPECT_EQ(parser.report().skippedVariables, 0);
    EXPECT_EQ(parser.report().aliases, 2);
    EXPECT_EQ(parser.report().leftOutVariables, 2);
    EXPECT_EQ(parser.report().firstLeftOut, "top\\y");
    // The one value at #0 is for n, which was left out, so it is counted here and not as
    // malformed.
    EXPECT_EQ(parser.report().leftOutValues, 1);
    EXPECT_EQ(parser.report().malformedValues, 0);
}

// A declared range names the bits only when its span equals the width and both ends fit 32 bits.
// Otherwise the reference is kept whole and [width-1] down to [0] is appended, so mem[3] becomes
// mem[3][1]. A well-formed range of another width, as in d[7:0] at width 4, is replaced instead of
// appended to.
TEST(VcdBitNames, NamesFollowTheDeclaredRangeWhenItFitsTheWidth) {
    const struct {
        const char* reference;
        std::int32_t width;
        std::vector<std::string> names; // from place 0
    } cases[] = {
        {"d[3:0]", 4, {"d[3]", "d[2]", "d[1]", "d[0]"}},
        {"d[0:3]", 4, {"d[0]", "d[1]", "d[2]", "d[3]"}},
        {"d[-1:-3]", 3, {"d[-1]", "d[-2]", "d[-3]"}},
        {"d[-1:1]", 3, {"d[-1]", "d[0]", "d[1]"}},
        {"d[9:8]", 2, {"d[9]", "d[8]"}},
        {"sel", 3, {"sel[2]", "sel[1]", "sel[0]"}},
        {"mem[3]", 2, {"mem[3][1]", "mem[3][0]"}}, // an index, no range: part of the name
        {"m[2][3:0]", 4, {"m[2][3]", "m[2][2]", "m[2][1]", "m[2][0]"}},
        {"d[7:0]", 4, {"d[3]", "d[2]", "d[1]", "d[0]"}}, // a range of another width
        {"d[a:0]", 2, {"d[a:0][1]", "d[a:0][0]"}},       // not a range
        {"d[:]", 2, {"d[:][1]", "d[:][0]"}},
        {"d[99999999999:0]", 2, {"d[99999999999:0][1]", "d[99999999999:0][0]"}}, // beyond 32 bits
        {"d[2147483647:2147483646]", 2, {"d[2147483647]", "d[2147483646]"}},
        {"", 2, {"[1]", "[0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const VcdBitNames names(c.reference, c.width);
        std::vector<std::string> got;
        // Place 0 is the leftmost bit, so for a descending range the names start at the high
        // index.
        for (std::int32_t place = 0; place < c.width; ++place)
            got.push_back(names.name(place));
        EXPECT_EQ(got, c.names);
    }
}
