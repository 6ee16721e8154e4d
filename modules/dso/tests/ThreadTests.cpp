// The acquisition and Run-key threads against the simulated instrument, with the test playing the
// main frame: it takes the store token on each new-data message, reads, and gives it back.
#include "DsoTestFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/PageCommand.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/CaptureFaultSweep.h"
#include "kit/testing/SectionReopen.h"
#include "kit/testing/StreamEndCheck.h"
#include "kit/testing/StreamHoldUp.h"
#include "messages/Messages.h"
#include "store/StoreHandOver.h"
#include "usb/sim/Signal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = corvanta::test::kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class DsoThreadTest : public DsoDeviceTest {
protected:
    // A device with its signals, showing a 1 MHz sine on CH1 at 10 MHz, triggering on it (or never,
    // with the level above the signal), and its control page known.
    Device& runningSetUp(int runType, bool triggers = true) {
        dso = plugDso(1);
        DsoInstrument::Inputs in;
        in.channel[0] = Signal::sine(1e6, 0.3);
        in.channel[1] = Signal::square(1e6, 0.0, 0.3);
        dso->setInputs(in);
        Device& d = addDevice(identityOf(*dso));
        finishAdding(d, cursors);
        CDSO5300App& app = *d.app;
        app.SetNormalPageWindow(kNormalPage);
        auto& s = app.Setting();
        s.bTime_FrequenceModeSel = 0;
        s.nSampleRate = 21;
        s.nDSORunType = runType;
        s.ucOSCO_Trigger_Set = 3;
        for (DSO_CHn_Struct& ch : s.CH) {
            ch.nDSOCHnInputMode = 1;
            ch.nDSOCHnVoltage_Per_DIV = 5;
            ch.nDSOCHnProbe_Mux = 0;
        }
        app.GetThisDeviceVoltageCursorSptr(1)->Voltage = triggers ? 0.0 : 0.38;
        app.UpdateThisDeviceSampleMode();
        return d;
    }

    // What the main frame does with one new-data message: read the store under the token.
    struct Frame {
        std::vector<StoreInstant> instants;
        std::int64_t endTime = 0;
        double timeBase = 0.0;
    };
    static Frame drawFrame(Device& d) {
        Frame frame;
        EXPECT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
        frame.instants = decodeStore(*d.block->pSharedMem);
        frame.endTime = d.block->pSharedMem->EndTime;
        frame.timeBase = d.block->pSharedMem->TimeBase;
        corvanta::StoreHandOver::releaseAfterRead(d.block.get());
        return frame;
    }
    static std::vector<StoreInstant> drawOnce(Device& d) { return drawFrame(d).instants; }

    // CH1's level (high above 0 V) at each record of a store: a time and a level per record.
    using Levels = std::vector<std::pair<std::int64_t, bool>>;
    static Levels levelsOf(const std::vector<StoreInstant>& instants) {
        Levels out;
        for (const StoreInstant& i : instants)
            out.emplace_back(i.time, i.ch1 > 128);
        return out;
    }
    // The levels a store holds of stream samples first .. records - 1, T apart, of a CH1 that steps
    // between low and high at the samples of `steps` (low before the first): a record for the first
    // and one for each change.
    static Levels steppedLevels(const std::vector<std::int64_t>& steps, std::int64_t records, std::int64_t first,
                                std::int64_t T) {
        Levels out;
        for (std::int64_t n = first; n < records; ++n) {
            const bool high = (std::upper_bound(steps.begin(), steps.end(), n) - steps.begin()) % 2;
            if (out.empty() || out.back().second != high)
                out.emplace_back(n * T, high);
        }
        return out;
    }
    // The stream gives `records` samples, T apart (the instrument has taken them by then); draws
    // into `frame` until the store ends after them.
    bool drawWhenFed(Device& d, Frame& frame, std::int64_t records, std::int64_t T) {
        return corvanta::testing::drawWhenFed(*dso, sink, T, records, [&] {
            frame = drawFrame(d);
            return frame.endTime;
        });
    }

    std::shared_ptr<DsoInstrument> dso;
    std::vector<VoltageCursorData_Struct*> cursors;
};

