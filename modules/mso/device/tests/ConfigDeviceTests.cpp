// The complete set-up of the instrument, its calibration blocks and the corrections they bring.
#include "MsoTestFixture.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/GoldenFile.h"

#include <limits>

using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::UsbOp;

namespace {

// The lines of one of the module's golden files.
std::vector<std::string> readGolden(const std::string& name) {
    // Each element is one line of the named file, so the comparison at the call site is line by
    // line against the transport's recorded writes.
    return readGoldenLines(VEMORA_M_TEST_DATA, name);
}

TEST_F(MsoDeviceTest, FirstConfigurationOfAFreshDeviceWritesTheGoldenSequence) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    ASSERT_TRUE(d.app->GetDevice());
    // Drops the traffic GetDevice produced, so the golden comparison covers only what
    // Config_Device(0) writes.
    d.usb->clearWrites();
    ASSERT_TRUE(d.app->Config_Device(0));
    EXPECT_EQ(d.usb->writes(), readGolden("config_device_fresh.txt"));

    // The instrument holds what the sequence wrote.
    EXPECT_EQ(mso->relays(), 0x02);
    // Converter codes are shifted left by two: 2048 is 512 << 2, the trigger and offset midpoints
    // with no correction, because a fresh instrument has no calibration loaded.
    EXPECT_EQ(mso->converterOutput(1), 2048);
    EXPECT_EQ(mso->converterOutput(2), 2048);
    // The two threshold converters get 457 << 2 and 454 << 2 when no threshold correction is
    // loaded.
    EXPECT_EQ(mso->converterOutput(4), 1828);
    EXPECT_EQ(mso->converterOutput(8), 1816);
    // Each pair is a register number and the byte the sequence must leave in it.
    const std::pair<int, int> image[] = {{52, 0x80},  {55, 0},     {53, 0},     {99, 0xFF}, {100, 0x03}, {101, 0},
                                         {102, 0xEF}, {103, 0xBE}, {96, 0x01},  {97, 0x04}, {98, 0},     {140, 1},
                                         {141, 0},    {143, 0},    {132, 0xFF}, {137, 0},   {138, 0x14}};
    // Streaming the register number into the failure message shows which entry differs.
    for (const auto& [reg, value] : image)
        EXPECT_EQ(mso->registerValue(static_cast<std::uint8_t>(reg)), value) << reg;

    // The buffers follow the memory depth.
    EXPECT_EQ(d.app->Capture().captureSamples(), 2048);
    // Five bytes per sample, so 2048 samples take 10240 bytes, and the buffer itself is sized the
    // same.
    EXPECT_EQ(d.app->Capture().captureBytes(), 5 * 2048);
    EXPECT_EQ(d.app->Capture().captureTriggerPos(), 1023);
    // The delay and the trigger position add up to the sample count: 1023 + 1025 = 2048. The next
    // test follows the same rule, where a bar at 100 gives 32768 - 100.
    EXPECT_EQ(d.app->Setting().TriggerDelay, 1025);
    EXPECT_EQ(d.app->Capture().captureBuffer().size(), 5u * 2048u);
}

