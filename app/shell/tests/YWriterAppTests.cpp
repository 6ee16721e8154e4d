/*
 * Starts the application object inside the test process and checks what each kind of start leads
 * to: the language bundle and its missing strings, the Work Select choice taken from the options,
 * a document on the command line, recent files, the menus, and the commands that open files, tools
 * or an update check. Each test sets options and the test profile, calls start, drives the
 * application or its main frame, then closes the frame and calls ExitInstance so that settings are
 * written back to the profile. Hooks on the application (document opener, language dialog,
 * external opener, password store) replace what would otherwise need a user or the desktop, and
 * BoxRecorder collects every message box shown.
 */
#include "settings/MarkerImageList.h"
#include "settings/ViewSettings.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/NewMenu.h"
#include "shell/ProgramPaths.h"
#include "shell/UpdateSettings.h"
#include "shell/YWriterApp.h"

#include "FtpTestServer.h"
#include "ShellTestSupport.h"
#include "TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace corvanta::shell;

namespace {

// A start of the application object inside the test process: its own profile and presence name,
// no splash, auto-answered dialogs.
class AppTest : public ::testing::Test {
protected:
    // Dialogs answer themselves and the splash is skipped; the presence path lies in the temporary
    // folder so that a start here never meets a running program's single-instance channel.
    AppTest() {
        options.autoAnswer = true;
        options.splashMs = 0;
        options.presencePath = dir.filePath(QStringLiteral("presence"));
        qputenv("CORVANTA_SIM_INSTRUMENTS", "none"); // no instruments to find
    }
    // Clears the current resource bundle the last start left set and drops the instrument
    // variable, so that the next test begins from neither.
    ~AppTest() override {
        corvanta::resources::setCurrent(nullptr);
        qunsetenv("CORVANTA_SIM_INSTRUMENTS");
    }

    // Options must be set before InitApplication; the result is InitInstance's, which is false
    // when the start ends without a window.
    bool start(CY_WriterApp& app, const QStringList& arguments = {}) {
        app.setOptions(options);
        app.InitApplication();
        return app.InitInstance(arguments);
    }

