// A device's label list damaged where the order of its bytes alone cannot say which value moved, in
// documents the program saved: the boundary of two labels, a bus member's link turned to another
// bus or to no bus, a signal flagged as a bus, a source id turned to the first one no signal has.
// Where the labels' places and sources tell the damage, it costs only itself: every label is kept as
// saved, one line tells the device's loss, every other device opens whole, and the section saves
// again byte for byte. Where they cannot, the labels the damage cost are told, and "none was lost"
// never is.
#include "SavedDocumentTestSupport.h"

#include "Mutator.h"

#include "store/KernelObjectNames.h"

#include "file/tests/NetlistVcdGenerator.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

using namespace doctest;

namespace {

const std::string kValueSkipped = "1 value of its section was out of range or damaged and was skipped.";

// The list positions of a device's buses, and of each bus's bits, as saved.
struct Buses {
    std::vector<std::size_t> buses;
    std::map<std::size_t, std::vector<std::size_t>> bits; // by bus
};
Buses busesOf(const std::vector<LabelView>& labels) {
    Buses out;
    for (std::size_t l = 0; l < labels.size(); ++l) {
        if (labels[l].fields[11])
            out.buses.push_back(l);
        else if (labels[l].fields[12])
            out.bits[static_cast<std::size_t>(labels[l].fields[15])].push_back(l);
    }
    return out;
}

// Whether a bus holds a bit on the place.
bool holdsPlace(const std::vector<LabelView>& labels, const Buses& b, std::size_t bus, long long place) {
    const auto it = b.bits.find(bus);
    return it != b.bits.end() && std::any_of(it->second.begin(), it->second.end(),
                                             [&](std::size_t m) { return labels[m].fields[13] == place; });
}

} // namespace

