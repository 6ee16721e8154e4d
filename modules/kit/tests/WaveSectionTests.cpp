// The capture block of device sections read from a file: the reader takes its bytes from the file
// reader's moving window, so records of every shape are laid across the window's edges and must
// come back whole.
#include "kit/WaveSection.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/ProbeSection.h"
#include "kit/StoreWriter.h"
#include "kit/testing/SectionBytes.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct Record {
    std::int64_t time;
    std::vector<std::pair<std::int32_t, char>> changes;
    bool operator==(const Record&) const = default;
};

struct StoreDevice {
    SharedMemControlHandle h;
    StoreDevice() {
        static std::atomic<int> serial{0};
        InitialSharedMemCtrlHandle(&h, "WaveSectionTest" + std::to_string(serial++), "t", "t", 0);
        CreateDeviceFileMapping(&h);
    }
    ~StoreDevice() { CloseSharedMemCtrlHandle(&h); }
};

std::vector<Record> recordsOf(const ValueChangeStore& s) {
    std::vector<Record> out;
    for (std::int64_t t = 0; t < s.TimeCount; ++t) {
        Record r{s.ChangeTime[t], {}};
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            r.changes.emplace_back(s.ValueSourceId[v], static_cast<char>(s.ValueLevel[v]));
        out.push_back(r);
    }
    return out;
}

// The block as a document holds it, built by hand: the count, the time base, the records.
std::string captureBlock(const std::vector<Record>& records, std::int64_t end) {
    SectionBytes b;
    b.i64(static_cast<std::int64_t>(records.size())).tagText("#WaveT", "2.500000").line("{");
    for (const Record& r : records) {
        b.i64(r.time);
        for (std::size_t i = 0; i < r.changes.size(); ++i) {
            if (i > 0)
                b.u8(';');
            b.i32(r.changes[i].first).u8(static_cast<std::uint8_t>(r.changes[i].second));
        }
        b.u8(',');
    }
    b.i64(end).u8(0).line("}");
    return b.s;
}

// Reads a block (its count first) into the device's store: what the reader returned, and met.
int readBlock(const std::string& block, StoreDevice& device, const std::vector<int>& sources,
              corvanta::WaveSectionReport& report, corvanta::WaveSectionChecks checks = {}) {
    auto file = corvanta::io::ByteReader::fromMemory(block.data(), block.size());
    std::int64_t count = 0;
    EXPECT_TRUE(file.readI64(count));
    return corvanta::ReadWaveSection(file, &device.h, count, sources, report, checks);
}

// Reads a whole block into the device's store, which must take it to its closing line; what the
// reader met.
corvanta::WaveSectionReport readWholeBlock(const std::string& block, StoreDevice& device,
                                           const std::vector<int>& sources, corvanta::WaveSectionChecks checks = {}) {
    corvanta::WaveSectionReport report;
    EXPECT_EQ(readBlock(block, device, sources, report, checks), 1);
    return report;
}

// Reads a whole block (its count first) from a file, after a prefix of `padding` bytes that moves
// every record against the edges of the file reader's window; the block must be read to its end.
corvanta::WaveSectionReport readBlockFromFile(const std::string& block, std::size_t padding, StoreDevice& device,
                                              const std::vector<int>& sources) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corvanta_wave_" + std::to_string(::getpid()) + "_" + std::to_string(padding)))
                                 .string();
    {
        auto out = corvanta::io::ByteWriter::createFile(path);
        out.writeText(std::string(padding, 'P'));
        out.writeText(block);
        EXPECT_TRUE(out.close());
    }
    auto file = corvanta::io::ByteReader::openFile(path);
    std::int64_t count = 0;
    EXPECT_TRUE(file.skip(padding) && file.readI64(count));
    corvanta::WaveSectionReport report;
    EXPECT_EQ(corvanta::ReadWaveSection(file, &device.h, count, sources, report), 1);
    EXPECT_EQ(file.remaining(), 0u);
    std::remove(path.c_str());
    return report;
}

} // namespace

TEST(WaveSection, RecordsOfEveryShapeComeBackWholeAcrossTheFileReadersWindow) {
    // Sources whose first byte is that of ',' (44) beside records without changes, and runs of one
    // to seventeen changes: each shape meets the edge of the reader's window somewhere.
    std::mt19937 rng(18);
    const std::vector<int> sources = {0, 1, 2, 3, 44, 300, 44 + 256};
    for (int round = 0; round < 24; ++round) {
        std::vector<Record> records;
        std::int64_t time = 0;
        std::size_t bytes = 0;
        while (bytes < 3 * 65536) {
            Record r{time += 1 + static_cast<std::int64_t>(rng() % 5), {}};
            const int changes = rng() % 4 == 0 ? 0 : 1 + static_cast<int>(rng() % 17);
            for (int c = 0; c < changes; ++c)
                r.changes.emplace_back(sources[rng() % sources.size()], "01xz"[rng() % 4]);
            bytes += 9 + 6 * r.changes.size();
            records.push_back(r);
        }
        // A prefix of a few bytes moves every record against the window's edges from round to round.
        StoreDevice device;
        const corvanta::WaveSectionReport report =
            readBlockFromFile(captureBlock(records, time + 100), static_cast<std::size_t>(round * 3), device, sources);
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), records) << "round " << round;
        EXPECT_EQ(s.EndTime, time + 100);
        EXPECT_EQ(s.TimeBase, 2.5);
        EXPECT_FALSE(report.cut);
        EXPECT_EQ(report.rejectedValues, 0);
    }
}

// A separator between two changes damaged (any byte but ';' and ',', or turned into the other
// one), where only the reading the bytes after it call for fits them, costs nothing: every record
// comes back whole, and each such byte is counted. Records of one to seventeen changes, one
// separator damaged in every other record that has changes: some stand just before the edge of the
// file reader's window, where the bytes that tell it lie beyond.
TEST(WaveSection, DamagedSeparatorsThatOneReadingFitsCostNothingAcrossTheFileReadersWindow) {
    std::mt19937 rng(82);
    const std::vector<int> sources = {0, 1, 2, 3, 7, 100};
    for (int round = 0; round < 24; ++round) {
        std::vector<Record> records;
        std::vector<std::size_t> separators; // the places of the separators damaged, in the block
        std::int64_t time = 0;
        std::size_t at = 26; // the count, the time base and "{"
        while (at < 3 * 65536) {
            Record r{time += 1 + static_cast<std::int64_t>(rng() % 5), {}};
            const int changes = 1 + static_cast<int>(rng() % 17);
            for (int c = 0; c < changes; ++c)
                r.changes.emplace_back(sources[rng() % sources.size()], "01xz"[rng() % 4]);
            if (records.size() % 2 == 1)
                separators.push_back(at + 8 + 6 * (rng() % r.changes.size()) + 5);
            at += 8 + 6 * r.changes.size();
            records.push_back(r);
        }
        std::string block = captureBlock(records, time + 100);
        ASSERT_EQ(block.compare(8, 18, std::string("#WaveT\n2.500000\0{\n", 18)), 0); // the records from 26 on
        for (const std::size_t s : separators) {
            ASSERT_TRUE(block[s] == ';' || block[s] == ',');
            if (rng() % 2 == 0)
                block[s] = block[s] == ';' ? ',' : ';';
            else
                block[s] = static_cast<char>(block[s] ^ (1 << (rng() % 8)));
        }
        StoreDevice device;
        const corvanta::WaveSectionReport report =
            readBlockFromFile(block, static_cast<std::size_t>(round * 3), device, sources);
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), records) << "round " << round;
        EXPECT_EQ(device.h.pSharedMem->EndTime, time + 100);
        EXPECT_EQ(report.repairedSeparators, static_cast<std::int64_t>(separators.size()));
        EXPECT_FALSE(report.damaged);
        EXPECT_FALSE(report.countDamaged);
        EXPECT_EQ(report.rejectedValues, 0);
    }
}