    QTemporaryDir dir;
    TestProfile profile;
    CY_WriterApp::Options options;
    BoxRecorder boxes;
};

// Each stored language maps to its index; an unknown name such as "Klingon" falls back to index 1
// and the English OK text, which string 20210 gives in every case.
TEST_F(AppTest, EachLanguageLoadsItsBundleAndAMissingStringSaysSo) {
    const struct {
        const char* stored;
        int index;
        const char* okText;
    } cases[] = {
        {"Chinese_CHT", 0, "確定"}, {"English_USA", 1, "OK"}, {"Chinese_PRC", 2, "确定"}, {"Klingon", 1, "OK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        profile->writeString("System", "Language", c.stored);
        options.workSelectChoice = 3; // work without instruments
        CY_WriterApp app;
        ASSERT_TRUE(start(app));
        EXPECT_EQ(app.GetLanguageIndex(), c.index);
        ASSERT_TRUE(app.languageLibrary);
        EXPECT_EQ(app.LoadLanguageString(20210), QString::fromUtf8(c.okText));

        boxes.boxes.clear();
        // A known string keeps the appended suffix; for the unknown id 12345 the box shows only
        // the "Error Loading String" text and the suffix is dropped.
        app.ShowInfoBox(61457, QStringLiteral(" (MSO)"));
        app.ShowInfoBox(12345, QStringLiteral(" dropped"));
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_TRUE(boxes.boxes[0].text.endsWith(QStringLiteral(" (MSO)")));
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes.boxes[1].text, "Error Loading String: 12345");
        app.ShowErrorBox(54321, QStringLiteral("DoneEvent4"));
        EXPECT_EQ(boxes.boxes.back().text, "Error Loading String: 54321");
        EXPECT_EQ(boxes.boxes.back().icon, QMessageBox::Critical);
        app.ExitInstance();
        // The stored name survives exit unchanged, so even the unknown "Klingon" is not replaced
        // by the fallback it was read as.
        EXPECT_EQ(profile->getString("System", "Language"), c.stored); // not changed: not rewritten
    }
}

// Choice 1 is start work: the application records the request and the frame asks for devices once,
// after the start, hence the wait.
TEST_F(AppTest, StartWorkMakesTheFrameAskForDevicesAndTheMenusAreThere) {
    options.workSelectChoice = 1;
    profile->writeString("System", "Language", "English_USA");
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    EXPECT_EQ(app.startWorkRequested, 1);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), "Tervalon_CorvantaWindow");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(waitUntil([&] { return frame->findDevicesRequests() == 1; }));
    ASSERT_NE(app.viewSettings, nullptr);
    EXPECT_NE(app.viewSettings->GetMarkerImageList(), nullptr);
    EXPECT_EQ(app.viewSettings->GetMarkerImageList()->count(), 11);
    EXPECT_EQ(app.viewSettings->GetTimeBarCount(), 3);

    const QList<QAction*> menus = frame->menuBar()->actions();
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    EXPECT_EQ(menus[5]->text(), "&Help");
    QAction* about = frame->FindMenuCommand(cmd::AppAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&About Corvanta...");
    EXPECT_EQ(about->statusTip(), "Show the program's information and version");

    // Enabled states come only from this refresh, so the checks below follow it.
    frame->UpdateMenuCommands();
    EXPECT_TRUE(about->isEnabled());
    EXPECT_FALSE(frame->FindMenuCommand(cmd::EditToolBar)->isEnabled());
    EXPECT_TRUE(frame->FindMenuCommand(cmd::CheckUpdate)->isEnabled());
    EXPECT_TRUE(app.OnUpdateFilePrint());
    // While every device runs, printing is refused.
    app.AllDevicesRunStatus = 1;
    EXPECT_FALSE(app.OnUpdateFilePrint());
    EXPECT_EQ(frame->windowTitle(), "Untitled.ywv - Corvanta");

    // Commands from the menu reach the application object (auto-answered dialogs).
    EXPECT_TRUE(frame->OnCommand(cmd::AppAbout));
    EXPECT_TRUE(frame->OnCommand(cmd::VersionList));
    EXPECT_TRUE(frame->OnCommand(cmd::PrintSetupSheet));
    // Without devices the frame has nothing to handle the run command.
    EXPECT_FALSE(frame->CanHandleCommand(cmd::RunAll)); // no devices
    frame->close();
    app.ExitInstance();
}

// Choice -2 stands for Cancel in Work Select: InitInstance fails, no frame is made, and
// ExitInstance must still be safe to call.
TEST_F(AppTest, CancelInWorkSelectEndsTheProgramWithoutAWindow) {
    options.workSelectChoice = -2;
    CY_WriterApp app;
    EXPECT_FALSE(start(app));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    app.ExitInstance();
}

// File1 names a file that does not exist, File2 one that does; choice 0 tries the first recent
// entry.
TEST_F(AppTest, AMissingRecentFileIsReportedAndDropped) {
    profile->writeString("System", "Language", "English_USA");
    profile->writeString("Recent File List", "File1", dir.filePath(QStringLiteral("gone.ywv")).toStdString());
    const std::string kept = dir.filePath(QStringLiteral("kept.ywv")).toStdString();
    std::ofstream(kept) << "x";
    profile->writeString("Recent File List", "File2", kept);
    options.workSelectChoice = 0;
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    // The missing entry gets one box, leaves the list, and the program starts on an empty document
    // instead of asking for devices.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The file does not exist or cannot be opened.");
    EXPECT_EQ(app.recentFiles.Names(), std::vector<std::string>{kept});
    EXPECT_EQ(app.GetDocumentPath(), ""); // started with an empty document
    EXPECT_EQ(app.startWorkRequested, 0);
    app.GetMainFrame()->close();
    app.ExitInstance();
    // At exit the list is written back shifted up, so the kept file becomes File1.
    EXPECT_EQ(profile->getString("Recent File List", "File1"), kept);
}