TEST_F(SavedDocumentTest, EachDamagedLabelCostsOnlyWhatItIsToldToCost) {
    makeInstruments();
    struct Case {
        std::string name;
        std::function<void(std::string&)> damage;
        std::string told;           // the device's line (after its name)
        bool asSaved = true;        // the labels read and the section saved again are as saved
        std::size_t labelsLost = 0; // without asSaved: the labels lost to the damage
        std::string alsoTold = {};  // a second line on the device
    };
    for (std::size_t d = 0; d < kDevices; ++d) {
        const std::vector<LabelView>& saved = originalLabels[d];
        const Buses buses = busesOf(saved);
        std::vector<Case> cases;
        // Three damaged bytes at a label boundary: the "}" closing a label, the "{" opening the next,
        // and a byte of the next one's owner's tag or its line end (or neither).
        for (const std::size_t next : {std::size_t{1}, firstBusBit(d) + 1, saved.size() - 1}) {
            const std::string at = " before label " + std::to_string(next);
            auto boundary = [this, d, next](std::string& b, int extra) {
                const std::size_t open = nthIn(b, d, "{\n#INX\n", static_cast<int>(next));
                b[open - 2] = '|';
                b[open] = 'y';
                if (extra >= 0)
                    b[open + static_cast<std::size_t>(extra)] = 'J';
            };
            cases.push_back(
                {"the closing and opening lines" + at, [=](std::string& b) { boundary(b, -1); }, kValueSkipped});
            cases.push_back({"the closing and opening lines and a byte of the owner's tag" + at,
                             [=](std::string& b) { boundary(b, 4); }, kValueSkipped});
            cases.push_back({"the closing and opening lines and the owner's line end" + at,
                             [=](std::string& b) { boundary(b, 6); }, kValueSkipped});
        }
        // The list's opening line (its line end) and the first label's: the first label is read, the
        // two damaged lines told as one, as a label's damaged opening line is.
        cases.push_back({"the line end of the list's opening line and the first label's opening line",
                         [this, d](std::string& b) {
                             const std::size_t open = nthIn(b, d, "#PROBE\n", 0) + 11;
                             b[open + 1] = '\x0b';
                             b[open + 2] = 'z';
                         },
                         kValueSkipped});
        // The label's last tag damaged too: it never ended, and the last label's tags are read over.
        // A recording's changes of the signal not read are no longer of any signal's source: they
        // are skipped with the damaged lines.
        std::int64_t ofTheLast = 0;
        if (d == kFileDevice)
            for (const RecordSpec& r : originalRecords[d])
                for (const auto& change : r.changes)
                    ofTheLast += change.first == saved.back().fields[6];
        const std::int64_t skipped = 1 + ofTheLast;
        cases.push_back({"the closing and opening lines, the owner's tag and the last tag before",
                         [this, d, last = saved.size() - 1](std::string& b) {
                             const std::size_t open = nthIn(b, d, "{\n#INX\n", static_cast<int>(last));
                             b[nthIn(b, d, "#BFCO\n", static_cast<int>(last - 1)) + 2] = 'X';
                             b[open - 2] = '|';
                             b[open] = 'y';
                             b[open + 4] = 'J';
                         },
                         "its list of signals is damaged; the 1 signal after the damage was not read.", false, 1,
                         std::to_string(skipped) +
                             (skipped == 1 ? " value of its section was" : " values of its section were") +
                             " out of range or damaged and"});
        // A bus member's link turned to another bus that holds its place, or by one flipped bit or byte
        // into anything but a bus that lacks its place (nothing tells that from a bit the user moved
        // there), or its tag damaged: its place takes it back into its bus. The first, a middle and
        // the last bit of each bus.
        for (const auto& [bus, bits] : buses.bits) {
            for (const std::size_t m : {bits.front(), bits[bits.size() / 2], bits.back()}) {
                const long long place = saved[m].fields[13];
                const std::string bit = saved[m].name;
                std::set<std::int32_t> links;
                for (const std::size_t other : buses.buses)
                    if (other != bus && holdsPlace(saved, buses, other, place))
                        links.insert(static_cast<std::int32_t>(other));
                for (int flip = 0; flip < 8; ++flip)
                    links.insert(static_cast<std::int32_t>(bus) ^ (1 << flip));
                links.insert(static_cast<std::int32_t>(bus) ^ static_cast<std::int32_t>(0x80000000u));
                links.insert(static_cast<std::int32_t>(bus) ^ 0x00010000);
                for (const std::int32_t link : links) {
                    const bool aBus =
                        std::find(buses.buses.begin(), buses.buses.end(),
                                  static_cast<std::size_t>(link < 0 ? saved.size() : link)) != buses.buses.end();
                    if (aBus && !holdsPlace(saved, buses, static_cast<std::size_t>(link), place))
                        continue;
                    cases.push_back({bit + "'s #WBS turned to " + std::to_string(link),
                                     [this, d, m, link](std::string& b) {
                                         putI32(b, nthIn(b, d, "#WBS\n", static_cast<int>(m)) + 5, link);
                                     },
                                     kValueSkipped});
                }
                cases.push_back(
                    {bit + "'s #WBS tag damaged",
                     [this, d, m](std::string& b) { b[nthIn(b, d, "#WBS\n", static_cast<int>(m)) + 3] = 'Q'; },
                     kValueSkipped});
            }
        }
        // A signal of no bus flagged as a bus: a bus is made without a source, and one without bits
        // is linked by none.
        for (std::size_t l = 0; l < saved.size(); ++l)
            if (!saved[l].fields[11] && !saved[l].fields[12] && saved[l].fields[6] >= 0)
                cases.push_back(
                    {saved[l].name + "'s #IBS set",
                     [this, d, l](std::string& b) { putI32(b, nthIn(b, d, "#IBS\n", static_cast<int>(l)) + 5, 1); },
                     kValueSkipped});

        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kNames[d]) + ", " + c.name);
            std::string bytes = original;
            c.damage(bytes);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            const std::string message = described(report);
            expectOthersOpenedWhole(report, message, d);
            const std::string name = kNames[d];
            // One line, the one expected (two, with the damaged lines that were no label's).
            std::size_t lines = 0;
            for (const std::string& told : {c.told, c.alsoTold})
                if (!told.empty()) {
                    EXPECT_NE(message.find("- " + name + ": " + told), std::string::npos) << told << "\n" << message;
                    ++lines;
                }
            std::size_t named = 0;
            for (std::size_t at = message.find("- " + name + ": "); at != std::string::npos;
                 at = message.find("- " + name + ": ", at + 1))
                ++named;
            EXPECT_EQ(named, lines) << message;
            EXPECT_EQ(message.find("none was lost"), std::string::npos) << message;
            const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            std::vector<RecordSpec> records = originalRecords[d];
            if (!c.asSaved && d == kFileDevice)
                for (RecordSpec& r : records)
                    std::erase_if(r.changes,
                                  [&](const auto& change) { return change.first == saved.back().fields[6]; });
            EXPECT_EQ(recordsOf(h), records);
            if (c.asSaved) {
                EXPECT_EQ(labelsOf(h), saved);
                EXPECT_EQ(sectionOf(savedNow(), d), sectionOf(original, d));
            } else {
                EXPECT_EQ(labelsOf(h).size(), saved.size() - c.labelsLost);
            }
        }
    }
}

