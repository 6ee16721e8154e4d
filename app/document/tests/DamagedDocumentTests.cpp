// Documents damaged the way disks and copies damage them: one device's section holds a wrong, lost
// or changed byte. The damage must stay in that device's section: every other device opens whole,
// the damaged one is named in the open report, and a save after opening keeps every intact device
// byte for byte.
#include "SavedDocumentTestSupport.h"

#include "Mutator.h"
#include "core/DeviceSetSection.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/DeviceModuleApp.h"
#include "kit/WaveSection.h"
#include "store/DeviceCodes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string_view>

using namespace doctest;
using corvanta::DocumentReport;
using corvanta::SectionLosses;

namespace {

// The bytes with twenty bits flipped at random from `first` on (the places flipped, when asked).
std::string flippedAtRandom(std::string bytes, std::size_t first, std::uint32_t seed,
                            std::vector<std::size_t>* places = nullptr) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> place(first, bytes.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int flip = 0; flip < 20; ++flip) {
        const std::size_t at = place(random);
        bytes[at] ^= static_cast<char>(1 << bit(random));
        if (places)
            places->push_back(at);
    }
    return bytes;
}

// The seeds of the random-flip test: CORVANTA_FLIP_SEEDS as "first-last" (or one seed), 1-80 when
// unset, so that a long run over thousands of seeds needs no rebuild.
std::pair<std::uint32_t, std::uint32_t> flipSeeds() {
    std::uint32_t first = 1;
    std::uint32_t last = 80;
    if (const char* text = std::getenv("CORVANTA_FLIP_SEEDS"); text && *text) {
        const std::string_view range(text);
        const std::size_t dash = range.find('-');
        const std::string_view from = range.substr(0, dash);
        const std::string_view to = dash == std::string_view::npos ? from : range.substr(dash + 1);
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        const auto [endA, errA] = std::from_chars(from.data(), from.data() + from.size(), a);
        const auto [endB, errB] = std::from_chars(to.data(), to.data() + to.size(), b);
        if (errA != std::errc() || errB != std::errc() || endA != from.data() + from.size() ||
            endB != to.data() + to.size() || a == 0 || b < a)
            ADD_FAILURE() << "CORVANTA_FLIP_SEEDS reads \"" << text << "\"; expected first-last, as 1-10000";
        else
            first = a, last = b;
    }
    return {first, last};
}

} // namespace

TEST_F(DamagedDocumentTest, TheAllFourDocumentOpensWholeAndSavesAgainByteForByte) {
    makeAllFour();
    const DocumentReport report = open(original);
    ASSERT_TRUE(report.succeeded());
    EXPECT_FALSE(report.hasWarnings()) << described(report);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(recordsOf(GetDevicePtr(d)), originalRecords[static_cast<std::size_t>(d)]) << d;
    EXPECT_EQ(savedNow(), original);
}

// One damaged byte in one device's capture block, for each device and each kind of damage.
TEST_F(DamagedDocumentTest, OneDamagedByteInACaptureStaysInItsDevicesSection) {
    makeAllFour();
    struct Damage {
        const char* name;
        std::function<void(std::string&, const CaptureAt&)> apply;
    };
    const Damage damages[] = {
        {"a separator", [](std::string& b, const CaptureAt& c) { b[c.records + 13] = 'X'; }},
        {"a deleted byte", [](std::string& b, const CaptureAt& c) { b.erase(c.records + 3 * kRecordBytes + 2, 1); }},
        {"a count of 0", [](std::string& b, const CaptureAt& c) { putI64(b, c.count, 0); }},
        {"a count past the end", [](std::string& b, const CaptureAt& c) { putI64(b, c.count, kRecords + 7); }},
        {"a time running backwards",
         [](std::string& b, const CaptureAt& c) { putI64(b, c.records + 5 * kRecordBytes, kStep); }},
    };
    const char* const names[] = {"Bench MSO", "Bench DSO", "Bench LA", "Bench FG"};
    for (std::size_t damaged = 0; damaged < 4; ++damaged) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(names[damaged]) + ", " + damage.name);
            std::string bytes = original;
            damage.apply(bytes, captureOf(original, damaged));
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(GetTotalDeviceSize(), 4);
            ASSERT_EQ(report.devices.devices.size(), 4u);
            EXPECT_FALSE(report.devices.truncated);
            const std::string message = described(report);
            for (std::size_t d = 0; d < 4; ++d) {
                const DeviceLoadOutcome& outcome = report.devices.devices[d];
                if (d == damaged) {
                    EXPECT_TRUE(outcome.hasProblems()) << message;
                    EXPECT_NE(message.find(std::string("- ") + names[d] + ": "), std::string::npos) << message;
                    continue;
                }
                EXPECT_FALSE(outcome.hasProblems()) << names[d] << "\n" << message;
                EXPECT_EQ(message.find(names[d]), std::string::npos) << message;
                EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]) << names[d];
            }
            expectIntactSectionsSavedAsBefore(damaged);
        }
    }
}

// One damaged byte in a line of a device's section that hides a block from a reader that follows
// the lines: the capture's tag, the line feed after it (the capture would be read as lines), the line
// feed after a list's tag (the list's "{" joins the tag's line, and the settings block would close
// one line early and the section right after it, before its labels and capture). The line is read by
// its shape: the device keeps its settings, labels and capture, and is named for the damaged line.
TEST_F(DamagedDocumentTest, ADamagedLineThatHidesABlockCostsOnlyItself) {
    makeAllFour();
    struct Damage {
        const char* name;
        std::function<void(std::string&, std::size_t)> apply; // the section's first byte
    };
    const Damage damages[] = {
        {"the capture's tag", [](std::string& b, std::size_t s) { b[b.find("#Wave\n", s) + 4] ^= 1; }},
        {"the line feed after the capture's tag",
         [](std::string& b, std::size_t s) { b[b.find("#Wave\n", s) + 5] = '*'; }},
        {"the line feed after a list's tag",
         [](std::string& b, std::size_t s) {
             const std::size_t end = b.find("}\n#DEVICE\n", s);
             std::size_t tag = b.find("#PTR\n", s);
             if (tag == std::string::npos || tag > end)
                 tag = b.find("#VCursor\n", s);
             b[b.find('\n', tag)] = '*';
         }},
    };
    const char* const names[] = {"Bench MSO", "Bench DSO", "Bench LA", "Bench FG"};
    for (std::size_t damaged = 0; damaged < 4; ++damaged) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(names[damaged]) + ", " + damage.name);
            std::string bytes = original;
            damage.apply(bytes, sectionStarts(original).at(damaged));
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(report.devices.devices.size(), 4u);
            const std::string message = described(report);
            for (std::size_t d = 0; d < 4; ++d) {
                if (d == damaged) {
                    EXPECT_TRUE(report.devices.devices[d].hasProblems()) << message;
                    EXPECT_NE(message.find(std::string("- ") + names[d] +
                                           ": a line that frames its section or one of its blocks"),
                              std::string::npos)
                        << message;
                } else {
                    EXPECT_FALSE(report.devices.devices[d].hasProblems()) << names[d] << "\n" << message;
                }
                EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]) << names[d];
            }
            // Every device, the damaged one too, saves again as it was saved.
            EXPECT_EQ(savedNow(), original);
        }
    }
}

