// Documents with the four simulated instruments attached: how long an open keeps the devices out of
// the device bar, and the running instruments and what they recorded when the work their stop was
// for is given up (a Cancel at the save question, a save that failed, a file refused as it stands).
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "document/Y_WriterDoc.h"
#include "dso/DSO5300App.h"
#include "io/testing/FileSizeLimit.h"
#include "kit/InstrumentModule.h"
#include "kit/pages/ScopeNormalPage.h"
#include "la/Tiko_LAApp.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "settings/ViewSettings.h"
#include "shell/MenuTemplates.h"
#include "shell/OwnedWidget.h"
#include "shell/ShellUi.h"
#include "usb/sim/FgInstrument.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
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
    static constexpr int kMso = 0, kDso = 1, kLa = 2, kFg = 3;

    QString writeNotProject() {
        const QString path = dir.filePath(QStringLiteral("notes.ywv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no project file\n");
        return path;
    }
    static std::vector<SharedMemControlHandle*> listed() {
        std::vector<SharedMemControlHandle*> devices;
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            devices.push_back(GetDevicePtr(d));
        return devices;
    }

    // From here on the user answers each box: the save question with `answer`, a message with OK.
    // At the first box of a case (every device stopped by then) each device's records are noted.
    void answerBoxes(CY_WriterApp& app) {
        CY_WriterApp::Options withUser = app.options();
        withUser.autoAnswer = false;
        app.setOptions(withUser);
        corvanta::shell::setMessageBoxObserver([this](const corvanta::shell::MessageBoxRequest& box) {
            if (asked.empty())
                for (int d = 0; d < kInstruments; ++d)
                    atFirstBox[d] = recordsOf(GetDevicePtr(d));
            asked.push_back(box.text);
            return box.buttons & QMessageBox::Cancel ? answer : QMessageBox::Ok;
        });
    }

    // A recording under way: records, and an end after the start.
    static bool holdsRecords(const Records& records) { return records.count > 0 && records.end > 0; }

    // Run All, until every instrument runs and each of `recording` holds records; the boxes of the
    // case to come are not asked yet.
    void runAllUntilRecorded(CMainFrame* frame, std::initializer_list<int> recording) {
        ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (int d = 0; d < kInstruments; ++d)
                    if (!GetDevicePtr(d) || !GetDevicePtr(d)->pDeviceApp->GetThisDeviceRunStatus())
                        return false;
                for (int d : recording)
                    if (!holdsRecords(recordsWhileRunning(GetDevicePtr(d))))
                        return false;
                return true;
            },
            30000))
            << "running " << Get_Running_Devices().size() << ", the generator's records "
            << recordsWhileRunning(GetDevicePtr(kFg));
        asked.clear();
    }

    // The work is given up: the user was asked or told, and the window stays with its devices.
    void giveUp(CMainFrame* frame, const std::function<void()>& act) {
        const std::vector<SharedMemControlHandle*> before = listed();
        act();
        ASSERT_FALSE(asked.empty()) << "the user was asked or told";
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(listed(), before) << "the devices were left as they were";
    }

    // Each of `capturing` runs again and delivers two new captures to the window.
    static void expectCapturesGoOn(CMainFrame* frame, std::initializer_list<int> capturing) {
        std::vector<int> captures(kInstruments);
        for (int d : capturing) {
            EXPECT_TRUE(GetDevicePtr(d)->pDeviceApp->GetThisDeviceRunStatus()) << GetDevicePtr(d)->strSketchName;
            captures[static_cast<std::size_t>(d)] = frame->newDataMessages(d);
        }
        EXPECT_TRUE(waitUntil(
            [&] {
                for (int d : capturing)
                    if (frame->newDataMessages(d) < captures[static_cast<std::size_t>(d)] + 2)
                        return false;
                return true;
            },
            15000));
    }

    // Each of `streaming` holds the records it had at the first box, whole, and is shown stopped;
    // the generator's output is off.
    void expectKeptAndShownStopped(CY_WriterApp& app, std::initializer_list<int> streaming) {
        for (int d : streaming) {
            const std::string name = GetDevicePtr(d)->strSketchName;
            EXPECT_TRUE(waitUntil([d] { return shownStopped(d); }, 15000)) << name << " is shown stopped";
            EXPECT_TRUE(holdsRecords(atFirstBox[d])) << name << ": " << atFirstBox[d];
            EXPECT_EQ(recordsOf(GetDevicePtr(d)), atFirstBox[d]) << name << " keeps its records";
        }
        for (const auto& plugged : app.GetInstrumentBus()->instruments())
            if (auto fg = std::dynamic_pointer_cast<corvanta::usbsim::FgInstrument>(plugged))
                EXPECT_EQ(fg->outputStart(), 0.0) << "the generator's output is off";
    }

    // A scope's or the logic analyzer's Normal page.
    static CScopeNormalPage* normalPage(int d) {
        CDeviceModuleApp* module = GetDevicePtr(d)->pDeviceApp;
        if (auto* mso = dynamic_cast<CVemora_MApp*>(module))
            return mso->NormalPage();
        if (auto* dso = dynamic_cast<CDSO5300App*>(module))
            return dso->NormalPage();
        if (auto* la = dynamic_cast<CTiko_LAApp*>(module))
            return la->NormalPage();
        return nullptr;
    }
    // The page's sample-rate list, the page put in its rate mode as the user clicks its switch.
    static QComboBox* rateList(int d) {
        CScopeNormalPage* page = normalPage(d);
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        if (page->GetDlgItem(CScopeNormalPage::IDC_SAMPLE_RATE)->isHidden())
            static_cast<QAbstractButton*>(page->GetDlgItem(CScopeNormalPage::IDC_TIME_RATE_MODE))->click();
        EXPECT_FALSE(page->GetDlgItem(CScopeNormalPage::IDC_SAMPLE_RATE)->isHidden());
        return qobject_cast<QComboBox*>(page->GetDlgItem(CScopeNormalPage::IDC_SAMPLE_RATE));
    }
    // Chooses the sample rate whose entry, spaces left out, begins with `rate` (or is `rate`).
    static void chooseRate(int d, const std::string& rate) {
        QComboBox* list = rateList(d);
        ASSERT_NE(list, nullptr);
        const QString wanted = QString::fromStdString(rate);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->itemText(i);
            entries << text;
            if (text == wanted || QString(text).remove(QLatin1Char(' ')).startsWith(wanted)) {
                ASSERT_NO_FATAL_FAILURE(chooseEntry(list, text.toUtf8().constData()));
                return;
            }
        }
        FAIL() << "no rate " << rate << " among " << entries.join(QStringLiteral(" | ")).toStdString();
    }

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::vector<QString> asked;
    Records atFirstBox[kInstruments];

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
// is refused before it changed anything, the window stays as it was, and so does what the
// instruments recorded: the three that take triggered captures (their defaults) run again and
// deliver new captures; the generator, whose readings stream into its rows, stays stopped with every
// reading it had, shown stopped, its output off.
TEST_F(DocumentWithInstruments, CapturesRunOnAndReadingsStayAfterACancelledOpenNewOrExitAndAfterARefusedFile) {
    const QString notProject = writeNotProject();
    CY_WriterApp app;
    CMainFrame* frame = startFour(app);
    ASSERT_NE(frame, nullptr);
    const QString four = saveAllFour(app, frame);
    answerBoxes(app);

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
        ASSERT_NO_FATAL_FAILURE(runAllUntilRecorded(frame, {kFg}));
        app.documentModified = 1;
        answer = c.answer;
        ASSERT_NO_FATAL_FAILURE(giveUp(frame, c.act));
        ASSERT_NO_FATAL_FAILURE(expectCapturesGoOn(frame, {kMso, kDso, kLa}));
        expectKeptAndShownStopped(app, {kFg});
    }
    corvanta::shell::setMessageBoxObserver({});
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

