// The process's bus as the program sets it up, a capture on the real clock, and the transport
// shared by threads while the instrument comes and goes.
#include "MsoHost.h"

#include "usb/DeviceNotifications.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

struct ProcessBusGuard {
    ~ProcessBusGuard() { SimBus::setCurrent(nullptr); }
};

std::vector<std::string> productsOnTheBus() {
    auto usb = makeTransport();
    std::vector<std::string> products;
    int count = 0;
    void* h = usb->CreateFindUSBDevice(&count);
    if (!h)
        return products;
    int cursor = -1;
    for (int i = 0; i < count; ++i) {
        USB_DEVICE_ALL_ID id{};
        if (usb->GetNextUSBDeviceID(h, &cursor, &id))
            products.push_back(id.ProductString);
    }
    usb->CloseFindUSBDevice(h);
    return products;
}

} // namespace

TEST(ProcessBus, SettingChoosesTheInstrumentsTheProgramStartsWith) {
    ProcessBusGuard guard;
    std::vector<std::string> unknown;
    installProcessBus("", &unknown);
    EXPECT_EQ(productsOnTheBus(), (std::vector<std::string>{"USB-MSO-3700-128", "USB-DSO-5300-128", "USB-YLA-407",
                                                            "USB-YFG-6040"}));
    EXPECT_TRUE(unknown.empty());

    installProcessBus("dso, DSO ,la,scope9", &unknown);
    EXPECT_EQ(productsOnTheBus(), (std::vector<std::string>{"USB-DSO-5300-128", "USB-DSO-5300-128", "USB-YLA-407"}));
    EXPECT_EQ(unknown, std::vector<std::string>{"scope9"});

    installProcessBus("none");
    EXPECT_TRUE(productsOnTheBus().empty());

    ::setenv(kInstrumentsEnvironment, "mso", 1);
    installProcessBusFromEnvironment();
    ::unsetenv(kInstrumentsEnvironment);
    EXPECT_EQ(productsOnTheBus(), std::vector<std::string>{"USB-MSO-3700-128"});
    EXPECT_FALSE(SimBus::current()->clock().isVirtual()) << "the program runs in real time";
}

TEST(ProcessBus, TwoInstrumentsOfOneModelHaveDifferentSerials) {
    auto bus = SimBus::makeVirtual();
    attachInstruments(*bus, {"mso", "mso"});
    auto all = bus->instruments();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0]->identity().serial, all[1]->identity().serial);
}

// Each unit carries its own offsets, fixed by its serial: a calibration has something of its own
// to find on every instrument, and finds the same on the same one.
TEST(ProcessBus, EachUnitHasItsOwnErrorsFixedByItsSerial) {
    const auto mso1 = MsoInstrument::defaultIdentity(1).serial;
    const auto mso2 = MsoInstrument::defaultIdentity(2).serial;
    const MsoInstrument::Errors typical;
    const MsoInstrument::Errors a = MsoInstrument::unitErrors(mso1);
    const MsoInstrument::Errors b = MsoInstrument::unitErrors(mso2);
    EXPECT_EQ(MsoInstrument(MsoInstrument::defaultIdentity(1)).errors().triggerComparatorOffset,
              a.triggerComparatorOffset);
    EXPECT_EQ(MsoInstrument::unitErrors(mso1).thresholdA, a.thresholdA) << "the same serial, the same errors";
    EXPECT_NE(a.offsetAfterAmplifier, b.offsetAfterAmplifier);
    for (auto [unit, nominal] : {std::pair{a.offsetAfterAmplifier, typical.offsetAfterAmplifier},
                                 {a.triggerComparatorOffset, typical.triggerComparatorOffset},
                                 {b.thresholdB, typical.thresholdB}}) {
        EXPECT_GE(std::abs(unit), 0.5 * std::abs(nominal) - 1e-12);
        EXPECT_LE(std::abs(unit), 1.5 * std::abs(nominal) + 1e-12);
    }

    const DsoInstrument::Errors d1 = DsoInstrument::unitErrors(DsoInstrument::defaultIdentity(1).serial);
    const DsoInstrument::Errors d2 = DsoInstrument::unitErrors(DsoInstrument::defaultIdentity(2).serial);
    EXPECT_EQ(DsoInstrument(DsoInstrument::defaultIdentity(1)).errors().offsetAfterAmplifier, d1.offsetAfterAmplifier);
    EXPECT_NE(d1.offsetBeforeAmplifier, d2.offsetBeforeAmplifier);
    EXPECT_NE(d1.laneOffset, 0.0);
}

