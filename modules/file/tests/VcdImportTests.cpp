#include "FileDeviceFixture.h"
#include "RecordingSink.h"
#include "StoreDump.h"
#include "VcdGenerator.h"

#include "file/VcdParser.h"

#include "io/ByteReader.h"
#include "resources/Resources.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace corvanta;

namespace {

// Collects what the file device tells the user.
struct NoticeCatcher {
    std::vector<std::string> notices;
    NoticeCatcher() {
        CYFileApp::setNoticeHandler([this](const std::string& text) { notices.push_back(text); });
    }
    ~NoticeCatcher() { CYFileApp::setNoticeHandler(nullptr); }
};

// Writes a VCD on the fly: `signals` one-bit signals, one time stamp per step, `changesPerStep`
// changes per step. Never held whole in memory.
class GeneratedVcd : public VcdSource {
public:
    GeneratedVcd(int signals, std::int64_t steps, int changesPerStep)
        : m_signals(signals), m_steps(steps), m_changes(changesPerStep) {
        m_pending = "$timescale 1 ns $end\n";
        for (int i = 0; i < m_signals; ++i)
            m_pending += "$var wire 1 " + code(i) + " s" + std::to_string(i) + " $end\n";
        m_pending += "$enddefinitions $end\n";
    }
    static std::string code(int i) { return std::string(1, char('!' + i % 90)) + std::to_string(i / 90); }
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        while (m_pending.size() - m_pos < n && m_step < m_steps) {
            m_pending.erase(0, m_pos);
            m_pos = 0;
            m_pending += "#" + std::to_string(m_step * 10) + "\n";
            for (int c = 0; c < m_changes; ++c) {
                const int s = static_cast<int>((m_step * m_changes + c) % m_signals);
                m_pending += ((m_step + c) % 2 ? '1' : '0') + code(s) + "\n";
            }
            ++m_step;
        }
        const std::size_t count = std::min(n, m_pending.size() - m_pos);
        m_pending.copy(dst, count, m_pos);
        m_pos += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    int m_signals;
    std::int64_t m_steps;
    int m_changes;
    std::int64_t m_step = 0;
    std::string m_pending;
    std::size_t m_pos = 0;
};

} // namespace

TEST(VcdImport, GoldenFiles) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataPath("")))
        if (entry.path().extension() == ".vcd")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 18u);

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        FileDevice device;
        ASSERT_TRUE(device.ok);
        NoticeCatcher catcher;
        io::ByteReader file = io::ByteReader::openFile(dataPath(name + ".vcd"));
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(device.app.Initial_Device_Data(&device.block, file), 1);

        const std::string notice = device.app.lastNotice();
        const std::string actual =
            dumpDevice(device.block) + dumpReport(device.app.lastImportReport()) + "notice:\n" + notice + "\n";
        EXPECT_EQ(actual, readFile(dataPath(name + ".golden")));
        EXPECT_EQ(catcher.notices, notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{notice});

        // The store is handed to its readers: Done, then Exec.
        EXPECT_TRUE(StoreHandOver::tryTakeBoth(&device.block));
        EXPECT_EQ(device.app.currentHandle(), &device.block);
    }
}

