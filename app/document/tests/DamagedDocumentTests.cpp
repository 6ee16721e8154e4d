// Documents damaged the way disks and copies damage them: one device's section holds a wrong, lost
// or changed byte. The damage must stay in that device's section: every other device opens whole,
// the damaged one is named in the open report, and a save after opening keeps every intact device
// byte for byte.
#include "DocumentTestSupport.h"

#include "core/DeviceSetSection.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/DeviceModuleApp.h"
#include "store/DeviceCodes.h"

#include <cstring>
#include <functional>
#include <random>

using namespace doctest;
using corvanta::DocumentReport;

namespace {

// Every record the all-four document's captures hold: two changes each, so a record is 20 bytes
// in the file (time, source, level, ';', source, level, ',').
constexpr int kRecords = 12;
constexpr std::int64_t kStep = 10;
constexpr std::int64_t kEnd = kRecords * kStep + 5;
constexpr std::size_t kRecordBytes = 20;

std::string bytesOf(corvanta::io::ByteWriter& writer) {
    const auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void putI64(std::string& bytes, std::size_t at, std::int64_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// Where the device sections of a saved document begin (found here by the bytes the writer puts
// before each, independently of the reader) and where the last one ends.
std::vector<std::size_t> sectionStarts(const std::string& doc) {
    std::vector<std::size_t> starts;
    for (std::size_t at = doc.find("}\n#DEVICE\n"); at != std::string::npos; at = doc.find("}\n#DEVICE\n", at + 1))
        starts.push_back(at + 2);
    starts.push_back(doc.size());
    return starts;
}

std::string sectionOf(const std::string& doc, std::size_t device) {
    const std::vector<std::size_t> starts = sectionStarts(doc);
    if (device + 1 >= starts.size())
        return {};
    return doc.substr(starts[device], starts[device + 1] - starts[device]);
}

// The places of one device's capture block in a saved document.
struct CaptureAt {
    std::size_t count;   // the int64 record count after "#Wave"
    std::size_t records; // the first record
};
CaptureAt captureOf(const std::string& doc, std::size_t device) {
    const std::size_t start = sectionStarts(doc).at(device);
    const std::size_t wave = doc.find("#Wave\n", start);
    const std::size_t base = doc.find("#WaveT\n", wave);
    return {wave + 6, doc.find("{\n", base) + 2};
}

class DamagedDocumentTest : public DocumentTest {
protected:
    // The four instruments, each with a capture of its own in its store (no instrument attached).
    void makeAllFour() {
        const std::pair<int, const char*> devices[] = {{DEVICE_TYPE_MSO, "Bench MSO"},
                                                       {DEVICE_TYPE_DSO, "Bench DSO"},
                                                       {DEVICE_TYPE_LA, "Bench LA"},
                                                       {DEVICE_TYPE_FG, "Bench FG"}};
        for (const auto& [type, name] : devices) {
            USB_DEVICE_ALL_ID id{};
            id.SerialNumber[7] = static_cast<std::uint8_t>(type);
            ReadFileToAddDevice(name, type, id);
            SharedMemControlHandle* h = GetDevicePtr(GetTotalDeviceSize() - 1);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(h->DeviceTypeCode, type);
            {
                corvanta::MutexLocker lock(*h->hFreeMutex, 5000);
                ASSERT_TRUE(lock.locked());
                h->pDeviceApp->InitialThisDeviceSignalAndWave(h);
            }
            std::vector<int> sources;
            for (const SignalLabel* l : h->SignalLabelArray)
                if (l->Source >= 0)
                    sources.push_back(l->Source);
            ASSERT_GE(sources.size(), 2u) << name;
            // A record names its sources in ascending order, as the instruments write them.
            std::sort(sources.begin(), sources.end());
            ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 5000)) << name;
            corvanta::beginStoreCapture(h, static_cast<double>(kStep), true);
            for (int r = 0; r < kRecords; ++r) {
                AddValueChangTime(h, r * kStep);
                AddWaveChangeValue(h, sources[0], (r & 1) ? '1' : '0');
                AddWaveChangeValue(h, sources[1], (r & 2) ? '1' : '0');
            }
            corvanta::endStoreCapture(h, kEnd);
            corvanta::StoreHandOver::makeFree(h);
            h->pDeviceApp->ThisDeviceIsBeginWork();
            originalRecords.push_back(recordsOf(h));
        }
        auto writer = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(doc.Serialize(writer));
        original = bytesOf(writer);
        ASSERT_EQ(sectionStarts(original).size(), 5u);
    }

    // Opens the bytes as a document.
    DocumentReport open(const std::string& bytes) {
        auto reader = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
        DocumentReport report;
        doc.Serialize(reader, report);
        return report;
    }

    std::string savedNow() {
        auto writer = corvanta::io::ByteWriter::toMemory();
        EXPECT_TRUE(doc.Serialize(writer));
        return bytesOf(writer);
    }

    // Saved again: every device's section but the damaged one's is the one that was saved at first.
    void expectIntactSectionsSavedAsBefore(std::size_t damaged) {
        const std::string again = savedNow();
        for (std::size_t d = 0; d < 4; ++d) {
            if (d != damaged) {
                EXPECT_EQ(sectionOf(again, d), sectionOf(original, d)) << "device " << d;
            }
        }
    }

    std::string original;
    std::vector<std::vector<RecordSpec>> originalRecords;
};

// The bytes with twenty bits flipped at random from `first` on.
std::string flippedAtRandom(std::string bytes, std::size_t first, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> place(first, bytes.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int flip = 0; flip < 20; ++flip)
        bytes[place(random)] ^= static_cast<char>(1 << bit(random));
    return bytes;
}

std::string described(const DocumentReport& report) {
    return corvanta::describeDocumentReport(report, englishText);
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

// One damaged byte in a line of a device's section whose braces still balance: the section seems to
// end at its closing line, yet a block was lost (the capture read as lines, or the section closed
// right after a settings block). The last device's section is held to the file's end, every other one to
// the next section's start, and every section to its capture block.
TEST_F(DamagedDocumentTest, ADamagedLineThatHidesABlockNamesItsDevice) {
    makeAllFour();
    struct Damage {
        const char* name;
        std::function<void(std::string&, std::size_t)> apply; // the section's first byte
    };
    const Damage damages[] = {
        {"the capture's tag", [](std::string& b, std::size_t s) { b[b.find("#Wave\n", s) + 4] ^= 1; }},
        {"the line feed after the capture's tag",
         [](std::string& b, std::size_t s) { b[b.find("#Wave\n", s) + 5] = '*'; }},
        // The list's "{" then joins the tag's line: the settings block closes one line early and
        // the section right after it, before its labels and capture.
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
                    EXPECT_NE(message.find(std::string("- ") + names[d] + ": "), std::string::npos) << message;
                    continue;
                }
                EXPECT_FALSE(report.devices.devices[d].hasProblems()) << names[d] << "\n" << message;
                EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]) << names[d];
            }
            expectIntactSectionsSavedAsBefore(damaged);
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

