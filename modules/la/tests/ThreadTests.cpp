// The acquisition and Run-key threads against the simulated analyzer, with the test playing the
// main frame: it takes the store token on each new-data message, reads, and gives it back.
#include "LaTestFixture.h"

#include "kit/PageCommand.h"
#include "kit/testing/SectionReopen.h"
#include "kit/testing/StreamEndCheck.h"
#include "kit/testing/StreamHoldUp.h"
#include "messages/Messages.h"
#include "store/tests/StoreChecks.h"
#include "usb/sim/Signal.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

using corvanta::usbsim::LaInstrument;
using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

class LaThreadTest : public LaDeviceTest {
protected:
    // An analyzer listed with its signals and its page known: channel 2 a 1 MHz clock at 10 MHz,
    // triggering on its rising edge (or never, on channel 0 high with channel 0 open).
    Device& runningSetUp(int runType, bool triggers = true) {
        Device& d = addLa(la);
        la->setLogicInput(2, Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
        CTiko_LAApp& app = *d.app;
        app.SetNormalPageWindow(kNormalPage);
        LaDeviceSetting& s = app.Setting();
        s.nSampleRateIndex = 22;
        s.nRunType = runType;
        s.fTriggerVoltage = 3.3f;
        if (triggers)
            s.pTriggerStatus[2] = corvanta::LA_TRIGGER_RISING;
        else
            s.pTriggerStatus[0] = corvanta::LA_TRIGGER_HIGH;
        app.UpdateThisDeviceSampleMode();
        return d;
    }

    std::shared_ptr<LaInstrument> la;
};

} // namespace

TEST_F(LaThreadTest, AcquisitionDeliversCapturesWithTheTriggerAtZero) {
    Device& d = runningSetUp(corvanta::LA_RUN_NORMAL);
    CTiko_LAApp& app = *d.app;
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_RUN_STARTED), 1u);
    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n)) << n;
        std::int64_t end = 0;
        const ChannelChanges c = drawOnce(d, &end);
        ASSERT_FALSE(c.channel[2].empty());
        EXPECT_EQ(c.channel[2].front().time, -1024 * 100);
        EXPECT_NE(std::find(c.channel[2].begin(), c.channel[2].end(), LevelChange{0, '1'}), c.channel[2].end());
        EXPECT_EQ(end, 1024 * 100);
    }
    EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_NEW_DATA).front().wParam, 1u);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}

TEST_F(LaThreadTest, SingleShotDeliversOneCaptureBeepsAndTellsThePage) {
    Device& d = runningSetUp(corvanta::LA_RUN_SINGLE);
    CTiko_LAApp& app = *d.app;
    std::atomic<int> beeps{0};
    corvanta::setSystemBeep([&] { ++beeps; });
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceRunStatus() == 0 && !app.AcquisitionThreadAlive(); }));
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_SINGLE_CAPTURE_DONE, 1));
    EXPECT_EQ(sink.messages(corvanta::WMU_SINGLE_CAPTURE_DONE).front().target, kNormalPage);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_NEW_DATA), 1u);
    EXPECT_EQ(beeps.load(), 1);
    corvanta::setSystemBeep({});
}

// Normal waits for a trigger that never comes; automatic forces one once the pre-trigger memory is
// full.
TEST_F(LaThreadTest, AutomaticForcesATriggerNormalWaits) {
    Device& d = runningSetUp(corvanta::LA_RUN_NORMAL, false);
    CTiko_LAApp& app = *d.app;
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    EXPECT_FALSE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1, 300ms));
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_TRUE(d.usb->writesOf(142).size() == 1 && d.usb->writesOf(142)[0] == 0) << "never forced";

    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nRunType = corvanta::LA_RUN_AUTO;
    }
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    const std::vector<int> force = d.usb->writesOf(142);
    EXPECT_NE(std::find(force.begin(), force.end(), 1), force.end());
}

// A setting changed while a capture runs is programmed before the next one: its time base follows.
TEST_F(LaThreadTest, ASettingChangeReprogramsBeforeTheNextCapture) {
    Device& d = runningSetUp(corvanta::LA_RUN_NORMAL);
    CTiko_LAApp& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 25;
    }
    app.ReConfigEvent()->set();
    drawOnce(d);
    ASSERT_TRUE(waitUntil([&] {
        if (sink.count(corvanta::WMU_DEVICE_NEW_DATA) < 2)
            return false;
        bool at100MHz = false;
        if (corvanta::StoreHandOver::tryTakeForRead(d.block.get())) {
            at100MHz = d.block->pSharedMem->TimeBase == 10.0;
            corvanta::StoreHandOver::releaseAfterRead(d.block.get());
        }
        return at100MHz;
    }));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_EQ(d.usb->writesOf(52).back(), 0x80);
}

