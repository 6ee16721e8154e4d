// The registry over the real mixed-signal module and the simulated bus.
#include "FakeModule.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroDeviceWatch.h"
#include "core/VoltageCursorRegistry.h"

#include "device/Vemora_MApp.h"
#include "io/ByteReader.h"
#include "kernel/KernelObjects.h"
#include "kit/DeviceWorker.h"
#include "kit/ModuleHost.h"
#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using namespace kivarotest;
using corvanta::usbsim::MsoInstrument;

namespace {

// The device's own Run-key thread notices a pulled instrument on its next poll; the device
// change then finds the device busy and leaves the status to that thread.
bool becomesDisconnected(int index) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetDeviceIsConnected(index) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        DeviceChange();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string msoPrefix(int n) {
    return corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::MsoPrefix, n);
}

class SimRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
        for (const char* l : {"ENU", "CHT", "CHS"}) {
            lang.writeBundle(std::string("MSO37128_") + l, "1\tMixed-signal\n");
            lang.writeBundle(std::string("YFile_") + l, "1\tFile\n");
        }

        CKivaroApp& app = CKivaroApp::instance();
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        ASSERT_NE(app.moduleKinds().find(DEVICE_TYPE_MSO), nullptr);
        app.setUi(&ui);
        app.setMessageSink(&sink, kMainWindow, kStatusPage);
        SetKivaroLanguageIndex(1);
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        CKivaroApp::instance().setUi(nullptr);
        CKivaroApp::instance().setMessageSink(nullptr, {}, {});
        SetKivaroLanguageIndex(0);
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::Profile::setCurrent(nullptr);
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    // Instance n differs in the shown part of its serial too, so each has a name of its own.
    std::shared_ptr<MsoInstrument> plugMso(int instance) {
        MsoInstrument::Identity identity = MsoInstrument::defaultIdentity(instance);
        identity.serial[6] = static_cast<std::uint8_t>(0x20 + instance);
        auto mso = std::make_shared<MsoInstrument>(identity);
        bus->plug(mso);
        return mso;
    }

    static CVemora_MApp* mso(int index) {
        SharedMemControlHandle* h = GetDevicePtr(index);
        return h ? dynamic_cast<CVemora_MApp*>(h->pDeviceApp) : nullptr;
    }

    static inline const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
    static inline const corvanta::MessageTarget kStatusPage{reinterpret_cast<const void*>(0x2000)};

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::RecordingMessageSink sink;
    LanguageFolder lang;
    RecordingUi ui;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SimRegistryTest, TwoInstrumentsBecomeTwoDevicesAndRemovalRenumbersWithoutReusingObjects) {
    auto one = plugMso(1);
    plugMso(2);
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    ASSERT_EQ(GetTotalDeviceSize(), 2);

    SharedMemControlHandle* first = GetDevicePtr(0);
    SharedMemControlHandle* second = GetDevicePtr(1);
    EXPECT_EQ(first->strPrefixName, msoPrefix(0));
    EXPECT_EQ(second->strPrefixName, msoPrefix(1));
    EXPECT_EQ(first->strShowName, CVemora_MApp::MakeShowName(first->USB_ALL_ID.SerialNumber));
    EXPECT_NE(first->strShowName, second->strShowName);
    EXPECT_EQ(first->strSketchName, "MSO0");
    EXPECT_EQ(second->strSketchName, "MSO1");
    ASSERT_NE(first->pSharedMem, nullptr);
    EXPECT_NE(first->pSharedMem, second->pSharedMem);
    EXPECT_FALSE(second->SignalLabelArray.empty());
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 8);

    RemoveDevice(0);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0), second);
    EXPECT_EQ(second->DeviceIndex, 0);
    for (const SignalLabel* label : second->SignalLabelArray)
        EXPECT_EQ(label->DeviceIndex, 0);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 4);
    EXPECT_FALSE(corvanta::KernelObjects::exists(msoPrefix(0) + "SharedMem"));

    ASSERT_TRUE(bus->unplug(*one));
    plugMso(3);
    ASSERT_EQ(FindAllDevice(found), 1);
    ASSERT_EQ(found.size(), 1u); // only the new instrument: the listed one is known
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    SharedMemControlHandle* third = GetDevicePtr(1);
    EXPECT_EQ(third->strPrefixName, msoPrefix(0));
    EXPECT_NE(third->pSharedMem, second->pSharedMem);
    EXPECT_NE(third->hExecEvent, second->hExecEvent);
}

