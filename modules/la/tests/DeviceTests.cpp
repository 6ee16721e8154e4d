// The device object: its signals, the channel-enable rules of the sample modes, the settings a new
// device starts from (also from mutated profiles), discovery and hot-plug.
#include "LaSettingsInRange.h"
#include "LaTestFixture.h"

#include "kit/SignalList.h"
#include "kit/testing/DefaultsMutation.h"
#include "kit/testing/StoredClockPeriods.h"
#include "messages/Messages.h"
#include "profile/Profile.h"

#include <functional>
#include <string>
#include <vector>

using corvanta::usbsim::LaInstrument;

namespace {

// A profile key of the model defaults and a value the device cannot use (written as a string when
// text is set).
struct UnusableValue {
    const char* key;
    const char* text;
    int value;
};
std::vector<UnusableValue> unusableProfileValues() {
    return {
        {"nLASampleRate", nullptr, 40},
        {"usMemory_Size_Number", nullptr, 11},
        {"ucEXT_ClockEdge_Set", nullptr, 7},
        {"sEXT_ClockPeriod", "1ps", 0},
        {"fLATrigger_Voltage_Level_PODA", "seven", 0},
        {"usTrigger_Count", nullptr, 0},
        {"nSel_Trigger_Source", nullptr, 2},
        {"bEnable_TriggerOut", nullptr, 25},
        {"bTime_FrequenceModeSel", nullptr, -1},
    };
}
void writeUnusable(corvanta::Profile* profile, const UnusableValue& c) {
    if (c.text)
        profile->writeString(TikoLADefaultSet::Section, c.key, c.text);
    else
        profile->writeInt(TikoLADefaultSet::Section, c.key, c.value);
}

class LaDeviceObjectTest : public LaDeviceTest {
protected:
    std::shared_ptr<LaInstrument> la;
};

} // namespace

TEST_F(LaDeviceObjectTest, SignalsAreOneBusAndNineChannelsEightDownToZero) {
    Device& d = addLa(la);
    const auto& labels = d.block->SignalLabelArray;
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0]->Name, "Logic AnalyzerPOD A");
    EXPECT_TRUE(labels[0]->IsBus);
    EXPECT_EQ(labels[0]->ImageIndex, 4);
    for (int i = 1; i <= 9; ++i) {
        const SignalLabel& l = *labels[static_cast<std::size_t>(i)];
        const int channel = 9 - i;
        EXPECT_EQ(l.Name, "Logic Analyzer_A" + std::to_string(channel));
        EXPECT_EQ(l.Source, channel);
        EXPECT_EQ(l.BitIndex, channel);
        EXPECT_EQ(l.pBus, labels[0]);
        EXPECT_EQ(l.ImageIndex, 1);
        EXPECT_EQ(l.RowHeight[0], 27);
    }
    // The store is free for the first capture.
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeForRead(d.block.get()));
    corvanta::StoreHandOver::releaseAfterRead(d.block.get());
}

// Double mode refuses channels above 8 and switches 4..8 on again; channels 0..3 keep their state;
// any other mode switches every channel on.
TEST_F(LaDeviceObjectTest, ChannelEnablingFollowsTheSampleMode) {
    Device& d = addLa(la);
    CTiko_LAApp& app = *d.app;
    auto label = [&](int channel) { return d.block->SignalLabelArray[static_cast<std::size_t>(9 - channel)]; };
    SignalLabel extra;
    extra.Source = 9;
    for (int ch : {1, 5})
        label(ch)->Enable = 0;
    app.Setting().nSampleRateIndex = 26;
    sink.clear();
    EXPECT_EQ(app.CheckAllChannelEnable(), 1);
    EXPECT_EQ(label(1)->Enable, 0);
    EXPECT_EQ(label(5)->Enable, 1);
    ASSERT_EQ(sink.count(corvanta::WMU_SIGNAL_TREES_REFRESH), 1u);
    // The analyzer's trees also rebuild their probe and cursor data (wParam 1).
    EXPECT_EQ(sink.messages(corvanta::WMU_SIGNAL_TREES_REFRESH)[0].wParam, 1u);
    EXPECT_EQ(app.SetSignalEnable(&extra, 1), 0);
    EXPECT_EQ(app.SetSignalEnable(label(8), 1), 1);
    EXPECT_EQ(app.GetSignal_Can_Enable(9), 0);
    EXPECT_EQ(app.GetSignal_Can_Enable(-1), 0);

    app.Setting().nSampleRateIndex = 25;
    EXPECT_EQ(app.CheckAllChannelEnable(), 1);
    EXPECT_EQ(label(1)->Enable, 1);
    EXPECT_EQ(app.SetSignalEnable(&extra, 1), 1);
    EXPECT_EQ(app.GetSignal_Can_Enable(9), 1);
}

