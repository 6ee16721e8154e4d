#pragma once
// The generator's test set-up: the module kit's device-test set-up with simulated generators, and
// a reader of the FC0 bus from the store.
#include "fg/FG6040App.h"

#include "kit/testing/ModuleDeviceTest.h"
#include "store/DeviceCodes.h"
#include "store/StoreHandOver.h"
#include "usb/sim/FgInstrument.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// One time record of the FC0 bus: the 24-bit value from that time on (-1 until every channel had a
// level).
struct BusValue {
    std::int64_t time = 0;
    std::int64_t value = -1;
};

inline std::vector<BusValue> decodeBus(const ValueChangeStore& s) {
    std::vector<BusValue> out;
    std::int64_t value = 0;
    unsigned known = 0;
    for (std::int64_t t = 0; t < s.readableTimeCount(); ++t) {
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v) {
            const int c = s.ValueSourceId[v];
            if (c < 0 || c > 23)
                continue;
            known |= 1u << c;
            if (s.ValueLevel[v] == '1')
                value |= std::int64_t{1} << c;
            else
                value &= ~(std::int64_t{1} << c);
        }
        out.push_back({s.ChangeTime[t], known == 0xFFFFFF ? value : -1});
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

class FgDeviceTest : public ModuleDeviceTest<CFG6040App> {
protected:
    static inline const corvanta::MessageTarget kNormalPage{reinterpret_cast<const void*>(0x3000)};

    FgDeviceTest() : ModuleDeviceTest("FG", DEVICE_TYPE_FG) {}

    std::shared_ptr<corvanta::usbsim::FgInstrument> plugFg(int instance) {
        auto fg =
            std::make_shared<corvanta::usbsim::FgInstrument>(corvanta::usbsim::FgInstrument::defaultIdentity(instance));
        bus->plug(fg);
        return fg;
    }

    void release(Device& d) override {
        if (d.app)
            d.app->CloseThisDeviceBar();
        ModuleDeviceTest::release(d);
    }

    // What the main frame does with one new-data message: the store read under its token.
    static std::vector<BusValue> drawOnce(Device& d) {
        std::vector<BusValue> values;
        EXPECT_TRUE(waitUntil([&] { return corvanta::StoreHandOver::tryTakeForRead(d.block.get()); }));
        values = decodeBus(*d.block->pSharedMem);
        corvanta::StoreHandOver::releaseAfterRead(d.block.get());
        return values;
    }
};
