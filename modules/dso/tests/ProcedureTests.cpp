// Auto-set and self-calibration of the oscilloscope on a simulated instrument with its own offset
// errors.
#include "DsoTestFixture.h"

#include "dso/DsoCalibrationAccess.h"
#include "dso/DsoSelfCalibration.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/CalibrationEeprom.h"
#include "kit/ProcedureSteps.h"
#include "kit/testing/AutoSetSines.h"
#include "kit/testing/WiredGenerator.h"
#include "kit/VoltageCursorData.h"
#include "usb/sim/Signal.h"

#include <cmath>

using corvanta::ProcedureOutcome;
using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::Signal;
using corvanta::usbsim::UsbOp;
namespace eeprom = corvanta::calibrationeeprom;

namespace {

constexpr double kVoltsPerDiv[11] = {5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002};

// An oscilloscope with its own errors and noise, as the device manager leaves it: bound, with its
// records, cursors and signals and a free store; no thread running.
class DsoProcedureTest : public DsoDeviceTest {
protected:
    void SetUp() override {
        DsoDeviceTest::SetUp();
        dso = plugDso(1, false);
        dev = &bind();
    }

    Device& bind() {
        Device& d = addDevice(identityOf(*dso));
        finishAdding(d, cursors);
        return d;
    }

    CDSO5300App& app() { return *dev->app; }

    // The offset error left in normal use on a grounded channel, in DAC codes.
    int residual(int channel, int voltIndex, double level) {
        DsoCalibrationAccess access(app());
        EXPECT_TRUE(access.open());
        access.backupSettings();
        access.enterCalibrationSetup(channel);
        access.setVoltIndex(channel, voltIndex);
        access.setOffsetLevel(channel, level);
        std::vector<std::uint32_t> ch1, ch2;
        EXPECT_TRUE(corvanta::procedure::captureOnce(access, 0));
        EXPECT_TRUE(access.readSamples(ch1, ch2));
        const int error = DsoSelfCalibration(access).Cal_OSCO_Value_Average(channel == 0 ? ch1 : ch2, channel);
        access.close();
        access.restoreSettings();
        return error;
    }

    std::shared_ptr<DsoInstrument> dso;
    std::vector<VoltageCursorData_Struct*> cursors;
    Device* dev = nullptr;
};

// The calibration of a unit with its own errors: afterwards each remaining error is within one
// step of its correction, the settings are as they were, and the four blocks hold the result.
TEST_F(DsoProcedureTest, SelfCalibrationFindsTheUnitsErrors) {
    const DsoInstrument::Errors e = dso->errors();
    app().Setting().CH[0].nDSOCHnVoltage_Per_DIV = 4;
    app().Setting().nTime_Per_DIV_Index = 12;
    app().Setting().bTime_FrequenceModeSel = 0;
    app().Setting().nSampleRate = 3; // a slow rate chosen on the page: the calibration measures fast all the same
    app().SetThisDeviceVoltageCursorVoltage(4, 0.1, 1, 0);
    // A step is one converter code, in the DAC codes of the offset at that gain; the measurement
    // averages a noisy trace, so half a step more is allowed.
    auto allowed = [](int index) { return 1.5 * 4096 * 0.4 / 256 / CDSO5300App::GetDSO_CHn_DIVTo_VGA_Amp(index) + 1; };
    const std::pair<int, double> points[] = {{9, 0.0}, {0, 0.0}, {5, 0.2}, {10, -0.3}, {7, 0.15}, {10, 0.3}};
    bool off = false;
    for (auto [index, level] : points)
        off = off || std::abs(residual(0, index, level)) > allowed(index);
    EXPECT_TRUE(off) << "uncalibrated, the unit is off";

    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::Done);

    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        for (auto [index, level] : points)
            EXPECT_LE(std::abs(residual(channel, index, level)), allowed(index)) << index << " " << level;
        // The grounded, corrected input meets the comparator where its offset puts it, within a
        // converter code (6.4 trigger-DAC codes) and half the comparator's hysteresis band, where a
        // rising input switches it.
        EXPECT_NEAR(app().Calibration().corrections(channel).nTriggerAdjust,
                    -e.triggerComparatorOffset[static_cast<std::size_t>(channel)] * 4096 * 0.4,
                    7.4 + corvanta::usbsim::DsoInstrument::kComparatorHysteresis / 2 * 4096 * 0.4);
    }
    // CH1's second converter against its first, in DAC codes at the measurement's gain.
    EXPECT_NEAR(app().Calibration().laneOffset(), -e.laneOffset / CDSO5300App::GetDSO_CHn_DIVTo_VGA_Amp(9) * 4096 * 0.4,
                2.0);

    EXPECT_EQ(app().Setting().CH[0].nDSOCHnVoltage_Per_DIV, 4);
    EXPECT_EQ(app().Setting().nTime_Per_DIV_Index, 12);
    EXPECT_EQ(app().Setting().bTime_FrequenceModeSel, 0);
    EXPECT_EQ(app().Setting().nSampleRate, 3);
    EXPECT_DOUBLE_EQ(app().GetThisDeviceVoltageCursorSptr(4)->Voltage, 0.1);

    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<std::uint8_t> factory = dso->eepromBlock(1 + channel);
        EXPECT_TRUE(eeprom::hasMagic(factory.data()));
        EXPECT_EQ(dso->eepromBlock(3 + channel), factory);
        EXPECT_EQ(factory, app().Calibration().EncodeADJBlock(channel));
    }
}

