// The device thread against the simulated generator, with the test playing the main frame (it
// takes the store token on each new-data message, reads the bus and gives it back) and the page
// (it reads the posted readings).
#include "FgTestFixture.h"

#include "fg/CounterScales.h"
#include "kit/PageCommand.h"
#include "kit/testing/CaptureFaultSweep.h"
#include "messages/Messages.h"
#include "usb/sim/SimBus.h"

#include <chrono>
#include <cmath>

using corvanta::usbsim::FgInstrument;
using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

class FgThreadTest : public FgDeviceTest {
protected:
    Device& runningSetUp(int runType, int instance = 1) {
        fg = plugFg(instance);
        Device& d = addDevice(identityOf(*fg));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        d.app->SetNormalPageWindow(kNormalPage);
        FgDeviceSetting& s = d.app->Setting();
        s.nRunType = runType;
        s.bFC0AutoMode = 0; // the 1 s gate: one reading per second
        s.nFC0GateIndex = 2;
        s.ulStartWord = 335; // the output: 998.378 Hz
        return d;
    }

    // The page's copy of a reading, taken when its message has come.
    static FgDeviceSetting settingsOf(CFG6040App& app) {
        std::lock_guard lock(app.SettingsMutex());
        return app.Setting();
    }

    std::shared_ptr<FgInstrument> fg;
};

} // namespace

// Both counters read back what they measure, within one count of the 1 s gate; every FC0 reading
// stands on the bus in the store at the time it was read: a gate after the run's start, then a
// whole number of gates apart (a repeated reading writes no record), each within a poll.
TEST_F(FgThreadTest, CountersReachThePageAndFc0TheStoreAsABus) {
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    std::vector<BusValue> bus;
    for (std::size_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n)) << n;
        bus = drawOnce(d);
    }
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    const FgDeviceSetting s = settingsOf(app);
    EXPECT_NEAR(static_cast<double>(s.llFC0Count), FgInstrument::kDemoLowHz, 1.0);
    EXPECT_EQ(s.bFC0Overflow, 0);
    EXPECT_NEAR(static_cast<double>(s.llFC1Count) * app.GetFC1SampleRate(), 335 * 2.980233, 1.5);
    EXPECT_GE(sink.count(corvanta::WMU_FC0_RESULT), 4u);
    EXPECT_GE(sink.count(corvanta::WMU_FC1_RESULT), 4u);
    for (const auto& m : sink.messages(corvanta::WMU_FC0_RESULT))
        EXPECT_EQ(m.target, kNormalPage);

    // The store: the readings of the passes, each from the time it was read on.
    ASSERT_FALSE(bus.empty());
    constexpr double kGate = 1e9, kPoll = 0.15e9;
    EXPECT_NEAR(static_cast<double>(bus.front().time), kGate, kPoll);
    for (std::size_t i = 0; i < bus.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(bus[i].value), FgInstrument::kDemoLowHz, 1.0) << bus[i].time;
        if (i == 0)
            continue;
        const double gates = static_cast<double>(bus[i].time - bus[i - 1].time) / kGate;
        EXPECT_GE(gates, 0.8) << "records at least a gate apart";
        EXPECT_NEAR(gates, std::round(gates), kPoll / kGate) << "a whole number of gates apart";
    }
    EXPECT_DOUBLE_EQ(d.block->pSharedMem->TimeBase, 1e9);
    EXPECT_EQ(app.Setting().usDDSControlWord, 0xFFFF) << "the next run writes the control word";
    EXPECT_EQ(fg->outputFrequencyNow(), 0.0) << "the output stops with the run";
}

