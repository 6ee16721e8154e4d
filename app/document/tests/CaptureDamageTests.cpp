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

#include "io/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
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

std::string droppedTwoAfter(std::int64_t time) {
    return "2 records of its capture had a damaged time and were taken out, the first after " + std::to_string(time) +
           " ns; the records around them are shown.";
}

// The records as saved without one change.
std::vector<RecordSpec> withoutChange(std::vector<RecordSpec> records, std::size_t r, std::size_t c) {
    records[r].changes.erase(records[r].changes.begin() + static_cast<std::ptrdiff_t>(c));
    return records;
}

// The records as saved without records r and r + 1.
std::vector<RecordSpec> withoutTwo(std::vector<RecordSpec> records, std::size_t r) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(r),
                  records.begin() + static_cast<std::ptrdiff_t>(r + 2));
    return records;
}

// A bit that moves both times by the same amount (set in both, or clear in both) so that check holds
// of the two moved times, the lowest first.
std::optional<int> bitMovingBoth(std::int64_t a, std::int64_t b,
                                 const std::function<bool(std::int64_t, std::int64_t)>& check) {
    for (int k = 0; k < 64; ++k) {
        const std::int64_t bit = static_cast<std::int64_t>(std::uint64_t{1} << k);
        if (((a & bit) != 0) == ((b & bit) != 0) && check(a ^ bit, b ^ bit))
            return k;
    }
    return std::nullopt;
}

// The lowest bit of a time that moves it before first (the sign bit for a time from 0 on).
std::optional<int> bitBefore(std::int64_t time, std::int64_t first) {
    if (const auto bit = bitInto(time, std::numeric_limits<std::int64_t>::min(), first - 1))
        return bit;
    if ((time ^ std::numeric_limits<std::int64_t>::min()) < first)
        return 63;
    return std::nullopt;
}