// Bytes changed at random all over the devices' sections (seeded): each document opens, and every
// device is either named in the report or holds its capture as saved.
TEST_F(DamagedDocumentTest, RandomlyDamagedDocumentsNameEveryDamagedDevice) {
    makeAllFour();
    const std::size_t first = sectionStarts(original).front();
    const char* const names[] = {"Bench MSO", "Bench DSO", "Bench LA", "Bench FG"};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const DocumentReport report = open(flippedAtRandom(original, first, seed));
        ASSERT_TRUE(report.succeeded());
        ASSERT_EQ(GetTotalDeviceSize(), 4);
        const std::string message = described(report);
        for (std::size_t d = 0; d < 4; ++d) {
            if (report.devices.devices[d].hasProblems()) {
                EXPECT_NE(message.find(names[d]), std::string::npos) << message;
                continue;
            }
            EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]) << names[d] << "\n" << message;
        }
    }
}

// ---- Documents as the instruments save them ---------------------------------------------------------

namespace {

// Where the parts of one device's section lie in the saved document (found by the layout, from
// the saved bytes): each label block, each capture record, and the bytes of each that are framing
// (tag and brace lines, separators) rather than values.
struct SectionMap {
    std::vector<std::pair<std::size_t, std::size_t>> labels;  // [begin, end) of each label block
    std::vector<std::pair<std::size_t, std::size_t>> records; // [begin, end) of each record
    std::pair<std::size_t, std::size_t> labelCount;           // the int32 of "#PROBE"
    std::pair<std::size_t, std::size_t> recordCount;          // the int64 of "#Wave"
    std::size_t captureEnd = 0;                               // the end of the capture block
    std::vector<bool> framing;                                // by place in the document
};

SectionMap mapSection(const SavedDocumentTest& t, const std::string& doc, std::size_t device) {
    SectionMap m;
    m.framing.assign(doc.size(), false);
    const std::size_t probe = nthIn(doc, device, "#PROBE\n", 0);
    m.labelCount = {probe + 7, probe + 11};
    std::size_t at = probe + 11 + 2; // after the list's "{"
    for (std::size_t l = 0; l < t.originalLabels[device].size(); ++l) {
        const std::size_t begin = at;
        auto frame = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                m.framing[at + i] = true;
            at += n;
        };
        frame(2); // "{\n"
        while (doc.compare(at, 2, "}\n") != 0) {
            const std::size_t lf = doc.find('\n', at);
            const std::string tag = doc.substr(at, lf - at);
            frame(lf + 1 - at);
            if (tag == "#NAM")
                at = doc.find('\0', at) + 1;
            else if (tag == "#HHT0" || tag == "#HHT1")
                at += 8;
            else
                at += 4;
        }
        frame(2);
        m.labels.push_back({begin, at});
    }
    const CaptureAt capture = captureOf(doc, device);
    m.recordCount = {capture.count, capture.count + 8};
    for (std::size_t r = 0; r < t.originalRecords[device].size(); ++r) {
        const std::size_t begin = t.recordAt(device, r);
        const std::size_t end = t.recordAt(device, r + 1);
        for (std::size_t sep = begin + 8 + 5; sep < end; sep += 6)
            m.framing[sep] = true;
        m.records.push_back({begin, end});
    }
    m.captureEnd = m.records.back().second + 8 + 1 + 2;
    return m;
}

// The same time and the same changes, in any order.
bool sameChanges(const RecordSpec& a, const RecordSpec& b) {
    auto x = a.changes, y = b.changes;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return a.time == b.time && x == y;
}

} // namespace

