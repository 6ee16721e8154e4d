// The parts of the module kit every device module shares: status reports and the work-status
// pipe, scales and conversions, identities and display names, profile values.
#include "kit/DeviceDiscovery.h"
#include "kit/DeviceStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/ProfileValues.h"

#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/SharedMemControlHandle.h"
#include "usb/UsbDeviceId.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <thread>

using namespace corvanta;

namespace {

// Two distinct made-up addresses; the tests only compare them with the targets the recording sink
// stores.
const MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
const MessageTarget kKivaroPage{reinterpret_cast<const void*>(0x2000)};

// Installs a recording sink as the modules' sink for one test.
class SinkFixture : public ::testing::Test {
protected:
    // Every message the modules post lands in this fixture's sink, aimed at the main window.
    // TearDown clears it, so no later test posts into a sink that has been destroyed.
    void SetUp() override { ModuleHost::setMessageSink(&sink, kMainWindow); }
    void TearDown() override { ModuleHost::setMessageSink(nullptr, MessageTarget{}); }
    RecordingMessageSink sink;
};

using DeviceStatusTest = SinkFixture;

TEST_F(DeviceStatusTest, ConnectStatusIsReportedOnlyWhenItChangesNamingTheDevicesControlBlock) {
    SharedMemControlHandle block;
    block.DeviceIndex = 3;
    const SharedMemControlHandle* bound = nullptr;
    // The callable is asked for the bound control block at each report, so setting bound later
    // changes the wParam of later messages only.
    DeviceStatus status([&] { return bound; });
    status.setConnectStatus(1); // no page yet: stored, not reported
    EXPECT_EQ(status.connectStatus(), 1);
    EXPECT_EQ(sink.count(), 0u);

    status.setKivaroPage(kKivaroPage);
    status.setConnectStatus(2); // not bound yet: wParam names no device
    bound = &block;
    status.setConnectStatus(0);
    status.setConnectStatus(0); // the same again sends nothing
    block.DeviceIndex = 1;      // an earlier device was removed: the block still names it
    status.setConnectStatus(-1);

    const auto messages = sink.messages(WMU_DEVICE_CONNECT_STATUS);
    // Three reports: 2 with no block, 0 and -1 with the block. The 1 sent before any page and the
    // repeated 0 are missing.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].target, kKivaroPage);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(messages[0].lParam, 2);
    // wParam carries the block's address, not its DeviceIndex, so changing the index leaves the
    // reported value the same.
    EXPECT_EQ(messages[1].wParam, reinterpret_cast<WParam>(&block));
    EXPECT_EQ(messages[1].lParam, 0);
    EXPECT_EQ(messages[2].wParam, reinterpret_cast<WParam>(&block));
    EXPECT_EQ(messages[2].lParam, -1);
}

TEST_F(DeviceStatusTest, PipeReducesQueuedCodesToOneReport) {
    struct Case {
        std::vector<int> codes;
        int reported; // -99: nothing reported
    };
    // Several positive codes collapse to 1, while a negative newest code survives. The seven-code
    // case pushes past PipeSize without losing that rule.
    const Case cases[] = {
        {{}, -99},
        {{2}, 2},               // one code goes out as it is
        {{2, 3, 4, 5, 5}, 1},   // several positive codes read as "running"
        {{2, 3, 4, 5, -1}, -1}, // the newest is a failure: it stays
        {{5, 5, 5, 5, 5, 5, 3}, 1},
    };
    for (const Case& c : cases) {
        sink.clear();
        DeviceStatus status;
        status.setKivaroPage(kKivaroPage);
        for (int code : c.codes)
            status.notifyWorkStatus(code);
        EXPECT_LE(status.queuedWorkStatusCount(), DeviceStatus::PipeSize);
        status.checkNotifyPipe();
        EXPECT_EQ(status.queuedWorkStatusCount(), 0);
        const auto messages = sink.messages(WMU_DEVICE_WORK_STATUS);
        if (c.reported == -99) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].lParam, c.reported);
        }
    }
}

// The second 5 equals lastWorkStatus() and is dropped, even though it went through the pipe.
TEST_F(DeviceStatusTest, SameWorkStatusTwiceIsReportedOnce) {
    DeviceStatus status;
    status.setKivaroPage(kKivaroPage);
    status.notifyWorkStatus(5);
    status.checkNotifyPipe();
    status.notifyWorkStatus(5);
    status.checkNotifyPipe();
    EXPECT_EQ(sink.count(WMU_DEVICE_WORK_STATUS), 1u);
    EXPECT_EQ(status.lastWorkStatus(), 5);
}

TEST_F(DeviceStatusTest, RunStatusEmptiesThePipeAndLeavesTheLastReportedCode) {
    DeviceStatus status;
    status.setKivaroPage(kKivaroPage);
    status.notifyWorkStatus(3);
    status.checkNotifyPipe();
    status.notifyWorkStatus(4);
    status.setRunStatus(0); // unchanged: nothing happens
    EXPECT_EQ(status.queuedWorkStatusCount(), 1);
    // The change to 1 discards the queued 4 unsent and reports 1. lastWorkStatus() stays 3, the
    // last code reported from the pipe, so the two messages are 3 and then 1.
    status.setRunStatus(1);
    EXPECT_EQ(status.queuedWorkStatusCount(), 0);
    EXPECT_EQ(status.lastWorkStatus(), 3);
    const auto messages = sink.messages(WMU_DEVICE_WORK_STATUS);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].lParam, 1);
}