// The document opener hook records the path instead of reading the file.
TEST_F(AppTest, ADocumentOnTheCommandLineSkipsWorkSelect) {
    const std::string doc = dir.filePath(QStringLiteral("bench.ywv")).toStdString();
    std::ofstream(doc) << "x";
    options.workSelectChoice = 1; // would ask for devices if the dialog ran
    CY_WriterApp app;
    std::vector<std::string> opened;
    app.documentOpener = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    ASSERT_TRUE(start(app, {QString::fromStdString(doc)}));
    // Although choice 1 would ask for devices, no request is made, which shows that Work Select
    // never ran for a document on the command line.
    EXPECT_EQ(app.startWorkRequested, 0);
    EXPECT_EQ(opened, std::vector<std::string>{doc});
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), "bench.ywv - Corvanta");
    EXPECT_EQ(app.recentFiles[0], doc);
    app.GetMainFrame()->close();
    app.ExitInstance();
}

// The document is named as "./bench.ywv" from folder one; the recent list must hold its absolute
// path so that a later start from folder two finds it.
TEST_F(AppTest, ADocumentNamedRelativeToOneFolderIsReopenedFromAnother) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("one")) && QDir(dir.path()).mkpath(QStringLiteral("two")));
    const QString doc = QDir(dir.filePath(QStringLiteral("one"))).filePath(QStringLiteral("bench.ywv"));
    std::ofstream(doc.toStdString()) << "x";
    const QString before = QDir::currentPath();
    std::vector<std::string> opened;
    auto opener = [&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    {
        ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("one"))));
        CY_WriterApp app;
        app.documentOpener = opener;
        // The start's result is kept and the current folder restored before asserting, so that a
        // failed assert does not leave the process in another folder for later tests.
        const bool started = start(app, {QStringLiteral("./bench.ywv")});
        QDir::setCurrent(before);
        ASSERT_TRUE(started);
        EXPECT_EQ(app.recentFiles[0], doc.toStdString());
        app.GetMainFrame()->close();
        app.ExitInstance();
    }
    // Started again from another folder: Work Select's recent document is the same file.
    options.workSelectChoice = 0;
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("two"))));
    CY_WriterApp app;
    app.documentOpener = opener;
    const bool started = start(app);
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    // Two opens of the same absolute path: one from the command line, one from Work Select's
    // recent choice; no box means the path resolved from folder two.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_EQ(opened, (std::vector<std::string>{doc.toStdString(), doc.toStdString()}));
    EXPECT_EQ(app.GetDocumentPath(), doc.toStdString());
    app.GetMainFrame()->close();
    app.ExitInstance();
}

// Both spellings, slash and dash in any letter case, end the start with false, no frame and no
// box.
TEST_F(AppTest, RegistrationSwitchesEndTheProgramAtOnce) {
    for (const char* word : {"/RegServer", "-unregserver"}) {
        CY_WriterApp app;
        EXPECT_FALSE(start(app, {QString::fromLatin1(word)}));
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        EXPECT_TRUE(boxes.boxes.empty());
        app.ExitInstance();
    }
}

