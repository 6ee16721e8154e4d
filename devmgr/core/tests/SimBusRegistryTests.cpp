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
#include "kit/InstrumentModule.h"
#include "kit/ModuleHost.h"
#include "kit/SignalLabel.h"
#include "kit/testing/HangGuard.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace kivarotest;
using corvanta::usbsim::MsoInstrument;

namespace {

// The device's own Run-key thread notices a pulled instrument on its next poll; the device
// change then finds the device busy and leaves the status to that thread.
bool becomesDisconnected(int index) {
    // Ten seconds bounds the poll, so a device that never drops makes the caller's assertion fail
    // instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetDeviceIsConnected(index) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Each round asks the registry to recheck the bus and then yields briefly. The status can
        // then change through this call or through the device's own thread.
        DeviceChange();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Builds the prefix expected for the n-th mixed-signal device from the MSO prefix. It is compared
// with strPrefixName and used to look up kernel-object names.
std::string msoPrefix(int n) {
    return corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::MsoPrefix, n);
}

// Each test gets a fresh virtual bus, an ini profile in a temporary directory, language bundles
// for the modules it touches and the built-in module kinds, all installed as current. TearDown
// removes every device and resets each of these globals, so the next test starts with an empty
// registry.
class SimRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile file lives in this directory, so nothing after this step is meaningful if it
        // could not be made.
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        // The bus is made current before any device lookup, so the tests' FindAllDevice calls see
        // the instruments plugged on it.
        corvanta::usbsim::SimBus::setCurrent(bus);
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
        // Bundles are written for all three language codes. The test that deletes MSO37128_ENU
        // relies on the rest being present.
        for (const char* l : {"ENU", "CHT", "CHS"}) {
            lang.writeBundle(std::string("MSO37128_") + l, "1\tMixed-signal\n");
            lang.writeBundle(std::string("YFile_") + l, "1\tFile\n");
        }
        for (const char* own : {"DSO5300", "Tiko_LA", "FG6040"})
            lang.writeBundle(own, "1\tInstrument\n");

        CKivaroApp& app = CKivaroApp::instance();
        // The kinds are cleared before the built-ins are added again, so kinds left by an earlier
        // test do not pile up. The assert then ensures the mixed-signal kind exists before any
        // test uses it.
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        ASSERT_NE(app.moduleKinds().find(DEVICE_TYPE_MSO), nullptr);
        app.setUi(&ui);
        app.setMessageSink(&sink, kMainWindow, kStatusPage);
        // Language index 1 is selected here and set back to 0 in TearDown.
        SetKivaroLanguageIndex(1);
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        // Devices are removed first, while the UI, sinks, profile and bus are still installed. The
        // globals are then cleared roughly in the reverse order of SetUp.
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
        // Byte 6 of the default serial becomes 0x20 plus the instance: instance 1 gives 0x21 and
        // instance 2 gives 0x22. This way no two plugged instances share a serial.
        identity.serial[6] = static_cast<std::uint8_t>(0x20 + instance);
        auto mso = std::make_shared<MsoInstrument>(identity);
        bus->plug(mso);
        // The instrument is returned so the test can unplug or replug the same object later.
        return mso;
    }

    static CVemora_MApp* mso(int index) {
        // Null when the index has no device, or when its module is not a CVemora_MApp.
        SharedMemControlHandle* h = GetDevicePtr(index);
        return h ? dynamic_cast<CVemora_MApp*>(h->pDeviceApp) : nullptr;
    }

    // Fixed distinct addresses serve only as identities for the main-window and status-page
    // message targets.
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