// The low-speed automatic mode streams the FIFO: the store holds the ring from its oldest sample at
// time 0, a sample every 10 ms, the edges of a 60 ms square wave 30 ms apart.
TEST_F(LaThreadTest, LowSpeedAutomaticModeStreamsTheFifoIntoTheStore) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    la->setLogicInput(5, Signal::square(1.0 / 0.06, 0.0, 3.3, 0.5, 0.07));
    CTiko_LAApp& app = *d.app;
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 7; // 100 Hz
        app.UpdateThisDeviceSampleMode();
    }
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ChannelChanges c;
    ASSERT_TRUE(waitUntil([&] {
        if (!sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1, 10ms))
            return false;
        c = drawOnce(d);
        return c.channel[5].size() >= 6;
    }));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_EQ(d.usb->writesOf(32).back() & 0x40, 0x40) << "streamed with bit 6";
    EXPECT_EQ(c.channel[5].front().time, 0);
    for (std::size_t i = 2; i < c.channel[5].size(); ++i) {
        EXPECT_EQ(c.channel[5][i].time - c.channel[5][i - 1].time, 30'000'000) << i;
        EXPECT_NE(c.channel[5][i].level, c.channel[5][i - 1].level);
    }
}

// A stream that has run longer than its ring keeps each sample at the time it was taken, counted
// from the stream's start, so that it lines up with the other instruments: at 100 Hz and 2K, after
// 2,048 + 100 FIFO groups the ring's oldest sample is sample 100, at 1 s. Inside its ring, and just
// full, the stream starts at 0; a reprogrammed stream starts afresh at 0. The times are those the
// display reads (the store, its end entry included) and those a document keeps.
TEST_F(LaThreadTest, AStreamPastItsRingKeepsEachSampleAtTheTimeItWasTaken) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    constexpr std::int64_t ring = 2048;
    // Channel 4 goes high at sample 40, low at 1,200, high at 2,100 and low at the last, 2,147.
    const std::vector<std::int64_t> steps = {40, 1200, 2100, 2147};
    la->setLogicInput(4, la->streamRecordSteps(steps, 0.0, 3.3));
    auto high = [&](std::int64_t n) { return (std::upper_bound(steps.begin(), steps.end(), n) - steps.begin()) % 2; };
    CTiko_LAApp& app = *d.app;
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 7; // 100 Hz
        app.Setting().usMemorySizeNumber = 0;
        app.UpdateThisDeviceSampleMode();
    }
    // The stream gives `groups` samples (its instrument has taken them by then); draws until the
    // store ends after them.
    ChannelChanges c;
    std::int64_t end = 0;
    auto drawUntilFed = [&](std::int64_t groups) {
        la->limitStream(groups);
        corvanta::deviceSleepMs(groups * T / 1'000'000);
        return waitUntil([&] {
            if (sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1, 10ms)) {
                c = drawOnce(d, &end);
                if (end == groups * T)
                    return true;
            }
            // A stream that began after the sleep above (its thread programmed the instrument
            // late) has not given them all yet: the instrument's clock runs on until it has.
            corvanta::deviceSleepMs(T / 1'000'000);
            return false;
        });
    };
    struct Fed {
        std::int64_t groups;
        std::int64_t firstSample; // the ring's oldest
    };
    const Fed fed[] = {{1000, 0}, {ring, 0}, {ring + 100, 100}};
    la->limitStream(0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    for (const Fed& f : fed) {
        SCOPED_TRACE(f.groups);
        ASSERT_TRUE(drawUntilFed(f.groups)) << "the store ends at " << end;
        EXPECT_EQ(app.Capture().streamSamplesDropped(), f.firstSample);
        EXPECT_EQ(c.channel[4], expectedChanges(f.groups - f.firstSample, f.firstSample * T, T,
                                                [&](std::int64_t j) { return high(f.firstSample + j); }));
        ASSERT_FALSE(c.channel[0].empty());
        EXPECT_EQ(c.channel[0].front().time, f.firstSample * T) << "every channel starts at the oldest sample";
    }
    EXPECT_EQ(c.channel[4].front(), (LevelChange{100 * T, '1'}));
    EXPECT_EQ(c.channel[4].back(), (LevelChange{2147 * T, '0'}));

    // Reprogrammed, the stream starts afresh from 0: its first 600 samples, then past its ring again.
    la->limitStream(0);
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().fTriggerVoltage = 2.5f;
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(drawUntilFed(600)) << "the store ends at " << end;
    EXPECT_EQ(c.channel[4], (std::vector<LevelChange>{{0, '0'}, {40 * T, '1'}}));
    ASSERT_TRUE(drawUntilFed(ring + 100)) << "the store ends at " << end;
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);

    const ValueChangeStore& s = *d.block->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_EQ(s.ChangeTime[0], 100 * T);
    EXPECT_EQ(s.ChangeTime[s.TimeWriteCount], 2148 * T) << "the end entry";
    Device& opened = addDevice(identityOf(*plugLa(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, d.block.get(), *opened.app, opened.block.get()));
    EXPECT_EQ(decodeChannels(*opened.block->pSharedMem).channel[4], c.channel[4]);
    EXPECT_EQ(opened.block->pSharedMem->ChangeTime[0], 100 * T);
}

