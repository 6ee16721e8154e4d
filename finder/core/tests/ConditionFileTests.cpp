#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

const ConditionMarks kMarks{" [no device]", " [no signal]"};

ConditionFileItem fileItem(int depth, int device, int type, const char* text, SignalLabel* signal, const char* value) {
    ConditionFileItem e;
    e.depth = depth;
    e.item.nDeviceIndex = device;
    e.item.nFindType = type;
    e.item.strItemText = text;
    e.item.pSignal = signal;
    e.item.strValue = value;
    return e;
}

ConditionFileRead readBytes(const std::string& bytes) {
    auto reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
    return readConditionFile(reader, kMarks);
}

// Two recordings as the golden files name them: "Counter A" with CLK and the two-bit bus DATA,
// "Counter B" with EN. `bFirst` creates them in the other order, so list positions differ from
// the positions saved in the files.
class ConditionFileTest : public ::testing::Test {
protected:
    void make(bool bFirst) {
        if (bFirst)
            makeB();
        makeA();
        if (!bFirst)
            makeB();
        ASSERT_TRUE(a && b && a->ok() && b->ok());
    }
    void makeA() {
        a = std::make_unique<Recording>("Counter A");
        clk = a->signal("CLK", 0);
        data = a->bus("DATA", {{"D1", 1}, {"D0", 2}});
    }
    void makeB() {
        b = std::make_unique<Recording>("Counter B");
        en = b->signal("EN", 0);
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> a, b;
    SignalLabel* clk = nullptr;
    SignalLabel* data = nullptr;
    SignalLabel* en = nullptr;
};

} // namespace

TEST_F(ConditionFileTest, GoodFileReadsIntoItemsAndARecordListByDeviceName) {
    make(/*bFirst=*/true); // "Counter A" is now device 1, "Counter B" device 0
    const ConditionFileRead read = readBytes(corvanta::findertest::goldenBytes("good.yfd"));
    EXPECT_FALSE(read.report.anything());
    EXPECT_EQ(read.deviceNames, (std::vector<std::string>{"Counter A", "Counter B"}));

    struct Expected {
        int depth;
        int device;
        int type;
        const char* text;
        SignalLabel* signal;
        const char* value;
    };
    const Expected expected[] = {
        {0, 1, TypeRise, "CLK", clk, " "},
        {0, -1, TypeGroup, "Group", nullptr, " "},
        {1, 0, TypeHigh, "EN", en, " "},
        {1, 1, TypeBusValue, "DATA", data, " = 0x3"},
        {0, -1, TypeTime, "Time", nullptr, " > 100ns"},
        {0, 1, TypeFall, "CLK", clk, " "},
    };
    ASSERT_EQ(read.items.size(), std::size(expected));
    for (std::size_t i = 0; i < read.items.size(); ++i) {
        SCOPED_TRACE(i);
        const ConditionFileItem& item = read.items[i];
        EXPECT_EQ(item.depth, expected[i].depth);
        EXPECT_EQ(item.item.nDeviceIndex, expected[i].device);
        EXPECT_EQ(item.item.nFindType, expected[i].type);
        EXPECT_EQ(item.item.strItemText, expected[i].text);
        EXPECT_EQ(item.item.pSignal, expected[i].signal);
        EXPECT_EQ(item.item.strValue, expected[i].value);
    }

    // The search's list: condition, group (role 1), two members of list index 1, time, condition.
    const auto list = buildConditionList(read.items);
    ASSERT_EQ(list->size(), 6);
    const int roles[] = {RolePlain, RoleGroup, RoleMember, RoleMember, RolePlain, RolePlain};
    const int groups[] = {-1, -1, 1, 1, -1, -1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*list)[i].nGroupRole, roles[i]);
        EXPECT_EQ((*list)[i].nGroupIndex, groups[i]);
        EXPECT_EQ((*list)[i].nDeviceIndex, expected[i].device);
    }
    EXPECT_EQ((*list)[3].nOperator, OpEqual);
    EXPECT_EQ((*list)[3].strValue1, "0011");
    EXPECT_EQ((*list)[4].nOperator, OpGreater);
    EXPECT_EQ((*list)[4].llTimeValue1, 100);
}