TEST_F(MsoDeviceTest, ConfigurationFollowsTheSettings) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    CVemora_MApp& app = *d.app;
    ASSERT_TRUE(app.GetDevice());
    app.Setting().VoltPerDivIndex = 8;
    app.Setting().InputMode = 2;
    app.Setting().TimeBaseMode = 0;
    app.Setting().LASampleRateIndex = 26; // 200 MHz: double mode
    // Runs after the rate index changes, so the derived sample mode matches the 200 MHz rate
    // before the configuration reads the settings.
    app.UpdateThisDeviceSampleMode();
    app.Setting().MemoryNumber = 4;
    app.Setting().TriggerBarPos = 100;
    app.Setting().TriggerBarFlag = 1;
    app.Setting().RunType = 1;
    app.Setting().TriggerCount = 300;
    app.Setting().TriggerOutEnable = 1;
    app.Setting().TriggerOutSignal = 1;
    app.Setting().TriggerSource = 0;
    app.Setting().pTriggerConditions[9] = 3;
    d.usb->clearWrites();
    ASSERT_TRUE(app.Config_Device(0));

    // Input mode 2 adds 0x40 to the volts-per-division relay byte, just as RelayByteFor(10, 2) =
    // 0xEE is 0xAE | 0x40.
    EXPECT_EQ(mso->relays(), 0x40 | 0xA6);
    EXPECT_EQ(mso->registerValue(52), 0x80);
    // A fresh configuration leaves 0 here, so this value follows from the double-mode rate.
    EXPECT_EQ(mso->registerValue(55), 1);
    // Register 53 takes the memory code: Convert_Memory_Number_To_ThisDevice_Set(4) is 4 - 2 = 2.
    EXPECT_EQ(mso->registerValue(53), 2);
    EXPECT_EQ(app.Capture().captureSamples(), 32768);
    EXPECT_EQ(mso->registerValue(99), 100);
    EXPECT_EQ(mso->registerValue(101), 0x80);
    EXPECT_EQ(app.Setting().TriggerDelay, 32768 - 100);
    // Only the low byte is checked: 32668 is 0x7F9C, so register 96 holds 0x9C.
    EXPECT_EQ(mso->registerValue(96), (32768 - 100) & 0xFF);
    // The trigger count is split low byte first: 300 is 0x012C, giving 0x2C in register 140 and
    // 0x01 in register 141.
    EXPECT_EQ(mso->registerValue(140), 300 & 0xFF);
    EXPECT_EQ(mso->registerValue(141), 300 >> 8);
    EXPECT_EQ(mso->registerValue(143), 3);
    EXPECT_EQ(mso->registerValue(137), (1 << 6) + 9);
    EXPECT_EQ(mso->registerValue(138), 0x04 | 0x40); // external rising, logic source, count above 1
}

TEST(MsoRegisters, SampleRateCodesAndMemoryCodes) {
    const std::pair<int, int> codes[] = {{1, 0x88},  {2, 0xF2},  {4, 0xF0},  {5, 0xE2},  {10, 0xD0}, {11, 0xC2},
                                         {16, 0xB0}, {17, 0xA2}, {19, 0xA0}, {20, 0x92}, {22, 0x90}, {23, 0x82},
                                         {24, 0x81}, {25, 0x80}, {26, 0x80}, {27, 0x80}, {28, 0x90}, {-1, 0x90}};
    // Indexes 26 and 27 share 0x80 with 25, and both 28 and -1, outside the listed indexes, give
    // 0x90.
    for (const auto& [index, code] : codes)
        EXPECT_EQ(CVemora_MApp::NumberToFrequency_SetData(index, 4), code) << index;
    // For index 0 the second argument changes the code: 8 with 4, 9 with 3.
    EXPECT_EQ(CVemora_MApp::NumberToFrequency_SetData(0, 4), 8);
    EXPECT_EQ(CVemora_MApp::NumberToFrequency_SetData(0, 3), 9);
    // Memory numbers 3 to 10 map to codes 1 to 8, and every other number gives 0.
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ(CVemora_MApp::Convert_Memory_Number_To_ThisDevice_Set(n), n >= 3 && n <= 10 ? n - 2 : 0) << n;
}

TEST(MsoRegisters, RelayByteByVoltsPerDivisionAndInput) {
    EXPECT_EQ(CVemora_MApp::RelayByteFor(0, 1), 0x32);
    EXPECT_EQ(CVemora_MApp::RelayByteFor(10, 1), 0xAE);
    // Input 2 sets bit 0x40 on top of the input-1 byte for the same index.
    EXPECT_EQ(CVemora_MApp::RelayByteFor(10, 2), 0xEE);
    EXPECT_EQ(CVemora_MApp::RelayByteFor(1, 0), 0x06); // ground clears bits 4 and 5
    // An index past the table gives the same byte as index 0.
    EXPECT_EQ(CVemora_MApp::RelayByteFor(99, 1), 0x32);
}

