#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

const ConditionMarks kMarks{" [no device]", " [no signal]"};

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
    const auto item = [](int depth, int device, int type, const char* text, SignalLabel* signal, const char* value) {
        ConditionFileItem e;
        e.depth = depth;
        e.item.nDeviceIndex = device;
        e.item.nFindType = type;
        e.item.strItemText = text;
        e.item.pSignal = signal;
        e.item.strValue = value;
        return e;
    };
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
    };
    const Expected expected[] = {
        {0, clk, "clk"},                  // names differ only in case: still found
        {-1, nullptr, "X"},               // the saved name matches no device: kept silently
        {-1, nullptr, "CLK [no device]"}, // a position outside the saved list
        {1, nullptr, "NOPE [no signal]"}, // the device has no such signal
        {1, nullptr, "NOPE2 [no signal]"},
        {-1, nullptr, "Time"}, // a time condition has no device or signal to miss
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.items[i].item.nDeviceIndex, expected[i].device);
        EXPECT_EQ(read.items[i].item.pSignal, expected[i].signal);
        EXPECT_EQ(read.items[i].item.strItemText, expected[i].text);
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
    std::vector<std::pair<int, std::string>> named, expected;
    for (const auto& u : read.report.unreadableValues)
        named.emplace_back(u.item, u.text);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].readable)
            expected.emplace_back(static_cast<int>(i) + 1, cases[i].value);
    EXPECT_EQ(named, expected);
}
