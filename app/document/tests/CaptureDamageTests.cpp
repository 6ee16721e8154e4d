// A damaged capture block in a document the program saved, on each of the five device kinds: what
// the capture reader keeps, and what the report says of it, come from comparing what was kept with
// what the block declared (its records against its count, its end against its end entry). "Read all
// the same", "every record was kept" and "no change was lost" are said only where nothing is
// missing; where the reader cannot tell which of two values was damaged, it keeps neither in place
// of a healthy one. Two documents: the evenly paced captures of the damaged-document tests, and
// captures with uneven gaps (the instruments' on uneven multiples of their 10 ns step; a recording
// imported from a VCD file of eight one-bit signals on whole microseconds), where the order of two
// records cannot always tell which of them moved.
#include "SavedDocumentTestSupport.h"

#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "store/KernelObjectNames.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace doctest;

namespace {

// The lines of the report on one device, each without its "- <name>: ".
std::vector<std::string> linesOn(const std::string& message, const std::string& name) {
    std::vector<std::string> lines;
    const std::string head = "- " + name + ": ";
    for (std::size_t at = message.find(head); at != std::string::npos; at = message.find(head, at + 1)) {
        const std::size_t end = message.find('\n', at);
        lines.push_back(message.substr(at + head.size(), end == std::string::npos ? end : end - at - head.size()));
    }
    return lines;
}

// The lines that tell of a capture (its records, its end, its separators); a framing line may be
// the capture's or the labels'.
bool tellsOfCapture(const std::string& line) {
    for (const char* word : {"capture", "record", "separator"})
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

// A recording as a logic analyzer dumps it into a VCD file: eight one-bit signals D0 to D7 sampled
// at whole microseconds with uneven gaps, the last record at lastUs and the dump's end at endUs.
// The first records lie at 0, 1, 3, 4, 7, 9, 11, 12, 16 and 17 us; D0 rises at 12 us (record 7) and
// falls at 17 us (record 9), with no change of it between. Every other record changes one or two of
// D1 to D7 (and D0 now and then).
struct Recording {
    std::string vcd;
    std::vector<std::int64_t> timesNs; // of each record, as the file device holds them
};
Recording unevenRecording(std::size_t records, std::int64_t lastUs, std::int64_t endUs) {
    const std::vector<std::int64_t> head = {0, 1, 3, 4, 7, 9, 11, 12, 16, 17};
    std::vector<std::int64_t> times(head);
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::vector<std::int64_t> gaps;
    std::int64_t span = 0;
    for (std::size_t r = head.size(); r < records; ++r) {
        gaps.push_back(1 + static_cast<std::int64_t>(next() % 3));
        span += gaps.back();
    }
    // Stretched or shrunk, one unit at a time, so that the last record lies at lastUs.
    for (std::size_t g = 0; span != lastUs - head.back() && !gaps.empty(); g = (g + 7) % gaps.size()) {
        if (span < lastUs - head.back() && gaps[g] < 4)
            ++gaps[g], ++span;
        else if (span > lastUs - head.back() && gaps[g] > 1)
            --gaps[g], --span;
    }
    for (const std::int64_t gap : gaps)
        times.push_back(times.back() + gap);
    std::string vcd = "$date a bench recording $end\n$timescale 1us $end\n$scope module bench $end\n";
    for (int s = 0; s < 8; ++s)
        vcd += "$var wire 1 " + std::string(1, static_cast<char>('!' + s)) + " D" + std::to_string(s) + " $end\n";
    vcd += "$upscope $end\n$enddefinitions $end\n";
    int levels[8] = {};
    Recording out;
    for (std::size_t r = 0; r < times.size(); ++r) {
        bool changes[8] = {};
        if (r == 0) {
            std::fill(std::begin(changes), std::end(changes), true);
        } else {
            changes[1 + next() % 7] = true;
            if (next() % 3 == 0)
                changes[1 + next() % 7] = true;
            changes[0] = r == 7 || r == 9 || (r > 9 && next() % 8 == 0);
        }
        vcd += "#" + std::to_string(times[r]) + "\n";
        for (int s = 0; s < 8; ++s) {
            if (!changes[s])
                continue;
            if (r > 0)
                levels[s] ^= 1;
            vcd += std::to_string(levels[s]) + std::string(1, static_cast<char>('!' + s)) + "\n";
        }
        out.timesNs.push_back(times[r] * 1000);
    }
    vcd += "#" + std::to_string(endUs) + "\n";
    out.vcd = vcd;
    return out;
}

// The instruments' captures of the uneven document: 240 records on uneven multiples of 10 ns.
std::vector<std::int64_t> unevenInstrumentTimes() {
    std::vector<std::int64_t> times = {-10000};
    for (int r = 1; r < 240; ++r)
        times.push_back(times.back() + 10 * (1 + (7 * r * r + 3 * r) % 13));
    return times;
}

} // namespace

class CaptureDamageTest : public SavedDocumentTest {
protected:
    // The recording of the uneven document's file device: 2,000 records, the last at 4,321 us.
    static constexpr std::size_t kRecordingRecords = 2000;
    static constexpr std::int64_t kRecordingLastUs = 4321;
    static constexpr std::int64_t kRecordingEndUs = 4322;

