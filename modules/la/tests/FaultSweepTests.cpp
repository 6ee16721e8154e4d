// The kit's fault sweep over every capture path of the logic analyzer, the test showing each capture
// announced as the main frame does: a single capture from memory in each sample mode (normal, double,
// the external clock, the low-speed rates, and the fastest rate, read but not converted), the start of
// the low-speed FIFO stream, and an automatic capture whose trigger is forced.
#include "LaTestFixture.h"

#include "kit/testing/CaptureFaultSweep.h"
#include "usb/sim/Signal.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

class LaFaultSweepTest : public LaDeviceTest {
protected:
    // An analyzer showing a 1 MHz clock on channel 2 and a 3 Hz one on channel 5 (10 MHz on the
    // external clock input), the device a document is read into, and the hooks of the sweep around `run`
    // (a run of the device that ends by itself).
    corvanta::testing::CaptureFaultHooks setUpSweep(std::function<bool()> run) {
        m_device = &addLa(m_la);
        m_app = m_device->app.get();
        m_la->setLogicInput(2, Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
        m_la->setLogicInput(5, Signal::square(3.0, 0.0, 3.3, 0.5, 0.05));
        m_la->setClockInput(Signal::square(10e6, 0.0, 3.3));
        m_app->SetNormalPageWindow(kNormalPage);
        {
            std::lock_guard settings(m_app->SettingsMutex());
            LaDeviceSetting& s = m_app->Setting();
            s.fTriggerVoltage = 3.3f;
            s.setExtClockPeriod("100ns");
        }
        // The device a document is read into, bound to an instrument of its own that is gone again,
        // so that its threads never reach the instrument under test.
        auto other = plugLa(7);
        m_reader = &addDevice(identityOf(*other));
        bus->unplug(*other);

        m_frame.emplace(sink, m_device->block.get());
        auto hooks = corvanta::testing::instrumentHooks(*m_app, m_device->block.get(), *m_reader->app,
                                                        m_reader->block.get(), [this] { return m_frame->lastShown; });
        hooks.singleCapture = std::move(run);
        hooks.shown = [this] { return m_frame->shown; };
        return hooks;
    }

    void setMode(int sampleIndex, int runType) {
        std::lock_guard settings(m_app->SettingsMutex());
        m_app->Setting().nSampleRateIndex = sampleIndex;
        m_app->Setting().nRunType = runType;
        m_app->UpdateThisDeviceSampleMode();
    }

    // Shows every capture announced until done() holds or the acquisition has ended; false when
    // neither came in time.
    bool showUntil(const std::function<bool()>& done) {
        return m_frame->showUntil(done, [this] { return m_app->AcquisitionThreadAlive(); });
    }

    // Triggers on the state of one channel alone.
    void setTrigger(int channel, int state) {
        std::lock_guard settings(m_app->SettingsMutex());
        m_app->Setting().pTriggerStatus = {};
        m_app->Setting().pTriggerStatus[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(state);
    }

    // A single capture at the sampling index triggering on the rising edge of the channel, shown.
    bool singleShown(int sampleIndex, int triggerChannel = 2) {
        setMode(sampleIndex, corvanta::LA_RUN_SINGLE);
        setTrigger(triggerChannel, corvanta::LA_TRIGGER_RISING);
        return !m_app->Run_Thread_Device() || showUntil([] { return false; });
    }

    std::shared_ptr<corvanta::usbsim::LaInstrument> m_la;
    Device* m_device = nullptr;
    CTiko_LAApp* m_app = nullptr;
    Device* m_reader = nullptr;
    std::optional<corvanta::testing::ShowingFrame> m_frame;
};

} // namespace

TEST_F(LaFaultSweepTest, FaultsAtEveryCallOfASingleCaptureInEachSampleModeEndTheRunCleanlyAndItIsFoundAgain) {
    struct Mode {
        const char* name;
        int sampleIndex;
        int triggerChannel;
    };
    const Mode modes[] = {
        {"10 MHz", 22, 2},
        {"200 MHz, two samples a record", 26, 2},
        {"the external clock", 0, 2},
        {"100 Hz from memory", 7, 5},
        {"400 MHz, read but not converted", 27, 2},
    };
    int index = 22, trigger = 2;
    const auto hooks = setUpSweep([&] { return singleShown(index, trigger); });
    hooks.quiet();
    ASSERT_TRUE(singleShown(22)); // the last good capture
    ASSERT_EQ(m_frame->shown, 1);
    ASSERT_FALSE(m_frame->lastShown.empty());
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        index = mode.sampleIndex;
        trigger = mode.triggerChannel;
        corvanta::testing::sweepCaptureFaults(*bus, m_la, hooks, 30, 1);
        if (HasFatalFailure())
            return;
    }
}

// Runs that go on until stopped: the low-speed stream (sampling index 7, automatic), and automatic
// captures from memory that are forced for want of a trigger (channel 0 high, with channel 0 open).
// Each run is stopped once it showed a capture; a capture from memory first is the last good one,
// which the run must not lose to a fault.
TEST_F(LaFaultSweepTest, FaultsAtEveryCallOfARunUntilItsFirstCaptureEndTheRunCleanlyAndItIsFoundAgain) {
    struct Run {
        const char* name;
        int sampleIndex;
        int triggerChannel;
        int triggerState;
        int leastCalls;
        int leastBulkReads;
    };
    const Run runs[] = {
        {"the low-speed stream", 7, 2, corvanta::LA_TRIGGER_RISING, 10, 0}, // a stream has no bulk reads
        {"an automatic capture forced", 22, 0, corvanta::LA_TRIGGER_HIGH, 30, 1},
    };
    const Run* run = &runs[0];
    const auto hooks = setUpSweep([&] {
        const int shownBefore = m_frame->shown;
        setMode(run->sampleIndex, corvanta::LA_RUN_AUTO);
        setTrigger(run->triggerChannel, run->triggerState);
        if (!m_app->Run_Thread_Device())
            return true;
        const bool passed = showUntil([&] { return m_frame->shown > shownBefore; });
        const bool endedBySelf = !m_app->AcquisitionThreadAlive();
        m_app->Stop_Thread_Device(0);
        if (passed && !endedBySelf)
            m_frame->showAfterStop();
        return passed && !m_app->AcquisitionThreadAlive();
    });
    // The test's frame draws nothing while it stops a run: a capture announced then is not waited
    // for longer than a moment.
    m_app->SetHandOverTimeouts({.takeStoreMs = 5000, .shownMs = 10000, .stopGraceMs = 10});
    hooks.quiet();
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(singleShown(22));
        run = &r;
        corvanta::testing::sweepCaptureFaults(*bus, m_la, hooks, r.leastCalls, r.leastBulkReads);
        if (HasFatalFailure())
            return;
    }
    const std::vector<int> force = m_device->usb->writesOf(142);
    EXPECT_NE(std::find(force.begin(), force.end(), 1), force.end()) << "a trigger was forced";
}
