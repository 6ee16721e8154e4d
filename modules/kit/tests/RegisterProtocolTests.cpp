// The shared register operations over a transport that is a plain register file.
#include "kit/DeviceStatus.h"
#include "kit/RegisterProtocol.h"

#include "usb/Cablor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// Registers as a map; every write is logged; registers in `failing` fail.
class RegisterFile : public CCablor {
public:
    // Unset registers read as 0, because `std::map::operator[]` default-inserts a zero value.
    std::map<int, unsigned char> regs;
    // Only successful writes are logged, in call order, as (register, value) pairs.
    std::vector<std::pair<int, int>> writes;
    // Reads and writes of a register in this set return 0 and leave both `regs` and `writes`
    // untouched.
    std::set<int> failing;

    // The remaining overrides have no effect and report 0 or a null handle.
    void* CreateFindUSBDevice(int*) override { return nullptr; }
    int GetNextUSBDeviceID(void*, int*, USB_DEVICE_ALL_ID*) override { return 0; }
    int GetFindUSBDeviceSerialNumber(void*, USB_DEVICE_ALL_ID*) override { return 0; }
    int CloseFindUSBDevice(void*) override { return 0; }
    int GetUSBDevice(const USB_DEVICE_ALL_ID*) override { return 0; }
    int GetUSBHandleStatus() override { return 0; }
    int CloseUSBDevice() override { return 0; }
    int Set_FPGA_Power_On() override { return 0; }
    int Set_FPGA_Power_Off() override { return 0; }
    int Set_Analog_Power_On() override { return 0; }
    int Set_Analog_Power_Off() override { return 0; }
    // Returns 1 on success and 0 for a failing register, which is how `RegisterProtocol` sees a
    // transport failure.
    int WriteEPPByte(unsigned char reg, unsigned char value) override {
        if (failing.count(reg))
            return 0;
        regs[reg] = value;
        writes.emplace_back(reg, value);
        return 1;
    }
    // On failure `*value` keeps whatever the caller had in it.
    int ReadEPPByte(unsigned char reg, unsigned char* value) override {
        if (failing.count(reg))
            return 0;
        *value = regs[reg];
        return 1;
    }
    int WriteEPPAddress(unsigned char) override { return 0; }
    int ReadEPPByte(unsigned char*) override { return 0; }
    int BulkReadEPPHeader(std::uint32_t) override { return 0; }
    int BulkReadEPP(unsigned char*, std::uint32_t, std::uint32_t*) override { return 0; }
    int ReadBulkEP6Length(unsigned char*, unsigned char*) override { return 0; }
    int Set_OSCO_Relay(unsigned char) override { return 0; }
    int Set_OSCO_Relay(unsigned char, unsigned char, unsigned char) override { return 0; }
    int Get_OSCO_Relay(unsigned char*) override { return 0; }
    int Set_DA_I2C_Data(unsigned char, int, int, int, int) override { return 0; }
    int Read_USB_EEPROM_Data(int, int, int, unsigned char*) override { return 0; }
    int Write_USB_EEPROM_Data(int, int, int, const unsigned char*) override { return 0; }
    int USBDeviceSuspend() override { return 0; }
    int USBDeviceResume() override { return 0; }
};

TEST(RegisterProtocol, ControlBitsAreWrittenAsTheWholeShadow) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    // Presetting every bit makes the first expected write 0x01 show that the reset does not carry
    // the old shadow into its writes.
    reg.CtrlReg = 0xFF;
    ASSERT_TRUE(reg.Reset_Device());
    EXPECT_EQ(reg.CtrlReg, 0);
    ASSERT_TRUE(reg.Start_Device(false)); // after a reset only the run bit goes out
    ASSERT_TRUE(reg.Initial_Device());
    ASSERT_TRUE(reg.Start_Device(true)); // roll replaces run
    EXPECT_TRUE(reg.IsRunIn_LowSpeedMode());
    ASSERT_TRUE(reg.Read_Mode_Pre_Reset());
    ASSERT_TRUE(reg.Stop_Device());
    ASSERT_TRUE(reg.Close_Device());
    // All nine writes go to register 32, and each is a whole shadow byte rather than a single bit.
    // So 0x06 becoming 0x42 means bit 2 was cleared as bit 6 was set, with bit 1 kept.
    const std::vector<std::pair<int, int>> expected = {
        {32, 0x01}, {32, 0x00}, {32, 0x04}, {32, 0x06}, {32, 0x42}, {32, 0x52}, {32, 0x42}, {32, 0x42}, {32, 0x40},
    };
    EXPECT_EQ(usb.writes, expected);
}