// A memory depth changed during the stream (the page's memory box while it streams) gives the
// ring its new size: the stream starts afresh from 0 in a ring of 2,048 samples, which keeps the
// newest of them, each at the time it was taken, after a ring of 4,096 had wrapped.
TEST_F(LaThreadTest, AMemoryDepthChangedDuringTheStreamStartsItAfreshInARingOfTheNewSize) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    const std::vector<std::int64_t> steps = {40, 1200, 2200, 2300};
    la->setLogicInput(4, la->streamRecordSteps(steps, 0.0, 3.3));
    auto high = [&](std::int64_t n) { return (std::upper_bound(steps.begin(), steps.end(), n) - steps.begin()) % 2; };
    CTiko_LAApp& app = *d.app;
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 7;   // 100 Hz
        app.Setting().usMemorySizeNumber = 1; // 4K
        app.UpdateThisDeviceSampleMode();
    }
    ChannelChanges c;
    auto draw = [&] {
        std::int64_t end = 0;
        c = drawOnce(d, &end);
        return end;
    };

    la->limitStream(0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // Fed in two parts: the instrument's FIFO keeps 4,096 records.
    ASSERT_TRUE(corvanta::testing::drawWhenFed(*la, sink, T, 2000, draw));
    ASSERT_TRUE(corvanta::testing::drawWhenFed(*la, sink, T, 4096 + 50, draw));
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 50);

    la->limitStream(0);
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().usMemorySizeNumber = 0; // 2K
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(corvanta::testing::drawWhenFed(*la, sink, T, 600, draw));
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 0);
    EXPECT_EQ(c.channel[4], expectedChanges(600, 0, T, high));
    ASSERT_TRUE(corvanta::testing::drawWhenFed(*la, sink, T, 2048 + 300, draw));
    EXPECT_EQ(app.Capture().sampleBuffer().ringCount(), 5u * 2048);
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 300);
    EXPECT_EQ(c.channel[4], expectedChanges(2048, 300 * T, T, [&](std::int64_t j) { return high(300 + j); }));
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*d.block->pSharedMem));
}

