#pragma once
#include "kit/testing/HangGuard.h"
#include "kit/testing/RecordingCablor.h"

#include "kit/ModuleHost.h"
#include "kit/SignalList.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/SharedMemControlHandle.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

// The set-up every device module's tests share: a simulated bus on a virtual clock, a profile in a
// temporary folder and a recording message sink, all made the process's own for one test; and
// devices of the module (App) set up as the device manager sets them up (control block, kernel
// objects, store, module object on a recording transport).
//
// A module's fixture derives from ModuleDeviceTest<App>, names its devices and type code in the
// constructor and says how a device is taken down (release).
template <class App> class ModuleDeviceTest : public ::testing::Test {
protected:
    static inline const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
    static inline const corvanta::MessageTarget kKivaroPage{reinterpret_cast<const void*>(0x2000)};

    struct Device {
        std::unique_ptr<SharedMemControlHandle> block;
        std::unique_ptr<App> app;
        RecordingCablor* usb = nullptr; // owned by app
    };

    // tag names the devices' kernel objects ("Test<tag><n>_") and short names ("<tag><n>").
    ModuleDeviceTest(std::string tag, int deviceType) : m_tag(std::move(tag)), m_deviceType(deviceType) {}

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

    // The identity the device manager lists for a plugged instrument: its ids and serial with the
    // module's product string.
    static USB_DEVICE_ALL_ID identityOf(const corvanta::usbsim::Instrument& instrument) {
        USB_DEVICE_ALL_ID id = instrument.usbId();
        std::memset(id.ProductString, 0, sizeof id.ProductString);
        std::strncpy(id.ProductString, App::ProductString, sizeof id.ProductString - 1);
        return id;
    }

    // What the device manager does to add a device, up to and including Initial_Device_Data.
    // result receives Initial_Device_Data's answer.
    Device& addDevice(const USB_DEVICE_ALL_ID& id, int* result = nullptr) {
        Device d;
        d.block = std::make_unique<SharedMemControlHandle>();
        const int index = static_cast<int>(m_devices.size());
        const std::string name = App::MakeShowName(id.SerialNumber);
        EXPECT_TRUE(InitialSharedMemCtrlHandle(d.block.get(), "Test" + m_tag + std::to_string(index) + "_", name,
                                               m_tag + std::to_string(index), index));
        Set_USB_ALL_ID(d.block.get(), &id);
        auto usb = std::make_unique<RecordingCablor>(corvanta::makeTransport());
        d.usb = usb.get();
        d.app = std::make_unique<App>(std::move(usb));
        // The start's and the stop's waits for the device's threads end only on a hang: on a busy
        // machine a thread may take longer than the model's own limits to power its instrument.
        d.app->SetThreadWaits(corvanta::test::kHangGuardMs, corvanta::test::kHangGuardMs);
        prepare(*d.app);
        d.block->pDeviceApp = d.app.get();
        d.block->DeviceTypeCode = m_deviceType;
        EXPECT_TRUE(CreateDeviceFileMapping(d.block.get()));
        const int r = d.app->Initial_Device_Data(d.block.get());
        if (result)
            *result = r;
        m_devices.push_back(std::move(d));
        return m_devices.back();
    }

    // What a module's tests do to a new module object before it is bound to its block.
    virtual void prepare(App&) {}

    // Takes a device down at the end of the test: the module ends its threads its own way, then
    // the block (and with it the store) goes.
    virtual void release(Device& d) {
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
    std::string m_tag;
    int m_deviceType = 0;
    QTemporaryDir m_dir;
    std::deque<Device> m_devices; // stable references
};