// A run stopped inside FC0's 10 s gate, 8 s after its first reading: the reading ends at the
// stop, not a gate after it, since the instrument counted no further.
TEST_F(FgThreadTest, ARunStoppedInsideAGateEndsItsLastReadingAtTheStop) {
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    app.Setting().nFC0GateIndex = 0; // 10 s
    corvanta::VirtualClock* clock = corvanta::usbsim::SimBus::current()->virtualClock();
    ASSERT_NE(clock, nullptr);
    const std::uint64_t before = app.FC0Reading().number;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // Each capture is shown (FC1's readings come every second) until FC0's first reading is in the
    // store; that one is left unshown, so the run waits and its clock stands.
    std::vector<BusValue> bus;
    for (std::size_t n = 1; bus.empty(); ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n)) << n;
        ASSERT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
        if (app.FC0Reading().number > before)
            bus = decodeBus(*d.block->pSharedMem);
        if (bus.empty())
            corvanta::StoreHandOver::releaseAfterRead(d.block.get());
        else
            d.block->hExecEvent->set();
    }
    ASSERT_EQ(bus.size(), 1u);
    EXPECT_NEAR(static_cast<double>(bus[0].time), 10e9, 0.15e9);
    const std::int64_t readAt = clock->nowNs();
    clock->advanceNs(8'000'000'000);
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    const std::int64_t stoppedAt = clock->nowNs();

    ASSERT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
    const std::int64_t end = d.block->pSharedMem->EndTime;
    EXPECT_EQ(decodeBus(*d.block->pSharedMem).size(), 1u);
    corvanta::StoreHandOver::releaseAfterRead(d.block.get());
    EXPECT_GE(end, bus[0].time + 8'000'000'000);
    EXPECT_LE(end, bus[0].time + (stoppedAt - readAt) + 100'000'000) << "at the stop";
}

// The generator counts a rising frequency (every reading differs from the one before) for a time
// measured on the device clock: with the 1 s gate while FC1 finishes five times a second, with the
// 10 ms gate and in the automatic range. The store then holds one record per reading taken (a pass
// in which only FC1 finished adds none), the first a gate after the start, and reaches to within 5 %
// of the time the generator ran.
TEST_F(FgThreadTest, TheStoreHoldsEachReadingOnceAtTheTimeItWasRead) {
    const struct {
        const char* name;
        int automatic;
        int gateIndex;
        unsigned startWord; // the output FC1 counts
        double firstGateNs;
        double startHz;
        double risePerSecond;
        std::int64_t runNs;
    } cases[] = {
        {"1 s gate, FC1 on 200 ms gates", 0, 2, 335544, 1e9, 1e3, 100.0, 40'000'000'000},
        {"10 ms gate", 0, 8, 335, 1e7, 10e3, 25e3, 10'000'000'000},
        {"automatic range", 1, 2, 335, 1e8, 12e3, 500.0, 20'000'000'000},
    };
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 1}); // nobody draws here
    const std::shared_ptr<corvanta::Clock> clock = corvanta::deviceClock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(app.SettingsMutex());
            FgDeviceSetting& s = app.Setting();
            s.bFC0LowFreqInput = 1;
            s.nFC0Quantity = FgDeviceSetting::Frequency;
            s.bFC0AutoMode = c.automatic;
            s.nFC0GateIndex = c.gateIndex;
            s.ulStartWord = c.startWord;
        }
        const double t0 = static_cast<double>(clock->nowNs()) * 1e-9;
        FgInstrument::Inputs inputs = fg->inputs();
        inputs.lowFrequency = Signal::custom([t0, f0 = c.startHz, k = c.risePerSecond](double t) {
            const double s = std::max(0.0, t - t0);
            const double cycles = f0 * s + 0.5 * k * s * s;
            return cycles - std::floor(cycles) < 0.5 ? 5.0 : 0.0;
        });
        fg->setInputs(inputs);

        const std::uint64_t before = app.FC0Reading().number;
        const std::int64_t asked = clock->nowNs();
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        // The instrument started counting with the output's start pulse (after its power-up).
        std::int64_t start = 0;
        ASSERT_TRUE(waitUntil([&] {
            start = static_cast<std::int64_t>(std::llround(fg->outputStart() * 1e9));
            return start >= asked;
        }));
        ASSERT_TRUE(waitUntil([&] { return clock->nowNs() - start >= c.runNs; }, 60s));
        const std::uint64_t then = app.FC0Reading().number;
        ASSERT_TRUE(waitUntil([&] { return app.FC0Reading().number > then; }, 60s));
        ASSERT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
        const std::int64_t ran = clock->nowNs() - start;
        const std::uint64_t taken = app.FC0Reading().number - before;
        const ValueChangeStore& st = *d.block->pSharedMem;
        const std::int64_t records = st.readableTimeCount();
        const std::int64_t first = records > 0 ? st.ChangeTime[0] : -1;
        const std::int64_t end = st.EndTime;
        d.block->hExecEvent->set();
        ASSERT_EQ(app.Stop_Thread_Device(0), 1);

        EXPECT_GE(taken, 10u);
        EXPECT_EQ(records, static_cast<std::int64_t>(taken)) << "one record per reading taken";
        EXPECT_GE(static_cast<double>(first), 0.9 * c.firstGateNs) << "the first reading a gate after the start";
        EXPECT_LE(static_cast<double>(first), c.firstGateNs + 0.25e9);
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(ran), 0.05 * static_cast<double>(ran))
            << "the readings span the time the generator ran";
    }
}

