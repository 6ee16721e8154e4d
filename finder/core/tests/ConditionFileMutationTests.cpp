// Seeded mutations of the golden condition files: the reader never crashes, never reads outside
// its input (the sanitizer build watches that) and only ever yields items in range, which the
// search then runs over without trouble.
#include "FinderTestDevices.h"
#include "Mutator.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

// The words of condition files that a mutation puts in.
std::vector<std::string> conditionTokens() {
    return {"{\n", "}\n", "//", "#", std::string("\0", 1), "\n", "\xff", "\x01", "\x7f"};
}

} // namespace

TEST(ConditionFileMutation, MutatedFilesReadIntoItemsInRangeAndSearchSafely) {
    DeviceListScope devices(FENNICK_LANG_SOURCE_DIR);
    Recording a("Counter A");
    Recording b("Counter B");
    ASSERT_TRUE(a.ok() && b.ok());
    a.signal("CLK", 0);
    a.bus("DATA", {{"D1", 1}, {"D0", 2}});
    b.signal("EN", 0);
    a.write({{0, {{0, '0'}, {1, '0'}, {2, '1'}}}, {10, {{0, '1'}, {1, '1'}}}, {20, {{0, '0'}}}, {30, {{2, '0'}}}});
    b.write({{0, {{0, '1'}}}, {15, {{0, '0'}}}, {25, {{0, '1'}}}});

    const auto files = corvanta::testing::corpusFiles(FENNICK_GOLDEN_DIR, ".yfd");
    ASSERT_GE(files.size(), 7u);
    const std::uint32_t seed = corvanta::testing::mutationSeed(0x5EED);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, conditionTokens());
    const int rounds = corvanta::testing::mutationCount(1500);
    for (const auto& [file, original] : files) {
        for (int round = 0; round < rounds; ++round) {
            const std::string bytes = mutator.mutate(original);
            // An exact-size heap copy, so that a read past the end is seen by the sanitizer.
            const auto exact = corvanta::testing::exactBytes(bytes);
            auto reader = corvanta::io::ByteReader::fromMemory(exact.data(), exact.size());
            const ConditionFileRead read = readConditionFile(reader, {" [d]", " [s]"});
            ASSERT_EQ(static_cast<int>(read.items.size()), read.report.itemsRead);
            for (std::size_t i = 0; i < read.items.size(); ++i) {
                const ConditionFileItem& item = read.items[i];
                ASSERT_TRUE(item.depth == 0 || (item.depth == 1 && i > 0)) << file << " round " << round;
                ASSERT_GE(item.item.nFindType, -1);
                ASSERT_LT(item.item.nFindType, ConditionTypeCount);
                ASSERT_GE(item.item.nDeviceIndex, -1);
                ASSERT_LT(item.item.nDeviceIndex, GetTotalDeviceSize());
            }
            // What was read saves into a file that reads back to the same items.
            auto writer = corvanta::io::ByteWriter::toMemory();
            ASSERT_TRUE(writeConditionFile(writer, read.items));
            auto again = corvanta::io::ByteReader::fromBuffer(writer.takeData());
            const ConditionFileRead back = readConditionFile(again, {" [d]", " [s]"});
            // A device or signal the recordings do not have stays so; the file itself is whole.
            ASSERT_FALSE(back.report.notConditionFile || back.report.truncated || back.report.deviceCountMismatch ||
                         back.report.badTypes || back.report.badDepths)
                << corvanta::testing::escaped(bytes);
            ASSERT_EQ(back.items.size(), read.items.size()) << corvanta::testing::escaped(bytes);
            for (std::size_t i = 0; i < read.items.size(); ++i) {
                ASSERT_EQ(back.items[i].depth, read.items[i].depth) << corvanta::testing::escaped(bytes);
                ASSERT_EQ(back.items[i].item.nFindType, read.items[i].item.nFindType);
                ASSERT_EQ(back.items[i].item.nDeviceIndex, read.items[i].item.nDeviceIndex);
            }
            auto list = buildConditionList(read.items);
            for (int i = 0; i < list->size(); ++i) {
                const FinderSetValue& r = (*list)[i];
                if (r.nGroupRole == RoleMember) {
                    ASSERT_GE(r.nGroupIndex, 0);
                    ASSERT_LT(r.nGroupIndex, i);
                    ASSERT_EQ((*list)[r.nGroupIndex].nGroupRole, RoleGroup);
                }
            }
            std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = 0;
            PatternSearch search;
            search.findPattern(*list, 1, from, to);
            std::int64_t bFrom = 0, bTo = 0;
            search.findPatternBefore(*list, 100, bFrom, bTo);
        }
    }
}