TEST(VcdImport, LabelsCarryTheFileDeviceDefaults) {
    FileDevice device;
    device.block.DeviceIndex = 3;
    device.importText("$var wire 1 ! a $end #0 1!\n");
    ASSERT_EQ(device.block.SignalLabelArray.size(), 1u);
    const SignalLabel& l = *device.block.SignalLabelArray[0];
    EXPECT_EQ(l.DeviceIndex, 3);
    EXPECT_EQ(l.Type, 1);
    EXPECT_EQ(l.Class, 0);
    EXPECT_EQ(l.ImageIndex, 1);
    EXPECT_EQ(l.Source, 0);
    EXPECT_EQ(l.RowHeight[0], 27);
    EXPECT_EQ(l.RowHeight[1], 27);
    EXPECT_EQ(l.Fill, 1);
    EXPECT_EQ(l.TextMode, 1);
    EXPECT_EQ(l.HighPenWidth, 31);
    EXPECT_EQ(l.LowPenWidth, 1);
    EXPECT_EQ(l.HighColor, RGB(255, 0, 0));
    EXPECT_EQ(l.NColor, RGB(0, 150, 0));
    EXPECT_EQ(l.ZColor, RGB(0, 0, 200));
    EXPECT_EQ(l.UColor, RGB(200, 0, 0));
    EXPECT_EQ(l.BusFillColor, RGB(128, 128, 255));
    EXPECT_EQ(l.HighPen, (SignalLabelPen{SignalLabelPen::SolidFlatCapMiter, 31, RGB(255, 0, 0)}));
    EXPECT_EQ(l.BusFillBrush, (SignalLabelBrush{SignalLabelBrush::Solid, RGB(128, 128, 255)}));
    EXPECT_EQ(l.IsBus, 0);
    EXPECT_EQ(l.pBus, nullptr);
    EXPECT_EQ(l.FirstBit, -1);
}

TEST(VcdImport, ReadsFromTheFilePositionTheCallerLeft) {
    const std::string text = "JUNK$timescale 1ns $end $var wire 1 ! a $end\n#0 1!\n#5 0!\n";
    io::ByteReader file = io::ByteReader::fromMemory(text.data(), text.size());
    ASSERT_TRUE(file.skip(4));
    FileDevice device;
    device.app.Initial_Device_Data(&device.block, file);
    EXPECT_EQ(device.store().TimeCount, 2);
    EXPECT_EQ(device.block.SignalLabelArray.size(), 1u);
}

TEST(VcdImport, MoreValuesThanTheStoreHoldsAreImportedUpToItsCapacityAndTheUserIsTold) {
    FileDevice device;
    NoticeCatcher catcher;
    // 64 signals, 16 changes per step: 2,621,440 values fill the store after 163,840 steps.
    GeneratedVcd vcd(64, 170000, 16);
    EXPECT_EQ(device.app.importVcd(&device.block, vcd), 1);
    const ValueChangeStore& s = device.store();
    const VcdReport& r = device.app.lastImportReport();
    EXPECT_TRUE(r.cut());
    // Only the record that did not fit is left out.
    EXPECT_GT(s.ValueWriteCount, ValueChangeStore::ValueSlots - 16);
    EXPECT_LE(s.ValueWriteCount, ValueChangeStore::ValueSlots);
    EXPECT_EQ(s.FirstValueIndex[s.TimeWriteCount], s.ValueWriteCount);
    EXPECT_EQ(s.TimeCount, s.TimeWriteCount);
    // The recording ends where the first record that did not fit begins.
    EXPECT_EQ(s.EndTime, s.TimeWriteCount * 10);
    EXPECT_EQ(s.ChangeTime[s.TimeCount], s.EndTime);
    ASSERT_EQ(catcher.notices.size(), 1u);
    EXPECT_NE(catcher.notices[0].find("more than the device can keep"), std::string::npos);
    EXPECT_NE(catcher.notices[0].find(std::to_string(s.EndTime) + " ns"), std::string::npos);
}

TEST(VcdImport, MoreTimesThanTheStoreHoldsAreImportedUpToItsCapacityAndTheUserIsTold) {
    FileDevice device;
    NoticeCatcher catcher;
    GeneratedVcd vcd(4, ValueChangeStore::MaxTimeRecords + 5000, 1);
    device.app.importVcd(&device.block, vcd);
    const ValueChangeStore& s = device.store();
    EXPECT_TRUE(device.app.lastImportReport().cut());
    EXPECT_EQ(s.TimeWriteCount, ValueChangeStore::MaxTimeRecords); // not 100,000
    EXPECT_EQ(s.TimeCount, ValueChangeStore::MaxTimeRecords);
    EXPECT_EQ(s.ValueWriteCount, ValueChangeStore::MaxTimeRecords);
    // The first time that did not fit is the end of the recording.
    EXPECT_EQ(s.EndTime, ValueChangeStore::MaxTimeRecords * 10);
    EXPECT_EQ(s.ChangeTime[s.TimeWriteCount], s.EndTime);
    EXPECT_EQ(catcher.notices.size(), 1u);
}