// The table of signals worked out by hand from the set-up's rules (as for the mixed-signal
// instrument: the range keeps the peak within about four divisions, the codes 25.5 .. 229.5; the
// sweep puts more than 100 samples into a half period, at 25 kHz for index 8 up to 100 MHz from
// 19 on; where no rate does, the fastest time per division that shows three periods), on a
// calibrated unit.
TEST_F(DsoProcedureTest, AutoSetChoosesTheRangeSweepAndTriggerTheRulesGive) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    struct Case {
        const char* name;
        Signal signal;
        double middle; // volts
        int voltIndex, timeIndex;
    } cases[] = {
        {"100 Hz sine, 10 V peak: 2 div at 5 V (5 at 2 V); 25 kHz gives 125", Signal::sine(100.0, 10.0), 0.0, 0, 8},
        {"1 kHz sine, 1.5 V: 3 div at 0.5 V; 250 kHz", Signal::sine(1e3, 1.5), 0.0, 3, 11},
        {"15 kHz square 0-3.3 V: 3.3 div at 1 V; 5 MHz gives 167", Signal::square(15e3, 0.0, 3.3), 1.65, 2, 15},
        {"104.37 kHz sine, 10 mV: 2 div at 5 mV; 25 MHz gives 120", Signal::sine(104.37e3, 0.01), 0.0, 9, 17},
        {"1.2346 MHz sine, 0.3 V: 3 div at 0.1 V; no rate fits, 250 ns shows 3.1 periods", Signal::sine(1.23457e6, 0.3),
         0.0, 5, 22},
        {"9.8765 MHz sine, 1.2 V: 2.4 div at 0.5 V; no rate fits, 50 ns shows 4.9 periods",
         Signal::sine(9.87654e6, 1.2), 0.0, 3, 24},
    };
    app().Setting().CH[0].nDSOCHnProbe_Mux = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dso->setChannelInput(0, c.signal);
        app().Setting().CH[0].nDSOCHnVoltage_Per_DIV = 6;
        app().Setting().nTime_Per_DIV_Index = 3;
        app().Setting().nExt_ButtonFunSEL = 2;
        EXPECT_EQ(app().Device_AutoSet(), 1);
        EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::Done);
        EXPECT_EQ(app().Setting().CH[0].nDSOCHnVoltage_Per_DIV, c.voltIndex);
        EXPECT_EQ(app().Setting().nTime_Per_DIV_Index, c.timeIndex);
        EXPECT_EQ(app().Setting().ucOSCO_Trigger_Set, 3);
        const double level = app().GetThisDeviceVoltageCursorSptr(1)->Voltage - app().Cursors().DCOffsetLevel(0);
        EXPECT_NEAR(level * 10.0 * kVoltsPerDiv[c.voltIndex], c.middle, kVoltsPerDiv[c.voltIndex]);
        EXPECT_EQ(app().Setting().nExt_ButtonFunSEL, 2) << "the Run key's function comes back";
    }
}

// Sines from 1 kHz to 10 MHz, round and off-round, on a stopped instrument: whatever the
// frequency, the set-up chooses the range that shows the signal over 2 to 8 divisions without
// clipping, and puts the trigger inside the signal. (A round frequency is a whole multiple of the
// slow sweeps' rates, whose captures then see one phase in every sample.)
TEST_F(DsoProcedureTest, AutoSetFitsSinesOfAnyFrequencyRoundOrNot) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    app().Setting().CH[1].nDSOCHnProbe_Mux = 0;
    app().Setting().nSel_Trigger_Source = 1; // CH2, as the generator is wired to it
    for (const auto& c : corvanta::testing::kAutoSetSines) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.amplitude) + " V");
        dso->setChannelInput(1, Signal::sine(c.frequency, c.amplitude));
        app().Setting().CH[1].nDSOCHnVoltage_Per_DIV = 6;
        app().Setting().nTime_Per_DIV_Index = 3;
        ASSERT_EQ(app().Device_AutoSet(), 1);
        const int index = app().Setting().CH[1].nDSOCHnVoltage_Per_DIV;
        const double level = (app().GetThisDeviceVoltageCursorSptr(5)->Voltage - app().Cursors().DCOffsetLevel(1)) *
                             10.0 * kVoltsPerDiv[index];
        corvanta::testing::expectSineFitted(c, kVoltsPerDiv[index], *app().GetThisDeviceAutoCalResultSPtr(1), 255u,
                                            level);
    }
}

