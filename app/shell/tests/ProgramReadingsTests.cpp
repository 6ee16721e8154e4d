// What the instruments record while they run in the program: a low-speed time/div chosen while an
// oscilloscope runs rolls at once, and the generator's counter readings lie on the store's time axis
// where and when they were read, one record per reading.
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "fg/FG6040App.h"
#include "fg/pages/CFG6040_NormalPage.h"
#include "kit/RegisterProtocol.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "shell/MenuTemplates.h"
#include "store/StoreHandOver.h"
#include "store/ValueChangeStore.h"
#include "usb/Clock.h"
#include "usb/sim/FgInstrument.h"

#include <QAbstractButton>
#include <QComboBox>

#include <cmath>

namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::Signal;

namespace {

class ProgramReadings : public CapturingProgramTest {
protected:
    // Chooses an entry of a page's combo by its text, as the user picks it from the list.
    static void choose(CScopeNormalPage* page, int id, const char* entry) {
        auto* combo = static_cast<QComboBox*>(page->GetDlgItem(id));
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(QLatin1String(entry));
        ASSERT_GE(index, 0) << entry;
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Stop All, until every device has stopped.
    static void stopAll(CMainFrame* frame) {
        frame->OnCommand(cmd::StopAll);
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 15000));
    }
    static void quit(CY_WriterApp& app, CMainFrame* frame) {
        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }
    // The store's end, read while the store is not being written.
    static std::int64_t storeEnd(SharedMemControlHandle* device) {
        std::int64_t end = -1;
        if (corvanta::StoreHandOver::tryTakeForRead(device)) {
            end = device->pSharedMem->EndTime;
            device->hExecEvent->set();
        }
        return end;
    }
};

// From the fastest time/div straight to 2.5 s per division while the instrument runs: it streams at
// once, and the rolling record grows within five seconds, on the oscilloscope and on the
// mixed-signal instrument.
TEST_F(ProgramReadings, ASlowTimePerDivisionChosenWhileRunningRollsAtOnce) {
    for (const char* model : {"dso", "mso"}) {
        SCOPED_TRACE(model);
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, model, 1);
        ASSERT_NE(frame, nullptr);
        SharedMemControlHandle* device = GetDevicePtr(0);
        auto* module = static_cast<corvanta::InstrumentModule*>(device->pDeviceApp);
        CScopeNormalPage* page = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (std::string(model) == "dso")
                    page = static_cast<CDSO5300App*>(device->pDeviceApp)->NormalPage();
                else
                    page = static_cast<CVemora_MApp*>(device->pDeviceApp)->NormalPage();
                return page != nullptr;
            },
            15000));
        // The page in its time mode, where the time/div list stands.
        if (page->GetDlgItem(CScopeNormalPage::IDC_TIME_PER_DIV)->isHidden())
            static_cast<QAbstractButton*>(page->GetDlgItem(CScopeNormalPage::IDC_TIME_RATE_MODE))->click();
        ASSERT_FALSE(page->GetDlgItem(CScopeNormalPage::IDC_TIME_PER_DIV)->isHidden()) << "the page shows time/div";
        ASSERT_NO_FATAL_FAILURE(choose(page, CScopeNormalPage::IDC_TIME_PER_DIV, "5 nSec"));

        const int before = listedNewData(frame);
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= before + 3; }, 15000))
            << "fast captures " << listedNewData(frame) - before;
        ASSERT_FALSE(module->Registers().IsRunIn_LowSpeedMode());

        ASSERT_NO_FATAL_FAILURE(choose(page, CScopeNormalPage::IDC_TIME_PER_DIV, "2.5 Sec"));
        // The roll: the instrument streams, and its record's end moves on twice.
        std::int64_t last = -1;
        int grew = 0;
        const bool rolled = waitUntil(
            [&] {
                if (!module->Registers().IsRunIn_LowSpeedMode())
                    return false;
                const std::int64_t end = storeEnd(device);
                if (end > 0 && last >= 0 && end > last)
                    ++grew;
                if (end >= 0)
                    last = end;
                return grew >= 2;
            },
            5000);
        EXPECT_TRUE(rolled) << "streaming " << module->Registers().IsRunIn_LowSpeedMode() << ", the record grew "
                            << grew << " times, end " << last;
        EXPECT_EQ(module->GetThisDeviceRunStatus(), 1);

        ASSERT_NO_FATAL_FAILURE(stopAll(frame));
        quit(app, frame);
    }
    expectNoBoxes();
}