TEST(VcdImport, RecordingThatJustFitsIsNotCut) {
    FileDevice device;
    NoticeCatcher catcher;
    GeneratedVcd vcd(8, ValueChangeStore::MaxTimeRecords, 1);
    device.app.importVcd(&device.block, vcd);
    EXPECT_FALSE(device.app.lastImportReport().cut());
    EXPECT_EQ(device.store().TimeCount, ValueChangeStore::MaxTimeRecords);
    EXPECT_TRUE(catcher.notices.empty());
}

TEST(VcdImport, WithoutAStoreNothingIsWrittenAndTheUserIsTold) {
    SharedMemControlHandle block; // never mapped
    CYFileApp app;
    NoticeCatcher catcher;
    VcdMemorySource source("$var wire 1 ! a $end #0 1!\n");
    EXPECT_EQ(app.importVcd(&block, source), 1);
    EXPECT_TRUE(block.SignalLabelArray.empty());
    EXPECT_EQ(catcher.notices.size(), 1u);
}

TEST(VcdImport, UserIsToldInTheDevicesLanguageAndTheCurrentBundleIsKept) {
    auto programBundle = LanguageBundle::fromText("YMSO_ENU", "1\tprogram\n");
    resources::setCurrent(programBundle);
    {
        FileDevice device("YFile_CHT");
        NoticeCatcher catcher;
        device.importText("$timescale 1 ns $end $var wire 1 ! a $end #5 1! #3 0!\n");
        ASSERT_EQ(catcher.notices.size(), 1u);
        EXPECT_EQ(catcher.notices[0], "test.vcd: 第 1 行：時間倒退。已匯入此行之前的資料。");
    }
    EXPECT_EQ(resources::current(), programBundle);
    resources::setCurrent(nullptr);
}

TEST(VcdImport, FileDeviceBundlesHoldTheSameStringsInEveryLanguage) {
    std::vector<std::shared_ptr<const LanguageBundle>> bundles;
    for (const char* name : {"YFile_ENU", "YFile_CHT", "YFile_CHS"}) {
        std::string reason;
        bundles.push_back(LanguageBundle::loadFrom(sourceDir() + "/lang", name, &reason));
        ASSERT_TRUE(bundles.back()) << name << ": " << reason;
        EXPECT_TRUE(bundles.back()->problems().empty()) << name;
    }
    auto placeholders = [](const std::string& s) {
        int n = 0;
        for (std::size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at + 2))
            ++n;
        return n;
    };
    for (unsigned id :
         {2001u, 2002u, 2003u, 2004u, 2005u, 2006u, 2007u, 2008u, 2009u, 2010u, 2011u, 2012u, 2021u, 2022u, 2066u}) {
        for (const auto& b : bundles) {
            ASSERT_TRUE(b->hasString(id)) << b->name() << " " << id;
            EXPECT_EQ(placeholders(b->loadString(id)), placeholders(bundles[0]->loadString(id))) << b->name() << id;
        }
    }
    EXPECT_EQ(bundles[0]->stringCount(), bundles[1]->stringCount());
    EXPECT_EQ(bundles[0]->stringCount(), bundles[2]->stringCount());
}

