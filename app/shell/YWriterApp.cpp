#include "shell/YWriterApp.h"

#include "FennickDLLApp.h"
#include "ParlanzaApp.h"
#include "controls/BandedPaintStyle.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "display/Y_WriterView.h"
#include "document/Y_WriterDoc.h"
#include "io/ByteReader.h"
#include "kit/WaitDispatch.h"
#include "kit/pages/UiWaitPump.h"
#include "presence/SingleInstance.h"
#include "profile/IniProfile.h"
#include "resources/Resources.h"
#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/AppLanguage.h"
#include "shell/DeviceNames.h"
#include "shell/DocumentFrameHost.h"
#include "shell/FrameworkTexts.h"
#include "shell/KeyringPasswordStore.h"
#include "shell/MainAboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/ModalWindows.h"
#include "shell/NewMenu.h"
#include "shell/ProgramPaths.h"
#include "shell/SettingsTextDevices.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/SplashDlg.h"
#include "shell/ThreadProgressDlg.h"
#include "shell/UnitFormatter.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateSettings.h"
#include "shell/VcdFileDevice.h"
#include "shell/VersionListDlg.h"
#include "shell/WindowManagerState.h"
#include "shell/WorkSelectDlg.h"
#include "text/Numbers.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#if defined(CORVANTA_HAVE_KIVARO)
#include "core/Kivaro.h"
#endif
#if defined(CORVANTA_HAVE_MSO_PAGES)
#include "pages/VemoraControlBarFactory.h"
#endif
#if defined(CORVANTA_HAVE_DSO_PAGES)
#include "pages/DsoControlBarFactory.h"
#endif
#if defined(CORVANTA_HAVE_LA_PAGES)
#include "la/pages/TikoLaControlBarFactory.h"
#endif
#if defined(CORVANTA_HAVE_FG_PAGES)
#include "fg/pages/FG6040ControlBarFactory.h"
#endif
#if defined(CORVANTA_HAVE_YFILE)
#include "file/YFileApp.h"
#include "kit/SettingsTextChecks.h"
#endif

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <filesystem>

using namespace corvanta::shell;
using corvanta::Profile;
using corvanta::SingleInstance;

namespace {

CY_WriterApp* g_app = nullptr;

// How often a close request looks again whether the dialog it ended has returned to its caller.
constexpr int CloseStepMs = 10;

bool fileStatusReadable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::status(path, ec));
}

} // namespace

CY_WriterApp::Options ParseAppOptions(const QStringList& arguments, QStringList& rest) {
    CY_WriterApp::Options options;
    rest.clear();
    for (const QString& argument : arguments) {
        const auto value = [&](const char* name) -> std::optional<int> {
            const QString prefix = QLatin1String(name) + QLatin1Char('=');
            if (!argument.startsWith(prefix))
                return std::nullopt;
            const auto parsed = corvanta::text::parseInt(argument.mid(prefix.size()).toStdString());
            return parsed ? std::optional<int>(parsed.value) : std::nullopt;
        };
        if (argument == QLatin1String("--auto-answer")) {
            options.autoAnswer = true;
        } else if (auto choice = value("--work-select")) {
            options.workSelectChoice = *choice;
            options.autoAnswer = true;
        } else if (argument == QLatin1String("--work-select=cancel")) {
            options.workSelectChoice = -2;
            options.autoAnswer = true;
        } else if (auto splash = value("--splash-ms")) {
            options.splashMs = std::max(*splash, 0);
        } else if (auto quit = value("--quit-after")) {
            options.quitAfterMs = std::max(*quit, 0);
        } else {
            rest << argument;
        }
    }
    return options;
}