TEST_F(ConditionFileTest, SavedSetMatchesTheGoldenFileByteForByte) {
    make(/*bFirst=*/false);
    const auto item = fileItem;
    const std::vector<ConditionFileItem> items = {
        item(0, 0, TypeRise, "CLK", clk, " "),
        item(0, -1, TypeGroup, "Group", nullptr, " "),
        item(1, 1, TypeHigh, "EN", en, " "),
        item(1, 0, TypeBusValue, "DATA", data, " = 0x3"),
        item(0, -1, TypeTime, "Time", nullptr, " > 100ns"),
        item(0, 0, TypeFall, "CLK", clk, " "),
    };
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(writeConditionFile(writer, items));
    const auto bytes = writer.bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), corvanta::findertest::goldenBytes("good.yfd"));

    // What was read is written back unchanged.
    const ConditionFileRead read = readBytes(corvanta::findertest::goldenBytes("good.yfd"));
    auto again = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(writeConditionFile(again, read.items));
    const auto back = again.bytes();
    EXPECT_EQ(std::string(back.begin(), back.end()), corvanta::findertest::goldenBytes("good.yfd"));

    // An empty set: the header, the device list and the closing brace; it reads as no items.
    auto empty = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(writeConditionFile(empty, {}));
    const auto e = empty.bytes();
    const std::string emptyBytes(e.begin(), e.end());
    EXPECT_EQ(emptyBytes, std::string("#FINDERV1\n{\n#DEVICELIST\n\x02\0\0\0{\n#DEVICENAME\nCounter A\0"
                                      "#DEVICENAME\nCounter B\0}\n}\n",
                                      78));
    const ConditionFileRead none = readBytes(emptyBytes);
    EXPECT_TRUE(none.items.empty());
    EXPECT_FALSE(none.report.anything());
}

TEST_F(ConditionFileTest, MissingDevicesAndSignalsAreMarkedAndCounted) {
    make(/*bFirst=*/false);
    const ConditionFileRead read = readBytes(corvanta::findertest::goldenBytes("missing-device.yfd"));
    EXPECT_FALSE(read.report.truncated);
    EXPECT_EQ(read.report.unknownDevicePositions, 1);
    EXPECT_EQ(read.report.missingSignals, 2);
    ASSERT_EQ(read.items.size(), 6u);

    struct Expected {
        int device;
        SignalLabel* signal;
        const char* text;
        const char* mark;
        const char* savedDevice; // kept while the device is absent
        const char* savedSignal; // kept while the signal is absent
    };
    const Expected expected[] = {
        {0, clk, "clk", "", "", ""},                      // names differ only in case: still found
        {-1, nullptr, "X", "", "Gone Device", "X"},       // the saved name matches no device: kept silently
        {-1, nullptr, "CLK", " [no device]", "", "CLK"},  // a position outside the saved list
        {1, nullptr, "NOPE", " [no signal]", "", "NOPE"}, // the device has no such signal
        {1, nullptr, "NOPE2", " [no signal]", "", "NOPE2"},
        {-1, nullptr, "Time", "", "", ""}, // a time condition has no device or signal to miss
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const SetOK& item = read.items[i].item;
        EXPECT_EQ(item.nDeviceIndex, expected[i].device);
        EXPECT_EQ(item.pSignal, expected[i].signal);
        EXPECT_EQ(item.strItemText, expected[i].text);
        EXPECT_EQ(read.items[i].mark, expected[i].mark);
        EXPECT_EQ(item.strSavedDevice, expected[i].savedDevice);
        EXPECT_EQ(item.strSavedSignal, expected[i].savedSignal);
    }
}

namespace {

// Where a set's search from the start of the recordings ends, or -1.
std::int64_t searchEnd(const std::string& bytes) {
    const ConditionFileRead read = readBytes(bytes);
    auto list = buildConditionList(read.items);
    std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = -1;
    PatternSearch search;
    return search.findPattern(*list, 1, from, to) == SearchResult::Found ? to : -1;
}

std::string written(const std::vector<ConditionFileItem>& items) {
    auto writer = corvanta::io::ByteWriter::toMemory();
    EXPECT_TRUE(writeConditionFile(writer, items));
    const auto bytes = writer.bytes();
    return {bytes.begin(), bytes.end()};
}

} // namespace