// Two instruments give two devices with prefixes 0 and 1, show names built from their serials,
// sketch names MSO0 and MSO1 and separate shared memory. Removing one shifts the other down, and a
// new instrument reuses the freed prefix.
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
    // There are eight cursors with two devices and four after one is removed, so each mixed-signal
    // device brings four.
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 8);

    // Removing index 0 keeps the second handle pointer but rewrites its DeviceIndex, and every one
    // of its signal labels' DeviceIndex, to 0.
    RemoveDevice(0);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0), second);
    EXPECT_EQ(second->DeviceIndex, 0);
    for (const SignalLabel* label : second->SignalLabelArray)
        EXPECT_EQ(label->DeviceIndex, 0);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 4);
    // The removed device's shared-memory kernel object no longer exists, so prefix 0 is free
    // again.
    EXPECT_FALSE(corvanta::KernelObjects::exists(msoPrefix(0) + "SharedMem"));

    // The first instrument is pulled and a third plugged. The rescan reports only the new one,
    // since the second is already listed.
    ASSERT_TRUE(bus->unplug(*one));
    plugMso(3);
    ASSERT_EQ(FindAllDevice(found), 1);
    ASSERT_EQ(found.size(), 1u); // only the new instrument: the listed one is known
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    SharedMemControlHandle* third = GetDevicePtr(1);
    // The new device sits at index 1 but takes the freed prefix 0, so prefixes follow
    // availability, not position. Its shared memory and exec event are distinct from the second
    // device's.
    EXPECT_EQ(third->strPrefixName, msoPrefix(0));
    EXPECT_NE(third->pSharedMem, second->pSharedMem);
    EXPECT_NE(third->hExecEvent, second->hExecEvent);
}

// A setting made on the module survives unplug and replug. The replug reconnects the same listed
// device and module instead of adding a new device.
TEST_F(SimRegistryTest, UnpluggedInstrumentIsMarkedDisconnectedAndFoundAgainWithItsSettings) {
    auto instrument = plugMso(1);
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    DeviceChange(); // opens the identified instrument
    ASSERT_EQ(GetDeviceIsConnected(0), 1);
    CVemora_MApp* module = mso(0);
    // This value is changed after opening, so its survival across the reconnect can be checked.
    module->Setting().VoltPerDivIndex = 7;

    ASSERT_TRUE(bus->unplug(*instrument));
    DeviceChange();
    ASSERT_TRUE(becomesDisconnected(0));
    EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);

    // Plugging the same instrument object back makes the next change reconnect index 0. The total
    // stays 1 and the module pointer is unchanged.
    ASSERT_TRUE(bus->plug(instrument));
    DeviceChange();
    EXPECT_EQ(GetDeviceIsConnected(0), 1);
    EXPECT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(mso(0), module);
    EXPECT_EQ(module->Setting().VoltPerDivIndex, 7);
}

// With one of the module's bundles deleted, the rescan reports a null entry and lists no device.
// It shows exactly one error naming the missing bundle and leaves no cursors and no Free kernel
// object behind.
TEST_F(SimRegistryTest, InstrumentWithoutItsLanguageBundleIsNotListedAndTheUserIsTold) {
    std::filesystem::remove(lang.path() / "MSO37128_ENU.txt");
    plugMso(1);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    ASSERT_EQ(found.size(), 1u);
    // A null entry in found marks an instrument that was seen on the bus but could not become a
    // device.
    EXPECT_EQ(found[0], nullptr);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("MSO37128_ENU"), std::string::npos);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 0);
    EXPECT_FALSE(corvanta::KernelObjects::exists(msoPrefix(0) + "Free"));
}

// Run and stop return one report per device in index order. Stop must come back in time even
// though one instrument has been pulled.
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
        // 600 000 ms is ten minutes, far beyond the limit of any stop.
        mso(d)->SetHandOverTimeouts({.takeStoreMs = 600'000, .shownMs = 600'000});
    }

    std::vector<DeviceWorkReport> run = app.runAllDevice();
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].DeviceIndex, 0);
    EXPECT_EQ(run[1].DeviceIndex, 1);
    // At least one work-status message per device reached the recording sink.
    EXPECT_GE(sink.messages(corvanta::WMU_DEVICE_WORK_STATUS).size(), 2u);

    ASSERT_TRUE(bus->unplug(*a));
    // waitsRunOut counts waits that hit their limit. Reading it before the stop and comparing
    // afterwards shows the stop gave up on none.
    const std::int64_t runOut = corvanta::DeviceWorker::waitsRunOut();
    std::vector<DeviceWorkReport> stop = app.stopAllDevice();
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(Get_All_Device_Run_Status(), 0); // each thread ended within its stop's limit
    EXPECT_EQ(corvanta::DeviceWorker::waitsRunOut(), runOut) << "a stop or the Run-key watch's start gave up";

    // Suspend and resume also report both devices, including the one whose instrument is gone.
    std::vector<DeviceWorkReport> suspended = app.suspendAllDevice();
    EXPECT_EQ(suspended.size(), 2u);
    std::vector<DeviceWorkReport> resumed = app.resumeAllDevice();
    EXPECT_EQ(resumed.size(), 2u);
}

