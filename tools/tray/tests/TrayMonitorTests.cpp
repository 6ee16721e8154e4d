/*
 * Drives the tray monitor over a simulated bus of the test's own, checking when an instrument's
 * arrival starts the main program or brings it forward, the quiet time around a suspend, the tray
 * menu's texts in each language, the language chosen from the profile, and that only one monitor
 * runs. The fixture's main program is a shell script in the program folder that appends its
 * argument count to a ".started" file beside itself, so starts() can count its launches. A
 * SingleInstance made by a test on the main presence name plays the running main program. The
 * monitor answers through queued events and sockets, so results are awaited with waitUntil or
 * settle.
 */
#include "TrayMonitorApp.h"
#include "TrayMonitorDlg.h"

#include "OtherInstrument.h"
#include "ToolsTestSupport.h"

#include "presence/SingleInstance.h"
#include "profile/IniProfile.h"
#include "resources/Resources.h"
#include "shell/ProgramPaths.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace corvanta;
using namespace corvanta::usbsim;
using corvanta::tooltest::saveScreen;
using corvanta::tooltest::waitUntil;

namespace {

// Lets queued notifications and socket traffic through, so that what did not happen can be told
// from what has not happened yet.
void settle() {
    // Twenty rounds of at most 5 ms each, about 100 ms in all; one pass can queue more events, so
    // a single processEvents call is not enough.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The monitor over a simulated bus of its own, with a stand-in main program in its folder that
// records each start, and the main program's presence name in a folder of the test's.
class TrayMonitorTest : public ::testing::Test {
protected:
    // The bus is made current before anything opens a transport on it, and the English monitor
    // bundle gives the texts unless a test opens a scope of its own.
    TrayMonitorTest() : bus(SimBus::makeVirtual()), scope(LanguageBundle::load("YMSODM_ENU")) {
        SimBus::setCurrent(bus);
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        mainProgram = QDir(bin).filePath(QStringLiteral("Y_MSO"));
        QFile script(mainProgram);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // "$#" is the number of arguments and "$0.started" is the script's own path plus
        // ".started", the file starts() reads.
        script.write("#!/bin/sh\necho \"$#\" >> \"$0.started\"\n");
        script.close();
        // Without the owner's execute bit the monitor could not launch the script.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // The monitor starts the main program from this folder, so it finds the script here.
        shell::setProgramDirectory(bin.toStdString());
        // The presence name lives in the temporary folder, so a main program running for real on
        // the machine is never reached.
        mainPresence = dir.filePath(QStringLiteral("Tervalon_CorvantaWindow"));
    }
    ~TrayMonitorTest() override {
        // The monitor goes first, while the program folder and the bus it listens on are still
        // set.
        monitor.reset();
        shell::setProgramDirectory(std::string());
        SimBus::setCurrent(nullptr);
    }

    void open() {
        monitor = std::make_unique<CTrayMonitorDlg>();
        // The presence path is set before OnInitDialog, so it is in place before the monitor
        // starts listening.
        monitor->setMainPresencePath(mainPresence);
        monitor->OnInitDialog();
    }
    std::shared_ptr<Instrument> plug(const char* model) {
        auto instrument = createModel(model, *bus);
        bus->plug(instrument);
        return instrument;
    }
    // The stand-in's starts, each with its number of arguments.
    QList<QByteArray> starts() const {
        QFile file(mainProgram + ".started");
        // No file means the script has not run yet.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines << line;
        return lines;
    }

    QTemporaryDir dir;
    std::shared_ptr<SimBus> bus;
    ResourceScope scope;
    QString mainProgram;
    QString mainPresence;
    std::unique_ptr<CTrayMonitorDlg> monitor;
};

TEST_F(TrayMonitorTest, ARecognisedArrivalStartsTheMainProgramOrBringsTheRunningOneForward) {
    open();
    auto mso = plug("mso");
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 1; }));
    // "0": the script got no arguments.
    EXPECT_EQ(starts()[0], "0"); // no file to open

    // Now the main program runs: the next new model brings it forward and starts nothing.
    SingleInstance running(QString::fromLatin1(SingleInstance::CorvantaWindowClass), mainPresence);
    // It must report false: nothing answered on the name, so this object now stands as the running
    // main program.
    ASSERT_FALSE(running.activateRunningInstance());
    QSignalSpy activated(&running, &SingleInstance::activateRequested);
    auto dso = plug("dso");
    ASSERT_TRUE(activated.wait(3000));

    // A second instrument of a model already there, the suite's logic analyzer and generator and
    // another maker's device change nothing.
    plug("mso");
    bus->plug(std::make_shared<OtherInstrument>(usbids::kVendorId, usbids::kProductLa));
    bus->plug(std::make_shared<OtherInstrument>(usbids::kVendorId, usbids::kProductGenerator, 2));
    // Each OtherInstrument gets its own last serial byte (1, 2, 3), so the bus holds three
    // separate devices.
    bus->plug(std::make_shared<OtherInstrument>(0x1234, usbids::kProductDso, 3));
    // These checks are about what did not happen, so everything queued must be handled first.
    settle();
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(starts().size(), 1);

    // An instrument taken away and plugged in again is new again.
    bus->unplug(*dso);
    // The removal must be handled before the return, since only a removal drops the DSO's record
    // and so lets its return count as new.
    settle();
    bus->plug(dso);
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 2; }));
    EXPECT_EQ(starts().size(), 1);
}

