#pragma once
// Documents the program saved, to be damaged byte by byte: the four instruments, each with a
// capture in its store (no instrument attached), and with a file device of the same shape; where
// their sections and blocks lie in the saved bytes, what their labels and records hold, and
// opening and saving them again.
#include "DocumentTestSupport.h"

#include "core/DeviceSetSection.h"
#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/DeviceModuleApp.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace doctest {

using corvanta::DocumentReport;

// Every record the all-four document's captures hold: two changes each, so a record is 20 bytes
// in the file (time, source, level, ';', source, level, ','). The end lies on the capture's steps,
// as an instrument's always does.
inline constexpr int kRecords = 12;
inline constexpr std::int64_t kStep = 10;
inline constexpr std::int64_t kEnd = (kRecords + 1) * kStep;
inline constexpr std::size_t kRecordBytes = 20;

inline std::string bytesOf(corvanta::io::ByteWriter& writer) {
    const auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline void putI64(std::string& bytes, std::size_t at, std::int64_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// Where the device sections of a saved document begin (found here by the bytes the writer puts
// before each, independently of the reader) and where the last one ends.
inline std::vector<std::size_t> sectionStarts(const std::string& doc) {
    std::vector<std::size_t> starts;
    for (std::size_t at = doc.find("}\n#DEVICE\n"); at != std::string::npos; at = doc.find("}\n#DEVICE\n", at + 1))
        starts.push_back(at + 2);
    starts.push_back(doc.size());
    return starts;
}

inline std::string sectionOf(const std::string& doc, std::size_t device) {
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
inline CaptureAt captureOf(const std::string& doc, std::size_t device) {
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
        for (std::size_t d = 0; d + 1 < sectionStarts(original).size(); ++d) {
            if (d != damaged) {
                EXPECT_EQ(sectionOf(again, d), sectionOf(original, d)) << "device " << d;
            }
        }
    }

    std::string original;
    std::vector<std::vector<RecordSpec>> originalRecords;
};

inline std::string described(const DocumentReport& report) {
    return corvanta::describeDocumentReport(report, englishText);
}

// A label as the document holds it: every field the block writes (the parent as its list position).
struct LabelView {
    std::string name;
    std::vector<long long> fields;
    bool operator==(const LabelView&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const LabelView& l) {
    out << l.name << ":";
    for (long long f : l.fields)
        out << " " << f;
    return out;
}

inline std::vector<LabelView> labelsOf(const SharedMemControlHandle* h) {
    std::vector<LabelView> out;
    const auto& list = h->SignalLabelArray;
    for (const SignalLabel* l : list) {
        const auto parent = std::find(list.begin(), list.end(), l->pBus);
        out.push_back(
            {l->Name,
             {l->Enable,      l->Type,         l->Class,       l->ClassIndex,
              l->ImageIndex,  l->SketchName,   l->Source,      l->RowHeight[0],
              l->RowParam[0], l->RowHeight[1], l->RowParam[1], l->IsBus,
              l->IsBusMember, l->FirstBit,     l->BitIndex,    parent == list.end() ? -1 : parent - list.begin(),
              l->Selected,    l->Fill,         l->TextMode,    l->HighPenWidth,
              l->LowPenWidth, l->BusPenWidth,  l->NPenWidth,   l->ZPenWidth,
              l->UPenWidth,   l->HighColor,    l->LowColor,    l->BusColor,
              l->NColor,      l->ZColor,       l->UColor,      l->TextColor,
              l->BackColor,   l->SelectColor,  l->BusFillColor}});
    }
    return out;
}

// What a document's labels carry as data: which signals there are, their sources, their buses and
// the bits' order. (A name, a colour, a pen width or a flag turned into another value it may take is
// what a user may have chosen: nothing in the file tells such a change from a choice.)
inline std::vector<std::vector<long long>> labelDataOf(const SharedMemControlHandle* h) {
    std::vector<std::vector<long long>> out;
    const auto& list = h->SignalLabelArray;
    for (const SignalLabel* l : list) {
        const auto parent = std::find(list.begin(), list.end(), l->pBus);
        out.push_back({l->Type, l->Class, l->Source, l->IsBus, l->IsBusMember, l->FirstBit,
                       parent == list.end() ? -1 : parent - list.begin()});
    }
    return out;
}

inline void putI32(std::string& bytes, std::size_t at, std::int32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// The n-th place of text in one device's section.
inline std::size_t nthIn(const std::string& doc, std::size_t device, const std::string& text, int n) {
    const std::vector<std::size_t> starts = sectionStarts(doc);
    std::size_t at = starts.at(device);
    for (int i = 0; i <= n; ++i) {
        at = doc.find(text, i == 0 ? at : at + 1);
        if (at == std::string::npos || at >= starts.at(device + 1))
            return std::string::npos;
    }
    return at;
}

inline constexpr const char* kNames[] = {"Bench MSO", "Bench DSO", "Bench LA", "Bench FG", "Bench File"};
inline constexpr std::size_t kDevices = 5;
inline constexpr std::size_t kGenerator = 3;
inline constexpr std::size_t kFileDevice = 4;

// The sources each device has changes of: the mixed-signal instrument's two pods of nine bits and
// the ten bits of its analog value, the oscilloscope's two channels of eight bits, the analyzer's
// nine channels, the generator's 24 counter bits; the file device's recording one for each bit of
// its signals: four, one fewer than its five labels (its bus has none of its own).
inline constexpr std::int32_t kSourcesOf[kDevices] = {28, 16, 9, 24, 4};

// Whether a separator between a capture's changes, saved at `at` of the document and damaged into
// `damaged`, can be read back by what follows it in the saved bytes alone. A separator read as ';'
// fits when a change follows, as ',' ending a record at recordTime when a time not before it
// follows, then a change, ',' (a record without changes) or the block's end. Damaged into another
// byte, exactly one reading must fit, each judged by the device's signals (`sources`, the labels'
// source ids). Turned into the other separator, that one as written must not fit, judged by the
// sources the device can have (0 up to deviceSources) and a level byte, so that every saved
// separator fits as written; the saved one must fit, and be a change the device can have.
inline bool onlyOneSeparatorFits(const std::string& doc, std::size_t at, std::int64_t recordTime,
                                 const std::vector<long long>& sources, std::int32_t deviceSources, char damaged) {
    auto sourceAt = [&](std::size_t c) {
        std::int32_t source = 0;
        std::memcpy(&source, doc.data() + c, sizeof source);
        return source;
    };
    auto isLevel = [&](std::size_t c) { return std::string_view("01xz").find(doc[c]) != std::string_view::npos; };
    // A change of one of the device's signals; one whose source the device can have.
    auto change = [&](std::size_t c) {
        return c + 6 <= doc.size() && std::find(sources.begin(), sources.end(), sourceAt(c)) != sources.end() &&
               isLevel(c + 4) && (doc[c + 5] == ';' || doc[c + 5] == ',');
    };
    auto possibleChange = [&](std::size_t c) {
        return c + 6 <= doc.size() && sourceAt(c) >= 0 && sourceAt(c) < deviceSources && isLevel(c + 4);
    };
    auto timeAt = [&](std::size_t c) {
        std::int64_t time = 0;
        std::memcpy(&time, doc.data() + c, sizeof time);
        return time;
    };
    auto endAt = [&](std::size_t c) { return doc.compare(c, 3, std::string("\0}\n", 3)) == 0; };
    const std::size_t next = at + 1 + 8; // after the time that ',' reads
    const bool later = timeAt(at + 1) >= recordTime;
    const bool semicolon = change(at + 1);
    const bool comma = later && (change(next) || doc[next] == ',' || endAt(next));
    if (damaged == ';')
        return !possibleChange(at + 1) && comma;
    if (damaged == ',')
        return !(later && (possibleChange(next) || doc[next] == ',' || endAt(next))) && semicolon &&
               possibleChange(at + 1);
    return semicolon != comma;
}

// The first record kept after a first record taken out for its time: at the second record's time,
// with every source's starting level, each source the second record changes at its new level.
inline RecordSpec startingLevelsAt(const RecordSpec& first, const RecordSpec& second) {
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

// A recording as a logic analyzer dumps it into a VCD file: eight one-bit signals D0 to D7 sampled
// at whole microseconds with uneven gaps, the last record at lastUs and the dump's end at endUs.
// With alias, a ninth variable "D0_probe" is declared under D0's code: it shows D0's changes.
// The first records lie at 0, 1, 3, 4, 7, 9, 11, 12, 16 and 17 us; D0 rises at 12 us (record 7) and
// falls at 17 us (record 9), with no change of it between. Every other record changes one or two of
// D1 to D7 (and D0 now and then).
struct Recording {
    std::string vcd;
    std::vector<std::int64_t> timesNs; // of each record, as the file device holds them
};
inline Recording unevenRecording(std::size_t records, std::int64_t lastUs, std::int64_t endUs, bool alias = false) {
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
    if (alias)
        vcd += "$var wire 1 ! D0_probe $end\n";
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

// The four instruments with captures as their converters write them, and a file device with a
// recording of the same shape: around the trigger (from -10,000 ns), the first record holding every
// source, each later one the sources that changed, in ascending order.
class SavedDocumentTest : public DamagedDocumentTest {
protected:
    static constexpr int kCaptureRecords = 240;
    static constexpr std::int64_t kFirstTime = -10000;
    static constexpr std::int64_t kTimeStep = 80;
    static constexpr std::int64_t kEndTime = kFirstTime + kCaptureRecords * kTimeStep;

    static std::vector<RecordSpec> captureOver(std::vector<int> sources) {
        std::vector<std::int64_t> times;
        for (int r = 0; r < kCaptureRecords; ++r)
            times.push_back(kFirstTime + r * kTimeStep);
        return captureOver(std::move(sources), times);
    }
    // The same changes at the times given, one record each.
    static std::vector<RecordSpec> captureOver(std::vector<int> sources, const std::vector<std::int64_t>& times) {
        std::sort(sources.begin(), sources.end());
        std::vector<RecordSpec> records;
        for (int r = 0; r < static_cast<int>(times.size()); ++r) {
            RecordSpec record{times[static_cast<std::size_t>(r)], {}};
            for (std::size_t k = 0; k < sources.size(); ++k)
                if (r == 0 || (r + static_cast<int>(k)) % 3 == 0)
                    record.changes.emplace_back(sources[k], ((r + static_cast<int>(k)) / 3) % 2 ? '1' : '0');
            records.push_back(record);
        }
        return records;
    }

    // fileDeviceFrom: where the file device's recording starts (a recording imported from a file
    // starts at 0 or later; the instruments' captures start before 0, around their trigger).
    void makeInstruments(std::int64_t fileDeviceFrom = kFirstTime) {
        std::vector<std::int64_t> times;
        for (int r = 0; r < kCaptureRecords; ++r)
            times.push_back(kFirstTime + r * kTimeStep);
        addInstruments(times, kEndTime);
        // A recording with a bus of two bits between two signals.
        const std::vector<LabelSpec> labels = {
            {"clk", 0}, {"data", -1, 1, 0, -1, 1}, {"data[0]", 1, 0, 1, 0, 1}, {"data[1]", 2, 0, 1, 1, 1}, {"en", 3}};
        std::vector<RecordSpec> recording = captureOver({0, 1, 2, 3});
        for (RecordSpec& r : recording)
            r.time += fileDeviceFrom - kFirstTime;
        ASSERT_NE(addFileDevice(kNames[kFileDevice], labels, recording, kEndTime + fileDeviceFrom - kFirstTime),
                  nullptr);
        saveOriginal();
    }

    // The four instruments, each with a capture of the records at `times` (a 10 ns step), ending at end.
    void addInstruments(const std::vector<std::int64_t>& times, std::int64_t end) {
        for (int d = 0; d < 4; ++d)
            addInstrument(d, times, end);
    }

    // Instrument d of the four (in kNames' order) with a capture of the records at `times` (a 10 ns
    // step), ending at end.
    void addInstrument(int d, const std::vector<std::int64_t>& times, std::int64_t end) {
        const int types[] = {DEVICE_TYPE_MSO, DEVICE_TYPE_DSO, DEVICE_TYPE_LA, DEVICE_TYPE_FG};
        {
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
            ASSERT_GE(sources.size(), 2u) << kNames[d];
            ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(h, 5000)) << kNames[d];
            corvanta::beginStoreCapture(h, 10.0, true);
            for (const RecordSpec& r : captureOver(sources, times)) {
                AddValueChangTime(h, r.time);
                for (const auto& [source, level] : r.changes)
                    AddWaveChangeValue(h, source, static_cast<std::uint8_t>(level));
            }
            corvanta::endStoreCapture(h, end);
            corvanta::StoreHandOver::makeFree(h);
            h->pDeviceApp->ThisDeviceIsBeginWork();
        }
    }

    // A file device imported from the VCD text, as File > Open makes one.
    void importVcd(const std::string& vcd) {
        auto file = corvanta::io::ByteReader::fromMemory(vcd.data(), vcd.size());
        ASSERT_NE(AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                             kNames[kFileDevice], NominateDeviceSketch("FILE"), file),
                  nullptr);
    }

    // What every device holds now, and the document saved of them.
    void saveOriginal() {
        for (std::size_t d = 0; d < kDevices; ++d) {
            const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            originalRecords.push_back(recordsOf(h));
            originalLabels.push_back(labelsOf(h));
            originalData.push_back(labelDataOf(h));
        }
        auto writer = corvanta::io::ByteWriter::toMemory();
        ASSERT_TRUE(doc.Serialize(writer));
        original = bytesOf(writer);
        ASSERT_EQ(sectionStarts(original).size(), kDevices + 1);
    }

public:
    // Where record r of a device's capture begins in the document.
    std::size_t recordAt(std::size_t device, std::size_t r) const {
        std::size_t at = captureOf(original, device).records;
        for (std::size_t i = 0; i < r; ++i)
            at += 8 + std::max<std::size_t>(1, 6 * originalRecords[device][i].changes.size());
        return at;
    }
    // The first label of a device that is a bit of a bus, and the first that is a signal of its own.
    std::size_t firstBusBit(std::size_t device) const {
        std::size_t l = 0;
        while (!originalLabels[device][l].fields[12])
            ++l;
        return l;
    }
    std::size_t firstSignal(std::size_t device) const {
        std::size_t l = 0;
        while (originalLabels[device][l].fields[11] || originalLabels[device][l].fields[6] < 0)
            ++l;
        return l;
    }

    // Every device but the damaged one opened whole: not named in the message, its labels and
    // records as saved.
    void expectOthersOpenedWhole(const DocumentReport& report, const std::string& message, std::size_t damaged) {
        for (std::size_t d = 0; d < kDevices; ++d) {
            if (d == damaged)
                continue;
            const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
            EXPECT_FALSE(report.devices.devices.at(d).hasProblems()) << kNames[d] << "\n" << message;
            EXPECT_EQ(message.find(kNames[d]), std::string::npos) << message;
            EXPECT_EQ(labelsOf(h), originalLabels[d]) << kNames[d];
            EXPECT_EQ(recordsOf(h), originalRecords[d]) << kNames[d];
        }
    }

    using DamagedDocumentTest::originalRecords;
    std::vector<std::vector<LabelView>> originalLabels;
    std::vector<std::vector<std::vector<long long>>> originalData;
};

} // namespace doctest