// A damaged separator is read as ';' when a change of one of the device's sources follows it (then
// ';' or ','), as ',' when a time not before its record's follows (then a change, ',' or the
// block's end). Where both readings fit, or neither, the bytes cannot tell: the block is damaged
// there, and the records before the damaged one are kept, as for any damage.
TEST(WaveSection, ADamagedSeparatorIsReadOnlyWhereOneReadingAloneFits) {
    // Record 3 at 0x2C0006 holds two changes; record 4 at 0x2C0014, whose third byte is that of ','.
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 3; ++t)
        records.push_back({t * 10, {{0, '1'}, {1, (t & 1) ? '1' : '0'}}});
    records.push_back({0x2C0006, {{0, '0'}, {1, '1'}}});
    records.push_back({0x2C0014, {{1, '0'}}});
    records.push_back({0x2C0020, {{0, '1'}, {1, '1'}}});
    const std::int64_t kEnd = 0x2C0030;
    const std::string whole = captureBlock(records, kEnd) + "}\n";
    auto recordAt = [&](std::size_t r) {
        std::size_t at = 26;
        for (std::size_t i = 0; i < r; ++i)
            at += 8 + 6 * records[i].changes.size();
        return at;
    };
    struct Case {
        const char* name;
        std::size_t at;   // the separator damaged
        std::size_t kept; // the records kept (all: repaired)
    };
    const Case cases[] = {
        {"';' followed by a change and ','", recordAt(0) + 8 + 5, records.size()},
        {"',' followed by the next record", recordAt(1) + 8 + 6 + 5, records.size()},
        {"',' of the last record, followed by the block's end", recordAt(5) + 8 + 6 + 5, records.size()},
        // Read as ',': a time after 0x2C0006, then the third byte of 0x2C0014, ',' (a record
        // without changes): both fit.
        {"';' that both readings fit", recordAt(3) + 8 + 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = whole;
        block[c.at] = 'X';
        StoreDevice device;
        corvanta::WaveSectionReport report;
        const int result = readBlock(block, device, {0, 1}, report);
        const bool repaired = c.kept == records.size();
        EXPECT_EQ(result, repaired ? 1 : 0);
        EXPECT_EQ(report.repairedSeparators, repaired ? 1 : 0);
        EXPECT_EQ(report.damaged, !repaired);
        const std::vector<Record> kept(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(c.kept));
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), kept);
        EXPECT_EQ(device.h.pSharedMem->EndTime, repaired ? kEnd : kept.back().time);
    }
}

TEST(WaveSection, ACaptureLargerThanTheStoreKeepsEveryRecordThatFitsAndReadsOverTheRest) {
    // Records of ten changes, one more record than the value slots hold, then a record after it.
    const std::int64_t fitting = ValueChangeStore::ValueSlots / 10;
    std::vector<Record> records;
    for (std::int64_t t = 0; t <= fitting + 1; ++t) {
        Record r{t, {}};
        for (int c = 0; c < 10; ++c)
            r.changes.emplace_back(c, static_cast<char>('0' + ((t + c) & 1)));
        records.push_back(r);
    }
    const std::string block = captureBlock(records, fitting + 50) + "}\n";
    StoreDevice device;
    auto file = corvanta::io::ByteReader::fromMemory(block.data(), block.size());
    std::int64_t count = 0;
    ASSERT_TRUE(file.readI64(count));
    corvanta::WaveSectionReport report;
    EXPECT_EQ(corvanta::ReadWaveSection(file, &device.h, count, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, report), 1);
    EXPECT_EQ(std::string(block.end() - static_cast<std::ptrdiff_t>(file.remaining()), block.end()), "}\n");
    const ValueChangeStore& s = *device.h.pSharedMem;
    EXPECT_TRUE(report.cut);
    EXPECT_EQ(s.TimeCount, fitting);
    EXPECT_EQ(s.ValueWriteCount, fitting * 10);
    EXPECT_EQ(s.FirstValueIndex[s.TimeCount], s.ValueWriteCount);
    const std::vector<Record> kept(records.begin(), records.begin() + fitting);
    EXPECT_EQ(recordsOf(s), kept);
    // The capture ends where it was cut: no time is shown for which changes were lost.
    EXPECT_EQ(s.EndTime, fitting);
}

