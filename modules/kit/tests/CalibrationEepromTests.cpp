// Calibration blocks written and read through a simulated instrument's EEPROM, with a write that
// fails part-way.
#include "kit/CalibrationEeprom.h"

#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::usbsim;
namespace eeprom = corvanta::calibrationeeprom;

namespace {

class CalibrationEepromTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = SimBus::makeVirtual();
        SimBus::setCurrent(bus);
        instrument = MsoInstrument::create(*bus);
        bus->plug(instrument);
        usb = makeTransport();
        const USB_DEVICE_ALL_ID id = instrument->usbId();
        ASSERT_TRUE(usb->GetUSBDevice(&id));
    }
    void TearDown() override { SimBus::setCurrent(nullptr); }

    static eeprom::Block blockWith(std::uint8_t fill) {
        eeprom::Block b{};
        b.fill(fill);
        std::copy_n(eeprom::Magic, eeprom::MagicBytes, b.begin());
        return b;
    }

    std::shared_ptr<SimBus> bus;
    std::shared_ptr<MsoInstrument> instrument;
    std::unique_ptr<CCablor> usb;
};

} // namespace

TEST_F(CalibrationEepromTest, AWrittenBlockReadsBackWholeAndValid) {
    const eeprom::Block written = blockWith(0x5A);
    ASSERT_TRUE(eeprom::writeBlock(*usb, 0, 2, written));
    eeprom::Block read{};
    ASSERT_TRUE(eeprom::readBlock(*usb, 0, 2, read));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(eeprom::hasMagic(read.data()));
    EXPECT_FALSE(eeprom::hasMagic(instrument->eepromBlock(1).data())) << "the other block is untouched";
}

// Whatever page a write stops at, the block left behind is never taken for a valid one; a write
// that fails at its very first page leaves the old block as it was.
TEST_F(CalibrationEepromTest, AWriteThatStopsPartWayLeavesNoValidBlock) {
    const eeprom::Block old = blockWith(0x11);
    const eeprom::Block fresh = blockWith(0x22);
    for (int failingWrite : {0, 1, 7, 15, 16}) {
        SCOPED_TRACE(failingWrite);
        ASSERT_TRUE(instrument->setEepromBlock(2, {old.begin(), old.end()}));
        bus->faults().add(FaultRule{.op = UsbOp::WriteEeprom, .reg = 2, .skip = failingWrite, .count = 1});
        EXPECT_FALSE(eeprom::writeBlock(*usb, 0, 2, fresh));
        bus->faults().clear();
        const std::vector<std::uint8_t> left = instrument->eepromBlock(2);
        if (failingWrite == 0)
            EXPECT_EQ(left, std::vector<std::uint8_t>(old.begin(), old.end()));
        else
            EXPECT_FALSE(eeprom::hasMagic(left.data()));
    }
}

TEST_F(CalibrationEepromTest, AReadBackThatDiffersIsReportedAndBlanked) {
    // The last page read back fails: the written block cannot be vouched for.
    bus->faults().add(FaultRule{.op = UsbOp::ReadEeprom, .reg = 2, .skip = 15, .count = 1});
    EXPECT_FALSE(eeprom::writeBlock(*usb, 0, 2, blockWith(0x33)));
    bus->faults().clear();
    EXPECT_FALSE(eeprom::hasMagic(instrument->eepromBlock(2).data()));

    eeprom::Block read{};
    bus->faults().failNext(UsbOp::ReadEeprom, 2);
    EXPECT_FALSE(eeprom::readBlock(*usb, 0, 2, read));
}