namespace {

// A VCD file as a simulator writes one: a clock, a reset, a four-bit bus and an enable in the top
// module, and a submodule that takes the clock, declared again under its identifier code; on whole
// microseconds with uneven gaps.
std::string vcdWithTheClockDeclaredTwice() {
    std::string vcd = "$date today $end\n$timescale 1us $end\n$scope module top $end\n"
                      "$var wire 1 ! clk $end\n$var wire 1 \" rst $end\n$var wire 4 # data [3:0] $end\n"
                      "$var wire 1 $ en $end\n$scope module core $end\n$var wire 1 ! clk $end\n$upscope $end\n"
                      "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n1\"\nb0000 #\n0$\n$end\n";
    std::int64_t t = 0;
    for (int k = 1; k <= 60; ++k) {
        t += 1 + (k * 7) % 5;
        vcd += "#" + std::to_string(t) + "\n" + (k % 2 ? "1!" : "0!") + "\n";
        if (k == 3)
            vcd += "0\"\n";
        if (k % 4 == 0) {
            std::string bits;
            for (int b = 3; b >= 0; --b)
                bits += ((k / 4) >> b) & 1 ? '1' : '0';
            vcd += "b" + bits + " #\n";
        }
        if (k % 9 == 0)
            vcd += (k % 18 ? "1$" : "0$") + std::string("\n");
    }
    vcd += "#" + std::to_string(t + 3) + "\n";
    return vcd;
}

} // namespace