// A label as the document holds it: every field the block writes (the parent as its list position).
struct LabelView {
    std::string name;
    std::vector<long long> fields;
    bool operator==(const LabelView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LabelView& l) {
    out << l.name << ":";
    for (long long f : l.fields)
        out << " " << f;
    return out;
}

std::vector<LabelView> labelsOf(const SharedMemControlHandle* h) {
    std::vector<LabelView> out;
    const auto& list = h->SignalLabelArray;
    for (const SignalLabel* l : list) {
        const auto parent = std::find(list.begin(), list.end(), l->pBus);
        out.push_back({l->Name,
                       {l->Enable, l->Type, l->Class, l->ClassIndex, l->ImageIndex, l->SketchName, l->Source,
                        l->RowHeight[0], l->RowParam[0], l->RowHeight[1], l->RowParam[1], l->IsBus, l->IsBusMember,
                        l->FirstBit, l->BitIndex, parent == list.end() ? -1 : parent - list.begin(), l->Selected,
                        l->Fill, l->TextMode, l->HighPenWidth, l->LowPenWidth, l->BusPenWidth, l->NPenWidth,
                        l->ZPenWidth, l->UPenWidth, l->HighColor, l->LowColor, l->BusColor, l->NColor, l->ZColor,
                        l->UColor, l->TextColor, l->BackColor, l->SelectColor, l->BusFillColor}});
    }
    return out;
}

// What a document's labels carry as data: which signals there are, their sources, their buses and
// the bits' order. (A name, a colour, a pen width or a flag turned into another value it may take is
// what a user may have chosen: nothing in the file tells such a change from a choice.)
std::vector<std::vector<long long>> labelDataOf(const SharedMemControlHandle* h) {
    std::vector<std::vector<long long>> out;
    const auto& list = h->SignalLabelArray;
    for (const SignalLabel* l : list) {
        const auto parent = std::find(list.begin(), list.end(), l->pBus);
        out.push_back({l->Type, l->Class, l->Source, l->IsBus, l->IsBusMember, l->FirstBit,
                       parent == list.end() ? -1 : parent - list.begin()});
    }
    return out;
}

void putI32(std::string& bytes, std::size_t at, std::int32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// The n-th place of text in one device's section.
std::size_t nthIn(const std::string& doc, std::size_t device, const std::string& text, int n) {
    const std::vector<std::size_t> starts = sectionStarts(doc);
    std::size_t at = starts.at(device);
    for (int i = 0; i <= n; ++i) {
        at = doc.find(text, i == 0 ? at : at + 1);
        if (at == std::string::npos || at >= starts.at(device + 1))
            return std::string::npos;
    }
    return at;
}

constexpr const char* kNames[] = {"Bench MSO", "Bench DSO", "Bench LA", "Bench FG"};

// The four instruments with captures as their converters write them: around the trigger (from
// -10,000 ns), the first record holding every source, each later one the sources that changed, in
// ascending order.
class SavedDocumentTest : public DamagedDocumentTest {
protected:
    static constexpr int kCaptureRecords = 240;
    static constexpr std::int64_t kFirstTime = -10000;
    static constexpr std::int64_t kTimeStep = 80;

    void makeInstruments() {
        const int types[] = {DEVICE_TYPE_MSO, DEVICE_TYPE_DSO, DEVICE_TYPE_LA, DEVICE_TYPE_FG};
        for (int d = 0; d < 4; ++d) {
            USB_DEVICE_ALL_ID id{};
            id.SerialNumber[7] = static_cast<std::uint8_t>(types[d]);
            ReadFileToAddDevice(kNames[d], types[d], id);
            SharedMemControlHandle* h = GetDevicePtr(d);
            ASSERT_NE(h, nullptr);
            {
                corvanta::MutexLocker lock(*h->hFreeMutex, 5000);
                ASSERT_TRUE(lock.locked());
                h->pDeviceApp->InitialThisDeviceSignalAndWave(h);
            }
            std::vector<int> sources;
            for (const SignalLabel* l : h->SignalLabelArray)
                if (!l->IsBus && l->Source >= 0)
                    sources.push_back(l->Source);
            std::sort(sources.begin(), sources.end());
            ASSERT_GE(sources.size(), 2u) << kNames[d];
            ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 5000)) << kNames[d];
            corvanta::beginStoreCapture(h, 10.0, true);
            for (int r = 0; r < kCaptureRecords; ++r) {
                AddValueChangTime(h, kFirstTime + r * kTimeStep);
                for (std::size_t k = 0; k < sources.size(); ++k)
                    if (r == 0 || (r + static_cast<int>(k)) % 3 == 0)
                        AddWaveChangeValue(h, sources[k], ((r + static_cast<int>(k)) / 3) % 2 ? '1' : '0');
            }
            corvanta::endStoreCapture(h, kFirstTime + kCaptureRecords * kTimeStep);
            corvanta::StoreHandOver::makeFree(h);
            h->pDeviceApp->ThisDeviceIsBeginWork();
            originalRecords.push_back(recordsOf(h));
            originalLabels.push_back(labelsOf(h));
            originalData.push_back(labelDataOf(h));
        }
        auto writer = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(doc.Serialize(writer));
        original = bytesOf(writer);
        ASSERT_EQ(sectionStarts(original).size(), 5u);
    }

public:
    // Where record r of a device's capture begins in the document.
    std::size_t recordAt(std::size_t device, std::size_t r) const {
        std::size_t at = captureOf(original, device).records;
        for (std::size_t i = 0; i < r; ++i)
            at += 8 + std::max<std::size_t>(1, 6 * originalRecords[device][i].changes.size());
        return at;
    }

public:
    using DamagedDocumentTest::originalRecords;
    std::vector<std::vector<LabelView>> originalLabels;
    std::vector<std::vector<std::vector<long long>>> originalData;
};

} // namespace