// The instrument's FIFO keeps 4,096 records, 40.96 s at 100 Hz; when the program reads it later the
// instrument drops the oldest and says so. The samples after the loss are placed by the time since
// the stream's start, the newest at the time it was taken, and those before it no longer fit the
// ring (the loss then lies before it, and nothing marks it): at 100 Hz and 2K, 1,000 samples read,
// then the FIFO left unread for 50 s (the main window holds the store), the next pass ends the
// store at 60 s (and the samples the pass itself waited for), the store holds its ring's 20.48 s,
// and a step taken at sample 5,500 lies at 55.00 s. The passes after it go on from there, and a
// document keeps those times.
TEST_F(LaThreadTest, AStreamThatLostRecordsPlacesTheSamplesAfterTheLossAtTheirTimes) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    constexpr std::int64_t ring = 2048;
    constexpr std::int64_t step = 5500;
    la->setLogicInput(4, la->streamRecordSteps({step}, 0.0, 3.3));
    CTiko_LAApp& app = *d.app;
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 7; // 100 Hz
        app.Setting().usMemorySizeNumber = 0;
        app.UpdateThisDeviceSampleMode();
    }
    SharedMemControlHandle* h = d.block.get();
    const auto recordNow = [&] {
        return la->streamRecordAt(static_cast<double>(corvanta::deviceClock()->nowNs()) * 1e-9);
    };
    // The main window's part: the next capture announced, the store taken (given back by the caller).
    const auto takeNext = corvanta::testing::takeEachCapture(sink, h);

    // 1,000 samples read; the store that ends after them is kept.
    la->limitStream(1000);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1)); // the stream runs
    corvanta::deviceSleepMs(1000 * T / 1'000'000);
    for (;;) {
        ASSERT_TRUE(takeNext());
        if (h->pSharedMem->EndTime == 1000 * T)
            break;
        corvanta::StoreHandOver::releaseAfterRead(h);
    }
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 0);
    // Drawn, but the store stays with the main window for 50 s: the thread cannot read the FIFO.
    la->limitStream(-1);
    h->hDoneEvent->set();
    const std::int64_t held = recordNow();
    ASSERT_LT(held, 1100);
    corvanta::deviceSleepMs((6000 - held) * T / 1'000'000);
    corvanta::StoreHandOver::releaseAfterRead(h);

    std::int64_t end = 0;
    ChannelChanges c;
    const auto expectPlaced = [&](const char* pass) {
        SCOPED_TRACE(pass);
        c = decodeChannels(*h->pSharedMem);
        end = h->pSharedMem->EndTime;
        // The newest sample is the one the instrument takes now (the thread waits for the draw).
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(recordNow() * T), static_cast<double>(T));
        EXPECT_EQ(app.Capture().streamSamplesDropped(), end / T - ring);
        ASSERT_FALSE(c.channel[0].empty());
        EXPECT_EQ(c.channel[0].front().time, end - ring * T) << "the store holds its ring's 20.48 s";
        EXPECT_EQ(c.channel[4], (std::vector<LevelChange>{{end - ring * T, '0'}, {step * T, '1'}}));
        corvanta::StoreHandOver::releaseAfterRead(h);
    };
    ASSERT_TRUE(takeNext());
    expectPlaced("the pass after the loss");
    // After the 60 s, by no more than the pass took to read the 4,096 records the FIFO kept (and
    // those taken meanwhile): a few seconds.
    EXPECT_GE(end, 6000 * T);
    EXPECT_LT(end, 6000 * T + 4096 * T / 10);
    ASSERT_TRUE(takeNext());
    expectPlaced("the next pass");
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    // A pass may come between the last look and the stop: the document keeps the store as it stopped.
    const std::vector<LevelChange> stopped = decodeChannels(*h->pSharedMem).channel[4];
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.back(), (LevelChange{step * T, '1'}));

    Device& opened = addDevice(identityOf(*plugLa(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, h, *opened.app, opened.block.get()));
    EXPECT_EQ(decodeChannels(*opened.block->pSharedMem).channel[4], stopped);
}