TEST(WaveSection, ABlockWithoutItsRecordsStillEndsTheCaptureItEmptied) {
    // Each block is read into a store that held a capture ending at 3: the store is emptied, and its
    // end entry (what the writer saves as the capture's end) must be the end time again, not the
    // stale time of the capture before.
    struct Case {
        const char* name;
        std::string block; // after the count
        int result;
    };
    const Case cases[] = {
        {"closed before its records", SectionBytes().tagText("#WaveT", "1.0").line("}").s, 1},
        {"cut after its time base", SectionBytes().tagText("#WaveT", "1.0").s, 0},
        {"cut inside its time base", SectionBytes().line("#WaveT").text("1.0").s, 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDevice device;
        corvanta::beginStoreCapture(&device.h, 1.0, true);
        AddValueChangTime(&device.h, 1);
        AddWaveChangeValue(&device.h, 0, '1');
        corvanta::endStoreCapture(&device.h, 3);
        auto file = corvanta::io::ByteReader::fromMemory(c.block.data(), c.block.size());
        corvanta::WaveSectionReport report;
        EXPECT_EQ(corvanta::ReadWaveSection(file, &device.h, 0, {0}, report), c.result);
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(s.TimeCount, 0);
        EXPECT_EQ(s.ChangeTime[s.TimeCount], s.EndTime);
        auto out = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(corvanta::WriteWaveSection(out, &s));
        const auto bytes = out.bytes();
        const std::string saved(bytes.begin(), bytes.end());
        EXPECT_EQ(saved.substr(saved.size() - 11, 8), std::string(8, '\0')) << "the saved end entry";
    }
}

// Twelve records ten apart (end entry 125), some given a damaged time, or a damaged end entry. A
// record past the end comes out alone; so does a record out of order with the record before it or
// the one after it (or the end entry, for the last), whichever way its time moved, when those two
// are in order: one damaged time costs one record. The first record, with none before it, comes
// out when the second and third are in order. When the records after a time running backwards do
// not go on in order either, the capture is cut: it ends with the last record kept, and the report
// tells that record's time and the records lost. When two records or more lie past the end entry,
// in order, the end entry is what was damaged: every record stays, and the capture ends one step
// of the time base (2.5, so 3) after the last; so it is when the last record alone lies past it,
// on the records' grid of ten while the end entry is off it. The records hold two changes each, or nine (copied
// four at a time).
TEST(WaveSection, ARecordWhoseTimeCannotBeIsTakenOutAndCounted) {
    constexpr std::int64_t kEnd = 125;
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::int64_t>> times; // damaged records and the times they read
        std::int64_t end;                                        // the end entry the block holds
        std::vector<std::size_t> out;                            // the records taken out
        std::int64_t endTime;                                    // where the capture ends
        std::int64_t lost = 0;                                   // records lost to a cut (none: no cut)
        std::int64_t droppedAfter = 0; // the time of the record kept before the first taken out alone
    };
    const Case cases[] = {
        {"flipped far ahead, past the end", {{5, 50 + (std::int64_t(1) << 45)}}, kEnd, {5}, kEnd, 0, 40},
        {"the first, past the end", {{0, 1 << 12}}, kEnd, {0}, kEnd},
        // Off the capture's grid of ten (the end entry on it): the last record is what was damaged.
        {"the last, past the end", {{11, 1 << 12}}, 120, {11}, 120, 0, 100},
        {"an end entry before the last records", {}, 95, {}, 113},
        {"an end entry before every record", {}, -(std::int64_t(1) << 40), {}, 113},
        // Off the grid, the last record on it: the end entry is what was damaged.
        {"an end entry before the last record only", {}, 105, {}, 113},
        // Records 10 and 11 lie past the end, but not in order: each time is the damage.
        {"an end entry before the last records, out of order", {{10, 120}}, 95, {10, 11}, 95, 0, 90},
        {"running backwards, alone", {{5, 10}}, kEnd, {5}, kEnd, 0, 40},
        {"negative, in the middle, alone", {{5, -(std::int64_t(1) << 40)}}, kEnd, {5}, kEnd, 0, 40},
        {"the last running backwards, alone", {{11, 5}}, kEnd, {11}, kEnd, 0, 100},
        {"moved forward inside the capture", {{5, 95}}, kEnd, {5}, kEnd, 0, 40},
        {"moved forward just past the next", {{5, 65}}, kEnd, {5}, kEnd, 0, 40},
        // The order alone cannot tell 50, 45 from a forward 50: the grid of ten the records around them lie on can.
        {"moved back just past the one before", {{6, 45}}, kEnd, {6}, kEnd, 0, 50},
        {"the first moved forward inside the capture", {{0, 115}}, kEnd, {0}, kEnd},
        {"the first moved past the second", {{0, 15}}, kEnd, {0}, kEnd},
        // A run of neighbours with damaged times, either way, goes alone; a cut only when no record
        // within eight after the one kept goes on in order.
        {"running backwards, the next too", {{5, 10}, {6, 15}}, kEnd, {5, 6}, kEnd, 0, 40},
        {"running backwards, the next before the one kept", {{5, 10}, {6, 35}}, kEnd, {5, 6}, kEnd, 0, 40},
        {"running backwards, the next too, the last two", {{10, 10}, {11, 15}}, kEnd, {10, 11}, kEnd, 0, 90},
        {"two moved forward past the records after them", {{5, 95}, {6, 96}}, kEnd, {5, 6}, kEnd, 0, 40},
        {"four moved forward past the records after them",
         {{2, 200}, {3, 201}, {4, 202}, {5, 203}},
         1000,
         {2, 3, 4, 5},
         1000,
         0,
         10},
        {"eight running backwards",
         {{2, -50}, {3, -40}, {4, -50}, {5, -40}, {6, -50}, {7, -40}, {8, -50}, {9, -40}},
         kEnd,
         {2, 3, 4, 5, 6, 7, 8, 9},
         kEnd,
         0,
         10},
        {"nine running backwards",
         {{2, -50}, {3, -40}, {4, -50}, {5, -40}, {6, -50}, {7, -40}, {8, -50}, {9, -40}, {10, -50}},
         kEnd,
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         10,
         10},
        // The second before the first, the first not after the third: the grid of the records
        // after them tells which moved; the first goes when it lies after the third as well.
        {"the second moved back before the first", {{1, 10 - 64}}, kEnd, {1}, kEnd, 0, 0},
        {"the second moved back just before the first", {{1, -1}}, kEnd, {1}, kEnd, 0, 0},
        {"the first moved forward past the third", {{0, 25}}, kEnd, {0}, kEnd},
    };
    const std::vector<int> sources = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const std::size_t changes : {std::size_t{2}, std::size_t{9}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(changes) + " changes a record");
            std::vector<Record> whole;
            for (std::int64_t t = 0; t < 12; ++t) {
                Record r{t * 10, {}};
                for (std::size_t k = 0; k < changes; ++k)
                    r.changes.emplace_back(static_cast<std::int32_t>(k), ((t >> (k % 2)) & 1) ? '1' : '0');
                whole.push_back(r);
            }
            std::vector<Record> records = whole;
            for (const auto& [record, time] : c.times)
                records[record].time = time;
            const std::string block = captureBlock(records, c.end) + "}\n";
            StoreDevice device;
            const corvanta::WaveSectionReport report = readWholeBlock(block, device, sources);
            std::vector<Record> kept;
            for (std::size_t r = 0; r < whole.size(); ++r)
                if (std::find(c.out.begin(), c.out.end(), r) == c.out.end())
                    kept.push_back(whole[r]);
            const ValueChangeStore& s = *device.h.pSharedMem;
            EXPECT_EQ(recordsOf(s), kept);
            EXPECT_EQ(report.rejectedValues, 0);
            const bool firstOut = c.lost == 0 && !c.out.empty() && c.out.front() == 0;
            EXPECT_EQ(report.firstRecordDropped, firstOut);
            if (firstOut)
                EXPECT_EQ(report.firstKept, 10);
            EXPECT_EQ(report.droppedRecords, c.lost > 0 ? 0 : static_cast<std::int64_t>(c.out.size()) - firstOut);
            EXPECT_EQ(report.droppedAfter, c.droppedAfter);
            EXPECT_EQ(s.EndTime, c.endTime);
            EXPECT_EQ(s.ChangeTime[s.TimeCount], c.endTime);
            EXPECT_EQ(s.FirstValueIndex[s.TimeCount], s.ValueWriteCount);
            EXPECT_FALSE(report.damaged);
            EXPECT_FALSE(report.countDamaged);
            EXPECT_EQ(report.cutByDamage, c.lost > 0);
            EXPECT_EQ(report.lostRecords, c.lost);
            EXPECT_EQ(report.cutAfter, c.lost > 0 ? c.endTime : 0);
            EXPECT_EQ(report.endDamaged, c.endTime != c.end && c.lost == 0);
            EXPECT_EQ(report.endAt, report.endDamaged ? c.endTime : 0);
        }
    }
}

