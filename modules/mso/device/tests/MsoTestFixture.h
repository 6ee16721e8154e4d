#pragma once
#include "RecordingCablor.h"

#include "device/Vemora_MApp.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SignalList.h"
#include "kit/VoltageCursorData.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// A simulated bus on a virtual clock, a profile in a temporary folder and a recording message
// sink, all made the process's own for one test; and devices set up as the device manager sets
// them up (control block, kernel objects, store, module object).
class MsoDeviceTest : public ::testing::Test {
protected:
    static inline const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
    static inline const corvanta::MessageTarget kKivaroPage{reinterpret_cast<const void*>(0x2000)};

    struct Device {
        std::unique_ptr<SharedMemControlHandle> block;
        std::unique_ptr<CVemora_MApp> app;
        RecordingCablor* usb = nullptr; // owned by app
    };

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
    }

    void TearDown() override {
        for (Device& d : m_devices)
            release(d);
        m_devices.clear();
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::Profile::setCurrent(nullptr);
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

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

    static USB_DEVICE_ALL_ID identityOf(const corvanta::usbsim::Instrument& instrument) {
        USB_DEVICE_ALL_ID id = instrument.usbId();
        std::strncpy(id.ProductString, CVemora_MApp::ProductString, sizeof id.ProductString - 1);
        return id;
    }

    // What the device manager does to add a device, up to and including Initial_Device_Data.
    // result receives Initial_Device_Data's answer.
    Device& addDevice(const USB_DEVICE_ALL_ID& id, int* result = nullptr) {
        Device d;
        d.block = std::make_unique<SharedMemControlHandle>();
        const int index = static_cast<int>(m_devices.size());
        const std::string name = CVemora_MApp::MakeShowName(id.SerialNumber);
        EXPECT_TRUE(InitialSharedMemCtrlHandle(d.block.get(), "TestMSO" + std::to_string(index) + "_", name,
                                               "MSO" + std::to_string(index), index));
        Set_USB_ALL_ID(d.block.get(), &id);
        auto usb = std::make_unique<RecordingCablor>(corvanta::makeTransport());
        d.usb = usb.get();
        d.app = std::make_unique<CVemora_MApp>(std::move(usb));
        d.app->Registers().setDetailValueSource([] { return std::uint16_t{0xBEEF}; });
        d.block->pDeviceApp = d.app.get();
        d.block->DeviceTypeCode = 1;
        EXPECT_TRUE(CreateDeviceFileMapping(d.block.get()));
        const int r = d.app->Initial_Device_Data(d.block.get());
        if (result)
            *result = r;
        m_devices.push_back(std::move(d));
        return m_devices.back();
    }

    static void release(Device& d) {
        if (d.app) { // its threads first: they use the block and the store
            d.app->Stop_Thread_Device(0);
            d.app->Stop_Thread_ReadExtKey();
        }
        if (d.block) {
            RemoveAllSignalProbe(d.block.get());
            CloseSharedMemCtrlHandle(d.block.get());
        }
        d.app.reset();
        d.block.reset();
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::RecordingMessageSink sink;

private:
    QTemporaryDir m_dir;
    std::deque<Device> m_devices; // stable references
};
