#pragma once
// The oscilloscope's test set-up (the module kit's device-test set-up with the oscilloscope's
// instruments and steps) and a reader of the store.
#include "dso/DSO5300App.h"

#include "kit/testing/ModuleDeviceTest.h"
#include "store/DeviceCodes.h"
#include "usb/Clock.h"
#include "usb/sim/DsoInstrument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One instant of a capture as the store holds it: the two channel bytes from that time on.
struct StoreInstant {
    std::int64_t time = 0;
    int ch1 = -1; // -1 until the channel's eight bits all had a level
    int ch2 = -1;
};

// Replays the store's bit changes into channel values; one entry per time record.
inline std::vector<StoreInstant> decodeStore(const ValueChangeStore& s) {
    std::vector<StoreInstant> out;
    int value[2] = {0, 0};
    int known[2] = {0, 0};
    const std::int64_t n = s.readableTimeCount();
    for (std::int64_t m = 0; m < n; ++m) {
        for (std::int64_t v = s.FirstValueIndex[m]; v < s.FirstValueIndex[m + 1]; ++v) {
            const int id = s.ValueSourceId[v];
            if (id < 0 || id > 15)
                continue;
            const int c = id / 8, bit = id % 8;
            known[c] |= 1 << bit;
            if (s.ValueLevel[v] == '1')
                value[c] |= 1 << bit;
            else
                value[c] &= ~(1 << bit);
        }
        out.push_back({s.ChangeTime[m], known[0] == 0xFF ? value[0] : -1, known[1] == 0xFF ? value[1] : -1});
    }
    return out;
}

// The module kit's device-test set-up for the oscilloscope: devices named "DSO<n>" of the
// oscilloscope's type code; at the end of a test a device's bar is closed (which ends its threads
// and powers it down) before its block goes.
class DsoDeviceTest : public ModuleDeviceTest<CDSO5300App> {
protected:
    static inline const corvanta::MessageTarget kNormalPage{reinterpret_cast<const void*>(0x3000)};

    DsoDeviceTest() : ModuleDeviceTest("DSO", DEVICE_TYPE_DSO) {}

    // A new oscilloscope (instance n gives its own serial), without noise or front-end errors
    // unless asked, plugged in. A fresh instrument has no calibration blocks.
    std::shared_ptr<corvanta::usbsim::DsoInstrument> plugDso(int instance, bool ideal = true) {
        auto dso = std::make_shared<corvanta::usbsim::DsoInstrument>(
            corvanta::usbsim::DsoInstrument::defaultIdentity(instance));
        if (ideal) {
            dso->setNoise(0.0);
            corvanta::usbsim::DsoInstrument::Errors none;
            none.offsetBeforeAmplifier = {0.0, 0.0};
            none.offsetAfterAmplifier = {0.0, 0.0};
            none.offsetConverterGain = {0.0, 0.0};
            none.triggerComparatorOffset = {0.0, 0.0};
            none.laneOffset = 0.0;
            dso->setErrors(none);
        }
        bus->plug(dso);
        return dso;
    }

    // The rest of the device manager's adding: records, cursors and signals (the store is free).
    static void finishAdding(Device& d, std::vector<VoltageCursorData_Struct*>& cursors) {
        d.app->InitialThisDeviceAutoCalResult();
        d.app->AddThisDeviceAllVoltageCursor(cursors);
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
    }

    void release(Device& d) override {
        if (d.app)
            d.app->CloseThisDeviceBar();
        ModuleDeviceTest::release(d);
    }

    // One capture without the threads: open, reset, set up, start, wait until complete, read out.
    // False when a step failed or the capture never completed. beforeReadOut (when given) runs once
    // the capture is complete, before it is read out.
    static bool captureOnce(CDSO5300App& app, const std::function<void()>& beforeReadOut = {}) {
        if (!app.GetDevice() || !app.Reset_Device() || !app.Config_Device(0) || !app.Initial_Device())
            return false;
        app.Clear_Device_Status();
        if (!app.Start_Device())
            return false;
        for (int poll = 0; poll < 100000; ++poll) {
            if (!app.Get_Device_Status(0))
                return false;
            if (!app.Registers().Check_Device_Busy_Status()) {
                if (beforeReadOut)
                    beforeReadOut();
                return app.Read_RAM_Data(0) != 0;
            }
            corvanta::deviceSleepMs(1);
        }
        return false;
    }
};
