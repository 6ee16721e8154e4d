#pragma once
// The logic analyzer's test set-up (the module kit's device-test set-up with the analyzer's
// instruments and steps) and a reader of the store as each channel's changes.
#include "la/Tiko_LAApp.h"

#include "kit/testing/ModuleDeviceTest.h"
#include "store/DeviceCodes.h"
#include "store/StoreHandOver.h"
#include "usb/Clock.h"
#include "usb/sim/LaInstrument.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// One change of a channel as the store holds it.
struct LevelChange {
    std::int64_t time = 0;
    char level = 0;
    bool operator==(const LevelChange&) const = default;
};

// The store's changes of each source 0..8, in time order; changes of any other source id are
// counted in `foreign`.
struct ChannelChanges {
    std::array<std::vector<LevelChange>, 9> channel;
    std::int64_t foreign = 0;
    std::int64_t timeRecords = 0;
};

inline ChannelChanges decodeChannels(const ValueChangeStore& s) {
    ChannelChanges out;
    out.timeRecords = s.readableTimeCount();
    for (std::int64_t m = 0; m < out.timeRecords; ++m)
        for (std::int64_t v = s.FirstValueIndex[m]; v < s.FirstValueIndex[m + 1]; ++v) {
            const int id = s.ValueSourceId[v];
            if (id < 0 || id > 8) {
                ++out.foreign;
                continue;
            }
            out.channel[static_cast<std::size_t>(id)].push_back({s.ChangeTime[m], static_cast<char>(s.ValueLevel[v])});
        }
    return out;
}

// The changes a sampled level sequence makes: the first sample, then every change, sample j at
// t0 + j x step.
inline std::vector<LevelChange> expectedChanges(std::int64_t count, std::int64_t t0, std::int64_t step,
                                                const std::function<bool(std::int64_t)>& high) {
    std::vector<LevelChange> out;
    for (std::int64_t j = 0; j < count; ++j) {
        const char level = high(j) ? '1' : '0';
        if (out.empty() || out.back().level != level)
            out.push_back({t0 + j * step, level});
    }
    return out;
}

inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = corvanta::test::kHangGuard) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The module kit's device-test set-up for the logic analyzer: devices named "LA<n>" of the analyzer's
// type code; at the end of a test a device's bar is closed (which ends its threads and powers it
// down) before its block goes.
class LaDeviceTest : public ModuleDeviceTest<CTiko_LAApp> {
protected:
    static inline const corvanta::MessageTarget kNormalPage{reinterpret_cast<const void*>(0x3000)};

    LaDeviceTest() : ModuleDeviceTest("LA", DEVICE_TYPE_LA) {}

    // A new analyzer (instance n gives its own serial) with every input open, plugged in.
    std::shared_ptr<corvanta::usbsim::LaInstrument> plugLa(int instance) {
        auto la =
            std::make_shared<corvanta::usbsim::LaInstrument>(corvanta::usbsim::LaInstrument::defaultIdentity(instance));
        la->setInputs(corvanta::usbsim::LaInstrument::Inputs{});
        bus->plug(la);
        return la;
    }

    // An analyzer plugged and listed as the device manager lists it, with its signals.
    Device& addLa(std::shared_ptr<corvanta::usbsim::LaInstrument>& la) {
        la = plugLa(1);
        Device& d = addDevice(identityOf(*la));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        return d;
    }

    void release(Device& d) override {
        if (d.app)
            d.app->CloseThisDeviceBar();
        ModuleDeviceTest::release(d);
    }

    // One capture without the threads: open, reset, set up, start, wait until complete, read out.
    // False when a step failed or the capture never completed.
    static bool captureOnce(CTiko_LAApp& app) {
        if (!app.GetDevice() || !app.Reset_Device() || !app.Config_Device() || !app.Initial_Device())
            return false;
        app.Clear_Device_Status();
        if (!app.Start_Device())
            return false;
        for (int poll = 0; poll < 100000; ++poll) {
            if (!app.Get_Device_Status(0))
                return false;
            if (!app.Registers().Check_Device_Busy_Status())
                return app.Read_RAM_Data(0) != 0;
            corvanta::deviceSleepMs(1);
        }
        return false;
    }

    // What the main frame does with one new-data message: read the store under the token.
    static ChannelChanges drawOnce(Device& d, std::int64_t* endTime = nullptr) {
        ChannelChanges c;
        EXPECT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
        c = decodeChannels(*d.block->pSharedMem);
        if (endTime)
            *endTime = d.block->pSharedMem->EndTime;
        corvanta::StoreHandOver::releaseAfterRead(d.block.get());
        return c;
    }
};