// A ring with room for what came before a loss keeps it. At 25 Hz and 16K (655 s), 50 s of stream
// read, then the thread held for 200 s (the main window keeps the store), then 30 s more: the
// instrument's FIFO kept its last 4,096 records (163.84 s), so samples 1,250 (50.00 s) to about 2,154
// (86.16 s) were lost. The store starts at 0 with the rise taken at sample 1,000 at 40.00 s, every
// channel reads 'x' from 50.00 s to the first sample the FIFO kept, the samples after it lie at the
// times they were taken (a fall taken at sample 5,000 at 200.00 s), and the store ends at about
// 280 s; a document keeps it all.
TEST_F(LaThreadTest, AStreamThatLostRecordsKeepsTheSamplesBeforeTheLossAndMarksTheLostStretch) {
    Device& d = addLa(la);
    constexpr std::int64_t T = 40'000'000; // 25 Hz
    constexpr std::int64_t read = 1250;    // 50 s
    constexpr std::int64_t rise = 1000, fall = 5000;
    constexpr int stepping = 3, high = 7; // channel 7 stays high, the others low
    for (int ch = 0; ch < LaCapture::Channels; ++ch)
        la->setLogicInput(ch, ch == stepping ? la->streamRecordSteps({rise, fall}, 0.0, 3.3)
                                             : Signal::dc(ch == high ? 3.3 : 0.0));
    CTiko_LAApp& app = *d.app;
    app.SetNormalPageWindow(kNormalPage);
    {
        std::lock_guard settings(app.SettingsMutex());
        LaDeviceSetting& s = app.Setting();
        s.nSampleRateIndex = 5;   // 25 Hz
        s.usMemorySizeNumber = 3; // 16K
        s.nRunType = corvanta::LA_RUN_AUTO;
        s.fTriggerVoltage = 1.5f;
        app.UpdateThisDeviceSampleMode();
    }
    SharedMemControlHandle* h = d.block.get();
    const auto takeNext = corvanta::testing::takeEachCapture(sink, h);

    la->limitStream(read);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    // Fed 50 s, held until 250 s, then 30 s more: 280 s.
    ASSERT_TRUE(corvanta::testing::holdUpTheStream(*la, h, T, takeNext, read, 6250, 7000));
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);

    const ValueChangeStore& s = *h->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_NEAR(static_cast<double>(s.EndTime), 7000.0 * T, 50.0 * T) << "about 280 s";
    const ChannelChanges c = decodeChannels(s);
    // The first sample after the loss, where the channels are written again: the oldest the FIFO
    // kept when the thread read it again, at about 250 s - 163.84 s.
    ASSERT_EQ(c.channel[0].size(), 3u);
    const std::int64_t after = c.channel[0][2].time;
    EXPECT_GE(after, (6250 - 4096) * T);
    EXPECT_LT(after, (6250 - 4096 + 25) * T);
    EXPECT_EQ(after % T, 0);
    for (int ch = 0; ch < LaCapture::Channels; ++ch) {
        SCOPED_TRACE(ch);
        const char level = ch == high ? '1' : '0';
        const std::vector<LevelChange> expected =
            ch == stepping
                ? std::vector<LevelChange>{{0, '0'}, {rise * T, '1'}, {read * T, 'x'}, {after, '1'}, {fall * T, '0'}}
                : std::vector<LevelChange>{{0, level}, {read * T, 'x'}, {after, level}};
        EXPECT_EQ(c.channel[static_cast<std::size_t>(ch)], expected);
    }

    Device& opened = addDevice(identityOf(*plugLa(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, h, *opened.app, opened.block.get()));
    const ChannelChanges back = decodeChannels(*opened.block->pSharedMem);
    for (int ch = 0; ch < LaCapture::Channels; ++ch)
        EXPECT_EQ(back.channel[static_cast<std::size_t>(ch)], c.channel[static_cast<std::size_t>(ch)]) << ch;
    EXPECT_EQ(opened.block->pSharedMem->EndTime, s.EndTime);
}

// The run type changed during the stream (the Run Type button sets no reconfiguration): the stream
// ends at its next pass and the instrument is reset and started for a capture of the new run type.
TEST_F(LaThreadTest, ARunTypeChangedDuringTheStreamEndsIt) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    CTiko_LAApp& app = *d.app;
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nSampleRateIndex = 7; // 100 Hz
        app.UpdateThisDeviceSampleMode();
    }
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_NO_FATAL_FAILURE(corvanta::testing::expectChangeEndsTheStream(
        sink, *d.usb, [&] { drawOnce(d); },
        [&] {
            std::lock_guard settings(app.SettingsMutex());
            app.Setting().nRunType = corvanta::LA_RUN_NORMAL;
        }));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

// A new stream whose first FIFO pass fails: the instrument is lost, and the capture shown before
// stays in the store (the pass reads the FIFO out whole before it empties the store).
TEST_F(LaThreadTest, ALowSpeedStreamWhoseFirstPassFailsKeepsTheLastCapture) {
    Device& d = runningSetUp(corvanta::LA_RUN_SINGLE);
    CTiko_LAApp& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    const ChannelChanges good = drawOnce(d);
    ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
    ASSERT_FALSE(good.channel[2].empty());

    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().nRunType = corvanta::LA_RUN_AUTO;
        app.Setting().nSampleRateIndex = 7; // 100 Hz: the stream
        app.UpdateThisDeviceSampleMode();
    }
    bus->faults().failNext(corvanta::usbsim::UsbOp::ReadStream);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(drawOnce(d).channel[2], good.channel[2]) << "the last capture stays";
}