// Two neighbouring records out of order with each other, each in order with the records around the
// two (the first two, two inner ones, or the last alone past the end entry with the end entry),
// were one of them damaged, and the order cannot tell which. The grid of up to eight records in
// order on each side (the gcd of their gaps, the two left out) tells the one off it; a flipped bit
// moves a time by a power of two, off any grid with an odd factor. Where the grid cannot tell
// (a power-of-two grid, a healthy record off the grid such as a reset between clock edges, times
// on every unit), the pace decides only when keeping one leaves exactly even gaps around it and
// keeping the other does not; else both go and the report says so. No damaged time is kept in
// place of a healthy one in these captures; the records around the two are all kept.
TEST(WaveSection, TwoRecordsTheOrderCannotTellApartAreJudgedByTheirGridThenTheirPace) {
    // Uneven multiples of a 10-unit step; multiples of 8 (the grid cannot tell a flip of 8 or more);
    // a 10-unit clock with a reset at 45; times with no grid at all.
    const std::vector<std::int64_t> byTen = {0, 10, 40, 50, 80, 120, 130, 170, 200, 210, 250, 260};
    const std::vector<std::int64_t> byEight = {0, 8, 24, 48, 56, 80, 88, 112, 120};
    const std::vector<std::int64_t> withReset = {0, 10, 20, 30, 40, 45, 50, 60, 70, 80, 90, 100};
    const std::vector<std::int64_t> noGrid = {0, 5, 11, 13, 20, 29, 31, 38, 40};
    struct Case {
        const char* name;
        std::vector<std::int64_t> times;
        std::int64_t end;
        std::vector<std::pair<std::size_t, std::int64_t>> damaged; // records and the times they read
        std::int64_t endRead;                                      // the end entry the block holds
        std::vector<std::size_t> out;                              // the records taken out
        std::int64_t endTime;                                      // where the capture ends
        std::int64_t droppedAfter = 0;                             // time of the record before the first alone
        std::int64_t pairs = 0;                                    // pairs both taken out
        std::int64_t pairsAfter = 0;
        bool firstTwo = false;    // the first two both taken out
        bool lastWithEnd = false; // the last record with the end entry
    };
    const Case cases[] = {
        {"this one moved forward, off the grid", byTen, 270, {{5, 120 + 16}}, 270, {5}, 270, 80},
        {"the next moved back, off the grid", byTen, 270, {{6, 130 - 16}}, 270, {6}, 270, 120},
        {"the first moved forward, off the grid", byTen, 270, {{0, 16}}, 270, {0}, 270},
        {"the second moved back, off the grid", byTen, 270, {{1, 10 - 16}}, 270, {1}, 270},
        {"the last moved past the end, off the grid", byTen, 270, {{11, 260 + 32}}, 270, {11}, 270, 250},
        // One step of the time base (2.5: 3) after the last record.
        {"the end moved back before the last, off the grid", byTen, 270, {}, 270 - 16, {}, 263},
        // On a grid of 8, a flip of 16 or 32 stays on it; no reading leaves even gaps.
        {"an inner pair on a power-of-two grid", byEight, 128, {{4, 56 + 32}}, 128, {4, 5}, 128, 0, 1, 48},
        {"the first two on a power-of-two grid", byEight, 128, {{0, 16}}, 128, {0, 1}, 128, 0, 0, 0, true},
        {"the last and the end on a power-of-two grid", byEight, 128, {}, 128 - 16, {8}, 112 + 3, 0, 0, 0, false, true},
        // Keeping 8 leaves gaps of 16 and 24, keeping the damaged 16 gaps of 8 and 24: neither even.
        // The reset at 45 is off the clock's grid as the damaged 42 is: both go, told.
        {"a healthy record off the grid beside a damaged one",
         withReset,
         110,
         {{6, 50 - 8}},
         110,
         {5, 6},
         110,
         0,
         1,
         40},
        // No grid: keeping 20 leaves 11, 20, 29 exactly even, keeping the damaged 22 does not; keeping
        // 29 leaves 13, 29, 31, keeping the damaged 30 leaves 13, 30, 31: neither even.
        {"no grid, the pace even one way", noGrid, 50, {{3, 13 + 9}}, 50, {3}, 50, 11},
        {"no grid, the pace even neither way", noGrid, 50, {{4, 20 + 10}}, 50, {4, 5}, 50, 0, 1, 13},
        // Undamaged: the reset off the clock's grid costs nothing.
        {"a reset between clock edges, undamaged", withReset, 110, {}, 110, {}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> whole;
        for (std::size_t r = 0; r < c.times.size(); ++r)
            whole.push_back({c.times[r], {{0, (r & 1) ? '1' : '0'}, {1, (r & 2) ? '1' : '0'}}});
        std::vector<Record> records = whole;
        for (const auto& [record, time] : c.damaged)
            records[record].time = time;
        StoreDevice device;
        const corvanta::WaveSectionReport report =
            readWholeBlock(captureBlock(records, c.endRead) + "}\n", device, {0, 1});
        std::vector<Record> kept;
        for (std::size_t r = 0; r < whole.size(); ++r)
            if (std::find(c.out.begin(), c.out.end(), r) == c.out.end())
                kept.push_back(whole[r]);
        if (c.firstTwo) // the two first records' levels go to the first kept (which changes both)
            kept.front().changes = whole[c.out.size()].changes;
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), kept);
        EXPECT_EQ(s.EndTime, c.endTime);
        EXPECT_EQ(s.ChangeTime[s.TimeCount], c.endTime);
        const bool firstOut = !c.out.empty() && c.out.front() == 0;
        EXPECT_EQ(report.firstRecordDropped, firstOut);
        EXPECT_EQ(report.firstTwoDropped, c.firstTwo);
        EXPECT_EQ(report.untoldPairs, c.pairs);
        EXPECT_EQ(report.untoldPairsAfter, c.pairsAfter);
        EXPECT_EQ(report.lastDroppedWithEnd, c.lastWithEnd);
        const std::int64_t alone = static_cast<std::int64_t>(c.out.size()) - 2 * c.pairs - (firstOut ? 1 : 0) -
                                   (c.firstTwo ? 1 : 0) - (c.lastWithEnd ? 1 : 0);
        EXPECT_EQ(report.droppedRecords, alone);
        EXPECT_EQ(report.droppedAfter, c.droppedAfter);
        EXPECT_EQ(report.endDamaged, c.endTime != c.endRead);
        EXPECT_EQ(report.recordsRead, static_cast<std::int64_t>(whole.size()));
        EXPECT_EQ(report.recordsKept, static_cast<std::int64_t>(kept.size()));
        EXPECT_FALSE(report.damaged);
        EXPECT_FALSE(report.cutByDamage);
    }
}

