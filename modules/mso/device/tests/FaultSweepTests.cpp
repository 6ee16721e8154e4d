// Faults injected at every call of a single capture of the mixed-signal instrument, one run per
// call: unplugged as the call arrives, the call failing once, and each bulk read delivering too
// little. Every run ends by itself and its stop is prompt, a run that did not show a new capture
// reports the instrument lost, the store keeps the last capture shown (and a document saves and
// reads it back whole), and the instrument is found again and captures afterwards.
#include "CaptureFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "usb/sim/FaultInjector.h"

#include <optional>

using capture::storedChanges;
using corvanta::usbsim::FaultKind;
using corvanta::usbsim::FaultRule;
using corvanta::usbsim::UsbOp;
using namespace std::chrono_literals;

TEST_F(MsoCaptureTest, FaultsAtEveryCallOfACaptureEndTheRunCleanlyAndTheInstrumentIsFoundAgain) {
    makeDevice();
    mso->setLogicInput(2, corvanta::usbsim::Signal::square(1e6, 0.0, 3.3, 0.5, 0.0123456));
    acquisition(25, 0, 0);
    logicTrigger(2);
    std::mutex mutex;
    std::vector<capture::Change> lastShown;
    ui.onCapture = [&](const ValueChangeStore& s) {
        std::lock_guard lock(mutex);
        lastShown = storedChanges(s);
    };
    // The device a document is read into.
    Device& reader = addDevice(identityOf(*mso));
    app->Stop_Thread_ReadExtKey();
    ASSERT_TRUE(singleCapture()); // the last good capture

    struct Kind {
        const char* name;
        FaultKind kind;
        std::optional<UsbOp> op;
    };
    const Kind kinds[] = {{"unplugged at call", FaultKind::Unplug, std::nullopt},
                          {"failing once at call", FaultKind::Fail, std::nullopt},
                          {"too little at bulk read", FaultKind::ShortBulk, UsbOp::BulkRead}};
    for (const Kind& kind : kinds) {
        int calls = 0;
        for (int k = 0;; ++k) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(k));
            // Only the acquisition's calls count: the Run-key watch is kept out of the way.
            app->Stop_Thread_ReadExtKey();
            FaultRule rule;
            rule.op = kind.op;
            rule.instrument = mso.get();
            rule.skip = k;
            rule.kind = kind.kind;
            rule.shortBytes = 1000;
            const int id = bus->faults().add(rule);
            const int shownBefore = ui.shown.load();
            settings([](CVemora_MApp& a) { a.Setting().RunType = 2; });
            if (app->Run_Thread_Device()) {
                ASSERT_TRUE(ended(10s)) << "the run does not end";
            }
            const bool hit = bus->faults().hits(id) > 0;
            bus->faults().remove(id);
            const auto begin = std::chrono::steady_clock::now();
            app->Stop_Thread_Device(0);
            EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
            EXPECT_EQ(app->GetThisDeviceRunStatus(), 0);
            if (hit && ui.shown.load() == shownBefore) {
                EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
            }

            // The store holds the last capture shown, whole and free, and a document keeps it.
            {
                std::lock_guard lock(mutex);
                ASSERT_EQ(storedChanges(*block->pSharedMem), lastShown);
            }
            ASSERT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
            ASSERT_TRUE(corvanta::StoreHandOver::tryTakeForRead(block));
            corvanta::StoreHandOver::releaseAfterRead(block);
            auto writer = corvanta::io::ByteWriter::toMemory();
            ASSERT_EQ(app->SaveThisDeviceToFile(writer, block, 0), 1);
            auto section = corvanta::io::ByteReader::fromBuffer(writer.takeData());
            ASSERT_EQ(reader.app->ReadThisDeviceFromFile(section, reader.block.get()), 1);
            {
                std::lock_guard lock(mutex);
                ASSERT_EQ(storedChanges(*reader.block->pSharedMem), lastShown);
            }

            // Plugged in again (where it was pulled) it is found again.
            if (!mso->isPlugged())
                bus->plug(mso);
            app->CheckThisDeviceChange();
            ASSERT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
            if (!hit)
                break; // past the capture's last call
            ++calls;
        }
        // Every call was reached, and the device captures again.
        EXPECT_GT(calls, kind.op ? 0 : 30);
        app->Stop_Thread_ReadExtKey();
        const int shownBefore = ui.shown.load();
        ASSERT_TRUE(singleCapture());
        EXPECT_EQ(ui.shown.load(), shownBefore + 1);
    }
}