// Periods and pulse widths on the low-frequency input, counted with the chosen clock.
TEST_F(FgThreadTest, PeriodAndPulseWidthsReadBackWithinOneClock) {
    struct Case {
        int quantity;
        int clock;
        double expected;
    };
    const double period = 1.0 / FgInstrument::kDemoLowHz;
    const Case cases[] = {
        {FgDeviceSetting::Period, 0, period * 1e8},
        {FgDeviceSetting::PositiveWidth, 3, 0.25 * period * 1e7},
        {FgDeviceSetting::NegativeWidth, 6, 0.75 * period * 1e6},
    };
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    // Nobody draws here: the thread does not wait long for a frame.
    app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
    for (const Case& c : cases) {
        {
            std::lock_guard lock(app.SettingsMutex());
            app.Setting().nFC0Quantity = c.quantity;
            app.Setting().nFC0ClockIndex = c.clock;
        }
        sink.clear();
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_FC0_RESULT, 2));
        ASSERT_EQ(app.Stop_Thread_Device(0), 1);
        const FgDeviceSetting s = settingsOf(app);
        EXPECT_NEAR(static_cast<double>(s.llFC0Count), c.expected, 1.0) << c.quantity;
        const double clocks[] = {1e8, 5e7, 2.5e7, 1e7, 5e6, 2.5e6, 1e6};
        EXPECT_DOUBLE_EQ(app.GetThisDeviceSampleRate(), clocks[c.clock]) << "count / R is the time";
    }
}

// Single run type: the run lasts until both counters have a reading, whichever gate ends first,
// then a beep and the page told. FC1's reading is the output's frequency; every reading posted is
// one taken (none at the run's end that the counter did not finish).
TEST_F(FgThreadTest, SingleRunEndsOnceBothCountersHaveAReading) {
    const struct {
        const char* name;
        unsigned startWord;
        int fc0Automatic;
        double fc1Resolution; // Hz: one count of FC1's gate
    } cases[] = {
        {"1 MHz: FC1's 200 ms gate after FC0's first automatic gate of 100 ms", 335544, 1, 5.0},
        {"59.6 Hz: FC1's 2 s gate after FC0's 1 s gate", 20, 0, 0.5},
    };
    int beeps = 0;
    corvanta::setSystemBeep([&] { ++beeps; });
    Device& d = runningSetUp(2);
    CFG6040App& app = *d.app;
    app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.Setting().ulStartWord = c.startWord;
        app.Setting().bFC0AutoMode = c.fc0Automatic;
        sink.clear();
        beeps = 0;
        const std::uint64_t fc0Before = app.FC0Reading().number;
        const std::uint64_t fc1Before = app.FC1Reading().number;
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_SINGLE_CAPTURE_DONE, 1));
        EXPECT_TRUE(waitUntil([&] { return app.GetThisDeviceRunStatus() == 0; }));
        app.Stop_Thread_Device(0); // as the page does on the message: the ended thread is joined
        EXPECT_EQ(beeps, 1);
        EXPECT_GE(sink.count(corvanta::WMU_DEVICE_NEW_DATA), 2u) << "FC0's reading, then FC1's";
        EXPECT_EQ(sink.count(corvanta::WMU_FC1_RESULT), 1u);
        const FgProgramming::Reading fc1 = app.FC1Reading();
        ASSERT_EQ(fc1.number, fc1Before + 1);
        EXPECT_NEAR(static_cast<double>(fc1.setup.llFC1Count) * corvanta::fg::FC1Rate(fc1.setup),
                    c.startWord * 2.980233, c.fc1Resolution);
        EXPECT_GE(app.FC0Reading().number, fc0Before + 1);
        EXPECT_EQ(sink.count(corvanta::WMU_FC0_RESULT), app.FC0Reading().number - fc0Before)
            << "every reading posted is one taken";
    }
    corvanta::setSystemBeep(nullptr);
}

