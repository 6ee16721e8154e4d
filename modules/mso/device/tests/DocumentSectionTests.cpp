// The mixed-signal device's section of a document: a device saved and read into a device made
// afresh for the document comes back with its settings, cursors, labels and capture, and its analog
// samples are rebuilt from the capture; a section of another device type, or with values out of
// range, gives nothing it should not.
#include "MsoSectionFixtures.h"
#include "MsoTestFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "kit/StoreWriter.h"
#include "kit/testing/SectionBytes.h"
#include "kit/testing/StoredClockPeriods.h"
#include "store/StoreHandOver.h"

#include <string>
#include <vector>

namespace {

std::string bytesOf(corvanta::io::ByteWriter& w) {
    auto b = w.bytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

corvanta::io::ByteReader readerOf(const std::string& s) {
    return corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(s.begin(), s.end()));
}

struct Record {
    std::int64_t time;
    std::vector<std::pair<std::int32_t, std::uint8_t>> changes;
    bool operator==(const Record&) const = default;
};

std::vector<Record> recordsOf(const ValueChangeStore& s) {
    std::vector<Record> out;
    for (std::int64_t t = 0; t < s.TimeCount; ++t) {
        Record r{s.ChangeTime[t], {}};
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            r.changes.emplace_back(s.ValueSourceId[v], s.ValueLevel[v]);
        out.push_back(r);
    }
    return out;
}

// The analog value of sample k of the test capture (a ten-bit ramp).
unsigned analogValue(int k) {
    return static_cast<unsigned>((k * 37) & 0x3FF);
}

class MsoDocumentSectionTest : public MsoDeviceTest {
protected:
    // A device made as the device manager makes one for a document: bound, set up from the
    // defaults, no signals, not started.
    CVemora_MApp& documentDevice() {
        Device& d = addDevice(identityOf(*plugMso(9)));
        return *d.app;
    }
};

} // namespace

