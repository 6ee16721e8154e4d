// Auto-set and self-calibration of the mixed-signal device on a simulated instrument with its own
// offset errors.
#include "MsoTestFixture.h"

#include "device/MsoCalibrationAccess.h"
#include "device/MsoSelfCalibration.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/CalibrationEeprom.h"
#include "kit/ProcedureSteps.h"
#include "kit/testing/AutoSetSines.h"
#include "kit/testing/WiredGenerator.h"
#include "kit/VoltageCursorData.h"
#include "store/StoreHandOver.h"
#include "usb/sim/Signal.h"

#include <cmath>

using corvanta::ProcedureOutcome;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;
using corvanta::usbsim::UsbOp;
namespace eeprom = corvanta::calibrationeeprom;

namespace {

constexpr double kVoltsPerDiv[11] = {5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002};

// A device as the device manager leaves it: bound, with its measurement record, signals and a
// free store; no thread running.
class MsoProcedureTest : public MsoDeviceTest {
protected:
    void SetUp() override {
        MsoDeviceTest::SetUp();
        mso = plugMso(1);
        mso->setLogicInput(0, Signal::open()); // the threshold calibration wants its probes off
        mso->setLogicInput(9, Signal::open());
        dev = &bind();
    }

    Device& bind() {
        Device& d = addDevice(identityOf(*mso));
        d.app->InitialThisDeviceAutoCalResult();
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        return d;
    }

    CVemora_MApp& app() { return *dev->app; }

    // The offset error left with the corrections applied (normal use), grounded, in offset-converter
    // codes, at a volts-per-division index and offset level.
    int residual(int voltIndex, double level) {
        MsoCalibrationAccess access(app());
        EXPECT_TRUE(access.open());
        access.backupSettings();
        access.enterCalibrationSetup();
        access.setVoltIndex(voltIndex);
        access.setOffsetLevel(level);
        std::vector<unsigned> values;
        EXPECT_TRUE(corvanta::procedure::captureOnce(access, 0));
        EXPECT_TRUE(access.readAnalog(values));
        access.close();
        access.restoreSettings();
        return MsoSelfCalibration(access).Cal_OSCO_Value_Average(values, level);
    }

    std::shared_ptr<MsoInstrument> mso;
    Device* dev = nullptr;
};

// The table of signals, worked out by hand from the set-up's rules. The range: the most sensitive
// index at which the peak stays within about four divisions (the codes 102.3 .. 920.7). The sweep:
// the first time per division from index 8 on whose sample rate (25 kHz at 8, 1-2.5-5 steps, 100
// MHz from 19 on) puts more than 100 samples into each half period: a rate above 200 x f; none
// reaches that from 500 kHz on, and the set-up takes the fastest time per division that shows
// three periods. The frequencies are not multiples of the first look's 10 kHz, so that look sees
// the whole amplitude.
TEST_F(MsoProcedureTest, AutoSetChoosesTheRangeSweepAndTriggerTheRulesGive) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mso->setAnalogInput(c.signal);
        app().Setting().VoltPerDivIndex = 6; // somewhere else to start from
        app().Setting().TimePerDivIndex = 3;
        app().Setting().ExtButtonFunction = 2;
        EXPECT_EQ(app().Device_AutoSet(), 1);
        EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::Done);
        EXPECT_EQ(app().Setting().VoltPerDivIndex, c.voltIndex);
        EXPECT_EQ(app().Setting().TimePerDivIndex, c.timeIndex);
        EXPECT_EQ(app().Setting().TriggerSource, 1);
        EXPECT_EQ(app().Setting().DSOTriggerCondition, 3);
        // The trigger in the middle of the trace, within a tenth of a division.
        const double volts = app().GetThisDeviceVoltageCursorSptr(1)->Voltage * 10.0 * kVoltsPerDiv[c.voltIndex];
        EXPECT_NEAR(volts, c.middle, kVoltsPerDiv[c.voltIndex]);
        EXPECT_EQ(app().Setting().ExtButtonFunction, 2) << "the Run key's function comes back";
        EXPECT_EQ(app().Setting().ForcedTrigger, 0);
    }
}