// The worker queues codes 2 to 5 while the main thread drains. After the join, one final drain
// must empty the queue, and every report must be 1 or one of the queued codes.
TEST_F(DeviceStatusTest, PipeIsSafeBetweenAWorkerAndTheTimer) {
    DeviceStatus status;
    status.setKivaroPage(kKivaroPage);
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i)
            status.notifyWorkStatus(2 + i % 4);
    });
    for (int i = 0; i < 2000; ++i)
        status.checkNotifyPipe();
    worker.join();
    status.checkNotifyPipe();
    EXPECT_EQ(status.queuedWorkStatusCount(), 0);
    for (const auto& m : sink.messages(WMU_DEVICE_WORK_STATUS))
        EXPECT_TRUE(m.lParam >= 1 && m.lParam <= 5) << m.lParam;
}

// Index 0 to 10 walks 5 V down to 2 mV per division, and indices outside that give 0. The probe
// factor at index 4 falls back to 1.
TEST(ModuleScales, TablesGiveTheirFallbackOutsideTheirRange) {
    EXPECT_DOUBLE_EQ(GetPerDIV_Voltage_Form_Index(0), 5.0);
    EXPECT_DOUBLE_EQ(GetPerDIV_Voltage_Form_Index(10), 0.002);
    EXPECT_DOUBLE_EQ(GetPerDIV_Voltage_Form_Index(11), 0.0);
    EXPECT_DOUBLE_EQ(GetPerDIV_Voltage_Form_Index(-1), 0.0);
    EXPECT_DOUBLE_EQ(GetProbeFactor(3), 1000.0);
    EXPECT_DOUBLE_EQ(GetProbeFactor(4), 1.0);
    EXPECT_DOUBLE_EQ(ADRealVoltageToRealVoltage(3, 1, 0.25), 0.25 * 0.5 * 10 * 10);
    // Five seconds in nanoseconds exceeds the 32-bit range.
    EXPECT_EQ(GetTimePerDivNs(0), 5'000'000'000);
    EXPECT_EQ(GetTimePerDivNs(19), 2500);
    EXPECT_EQ(GetTimePerDivNs(27), 5);
    EXPECT_EQ(GetTimePerDivNs(28), 1);
    // Sizes double from 2048, so index 10 is 2048 × 2^10 = 2,097,152. Indices outside 0 to 10 give
    // index 0's 2048.
    EXPECT_EQ(Convert_Memory_Number_To_Size(0), 2048);
    EXPECT_EQ(Convert_Memory_Number_To_Size(1), 4096);
    EXPECT_EQ(Convert_Memory_Number_To_Size(10), 2097152);
    EXPECT_EQ(Convert_Memory_Number_To_Size(11), 2048);
    EXPECT_EQ(Convert_Memory_Number_To_Size(-1), 2048);
}

// With 2048 positions, 50% reads as 1023 rather than 1024 and 100% as 2047. Anything above, below
// or NaN is held within 0 to 2047.
TEST(ModuleScales, TriggerPositionFromPercent) {
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, 50.0f), 1023);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, 0.0f), 0);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, 100.0f), 2047);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, 250.0f), 2047);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, -5.0f), 0);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, std::nanf("")), 0);
    // The percentage a device carries over reads back to the same position.
    const float percent = static_cast<float>((1023.0 + 1.0) / 2048.0 * 100.0);
    EXPECT_EQ(CalTriggerBarPosFromPercent(2048, percent), 1023);
}

// Sign and magnitude: bit 7 of the high byte holds the sign. For -300, the magnitude 300 = 0x012C
// gives high 0x01 | 0x80 = 0x81 and low 0x2C. Magnitudes above 32767 are clamped to 32767.
TEST(ModuleScales, TwoByteFormKeepsTheSignInBitSeven) {
    for (int value : {0, 1, -1, 255, 256, -300, 32767, -32767}) {
        std::uint8_t high = 0, low = 0;
        Int_to_TwoByte(value, high, low);
        EXPECT_EQ(TwoByte_toInt(high, low), value) << value;
        EXPECT_EQ((high & 0x80) != 0, value < 0) << value;
    }
    std::uint8_t high = 0, low = 0;
    Int_to_TwoByte(-300, high, low);
    EXPECT_EQ(high, 0x81);
    EXPECT_EQ(low, 0x2C);
    Int_to_TwoByte(40000, high, low); // beyond the form: limited, never wrapped
    EXPECT_EQ(TwoByte_toInt(high, low), 32767);
}