// The generator's sines on CH2, from 1 kHz to 10 MHz: the time per division shows 1 to 10 periods,
// the rule's own up to 250 kHz, and the trigger lies within the sine.
TEST_F(DsoProcedureTest, AutoSetShowsAFewPeriodsOfTheWiredGeneratorsSine) {
    corvanta::testing::WiredGenerator generator;
    ASSERT_TRUE(generator.plug(*bus, *dso, "ch2"));
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    app().Setting().CH[1].nDSOCHnProbe_Mux = 0;
    app().Setting().nSel_Trigger_Source = 1;
    for (const auto& sine : corvanta::testing::kWiredSines) {
        SCOPED_TRACE(std::to_string(sine.frequency) + " Hz");
        generator.startSine(sine.frequency);
        ASSERT_EQ(app().Device_AutoSet(), 1);
        const int index = app().Setting().CH[1].nDSOCHnVoltage_Per_DIV;
        const double level = (app().GetThisDeviceVoltageCursorSptr(5)->Voltage - app().Cursors().DCOffsetLevel(1)) *
                             10.0 * kVoltsPerDiv[index];
        corvanta::testing::expectSweepShowsTheSine(sine, app().Setting().nTime_Per_DIV_Index, level);
    }
}

// The set-up works on the trigger source's channel; the other stays as it was.
TEST_F(DsoProcedureTest, AutoSetWorksOnTheTriggerSourceChannel) {
    dso->setChannelInput(1, Signal::sine(1e3, 1.5));
    app().Setting().nSel_Trigger_Source = 1;
    app().Setting().CH[0].nDSOCHnVoltage_Per_DIV = 7;
    EXPECT_EQ(app().Device_AutoSet(), 1);
    EXPECT_EQ(app().Setting().CH[1].nDSOCHnVoltage_Per_DIV, 3);
    EXPECT_EQ(app().Setting().nTime_Per_DIV_Index, 11);
    EXPECT_EQ(app().Setting().CH[0].nDSOCHnVoltage_Per_DIV, 7);

    dso->setChannelInput(1, Signal::sine(1e3, 40.0));
    EXPECT_EQ(app().Device_AutoSet(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoFit);
    EXPECT_EQ(app().Setting().CH[1].nDSOCHnVoltage_Per_DIV, 0);
}

// A later calibration keeps the factory blocks; the restore makes them current again.
TEST_F(DsoProcedureTest, ALaterCalibrationKeepsTheFactoryBlocksWhichTheRestoreBringsBack) {
    EXPECT_EQ(app().LoadDefaultAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoFactoryBlock);

    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> first[2] = {dso->eepromBlock(1), dso->eepromBlock(2)};
    DsoInstrument::Errors drifted = dso->errors();
    drifted.triggerComparatorOffset = {drifted.triggerComparatorOffset[0] + 0.02,
                                       drifted.triggerComparatorOffset[1] - 0.02};
    dso->setErrors(drifted);
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(dso->eepromBlock(1 + channel), first[channel]);
        EXPECT_NE(dso->eepromBlock(3 + channel), first[channel]);
    }

    ASSERT_EQ(app().LoadDefaultAdjust_ThisDevice(), 1);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(dso->eepromBlock(3 + channel), first[channel]);
        EXPECT_EQ(app().Calibration().EncodeADJBlock(channel), first[channel]);
    }
}

// A page write that fails while CH1's current block is written is reported, and the block it left
// half written is not taken at the next binding: that takes CH1's factory block.
TEST_F(DsoProcedureTest, AFailedBlockWriteIsReportedAndTheHalfBlockIsNotLoadedAgain) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> factory = dso->eepromBlock(1);
    DsoInstrument::Errors drifted = dso->errors();
    drifted.offsetAfterAmplifier[0] += 0.01;
    dso->setErrors(drifted);
    bus->faults().add({.op = UsbOp::WriteEeprom, .reg = 3, .skip = 5, .count = 1});
    EXPECT_EQ(app().AutoAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::WriteFailed);
    EXPECT_FALSE(eeprom::hasMagic(dso->eepromBlock(3).data()));
    EXPECT_EQ(dso->eepromBlock(1), factory);

    Device& again = bind();
    EXPECT_EQ(again.app->Calibration().EncodeADJBlock(0), factory);
}

TEST_F(DsoProcedureTest, AnUnplugEndsTheProceduresAndKeepsTheFormerCorrections) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> before = app().Calibration().EncodeADJBlock(1);
    bus->faults().unplugOn(UsbOp::BulkRead, -1, 150);
    EXPECT_EQ(app().AutoAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoAnswer);
    EXPECT_EQ(app().Calibration().EncodeADJBlock(1), before);
    EXPECT_EQ(dso->eepromBlock(4), before);

    EXPECT_EQ(app().Device_AutoSet(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NotOpened);
}

} // namespace
