/*
 * Tests the device manager's per-device calls on three listed devices: each call reaches the
 * modules of the types that offer it, and gives its fallback for other types and for indexes
 * outside the list. Further tests cover measurement records checked by device index and record
 * number, settings texts passed to modules, the signal adders, name lookups that ignore case, bus
 * and shared-source counting, and appending values to an open store capture. The fixture builds
 * the devices in a fixed order so that the named indexes hold.
 */
#include "RegistryFixture.h"

#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/DeviceCodes.h"

#include <gmock/gmock.h>

using namespace kivarotest;
using ::testing::ElementsAre;

namespace {

// Devices 0 file, 1 mixed-signal, 2 logic analyzer.
class FacadeTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Added first, so the file device takes index 0 and the mixed-signal device found next
        // takes index 1.
        AddNormalFile("TervalonAppSpecificFile0", "Recording", "File0");
        findMso(1);
        // The plugged analyzer joins the list only when FindAllDevice runs, as index 2.
        bench().plug(kLaProduct, 0x21);
        std::vector<SharedMemControlHandle*> found;
        FindAllDevice(found);
        ASSERT_EQ(GetTotalDeviceSize(), 3);
    }
    // Outside equals the list size, so it is the first index past the end.
    static constexpr int File = 0, Mso = 1, La = 2, Outside = 3;
};

} // namespace

TEST_F(FacadeTest, EachCallReachesTheTypesThatOfferItAndGivesTheFallbackElsewhere) {
    // index: file, mixed-signal, analyzer, outside the list.
    EXPECT_EQ(GetDeviceSampleRate(File), 0.0);
    EXPECT_EQ(GetDeviceSampleRate(Mso), 1.0e6);
    EXPECT_EQ(GetDeviceSampleRate(La), 1.0e6);
    EXPECT_EQ(GetDeviceSampleRate(Outside), 0.0);

    EXPECT_EQ(GetDeviceIsConnected(File), 0);
    EXPECT_EQ(GetDeviceIsConnected(La), 1);

    EXPECT_EQ(GetDeviceSoftAmplifier(Mso, 0), 2.5);
    EXPECT_EQ(GetDeviceSoftAmplifier(La, 0), 1.0);
    // 1.0 is the fallback for a device without an amplifier, an index outside the list included.
    EXPECT_EQ(GetDeviceSoftAmplifier(File, 0), 1.0);
    EXPECT_EQ(GetDeviceSoftAmplifier(-1, 0), 1.0);

    // The mixed-signal device has one analog channel: whatever channel is named, it reports it.
    EXPECT_EQ(GetDeviceDCOffsetValue(Mso, 1), 100);
    EXPECT_EQ(GetDeviceDCOffsetValue(La, 1), 0);

    EXPECT_EQ(DeviceADRealVoltageToRealVoltage(Mso, 0, 0.25), 2.5);
    EXPECT_EQ(DeviceADRealVoltageToRealVoltage(La, 0, 0.25), 0.0);
    EXPECT_EQ(GetDevice_DSO_Class_Size(Mso), 1);
    EXPECT_EQ(GetDevice_DSO_Class_Size(File), 0);
    EXPECT_EQ(GetDeviceSpectrumDataPtr(File, 0), nullptr);
    EXPECT_EQ(GetDeviceSpectrumChannelName(Outside, 0), "");
}

