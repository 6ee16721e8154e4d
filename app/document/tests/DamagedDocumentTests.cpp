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

    std::string original;
    std::vector<std::vector<RecordSpec>> originalRecords;
};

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
            // Saved again: the intact devices' sections are the ones that were saved at first.
            const std::string again = savedNow();
            for (std::size_t d = 0; d < 4; ++d) {
                if (d != damaged) {
                    EXPECT_EQ(sectionOf(again, d), sectionOf(original, d)) << names[d];
                }
            }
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
            const std::string again = savedNow();
            for (std::size_t d = 0; d < 4; ++d) {
                if (d != damaged) {
                    EXPECT_EQ(sectionOf(again, d), sectionOf(original, d)) << names[d];
                }
            }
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
        std::mt19937 random(seed);
        std::string bytes = original;
        std::uniform_int_distribution<std::size_t> place(first, bytes.size() - 1);
        std::uniform_int_distribution<int> bit(0, 7);
        for (int flip = 0; flip < 20; ++flip)
            bytes[place(random)] ^= static_cast<char>(1 << bit(random));
        const DocumentReport report = open(bytes);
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