TEST_F(DsoThreadTest, AcquisitionDeliversCaptureAfterCaptureThroughTheStoreToken) {
    Device& d = runningSetUp(1);
    CDSO5300App& app = *d.app;
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_RUN_STARTED), 1u);
    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n)) << n;
        const Frame frame = drawFrame(d);
        ASSERT_GT(frame.instants.size(), 100u);
        EXPECT_LT(frame.instants.front().time, 0); // the trigger at 0 lies inside the capture
        EXPECT_GT(frame.endTime, 0);
    }
    // Both name the device by its control block, which a removal of another device leaves as it is.
    EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_NEW_DATA).front().wParam, 1u);
    EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_NEW_DATA).front().lParam, reinterpret_cast<corvanta::LParam>(d.block.get()));
    EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_RUN_STARTED).front().lParam,
              reinterpret_cast<corvanta::LParam>(d.block.get()));
    EXPECT_EQ(app.Run_Thread_Device(), 1); // already running
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(app.Stop_Thread_Device(0), 0); // nothing runs
    // The token is free again for the frame.
    EXPECT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
    corvanta::StoreHandOver::releaseAfterRead(d.block.get());
}

TEST_F(DsoThreadTest, StoppingNeverWaitsForAFrameThatIsNotDrawn) {
    Device& d = runningSetUp(1);
    CDSO5300App& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    // Nobody draws: the thread waits for Done, and a stop still ends it.
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 0);
}

TEST_F(DsoThreadTest, SingleShotDeliversExactlyOneCaptureAndTellsThePage) {
    Device& d = runningSetUp(2);
    CDSO5300App& app = *d.app;
    std::atomic<int> beeps{0};
    corvanta::setSystemBeep([&] { ++beeps; });
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceRunStatus() == 0; }));
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_SINGLE_CAPTURE_DONE, 1));
    EXPECT_EQ(sink.messages(corvanta::WMU_SINGLE_CAPTURE_DONE).front().target, kNormalPage);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_NEW_DATA), 1u);
    EXPECT_EQ(beeps.load(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(app.Stop_Thread_Device(0), 0); // it ended by itself
    corvanta::setSystemBeep({});
}

TEST_F(DsoThreadTest, LowSpeedAutomaticModeStartsTheStreamOnceAndRedrawsIt) {
    Device& d = runningSetUp(0);
    CDSO5300App& app = *d.app;
    app.Setting().nSampleRate = 6; // 100 Hz
    app.UpdateThisDeviceSampleMode();
    sink.clear();
    d.usb->clearWrites();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // Every drain is announced; the store is redrawn once the ring holds half a second.
    int redrawn = 0;
    for (std::size_t n = 1; n <= 2000 && redrawn < 3; ++n) {
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, n)) << n;
        const Frame frame = drawFrame(d);
        if (frame.instants.empty())
            continue;
        ++redrawn;
        EXPECT_EQ(frame.instants.front().time, 0); // the oldest sample of the ring at time 0
        EXPECT_DOUBLE_EQ(frame.timeBase, 1e7);
    }
    EXPECT_EQ(redrawn, 3);
    // Reset once and started once (0x02, then 0x42); afterwards only the read pulses (0x52, 0x42).
    const auto control = d.usb->writesOf(32);
    EXPECT_EQ(std::count(control.begin(), control.end(), 0x01), 1);
    int starts = 0;
    for (std::size_t i = 1; i < control.size(); ++i)
        starts += control[i - 1] == 0x02 && control[i] == 0x42;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