// Each kind of damage, in each instrument's section and a file device's of a document the program
// saved. The report names the damaged device and what was lost, with numbers that match the damage;
// the records and labels that are whole in the file are all kept, and no record stands at a time the
// file does not hold; every other device opens whole and saves again byte for byte.
TEST_F(SavedDocumentTest, EachDamageIsToldWithWhatItCost) {
    makeInstruments();
    {
        SCOPED_TRACE("undamaged");
        const DocumentReport report = open(original);
        ASSERT_TRUE(report.succeeded());
        EXPECT_FALSE(report.hasWarnings()) << described(report);
        EXPECT_EQ(savedNow(), original);
    }
    constexpr std::size_t kBackwards = 60; // a record before time 0: -5,200 ns
    constexpr std::int64_t kBackwardsTime = kFirstTime + static_cast<std::int64_t>(kBackwards) * kTimeStep;
    static_assert(kBackwardsTime < 0);
    auto timeOf = [](std::size_t r) { return std::to_string(kFirstTime + static_cast<std::int64_t>(r) * kTimeStep); };
    struct Expect {
        std::vector<std::size_t> recordsOut; // records taken out
        std::int64_t cutAfter = 0;           // with records lost to a cut: the time the capture ends
        std::string told;                    // what the report says of the device (after its name)
        std::vector<LabelView> labels = {};  // the labels read (empty: as saved)
        int penLabel = -1;                   // a label whose high pen width is its default
        bool captureLost = false;            // no record could be read
    };
    struct Damage {
        const char* name;
        // Applies the damage to the device's section; what the report must say.
        std::function<Expect(SavedDocumentTest&, std::string&, std::size_t)> apply;
        bool notForUnboundedStreams = false; // not for the generator and the file device
    };
    auto allFrom = [](std::size_t first) {
        std::vector<std::size_t> out;
        for (std::size_t r = first; r < kCaptureRecords; ++r)
            out.push_back(r);
        return out;
    };
    const Damage
        damages[] =
            {
                {"a #PROBE count too small",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI32(b, nthIn(b, d, "#PROBE\n", 0) + 7,
                            static_cast<std::int32_t>(t.originalLabels[d].size() - 2));
                     return Expect{{},
                                   0,
                                   "the count of its signals is damaged; all " +
                                       std::to_string(t.originalLabels[d].size()) + " signals in the file were read"};
                 }},
                {"a #PROBE count too large",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI32(b, nthIn(b, d, "#PROBE\n", 0) + 7,
                            static_cast<std::int32_t>(t.originalLabels[d].size() + 3));
                     return Expect{{},
                                   0,
                                   "the count of its signals is damaged; all " +
                                       std::to_string(t.originalLabels[d].size()) + " signals in the file were read"};
                 }},
                {"a #Wave count too small",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     putI64(b, captureOf(b, d).count, kCaptureRecords - 100);
                     return Expect{
                         {}, 0, "the count of its capture's records is damaged; all 240 records in the file were read"};
                 }},
                {"a #Wave count of 0",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     putI64(b, captureOf(b, d).count, 0);
                     return Expect{
                         {}, 0, "the count of its capture's records is damaged; all 240 records in the file were read"};
                 }},
                {"a #Wave count too large",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     putI64(b, captureOf(b, d).count, kCaptureRecords + 100);
                     return Expect{
                         {}, 0, "the count of its capture's records is damaged; all 240 records in the file were read"};
                 }},
                {"a label's tag damaged",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     // The "#ICD" of the first bit of a bus: its value and every tag after it are still read.
                     b[nthIn(b, d, "#ICD\n", static_cast<int>(t.firstBusBit(d))) + 2] = 'X';
                     return Expect{{}, 0, "1 value of its section"};
                 }},
                {"the last tag of a label damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#BFCO\n", 1) + 1] = ']';
                     return Expect{{}, 0, "1 value of its section"};
                 }},
                {"a label's opening line damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#INX\n", 2) - 2] = 'y';
                     return Expect{{}, 0, "1 value of its section"};
                 }},
                {"a label's closing line damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#BFCO\n", 1) + 10] = '|';
                     return Expect{{}, 0, "1 value of its section"};
                 }},
                {"the last label's closing line damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "}\n#Wave\n", 0) - 2] = '|';
                     return Expect{{}, 0, "value"};
                 }},
                {"the time base's tag damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#WaveT\n", 0) + 4] ^= 0x01;
                     return Expect{{}, 0, "a line that frames its section or one of its blocks"};
                 }},
                {"the capture's opening line damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[captureOf(b, d).records - 2] ^= 0x02;
                     return Expect{{}, 0, "a line that frames its section or one of its blocks"};
                 }},
                {"the capture's tag damaged",
                 [](SavedDocumentTest&, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#Wave\n", 0) + 4] ^= 0x01;
                     return Expect{{}, 0, "a line that frames its section or one of its blocks"};
                 }},
                {"a pen width of 57,089",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     const std::size_t l = t.firstSignal(d);
                     putI32(b, nthIn(b, d, "#HPI\n", static_cast<int>(l)) + 5, 57089);
                     return Expect{{},
                                   0,
                                   "a pen width of " + t.originalLabels[d][l].name + " was damaged",
                                   {},
                                   static_cast<int>(l)};
                 }},
                {"one byte of a bit's #WBS tag (its place names its bus)",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     b[nthIn(b, d, "#WBS\n", static_cast<int>(t.firstBusBit(d))) + 2] ^= 0x10;
                     return Expect{{}, 0, "1 value of its section"};
                 }},
                {"one byte of a bit's #WBS tag, its place that of the bit after it",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     // No bus has the place free: the bit's bus cannot be told.
                     const std::size_t l = t.firstBusBit(d);
                     b[nthIn(b, d, "#WBS\n", static_cast<int>(l)) + 2] ^= 0x10;
                     const long long place = t.originalLabels[d][l + 1].fields[13];
                     putI32(b, nthIn(b, d, "#FWBT\n", static_cast<int>(l)) + 6, static_cast<std::int32_t>(place));
                     std::vector<LabelView> labels = t.originalLabels[d];
                     labels[l].fields[12] = 0;  // no bit of a bus
                     labels[l].fields[13] = place;
                     labels[l].fields[15] = -1; // no parent
                     return Expect{{}, 0, t.originalLabels[d][l].name + " was taken out of its bus", labels};
                 }},
                {"one byte of a signal's #SRC",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     const std::size_t l = t.firstSignal(d);
                     b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 1] ^= 0x04;
                     std::vector<LabelView> labels = t.originalLabels[d];
                     labels[l].fields[6] = -1;
                     return Expect{{}, 0, t.originalLabels[d][l].name + " was taken off its source", labels};
                 }},
                {"a signal taken off its source, and the separator before one of its changes",
                 // Each alone costs nothing: the change is still one of the device's sources, so the
                 // separator before it is read as the one that fits.
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     std::size_t l = t.firstSignal(d);
                     for (std::size_t k = 0; k < t.originalLabels[d].size(); ++k)
                         if (!t.originalLabels[d][k].fields[11] &&
                             t.originalLabels[d][k].fields[6] > t.originalLabels[d][l].fields[6])
                             l = k;
                     const auto source = static_cast<std::int32_t>(t.originalLabels[d][l].fields[6]);
                     b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 1] ^= 0x04;
                     // A record past the first in which the signal's change is not the first.
                     for (std::size_t r = 1; r < kCaptureRecords; ++r) {
                         const auto& changes = t.originalRecords[d][r].changes;
                         for (std::size_t c = 1; c < changes.size(); ++c)
                             if (changes[c].first == source) {
                                 b[t.recordAt(d, r) + 8 + 6 * c - 1] = 'X';
                                 r = kCaptureRecords;
                                 break;
                             }
                     }
                     std::vector<LabelView> labels = t.originalLabels[d];
                     labels[l].fields[6] = -1;
                     return Expect{{}, 0, t.originalLabels[d][l].name + " was taken off its source", labels};
                 }},
                {"one byte of a signal's #NAM",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     const std::size_t l = t.firstSignal(d);
                     b[nthIn(b, d, "#NAM\n", static_cast<int>(l)) + 3] ^= 0x01;
                     std::vector<LabelView> labels = t.originalLabels[d];
                     labels[l].name.clear();
                     return Expect{{},
                                   0,
                                   "the signal on source " + std::to_string(t.originalLabels[d][l].fields[6]) +
                                       " lost its name",
                                   labels};
                 }},
                {"a source id out of order (an instrument's records name their sources in order, each once)",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     // Record 3 holds two changes or more: its first source turned into its second, a
                     // source the device has.
                     std::size_t r = 3;
                     while (t.originalRecords[d][r].changes.size() < 2)
                         ++r;
                     const auto& changes = t.originalRecords[d][r].changes;
                     putI32(b, t.recordAt(d, r) + 8, changes[1].first);
                     return Expect{{}, 0, "1 record of its capture names"};
                 }},
                {"two labels on one source",
                 [](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     std::vector<std::size_t> signals;
                     for (std::size_t l = 0; l < t.originalLabels[d].size(); ++l)
                         if (!t.originalLabels[d][l].fields[11])
                             signals.push_back(l);
                     const auto source = static_cast<std::int32_t>(t.originalLabels[d][signals[0]].fields[6]);
                     putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(signals[1])) + 5, source);
                     std::vector<LabelView> labels = t.originalLabels[d];
                     labels[signals[1]].fields[6] = source;
                     return Expect{{}, 0, "1 signal of its section has the source of another", labels};
                 }},
                {"a time running backwards, the next record in order",
                 [timeOf](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI64(b, t.recordAt(d, kBackwards), kFirstTime);
                     return Expect{{kBackwards},
                                   0,
                                   "1 record of its capture had a damaged time and was taken out, after " +
                                       timeOf(kBackwards - 1) + " ns"};
                 }},
                {"a middle record's time moved forward inside the capture",
                 [timeOf](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI64(b, t.recordAt(d, kBackwards), kFirstTime + 200 * kTimeStep);
                     return Expect{{kBackwards},
                                   0,
                                   "1 record of its capture had a damaged time and was taken out, after " +
                                       timeOf(kBackwards - 1) + " ns"};
                 }},
                {"a time running backwards, the next too",
                 [timeOf](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI64(b, t.recordAt(d, kBackwards), kFirstTime);
                     putI64(b, t.recordAt(d, kBackwards + 1), kFirstTime + 1);
                     return Expect{{kBackwards, kBackwards + 1},
                                   0,
                                   "2 records of its capture had a damaged time and were taken out, the first after " +
                                       timeOf(kBackwards - 1) + " ns"};
                 }},
                {"two times moved forward past the records after them",
                 [timeOf](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     putI64(b, t.recordAt(d, kBackwards), kFirstTime + 200 * kTimeStep);
                     putI64(b, t.recordAt(d, kBackwards + 1), kFirstTime + 201 * kTimeStep);
                     return Expect{{kBackwards, kBackwards + 1},
                                   0,
                                   "2 records of its capture had a damaged time and were taken out, the first after " +
                                       timeOf(kBackwards - 1) + " ns"};
                 }},
                {"nine times running backwards: more than a run of damaged times",
                 [allFrom](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     for (std::size_t k = 0; k < 9; ++k)
                         putI64(b, t.recordAt(d, kBackwards + k), kFirstTime + static_cast<std::int64_t>(k));
                     const std::int64_t last = kBackwardsTime - kTimeStep;
                     return Expect{allFrom(kBackwards), last,
                                   "damaged after " + std::to_string(last) + " ns: it ends there, and the " +
                                       std::to_string(kCaptureRecords - kBackwards) + " records after it were lost"};
                 }},
                {"a capture cut before 0 (a byte lost)",
                 [allFrom](SavedDocumentTest& t, std::string& b, std::size_t d) {
                     b.erase(t.recordAt(d, kBackwards) + 3, 1);
                     const std::int64_t last = kBackwardsTime - kTimeStep;
                     return Expect{allFrom(kBackwards), last,
                                   "its section is damaged after " + std::to_string(last) +
                                       " ns; what was read before the damage is shown, and the " +
                                       std::to_string(kCaptureRecords - kBackwards) + " records after it were lost"};
                 }},
            };
    for (std::size_t damaged = 0; damaged < kDevices; ++damaged) {
        for (const Damage& damage : damages) {
            if (damage.notForUnboundedStreams && (damaged == kGenerator || damaged == kFileDevice))
                continue;
            // A recording keeps the order of its file, and its signals may share a source (aliases).
            const std::string name = damage.name;
            if ((name.find("a source id out of order") == 0 || name == "two labels on one source") &&
                damaged == kFileDevice)
                continue;
            SCOPED_TRACE(std::string(kNames[damaged]) + ", " + damage.name);
            std::string bytes = original;
            Expect expect = damage.apply(*this, bytes, damaged);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(report.devices.devices.size(), kDevices);
            const std::string message = described(report);
            for (std::size_t d = 0; d < kDevices; ++d) {
                SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
                if (d != damaged) {
                    EXPECT_FALSE(report.devices.devices[d].hasProblems()) << kNames[d] << "\n" << message;
                    EXPECT_EQ(message.find(kNames[d]), std::string::npos) << message;
                    EXPECT_EQ(labelsOf(h), originalLabels[d]) << kNames[d];
                    EXPECT_EQ(recordsOf(h), originalRecords[d]) << kNames[d];
                    continue;
                }
                EXPECT_TRUE(report.devices.devices[d].hasProblems()) << message;
                const std::size_t line = message.find(std::string("- ") + kNames[d] + ": ");
                ASSERT_NE(line, std::string::npos) << message;
                EXPECT_NE(message.find(expect.told, line), std::string::npos) << expect.told << "\n" << message;
                // Every label whole in the file is kept as saved; a damaged one lost only what it is
                // told to have lost.
                std::vector<LabelView> labels = expect.labels.empty() ? originalLabels[d] : expect.labels;
                const std::vector<LabelView> read = labelsOf(h);
                if (expect.penLabel >= 0 && read.size() == labels.size()) {
                    const long long width = read[static_cast<std::size_t>(expect.penLabel)].fields[19];
                    EXPECT_NE(width, 57089);
                    EXPECT_GE(width, 0);
                    labels[static_cast<std::size_t>(expect.penLabel)].fields[19] = width; // the default
                }
                EXPECT_EQ(read, labels);
                // The capture: what the damage took out, and no more; a cut capture ends at its last
                // record kept.
                std::vector<RecordSpec> kept;
                for (std::size_t r = 0; r < originalRecords[d].size(); ++r)
                    if (std::find(expect.recordsOut.begin(), expect.recordsOut.end(), r) == expect.recordsOut.end())
                        kept.push_back(originalRecords[d][r]);
                if (std::string(damage.name).find("a source id out of order") != 0) {
                    EXPECT_EQ(recordsOf(h), kept);
                }
                const ValueChangeStore& s = *h->pSharedMem;
                if (expect.captureLost) {
                    EXPECT_EQ(s.TimeCount, 0);
                } else if (expect.cutAfter != 0) {
                    EXPECT_EQ(s.EndTime, expect.cutAfter);
                    EXPECT_EQ(s.ChangeTime[s.TimeCount], expect.cutAfter);
                } else {
                    EXPECT_EQ(s.EndTime, kEndTime);
                }
            }
            expectIntactSectionsSavedAsBefore(damaged);
        }
    }
}