TEST(VcdImport, TokenAndTimeBaseHelpersKeepTheirCodes) {
    const char text[] = "xx$dumpvars #12 fs";
    EXPECT_EQ(CYFileApp::GetTokenIndex(text, 2, 9), 12);
    EXPECT_EQ(CYFileApp::GetTokenIndex(text, 12, 3), 200);
    EXPECT_EQ(CYFileApp::GetTokenIndex(text, 16, 2), 110);
    EXPECT_EQ(CYFileApp::GetTokenIndex(text, 0, 2), -1);
    EXPECT_EQ(CYFileApp::GetTokenIndex(nullptr, 0, 2), -1);
    EXPECT_DOUBLE_EQ(CYFileApp::GetAdjTimeBase(1), 1.0);
    EXPECT_DOUBLE_EQ(CYFileApp::GetAdjTimeBase(2), 1e3);
    EXPECT_DOUBLE_EQ(CYFileApp::GetAdjTimeBase(4), 1e9);
    EXPECT_DOUBLE_EQ(CYFileApp::GetAdjTimeBase(0), 1e-3);
    EXPECT_DOUBLE_EQ(CYFileApp::GetAdjTimeBase(5), 1e-6);
}

namespace {

// Hands out at most `chunk` bytes per read.
class PieceSource : public VcdSource {
public:
    PieceSource(const std::string& text, std::size_t chunk) : m_text(text), m_chunk(chunk) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override {
        const std::size_t count = std::min({n, m_chunk, m_text.size() - m_pos});
        m_text.copy(dst, count, m_pos);
        m_pos += count;
        return static_cast<std::ptrdiff_t>(count);
    }

private:
    const std::string& m_text;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
};

// The first `records` time records of the store in RecordingSink::text's form.
std::string storeText(const ValueChangeStore& s, std::int64_t records) {
    std::string out;
    for (std::int64_t t = 0; t < records; ++t) {
        out += std::to_string(s.ChangeTime[t]) + ":";
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v) {
            if (v > s.FirstValueIndex[t])
                out += ",";
            out += std::to_string(s.ValueSourceId[v]) + "=" + char(s.ValueLevel[v]);
        }
        out += ";";
    }
    return out;
}

// Many changes with one-byte codes, as most dump writers give them, and a few vectors: about
// `values` changes (a vector's bits count as changes whether they change or not).
std::string manyChanges(std::int64_t values) {
    std::mt19937 rng(7);
    std::string out = "$timescale 1 ns $end\n";
    for (int i = 0; i < 64; ++i)
        out += "$var wire 1 " + std::string(1, char('!' + i)) + " s" + std::to_string(i) + " $end\n";
    out += "$var reg 8 a bus [7:0] $end\n$var reg 12 b wide [11:0] $end\n$enddefinitions $end\n";
    for (std::int64_t t = 0, n = 0; n < values; t += 1 + rng() % 5) {
        out += "#" + std::to_string(t) + "\n";
        for (int c = 0; c < 16; ++c, ++n)
            out += std::string(1, "01"[rng() & 1]) + char('!' + rng() % 64) + "\n";
        out += "b";
        for (int k = 0; k < 8; ++k)
            out += "01"[rng() & 1];
        out += rng() % 16 == 0 ? " b\n" : " a\n";
        n += 8;
    }
    return out;
}

} // namespace

TEST(VcdImport, StoreHoldsExactlyWhatTheReaderHandsOutWhateverTheReadSizes) {
    const std::string text = manyChanges(200000);
    RecordingSink sink;
    VcdParser parser(sink);
    VcdMemorySource memory(text);
    parser.parse(memory);
    ASSERT_GT(sink.records.size(), 8000u);
    for (std::size_t chunk : {std::size_t(1) << 30, std::size_t(4093), std::size_t(7)}) {
        FileDevice device;
        PieceSource source(text, chunk);
        device.app.importVcd(&device.block, source);
        const ValueChangeStore& s = device.store();
        EXPECT_FALSE(device.app.lastImportReport().cut());
        ASSERT_EQ(s.TimeWriteCount, static_cast<std::int64_t>(sink.records.size())) << chunk;
        EXPECT_EQ(storeText(s, s.TimeWriteCount), sink.text()) << chunk;
        EXPECT_EQ(s.ValueWriteCount, sink.valueCount);
        EXPECT_EQ(s.FirstValueIndex[s.TimeWriteCount], s.ValueWriteCount);
    }
}