// A stream that has run longer than its ring keeps each sample at the time it was taken, counted
// from the stream's start: at 100 Hz and 4K, after 4,096 + 100 records the ring's oldest sample is
// sample 100, at 1 s. Inside its ring, and just full, it starts at 0; a reprogrammed stream starts
// afresh at 0. The store (its end entry included) and a document keep those times.
TEST_F(DsoThreadTest, AStreamPastItsRingKeepsEachSampleAtTheTimeItWasTaken) {
    Device& d = runningSetUp(0);
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    constexpr std::int64_t ring = 4096;
    // CH1 at +0.3 V from sample 40, -0.3 V from 1,200, +0.3 V from 4,150, -0.3 V at the last, 4,195;
    // CH2 stays at 0 V.
    const std::vector<std::int64_t> steps = {40, 1200, 4150, 4195};
    dso->setChannelInput(0, dso->streamRecordSteps(steps, -0.3, 0.3));
    dso->setChannelInput(1, Signal::dc(0.0));
    CDSO5300App& app = *d.app;
    app.Setting().nSampleRate = 6; // 100 Hz
    app.Setting().usMemory_Size_Number = 1;
    app.UpdateThisDeviceSampleMode();

    // The samples' times and whether CH1 was high, a record for the first and one for each change.
    auto expected = [&](std::int64_t records, std::int64_t first) { return steppedLevels(steps, records, first, T); };
    Frame frame;
    auto drawWhenFed = [&](std::int64_t records) { return this->drawWhenFed(d, frame, records, T); };

    dso->limitStream(0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    struct Fed {
        std::int64_t records;
        std::int64_t firstSample; // the ring's oldest
    };
    for (const Fed& f : {Fed{1000, 0}, Fed{ring, 0}, Fed{ring + 100, 100}}) {
        SCOPED_TRACE(f.records);
        ASSERT_TRUE(drawWhenFed(f.records)) << "the store ends at " << frame.endTime;
        EXPECT_EQ(app.Capture().streamSamplesDropped(), f.firstSample);
        EXPECT_EQ(levelsOf(frame.instants), expected(f.records, f.firstSample));
    }

    // Reprogrammed, the stream starts afresh from 0: its first 600 samples, then past its ring again.
    dso->limitStream(0);
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().CH[1].nDSOCHnVoltage_Per_DIV = 4;
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(drawWhenFed(600)) << "the store ends at " << frame.endTime;
    EXPECT_EQ(levelsOf(frame.instants), expected(600, 0));
    ASSERT_TRUE(drawWhenFed(ring + 100)) << "the store ends at " << frame.endTime;
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);

    const ValueChangeStore& s = *d.block->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_EQ(s.ChangeTime[0], 100 * T);
    EXPECT_EQ(s.ChangeTime[s.TimeWriteCount], (ring + 100) * T) << "the end entry";
    auto opened = plugDso(9);
    Device& reader = addDevice(identityOf(*opened));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, d.block.get(), *reader.app, reader.block.get()));
    EXPECT_EQ(levelsOf(decodeStore(*reader.block->pSharedMem)), expected(ring + 100, 100));
}

// The instrument's FIFO keeps 4,096 records, 163.84 s at 25 Hz; when the program reads it later the
// instrument drops the oldest and says so. At 25 Hz and 8K (327.68 s), 50 s of stream read, then
// the thread held for 200 s (the main window keeps the store), then 30 s more: samples 1,250 to
// about 2,154 were lost. The store keeps the samples before the loss (from 0, CH1's rise taken at
// sample 1,000 at 40.00 s), the traces hold their level over the lost stretch (no record there), the
// samples after it lie at the times they were taken (CH1's fall taken at sample 5,000 at 200.00 s),
// and the store ends at about 280 s; a document keeps those times.
TEST_F(DsoThreadTest, AStreamThatLostRecordsKeepsTheSamplesBeforeTheLossAndPlacesThoseAfterItAtTheirTimes) {
    Device& d = runningSetUp(0);
    constexpr std::int64_t T = 40'000'000; // 25 Hz
    constexpr std::int64_t read = 1250;    // 50 s
    constexpr std::int64_t rise = 1000, fall = 5000;
    dso->setChannelInput(0, dso->streamRecordSteps({rise, fall}, -0.3, 0.3));
    dso->setChannelInput(1, Signal::dc(0.0));
    CDSO5300App& app = *d.app;
    app.Setting().nSampleRate = 4;          // 25 Hz
    app.Setting().usMemory_Size_Number = 2; // 8K
    app.UpdateThisDeviceSampleMode();
    SharedMemControlHandle* h = d.block.get();
    const auto takeNext = corvanta::testing::takeEachCapture(sink, h);

    dso->limitStream(read);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    // Fed 50 s, held until 250 s, then 30 s more: 280 s.
    ASSERT_TRUE(corvanta::testing::holdUpTheStream(*dso, h, T, takeNext, read, 6250, 7000));
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);

    const ValueChangeStore& s = *h->pSharedMem;
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(s));
    EXPECT_NEAR(static_cast<double>(s.EndTime), 7000.0 * T, 50.0 * T) << "about 280 s";
    const Levels expected = {{0, false}, {rise * T, true}, {fall * T, false}};
    EXPECT_EQ(levelsOf(decodeStore(s)), expected);

    auto opened = plugDso(9);
    Device& reader = addDevice(identityOf(*opened));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, h, *reader.app, reader.block.get()));
    EXPECT_EQ(levelsOf(decodeStore(*reader.block->pSharedMem)), expected);
    EXPECT_EQ(reader.block->pSharedMem->EndTime, s.EndTime);
}