// The capture's head read by its layout with two or three of its fixed bytes damaged (of "#WaveT",
// the zero byte after the time base and the "{" line) when the time base is a whole "%f" text and
// the block's first entry follows: every record and the time base are kept, and each damaged line
// is told as framing. Otherwise the block is read by lines; one that closes before its first record
// lost every record its count gives, and is told as damaged, never as read.
TEST(WaveSection, ACaptureHeadWithSomeFixedBytesDamagedIsReadByItsLayout) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({-1000 + t * 80, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    const std::string whole = captureBlock(records, -1000 + 12 * 80) + "}\n";
    // After the count: "#WaveT" LF at 8, "2.500000" at 15, its zero byte at 23, "{" LF at 24.
    constexpr std::size_t kTag = 8, kZero = 23, kOpen = 24, kOpenEnd = 25;
    ASSERT_EQ(whole.compare(kTag, 18, std::string("#WaveT\n2.500000\0{\n", 18)), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, char>> bytes;
        std::int64_t framing; // lines told as damaged framing; -1: the records are lost
    };
    const Case cases[] = {
        {"the zero byte and the \"{\"", {{kZero, 'X'}, {kOpen, '{' ^ 0x02}}, 2},
        {"the \"{\" and its line end", {{kOpen, 'X'}, {kOpenEnd, 'Y'}}, 1},
        {"the zero byte, the \"{\" and its line end", {{kZero, '\n'}, {kOpen, '}'}, {kOpenEnd, '\0'}}, 2},
        {"a byte of the tag and the zero byte", {{kTag + 2, 'w'}, {kZero, '7'}}, 2},
        {"two bytes of the tag", {{kTag + 1, 'X'}, {kTag + 4, 'v'}}, 1},
        {"two bytes of the tag and the line end after \"{\"", {{kTag + 1, 'X'}, {kTag + 4, 'v'}, {kOpenEnd, 'Z'}}, 2},
        // The time base no whole "%f" text: the head cannot be read by its layout.
        {"a digit of the time base, the zero byte and the \"{\"", {{kTag + 9, 'q'}, {kZero, 'X'}, {kOpen, 'Y'}}, -1},
        // Four fixed bytes: more than the layout reads past.
        {"four fixed bytes", {{kTag + 1, 'X'}, {kTag + 4, 'v'}, {kZero, 'X'}, {kOpen, 'Y'}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = whole;
        for (const auto& [at, byte] : c.bytes)
            block[at] = byte;
        StoreDevice device;
        corvanta::WaveSectionReport report;
        const int result = readBlock(block, device, {0, 1}, report, {});
        const ValueChangeStore& s = *device.h.pSharedMem;
        if (c.framing >= 0) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(recordsOf(s), records);
            EXPECT_EQ(s.TimeBase, 2.5);
            EXPECT_EQ(s.EndTime, -1000 + 12 * 80);
            EXPECT_EQ(report.damagedFraming, c.framing);
            EXPECT_EQ(report.rejectedValues, 0);
            EXPECT_FALSE(report.incomplete);
            continue;
        }
        // Lost, and told so: damaged, with the twelve records of its count not read.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(s.TimeCount, 0);
        EXPECT_TRUE(report.damaged);
        EXPECT_TRUE(report.incomplete);
        EXPECT_EQ(report.unreadRecords, 12);
        EXPECT_EQ(report.recordsKept, 0);
    }
}

// The end mark after the end entry (the zero byte, the "}" line) with one byte damaged, before the
// section's own closing line: read by its layout, told as framing, and the capture keeps its end.
// With two damaged, or without the section's closing line after it, the records were not what they
// seemed: the block is damaged and ends with its last record.
TEST(WaveSection, AnEndMarkWithOneDamagedByteKeepsTheCapturesEnd) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({-1000 + t * 80, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    constexpr std::int64_t kEnd = -1000 + 12 * 80;
    const std::string block = captureBlock(records, kEnd);
    const std::size_t mark = block.size() - 3;
    ASSERT_EQ(block.compare(mark, 3, std::string("\0}\n", 3)), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, char>> bytes;
        std::string after; // the bytes after the block
        bool kept;
    };
    const Case cases[] = {
        {"the zero byte", {{mark, 'X'}}, "}\n", true},
        {"the zero byte into \"}\"", {{mark, '}'}}, "}\n#DEVICE\n", true},
        {"the zero byte into ','", {{mark, ','}}, "}\n", true},
        {"the \"}\"", {{mark + 1, '}' ^ 0x01}}, "}\n", true},
        {"the line end", {{mark + 2, 'X'}}, "}\n", true},
        {"two of its bytes", {{mark, 'X'}, {mark + 1, 'Y'}}, "}\n", false},
        {"one byte, no section's closing line after it", {{mark + 1, 'X'}}, "#X\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = block;
        for (const auto& [at, byte] : c.bytes)
            bytes[at] = byte;
        bytes += c.after;
        StoreDevice device;
        corvanta::WaveSectionReport report;
        const int result = readBlock(bytes, device, {0, 1}, report);
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), records);
        EXPECT_EQ(result, c.kept ? 1 : 0);
        EXPECT_EQ(report.damaged, !c.kept);
        EXPECT_EQ(s.EndTime, c.kept ? kEnd : records.back().time);
        EXPECT_EQ(report.damagedFraming, c.kept ? 1 : 0);
        EXPECT_FALSE(report.countDamaged);
    }
}

// A damaged separator that fits neither reading by the labels' sources is judged again by the
// sources the device can have: a label moved onto another's source, or labels not read (their
// sources counted in), leave their changes in the block. A ',' read in place of a damaged separator
// is judged by the time of the record before its own: the record's own time may be what was
// damaged, and that record then goes alone.
TEST(WaveSection, ADamagedSeparatorIsJudgedByTheDevicesSourcesAndByTheRecordBefore) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({t * 10, {{0, '1'}, {1, (t & 1) ? '1' : '0'}, {2, '0'}, {3, (t & 2) ? '1' : '0'}}});
    records[6].changes = {{1, '1'}}; // a record with one change
    auto recordAt = [&](std::size_t r) {
        std::size_t at = 26;
        for (std::size_t i = 0; i < r; ++i)
            at += 8 + 6 * records[i].changes.size();
        return at;
    };
    const std::string whole = captureBlock(records, 125) + "}\n";
    struct Case {
        const char* name;
        std::vector<int> labels;          // the labels' sources
        std::int32_t sources;             // the sources the device can have
        std::vector<std::size_t> damaged; // separators damaged into 'X'
        std::size_t timeFlipped = 0;      // a record whose time's bit 40 is flipped (0: none)
    };
    const Case cases[] = {
        // The ';' before a change of source 3, which no label names (its label moved onto 2's).
        {"a label moved onto another's source", {0, 1, 2, 2}, 4, {recordAt(4) + 8 + 2 * 6 + 5}},
        // Two labels not read: the device's sources are the two read and the two not.
        {"labels not read", {0, 1}, 4, {recordAt(4) + 8 + 1 * 6 + 5, recordAt(8) + 8 + 2 * 6 + 5}},
        // Record 6's time flipped far ahead, the ',' after its one change damaged.
        {"a record's time and the ',' after its one change", {0, 1, 2, 3}, 4, {recordAt(7) - 1}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = whole;
        for (const std::size_t at : c.damaged) {
            ASSERT_TRUE(block[at] == ';' || block[at] == ',');
            block[at] = 'X';
        }
        std::vector<Record> kept = records;
        if (c.timeFlipped) {
            block[recordAt(c.timeFlipped) + 5] ^= 0x01;
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(c.timeFlipped));
        }
        StoreDevice device;
        corvanta::WaveSectionChecks checks;
        checks.sources = c.sources;
        corvanta::WaveSectionReport report;
        EXPECT_EQ(readBlock(block, device, c.labels, report, checks), 1);
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), kept);
        EXPECT_EQ(device.h.pSharedMem->EndTime, 125);
        EXPECT_EQ(report.repairedSeparators, static_cast<std::int64_t>(c.damaged.size()));
        EXPECT_EQ(report.droppedRecords, c.timeFlipped ? 1 : 0);
        EXPECT_FALSE(report.damaged);
        EXPECT_EQ(report.rejectedValues, 0);
    }
}

