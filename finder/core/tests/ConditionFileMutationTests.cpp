// Seeded mutations of the golden condition files: the reader never crashes, never reads outside
// its input (the sanitizer build watches that) and only ever yields items in range, which the
// search then runs over without trouble.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "io/ByteReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

std::string mutate(std::string bytes, std::mt19937& rng) {
    static const char interesting[] = {'\0', '\n', '{', '}', '/', '#', '\xff', '\x01', '\x7f'};
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        if (bytes.empty())
            bytes = "#";
        const std::size_t at = rng() % bytes.size();
        switch (rng() % 7) {
        case 0: // flip a bit
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            bytes[at] = interesting[rng() % sizeof interesting];
            break;
        case 2: // cut the file
            bytes.resize(at);
            break;
        case 3: // drop a stretch
            bytes.erase(at, 1 + rng() % 16);
            break;
        case 4: { // repeat a stretch
            const std::string piece = bytes.substr(at, 1 + rng() % 40);
            bytes.insert(rng() % (bytes.size() + 1), piece);
            break;
        }
        case 5: // an integer field turned into something large or negative
            if (at + 4 <= bytes.size()) {
                const std::uint32_t v = rng();
                for (int i = 0; i < 4; ++i)
                    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
            break;
        default: // random bytes put in
            for (unsigned i = 0, n = 1 + rng() % 8; i < n; ++i)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(rng() % (bytes.size() + 1)),
                             static_cast<char>(rng() & 0xFF));
            break;
        }
    }
    return bytes;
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

    const char* files[] = {"good.yfd", "missing-device.yfd", "oddities.yfd", "truncated.yfd", "count-past-end.yfd"};
    std::mt19937 rng(0x5EED);
    for (const char* file : files) {
        const std::string original = corvanta::findertest::goldenBytes(file);
        ASSERT_FALSE(original.empty()) << file;
        for (int round = 0; round < 400; ++round) {
            const std::string bytes = mutate(original, rng);
            // An exact-size heap copy, so that a read past the end is seen by the sanitizer.
            std::unique_ptr<char[]> exact(new char[bytes.size() ? bytes.size() : 1]);
            std::copy(bytes.begin(), bytes.end(), exact.get());
            auto reader = corvanta::io::ByteReader::fromMemory(exact.get(), bytes.size());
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
