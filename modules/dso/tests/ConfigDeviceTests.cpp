// The register protocol: the set-up of one capture in its fixed order and what each setting makes
// of the registers, relays and converters.
#include "DsoTestFixture.h"

#include "kit/VoltageCursorData.h"
#include "kit/testing/GoldenFile.h"

namespace {

// The lines of one of the module's golden files.
std::vector<std::string> readGolden(const std::string& name) {
    // Reads the named file from the DSO5300_TEST_DATA directory as a list of lines. Each line is
    // compared with one recorded write, so a golden file fixes both the order and the count of the
    // writes.
    return readGoldenLines(DSO5300_TEST_DATA, name);
}

} // namespace

TEST_F(DsoDeviceTest, FirstConfigurationOfAFreshDeviceWritesTheGoldenSequence) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    ASSERT_TRUE(d.app->GetDevice());
    // The writes made while opening the device are cleared here, so that the golden comparison
    // covers only what Config_Device(0) writes.
    d.usb->clearWrites();
    ASSERT_TRUE(d.app->Config_Device(0));
    // Vector equality, so a missing, extra or reordered write fails the test.
    EXPECT_EQ(d.usb->writes(), readGolden("config_device_fresh.txt"));

    // The instrument holds what the sequence wrote.
    EXPECT_EQ(dso->relayModeByte(), 0x20);
    // Both channels are left at input mode 0. The GND case below shows that this mode opens every
    // input relay, whatever the volts/div.
    EXPECT_EQ(dso->relayInputByte(), 0x00);
    // Each of the four converter masks sits at 2048, the middle of the 4096 codes that the cursor
    // test below scales by.
    for (int mask : {1, 2, 4, 8})
        EXPECT_EQ(dso->converterOutput(mask), 2048) << mask;
    EXPECT_DOUBLE_EQ(dso->channelGain(0), 2.0);
    EXPECT_DOUBLE_EQ(dso->channelGain(1), 2.0);
    // The buffers follow the memory depth.
    EXPECT_EQ(d.app->Capture().captureLength(), 2048);
    EXPECT_EQ(d.app->Capture().rawLength(), 4096);
    EXPECT_EQ(d.app->Capture().triggerPosition(), 1023);
    EXPECT_EQ(d.app->Capture().rawBytes().size(), 4096u);
    // The interpolated buffer of channel 0 holds five times the capture length: 5 * 2048 = 10240.
    EXPECT_EQ(d.app->Capture().interpolatedCapacity(0), 5 * 2048);
}

// One setting changed from the defaults, and the registers it must reach.
struct ConfigCase {
    // Printed by PrintTo in failure output, and turned into the test's name by the generator at
    // the end of the instantiation.
    const char* name;
    // Edits the fresh app's settings before the device is opened and configured.
    void (*change)(CDSO5300App&);
    // Only these registers are checked. Any register not listed may hold anything.
    std::vector<std::pair<int, int>> registers; // register, value
    // A value of -1 skips the relay check. relayMode below follows the same rule.
    int relayInput;                             // -1: not checked
    int relayMode;
};

