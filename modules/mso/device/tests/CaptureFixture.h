#pragma once
// Whole captures of a simulated instrument: a stand-in for the user-interface thread (a main frame
// that draws each new capture on its own thread, a Normal page whose commands the test thread
// handles) and readings of the store and of the raw capture to compare with.
#include "MsoTestFixture.h"

#include "kit/testing/HangGuard.h"

#include "kit/PageCommand.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "store/StoreHandOver.h"
#include "store/tests/StoreChecks.h"
#include "usb/sim/Signal.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace capture {

using namespace std::chrono_literals;

// One value record as a reader sees it: time, source, level.
using Change = corvanta::testing::StoreRecord;

inline std::vector<Change> storedChanges(const ValueChangeStore& s) {
    return corvanta::testing::storeRecords(s);
}

// The changes of one source: (time, level).
inline std::vector<std::pair<std::int64_t, std::uint8_t>> changesOf(const std::vector<Change>& all,
                                                                    std::int32_t source) {
    std::vector<std::pair<std::int64_t, std::uint8_t>> out;
    for (const auto& [t, s, l] : all)
        if (s == source)
            out.emplace_back(t, l);
    return out;
}

// The level of a source at a time (0 when none was written by then).
inline std::uint8_t levelAt(const std::vector<Change>& all, std::int32_t source, std::int64_t time) {
    std::uint8_t level = 0;
    for (const auto& [t, s, l] : all)
        if (s == source && t <= time)
            level = l;
    return level;
}

inline std::uint64_t rawWord(const std::vector<std::uint8_t>& raw, std::int64_t k) {
    std::uint64_t w = 0;
    for (int i = 0; i < 5; ++i)
        w |= std::uint64_t(raw[std::size_t(5 * k + i)]) << (8 * i);
    return w;
}

// A plain reading of a raw capture: per instant (time given by instantTime), per source in order,
// a record whenever a source's level differs from the last one written (every source at the first
// instant). bitsOf(word, r) gives instant r of a word as (bits, first source, sources).
struct InstantBits {
    std::uint64_t bits;
    int sources;
};
template <class Split, class TimeOf>
std::vector<Change> plainReading(const std::vector<std::uint8_t>& raw, std::int64_t words, int instantsPerWord,
                                 Split split, TimeOf timeOf) {
    std::vector<std::uint8_t> last(28, 99);
    std::vector<Change> out;
    std::int64_t n = 0;
    for (std::int64_t k = 0; k < words; ++k) {
        const std::uint64_t w = rawWord(raw, k);
        for (int r = 0; r < instantsPerWord; ++r, ++n) {
            const InstantBits ib = split(w, r);
            for (int s = 0; s < ib.sources; ++s) {
                const std::uint8_t level = (ib.bits >> s) & 1 ? '1' : '0';
                if (level != last[std::size_t(s)]) {
                    out.emplace_back(timeOf(n), s, level);
                    last[std::size_t(s)] = level;
                }
            }
        }
    }
    return out;
}

// The message sink of the test: records everything; the main window's messages go to a frame on
// its own thread, the Normal page's to a queue the test thread handles (pump).
class FakeUi : public corvanta::MessageSink {
public:
    struct Message {
        corvanta::MessageTarget target;
        unsigned message = 0;
        corvanta::WParam wParam = 0;
        corvanta::LParam lParam = 0;
    };
    enum class Frame {
        Show,   // take the store, read it, give it back (Done, Exec)
        Ignore, // never answer
        Hold,   // take the store and keep it
    };

    FakeUi(corvanta::MessageTarget mainWindow, corvanta::MessageTarget page) : m_main(mainWindow), m_page(page) {}
    ~FakeUi() override { stopFrame(); }

    bool post(corvanta::MessageTarget target, unsigned int message, corvanta::WParam w, corvanta::LParam l) override {
        std::lock_guard lock(m_mutex);
        m_all.push_back({target, message, w, l});
        if (target == m_main)
            m_frameQueue.push_back({target, message, w, l});
        else if (target == m_page)
            m_pageQueue.push_back({target, message, w, l});
        m_changed.notify_all();
        return true;
    }
    std::intptr_t send(corvanta::MessageTarget target, unsigned int message, corvanta::WParam w,
                       corvanta::LParam l) override {
        {
            std::lock_guard lock(m_mutex);
            m_all.push_back({target, message, w, l});
        }
        if (target == m_page && pageHandler)
            pageHandler({target, message, w, l});
        return 0;
    }

