// Stop All on a desktop with a window manager, the four instruments running and the mixed-signal
// one at its deepest memory: the window's thread goes on dispatching while every instrument stops
// and goes back to watching its Run key. How long its timers go without a tick meanwhile is a figure
// of corvanta-bench (bench_window_gaps.cpp), not a bound here.
#include "HeldAnnouncements.h"
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "kit/InstrumentModule.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "messages/Messages.h"
#include "pages/CMSO_NORMAL.h"
#include "store/ValueChangeStore.h"

#include <optional>

namespace {

class StopAllDesktop : public ProgramTest {};

// Stop All pressed while the mixed-signal instrument has a capture of 2M samples handed over and not
// yet drawn: its thread waits for the window's "Done" before it can end, also when told to stop (it
// is set to wait for it as long as the hang guard), so Stop All ends with that capture drawn only if
// the window's thread dispatches during it.
TEST_F(StopAllDesktop, TheWindowKeepsRunningWhileStopAllStopsTheFourInstruments) {
    namespace cmd = corvanta::shell::cmd;
    constexpr int kHangGuardMs = 20000;             // below the stop's own wait for a device's thread
    std::optional<HeldAnnouncements> announcements; // outlives the program's device threads
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso,dso,la,fg", 4);
    ASSERT_NE(frame, nullptr);
    const auto moduleOf = [](int d) { return dynamic_cast<corvanta::InstrumentModule*>(GetDevicePtr(d)->pDeviceApp); };
    for (int d = 0; d < 4; ++d)
        ASSERT_NE(moduleOf(d), nullptr) << d;
    // The mixed-signal instrument waits for its captures to be drawn as long as the hang guard, also
    // when told to stop.
    moduleOf(0)->SetHandOverTimeouts({.takeStoreMs = 5000, .shownMs = kHangGuardMs, .stopGraceMs = kHangGuardMs});
    announcements.emplace();
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([mso] { return mso->NormalPage() != nullptr; }, 15000));
    // 2M, chosen in the memory list of the instrument's page as the user does.
    ASSERT_NO_FATAL_FAILURE(chooseEntry(mso->NormalPage()->GetDlgItem(CScopeNormalPage::IDC_MEMORY), "2M"));

    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    // Every instrument runs, the mixed-signal one with a capture of 2M samples written.
    const ValueChangeStore& msoStore = *GetDevicePtr(0)->pSharedMem;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int d = 0; d < 4; ++d)
                if (!GetDevicePtr(d)->pDeviceApp->GetThisDeviceRunStatus())
                    return false;
            return msoStore.TimeCount > 0 && listedNewData(frame) >= 8;
        },
        30000));
    EXPECT_EQ(Convert_Memory_Number_To_Size(mso->Setting().MemoryNumber), 2'097'152);

    // The mixed-signal instrument hands a capture of 2M samples over and waits for the window to
    // draw it.
    announcements->hold(GetDevicePtr(0));
    ASSERT_TRUE(waitUntil([&] { return announcements->heldDevices().count(GetDevicePtr(0)); }, kHangGuardMs))
        << "the mixed-signal instrument handed no capture over";
    // Stop All pressed before the window came to that announcement: it reaches the window after
    // the press, so only a Stop All that dispatches draws it.
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    announcements->release();

    // Until every instrument has stopped and watches its Run key again.
    const auto stoppedAndWatching = [&] {
        for (int d = 0; d < 4; ++d)
            if (moduleOf(d)->GetThisDeviceRunStatus() || moduleOf(d)->GetThisDeviceReadExtKeyRunStatus() != 1)
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(stoppedAndWatching, 2 * kHangGuardMs));
    // Every capture the mixed-signal instrument announced was drawn before its thread ended, the one
    // handed over at the press too; every instrument announced its captures.
    for (int d = 0; d < 4; ++d)
        EXPECT_GT(moduleOf(d)->LastRunCounts().announced, 0) << GetDevicePtr(d)->strShowName;
    const corvanta::AcquisitionLoop::Counts counts = moduleOf(0)->LastRunCounts();
    EXPECT_EQ(counts.shown, counts.announced) << "a capture was not drawn while Stop All stopped the instrument";
    // A capture of 2M samples of busy logic signals is more than the store keeps: told, as it should be.
    std::erase_if(boxes.boxes, [](const auto& box) {
        return box.text.contains(QStringLiteral("more changes than the device can keep"));
    });
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