    // The four instruments with uneven captures, and a file device imported from the recording.
    void makeUneven() {
        const std::vector<std::int64_t> times = unevenInstrumentTimes();
        addInstruments(times, times.back() + 10);
        const Recording recording = unevenRecording(kRecordingRecords, kRecordingLastUs, kRecordingEndUs);
        importVcd(recording.vcd);
        saveOriginal();
        ASSERT_EQ(originalRecords[kFileDevice].size(), kRecordingRecords);
        for (std::size_t r = 0; r < kRecordingRecords; ++r)
            ASSERT_EQ(originalRecords[kFileDevice][r].time, recording.timesNs[r]) << r;
    }

    void importVcd(const std::string& vcd) {
        auto file = corvanta::io::ByteReader::fromMemory(vcd.data(), vcd.size());
        ASSERT_NE(AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                             kNames[kFileDevice], NominateDeviceSketch("FILE"), file),
                  nullptr);
    }

public:
    std::int64_t timeOf(std::size_t d, std::size_t r) const { return originalRecords[d][r].time; }
    std::int64_t endOf(std::size_t d) const {
        std::int64_t end = 0;
        std::memcpy(&end, original.data() + recordAt(d, originalRecords[d].size()), sizeof end);
        return end;
    }
    // One step after the last record: the instruments' captures have a 10 ns time base, a recording none.
    std::int64_t stepOf(std::size_t d) const { return d == kFileDevice ? 1 : 10; }
};