// The trigger position from the profile's percentage: 0 gives 0 and a delay of every sample but
// one; above 100 counts as 100.
TEST_F(LaDeviceObjectTest, TriggerPositionFromTheDefaultsPercentage) {
    struct Case {
        int percent;
        int memory;
        std::int64_t bar, delay;
    };
    for (const Case c :
         {Case{0, 0, 0, 2047}, Case{50, 0, 1023, 1024}, Case{150, 1, 4095, 0}, Case{25, 1, 1023, 3072}}) {
        profile->writeInt(TikoLADefaultSet::Section, "nTriggerBar_Percent", c.percent);
        profile->writeInt(TikoLADefaultSet::Section, "usMemory_Size_Number", c.memory);
        auto inst = plugLa(10 + c.percent);
        Device& d = addDevice(identityOf(*inst));
        EXPECT_EQ(d.app->Setting().llTriggerBar, c.bar) << c.percent;
        EXPECT_EQ(d.app->Setting().llTriggerDelay, c.delay) << c.percent;
        EXPECT_EQ(d.app->Setting().bTriggerBarFlag, 0);
    }
}

// Out-of-range defaults in the profile never reach the device: each falls back to its default.
TEST_F(LaDeviceObjectTest, UnusableProfileValuesFallBackToTheirDefaults) {
    for (const UnusableValue& c : unusableProfileValues())
        writeUnusable(profile.get(), c);
    Device& d = addLa(la);
    const LaDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.nSampleRateIndex, 25);
    EXPECT_EQ(s.usMemorySizeNumber, 0);
    EXPECT_EQ(s.ucEXTClockEdge, 4);
    EXPECT_EQ(s.sEXTClockPeriod, "10ns");
    EXPECT_EQ(s.llEXTClockPeriodNs, 10);
    EXPECT_FLOAT_EQ(s.fTriggerVoltage, 5.0f);
    EXPECT_EQ(s.usTriggerCount, 1);
    EXPECT_EQ(s.nTriggerSource, 0);
    // Switches are on or off: anything else is no value of theirs.
    EXPECT_EQ(s.bEnableTriggerOut, 0);
    EXPECT_EQ(s.bTimeFrequenceMode, 0);
}