// Lets googletest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class DsoConfigCases : public DsoDeviceTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(DsoConfigCases, SettingReachesTheInstrument) {
    const ConfigCase& c = GetParam();
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    // Runs before GetDevice and Config_Device, so the set-up sequence already sees the changed
    // setting.
    c.change(*d.app);
    ASSERT_TRUE(d.app->GetDevice());
    ASSERT_TRUE(d.app->Config_Device(0));
    for (auto [reg, value] : c.registers)
        EXPECT_EQ(dso->registerValue(static_cast<std::uint8_t>(reg)), value) << c.name << " register " << reg;
    if (c.relayInput >= 0) {
        EXPECT_EQ(dso->relayInputByte(), c.relayInput) << c.name;
    }
    if (c.relayMode >= 0) {
        EXPECT_EQ(dso->relayModeByte(), c.relayMode) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DsoConfigCases,
    ::testing::Values(
        // 200 MHz is reachable only as a chosen sample rate; it interleaves both converters on CH1.
        ConfigCase{"double mode",
                   [](CDSO5300App& a) {
                       // Frequency mode 0 chooses the rate by nSampleRate. Index 25 is the top
                       // one, since the profile tests treat 26 as out of range.
                       a.Setting().bTime_FrequenceModeSel = 0;
                       a.Setting().nSampleRate = 25;
                   },
                   {{52, 0x80}, {55, 1}},
                   -1,
                   0x34},
        // In time mode the fastest time/div still samples at 100 MHz.
        ConfigCase{"time mode never doubles",
                   [](CDSO5300App& a) { a.Setting().nTime_Per_DIV_Index = 27; },
                   {{52, 0x80}, {55, 0}},
                   -1,
                   0x20},
        ConfigCase{"slowest rate",
                   [](CDSO5300App& a) {
                       // Index 0 at the other end of the rate range. It leaves register 55 at 0,
                       // as the time mode case does.
                       a.Setting().bTime_FrequenceModeSel = 0;
                       a.Setting().nSampleRate = 0;
                   },
                   {{52, 0x88}, {55, 0}},
                   -1,
                   -1},
        ConfigCase{"2.5 Hz",
                   [](CDSO5300App& a) {
                       a.Setting().bTime_FrequenceModeSel = 0;
                       a.Setting().nSampleRate = 1;
                   },
                   {{52, 0xF2}},
                   -1,
                   -1},
        ConfigCase{"2.5 MHz from time/div 18 plus one step",
                   [](CDSO5300App& a) { a.Setting().nTime_Per_DIV_Index = 14; }, // code 19
                   {{52, 0x92}},
                   -1,
                   -1},
        // DC closes the attenuator of the volts/div row, AC adds the coupling relay; GND opens all.
        ConfigCase{"couplings",
                   [](CDSO5300App& a) {
                       // CH1 is set to mode 1 and CH2 to mode 2, on different volts/div rows.
                       // Three relay bits result in all: one for the DC channel and two for the AC
                       // channel.
                       a.Setting().CH[0].nDSOCHnInputMode = 1;
                       a.Setting().CH[0].nDSOCHnVoltage_Per_DIV = 5;
                       a.Setting().CH[1].nDSOCHnInputMode = 2;
                       a.Setting().CH[1].nDSOCHnVoltage_Per_DIV = 1;
                   },
                   {{20, 0x10}, {21, 0x08}},
                   0x04 | 0x10 | 0x40,
                   -1},
        ConfigCase{"GND whatever the volts/div",
                   [](CDSO5300App& a) {
                       // The input modes keep their default of 0, so the relay byte stays 0 even
                       // at volts/div 9.
                       a.Setting().CH[0].nDSOCHnVoltage_Per_DIV = 9;
                       a.Setting().CH[1].nDSOCHnVoltage_Per_DIV = 9;
                   },
                   {{20, 0xB0}},
                   0x00,
                   -1},
        ConfigCase{"trigger output on CH2",
                   [](CDSO5300App& a) {
                       // With the output enabled and CH2 as the source, register 143 takes three
                       // bits and the relay input byte takes 0x01.
                       a.Setting().bEnable_TriggerOut = 1;
                       a.Setting().nTriggerOutSignalSEL = 1;
                       a.Setting().nSel_Trigger_Source = 1;
                   },
                   {{143, 0x01 | 0x02 | 0x04}},
                   0x01,
                   -1},
        // With the external input as source the trigger output stays off in both places.
        ConfigCase{"external source",
                   [](CDSO5300App& a) {
                       // Source 2 is the external input. Register 143 holds only 0x08 and the
                       // relay byte stays 0, even though the output is enabled.
                       a.Setting().bEnable_TriggerOut = 1;
                       a.Setting().nSel_Trigger_Source = 2;
                       a.Setting().ucEXT_Trigger_Set = 4;
                   },
                   {{143, 0x08}, {137, 2}},
                   0x00,
                   -1},
        ConfigCase{"bandwidth limits", [](CDSO5300App& a) { a.Setting().nDSO_BW_Limit = 3; }, {}, -1, 0x23},
        // Automatic mode always writes the count 1; normal mode writes the user's count and an
        // edge condition then takes bit 2.
        ConfigCase{"automatic count",
                   [](CDSO5300App& a) {
                       // Run type stays at its default, automatic, so register 140 reads 1 and
                       // register 141 reads 0 instead of the count 300.
                       a.Setting().usTrigger_Count = 300;
                       a.Setting().ucOSCO_Trigger_Set = 3;
                   },
                   {{140, 1}, {141, 0}, {137, 1 + 4}},
                   -1,
                   -1},
        ConfigCase{"normal count",
                   [](CDSO5300App& a) {
                       // In normal mode 300 = 0x012C is split: the low byte 0x2C goes to 140 and
                       // the high byte 1 goes to 141.
                       a.Setting().nDSORunType = 1;
                       a.Setting().usTrigger_Count = 300;
                       a.Setting().ucOSCO_Trigger_Set = 5;
                   },
                   {{140, 300 & 0xFF}, {141, 1}, {137, 3 + 4}},
                   -1,
                   -1},
        ConfigCase{"positive pulse shorter than",
                   [](CDSO5300App& a) {
                       // 2.5 us is 250 steps of 10 ns. Registers 131 and 132 carry that same 250,
                       // so the 1 ms second value does not reach them for compare type 4.
                       a.Setting().ucOSCO_Trigger_Set = 6;
                       a.Setting().nPulseWidthCompareType = 4;
                       a.Setting().sPulseWidthTimeValue1 = "2.5us";
                       a.Setting().sPulseWidthTimeValue2 = "1ms";
                   },
                   {{137, 0x2A}, {128, 250}, {129, 0}, {131, 250}, {132, 0}},
                   -1,
                   -1},
        ConfigCase{"negative pulse inside a range",
                   [](CDSO5300App& a) {
                       // 1 ms is 100000 = 0x0186A0, written low byte first at 131 to 133, while
                       // 100 ns is 10 at 128. The shorter time lands at 128 even though it was
                       // entered second.
                       a.Setting().ucOSCO_Trigger_Set = 7;
                       a.Setting().nPulseWidthCompareType = 6;
                       a.Setting().sPulseWidthTimeValue1 = "1ms";
                       a.Setting().sPulseWidthTimeValue2 = "100ns";
                   },
                   {{137, 0x39}, {128, 10}, {131, 0xA0}, {132, 0x86}, {133, 0x01}},
                   -1,
                   -1},
        ConfigCase{"either pulse outside a range",
                   [](CDSO5300App& a) {
                       // Here the 1 ms value goes to 128 to 130 and the 100 ns value goes to 131,
                       // the opposite placement from the inside-range case.
                       a.Setting().ucOSCO_Trigger_Set = 8;
                       a.Setting().nPulseWidthCompareType = 7;
                       a.Setting().sPulseWidthTimeValue1 = "100ns";
                       a.Setting().sPulseWidthTimeValue2 = "1ms";
                   },
                   {{137, 0xF9}, {128, 0xA0}, {129, 0x86}, {130, 0x01}, {131, 10}},
                   -1,
                   -1},
        // A position at the end of the capture leaves no samples after the trigger.
        ConfigCase{"trigger at the end",
                   [](CDSO5300App& a) {
                       // 4095 is split into 0xFF at register 99 and 0x0F at register 100.
                       // Registers 96 and 97 count zero samples after the trigger.
                       a.Setting().usMemory_Size_Number = 1;
                       a.Setting().llTriggerBarPos = 4095;
                   },
                   {{53, 1}, {99, 0xFF}, {100, 0x0F}, {96, 0}, {97, 0}},
                   -1,
                   -1}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) {
        // googletest accepts only letters, digits and underscores in parameter names, so "2.5 Hz"
        // becomes "2_5_Hz".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(DsoDeviceTest, ConvertersCarryTheCursorLevelsAndTheCorrectionsOfEachPhase) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    DSO_CHn_Struct& ch1 = app.Setting().CH[0];
    // Cursor 0 is CH1's offset and cursor 1 is its trigger level. Both are fed through the
    // converters checked below.
    VoltageCursorData_Struct& ch1Offset = *app.GetThisDeviceVoltageCursorSptr(0);
    ch1.nDSOCHnVoltage_Per_DIV = 3; // gain 2
    app.GetThisDeviceVoltageCursorSptr(1)->Voltage = 0.1;
    ch1Offset.Voltage = 0.0; // on the table's middle column
    // A copy is edited and written back with setCorrections. Changing the copy alone would not
    // reach the app.
    DsoCalibration::Corrections corrections = app.Calibration().corrections(0);
    corrections.nTriggerAdjust = 7;
    corrections.nPhase1Table[3][4] = 5;
    corrections.nPhase2Adjust = -3;
    app.Calibration().setCorrections(0, corrections);
    ASSERT_TRUE(app.GetDevice());

    // (0.1 + 1.25) * 4096 * 0.4 = 2211.84, and the cast truncates it to 2211.
    const int trigger = static_cast<int>((0.1 + 1.25) * 4096 * 0.4); // 2211
    const int offset = 2048;
    // The offset converter subtracts the table entry and adds the phase 2 adjustment: 2048 - 5 + 3
    // = 2046. Phase 1 leaves out the table (2051), and phases 2 and 3 leave out the trigger's +7.
    const std::pair<int, std::pair<int, int>> phases[] = {
        {0, {trigger + 7, offset - 5 + 3}}, // everything applies
        {1, {trigger, offset + 3}},         // the table is being measured
        {2, {trigger, offset - 5 + 3}},     // the trigger correction is being measured
        {3, {trigger, offset - 5 + 3}},
    };
    for (const auto& [phase, codes] : phases) {
        // Each phase runs a full Config_Device on the same app, so the codes come only from the
        // phase, never from the one before.
        ASSERT_TRUE(app.Config_Device(phase));
        EXPECT_EQ(dso->converterOutput(1), codes.first) << phase;
        EXPECT_EQ(dso->converterOutput(2), codes.second) << phase;
    }

    // Between two columns (0 V and 0.05 V at the offset converter with gain 2) the correction
    // follows a straight line in converter codes.
    corrections.nPhase1Table[3][4] = 0;
    corrections.nPhase1Table[3][5] = 10;
    app.Calibration().setCorrections(0, corrections);
    // With a gain of 2, the cursor's 0.05 V falls halfway between the columns. Interpolating from
    // 0 to 10 gives 5, allowed one code for rounding.
    ch1Offset.Voltage = 0.05; // halfway: 0.025 V
    EXPECT_NEAR(app.GetDSODCOffsetPhase1AdjData(0, 1), 5, 1);
    // Only the second argument differs from the call above, and it takes the result from 5 to 0.
    EXPECT_EQ(app.GetDSODCOffsetPhase1AdjData(0, 0), 0);
    ch1Offset.Voltage = 0.9; // beyond the table
    // Past the last column the correction is 0; it is not held at the edge value.
    EXPECT_EQ(app.GetDSODCOffsetPhase1AdjData(0, 1), 0);
}

TEST_F(DsoDeviceTest, AFailedWriteEndsTheSetUp) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    ASSERT_TRUE(d.app->GetDevice());
    // Fails the first write to register 53 once. Config_Device must then report 0 instead of
    // carrying on.
    bus->faults().failNext(corvanta::usbsim::UsbOp::WriteRegister, 53, 1);
    d.usb->clearWrites();
    EXPECT_EQ(d.app->Config_Device(0), 0);
    // Nothing after the memory register was written.
    EXPECT_TRUE(d.usb->writesOf(99).empty());
    EXPECT_TRUE(d.usb->writesOf(137).empty());
}