// A change on the page reaches the running thread at its next poll: it programs the instrument
// again (without the unchanged control word) and the stream starts over.
TEST_F(FgThreadTest, ASettingChangeReprogramsTheRunningInstrument) {
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    d.usb->clearWrites();
    {
        std::lock_guard lock(app.SettingsMutex());
        app.Setting().ulStartWord = 83886;
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(waitUntil([&] { return fg->ddsStartWord() == 83886u; }));
    ASSERT_TRUE(waitUntil([&] { return fg->outputFrequencyNow() > 0.0; }));
    EXPECT_NEAR(fg->outputFrequencyNow(), 83886 * 2.980233, 0.5);
    const auto high = d.usb->writesOf(98);
    ASSERT_FALSE(high.empty());
    EXPECT_EQ(high.front(), 0xC7) << "the start word first (0xC7AE): the control word did not change";
    EXPECT_EQ(d.usb->writesOf(32).front(), 0x01) << "a reset before the programming";
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
}

// An unplugged generator ends the run as lost (no hang) and comes back with the device manager's poll.
TEST_F(FgThreadTest, UnplugEndsTheRunAndReplugReconnects) {
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    std::vector<CSizingControlBar*> bars;
    d.app->CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0);
    // The generator streams on: a capture announced after the first drawing is drawn by nobody
    // here, and the thread must not sit out the main window's full hand-over time for it before it
    // sees the instrument gone.
    app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    bus->unplug(*fg);
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceRunStatus() == 0; }));
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    bool reported = false;
    for (const auto& m : sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS))
        reported = reported || (m.target == kKivaroPage && m.lParam == CONNECT_STATUS_DISCONNECT);
    EXPECT_TRUE(reported);
    app.Stop_Thread_Device(0);

    EXPECT_EQ(app.CheckThisDeviceChange(), 0) << "still gone";
    bus->plug(fg);
    EXPECT_EQ(app.CheckThisDeviceChange(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    app.Stop_Thread_ReadExtKey();
    EXPECT_EQ(app.Run_Thread_Device(), 1) << "runs again";
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 2));
    drawOnce(d);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

// The Run key with its run/stop function: while idle the watch asks the page to run, while running
// the thread asks it to stop.
TEST_F(FgThreadTest, TheRunKeyAsksThePageToRunAndToStop) {
    Device& d = runningSetUp(0);
    CFG6040App& app = *d.app;
    app.ThisDeviceIsBeginWork();
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceReadExtKeyRunStatus() == 1; }));
    fg->pressRunKey();
    ASSERT_TRUE(sink.waitFor(corvanta::WM_COMMAND, 1));
    EXPECT_EQ(sink.messages(corvanta::WM_COMMAND).back().wParam, static_cast<unsigned>(CFG6040App::IdRunStop));
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceReadExtKeyRunStatus() == 0; }));

    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // The main frame shows every capture the thread announces: the thread looks at the key after
    // each one is shown, so a capture left undrawn would hold the answer back by its whole wait.
    corvanta::testing::ShowingFrame frame(sink, d.block.get());
    ASSERT_TRUE(frame.showUntil([&] { return sink.count(corvanta::WMU_DEVICE_NEW_DATA) >= 1; }, [] { return true; }));
    fg->pressRunKey();
    // The key is answered within a reading or two (one a second) of the press.
    EXPECT_TRUE(frame.showUntil([&] { return sink.count(corvanta::WM_COMMAND) >= 2; }, [] { return true; }));
    EXPECT_EQ(sink.messages(corvanta::WM_COMMAND).back().wParam, static_cast<unsigned>(CFG6040App::IdRunStop));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