// Two damaged bytes that cost one healthy value at most: a ';' between two changes of a record and
// the source id of the change after it (a change no device writes, which alone goes), and two
// neighbouring records whose times one bit moved together past their neighbours (the grid of the
// records around them, or the span an instrument captures, tells the healthy ones, which stay); a
// record moved forward or back with the next one moved far back before the capture (each costs its
// own record); the first record moved forward with one of its sources damaged into another it
// names (its levels go on, but the damaged change's). An instrument's end entry off the steps its
// records lie on ends the capture one step after its last record; the generator's and a
// recording's end entries have no step, and are kept as they read.
std::vector<std::pair<const char*, Damage>> twoByteDamages() {
    // The ';' before change c of record r ^ 0x01, and byte 2 of that change's source ^ 0x10.
    auto separatorAndSource = [](CaptureDamageTest& t, std::string& b, std::size_t d, std::size_t r,
                                 std::size_t c) -> Expect {
        const std::size_t change = t.recordAt(d, r) + 8 + 6 * c;
        b[change - 1] ^= 0x01;
        b[change + 2] ^= 0x10;
        Expect e{withoutChange(t.originalRecords[d], r, c), t.endOf(d), {}};
        e.otherLines = {"1 value of its section was out of range or damaged and was skipped."};
        return e;
    };
    // Record r + k moved by one bit into the range into(r), and the record after it by one bit before
    // the capture's first record: the two go, told after record r + k - 1, and no other.
    auto movedThenFarBack =
        [](CaptureDamageTest& t, std::string& b, std::size_t d, std::size_t k, std::size_t room,
           const std::function<std::pair<std::int64_t, std::int64_t>(std::size_t)>& into) -> std::optional<Expect> {
        for (std::size_t r = 20; r + room < t.originalRecords[d].size(); ++r) {
            const auto [low, high] = into(r);
            const auto moved = bitInto(t.timeOf(d, r + k), low, high);
            const auto back = bitBefore(t.timeOf(d, r + k + 1), t.timeOf(d, 0));
            if (!moved || !back)
                continue;
            flipTimeBit(b, t.recordAt(d, r + k), *moved);
            flipTimeBit(b, t.recordAt(d, r + k + 1), *back);
            return Expect{
                withoutTwo(t.originalRecords[d], r + k), t.endOf(d), {droppedTwoAfter(t.timeOf(d, r + k - 1))}};
        }
        return std::nullopt;
    };
    return {
        {"the ';' before the second change of the first record and that change's source",
         [separatorAndSource](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             return separatorAndSource(t, b, d, 0, 1);
         }},
        {"the ';' before the last change of the second record and that change's source",
         [separatorAndSource](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t changes = t.originalRecords[d][1].changes.size();
             if (changes < 2)
                 return std::nullopt;
             return separatorAndSource(t, b, d, 1, changes - 1);
         }},
        {"the ';' before a change in the middle of the capture and that change's source",
         [separatorAndSource](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             for (std::size_t r = t.originalRecords[d].size() / 2; r + 1 < t.originalRecords[d].size(); ++r)
                 if (t.originalRecords[d][r].changes.size() >= 3)
                     return separatorAndSource(t, b, d, r, 1);
             return std::nullopt;
         }},
        {"the second and third records' times moved back together before the first",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::int64_t first = t.timeOf(d, 0);
             const auto bit = bitMovingBoth(t.timeOf(d, 1), t.timeOf(d, 2),
                                            [&](std::int64_t a, std::int64_t c) { return a <= c && c < first; });
             if (!bit)
                 return std::nullopt;
             flipTimeBit(b, t.recordAt(d, 1), *bit);
             flipTimeBit(b, t.recordAt(d, 2), *bit);
             return Expect{withoutTwo(t.originalRecords[d], 1), t.endOf(d), {droppedTwoAfter(first)}};
         }},
        {"two inner records' times moved back together before the one before them",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             auto at = [&](std::size_t r) { return t.timeOf(d, r); };
             // Records r + 1 and r + 2 moved back between records r - 1 and r.
             for (std::size_t r = 5; r + 4 < t.originalRecords[d].size(); ++r) {
                 const auto bit = bitMovingBoth(at(r + 1), at(r + 2), [&](std::int64_t a, std::int64_t c) {
                     return at(r - 1) < a && a <= c && c < at(r);
                 });
                 if (!bit)
                     continue;
                 flipTimeBit(b, t.recordAt(d, r + 1), *bit);
                 flipTimeBit(b, t.recordAt(d, r + 2), *bit);
                 return Expect{withoutTwo(t.originalRecords[d], r + 1), t.endOf(d), {droppedTwoAfter(at(r))}};
             }
             return std::nullopt;
         }},
        {"two inner records' times moved forward together past the two after them",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             auto at = [&](std::size_t r) { return t.timeOf(d, r); };
             // Records r and r + 1 moved past records r + 2 and r + 3, before record r + 4.
             for (std::size_t r = 5; r + 5 < t.originalRecords[d].size(); ++r) {
                 const auto bit = bitMovingBoth(at(r), at(r + 1), [&](std::int64_t a, std::int64_t c) {
                     return at(r + 2) < a && a <= c && at(r + 3) < c && c <= at(r + 4);
                 });
                 if (!bit)
                     continue;
                 flipTimeBit(b, t.recordAt(d, r), *bit);
                 flipTimeBit(b, t.recordAt(d, r + 1), *bit);
                 return Expect{withoutTwo(t.originalRecords[d], r), t.endOf(d), {droppedTwoAfter(at(r - 1))}};
             }
             return std::nullopt;
         }},
        {"an inner record's time moved forward past ten records, the next one's far back before the first",
         [movedThenFarBack](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // Record r moved past records r + 2 to r + 11 (more than a run of damaged times), before
             // the capture's end.
             return movedThenFarBack(t, b, d, 0, 12,
                                     [&](std::size_t r) { return std::pair(t.timeOf(d, r + 11) + 1, t.endOf(d) - 1); });
         }},
        {"an inner record's time moved back before the one before it, the next one's far back before the first",
         [movedThenFarBack](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // Record r + 1 moved back between records r - 1 and r.
             return movedThenFarBack(
                 t, b, d, 1, 4, [&](std::size_t r) { return std::pair(t.timeOf(d, r - 1) + 1, t.timeOf(d, r) - 1); });
         }},
        {"the first record's time moved forward, and a source of its changes into the one two before",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             // An instrument's record names its sources in ascending order: the change out of it is
             // the damaged one, and its level goes to no signal. A recording keeps its file's order.
             // Change c + 2 takes the source of change c, one the second record does not change.
             const RecordSpec& first = t.originalRecords[d][0];
             const RecordSpec& second = t.originalRecords[d][1];
             const auto bit = bitInto(t.timeOf(d, 0), t.timeOf(d, 1) + 1, t.timeOf(d, 20));
             std::size_t c = 0;
             while (c + 2 < first.changes.size() &&
                    std::any_of(second.changes.begin(), second.changes.end(),
                                [&](const auto& change) { return change.first == first.changes[c].first; }))
                 ++c;
             if (d == kFileDevice || !bit || c + 2 >= first.changes.size())
                 return std::nullopt;
             flipTimeBit(b, t.recordAt(d, 0), *bit);
             putI32(b, t.recordAt(d, 0) + 8 + 6 * (c + 2), first.changes[c].first);
             RecordSpec firstLeft = first;
             firstLeft.changes.erase(firstLeft.changes.begin() + static_cast<std::ptrdiff_t>(c + 2));
             std::vector<RecordSpec> records(t.originalRecords[d].begin() + 1, t.originalRecords[d].end());
             records.front() = startingLevelsAt(firstLeft, t.originalRecords[d][1]);
             Expect e{records,
                      t.endOf(d),
                      {"the first record of its capture had a damaged time and was taken out; its levels (the "
                       "starting level of every signal) were kept, and the capture starts at " +
                       std::to_string(t.timeOf(d, 1)) + " ns."}};
             e.otherLines = {"1 value of its section was out of range or damaged and was skipped."};
             return e;
         }},
        {"byte 2 of the end entry",
         [](CaptureDamageTest& t, std::string& b, std::size_t d) -> std::optional<Expect> {
             const std::size_t at = t.recordAt(d, t.originalRecords[d].size());
             b[at + 2] ^= 0x10;
             std::int64_t damaged = 0;
             std::memcpy(&damaged, b.data() + at, sizeof damaged);
             if (d == kGenerator || d == kFileDevice)
                 return Expect{t.originalRecords[d], damaged, {}};
             const std::int64_t end = t.timeOf(d, t.originalRecords[d].size() - 1) + t.stepOf(d);
             return Expect{t.originalRecords[d],
                           end,
                           {"the end of its capture was damaged; every record was kept, and the capture now ends at " +
                            std::to_string(end) + " ns, one step after its last record."}};
         }},
    };
}

