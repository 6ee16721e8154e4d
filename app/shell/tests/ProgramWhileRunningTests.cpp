// Work done while the instruments run: saving, auto-set and calibration wait for the devices'
// stores on the window's thread, and the window keeps painting meanwhile. Each saved document
// holds every device's last whole capture; a store that cannot be had fails the save with the
// device's name and leaves the old file; commands that would pull a device or the document from
// under a save wait their turn.
#include "AnsweredProcedureDialogs.h"
#include "HeldAnnouncements.h"
#include "ProgramTestSupport.h"

#include "core/KivaroApp.h"
#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "kit/DeviceSectionReader.h"
#include "kit/InstrumentModule.h"
#include "kit/WaitDispatch.h"
#include "la/Tiko_LAApp.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "messages/Messages.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "shell/MenuTemplates.h"
#include "shell/WindowMessageSink.h"
#include "store/DeviceCodes.h"
#include "store/StoreHandOver.h"
#include "store/ValueChangeStore.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include "kit/testing/HangGuard.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::Signal;

namespace {

// A store's capture as it stands: every record's time and changes, the closing index and the end.
struct StoreCopy {
    std::vector<std::int64_t> times;
    std::vector<std::int64_t> firstValue; // with the closing entry
    std::vector<std::int32_t> sources;
    std::vector<std::uint8_t> levels;
    std::int64_t endTime = 0;
    bool operator==(const StoreCopy&) const = default;

    static StoreCopy of(const ValueChangeStore& st) {
        StoreCopy c;
        const std::int64_t n = st.TimeCount;
        c.times.assign(st.ChangeTime, st.ChangeTime + n);
        c.firstValue.assign(st.FirstValueIndex, st.FirstValueIndex + n + 1);
        const std::int64_t values = c.firstValue.back();
        c.sources.assign(st.ValueSourceId, st.ValueSourceId + values);
        c.levels.assign(st.ValueLevel, st.ValueLevel + values);
        c.endTime = st.EndTime;
        return c;
    }
};

class ProgramWhileRunning : public CapturingProgramTest {
protected:
    ~ProgramWhileRunning() override {
        corvanta::StoreHeldForSaving::setHeldObserver(nullptr);
        corvanta::StoreHeldForSaving::setWaitMs(-1);
    }