// Even when the write to register 32 fails and the call returns false, the shadow ends at 0.
TEST(RegisterProtocol, FailedResetStillClearsTheResetBit) {
    RegisterFile usb;
    usb.failing.insert(32);
    RegisterProtocol reg(usb, nullptr);
    reg.CtrlReg = 0x06;
    EXPECT_FALSE(reg.Reset_Device());
    EXPECT_EQ(reg.CtrlReg, 0);
}

TEST(RegisterProtocol, StatusReadsReportAtMostOneRisingBit) {
    RegisterFile usb;
    DeviceStatus status;
    RegisterProtocol reg(usb, &status);
    // Status arrives in register 33, and each read is compared with the previous `StatusReg`.
    struct Step {
        unsigned char value;
        int queued; // code queued by this read, 0 none
    };
    // The codes show bit 2 → 2, bit 5 → 3 and bit 0 → 4. Going from 0x24 to 0x21, bit 0 also rose
    // but nothing is queued, because the falling bit 2 decides.
    const Step steps[] = {
        {0x04, 2},                   // waiting for the trigger
        {0x04 | 0x20, 3},            // triggered
        {0x20 | 0x01, 0},            // bit 2 fell: it decides, and falling reports nothing
        {0x21, 0},                   // nothing changed
        {0x00, 0},        {0x01, 4}, // finished
        {0x25, 2},                   // bits 2 and 5 rose together: bit 2 wins
    };
    for (const Step& s : steps) {
        usb.regs[33] = s.value;
        const int before = status.queuedWorkStatusCount();
        ASSERT_TRUE(reg.Get_Device_Status(1));
        EXPECT_EQ(reg.StatusReg, s.value);
        // Only the number of queued entries is checked, not which code was queued.
        EXPECT_EQ(status.queuedWorkStatusCount() - before, s.queued ? 1 : 0) << int(s.value);
    }
    // A failed read returns false and zeroes `StatusReg`, and busy status then reports -1.
    usb.failing.insert(33);
    EXPECT_FALSE(reg.Get_Device_Status(1));
    EXPECT_EQ(reg.StatusReg, 0);
    EXPECT_EQ(reg.Get_Device_Busy_Status(), -1);
}

TEST(RegisterProtocol, FifoEmptyRule) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    // All 16 low-nibble values of register 171 are tried. For example, 5 is empty through bit 2, 1
    // is empty through bit 0 with bits 1 and 3 clear, and 3 is not empty, giving 1.
    for (int value = 0; value < 16; ++value) {
        usb.regs[171] = static_cast<unsigned char>(value);
        // Starting from 7 proves the call writes `out` in every case, including the failure below,
        // where it writes 0.
        unsigned out = 7;
        ASSERT_TRUE(reg.Get_Device_FIFODataLength(&out));
        const bool empty = (value & 4) || ((value & 1) && !(value & 2) && !(value & 8));
        EXPECT_EQ(out, empty ? 0u : 1u) << value;
    }
    usb.failing.insert(171);
    unsigned out = 7;
    EXPECT_FALSE(reg.Get_Device_FIFODataLength(&out));
    EXPECT_EQ(out, 0u);
}

TEST(RegisterProtocol, FrequencyCounter) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    unsigned count = 0;
    int overflow = -1;
    // In register 48, bit 0 marks the count valid, bit 1 marks overflow, and bits 2 and up select
    // the multiplier.
    usb.regs[48] = 0x00; // not valid
    EXPECT_FALSE(reg.Get_Frequence_CounterValue(&count, &overflow));
    // The count is little-endian in registers 49 and 50: 0x1234 is 4660, and with multiplier code
    // 2 it becomes 466000.
    usb.regs[48] = 0x01 | (2 << 2); // valid, x100
    usb.regs[49] = 0x34;
    usb.regs[50] = 0x12;
    EXPECT_TRUE(reg.Get_Frequence_CounterValue(&count, &overflow));
    EXPECT_EQ(count, 0x1234u * 100u);
    EXPECT_EQ(overflow, 0);
    // Overflow sets `*overflow` to 1 but still returns false.
    usb.regs[48] = 0x03; // overflow
    EXPECT_FALSE(reg.Get_Frequence_CounterValue(&count, &overflow));
    EXPECT_EQ(overflow, 1);
    usb.regs[48] = 0x01; // a count of 0 is no value
    usb.regs[49] = usb.regs[50] = 0;
    EXPECT_FALSE(reg.Get_Frequence_CounterValue(&count, &overflow));
}

