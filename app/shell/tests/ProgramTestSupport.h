#pragma once
// The main program started in the test process: its own profile, presence name and language
// folder, no splash, every dialog answered by itself; and what the tests read off its panes.
#include "FrameTestSupport.h"
#include "TestProfile.h"

#include "shell/AnalysisBar.h"
#include "shell/AnalysisTabCtrl.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "shell/YWriterApp.h"

#include "controls/BarStyles.h"
#include "core/Kivaro.h"
#include "display/Himetric.h"
#include "display/Y_WriterView.h"
#include "kit/DeviceModuleApp.h"
#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "presence/SingleInstance.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "store/ValueChangeStore.h"
#include "text/ColorRefQt.h"
#include "ui/KivaroBarExports.h"
#include "ui/KivaroStatus.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

// A start of the program with simulated instruments: the shipped language bundles copied to a
// folder of the test's own (with a stand-in for the mixed-signal module's bundle when the build has
// none).
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        EXPECT_TRUE(dir.isValid());
        const QString lang = dir.filePath(QStringLiteral("lang"));
        QDir().mkpath(lang);
        const QDir shipped(QString::fromStdString(corvanta::resources::defaultLanguageDirectory()));
        for (const QFileInfo& entry : shipped.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir()) {
                QDir().mkpath(QDir(lang).filePath(entry.fileName()));
                for (const QFileInfo& image : QDir(entry.filePath()).entryInfoList(QDir::Files))
                    QFile::copy(image.filePath(), QDir(lang).filePath(entry.fileName() + "/" + image.fileName()));
            } else {
                QFile::copy(entry.filePath(), QDir(lang).filePath(entry.fileName()));
            }
        }
        for (const char* suffix : {"ENU", "CHT", "CHS"}) {
            QFile module(QDir(lang).filePath(QStringLiteral("MSO37128_%1.txt").arg(QLatin1String(suffix))));
            if (!module.exists() && module.open(QIODevice::WriteOnly))
                module.write("1\tMixed-signal oscilloscope\n");
        }
        corvanta::resources::setLanguageDirectory(lang.toStdString());
        profile->writeString("System", "Language", "English_USA");
        options.autoAnswer = true;
        options.splashMs = 0;
        options.workSelectChoice = 1; // start working with the connected instruments
        options.presencePath = dir.filePath(QStringLiteral("presence"));
    }
    ~ProgramTest() override {
        corvanta::resources::setCurrent(nullptr);
        corvanta::resources::setLanguageDirectory(std::string());
        qunsetenv("CORVANTA_SIM_INSTRUMENTS");
    }

    // Starts the program with the simulated instruments named (as CORVANTA_SIM_INSTRUMENTS) and
    // the command-line arguments.
    // A first start opens the window maximised; the tests size it themselves (a maximised window
    // keeps its size), so it is made a normal window unless `firstPlacement` is kept.
    bool start(CY_WriterApp& app, const char* instruments, const QStringList& arguments = {}) {
        qputenv("CORVANTA_SIM_INSTRUMENTS", instruments);
        app.setOptions(options);
        app.InitApplication();
        if (!app.InitInstance(arguments))
            return false;
        if (CMainFrame* frame = app.GetMainFrame(); frame && !firstPlacement && frame->isMaximized())
            frame->showNormal();
        return true;
    }

    // start() with the window sized to 1280 x 900, then a wait (of up to fifteen seconds) until the
    // program lists `devices` devices: the main window, or null with the failure recorded.
    CMainFrame* startSized(CY_WriterApp& app, const char* instruments, int devices) {
        if (!start(app, instruments)) {
            ADD_FAILURE() << "the program did not start with " << instruments;
            return nullptr;
        }
        CMainFrame* frame = app.GetMainFrame();
        frame->resize(1280, 900);
        if (!waitUntil([devices] { return GetTotalDeviceSize() == devices; }, 15000)) {
            ADD_FAILURE() << GetTotalDeviceSize() << " devices listed, not " << devices;
            return nullptr;
        }
        return frame;
    }

    // The four instruments (start() with one of each model), run until the program has drawn a
    // capture of each, and stopped unless `keepRunning`: the document holds their captures.
    void startFourWithCaptures(CY_WriterApp& app, bool keepRunning = false) {
        CMainFrame* frame = startSized(app, "mso,dso,la,fg", 4);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::RunAll));
        ASSERT_TRUE(waitUntil([&] { return Get_All_Device_Run_Status() == 1 && listedNewData(frame) >= 4; }, 30000));
        if (keepRunning)
            return;
        ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::StopAll));
        ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 15000));
    }

    // The profile of a first start, and no Work Select question: the next program started is one
    // started afresh, without the settings of the programs before it.
    void forgetProfile() {
        QFile::remove(QString::fromStdString(profile.path()));
        profile.reopen();
        profile->writeString("System", "Language", "English_USA");
        options.workSelectChoice = 3;
    }

    // Each message box the program showed is a failure; they are forgotten then, so that a later
    // call speaks only of new ones.
    void expectNoBoxes() {
        for (const auto& box : boxes.boxes)
            ADD_FAILURE() << "message box: " << box.text.toStdString();
        boxes.boxes.clear();
    }
    // From here on a user answers the program's boxes: each shows and waits.
    static void answeredByUser(CY_WriterApp& app) {
        CY_WriterApp::Options withUser = app.options();
        withUser.autoAnswer = false;
        app.setOptions(withUser);
        corvanta::shell::setAutoAnswer(false);
        corvanta::shell::setMessageBoxObserver({});
    }
    // The installer's request to end the program: the line "close" on its presence socket, the
    // connection closed at once.
    bool requestClose() const {
        return corvanta::SingleInstance::send(QString::fromLatin1(corvanta::SingleInstance::CorvantaWindowClass),
                                              corvanta::SingleInstance::CloseMessage, options.presencePath);
    }
    // The program has seen every connection a request came on closed by its sender (or let it go).
    static bool requestSendersClosed(CY_WriterApp& app) {
        for (const QLocalSocket* socket : app.GetSingleInstance()->findChildren<QLocalSocket*>())
            if (socket->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    }
    // The program's event loop until the program ends, then its end as main() ends it: the loop's
    // result (99 for a program that has not ended within `giveUpMs`, rather than the suite's
    // time-out) and ExitInstance's. The watcher stops with the loop; boxes answer themselves again.
    struct Ended {
        int result;
        int exitResult;
    };
    static Ended runToEnd(CY_WriterApp& app, QTimer& watcher, int giveUpMs = 60000) {
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(giveUpMs);
        const int result = QApplication::exec();
        giveUp.stop();
        watcher.stop();
        const int exitResult = app.ExitInstance();
        corvanta::shell::setAutoAnswer(true);
        return {result, exitResult};
    }
    static CKivaroStatus* page() { return GetKivaroStatusPage(); }
    static bool pageShows(int item, int column, const char* text) {
        return page() && page()->itemCount() > item && page()->itemText(item, column) == QLatin1String(text);
    }
    // The device is stopped, and the status page shows it so.
    static bool shownStopped(int item) {
        const SharedMemControlHandle* device = GetDevicePtr(item);
        return device && device->pDeviceApp && !device->pDeviceApp->GetThisDeviceRunStatus() &&
               pageShows(item, 3, "Stop");
    }

    // What a device's store holds: its time records, the time of the last one and where the
    // recording ends.
    struct Records {
        std::int64_t count = -1;
        std::int64_t lastTime = -1;
        std::int64_t end = -1;
        bool operator==(const Records&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Records& r) {
            return out << r.count << " records, the last at " << r.lastTime << " ns, the end at " << r.end << " ns";
        }
    };
    // Read as it stands: for a stopped device, whose store no run writes.
    static Records recordsOf(const SharedMemControlHandle* device) {
        const ValueChangeStore* store = device ? device->pSharedMem : nullptr;
        if (!store)
            return {};
        const std::int64_t count = store->TimeWriteCount;
        return {count, count > 0 ? store->ChangeTime[count - 1] : -1, store->EndTime};
    }
    // Read with the store's token, for a device that runs; nothing (count -1) while its run or the
    // window holds the token.
    static Records recordsWhileRunning(SharedMemControlHandle* device) {
        if (!device || !corvanta::StoreHandOver::tryTakeForRead(device))
            return {};
        const Records records = recordsOf(device);
        device->hExecEvent->set();
        return records;
    }
    static int listedNewData(CMainFrame* frame) { return frame ? frame->newDataMessages() : 0; }

    QTemporaryDir dir;
    TestProfile profile;
    CY_WriterApp::Options options;
    BoxRecorder boxes;
    bool firstPlacement = false; // keep the window where the program placed it
};