TEST_F(TrayMonitorTest, InstrumentsThereAtTheStartAndArrivalsFromSuspendTillTenSecondsAfterResumeCountForNothing) {
    // Plugged in before open(), the MSO is taken in at start-up and is not an arrival.
    auto mso = plug("mso");
    open();
    ASSERT_EQ(monitor->instruments().records().size(), 1u);
    settle();
    EXPECT_TRUE(starts().isEmpty());

    bus->notifySystemSuspend();
    auto dso = plug("dso");
    bus->notifySystemResume();
    settle();
    EXPECT_TRUE(monitor->isSuspended());
    // 9.9 s after the resume is still inside the 10 s quiet time (ResumeQuietNs).
    bus->virtualClock()->advanceNs(9'900'000'000);
    bus->unplug(*dso);
    bus->plug(dso);
    settle();
    EXPECT_TRUE(starts().isEmpty());
    // Had the monitor searched, the DSO would have made a second record.
    EXPECT_EQ(monitor->instruments().records().size(), 1u); // the arrivals were not even looked at

    // 9.9 s + 0.2 s = 10.1 s, past the 10 s, so notifications count again.
    bus->virtualClock()->advanceNs(200'000'000);
    EXPECT_FALSE(monitor->isSuspended());
    bus->unplug(*dso);
    // Settling here lets the monitor handle the removal and drop the DSO's record, so its return
    // is a new arrival.
    settle(); // the removal is looked at before the instrument is back
    bus->plug(dso);
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 1; }));
}

