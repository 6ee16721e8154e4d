#pragma once
#include "LaTestFixture.h"

#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ControlBarTestSupport.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "la/pages/CTikoLA_Probe_Page.h"
#include "la/pages/TikoLaControlBarFactory.h"

#include <memory>
#include <mutex>

// The analyzer's device tests' set-up (simulated bus, profile, recording message sink) with a main
// window for the bars and the module's own bundle from the source tree.
class LaControlBarTest : public corvanta::test::ControlBarTestOf<LaDeviceTest> {
protected:
    LaControlBarTest() : ControlBarTestOf(LA_PAGES_LANG_SOURCE_DIR, "Tiko_LA") {}

    void SetUp() override {
        TikoLaControlBarFactory::install();
        ControlBarTestOf::SetUp();
    }

    // A listed analyzer with its signals and bundle, opened once (connect status 1, closed again).
    Device& makeConnectedDevice() {
        Device& d = listed(addLa(la));
        connect(d);
        return d;
    }

    CPropSheetBar* openBar(Device& d) { return ControlBarTestOf::openBar(d, 0, 0); }

    // The device's settings as they stand (under its lock), and a change of them.
    static LaDeviceSetting settings(Device& d) {
        std::lock_guard lock(d.app->SettingsMutex());
        return d.app->Setting();
    }
    template <class F> static void change(Device& d, F f) {
        std::lock_guard lock(d.app->SettingsMutex());
        f(d.app->Setting());
    }

    std::shared_ptr<corvanta::usbsim::LaInstrument> la;
};