    std::vector<Message> messages(unsigned message) const {
        std::lock_guard lock(m_mutex);
        std::vector<Message> out;
        for (const Message& m : m_all)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::size_t count(unsigned message) const { return messages(message).size(); }

    // ---- the frame ----
    std::atomic<Frame> frameMode{Frame::Show};
    std::atomic<int> shown{0};          // captures read and given back
    std::atomic<int> skipped{0};        // store not free when the capture was announced
    std::atomic<int> doneAlreadySet{0}; // Done found set while the capture waited to be shown
    // Called with the token held, on the frame's thread.
    std::function<void(const ValueChangeStore&)> onCapture;
    // Called on the frame's thread after it has set Done and before it gives Exec back: a frame
    // slow to finish. Set before the run whose captures it is to see.
    std::function<void()> beforeExecGivenBack;

    void startFrame(SharedMemControlHandle* h) {
        m_handle = h;
        m_frameStop = false;
        m_frame = std::thread([this] { frameLoop(); });
    }
    void stopFrame() {
        {
            std::lock_guard lock(m_mutex);
            m_frameStop = true;
            m_changed.notify_all();
        }
        if (m_frame.joinable())
            m_frame.join();
        releaseHeld();
    }
    // Whether the frame holds the store (Frame::Hold took a capture).
    bool holding() const { return m_held.load(); }
    void releaseHeld() {
        if (m_held.exchange(false))
            corvanta::StoreHandOver::releaseAfterRead(m_handle);
    }
    // Waits until the frame has taken every message posted so far (each one it takes it handles
    // completely before it looks for the next). The waits' limits here are ones only a hang reaches.
    bool frameIdle(std::chrono::milliseconds limit = corvanta::test::kHangGuard) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_frameQueue.empty() && !m_frameBusy)
                    return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    }
    bool waitShown(int n, std::chrono::milliseconds limit = corvanta::test::kHangGuard) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (shown.load() < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // ---- the page ----
    std::function<void(const Message&)> pageHandler;
    // Handles the page's queued messages on the calling thread until done() or the limit.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = corvanta::test::kHangGuard) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (!pumpOnce())
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool pumpOnce() {
        Message m;
        {
            std::lock_guard lock(m_mutex);
            if (m_pageQueue.empty())
                return false;
            m = m_pageQueue.front();
            m_pageQueue.pop_front();
        }
        if (pageHandler)
            pageHandler(m);
        return true;
    }

private:
    void frameLoop() {
        for (;;) {
            Message m;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_frameStop || !m_frameQueue.empty(); });
                if (m_frameStop)
                    return;
                m = m_frameQueue.front();
                m_frameQueue.pop_front();
                m_frameBusy = true;
            }
            handle(m);
            std::lock_guard lock(m_mutex);
            m_frameBusy = false;
        }
    }
    void handle(const Message& m) {
        {
            if (m.message != corvanta::WMU_DEVICE_NEW_DATA)
                return;
            const Frame mode = frameMode.load();
            if (mode == Frame::Ignore)
                return;
            if (m_held.load() || !corvanta::StoreHandOver::tryTakeForRead(m_handle)) {
                ++skipped;
                return;
            }
            // As the main frame does: a capture waiting to be shown has Done reset.
            if (m_handle->hDoneEvent->wait(0))
                ++doneAlreadySet;
            if (onCapture)
                onCapture(*m_handle->pSharedMem);
            if (mode == Frame::Hold) {
                m_held = true;
                return;
            }
            ++shown;
            // As StoreHandOver::releaseAfterRead: Done, then Exec.
            m_handle->hDoneEvent->set();
            if (beforeExecGivenBack)
                beforeExecGivenBack();
            m_handle->hExecEvent->set();
        }
    }

    corvanta::MessageTarget m_main;
    corvanta::MessageTarget m_page;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Message> m_all;
    std::deque<Message> m_frameQueue;
    std::deque<Message> m_pageQueue;
    SharedMemControlHandle* m_handle = nullptr;
    std::thread m_frame;
    bool m_frameStop = false;
    bool m_frameBusy = false;
    std::atomic<bool> m_held{false};
};

} // namespace capture

// Devices that capture: the test's FakeUi is the message sink, the instrument's inputs are clean
// signals chosen by each test, and the device is connected and idle.
class MsoCaptureTest : public MsoDeviceTest {
protected:
    static inline const corvanta::MessageTarget kNormalPage{reinterpret_cast<const void*>(0x3000)};

    void SetUp() override {
        MsoDeviceTest::SetUp();
        corvanta::ModuleHost::setMessageSink(&ui, kMainWindow);
        corvanta::setSystemBeep([this] { ++beeps; });
    }
    void TearDown() override {
        if (app) {
            app->Stop_Thread_Device(0);
            app->Stop_Thread_ReadExtKey();
        }
        ui.stopFrame();
        corvanta::setSystemBeep(nullptr);
        corvanta::setWaitDispatcher(nullptr);
        MsoDeviceTest::TearDown();
    }

