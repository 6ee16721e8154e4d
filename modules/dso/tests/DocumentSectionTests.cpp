// The oscilloscope's section of a document: a device saved and read into a device made afresh for
// the document comes back with its settings, eight cursors, labels and capture, each channel with
// its bus and samples; a section of another device type gives nothing.
#include "DsoSectionFixtures.h"
#include "DsoTestFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "kit/StoreWriter.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/SectionBytes.h"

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

// The two channels' test capture: a ramp on CH1, its mirror on CH2.
int ch1Value(int k) {
    return (k * 5) & 0xFF;
}
int ch2Value(int k) {
    return 255 - ch1Value(k);
}

class DsoDocumentSectionTest : public DsoDeviceTest {};

} // namespace

TEST_F(DsoDocumentSectionTest, ADeviceSavedAndReadIntoANewOneComesBackWhole) {
    Device& saved = addDevice(identityOf(*plugDso(0)));
    CDSO5300App& app = *saved.app;
    SharedMemControlHandle* h = saved.block.get();
    app.InitialThisDeviceSignalAndWave(h);
    dsosection::setAwayFromDefaults(app.Setting());
    app.UpdateThisDeviceSampleMode();
    app.SetThisDeviceVoltageCursorVoltage(5, 0.2, 0, 0);    // CH2's trigger level
    app.SetThisDeviceVoltageCursorVoltage(2, -0.125, 0, 0); // CH1's Bar 1

    const std::int64_t period = app.GetThisDeviceTimeBase();
    ASSERT_GT(period, 0);
    corvanta::beginStoreCapture(h, static_cast<double>(period), true);
    int last[2] = {-1, -1};
    for (int k = 0; k < 200; ++k) {
        AddValueChangTime(h, k * period);
        const int value[2] = {ch1Value(k), ch2Value(k)};
        for (int c = 0; c < 2; ++c) {
            for (int bit = 0; bit < 8; ++bit)
                if (last[c] < 0 || ((value[c] ^ last[c]) >> bit & 1))
                    AddWaveChangeValue(h, 8 * c + bit, (value[c] >> bit & 1) ? '1' : '0');
            last[c] = value[c];
        }
    }
    corvanta::endStoreCapture(h, 200 * period);

    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(app.SaveThisDeviceToFile(writer, h, 1), 1);
    const std::string bytes = bytesOf(writer);

    Device& fresh = addDevice(identityOf(*plugDso(9)));
    CDSO5300App& reopened = *fresh.app;
    SharedMemControlHandle* r = fresh.block.get();
    auto reader = readerOf(bytes);
    ASSERT_EQ(reopened.ReadThisDeviceFromFile(reader, r), 1);
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(reopened.DocumentSection().rejectedValues(), 0);

    const DsoDeviceSetting& a = app.Setting();
    const DsoDeviceSetting& b = reopened.Setting();
    EXPECT_EQ(b.usMemory_Size_Number, 2);
    EXPECT_EQ(b.nSel_Trigger_Source, 1);
    EXPECT_EQ(b.ucEXT_Trigger_Set, 4);
    EXPECT_EQ(b.llTriggerBarPos, 100);
    EXPECT_EQ(b.llTriggerDelay, 3996);
    EXPECT_EQ(b.usTrigger_Count, 3);
    EXPECT_EQ(b.nTime_Per_DIV_Index, 15);
    EXPECT_EQ(b.nFrequence, a.nFrequence);
    EXPECT_EQ(b.ucOSCO_Trigger_Set, 6);
    EXPECT_EQ(b.nDSORunType, 2);
    EXPECT_EQ(b.nDSO_BW_Limit, 1);
    EXPECT_EQ(b.CH[0].nDSOCHnVoltage_Per_DIV, 4);
    EXPECT_EQ(b.CH[1].nDSOCHnProbe_Mux, 1);
    EXPECT_EQ(b.CH[1].nDSOCHnInputMode, 2);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(reopened.GetThisDeviceVoltageCursorSptr(i)->Voltage, app.GetThisDeviceVoltageCursorSptr(i)->Voltage,
                    1e-6);
        EXPECT_EQ(reopened.GetThisDeviceVoltageCursorSptr(i)->Show, app.GetThisDeviceVoltageCursorSptr(i)->Show);
    }

    // Each channel's bus, cursors and samples.
    ASSERT_EQ(r->SignalLabelArray.size(), h->SignalLabelArray.size());
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const SignalLabel* bus = reopened.GetThisDeviceVoltageCursorSptr(4 * c)->pSignal;
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->Name, app.GetThisDeviceVoltageCursorSptr(4 * c)->pSignal->Name);
        EXPECT_EQ(bus->ClassIndex, c);
        EXPECT_EQ(reopened.Measurements().channelLabel(c), bus);
        const auto samples = reopened.Capture().samples(c);
        ASSERT_GE(samples.size(), 199u);
        for (int k = 0; k < 199; ++k)
            ASSERT_EQ(static_cast<int>(samples[static_cast<std::size_t>(k)]), c == 0 ? ch1Value(k) : ch2Value(k))
                << "sample " << k;
    }
    EXPECT_EQ(decodeStore(*r->pSharedMem).size(), 200u);
}