// kept-names.yfd: rise of K on "t5.vcd", high EN2 on "Counter B", fall of CLK on "Counter A". Read
// while t5.vcd is not loaded and Counter B has no EN2, and saved: the conditions keep what they
// named, byte for byte, with no mark in their texts. Once the device and the signal are there, the
// saved set finds what the untouched file finds.
TEST_F(ConditionFileTest, ASetReadWithAnAbsentDeviceAndSignalIsWrittenBackUnchanged) {
    make(/*bFirst=*/false);
    const std::string untouched = corvanta::findertest::goldenBytes("kept-names.yfd");
    const ConditionFileRead read = readBytes(untouched);
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[0].item.nDeviceIndex, -1);
    EXPECT_EQ(read.items[1].mark, " [no signal]");
    EXPECT_EQ(read.report.missingSignals, 1);
    std::string saved = written(read.items);
    EXPECT_EQ(saved, untouched);
    EXPECT_EQ(saved.find("[no"), std::string::npos);
    // Read and saved again: still the same (no mark gathers in the texts).
    EXPECT_EQ(written(readBytes(saved).items), untouched);

    // Devices now in another order, t5.vcd between them: the names still decide.
    auto t5 = std::make_unique<Recording>("t5.vcd");
    ASSERT_TRUE(t5->ok());
    t5->signal("K", 0);
    b->signal("EN2", 1);
    // K rises at 10 and 50; EN2 is high 20-40 and 60-80; CLK falls at 30, 45 and 70. From the
    // start: K at 10, EN2 from 20, the fall of CLK at 30.
    t5->write({{0, {{0, '0'}}}, {10, {{0, '1'}}}, {15, {{0, '0'}}}, {50, {{0, '1'}}}, {55, {{0, '0'}}}}, 100);
    b->write({{0, {{0, '0'}, {1, '0'}}}, {20, {{1, '1'}}}, {40, {{1, '0'}}}, {60, {{1, '1'}}}, {80, {{1, '0'}}}}, 100);
    a->write({{0, {{0, '1'}, {1, '0'}, {2, '0'}}},
              {30, {{0, '0'}}},
              {35, {{0, '1'}}},
              {45, {{0, '0'}}},
              {65, {{0, '1'}}},
              {70, {{0, '0'}}}},
             100);
    const ConditionFileRead back = readBytes(saved);
    EXPECT_FALSE(back.report.anything());
    EXPECT_EQ(back.items[0].item.nDeviceIndex, t5->index());
    EXPECT_EQ(back.items[1].item.pSignal, ChannelNameToChannelStructPtr(b->index(), "EN2"));
    EXPECT_EQ(searchEnd(untouched), 30);
    EXPECT_EQ(searchEnd(saved), 30);
}

// Two captures of one design under one name, with different data: a condition chosen on the
// second is searched on the second. A file that names such a name a different number of times
// than devices bear it now cannot tell them apart, and says so.
TEST_F(ConditionFileTest, DevicesOfOneNameAreToldApartByTheirOrder) {
    Recording first("t6.vcd"), second("t6.vcd"), solo("solo.vcd");
    ASSERT_TRUE(first.ok() && second.ok() && solo.ok());
    first.signal("S", 0);
    SignalLabel* s2 = second.signal("S", 0);
    SignalLabel* s3 = solo.signal("S", 0);
    first.write({{0, {{0, '0'}}}, {103, {{0, '1'}}}, {110, {{0, '0'}}}, {171, {{0, '1'}}}, {180, {{0, '0'}}}});
    second.write({{0, {{0, '0'}}}, {108, {{0, '1'}}}, {115, {{0, '0'}}}, {176, {{0, '1'}}}, {185, {{0, '0'}}}});
    solo.write({{0, {{0, '0'}}}, {50, {{0, '1'}}}});

    ConditionFileItem rise;
    rise.item.nFindType = TypeRise;
    rise.item.nDeviceIndex = second.index();
    rise.item.pSignal = s2;
    rise.item.strItemText = "S";
    const std::string bytes = written({rise});
    const ConditionFileRead read = readBytes(bytes);
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].item.nDeviceIndex, second.index());
    EXPECT_EQ(read.items[0].item.pSignal, s2);
    EXPECT_FALSE(read.report.anything());
    std::vector<std::int64_t> found;
    auto list = buildConditionList(read.items);
    std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = 0;
    PatternSearch search;
    while (search.findPattern(*list, 1, from, to) == SearchResult::Found)
        found.push_back(to);
    EXPECT_EQ(found, (std::vector<std::int64_t>{108, 176}));

    // Files with their own device lists, one condition on a position of each.
    struct Case {
        std::vector<std::string> names;
        int position;
        int device; // what the condition's device is now
        std::vector<std::string> ambiguous;
    };
    const Case cases[] = {
        {{"t6.vcd"}, 0, first.index(), {"t6.vcd"}},                // once in the file, twice now
        {{"T6.VCD", "t6.vcd"}, 1, second.index(), {}},             // twice and twice: the second
        {{"t6.vcd", "solo.vcd", "solo.vcd"}, 2, -1, {"solo.vcd"}}, // twice in the file, once now
        {{"solo.vcd"}, 0, solo.index(), {}},                       // once and once
        {{"t6.vcd", "solo.vcd"}, 1, solo.index(), {}},             // a name no condition uses
        {{"t6.vcd", "t6.vcd", "t6.vcd"}, 2, -1, {"t6.vcd"}},       // a third of them: absent now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size() * 10 + static_cast<std::size_t>(c.position));
        ConditionFileItem item = rise;
        item.item.nDeviceIndex = c.position;
        item.item.pSignal = s3;
        auto writer = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(writeConditionFile(writer, c.names, {item}));
        const auto b = writer.bytes();
        const ConditionFileRead r = readBytes(std::string(b.begin(), b.end()));
        ASSERT_EQ(r.items.size(), 1u);
        EXPECT_EQ(r.items[0].item.nDeviceIndex, c.device);
        EXPECT_EQ(r.report.ambiguousDevices, c.ambiguous);
        EXPECT_EQ(r.report.anything(), !c.ambiguous.empty());
    }
}

