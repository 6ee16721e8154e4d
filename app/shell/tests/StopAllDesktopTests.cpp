// Stop All on a desktop with a window manager, the four instruments running and the mixed-signal
// one at its deepest memory: the window's thread goes on running its timers (and so painting)
// while every instrument stops and goes back to watching its Run key.
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "kit/InstrumentModule.h"
#include "kit/ModuleScales.h"
#include "pages/CMSO_NORMAL.h"
#include "store/ValueChangeStore.h"


namespace {

class StopAllDesktop : public ProgramTest {};

TEST_F(StopAllDesktop, TheWindowKeepsRunningWhileStopAllStopsTheFourInstruments) {
    namespace cmd = corvanta::shell::cmd;
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso,dso,la,fg", 4);
    ASSERT_NE(frame, nullptr);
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

    // From the press until every instrument has stopped and watches its Run key again.
    const auto stoppedAndWatching = [] {
        for (int d = 0; d < 4; ++d) {
            auto* module = dynamic_cast<corvanta::InstrumentModule*>(GetDevicePtr(d)->pDeviceApp);
            if (module->GetThisDeviceRunStatus() || module->GetThisDeviceReadExtKeyRunStatus() != 1)
                return false;
        }
        return true;
    };
    PauseWatch watch;
    watch.begin();
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    const bool stopped = waitUntil(stoppedAndWatching, 15000);
    watch.end();
    ASSERT_TRUE(stopped);
    RecordProperty("stopAllLongestGapMs", static_cast<int>(watch.longest()));
    if (kTimedBuild)
        EXPECT_LE(watch.longest(), 250) << "the window's thread ran no timer for that long during Stop All";
    // A capture of 2M samples of busy logic signals is more than the store keeps: told, as it should be.
    std::erase_if(boxes.boxes, [](const auto& box) {
        return box.text.contains(QStringLiteral("more changes than the device can keep"));
    });
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
