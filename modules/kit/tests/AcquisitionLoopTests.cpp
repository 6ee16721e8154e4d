// The acquisition loop's hand-over of the store with a scripted instrument and a main frame
// played by the test: one owner of the Exec token at a time, bounded waits, stop and single.
#include "kit/AcquisitionLoop.h"
#include "kit/DeviceWorker.h"
#include "kit/ModuleHost.h"
#include "kit/StoreWriter.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include "kit/testing/HangGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using corvanta::AcquisitionLoop;
using corvanta::AcquisitionSteps;
using corvanta::DeviceWorker;
using corvanta::test::eventually;
using corvanta::test::kBeyondTheGuardMs;
using corvanta::test::kHangGuardMs;
using namespace std::chrono_literals;
namespace HandOver = corvanta::StoreHandOver;

namespace {

const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};

// An instrument whose polls follow a script (then: Ready for ever), and whose captures write one
// time record with a running number into the store.
class ScriptedSteps : public AcquisitionSteps {
public:
    std::vector<Poll> script;
    bool single = false;
    std::atomic<bool> streaming{false};
    std::atomic<bool> failRead{false};
    // The write goes on until a stop has been asked for (writing tells that it has begun).
    std::atomic<bool> writeUntilStop{false};
    std::atomic<bool> writing{false};
    std::atomic<int> begun{0}, reads{0}, restarts{0}, reprograms{0}, shown{0}, singles{0}, ended{0};
    std::atomic<bool> endedSingle{false};
    SharedMemControlHandle* handle = nullptr;

    bool beginAcquisition(DeviceWorker&) override {
        ++begun;
        return true;
    }
    Poll pollCapture(DeviceWorker& worker) override {
        std::lock_guard lock(m_mutex);
        if (m_next < script.size())
            return script[m_next++];
        worker.sleepMs(1);
        return Poll::Ready;
    }
    bool readCapture(DeviceWorker& worker) override {
        if (failRead)
            return false;
        const int n = ++reads;
        corvanta::beginStoreCapture(handle, 10.0, true);
        writing = true;
        if (writeUntilStop)
            eventually([&] { return worker.stopRequested(); });
        AddValueChangTime(handle, n);
        AddWaveChangeValue(handle, 0, '1');
        corvanta::endStoreCapture(handle, n + 1);
        return true;
    }
    void captureShown() override { ++shown; }
    bool singleCapture() const override { return single; }
    void singleCaptureTaken() override { ++singles; }
    bool afterCapture() override { return true; }
    bool streamsOn() const override { return streaming; }
    bool restartCapture(DeviceWorker&, bool reprogram) override {
        ++restarts;
        if (reprogram)
            ++reprograms;
        return true;
    }
    void endAcquisition(bool singleDone) override {
        endedSingle = singleDone;
        ++ended;
    }

private:
    std::mutex m_mutex;
    std::size_t m_next = 0;
};

class AcquisitionLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitialSharedMemCtrlHandle(&block, "LoopTest" + std::to_string(s_serial++), "loop", "MSO0", 0));
        ASSERT_TRUE(CreateDeviceFileMapping(&block));
        HandOver::makeFree(&block);
        steps.handle = &block;
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
    }
    void TearDown() override {
        worker.stop(kHangGuardMs);
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        CloseSharedMemCtrlHandle(&block);
    }

    void start(const corvanta::HandOverTimeouts& timeouts, std::atomic<bool>* streaming = nullptr) {
        loop = std::make_unique<AcquisitionLoop>(&block, steps, timeouts, nullptr, streaming);
        ASSERT_TRUE(worker.start([this](DeviceWorker& w) { loop->run(w); }));
        ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    }

    std::size_t announced() const { return sink.count(corvanta::WMU_DEVICE_NEW_DATA); }
    // The loop ends by itself.
    bool endedSoon() {
        return eventually([this] { return !worker.alive(); });
    }

    static inline int s_serial = 0;
    SharedMemControlHandle block;
    ScriptedSteps steps;
    corvanta::RecordingMessageSink sink;
    DeviceWorker worker;
    std::unique_ptr<AcquisitionLoop> loop;
};