TEST_F(ConditionFileTest, BrokenFilesAreReportedAndKeepOnlyCompleteItems) {
    make(/*bFirst=*/false);
    struct Case {
        const char* file;
        std::size_t items;
        bool notConditionFile;
        bool truncated;
        bool countMismatch;
        int badTypes;
        int badDepths;
    };
    const Case cases[] = {
        {"truncated.yfd", 1, false, true, false, 0, 0},      // ends inside its second item
        {"not-condition.yfd", 0, true, false, false, 0, 0},  // a VCD file
        {"count-past-end.yfd", 1, false, false, true, 0, 0}, // states 7 devices, names 1
        {"empty.yfd", 0, false, false, false, 0, 0},
        {"oddities.yfd", 5, false, false, false, 1, 2}, // comments, blank line, unknown tag, bad type, depths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ConditionFileRead read = readBytes(corvanta::findertest::goldenBytes(c.file));
        EXPECT_EQ(read.items.size(), c.items);
        EXPECT_EQ(read.report.notConditionFile, c.notConditionFile);
        EXPECT_EQ(read.report.truncated, c.truncated);
        EXPECT_EQ(read.report.deviceCountMismatch, c.countMismatch);
        EXPECT_EQ(read.report.badTypes, c.badTypes);
        EXPECT_EQ(read.report.badDepths, c.badDepths);
    }

    const ConditionFileRead count = readBytes(corvanta::findertest::goldenBytes("count-past-end.yfd"));
    EXPECT_EQ(count.report.deviceCount, 7);
    EXPECT_EQ(count.report.deviceNames, 1);

    const ConditionFileRead odd = readBytes(corvanta::findertest::goldenBytes("oddities.yfd"));
    std::vector<int> depths, types;
    for (const ConditionFileItem& i : odd.items) {
        depths.push_back(i.depth);
        types.push_back(i.item.nFindType);
    }
    // A first member has no group, and depth 2 lies beyond one group: both stand at the top level.
    EXPECT_EQ(depths, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(types, (std::vector<int>{TypeRise, TypeNone, TypeFall, TypeFall, TypeRise}));
    EXPECT_EQ(odd.items[3].item.strItemText, "Lost");
    const auto list = buildConditionList(odd.items);
    for (int i = 0; i < list->size(); ++i) {
        EXPECT_EQ((*list)[i].nGroupRole, RolePlain) << i;
        EXPECT_EQ((*list)[i].nGroupIndex, -1) << i;
    }
}

// Conditions at depths no group gives are moved to the top level, as the report says, and are
// searched as steps of their own: a rise of EN at depth 5, then a fall of CLK at depth 3.
TEST_F(ConditionFileTest, ConditionsMovedUpStandAtTheTopLevelAndAreSearched) {
    make(/*bFirst=*/false);
    // EN rises at 45; CLK falls at 30 and 60.
    b->write({{0, {{0, '0'}}}, {45, {{0, '1'}}}, {90, {{0, '0'}}}});
    a->write({{0, {{0, '1'}, {1, '0'}, {2, '0'}}}, {30, {{0, '0'}}}, {40, {{0, '1'}}}, {60, {{0, '0'}}}});
    ConditionFileItem rise, fall;
    rise.depth = 5;
    rise.item.nDeviceIndex = b->index();
    rise.item.pSignal = en;
    rise.item.nFindType = TypeRise;
    fall.depth = 3;
    fall.item.nDeviceIndex = a->index();
    fall.item.pSignal = clk;
    fall.item.nFindType = TypeFall;
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(writeConditionFile(writer, {rise, fall}));
    const auto bytes = writer.bytes();
    const ConditionFileRead read = readBytes(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(read.report.badDepths, 2);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].depth, 0);
    EXPECT_EQ(read.items[1].depth, 0);

    auto list = buildConditionList(read.items);
    EXPECT_EQ((*list)[1].nGroupRole, RolePlain);
    std::int64_t from = 0, to = 0;
    PatternSearch search;
    ASSERT_EQ(search.findPattern(*list, 1, from, to), SearchResult::Found);
    EXPECT_EQ(to, 60); // the fall after the rise, not the rise alone
}

