// Documents with the four simulated instruments attached: how long an open keeps the devices out of
// the device bar, and the running instruments when the work their stop was for is given up (a
// Cancel at the save question of File > Open, New or Exit, or a file refused as it stands).
#include "ProgramTestSupport.h"

#include "kit/InstrumentModule.h"
#include "settings/ViewSettings.h"
#include "shell/MenuTemplates.h"
#include "shell/OwnedWidget.h"
#include "shell/ShellUi.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <functional>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;

namespace {

constexpr int kInstruments = 4;

class DocumentWithInstruments : public ProgramTest {
protected:
    CMainFrame* startFour(CY_WriterApp& app) {
        CMainFrame* frame = startSized(app, "mso,dso,la,fg", kInstruments);
        if (frame && !waitUntil([&] { return devicesInBar(app) == kInstruments; }, 15000)) {
            ADD_FAILURE() << "the device bar shows " << devicesInBar(app) << " devices";
            return nullptr;
        }
        return frame;
    }
    // The devices whose buttons the device bar shows (tab 0 is the device manager's).
    static int devicesInBar(CY_WriterApp& app) {
        CViewSettings& settings = *app.viewSettings;
        int shown = 0;
        for (int k = 1; k < settings.GetDeviceTabCount(); ++k) {
            const DeviceTabItem* tab = settings.GetDeviceTab(k);
            const SharedMemControlHandle* device = GetDevicePtr(k - 1);
            auto* button = OwnedWidget::of<QAbstractButton>(tab->window);
            if (device && button && button->isVisible() && tab->firstText == device->strSketchName)
                ++shown;
        }
        return shown;
    }
    QString saveAllFour(CY_WriterApp& app, CMainFrame* frame) {
        const QString path = dir.filePath(QStringLiteral("four.ywv"));
        app.chooseFileToSave = [path](const QString&) { return path; };
        EXPECT_TRUE(frame->OnCommand(cmd::FileSaveAs));
        EXPECT_TRUE(QFile::exists(path));
        return path;
    }
};

// The open is timed on the window's thread: a timer of 5 ms notes when each device leaves the
// device list, when it is listed again, and when its button is back in the device bar.
TEST_F(DocumentWithInstruments, AnOpenWithTheFourInstrumentsAttachedBringsEveryDeviceBackSoon) {
    CY_WriterApp app;
    CMainFrame* frame = startFour(app);
    ASSERT_NE(frame, nullptr);
    const QString four = saveAllFour(app, frame);

    // Each device's page goes when its removal begins; it is made again once the device manager's
    // status page lists it; it is back once its button, gone from the device bar, is there again.
    QElapsedTimer clock;
    std::vector<qint64> removedAt(kInstruments, -1), listedAt(kInstruments, -1), backAt(kInstruments, -1);
    std::vector<bool> leftBar(kInstruments, false);
    // What each instrument is told from its removal on (its simulated calls, in the bus's order).
    const auto& plugged = app.GetInstrumentBus()->instruments();
    ASSERT_EQ(plugged.size(), static_cast<std::size_t>(kInstruments));
    for (int d = 0; d < kInstruments; ++d) {
        auto* module = dynamic_cast<corvanta::InstrumentModule*>(GetDevicePtr(d)->pDeviceApp);
        ASSERT_NE(module, nullptr);
        auto* page = static_cast<const QObject*>(module->NormalPageWindow().handle());
        ASSERT_NE(page, nullptr);
        corvanta::usbsim::Instrument* instrument = plugged[static_cast<std::size_t>(d)].get();
        instrument->setLogCapacity(100000);
        QObject::connect(page, &QObject::destroyed, [&, d, instrument] {
            removedAt[d] = clock.elapsed();
            instrument->clearLog();
        });
    }
    const auto look = [&] {
        if (removedAt[kInstruments - 1] < 0)
            return;
        const qint64 now = clock.elapsed();
        for (int d = 0; d < kInstruments; ++d)
            if (listedAt[d] < 0 && ProgramTest::page()->itemCount() > d)
                listedAt[d] = now;
        const int inBar = devicesInBar(app);
        for (int d = 0; d < kInstruments; ++d) {
            leftBar[d] = leftBar[d] || inBar <= d;
            if (leftBar[d] && backAt[d] < 0 && inBar > d)
                backAt[d] = now;
        }
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, look);
    ticker.start();
    app.chooseFileToOpen = [four](const QString&) { return four; };
    clock.start();
    ASSERT_TRUE(frame->OnCommand(cmd::FileOpen));
    const qint64 opened = clock.elapsed();
    ASSERT_TRUE(waitUntil(
        [&] {
            look();
            return backAt[kInstruments - 1] >= 0;
        },
        15000));
    ticker.stop();
    expectNoBoxes();
    EXPECT_EQ(app.GetDocumentPath(), four.toStdString());

    RecordProperty("openMs", static_cast<int>(opened));
    RecordProperty("allBackMs", static_cast<int>(backAt[kInstruments - 1]));
    // Where the time went: each device's removal (last first, each until the next one's begins),
    // each device's making (first first, until the device manager lists it; the first device's
    // removal and making are one span), then the devices' sections and bars until all are back.
    for (int d = 0; d < kInstruments; ++d) {
        SCOPED_TRACE(d);
        ASSERT_GE(removedAt[d], 0);
        ASSERT_GE(listedAt[d], 0);
        const std::string name = GetDevicePtr(d)->strSketchName;
        if (d > 0) {
            RecordProperty(name + "RemovalMs", static_cast<int>(removedAt[d - 1] - removedAt[d]));
            RecordProperty(name + "MakingMs", static_cast<int>(listedAt[d] - listedAt[d - 1]));
        } else {
            RecordProperty(name + "RemovalAndMakingMs", static_cast<int>(listedAt[0] - removedAt[0]));
        }
        RecordProperty(name + "BackMs", static_cast<int>(backAt[d]));
    }
    RecordProperty("sectionsAndBarsMs", static_cast<int>(backAt[kInstruments - 1] - listedAt[kInstruments - 1]));

    // A device taken down switches its instrument off without powering it up first: the first
    // power call each instrument saw after its removal began turns its supply off.
    for (int d = 0; d < kInstruments; ++d) {
        const auto& instrument = plugged[static_cast<std::size_t>(d)];
        SCOPED_TRACE(instrument->modelName());
        const std::vector<corvanta::usbsim::LogEntry> calls = instrument->log();
        const auto power = std::find_if(calls.begin(), calls.end(), [](const corvanta::usbsim::LogEntry& call) {
            return call.op == corvanta::usbsim::UsbOp::FpgaPowerOn || call.op == corvanta::usbsim::UsbOp::FpgaPowerOff;
        });
        ASSERT_NE(power, calls.end());
        EXPECT_EQ(power->op, corvanta::usbsim::UsbOp::FpgaPowerOff) << "powered up to be switched off";
    }
    frame->close();
    app.ExitInstance();
}

// Running instruments are stopped before the save question. When the user cancels, or the file
// is refused before it changed anything, the window stays as it was, and so do the instruments:
// each runs again and delivers new captures.
TEST_F(DocumentWithInstruments, InstrumentsRunOnAfterACancelledOpenNewOrExitAndAfterARefusedFile) {
    const QString notProject = dir.filePath(QStringLiteral("notes.ywv"));
    {
        QFile file(notProject);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no project file\n");
    }
    CY_WriterApp app;
    CMainFrame* frame = startFour(app);
    ASSERT_NE(frame, nullptr);
    const QString four = saveAllFour(app, frame);
    CY_WriterApp::Options withUser = app.options();
    withUser.autoAnswer = false;
    app.setOptions(withUser);
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::vector<QString> asked;
    corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
        asked.push_back(box.text);
        return box.buttons & QMessageBox::Cancel ? answer : QMessageBox::Ok;
    });

    const auto allRun = [] {
        for (int d = 0; d < kInstruments; ++d)
            if (!GetDevicePtr(d) || !GetDevicePtr(d)->pDeviceApp->GetThisDeviceRunStatus())
                return false;
        return true;
    };
    struct GivenUp {
        const char* what;
        QMessageBox::StandardButton answer;
        std::function<void()> act;
    };
    const GivenUp cases[] = {
        {"File > Open, Cancel", QMessageBox::Cancel,
         [&] {
             app.chooseFileToOpen = [four](const QString&) { return four; };
             frame->OnCommand(cmd::FileOpen);
         }},
        {"File > New, Cancel", QMessageBox::Cancel, [&] { frame->OnCommand(cmd::FileNew); }},
        {"File > Exit, Cancel", QMessageBox::Cancel, [&] { frame->OnCommand(cmd::AppExit); }},
        {"File > Open, No, a file that is no project file", QMessageBox::No,
         [&] {
             app.chooseFileToOpen = [notProject](const QString&) { return notProject; };
             frame->OnCommand(cmd::FileOpen);
         }},
    };
    for (const GivenUp& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil(allRun, 15000));
        app.documentModified = 1;
        answer = c.answer;
        asked.clear();
        std::vector<SharedMemControlHandle*> before;
        for (int d = 0; d < kInstruments; ++d)
            before.push_back(GetDevicePtr(d));

        c.act();
        ASSERT_FALSE(asked.empty()) << "the save question was asked";
        EXPECT_TRUE(frame->isVisible());
        ASSERT_EQ(GetTotalDeviceSize(), kInstruments);
        for (int d = 0; d < kInstruments; ++d)
            EXPECT_EQ(GetDevicePtr(d), before[static_cast<std::size_t>(d)]) << "the devices were left as they were";
        EXPECT_TRUE(allRun()) << "every instrument runs again";
        // Each goes on capturing: new captures of every device reach the window.
        std::vector<int> captures;
        for (int d = 0; d < kInstruments; ++d)
            captures.push_back(frame->newDataMessages(d));
        EXPECT_TRUE(waitUntil(
            [&] {
                for (int d = 0; d < kInstruments; ++d)
                    if (frame->newDataMessages(d) < captures[static_cast<std::size_t>(d)] + 2)
                        return false;
                return true;
            },
            15000))
            << "captures since: " << frame->newDataMessages(0) - captures[0] << ", "
            << frame->newDataMessages(1) - captures[1] << ", " << frame->newDataMessages(2) - captures[2] << ", "
            << frame->newDataMessages(3) - captures[3];
    }
    corvanta::shell::setMessageBoxObserver({});
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

} // namespace