    // The program with the instruments named, every one of them listed and with a bar.
    CMainFrame* startWith(CY_WriterApp& app, const char* instruments, int devices) {
        EXPECT_TRUE(start(app, instruments));
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(1280, 900);
        EXPECT_TRUE(waitUntil([devices] { return GetTotalDeviceSize() == devices; }, 15000));
        return frame;
    }
    // Run All, then until every device has a capture in its store.
    static void runAll(CMainFrame* frame) {
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil(
            [] {
                for (int d = 0; d < GetTotalDeviceSize(); ++d)
                    if (GetDevicePtr(d)->pSharedMem->TimeCount == 0)
                        return false;
                return Get_All_Device_Run_Status() == 1;
            },
            20000));
    }
    // Stop All, until every instrument has stopped, and the program closed with no box shown.
    void stopAndClose(CY_WriterApp& app, CMainFrame* frame) {
        expectNoBoxes();
        frame->OnCommand(cmd::StopAll);
        EXPECT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 30'000));
        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }
    static corvanta::InstrumentModule* moduleOf(int device) {
        return dynamic_cast<corvanta::InstrumentModule*>(GetDevicePtr(device)->pDeviceApp);
    }
    static void saveAs(CY_WriterApp& app, const QString& path) {
        app.chooseFileToSave = [path](const QString&) { return path; };
        app.OnCommand(cmd::FileSaveAs);
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Ten saves in a row while the four instruments run at their defaults: each document, opened in a
// program started afresh, holds four devices whose stores equal, record for record and with the
// end entry, what each store held while the save held it. The window keeps running during every
// save: each begins while the window is drawing a capture and holds that device's store, which the
// window gives back only on its own thread, so the save has the store only if the window's thread
// dispatches while the save waits. (How long its timers stand still meanwhile is a figure of
// corvanta-bench: BM_SaveWhileRunningTimerGap.)
TEST_F(ProgramWhileRunning, SavesWhileEveryInstrumentRunsKeepEachDevicesCapture) {
    constexpr int kSaves = 10;
    std::vector<std::map<std::string, StoreCopy>> held(kSaves);
    std::vector<QString> paths;
    {
        CY_WriterApp app;
        CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
        ASSERT_EQ(GetTotalDeviceSize(), 4);
        ASSERT_NO_FATAL_FAILURE(runAll(frame));
        int current = 0;
        corvanta::StoreHeldForSaving::setHeldObserver([&](const SharedMemControlHandle& h) {
            held[static_cast<std::size_t>(current)][h.strShowName] = StoreCopy::of(*h.pSharedMem);
        });
        for (current = 0; current < kSaves; ++current) {
            const QString path = dir.filePath(QStringLiteral("running-%1.ywv").arg(current));
            paths.push_back(path);
            // A capture being drawn: the window holds that device's store until it has drawn it.
            ASSERT_TRUE(waitUntil([frame] { return frame->renderChain().storeHolder() != nullptr; }, 15000))
                << "save " << current << ": no capture was drawn";
            const SharedMemControlHandle* drawing = frame->renderChain().storeHolder();
            saveAs(app, path);
            ASSERT_EQ(app.GetDocumentPath(), path.toStdString()) << "save " << current;
            EXPECT_EQ(held[static_cast<std::size_t>(current)].size(), 4u) << "save " << current;
            EXPECT_TRUE(held[static_cast<std::size_t>(current)].count(drawing->strShowName))
                << "save " << current << " did not have the store of " << drawing->strShowName
                << ", which the window was drawing";
            EXPECT_EQ(Get_All_Device_Run_Status(), 1) << "the instruments run on after save " << current;
            // A few captures between two saves.
            settle(10);
        }
        corvanta::StoreHeldForSaving::setHeldObserver(nullptr);
        frame->OnCommand(cmd::StopAll);
        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }
    expectNoBoxes();

    options.workSelectChoice = 3;
    for (int i = 0; i < kSaves; ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        CY_WriterApp app;
        CMainFrame* frame = startWith(app, "none", 0);
        app.chooseFileToOpen = [&](const QString&) { return paths[static_cast<std::size_t>(i)]; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        expectNoBoxes(); // no device is named as empty or damaged
        ASSERT_EQ(GetTotalDeviceSize(), 4);
        for (int d = 0; d < 4; ++d) {
            const SharedMemControlHandle* h = GetDevicePtr(d);
            SCOPED_TRACE(h->strShowName);
            const auto at = held[static_cast<std::size_t>(i)].find(h->strShowName);
            ASSERT_NE(at, held[static_cast<std::size_t>(i)].end());
            EXPECT_FALSE(at->second.times.empty()) << "a capture was saved";
            EXPECT_TRUE(StoreCopy::of(*h->pSharedMem) == at->second) << "the store differs from the saved one";
            EXPECT_FALSE(h->SignalLabelArray.empty());
        }
        if (i == kSaves - 1) {
            frame->OnZoomAllToFit();
            settle(20);
            saveScreenshot(*frame, QStringLiteral("save-while-running.png"));
        }
        frame->close();
        app.ExitInstance();
    }
}

// A store held by someone else past the save's wait: the save fails with a message that names the
// device, and the file saved before stays byte for byte.
TEST_F(ProgramWhileRunning, AStoreThatCannotBeHadFailsTheSaveAndKeepsTheFile) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,la", 2);
    ASSERT_NO_FATAL_FAILURE(runAll(frame));
    const QString path = dir.filePath(QStringLiteral("kept.ywv"));
    saveAs(app, path);
    ASSERT_EQ(app.GetDocumentPath(), path.toStdString());
    const QByteArray before = bytesOf(path);
    ASSERT_FALSE(before.isEmpty());
    expectNoBoxes();

    corvanta::StoreHeldForSaving::setWaitMs(300);
    SharedMemControlHandle* analyzer = GetDevicePtr(1);
    // The token, taken as a reader takes it: the analyzer's thread waits for it meanwhile.
    ASSERT_TRUE(waitUntil([analyzer] { return corvanta::StoreHandOver::tryTakeForRead(analyzer); }, 10000));
    app.documentModified = 1;
    app.OnCommand(cmd::FileSave);
    analyzer->hExecEvent->set();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.contains(QString::fromStdString(analyzer->strShowName))) << text.toStdString();
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("was not saved"))) << text.toStdString();
    boxes.boxes.clear();
    EXPECT_EQ(bytesOf(path), before) << "the previous file stays as it was";
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*kept.ywv*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.ywv")})
        << "nothing beside it";
    EXPECT_EQ(app.documentModified, 1) << "the document is still unsaved";

    frame->OnCommand(cmd::StopAll);
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// A device's removal and the window's closing requested while a save waits for a store: both wait
// until the save has ended. The file is whole (both devices in it) and the program then removes
// the device and closes.
TEST_F(ProgramWhileRunning, RemovingADeviceAndClosingWaitUntilTheSaveHasEnded) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,la", 2);
    ASSERT_NO_FATAL_FAILURE(runAll(frame));
    SharedMemControlHandle* analyzer = GetDevicePtr(1);
    ASSERT_TRUE(waitUntil([analyzer] { return corvanta::StoreHandOver::tryTakeForRead(analyzer); }, 10000));

    // While the save waits: the device manager asks for the first device's removal, the window is
    // asked to close, and a little later the store comes back.
    bool closedDuringSave = false;
    int devicesDuringSave = -1;
    QTimer::singleShot(50, frame, [&] {
        frame->messageSink()->post(frame->target(), corvanta::WMU_REMOVE_DEVICE, 0, 0);
        frame->close();
    });
    QTimer::singleShot(400, frame, [&] {
        devicesDuringSave = GetTotalDeviceSize();
        closedDuringSave = !frame->isVisible();
        analyzer->hExecEvent->set();
    });
    const QString path = dir.filePath(QStringLiteral("busy.ywv"));
    app.documentModified = 0;
    saveAs(app, path);
    EXPECT_EQ(devicesDuringSave, 2) << "the removal waited";
    EXPECT_FALSE(closedDuringSave) << "the window stayed open";
    ASSERT_EQ(app.GetDocumentPath(), path.toStdString());
    expectNoBoxes();

    // The requests that waited now run in their order: the device goes, then the window with the
    // rest (nothing is left unsaved).
    QPointer<CMainFrame> guard(frame);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }, 10000));
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    app.ExitInstance();

    // The saved file holds both devices.
    options.workSelectChoice = 3;
    CY_WriterApp again;
    CMainFrame* reopened = startWith(again, "none", 0);
    again.chooseFileToOpen = [path](const QString&) { return path; };
    ASSERT_TRUE(again.OnCommand(cmd::FileOpen));
    expectNoBoxes();
    EXPECT_EQ(GetTotalDeviceSize(), 2);
    reopened->close();
    again.ExitInstance();
}

