// The kit's fault sweep over a capture of the mixed-signal instrument, with the test's frame showing
// each capture: a single capture from its memory, and the start of a roll stream from its FIFO.
#include "CaptureFixture.h"

#include "kit/testing/CaptureFaultSweep.h"

using capture::storedChanges;
using namespace std::chrono_literals;

namespace {

class MsoFaultSweepTest : public MsoCaptureTest {
protected:
    // A device showing a 1 MHz clock on logic channel 2, the device a document is read into, and
    // the hooks of the sweep around `run` (a run of the device that ends by itself).
    corvanta::testing::CaptureFaultHooks setUpSweep(std::function<bool()> run) {
        makeDevice();
        mso->setLogicInput(2, corvanta::usbsim::Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
        logicTrigger(2);
        ui.onCapture = [this](const ValueChangeStore& s) {
            std::lock_guard lock(m_mutex);
            m_lastShown = storedChanges(s);
        };
        // Bound to an instrument of its own, which is gone again: the reader's own threads must not
        // reach the instrument under test (a second device on it would reset it in mid-stream).
        auto other = plugMso(7);
        m_reader = &addDevice(identityOf(*other));
        bus->unplug(*other);

        auto hooks = corvanta::testing::instrumentHooks(*app, block, *m_reader->app, m_reader->block.get(), [this] {
            std::lock_guard lock(m_mutex);
            return m_lastShown;
        });
        hooks.singleCapture = std::move(run);
        hooks.shown = [this] { return ui.shown.load(); };
        hooks.frameFinished = [this] { return ui.frameIdle(); };
        return hooks;
    }

    std::mutex m_mutex;
    std::vector<capture::Change> m_lastShown;
    Device* m_reader = nullptr;
};

} // namespace

TEST_F(MsoFaultSweepTest, FaultsAtEveryCallOfASingleCaptureEndTheRunCleanlyAndTheInstrumentIsFoundAgain) {
    const auto hooks = setUpSweep([this] {
        acquisition(25, 0, 2); // 100 MHz, a single capture
        return !app->Run_Thread_Device() || ended();
    });
    app->Stop_Thread_ReadExtKey();
    ASSERT_TRUE(hooks.singleCapture()); // the last good capture
    corvanta::testing::sweepCaptureFaults(*bus, mso, hooks, 30, 1);
}

// The frame gives the store back on its own thread, Done first: the single capture's run ends on
// Done, so its stop can return before the frame has given Exec back. Here the frame finishes only
// once the sweep waits for it, the latest a frame may: the store is free when the sweep looks.
TEST_F(MsoFaultSweepTest, TheSweepLooksAtTheStoreOnceTheFrameHasGivenItBack) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>(); // the frame may still wait on it when a failed test ends
    auto hooks = setUpSweep([this] {
        acquisition(25, 0, 2);
        return !app->Run_Thread_Device() || ended();
    });
    app->Stop_Thread_ReadExtKey();
    ui.beforeExecGivenBack = [gate] {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait_for(lock, corvanta::test::kHangGuard, [&] { return gate->open; });
    };
    hooks.frameFinished = [gate, frameIdle = hooks.frameFinished] {
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->changed.notify_all();
        return frameIdle();
    };
    const int shownBefore = ui.shown.load();
    ASSERT_TRUE(hooks.singleCapture());
    ASSERT_EQ(ui.shown.load(), shownBefore + 1);
    corvanta::testing::checkEndedRun(hooks, false, shownBefore);
}

TEST_F(MsoFaultSweepTest, FaultsAtEveryCallOfARollStreamsStartEndTheRunCleanlyAndTheInstrumentIsFoundAgain) {
    // A capture from memory first: the last good one, which the stream must not lose to a fault.
    const auto hooks = setUpSweep([this] {
        const int shownBefore = ui.shown.load();
        acquisition(7, 0, 0); // 100 Hz: the roll stream
        if (!app->Run_Thread_Device())
            return true;
        const bool redrawn =
            ui.pumpUntil([&] { return ui.shown.load() > shownBefore || !app->AcquisitionThreadAlive(); });
        const bool endedBySelf = !app->AcquisitionThreadAlive();
        app->Stop_Thread_Device(0);
        const bool over = redrawn && ended();
        if (over && !endedBySelf && ui.frameIdle()) {
            // Stopped by the user, the stream may have read on once more: what it holds now is
            // what the next redraw shows.
            std::lock_guard lock(m_mutex);
            m_lastShown = storedChanges(*block->pSharedMem);
        }
        return over;
    });
    app->Stop_Thread_ReadExtKey();
    acquisition(25, 0, 2);
    ASSERT_TRUE(singleCapture());
    corvanta::testing::sweepCaptureFaults(*bus, mso, hooks, 10, 0); // a stream has no bulk reads
}