// A calibration block as the self-calibration writes it.
std::vector<std::uint8_t> calibrationBlock(int triggerAdjust, int offsetAdjust, const char* a, const char* b,
                                           int table44 = 0) {
    // Unused bytes stay 0, so each field a test leaves out decodes as zero.
    std::vector<std::uint8_t> block(256, 0);
    std::memcpy(block.data(), "ADJ001", 6);
    // Bytes 6 and 7 hold the trigger adjustment.
    Int_to_TwoByte(triggerAdjust, block[6], block[7]);
    // table index 0, point 4 (0.0)
    Int_to_TwoByte(table44, block[8 + 2 * 4], block[8 + 2 * 4 + 1]);
    Int_to_TwoByte(offsetAdjust, block[206], block[207]);
    std::size_t at = 208;
    // Each text is a length byte followed by its characters with no terminator: "0.250000" takes
    // bytes 208 to 216, and the next length byte is 217.
    for (const char* text : {a, b}) {
        block[at++] = static_cast<std::uint8_t>(std::strlen(text));
        std::memcpy(block.data() + at, text, std::strlen(text));
        at += std::strlen(text);
    }
    return block;
}

TEST_F(MsoDeviceTest, CurrentCalibrationIsLoadedAndApplied) {
    auto mso = plugMso(1);
    // Block 1 holds values that must not show up, so the assertions can tell which block was
    // taken.
    mso->setEepromBlock(1, calibrationBlock(9, 9, "9.000000", "9.000000"));
    mso->setEepromBlock(2, calibrationBlock(3, -2, "0.250000", "-0.100000", 5));
    Device& d = addDevice(identityOf(*mso));
    EXPECT_EQ(d.app->Calibration().triggerAdjust(), 3); // block 2, the current one, wins
    EXPECT_EQ(d.app->Calibration().offsetAdjust(), -2);
    // The table56 value came from the helper's table44 argument: table 0, point 4.
    EXPECT_EQ(d.app->Calibration().offsetCalTable()[0][4], 5);
    EXPECT_FLOAT_EQ(d.app->Calibration().thresholdAdjust(0), 0.25f);
    EXPECT_FLOAT_EQ(d.app->Calibration().thresholdAdjust(1), -0.1f);

    // The corrections above were read when the device was added. The converter codes below show
    // them applied by the configuration.
    ASSERT_TRUE(d.app->GetDevice());
    ASSERT_TRUE(d.app->Config_Device(0));
    EXPECT_EQ(mso->converterOutput(1), (512 + 3) << 2);        // trigger + its correction
    EXPECT_EQ(mso->converterOutput(2), (512 - (-2 + 5)) << 2); // offset - (adjust + table)
    EXPECT_EQ(mso->converterOutput(4), 471 << 2);              // 0.25 - 1.5 + 0.5 = -0.75 V
    EXPECT_EQ(mso->converterOutput(8), 449 << 2);              // -0.1 - 1.5 + 0.45 = -1.15 V
    // The offset calibration itself runs without offset correction, the trigger one without
    // trigger correction; both use the thresholds as they are.
    ASSERT_TRUE(d.app->Config_Device(1));
    EXPECT_EQ(mso->converterOutput(1), 512 << 2);
    EXPECT_EQ(mso->converterOutput(2), 512 << 2);
    EXPECT_EQ(mso->converterOutput(4), CVemora_MApp::LA_TriggerVoltageToInt(1.5f) << 2);
    ASSERT_TRUE(d.app->Config_Device(2));
    EXPECT_EQ(mso->converterOutput(1), 512 << 2);
    // The trigger calibration keeps the offset correction: 512 - (-2 + 5) = 509.
    EXPECT_EQ(mso->converterOutput(2), (512 - 3) << 2);
}