// A capture announced while a save has taken its device's store, before the window could draw it:
// the window cannot draw it then, and tells the instrument at once that it may go on. Each of the
// four instruments' read loops then announces its next capture as soon as the save gives the store
// back, and that one is drawn. Every instrument here would wait ten minutes for a capture left
// unanswered, so one left so fails at the hang guard.
TEST_F(ProgramWhileRunning, ACaptureAnnouncedWhileASaveHoldsTheStoreLetsTheInstrumentGoOn) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    for (int d = 0; d < 4; ++d) {
        corvanta::InstrumentModule* module = moduleOf(d);
        ASSERT_NE(module, nullptr);
        module->SetHandOverTimeouts({.takeStoreMs = 5000, .shownMs = 600'000, .stopGraceMs = 250});
    }
    ASSERT_NO_FATAL_FAILURE(runAll(frame));

    for (int d = 0; d < 4; ++d) {
        SharedMemControlHandle* h = GetDevicePtr(d);
        SCOPED_TRACE(h->strShowName);
        // With the window's messages held back (once it has drawn what it was drawing of the
        // device), the save's reader takes the store in the moment after the device has written
        // and announced a capture (Done not yet given).
        std::optional<corvanta::StoreHeldForSaving> save;
        for (QDeadlineTimer guard(30'000); !save && !guard.hasExpired();) {
            if (frame->renderChain().holdsStore(h)) {
                QCoreApplication::processEvents();
                continue;
            }
            save.emplace(h, 0);
            if (!save->held() || h->hDoneEvent->wait(0)) {
                if (save->held())
                    h->hDoneEvent->set(); // between two captures: the device was not waiting
                save.reset();
                QThread::msleep(1);
            }
        }
        ASSERT_TRUE(save) << "no capture was announced";
        const int announced = frame->newDataMessages(d);
        ASSERT_TRUE(waitUntil([&] { return frame->newDataMessages(d) > announced; }, 30'000));
        EXPECT_FALSE(frame->renderChain().holdsStore(h));
        save.reset(); // the save has written the section

        ASSERT_TRUE(waitUntil([&] { return frame->newDataMessages(d) > announced + 1; }, 30'000))
            << "the instrument still waits for the capture the window could not draw";
        ASSERT_TRUE(waitUntil([&] { return !frame->renderChain().holdsStore(h); }, 30'000));
    }
    EXPECT_EQ(Get_All_Device_Run_Status(), 1);
    stopAndClose(app, frame);
}

// The four instruments run; the logic analyser (device 2) and the scope (device 1) have each handed
// a capture over and wait for the window to draw it, their announcements not yet in the window's
// queue. The mixed-signal instrument (device 0) is removed, which moves the scope to index 0 and the
// analyser to index 1; then the scope's announcement reaches the window. The window draws the scope
// and gives its store back, so the scope goes on with its next capture; the analyser, now at the
// index the announcement was made from, is not touched: its store is not taken, no Done is given,
// and it still waits for its own announcement.
TEST_F(ProgramWhileRunning, ACaptureAnnouncedBeforeARemovalReachesItsOwnDevice) {
    constexpr int kHangGuardMs = 20'000;
    std::optional<HeldAnnouncements> announcements; // outlives the program's device threads
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    // Each waits for its capture to be drawn far beyond the hang guard: only the window lets it on.
    for (int d = 1; d <= 2; ++d)
        moduleOf(d)->SetHandOverTimeouts({.takeStoreMs = 5000, .shownMs = 600'000, .stopGraceMs = 250});
    ASSERT_NO_FATAL_FAILURE(runAll(frame));
    SharedMemControlHandle* scope = GetDevicePtr(1);
    SharedMemControlHandle* analyser = GetDevicePtr(2);
    ASSERT_EQ(scope->DeviceTypeCode, DEVICE_TYPE_DSO);
    ASSERT_EQ(analyser->DeviceTypeCode, DEVICE_TYPE_LA);

    announcements.emplace();
    announcements->hold(scope);
    announcements->hold(analyser);
    ASSERT_TRUE(waitUntil(
        [&] {
            return announcements->heldDevices() == std::set<const SharedMemControlHandle*>{scope, analyser};
        },
        kHangGuardMs))
        << "the scope and the analyser did not both hand a capture over";
    ASSERT_TRUE(
        waitUntil([&] { return !frame->renderChain().holdsStore(scope) && !frame->renderChain().holdsStore(analyser); },
                  kHangGuardMs));
    ASSERT_FALSE(scope->hDoneEvent->wait(0)) << "the scope does not wait for its capture to be drawn";
    ASSERT_FALSE(analyser->hDoneEvent->wait(0)) << "the analyser does not wait for its capture to be drawn";
    const int analyserAnnounced = announcements->announced(analyser);

    frame->windowMessage(corvanta::WMU_REMOVE_DEVICE, 0, 0);
    ASSERT_EQ(GetTotalDeviceSize(), 3);
    ASSERT_EQ(GetDevicePtr(0), scope);
    ASSERT_EQ(GetDevicePtr(1), analyser);

    // The scope's announcement, made while it was device 1, reaches the window now.
    const int scopeAnnounced = announcements->announced(scope);
    announcements->release(scope);
    bool analyserTaken = false;
    const bool settled = waitUntil(
        [&] {
            analyserTaken = analyserTaken || frame->renderChain().holdsStore(analyser);
            return announcements->announced(scope) > scopeAnnounced || analyserTaken || analyser->hDoneEvent->wait(0) ||
                   announcements->announced(analyser) > analyserAnnounced;
        },
        kHangGuardMs);
    EXPECT_TRUE(settled && announcements->announced(scope) > scopeAnnounced)
        << "the scope still waits for the capture it announced before the removal";
    EXPECT_FALSE(analyserTaken) << "the window took the analyser's store for the scope's capture";
    EXPECT_FALSE(analyser->hDoneEvent->wait(0)) << "the analyser was let on without its capture drawn";
    EXPECT_EQ(announcements->announced(analyser), analyserAnnounced) << "the analyser went on to a next capture";
    EXPECT_EQ(announcements->heldDevices(), std::set<const SharedMemControlHandle*>{analyser});
    EXPECT_FALSE(frame->renderChain().holdsStore(analyser));

    // Its own announcement lets the analyser on.
    announcements->release(analyser);
    EXPECT_TRUE(waitUntil([&] { return announcements->announced(analyser) > analyserAnnounced; }, kHangGuardMs))
        << "the analyser's own announcement did not let it on";
    stopAndClose(app, frame);
}

// While a document's devices are being made, the window keeps the messages that come until the set
// is whole. A capture or run start of a device removed before goes at once: kept, it would be handled
// after the removed block's memory may have gone to a device made meanwhile, which it would name.
TEST_F(ProgramWhileRunning, ACaptureOfARemovedDeviceIsNotKeptWhileADocumentsDevicesAreMade) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
    const auto blockOf = [](const SharedMemControlHandle* h) {
        return static_cast<qlonglong>(reinterpret_cast<std::uintptr_t>(h));
    };
    const SharedMemControlHandle* removed = GetDevicePtr(0);
    frame->windowMessage(corvanta::WMU_REMOVE_DEVICE, 0, 0);
    ASSERT_EQ(GetTotalDeviceSize(), 3);
    {
        const corvanta::DeviceSetChangeScope making;
        const std::size_t waiting = frame->deferredRequests();
        frame->windowMessage(corvanta::WMU_DEVICE_NEW_DATA, 1, blockOf(removed));
        frame->windowMessage(corvanta::WMU_DEVICE_RUN_STARTED, 0, blockOf(removed));
        EXPECT_EQ(frame->deferredRequests(), waiting) << "a removed device's message was kept for later";
        // A listed device's message waits for the set to be whole, as before.
        frame->windowMessage(corvanta::WMU_DEVICE_RUN_STARTED, 0, blockOf(GetDevicePtr(0)));
        EXPECT_EQ(frame->deferredRequests(), waiting + 1);
    }
    stopAndClose(app, frame);
}

// Run All starts the instruments one after another, each opening, powering and programming itself
// on its own thread before it reports that it runs; the window's messages flow meanwhile. Here the
// last instrument started (the generator) cannot program itself until the window has handled the
// announcement of its start: the window's thread holds the settings the generator programs from
// and gives them up from that message's handler. Run All then ends with every instrument running
// only if the window dispatched during it.
TEST_F(ProgramWhileRunning, RunAllKeepsTheWindowRunningWhileTheInstrumentsStart) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    SharedMemControlHandle* last = GetDevicePtr(3);
    corvanta::InstrumentModule* generator = moduleOf(3);
    ASSERT_NE(generator, nullptr);
    // Its Run-key watch would need the settings while Run All stops it.
    generator->Stop_Thread_ReadExtKey();

    auto& sink = corvanta::shell::WindowMessageSink::instance();
    bool runAllUnderWay = false, held = true, startHandledDuringRunAll = false;
    generator->SettingsMutex().lock();
    sink.addWindow(frame, [&](unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) {
        const qlonglong result = frame->windowMessage(message, wParam, lParam);
        if (message == corvanta::WMU_DEVICE_RUN_STARTED && lParam == reinterpret_cast<corvanta::LParam>(last) && held) {
            startHandledDuringRunAll = runAllUnderWay;
            generator->SettingsMutex().unlock();
            held = false;
        }
        return static_cast<std::intptr_t>(result);
    });
    runAllUnderWay = true;
    frame->windowMessage(corvanta::WMU_RUN_ALL_DEVICES, 0, 0);
    runAllUnderWay = false;
    if (held) {
        generator->SettingsMutex().unlock();
        held = false;
    }
    sink.addWindow(frame);

    EXPECT_TRUE(startHandledDuringRunAll) << "the window's messages waited until Run All had ended";
    EXPECT_EQ(app.AllDevicesRunStatus, 1);
    EXPECT_TRUE(generator->AcquisitionThreadAlive());
    ASSERT_TRUE(waitUntil(
        [frame] {
            for (int d = 0; d < 4; ++d)
                if (frame->newDataMessages(d) == 0)
                    return false;
            return true;
        },
        30'000))
        << "every instrument's captures reach the window";
    stopAndClose(app, frame);
}

// Run All waits for each instrument to report that it runs, letting the window's messages through.
// A fifth instrument plugged in at the moment the oscilloscope's acquisition thread has started and
// is about to open its instrument (run status still 0) asks for a device check. That check waits
// until Run All's wait has ended and runs once then: the window's thread never opens the
// oscilloscope while its own thread starts it, the four instruments run, and the fifth stays
// unlisted until Find Instruments.
TEST_F(ProgramWhileRunning, ADeviceChangeDuringRunAllWaitsForItsEndAndLeavesTheStartingInstrumentAlone) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la,fg", 4);
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    ASSERT_TRUE(waitUntil([] { return page() && page()->itemCount() == 4; }, 15000));
    const std::shared_ptr<corvanta::usbsim::SimBus> bus = app.GetInstrumentBus();
    ASSERT_NE(bus, nullptr);
    int dsoIndex = -1;
    for (int d = 0; d < 4; ++d)
        if (GetDevicePtr(d)->DeviceTypeCode == DEVICE_TYPE_DSO)
            dsoIndex = d;
    ASSERT_GE(dsoIndex, 0);
    SharedMemControlHandle* dsoBlock = GetDevicePtr(dsoIndex);
    corvanta::InstrumentModule* dso = moduleOf(dsoIndex);
    const auto dsoInstrument = instrument<corvanta::usbsim::DsoInstrument>(app, "dso");
    ASSERT_TRUE(dso && dsoInstrument);
    const std::shared_ptr<corvanta::usbsim::Instrument> fifth = corvanta::usbsim::createModel("la", *bus);
    ASSERT_NE(fifth, nullptr);

    // Every connect status the page hears of the oscilloscope.
    auto& sink = corvanta::shell::WindowMessageSink::instance();
    std::vector<corvanta::LParam> dsoConnectReports;
    sink.addWindow(page(), [&](unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) {
        if (message == corvanta::WMU_DEVICE_CONNECT_STATUS && wParam == reinterpret_cast<corvanta::WParam>(dsoBlock))
            dsoConnectReports.push_back(lParam);
        return static_cast<std::intptr_t>(page()->windowMessage(message, wParam, lParam));
    });

    // On the oscilloscope's acquisition thread, as it is about to open its instrument: the fifth
    // instrument is plugged in, and the thread goes on once the window has taken the watch's call
    // (queued before the go-ahead, so handled or put aside by then).
    const std::thread::id windowThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool plugged = false, goAhead = false;
    int windowOpens = 0;
    bus->setOpenObserver([&](const corvanta::usbsim::Instrument& opened) {
        if (&opened != dsoInstrument.get())
            return;
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() == windowThread) {
            ++windowOpens;
            return;
        }
        if (plugged || !dso->AcquisitionThreadAlive() || dso->GetThisDeviceRunStatus() != 0)
            return;
        plugged = true;
        lock.unlock();
        bus->plug(fifth);
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                std::lock_guard go(mutex);
                goAhead = true;
                changed.notify_all();
            },
            Qt::QueuedConnection);
        lock.lock();
        changed.wait_for(lock, std::chrono::milliseconds(corvanta::test::kHangGuardMs), [&] { return goAhead; });
    });

    CKivaroApp& kivaro = CKivaroApp::instance();
    const int changesBefore = kivaro.deviceChanges();
    frame->windowMessage(corvanta::WMU_RUN_ALL_DEVICES, 0, 0);
    const int changesInsideTheWait = kivaro.deviceChanges() - changesBefore;
    const int roundsAtTheEnd = frame->deferredRounds();
    QElapsedTimer sinceTheWait;
    sinceTheWait.start();
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(plugged) << "the oscilloscope's thread never opened its instrument during Run All";
        EXPECT_TRUE(goAhead);
    }
    EXPECT_EQ(changesInsideTheWait, 0) << "the device check ran inside Run All's wait";
    ASSERT_TRUE(waitUntil([&] { return kivaro.deviceChanges() - changesBefore >= 1; }, corvanta::test::kHangGuardMs));
    EXPECT_EQ(frame->deferredRounds() - roundsAtTheEnd, 1) << "the check waited beyond the queue's first turn";
    std::cout << "[ figure ] device check ran " << sinceTheWait.elapsed() << " ms after Run All's wait\n";
    bus->setOpenObserver({});

    EXPECT_EQ(app.AllDevicesRunStatus, 1);
    EXPECT_TRUE(waitUntil(
        [] {
            for (int d = 0; d < 4; ++d)
                if (!pageShows(d, 2, "Connected") || !pageShows(d, 3, "Running"))
                    return false;
            return true;
        },
        30'000))
        << "every instrument reads Connected and Running";
    EXPECT_TRUE(std::all_of(dsoConnectReports.begin(), dsoConnectReports.end(), [](corvanta::LParam status) {
        return status == CONNECT_STATUS_CONNECTED;
    })) << "the oscilloscope's connect status left 1";
    EXPECT_EQ(dso->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(windowOpens, 0) << "the window's thread opened the oscilloscope while its thread started it";
    }
    EXPECT_EQ(kivaro.deviceChanges() - changesBefore, 1) << "the check the plug asked for ran more than once";
    EXPECT_EQ(GetTotalDeviceSize(), 4) << "the fifth instrument is listed only by Find Instruments";
    sink.addWindow(page());
    stopAndClose(app, frame);
}

// The procedures pressed on the pages of instruments that run: on the virtual clock of a bus of
// the test's own, so an auto-set's looks at its captures take no real time.
class ProceduresWhileRunning : public ProgramWhileRunning {
protected:
    ProceduresWhileRunning() {
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::attachInstruments(*bus, {"mso", "dso", "la"});
        options.instrumentBus = bus;
    }
    static QAbstractButton* button(CScopeNormalPage* page, int id) {
        return page ? static_cast<QAbstractButton*>(page->GetDlgItem(id)) : nullptr;
    }
    static void waitRunning(CDeviceModuleApp* module) {
        ASSERT_TRUE(waitUntil([module] { return module->GetThisDeviceRunStatus() == 1; }, 10000));
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    AnsweredProcedureDialogs answers;
    std::vector<QString>& pageBoxes = answers.pageBoxes;
};

// Auto Set pressed while the acquisition runs: the page stops it, sets the instrument up for the
// signal and runs it again, every time. The analyzer has nothing to set up: its capture runs on.
// Calibrate pressed on the running oscilloscope ends with its completion message and the capture
// running again.
TEST_F(ProceduresWhileRunning, AutoSetAndCalibrationWorkWhileTheInstrumentsRun) {
    CY_WriterApp app;
    CMainFrame* frame = startWith(app, "mso,dso,la", 3);
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    auto* dso = static_cast<CDSO5300App*>(GetDevicePtr(1)->pDeviceApp);
    auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(2)->pDeviceApp);
    ASSERT_TRUE(waitUntil([&] { return mso->NormalPage() && dso->NormalPage() && la->NormalPage(); }, 15000));
    instrument<corvanta::usbsim::MsoInstrument>(app, "mso")->setAnalogInput(Signal::sine(1e3, 1.5));
    instrument<corvanta::usbsim::DsoInstrument>(app, "dso")->setChannelInput(0, Signal::sine(1e3, 1.5));
    {
        std::lock_guard lock(mso->SettingsMutex());
        mso->Setting().InputMode = 1; // DC: the sine reaches the converter
    }
    {
        std::lock_guard lock(dso->SettingsMutex());
        dso->Setting().CH[0].nDSOCHnInputMode = 1;
    }
    ASSERT_NO_FATAL_FAILURE(runAll(frame));

    constexpr int kPresses = 20;
    struct Scope {
        const char* name;
        corvanta::InstrumentModule* module;
        CScopeNormalPage* page;
    };
    for (const Scope& scope :
         {Scope{"mixed-signal", mso, mso->NormalPage()}, Scope{"oscilloscope", dso, dso->NormalPage()}}) {
        SCOPED_TRACE(scope.name);
        int done = 0;
        for (int press = 0; press < kPresses; ++press) {
            ASSERT_NO_FATAL_FAILURE(waitRunning(scope.module));
            QAbstractButton* autoSet = button(scope.page, CScopeNormalPage::IDC_AUTO_SET);
            ASSERT_NE(autoSet, nullptr);
            ASSERT_TRUE(autoSet->isEnabled());
            autoSet->click();
            done += scope.module->LastProcedureOutcome() == corvanta::ProcedureOutcome::Done ? 1 : 0;
            EXPECT_EQ(scope.module->GetThisDeviceRunStatus(), 1) << "press " << press << ": running again";
            EXPECT_EQ(la->GetThisDeviceRunStatus(), 1) << "the other instruments run on";
        }
        EXPECT_EQ(done, kPresses);
    }
    // What the panes show a few captures later: both sines set up by their last auto-set.
    const int shown = listedNewData(frame);
    ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= shown + 6; }, 15000));
    settle(10);
    saveScreenshot(*frame, QStringLiteral("autoset-while-running.png"));
    EXPECT_TRUE(pageBoxes.empty()) << pageBoxes.front().toStdString();
    pageBoxes.clear();

    // The analyzer's Auto Set: the capture runs after it as before, without a word.
    ASSERT_NO_FATAL_FAILURE(waitRunning(la));
    QAbstractButton* laAutoSet = button(la->NormalPage(), CScopeNormalPage::IDC_AUTO_SET);
    ASSERT_NE(laAutoSet, nullptr);
    laAutoSet->click();
    EXPECT_EQ(la->GetThisDeviceRunStatus(), 1);
    EXPECT_TRUE(pageBoxes.empty());

    // Calibrate on the running oscilloscope.
    ASSERT_NO_FATAL_FAILURE(waitRunning(dso));
    button(dso->NormalPage(), CScopeNormalPage::IDC_CALIBRATION)->click();
    EXPECT_EQ(dso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(pageBoxes.size(), 1u) << "the completion message";
    EXPECT_EQ(dso->GetThisDeviceRunStatus(), 1) << "the capture runs again after the calibration";
    pageBoxes.clear();

    frame->OnCommand(cmd::StopAll);
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