// Unplugging mid-capture ends the run with connect status 0 (reported to the status page), keeps the
// last good capture, and a re-plug is found again.
TEST_F(LaThreadTest, UnplugMidCaptureEndsTheRunAndKeepsTheLastCapture) {
    Device& d = runningSetUp(corvanta::LA_RUN_NORMAL);
    CTiko_LAApp& app = *d.app;
    std::vector<CSizingControlBar*> bars;
    d.app->CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    // Changed while the thread waits for its first capture to be shown, so that the next capture is
    // programmed with it: changed after the draw, a busy machine could let the thread take a second
    // capture under the old trigger first and wait the frame's whole time to have it shown.
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().pTriggerStatus[2] = corvanta::LA_TRIGGER_DONT_CARE;
        app.Setting().pTriggerStatus[0] = corvanta::LA_TRIGGER_HIGH; // never: the capture waits
    }
    app.ReConfigEvent()->set();
    const ChannelChanges good = drawOnce(d);
    bus->unplug(*la);
    ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    bool reported = false;
    for (const auto& m : sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS))
        reported |= m.target == kKivaroPage && m.lParam == CONNECT_STATUS_DISCONNECT;
    EXPECT_TRUE(reported);
    EXPECT_EQ(drawOnce(d).channel[2], good.channel[2]) << "the last good capture stays";

    EXPECT_EQ(app.CheckThisDeviceChange(), 0) << "still gone: no change";
    bus->plug(la);
    EXPECT_EQ(app.CheckThisDeviceChange(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}

// A short bulk read ends the run as lost without touching the store; a failing status read too.
TEST_F(LaThreadTest, ShortReadAndFailedStatusEndTheRunAsLost) {
    for (auto op : {corvanta::usbsim::UsbOp::BulkRead, corvanta::usbsim::UsbOp::ReadRegister}) {
        Device& d = runningSetUp(corvanta::LA_RUN_NORMAL);
        CTiko_LAApp& app = *d.app;
        if (op == corvanta::usbsim::UsbOp::BulkRead)
            bus->faults().shortenNextBulkRead(64);
        else
            bus->faults().failNext(op, 33);
        ASSERT_EQ(app.Run_Thread_Device(), 1);
        ASSERT_TRUE(waitUntil([&] { return !app.AcquisitionThreadAlive(); }));
        EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
        EXPECT_EQ(app.GetThisDeviceRunStatus(), 0);
        EXPECT_EQ(d.block->pSharedMem->TimeCount, 0) << "nothing was converted";
        bus->unplug(*la);
    }
}

// Start, stop, reconfigure, pause and draw from several threads at once: the store always has one
// owner and holds whole captures, and every stop ends the thread. Run it under ThreadSanitizer too
// (-DCORVANTA_TSAN=ON).
TEST_F(LaThreadTest, StartStopAndSettingChangesUnderLoad) {
    Device& d = runningSetUp(corvanta::LA_RUN_AUTO);
    CTiko_LAApp& app = *d.app;
    app.SetHandOverTimeouts({.takeStoreMs = 15, .shownMs = 4, .stopGraceMs = 10});
    la->setLogicInput(7, Signal::square(3e6, 0.0, 3.3));

    std::atomic<bool> done{false};
    std::atomic<int> draws{0}, broken{0};
    std::thread frame([&] {
        while (!done) {
            if (corvanta::StoreHandOver::tryTakeForRead(d.block.get())) {
                if (!corvanta::testing::storeInvariantsHold(*d.block->pSharedMem))
                    ++broken;
                ++draws;
                corvanta::StoreHandOver::releaseAfterRead(d.block.get());
            }
            std::this_thread::sleep_for(200us);
        }
    });
    std::thread pages([&] {
        std::mt19937 random(3);
        static const int kIndices[] = {22, 25, 26, 19, 7};
        while (!done) {
            {
                std::lock_guard settings(app.SettingsMutex());
                LaDeviceSetting& s = app.Setting();
                s.nSampleRateIndex = kIndices[random() % 5];
                s.usMemorySizeNumber = static_cast<std::uint16_t>(random() % 2);
                s.pTriggerStatus[random() % 9] = static_cast<std::uint8_t>(random() % 6);
                s.nRunType = static_cast<int>(random() % 2);
            }
            app.ReConfigEvent()->set();
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(app.Run_Thread_Device(), 1) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round % 7));
        if (round % 4 == 0) {
            app.Suspend_This_Device_All_Thread();
            std::this_thread::sleep_for(1ms);
            app.Resume_This_Device_All_Thread();
        }
        ASSERT_EQ(app.Stop_Thread_Device(0), 1) << round;
        ASSERT_FALSE(app.AcquisitionThreadAlive());
    }
    done = true;
    frame.join();
    pages.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(draws.load(), 0);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}
