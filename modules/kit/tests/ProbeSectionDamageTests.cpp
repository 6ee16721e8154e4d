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
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::unordered_map<const SignalLabel*, int> positions;
    for (std::size_t i = 0; i < list.labels().size(); ++i)
        positions.emplace(list.labels()[i], static_cast<int>(i));
    std::vector<Shape> out;
    for (const SignalLabel* l : list.labels()) {
        const auto parent = positions.find(l->pBus);
        out.push_back({l->Name, l->Source, l->IsBus, l->IsBusMember, parent == positions.end() ? -1 : parent->second});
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

// Buses of four bits, each bus's label before its bits, as a file device lists a VCD file's
// four-bit vectors: bus b stands at list position 5b, its bits on places 0-3 after it.
void buildBusesOfFour(LabelList& list, int buses) {
    const SignalLabelDefaults defaults;
    int source = 0;
    for (int b = 0; b < buses; ++b) {
        const std::string name = "v" + std::to_string(b);
        SignalLabel* bus = AddBus(&list.block, 1, 0, 2, name, defaults);
        for (int bit = 0; bit < 4; ++bit)
            AddSignalUnderBus(&list.block, 1, 0, 1, bus, bit, name + "[" + std::to_string(bit) + "]", source++,
                              defaults);
    }
}

// A colour whose bytes are "}" and a line end: RGB(125, 10, 0) as a COLORREF, 7d 0a 00 00.
constexpr std::uint32_t kBraceColour = 0x00000A7D;

// One tag line of a label damaged (a byte of its tag, or its line end, turned into a letter, a line
// end or a zero byte): its value alone is lost, whatever its bytes read as, and every label after it
// is read as written. Among them a bit whose link to its bus (list position 2685) is written as the
// bytes "}" and a line end, and colours RGB(125, 10, 0), written so too.
TEST(ProbeSectionDamage, ADamagedTagCostsItsValueAlone) {
    const SignalLabel fresh; // what a label read holds where a value was lost
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> tags; // the tags damaged, each in its label
        std::function<void(std::vector<SignalLabel*>&)> lost; // the values lost, as the reader leaves them
        std::int64_t values;                                  // told as values skipped
        std::vector<corvanta::DamagedLabel::Loss> told;       // told by the label
    };
    const Case cases[] = {
        {"a bit's bus link, written 7d 0a 00 00: its place takes it back", {{"#WBS\n", 2687}}, nullptr, 1, {}},
        {"a colour RGB(125, 10, 0)",
         {{"#HCO\n", 2688}},
         [&](auto& l) { l[2688]->HighColor = fresh.HighColor; },
         1,
         {}},
        {"the last colour, RGB(125, 10, 0), before the label's closing line",
         {{"#BFCO\n", 2689}},
         [&](auto& l) { l[2689]->BusFillColor = fresh.BusFillColor; },
         1,
         {}},
        {"a row's height and its second value",
         {{"#HHT0\n", 2686}},
         [&](auto& l) {
             l[2686]->RowHeight[0] = fresh.RowHeight[0];
             l[2686]->RowParam[0] = fresh.RowParam[0];
         },
         1,
         {}},
        {"the label's first tag, its owner", {{"#INX\n", 2690}}, nullptr, 1, {}},
        {"a name", {{"#NAM\n", 2686}}, [](auto& l) { l[2686]->Name.clear(); }, 0, {corvanta::DamagedLabel::NameLost}},
        {"a source", {{"#SRC\n", 2686}}, [](auto& l) { l[2686]->Source = -1; }, 0, {corvanta::DamagedLabel::OffSource}},
        {"two tags in a row: the bus link and the next",
         {{"#WBS\n", 2687}, {"#SEL\n", 2687}},
         [&](auto& l) { l[2687]->Selected = fresh.Selected; },
         2,
         {}},
        {"two colours in a row, the first RGB(125, 10, 0)",
         {{"#HCO\n", 2688}, {"#LCO\n", 2688}},
         [&](auto& l) {
             l[2688]->HighColor = fresh.HighColor;
             l[2688]->LowColor = fresh.LowColor;
         },
         2,
         {}},
    };
    auto make = [](LabelList& list) {
        buildBusesOfFour(list, 540);
        list.labels()[2686]->RowHeight[0] = 40;
        list.labels()[2686]->RowParam[0] = 7;
        list.labels()[2687]->Selected = 1;
        list.labels()[2688]->HighColor = kBraceColour;
        list.labels()[2688]->LowColor = 0x00FF00;
        list.labels()[2689]->BusFillColor = kBraceColour;
    };
    LabelList list;
    make(list);
    const std::string bytes = written(list);
    // What the label list's bytes rest on: the bit's link is written as "}" and a line end.
    ASSERT_EQ(bytes.substr(nth(bytes, "#WBS\n", 2687) + 5, 2), "}\n");
    for (const Case& c : cases) {
        LabelList expected;
        make(expected);
        if (c.lost)
            c.lost(expected.labels());
        const std::string expectedBytes = written(expected);
        // Each byte of the first tag line damaged, and the whole tag of the others.
        const std::size_t first = nth(bytes, c.tags[0].first, c.tags[0].second);
        for (std::size_t at = first; at < first + std::strlen(c.tags[0].first); ++at)
            for (const char into : {'X', '\n', '\0'}) {
                if (bytes[at] == into)
                    continue;
                SCOPED_TRACE(std::string(c.what) + ", byte " + std::to_string(at - first) + " into " +
                             std::to_string(static_cast<int>(into)));
                std::string damaged = bytes;
                damaged[at] = into;
                for (std::size_t t = 1; t < c.tags.size(); ++t)
                    damaged[nth(bytes, c.tags[t].first, c.tags[t].second) + 2] = 'X';
                LabelList again;
                const Read read = readBack(again, damaged);
                EXPECT_EQ(read.result, 1);
                EXPECT_EQ(read.endedAt, damaged.size());
                ASSERT_EQ(again.labels().size(), list.labels().size());
                EXPECT_EQ(written(again), expectedBytes);
                EXPECT_FALSE(read.report.countDamaged);
                EXPECT_EQ(read.report.unreadLabels, 0);
                EXPECT_EQ(read.report.rejectedValues, c.values);
                std::vector<corvanta::DamagedLabel::Loss> told;
                for (const corvanta::DamagedLabel& d : read.report.damagedLabels)
                    told.push_back(d.loss);
                EXPECT_EQ(told, c.told);
            }
    }
}

