// One damaged entry in a device's section of a document the program saved: a capture's end entry,
// its first record's time, a signal's source id or a capture's count beside a cut. The entry's
// damage costs the entry alone: every record and label whose bytes are whole stays, the report
// names the device with what was lost (in numbers that match), no message says the file ends where
// it does not, every other device saves again byte for byte, and what is saved then opens clean.
#include "SavedDocumentTestSupport.h"

#include <functional>
#include <map>

using namespace doctest;

namespace {

// The capture's time base as the document holds it: the instruments' captures were made with a
// sample step of 10 ns; a file device's recording has none, so its step is one time unit.
std::int64_t stepOf(std::size_t device) {
    return device == kFileDevice ? 1 : 10;
}

// The first record kept after a first record taken out for its time: at the second record's time,
// with every source's starting level, each source the second record changes at its new level.
RecordSpec startingLevelsAt(const RecordSpec& first, const RecordSpec& second) {
    std::map<int, char> levels;
    for (const auto& [source, level] : first.changes)
        levels[source] = level;
    for (const auto& [source, level] : second.changes)
        levels[source] = level;
    RecordSpec record{second.time, {}};
    for (const auto& [source, level] : levels)
        record.changes.emplace_back(source, level);
    return record;
}

} // namespace

TEST_F(SavedDocumentTest, EachDamagedEntryCostsOnlyItself) {
    makeInstruments();
    constexpr std::int64_t kLastTime = kFirstTime + (kCaptureRecords - 1) * kTimeStep; // 9,120 ns
    // What the expectations below stand on: the saved captures and their time bases.
    for (std::size_t d = 0; d < kDevices; ++d) {
        ASSERT_EQ(originalRecords[d].size(), static_cast<std::size_t>(kCaptureRecords)) << kNames[d];
        ASSERT_EQ(originalRecords[d].back().time, kLastTime) << kNames[d];
        const std::size_t base = nthIn(original, d, "#WaveT\n", 0) + 7;
        ASSERT_EQ(original.substr(base, original.find('\0', base) - base), d == kFileDevice ? "0.000000" : "10.000000")
            << kNames[d];
    }
    const std::string lastPlusStep[] = {"9130", "9130", "9130", "9130", "9121"};
    constexpr std::size_t kCut = 60; // a record before time 0: -5,200 ns
    constexpr std::int64_t kCutAfter = kFirstTime + static_cast<std::int64_t>(kCut - 1) * kTimeStep;

    struct Expect {
        std::vector<RecordSpec> records; // the capture read
        std::int64_t endTime;            // where it ends
        std::string told;                // the line of the report on the device (after its name)
        std::vector<LabelView> labels;   // the labels read
    };
    enum Applies { Every, Instruments, Bounded }; // bounded: the instruments that capture into memory
    struct Damage {
        const char* name;
        Applies applies;
        std::function<Expect(SavedDocumentTest&, std::string&, std::size_t)> apply;
    };
    auto endEntryAt = [](const SavedDocumentTest& t, std::size_t d) { return t.recordAt(d, kCaptureRecords); };
    auto endDamaged = [&](const SavedDocumentTest& t, std::size_t d) {
        const std::int64_t end = kLastTime + stepOf(d);
        return Expect{t.originalRecords[d], end,
                      "the end of its capture was damaged; every record was kept, and the capture now ends at " +
                          lastPlusStep[d] + " ns, one step after its last record.",
                      t.originalLabels[d]};
    };
    auto firstTimeDamaged = [](const SavedDocumentTest& t, std::size_t d) {
        std::vector<RecordSpec> records(t.originalRecords[d].begin() + 1, t.originalRecords[d].end());
        records.front() = startingLevelsAt(t.originalRecords[d][0], t.originalRecords[d][1]);
        return Expect{records, kEndTime,
                      "the first record of its capture had a damaged time and was taken out; its levels (the "
                      "starting level of every signal) were kept, and the capture starts at " +
                          std::to_string(kFirstTime + kTimeStep) + " ns.",
                      t.originalLabels[d]};
    };
    auto offSource = [](const SavedDocumentTest& t, std::size_t d, std::size_t l) {
        std::vector<LabelView> labels = t.originalLabels[d];
        labels[l].fields[6] = -1;
        return Expect{t.originalRecords[d], kEndTime,
                      t.originalLabels[d][l].name +
                          " was taken off its source (its source id was damaged); it shows no changes.",
                      labels};
    };
    const Damage damages[] = {
        {"an end entry moved back inside the capture", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, endEntryAt(t, d), -40);
             return endDamaged(t, d);
         }},
        {"an end entry moved back before the last record only", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // One record past the end: its time is as likely the damage, and it goes alone.
             putI64(b, endEntryAt(t, d), kLastTime - 40);
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.pop_back();
             return Expect{records, kLastTime - 40,
                           "1 record of its capture had a damaged time and was taken out, after " +
                               std::to_string(kLastTime - kTimeStep) + " ns",
                           t.originalLabels[d]};
         }},
        {"an end entry flipped far ahead (one byte)", Bounded,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[endEntryAt(t, d) + 5] ^= 0x01; // 9,200 becomes 1,099,511,636,976
             return endDamaged(t, d);
         }},
        {"the first record's time flipped far back (one byte)", Bounded,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[t.recordAt(d, 0) + 5] ^= 0x01; // -10,000 becomes -1,099,511,637,776
             return firstTimeDamaged(t, d);
         }},
        {"the first record's time moved forward past the second", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, t.recordAt(d, 0), kFirstTime + kTimeStep + kTimeStep / 2);
             return firstTimeDamaged(t, d);
         }},
        {"a #SRC value flipped past every label a device carries", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5 + 2] ^= 0x04; // + 262,144
             return offSource(t, d, l);
         }},
        {"a #SRC value flipped past the instrument's sources", Instruments,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5 + 1] ^= static_cast<char>(0xCE); // + 52,736
             return offSource(t, d, l);
         }},
        {"a #SRC value one past the highest source of the instrument's own signals", Instruments,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             long long highest = -1;
             for (const LabelView& label : t.originalLabels[d])
                 highest = std::max(highest, label.fields[6]);
             const std::size_t l = t.firstSignal(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5, static_cast<std::int32_t>(highest + 1));
             return offSource(t, d, l);
         }},
        {"a bus's #SRC value flipped (a bus has none)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             std::size_t bus = 0;
             while (!t.originalLabels[d][bus].fields[11])
                 ++bus;
             b[nthIn(b, d, "#SRC\n", static_cast<int>(bus)) + 5 + 2] ^= 0x04;
             return Expect{t.originalRecords[d], kEndTime,
                           "1 value of its section was out of range or damaged and was skipped.", t.originalLabels[d]};
         }},
        {"a count flipped far beside a cut (a byte lost)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[captureOf(b, d).count + 5] ^= static_cast<char>(0xC4); // 240 becomes 215,504,279,044,336
             b.erase(t.recordAt(d, kCut) + 3, 1);
             const std::vector<RecordSpec> records(t.originalRecords[d].begin(), t.originalRecords[d].begin() + kCut);
             return Expect{records, kCutAfter,
                           "its section is damaged after " + std::to_string(kCutAfter) +
                               " ns; what was read before the damage is shown, and the records after it were lost. "
                               "The count of its capture's records is damaged too, so how many were lost cannot be "
                               "told.",
                           t.originalLabels[d]};
         }},
    };
    for (std::size_t damaged = 0; damaged < kDevices; ++damaged) {
        for (const Damage& damage : damages) {
            const bool instrument = damaged != kFileDevice;
            if ((damage.applies == Instruments && !instrument) ||
                (damage.applies == Bounded && (!instrument || damaged == kGenerator)))
                continue;
            SCOPED_TRACE(std::string(kNames[damaged]) + ", " + damage.name);
            std::string bytes = original;
            const Expect expect = damage.apply(*this, bytes, damaged);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(report.devices.devices.size(), kDevices);
            const std::string message = described(report);
            EXPECT_EQ(message.find("the file ends"), std::string::npos) << message;
            expectOthersOpenedWhole(report, message, damaged);
            {
                // One line tells the device's loss, and it is the one expected.
                const std::string line = "- " + std::string(kNames[damaged]) + ": " + expect.told;
                EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
                EXPECT_EQ(message.find(kNames[damaged]), message.rfind(kNames[damaged])) << message;
                const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(damaged));
                EXPECT_EQ(labelsOf(h), expect.labels);
                EXPECT_EQ(recordsOf(h), expect.records);
                EXPECT_EQ(h->pSharedMem->EndTime, expect.endTime);
                EXPECT_EQ(h->pSharedMem->ChangeTime[h->pSharedMem->TimeCount], expect.endTime);
            }
            expectIntactSectionsSavedAsBefore(damaged);
            // Saved again, the document holds what was read, and nothing damaged.
            const std::string again = savedNow();
            const DocumentReport reopened = open(again);
            ASSERT_TRUE(reopened.succeeded());
            EXPECT_FALSE(reopened.hasWarnings()) << described(reopened);
            SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(damaged));
            EXPECT_EQ(recordsOf(h), expect.records);
            EXPECT_EQ(h->pSharedMem->EndTime, expect.endTime);
        }
    }
}