TEST_F(TrayMonitorTest, TheTrayMenuRunsTheMainProgramAndEndsTheMonitorInTheMonitorsLanguage) {
    const struct {
        const char* bundle;
        const char* run;
        const char* exit;
        const char* runTip;
        const char* about;
        const char* screenshot;
    } languages[] = {
        {"YMSODM_CHT", "執行Corvanta程式", "結束", "啟動Corvanta程式,開始使用儀器裝置", "關於 YMSODM...",
         "tray-menu.png"},
        {"YMSODM_ENU", "Execute Corvanta", "Exit", "Starts the Corvanta program and use", "About YMSODM...",
         "tray-menu-english.png"},
        {"YMSODM_CHS", "Execute Corvanta", "Exit", "Starts the Corvanta program and use", "About YMSODM...", nullptr},
    };
    // The CHS bundle carries the same texts as the English one; a null screenshot name skips the
    // picture.
    for (const auto& language : languages) {
        SCOPED_TRACE(language.bundle);
        ResourceScope texts(LanguageBundle::load(language.bundle));
        open();
        // The window's object name is CTrayMonitorDlg::WindowClass.
        EXPECT_EQ(monitor->objectName(), "Tervalon_YMSODMWindow");
        ASSERT_NE(monitor->trayIcon(), nullptr);
        EXPECT_EQ(monitor->trayIcon()->toolTip(), "Corvanta");
        EXPECT_FALSE(monitor->trayIcon()->icon().isNull());
        EXPECT_EQ(monitor->trayIcon()->contextMenu(), monitor->trayMenu());

        QAction* run = monitor->commandAction(CTrayMonitorDlg::RunMainCommand);
        QAction* exit = monitor->commandAction(CTrayMonitorDlg::ExitCommand);
        QAction* about = monitor->commandAction(CTrayMonitorDlg::AboutCommand);
        ASSERT_TRUE(run && exit && about);
        EXPECT_EQ(run->text(), QString::fromUtf8(language.run));
        EXPECT_EQ(run->toolTip(), QString::fromUtf8(language.runTip));
        EXPECT_EQ(exit->text(), QString::fromUtf8(language.exit));
        EXPECT_EQ(about->text(), QString::fromUtf8(language.about));
        const QList<QAction*> items = monitor->trayMenu()->actions();
        // Four entries: run, exit, a separator and one more; the about action is checked only by
        // its text.
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0], run);
        EXPECT_EQ(items[1], exit);
        EXPECT_TRUE(items[2]->isSeparator());

        if (language.screenshot) {
            monitor->trayMenu()->popup(QPoint(40, 40));
            ASSERT_TRUE(waitUntil([&] { return monitor->trayMenu()->isVisible(); }));
            monitor->trayMenu()->setActiveAction(run);
            EXPECT_TRUE(saveScreen(monitor->trayMenu()->grab().toImage(), QString::fromLatin1(language.screenshot)));
            monitor->trayMenu()->hide();
        }

        // A left click on the icon opens the same menu.
        monitor->OnTrayNotify(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(monitor->trayMenu()->isVisible());
        monitor->trayMenu()->hide();
        monitor->OnTrayNotify(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(monitor->trayMenu()->isVisible());

        // Exit ends the window and takes the icon away.
        QSignalSpy finished(monitor.get(), &QDialog::finished);
        // One finished signal, and the tray icon is gone (trayIcon() returns null).
        exit->trigger();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(monitor->trayIcon(), nullptr);
        // Each language gets a fresh monitor under its own bundle.
        monitor.reset();
    }

    // "Execute Corvanta" starts the main program when none runs, and only brings it forward when
    // one runs.
    open();
    // Nothing listens on the presence name, so the first trigger starts the script.
    monitor->commandAction(CTrayMonitorDlg::RunMainCommand)->trigger();
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 1; }));
    SingleInstance running(QString::fromLatin1(SingleInstance::CorvantaWindowClass), mainPresence);
    ASSERT_FALSE(running.activateRunningInstance());
    QSignalSpy activated(&running, &SingleInstance::activateRequested);
    monitor->commandAction(CTrayMonitorDlg::RunMainCommand)->trigger();
    // With a running instance on the name the same command only asks it to come forward, so the
    // start count stays 1.
    ASSERT_TRUE(activated.wait(3000));
    EXPECT_EQ(starts().size(), 1);
}

// The start-up in this process: the profile's language, one monitor per presence name.
class TrayMonitorStartTest : public TrayMonitorTest {
protected:
    // The profile is an INI file in the temporary folder, named after the main program.
    TrayMonitorStartTest() : profile(dir.filePath(QStringLiteral("Y_MSO.ini")).toStdString()) {
        Profile::setCurrent(&profile);
        options.presencePath = dir.filePath(QStringLiteral("Tervalon_YMSODMWindow"));
        options.mainPresencePath = mainPresence;
        // ownBus is false, as the fixture has already made its simulated bus current.
        options.ownBus = false;
    }
    ~TrayMonitorStartTest() override {
        Profile::setCurrent(nullptr);
        // One test points the language folder elsewhere; this puts it back.
        resources::setLanguageDirectory(std::string());
    }

