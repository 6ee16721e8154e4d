// A soak on the virtual clock: a mixed-signal instrument, an oscilloscope, a logic analyzer, a sweep
// generator and VCD file devices under
// the device manager and the document, through a seeded run of random steps (plugging, unplugging,
// finding, running, stopping, changing settings, opening files, removing devices, saving and opening
// the document) while a stand-in for the main frame shows every capture. Nothing may crash, hang or
// leak (the sanitizer build runs it too), every device keeps its labels and store sound, and every
// document saved opens again with the same devices.
//
// By hand: CORVANTA_SOAK_STEPS=<n> runs n steps (the suite runs a few hundred),
// CORVANTA_MUTATION_SEED=<s> another seed.
#include "DocumentTestSupport.h"
#include "Mutator.h"

#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "fg/FG6040App.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DeviceWorker.h"
#include "kit/ModuleHost.h"
#include "kit/testing/DeviceChecks.h"
#include "la/Tiko_LAApp.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>

using namespace doctest;
using namespace std::chrono_literals;

namespace {

int soakSteps(int suiteSteps) {
    const char* text = std::getenv("CORVANTA_SOAK_STEPS");
    const int steps = text ? std::atoi(text) : 0;
    return steps > 0 ? steps : suiteSteps;
}

const char* const kVcd = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                         "$var wire 4 \" count [3:0] $end\n$upscope $end\n$enddefinitions $end\n"
                         "#0\n0!\nb0000 \"\n#10\n1!\nb0001 \"\n#20\n0!\n#30\n1!\nb0010 \"\n#40\n0!\n";

class SoakTest : public DocumentTest {
protected:
    static inline const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
    static inline const corvanta::MessageTarget kStatusPage{reinterpret_cast<const void*>(0x2000)};

    void SetUp() override {
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
        CKivaroApp::instance().setMessageSink(&sink, kMainWindow, kStatusPage);
        mso = std::make_shared<corvanta::usbsim::MsoInstrument>(corvanta::usbsim::MsoInstrument::defaultIdentity(1));
        dso = std::make_shared<corvanta::usbsim::DsoInstrument>(corvanta::usbsim::DsoInstrument::defaultIdentity(1));
        la = std::make_shared<corvanta::usbsim::LaInstrument>(corvanta::usbsim::LaInstrument::defaultIdentity(1));
        fg = std::make_shared<corvanta::usbsim::FgInstrument>(corvanta::usbsim::FgInstrument::defaultIdentity(1));
        instruments = {mso, dso, la, fg};
    }

    void TearDown() override {
        CKivaroApp::instance().stopAllDevice();
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        CKivaroApp::instance().setMessageSink(nullptr, {}, {});
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    // The main frame: every capture announced is taken, checked and given back (a device that is
    // gone by now, its block no longer listed, is passed over).
    void showCaptures() {
        const auto messages = sink.messages(corvanta::WMU_DEVICE_NEW_DATA);
        for (std::size_t i = m_handled; i < messages.size(); ++i) {
            auto* h = reinterpret_cast<SharedMemControlHandle*>(static_cast<std::uintptr_t>(messages[i].lParam));
            if (CKivaroApp::instance().indexOf(h) < 0 || !corvanta::StoreHandOver::tryTakeForRead(h))
                continue;
            ++shown;
            ++shownByType[h->DeviceTypeCode];
            EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*h->pSharedMem)) << h->strShowName;
            corvanta::StoreHandOver::releaseAfterRead(h);
        }
        m_handled = messages.size();
        if (m_handled > 10000) {
            sink.clear();
            m_handled = 0;
        }
    }

    // Lets the devices work for a while of real time, showing what they announce.
    void work(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        do {
            showCaptures();
            std::this_thread::sleep_for(1ms);
        } while (std::chrono::steady_clock::now() < end);
    }

    // Every device's labels and, when its store is free, its store.
    void checkDevices() {
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            SharedMemControlHandle* h = GetDevicePtr(d);
            ASSERT_NE(h, nullptr);
            ASSERT_TRUE(corvanta::testing::labelsHold(*h)) << h->strShowName;
            if (corvanta::StoreHandOver::tryTakeForRead(h)) {
                const auto sound = corvanta::testing::deviceHolds(*h);
                corvanta::StoreHandOver::releaseAfterRead(h);
                ASSERT_TRUE(sound) << h->strShowName;
            }
        }
    }

    std::vector<int> deviceTypes() {
        std::vector<int> types;
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            types.push_back(GetDevicePtr(d)->DeviceTypeCode);
        return types;
    }

    // A setting that makes the device program its instrument again, as a page changes it.
    void changeASetting(std::mt19937& random) {
        const int count = GetTotalDeviceSize();
        if (count == 0)
            return;
        SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(random() % static_cast<unsigned>(count)));
        if (auto* m = dynamic_cast<CVemora_MApp*>(h->pDeviceApp)) {
            {
                std::lock_guard lock(m->SettingsMutex());
                m->Setting().TimeBaseMode = 0;
                m->Setting().LASampleRateIndex = 15 + static_cast<int>(random() % 11);
                m->UpdateThisDeviceSampleMode();
                m->Setting().RunType = static_cast<int>(random() % 2);
            }
            if (m->ReConfigEvent())
                m->ReConfigEvent()->set();
        } else if (auto* o = dynamic_cast<CDSO5300App*>(h->pDeviceApp)) {
            {
                std::lock_guard lock(o->SettingsMutex());
                o->Setting().nSampleRate = 10 + static_cast<int>(random() % 12);
                o->UpdateThisDeviceSampleMode();
                o->Setting().nDSORunType = static_cast<int>(random() % 2);
            }
            if (o->ReConfigEvent())
                o->ReConfigEvent()->set();
        } else if (auto* l = dynamic_cast<CTiko_LAApp*>(h->pDeviceApp)) {
            {
                std::lock_guard lock(l->SettingsMutex());
                l->Setting().nSampleRateIndex = 15 + static_cast<int>(random() % 11);
                l->Setting().usMemorySizeNumber = static_cast<std::uint16_t>(random() % 3);
                l->UpdateThisDeviceSampleMode();
                l->Setting().nRunType = static_cast<int>(random() % 3);
            }
            if (l->ReConfigEvent())
                l->ReConfigEvent()->set();
        } else if (auto* g = dynamic_cast<CFG6040App*>(h->pDeviceApp)) {
            {
                std::lock_guard lock(g->SettingsMutex());
                g->Setting().nFC0GateIndex = static_cast<int>(random() % 9);
                g->Setting().ulStartWord = static_cast<unsigned>(random() % (1u << 24));
                g->Setting().nWaveform = static_cast<int>(random() % 3);
                g->Setting().usDDSControlWord = 0xFFFF;
                g->Setting().nRunType = static_cast<int>(random() % 3);
            }
            if (g->ReConfigEvent())
                g->ReConfigEvent()->set();
        }
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::shared_ptr<corvanta::usbsim::MsoInstrument> mso;
    std::shared_ptr<corvanta::usbsim::DsoInstrument> dso;
    std::shared_ptr<corvanta::usbsim::LaInstrument> la;
    std::shared_ptr<corvanta::usbsim::FgInstrument> fg;
    std::vector<std::shared_ptr<corvanta::usbsim::Instrument>> instruments;
    corvanta::RecordingMessageSink sink;
    int shown = 0;
    std::map<int, int> shownByType;