// The watch passes each bus plug or unplug to the posting function instead of acting at once. The
// test plays the user-interface thread by running the queued work by hand.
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
        // Running the queued work is what performs the device change, here on the test's thread.
        queued[0]();
        ASSERT_TRUE(becomesDisconnected(0));

        // The replug queues a second item, and running it reconnects index 0.
        ASSERT_TRUE(bus->plug(instrument));
        ASSERT_EQ(queued.size(), 2u);
        queued[1]();
        EXPECT_EQ(GetDeviceIsConnected(0), 1);

        // This third notice is queued but left unrun until the watch has been destroyed.
        ASSERT_TRUE(bus->unplug(*instrument));
        ASSERT_EQ(queued.size(), 3u);
    }
    // The watch is gone before its last change ran: running it must do nothing (the device's own
    // Run-key thread may still mark the pulled instrument disconnected meanwhile).
    queued[2]();
}

// A small VCD with one wire named clk and three time stamps (#0, #10, #20) becomes a file device.
// It has one signal label and a TimeCount of 3.
TEST_F(SimRegistryTest, VcdFileOpensThroughTheFileModule) {
    const std::string vcd = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                            "$upscope $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n";
    corvanta::io::ByteReader file = corvanta::io::ByteReader::fromMemory(vcd.data(), vcd.size());
    // The file device gets its sketch name from NominateDeviceSketch("FILE") and reads the VCD
    // from memory instead of from disk.
    SharedMemControlHandle* h = AddVCDFile("TervalonAppSpecificVCD0", "clock.vcd", NominateDeviceSketch("FILE"), file);
    ASSERT_NE(h, nullptr) << CKivaroApp::instance().lastError();
    EXPECT_EQ(h->DeviceTypeCode, DEVICE_TYPE_FILE);
    ASSERT_EQ(h->SignalLabelArray.size(), 1u);
    EXPECT_NE(h->SignalLabelArray[0]->Name.find("clk"), std::string::npos);
    ASSERT_NE(h->pSharedMem, nullptr);
    EXPECT_EQ(h->pSharedMem->TimeCount, 3);
    std::string text;
    // The returned text is not checked; the call only exercises dispatch to the file module.
    GetDeviceSelectedSignalLabelSet(0, 0, text); // reaches the file module
    // RemoveDevice returns null here, and the registry is empty afterwards.
    EXPECT_EQ(RemoveDevice(0), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}

namespace {

// Holds the first open of an armed instrument made by another thread than the test's, at the
// moment before it opens, until released; and counts the opens the test's own thread makes.
class OpenGate {
public:
    // The constructing thread is recorded as the test's thread, and the gate installs itself as
    // the bus's open observer. The destructor releases any held open before removing the observer,
    // so no thread stays blocked on the gate.
    explicit OpenGate(corvanta::usbsim::SimBus& bus) : m_bus(bus), m_testThread(std::this_thread::get_id()) {
        bus.setOpenObserver([this](const corvanta::usbsim::Instrument& instrument) { opening(instrument); });
    }
    ~OpenGate() {
        release();
        m_bus.setOpenObserver({});
    }

    // Arming resets both flags, so each round of the test's loop can hold a fresh first open.
    void arm(const corvanta::usbsim::Instrument* instrument) {
        std::lock_guard lock(m_mutex);
        m_armed = instrument;
        m_held = false;
        m_released = false;
    }
    // Waits up to the hang-guard time for the held flag. False means the other thread never
    // reached its open.
    bool waitHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(corvanta::test::kHangGuardMs),
                                  [this] { return m_held; });
    }
    // Release also disarms, so later opens of the same instrument from other threads pass straight
    // through.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_armed = nullptr;
        m_changed.notify_all();
    }
    // Zero when the test's thread never opened that instrument.
    int opensFromTestThread(const corvanta::usbsim::Instrument* instrument) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_testOpens.find(instrument);
        return it == m_testOpens.end() ? 0 : it->second;
    }

private:
    // Runs on whichever thread is opening. The test thread's opens are only counted and never
    // held, so the test cannot block itself. Another thread opening the armed instrument is held
    // once: it signals the waiter, then blocks until release.
    void opening(const corvanta::usbsim::Instrument& instrument) {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == m_testThread) {
            ++m_testOpens[&instrument];
            return;
        }
        // m_held stays true until the next arm, so every later open in the same round passes.
        if (&instrument != m_armed || m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        // The wait gives up the mutex, so waitHeld, release and opensFromTestThread can run while
        // this thread is blocked.
        m_changed.wait(lock, [this] { return m_released; });
    }

    corvanta::usbsim::SimBus& m_bus;
    const std::thread::id m_testThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // The armed instrument is compared by address only.
    const corvanta::usbsim::Instrument* m_armed = nullptr;
    bool m_held = false;
    bool m_released = false;
    // Counts, per instrument address, the opens made on the test's thread.
    std::map<const corvanta::usbsim::Instrument*, int> m_testOpens;
};