TEST_F(MsoDocumentSectionTest, ADeviceSavedAndReadIntoANewOneComesBackWhole) {
    Device& saved = addDevice(identityOf(*plugMso(0)));
    CVemora_MApp& app = *saved.app;
    SharedMemControlHandle* h = saved.block.get();
    app.InitialThisDeviceSignalAndWave(h);
    msosection::setAwayFromDefaults(app.Setting()); // in every block
    app.UpdateThisDeviceSampleMode();
    app.SetThisDeviceVoltageCursorVoltage(0, 0.125, 0, 0);
    app.SetThisDeviceVoltageCursorVoltage(2, -0.25, 0, 0);
    app.GetThisDeviceVoltageCursorSptr(3)->Show = 0;
    h->SignalLabelArray[1]->Name = "renamed";
    h->SignalLabelArray[1]->HighColor = 0x123456;

    // A capture: a sample every period, the ten analog bits of a ramp and one logic channel.
    const std::int64_t period = app.GetThisDeviceTimeBase();
    ASSERT_GT(period, 0);
    corvanta::beginStoreCapture(h, static_cast<double>(period), true);
    std::vector<Record> written;
    unsigned last = 0;
    for (int k = 0; k < 300; ++k) {
        Record r{k * period, {}};
        const unsigned v = analogValue(k);
        for (int bit = 0; bit < 10; ++bit)
            if (k == 0 || ((v ^ last) >> bit & 1))
                r.changes.emplace_back(18 + bit, (v >> bit & 1) ? '1' : '0');
        if (k % 3 == 0)
            r.changes.emplace_back(4, (k / 3) % 2 ? '1' : '0');
        last = v;
        AddValueChangTime(h, r.time);
        for (const auto& [source, level] : r.changes)
            AddWaveChangeValue(h, source, level);
        written.push_back(r);
    }
    corvanta::endStoreCapture(h, 300 * period);

    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(app.SaveThisDeviceToFile(writer, h, 0), 1);
    EXPECT_TRUE(h->hExecEvent->wait(0)) << "the store is given back after saving";
    const std::string bytes = bytesOf(writer);

    CVemora_MApp& reopened = documentDevice();
    SharedMemControlHandle* r = reopened.GetSharedMemCtrl();
    auto reader = readerOf(bytes);
    ASSERT_EQ(reopened.ReadThisDeviceFromFile(reader, r), 1);
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_FALSE(reopened.DocumentSection().lastReport().foreign);
    EXPECT_EQ(reopened.DocumentSection().rejectedValues(), 0);

    const MsoDeviceSetting& a = app.Setting();
    const MsoDeviceSetting& b = reopened.Setting();
    EXPECT_EQ(b.TimeBaseMode, a.TimeBaseMode);
    EXPECT_EQ(b.LASampleRateIndex, a.LASampleRateIndex);
    EXPECT_EQ(b.FrequencyIndex, a.FrequencyIndex);
    EXPECT_EQ(b.MemoryNumber, a.MemoryNumber);
    EXPECT_EQ(b.TriggerSource, a.TriggerSource);
    EXPECT_EQ(b.ExtTriggerCondition, a.ExtTriggerCondition);
    EXPECT_EQ(b.ExtClockEdge, a.ExtClockEdge);
    EXPECT_EQ(b.ExtClockPeriodText, "25ns");
    EXPECT_EQ(b.ExtClockPeriodNs, 25);
    EXPECT_EQ(b.TriggerBarPos, 1234);
    EXPECT_EQ(b.TriggerDelay, 2862);
    EXPECT_EQ(b.TriggerCount, 7);
    EXPECT_EQ(b.TriggerOutEnable, 1);
    EXPECT_EQ(b.ExtButtonFunction, 2);
    EXPECT_FLOAT_EQ(b.Threshold[0], -1.25f);
    EXPECT_FLOAT_EQ(b.UserThreshold[1], 3.5f);
    EXPECT_EQ(b.pTriggerConditions, a.pTriggerConditions);
    EXPECT_EQ(b.TriggerConditionCount, 18);
    EXPECT_EQ(b.ProbeIndex, 2);
    EXPECT_EQ(b.RunType, 1);
    EXPECT_EQ(b.InputMode, 2);
    EXPECT_EQ(b.VoltPerDivIndex, 7);
    EXPECT_EQ(b.TimePerDivIndex, 12);
    EXPECT_EQ(b.DSOTriggerCondition, 3);
    EXPECT_EQ(b.DrawLineMode, 1);
    EXPECT_EQ(b.OffsetMovesTrigger, 0);
    EXPECT_EQ(b.SampleMode, a.SampleMode);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const VoltageCursorData_Struct* x = app.GetThisDeviceVoltageCursorSptr(i);
        const VoltageCursorData_Struct* y = reopened.GetThisDeviceVoltageCursorSptr(i);
        EXPECT_NEAR(y->Voltage, x->Voltage, 1e-6);
        EXPECT_NEAR(y->RealVoltage, x->RealVoltage, 1e-6);
        EXPECT_EQ(y->Show, x->Show);
        EXPECT_EQ(y->ImageIndex, x->ImageIndex);
    }

    // The labels, the analog bus given to the cursors and the spectrum, and the capture.
    ASSERT_EQ(r->SignalLabelArray.size(), h->SignalLabelArray.size());
    for (std::size_t i = 0; i < h->SignalLabelArray.size(); ++i) {
        const SignalLabel& x = *h->SignalLabelArray[i];
        const SignalLabel& y = *r->SignalLabelArray[i];
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.Source, x.Source);
        EXPECT_EQ(y.SketchName, x.SketchName);
        EXPECT_EQ(y.HighColor, x.HighColor);
        EXPECT_EQ(y.Type, x.Type);
        const auto position = [](const SharedMemControlHandle* block, const SignalLabel* label) {
            for (std::size_t k = 0; k < block->SignalLabelArray.size(); ++k)
                if (block->SignalLabelArray[k] == label)
                    return static_cast<int>(k);
            return -1;
        };
        EXPECT_EQ(position(r, y.pBus), position(h, x.pBus)) << x.Name;
    }
    const SignalLabel* bus = reopened.GetThisDeviceVoltageCursorSptr(0)->pSignal;
    ASSERT_NE(bus, nullptr);
    EXPECT_TRUE(bus->IsBus);
    EXPECT_EQ(bus->Class, 1);
    EXPECT_EQ(reopened.Measurements().spectrumSignal(), bus);
    EXPECT_EQ(recordsOf(*r->pSharedMem), written);
    EXPECT_EQ(r->pSharedMem->EndTime, 300 * period);
    const std::vector<unsigned>& analog = reopened.Capture().analogData();
    ASSERT_GE(analog.size(), 299u);
    for (int k = 0; k < 299; ++k)
        ASSERT_EQ(analog[static_cast<std::size_t>(k)], analogValue(k)) << "sample " << k;
    // The store is the readers' again and the device has begun its work.
    EXPECT_TRUE(r->hExecEvent->wait(0));
}