namespace {

// What a damage must cost and what the report must say of the capture.
struct Expect {
    std::vector<RecordSpec> records;
    std::int64_t end = 0;
    std::vector<std::string> captureLines;    // the lines on the device that tell of its capture
    std::vector<std::string> otherLines = {}; // lines that must be there besides (of its labels, values)
    bool framing = false;                     // the section saves again byte for byte
    double timeBase = -1;                     // the time base kept (-1: as saved)
    // The framing line on the device, when the damage is in the capture alone (empty: none).
    std::optional<std::string> framingLine = std::string();
    // Saved again, the document opens with nothing told of the capture.
    bool reopensClean = true;
};

using Damage = std::function<std::optional<Expect>(CaptureDamageTest&, std::string&, std::size_t)>;

// One bit of a record's time: the bit that moves the time into [low, high] (setting a bit when
// up, clearing one when down), if any.
std::optional<int> bitInto(std::int64_t time, std::int64_t low, std::int64_t high) {
    for (int k = 0; k < 63; ++k) {
        const std::int64_t moved = time ^ (std::int64_t{1} << k);
        if (moved >= low && moved <= high)
            return k;
    }
    return std::nullopt;
}

// How far b lies from the middle between a and c: the pace a reading that keeps b leaves.
double offPace(std::int64_t a, std::int64_t b, std::int64_t c) {
    return std::abs(static_cast<double>(b - a) - static_cast<double>(c - b));
}

// A record r and a bit of its time that moves it into [low(r), high(r)]: first one where keeping the
// damaged time would leave the more even pace (where a reader that lets the pace decide keeps the
// damaged one), else the first at all.
std::optional<std::pair<std::size_t, int>>
damagedTimeFor(std::size_t from, std::size_t to, const std::function<std::int64_t(std::size_t)>& time,
               const std::function<std::int64_t(std::size_t)>& low,
               const std::function<std::int64_t(std::size_t)>& high,
               const std::function<bool(std::size_t, std::int64_t)>& paceFavoursDamaged) {
    std::optional<std::pair<std::size_t, int>> any;
    for (std::size_t r = from; r < to; ++r)
        if (const auto bit = bitInto(time(r), low(r), high(r))) {
            if (paceFavoursDamaged(r, time(r) ^ (std::int64_t{1} << *bit)))
                return std::pair(r, *bit);
            if (!any)
                any = std::pair(r, *bit);
        }
    return any;
}

void flipTimeBit(std::string& b, std::size_t at, int bit) {
    b[at + static_cast<std::size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
}

std::string framingLines(int n) {
    return n == 1
               ? "a line that frames its section or one of its blocks (a tag, a line end, a brace) was damaged; what "
                 "it frames was read all the same."
               : std::to_string(n) + " lines that frame its section or its blocks (tags, line ends, braces) were "
                                     "damaged; what they frame was read all the same.";
}

std::string droppedAfter(std::int64_t time) {
    return "1 record of its capture had a damaged time and was taken out, after " + std::to_string(time) +
           " ns; the records around it are shown.";
}

} // namespace

// Each damage on each device kind of a document: the device's capture and lines as expected,
// every other device whole; saved again, the document holds what was read and opens clean.
class CaptureDamageTable : public CaptureDamageTest {
protected:
    void run(const std::vector<std::pair<const char*, Damage>>& damages) {
        for (std::size_t d = 0; d < kDevices; ++d) {
            for (const auto& [name, damage] : damages) {
                SCOPED_TRACE(std::string(kNames[d]) + ", " + name);
                std::string bytes = original;
                const std::optional<Expect> expect = damage(*this, bytes, d);
                if (!expect)
                    continue; // no such place in this device's capture
                const DocumentReport report = open(bytes);
                ASSERT_TRUE(report.succeeded());
                const std::string message = described(report);
                expectOthersOpenedWhole(report, message, d);
                const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
                std::vector<std::string> captureLines;
                for (const std::string& line : linesOn(message, kNames[d]))
                    if (tellsOfCapture(line))
                        captureLines.push_back(line);
                EXPECT_EQ(captureLines, expect->captureLines) << message;
                if (expect->framingLine) {
                    std::string framingLine;
                    for (const std::string& line : linesOn(message, kNames[d]))
                        if (line.find("frame") != std::string::npos)
                            framingLine = line;
                    EXPECT_EQ(framingLine, *expect->framingLine) << message;
                }
                for (const std::string& line : expect->otherLines)
                    EXPECT_NE(message.find("- " + std::string(kNames[d]) + ": " + line), std::string::npos)
                        << line << "\n"
                        << message;
                EXPECT_EQ(recordsOf(h), expect->records);
                EXPECT_EQ(h->pSharedMem->EndTime, expect->end);
                EXPECT_EQ(h->pSharedMem->ChangeTime[h->pSharedMem->TimeCount], expect->end);
                if (expect->timeBase >= 0)
                    EXPECT_EQ(h->pSharedMem->TimeBase, expect->timeBase);
                else
                    EXPECT_EQ(h->pSharedMem->TimeBase, d == kFileDevice ? 0.0 : 10.0);
                const std::string again = savedNow();
                if (expect->framing)
                    EXPECT_EQ(sectionOf(again, d), sectionOf(original, d));
                if (!expect->reopensClean)
                    continue;
                // Saved again, the capture holds what was read, and nothing damaged (a label keeps
                // what its own damage made of it).
                const DocumentReport reopened = open(again);
                for (const std::string& line : linesOn(described(reopened), kNames[d]))
                    EXPECT_FALSE(tellsOfCapture(line) || line.find("frame") != std::string::npos) << line;
                EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), expect->records);
                EXPECT_EQ(savedNow(), again);
            }
        }
    }
};