// Sines from 1 kHz to 10 MHz, round and off-round, on a stopped instrument: whatever the
// frequency, the set-up chooses the range that shows the signal over 2 to 8 divisions without
// clipping, and puts the trigger inside the signal. (A round frequency is a whole multiple of the
// slow sweeps' rates, whose captures then see one phase in every sample.)
TEST_F(MsoProcedureTest, AutoSetFitsSinesOfAnyFrequencyRoundOrNot) {
    for (const auto& c : corvanta::testing::kAutoSetSines) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.amplitude) + " V");
        mso->setAnalogInput(Signal::sine(c.frequency, c.amplitude));
        app().Setting().VoltPerDivIndex = 6;
        app().Setting().TimePerDivIndex = 3;
        ASSERT_EQ(app().Device_AutoSet(), 1);
        const int index = app().Setting().VoltPerDivIndex;
        const double level = (app().GetThisDeviceVoltageCursorSptr(1)->Voltage - app().GetThisDeviceVoltageCursorSptr(0)->Voltage) *
                             10.0 * kVoltsPerDiv[index];
        corvanta::testing::expectSineFitted(c, kVoltsPerDiv[index], *app().GetThisDeviceAutoCalResultSPtr(0), 1023u,
                                            level);
    }
}

// The generator's sines on the analog input, from 1 kHz to 10 MHz: the time per division shows 1
// to 10 periods, the rule's own up to 250 kHz, and the trigger lies within the sine.
TEST_F(MsoProcedureTest, AutoSetShowsAFewPeriodsOfTheWiredGeneratorsSine) {
    corvanta::testing::WiredGenerator generator;
    ASSERT_TRUE(generator.plug(*bus, *mso, "analog"));
    for (const auto& sine : corvanta::testing::kWiredSines) {
        SCOPED_TRACE(std::to_string(sine.frequency) + " Hz");
        generator.startSine(sine.frequency);
        ASSERT_EQ(app().Device_AutoSet(), 1);
        const int index = app().Setting().VoltPerDivIndex;
        const double level =
            (app().GetThisDeviceVoltageCursorSptr(1)->Voltage - app().GetThisDeviceVoltageCursorSptr(0)->Voltage) *
            10.0 * kVoltsPerDiv[index];
        corvanta::testing::expectSweepShowsTheSine(sine, app().Setting().TimePerDivIndex, level);
    }
}

// A signal that overdrives the input at every range cannot be fitted: the rules would go between
// narrowing and widening for ever; the set-up ends at the largest range and says so.
TEST_F(MsoProcedureTest, AutoSetOfASignalTooLargeForEveryRangeFailsAtTheLargestRange) {
    mso->setAnalogInput(Signal::sine(1e3, 40.0));
    EXPECT_EQ(app().Device_AutoSet(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoFit);
    EXPECT_EQ(app().Setting().VoltPerDivIndex, 0);
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeBoth(dev->block.get())) << "the store was given back";
    corvanta::StoreHandOver::releaseAfterRead(dev->block.get());
}

TEST_F(MsoProcedureTest, AnUnplugEndsTheAutoSetAsAFailure) {
    mso->setAnalogInput(Signal::sine(1e3, 1.5));
    bus->faults().unplugOn(UsbOp::BulkRead, -1, 2);
    EXPECT_EQ(app().Device_AutoSet(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoAnswer);
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeBoth(dev->block.get()));
    corvanta::StoreHandOver::releaseAfterRead(dev->block.get());

    EXPECT_EQ(app().Device_AutoSet(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NotOpened);
}

// The calibration of a unit with its own errors: afterwards each remaining error is within one
// step of its correction, the settings are as they were, and both blocks hold the result.
TEST_F(MsoProcedureTest, SelfCalibrationFindsTheUnitsErrors) {
    const MsoInstrument::Errors e = mso->errors();
    app().Setting().VoltPerDivIndex = 4;
    app().Setting().TimePerDivIndex = 12;
    app().SetThisDeviceVoltageCursorVoltage(0, 0.1, 1, 0);
    EXPECT_GT(std::abs(residual(10, 0.3)), 2) << "uncalibrated, the unit is off";

    const std::int64_t begin = bus->clock().nowNs();
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::Done);
    // What a user waits for it, in the instrument's own time (its settling pauses and transfers):
    // no more than half a minute.
    const double seconds = static_cast<double>(bus->clock().nowNs() - begin) * 1e-9;
    EXPECT_LE(seconds, 30.0);
    RecordProperty("calibrationInstrumentSeconds", std::to_string(seconds));

    for (auto [index, level] : {std::pair{0, 0.0}, {5, 0.2}, {10, -0.3}, {7, 0.15}})
        EXPECT_LE(std::abs(residual(index, level)), 1) << index << " " << level;
    // The trigger window's middle lies where the grounded input (its offset at the amplifier's
    // gain of 2) meets the comparator's offset.
    const double grounded = e.offsetAfterAmplifier + 2 * e.offsetBeforeAmplifier;
    EXPECT_NEAR(app().Calibration().triggerAdjust(), (grounded - e.triggerComparatorOffset) * 409.6, 1.5);
    const double step = 18.75 / 1024;
    EXPECT_NEAR(app().Calibration().thresholdAdjust(0), e.thresholdA, step);
    EXPECT_NEAR(app().Calibration().thresholdAdjust(1), 0.7 * e.thresholdB, step);

    EXPECT_EQ(app().Setting().VoltPerDivIndex, 4);
    EXPECT_EQ(app().Setting().TimePerDivIndex, 12);
    EXPECT_DOUBLE_EQ(app().GetThisDeviceVoltageCursorSptr(0)->Voltage, 0.1);

    const std::vector<std::uint8_t> factory = mso->eepromBlock(1);
    EXPECT_TRUE(eeprom::hasMagic(factory.data()));
    EXPECT_EQ(mso->eepromBlock(2), factory);
    EXPECT_EQ(factory, app().EncodeADJBlock());
}