// A threshold below the converter's range gives its lowest code, never a negative one.
TEST_F(MsoDeviceTest, ThresholdsBelowTheConvertersRangeProgramItsLowestCode) {
    // Minus infinity is included, so the rule has to hold however far below the range the value
    // lies.
    for (const float volts : {-9.375f, -9.5f, -50.0f, -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageToInt(volts), 0) << volts;

    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    d.app->Setting().Threshold[0] = 10.0f;  // pod A: 0 - 10 + 0.5 = -9.5 V
    d.app->Setting().Threshold[1] = -10.0f; // pod B as it is in the calibration set-ups
    ASSERT_TRUE(d.app->GetDevice());
    ASSERT_TRUE(d.app->Config_Device(0));
    EXPECT_EQ(mso->converterOutput(4), 0);
    ASSERT_TRUE(d.app->Config_Device(1));
    // Pod B's -10 V also gives code 0 in the offset calibration set-up.
    EXPECT_EQ(mso->converterOutput(8), 0);
}

TEST_F(MsoDeviceTest, FirstCalibrationIsUsedWhenThereIsNoCurrentOne) {
    auto mso = plugMso(1);
    mso->setEepromBlock(1, calibrationBlock(-7, 4, "", "1.5"));
    Device& d = addDevice(identityOf(*mso));
    EXPECT_EQ(d.app->Calibration().triggerAdjust(), -7);
    EXPECT_EQ(d.app->Calibration().offsetAdjust(), 4);
    // A zero-length text is read as 0 rather than rejected, and the second text is still found
    // after it.
    EXPECT_FLOAT_EQ(d.app->Calibration().thresholdAdjust(0), 0.0f); // an empty text reads as 0
    EXPECT_FLOAT_EQ(d.app->Calibration().thresholdAdjust(1), 1.5f);
}

TEST_F(MsoDeviceTest, BlockThatCannotBeReadWholeIsNotLoaded) {
    auto mso = plugMso(1);
    mso->setEepromBlock(2, calibrationBlock(3, -2, "0.25", "0.1"));
    // The magic reads, then a later page fails: nothing of the block may be taken.
    bus->faults().add({UsbOp::ReadEeprom, 2, nullptr, 3, 1});
    Device& d = addDevice(identityOf(*mso));
    // Every correction stays at its zero default, although the magic itself was read.
    EXPECT_EQ(d.app->Calibration().triggerAdjust(), 0);
    EXPECT_EQ(d.app->Calibration().offsetAdjust(), 0);
    EXPECT_FLOAT_EQ(d.app->Calibration().thresholdAdjust(0), 0.0f);
    // The failed read does not lose the device: it stays identified and not open.
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_INACTIVE);
}