TEST_F(FacadeTest, MeasurementRecordsAreCheckedByIndexAndRecordNumber) {
    EXPECT_EQ(GetDeviceAutoCalResultSize(Mso), 1);
    EXPECT_EQ(GetDeviceAutoCalResultSize(La), 0);
    EXPECT_EQ(GetDeviceAutoCalResultSize(File), 0);
    EXPECT_NE(GetDeviceAutoCalResultSPtr(Mso, 0), nullptr);
    EXPECT_EQ(GetDeviceAutoCalResultSPtr(Mso, 1), nullptr); // i equal to the size
    EXPECT_EQ(GetDeviceAutoCalResultSPtr(Mso, -1), nullptr);
    EXPECT_EQ(GetDeviceAutoCalResultSPtr(-1, 0), nullptr);

    // A second scope device: the list holds the records of both, in list order.
    bench().plug(kMsoProduct, 0x30);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    // The vector starts with three nulls and ends with exactly two records, so the call replaces
    // its contents rather than appending to them.
    std::vector<AutoCalResultStatus*> all{nullptr, nullptr, nullptr};
    GetAllDeviceAutoCalResultSPtr(all);
    // Index 3 is the second mixed-signal device, added by FindAllDevice after the three from
    // setup.
    EXPECT_THAT(all, ElementsAre(GetDeviceAutoCalResultSPtr(Mso, 0), GetDeviceAutoCalResultSPtr(3, 0)));
}

TEST_F(FacadeTest, SettingsTextsGoToTheModulesThatKeepThem) {
    // Seeded with a value so the test can show that the file device's call clears the text instead
    // of leaving it.
    std::string text = "stale";
    GetDeviceDefaultCustomerSet(File, text);
    EXPECT_EQ(text, "");
    GetDeviceDefaultCustomerSet(Mso, text);
    EXPECT_EQ(text, "#DEFAULT fake");

    // The module's return value is passed back, and its call log shows the text it received.
    EXPECT_EQ(SetDeviceDefaultCustomerSet(Mso, "#DEFAULT x"), 5);
    EXPECT_EQ(bench().callsOf(GetDevicePtr(Mso)->pDeviceApp).back(), "SetDefault 0 1 #DEFAULT x");
    EXPECT_EQ(SetDeviceDefaultCustomerSet(File, "#DEFAULT x"), 0);

    std::string corrected;
    EXPECT_EQ(CheckDeviceDefaultCustomerSet(Mso, "#CHECK", corrected), 3);
    EXPECT_EQ(corrected, "#UPDATE #CHECK");
    EXPECT_EQ(CheckDeviceDefaultCustomerSet(La, "#CHECK", corrected), 0);

    // The selected-signal texts reach every type, the file device's module too.
    GetDeviceSelectedSignalLabelSet(1, File, text);
    EXPECT_EQ(text, "#FILESEL 1");
    GetDeviceSelectedSignalLabelSet(0, Outside, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(SetDeviceSelectedSignalLabelSet(1, File, "#x"), 9);
    EXPECT_EQ(bench().callsOf(GetDevicePtr(File)->pDeviceApp).back(), "SetSelected 1 0");
    EXPECT_EQ(SetDeviceSelectedSignalLabelSet(1, Outside, "#x"), 0);
}

TEST_F(FacadeTest, SignalAddersUseTheDevicesModule) {
    SignalLabel* bus = AddBus(File, 1, 0, 4, "Bus");
    ASSERT_NE(bus, nullptr);
    // The signal is appended after the bus, so the file device ends up with two labels in this
    // order.
    AddSignal(File, 1, 0, 1, "clk", 7);
    EXPECT_EQ(AddBus(Outside, 1, 0, 4, "Bus"), nullptr);
    // An index outside the list adds no label and raises no error.
    AddSignal(Outside, 1, 0, 1, "x", 1); // nothing happens
    const std::vector<SignalLabel*>& labels = GetDevicePtr(File)->SignalLabelArray;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1]->Name, "clk");
    EXPECT_EQ(labels[1]->DeviceIndex, File);
}

