// The transport and the bus, driven with a small instrument that has one register, a
// 1000-byte memory and an EEPROM.
#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/DeviceNotifications.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"
#include "usb/sim/SimTransport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

// A minimal instrument: register 1 is the only one that can be read and written, register 160 can
// be selected and streams a 1000-byte memory, and the relay chain accepts exactly one byte.
class Toy : public Instrument {
public:
    // Every Toy gets the same ids and serial except the last serial byte, so two plugged Toys
    // differ only there.
    static Identity ident(std::uint8_t serialLast, bool hasSerial = true) {
        Identity id;
        id.vendorId = 0x1111;
        id.productId = 0x2222;
        id.serial = {1, 2, 3, 4, 5, 6, 7, serialLast};
        id.hasSerial = hasSerial;
        id.productString = "USB-TOY";
        return id;
    }
    explicit Toy(std::uint8_t serialLast = 9, bool hasSerial = true) : Instrument(ident(serialLast, hasSerial), 2) {}
    std::string modelName() const override { return "toy"; }
    // Public so tests can check the register directly, for example that a faulted write left it
    // unchanged.
    int reg1 = 0;

protected:
    // Clears the register on any FPGA power change, on or off; the register test reads 0 after an
    // off and on cycle for that reason.
    void onFpgaPower(bool on) override { reg1 = 0; }
    // Ties the front end to the analog supply, so relay calls fail until Set_Analog_Power_On.
    bool frontEndPowered() const override { return analogPowered(); }
    bool writeRegister(std::uint8_t reg, std::uint8_t value) override {
        if (reg != 1)
            return false;
        reg1 = value;
        return true;
    }
    bool readRegister(std::uint8_t reg, std::uint8_t& value) override {
        if (reg != 1)
            return false;
        value = static_cast<std::uint8_t>(reg1);
        return true;
    }
    // Register 160 can be selected but readRegister refuses it; it is only read as a stream or in
    // bulk.
    bool canSelect(std::uint8_t reg) const override { return reg == 1 || reg == 160; }
    // The 1000 bytes bound what BulkReadEPPHeader may announce, so 1001 is refused.
    std::uint64_t bulkBytes(std::uint8_t reg) override { return reg == 160 ? 1000 : 0; }
    // The pattern follows the absolute offset, so split reads give the same bytes as one read:
    // offset 600 gives 600 * 7 = 4200, truncated to 104.
    void readBulk(std::uint8_t, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) override {
        for (std::uint32_t i = 0; i < length; ++i)
            buffer[i] = static_cast<std::uint8_t>((offset + i) * 7);
    }
    // Only a one-byte chain succeeds, so Set_OSCO_Relay with three bytes is expected to fail.
    bool setRelays(const std::uint8_t* bytes, int count) override { return count == 1; }
    bool getRelay(std::uint8_t& value) override { return true; }
    bool setConverter(int, bool, bool, bool, int) override { return true; }
};

// Keeps arrival and removal ids in order so tests can count notifications and inspect the removed
// device's serial.
struct Recorder : DeviceNotificationListener {
    std::vector<USB_DEVICE_ALL_ID> arrived, removed;
    void deviceArrived(const USB_DEVICE_ALL_ID& id) override { arrived.push_back(id); }
    void deviceRemoved(const USB_DEVICE_ALL_ID& id) override { removed.push_back(id); }
};

// Each test gets a fresh virtual bus set as current, with one default Toy plugged and a transport
// made afterwards.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = SimBus::makeVirtual();
        SimBus::setCurrent(bus);
        toy = std::make_shared<Toy>();
        bus->plug(toy);
        usb = makeTransport();
    }
    // Clears the current bus so the next test does not see this one.
    void TearDown() override { SimBus::setCurrent(nullptr); }

    USB_DEVICE_ALL_ID toyId() const { return toy->usbId(); }
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
    // after a failure here.
    void openAndPower() {
        USB_DEVICE_ALL_ID id = toyId();
        ASSERT_TRUE(usb->GetUSBDevice(&id));
        ASSERT_TRUE(usb->Set_FPGA_Power_On());
    }

    std::shared_ptr<SimBus> bus;
    std::shared_ptr<Toy> toy;
    std::unique_ptr<CCablor> usb;
};

} // namespace

