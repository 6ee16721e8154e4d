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

#include <cmath>

namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::Signal;

namespace {

class ProgramReadings : public CapturingProgramTest {
protected:
    // Chooses an entry of a page's combo by its text, as the user picks it from the list.
    static void choose(CScopeNormalPage* page, int id, const char* entry) { chooseEntry(page->GetDlgItem(id), entry); }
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
    // Each page's list names the time per division its own way.
    const struct {
        const char* model;
        const char* fastest;
        const char* slow;
    } instruments[] = {{"dso", "5 nSec", "2.5 Sec"}, {"mso", "5 ns", "2.5 s"}};
    for (const auto& [model, fastest, slow] : instruments) {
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
        ASSERT_NO_FATAL_FAILURE(choose(page, CScopeNormalPage::IDC_TIME_PER_DIV, fastest));

        const int before = listedNewData(frame);
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= before + 3; }, 15000))
            << "fast captures " << listedNewData(frame) - before;
        ASSERT_FALSE(module->Registers().IsRunIn_LowSpeedMode());

        ASSERT_NO_FATAL_FAILURE(choose(page, CScopeNormalPage::IDC_TIME_PER_DIV, slow));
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

} // namespace