TEST_F(DsoDeviceTest, ControlRegisterShadowFollowsEveryOperation) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    ASSERT_TRUE(app.GetDevice());
    d.usb->clearWrites();
    ASSERT_TRUE(app.Reset_PLL());
    ASSERT_TRUE(app.Reset_Device());
    ASSERT_TRUE(app.Initial_Device());
    ASSERT_TRUE(app.Start_Device());
    ASSERT_TRUE(app.Read_Mode_Pre_Reset());
    ASSERT_TRUE(app.Stop_Device());
    ASSERT_TRUE(app.Close_Device());
    // Seven calls give exactly these ten writes to register 32. Some calls write it more than
    // once, and the order is fixed.
    EXPECT_EQ(d.usb->writesOf(32), (std::vector<int>{0x80, 0x00, 0x01, 0x00, 0x02, 0x06, 0x16, 0x06, 0x02, 0x00}));

    // Low speed with automatic run type streams through the FIFO instead.
    app.Setting().bTime_FrequenceModeSel = 0;
    app.Setting().nSampleRate = 6;
    app.Setting().nDSORunType = 0;
    // Recomputes the sample mode from the settings just changed. Initial_Device and Start_Device
    // use that mode, so it must come first.
    app.UpdateThisDeviceSampleMode();
    d.usb->clearWrites();
    ASSERT_TRUE(app.Initial_Device());
    ASSERT_TRUE(app.Start_Device());
    // At rate index 6 with automatic run type, initialising and starting write only 0x02 and 0x42
    // to register 32.
    EXPECT_EQ(d.usb->writesOf(32), (std::vector<int>{0x02, 0x42}));
    EXPECT_TRUE(app.IsRunIn_LowSpeedMode());
}