// Each kind of damage, in each instrument's section of a document the program saved. The report
// names the damaged device with numbers that match the damage; every other device opens whole and
// saves again byte for byte.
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
    struct Expect {
        std::size_t labelsKept = 0; // 0: as saved
        std::vector<std::size_t> recordsOut; // records taken out
        std::int64_t cutAfter = 0;  // with records lost to a cut: the time the capture ends
        std::string told;           // what the report says of the device (after its name)
    };
    struct Damage {
        const char* name;
        // Applies the damage to the device's section; what the report must say.
        std::function<Expect(SavedDocumentTest&, std::string&, std::size_t)> apply;
    };
    const Damage damages[] = {
        {"a #PROBE count too small",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI32(b, nthIn(b, d, "#PROBE\n", 0) + 7, 5);
             const std::size_t lost = t.originalLabels[d].size() - 5;
             return Expect{5, {}, 0, std::to_string(lost) + " signal"};
         }},
        {"a label's tag damaged",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // The "#ICD" of the first bit of a bus: its value and every tag after it are still read.
             int member = 0;
             while (!t.originalLabels[d][static_cast<std::size_t>(member)].fields[12])
                 ++member;
             b[nthIn(b, d, "#ICD\n", member) + 2] = 'X';
             return Expect{0, {}, 0, "1 value of its section"};
         }},
        {"the last tag of a label damaged",
         [](SavedDocumentTest&, std::string& b, std::size_t d) {
             b[nthIn(b, d, "#BFCO\n", 1) + 1] = ']';
             return Expect{0, {}, 0, "1 value of its section"};
         }},
        {"a source id out of order",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // Record 3 holds two changes or more: its first source flipped past its second.
             std::size_t r = 3;
             while (t.originalRecords[d][r].changes.size() < 2)
                 ++r;
             const auto& changes = t.originalRecords[d][r].changes;
             putI32(b, t.recordAt(d, r) + 8, changes[1].first + 8);
             return Expect{0, {}, 0, "1 record of its capture"};
         }},
        {"two labels on one source",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             std::vector<std::size_t> signals;
             for (std::size_t l = 0; l < t.originalLabels[d].size(); ++l)
                 if (!t.originalLabels[d][l].fields[11])
                     signals.push_back(l);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(signals[1])) + 5,
                    static_cast<std::int32_t>(t.originalLabels[d][signals[0]].fields[6]));
             return Expect{0, {}, 0, "1 signal of its section has the source of another"};
         }},
        {"a time running backwards, the next record in order",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, t.recordAt(d, kBackwards), kFirstTime);
             return Expect{0, {kBackwards}, 0, "1 value of its section"};
         }},
        {"a time running backwards, the next too",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, t.recordAt(d, kBackwards), kFirstTime);
             putI64(b, t.recordAt(d, kBackwards + 1), kFirstTime + 1);
             std::vector<std::size_t> out;
             for (std::size_t r = kBackwards; r < kCaptureRecords; ++r)
                 out.push_back(r);
             const std::int64_t last = kBackwardsTime - kTimeStep;
             return Expect{0, out, last,
                           "damaged after " + std::to_string(last) + " ns: it ends there, and the " +
                               std::to_string(kCaptureRecords - kBackwards) + " records after it were lost"};
         }},
        {"a capture cut before 0 (a byte lost)",
         [](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b.erase(t.recordAt(d, kBackwards) + 3, 1);
             std::vector<std::size_t> out;
             for (std::size_t r = kBackwards; r < kCaptureRecords; ++r)
                 out.push_back(r);
             return Expect{0, out, kBackwardsTime - kTimeStep, "is damaged"};
         }},
    };
    for (std::size_t damaged = 0; damaged < 4; ++damaged) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(kNames[damaged]) + ", " + damage.name);
            std::string bytes = original;
            const Expect expect = damage.apply(*this, bytes, damaged);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(report.devices.devices.size(), 4u);
            const std::string message = described(report);
            for (std::size_t d = 0; d < 4; ++d) {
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
                // The labels are read whole but for what the damage took.
                if (expect.labelsKept > 0) {
                    const std::vector<LabelView> kept(originalLabels[d].begin(),
                                                      originalLabels[d].begin() + expect.labelsKept);
                    EXPECT_EQ(labelsOf(h).size(), kept.size());
                } else if (std::string(damage.name) != "two labels on one source") {
                    EXPECT_EQ(labelDataOf(h), originalData[d]);
                    if (std::string(damage.name) == "a label's tag damaged") {
                        EXPECT_EQ(labelsOf(h), originalLabels[d]);
                    }
                }
                // The capture: what the damage took out, and no more; a cut capture ends at its last
                // record kept.
                std::vector<RecordSpec> kept;
                for (std::size_t r = 0; r < originalRecords[d].size(); ++r)
                    if (std::find(expect.recordsOut.begin(), expect.recordsOut.end(), r) == expect.recordsOut.end())
                        kept.push_back(originalRecords[d][r]);
                if (std::string(damage.name) != "a source id out of order") {
                    EXPECT_EQ(recordsOf(h), kept);
                }
                const ValueChangeStore& s = *h->pSharedMem;
                if (expect.cutAfter != 0) {
                    EXPECT_EQ(s.EndTime, expect.cutAfter);
                    EXPECT_EQ(s.ChangeTime[s.TimeCount], expect.cutAfter);
                } else {
                    EXPECT_EQ(s.EndTime, kFirstTime + kCaptureRecords * kTimeStep);
                }
            }
            expectIntactSectionsSavedAsBefore(damaged);
        }
    }
}

// Twenty bytes flipped at random in the devices' sections of a saved document, for fixed seeds:
// every device whose labels (as data) or capture, as read, differ from what was saved is named in
// the report. The seeds include flips in label tags and in source ids.
TEST_F(SavedDocumentTest, RandomlyFlippedBytesNameEveryDeviceTheyChanged) {
    makeInstruments();
    const std::size_t first = sectionStarts(original).front();
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const DocumentReport report = open(flippedAtRandom(original, first, seed));
        ASSERT_TRUE(report.succeeded());
        ASSERT_EQ(GetTotalDeviceSize(), 4);
        const std::string message = described(report);
        for (std::size_t d = 0; d < 4; ++d) {
            SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            const bool changed = labelDataOf(h) != originalData[d] || recordsOf(h) != originalRecords[d];
            if (changed) {
                EXPECT_TRUE(report.devices.devices[d].hasProblems()) << kNames[d] << "\n" << message;
                EXPECT_NE(message.find(kNames[d]), std::string::npos) << message;
            }
        }
    }
}