// The damages of the capture's frame and separators: the head with two or three damaged bytes
// (read by its layout when its time base is a whole "%f" text), the end mark with one, a separator
// beside a signal damaged onto another's source, labels not read, a record's time and the ','
// after it. The head that cannot be read by its layout costs the records, and is told so.
std::vector<std::pair<const char*, Damage>> frameAndSeparatorDamages() {
    // Every record kept and the end, with the lines on the capture and the framing line.
    auto whole = [](CaptureDamageTest& t, std::size_t d, std::vector<std::string> lines, std::string framingLine) {
        Expect e{t.originalRecords[d], t.endOf(d), std::move(lines)};
        e.framing = !framingLine.empty();
        e.framingLine = framingLine;
        return e;
    };
    return {
        {"the zero byte after the time base and the capture's \"{\"",
         [whole](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t records = captureOf(b, d).records;
             b[records - 3] = '\x10';
             b[records - 2] = '{' ^ 0x02;
             return whole(t, d, {}, framingLines(2));
         }},
        {"a byte of #WaveT, the zero byte after the time base and the line end after \"{\"",
         [whole](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t records = captureOf(b, d).records;
             b[nthIn(b, d, "#WaveT\n", 0) + 3] ^= 0x04;
             b[records - 3] = 'X';
             b[records - 1] = '\n' ^ 0x08;
             return whole(t, d, {}, framingLines(3));
         }},
        {"a digit of the time base, the zero byte after it and the capture's \"{\"",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // No whole "%f" text: the head cannot be read by its layout, and the block is read as
             // lines up to its "}": every record was lost, and the capture is told as damaged.
             const std::size_t records = captureOf(b, d).records;
             b[nthIn(b, d, "#WaveT\n", 0) + 7] = 'q';
             b[records - 3] = 'X';
             b[records - 2] = 'Y';
             const std::string count = std::to_string(t.originalRecords[d].size());
             return Expect{{},
                           0,
                           {"its capture is damaged before its first record; none of its records could be read, and "
                            "the " +
                            count + " records its count gives were lost."},
                           {"1 value of its section was out of range or damaged and was skipped."},
                           false,
                           0.0};
         }},
        {"the zero byte after the end entry",
         [whole](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             b[t.recordAt(d, t.originalRecords[d].size()) + 8] = 'X';
             return whole(t, d, {}, framingLines(1));
         }},
        {"the capture's \"}\"",
         [whole](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             b[t.recordAt(d, t.originalRecords[d].size()) + 9] ^= 0x01;
             return whole(t, d, {}, framingLines(1));
         }},
        {"a signal damaged onto another's source, and the ';' before its change in a later record",
         [whole](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // Two signals: the first takes the second's source. Its changes are still in the block.
             std::vector<std::size_t> signals;
             for (std::size_t l = 0; l < t.originalLabels[d].size(); ++l)
                 if (!t.originalLabels[d][l].fields[11] && t.originalLabels[d][l].fields[6] >= 0)
                     signals.push_back(l);
             const auto moved = static_cast<std::int32_t>(t.originalLabels[d][signals[0]].fields[6]);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(signals[0])) + 5,
                    static_cast<std::int32_t>(t.originalLabels[d][signals[1]].fields[6]));
             for (std::size_t r = 1; r < t.originalRecords[d].size(); ++r) {
                 const auto& changes = t.originalRecords[d][r].changes;
                 for (std::size_t c = 1; c < changes.size(); ++c)
                     if (changes[c].first == moved) {
                         b[t.recordAt(d, r) + 8 + 6 * c - 1] = 'X';
                         return whole(t, d,
                                      {"a separator between the changes of its capture was damaged; it was read as "
                                       "the separator the bytes after it call for, and no change was lost."},
                                      "");
                     }
             }
             return std::nullopt;
         }},
        {"the last three labels overwritten",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t labels = t.originalLabels[d].size();
             const std::size_t from = nthIn(b, d, "{\n#INX\n", static_cast<int>(labels - 3));
             const std::size_t to = nthIn(b, d, "}\n#Wave\n", 0);
             for (std::size_t i = from; i < to; ++i)
                 b[i] = 'X';
             // The labels not read had sources of their own: their changes are all kept. (What the
             // list's damage cost is told by the label list's own lines.) A recording's sources are
             // its labels': there the changes of the labels not read keep the records around them
             // whole, and then go with the labels, so that what was kept saves and reads back as it
             // is. An instrument's sources are its inputs, fixed by its kind: its changes all stay,
             // and saved again its capture holds changes of sources no label names any more.
             std::vector<RecordSpec> records = t.originalRecords[d];
             if (d == kFileDevice) {
                 std::set<long long> named;
                 for (std::size_t l = 0; l + 3 < labels; ++l)
                     named.insert(t.originalLabels[d][l].fields[6]);
                 for (RecordSpec& r : records)
                     std::erase_if(r.changes, [&](const auto& change) { return !named.contains(change.first); });
             }
             Expect e{records, t.endOf(d), {}};
             e.framingLine.reset();
             e.reopensClean = d == kFileDevice;
             return e;
         }},
        {"a record's time flipped far ahead and the ',' ending it",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // A record past the middle with as few changes as any.
             std::size_t r = t.originalRecords[d].size() / 2;
             for (std::size_t k = r; k + 2 < t.originalRecords[d].size(); ++k)
                 if (t.originalRecords[d][k].changes.size() < t.originalRecords[d][r].changes.size())
                     r = k;
             b[t.recordAt(d, r) + 5] ^= 0x01; // + 2^40
             b[t.recordAt(d, r + 1) - 1] = 'X';
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.erase(records.begin() + static_cast<std::ptrdiff_t>(r));
             return Expect{records, t.endOf(d), {droppedAfter(t.timeOf(d, r - 1))}};
         }},
    };
}