// Twenty bytes flipped at random in the devices' sections of a saved document, for fixed seeds. No
// device is lost: each reads its own section. A device the report does not name saves again as it
// was saved, but for the flipped bytes themselves (a value changed into another it may take: nothing
// tells it from a user's choice). In a named one every label or record that differs from what was
// saved holds a flipped byte, follows a flipped framing byte of its block (a tag or brace line of a
// label, the capture's time base or end, a separator the bytes after it cannot tell), or is a bus
// the report names as having lost a bit; every record lost is counted in the report; and no record
// kept lies at a time that no record saved has, but for records whose time was flipped. A flipped
// separator that only one reading fits (no other flip among the bytes that tell it) costs at most
// the change it hit. A first record kept at a time no record saved has lies within what an
// instrument that captures into its memory captures of the last record kept, beside a cut too. A
// flip elsewhere in a section (its settings, its "#DEVICE" and brace lines, the "#PROBE" and "#Wave"
// tags) excuses no loss of a label or record.
class RandomFlipTest : public SavedDocumentTest {
protected:
    // sources: of each device, the sources it can have changes of.
    void flipAtRandom(const std::vector<std::int32_t>& deviceSources);
};

TEST_F(RandomFlipTest, RandomlyFlippedBytesCostOnlyWhatTheyHit) {
    // The file device's recording starts at 0, as every recording imported from a file does.
    makeInstruments(0);
    flipAtRandom(std::vector<std::int32_t>(std::begin(kSourcesOf), std::end(kSourcesOf)));
}