TEST_F(TransportTest, EnumerationReportsEachDeviceOnceThenFails) {
    auto second = std::make_shared<Toy>(0x0A, false);
    bus->plug(second);

    // Starts at -1 so the test can see that the call wrote the count.
    int count = -1;
    void* h = usb->CreateFindUSBDevice(&count);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(count, 2);

    int cursor = -1;
    USB_DEVICE_ALL_ID id{};
    // Checks that GetNextUSBDeviceID leaves this field as the caller set it.
    id.EepromIndex = 77; // the caller's field is left alone
    ASSERT_TRUE(usb->GetNextUSBDeviceID(h, &cursor, &id));
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(id.VendorId, 0x1111);
    EXPECT_EQ(id.ProductId, 0x2222);
    EXPECT_STREQ(id.ProductString, "USB-TOY");
    EXPECT_EQ(id.SerialValid, 1);
    EXPECT_EQ(id.EepromIndex, 77);
    ASSERT_TRUE(usb->GetFindUSBDeviceSerialNumber(h, &id));
    // 9 is the default last serial byte of Toy.
    EXPECT_EQ(id.SerialNumber[7], 9);

    ASSERT_TRUE(usb->GetNextUSBDeviceID(h, &cursor, &id));
    // The second Toy was built with hasSerial false.
    EXPECT_EQ(id.SerialValid, 0);
    EXPECT_FALSE(usb->GetFindUSBDeviceSerialNumber(h, &id)) << "a device without serial support has none to read";

    EXPECT_FALSE(usb->GetNextUSBDeviceID(h, &cursor, &id));
    EXPECT_TRUE(usb->CloseFindUSBDevice(h));
    EXPECT_FALSE(usb->GetNextUSBDeviceID(h, &cursor, &id)) << "a closed handle is refused";
    EXPECT_FALSE(usb->CloseFindUSBDevice(h));
    // An address never returned by CreateFindUSBDevice is expected to be refused too.
    EXPECT_FALSE(usb->GetNextUSBDeviceID(reinterpret_cast<void*>(0x1234), &cursor, &id));
}

TEST_F(TransportTest, EnumerationWithoutBusFails) {
    SimBus::setCurrent(nullptr);
    // Starts at 5 so the reset to 0 is visible.
    int count = 5;
    EXPECT_EQ(usb->CreateFindUSBDevice(&count), nullptr);
    EXPECT_EQ(count, 0);
    USB_DEVICE_ALL_ID id = toyId();
    EXPECT_FALSE(usb->GetUSBDevice(&id));
}

TEST_F(TransportTest, OpenMatchesSerialOrTakesFirstForEmptySerial) {
    auto other = std::make_shared<Toy>(0x42);
    bus->plug(other);

    USB_DEVICE_ALL_ID id = other->usbId();
    ASSERT_TRUE(usb->GetUSBDevice(&id));
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    // Power reaches only the device that was opened, not the other plugged Toy.
    EXPECT_TRUE(other->fpgaPowered());
    EXPECT_FALSE(toy->fpgaPowered());

    std::memset(id.SerialNumber, 0, 8);
    ASSERT_TRUE(usb->GetUSBDevice(&id));
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    EXPECT_TRUE(toy->fpgaPowered()) << "an empty serial opens the first device with the ids";

    // A serial that matches no plugged device fails, and the device opened before is no longer
    // open, so power-off and close fail too.
    id.SerialNumber[0] = 0x99;
    EXPECT_FALSE(usb->GetUSBDevice(&id));
    EXPECT_FALSE(usb->GetUSBHandleStatus()) << "a failed open leaves nothing open";
    EXPECT_FALSE(usb->Set_FPGA_Power_Off());
    EXPECT_FALSE(usb->CloseUSBDevice());
}