// A memory depth changed during the stream (the page's memory box while it streams) gives the
// ring its new size: the stream starts afresh from 0 in a ring of 2,048 samples, which keeps the
// newest of them, each at the time it was taken, after a ring of 4,096 had wrapped.
TEST_F(DsoThreadTest, AMemoryDepthChangedDuringTheStreamStartsItAfreshInARingOfTheNewSize) {
    Device& d = runningSetUp(0);
    constexpr std::int64_t T = 10'000'000; // 100 Hz
    const std::vector<std::int64_t> steps = {40, 1200, 2200, 2300};
    dso->setChannelInput(0, dso->streamRecordSteps(steps, -0.3, 0.3));
    dso->setChannelInput(1, Signal::dc(0.0));
    CDSO5300App& app = *d.app;
    app.Setting().nSampleRate = 6;          // 100 Hz
    app.Setting().usMemory_Size_Number = 1; // 4K
    app.UpdateThisDeviceSampleMode();
    Frame frame;

    dso->limitStream(0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // Fed in two parts: the instrument's FIFO keeps 4,096 records.
    ASSERT_TRUE(drawWhenFed(d, frame, 2000, T)) << "the store ends at " << frame.endTime;
    ASSERT_TRUE(drawWhenFed(d, frame, 4096 + 50, T)) << "the store ends at " << frame.endTime;
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 50);

    dso->limitStream(0);
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().usMemory_Size_Number = 0; // 2K
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(drawWhenFed(d, frame, 600, T)) << "the store ends at " << frame.endTime;
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 0);
    EXPECT_EQ(levelsOf(frame.instants), steppedLevels(steps, 600, 0, T));
    ASSERT_TRUE(drawWhenFed(d, frame, 2048 + 300, T)) << "the store ends at " << frame.endTime;
    EXPECT_EQ(app.Capture().ringCount(), 2 * 2048);
    EXPECT_EQ(app.Capture().streamSamplesDropped(), 300);
    EXPECT_EQ(levelsOf(frame.instants), steppedLevels(steps, 2048 + 300, 300, T));
    ASSERT_EQ(app.Stop_Thread_Device(0), 1);
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*d.block->pSharedMem));
}