TEST_F(AcquisitionLoopTest, EachCaptureIsWrittenUnderTheTokenAnnouncedAndWaitedFor) {
    start({});
    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n));
        // The frame: the token is free, Done is not (a capture waits to be shown).
        ASSERT_TRUE(HandOver::tryTakeForRead(&block));
        EXPECT_FALSE(block.hDoneEvent->wait(0));
        EXPECT_EQ(block.pSharedMem->ChangeTime[0], static_cast<std::int64_t>(n));
        EXPECT_FALSE(HandOver::tryTakeForRead(&block)); // one owner
        HandOver::releaseAfterRead(&block);
    }
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    const auto news = sink.messages(corvanta::WMU_DEVICE_NEW_DATA);
    EXPECT_EQ(news.front().wParam, 1u);
    EXPECT_EQ(news.front().lParam, reinterpret_cast<corvanta::LParam>(&block));
    EXPECT_GE(steps.shown.load(), 3);
    EXPECT_EQ(steps.ended.load(), 1);
    EXPECT_FALSE(steps.endedSingle.load());
    // Stopped and idle: the store is free and drawn.
    EXPECT_TRUE(block.hExecEvent->wait(0));
    EXPECT_TRUE(block.hDoneEvent->wait(0));
}

TEST_F(AcquisitionLoopTest, ALateReaderKeepsTheTokenAndTheLoopDropsCapturesMeanwhile) {
    start({.takeStoreMs = 30, .shownMs = 30, .stopGraceMs = 30});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    ASSERT_TRUE(HandOver::tryTakeForRead(&block)); // and hold it for a long time
    const std::int64_t held = block.pSharedMem->ChangeTime[0];
    // On a busy machine the loop may have written a later capture before the reader came: the one
    // held is the last one read, and at most its own announcement may still follow.
    const int readsHeld = steps.reads.load();
    ASSERT_EQ(held, readsHeld);
    // Two restarts after the reader took the store: between them lies a whole hand-over that found
    // the store taken.
    const int restarts = steps.restarts.load();
    ASSERT_TRUE(eventually([&] { return steps.restarts.load() >= restarts + 2; }));
    // The wait for Done timed out, yet nobody gave out the token: the loop dropped the captures it
    // could not write, and the store is still the one being read.
    EXPECT_FALSE(block.hExecEvent->wait(0));
    EXPECT_EQ(block.pSharedMem->ChangeTime[0], held);
    EXPECT_EQ(steps.reads.load(), readsHeld);
    EXPECT_LE(announced(), static_cast<std::size_t>(readsHeld));
    HandOver::releaseAfterRead(&block);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, static_cast<std::size_t>(readsHeld) + 1));
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_GT(loop->counts().dropped, 0);
}

// Waits that only a hang outlasts tell which way the loop went: the stop ending them, not their time.
TEST_F(AcquisitionLoopTest, AFrameThatNeverAnswersNeitherBlocksTheLoopNorTheStop) {
    start({.takeStoreMs = 50, .shownMs = 20, .stopGraceMs = 20});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 5)); // captures go on without the frame
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_EQ(steps.shown.load(), 0);

    // The same frame, with a wait for Done that would outlast the stop's limit: the stop ends it.
    sink.clear();
    start({.takeStoreMs = kBeyondTheGuardMs, .shownMs = kBeyondTheGuardMs, .stopGraceMs = 20});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_EQ(steps.shown.load(), 0);
}

TEST_F(AcquisitionLoopTest, AFrameThatKeepsTheStoreDoesNotHoldUpTheStop) {
    start({.takeStoreMs = kBeyondTheGuardMs, .shownMs = kBeyondTheGuardMs, .stopGraceMs = 50});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    ASSERT_TRUE(HandOver::tryTakeForRead(&block)); // never given back during the stop
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_FALSE(block.hExecEvent->wait(0)); // still the frame's
    HandOver::releaseAfterRead(&block);
}