// The damages the order of two records cannot tell apart, one bit each (as a flipped bit moves a
// time): the grid of the records around them decides, and the healthy one stays.
std::vector<std::pair<const char*, Damage>> neighbourDamages() {
    return {
        {"an inner record's time moved past the next",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             auto at = [&](std::size_t r) { return t.timeOf(d, r); };
             const auto damaged = damagedTimeFor(
                 5, t.originalRecords[d].size() - 3, at, [&](std::size_t r) { return at(r + 1) + 1; },
                 [&](std::size_t r) { return at(r + 2); },
                 [&](std::size_t r, std::int64_t moved) {
                     return offPace(at(r - 1), moved, at(r + 2)) < offPace(at(r - 1), at(r + 1), at(r + 2));
                 });
             if (!damaged)
                 return std::nullopt;
             const auto [r, bit] = *damaged;
             flipTimeBit(b, t.recordAt(d, r), bit);
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.erase(records.begin() + static_cast<std::ptrdiff_t>(r));
             return Expect{records, t.endOf(d), {droppedAfter(at(r - 1))}};
         }},
        {"an inner record's time moved back before the one before",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // Record r + 1 moved back before record r.
             auto at = [&](std::size_t r) { return t.timeOf(d, r); };
             const auto damaged = damagedTimeFor(
                 5, t.originalRecords[d].size() - 3, [&](std::size_t r) { return at(r + 1); },
                 [&](std::size_t r) { return at(r - 1); }, [&](std::size_t r) { return at(r) - 1; },
                 [&](std::size_t r, std::int64_t moved) {
                     return offPace(at(r - 1), moved, at(r + 2)) <= offPace(at(r - 1), at(r), at(r + 2));
                 });
             if (!damaged)
                 return std::nullopt;
             const auto [r, bit] = *damaged;
             flipTimeBit(b, t.recordAt(d, r + 1), bit);
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.erase(records.begin() + static_cast<std::ptrdiff_t>(r + 1));
             return Expect{records, t.endOf(d), {droppedAfter(at(r))}};
         }},
        {"the first record's time moved past the second",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const auto bit = bitInto(t.timeOf(d, 0), t.timeOf(d, 1) + 1, t.timeOf(d, 2));
             if (!bit)
                 return std::nullopt;
             flipTimeBit(b, t.recordAt(d, 0), *bit);
             std::vector<RecordSpec> records(t.originalRecords[d].begin() + 1, t.originalRecords[d].end());
             records.front() = startingLevelsAt(t.originalRecords[d][0], t.originalRecords[d][1]);
             return Expect{records,
                           t.endOf(d),
                           {"the first record of its capture had a damaged time and was taken out; its levels (the "
                            "starting level of every signal) were kept, and the capture starts at " +
                            std::to_string(t.timeOf(d, 1)) + " ns."}};
         }},
        {"the second record's time moved back before the first",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // For a recording from 0, only its sign bit moves the second before the first.
             const auto bit = d == kFileDevice ? std::optional<int>(63)
                                               : bitInto(t.timeOf(d, 1), t.timeOf(d, 0) - 5000, t.timeOf(d, 0) - 1);
             if (!bit)
                 return std::nullopt;
             flipTimeBit(b, t.recordAt(d, 1), *bit);
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.erase(records.begin() + 1);
             return Expect{records, t.endOf(d), {droppedAfter(t.timeOf(d, 0))}};
         }},
        {"the end entry damaged between the last two records",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t last = t.originalRecords[d].size() - 1;
             // Off the records' grid (10 ns, 1 us), as a damaged byte leaves it.
             putI64(b, t.recordAt(d, last + 1), t.timeOf(d, last) - (d == kFileDevice ? 344 : 7));
             const std::int64_t end = t.timeOf(d, last) + t.stepOf(d);
             return Expect{t.originalRecords[d],
                           end,
                           {"the end of its capture was damaged; every record was kept, and the capture now ends at " +
                            std::to_string(end) + " ns, one step after its last record."}};
         }},
        {"the last record's time moved past the end",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t last = t.originalRecords[d].size() - 1;
             const auto bit = bitInto(t.timeOf(d, last), t.endOf(d) + 1, std::numeric_limits<std::int64_t>::max());
             flipTimeBit(b, t.recordAt(d, last), *bit);
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.pop_back();
             return Expect{records, t.endOf(d), {droppedAfter(t.timeOf(d, last - 1))}};
         }},
    };
}