// The same instruments beside a recording imported from a VCD file, on uneven whole microseconds,
// with a variable declared again under another's code (an alias: two labels on one source).
TEST_F(RandomFlipTest, RandomlyFlippedBytesOfADocumentWithAnAliasedRecordingCostOnlyWhatTheyHit) {
    std::vector<std::int64_t> times;
    for (int r = 0; r < kCaptureRecords; ++r)
        times.push_back(kFirstTime + r * kTimeStep);
    addInstruments(times, kEndTime);
    importVcd(unevenRecording(300, 640, 641, true).vcd);
    saveOriginal();
    const SharedMemControlHandle* file = GetDevicePtr(static_cast<int>(kFileDevice));
    ASSERT_EQ(file->SignalLabelArray.size(), 9u);
    ASSERT_EQ(file->SignalLabelArray[0]->Source, file->SignalLabelArray[8]->Source);
    ASSERT_EQ(originalRecords[kFileDevice].size(), 300u);
    std::vector<std::int32_t> sources(std::begin(kSourcesOf), std::end(kSourcesOf));
    sources[kFileDevice] = 8; // D0 to D7; the alias has D0's
    flipAtRandom(sources);
}

void RandomFlipTest::flipAtRandom(const std::vector<std::int32_t>& deviceSources) {
    const std::size_t first = sectionStarts(original).front();
    std::vector<SectionMap> maps;
    for (std::size_t d = 0; d < kDevices; ++d)
        maps.push_back(mapSection(*this, original, d));
    const std::vector<std::size_t> starts = sectionStarts(original);
    const auto [firstSeed, lastSeed] = flipSeeds();
    for (std::uint32_t seed = firstSeed; seed <= lastSeed; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::size_t> flips;
        const std::string bytes = flippedAtRandom(original, first, seed, &flips);
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        ASSERT_EQ(GetTotalDeviceSize(), static_cast<int>(kDevices));
        const std::string message = described(report);
        const std::string again = savedNow();
        const std::vector<std::size_t> startsAgain = sectionStarts(again);
        for (std::size_t d = 0; d < kDevices; ++d) {
            SCOPED_TRACE(kNames[d]);
            SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            const DeviceLoadOutcome& outcome = report.devices.devices[d];
            const SectionMap& m = maps[d];
            auto flippedIn = [&](std::size_t begin, std::size_t end) {
                return std::any_of(flips.begin(), flips.end(), [&](std::size_t f) { return f >= begin && f < end; });
            };
            // The flips in the device's section, for a failure's message.
            std::string flipsHere = "\nflips in the section:";
            for (const std::size_t f : flips)
                if (f >= starts[d] && f < starts[d + 1])
                    flipsHere += "\n  at " + std::to_string(f - starts[d]) + " of " +
                                 corvanta::testing::escaped(original.substr(f - 8, 16));
            // The device read its own section: it is not lost.
            EXPECT_TRUE(outcome.status == DeviceLoadOutcome::Loaded || outcome.status == DeviceLoadOutcome::Damaged)
                << message << flipsHere;
            const bool named = message.find(std::string("- ") + kNames[d] + ":") != std::string::npos;
            EXPECT_EQ(named, outcome.hasProblems()) << message;
            if (!named) {
                // Saved again as it was saved, but for the flipped bytes. A flipped value of a settings
                // block (before the label list) may read as another value the device may take, which
                // nothing tells from a user's choice; the settings that follow from it are written
                // again from it (in other bytes of the blocks, of another length too). So with such a
                // flip the section is compared from its label list on.
                std::string was = sectionOf(original, d);
                std::string now = startsAgain.size() == starts.size() ? sectionOf(again, d) : std::string();
                std::size_t from = 0; // where the compared bytes begin in the section saved
                if (const std::size_t probe = nthIn(original, d, "#PROBE\n", 0); flippedIn(starts[d], probe)) {
                    from = probe - starts[d];
                    const std::size_t probeNow = now.find("#PROBE\n");
                    was = was.substr(from);
                    now = probeNow == std::string::npos ? std::string() : now.substr(probeNow);
                }
                // Not ASSERT: a long run over many seeds tells every seed that fails.
                if (now.size() != was.size()) {
                    ADD_FAILURE() << "the section saved again is " << now.size() << " bytes, was " << was.size()
                                  << "\n"
                                  << message << flipsHere;
                    continue;
                }
                for (std::size_t i = 0; i < was.size(); ++i)
                    if (now[i] != was[i])
                        EXPECT_TRUE(std::find(flips.begin(), flips.end(), starts[d] + from + i) != flips.end())
                            << "byte " << from + i << " of the section changed, not flipped\n"
                            << message << flipsHere;
                continue;
            }
            std::size_t labelFraming = std::string::npos;   // the first flipped framing byte of the labels
            std::size_t captureFraming = std::string::npos; // ... of the capture
            std::vector<long long> sources;
            for (const LabelView& l : originalLabels[d])
                sources.push_back(l.fields[6]);
            // Flipped separators that only one reading fits, by record: the changes they hit.
            std::map<std::size_t, std::set<std::size_t>> separatorsHit;
            std::set<std::size_t> toldSeparators;
            for (const std::size_t f : flips) {
                if (f < starts[d] || f >= starts[d + 1])
                    continue;
                const bool inLabels = f >= m.labels.front().first && f < m.labels.back().second;
                const bool inRecords = f >= m.records.front().first && f < m.records.back().second;
                if (inLabels && m.framing[f]) {
                    labelFraming = std::min(labelFraming, f);
                } else if (inRecords && m.framing[f]) {
                    // The record the separator stands in, and the bytes that tell it: the record's
                    // own time on, up to a change and a time and a change after it.
                    const auto record = std::partition_point(m.records.begin(), m.records.end(),
                                                             [&](const auto& r) { return r.second <= f; });
                    const std::size_t r = static_cast<std::size_t>(record - m.records.begin());
                    const bool alone = std::none_of(flips.begin(), flips.end(), [&](std::size_t o) {
                        return o != f && o >= record->first && o <= f + 20;
                    });
                    if (alone && onlyOneSeparatorFits(original, f, originalRecords[d][r].time, sources, deviceSources[d],
                                                      bytes[f])) {
                        separatorsHit[r].insert((f - record->first - 8) / 6);
                        toldSeparators.insert(f);
                    } else {
                        captureFraming = std::min(captureFraming, f);
                    }
                } else if (f >= m.recordCount.second && f < m.captureEnd && !inRecords) {
                    captureFraming = std::min(captureFraming, m.records.front().first); // time base, end
                }
            }
            auto flippedBeyondSeparators = [&](std::size_t begin, std::size_t end) {
                return std::any_of(flips.begin(), flips.end(), [&](std::size_t f) {
                    return f >= begin && f < end && toldSeparators.count(f) == 0;
                });
            };
            // Labels: each one read that differs holds a flip or follows a flipped framing byte. A
            // label's class index numbers it among the labels of its class, so a flip of another
            // label's class may renumber it: one that differs in that alone is excused by a flip in
            // the labels.
            const std::vector<LabelView> read = labelsOf(h);
            for (std::size_t l = 0; l < originalLabels[d].size(); ++l) {
                const auto [begin, end] = m.labels[l];
                const bool same = l < read.size() && read[l] == originalLabels[d][l];
                const bool busLostABit =
                    originalLabels[d][l].fields[11] &&
                    message.find("was taken out of its bus", message.find(kNames[d])) != std::string::npos;
                bool renumbered = false;
                if (!same && l < read.size() && flippedIn(m.labels.front().first, m.labels.back().second)) {
                    LabelView numbered = read[l];
                    numbered.fields[3] = originalLabels[d][l].fields[3];
                    renumbered = numbered == originalLabels[d][l];
                }
                if (!same && !busLostABit && !renumbered)
                    EXPECT_TRUE(flippedIn(begin, end) || labelFraming < end) << "label " << l << "\n"
                                                                             << (l < read.size() ? read[l] : LabelView{}) << "\n" << originalLabels[d][l] << "\n"
                                                                             << message << flipsHere;
            }
            // No label is lost: a damaged one is kept with what it lost told.
            EXPECT_GE(read.size(), originalLabels[d].size()) << message << flipsHere;
            // Records: by time.
            const std::vector<RecordSpec> records = recordsOf(h);
            std::set<std::int64_t> timesRead;
            for (const RecordSpec& r : records)
                timesRead.insert(r.time);
            std::set<std::int64_t> timesSaved;
            std::size_t timeFlipped = 0;
            std::int64_t lost = 0;
            std::map<std::int64_t, const RecordSpec*> readAt;
            for (const RecordSpec& r : records)
                readAt[r.time] = &r;
            for (std::size_t r = 0; r < originalRecords[d].size(); ++r) {
                const auto [begin, end] = m.records[r];
                const RecordSpec& saved = originalRecords[d][r];
                timesSaved.insert(saved.time);
                const bool ownTimeFlipped = flippedIn(begin, begin + 8);
                timeFlipped += ownTimeFlipped;
                const auto at = readAt.find(saved.time);
                if (at == readAt.end() && !ownTimeFlipped)
                    ++lost;
                auto timeFlippedOf = [&](std::size_t k) {
                    return k < m.records.size() && flippedIn(m.records[k].first, m.records[k].first + 8);
                };
                // A first record taken out for its damaged time hands its levels to the record
                // after it, for every source that record does not change itself; the first two,
                // taken out together where the reader could not tell which of them moved, to the
                // third (the second's over the first's). A change of theirs that holds a flip may
                // be lost or read as another.
                RecordSpec withFirstLevels = saved;
                std::set<int> hitSources;
                const std::size_t before =
                    r == 1 && timeFlippedOf(0)                                                           ? 1
                    : r == 2 && outcome.losses.firstTwoDropped && (timeFlippedOf(0) || timeFlippedOf(1)) ? 2
                                                                                                         : 0;
                {
                    std::map<int, char> levels;
                    for (std::size_t k = 0; k < before; ++k)
                        for (std::size_t c = 0; c < originalRecords[d][k].changes.size(); ++c) {
                            const auto& change = originalRecords[d][k].changes[c];
                            const std::size_t changeAt = m.records[k].first + 8 + 6 * c;
                            if (flippedIn(changeAt, changeAt + 5))
                                hitSources.insert(change.first);
                            else
                                levels[change.first] = change.second;
                        }
                    for (const auto& [source, level] : levels)
                        if (std::none_of(saved.changes.begin(), saved.changes.end(),
                                         [&](const auto& c) { return c.first == source; }))
                            withFirstLevels.changes.emplace_back(source, level);
                }
                auto sameBesideHit = [&](const RecordSpec& read) {
                    if (hitSources.empty())
                        return sameChanges(read, withFirstLevels);
                    // The changes a flip hit are left out of both, and one read as another source.
                    auto keep = [&](const RecordSpec& from, bool other) {
                        RecordSpec out{from.time, {}};
                        for (const auto& c : from.changes) {
                            const bool expected =
                                std::any_of(withFirstLevels.changes.begin(), withFirstLevels.changes.end(),
                                            [&](const auto& e) { return e.first == c.first; });
                            if (hitSources.count(c.first) == 0 && (expected || !other))
                                out.changes.push_back(c);
                        }
                        return out;
                    };
                    return sameChanges(keep(read, true), keep(withFirstLevels, false));
                };
                const bool same = at != readAt.end() && (*at->second == saved || sameBesideHit(*at->second));
                // A record the reader could not tell from a neighbour whose time was flipped (or
                // from the end entry, for the last) went with it, and the report tells it so.
                const bool endFlipped = flippedIn(m.records.back().second, m.records.back().second + 8);
                const bool wentWithDamagedNeighbour =
                    at == readAt.end() &&
                    ((((r > 0 && timeFlippedOf(r - 1)) || timeFlippedOf(r + 1)) &&
                      (outcome.losses.untoldPairs > 0 || (r <= 1 && outcome.losses.firstTwoDropped))) ||
                     (r + 1 == originalRecords[d].size() && endFlipped && outcome.losses.lastDroppedWithEnd));
                // A record whose only flips are separators that one reading fits lost at most the
                // changes they hit.
                bool lostOnlyHitChanges = false;
                if (const auto hit = separatorsHit.find(r); hit != separatorsHit.end() && at != readAt.end()) {
                    lostOnlyHitChanges = at->second->changes.size() <= saved.changes.size();
                    for (std::size_t k = 0; k < saved.changes.size(); ++k) {
                        const bool kept = std::find(at->second->changes.begin(), at->second->changes.end(),
                                                    saved.changes[k]) != at->second->changes.end();
                        lostOnlyHitChanges = lostOnlyHitChanges && (kept || hit->second.count(k) > 0);
                    }
                }
                if (!same)
                    EXPECT_TRUE(flippedBeyondSeparators(begin, end) || lostOnlyHitChanges || captureFraming < end ||
                                labelFraming != std::string::npos || wentWithDamagedNeighbour)
                        << "record " << r << " at " << saved.time << "\n"
                        << message << flipsHere;
            }
            const SectionLosses& losses = outcome.losses;
            // A section damaged before its capture tells the whole capture as lost.
            const bool wholeCaptureLost = !losses.captureReached && outcome.status == DeviceLoadOutcome::Damaged;
            const std::int64_t told =
                wholeCaptureLost ? static_cast<std::int64_t>(originalRecords[d].size())
                                 : losses.droppedRecords + 2 * losses.untoldPairs +
                                       (losses.firstRecordDropped ? 1 : 0) + (losses.firstTwoDropped ? 1 : 0) +
                                       (losses.lastDroppedWithEnd ? 1 : 0) + outcome.lostRecords + losses.unreadRecords;
            EXPECT_LE(lost, told) << message << flipsHere;
            std::size_t invented = 0;
            for (const RecordSpec& r : records)
                invented += timesSaved.count(r.time) == 0;
            if (captureFraming == std::string::npos)
                EXPECT_LE(invented, timeFlipped) << message << flipsHere;
            // A first record at a time no record saved has (its own flipped), before a last record
            // kept that was saved so, lies within one capture of it, whether the capture was cut or
            // not: an instrument that captures into its memory captures no more (at the 10 ns step of
            // these captures).
            if (d != kGenerator && d != kFileDevice && records.size() >= 2 &&
                timesSaved.count(records.front().time) == 0 && timesSaved.count(records.back().time) > 0)
                EXPECT_LE(static_cast<double>(records.back().time) - static_cast<double>(records.front().time),
                          static_cast<double>(corvanta::MaxCaptureSpanSteps) * 10)
                    << message << flipsHere;
        }
    }
}