// The generator counts a rising frequency on FC0's low-frequency input, so that every reading
// differs from the one before. Run for a few seconds in the automatic range and with a 10 ms and a
// 100 ms gate: the store's readings reach from the run's start to (within a gate of) the moment they
// are looked at, on the device clock every instrument runs on, and the store holds one record per
// reading taken, none doubled and none lost.
TEST_F(ProgramReadings, TheGeneratorsReadingsLieWhereTheyWereRead) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "fg", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    auto* fg = static_cast<CFG6040App*>(device->pDeviceApp);
    ASSERT_TRUE(waitUntil([fg] { return fg->NormalPage() != nullptr; }, 15000));
    auto sim = instrument<corvanta::usbsim::FgInstrument>(app, "fg");
    ASSERT_NE(sim, nullptr);
    const std::shared_ptr<corvanta::Clock> clock = corvanta::deviceClock();

    const struct {
        const char* name;
        int automatic;
        int gateIndex;
        double startHz; // the input's frequency when the run starts ...
        double riseHz;  // ... and how much it rises each second: each gate counts more than the last
    } gates[] = {
        {"automatic", 1, 5, 12e3, 1e3},
        {"10 ms", 0, 8, 10e3, 25e3},
        {"100 ms", 0, 5, 12e3, 1e3},
    };
    constexpr std::int64_t kRunNs = 5'000'000'000;
    for (const auto& gate : gates) {
        SCOPED_TRACE(gate.name);
        {
            std::lock_guard lock(fg->SettingsMutex());
            FgDeviceSetting& s = fg->Setting();
            s.bFC0LowFreqInput = 1;
            s.nFC0Quantity = 0; // frequency
            s.bFC0AutoMode = gate.automatic;
            s.nFC0GateIndex = gate.gateIndex;
            s.nRunType = 0;
        }
        // A square wave whose frequency rises from the run's start on.
        const double t0 = static_cast<double>(clock->nowNs()) * 1e-9;
        const double f0 = gate.startHz, k = gate.riseHz;
        corvanta::usbsim::FgInstrument::Inputs inputs = sim->inputs();
        inputs.lowFrequency = Signal::custom([t0, f0, k](double t) {
            const double s = std::max(0.0, t - t0);
            const double cycles = f0 * s + 0.5 * k * s * s;
            return cycles - std::floor(cycles) < 0.5 ? 5.0 : 0.0;
        });
        sim->setInputs(inputs);

        const std::uint64_t readingsBefore = fg->FC0Reading().number;
        const std::int64_t runStart = clock->nowNs();
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil([fg] { return fg->GetThisDeviceRunStatus() == 1; }, 10000));
        frametest::settle(static_cast<int>(kRunNs / 1'000'000));

        // The store and the count of readings taken, both at one moment: FC0 is read only while the
        // thread holds the store.
        ASSERT_TRUE(waitUntil([device] { return corvanta::StoreHandOver::tryTakeForRead(device); }, 10000));
        const std::int64_t elapsed = clock->nowNs() - runStart;
        const std::uint64_t taken = fg->FC0Reading().number - readingsBefore;
        const ValueChangeStore& st = *device->pSharedMem;
        const std::int64_t records = st.readableTimeCount();
        const std::int64_t first = records > 0 ? st.ChangeTime[0] : -1;
        const std::int64_t end = st.EndTime;
        device->hExecEvent->set();

        EXPECT_GT(taken, 10u);
        EXPECT_EQ(records, static_cast<std::int64_t>(taken)) << "one record per reading taken";
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(elapsed), 0.05 * static_cast<double>(elapsed))
            << "the last reading lies at the time it was read";
        EXPECT_GE(first, 0);
        EXPECT_LT(first, end);

        ASSERT_NO_FATAL_FAILURE(stopAll(frame));
    }
    quit(app, frame);
    expectNoBoxes();
}

} // namespace