private:
    std::size_t m_handled = 0;
};

} // namespace

TEST_F(SoakTest, RandomStepsNeverBreakTheDevicesAndEverySavedDocumentOpensAgain) {
    const std::uint32_t seed = corvanta::testing::mutationSeed(2468);
    std::mt19937 random(seed);
    const int steps = soakSteps(240);
    int saved = 0, opened = 0;
    std::string lastStep;
    // All four instruments start plugged in and found, so that each one's captures are met.
    for (const auto& i : instruments)
        bus->plug(i);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    DeviceChange();
    const std::int64_t runOut = corvanta::DeviceWorker::waitsRunOut();
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " after " + lastStep);
        const auto begin = std::chrono::steady_clock::now();
        const auto instrument = [&] { return instruments[random() % instruments.size()]; };
        switch (random() % 11) {
        case 0: {
            lastStep = "plug";
            auto i = instrument();
            if (!i->isPlugged())
                bus->plug(i);
            DeviceChange();
            break;
        }
        case 1: {
            lastStep = "unplug";
            auto i = instrument();
            if (i->isPlugged())
                bus->unplug(*i);
            DeviceChange();
            break;
        }
        case 2: {
            lastStep = "find";
            std::vector<SharedMemControlHandle*> found;
            FindAllDevice(found);
            DeviceChange();
            break;
        }
        case 3:
        case 4:
            lastStep = "run all";
            CKivaroApp::instance().runAllDevice();
            break;
        case 5:
            lastStep = "stop all";
            CKivaroApp::instance().stopAllDevice();
            break;
        case 6:
            lastStep = "setting";
            changeASetting(random);
            break;
        case 7: {
            lastStep = "open a VCD file";
            if (GetTotalDeviceSize() < 8) {
                auto file = corvanta::io::ByteReader::fromMemory(kVcd, std::strlen(kVcd));
                AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                           "soak.vcd", NominateDeviceSketch("FILE"), file);
            }
            break;
        }
        case 8:
            lastStep = "remove a device";
            if (GetTotalDeviceSize() > 0)
                RemoveDevice(static_cast<int>(random() % static_cast<unsigned>(GetTotalDeviceSize())));
            break;
        case 9: {
            lastStep = "save and open";
            auto writer = corvanta::io::ByteWriter::toMemory();
            ASSERT_TRUE(doc.Serialize(writer));
            ++saved;
            const std::vector<int> types = deviceTypes();
            auto reader = corvanta::io::ByteReader::fromBuffer(writer.takeData());
            corvanta::DocumentReport report;
            doc.Serialize(reader, report);
            ASSERT_TRUE(report.succeeded()) << "a saved document does not open";
            // What the program saved is whole: opening it tells of no damage.
            EXPECT_FALSE(report.hasWarnings()) << corvanta::describeDocumentReport(report, englishText);
            ASSERT_EQ(deviceTypes(), types);
            ++opened;
            break;
        }
        default:
            lastStep = "work";
            break;
        }
        work(std::chrono::milliseconds(2 + random() % 6));
        checkDevices();
        // No thread was given up on: every start saw its thread run or end, every stop saw it end.
        ASSERT_EQ(corvanta::DeviceWorker::waitsRunOut(), runOut) << lastStep;
        // Only a hang comes near this: it names the step before ctest's time-out ends the run.
        ASSERT_LT(std::chrono::steady_clock::now() - begin, 120s) << lastStep;
    }
    CKivaroApp::instance().stopAllDevice();
    work(20ms);
    checkDevices();
    // The run reached what it is about.
    EXPECT_GT(saved, 5);
    EXPECT_EQ(opened, saved);
    EXPECT_GT(shown, 10);
    for (int type : {DEVICE_TYPE_MSO, DEVICE_TYPE_DSO, DEVICE_TYPE_LA, DEVICE_TYPE_FG})
        EXPECT_GT(shownByType[type], 0) << "no capture shown of device type " << type;
}