// The run type changed during the stream (as the page's Run Type button does, without a
// reconfiguration): the stream ends at its next drain and the instrument is reset and started for
// a capture of the new run type.
TEST_F(DsoThreadTest, ARunTypeChangedDuringTheStreamEndsIt) {
    Device& d = runningSetUp(0);
    CDSO5300App& app = *d.app;
    app.Setting().nSampleRate = 6; // 100 Hz
    app.UpdateThisDeviceSampleMode();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_NO_FATAL_FAILURE(corvanta::testing::expectChangeEndsTheStream(
        sink, *d.usb, [&] { drawFrame(d); },
        [&] {
            std::lock_guard settings(app.SettingsMutex());
            app.Setting().nDSORunType = 1; // normal
        }));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

TEST_F(DsoThreadTest, AutomaticModeForcesATriggerWhenNoneComes) {
    Device& d = runningSetUp(0, false);
    CDSO5300App& app = *d.app;
    sink.clear();
    d.usb->clearWrites();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    const auto forced = d.usb->writesOf(142);
    EXPECT_NE(std::find(forced.begin(), forced.end(), 1), forced.end());
    drawOnce(d);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

TEST_F(DsoThreadTest, NormalModeWaitsForTheTrigger) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    sink.clear();
    d.usb->clearWrites();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    // Plenty of polls go by, and no trigger is forced.
    ASSERT_TRUE(waitUntil([&] { return dso->log().size() > 300; }));
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_NEW_DATA), 0u);
    const auto forced = d.usb->writesOf(142);
    EXPECT_EQ(std::find(forced.begin(), forced.end(), 1), forced.end());
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

TEST_F(DsoThreadTest, ASettingChangedDuringACaptureReprogramsBeforeTheNext) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(waitUntil([&] { return dso->log().size() > 100; }));
    d.usb->clearWrites();
    {
        std::lock_guard settings(app.SettingsMutex());
        app.Setting().CH[0].nDSOCHnVoltage_Per_DIV = 8;
        app.GetThisDeviceVoltageCursorSptr(1)->Voltage = 0.0; // now it triggers
    }
    app.ReConfigEvent()->set();
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    const auto gains = d.usb->writesOf(20);
    ASSERT_FALSE(gains.empty());
    EXPECT_EQ(gains.front(), 0x98); // index 8 reached the amplifier before the capture was read
    drawOnce(d);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

TEST_F(DsoThreadTest, UnplugMidCaptureLeavesTheDeviceDisconnectedAndARePlugFindsItAgain) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    std::vector<CSizingControlBar*> bars;
    app.CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0);
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(waitUntil([&] { return dso->log().size() > 100; })); // waiting for a trigger
    bus->unplug(*dso);
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceRunStatus() == 0; }));
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(app.Stop_Thread_Device(0), 0);
    EXPECT_EQ(app.Run_Thread_Device(), 0); // nothing to run on
    EXPECT_EQ(app.CheckThisDeviceChange(), 0);

    bus->plug(dso);
    EXPECT_EQ(app.CheckThisDeviceChange(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(app.GetThisDeviceReadExtKeyRunStatus(), 1);

    // And it captures again.
    app.GetThisDeviceVoltageCursorSptr(1)->Voltage = 0.0;
    sink.clear();
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    EXPECT_EQ(app.GetThisDeviceReadExtKeyRunStatus(), 0); // the key watch gave way
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_DEVICE_NEW_DATA, 1));
    drawOnce(d);
    EXPECT_EQ(app.Stop_Thread_Device(1), 1);
    EXPECT_EQ(app.GetThisDeviceReadExtKeyRunStatus(), 1);
}

TEST_F(DsoThreadTest, RunKeyGoesToThePageWhileIdleAndWhileAcquiring) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    app.Setting().nExt_ButtonFunSEL = 1;
    ASSERT_EQ(app.Run_Thread_ReadExtKey(), 1);
    sink.clear();
    dso->pressRunKey();
    ASSERT_TRUE(sink.waitFor(corvanta::WM_COMMAND, 1));
    auto command = sink.messages(corvanta::WM_COMMAND).front();
    EXPECT_EQ(command.target, kNormalPage);
    EXPECT_EQ(command.wParam, static_cast<corvanta::WParam>(CDSO5300App::IdRunStop));
    ASSERT_TRUE(waitUntil([&] { return app.GetThisDeviceReadExtKeyRunStatus() == 0; }));

    // While acquiring, function 2 forces a trigger through the page.
    app.Setting().nExt_ButtonFunSEL = 2;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    sink.clear();
    dso->pressRunKey();
    ASSERT_TRUE(sink.waitFor(corvanta::WM_COMMAND, 1));
    command = sink.messages(corvanta::WM_COMMAND).front();
    EXPECT_EQ(command.wParam, static_cast<corvanta::WParam>(CDSO5300App::IdForceTrigger));
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
}