// The file device of a VCD file that declares one signal twice (one identifier code for two labels):
// its sources are one fewer than its signals. Undamaged, it opens with no message and saves back byte
// for byte. A signal's source id turned into the first one no signal has is told; so is a change's,
// whose changes no signal shows. The bits keep their bus, and a signal flagged as a bus stays one.
TEST_F(SavedDocumentTest, AFileDeviceOfAVcdThatDeclaresASignalTwiceTellsADamagedSourceId) {
    const std::string vcd = vcdWithTheClockDeclaredTwice();
    auto file = corvanta::io::ByteReader::fromMemory(vcd.data(), vcd.size());
    SharedMemControlHandle* made =
        AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                   "design.vcd", NominateDeviceSketch("FILE"), file);
    ASSERT_NE(made, nullptr);
    // What the expectations stand on: clk, rst, the bus and its four bits, en, and core's clk on clk's
    // source: seven sources for nine labels.
    const std::vector<LabelView> saved = labelsOf(made);
    ASSERT_EQ(saved.size(), 9u);
    std::vector<std::size_t> signals; // not the clock, nor its copy
    int sources = 0;
    std::size_t clockCopies = 0;
    for (std::size_t l = 0; l < saved.size(); ++l) {
        if (saved[l].fields[6] == 0)
            ++clockCopies;
        else if (saved[l].fields[6] > 0)
            signals.push_back(l);
        sources = std::max(sources, static_cast<int>(saved[l].fields[6]) + 1);
    }
    ASSERT_EQ(clockCopies, 2u);
    ASSERT_EQ(sources, 7);
    original = savedNow();
    originalRecords = {recordsOf(made)};
    ASSERT_GT(originalRecords[0].size(), 50u);
    const std::string name = made->strShowName;
    {
        SCOPED_TRACE("undamaged");
        const DocumentReport report = open(original);
        EXPECT_FALSE(report.hasWarnings()) << described(report);
        EXPECT_EQ(savedNow(), original);
    }
    struct Case {
        std::string name;
        std::function<void(std::string&)> damage;
        std::vector<LabelView> labels;
        std::vector<RecordSpec> records;
        std::string told;
        bool toldAgain = false; // saved again, the document holds what was told
    };
    std::vector<Case> cases;
    for (const std::size_t l : signals) {
        std::vector<LabelView> off = saved;
        off[l].fields[6] = -1;
        cases.push_back(
            {saved[l].name + "'s #SRC turned into the first source no signal has",
             [l, sources](std::string& b) { putI32(b, nthIn(b, 0, "#SRC\n", static_cast<int>(l)) + 5, sources); }, off,
             originalRecords[0],
             saved[l].name + " was taken off its source (its source id was damaged); it shows no changes."});
    }
    {
        // A change's source turned into the one more allowed while two signals share a source.
        const std::size_t r = 20;
        cases.push_back({"a change's source turned into the first source no signal has",
                         [&, r, sources](std::string& b) {
                             std::size_t at = captureOf(b, 0).records;
                             for (std::size_t i = 0; i < r; ++i)
                                 at += 8 + std::max<std::size_t>(1, 6 * originalRecords[0][i].changes.size());
                             putI32(b, at + 8, sources);
                         },
                         saved,
                         [&] {
                             std::vector<RecordSpec> records = originalRecords[0];
                             records[r].changes.front().first = sources;
                             return records;
                         }(),
                         "the changes of 1 source are kept, but no signal shows them (a source id was damaged).",
                         true});
    }
    for (std::size_t l = 0; l < saved.size(); ++l) {
        if (saved[l].fields[12])
            cases.push_back({saved[l].name + "'s #WBS turned to a signal",
                             [l](std::string& b) { putI32(b, nthIn(b, 0, "#WBS\n", static_cast<int>(l)) + 5, 0); },
                             saved, originalRecords[0], kValueSkipped});
        else if (!saved[l].fields[11])
            cases.push_back({saved[l].name + "'s #IBS set",
                             [l](std::string& b) { putI32(b, nthIn(b, 0, "#IBS\n", static_cast<int>(l)) + 5, 1); },
                             saved, originalRecords[0], kValueSkipped});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        c.damage(bytes);
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        const std::string message = described(report);
        EXPECT_NE(message.find("- " + name + ": " + c.told), std::string::npos) << c.told << "\n" << message;
        EXPECT_EQ(message.find("- " + name + ": "), message.rfind("- " + name + ": ")) << message;
        const SharedMemControlHandle* h = GetDevicePtr(0);
        EXPECT_EQ(labelsOf(h), c.labels);
        EXPECT_EQ(recordsOf(h), c.records);
        if (c.labels == saved && !c.toldAgain)
            EXPECT_EQ(savedNow(), original);
        // Saved again, it opens as it was read, clean but for what it still holds.
        const DocumentReport reopened = open(savedNow());
        const std::string again = described(reopened);
        if (c.toldAgain)
            EXPECT_NE(again.find("- " + name + ": " + c.told), std::string::npos) << again;
        else
            EXPECT_FALSE(reopened.hasWarnings()) << again;
        EXPECT_EQ(labelsOf(GetDevicePtr(0)), c.labels);
        EXPECT_EQ(recordsOf(GetDevicePtr(0)), c.records);
    }
}