// A first record further before the end entry than any instrument captures (four times the widest
// layout's memory, in steps of the block's own time base) is taken out alone for an instrument that
// captures into its memory; one just within stays, and with no time base (0 or no number) there
// is no bound; nor when the second record lies as far from the end (the end entry is what is
// damaged). In a block cut short (a byte of record 8 lost) the last record kept stands in for the
// end entry. The generator and a file device read without the bound.
TEST(WaveSection, AFirstRecordFurtherBackThanAnyCaptureIsTakenOutAlone) {
    constexpr std::int64_t kEnd = 125;
    constexpr std::int64_t kLastKept = 70;                           // with the block cut in record 8
    const std::int64_t span = corvanta::MaxCaptureSpanSteps * 5 / 2; // at the block's step of 2.5
    struct Case {
        const char* name;
        std::int64_t first;
        const char* timeBase;
        bool bounded;
        bool out;
        std::int64_t end = kEnd;
        bool cut = false;
    };
    const Case cases[] = {
        {"one byte of its time flipped", -1099511638016, "2.500000", true, true},
        {"just beyond the bound", kEnd - span - 1, "2.500000", true, true},
        {"at the bound", kEnd - span, "2.500000", true, false},
        {"a time base of 0", -1099511638016, "0.000000", true, false},
        {"a time base that is no number", -1099511638016, "abc", true, false},
        {"no bound asked (generator, file device)", -1099511638016, "2.500000", false, false},
        {"the second as far from the end (the end is what lies too far)", -span, "2.500000", true, false,
         10 + span + 1},
        {"one byte of its time flipped, the block cut", -1099511638016, "2.500000", true, true, kEnd, true},
        {"just beyond the bound from the last record kept, the block cut", kLastKept - span - 1, "2.500000", true, true,
         kEnd, true},
        {"at the bound from the last record kept, the block cut", kLastKept - span, "2.500000", true, false, kEnd,
         true},
        {"no bound asked (generator), the block cut", -1099511638016, "2.500000", false, false, kEnd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionBytes b;
        b.i64(12).tagText("#WaveT", c.timeBase).line("{");
        std::vector<Record> whole;
        std::vector<std::size_t> at; // where each record begins
        for (std::int64_t t = 0; t < 12; ++t)
            whole.push_back({t == 0 ? c.first : t * 10, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
        for (const Record& r : whole) {
            at.push_back(b.s.size());
            b.i64(r.time)
                .i32(0)
                .u8(static_cast<std::uint8_t>(r.changes[0].second))
                .u8(';')
                .i32(1)
                .u8(static_cast<std::uint8_t>(r.changes[1].second))
                .u8(',');
        }
        b.i64(c.end).u8(0).line("}");
        if (c.cut)
            b.s.erase(at[8] + 3, 1);
        StoreDevice device;
        corvanta::WaveSectionReport report;
        corvanta::WaveSectionChecks checks;
        checks.boundedSpan = c.bounded;
        EXPECT_EQ(readBlock(b.s, device, {0, 1}, report, checks), c.cut ? 0 : 1);
        const std::vector<Record> kept(whole.begin() + (c.out ? 1 : 0), whole.begin() + (c.cut ? 8 : 12));
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), kept);
        EXPECT_EQ(report.firstRecordDropped, c.out);
        EXPECT_EQ(report.firstKept, c.out ? 10 : c.first);
        EXPECT_EQ(report.droppedRecords, 0);
        EXPECT_EQ(report.incomplete, c.cut);
        EXPECT_EQ(device.h.pSharedMem->EndTime, c.cut ? kLastKept : c.end);
    }
}

// A file device's recording holds what its file holds, from 0 on: a first record before 0 while
// the second is at or after 0 is taken out alone, whether the block was read to its end or cut
// short (a byte of record 8 lost); a recording that lies before 0 from its second record on too is
// read as it stands, as is an instrument's capture, which begins before its trigger.
TEST(WaveSection, ARecordingsFirstRecordBeforeZeroIsTakenOutAlone) {
    struct Case {
        const char* name;
        std::int64_t first;
        std::int64_t second;
        bool recording;
        bool out;
        bool cut = false;
    };
    const Case cases[] = {
        {"one byte of 0 flipped", std::int64_t(0xD3) << 56, 10, true, true},
        {"0 turned into -1", -1, 10, true, true},
        {"the second at 0", -1, 0, true, true},
        {"the second before 0 too", -20, -10, true, false},
        {"an instrument's capture around its trigger", -1, 10, false, false},
        {"0 turned into -1, the block cut", -1, 10, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> whole;
        for (std::int64_t t = 0; t < 12; ++t) {
            const std::int64_t time = t == 0 ? c.first : t == 1 ? c.second : t * 10;
            whole.push_back({time, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
        }
        std::string block = captureBlock(whole, 125) + "}\n";
        if (c.cut)
            block.erase(26 + 8 * 20 + 3, 1);
        StoreDevice device;
        corvanta::WaveSectionReport report;
        corvanta::WaveSectionChecks checks;
        checks.noTimeBeforeZero = c.recording;
        EXPECT_EQ(readBlock(block, device, {0, 1}, report, checks), c.cut ? 0 : 1);
        const std::vector<Record> kept(whole.begin() + (c.out ? 1 : 0), whole.begin() + (c.cut ? 8 : 12));
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), kept);
        EXPECT_EQ(report.firstRecordDropped, c.out);
        EXPECT_EQ(report.firstLevelsKept, c.out);
        EXPECT_EQ(report.firstKept, kept.front().time);
    }
}

// An end entry further after the first two records than any instrument captures, while the
// records lie within that bound, is the damaged entry (one byte of it flipped): the capture ends
// one step of the time base (2.5, so 3) after its last record, told. (Beyond the first record
// alone, the first record is the damaged one: see above.) Without the bound (the generator, a file
// device) or a time base, and within the bound, the end stays as read.
TEST(WaveSection, AnEndEntryFurtherAheadThanAnyCaptureEndsAStepAfterTheLastRecord) {
    const std::int64_t span = corvanta::MaxCaptureSpanSteps * 5 / 2; // at the block's step of 2.5
    struct Case {
        const char* name;
        std::int64_t end;
        const char* timeBase;
        bool bounded;
        std::int64_t endAt; // where the capture ends
    };
    const Case cases[] = {
        {"one byte flipped", 125 ^ (std::int64_t(1) << 40), "2.500000", true, 113},
        {"just beyond the bound from the first two records", 10 + span + 1, "2.500000", true, 113},
        {"at the bound", span, "2.500000", true, span},
        {"no bound asked (generator, file device)", 125 ^ (std::int64_t(1) << 40), "2.500000", false,
         125 ^ (std::int64_t(1) << 40)},
        {"a time base of 0", 125 ^ (std::int64_t(1) << 40), "0.000000", true, 125 ^ (std::int64_t(1) << 40)},
    };
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({t * 10, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = captureBlock(records, c.end) + "}\n";
        block.replace(block.find("2.500000"), 8, c.timeBase);
        StoreDevice device;
        corvanta::WaveSectionChecks checks;
        checks.boundedSpan = c.bounded;
        const corvanta::WaveSectionReport report = readWholeBlock(block, device, {0, 1}, checks);
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), records);
        EXPECT_EQ(s.EndTime, c.endAt);
        EXPECT_EQ(s.ChangeTime[s.TimeCount], c.endAt);
        EXPECT_EQ(report.endDamaged, c.endAt != c.end);
        EXPECT_EQ(report.endAt, report.endDamaged ? c.endAt : 0);
        EXPECT_EQ(report.droppedRecords, 0);
        EXPECT_FALSE(report.firstRecordDropped);
    }
}

// The last record flipped far past an end entry that lies off the records' grid (125 among times ten
// apart), as the last record now does too: for an instrument that captures into its memory the
// record lies further after the first than any capture spans while the end does not, so the record
// goes and the end stays; without that bound nothing tells the two apart, and both go, the capture
// ending one step after the record kept last.
TEST(WaveSection, ALastRecordFurtherAheadThanAnyCaptureGoesBesideAnEndOffTheGrid) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({t * 10, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    std::vector<Record> damaged = records;
    damaged.back().time ^= std::int64_t(1) << 40;
    const std::vector<Record> kept(records.begin(), records.end() - 1);
    for (const bool bounded : {true, false}) {
        SCOPED_TRACE(bounded ? "bounded" : "no bound");
        StoreDevice device;
        corvanta::WaveSectionChecks checks;
        checks.boundedSpan = bounded;
        const corvanta::WaveSectionReport report =
            readWholeBlock(captureBlock(damaged, 125) + "}\n", device, {0, 1}, checks);
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), kept);
        EXPECT_EQ(s.EndTime, bounded ? 125 : 100 + 3);
        EXPECT_EQ(report.droppedRecords, bounded ? 1 : 0);
        EXPECT_EQ(report.lastDroppedWithEnd, !bounded);
        EXPECT_EQ(report.endDamaged, !bounded);
    }
}

