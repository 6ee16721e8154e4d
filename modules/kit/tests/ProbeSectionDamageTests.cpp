// A device's label list read back after damage: a label's damaged head, a list cut short, bus
// flags that disagree with the bus links, and the sources of a file device whose recording declares
// signals again under one identifier code.
#include "LabelListPlan.h"

#include "kit/ProbeSection.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using corvanta::ProbeSectionReport;

// The lists here are a file device's unless a test says otherwise.
struct LabelList : corvanta::testing::LabelList {
    LabelList() : corvanta::testing::LabelList(DEVICE_TYPE_FILE) {}
};
using corvanta::testing::build;

std::string written(LabelList& list) {
    corvanta::io::ByteWriter writer = corvanta::io::ByteWriter::toMemory();
    EXPECT_TRUE(corvanta::WriteProbeSection(writer, list.labels(), false));
    const auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Where the n-th occurrence of the text starts.
std::size_t nth(const std::string& bytes, std::string_view text, int n) {
    std::size_t at = bytes.find(text);
    while (n-- > 0 && at != std::string::npos)
        at = bytes.find(text, at + 1);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
}

void putI32(std::string& bytes, std::size_t at, std::int32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// What the reader made of the bytes: its result, its report, and where it left the file.
struct Read {
    int result = 0;
    ProbeSectionReport report;
    std::uint64_t endedAt = 0;
};

Read readBack(LabelList& into, const std::string& bytes) {
    corvanta::io::ByteReader reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
    std::string line;
    std::int32_t count = 0;
    Read read;
    EXPECT_TRUE(reader.readLine(line) && line == "#PROBE" && reader.readI32(count));
    std::vector<std::int32_t> positions;
    read.result = corvanta::ReadProbeSection(reader, &into.block, count, nullptr, positions, read.report);
    read.endedAt = reader.position();
    corvanta::resolveParentPositions(&into.block, positions, read.report);
    return read;
}

// What a label is, as the views and the document see it.
struct Shape {
    std::string name;
    int source;
    int isBus;
    int isMember;
    int parent; // list position, -1 for none
    bool operator==(const Shape&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << s.name << " src " << s.source << " bus " << s.isBus << " member " << s.isMember << " parent "
               << s.parent;
}
std::vector<Shape> shapesOf(LabelList& list) {
    std::vector<Shape> out;
    for (const SignalLabel* l : list.labels()) {
        int parent = -1;
        for (std::size_t i = 0; i < list.labels().size(); ++i)
            if (list.labels()[i] == l->pBus)
                parent = static_cast<int>(i);
        out.push_back({l->Name, l->Source, l->IsBus, l->IsBusMember, parent});
    }
    return out;
}

TEST(ProbeSectionDamage, ALabelsDamagedHeadCostsOnlyItsValues) {
    // A bus of three members and two signals; label 3 (a member) is the one hit. Its "{" and the
    // tags after it are damaged, one line more each time: what follows within the label is read.
    struct Case {
        const char* what;
        std::function<void(std::string&, std::size_t)> damage; // at label 3's "{"
        std::int64_t told; // values told as lost: one run of damaged lines counts once
    };
    const Case cases[] = {
        {"its opening line", [](std::string& b, std::size_t at) { b[at] = 'z'; }, 1},
        {"its opening line and its owner's tag",
         [](std::string& b, std::size_t at) {
             b[at] = 'z';
             b[at + 4] = 'J'; // "#INX" becomes "#IJX": its value runs on into "#CEN"'s line
         },
         1},
        {"its opening line and its first two tags",
         [](std::string& b, std::size_t at) {
             b[at] = 'z';
             b[at + 4] = 'J';
             b[at + 2 + 9 + 3] = 'X'; // "#CEN" becomes "#CXN"
         },
         1},
        {"its opening line into the line of its first tag", [](std::string& b, std::size_t at) { b[at + 1] = 'X'; },
         1},
    };
    // The owner's value is four zero bytes for the first device, which the line rule drops, and
    // bytes of a line for another.
    for (const int owner : {0, 3})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", device " + std::to_string(owner));
        LabelList list;
        build(list, "b000ss");
        for (SignalLabel* l : list.labels())
            l->DeviceIndex = owner;
        std::string bytes = written(list);
        const std::size_t head = nth(bytes, "{\n#INX", 3);
        c.damage(bytes, head);
        LabelList again;
        const Read read = readBack(again, bytes);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(read.endedAt, bytes.size());
        EXPECT_EQ(shapesOf(again), shapesOf(list));
        EXPECT_FALSE(read.report.countDamaged);
        EXPECT_EQ(read.report.unreadLabels, 0);
        EXPECT_EQ(read.report.rejectedValues, c.told);
    }
}

TEST(ProbeSectionDamage, AListCutShortTellsTheLabelsNotRead) {
    // Forty signals; from label 5's "{" on, more than one label's bytes are damaged into lines that
    // hold no tag: the list ends before them, the five labels before stay, and the other 35 are
    // told as not read. The section's reader goes on from the damaged line.
    LabelList list;
    build(list, std::string(40, 's'));
    std::string bytes = written(list);
    const std::size_t from = nth(bytes, "{\n#INX", 5);
    for (std::size_t i = from; i < from + 6000 && i + 3 < bytes.size(); ++i)
        bytes[i] = i % 16 == 0 ? '\n' : 'x';
    LabelList again;
    const Read read = readBack(again, bytes);
    EXPECT_EQ(read.result, 1);
    ASSERT_EQ(again.labels().size(), 5u);
    EXPECT_EQ(read.report.unreadLabels, 35);
    EXPECT_FALSE(read.report.countDamaged);
    EXPECT_EQ(read.endedAt, from);

    // A list that closes with more labels than its count has a damaged count: none was lost.
    LabelList three;
    build(three, "sss");
    std::string counted = written(three);
    putI32(counted, 7, 2);
    LabelList read3;
    const Read more = readBack(read3, counted);
    EXPECT_EQ(read3.labels().size(), 3u);
    EXPECT_TRUE(more.report.countDamaged);
    EXPECT_EQ(more.report.unreadLabels, 0);
}

TEST(ProbeSectionDamage, BusFlagsFollowTheBusLinks) {
    // A bus at 0 with members 1-3, a signal at 4, a second bus at 6 with its member 5 before it, and
    // a bus without members at 7. Each case changes one value of one label.
    const std::string plan = "b000s6be";
    struct Case {
        const char* what;
        const char* tag;
        int label;
        std::int32_t value;
        std::int64_t told;
    };
    const Case cases[] = {
        {"a member's bus flag set", "#IBS\n", 2, 1, 1},
        {"a member's bus flag set to a value no flag has", "#IBS\n", 5, 2, 1},
        {"a bus's flag cleared", "#IBS\n", 0, 0, 1},
        {"a bus's flag cleared, the bus after its member", "#IBS\n", 6, 0, 1},
        {"a member's member flag cleared", "#ICD\n", 3, 0, 1},
        {"a signal's member flag set", "#ICD\n", 4, 1, 1},
        {"a bus's member flag set", "#ICD\n", 0, 1, 1},
        {"a bus's link to itself damaged", "#WBS\n", 0, 4, 1},
    };
    LabelList list;
    build(list, plan);
    const std::vector<Shape> expected = shapesOf(list);
    const std::string bytes = written(list);
    {
        LabelList again;
        const Read read = readBack(again, bytes);
        EXPECT_EQ(shapesOf(again), expected);
        EXPECT_EQ(read.report.rejectedValues, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        putI32(damaged, nth(damaged, c.tag, c.label) + 5, c.value);
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(shapesOf(again), expected);
        EXPECT_EQ(read.report.rejectedValues, c.told);
    }

    // A member's link to its bus damaged into a link to itself, or to a signal: it leaves the bus
    // (the damaged link is told once), and no label becomes a bus for it.
    for (const std::int32_t link : {2, 4}) {
        SCOPED_TRACE("member 2 linked to " + std::to_string(link));
        std::string damaged = bytes;
        putI32(damaged, nth(damaged, "#WBS\n", 2) + 5, link);
        LabelList again;
        const Read read = readBack(again, damaged);
        std::vector<Shape> out = expected;
        out[2].isMember = 0;
        out[2].parent = -1;
        EXPECT_EQ(shapesOf(again), out);
        EXPECT_EQ(read.report.rejectedValues, 1);
    }

    // A signal in no bus flagged as a bus: nothing links it, as nothing links a bus without
    // members; it is read as flagged.
    std::string flagged = bytes;
    putI32(flagged, nth(flagged, "#IBS\n", 4) + 5, 1);
    LabelList again;
    const Read read = readBack(again, flagged);
    EXPECT_EQ(again.labels()[4]->IsBus, 1);
    EXPECT_EQ(read.report.rejectedValues, 0);
}

TEST(ProbeSectionDamage, AFileDevicesSourcesAreTheDistinctSourcesItsSignalsName) {
    // Sources by label, -1 for a bus; counted by hand.
    struct Case {
        const char* what;
        std::vector<int> sources;
        std::vector<int> buses; // list positions of buses
        int expected;
    };
    const Case cases[] = {
        {"one source each", {0, 1, 2, 3}, {}, 4},
        {"signals declared again under one code", {0, 1, 2, 0, 1, 0}, {}, 3},
        {"a bus among them", {-1, 0, 1, 2}, {0}, 3},
        // One share alone may be a damaged source: the source it took counts too.
        {"one signal declared twice", {0, 1, 2, 0}, {}, 4},
        {"the highest signal's source damaged into another's", {0, 1, 2, 2}, {}, 4},
        {"a signal's source damaged into another's, leaving a gap", {1, 1, 2, 3}, {}, 4},
        {"a gap without a shared source (the signal's source is far off)", {1, 2, 3, 9}, {}, 4},
        {"a copy's source damaged past the sources, the clock's other copies still sharing",
         {0, 1, 2, 3, 0, 0, 5},
         {},
         5},
        {"a bus flag damaged on a signal: its source counts", {0, 1, 2}, {1}, 3},
        {"a signal taken off its source had one of its own", {0, 1, -1, 3}, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelList list;
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            SignalLabel* l = AddSignal(&list.block, 1, 0, 1, "l" + std::to_string(i), c.sources[i], {});
            l->IsBus = std::find(c.buses.begin(), c.buses.end(), static_cast<int>(i)) != c.buses.end();
        }
        EXPECT_EQ(corvanta::deviceSources(&list.block), c.expected);
    }

    // Read from a document: a recording of four bits whose clock is declared three times more. A
    // copy's source damaged past the four bits is taken off it and told, however many copies
    // there are (each would have counted as one more source).
    LabelList list;
    build(list, "ssss");
    for (int copy = 0; copy < 3; ++copy)
        AddSignal(&list.block, 1, 0, 1, "top.u" + std::to_string(copy) + ".clk", 0, {});
    const std::string bytes = written(list);
    for (std::int32_t source = 5; source <= 7; ++source) {
        SCOPED_TRACE("a copy's source at " + std::to_string(source));
        std::string damaged = bytes;
        putI32(damaged, nth(damaged, "#SRC\n", 6) + 5, source);
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(again.labels()[6]->Source, -1);
        ASSERT_EQ(read.report.damagedLabels.size(), 1u);
        EXPECT_EQ(read.report.damagedLabels[0].loss, corvanta::DamagedLabel::OffSource);
        EXPECT_EQ(read.report.damagedLabels[0].name, "top.u2.clk");
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(again.labels()[i]->Source, list.labels()[i]->Source) << i;
    }
}

} // namespace