// 100,000 labels, 20,000 buses of four bits, one bit in ten damaged: its "#WBS" tag, or its link
// turned to the bus before its own. Each bit's place takes it back, each damage told as one value.
TEST(ProbeSectionDamage, EveryTenthBitOfTwentyThousandBusesDamagedCostsOneValueEach) {
    LabelList list;
    buildBusesOfFour(list, 20000);
    const std::vector<Shape> expected = shapesOf(list);
    const std::string bytes = written(list);
    std::vector<std::size_t> links; // where each label's "#WBS" stands
    for (std::size_t at = bytes.find("#WBS\n"); at != std::string::npos; at = bytes.find("#WBS\n", at + 1))
        links.push_back(at);
    ASSERT_EQ(links.size(), 100000u);
    for (const bool tag : {true, false}) {
        SCOPED_TRACE(tag ? "the tag" : "the link");
        std::string damaged = bytes;
        std::int64_t hit = 0;
        for (int bit = 0; bit < 80000; bit += 10) {
            const int label = bit / 4 * 5 + 1 + bit % 4;
            const std::size_t at = links[static_cast<std::size_t>(label)];
            if (tag) {
                damaged[at + 3] = 'X';
            } else if (bit >= 4) {
                putI32(damaged, at + 5, (bit / 4 - 1) * 5);
            } else {
                continue;
            }
            ++hit;
        }
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(shapesOf(again), expected);
        EXPECT_EQ(read.report.rejectedValues, hit);
        EXPECT_TRUE(read.report.damagedLabels.empty());
        EXPECT_FALSE(read.report.countDamaged);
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

    // A member's link to its bus damaged into a link to itself, or to a signal: no label becomes a
    // bus for it, and its place (between its neighbours' in its bus) takes it back there: the damaged
    // link is told once.
    for (const std::int32_t link : {2, 4}) {
        SCOPED_TRACE("member 2 linked to " + std::to_string(link));
        std::string damaged = bytes;
        putI32(damaged, nth(damaged, "#WBS\n", 2) + 5, link);
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(shapesOf(again), expected);
        EXPECT_EQ(read.report.rejectedValues, 1);
        EXPECT_TRUE(read.report.damagedLabels.empty());
    }

    // A signal in no bus flagged as a bus: a bus is made without a source, and one without members is
    // linked by none; one that links to none and has a source is a signal whose flag was damaged.
    std::string flagged = bytes;
    putI32(flagged, nth(flagged, "#IBS\n", 4) + 5, 1);
    LabelList again;
    const Read read = readBack(again, flagged);
    EXPECT_EQ(shapesOf(again), expected);
    EXPECT_EQ(read.report.rejectedValues, 1);
}

// A bus member's link ("#WBS") against its place among its bus's bits ("#FWBT"): each place is held
// once in a bus, and a bus's bits stand together in the list in the order of their places.
TEST(ProbeSectionDamage, AMembersLinkIsCheckedAgainstItsPlace) {
    // Two pods of six bits, as an instrument lists them: the buses first, a signal, the bits of each.
    const std::string pods = "bbs000000111111s";
    LabelList list;
    build(list, pods);
    const std::vector<Shape> expected = shapesOf(list);
    const std::string bytes = written(list);
    // Every bit's link turned to the other pod, to itself, to a signal, to a bit of the other pod,
    // before the list and past it, or its tag damaged: its place takes it back into its pod, told as
    // one value.
    for (std::size_t m = 3; m < 15; ++m) {
        const int own = pods[m] - '0';
        const std::int32_t otherBit = own == 0 ? 12 : 4;
        for (const std::int32_t link : {1 - own, static_cast<int>(m), 2, otherBit, -5, 1000, -100}) {
            SCOPED_TRACE("bit " + std::to_string(m) + " linked to " + std::to_string(link));
            std::string damaged = bytes;
            if (link == -100)
                damaged[nth(damaged, "#WBS\n", static_cast<int>(m)) + 2] = 'X'; // its tag
            else
                putI32(damaged, nth(damaged, "#WBS\n", static_cast<int>(m)) + 5, link);
            LabelList again;
            const Read read = readBack(again, damaged);
            EXPECT_EQ(shapesOf(again), expected);
            EXPECT_EQ(read.report.rejectedValues, 1);
            EXPECT_TRUE(read.report.damagedLabels.empty());
        }
    }

    struct Case {
        const char* what;
        const char* plan;
        std::function<void(std::string&)> damage;
        std::vector<int> leave; // the labels that leave their bus, told
        std::int64_t values;    // values told as skipped: a link taken back is one
    };
    const Case cases[] = {
        // Bits that stand alone among signals: the bus that lacks the place among its bits' says a
        // link moved, but which of the two on it cannot be told, so neither keeps the bus in place
        // of the other.
        {"a lone bit linked to the other bus, onto a place a lone bit of it holds",
         "bbs0s1s0s1s0s1",
         [](std::string& b) { putI32(b, nth(b, "#WBS\n", 7) + 5, 1); },
         {7, 9},
         0},
        // A place damaged into another bit's: no other bus has it free, so no link moved there.
        {"a bit's place turned into the next bit's",
         "bbs000111",
         [](std::string& b) { putI32(b, nth(b, "#FWBT\n", 3) + 6, 1); },
         {},
         0},
        // A place damaged into the one past its bus's top, which two smaller buses have free past
        // theirs: nothing says a link moved.
        {"a bit's place turned into the one past its bus's top",
         "bbbs0001112222",
         [](std::string& b) { putI32(b, nth(b, "#FWBT\n", 12) + 6, 3); },
         {},
         0},
        // A bit whose link was lost and whose place every bus holds: its bus cannot be told.
        {"a bit's link lost, its place held in every bus",
         "bbs000111",
         [](std::string& b) {
             b[nth(b, "#WBS\n", 4) + 2] = 'X';
             putI32(b, nth(b, "#FWBT\n", 4) + 6, 0);
         },
         {4},
         0},
        // The top place is free in two buses: the bit's neighbour in the list on the place next to its
        // own tells its bus; a lone bit's cannot.
        {"the top bit's link to a signal, beside its bus's bits",
         "bbs00s1s",
         [](std::string& b) { putI32(b, nth(b, "#WBS\n", 4) + 5, 2); },
         {},
         1},
        // A bit's link turned to the other pod and another bit's place turned into the same one:
        // three bits on one place. The one whose neighbours are the other pod's goes back there; the
        // two left are judged again: no other bus has the place free now, so their links stay.
        {"a link and a place damaged in two bits, three bits on one place",
         "bbs000000111111s",
         [](std::string& b) {
             putI32(b, nth(b, "#WBS\n", 11) + 5, 0);
             putI32(b, nth(b, "#FWBT\n", 6) + 6, 2);
         },
         {},
         1},
        {"a lone top bit's link to a signal",
         "bbs0s0s1s",
         [](std::string& b) { putI32(b, nth(b, "#WBS\n", 5) + 5, 2); },
         {5},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelList made;
        build(made, c.plan);
        std::vector<Shape> out = shapesOf(made);
        std::string damaged = written(made);
        c.damage(damaged);
        LabelList again;
        const Read read = readBack(again, damaged);
        std::vector<std::string> told;
        for (const int l : c.leave) {
            out[static_cast<std::size_t>(l)].isMember = 0;
            out[static_cast<std::size_t>(l)].parent = -1;
            told.push_back("l" + std::to_string(l));
        }
        EXPECT_EQ(shapesOf(again), out);
        std::vector<std::string> left;
        for (const corvanta::DamagedLabel& d : read.report.damagedLabels) {
            EXPECT_EQ(d.loss, corvanta::DamagedLabel::OutOfBus);
            left.push_back(d.name);
        }
        EXPECT_EQ(left, told);
        // A bit that leaves its bus is told by its line alone.
        EXPECT_EQ(read.report.rejectedValues, c.values);
    }
}

// Three damaged bytes at the boundary of two labels (the "}" closing one, the "{" opening the next and
// a byte of its first tag): the next label begins at the first tag met again after the label's last
// one, and costs one value. With the label's last tag damaged too, the next one's tags are read over:
// it is told as not read, never as none lost.
TEST(ProbeSectionDamage, ALabelBoundaryDamagedBeginsTheNextLabel) {
    struct Case {
        const char* what;
        std::function<void(std::string&, std::size_t)> damage; // at the next label's "{"
    };
    const Case cases[] = {
        {"its closing and opening lines",
         [](std::string& b, std::size_t at) {
             b[at - 2] = '|';
             b[at] = 'y';
         }},
        {"its closing and opening lines and a byte of the owner's tag",
         [](std::string& b, std::size_t at) {
             b[at - 2] = '|';
             b[at] = 'y';
             b[at + 4] = 'J';
         }},
        {"its closing and opening lines and the owner's line end",
         [](std::string& b, std::size_t at) {
             b[at - 2] = '|';
             b[at] = 'y';
             b[at + 6] = 'J';
         }},
        {"its closing and opening lines and the first two tags",
         [](std::string& b, std::size_t at) {
             b[at - 2] = '|';
             b[at] = 'y';
             b[at + 4] = 'J';
             b[at + 2 + 9 + 3] = 'X'; // "#CEN" becomes "#CXN"
         }},
    };
    LabelList list;
    build(list, "b000ss");
    const std::vector<Shape> expected = shapesOf(list);
    const std::string bytes = written(list);
    for (int next = 1; next < 6; ++next)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", label " + std::to_string(next));
            std::string damaged = bytes;
            c.damage(damaged, nth(damaged, "{\n#INX", next));
            LabelList again;
            const Read read = readBack(again, damaged);
            EXPECT_EQ(read.result, 1);
            EXPECT_EQ(shapesOf(again), expected);
            EXPECT_FALSE(read.report.countDamaged);
            EXPECT_EQ(read.report.unreadLabels, 0);
            EXPECT_EQ(read.report.rejectedValues, 1);
        }

    // The label's last tag damaged too: it has not ended, so the next one's tags are read over.
    {
        std::string damaged = bytes;
        const std::size_t at = nth(damaged, "{\n#INX", 4);
        damaged[nth(damaged, "#BFCO\n", 3) + 2] = 'X';
        damaged[at - 2] = '|';
        damaged[at] = 'y';
        damaged[at + 4] = 'J';
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(again.labels().size(), 5u);
        EXPECT_FALSE(read.report.countDamaged);
        EXPECT_EQ(read.report.unreadLabels, 1);
        // With a count that says fewer labels than were read, how many were lost cannot be told.
        std::string counted = damaged;
        putI32(counted, 7, 3);
        LabelList third;
        const Read more = readBack(third, counted);
        EXPECT_TRUE(more.report.countDamaged);
        EXPECT_TRUE(more.report.lossUnknown);
    }
    // A tag damaged into the last one ("#BKCO" into "#BFCO"): the label's own tags after it are no
    // next label's.
    {
        std::string damaged = bytes;
        damaged[nth(damaged, "#BKCO\n", 2) + 2] = 'F';
        LabelList again;
        const Read read = readBack(again, damaged);
        EXPECT_EQ(shapesOf(again), expected);
        EXPECT_FALSE(read.report.countDamaged);
        EXPECT_EQ(read.report.rejectedValues, 1);
    }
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
        // Where signals share a source, one may be a signal whose own source was damaged into the
        // other's: one source more is allowed (the capture tells whether it was one).
        {"signals declared again under one code", {0, 1, 2, 0, 1, 0}, {}, 4},
        {"a bus among them", {-1, 0, 1, 2}, {0}, 3},
        {"one signal declared twice", {0, 1, 2, 0}, {}, 4},
        {"the highest signal's source damaged into another's", {0, 1, 2, 2}, {}, 4},
        {"a signal's source damaged into another's, leaving a gap", {1, 1, 2, 3}, {}, 4},
        {"a gap without a shared source (the signal's source is far off)", {1, 2, 3, 9}, {}, 4},
        {"a copy's source damaged past the sources, the clock's other copies still sharing",
         {0, 1, 2, 3, 0, 0, 5},
         {},
         6},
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

    // Read from a document with its capture: a recording of four bits whose clock is declared three
    // times more. A copy's source damaged past the four bits is taken off it and told, however many
    // copies there are (each would have counted as one more source): past the one source more
    // allowed when the list is read, or onto that one, of which the capture holds no change.
    LabelList list;
    build(list, "ssss");
    for (int copy = 0; copy < 3; ++copy)
        AddSignal(&list.block, 1, 0, 1, "top.u" + std::to_string(copy) + ".clk", 0, {});
    const std::string bytes = written(list);
    auto store = std::make_unique<ValueChangeStore>();
    auto capture = [&](std::vector<int> sources) {
        store->clearCounters();
        for (int t = 0; t < 3; ++t) {
            store->appendTime(10 * t);
            for (const int s : sources)
                store->appendValue(s, t % 2 ? '1' : '0');
        }
        store->TimeCount = store->TimeWriteCount;
        store->ValueCount = store->ValueWriteCount;
    };
    for (std::int32_t source = 5; source <= 7; ++source) {
        SCOPED_TRACE("a copy's source at " + std::to_string(source));
        std::string damaged = bytes;
        putI32(damaged, nth(damaged, "#SRC\n", 6) + 5, source);
        LabelList again;
        const Read read = readBack(again, damaged);
        capture({0, 1, 2, 3});
        again.block.pSharedMem = store.get();
        corvanta::SectionLosses losses;
        corvanta::addLabelLosses(losses, read.report);
        corvanta::checkSourcesAgainstCapture(&again.block, losses);
        again.block.pSharedMem = nullptr;
        EXPECT_EQ(again.labels()[6]->Source, -1);
        ASSERT_EQ(losses.damagedLabels.size(), 1u);
        EXPECT_EQ(losses.damagedLabels[0].loss, corvanta::DamagedLabel::OffSource);
        EXPECT_EQ(losses.damagedLabels[0].name, "top.u2.clk");
        EXPECT_EQ(losses.unshownSources, 0);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(again.labels()[i]->Source, list.labels()[i]->Source) << i;
    }

    // Signals on the sources 0, 1, 1, 3 (source 2's signal damaged onto 1's): the capture's changes
    // of 2 are kept, and told as shown by no signal; the signal on 3, past the three named, keeps its
    // source, as the capture has changes of it. Without the damage nothing is told.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        LabelList recording;
        for (const int s : {0, 1, damaged ? 1 : 2, 3})
            AddSignal(&recording.block, 1, 0, 1, "s" + std::to_string(s), s, {});
        capture({0, 1, 2, 3});
        recording.block.pSharedMem = store.get();
        corvanta::SectionLosses losses;
        losses.labelSourcesShared = damaged; // as the list's reading found them
        corvanta::checkSourcesAgainstCapture(&recording.block, losses);
        recording.block.pSharedMem = nullptr;
        EXPECT_TRUE(losses.damagedLabels.empty());
        EXPECT_EQ(recording.labels()[3]->Source, 3);
        EXPECT_EQ(losses.unshownSources, damaged ? 1 : 0);
    }
}

} // namespace