// The instruments that stream into their rows (the logic analyzer's stream, a scope rolling, the
// generator's readings) are stopped before the save question, each with what it recorded. When the
// work they were stopped for is given up (Cancel after the installer's request to close, after File
// > New, Open or Exit; Yes and a save that fails on a full disk; a file that is no project file,
// opened with the document unchanged), each keeps every record it had and is shown stopped, the
// generator's output off; the scope that takes triggered captures runs again. The two scopes take
// turns at rolling.
TEST_F(DocumentWithInstruments, StreamsKeepTheirRecordsWhenTheWorkTheyWereStoppedForIsGivenUp) {
    const QString notProject = writeNotProject();
    CY_WriterApp app;
    CMainFrame* frame = startFour(app);
    ASSERT_NE(frame, nullptr);
    const QString four = saveAllFour(app, frame);
    // The logic analyzer streams at 25 Hz, as a user sets it for a slow signal.
    ASSERT_NO_FATAL_FAILURE(chooseRate(kLa, "25Hz"));
    std::string defaultRate[2];
    for (int scope : {kMso, kDso}) {
        QComboBox* rates = rateList(scope);
        ASSERT_NE(rates, nullptr);
        defaultRate[scope] = rates->currentText().toStdString();
    }
    answerBoxes(app);

    struct GivenUp {
        const char* what;
        QMessageBox::StandardButton answer;
        int rolling; // the scope that streams; the other takes triggered captures
        bool modified;
        std::function<void()> act;
    };
    const GivenUp cases[] = {
        {"the installer's request, Cancel", QMessageBox::Cancel, kMso, true,
         [&] {
             EXPECT_TRUE(requestClose());
             EXPECT_TRUE(waitUntil([&] { return !asked.empty() && !frame->IsAskingToClose(); }, 15000));
         }},
        {"File > New, Cancel", QMessageBox::Cancel, kDso, true, [&] { frame->OnCommand(cmd::FileNew); }},
        {"File > Open, Cancel", QMessageBox::Cancel, kMso, true,
         [&] {
             app.chooseFileToOpen = [four](const QString&) { return four; };
             frame->OnCommand(cmd::FileOpen);
         }},
        {"File > Exit, Cancel", QMessageBox::Cancel, kDso, true, [&] { frame->OnCommand(cmd::AppExit); }},
        {"File > Exit, Yes, the disk full", QMessageBox::Yes, kMso, true,
         [&] {
             corvanta::io::testing::FileSizeLimit full(16);
             ASSERT_TRUE(full.active());
             frame->OnCommand(cmd::AppExit);
         }},
        {"File > Open of a file that is no project file, the document unchanged", QMessageBox::Cancel, kDso, false,
         [&] {
             app.chooseFileToOpen = [notProject](const QString&) { return notProject; };
             frame->OnCommand(cmd::FileOpen);
         }},
    };
    for (const GivenUp& c : cases) {
        SCOPED_TRACE(c.what);
        const int triggered = c.rolling == kMso ? kDso : kMso;
        ASSERT_NO_FATAL_FAILURE(chooseRate(c.rolling, "25Hz"));
        ASSERT_NO_FATAL_FAILURE(chooseRate(triggered, defaultRate[triggered]));
        ASSERT_NO_FATAL_FAILURE(runAllUntilRecorded(frame, {c.rolling, kLa, kFg}));
        app.documentModified = c.modified ? 1 : 0;
        answer = c.answer;
        ASSERT_NO_FATAL_FAILURE(giveUp(frame, c.act));
        if (c.answer == QMessageBox::Yes) {
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_TRUE(asked[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << asked[1].toStdString();
            EXPECT_TRUE(app.GetDocument()->IsModified());
        }
        ASSERT_NO_FATAL_FAILURE(expectCapturesGoOn(frame, {triggered}));
        expectKeptAndShownStopped(app, {c.rolling, kLa, kFg});
        ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 15000));
    }
    corvanta::shell::setMessageBoxObserver({});
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

} // namespace