    // A plugged instrument with every input open, a listed device with its signals, connected.
    void makeDevice(bool withPage = false) {
        mso = plugMso(1);
        corvanta::usbsim::MsoInstrument::Inputs quiet;
        quiet.analog = corvanta::usbsim::Signal::dc(0.0);
        mso->setInputs(quiet);
        dev = &addDevice(identityOf(*mso));
        app = dev->app.get();
        block = dev->block.get();
        app->InitialThisDeviceAutoCalResult();
        app->InitialThisDeviceSignalAndWave(block);
        ASSERT_TRUE(app->GetDevice());
        app->CloseUSB();
        ASSERT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
        std::vector<CSizingControlBar*> bars;
        app->CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0);
        if (withPage)
            app->SetNormalPageWindow(kNormalPage);
        ui.startFrame(block);
    }

    // Changes settings as a page does: under the settings lock.
    template <class F> void settings(F change) {
        std::lock_guard lock(app->SettingsMutex());
        change(*app);
    }

    // Sample rate by frequency index, memory depth, trigger at the middle, run type.
    void acquisition(int frequencyIndex, int memoryNumber, int runType) {
        settings([&](CVemora_MApp& a) {
            a.Setting().TimeBaseMode = 0;
            a.Setting().LASampleRateIndex = frequencyIndex;
            a.UpdateThisDeviceSampleMode();
            a.Setting().MemoryNumber = static_cast<std::uint16_t>(memoryNumber);
            const std::int64_t length = Convert_Memory_Number_To_Size(memoryNumber);
            a.Setting().TriggerBarPos = CalTriggerBarPosFromPercent(length, 50.0f);
            a.Setting().RunType = runType;
            a.Setting().InputMode = 1;
        });
    }
    // A rising edge on a logic channel triggers.
    void logicTrigger(int channel, int condition = 3) {
        settings([&](CVemora_MApp& a) {
            std::fill(a.Setting().pTriggerConditions.begin(), a.Setting().pTriggerConditions.end(), 0);
            a.Setting().pTriggerConditions[std::size_t(channel)] = static_cast<std::uint8_t>(condition);
            a.Setting().TriggerSource = 0;
        });
    }

    // A run on a 1 MHz clock on logic channel 2 at 100 MHz that has shown its first capture.
    void runOnALogicClock() {
        makeDevice();
        mso->setLogicInput(2, corvanta::usbsim::Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
        acquisition(25, 0, 0);
        logicTrigger(2);
        ASSERT_TRUE(app->Run_Thread_Device());
        ASSERT_TRUE(ui.waitShown(1));
    }

    // What the frame showed last of a roll stream: the changes of one source, the store's first
    // time, its end and its end entry.
    struct RollShown {
        std::vector<std::pair<std::int64_t, std::uint8_t>> changes;
        std::int64_t first = 0, end = 0, endEntry = 0;
    };
    // From now on the frame notes, at each capture it draws, what it shows of `source`.
    void watchRoll(int source) {
        ui.onCapture = [this, source](const ValueChangeStore& s) {
            RollShown now{capture::changesOf(capture::storedChanges(s), source), s.ChangeTime[0], s.EndTime,
                          s.ChangeTime[s.TimeWriteCount]};
            std::lock_guard lock(m_rollMutex);
            m_rollShown = std::move(now);
        };
    }
    // The stream gives `records` samples, T apart (the instrument has taken them by then); waits
    // until the frame has drawn a store that ends after them.
    RollShown shownWhenFed(std::int64_t records, std::int64_t T) {
        mso->limitStream(records);
        corvanta::deviceSleepMs(records * T / 1'000'000);
        RollShown out;
        EXPECT_TRUE(ui.pumpUntil([&] {
            {
                std::lock_guard lock(m_rollMutex);
                out = m_rollShown;
            }
            if (out.end == records * T)
                return true;
            // A stream that began after the sleep above (its thread programmed the instrument
            // late) has not given them all yet: the instrument's clock runs on until it has.
            corvanta::deviceSleepMs(T / 1'000'000);
            return false;
        })) << "the store ends at "
            << out.end;
        return out;
    }

    // Waits (handling page messages) until the acquisition thread has ended by itself.
    bool ended(std::chrono::milliseconds limit = corvanta::test::kHangGuard) {
        return ui.pumpUntil([this] { return !app->AcquisitionThreadAlive(); }, limit);
    }

    // One single capture; true when it was taken and the thread ended by itself.
    bool singleCapture() {
        settings([](CVemora_MApp& a) { a.Setting().RunType = 2; });
        if (!app->Run_Thread_Device())
            return false;
        return ended();
    }

    // The page as it handles the device's commands (Run/Stop, force trigger, single done).
    void pageRunsTheDevice() {
        ui.pageHandler = [this](const capture::FakeUi::Message& m) {
            if (m.message == corvanta::WMU_SINGLE_CAPTURE_DONE) {
                app->Stop_Thread_Device(1);
            } else if (m.message == corvanta::WM_COMMAND && m.wParam == CVemora_MApp::CommandRunStop) {
                if (app->GetThisDeviceRunStatus())
                    app->Stop_Thread_Device(1);
                else
                    app->Run_Thread_Device();
            } else if (m.message == corvanta::WM_COMMAND && m.wParam == CVemora_MApp::CommandForceTrigger) {
                if (app->GetThisDeviceRunStatus())
                    app->Set_Force_Trigger(1);
            }
        };
    }

    capture::FakeUi ui{kMainWindow, kNormalPage};
    std::shared_ptr<corvanta::usbsim::MsoInstrument> mso;
    Device* dev = nullptr;
    CVemora_MApp* app = nullptr;
    SharedMemControlHandle* block = nullptr;
    std::atomic<int> beeps{0};

private:
    std::mutex m_rollMutex;
    RollShown m_rollShown;
};