// The language dialog hook receives the current index 1 (English) and returns 0; the index changes
// at once, but the loaded bundle stays English until the next start.
TEST_F(AppTest, AChangedLanguageIsWrittenAtExitAndAppliesFromTheNextStart) {
    profile->writeString("System", "Language", "English_USA");
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    app.languageDialog = [](int current) {
        EXPECT_EQ(current, 1);
        return 0;
    };
    app.OnLanguage();
    EXPECT_EQ(app.GetLanguageIndex(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The new language will be used the next time the program starts.");
    EXPECT_EQ(app.LoadLanguageString(20210), "OK"); // the bundle stays until the next start

    // A return of -1 changes nothing and shows no further box.
    app.languageDialog = [](int) { return -1; }; // the dialog could not be shown
    app.OnLanguage();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    app.GetMainFrame()->close();
    app.ExitInstance();
    // Index 0 is written as "Chinese_CHT" at exit, matching the first case of the language table
    // above.
    EXPECT_EQ(profile->getString("System", "Language"), "Chinese_CHT");
}

TEST_F(AppTest, ViewSettingsAreSavedAtExitAndPrinterOrientationFollowsThePrintSetup) {
    options.workSelectChoice = 3;
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    // The print defaults start in landscape (1); setting 0 switches to portrait.
    EXPECT_EQ(app.IsPrinterLandscape(), 1); // the print defaults set landscape
    app.SetPrinterOrientation(0);
    EXPECT_EQ(app.IsPrinterLandscape(), 0);
    // The added time bar makes four, so the amount written at exit is 4 and the new bar's values
    // go under index 3.
    app.viewSettings->AddTimeBar(123456789012LL);
    app.GetMainFrame()->close();
    app.ExitInstance();
    EXPECT_EQ(profile->getInt("TimeBar", "TimeBarAmount", 0), 4);
    EXPECT_EQ(profile->getInt("TimeBar", "TimeBar3H", 0), 28);
}

// The external opener hook collects the three targets in call order: hotkey help, user manual, web
// site.
TEST_F(AppTest, HelpManualAndWebSiteOpenFilesBesideTheProgram) {
    options.workSelectChoice = 3;
    profile->writeString("System", "Language", "Chinese_PRC");
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    QStringList opened;
    app.openExternal = [&](const QString& target) {
        opened << target;
        return true;
    };
    app.OnHotkeyHelp();
    app.OnUserManual();
    app.OnVisitWebsite();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("file://"))) << opened[0].toStdString();
    // With Chinese_PRC the hotkey help opens the CHS page as a file URL beside the program.
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("share/corvanta/HotkeyHelp_CHS.html"))) << opened[0].toStdString();
    // The manual's name is accepted either percent-encoded or as plain characters.
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("Doc/%E7%B9%81%E9%AB%94%E4%BD%BF%E7%94%A8%E6%89%8B%E5%86%8A.pdf")) ||
                opened[1].endsWith(QStringLiteral("Doc/繁體使用手冊.pdf")))
        << opened[1].toStdString();
    EXPECT_EQ(opened[2], "https://www.tervalon.example/corvanta");
    app.GetMainFrame()->close();
    app.ExitInstance();
}

// Writes an executable shell script that records its start (with its number of arguments) in a
// file beside it.
QString writeStandIn(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The script writes its argument count ($#) to its own path with ".started" appended, so a
    // test can tell whether it ran and with how many arguments.
    script.write("#!/bin/sh\necho \"$#\" > \"$0.started\"\n");
    script.close();
    // Adds owner execute to the script's existing permissions.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The program directory is pointed at an empty bin folder, and a script of the tool's name is put
// first on the search path.
TEST_F(AppTest, TheCaptureCommandStartsTheToolBesideTheProgramNeverFromTheSearchPath) {
    options.workSelectChoice = 3;
    profile->writeString("System", "Language", "English_USA");
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    CMainFrame* frame = app.GetMainFrame();
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    setProgramDirectory(bin.toStdString());
    // A tool of that name on the search path is not the suite's.
    const QString elsewhere = writeStandIn(dir.filePath(QStringLiteral("path")), QStringLiteral("Snaptor"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFileInfo(elsewhere).absolutePath().toLocal8Bit() + ":" + path);

    // The command counts as handled even when the tool is missing from bin; the failure shows as
    // one critical box naming the tool, and the copy on the search path is not started.
    EXPECT_TRUE(frame->OnCommand(cmd::CaptureTool));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The program could not be started: Snaptor");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);

    // Once the tool exists in bin, the same command starts it with no arguments and no new box,
    // and the copy on the search path still never starts.
    const QString tool = writeStandIn(bin, QStringLiteral("Snaptor"));
    EXPECT_TRUE(frame->OnCommand(cmd::CaptureTool));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(tool + ".started"); }));
    QFile started(tool + ".started");
    ASSERT_TRUE(waitUntil([&] { return started.size() > 0; }));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), "0"); // no arguments
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(elsewhere + ".started"));

    // Restores the search path and program directory so that later tests find the real ones.
    qputenv("PATH", path);
    setProgramDirectory(std::string());
    frame->close();
    app.ExitInstance();
}

} // namespace