// One damaged byte of the lines that frame a section or its settings, in each device's section of a
// document the program saved: the section's closing line (the byte before the next section's
// "#DEVICE", or the file's last line), the zero byte that ends a settings text, the "}" closing a
// cursor entry, a byte of the "#PROBE" and "#Wave" tags, the first byte of "#DEVICE", the line end
// of the label list's "{"; the capture's head after its count (a byte of "#WaveT", the zero byte
// ending the time base, the "{" before the records and its line end); the closing line and a tag's first byte into a zero byte, which the line
// rule drops; the section's number, which nothing reads. Each device keeps every label, record and
// setting whose bytes are whole, so every one saves again byte for byte (the lost value of a text is
// the device's default, as it was when saved); the report names the damaged device once, with what
// the damage cost (a damaged number costs nothing, and is not told), and never says the file ends.
TEST_F(SavedDocumentTest, OneDamagedByteOfASectionsFrameCostsOnlyItself) {
    makeInstruments();
    const std::vector<std::size_t> starts = sectionStarts(original);
    const std::string framing = "a line that frames its section or one of its blocks";
    const std::string oneValue = "1 value of its section was out of range or damaged";
    struct Damage {
        std::string name;
        std::size_t device;
        std::size_t at;
        char byte;
        std::string told;
    };
    std::vector<Damage> damages;
    for (std::size_t d = 0; d < kDevices; ++d) {
        const std::string name = kNames[d];
        // The last section's closing line is the file's last line.
        damages.push_back({name + ", the section's closing line", d, starts[d + 1] - 2, 'X', framing});
        damages.push_back({name + ", the first byte of #DEVICE", d, starts[d], '#' ^ 0x01, framing});
        const std::size_t probe = nthIn(original, d, "#PROBE\n", 0) + 3;
        damages.push_back({name + ", a byte of #PROBE", d, probe, static_cast<char>(original[probe] ^ 0x04), framing});
        const std::size_t wave = nthIn(original, d, "#Wave\n", 0) + 2;
        damages.push_back({name + ", a byte of #Wave", d, wave, static_cast<char>(original[wave] ^ 0x10), framing});
        // The capture's head after its count: the time base's tag, the zero byte ending its text, the
        // "{" line before the records.
        const std::size_t records = captureOf(original, d).records;
        const std::size_t waveT = nthIn(original, d, "#WaveT\n", 0);
        damages.push_back({name + ", a byte of #WaveT", d, waveT + 3, static_cast<char>(original[waveT + 3] ^ 0x04), framing});
        damages.push_back({name + ", the zero byte after the time base", d, records - 3, '\x10', framing});
        damages.push_back({name + ", the capture's \"{\"", d, records - 2, static_cast<char>('{' ^ 0x02), framing});
        damages.push_back({name + ", the line end after the capture's \"{\"", d, records - 1, '\n' ^ 0x08, framing});
        // Into bytes the line rule drops, and a line end joining the label list's "{" to the first label.
        damages.push_back(
            {name + ", the section's closing line into a zero byte", d, starts[d + 1] - 2, '\0', framing});
        damages.push_back({name + ", the first byte of #Wave into a zero byte", d, wave - 2, '\0', framing});
        const std::size_t list = probe - 3 + 7 + 4 + 1;
        damages.push_back({name + ", the line end of the label list's \"{\"", d, list, '*', oneValue});
        // The number after "#DEVICE" (into another section's, but for the last): it is not used.
        damages.push_back({name + ", the number after #DEVICE", d, starts[d] + 8,
                           static_cast<char>(original[starts[d] + 8] ^ 0x01), ""});
        if (const std::size_t tvl = nthIn(original, d, "#TVL0\n", 0); tvl != std::string::npos)
            damages.push_back(
                {name + ", the zero byte of #TVL0's text", d, original.find('\0', tvl + 6), 'X', oneValue});
        if (const std::size_t xpi = nthIn(original, d, "#XPi\n", 0); xpi != std::string::npos) {
            ASSERT_EQ(original.compare(xpi + 9, 4, "}\n{\n"), 0);
            damages.push_back({name + ", the \"}\" of the first cursor entry", d, xpi + 9, 'X', framing});
        }
    }
    // The closing line of every section, the text of the mixed-signal instrument, the analyzer and the
    // generator, the cursors of the scopes.
    ASSERT_EQ(damages.size(), 12 * kDevices + 3 + 2);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::string bytes = original;
        bytes[damage.at] = damage.byte;
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        ASSERT_EQ(GetTotalDeviceSize(), static_cast<int>(kDevices));
        ASSERT_EQ(report.devices.devices.size(), kDevices);
        EXPECT_FALSE(report.devices.truncated);
        const std::string message = described(report);
        EXPECT_EQ(message.find("file ends"), std::string::npos) << message;
        for (std::size_t d = 0; d < kDevices; ++d) {
            SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            const std::string named = std::string("- ") + kNames[d] + ": ";
            if (d == damage.device && !damage.told.empty()) {
                EXPECT_TRUE(report.devices.devices[d].hasProblems()) << message;
                const std::size_t line = message.find(named);
                EXPECT_NE(line, std::string::npos) << message;
                if (line != std::string::npos) {
                    EXPECT_EQ(message.find(named, line + 1), std::string::npos) << message;
                    EXPECT_EQ(message.substr(line + named.size(), damage.told.size()), damage.told) << message;
                }
            } else {
                EXPECT_FALSE(report.devices.devices[d].hasProblems()) << kNames[d] << "\n" << message;
                EXPECT_EQ(message.find(named), std::string::npos) << message;
            }
            EXPECT_EQ(labelsOf(h), originalLabels[d]) << kNames[d];
            EXPECT_EQ(recordsOf(h), originalRecords[d]) << kNames[d];
            EXPECT_EQ(h->pSharedMem->EndTime, kEndTime) << kNames[d];
        }
        const std::string again = savedNow();
        for (std::size_t d = 0; d < kDevices; ++d)
            EXPECT_EQ(sectionOf(again, d), sectionOf(original, d)) << kNames[d];
    }
}

// Seeds whose flips moved two neighbouring records of a capture back together (by 2^57 ns past
// anything an instrument captures, and by 2^33 ns in the generator's readings): the first record
// stays where it was saved, and each capture still starts at -10,000 ns.
TEST_F(RandomFlipTest, TwoRecordsMovedBackTogetherLeaveTheCaptureWhereItStarts) {
    makeInstruments(0);
    const std::size_t first = sectionStarts(original).front();
    for (const std::uint32_t seed : {77465u, 88379u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::size_t> flips;
        const DocumentReport report = open(flippedAtRandom(original, first, seed, &flips));
        ASSERT_TRUE(report.succeeded());
        for (std::size_t d = 0; d < kGenerator + 1; ++d) {
            const std::size_t start = recordAt(d, 0);
            if (std::any_of(flips.begin(), flips.end(), [&](std::size_t f) { return f >= start && f < start + 8; }))
                continue; // the first record's own time was flipped
            const std::vector<RecordSpec> records = recordsOf(GetDevicePtr(static_cast<int>(d)));
            ASSERT_FALSE(records.empty()) << kNames[d];
            EXPECT_EQ(records.front().time, kFirstTime) << kNames[d] << "\n" << described(report);
        }
    }
}