TEST_F(FacadeTest, NamesAreFoundIgnoringCase) {
    EXPECT_EQ(DeviceShowNameToSharedMemIndex("recording"), File);
    EXPECT_EQ(DeviceShowNameToSharedMemIndex("tiko la-sn:a1000021"), La);
    EXPECT_EQ(DeviceShowNameToSharedMemIndex("nothing"), -1);

    SignalLabel* a0 = ChannelNameToChannelStructPtr(Mso, "mso-3700-sn:a0");
    ASSERT_NE(a0, nullptr);
    EXPECT_EQ(a0->Source, 0);
    // The analyzer's channel name is searched only among the mixed-signal device's labels, so it
    // is not found there.
    EXPECT_EQ(ChannelNameToChannelStructPtr(Mso, "Tiko LA-SN:A0"), nullptr);
    EXPECT_EQ(ChannelNameToChannelStructPtr(Outside, "x"), nullptr);

    // The label itself does not count; another device's label counts only in the search of all.
    EXPECT_EQ(AnyDeviceIsSameChannelName("MSO-3700-SN:A0", Mso, a0), 0);
    EXPECT_EQ(AnyDeviceIsSameChannelName("MSO-3700-SN:A0", Mso, nullptr), 1);
    EXPECT_EQ(AnyDeviceIsSameChannelName("tiko la-sn:a1", Mso, nullptr), 0);
    EXPECT_EQ(AnyDeviceIsSameChannelName("tiko la-sn:a1", -1, nullptr), 1);
}

TEST_F(FacadeTest, BusMembersAndSharedSourcesAreCounted) {
    SharedMemControlHandle* h = GetDevicePtr(Mso);
    SignalLabel* bus = h->SignalLabelArray[0];
    ASSERT_TRUE(bus->IsBus);
    EXPECT_EQ(GetBusBitsSize(Mso, bus), 2);
    EXPECT_EQ(GetBusBitsSize(h, bus), 2);
    EXPECT_EQ(GetUnderBusChildAmount(h, bus), 2);
    EXPECT_EQ(GetBusBitsSize(La, bus), 0);

    // A bus with the same source id as a signal is never counted or returned.
    std::vector<SignalLabel*> labels = h->SignalLabelArray;
    // Giving the bus the source of labels[1] shows that buses are excluded: the count of 2 is
    // labels[1] and its copy.
    bus->Source = 1;
    SignalLabel copy = *labels[1]; // a second label showing source 1
    labels.push_back(&copy);
    EXPECT_EQ(Get_Same_Refence_Source_Size(labels, 1), 2);

    int position = 0;
    EXPECT_EQ(GetNextPtr_From_Same_Refence(labels, &position, 1), labels[1]);
    EXPECT_EQ(position, 1);
    // The search starts at *position, so the test steps past each find before the next search.
    position += 1;
    EXPECT_EQ(GetNextPtr_From_Same_Refence(labels, &position, 1), &copy);
    EXPECT_EQ(position, static_cast<int>(labels.size()) - 1);
    // Starting at the end gives null and leaves the position unchanged.
    position = static_cast<int>(labels.size());
    EXPECT_EQ(GetNextPtr_From_Same_Refence(labels, &position, 1), nullptr);
    EXPECT_EQ(position, static_cast<int>(labels.size()));
    // Puts the bus's source back to the value the fake modules gave it.
    bus->Source = -1;
}

TEST_F(FacadeTest, ValueAppendKeepsTheStoreClosed) {
    SharedMemControlHandle* h = GetDevicePtr(Mso);
    // The capture must be open before times and values can be appended to the device's store.
    ASSERT_TRUE(corvanta::beginStoreCapture(h, 10.0, true));
    ASSERT_EQ(AddDeviceValueChangTime(h, 100), 1);
    EXPECT_EQ(AddDeviceWaveChangeValue(h, 3, '1'), 1);
    EXPECT_EQ(h->pSharedMem->ValueWriteCount, 1);
    // After one time and one value, the first-value entry that follows the last time reads 1.
    EXPECT_EQ(h->pSharedMem->FirstValueIndex[h->pSharedMem->TimeWriteCount], 1);
    // A null handle appends nothing and returns 0.
    EXPECT_EQ(AddDeviceWaveChangeValue(nullptr, 3, '1'), 0);
}