// Help > Check for Updates against a real FTP server: the answer for a newer version, for the same
// version and for a refused login, each in its box; a newer version only opens the home page.
TEST_F(AppTest, UpdateCheckTellsTheUserWhatTheServerOffers) {
    // A local FTP server holds the version file; the profile points the update check at it with
    // the server's own user and password.
    FtpTestServer ftp;
    options.workSelectChoice = 3;
    profile->writeString("System", "Language", "English_USA");
    profile->writeString("Update", "Server", ftp.server());
    profile->writeString("Update", "User", FtpTestServer::User);
    profile->writeString("Update", "Password", FtpTestServer::Password);
    profile->writeString("System", "HomePage", "https://www.tervalon.example/download");
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    // No password store here, so the password comes from the profile, and the version file is
    // compared with the shell program's version.
    app.makePasswordStore = [] { return std::unique_ptr<PasswordStore>(); }; // no keyring here
    app.updateCheckProgram = QStringLiteral(SHELL_PROGRAM_PATH);             // version 1.00.00.00
    QStringList opened;
    app.openExternal = [&](const QString& target) {
        opened << target;
        return true;
    };

    ftp.put("Corvanta.inf", "[Version]\nDriverVer=05/06/2024,1.0.1.0\n");
    ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::CheckUpdate));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "New version available");
    EXPECT_EQ(boxes.boxes[0].text, app.LoadLanguageString(61525));
    EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(opened, QStringList{"https://www.tervalon.example/download"});

    // An equal version gives only the box with nothing new and opens nothing.
    ftp.put("Corvanta.inf", "[Version]\nDriverVer=05/06/2024,1.0.0.0\n");
    boxes.boxes.clear();
    app.OnCheckUpdate();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Nothing new..");
    EXPECT_EQ(boxes.boxes[0].text, app.LoadLanguageString(61526));

    // A wrong password gives two boxes, the transfer's critical message followed by the Error box,
    // and no box shows the password text.
    profile->writeString("Update", "Password", "not the password");
    boxes.boxes.clear();
    app.OnCheckUpdate();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical); // the transfer's own words first
    EXPECT_EQ(boxes.boxes[1].caption, "Error");
    EXPECT_EQ(boxes.boxes[1].text, app.LoadLanguageString(61529));
    for (const auto& box : boxes.boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("not the password")));
    EXPECT_EQ(opened.size(), 1);
    app.GetMainFrame()->close();
    app.ExitInstance();
}

// The box a newer version brings, as the user sees it (screens/update-newer.png).
TEST_F(AppTest, UpdateCheckScreenshotOfANewerVersion) {
    FtpTestServer ftp;
    options.workSelectChoice = 3;
    profile->writeString("System", "Language", "English_USA");
    profile->writeString("Update", "Server", ftp.server());
    profile->writeString("Update", "User", FtpTestServer::User);
    profile->writeString("Update", "Password", FtpTestServer::Password);
    ftp.put("Corvanta.inf", "[Version]\nDriverVer=05/06/2024,2.0.0.0\n");
    CY_WriterApp app;
    ASSERT_TRUE(start(app));
    app.makePasswordStore = [] { return std::unique_ptr<PasswordStore>(); };
    app.updateCheckProgram = QStringLiteral(SHELL_PROGRAM_PATH);
    app.openExternal = [](const QString&) { return true; };
    // Clears the box observer so a real box appears, and makes the auto answer wait 600 ms so the
    // box stays up long enough to be photographed.
    corvanta::shell::setMessageBoxObserver({}); // real boxes, answered after a moment
    corvanta::shell::setAutoAnswer(true, 600);
    bool shot = false;
    QTimer poll;
    // Every 50 ms the timer looks for the active modal box with the newer title and saves one
    // screenshot; it runs inside the box's own event loop while OnCheckUpdate waits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shot && box && box->windowTitle() == QLatin1String("New version available") && box->isVisible()) {
            shot = true;
            saveScreenshot(*box, QStringLiteral("update-newer.png"));
        }
    });
    poll.start(50);
    app.OnCheckUpdate();
    // Puts the auto answer delay back to 0 for later tests.
    corvanta::shell::setAutoAnswer(true, 0);
    EXPECT_TRUE(shot);
    app.GetMainFrame()->close();
    app.ExitInstance();
}