// An instrument lost while a counter's reading is read (after its first byte): no part of that
// reading reaches the page or the store, nor does a reading of the lost instrument at the run's
// end. The page keeps whole readings, the store the last capture, and the run ends with the
// instrument lost.
TEST_F(FgThreadTest, ACounterLostInItsReadingShowsNoPartOfIt) {
    struct Case {
        const char* counter;
        int middleByte; // the register read after the first byte
    };
    const Case cases[] = {{"FC0", 91}, {"FC1", 75}};
    int instance = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        Device& d = runningSetUp(2, instance++);
        CFG6040App& app = *d.app;
        // Nobody draws a capture of the failed run: the thread does not wait long for a frame.
        app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
        sink.clear();
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
        const std::vector<BusValue> shown = drawOnce(d);
        ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
        app.Stop_Thread_Device(0);
        const FgDeviceSetting good = settingsOf(app);
        ASSERT_NEAR(static_cast<double>(good.llFC0Count), FgInstrument::kDemoLowHz, 1.0);
        ASSERT_GT(good.llFC1Count, 0xFF) << "a reading of two bytes";

        {
            std::lock_guard lock(app.SettingsMutex());
            app.Setting().nRunType = 0;
        }
        bus->faults().unplugOn(corvanta::usbsim::UsbOp::ReadRegister, c.middleByte);
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
        app.Stop_Thread_Device(0);
        bus->faults().clear();
        EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
        // The page shows whole readings only: FC0's may be one read before FC1 was lost.
        const FgDeviceSetting after = settingsOf(app);
        EXPECT_NEAR(static_cast<double>(after.llFC0Count), FgInstrument::kDemoLowHz, 1.0);
        EXPECT_EQ(after.llFC1Count, good.llFC1Count);
        const std::vector<BusValue> kept = drawOnce(d);
        ASSERT_EQ(kept.size(), shown.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].value, shown[i].value) << "the last capture stays";
    }
}

// A write of the programming that fails once (a DDS word, FC1's gate) leaves the instrument
// programmed otherwise than the page shows: the run ends with the instrument lost, its output off,
// and nothing is announced as measured.
TEST_F(FgThreadTest, AProgrammingWriteThatFailsEndsTheRunAsLost) {
    struct Case {
        const char* what;
        int reg;
        int skip;
    };
    const Case cases[] = {{"the start word's low part", 98, 1}, {"FC1's gate", 53, 0}};
    int instance = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device& d = runningSetUp(0, instance++);
        CFG6040App& app = *d.app;
        app.SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 20});
        sink.clear();
        corvanta::usbsim::FaultRule rule;
        rule.op = corvanta::usbsim::UsbOp::WriteRegister;
        rule.reg = c.reg;
        rule.skip = c.skip;
        bus->faults().add(rule);
        app.Run_Thread_Device(); // 0 when the run ended before it reported running
        ASSERT_TRUE(
            waitUntil([&] { return !app.AcquisitionThreadAlive() || sink.count(corvanta::WMU_DEVICE_NEW_DATA) > 0; }));
        app.Stop_Thread_Device(0);
        bus->faults().clear();
        EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
        EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_NEW_DATA), 0u);
        EXPECT_EQ(fg->outputFrequencyNow(), 0.0);
    }
}
