#include "TrayInstrumentList.h"

#include "OtherInstrument.h"

#include "usb/Cablor.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

TEST(TrayInstrumentRecognition, OnlyTheTwoOscilloscopesOfTheMakerCount) {
    const struct {
        std::uint16_t vendor, product;
        bool recognised;
    } cases[] = {
        {usbids::kVendorId, usbids::kProductMso, true},
        {usbids::kVendorId, usbids::kProductDso, true},
        {usbids::kVendorId, usbids::kProductLa, false},
        {usbids::kVendorId, usbids::kProductGenerator, false},
        {0x1234, usbids::kProductMso, false}, // another maker's device with the same product id
        {0, 0, false},
    };
    for (const auto& c : cases) {
        USB_DEVICE_ALL_ID id{};
        id.VendorId = c.vendor;
        id.ProductId = c.product;
        EXPECT_EQ(IsInstrumentId(id), c.recognised) << std::hex << c.vendor << ":" << c.product;
    }
}

// The monitor's list over a simulated bus of its own.
class TrayInstrumentListTest : public ::testing::Test {
protected:
    TrayInstrumentListTest() : bus(SimBus::makeVirtual()) {
        SimBus::setCurrent(bus);
        transport = makeTransport();
        list = std::make_unique<TrayInstrumentList>(*transport);
    }
    ~TrayInstrumentListTest() override { SimBus::setCurrent(nullptr); }

    std::shared_ptr<Instrument> plug(const char* model) {
        auto instrument = createModel(model, *bus);
        bus->plug(instrument);
        return instrument;
    }
    bool listed(std::uint16_t product) const {
        USB_DEVICE_ALL_ID id{};
        id.VendorId = usbids::kVendorId;
        id.ProductId = product;
        return list->FindInstrument(id) >= 0;
    }

    std::shared_ptr<SimBus> bus;
    std::unique_ptr<CCablor> transport;
    std::unique_ptr<TrayInstrumentList> list;
};

TEST_F(TrayInstrumentListTest, OnlyAnArrivalOfAModelNotListedIsNew) {
    auto mso = plug("mso");
    // What is there at the start is taken in, but it is not an arrival.
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonStart));
    ASSERT_EQ(list->records().size(), 1u);
    EXPECT_EQ(list->records()[0].Reserved[TrayInstrumentList::PresentWord], 1u);

    auto dso = plug("dso");
    EXPECT_TRUE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
    EXPECT_TRUE(listed(usbids::kProductDso));
    // A second instrument of a model already there is nothing new.
    auto secondMso = plug("mso");
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
    // Neither are the suite's other instruments nor another maker's devices.
    bus->plug(std::make_shared<OtherInstrument>(usbids::kVendorId, usbids::kProductLa));
    bus->plug(std::make_shared<OtherInstrument>(usbids::kVendorId, usbids::kProductGenerator, 2));
    bus->plug(std::make_shared<OtherInstrument>(0x1234, usbids::kProductMso, 3));
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
    EXPECT_EQ(list->records().size(), 2u);
    // A search at the start empties the list first.
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonStart));
    EXPECT_EQ(list->records().size(), 2u);
}

TEST_F(TrayInstrumentListTest, ARemovalDropsWhatIsGoneSoItsReturnIsNewAgain) {
    auto mso = plug("mso");
    auto dso = plug("dso");
    list->EnumerateInstruments(TrayInstrumentList::ReasonStart);
    bus->unplug(*dso);
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonRemoval));
    EXPECT_FALSE(listed(usbids::kProductDso));
    EXPECT_TRUE(listed(usbids::kProductMso));
    bus->plug(dso);
    EXPECT_TRUE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));

    // Only a removal drops records: a search for an arrival keeps the one it did not find (marked
    // absent), so that model's return is not new.
    bus->unplug(*dso);
    auto secondMso = plug("mso");
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
    ASSERT_TRUE(listed(usbids::kProductDso));
    USB_DEVICE_ALL_ID dsoId{};
    dsoId.VendorId = usbids::kVendorId;
    dsoId.ProductId = usbids::kProductDso;
    EXPECT_EQ(list->records()[static_cast<std::size_t>(list->FindInstrument(dsoId))]
                  .Reserved[TrayInstrumentList::PresentWord],
              0u);
    bus->plug(dso);
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
}

TEST_F(TrayInstrumentListTest, AFailedSearchFindsNothingAndReportsNothingNew) {
    auto mso = plug("mso");
    list->EnumerateInstruments(TrayInstrumentList::ReasonStart);
    auto dso = plug("dso");
    bus->faults().failNext(UsbOp::FindDevices);
    EXPECT_FALSE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
    for (const USB_DEVICE_ALL_ID& record : list->records())
        EXPECT_EQ(record.Reserved[TrayInstrumentList::PresentWord], 0u);
    // The next search sees the oscilloscope as new.
    EXPECT_TRUE(list->EnumerateInstruments(TrayInstrumentList::ReasonArrival));
}

} // namespace