TEST_F(DsoThreadTest, PausedThreadsLeaveTheInstrumentAloneUntilResumedOrStopped) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_TRUE(waitUntil([&] { return dso->log().size() > 50; }));
    app.Suspend_This_Device_All_Thread();
    // A poll under way finishes, however long the machine keeps the thread waiting; then the
    // thread waits at its checkpoint, where nothing of it reaches the instrument.
    ASSERT_TRUE(waitUntil([&] { return app.DeviceThreadsHeld(); }));
    EXPECT_TRUE(app.AcquisitionThreadAlive());
    const std::size_t before = dso->log().size();
    app.Resume_This_Device_All_Thread();
    ASSERT_TRUE(waitUntil([&] { return dso->log().size() > before + 20; }));
    app.Suspend_This_Device_All_Thread();
    EXPECT_EQ(app.Stop_Thread_Device(0), 1); // a stop ends a paused thread too
    app.Resume_This_Device_All_Thread();
}

TEST_F(DsoThreadTest, SuspendStopsTheWorkAndResumeStartsTheSameThreadAgain) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    ASSERT_EQ(app.Run_Thread_Device(), 1);
    ASSERT_EQ(app.Suspend_Device(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_SUSPEND);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 1); // kept as the note to start again
    EXPECT_TRUE(dso->isSuspended());
    EXPECT_EQ(app.CheckThisDeviceChange(), 0); // left alone while suspended
    ASSERT_EQ(app.Resume_Device(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(app.GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(app.Stop_Thread_Device(0), 1);
    // Closing the bar of an idle device switches the instrument off.
    app.CloseThisDeviceBar();
    EXPECT_FALSE(dso->fpgaPowered());
    EXPECT_TRUE(d.block->SignalLabelArray.empty());
}

// Closing again (a removal that is repeated) leaves the switched-off instrument alone.
TEST_F(DsoThreadTest, ClosingAgainLeavesTheInstrumentOff) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    app.CloseThisDeviceBar();
    ASSERT_FALSE(dso->fpgaPowered());
    const std::size_t traffic = dso->log().size();
    app.CloseThisDeviceBar();
    EXPECT_EQ(dso->log().size(), traffic);
    EXPECT_FALSE(dso->fpgaPowered());
}

// The watch reads the key from its first round: a press right after the watch started (as after
// every capture run) is answered within a round or two, not after a settling second.
TEST_F(DsoThreadTest, TheRunKeyIsAnsweredFromTheWatchsFirstRounds) {
    Device& d = runningSetUp(1, false);
    CDSO5300App& app = *d.app;
    app.Setting().nExt_ButtonFunSEL = 1;
    sink.clear();
    dso->pressRunKey();
    const std::int64_t started = corvanta::deviceClock()->nowNs();
    ASSERT_EQ(app.Run_Thread_ReadExtKey(), 1);
    ASSERT_TRUE(sink.waitFor(corvanta::WM_COMMAND, 1));
    EXPECT_LT(corvanta::deviceClock()->nowNs() - started, 500'000'000); // virtual ns
}

namespace {

// The kit's fault sweep over the oscilloscope, the test showing each capture announced as the main
// frame does: a single capture from memory, and the start of the low-speed stream.
class DsoFaultSweepTest : public DsoThreadTest {
protected:
    using Record = corvanta::testing::StoreRecord;
    static std::vector<Record> records(const ValueChangeStore& s) { return corvanta::testing::storeRecords(s); }

    // Shows every capture announced until done() holds or the acquisition has ended; false when
    // neither came in time.
    bool showUntil(const std::function<bool()>& done) {
        return m_frame->showUntil(done, [this] { return m_app->AcquisitionThreadAlive(); });
    }

    // A device showing a sine on CH1 (triggering), the device a document is read into, and the
    // hooks of the sweep around `run` (a run of the device that ends by itself).
    corvanta::testing::CaptureFaultHooks setUpSweep(std::function<bool()> run) {
        m_device = &runningSetUp(2);
        m_app = m_device->app.get();
        // The device a document is read into, bound to an instrument of its own that is gone
        // again, so that its threads never reach the instrument under test.
        auto other = plugDso(7);
        m_reader = &addDevice(identityOf(*other));
        bus->unplug(*other);

        m_frame.emplace(sink, m_device->block.get());
        auto hooks = corvanta::testing::instrumentHooks(*m_app, m_device->block.get(), *m_reader->app,
                                                        m_reader->block.get(), [this] { return m_frame->lastShown; });
        hooks.singleCapture = std::move(run);
        hooks.shown = [this] { return m_frame->shown; };
        return hooks;
    }

    // A single capture at 10 MHz, shown.
    bool singleShown() {
        m_app->Setting().nSampleRate = 21;
        m_app->Setting().nDSORunType = 2;
        m_app->UpdateThisDeviceSampleMode();
        return !m_app->Run_Thread_Device() || showUntil([] { return false; });
    }

    Device* m_device = nullptr;
    CDSO5300App* m_app = nullptr;
    Device* m_reader = nullptr;
    std::optional<corvanta::testing::ShowingFrame> m_frame;
};

} // namespace

TEST_F(DsoFaultSweepTest, FaultsAtEveryCallOfASingleCaptureEndTheRunCleanlyAndTheInstrumentIsFoundAgain) {
    const auto hooks = setUpSweep([this] { return singleShown(); });
    hooks.quiet();
    ASSERT_TRUE(singleShown()); // the last good capture
    ASSERT_EQ(m_frame->shown, 1);
    corvanta::testing::sweepCaptureFaults(*bus, dso, hooks, 30, 1);
}

TEST_F(DsoFaultSweepTest, FaultsAtEveryCallOfTheLowSpeedStreamsStartEndTheRunCleanlyAndTheInstrumentIsFoundAgain) {
    // A capture from memory first: the last good one, which the stream must not lose to a fault.
    const auto hooks = setUpSweep([this] {
        const int shownBefore = m_frame->shown;
        m_app->Setting().nSampleRate = 6; // 100 Hz: the stream
        m_app->Setting().nDSORunType = 0;
        m_app->UpdateThisDeviceSampleMode();
        if (!m_app->Run_Thread_Device())
            return true;
        const bool drained = showUntil([&] { return m_frame->shown > shownBefore; });
        const bool endedBySelf = !m_app->AcquisitionThreadAlive();
        m_app->Stop_Thread_Device(0);
        if (drained && !endedBySelf)
            m_frame->showAfterStop();
        return drained && !m_app->AcquisitionThreadAlive();
    });
    hooks.quiet();
    ASSERT_TRUE(singleShown());
    ASSERT_EQ(m_frame->shown, 1);
    corvanta::testing::sweepCaptureFaults(*bus, dso, hooks, 10, 0); // a stream has no bulk reads
}

TEST_F(DsoFaultSweepTest, ALowSpeedStreamWhoseFirstDrainFailsKeepsTheLastCapture) {
    setUpSweep([] { return true; });
    m_app->Stop_Thread_ReadExtKey();
    ASSERT_TRUE(singleShown());
    ASSERT_EQ(m_frame->shown, 1);
    ASSERT_FALSE(m_frame->lastShown.empty());

    // The stream's first drain of its FIFO fails: the instrument is lost, the capture stays.
    m_app->Setting().nSampleRate = 6; // 100 Hz: the stream
    m_app->Setting().nDSORunType = 0;
    m_app->UpdateThisDeviceSampleMode();
    bus->faults().failNext(corvanta::usbsim::UsbOp::ReadStream);
    ASSERT_EQ(m_app->Run_Thread_Device(), 1);
    ASSERT_TRUE(showUntil([] { return false; }));
    EXPECT_EQ(m_app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(m_frame->shown, 1);
    EXPECT_EQ(records(*m_device->block->pSharedMem), m_frame->lastShown);
}