// Value texts that cannot be read are named in the report with their condition's place; those
// that can be read are not.
TEST_F(ConditionFileTest, UnreadableValueTextsAreReportedOneByOne) {
    make(/*bFirst=*/false);
    struct Case {
        int type;
        const char* value;
        bool readable;
    };
    const Case cases[] = {
        {TypeBusValue, " = zz", false},
        {TypeBusValue, " = 0bzz01", true},
        {TypeBusValue, " = 0x1F", true},
        {TypeBusValue, " >= 1 and  <= 0x2", true},
        {TypeBusValue, " >= 1 and  <= 0xq", false},
        {TypeBusValue, " or 3", false}, // a joiner is no operator
        {TypeBusValue, " ", false},
        {TypeTime, " < banana", false},
        {TypeTime, " < 10ns", true},
        {TypeTime, " < 10 ns", false}, // three tokens
        {TypeTime, " < 1ns or  > 2ks", false},
        {TypeLoop, "Loop-Step: 0 Time: 99999999999", false},
        {TypeLoop, "Loop-Step: 1 Time: 99999999999", false}, // a count beyond 32 bits
        {TypeLoop, "Loop-Step: 0 Time: 2", false},
        {TypeLoop, "Loop-Step: 2 Time: 0", true},
        {TypeLoop, "Loop-Step: 2 Time: 2147483647", true},
        {TypeRise, "anything", true}, // an edge has no value text to read
    };
    std::vector<ConditionFileItem> items;
    for (const Case& c : cases) {
        ConditionFileItem e;
        e.item.nFindType = c.type;
        e.item.strValue = c.value;
        if (c.type != TypeTime && c.type != TypeLoop) {
            e.item.nDeviceIndex = a->index();
            e.item.pSignal = c.type == TypeBusValue ? data : clk;
        }
        items.push_back(e);
    }
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(writeConditionFile(writer, items));
    const auto bytes = writer.bytes();
    const ConditionFileRead read = readBytes(std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(read.report.anything());
    std::vector<std::tuple<int, int, std::string>> named, expected;
    for (const auto& u : read.report.unreadableValues)
        named.emplace_back(u.step, u.member, u.text);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].readable)
            expected.emplace_back(static_cast<int>(i) + 1, 0, cases[i].value);
    EXPECT_EQ(named, expected);
}

// An unreadable value is named by the row the grid shows: its step, and for a group member its
// group's step and its place in the group. Rise (step 1); group (step 2) of high EN and DATA =
// zz; time < banana (step 3); a member at a depth no group gives, moved up (step 4).
TEST_F(ConditionFileTest, AnUnreadableValueIsNamedByItsStepAndPlaceInTheGroup) {
    make(/*bFirst=*/false);
    const auto item = [](int depth, int type, int device, SignalLabel* signal, const char* value) {
        return fileItem(depth, device, type, " ", signal, value);
    };
    const std::string bytes =
        written({item(0, TypeRise, a->index(), clk, " "), item(0, TypeGroup, -1, nullptr, " "),
                 item(1, TypeHigh, b->index(), en, " "), item(1, TypeBusValue, a->index(), data, " = zz"),
                 item(0, TypeTime, -1, nullptr, " < banana"), item(0, TypeBusValue, a->index(), data, " = 0x1"),
                 item(3, TypeBusValue, a->index(), data, " = q")});
    const ConditionFileRead read = readBytes(bytes);
    std::vector<std::tuple<int, int, std::string>> named;
    for (const auto& u : read.report.unreadableValues)
        named.emplace_back(u.step, u.member, u.text);
    EXPECT_EQ(named,
              (std::vector<std::tuple<int, int, std::string>>{{2, 2, " = zz"}, {3, 0, " < banana"}, {5, 0, " = q"}}));
}
