// The kit's fault sweep over the generator's device thread: the DDS and the counters programmed,
// the status polled, FC0 and FC1 read, FC0's reading streamed into the store, in a single run and in
// a continuous run that is reprogrammed by a change on the page. The test plays the main frame (it
// shows each capture announced) and the page (it takes each reading posted). Runs alternate between
// two settings, so that a register a faulted run left from the run before is seen.
#include "FgTestFixture.h"

#include "fg/CounterScales.h"
#include "fg/DdsWords.h"
#include "kit/testing/CaptureFaultSweep.h"
#include "messages/Messages.h"
#include "usb/sim/Signal.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>

using corvanta::usbsim::FgInstrument;
using corvanta::usbsim::Signal;
using namespace std::chrono_literals;

namespace {

// What the page sets: the generator's start word, FC0's gate and the trigger output.
struct PageSetting {
    std::uint32_t startWord;
    int fc0Gate;
    int triggerOut;
};
// FC1's gate is 200 ms for the first start word, 1 s for the second, and FC0's the same: every pass
// reads both counters. Each reading has more than one byte in use.
constexpr PageSetting kSetups[] = {{0x123456, 4, 0}, {100, 2, 1}};
// The square wave on FC0's low-frequency input.
constexpr double kInputHz = 1234567.0;

FgDeviceSetting settingOf(FgDeviceSetting s, const PageSetting& setup) {
    s.ulStartWord = setup.startWord;
    s.nFC0GateIndex = setup.fc0Gate;
    s.nFC1GateIndex = corvanta::fg::FC1GateFromStartWord(setup.startWord);
    s.bEnableTriggerOut = setup.triggerOut;
    return s;
}

// The counters as the test sets them: FC0 on its gate (no automatic range), counting frequency on
// the low-frequency input.
FgDeviceSetting manualGates() {
    FgDeviceSetting s;
    s.bFC0AutoMode = 0;
    s.bFC0LowFreqInput = 1;
    s.nFC0Quantity = FgDeviceSetting::Frequency;
    return s;
}

// A reading of either setting, or none yet (a counter reset since its last gate reads 0).
bool soundReading(std::int64_t count, const std::function<double(const FgDeviceSetting&)>& expected) {
    if (count == 0)
        return true;
    for (const PageSetting& setup : kSetups)
        if (std::abs(static_cast<double>(count) - expected(settingOf(manualGates(), setup))) <= 1.0)
            return true;
    return false;
}
bool soundFc0(std::int64_t count) {
    return soundReading(count, [](const FgDeviceSetting& s) { return kInputHz / corvanta::fg::FC0RecordRate(s); });
}
bool soundFc1(std::int64_t count) {
    return soundReading(count, [](const FgDeviceSetting& s) {
        return std::floor(corvanta::fg::WordToFrequency(s.ulStartWord) / corvanta::fg::FC1Rate(s));
    });
}

class FgFaultSweepTest : public FgDeviceTest {
protected:
    void SetUp() override {
        FgDeviceTest::SetUp();
        fg = plugFg(1);
        FgInstrument::Inputs in = FgInstrument::demoInputs();
        in.lowFrequency = Signal::square(kInputHz, 0.0, 5.0);
        fg->setInputs(in);
        m_device = &addDevice(identityOf(*fg));
        app = m_device->app.get();
        app->InitialThisDeviceSignalAndWave(m_device->block.get());
        app->SetNormalPageWindow(kNormalPage);
        // A run is stopped while its next capture waits to be shown, which nobody shows then.
        app->SetHandOverTimeouts({.takeStoreMs = 5000, .shownMs = 10000, .stopGraceMs = 0});
        {
            std::lock_guard lock(app->SettingsMutex());
            FgDeviceSetting& s = app->Setting();
            const FgDeviceSetting manual = manualGates();
            s.bFC0AutoMode = manual.bFC0AutoMode;
            s.bFC0LowFreqInput = manual.bFC0LowFreqInput;
            s.nFC0Quantity = manual.nFC0Quantity;
        }
        // The device a document is read into, bound to an instrument of its own that is gone again,
        // so that its threads never reach the instrument under test.
        auto other = plugFg(7);
        m_reader = &addDevice(identityOf(*other));
        bus->unplug(*other);
    }

    corvanta::testing::CaptureFaultHooks hooks(std::function<bool()> run) {
        auto h = corvanta::testing::instrumentHooks(*app, m_device->block.get(), *m_reader->app, m_reader->block.get(),
                                                    [this] { return m_lastShown; });
        h.singleCapture = std::move(run);
        h.shown = [this] { return m_shown; };
        return h;
    }

    // The next of the two settings, as the page sets it (the device thread takes it at its next
    // poll when told by the reconfigure event).
    void useNextSetup() {
        m_setup = &kSetups[m_setup == &kSetups[0] ? 1 : 0];
        std::lock_guard lock(app->SettingsMutex());
        app->Setting() = settingOf(app->Setting(), *m_setup);
    }

    void setRunType(int runType) {
        std::lock_guard lock(app->SettingsMutex());
        app->Setting().nRunType = runType;
    }

    // The page's share of the messages: each reading posted is shown, so it must be one.
    void takeReadings() {
        const std::size_t fc0 = sink.count(corvanta::WMU_FC0_RESULT);
        const std::size_t fc1 = sink.count(corvanta::WMU_FC1_RESULT);
        std::lock_guard lock(app->SettingsMutex());
        if (fc0 > m_fc0Taken) {
            EXPECT_TRUE(soundFc0(app->Setting().llFC0Count)) << "FC0 shows " << app->Setting().llFC0Count;
        }
        if (fc1 > m_fc1Taken) {
            EXPECT_TRUE(soundFc1(app->Setting().llFC1Count)) << "FC1 shows " << app->Setting().llFC1Count;
        }
        m_fc0Taken = fc0;
        m_fc1Taken = fc1;
    }