// A label colour RGB(125, 10, 0) is written as the bytes "}", a line end and two zero bytes. With its
// tag line damaged (a letter, or its line end), in each device of a document the program saved, the
// colour alone is lost: the label keeps every other value, every label after it is read as saved,
// one line tells the value, and the section saves again as it was but for that colour.
TEST_F(SavedDocumentTest, ALabelColourWrittenAsABraceWithItsTagDamagedCostsOnlyThatColour) {
    makeInstruments();
    constexpr corvanta::COLORREF kBraceColour = 0x00000A7D; // RGB(125, 10, 0)
    struct Colour {
        const char* tag;
        corvanta::COLORREF SignalLabel::*field;
        std::size_t view; // its place among LabelView's fields
    };
    const Colour colours[] = {{"#HCO\n", &SignalLabel::HighColor, 25}, {"#BFCO\n", &SignalLabel::BusFillColor, 34}};
    std::vector<std::size_t> labelOf;
    for (std::size_t d = 0; d < kDevices; ++d) {
        labelOf.push_back(firstBusBit(d));
        SignalLabel* l = GetDevicePtr(static_cast<int>(d))->SignalLabelArray[labelOf.back()];
        for (const Colour& c : colours)
            l->*(c.field) = kBraceColour;
    }
    originalRecords.clear();
    originalLabels.clear();
    originalData.clear();
    saveOriginal();
    for (std::size_t d = 0; d < kDevices; ++d) {
        const std::size_t l = labelOf[d];
        ASSERT_EQ(original.substr(nthIn(original, d, "#HCO\n", static_cast<int>(l)) + 5, 4),
                  std::string("}\n\0\0", 4));
        for (const Colour& c : colours)
            for (const std::size_t byte : {std::size_t{2}, std::strlen(c.tag) - 1}) {
                SCOPED_TRACE(std::string(kNames[d]) + ", " + c.tag + " byte " + std::to_string(byte));
                const std::size_t tagAt = nthIn(original, d, c.tag, static_cast<int>(l));
                std::string bytes = original;
                bytes[tagAt + byte] = 'X';
                const DocumentReport report = open(bytes);
                ASSERT_TRUE(report.succeeded());
                const std::string message = described(report);
                expectOthersOpenedWhole(report, message, d);
                const std::string name = kNames[d];
                EXPECT_NE(message.find("- " + name + ": " + kValueSkipped), std::string::npos) << message;
                EXPECT_EQ(message.find("- " + name + ": "), message.rfind("- " + name + ": ")) << message;
                const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
                EXPECT_EQ(recordsOf(h), originalRecords[d]);
                std::vector<LabelView> read = labelsOf(h);
                ASSERT_EQ(read.size(), originalLabels[d].size());
                EXPECT_NE(read[l].fields[c.view], static_cast<long long>(kBraceColour));
                read[l].fields[c.view] = originalLabels[d][l].fields[c.view];
                EXPECT_EQ(read, originalLabels[d]);
                // Saved again: as saved, but for the colour's four bytes.
                std::string section = sectionOf(savedNow(), d);
                const std::size_t valueAt = tagAt + std::strlen(c.tag) - sectionStarts(original)[d];
                ASSERT_EQ(section.size(), sectionOf(original, d).size());
                section.replace(valueAt, 4, std::string("}\n\0\0", 4));
                EXPECT_EQ(section, sectionOf(original, d));
            }
    }
}