TEST_F(MsoDeviceTest, CalibrationBlockRoundTripsThroughTheEeprom) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    CVemora_MApp& app = *d.app;
    MsoCalibration::Corrections c;
    c.TriggerAdjust = -31;
    c.OffsetAdjust = 2;
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 9; ++k)
            c.OffsetCalTable[i][k] = (i * 9 + k) * ((k % 2) ? -1 : 1) * 37;
    c.LAThresholdAdjust[0] = -0.125f;
    c.LAThresholdAdjust[1] = 1e20f; // its "%f" text is longer than 23 characters
    app.Calibration().setCorrections(c);
    // The current calibration is written to EEPROM block 2, the block the loader prefers.
    ASSERT_TRUE(app.WriteDeviceADJValueToUSB_EEPROM(0));
    const std::vector<std::uint8_t> written = mso->eepromBlock(2);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "ADJ001");
    // The second length byte follows the first text, at 209 plus the first length. Keeping it at
    // most 23 keeps the second text inside the 256 bytes.
    EXPECT_LE(written[209 + written[208]], 23);

    // A separate object decodes only the written bytes, so nothing can carry over from the
    // writer's state.
    CVemora_MApp copy(std::make_unique<RecordingCablor>(corvanta::makeTransport()));
    ASSERT_TRUE(copy.DecodeADJBlock(written.data(), written.size()));
    EXPECT_EQ(copy.Calibration().triggerAdjust(), -31);
    EXPECT_EQ(copy.Calibration().offsetAdjust(), 2);
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(copy.Calibration().offsetCalTable()[i][k], app.Calibration().offsetCalTable()[i][k]);
    // Only pod A's threshold is compared, because pod B's text for 1e20 does not fit in 23
    // characters.
    EXPECT_FLOAT_EQ(copy.Calibration().thresholdAdjust(0), -0.125f);

    // Writing the current block leaves the first calibration ever made alone.
    EXPECT_EQ(mso->eepromBlock(1), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(MsoCalibrationBlock, DamagedBlocksNeverReadOutOfRange) {
    CVemora_MApp app(std::make_unique<RecordingCablor>(corvanta::makeTransport()));
    std::vector<std::uint8_t> block(256, 0xFF);
    // A block of erased 0xFF bytes has no magic and is rejected.
    EXPECT_FALSE(app.DecodeADJBlock(block.data(), block.size())); // no magic
    std::memcpy(block.data(), "ADJ001", 6);
    EXPECT_FALSE(app.DecodeADJBlock(block.data(), 100)); // too short
    block[208] = 200;                                    // a text length beyond its room
    ASSERT_TRUE(app.DecodeADJBlock(block.data(), block.size()));
    // An overlong text length does not reject the block. The other fields are taken, and both
    // thresholds read as 0.
    EXPECT_FLOAT_EQ(app.Calibration().thresholdAdjust(0), 0.0f);
    EXPECT_FLOAT_EQ(app.Calibration().thresholdAdjust(1), 0.0f);
    block[208] = 23;
    block[209 + 23] = 23; // the second text runs to byte 255: still inside
    ASSERT_TRUE(app.DecodeADJBlock(block.data(), block.size()));
}

TEST(MsoCalibrationBlock, OffsetCorrectionInterpolatesBetweenPoints) {
    CVemora_MApp app(std::make_unique<RecordingCablor>(corvanta::makeTransport()));
    app.Cursors().makeCursors(app.ProbeDefault()); // the DC offset at 0
    app.Setting().VoltPerDivIndex = 2;
    MsoCalibration::Corrections corrections;
    corrections.OffsetAdjust = 1;
    // The row is the volts-per-division index, 2 here. Points 4 and 5 stand for 0.0 V and 0.1 V.
    corrections.OffsetCalTable[2][4] = 10;
    corrections.OffsetCalTable[2][5] = 20;
    app.Calibration().setCorrections(corrections);
    // Argument 0 gives no correction. Argument 1 gives the offset adjustment plus the table point:
    // 1 + 10 = 11 at 0 V.
    EXPECT_EQ(app.GetDSODCOffsetAdjData(0), 0);
    EXPECT_EQ(app.GetDSODCOffsetAdjData(1), 11);           // on point 4
    app.GetThisDeviceVoltageCursorSptr(0)->Voltage = 0.05; // half way in converter codes
    const int c = CVemora_MApp::OSCO_OffsetVoltageToInt(0.05);
    const int c0 = CVemora_MApp::OSCO_OffsetVoltageToInt(0.0);
    const int c1 = CVemora_MApp::OSCO_OffsetVoltageToInt(0.1);
    // The position between the points is measured in converter codes, not volts, and truncated. At
    // an exact halfway code the result would be 1 + 15.
    EXPECT_EQ(app.GetDSODCOffsetAdjData(1), 1 + static_cast<int>(10.0f + (c - c0) * 10.0f / (c1 - c0)));
    app.GetThisDeviceVoltageCursorSptr(0)->Voltage = 0.5; // outside the points
    // Outside the points the whole correction is 0, the offset adjustment included.
    EXPECT_EQ(app.GetDSODCOffsetAdjData(1), 0);
    app.Setting().VoltPerDivIndex = 11; // an index the table does not have
    app.GetThisDeviceVoltageCursorSptr(0)->Voltage = 0.0;
    // The table has rows 0 to 10 only, so index 11 gives no correction at all.
    EXPECT_EQ(app.GetDSODCOffsetAdjData(1), 0);
    EXPECT_EQ(app.GetDSOTriggerAdjData(0), 0);
}

} // namespace