TEST_F(CaptureDamageTable, FrameAndSeparatorDamagesCostOnlyWhatTheReportSays) {
    makeInstruments(0);
    run(frameAndSeparatorDamages());
}

TEST_F(CaptureDamageTable, FrameAndSeparatorDamagesOfUnevenCapturesCostOnlyWhatTheReportSays) {
    makeUneven();
    run(frameAndSeparatorDamages());
}

TEST_F(CaptureDamageTable, OfTwoRecordsTheOrderCannotTellApartTheHealthyOneStays) {
    makeUneven();
    run(neighbourDamages());
}

TEST_F(CaptureDamageTable, OfTwoEvenlyPacedRecordsTheOrderCannotTellApartTheHealthyOneStays) {
    makeInstruments(0);
    run(neighbourDamages());
}

// The recording's record 6, at 11,000 ns, with one bit of its time flipped into 12,024 ns, after
// record 7 at 12,000 ns (the next at 16,000 ns: 12,024 lies nearer the middle of 9,000 and 16,000):
// the record at 12,024 goes, 12,000 stays, and D0 is high from 12,000 to 17,000 ns as recorded; the
// report names the time of the record before (9,000 ns).
TEST_F(CaptureDamageTest, ARecordingsTimeFlippedPastItsNeighbourKeepsThePulseItCarries) {
    makeUneven();
    std::string bytes = original;
    ASSERT_EQ(timeOf(kFileDevice, 6), 11000);
    ASSERT_EQ(timeOf(kFileDevice, 7), 12000);
    flipTimeBit(bytes, recordAt(kFileDevice, 6), 10);
    const DocumentReport report = open(bytes);
    const std::string message = described(report);
    EXPECT_EQ(linesOn(message, kNames[kFileDevice]), std::vector<std::string>{droppedAfter(9000)}) << message;
    const std::vector<RecordSpec> records = recordsOf(GetDevicePtr(static_cast<int>(kFileDevice)));
    EXPECT_EQ(records.size(), kRecordingRecords - 1);
    // D0 (source 0) by time: high from 12,000 to 17,000 ns, no record at 11,000 or 12,024.
    std::vector<std::pair<std::int64_t, char>> d0;
    for (const RecordSpec& r : records) {
        EXPECT_NE(r.time, 11000);
        EXPECT_NE(r.time, 12024);
        for (const auto& [source, level] : r.changes)
            if (source == 0 && r.time <= 17000)
                d0.emplace_back(r.time, level);
    }
    const std::vector<std::pair<std::int64_t, char>> pulse = {{0, '0'}, {12000, '1'}, {17000, '0'}};
    EXPECT_EQ(d0, pulse);
}

// Undamaged documents open with no message and save back byte for byte: the uneven captures, and a
// recording of a 10 ns clock with a reset at 45 ns, off the clock's grid.
TEST_F(CaptureDamageTest, UndamagedUnevenCapturesOpenWithoutAMessageAndSaveBackByteForByte) {
    makeUneven();
    {
        const DocumentReport report = open(original);
        EXPECT_FALSE(report.hasWarnings()) << described(report);
        EXPECT_EQ(savedNow(), original);
    }
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    importVcd("$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$var wire 1 \" rst $end\n"
              "$upscope $end\n$enddefinitions $end\n#0\n0!\n1\"\n#10\n1!\n#20\n0!\n#30\n1!\n#40\n0!\n#45\n0\"\n"
              "#50\n1!\n#60\n0!\n#70\n1!\n#80\n0!\n#90\n1!\n#100\n");
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_TRUE(doc.Serialize(writer));
    const std::string saved = bytesOf(writer);
    const std::vector<RecordSpec> recorded = recordsOf(GetDevicePtr(0));
    ASSERT_EQ(recorded.size(), 11u);
    ASSERT_EQ(recorded[5].time, 45);
    const DocumentReport report = open(saved);
    EXPECT_FALSE(report.hasWarnings()) << described(report);
    EXPECT_EQ(recordsOf(GetDevicePtr(0)), recorded);
    EXPECT_EQ(savedNow(), saved);
}