// A first record taken out for its time (whichever check took it out) holds whole changes: every
// signal's starting level. They go to the first record kept, for each source that record does not
// change itself; a change no device writes among them is counted and dropped. Sources in ascending
// order stay so (an instrument's records are checked for it); a file's own order is kept, the
// starting levels after the record's own changes.
TEST(WaveSection, AFirstRecordTakenOutForItsTimeLeavesItsLevelsToTheFirstRecordKept) {
    using Changes = std::vector<std::pair<std::int32_t, char>>;
    struct Case {
        const char* name;
        std::int64_t firstTime;
        bool bounded;
        Changes first; // the first record's changes
        Changes kept;  // what the second holds after reading
        int rejected = 0;
    };
    const Changes ascending = {{0, '1'}, {1, '0'}, {2, '1'}, {3, 'z'}};
    const Changes merged = {{0, '1'}, {1, '1'}, {2, '1'}, {3, 'z'}};
    const Case cases[] = {
        {"flipped far back", -1099511637776, true, ascending, merged},
        {"moved past the second", 15, false, ascending, merged},
        {"past the end", 1 << 12, false, ascending, merged},
        {"in a file's own order",
         15,
         false,
         {{3, 'z'}, {0, '1'}, {2, '1'}, {1, '0'}},
         {{1, '1'}, {3, 'z'}, {0, '1'}, {2, '1'}}},
        {"with a change no device writes",
         15,
         false,
         {{0, '1'}, {1, '0'}, {2, 'q'}, {3, 'z'}},
         {{0, '1'}, {1, '1'}, {3, 'z'}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> records = {{c.firstTime, c.first}, {10, {{1, '1'}}}};
        for (std::int64_t t = 2; t < 12; ++t)
            records.push_back({t * 10, {{static_cast<std::int32_t>(t % 4), (t & 1) ? '1' : '0'}}});
        const std::string block = captureBlock(records, 125) + "}\n";
        StoreDevice device;
        corvanta::WaveSectionChecks checks;
        checks.boundedSpan = c.bounded;
        checks.sourceOrder = true;
        const corvanta::WaveSectionReport report = readWholeBlock(block, device, {0, 1, 2, 3}, checks);
        std::vector<Record> expected(records.begin() + 1, records.end());
        expected[0].changes = c.kept;
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), expected);
        EXPECT_EQ(s.FirstValueIndex[s.TimeCount], s.ValueWriteCount);
        EXPECT_TRUE(report.firstRecordDropped);
        EXPECT_TRUE(report.firstLevelsKept);
        EXPECT_EQ(report.firstKept, 10);
        EXPECT_EQ(report.droppedRecords, 0);
        EXPECT_EQ(report.rejectedValues, c.rejected);
        EXPECT_EQ(report.disorderedRecords, c.name == std::string("in a file's own order") ? 1 : 0);
        EXPECT_EQ(s.EndTime, 125);
    }
}