// Status 1 gives 1, status 2 gives 0, and every other code gives 3.
TEST(ModuleScales, TriggerLevelCodes) {
    EXPECT_EQ(Convert_Trigger_Status_To_Hi_Low(1), 1);
    EXPECT_EQ(Convert_Trigger_Status_To_Hi_Low(2), 0);
    for (int c : {0, 3, 4, 5, 6, 255})
        EXPECT_EQ(Convert_Trigger_Status_To_Hi_Low(c), 3) << c;
}

TEST_F(SinkFixture, TimePerDivisionIsPostedAsTwoHalves) {
    // The time is split across the two parameters: 5,000,000,000 = 1 × 2^32 + 705,032,704, so
    // wParam is 1 and lParam is 705032704.
    DIV_TimeToDisplay_DIV(0); // 5 s = 5,000,000,000 ns
    const auto messages = sink.messages(WMU_SET_TIME_PER_DIV);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].target, kMainWindow);
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[0].lParam, 705032704);
}

// Only the leading serial bytes are filled and the rest stay zero, so an empty list gives an
// all-zero serial.
USB_DEVICE_ALL_ID identity(std::uint16_t vid, std::uint16_t pid, std::initializer_list<std::uint8_t> serial) {
    USB_DEVICE_ALL_ID id{};
    id.VendorId = vid;
    id.ProductId = pid;
    int i = 0;
    for (std::uint8_t b : serial)
        id.SerialNumber[i++] = b;
    return id;
}

// A match needs vendor, product and serial to agree. The product string is ignored, null entries
// are skipped, an all-zero serial matches nothing (not even itself), and an empty list gives
// false.
TEST(DeviceDiscovery, CompareAllIdNeedsIdsAndANonEmptySerial) {
    const USB_DEVICE_ALL_ID a = identity(1, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    const USB_DEVICE_ALL_ID otherProduct = identity(1, 3, {1, 2, 3, 4, 5, 6, 7, 8});
    const USB_DEVICE_ALL_ID otherSerial = identity(1, 2, {1, 2, 3, 4, 5, 6, 7, 9});
    USB_DEVICE_ALL_ID differentString = a;
    std::strcpy(differentString.ProductString, "something else");
    const USB_DEVICE_ALL_ID empty = identity(1, 2, {});

    EXPECT_TRUE(DeviceDiscovery::CompareAllID(a, {nullptr, &otherProduct, &differentString}));
    EXPECT_FALSE(DeviceDiscovery::CompareAllID(a, {&otherProduct, &otherSerial}));
    EXPECT_FALSE(DeviceDiscovery::CompareAllID(empty, {&empty}));
    EXPECT_FALSE(DeviceDiscovery::CompareAllID(a, {}));
    EXPECT_TRUE(DeviceDiscovery::CheckSerialNumberIsEmpty(empty));
    EXPECT_FALSE(DeviceDiscovery::CheckSerialNumberIsEmpty(otherSerial));
}

TEST(DeviceDiscovery, ShowNameUsesSevenBytesWithoutLeadingZeros) {
    // Only the first seven bytes are used, each in hex without a leading zero: 0A→A, 01→1, 00→0,
    // FF, 10, 07→7, C3. The eighth byte, 0x99, is left out.
    const std::uint8_t serial[8] = {0x0A, 0x01, 0x00, 0xFF, 0x10, 0x7, 0xC3, 0x99};
    EXPECT_EQ(DeviceDiscovery::MakeShowName("MSO-3700-SN:", serial), "MSO-3700-SN:A10FF107C3");
}

TEST(ProfileValues, RealsAreLocaleFreeTextsReadAsAtofWould) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IniProfile profile((dir.path() + "/p.ini").toStdString());
    // The real is written with six decimals whatever the locale. Reading falls back to the default
    // only for a missing key: text that is not a number reads as 0, and a leading space or
    // trailing letters are handled as atof would.
    EXPECT_TRUE(ProfileValues::writeReal(&profile, "S", "r", 1.5));
    EXPECT_EQ(profile.getString("S", "r"), "1.500000");
    EXPECT_DOUBLE_EQ(ProfileValues::readReal(&profile, "S", "r", 0.0), 1.5);
    EXPECT_DOUBLE_EQ(ProfileValues::readReal(&profile, "S", "missing", 50.0), 50.0);
    profile.writeString("S", "letters", "abc");
    EXPECT_DOUBLE_EQ(ProfileValues::readReal(&profile, "S", "letters", 50.0), 0.0);
    profile.writeString("S", "prefix", " -2.25volts");
    EXPECT_DOUBLE_EQ(ProfileValues::readReal(&profile, "S", "prefix", 0.0), -2.25);

    // 65536 + 7 read as 16 or 8 bits keeps only the low bits, which is 7. With a null profile,
    // reads give the default and writes give false.
    profile.writeInt("S", "wide", 65536 + 7);
    EXPECT_EQ(ProfileValues::readUInt16(&profile, "S", "wide", 1), 7);
    EXPECT_EQ(ProfileValues::readUInt8(&profile, "S", "wide", 1), 7);
    EXPECT_EQ(ProfileValues::readInt(nullptr, "S", "wide", 4), 4);
    EXPECT_FALSE(ProfileValues::writeInt(nullptr, "S", "wide", 4));
}

} // namespace