// The document of a VCD file of 20,000 four-bit vectors as the program saves it: 100,000 labels,
// 20,000 buses of four bits. A bit whose link to its bus is written as the bytes "}" and a line end
// (its bus at list position 2685) with its "#WBS" tag's 'S' damaged, or the tag's line end: the link
// alone is lost, and the bit's place gives it back; the same in that bus's own link, which its bits
// give back. One line tells the value, and Save As writes the document as it was saved, byte for
// byte.
TEST_F(SavedDocumentTest, ADamagedLinkTagAmongTwentyThousandBusesCostsOnlyItsValue) {
    NetlistVcd vcd = NetlistVcd::vectors(20000, 4);
    const std::string text = vcd.text();
    auto file = corvanta::io::ByteReader::fromMemory(text.data(), text.size());
    SharedMemControlHandle* made =
        AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                   "vectors.vcd", NominateDeviceSketch("FILE"), file);
    ASSERT_NE(made, nullptr);
    const std::string name = made->strShowName;
    original = savedNow();
    auto count = [](const std::string& bytes, std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
            ++n;
        return n;
    };
    // What the expectations stand on: 100,000 labels, 20,000 buses and 80,000 bits.
    ASSERT_EQ(count(original, "#WBS\n"), 100000u);
    ASSERT_EQ(count(original, std::string_view("#IBS\n\1\0\0\0", 9)), 20000u);
    ASSERT_EQ(count(original, std::string_view("#ICD\n\1\0\0\0", 9)), 80000u);
    // The links written as "}", a line end and two zero bytes: the bus's own, and its bits'.
    const std::string memberFlag("#ICD\n\1\0\0\0", 9);
    std::size_t busLink = std::string::npos;
    std::size_t bitLink = std::string::npos;
    for (std::size_t at = original.find(std::string("#WBS\n}\n\0\0", 9)); at != std::string::npos;
         at = original.find(std::string("#WBS\n}\n\0\0", 9), at + 1)) {
        // A label's "#ICD" stands 28 bytes before its "#WBS" ("#FWBT" and "#WBT" between).
        (original.compare(at - 28, memberFlag.size(), memberFlag) == 0 ? bitLink : busLink) = at;
    }
    ASSERT_NE(busLink, std::string::npos);
    ASSERT_NE(bitLink, std::string::npos);
    for (const auto& [link, byte] : {std::pair{bitLink, 3}, std::pair{bitLink, 4}, std::pair{busLink, 3}, std::pair{busLink, 4}}) {
        SCOPED_TRACE(std::string(link == bitLink ? "a bit's link" : "the bus's own link") +
                     (byte == 3 ? ", its 'S'" : ", its line end"));
        std::string bytes = original;
        bytes[link + static_cast<std::size_t>(byte)] = 'X';
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        const std::string message = described(report);
        std::size_t lines = 0;
        for (std::size_t at = message.find("\n- "); at != std::string::npos; at = message.find("\n- ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << message;
        EXPECT_NE(message.find("- " + name + ": " + kValueSkipped), std::string::npos) << message;
        ASSERT_EQ(GetTotalDeviceSize(), 1);
        EXPECT_EQ(GetDevicePtr(0)->SignalLabelArray.size(), 100000u);
        const std::string again = savedNow();
        EXPECT_TRUE(again == original);
        if (again != original) {
            std::size_t at = 0;
            while (at < again.size() && at < original.size() && again[at] == original[at])
                ++at;
            ADD_FAILURE() << "differs at " << at << " of " << original.size() << "/" << again.size() << ": "
                          << corvanta::testing::escaped(original.substr(at > 200 ? at - 200 : 0, 260)) << "\n"
                          << corvanta::testing::escaped(again.substr(at > 200 ? at - 200 : 0, 260)) << "\n" << message;
        }
    }
}

// A bit's link and another bit's place damaged, in two labels of the mixed-signal instrument's list
// (random-flip seed 98649): "Logic Analyzer_A3" linked to the analog bus, and "DSO _Bit1" on place
// 3, which puts three bits on the analog bus's place 3. The bit whose neighbours are pod A's goes
// back into pod A, told as one value; the two left on the place are judged again, and no other bus
// has it free: their links stay. No healthy bit leaves its bus; the damaged place stays, as nothing
// tells it from one the user set.
TEST_F(SavedDocumentTest, ALinkAndAPlaceDamagedInTwoBitsPutNoHealthyBitOutOfItsBus) {
    makeInstruments();
    const std::vector<LabelView>& saved = originalLabels[0];
    auto labelNamed = [&](const std::string& name) {
        const auto at = std::find_if(saved.begin(), saved.end(), [&](const LabelView& l) { return l.name == name; });
        EXPECT_NE(at, saved.end()) << name;
        return static_cast<int>(at - saved.begin());
    };
    const int moved = labelNamed("Logic Analyzer_A3");
    const int placed = labelNamed("DSO _Bit1");
    const long long analogBus = saved[static_cast<std::size_t>(placed)].fields[15];
    ASSERT_NE(saved[static_cast<std::size_t>(moved)].fields[15], analogBus);
    std::string bytes = original;
    putI32(bytes, nthIn(bytes, 0, "#WBS\n", moved) + 5, static_cast<std::int32_t>(analogBus));
    putI32(bytes, nthIn(bytes, 0, "#FWBT\n", placed) + 6, 3);
    const DocumentReport report = open(bytes);
    ASSERT_TRUE(report.succeeded());
    const std::string message = described(report);
    expectOthersOpenedWhole(report, message, 0);
    EXPECT_EQ(message.find("taken out of its bus"), std::string::npos) << message;
    EXPECT_NE(message.find("- " + std::string(kNames[0]) + ": " + kValueSkipped), std::string::npos) << message;
    std::vector<LabelView> expected = saved;
    expected[static_cast<std::size_t>(placed)].fields[13] = 3;
    EXPECT_EQ(labelsOf(GetDevicePtr(0)), expected);
}