TEST(VcdImport, StoreFillingUpInsideARunOfChangesKeepsEveryCompleteRecord) {
    const std::string text = manyChanges(ValueChangeStore::ValueSlots * 13 / 10);
    RecordingSink sink;
    sink.valueRoom = ValueChangeStore::ValueSlots;
    VcdParser parser(sink);
    VcdMemorySource memory(text);
    parser.parse(memory);
    ASSERT_TRUE(parser.report().cut());
    // The store leaves out the record it could not complete.
    const RecordingSink::Record partial = sink.records.back();
    sink.records.pop_back();

    FileDevice device;
    NoticeCatcher catcher;
    PieceSource source(text, 65521);
    device.app.importVcd(&device.block, source);
    const ValueChangeStore& s = device.store();
    EXPECT_TRUE(device.app.lastImportReport().cut());
    ASSERT_EQ(s.TimeCount, static_cast<std::int64_t>(sink.records.size()));
    EXPECT_EQ(s.TimeWriteCount, s.TimeCount);
    EXPECT_EQ(storeText(s, s.TimeCount), sink.text());
    EXPECT_EQ(s.ValueWriteCount, sink.valueCount - static_cast<std::int64_t>(partial.values.size()));
    EXPECT_EQ(s.ValueCount, s.ValueWriteCount);
    EXPECT_EQ(s.FirstValueIndex[s.TimeWriteCount], s.ValueWriteCount);
    EXPECT_EQ(s.EndTime, partial.time);
    EXPECT_EQ(s.ChangeTime[s.TimeCount], s.EndTime);
    EXPECT_EQ(catcher.notices.size(), 1u);
}

// A file finer than the store's nanosecond: a 1 ps timescale toggling every 250 ps. The changes of
// the four time stamps within each nanosecond join one record, and the user hears how many time
// stamps were joined, in a notice that names the file.
TEST(VcdImport, TimeStampsFinerThanANanosecondAreJoinedAndTheNoticeSaysSo) {
    std::string text = "$timescale 1ps $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n";
    for (int k = 0; k < 40; ++k)
        text += "#" + std::to_string(250 * k) + "\n" + (k % 2 ? "1" : "0") + "!\n";
    text += "#10000\n";
    FileDevice device;
    ASSERT_TRUE(device.ok);
    NoticeCatcher catcher;
    device.importText(text);
    // Time stamps 0, 1000, ... 9000 ps are records of their own; the three after each join it.
    EXPECT_EQ(device.store().TimeCount, 10);
    EXPECT_EQ(device.app.lastImportReport().mergedTimes, 30);
    ASSERT_EQ(catcher.notices.size(), 1u);
    EXPECT_EQ(catcher.notices[0],
              "test.vcd: Time stamps finer than the device's 1 ns, whose changes were joined to the "
              "time before: 30.");

    // A file at the store's own resolution joins nothing and tells nothing.
    FileDevice plain;
    NoticeCatcher quiet;
    plain.importText("$timescale 1ns $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n0!\n#1\n1!\n#2\n");
    EXPECT_EQ(plain.app.lastImportReport().mergedTimes, 0);
    EXPECT_TRUE(quiet.notices.empty());
}