    IniProfile profile;
    CTrayMonitorApp::Options options;
};

TEST_F(TrayMonitorStartTest, TheMainProgramsLanguageSettingChoosesTheTexts) {
    const struct {
        const char* stored; // null: never stored
        int index;
        const char* exitText;
    } cases[] = {
        {nullptr, 1, "Exit"},       {"Chinese_CHT", 0, "結束"}, {"English_USA", 1, "Exit"},
        {"Chinese_PRC", 2, "Exit"}, {"Klingon", 1, "Exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            profile.writeString("System", "Language", c.stored);
        else
            profile.removeKey("System", "Language");
        CTrayMonitorApp app(options);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.languageIndex(), c.index);
        EXPECT_EQ(app.dialog()->commandAction(CTrayMonitorDlg::ExitCommand)->text(), QString::fromUtf8(c.exitText));
    }
}

TEST_F(TrayMonitorStartTest, WithoutTheBundleOfItsLanguageItSaysNoFontAndGoesOnInChinese) {
    QTemporaryDir lang;
    // Only the CHT bundle is copied, so the English bundle asked for below cannot be found.
    QFile::copy(QString::fromStdString(resources::languageDirectory() + "/YMSODM_CHT.txt"),
                lang.filePath(QStringLiteral("YMSODM_CHT.txt")));
    resources::setLanguageDirectory(lang.path().toStdString());
    profile.writeString("System", "Language", "English_USA");
    QStringList told;
    QTimer watcher;
    // Every 5 ms the timer looks for a modal message box, records its text and accepts it, so
    // InitInstance can go on and return.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told << box->text();
            box->accept();
        }
    });
    watcher.start(5);
    CTrayMonitorApp app(options);
    ASSERT_TRUE(app.InitInstance());
    // Exactly one message, "No Font", and the texts then come from the Chinese bundle.
    EXPECT_EQ(told, QStringList{QStringLiteral("No Font")});
    EXPECT_EQ(app.dialog()->commandAction(CTrayMonitorDlg::ExitCommand)->text(), "結束");
}

TEST_F(TrayMonitorStartTest, ASecondMonitorEndsAtOnceAndARequestToCloseEndsTheFirst) {
    CTrayMonitorApp first(options);
    ASSERT_TRUE(first.InitInstance());
    CTrayMonitorApp second(options);
    // The first monitor holds the presence name, so the second gives up and makes no window.
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.dialog(), nullptr);

    // A close request on the presence name ends the first monitor's window.
    EXPECT_TRUE(SingleInstance::send(QStringLiteral("x"), SingleInstance::CloseMessage, options.presencePath));
    ASSERT_TRUE(waitUntil([&] { return first.finished(); }));
    // Run returns 0 at once because the window has already ended.
    EXPECT_EQ(first.Run(), 0); // returns at once: the window has ended
}

TEST(TrayMonitorProgram, TheProgramRunsOncePerUserAndEndsWhenAskedToClose) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The runtime folder points into the temporary folder, which is where the test looks for the
    // monitor's presence name.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("CORVANTA_SIM_INSTRUMENTS"), QStringLiteral("mso"));
    const QString presence = dir.filePath(QStringLiteral("Tervalon_YMSODMWindow"));
    // The offscreen platform lets the program run without a display.
    const QStringList arguments{QStringLiteral("-platform"), QStringLiteral("offscreen")};

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(TRAY_PROGRAM_PATH), arguments);
    ASSERT_TRUE(first.waitForStarted(5000));
    // The monitor is running once its presence name answers, which may take up to 15 s.
    ASSERT_TRUE(waitUntil([&] { return SingleInstance::isRunning(QStringLiteral("x"), presence); }, 15000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TRAY_PROGRAM_PATH), arguments);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second program ends on its own with code 0 while the first keeps running.
    EXPECT_EQ(first.state(), QProcess::Running);

    EXPECT_TRUE(SingleInstance::send(QStringLiteral("x"), SingleInstance::CloseMessage, presence));
    EXPECT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // A first program still running is killed so that it does not outlive the test.
    if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