    // The main frame's share: each capture announced is shown while the store is held; the first of
    // a run that asks for it goes with a change on the page.
    void showAnnounced() {
        if (sink.count(corvanta::WMU_DEVICE_NEW_DATA) <= m_announced ||
            !corvanta::StoreHandOver::tryTakeForRead(m_device->block.get()))
            return;
        ++m_announced;
        const ValueChangeStore& store = *m_device->block->pSharedMem;
        m_lastShown = corvanta::testing::storeRecords(store);
        for (const BusValue& v : decodeBus(store))
            EXPECT_TRUE(soundFc0(v.value)) << "the store holds " << v.value << " at " << v.time;
        ++m_shown;
        if (m_changeAtFirstShown) {
            m_changeAtFirstShown = false;
            useNextSetup();
            app->ReConfigEvent()->set();
        }
        corvanta::StoreHandOver::releaseAfterRead(m_device->block.get());
    }

    // Plays page and frame until done() holds or the device thread has ended; false when neither
    // came before a limit that only a hang reaches.
    bool playUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + corvanta::test::kHangGuard;
        while (!done() && app->AcquisitionThreadAlive()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            takeReadings();
            showAnnounced();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // After a run that did not lose the instrument (an instrument pulled in the run's last steps is
    // found gone by the plug poll): it holds what the page set, and its output is off.
    void checkProgrammed() {
        takeReadings();
        if (app->GetThisDeviceConnectStatus() != CONNECT_STATUS_CONNECTED || !fg->isPlugged())
            return;
        FgDeviceSetting s;
        {
            std::lock_guard lock(app->SettingsMutex());
            s = app->Setting();
        }
        EXPECT_EQ(fg->ddsStartWord(), m_setup->startWord);
        EXPECT_EQ(fg->ddsControlWord(), corvanta::fg::DdsControlWord(s));
        EXPECT_EQ(fg->ddsDeltaWord(), 0u);
        EXPECT_EQ(fg->ddsIncrements(), 0);
        EXPECT_EQ(fg->registerValue(52), corvanta::fg::NumberTo_FC0_Frequency_SetData(s));
        EXPECT_EQ(fg->registerValue(53),
                  corvanta::fg::GateCode(true, corvanta::fg::FC1GateFromStartWord(m_setup->startWord)));
        EXPECT_EQ(fg->registerValue(64), corvanta::fg::CounterModeValue(s, false));
        EXPECT_EQ(fg->registerValue(143), (m_setup->triggerOut ? 1 : 0) | (s.nTriggerOutSignal ? 2 : 0));
        EXPECT_EQ(fg->outputFrequencyNow(), 0.0) << "the output stops with the run";
    }

    // A single run, played until it ends by itself.
    bool singleRun() {
        useNextSetup();
        setRunType(2);
        if (!app->Run_Thread_Device())
            return true;
        if (!playUntil([] { return false; }))
            return false;
        checkProgrammed();
        return true;
    }

    // A continuous run: its first capture shown goes with a change of setting, which the thread
    // programs before the next; stopped once that one is shown (or when the run ended by itself).
    bool continuousRun() {
        useNextSetup();
        setRunType(0);
        const int shownBefore = m_shown;
        m_changeAtFirstShown = true;
        if (!app->Run_Thread_Device())
            return true;
        const bool played = playUntil([&] { return m_shown >= shownBefore + 2; });
        const bool endedBySelf = !app->AcquisitionThreadAlive();
        app->Stop_Thread_Device(0);
        if (!played)
            return false;
        if (!endedBySelf && corvanta::StoreHandOver::tryTakeForRead(m_device->block.get())) {
            // Stopped by the user, the thread may have written one more pass and announced it: what
            // the store holds now is what the next redraw shows, and it answers those announcements.
            m_lastShown = corvanta::testing::storeRecords(*m_device->block->pSharedMem);
            m_announced = sink.count(corvanta::WMU_DEVICE_NEW_DATA);
            corvanta::StoreHandOver::releaseAfterRead(m_device->block.get());
        }
        m_changeAtFirstShown = false;
        checkProgrammed();
        return true;
    }

    std::shared_ptr<FgInstrument> fg;
    Device* m_device = nullptr;
    CFG6040App* app = nullptr;
    Device* m_reader = nullptr;
    const PageSetting* m_setup = &kSetups[1];
    std::vector<corvanta::testing::StoreRecord> m_lastShown;
    int m_shown = 0;
    std::size_t m_announced = 0;
    std::size_t m_fc0Taken = 0;
    std::size_t m_fc1Taken = 0;
    bool m_changeAtFirstShown = false;
};

} // namespace

TEST_F(FgFaultSweepTest, FaultsAtEveryCallOfASingleRunEndItCleanlyAndTheGeneratorIsFoundAgain) {
    const auto h = hooks([this] { return singleRun(); });
    h.quiet();
    ASSERT_TRUE(singleRun()); // the last good capture
    ASSERT_EQ(m_shown, 1);
    corvanta::testing::sweepCaptureFaults(*bus, fg, h, 95, 0); // the generator makes no bulk reads
}

TEST_F(FgFaultSweepTest, FaultsAtEveryCallOfAReprogrammedContinuousRunEndItCleanlyAndTheGeneratorIsFoundAgain) {
    const auto h = hooks([this] { return continuousRun(); });
    h.quiet();
    ASSERT_TRUE(singleRun());
    ASSERT_EQ(m_shown, 1);
    corvanta::testing::sweepCaptureFaults(*bus, fg, h, 185, 0);
}