// Chooses an entry of a page's list by its text, as the user picks it (the page acts on the
// list's `activated`).
inline void chooseEntry(QWidget* list, const char* entry) {
    auto* combo = qobject_cast<QComboBox*>(list);
    ASSERT_NE(combo, nullptr) << entry;
    const int index = combo->findText(QLatin1String(entry));
    ASSERT_GE(index, 0) << entry;
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

namespace paneread {

// Himetric (0.01 mm) to pixels, as the panes round them: x to the right, y upwards (negative).
inline int px(double x) {
    return static_cast<int>(std::floor(x * corvanta::Himetric::dpiX() / 2540.0 + 0.5));
}
inline int py(double y) {
    return static_cast<int>(std::floor(-y * corvanta::Himetric::dpiY() / 2540.0 + 0.5));
}

// A copy of the pane's memory bitmap, taken under its lock.
inline QImage bitmap(CY_WriterView& pane) {
    QImage copy;
    if (pane.LockMemoryDC()) {
        if (pane.memoryBitmap())
            copy = pane.memoryBitmap()->image().copy();
        pane.UnlockMemoryDC();
    }
    return copy;
}

inline bool near(QRgb a, corvanta::COLORREF c, int tolerance = 0) {
    const QColor q = corvanta::toQColor(c);
    return std::abs(qRed(a) - q.red()) <= tolerance && std::abs(qGreen(a) - q.green()) <= tolerance &&
           std::abs(qBlue(a) - q.blue()) <= tolerance;
}

// Whether the column holds the colour anywhere between two pixel rows.
inline bool columnHas(const QImage& img, int x, int y0, int y1, corvanta::COLORREF c, int tolerance = 0) {
    if (x < 0 || x >= img.width())
        return false;
    for (int y = std::max(0, std::min(y0, y1)); y <= std::min(img.height() - 1, std::max(y0, y1)); ++y)
        if (near(img.pixel(x, y), c, tolerance))
            return true;
    return false;
}

} // namespace paneread

// A program test that runs its instruments for a few captures, zooms every pane to show them and
// reads the first pane.
class CapturingProgramTest : public ProgramTest {
protected:
    static SignalLabel* labelOf(const SharedMemControlHandle* device, const std::string& name) {
        for (SignalLabel* label : device->SignalLabelArray)
            if (label && label->Name == name)
                return label;
        return nullptr;
    }
    template <class Model> static std::shared_ptr<Model> instrument(CY_WriterApp& app, const std::string& model) {
        for (const auto& plugged : app.GetInstrumentBus()->instruments())
            if (plugged->modelName() == model)
                return std::dynamic_pointer_cast<Model>(plugged);
        return nullptr;
    }

    // Run All, a few captures of every device, Stop All: each store keeps its last capture. Then
    // every pane is zoomed to show all of it and the first pane's picture is read.
    //
    // A stopped device writes nothing more, but its last capture may still be going through the
    // render chain (a device stops waiting for it after a short grace, and under load a render
    // takes longer). The zoom waits until the chain has given every store back: then it draws
    // every device inline, at once, and what the pane shows is what the stores hold.
    //
    // Run All is the message the toolbar's command posts, handled here: the window handles the
    // first captures while Run All still starts the instruments one after another, and those
    // counted are the ones taken once every instrument has started (one wired to another's input
    // drives it by then).
    void captureAndShow(CMainFrame* frame, int captures) {
        frame->windowMessage(corvanta::WMU_RUN_ALL_DEVICES, 0, 0);
        const int before = listedNewData(frame);
        ASSERT_TRUE(waitUntil(
            [&] {
                // A running device shows "Running" or, between its page's ticks, a capture state.
                // Its page may have shown that only while Run All was under way: the wait goes on
                // until each running device's page has shown it running.
                bool everyRunningShown = true;
                const std::vector<SharedMemControlHandle*> running = Get_Running_Devices();
                for (int d = 0; d < GetTotalDeviceSize() && d < 3; ++d) {
                    for (const char* state : {"Running", "Wait Trigger", "Triggered", "Read&Show Wave", "Show Wave OK"})
                        seenRunning[d] |= pageShows(d, 3, state);
                    if (!seenRunning[d] && std::find(running.begin(), running.end(), GetDevicePtr(d)) != running.end())
                        everyRunningShown = false;
                }
                return listedNewData(frame) >= before + captures && everyRunningShown;
            },
            15000))
            << listedNewData(frame) - before;
        EXPECT_EQ(Get_All_Device_Run_Status(), 1);
        ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::StopAll));
        ASSERT_TRUE(waitUntil(
            [frame] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));
        frame->OnZoomAllToFit();
        frametest::settle(20);
        pane = frame->pane(0, 0);
        ASSERT_NE(pane, nullptr);
        img = paneread::bitmap(*pane);
        ASSERT_FALSE(img.isNull());
    }
    // Clicks the tab of the signal tree named so.
    static void clickTreeTab(CMainFrame* frame, const QString& name) {
        CDeviceTabCtrl* tabs = frame->GetTreeBar()->GetTabCtrl();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == name) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                frametest::settle(10);
                return;
            }
        FAIL() << "no tab " << name.toStdString();
    }
    // The pixel column of a time.
    int xOf(std::int64_t t) const { return paneread::px(pane->viewScale().positionToX(t)); }
    CY_WriterView* pane = nullptr;
    QImage img;
    bool seenRunning[3] = {}; // the status page showed the device running during captureAndShow
};