// The plugged instrument a listed device stands for.
const corvanta::usbsim::Instrument* instrumentOf(const corvanta::usbsim::SimBus& bus,
                                                 const SharedMemControlHandle* device) {
    // Matches on product id and the first 8 serial bytes. Null when no plugged instrument matches.
    for (const auto& instrument : bus.instruments()) {
        const USB_DEVICE_ALL_ID id = instrument->usbId();
        if (id.ProductId == device->USB_ALL_ID.ProductId &&
            std::memcmp(id.SerialNumber, device->USB_ALL_ID.SerialNumber, 8) == 0)
            return instrument.get();
    }
    return nullptr;
}

} // namespace

// A device change (an instrument plugged or pulled anywhere on the bus) while an instrument's
// acquisition thread has started and not yet opened it (its run status still 0): every model's
// check leaves the device to its thread and opens nothing, since the thread shares the transport.
TEST_F(SimRegistryTest, TheChangeCheckOpensNothingWhileTheAcquisitionThreadIsStarting) {
    // attachInstruments returns what it could not attach, so empty means all four models were
    // plugged.
    ASSERT_TRUE(corvanta::usbsim::attachInstruments(*bus, {"mso", "dso", "la", "fg"}).empty());
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    // Opens every listed instrument, so each module starts connected.
    DeviceChange();

    OpenGate gate(*bus);
    std::set<int> typesSeen;
    for (int d = 0; d < 4; ++d) {
        SharedMemControlHandle* device = GetDevicePtr(d);
        auto* module = dynamic_cast<corvanta::InstrumentModule*>(device->pDeviceApp);
        ASSERT_NE(module, nullptr) << d;
        typesSeen.insert(device->DeviceTypeCode);
        const corvanta::usbsim::Instrument* instrument = instrumentOf(*bus, device);
        ASSERT_NE(instrument, nullptr) << d;
        ASSERT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED) << d;
        // Hand-over waits this long never end on their own while the thread is held.
        module->SetHandOverTimeouts({.takeStoreMs = 600'000, .shownMs = 600'000});

        // The start does not wait for its thread: it stays held before its first open.
        gate.arm(instrument);
        // The first wait is cut to 1 ms for the start and restored to the hang-guard value before
        // the stop.
        module->SetThreadWaits(1, corvanta::test::kHangGuardMs);
        module->Run_Thread_Device();
        // Once held, the thread is alive but has not opened the instrument, so its run status is
        // still 0. This is the window the test checks.
        ASSERT_TRUE(gate.waitHeld()) << d;
        ASSERT_TRUE(module->AcquisitionThreadAlive()) << d;
        ASSERT_EQ(module->GetThisDeviceRunStatus(), 0) << d;
        ASSERT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED) << d;

        // The check must return 0 and must not open the instrument from this thread; the gate
        // counts any open that happens here.
        EXPECT_EQ(module->CheckThisDeviceChange(), 0) << d;
        EXPECT_EQ(gate.opensFromTestThread(instrument), 0)
            << "device " << d << " of type " << device->DeviceTypeCode << " was opened by the change check";
        EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED) << d;

        // Let go, the thread starts its run as it would have.
        gate.release();
        // After release the thread completes its open, and its run status is polled until it
        // becomes 1.
        EXPECT_TRUE(corvanta::test::eventually([module] { return module->GetThisDeviceRunStatus() == 1; })) << d;
        module->SetThreadWaits(corvanta::test::kHangGuardMs, corvanta::test::kHangGuardMs);
        // Waits are restored before stopping, so the stop has the full hang-guard time.
        module->Stop_Thread_Device(0);
        EXPECT_FALSE(module->AcquisitionThreadAlive()) << d;
    }
    // Confirms that the loop covered each of the four models.
    EXPECT_EQ(typesSeen, (std::set<int>{DEVICE_TYPE_MSO, DEVICE_TYPE_DSO, DEVICE_TYPE_LA, DEVICE_TYPE_FG}));
}