// Seeded mutations of profile files holding the model defaults, edited defaults and the values above,
// through the kit's model-defaults mutation run; every device made from them has its settings in
// range.
TEST_F(LaDeviceObjectTest, MutatedProfilesGiveDefaultsADeviceCanWorkWith) {
    const auto fileOf = [this](const std::function<void()>& write) {
        return corvanta::testing::profileFileWith(*profile, {TikoLADefaultSet::Section}, write);
    };
    TikoLADefaultSet edited = TikoLADefaultSet::modelDefaults();
    edited.TreeItemHeight = 150;
    edited.sLAName = "Probe";
    edited.usMemory_Size_Number = 4;
    edited.nTriggerBar_Percent = 25;
    edited.sEXT_ClockPeriod = "20ns";
    edited.nLASampleRate = 7;
    edited.fLATrigger_Voltage_Level_PODA = 1.8f;
    edited.fUserDefineVoltage_PODA = 3.0f;
    const std::vector<std::string> corpus = {fileOf([&] { TikoLADefaultSet::modelDefaults().write(profile.get()); }),
                                             fileOf([&] { edited.write(profile.get()); }), fileOf([&] {
                                                 for (const UnusableValue& c : unusableProfileValues())
                                                     writeUnusable(profile.get(), c);
                                             })};
    auto instrument = plugLa(5);
    corvanta::testing::mutateModelDefaults<CTiko_LAApp, TikoLADefaultSet>(
        corpus, corvanta::testing::mutationSeed(4071), corvanta::testing::mutationCount(300),
        profile->filePath() + ".mutated", [&] {
            Device& d = addDevice(identityOf(*instrument));
            d.app->InitialThisDeviceSignalAndWave(d.block.get());
            EXPECT_TRUE(lasettings::settingsInRange(*d.app));
            return corvanta::testing::ModuleTestDevice<CTiko_LAApp>{d.app.get(), d.block.get(),
                                                                    [this, &d] { release(d); }};
        });
}

// A clock period an earlier program kept in the profile keeps its timing ("12.5ns" is 12 ns, shown
// "12ns"); one of no time or outside 5 ns to 1 s gives the default period, 10 ns.
TEST_F(LaDeviceTest, AStoredClockPeriodIsTakenOnlyInWholeNanosecondsFrom5nsTo1s) {
    corvanta::testing::expectStoredClockPeriodsFromProfile([&](const std::string& stored) {
        profile->writeString(TikoLADefaultSet::Section, "sEXT_ClockPeriod", stored);
        const TikoLADefaultSet defaults = TikoLADefaultSet::read(profile.get());
        LaDeviceSetting s;
        s.applyDefaults(defaults, 2048);
        return corvanta::testing::ProfileClockPeriodRead{defaults.sEXT_ClockPeriod, s.sEXTClockPeriod,
                                                         s.llEXTClockPeriodNs};
    });
}

TEST_F(LaDeviceObjectTest, DiscoveryListsAnalyzersAndOpeningPowersBothSupplies) {
    la = plugLa(3);
    CTiko_LAApp finder(corvanta::makeTransport());
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_EQ(finder.Find_This_Device(corvanta::usbids::kVendorId, corvanta::usbids::kProductLa, 0, found, {}), 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].ProductString, "USB-YLA-407");
    EXPECT_EQ(CTiko_LAApp::MakeShowName(found[0].SerialNumber), "Tiko LA-SN:7401237");

    int opened = -1;
    Device& d = addDevice(found[0], &opened);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_TRUE(la->fpgaPowered() && la->analogPowered());

    // Hot-plug: lost, then found again.
    bus->unplug(*la);
    EXPECT_EQ(d.app->CheckThisDeviceChange(), 1);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(d.app->ThisDeviceIsConnected(), 0);
    bus->plug(la);
    EXPECT_EQ(d.app->CheckThisDeviceChange(), 1);
    EXPECT_EQ(d.app->ThisDeviceIsConnected(), 1);

    // A device that could not be opened at set-up stays not found until it is found again.
    bus->unplug(*la);
    auto missing = plugLa(4);
    const USB_DEVICE_ALL_ID id = identityOf(*missing);
    bus->unplug(*missing);
    int result = -1;
    Device& lost = addDevice(id, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lost.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
    bus->plug(missing);
    EXPECT_EQ(lost.app->CheckThisDeviceChange(), 0);
    EXPECT_EQ(lost.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
}

TEST_F(LaDeviceObjectTest, ClosingPowersDownAndFreesAndCloseWithoutBarIsNull) {
    Device& d = addLa(la);
    EXPECT_EQ(d.app->CloseThisDeviceBar(), nullptr);
    EXPECT_FALSE(la->fpgaPowered());
    EXPECT_FALSE(la->analogPowered());
    EXPECT_TRUE(d.block->SignalLabelArray.empty());
    EXPECT_EQ(d.app->Capture().bufferBytes(), 0u);
}
