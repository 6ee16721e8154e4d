#pragma once
#include "kit/testing/ModuleDeviceTest.h"

#include "device/Vemora_MApp.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "store/DeviceCodes.h"
#include "usb/sim/MsoInstrument.h"

#include <cstdint>
#include <memory>
#include <vector>

// The module kit's device-test set-up for the mixed-signal module: devices named "MSO<n>", of
// type code 1, each with a fixed detail value; at the end of a test a device's threads stop
// before its block goes.
class MsoDeviceTest : public ModuleDeviceTest<CVemora_MApp> {
protected:
    MsoDeviceTest() : ModuleDeviceTest("MSO", 1) {}

    // A new instrument of the model (instance n gives its own serial), plugged in. A fresh
    // instrument: both calibration blocks erased unless calibrated is set.
    std::shared_ptr<corvanta::usbsim::MsoInstrument> plugMso(int instance, bool calibrated = false) {
        // The display name shows the first seven serial bytes: make the instances differ there.
        auto identity = corvanta::usbsim::MsoInstrument::defaultIdentity(instance);
        identity.serial[6] = static_cast<std::uint8_t>(0x20 + instance);
        auto mso = std::make_shared<corvanta::usbsim::MsoInstrument>(identity);
        if (!calibrated) {
            const std::vector<std::uint8_t> erased(256, 0xFF);
            mso->setEepromBlock(1, erased);
            mso->setEepromBlock(2, erased);
        }
        bus->plug(mso);
        return mso;
    }

    void prepare(CVemora_MApp& app) override {
        app.Registers().setDetailValueSource([] { return std::uint16_t{0xBEEF}; });
    }

    void release(Device& d) override {
        if (d.app) { // its threads first: they use the block and the store
            d.app->Stop_Thread_Device(0);
            d.app->Stop_Thread_ReadExtKey();
        }
        ModuleDeviceTest::release(d);
    }
};