// The analysis bar docked at the bottom edge with its spectrum page open, and the first
// instrument's analog channel chosen in its channel chooser, as the user does it.
inline void showSpectrumOfFirstChannel(CMainFrame* frame, QSize barSize) {
    namespace cmd = corvanta::shell::cmd;
    CAnalysisBar* bar = frame->GetAnalysisBar();
    ASSERT_NE(bar, nullptr);
    if (bar->isHidden())
        frame->OnCommand(cmd::AnalysisBar);
    bar->DockAt(corvanta::bars::AFX_IDW_DOCKBAR_BOTTOM);
    bar->sizeHorz = barSize;
    bar->RecalcLayout();
    frametest::settle(20);
    QTest::mouseClick(bar->tabStrip(), Qt::LeftButton, {}, bar->tabStrip()->tabRect(1).center());
    frametest::settle();
    ASSERT_EQ(bar->page(), CAnalysisBar::SpectrumPage);
    bar->OpenChannelChooser();
    CSingleCheckTreeCtrl* chooser = bar->channelChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->topLevelItemCount(), 1);
    ASSERT_EQ(chooser->topLevelItem(0)->childCount(), 1);
    chooser->ToggleLeaf(chooser->topLevelItem(0)->child(0));
    QTest::keyClick(chooser, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->channelChooser() == nullptr; }));
}