TEST_F(SimRegistryTest, UnpluggedInstrumentIsMarkedDisconnectedAndFoundAgainWithItsSettings) {
    auto instrument = plugMso(1);
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    DeviceChange(); // opens the identified instrument
    ASSERT_EQ(GetDeviceIsConnected(0), 1);
    CVemora_MApp* module = mso(0);
    module->Setting().VoltPerDivIndex = 7;

    ASSERT_TRUE(bus->unplug(*instrument));
    DeviceChange();
    ASSERT_TRUE(becomesDisconnected(0));
    EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);

    ASSERT_TRUE(bus->plug(instrument));
    DeviceChange();
    EXPECT_EQ(GetDeviceIsConnected(0), 1);
    EXPECT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(mso(0), module);
    EXPECT_EQ(module->Setting().VoltPerDivIndex, 7);
}

TEST_F(SimRegistryTest, InstrumentWithoutItsLanguageBundleIsNotListedAndTheUserIsTold) {
    std::filesystem::remove(lang.path() / "MSO37128_ENU.txt");
    plugMso(1);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], nullptr);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("MSO37128_ENU"), std::string::npos);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 0);
    EXPECT_FALSE(corvanta::KernelObjects::exists(msoPrefix(0) + "Free"));
}

TEST_F(SimRegistryTest, AllDeviceCallsReportEveryDeviceAndStopReturnsAfterAnUnplug) {
    auto a = plugMso(1);
    plugMso(2);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    DeviceChange();
    CKivaroApp& app = CKivaroApp::instance();
    // Nobody draws the captures here: each thread waits for its last one to be shown, for longer
    // than any stop's own limit, so that only the stop request ends those waits in time.
    for (int d = 0; d < 2; ++d) {
        ASSERT_NE(mso(d), nullptr);
        mso(d)->SetHandOverTimeouts({.takeStoreMs = 600'000, .shownMs = 600'000});
    }

    std::vector<DeviceWorkReport> run = app.runAllDevice();
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].DeviceIndex, 0);
    EXPECT_EQ(run[1].DeviceIndex, 1);
    EXPECT_GE(sink.messages(corvanta::WMU_DEVICE_WORK_STATUS).size(), 2u);

    ASSERT_TRUE(bus->unplug(*a));
    const std::int64_t runOut = corvanta::DeviceWorker::waitsRunOut();
    std::vector<DeviceWorkReport> stop = app.stopAllDevice();
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(Get_All_Device_Run_Status(), 0); // each thread ended within its stop's limit
    EXPECT_EQ(corvanta::DeviceWorker::waitsRunOut(), runOut) << "a stop or the Run-key watch's start gave up";

    std::vector<DeviceWorkReport> suspended = app.suspendAllDevice();
    EXPECT_EQ(suspended.size(), 2u);
    std::vector<DeviceWorkReport> resumed = app.resumeAllDevice();
    EXPECT_EQ(resumed.size(), 2u);
}

TEST_F(SimRegistryTest, PlugAndUnplugNoticesReachTheDevicesOnTheUserInterfaceThread) {
    auto instrument = plugMso(1);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    DeviceChange();
    ASSERT_EQ(GetDeviceIsConnected(0), 1);

    std::vector<std::function<void()>> queued; // the user-interface thread's queue
    {
        KivaroDeviceWatch watch([&](std::function<void()> work) { queued.push_back(std::move(work)); });
        watch.start();

        ASSERT_TRUE(bus->unplug(*instrument));
        ASSERT_EQ(queued.size(), 1u); // the notice only queues work for the user-interface thread
        queued[0]();
        ASSERT_TRUE(becomesDisconnected(0));

        ASSERT_TRUE(bus->plug(instrument));
        ASSERT_EQ(queued.size(), 2u);
        queued[1]();
        EXPECT_EQ(GetDeviceIsConnected(0), 1);

        ASSERT_TRUE(bus->unplug(*instrument));
        ASSERT_EQ(queued.size(), 3u);
    }
    // The watch is gone before its last change ran: running it must do nothing (the device's own
    // Run-key thread may still mark the pulled instrument disconnected meanwhile).
    queued[2]();
}

TEST_F(SimRegistryTest, VcdFileOpensThroughTheFileModule) {
    const std::string vcd = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                            "$upscope $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n";
    corvanta::io::ByteReader file = corvanta::io::ByteReader::fromMemory(vcd.data(), vcd.size());
    SharedMemControlHandle* h = AddVCDFile("TervalonAppSpecificVCD0", "clock.vcd", NominateDeviceSketch("FILE"), file);
    ASSERT_NE(h, nullptr) << CKivaroApp::instance().lastError();
    EXPECT_EQ(h->DeviceTypeCode, DEVICE_TYPE_FILE);
    ASSERT_EQ(h->SignalLabelArray.size(), 1u);
    EXPECT_NE(h->SignalLabelArray[0]->Name.find("clk"), std::string::npos);
    ASSERT_NE(h->pSharedMem, nullptr);
    EXPECT_EQ(h->pSharedMem->TimeCount, 3);
    std::string text;
    GetDeviceSelectedSignalLabelSet(0, 0, text); // reaches the file module
    EXPECT_EQ(RemoveDevice(0), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}
