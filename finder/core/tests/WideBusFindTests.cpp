// Finds on a bus wider than 65,536 members (a VCD file of 70,000 one-bit variables made one bus),
// by the view's find and by a condition file, as on a narrow bus.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "core/ViewFind.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

constexpr int kMembers = 70000;
constexpr int kFirstSource = 1000;

// The bus W of 70,000 members, M0 (the most significant, source 1000) first. W is 0 from 0, every
// bit '1' at 10, the least significant bit (place 69,999) '0' at 20, every bit '0' but the least
// significant at 30 (W = 1), and at 40 the bits of 30 written again unchanged; the recording ends
// at 50. So W changes at 10, 20 and 30.
class WideBusFind : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_unique<Recording>("Wide");
        ASSERT_TRUE(rec->ok());
        std::vector<std::pair<std::string, int>> members;
        members.reserve(kMembers);
        for (int i = 0; i < kMembers; ++i)
            members.emplace_back("M" + std::to_string(i), kFirstSource + i);
        w = rec->bus("W", members);
        const auto every = [](char level, char last) {
            std::vector<std::pair<int, char>> values;
            for (int i = 0; i < kMembers; ++i)
                values.emplace_back(kFirstSource + i, i + 1 == kMembers ? last : level);
            return values;
        };
        rec->write({{0, every('0', '0')},
                    {10, every('1', '1')},
                    {20, {{kFirstSource + kMembers - 1, '0'}}},
                    {30, every('0', '1')},
                    {40, every('0', '1')}},
                   50);
        ASSERT_EQ(GetBusBitsSize(rec->handle(), w), kMembers);
    }
    std::int64_t viewFind(bool forward, ViewFind::Query q, std::int64_t centre) const {
        std::int64_t found = 0;
        return ViewFind(*rec->handle(), *w).find(forward, q, centre, found) ? found : -1;
    }
    // The condition on W as the program searches it: written to a condition file and read back;
    // the match start of F9 from `from`, or -1.
    std::int64_t conditionFileFind(int type, const std::string& value, std::int64_t from) const {
        ConditionFileItem e;
        e.item.nDeviceIndex = rec->index();
        e.item.pSignal = w;
        e.item.nFindType = type;
        e.item.strValue = value;
        auto writer = corvanta::io::ByteWriter::toMemory();
        EXPECT_TRUE(writeConditionFile(writer, {e}));
        const auto bytes = writer.bytes();
        auto reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
        const ConditionFileRead read = readConditionFile(reader, {});
        EXPECT_FALSE(read.report.anything());
        auto list = buildConditionList(read.items);
        std::int64_t to = 0;
        PatternSearch search;
        return search.findPattern(*list, 1, from, to) == SearchResult::Found ? to : -1;
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> rec;
    SignalLabel* w = nullptr;
};

} // namespace

TEST_F(WideBusFind, AnyChangeAndBusValuesAreFoundByTheViewsFind) {
    const auto query = [](int kind, int compare = 0, std::string bits = {}, int repeat = 1) {
        return ViewFind::Query{kind, compare, 0, std::move(bits), repeat};
    };
    struct Case {
        const char* what;
        bool forward;
        ViewFind::Query q;
        std::int64_t centre;
        std::int64_t found;
    };
    const Case cases[] = {
        {"the next change: only the last member's bit", true, query(ViewFind::AnyChange), 16, 20},
        {"the next change after it", true, query(ViewFind::AnyChange), 20, 30},
        {"bits written again are no change", true, query(ViewFind::AnyChange), 30, -1},
        {"the second change", true, query(ViewFind::AnyChange, 0, {}, 2), 5, 20},
        {"the previous change", false, query(ViewFind::AnyChange), 45, 30},
        {"W == 1 (fitted to 70,000 bits)", true, query(ViewFind::BusValue, 2, "1"), 0, 30},
        {"W < 1: the first value", false, query(ViewFind::BusValue, 1, "1"), 45, 0},
        {"W > 1", true, query(ViewFind::BusValue, 0, "1"), 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(viewFind(c.forward, c.q, c.centre), c.found);
    }
}

TEST_F(WideBusFind, EitherEdgeAndBusValuesAreFoundByAConditionFile) {
    EXPECT_EQ(conditionFileFind(TypeEitherEdge, " ", 16), 20);
    EXPECT_EQ(conditionFileFind(TypeEitherEdge, " ", 20), 30);
    EXPECT_EQ(conditionFileFind(TypeEitherEdge, " ", 30), -1); // the bits written again at 40
    EXPECT_EQ(conditionFileFind(TypeBusValue, " = 1", std::numeric_limits<std::int64_t>::min()), 30);
    EXPECT_EQ(conditionFileFind(TypeBusValue, " > 1", 0), 10);
}