// A block that ends early (a byte lost in record 5, or the file ending there) tells how many
// records its count promised beyond those read, but only from a count that can be right: one
// below the records read, above what a store holds, or (with damaged bytes rather than the file's
// end) above what the bytes left could hold, is told as a damaged count instead.
TEST(WaveSection, ACountBesideACutTellsTheLossOnlyWhenItCanBeRight) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 40; ++t)
        records.push_back({-400 + t * 10, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    const std::string whole = captureBlock(records, 0) + "}\n";
    // The count, the time base and "{" take 26 bytes; a record 20.
    constexpr std::size_t kRecord5 = 26 + 5 * 20;
    std::string byteLost = whole;
    byteLost.erase(kRecord5 + 3, 1);
    const std::string fileEnds = whole.substr(0, kRecord5 + 11);
    const std::int64_t flipped = 40 | (std::int64_t(0xC4) << 40);
    struct Case {
        const char* name;
        std::string block;
        std::int64_t count;
        bool damaged;        // damaged bytes, not the file's end
        std::int64_t unread; // told as lost
        bool countDamaged;
    };
    const Case cases[] = {
        {"a byte lost", byteLost, 40, true, 35, false},
        {"a byte lost, the count flipped far", byteLost, flipped, true, 0, true},
        {"a byte lost, a count below the records read", byteLost, 3, true, 0, true},
        {"a byte lost, a count beyond the bytes left", byteLost, 200, true, 0, true},
        {"the file ending", fileEnds, 40, false, 35, false},
        {"the file ending, the count flipped far", fileEnds, flipped, false, 0, true},
        {"the file ending, a count past the bytes (they were lost with the file's end)", fileEnds, 200, false, 195,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = c.block;
        std::memcpy(block.data(), &c.count, sizeof c.count);
        StoreDevice device;
        auto file = corvanta::io::ByteReader::fromMemory(block.data(), block.size());
        std::int64_t count = 0;
        ASSERT_TRUE(file.readI64(count));
        corvanta::WaveSectionReport report;
        EXPECT_EQ(corvanta::ReadWaveSection(file, &device.h, count, {0, 1}, report), 0);
        const std::vector<Record> kept(records.begin(), records.begin() + 5);
        EXPECT_EQ(recordsOf(*device.h.pSharedMem), kept);
        EXPECT_EQ(report.damaged, c.damaged);
        EXPECT_TRUE(report.incomplete);
        EXPECT_EQ(report.readUpTo, records[4].time);
        EXPECT_EQ(report.unreadRecords, c.unread);
        EXPECT_EQ(report.countDamaged, c.countDamaged);
    }
}

// A "#Wave" count that does not match the records of its block: the records are read on to the
// entry followed by the block's zero byte and closing line, or end where they end; every record is
// kept and the count is told as damaged. A count that matches reads as before.
TEST(WaveSection, ACountThatDoesNotMatchItsRecordsLosesNone) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 40; ++t)
        records.push_back({-400 + t * 10, {{0, (t & 1) ? '1' : '0'}, {44, (t & 2) ? '1' : '0'}}});
    records[7].changes.clear(); // a record without changes, written as its time and ','
    const std::int64_t kEnd = records.back().time + 10;
    for (const std::int64_t count : {std::int64_t{40}, std::int64_t{39}, std::int64_t{30}, std::int64_t{1},
                                     std::int64_t{0}, std::int64_t{-5}, std::int64_t{41}, std::int64_t{1000}}) {
        SCOPED_TRACE("count " + std::to_string(count));
        std::string block = captureBlock(records, kEnd) + "}\n";
        std::memcpy(block.data(), &count, sizeof count);
        StoreDevice device;
        const corvanta::WaveSectionReport report = readWholeBlock(block, device, {0, 44});
        const ValueChangeStore& s = *device.h.pSharedMem;
        EXPECT_EQ(recordsOf(s), records);
        EXPECT_EQ(s.EndTime, kEnd);
        EXPECT_FALSE(report.damaged);
        EXPECT_EQ(report.rejectedValues, 0);
        EXPECT_EQ(report.countDamaged, count != 40);
        EXPECT_EQ(report.recordsInBlock, count != 40 ? 40 : 0);
    }
}

// A capture that begins before time 0 (as every instrument's does, around its trigger) and is cut
// by damage ends at its last record kept, not at 0: no time is shown that the file does not hold.
TEST(WaveSection, ACaptureCutBeforeZeroEndsAtItsLastRecordKept) {
    std::vector<Record> records;
    for (std::int64_t t = 0; t < 12; ++t)
        records.push_back({-10000 + t * 80, {{0, (t & 1) ? '1' : '0'}, {1, (t & 2) ? '1' : '0'}}});
    struct Case {
        const char* name;
        std::string block;
    };
    // Ten records back before the second, not in order among themselves either: more than a run of
    // damaged times, the order itself is lost.
    std::vector<Record> backwards = records;
    for (std::size_t t = 2; t < records.size(); ++t)
        backwards[t].time = t % 2 ? -19000 : -20000;
    const std::string whole = captureBlock(records, 10000) + "}\n";
    const Case cases[] = {
        {"cut by times running backwards", captureBlock(backwards, 10000) + "}\n"},
        // The block's count, time base and "{" take 26 bytes; a record 20.
        {"the file ending inside a record", whole.substr(0, 26 + 7 * 20 + 11)},
        {"a damaged end mark", whole.substr(0, whole.size() - 5) + "XX\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDevice device;
        auto file = corvanta::io::ByteReader::fromMemory(c.block.data(), c.block.size());
        std::int64_t count = 0;
        ASSERT_TRUE(file.readI64(count));
        corvanta::WaveSectionReport report;
        corvanta::ReadWaveSection(file, &device.h, count, {0, 1}, report);
        const ValueChangeStore& s = *device.h.pSharedMem;
        ASSERT_GT(s.TimeCount, 0);
        EXPECT_LT(s.ChangeTime[s.TimeCount - 1], 0);
        EXPECT_EQ(s.EndTime, s.ChangeTime[s.TimeCount - 1]);
        EXPECT_EQ(s.ChangeTime[s.TimeCount], s.EndTime);
    }
}

TEST(WaveSection, ChangesNoDeviceWritesAreTakenOutWhereverTheyStandInTheirRecord) {
    // A change with a level other than '0', '1', 'x', 'z' or a source id no label can have (damaged
    // bytes) is taken out of the store and counted; its record and every other change stay. The
    // records are long enough to be copied four changes at a time, so the bad change stands inside a
    // run of four, in the changes after the runs, or alone in its record.
    struct Bad {
        const char* name;
        std::int32_t source;
        char level;
    };
    const Bad bads[] = {
        {"level q", 3, 'q'},
        {"level zero byte", 3, '\0'},
        {"level upper-case X", 3, 'X'},
        {"negative source", -1, '1'},
        {"source past every label", corvanta::MaxSectionLabels, '0'},
        {"source with the top bit", std::int32_t(0x80000003), 'z'},
    };
    const std::vector<int> sources = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bad& bad : bads) {
        for (const std::size_t changes : {std::size_t{1}, std::size_t{6}, std::size_t{9}}) {
            for (std::size_t at = 0; at < changes; ++at) {
                SCOPED_TRACE(std::string(bad.name) + ", change " + std::to_string(at) + " of " +
                             std::to_string(changes));
                std::vector<Record> written, kept;
                for (std::int64_t t = 0; t < 5; ++t) {
                    Record r{t * 10, {}};
                    for (std::size_t c = 0; c < changes; ++c)
                        r.changes.emplace_back(static_cast<std::int32_t>(c), "01xz"[(t + c) % 4]);
                    kept.push_back(r);
                    if (t == 2)
                        r.changes[at] = {bad.source, bad.level};
                    written.push_back(r);
                }
                kept[2].changes.erase(kept[2].changes.begin() + static_cast<std::ptrdiff_t>(at));
                const std::string block = captureBlock(written, 60);
                StoreDevice device;
                const corvanta::WaveSectionReport report = readWholeBlock(block, device, sources);
                const ValueChangeStore& s = *device.h.pSharedMem;
                EXPECT_EQ(recordsOf(s), kept);
                EXPECT_EQ(s.ValueWriteCount, static_cast<std::int64_t>(5 * changes - 1));
                EXPECT_EQ(s.FirstValueIndex[s.TimeCount], s.ValueWriteCount);
                EXPECT_EQ(report.rejectedValues, 1);
                EXPECT_FALSE(report.damaged);
            }
        }
    }
}