TEST(RegisterProtocol, TriggerTimeParts) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    // Registers 34 through 41 hold 0xA2 through 0xA9, so each expected value shows which bytes a
    // part uses.
    for (int r = 34; r <= 41; ++r)
        usb.regs[r] = static_cast<unsigned char>(0x80 + r);
    unsigned v = 0;
    // Part 0 is register 34 with its top bit dropped: 0xA2 & 0x7F = 0x22.
    ASSERT_TRUE(reg.Get_DSORePriseTriggerTime(0, &v));
    EXPECT_EQ(v, (0x80u + 34) & 0x7F);
    // Part 1 reads registers 35 to 37 and part 3 reads registers 39 to 41, each lowest register
    // first. Part 4 is rejected.
    ASSERT_TRUE(reg.Get_DSORePriseTriggerTime(1, &v));
    EXPECT_EQ(v, 0xA5A4A3u);
    ASSERT_TRUE(reg.Get_DSORePriseTriggerTime(2, &v));
    EXPECT_EQ(v, 0xA6A5u);
    ASSERT_TRUE(reg.Get_DSORePriseTriggerTime(3, &v));
    EXPECT_EQ(v, 0xA9A8A7u);
    EXPECT_FALSE(reg.Get_DSORePriseTriggerTime(4, &v));
}

TEST(RegisterProtocol, TriggerPositionDelayCountAndDetail) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    // The detail bar writes this source's 0x1234 to registers 102 (low) and 103 (high).
    reg.setDetailValueSource([] { return std::uint16_t{0x1234}; });
    // The 23-bit position goes to registers 99 to 101, lowest byte first, and the flag sets bit 7
    // of register 101.
    ASSERT_TRUE(reg.Set_Trigger_Bar(0x7ABCDE, 1));
    ASSERT_TRUE(reg.Set_Trigger_Delay(0x123456));
    ASSERT_TRUE(reg.Set_Trigger_Counter(0xBEEF));
    ASSERT_TRUE(reg.Set_DetailTrigger_Bar());
    // The two flags land in bits 0 and 1 of register 143.
    ASSERT_TRUE(reg.Set_Trigger_Ctrl(true, true));
    EXPECT_EQ(usb.regs[99], 0xDE);
    EXPECT_EQ(usb.regs[100], 0xBC);
    EXPECT_EQ(usb.regs[101], 0x80 | 0x7A);
    EXPECT_EQ(usb.regs[96], 0x56);
    EXPECT_EQ(usb.regs[97], 0x34);
    EXPECT_EQ(usb.regs[98], 0x12);
    EXPECT_EQ(usb.regs[140], 0xEF);
    EXPECT_EQ(usb.regs[141], 0xBE);
    EXPECT_EQ(usb.regs[102], 0x34);
    EXPECT_EQ(usb.regs[103], 0x12);
    EXPECT_EQ(usb.regs[143], 0x03);
}

TEST(RegisterProtocol, TriggerParametersPackTwoBitsPerInput) {
    RegisterFile usb;
    RegisterProtocol reg(usb, nullptr);
    // Each input takes two bits, starting with channel 0 in the low bits of register 128. The
    // codes are 0 → 11 (any), 1 → 01, 2 → 00 and either edge → 11. Register 128 therefore reads 11
    // 11 00 01 from channel 3 down to channel 0.
    std::uint8_t conditions[18] = {};
    conditions[0] = 1;  // high
    conditions[1] = 2;  // low
    conditions[3] = 5;  // either edge: level code 3 and the edge channel
    conditions[16] = 2; // low
    conditions[17] = 4; // falling (after the first edge: not the edge channel)
    ASSERT_TRUE(reg.Set_Trigger_Parameter(conditions, 18, 4, 2, 2, 3));
    EXPECT_EQ(usb.regs[128], 0b11'11'00'01);
    EXPECT_EQ(usb.regs[129], 0xFF);
    EXPECT_EQ(usb.regs[131], 0xFF);
    // channel 16 low (00), channel 17 any (11), analog falling (11), external low (00)
    EXPECT_EQ(usb.regs[132], 0b00'11'11'00);
    // Bits 6 and 7 mark either edge, and the low bits name channel 3 as the edge channel.
    EXPECT_EQ(usb.regs[137], 0xC0 + 3);
    // analog 4 - 2 = 2, external 2 is no edge, source 2, count above 1
    EXPECT_EQ(usb.regs[138], 0x02 | (2 << 4) | 0x40);

    std::uint8_t none[18] = {};
    ASSERT_TRUE(reg.Set_Trigger_Parameter(none, 18, 3, 5, 0, 1));
    // With no edge input, register 137 is zero and register 138 carries only the packed analog and
    // external fields.
    EXPECT_EQ(usb.regs[137], 0);
    EXPECT_EQ(usb.regs[138], 0x01 | (3 << 2));

    // A failed write to register 130 makes the whole call return false.
    usb.failing.insert(130);
    EXPECT_FALSE(reg.Set_Trigger_Parameter(none, 18, 3, 5, 0, 1));
}

} // namespace
