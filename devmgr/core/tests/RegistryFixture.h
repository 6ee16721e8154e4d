#pragma once
#include "FakeModule.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/VoltageCursorRegistry.h"

#include "messages/RecordingMessageSink.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kivarotest {

// A reader on another thread that takes a device's Free mutex and keeps it until release(), as a
// reader that hangs would.
class FreeMutexHolder {
public:
    explicit FreeMutexHolder(std::shared_ptr<corvanta::Mutex> mutex) : m_mutex(std::move(mutex)) {
        m_thread = std::thread([this] {
            m_mutex->lock();
            std::unique_lock<std::mutex> lock(m_state);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            m_mutex->unlock();
        });
        std::unique_lock<std::mutex> lock(m_state);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~FreeMutexHolder() { release(); }
    FreeMutexHolder(const FreeMutexHolder&) = delete;
    FreeMutexHolder& operator=(const FreeMutexHolder&) = delete;

    void release() {
        {
            std::lock_guard<std::mutex> lock(m_state);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::shared_ptr<corvanta::Mutex> m_mutex;
    std::mutex m_state;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::thread m_thread;
};

// The process's device manager with the fake module kinds, the fake bench, a recording user
// interface and message sink, and a language folder with the bundles; English texts. Every
// device is removed again at the end.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench().clear();
        CKivaroApp& app = CKivaroApp::instance();
        app.moduleKinds().clear();
        app.moduleKinds().registerKind(fakeMsoKind());
        app.moduleKinds().registerKind(fakeLaKind());
        app.moduleKinds().registerKind(fakeFileKind());
        app.setUi(&ui);
        app.setMessageSink(&sink, mainWindow, statusPage);
        SetKivaroLanguageIndex(1);
        InitialVoltageCursorBarArray();
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        CKivaroApp& app = CKivaroApp::instance();
        app.setUi(nullptr);
        app.setMessageSink(nullptr, {}, {});
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        SetKivaroLanguageIndex(0);
        app.setFreeMutexWaitMs(CKivaroApp::DefaultFreeMutexWaitMs);
        bench().clear();
    }

    static FakeInstrumentModule* fake(int index) {
        SharedMemControlHandle* h = GetDevicePtr(index);
        return h ? dynamic_cast<FakeInstrumentModule*>(h->pDeviceApp) : nullptr;
    }

    // Plugs n mixed-signal instruments and finds them.
    std::vector<SharedMemControlHandle*> findMso(int n) {
        for (int i = 0; i < n; ++i)
            bench().plug(kMsoProduct, static_cast<std::uint8_t>(0x10 + i));
        std::vector<SharedMemControlHandle*> found;
        FindAllDevice(found);
        return found;
    }

    LanguageFolder lang;
    RecordingUi ui;
    corvanta::RecordingMessageSink sink;
    int mainWindowToken = 0;
    int statusPageToken = 0;
    corvanta::MessageTarget mainWindow{&mainWindowToken};
    corvanta::MessageTarget statusPage{&statusPageToken};
};

} // namespace kivarotest