TEST_F(AcquisitionLoopTest, AStopDuringTheDoneWaitStillSeesTheCaptureShown) {
    // A grace that only a hang outlasts: the frame gives the store back once the stop is under way.
    start({.takeStoreMs = 5000, .shownMs = kBeyondTheGuardMs, .stopGraceMs = kBeyondTheGuardMs});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    ASSERT_TRUE(HandOver::tryTakeForRead(&block));
    std::thread frame([this] {
        eventually([this] { return worker.stopRequested(); }); // still drawing when the stop comes
        HandOver::releaseAfterRead(&block);
    });
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    frame.join();
    EXPECT_EQ(steps.shown.load(), 1);
    EXPECT_EQ(loop->counts().shown, 1);
}

// A stop asked for while the thread writes a capture waits for the write: when it returns, the
// thread is gone and the store is free, so a save or a redraw right after it finds the store.
TEST_F(AcquisitionLoopTest, AStopDuringTheStoreWriteReturnsWithTheStoreGivenBack) {
    steps.writeUntilStop = true;
    start({});
    ASSERT_TRUE(eventually([this] { return steps.writing.load(); }));
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_EQ(steps.reads.load(), 1);
    EXPECT_EQ(loop->counts().written, 1);
    EXPECT_TRUE(block.hExecEvent->wait(0)) << "the store is not free";
    EXPECT_EQ(announced(), 0u); // a capture written while stopping is not announced
}

TEST_F(AcquisitionLoopTest, AFailedReadGivesTheTokenBackAndEndsTheAcquisition) {
    steps.failRead = true;
    start({});
    ASSERT_TRUE(endedSoon());
    EXPECT_EQ(announced(), 0u);
    EXPECT_TRUE(block.hExecEvent->wait(0)); // free again
    EXPECT_EQ(steps.ended.load(), 1);
}

TEST_F(AcquisitionLoopTest, ASingleCaptureIsAnnouncedShownAndEndsTheRun) {
    steps.single = true;
    start({});
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    ASSERT_TRUE(HandOver::tryTakeForRead(&block));
    HandOver::releaseAfterRead(&block);
    ASSERT_TRUE(endedSoon());
    EXPECT_EQ(steps.reads.load(), 1);
    EXPECT_EQ(steps.singles.load(), 1);
    EXPECT_EQ(steps.shown.load(), 1);
    EXPECT_TRUE(steps.endedSingle.load());
    EXPECT_EQ(steps.restarts.load(), 0);
}

TEST_F(AcquisitionLoopTest, ReprogrammingAbandonsTheCaptureAndStreamingSkipsTheRestart) {
    using P = AcquisitionSteps::Poll;
    steps.script = {P::Waiting, P::Reprogram, P::Waiting, P::Ready, P::Failed};
    steps.streaming = true;
    corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{}); // no main window
    start({});
    ASSERT_TRUE(endedSoon());
    // Reprogram: no read-out, a restart with programming. Ready: read, and the stream goes on
    // without a restart. Failed: the end.
    EXPECT_EQ(steps.reprograms.load(), 1);
    EXPECT_EQ(steps.restarts.load(), 1);
    EXPECT_EQ(steps.reads.load(), 1);
    // Written, not announced (no main window): the store is idle again at once.
    EXPECT_EQ(loop->counts().written, 1);
    EXPECT_EQ(loop->counts().announced, 0);
    EXPECT_TRUE(block.hDoneEvent->wait(0));
    EXPECT_TRUE(block.hExecEvent->wait(0));
}

// Whoever stops a run can first ask it whether it streams into the store: the loop tells what the
// steps answer once the instrument has started (before the run counts as running), again as the
// run goes on (a setting that turned the stream on), and false once the run has ended.
TEST_F(AcquisitionLoopTest, TheRunTellsWhetherItStreamsUntilItEnds) {
    std::atomic<bool> streams{true};
    corvanta::HandOverTimeouts timeouts;
    timeouts.shownMs = 1; // nobody shows the captures: the run goes on at once
    start(timeouts, &streams);
    EXPECT_FALSE(streams.load()) << "a run of triggered captures";
    steps.streaming = true;
    EXPECT_TRUE(eventually([&] { return streams.load(); }));
    const int restarts = steps.restarts.load();
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, announced() + 2));
    EXPECT_EQ(steps.restarts.load(), restarts) << "a stream goes on without a restart";
    ASSERT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_FALSE(streams.load());
}

} // namespace