TEST_F(MsoDocumentSectionTest, ASectionOfAnotherDeviceTypeTakesNothingAndTheDeviceStartsAsANewOne) {
    CVemora_MApp& app = documentDevice();
    SharedMemControlHandle* h = app.GetSharedMemCtrl();
    const MsoDeviceSetting before = app.Setting();
    auto reader = readerOf(msosection::anOscilloscopesSection());
    EXPECT_EQ(app.ReadThisDeviceFromFile(reader, h), 0);
    EXPECT_TRUE(app.DocumentSection().lastReport().foreign);
    EXPECT_EQ(app.Setting().FrequencyIndex, before.FrequencyIndex);
    EXPECT_FALSE(h->SignalLabelArray.empty()); // its own signals, as a new device gets them
    EXPECT_EQ(h->pSharedMem->TimeCount, 0);
}

// A stored clock period keeps the timing an earlier program gave it: "12.5ns" is taken as the 12 ns
// it was timed at and shown "12ns", nothing told; one that is no time or lies outside 5 ns to 1 s is
// the default period and counted as refused. The device reading it holds another period, so that
// the default shows.
TEST_F(MsoDocumentSectionTest, AStoredClockPeriodIsTakenOnlyInWholeNanosecondsFrom5nsTo1s) {
    int instance = 10;
    corvanta::testing::expectStoredClockPeriodsRead([&](const std::string& section) {
        Device& d = addDevice(identityOf(*plugMso(instance++)));
        CVemora_MApp& app = *d.app;
        EXPECT_TRUE(app.Setting().setExtClockPeriod("40ns"));
        auto reader = readerOf(section);
        EXPECT_EQ(app.ReadThisDeviceFromFile(reader, app.GetSharedMemCtrl()), 1);
        const corvanta::testing::ClockPeriodRead read{app.Setting().ExtClockPeriodText, app.Setting().ExtClockPeriodNs,
                                                      app.DocumentSection().rejectedValues()};
        release(d);
        return read;
    });
}

TEST_F(MsoDocumentSectionTest, ValuesOutOfRangeAndSurplusEntriesAreReadOverAndReported) {
    CVemora_MApp& app = documentDevice();
    SharedMemControlHandle* h = app.GetSharedMemCtrl();
    const MsoDeviceSetting before = app.Setting();
    auto reader = readerOf(msosection::valuesOutOfRangeAndSurplusEntries());
    EXPECT_EQ(app.ReadThisDeviceFromFile(reader, h), 1);

    const MsoDeviceSetting& s = app.Setting();
    EXPECT_EQ(s.TriggerSource, 1);
    EXPECT_EQ(s.MemoryNumber, before.MemoryNumber);       // 11 is no memory depth
    EXPECT_EQ(s.VoltPerDivIndex, before.VoltPerDivIndex); // 11 is no volts/div step
    EXPECT_FLOAT_EQ(s.Threshold[0], before.Threshold[0]); // 7.5 V is beyond the pods' range
    EXPECT_FLOAT_EQ(s.Threshold[1], -2.0f);
    EXPECT_EQ(s.ProbeIndex, 3);
    EXPECT_EQ(s.ExtClockPeriodText, "10ns"); // no time: the default period
    EXPECT_EQ(s.ExtClockPeriodNs, 10);
    ASSERT_EQ(s.TriggerConditionCount, 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(s.pTriggerConditions[static_cast<std::size_t>(i)], i % 6);
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(0)->Voltage, 0.1, 1e-9);
    EXPECT_NEAR(app.GetThisDeviceVoltageCursorSptr(3)->Voltage, 0.1, 1e-9);
    EXPECT_NE(app.GetThisDeviceVoltageCursorSptr(1)->Voltage, 0.9); // beyond -0.4..0.4
    // #FREQ 99, #MEM 11, #EXTCP "soon", #TVL0 7.5, the second cursor at 0.9 and #V_PDIV 11; the
    // fifth and sixth cursor entries are read and dropped.
    EXPECT_EQ(app.DocumentSection().rejectedValues(), 6);
}