TEST_F(TransportTest, RegistersNeedAnOpenPoweredDeviceAndAKnownRegister) {
    unsigned char v = 0;
    EXPECT_FALSE(usb->WriteEPPByte(1, 5)) << "nothing open";
    USB_DEVICE_ALL_ID id = toyId();
    ASSERT_TRUE(usb->GetUSBDevice(&id));
    // Opening is not enough: register access also needs FPGA power.
    EXPECT_FALSE(usb->WriteEPPByte(1, 5)) << "FPGA not powered";
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    EXPECT_TRUE(usb->WriteEPPByte(1, 5));
    EXPECT_TRUE(usb->ReadEPPByte(1, &v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(usb->WriteEPPByte(2, 5)) << "unknown register";
    EXPECT_FALSE(usb->ReadEPPByte(2, &v));
    EXPECT_FALSE(usb->ReadEPPByte(1, nullptr));
    EXPECT_FALSE(usb->Set_OSCO_Relay(3)) << "the front end needs its analog supply";
    ASSERT_TRUE(usb->Set_Analog_Power_On());
    EXPECT_TRUE(usb->Set_OSCO_Relay(3));
    EXPECT_FALSE(usb->Set_OSCO_Relay(0, 1, 2)) << "this instrument's relay chain is one byte";
    EXPECT_FALSE(usb->Set_DA_I2C_Data(3, 0, 0, 1, 100)) << "one converter per call";

    // Switching off and on again clears reg1 through Toy::onFpgaPower, although 5 was written
    // before.
    ASSERT_TRUE(usb->Set_FPGA_Power_Off());
    EXPECT_FALSE(usb->ReadEPPByte(1, &v));
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    ASSERT_TRUE(usb->ReadEPPByte(1, &v));
    EXPECT_EQ(v, 0) << "power-on clears the registers";
}

TEST_F(TransportTest, BulkReadDeliversAnnouncedBytesAndRefusesMoreThanMemory) {
    openAndPower();
    // The buffer is 200 bytes longer and prefilled with 0xEE, so byte 1000 shows whether anything
    // past the announced length was written.
    std::vector<unsigned char> buf(1200, 0xEE);
    EXPECT_FALSE(usb->BulkReadEPPHeader(10)) << "nothing selected";
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    EXPECT_FALSE(usb->BulkReadEPPHeader(1001)) << "longer than the memory";
    EXPECT_FALSE(usb->BulkReadEPP(buf.data(), 10)) << "not announced";
    ASSERT_TRUE(usb->BulkReadEPPHeader(1000));
    EXPECT_FALSE(usb->BulkReadEPP(buf.data(), 1001)) << "longer than announced";
    ASSERT_TRUE(usb->BulkReadEPP(buf.data(), 600));
    // 600 + 400 uses up the 1000 announced bytes exactly.
    ASSERT_TRUE(usb->BulkReadEPP(buf.data() + 600, 400));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(buf[i], static_cast<unsigned char>(i * 7)) << i;
    EXPECT_EQ(buf[1000], 0xEE);
    EXPECT_FALSE(usb->BulkReadEPPHeader(1)) << "the memory is used up until the read pointer is reset";

    // Selecting 160 again rewinds the memory, so the second byte read is offset 1, which is 1 * 7
    // = 7.
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    unsigned char b = 0;
    ASSERT_TRUE(usb->ReadEPPByte(&b));
    ASSERT_TRUE(usb->ReadEPPByte(&b));
    EXPECT_EQ(b, 7) << "byte reads stream the memory too";

    unsigned char first[4], second[4];
    ASSERT_TRUE(usb->ReadBulkEP6Length(first, second));
    // The two low bytes, read as a little-endian count, are expected to give the memory size.
    EXPECT_EQ(second[0] | second[1] << 8, 1000);
}

TEST_F(TransportTest, FaultRulesFailCallsShortenBulkReadsAndCount) {
    openAndPower();
    // Expected to fail the next two writes to register 1 and then let calls through; hits counts
    // the two failed ones.
    int rule = bus->faults().failNext(UsbOp::WriteRegister, 1, 2);
    EXPECT_FALSE(usb->WriteEPPByte(1, 1));
    EXPECT_FALSE(usb->WriteEPPByte(1, 2));
    EXPECT_TRUE(usb->WriteEPPByte(1, 3));
    EXPECT_EQ(bus->faults().hits(rule), 2);
    EXPECT_EQ(toy->reg1, 3) << "a faulted call does nothing";

    FaultRule later;
    later.op = UsbOp::ReadRegister;
    // With skip 1 the first read passes, the second fails and the third passes again.
    later.skip = 1;
    bus->faults().add(later);
    unsigned char v;
    EXPECT_TRUE(usb->ReadEPPByte(1, &v));
    EXPECT_FALSE(usb->ReadEPPByte(1, &v));
    EXPECT_TRUE(usb->ReadEPPByte(1, &v));

    FaultRule streamRule; // rules name the selected register for stream and bulk reads
    streamRule.op = UsbOp::ReadStream;
    streamRule.reg = 160;
    streamRule.skip = 1;
    bus->faults().add(streamRule);
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    EXPECT_TRUE(usb->ReadEPPByte(&v));
    EXPECT_FALSE(usb->ReadEPPByte(&v));

    std::vector<unsigned char> buf(100);
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    ASSERT_TRUE(usb->BulkReadEPPHeader(100));
    // Lets only 40 of the 100 announced bytes through; byte 39 still holds 39 * 7 = 273, truncated
    // to 17.
    bus->faults().shortenNextBulkRead(40);
    std::uint32_t moved = 0;
    EXPECT_FALSE(usb->BulkReadEPP(buf.data(), 100, &moved));
    EXPECT_EQ(moved, 40u);
    EXPECT_EQ(buf[39], static_cast<unsigned char>(39 * 7));
    EXPECT_FALSE(usb->BulkReadEPP(buf.data(), 60)) << "a broken transfer must be announced again";
}

TEST_F(TransportTest, UnplugKillsTheHandleAndIsReported) {
    Recorder busListener, processListener;
    bus->addListener(&busListener);
    // Registered with the process-wide notifications as well as the bus, to show that the current
    // bus reports to both.
    deviceNotifications().addListener(&processListener);
    openAndPower();

    bus->faults().unplugOn(UsbOp::ReadRegister, 1);
    unsigned char v;
    EXPECT_FALSE(usb->ReadEPPByte(1, &v)) << "the call that meets the unplug fails";
    EXPECT_FALSE(toy->isPlugged());
    EXPECT_FALSE(usb->GetUSBHandleStatus());
    EXPECT_FALSE(usb->WriteEPPByte(1, 1));
    unsigned char page[16] = {};
    EXPECT_FALSE(usb->Read_USB_EEPROM_Data(0, 1, 0, page));
    ASSERT_EQ(busListener.removed.size(), 1u);
    // The removal is reported once, with the default serial ending in 9.
    EXPECT_EQ(busListener.removed[0].SerialNumber[7], 9);
    EXPECT_EQ(processListener.removed.size(), 1u) << "the current bus also tells the process";

    // Plugs the same Toy object again: its arrival is reported, but the transport has to open it
    // anew.
    bus->plug(toy);
    EXPECT_EQ(busListener.arrived.size(), 1u);
    EXPECT_FALSE(usb->WriteEPPByte(1, 1)) << "a handle from before the unplug stays dead";
    openAndPower();
    EXPECT_TRUE(usb->WriteEPPByte(1, 1));

    // The listeners are locals, so they are taken off both registries before the test returns.
    deviceNotifications().removeListener(&processListener);
    bus->removeListener(&busListener);
}

TEST_F(TransportTest, EepromPagesRoundTripAndBadAddressesFail) {
    USB_DEVICE_ALL_ID id = toyId();
    ASSERT_TRUE(usb->GetUSBDevice(&id)); // no power needed
    unsigned char page[16], back[16];
    ASSERT_TRUE(usb->Read_USB_EEPROM_Data(0, 2, 240, back));
    // An erased EEPROM byte reads 0xFF.
    EXPECT_EQ(back[0], 0xFF) << "erased";
    for (int i = 0; i < 16; ++i)
        page[i] = static_cast<unsigned char>(i + 1);
    ASSERT_TRUE(usb->Write_USB_EEPROM_Data(0, 2, 240, page));
    ASSERT_TRUE(usb->Read_USB_EEPROM_Data(0, 2, 240, back));
    EXPECT_EQ(std::memcmp(page, back, 16), 0);
    // The 16 bytes written at 240 fill addresses 240 to 255 of block 2, so the last value, 16,
    // sits at 255, and block 1 stays erased.
    EXPECT_EQ(toy->eepromBlock(2)[255], 16);
    EXPECT_EQ(toy->eepromBlock(1)[240], 0xFF);

    // Blocks 0 and 3, address 8 (not the start of a 16-byte page as used above), 256 and -16 are
    // all expected to be refused, while blocks 1 and 2 at 240 work.
    for (auto [block, address] : {std::pair{0, 0}, {3, 0}, {1, 8}, {1, 256}, {1, -16}})
        EXPECT_FALSE(usb->Read_USB_EEPROM_Data(0, block, address, back)) << block << " " << address;
}

TEST_F(TransportTest, SuspendRefusesEverythingButResume) {
    openAndPower();
    ASSERT_TRUE(usb->USBDeviceSuspend());
    // The handle stays valid while suspended; only the calls on it are refused.
    EXPECT_TRUE(usb->GetUSBHandleStatus());
    EXPECT_FALSE(usb->WriteEPPByte(1, 1));
    EXPECT_FALSE(usb->USBDeviceSuspend());
    ASSERT_TRUE(usb->USBDeviceResume());
    EXPECT_FALSE(usb->USBDeviceResume());
    EXPECT_TRUE(usb->WriteEPPByte(1, 1));
}

TEST_F(TransportTest, CallsCostTimeOnTheVirtualClock) {
    openAndPower();
    std::int64_t before = bus->clock().nowNs();
    usb->WriteEPPByte(1, 1);
    EXPECT_GT(bus->clock().nowNs(), before);
    before = bus->clock().nowNs();
    // Advances the virtual clock by at least a minute without a real wait.
    deviceSleepMs(60'000);
    EXPECT_GE(bus->clock().nowNs() - before, 60'000'000'000LL) << "a minute passes at once";
}

// While an enumeration handle is open, the device at its cursor takes power calls without
// GetUSBDevice; once the handle is closed, no device does.
TEST_F(TransportTest, PowerAndRegisterCallsReachTheDeviceBeingEnumerated) {
    int count = 0;
    void* h = usb->CreateFindUSBDevice(&count);
    int cursor = -1;
    USB_DEVICE_ALL_ID id{};
    ASSERT_TRUE(usb->GetNextUSBDeviceID(h, &cursor, &id));
    EXPECT_TRUE(usb->Set_FPGA_Power_On());
    EXPECT_TRUE(toy->fpgaPowered());
    EXPECT_TRUE(usb->Set_FPGA_Power_Off());
    usb->CloseFindUSBDevice(h);
    EXPECT_FALSE(usb->Set_FPGA_Power_On()) << "no device once the enumeration is closed";
}

// Commas, semicolons and spaces separate names, "none" names no instrument, and a blank setting
// stands for kDefaultInstruments.
TEST(SimSetup, SettingTextNamesModels) {
    using V = std::vector<std::string>;
    EXPECT_EQ(parseInstrumentSetting("mso, dso;la"), (V{"mso", "dso", "la"}));
    EXPECT_EQ(parseInstrumentSetting("none"), V{});
    EXPECT_EQ(parseInstrumentSetting("  "), parseInstrumentSetting(kDefaultInstruments));

    auto bus = SimBus::makeVirtual();
    registerModel("Toy", [](SimBus&) { return std::make_shared<Toy>(); });
    // The model is registered as "Toy" and found as "TOY"; the unknown name comes back as the only
    // one not attached.
    EXPECT_EQ(attachInstruments(*bus, {"TOY", "nosuch"}), V{"nosuch"});
    EXPECT_EQ(bus->instruments().size(), 1u);
    registerModel("toy", nullptr);
}
