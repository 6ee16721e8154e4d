/*
 * Checks that the label block written for a device records each label's bus as a list position
 * under "#WBS", and that reading the block back restores every label's bus link. Label lists come
 * from letter plans through build, parentPositions scans the written bytes for the positions, and
 * readBack follows the order a document is opened in: the "#PROBE" line, the label count,
 * ReadProbeSection, then resolveParentPositions. A bus that is its own parent, or that stands
 * after its members, must survive the round trip as well.
 */
#include "LabelListPlan.h"

#include "kit/ProbeSection.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using corvanta::testing::build;
using corvanta::testing::LabelList;

// The "#WBS" values of a written label block, in list order.
std::vector<std::int32_t> parentPositions(std::span<const std::uint8_t> bytes) {
    // Each "#WBS" tag line is followed by the four raw bytes of its value, so at + 5 skips the tag
    // and its line end. memcpy copies the value without assuming any alignment.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::int32_t> out;
    // The next search starts at at + 1 so that the tag just read is not found again.
    for (std::size_t at = text.find("#WBS\n"); at != std::string_view::npos; at = text.find("#WBS\n", at + 1)) {
        std::int32_t v = 0;
        std::memcpy(&v, text.data() + at + 5, sizeof v);
        out.push_back(v);
    }
    return out;
}

// Reads the block back into a fresh list, as opening a document does.
void readBack(LabelList& into, std::span<const std::uint8_t> bytes) {
    corvanta::io::ByteReader reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
    std::string line;
    std::int32_t count = 0;
    // The block opens with the "#PROBE" line and a 32-bit label count, and both must be read
    // before ReadProbeSection is given the count.
    ASSERT_TRUE(reader.readLine(line) && line == "#PROBE" && reader.readI32(count));
    std::vector<std::int32_t> positions;
    corvanta::ProbeSectionReport report;
    // ReadProbeSection only collects the parent positions. pBus is set afterwards by
    // resolveParentPositions, once every label exists, so a bus that stands after its members can
    // still be linked.
    ASSERT_EQ(corvanta::ReadProbeSection(reader, &into.block, count, nullptr, positions, report), 1);
    corvanta::resolveParentPositions(&into.block, positions, report);
    // An undamaged block must have no value refused.
    EXPECT_EQ(report.rejectedValues, 0);
}

TEST(ProbeSectionBus, EachLabelNamesItsBusByListPositionWhereverTheBusStands) {
    // Worked case "6b1s6sb1": labels 0 and 4 name the bus at 6, label 2 names the bus at 1, each
    // bus names itself, and the signals at 3 and 5 name -1.
    const struct {
        const char* what;
        const char* plan;
        std::vector<std::int32_t> parents; // counted by hand from the plan
    } cases[] = {
        {"no bus", "sss", {-1, -1, -1}},
        {"a bus before its members, as a file's import makes it", "b000s", {0, 0, 0, 0, -1}},
        {"a bus after its members, as Create Bus leaves it", "4444b", {4, 4, 4, 4, 4}},
        {"two buses among plain signals, members on both sides", "6b1s6sb1", {6, 1, 1, -1, 6, -1, 6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelList list;
        build(list, c.plan);
        corvanta::io::ByteWriter writer = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(corvanta::WriteProbeSection(writer, list.labels(), false));
        EXPECT_EQ(parentPositions(writer.bytes()), c.parents);

        // Opened again, every label has the bus it had.
        LabelList again;
        readBack(again, writer.bytes());
        ASSERT_EQ(again.labels().size(), list.labels().size());
        for (std::size_t i = 0; i < list.labels().size(); ++i) {
            const std::int32_t p = c.parents[i];
            // A position of -1 must read back as a null pBus, and any other position as the label
            // standing at that place in the new list.
            EXPECT_EQ(again.labels()[i]->pBus, p < 0 ? nullptr : again.labels()[static_cast<std::size_t>(p)]) << i;
            EXPECT_EQ(again.labels()[i]->IsBusMember, list.labels()[i]->IsBusMember) << i;
        }
    }
}

TEST(ProbeSectionBus, ABusOutsideTheListIsNoParent) {
    // A label still pointing at a bus that is not in its device's list names no position.
    LabelList other;
    build(other, "b");
    LabelList list;
    build(list, "b0s");
    // Label 2 points at a bus in another list, so it has no position in its own list and is
    // written as -1.
    list.labels()[2]->pBus = other.labels()[0];
    corvanta::io::ByteWriter writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(corvanta::WriteProbeSection(writer, list.labels(), false));
    EXPECT_EQ(parentPositions(writer.bytes()), (std::vector<std::int32_t>{0, 0, -1}));
}

} // namespace
