// The store hand-over between a running device and a main frame that draws slowly, skips captures,
// stops answering and comes back, while the settings change and the threads pause: at no time do
// two owners hold the store, and the thread always stops. Run it under ThreadSanitizer too
// (-DCORVANTA_TSAN=ON).
#include "CaptureFixture.h"

#include <random>

using capture::FakeUi;
using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

// What a concurrent writer would change: the counters, the first records and the end.
std::vector<std::int64_t> fingerprint(const ValueChangeStore& s) {
    std::vector<std::int64_t> f = {s.TimeWriteCount, s.ValueWriteCount, s.TimeCount,
                                   s.ValueCount,     s.EndTime,         static_cast<std::int64_t>(s.TimeBase * 1000)};
    const std::int64_t n = std::min<std::int64_t>(s.readableTimeCount(), 64);
    for (std::int64_t t = 0; t <= n; ++t)
        f.push_back(s.ChangeTime[t] * 31 + s.FirstValueIndex[t]);
    const std::int64_t v = std::min<std::int64_t>(s.ValueWriteCount, 256);
    for (std::int64_t i = 0; i < v; ++i)
        f.push_back(s.ValueSourceId[i] * 256 + s.ValueLevel[i]);
    return f;
}

TEST_F(MsoCaptureTest, TheStoreHasOneOwnerAtATimeUnderAStressLoop) {
    makeDevice();
    // Waits shorter than the frame's slowest drawing: the thread's waits run out while the frame
    // still holds the store.
    app->SetHandOverTimeouts({.takeStoreMs = 15, .shownMs = 4, .stopGraceMs = 10});
    mso->setLogicInput(2, Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
    mso->setLogicInput(11, Signal::square(3e6, 0.0, 3.3));
    mso->setAnalogInput(Signal::sine(3e5, 1.0));
    acquisition(25, 0, 0);
    logicTrigger(2);

    std::atomic<int> reads{0};
    std::atomic<int> brokenInvariants{0};
    std::atomic<int> secondOwners{0};
    std::atomic<int> changedWhileRead{0};
    std::mt19937 frameRandom(11); // the frame's thread only
    ui.onCapture = [&](const ValueChangeStore& s) {
        if (!corvanta::testing::storeInvariantsHold(s))
            ++brokenInvariants;
        if (corvanta::StoreHandOver::tryTakeForRead(block)) { // nobody else may have given it out
            ++secondOwners;
            block->hExecEvent->set();
        }
        const auto before = fingerprint(s);
        std::this_thread::sleep_for(std::chrono::microseconds(frameRandom() % 9000));
        if (fingerprint(s) != before)
            ++changedWhileRead;
        ++reads;
    };

    ASSERT_TRUE(app->Run_Thread_Device());
    std::mt19937 random(5);
    // Until the frame has read 250 captures; the guard only ends a run that stopped handing over.
    const auto guard = std::chrono::steady_clock::now() + 120s;
    while (reads.load() < 250 && std::chrono::steady_clock::now() < guard) {
        switch (random() % 12) {
        case 0:
            ui.frameMode = FakeUi::Frame::Ignore;
            break;
        case 1:
        case 2:
            ui.frameMode = FakeUi::Frame::Show;
            break;
        case 3:
            app->ReConfigEvent()->set();
            break;
        case 4:
            app->Suspend_This_Device_All_Thread();
            std::this_thread::sleep_for(2ms);
            app->Resume_This_Device_All_Thread();
            break;
        default:
            break;
        }
        std::this_thread::sleep_for(3ms);
    }
    ui.frameMode = FakeUi::Frame::Show;

    EXPECT_TRUE(app->Stop_Thread_Device(0)); // the thread ended within the stop's own limit
    ASSERT_TRUE(ui.frameIdle());
    EXPECT_GE(reads.load(), 250);
    EXPECT_EQ(brokenInvariants.load(), 0);
    EXPECT_EQ(secondOwners.load(), 0);
    EXPECT_EQ(changedWhileRead.load(), 0);
    const auto counts = app->LastRunCounts();
    EXPECT_GT(counts.written, 20);
    // Afterwards the store is free, idle and whole.
    ASSERT_TRUE(corvanta::StoreHandOver::tryTakeBoth(block));
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
    corvanta::StoreHandOver::releaseAfterRead(block);
}

} // namespace