namespace {

// A design with more variables than a file device keeps labels for, written as a simulator
// writes it: 1,000 eight-bit vectors (9 labels each: 9,000) and 122,070 one-bit variables under
// "top\core" take 131,070 of the device's 131,072 labels. Then a four-bit vector needs 5 and does
// not fit; after it come a one-bit variable, a second scope's view of n0 (an alias) and another
// one-bit variable, each of which would fit the 2 labels left but is declared after the one that
// did not. The dump gives every variable a first level, then changes some of the kept ones and
// some of the left-out ones.
std::string beyondTheLabelsVcd() {
    int serial = 0;
    std::string out = "$timescale 1 ns $end\n$scope module top $end\n$scope module core $end\n";
    std::vector<std::string> vectors, bits;
    for (int i = 0; i < 1000; ++i) {
        vectors.push_back(vcdCounterCode(serial++));
        out += "$var reg 8 " + vectors.back() + " v" + std::to_string(i) + " [7:0] $end\n";
    }
    for (int i = 0; i < 122070; ++i) {
        bits.push_back(vcdCounterCode(serial++));
        out += "$var wire 1 " + bits.back() + " n" + std::to_string(i) + " $end\n";
    }
    const std::string wide = vcdCounterCode(serial++), late0 = vcdCounterCode(serial++);
    const std::string late1 = vcdCounterCode(serial++);
    out += "$var reg 4 " + wide + " wide [3:0] $end\n$var wire 1 " + late0 + " late0 $end\n$upscope $end\n";
    out += "$var wire 1 " + bits[0] + " alias_n0 $end\n$var wire 1 " + late1 + " late1 $end\n";
    out += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (const std::string& code : vectors)
        out += "b00000000 " + code + "\n";
    for (const std::string& code : bits)
        out += "0" + code + "\n";
    out += "b1010 " + wide + "\n1" + late0 + "\n1" + late1 + "\n$end\n";
    out += "#10\n1" + bits[0] + "\nb11111111 " + vectors.back() + "\n0" + late0 + "\nb0101 " + wide + "\n#20\n";
    return out;
}

} // namespace

TEST(VcdImport, AFileOfMoreVariablesThanTheDeviceKeepsIsImportedUpToTheFirstThatDidNotFitAndTheNoticeNamesIt) {
    const std::string text = beyondTheLabelsVcd();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("corvanta_beyond_" + std::to_string(::getpid()) + ".vcd")).string();
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    FileDevice device;
    ASSERT_TRUE(device.ok);
    NoticeCatcher catcher;
    io::ByteReader file = io::ByteReader::openFile(path);
    ASSERT_TRUE(file.isOpen());
    device.app.Initial_Device_Data(&device.block, file);
    std::remove(path.c_str());

    // Every variable up to n122069 has its labels; none after it has.
    const std::vector<SignalLabel*>& labels = device.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), 131070u);
    EXPECT_EQ(labels.back()->Name, "top\\core\\n122069");
    const VcdReport& r = device.app.lastImportReport();
    EXPECT_EQ(r.variables, 1000 + 122070);
    EXPECT_EQ(r.leftOutVariables, 4);
    EXPECT_EQ(r.firstLeftOut, "top\\core\\wide[3:0]");
    EXPECT_EQ(r.aliases, 0);
    // The left-out variables' changes are skipped, not told as unreadable.
    EXPECT_EQ(r.leftOutValues, 5);
    EXPECT_EQ(r.malformedValues, 0);
    EXPECT_EQ(r.skippedVariables, 0);
    // The kept ones' changes are all there: every first level, then n0 and v999's eight bits.
    EXPECT_EQ(device.store().ValueWriteCount, 8000 + 122070 + 1 + 8);
    EXPECT_EQ(device.store().TimeCount, 2);
    EXPECT_EQ(device.store().EndTime, 20);

    ASSERT_EQ(catcher.notices.size(), 1u);
    EXPECT_EQ(catcher.notices[0],
              "test.vcd: A file device keeps 131072 labels (one per one-bit variable, width + 1 per "
              "wider one). They ran out at \"top\\core\\wide[3:0]\": it and every variable "
              "declared after it were left out, 4 in all.");

    // Read in small pieces (each change through the token reader), the same is kept and told.
    FileDevice pieces;
    PieceSource source(text, 4093);
    pieces.app.importVcd(&pieces.block, source);
    EXPECT_EQ(pieces.block.SignalLabelArray.size(), 131070u);
    EXPECT_EQ(pieces.app.lastImportReport().leftOutValues, 5);
    EXPECT_EQ(pieces.app.lastImportReport().malformedValues, 0);
    EXPECT_EQ(pieces.store().ValueWriteCount, device.store().ValueWriteCount);
    EXPECT_EQ(pieces.app.lastNotice(), catcher.notices[0]);
}