// The first calibration stays as the factory one; a later one replaces only the current block, and
// the factory restore brings the first back.
TEST_F(MsoProcedureTest, ALaterCalibrationKeepsTheFactoryBlockWhichTheRestoreBringsBack) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> first = mso->eepromBlock(1);
    const MsoCorrections firstCorrections = app().Calibration().corrections();

    MsoInstrument::Errors drifted = mso->errors();
    drifted.offsetAfterAmplifier += 0.01;
    drifted.triggerComparatorOffset -= 0.01;
    mso->setErrors(drifted);
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    EXPECT_EQ(mso->eepromBlock(1), first);
    EXPECT_NE(mso->eepromBlock(2), first);
    EXPECT_NE(app().Calibration().triggerAdjust(), firstCorrections.TriggerAdjust);

    ASSERT_EQ(app().LoadDefaultAdjust_ThisDevice(), 1);
    EXPECT_EQ(mso->eepromBlock(2), first);
    EXPECT_EQ(app().Calibration().triggerAdjust(), firstCorrections.TriggerAdjust);
    EXPECT_EQ(app().Calibration().offsetAdjust(), firstCorrections.OffsetAdjust);
}

TEST_F(MsoProcedureTest, ARestoreWithoutAFactoryBlockChangesNothingAndSaysSo) {
    EXPECT_EQ(app().LoadDefaultAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoFactoryBlock);
    EXPECT_FALSE(eeprom::hasMagic(mso->eepromBlock(2).data()));
}

// A page write that fails while the current block is written is reported, and the block it left
// half written is not taken at the next binding: that takes the factory block.
TEST_F(MsoProcedureTest, AFailedBlockWriteIsReportedAndTheHalfBlockIsNotLoadedAgain) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> factory = mso->eepromBlock(1);

    MsoInstrument::Errors drifted = mso->errors();
    drifted.offsetAfterAmplifier += 0.01;
    mso->setErrors(drifted);
    bus->faults().add({.op = UsbOp::WriteEeprom, .reg = 2, .skip = 7, .count = 1});
    EXPECT_EQ(app().AutoAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::WriteFailed);
    EXPECT_FALSE(eeprom::hasMagic(mso->eepromBlock(2).data()));
    EXPECT_EQ(mso->eepromBlock(1), factory);

    Device& again = bind();
    EXPECT_EQ(again.app->EncodeADJBlock(), factory) << "the factory block, not the half-written one";
}

// A probe left on a pod's first channel: the threshold it measures is the signal's, not the
// comparator's. The calibration says so and keeps what it had.
TEST_F(MsoProcedureTest, ASignalLeftOnAPodEndsTheCalibrationWithoutWritingIt) {
    mso->setLogicInput(9, Signal::square(1e6, 0.0, 3.3));
    EXPECT_EQ(app().AutoAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::OutOfRange);
    EXPECT_FALSE(eeprom::hasMagic(mso->eepromBlock(1).data()));
    EXPECT_EQ(app().Calibration().thresholdAdjust(1), 0.0f);
    EXPECT_EQ(app().Calibration().triggerAdjust(), 0) << "the former corrections stay in use";
}

// An instrument that goes away part-way: the calibration fails, the corrections in use before stay
// and nothing is written.
TEST_F(MsoProcedureTest, AnUnplugDuringTheCalibrationKeepsTheFormerCorrections) {
    ASSERT_EQ(app().AutoAdjust_ThisDevice(), 1);
    const std::vector<std::uint8_t> before = app().EncodeADJBlock();
    bus->faults().unplugOn(UsbOp::BulkRead, -1, 40);
    EXPECT_EQ(app().AutoAdjust_ThisDevice(), 0);
    EXPECT_EQ(app().LastProcedureOutcome(), ProcedureOutcome::NoAnswer);
    EXPECT_EQ(app().EncodeADJBlock(), before);
    EXPECT_EQ(mso->eepromBlock(2), before);
}

} // namespace