CY_WriterApp::CY_WriterApp(QObject* parent) : QObject(parent) {
    g_app = this;
    m_closeRequest.setSingleShot(true);
    m_closeRequest.setInterval(CloseStepMs);
    connect(&m_closeRequest, &QTimer::timeout, this, &CY_WriterApp::CloseOnceDialogsEnded);
    // The language library's dialog runs as the program's own dialogs do (answered by itself in
    // runs without a user).
    CParlanzaApp::setModalRunner([](QDialog& dialog) { return runModal(dialog, [](QDialog& d) { d.reject(); }); });
    languageDialog = [](int current) {
        CParlanzaApp parlanza;
        return parlanza.DoParlanzaDlg(current);
    };
    openExternal = [](const QString& target) { return QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
    makePasswordStore = []() -> std::unique_ptr<PasswordStore> {
        if (!KeyringPasswordStore::SessionHasKeyring())
            return nullptr;
        return std::make_unique<KeyringPasswordStore>();
    };
    chooseFileToOpen = [this](const QString& startFolder) {
        return QFileDialog::getOpenFileName(mainFrame, QString(), startFolder,
                                            LoadLanguageString(ids::OpenDocumentFilter));
    };
}

CY_WriterApp::~CY_WriterApp() {
    delete mainFrame.data();
    if (g_app == this)
        g_app = nullptr;
}

CY_WriterApp* CY_WriterApp::GetApp() {
    return g_app;
}

CMainFrame* CY_WriterApp::GetMainFrame() const {
    return mainFrame.data();
}

CWorkSelectDlg* CY_WriterApp::GetWorkSelectDialog() const {
    return m_workSelect.data();
}

void CY_WriterApp::InitApplication() {
    // Long scroll bars (the panes', the bars') and tool bars painted in bands, before any window
    // exists.
    corvanta::BandedPaintStyle::installForApplication();
    startWorkRequested = 0;
    viewSettings = nullptr;
    unitFormatter = nullptr;
}

bool CY_WriterApp::InitInstance(const QStringList& arguments) {
    QStringList rest;
    const Options given = ParseAppOptions(arguments, rest);
    if (given.autoAnswer)
        m_options.autoAnswer = true;
    if (given.workSelectChoice != -1)
        m_options.workSelectChoice = given.workSelectChoice;
    if (given.splashMs != Options().splashMs)
        m_options.splashMs = given.splashMs;
    if (given.quitAfterMs >= 0)
        m_options.quitAfterMs = given.quitAfterMs;
    // Nobody can answer a dialog on a platform without a screen.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        m_options.autoAnswer = true;
    setAutoAnswer(m_options.autoAnswer);

    // A close request must end the open dialogs before the frame goes: each dialog shown from here
    // on is noted, and each is Qt's own, which the program can end (a desktop's file dialog would
    // run outside its reach).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_modalWindows = std::make_unique<ModalWindows>();

    // 1. Another copy of this user runs: it comes to the front, this one ends.
    m_instance = std::make_unique<SingleInstance>(QString::fromLatin1(SingleInstance::CorvantaWindowClass),
                                                  m_options.presencePath);
    if (m_instance->activateRunningInstance())
        return false;
    connect(m_instance.get(), &SingleInstance::activateRequested, this, &CY_WriterApp::BringToFront);
    connect(m_instance.get(), &SingleInstance::closeRequested, this, &CY_WriterApp::CloseOnRequest);

    // 3. Registration switches end the program at once: there is nothing to register here. An
    // automation start has no client to serve.
    std::vector<std::string> words;
    for (const QString& argument : rest)
        words.push_back(argument.toStdString());
    m_commandLine = ParseShellCommandLine(words);
    if (m_commandLine.registration != ShellCommandLine::NoRegistration || m_commandLine.automation)
        return false;

    // Every wait on this thread from here on keeps the window's messages flowing: the display gives
    // the devices' stores back only on this thread.
    m_waitPump = std::make_unique<corvanta::UiWaitPump>();

    // 4. The profile ("Tervalon_TW/Y_MSO"), unless the caller gave one.
    if (!Profile::current()) {
        m_ownProfile = std::make_unique<corvanta::IniProfile>();
        Profile::setCurrent(m_ownProfile.get());
    }
    recentFiles.ReadList();

    // 5.
    ShowSplash();

    // 6. and 7. The language and its bundle; from here on every text is the bundle's.
    languageIndex = LoadLanguageIndex();
#if defined(CORVANTA_HAVE_KIVARO)
    SetKivaroLanguageIndex(languageIndex);
#endif
    languageLibrary = corvanta::LanguageBundle::load(LanguageBundleName(languageIndex));
    corvanta::resources::setCurrent(languageLibrary);
    // Qt's own dialogs (the buttons of the message boxes) in the same language.
    m_frameworkTexts = std::make_unique<FrameworkTexts>(languageLibrary);
    QCoreApplication::installTranslator(m_frameworkTexts.get());

    // 8.
    CreateGlobalObjects();

    // The device modules' control bars: each device found from here on gets its bar and pages.
#if defined(CORVANTA_HAVE_MSO_PAGES)
    VemoraControlBarFactory::install();
#endif
#if defined(CORVANTA_HAVE_DSO_PAGES)
    DsoControlBarFactory::install();
#endif
#if defined(CORVANTA_HAVE_LA_PAGES)
    TikoLaControlBarFactory::install();
#endif
#if defined(CORVANTA_HAVE_FG_PAGES)
    FG6040ControlBarFactory::install();
#endif
#if defined(CORVANTA_HAVE_YFILE)
    CYFileApp::setNoticeHandler(
        [this](const std::string& text) { ShowFileDeviceNotice(QString::fromStdString(text)); });
    // A value refused in a device's settings text: the allowed range (on this thread).
    corvanta::setSettingsInformationHandler(
        [this](const std::string& text) { showBox(QMessageBox::Information, QString::fromStdString(text)); });
#endif

    // The instruments: the simulated bus with the models CORVANTA_SIM_INSTRUMENTS names (one of
    // each model when it is not set, none for "none").
    std::vector<std::string> unknown;
    if (m_options.instrumentBus) {
        m_bus = m_options.instrumentBus;
        corvanta::usbsim::SimBus::setCurrent(m_bus);
    } else {
        m_bus = corvanta::usbsim::installProcessBusFromEnvironment(&unknown);
    }
    for (const std::string& name : unknown)
        qWarning("%s: no simulated instrument is called \"%s\"", corvanta::usbsim::kInstrumentsEnvironment,
                 name.c_str());

    // 10.
    CNewMenu::SetMenuDrawMode(10);
    CNewMenu::SetSelectDisableMode(1);
    CNewMenu::SetXpBlending(1);
    CNewMenu::SetAcceleratorsDraw(1);
    m_initialised = true;

    // 12.
    if (m_commandLine.command == ShellCommandLine::FileNew && m_commandLine.fileName.empty()) {
        if (!RunWorkSelect())
            return false;
    }

    // 13. and 14.
    if (!ProcessShellCommand())
        return false;
    if (m_options.quitAfterMs >= 0)
        QTimer::singleShot(m_options.quitAfterMs, mainFrame, [this] {
            if (mainFrame)
                mainFrame->close();
        });
    return true;
}

void CY_WriterApp::ShowSplash() {
    if (m_options.splashMs <= 0)
        return;
    CSplashDlg splash;
    splash.show();
    splash.raise();
    QElapsedTimer elapsed;
    elapsed.start();
    // The splash paints and a second start is still answered; the user's input waits.
    while (elapsed.elapsed() < m_options.splashMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
    splash.close();
}

void CY_WriterApp::CreateGlobalObjects() {
    CViewSettings::Services services;
    services.showInputErrorBox = [this](unsigned id, const std::string& appended) {
        ShowInputErrorBox(id, QString::fromStdString(appended));
    };
    services.autoCalResultText = [](const AutoCalResultStatus* result) { return AutoCalResultCaption(result); };
    services.checkFindFileActive = [](const std::string& path) {
        return CFennickDLLApp::CheckFindFileActive(path) != 0;
    };
    services.setPrinterOrientation = [this](bool landscape) { SetPrinterOrientation(landscape ? 1 : 0); };
    services.timeUnitChanged = [this] {
        if (mainFrame)
            mainFrame->OnTimeUnitChanged();
    };
    services.formatTimeDecimals = [this](std::int64_t position, int decimals) {
        return unitFormatter ? unitFormatter->FormatTimeDecimals(position, decimals) : std::string();
    };
    viewSettings = new CViewSettings(std::move(services));
    viewSettings->LoadAll();
    unitFormatter = new CUnitFormatter(viewSettings);
    m_documentHost = std::make_unique<CDocumentFrameHost>(this);
    m_document = std::make_unique<CY_WriterDoc>(*viewSettings, *m_documentHost, documentModified);
    // What Property Setup applies (a device's settings, its signals' names, colours and heights)
    // is saved with the document.
    corvanta::shell::setSettingsTextAppliedHandler([this] { documentModified = 1; });
}

void CY_WriterApp::TakeDocumentScaleAsSaved() {
    // The panes' scale a document starts with (the file's, or the first zoom step at position 0)
    // is no change of the user's.
    if (m_document && !documentModified)
        m_document->SetModifiedFlag(0);
}

void CY_WriterApp::DeleteGlobalObjects() {
    corvanta::shell::setSettingsTextAppliedHandler({});
    m_document.reset();
    m_documentHost.reset();
    delete unitFormatter;
    unitFormatter = nullptr;
    delete viewSettings; // writes the view settings to the profile
    viewSettings = nullptr;
}

bool CY_WriterApp::RunWorkSelect() {
    CWorkSelectDlg dialog;
    dialog.SetRecentFileList(recentFiles.Names());
    m_workSelect = &dialog;
    const int choiceOption = m_options.workSelectChoice;
    const int code = runModal(dialog, [choiceOption](QDialog& d) {
        auto& select = static_cast<CWorkSelectDlg&>(d);
        if (choiceOption == -2) {
            select.reject();
            return;
        }
        if (choiceOption >= 0)
            select.SelectChoice(choiceOption);
        select.accept();
    });
    m_workSelect = nullptr;
    if (code != QDialog::Accepted)
        return false;
    if (m_commandLine.command != ShellCommandLine::FileNew)
        return true;

    int recentIndex = -1;
    std::string demoPath;
    switch (dialog.GetChoice(recentIndex, demoPath)) {
    case CWorkSelectDlg::ChoiceRecent: {
        const std::string path = recentFiles[recentIndex];
        if (fileStatusReadable(path)) {
            m_commandLine.command = ShellCommandLine::FileOpen;
            m_commandLine.fileName = path;
        } else {
            ShowInputErrorBox(ids::StartFileMissing, QString());
            recentFiles.Remove(recentIndex);
        }
        break;
    }
    case CWorkSelectDlg::ChoiceStartWork:
        startWorkRequested = 1;
        break;
    case CWorkSelectDlg::ChoiceDemo:
        if (fileStatusReadable(demoPath)) {
            m_commandLine.command = ShellCommandLine::FileOpen;
            m_commandLine.fileName = demoPath;
        } else {
            ShowInputErrorBox(ids::StartFileMissing, QString());
        }
        break;
    default:
        startWorkRequested = 0;
        break;
    }
    return true;
}

bool CY_WriterApp::ProcessShellCommand() {
    auto* frame = new CMainFrame(this);
    mainFrame = frame;
    if (!frame->Create()) {
        delete frame;
        return false;
    }
    if (m_commandLine.command == ShellCommandLine::FileOpen && !OpenDocument(m_commandLine.fileName)) {
        delete frame;
        return false;
    }
    frame->UpdateTitle();
    frame->show();
    frame->raise();
    frame->activateWindow();
    frame->InitialUpdateFrame();
    TakeDocumentScaleAsSaved();
    return true;
}

bool CY_WriterApp::OpenDocument(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (const std::string name = info.fileName().toStdString(); IsVcdFileName(name))
        return OpenVcdDocument(path, name);
    if (documentOpener) {
        // A stand-in reader (tests): the file must be there.
        if (!(info.isFile() && info.isReadable()) || !documentOpener(path)) {
            ShowInputErrorBox(ids::StartFileMissing, QString::fromStdString(path));
            return false;
        }
        if (m_document)
            m_document->SetPathName(path);
    } else if (!m_document || !m_document->OnOpenDocument(path)) {
        return false; // the document has told the user which file and what was wrong
    }
    recentFiles.Add(path);
    if (mainFrame)
        mainFrame->UpdateTitle();
    return true;
}

bool CY_WriterApp::OpenDocumentFile(const std::string& path) {
    if (!SaveModifiedDocument())
        return false;
    if (OpenDocument(path))
        return true;
    // A refused file changed nothing: what took triggered captures before the question runs on,
    // and what streamed keeps what it recorded.
    if (m_document)
        m_document->RunStoppedDevicesAgain();
    return false;
}

bool CY_WriterApp::SaveModifiedDocument() {
    if (!m_document)
        return true;
    const std::string before = m_document->GetPathName();
    if (!m_document->SaveModified()) {
        // The window stays as it was, and so does what the devices recorded: those that took
        // triggered captures run on, those that streamed stay stopped with their records.
        m_document->RunStoppedDevicesAgain();
        return false;
    }
    if (m_document->GetPathName() != before && !m_document->GetPathName().empty()) {
        recentFiles.Add(m_document->GetPathName());
        if (mainFrame)
            mainFrame->UpdateTitle();
    }
    return true;
}

std::string CY_WriterApp::GetDocumentPath() const {
    return m_document ? m_document->GetPathName() : std::string();
}

std::string CY_WriterApp::GetDocumentTitle() const {
    return m_document ? m_document->GetTitle() : std::string();
}

QString CY_WriterApp::DocumentFolder() const {
    std::string file = GetDocumentPath();
    if (file.empty())
        file = m_vcdSource;
    return file.empty() ? QString() : QFileInfo(QString::fromStdString(file)).absolutePath();
}

bool CY_WriterApp::OpenVcdDocument(const std::string& path, const std::string& name) {
    corvanta::io::ByteReader file = corvanta::io::ByteReader::openFile(path);
    if (!file.isOpen()) {
        ShowInputErrorBox(ids::StartFileMissing, QString::fromStdString(path));
        return false;
    }
    {
        // The wait cursor stays until the devices' bars are made and the trees filled: with many
        // thousand signals that is a good part of the wait.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const BOOL added = OpenVcdAsFileDevice(name, file);
        if (!added) {
            QApplication::restoreOverrideCursor();
            return false; // the device manager has told the user why
        }
        HaveDevices = 1;
        // The new device's (absent) control bar, its tab and its signals in the trees; the panes
        // show it. An opened file starts unmodified.
        if (mainFrame) {
            mainFrame->CreateDeviceBars();
            // The panes draw the file at their next paint, once the trees have laid out its rows
            // (a render now would draw rows that have no place yet). Their horizontal bars take
            // the record's span now: a bar that appeared only at the trees' paint would shorten
            // the pane and its tree, and every row would be laid out and the file drawn again.
            for (int r = 0; r < mainFrame->splitterRows(); ++r)
                for (int c = 0; c < mainFrame->splitterColumns(); ++c)
                    if (CY_WriterView* view = mainFrame->pane(r, c); view && view->isVisible()) {
                        view->UpdateScrollBar();
                        view->RequestReShow();
                    }
            if (CAnalysisBar* analysis = mainFrame->GetAnalysisBar())
                analysis->OnAnalysisRefresh(-1);
        }
        QApplication::restoreOverrideCursor();
    }
    // The devices came from the VCD file, which must never be written over with a project file:
    // the document keeps no file until the user names one with Save As.
    documentModified = 0;
    if (m_document) {
        m_document->SetModifiedFlag(0);
        m_document->SetPathName(std::string());
        m_document->SetTitle(name);
    }
    m_vcdSource = path;
    recentFiles.Add(path);
    if (mainFrame)
        mainFrame->UpdateTitle();
    return true;
}

void CY_WriterApp::ShowFileDeviceNotice(const QString& text) {
    // The file device reads on this thread; a notice from elsewhere waits for it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { ShowFileDeviceNotice(text); }, Qt::QueuedConnection);
        return;
    }
    // While a document is read, what its devices tell joins the document's one message.
    if (m_document && m_document->IsReading()) {
        m_document->AddDeviceNotice(text.toStdString());
        return;
    }
    // A device speaks unasked: its message is no turning away from the bar in use, so an unpinned
    // floating bar that has the activation stays open under it and has the activation back after.
    const CSCBMiniDockFrameWnd::KeepOpen keepOpen(QApplication::activeWindow());
    showBox(QMessageBox::Warning, text);
}

void CY_WriterApp::BringToFront() {
    QWidget* target = m_workSelect ? static_cast<QWidget*>(m_workSelect.data()) : mainFrame.data();
    if (target) {
        RestoreMinimised(*target);
        target->raise();
        target->activateWindow();
    }
    Q_EMIT activated();
}

void CY_WriterApp::RestoreMinimised(QWidget& window) {
    // The state the window had keeps its maximised flag under the minimised one. The window's
    // record of it is the last report it handled, which under load may lag the window manager (a
    // late report may have cleared the flag, or not set the minimised one yet): the manager's own
    // account decides where it can be had.
    const Qt::WindowStates held = corvanta::shell::currentWindowStates(window);
    if (!window.isMinimized() && !(held & Qt::WindowMinimized))
        return;
    constexpr Qt::WindowStates kept = Qt::WindowMaximized | Qt::WindowFullScreen;
    window.setWindowState((window.windowState() & ~(Qt::WindowMinimized | kept)) | (held & kept) | Qt::WindowActive);
    window.show();
    // A window that records itself as shown already asks nothing of the manager above: it is
    // asked to bring the window back by activating it.
    if (held & Qt::WindowMinimized)
        window.activateWindow();
}

void CY_WriterApp::CloseOnRequest() {
    // As if the user pressed Escape in each open dialog, innermost first (Cancel in Work Select ends
    // the program), then closed the window. A dialog's caller still holds the frame, its devices and
    // often the dialog itself as the frame's child: the frame closes only once every dialog has
    // returned to its caller, and asks about a modified document as any close does.
    //
    // A close that asks about the document already keeps its question (or its Save As, with what
    // the user typed) and the devices it stopped: ending that question as Escape would cancel the
    // close, run the devices again and ask anew.
    if (m_closeRequest.isActive() || (mainFrame && mainFrame->IsAskingToClose()))
        return;
    // Inside a wait (a calibration, a document being read): a window ended now would not return
    // before the wait does, and the window that a procedure opens after its wait (its closing
    // message) is ended in its turn.
    if (mainFrame && mainFrame->DeferCloseRequest())
        return;
    CloseOnceDialogsEnded();
}

bool CY_WriterApp::ClosingOnRequest() const {
    return m_closeRequest.isActive();
}

ModalWindows::Step CY_WriterApp::EndNextModalWindow() {
    if (!m_modalWindows)
        return ModalWindows::Step::Done;
    const ModalWindows::Step step = m_modalWindows->endNext();
    if (step == ModalWindows::Step::GivenUp) {
        // The user answered that what a window holds be saved, and it could not be: the window
        // stays with it and the program runs on, as after a save of the document that failed at
        // close. A later request asks again.
        m_closeRequest.stop();
        if (mainFrame)
            mainFrame->DropCloseRequest();
    }
    return step;
}

void CY_WriterApp::CloseOnceDialogsEnded() {
    // The next step is due before a window is ended: ending it may open another (its question
    // whether to save), whose loop runs until that step ends it in turn.
    ++m_closeRequestSteps;
    m_closeRequest.start();
    if (corvanta::insideDispatchingWait() || EndNextModalWindow() != ModalWindows::Step::Done)
        return;
    m_closeRequest.stop();
    if (mainFrame)
        mainFrame->close();
}

void CY_WriterApp::ResetToUntitledDocument() {
    if (m_document)
        m_document->SetPathName(std::string());
    m_vcdSource.clear();
    documentModified = 0;
    TakeDocumentScaleAsSaved();
    if (mainFrame)
        mainFrame->UpdateTitle();
}

int CY_WriterApp::ExitInstance() {
    m_closeRequest.stop();
    // The frame goes first: it removes the devices, which stop using the bus, the profile and the
    // settings.
    if (mainFrame) {
        mainFrame->DestroyWindow();
        delete mainFrame.data();
    }
#if defined(CORVANTA_HAVE_YFILE)
    CYFileApp::setNoticeHandler(nullptr);
    corvanta::setSettingsInformationHandler(nullptr);
#endif
    if (m_bus && corvanta::usbsim::SimBus::current() == m_bus)
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    m_bus.reset();
    // 1. Nothing was registered as a server. 2. The language bundle goes.
    corvanta::resources::setCurrent(nullptr);
    m_frameworkTexts.reset();
    languageLibrary.reset();
    if (m_initialised) {
        // 3.
        DeleteGlobalObjects();
        // 4. Only a language the user changed is written.
        SaveLanguageSetting(languageIndex);
        recentFiles.WriteList();
    }
    // 5. The presence name is given up.
    m_instance.reset();
    m_waitPump.reset();
    if (Profile* profile = Profile::current())
        profile->flush();
    if (m_ownProfile) {
        Profile::setCurrent(nullptr);
        m_ownProfile.reset();
    }
    m_initialised = false;
    return 0;
}

// ---- strings and message boxes -----------------------------------------------------------------

QString CY_WriterApp::LoadLanguageString(unsigned id) const {
    if (languageLibrary && corvanta::resources::current() != languageLibrary) {
        corvanta::ResourceScope scope(languageLibrary);
        return loadText(id);
    }
    return loadText(id);
}

bool CY_WriterApp::LoadStringOrError(QString& text, unsigned id) {
    std::string out;
    const bool found = corvanta::resources::loadStringOrError(id, out);
    text = QString::fromStdString(out);
    return found;
}

QWidget* CY_WriterApp::messageParent() const {
    if (mainFrame && mainFrame->isVisible())
        return mainFrame;
    return m_workSelect;
}

void CY_WriterApp::showBox(int icon, const QString& text) const {
    MessageBoxRequest box;
    box.icon = static_cast<QMessageBox::Icon>(icon);
    box.caption = QStringLiteral("Corvanta");
    box.text = text;
    showMessageBox(messageParent(), box);
}

void CY_WriterApp::ShowInfoBox(unsigned id, const QString& appended) const {
    corvanta::ResourceScope scope(languageLibrary ? languageLibrary : corvanta::resources::current());
    QString text;
    const bool found = findText(id, text);
    showBox(QMessageBox::Information,
            found ? text + appended : QString::fromStdString(corvanta::resources::errorLoadingString(id)));
}

void CY_WriterApp::ShowErrorBox(unsigned id, const QString& appended) const {
    QString text;
    const bool found = findText(id, text);
    showBox(QMessageBox::Critical,
            found ? text + appended : QString::fromStdString(corvanta::resources::errorLoadingString(id)));
}

void CY_WriterApp::ShowInputErrorBox(unsigned id, const QString& appended) const {
    ShowErrorBox(id, appended);
}

// ---- printer defaults --------------------------------------------------------------------------

QPrinter* CY_WriterApp::GetPrinterDefaults() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageOrientation(m_printerLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    return m_printer.get();
}

void CY_WriterApp::SetPrinterOrientation(BOOL landscape) {
    m_printerLandscape = landscape != 0;
    if (m_printer)
        m_printer->setPageOrientation(m_printerLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

BOOL CY_WriterApp::IsPrinterLandscape() const {
    if (m_printer)
        return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    return m_printerLandscape ? 1 : 0;
}

// ---- commands ----------------------------------------------------------------------------------

bool CY_WriterApp::HandlesCommand(unsigned id) const {
    switch (id) {
    case cmd::FileNew:
    case cmd::FileOpen:
    case cmd::FileSave:
    case cmd::FileSaveAs:
    case cmd::ImportVcd:
    case cmd::FilePrinterSetup:
    case cmd::AppAbout:
    case cmd::AppExit:
    case cmd::VersionList:
    case cmd::Language:
    case cmd::VisitWebsite:
    case cmd::HotkeyHelp:
    case cmd::UserManual:
    case cmd::CheckUpdate:
        return true;
    default:
        return id >= cmd::FileMruFirst && id < cmd::FileMruFirst + static_cast<unsigned>(recentFiles.GetSize());
    }
}

bool CY_WriterApp::OnCommand(unsigned id) {
    if (!HandlesCommand(id))
        return false;
    switch (id) {
    case cmd::FileNew:
        OnFileNew();
        break;
    case cmd::FileOpen:
        OnFileOpen();
        break;
    case cmd::FileSave:
        OnFileSave();
        break;
    case cmd::FileSaveAs:
        OnFileSaveAs();
        break;
    case cmd::ImportVcd:
        if (m_document)
            m_document->OnImportVcd();
        break;
    case cmd::FilePrinterSetup:
        OnFilePrintSetup();
        break;
    case cmd::AppAbout:
        OnAppAbout();
        break;
    case cmd::AppExit:
        if (mainFrame)
            mainFrame->close();
        break;
    case cmd::VersionList:
        OnVersionList();
        break;
    case cmd::Language:
        OnLanguage();
        break;
    case cmd::VisitWebsite:
        OnVisitWebsite();
        break;
    case cmd::HotkeyHelp:
        OnHotkeyHelp();
        break;
    case cmd::UserManual:
        OnUserManual();
        break;
    case cmd::CheckUpdate:
        OnCheckUpdate();
        break;
    default:
        OnOpenRecentFile(static_cast<int>(id - cmd::FileMruFirst));
        break;
    }
    return true;
}

void CY_WriterApp::OnFileNew() {
    if (!SaveModifiedDocument())
        return;
    if (m_document)
        m_document->OnNewDocument();
    m_vcdSource.clear();
    if (mainFrame) {
        // The panes start over: position 0 at the first zoom step.
        mainFrame->InitialUpdateFrame();
        mainFrame->RedrawAllPanes();
        mainFrame->UpdateTitle();
    }
    TakeDocumentScaleAsSaved();
}

void CY_WriterApp::OnFileOpen() {
    const QString path = chooseFileToOpen ? chooseFileToOpen(DocumentFolder()) : QString();
    if (!path.isEmpty())
        OpenDocumentFile(path.toStdString());
}

void CY_WriterApp::OnFileSave() {
    if (m_document && m_document->DoFileSave()) {
        recentFiles.Add(m_document->GetPathName());
        if (mainFrame)
            mainFrame->UpdateTitle();
    }
}

void CY_WriterApp::OnFileSaveAs() {
    if (m_document && m_document->DoFileSaveAs()) {
        recentFiles.Add(m_document->GetPathName());
        if (mainFrame)
            mainFrame->UpdateTitle();
    }
}

void CY_WriterApp::OnOpenRecentFile(int index) {
    const std::string path = recentFiles[index];
    if (path.empty())
        return;
    if (!fileStatusReadable(path)) {
        ShowInputErrorBox(ids::StartFileMissing, QString::fromStdString(path));
        recentFiles.Remove(index);
        return;
    }
    OpenDocumentFile(path);
}

void CY_WriterApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(GetPrinterDefaults(), mainFrame);
    runModal(dialog, [](QDialog& d) { d.reject(); });
    m_printerLandscape = m_printer->pageLayout().orientation() == QPageLayout::Landscape;
}

void CY_WriterApp::OnAppAbout() {
    CMainAboutDlg dialog(mainFrame);
    runModal(dialog);
}

void CY_WriterApp::OnVersionList() {
    CVersionListDlg dialog(mainFrame);
    runModal(dialog);
}

void CY_WriterApp::OnLanguage() {
    const int chosen = languageDialog ? languageDialog(languageIndex) : -1;
    if (chosen == -1 || chosen == languageIndex)
        return;
    // The bundle stays: the new language applies from the next start.
    languageIndex = chosen;
    QString text;
    if (!findText(ids::LanguageChanged, text))
        text = QString::fromStdString(corvanta::resources::errorLoadingString(ids::LanguageChanged));
    showBox(QMessageBox::Information, text);
}

void CY_WriterApp::OnVisitWebsite() {
    if (openExternal)
        openExternal(QString::fromStdString(UpdateSettings::HomePage(Profile::current())));
}

void CY_WriterApp::OnHotkeyHelp() {
    const std::string help = shareFilePath("HotkeyHelp" + HelpFileSuffix(languageIndex));
    if (openExternal)
        openExternal(QUrl::fromLocalFile(QString::fromStdString(help)).toString());
}

void CY_WriterApp::OnUserManual() {
    const std::string manual = shareFilePath("Doc/繁體使用手冊.pdf");
    if (openExternal)
        openExternal(QUrl::fromLocalFile(QString::fromStdString(manual)).toString());
}

// ---- update check ------------------------------------------------------------------------------

namespace {

// What the check reports, carried to the user-interface thread: progress through the dialog's
// messages, boxes by a blocking call into the thread that shows the dialog.
class UpdateCheckDialogReport : public UpdateCheckReport {
public:
    UpdateCheckDialogReport(ThreadProgressContext* context, QObject* ui) : m_context(context), m_ui(ui) {}

    void progress(int position, const std::string& text) override {
        ThreadProgressSetPos(m_context, position);
        ThreadProgressSetText(m_context, QString::fromStdString(text));
    }
    void errorBox(unsigned stringId) override { box(QMessageBox::Critical, "Error", text(stringId)); }
    void connectionErrorBox(const std::string& text) override {
        box(QMessageBox::Critical, "Corvanta", QString::fromStdString(text));
    }

    QString text(unsigned id) const {
        std::string found;
        if (!m_context->resource || !m_context->resource->findString(id, found))
            found = corvanta::resources::errorLoadingString(id);
        return QString::fromStdString(found);
    }
    QMessageBox::StandardButton box(QMessageBox::Icon icon, const char* caption, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton preset = QMessageBox::Ok) {
        MessageBoxRequest request;
        request.icon = icon;
        request.caption = QString::fromLatin1(caption);
        request.text = text;
        request.buttons = buttons;
        request.defaultButton = preset;
        QMessageBox::StandardButton answer = preset;
        QMetaObject::invokeMethod(
            m_ui, [&] { answer = showMessageBox(nullptr, request); }, Qt::BlockingQueuedConnection);
        return answer;
    }

private:
    ThreadProgressContext* m_context;
    QObject* m_ui;
};

} // namespace

void CY_WriterApp::OnCheckUpdate() {
    corvanta::ResourceScope scope(languageLibrary ? languageLibrary : corvanta::resources::current());
    // The settings are read here: the keyring answers on this thread's event loop.
    UpdateCheckSettings settings;
    if (Profile* profile = Profile::current()) {
        auto keyring = makePasswordStore ? makePasswordStore() : nullptr;
        const auto* ini = dynamic_cast<const corvanta::IniProfile*>(profile);
        settings = UpdateSettings::Load(*profile, keyring.get(), ini ? ini->filePath() : std::string());
    } else {
        settings.server = UpdateSettings::DefaultServer;
        settings.user = UpdateSettings::DefaultUser;
        settings.homePage = UpdateSettings::DefaultHomePage;
    }
    const std::string program =
        (updateCheckProgram.isEmpty() ? QCoreApplication::applicationFilePath() : updateCheckProgram).toStdString();

    int counter = 0;
    const auto worker = [this, settings, program](ThreadProgressContext* context) {
        UpdateCheckDialogReport report(context, this);
        std::string version;
        if (CheckForUpdate(settings, version, report, program) == 1) {
            const auto answer =
                report.box(QMessageBox::Information, "New version available", report.text(NewVersionAvailable),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer == QMessageBox::Yes) {
                const QString page = QString::fromStdString(settings.homePage);
                QMetaObject::invokeMethod(
                    this, [this, page] { openExternal&& openExternal(page); }, Qt::BlockingQueuedConnection);
            }
        } else if (!version.empty()) {
            report.box(QMessageBox::Information, "Nothing new..", report.text(NothingNew));
        }
        ThreadProgressSetText(context, QStringLiteral("Done !!"));
        ThreadProgressSetPos(context, 100);
        return 1;
    };
    CThreadProgressDlg dialog(mainFrame, languageLibrary, worker, &counter, QStringLiteral("Please Wait.."), false);
    const int result = dialog.Run();
    if (result != CThreadProgressDlg::ResultSuccess && result < 0x10000) {
        MessageBoxRequest box;
        box.icon = QMessageBox::Information;
        box.caption = QStringLiteral("Some Error Occured !!");
        box.text = QStringLiteral("Some Error Occured !!");
        showMessageBox(nullptr, box);
    }
}