TEST_F(DsoDocumentSectionTest, ASectionOfAnotherDeviceTypeTakesNothingAndTheSecondChannelFallsBackOnTheFirstsBus) {
    Device& d = addDevice(identityOf(*plugDso(1)));
    CDSO5300App& app = *d.app;
    SharedMemControlHandle* h = d.block.get();
    const DsoDeviceSetting before = app.Setting();
    auto reader = readerOf(dsosection::aMixedSignalSection());
    EXPECT_EQ(app.ReadThisDeviceFromFile(reader, h), 0);
    EXPECT_TRUE(app.DocumentSection().lastReport().foreign);
    EXPECT_EQ(app.Setting().nFrequence, before.nFrequence);
    EXPECT_FALSE(h->SignalLabelArray.empty()); // its own signals, as a new device gets them

    // A section of its own with one analog bus only: CH2 shows CH1's bus.
    Device& other = addDevice(identityOf(*plugDso(2)));
    auto oneReader = readerOf(dsosection::oneAnalogBusOnly());
    EXPECT_EQ(other.app->ReadThisDeviceFromFile(oneReader, other.block.get()), 1);
    ASSERT_EQ(other.block->SignalLabelArray.size(), 1u);
    const SignalLabel* only = other.block->SignalLabelArray[0];
    EXPECT_EQ(only->pBus, only);
    EXPECT_EQ(other.app->GetThisDeviceVoltageCursorSptr(0)->pSignal, only);
    EXPECT_EQ(other.app->GetThisDeviceVoltageCursorSptr(4)->pSignal, only);
    EXPECT_EQ(only->ClassIndex, 0); // it stays CH1's
}

// The DC offsets at the ends of the offset knob (the top one shown "7.50 V" at 1 V/div) are saved
// as "%f" texts and read back as they were, untold; a DC offset beyond the knob's ends, or a
// trigger level beyond -0.4..0.4, is refused and told, the cursor keeping its own level.
TEST_F(DsoDocumentSectionTest, DcOffsetsAtTheKnobsEndsComeBackAndOnlyLevelsBeyondThemAreRefused) {
    Device& saved = addDevice(identityOf(*plugDso(0)));
    CDSO5300App& app = *saved.app;
    SharedMemControlHandle* h = saved.block.get();
    app.InitialThisDeviceSignalAndWave(h);
    // The knob's ends: 4095 minus its positions 819 and 3276.
    const double bottom = 819.0 / 4096.0 * 2.5 - 1.25;  // -0.750122...
    const double top = 3276.0 / 4096.0 * 2.5 - 1.25;    // 0.749511...
    app.SetThisDeviceVoltageCursorVoltage(0, bottom, 1, 0); // CH1's DC offset
    app.SetThisDeviceVoltageCursorVoltage(4, top, 1, 0);    // CH2's
    app.SetThisDeviceVoltageCursorVoltage(5, 0.4, 1, 0);    // CH2's trigger at its top
    auto writer = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(app.SaveThisDeviceToFile(writer, h, 1), 1);
    const std::string bytes = bytesOf(writer);

    // The level text of cursor `index` ("#Voltage" lines in index order) replaced.
    const auto withLevel = [&bytes](int index, const std::string& text) {
        std::size_t at = 0;
        for (int i = 0; i <= index; ++i)
            at = bytes.find("#Voltage\n", at) + 9;
        std::string changed = bytes;
        changed.replace(at, changed.find('\0', at) - at, text);
        return changed;
    };
    ASSERT_EQ(withLevel(0, "-0.750122"), bytes);
    ASSERT_EQ(withLevel(4, "0.749512"), bytes);

    struct Case {
        const char* name;
        int index;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"as saved", 4, "0.749512", false},
        {"CH1's offset at the knob's bottom end", 0, "-0.750122", false},
        {"CH2's offset one millionth past the top end", 4, "0.749513", true},
        {"CH1's offset one millionth past the bottom end", 0, "-0.750123", true},
        {"CH2's offset at 0.76", 4, "0.760000", true},
        {"CH1's offset at -0.76", 0, "-0.760000", true},
        {"CH2's trigger at 0.5", 5, "0.500000", true},
        {"CH1's trigger at -0.41", 1, "-0.410000", true},
        {"CH1's Bar 1 at 0.5", 2, "0.500000", true},
    };
    int serial = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device& fresh = addDevice(identityOf(*plugDso(serial++)));
        CDSO5300App& reopened = *fresh.app;
        const double own = reopened.GetThisDeviceVoltageCursorSptr(c.index)->Voltage;
        auto reader = readerOf(withLevel(c.index, c.text));
        ASSERT_EQ(reopened.ReadThisDeviceFromFile(reader, fresh.block.get()), 1);
        EXPECT_EQ(reopened.DocumentSection().rejectedValues(), c.refused ? 1 : 0);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const double expected = i == c.index && c.refused ? own : app.GetThisDeviceVoltageCursorSptr(i)->Voltage;
            EXPECT_NEAR(reopened.GetThisDeviceVoltageCursorSptr(i)->Voltage, expected, 1e-6);
        }
    }
}