// On the real clock a fast capture takes real, short time: the power-up's waits pass on the real
// clock, and a capture of a few microseconds is done by the second look, a millisecond or more
// after the first however busy the machine is.
TEST(ProcessBus, CaptureOnTheRealClock) {
    ProcessBusGuard guard;
    auto bus = installProcessBus("mso");
    auto usb = makeTransport();
    msohost::Host host(*usb);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.open(bus->instruments()[0]->usbId()));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.4) << "the host's power-up waits are real";
    msohost::Settings s;
    s.analogCondition = 3; // the demo sine at 5 V/div crosses 0 every 2 us; 2048 samples of 10 ns
    ASSERT_TRUE(host.arm(s));
    ASSERT_GT(host.waitDone(1, 2), 0) << "not done by the second look";
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(host.readOut(bytes, 2048));
}

// A capture thread and a second thread share one transport (as a module's acquisition and
// user-interface threads do) while the tray monitor enumerates with its own, and the
// instrument is unplugged and plugged again: calls fail while it is away, nothing breaks, and
// every change is reported once.
TEST(ProcessBus, SharedTransportSurvivesPlugAndUnplugUnderLoad) {
    ProcessBusGuard guard;
    auto bus = SimBus::makeVirtual();
    SimBus::setCurrent(bus);
    auto mso = MsoInstrument::create(*bus);
    bus->plug(mso);

    struct Counter : DeviceNotificationListener {
        std::atomic<int> arrived{0}, removed{0};
        void deviceArrived(const USB_DEVICE_ALL_ID&) override { ++arrived; }
        void deviceRemoved(const USB_DEVICE_ALL_ID&) override { ++removed; }
    } counter;
    deviceNotifications().addListener(&counter);

    auto usb = makeTransport();
    std::atomic<bool> stop{false};
    std::atomic<int> captures{0}, failures{0};
    std::thread acquisition([&] {
        msohost::Host host(*usb);
        msohost::Settings s;
        s.analogCondition = 0;
        while (!stop) {
            std::vector<std::uint8_t> bytes;
            if (host.open(mso->usbId()) && host.arm(s) && host.waitDone(1, 50) > 0 && host.readOut(bytes, 2048))
                ++captures;
            else
                ++failures;
        }
    });
    std::thread ui([&] {
        while (!stop) {
            unsigned char v;
            usb->ReadEPPByte(48, &v);
            usb->GetUSBHandleStatus();
            std::this_thread::yield();
        }
    });
    std::thread tray([&] {
        auto own = makeTransport();
        while (!stop) {
            int count = 0;
            if (void* h = own->CreateFindUSBDevice(&count)) {
                int cursor = -1;
                USB_DEVICE_ALL_ID id{};
                for (int i = 0; i < count; ++i)
                    own->GetNextUSBDeviceID(h, &cursor, &id);
                own->CloseFindUSBDevice(h);
            }
            std::this_thread::yield();
        }
    });

    // Each round waits for what the acquisition does, not for a time: a capture with the instrument
    // there, then a failed call with it away. Only a hang comes near the guard.
    const auto counted = [](const std::atomic<int>& count, int past) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (count.load() <= past && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
        return count.load() > past;
    };
    bool rounds = true;
    for (int round = 0; round < 5 && rounds; ++round) {
        rounds = counted(captures, captures.load());
        EXPECT_TRUE(rounds) << "no capture before unplug " << round;
        bus->unplug(*mso);
        const bool failed = counted(failures, failures.load());
        EXPECT_TRUE(failed) << "no call failed while the instrument was away";
        bus->plug(mso);
        rounds = rounds && failed;
    }
    EXPECT_TRUE(counted(captures, captures.load())) << "no capture after the last plug";
    stop = true;
    acquisition.join();
    ui.join();
    tray.join();
    deviceNotifications().removeListener(&counter);

    EXPECT_EQ(counter.removed.load(), 5);
    EXPECT_EQ(counter.arrived.load(), 5);
}