TEST_F(CaptureDamageTable, TwoDamagedBytesCostNoHealthyRecord) {
    makeInstruments(0);
    run(twoByteDamages());
}

TEST_F(CaptureDamageTable, TwoDamagedBytesOfUnevenCapturesCostNoHealthyRecord) {
    makeUneven();
    run(twoByteDamages());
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

// A capture cut where its order was lost (twelve records running back before the first) and ended
// early by damage further on (bytes that read as no separator and no record): the records its lines
// tell lost (those the cut took out, those after the damage) add up to its count less those kept.
TEST_F(CaptureDamageTest, ACaptureCutAndEndedEarlyTellsEachLostRecordOnce) {
    makeInstruments(0);
    for (std::size_t d = 0; d < kDevices; ++d) {
        SCOPED_TRACE(kNames[d]);
        std::string bytes = original;
        for (std::size_t k = 0; k < 12; ++k)
            putI64(bytes, recordAt(d, 100 + k), timeOf(d, 0) - 100 + static_cast<std::int64_t>(k));
        for (std::size_t at = recordAt(d, 150) - 1; at < recordAt(d, 150) + 20; ++at)
            bytes[at] = '\xFF';
        const DocumentReport report = open(bytes);
        const std::string message = described(report);
        const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
        const std::vector<RecordSpec> kept = recordsOf(h);
        ASSERT_EQ(kept, std::vector<RecordSpec>(originalRecords[d].begin(), originalRecords[d].begin() + 100));
        // The lines' counts of records lost, read from the text.
        std::int64_t told = 0;
        int lines = 0;
        for (const std::string& line : linesOn(message, kNames[d])) {
            for (const char* lost : {" records after it were lost", " record after it was lost"}) {
                const std::size_t end = line.find(lost);
                if (end == std::string::npos)
                    continue;
                const std::size_t begin = line.rfind(' ', end - 1) + 1;
                told += std::stoll(line.substr(begin, end - begin));
                ++lines;
            }
        }
        EXPECT_EQ(lines, 2) << message;
        EXPECT_EQ(told, static_cast<std::int64_t>(originalRecords[d].size() - kept.size())) << message;
    }
}

// A document shaped as the program saves one after a capture of each instrument: the mixed-signal
// instrument's 1,809 records and the oscilloscope's 2,048 on the 10 ns steps of a 2,048-sample
// capture from -10,240 ns (its end at 10,240 ns), the logic analyzer's 1,013 records from -10,240 to
// 10,140 ns (its end at 10,240 ns), the generator's four readings stamped when read, and a file
// device of a VCD capture of eight channels at 1 MHz: 93,750 records at whole microseconds, the first
// at 0, 1, 4, 5 and 8 us.
class CapturedDocumentTest : public CaptureDamageTest {
protected:
    static constexpr std::int64_t kStart = -10240;
    static constexpr std::int64_t kCapturedEnd = 10240;
    static constexpr std::size_t kFileRecords = 93750;

    void makeCaptured() {
        // The mixed-signal instrument: 239 of the steps after the third and before the last hold no
        // change, spread by a fixed permutation.
        std::vector<std::size_t> steps;
        for (std::size_t k = 3; k + 1 < 2048; ++k)
            steps.push_back(k);
        std::stable_sort(steps.begin(), steps.end(),
                         [](std::size_t a, std::size_t b) { return (a * 7919) % 2048 < (b * 7919) % 2048; });
        const std::set<std::size_t> quiet(steps.begin(), steps.begin() + 239);
        std::vector<std::int64_t> mso, dso, la;
        for (std::int64_t k = 0; k < 2048; ++k) {
            if (!quiet.contains(static_cast<std::size_t>(k)))
                mso.push_back(kStart + 10 * k);
            dso.push_back(kStart + 10 * k);
        }
        // The analyzer: -10,240, -10,160, -10,060 ns, then every 20 ns to 10,140 ns.
        la = {kStart, -10160, -10060};
        while (la.back() < 10140)
            la.push_back(la.back() + 20);
        addInstrument(0, mso, kCapturedEnd);
        addInstrument(1, dso, kCapturedEnd);
        addInstrument(2, la, kCapturedEnd);
        addInstrument(3, {1000000017, 1250000331, 1500000518, 1750000702}, 1750000703);
        std::string vcd = "$timescale 1us $end\n$scope module capture $end\n";
        for (int s = 0; s < 8; ++s)
            vcd += "$var wire 1 " + std::string(1, static_cast<char>('!' + s)) + " CH" + std::to_string(s) + " $end\n";
        vcd += "$upscope $end\n$enddefinitions $end\n";
        std::int64_t us = 0;
        for (std::size_t r = 0; r < kFileRecords; ++r) {
            vcd += "#" + std::to_string(us) + "\n";
            for (int s = 0; s < 8; ++s)
                if (r == 0 || (r + static_cast<std::size_t>(s)) % 5 == 0)
                    vcd += std::string(1, static_cast<char>('0' + (r / 5 + static_cast<std::size_t>(s)) % 2)) +
                           std::string(1, static_cast<char>('!' + s)) + "\n";
            us += r == 0 ? 1 : r == 1 ? 3 : r == 2 ? 1 : r == 3 ? 3 : 1 + static_cast<std::int64_t>(r % 3);
        }
        vcd += "#" + std::to_string(us) + "\n";
        importVcd(vcd);
        saveOriginal();
        ASSERT_EQ(originalRecords[0].size(), 1809u);
        ASSERT_EQ(originalRecords[2].back().time, 10140);
        ASSERT_EQ(originalRecords[kFileDevice].size(), kFileRecords);
        for (std::size_t r = 0; r < 5; ++r)
            ASSERT_EQ(timeOf(kFileDevice, r), std::vector<std::int64_t>({0, 1000, 4000, 5000, 8000})[r]);
    }

    // Opens the document with byte 1 of records 1 and 2 of device d ^ 0x10 (the time's bit 12).
    DocumentReport openWithRecordsOneAndTwoMoved(std::size_t d) {
        std::string bytes = original;
        bytes[recordAt(d, 1) + 1] ^= 0x10;
        bytes[recordAt(d, 2) + 1] ^= 0x10;
        return open(bytes);
    }

    static std::set<std::int64_t> timesOf(const std::vector<RecordSpec>& records) {
        std::set<std::int64_t> times;
        for (const RecordSpec& r : records)
            times.insert(r.time);
        return times;
    }
};

TEST_F(CapturedDocumentTest, TwoNeighbouringRecordsMovedTogetherCostNoHealthyRecord) {
    makeCaptured();
    // The mixed-signal instrument's records 1 and 2 would stand at -14,326 and -14,316 ns, the
    // analyzer's at -14,256 and -14,156 ns: 4 us before anything was captured.
    const std::tuple<std::size_t, std::int64_t, std::int64_t> instruments[] = {{0, -14326, -14316},
                                                                               {2, -14256, -14156}};
    for (const auto& [d, moved1, moved2] : instruments) {
        SCOPED_TRACE(kNames[d]);
        const std::string message = described(openWithRecordsOneAndTwoMoved(d));
        EXPECT_EQ(linesOn(message, kNames[d]),
                  std::vector<std::string>{"2 records of its capture had a damaged time and were taken out, the first "
                                           "after -10240 ns; the records around them are shown."})
            << message;
        const std::vector<RecordSpec> records = recordsOf(GetDevicePtr(static_cast<int>(d)));
        EXPECT_EQ(records.size(), d == 0 ? 1807u : 1011u);
        EXPECT_EQ(records.front().time, -10240);
        EXPECT_EQ(timesOf(records).count(moved1) + timesOf(records).count(moved2), 0u);
        EXPECT_EQ(records, withoutTwo(originalRecords[d], 1));
    }
    {
        SCOPED_TRACE("the 1 MHz capture's records 1 and 2");
        const std::string message = described(openWithRecordsOneAndTwoMoved(kFileDevice));
        const std::vector<RecordSpec> records = recordsOf(GetDevicePtr(static_cast<int>(kFileDevice)));
        EXPECT_EQ(records.size(), 93748u) << message;
        const std::set<std::int64_t> times = timesOf(records);
        EXPECT_EQ(times.count(5000) + times.count(8000), 2u);
        EXPECT_EQ(times.count(5096) + times.count(8096), 0u);
        EXPECT_EQ(linesOn(message, kNames[kFileDevice]),
                  std::vector<std::string>{"2 records of its capture had a damaged time and were taken out, the first "
                                           "after 0 ns; the records around them are shown."})
            << message;
    }
}

// Byte 2 of the end entry ^ 0x10 (2^20 ns later): the instruments that sample on their time base end
// their capture one step after their last record, told; the generator's end entry, stamped when
// read, is kept as it reads.
TEST_F(CapturedDocumentTest, AnEndEntryOffTheSampleStepsEndsTheCaptureOneStepAfterItsLastRecord) {
    makeCaptured();
    {
        const DocumentReport report = open(original);
        EXPECT_FALSE(report.hasWarnings()) << described(report);
        EXPECT_EQ(savedNow(), original);
    }
    const std::int64_t ends[] = {10240, 10240, 10150};
    for (std::size_t d = 0; d < 4; ++d) {
        SCOPED_TRACE(kNames[d]);
        std::string bytes = original;
        const std::size_t at = recordAt(d, originalRecords[d].size());
        bytes[at + 2] ^= 0x10;
        const std::string message = described(open(bytes));
        const ValueChangeStore& s = *GetDevicePtr(static_cast<int>(d))->pSharedMem;
        EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]);
        if (d == kGenerator) {
            EXPECT_EQ(linesOn(message, kNames[d]), std::vector<std::string>{}) << message;
            EXPECT_EQ(s.EndTime, 1750000703 + (1 << 20));
            continue;
        }
        EXPECT_EQ(linesOn(message, kNames[d]),
                  std::vector<std::string>{"the end of its capture was damaged; every record was kept, and the capture "
                                           "now ends at " +
                                           std::to_string(ends[d]) + " ns, one step after its last record."})
            << message;
        EXPECT_EQ(s.EndTime, ends[d]);
        EXPECT_EQ(s.ChangeTime[s.TimeCount], ends[d]);
    }
}

// In the generator's first reading, the ';' before one of its changes ^ 0x01 and byte 2 of that
// change's source ^ 0x10: every reading is kept, the damaged change alone is missing, the end entry
// is as saved, and the one value is told.
TEST_F(CapturedDocumentTest, ASeparatorAndTheSourceAfterItCostThatChangeAlone) {
    makeCaptured();
    ASSERT_EQ(originalRecords[kGenerator].size(), 4u);
    ASSERT_GE(originalRecords[kGenerator][0].changes.size(), 3u);
    std::string bytes = original;
    const std::size_t change = recordAt(kGenerator, 0) + 8 + 6 * 2;
    bytes[change - 1] ^= 0x01;
    bytes[change + 2] ^= 0x10;
    const std::string message = described(open(bytes));
    EXPECT_EQ(linesOn(message, kNames[kGenerator]),
              std::vector<std::string>{"1 value of its section was out of range or damaged and was skipped."})
        << message;
    const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(kGenerator));
    EXPECT_EQ(recordsOf(h), withoutChange(originalRecords[kGenerator], 0, 2));
    EXPECT_EQ(h->pSharedMem->EndTime, 1750000703);
}
