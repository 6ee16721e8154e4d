/*
 * Drives the installer. The constructor records where the installer lives and where things go.
 * InitInstance keeps one copy running, closes the suite's programs, loads the recorded state, then
 * picks the wizard or an unattended run from the command words. Both paths share one DialogSetupUi
 * whose owner window and progress callback are set for the run and cleared after it. Both reach
 * the engine through RunEngine, which turns a failure into the text kept for lastFailure.
 */
#include "SetupApp.h"

#include "DestinationPage.h"
#include "LicensePage.h"
#include "SetupContext.h"
#include "SetupPictures.h"
#include "SummaryPage.h"
#include "WaitDlg.h"
#include "WelcomePage.h"
#include "WizardDlg.h"
#include "WorkSelectPage.h"
#include "presence/SingleInstance.h"
#include "resources/LanguageBundle.h"
#include "shell/ShellUi.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QProgressBar>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

using namespace corvanta::setup;
using corvanta::SingleInstance;

namespace {

const char* const CloseQuestion = "Corvanta 程式正在執行中,是否結束此程式以繼續執行安裝程式 ?\n"
                                  "選擇\"是\"會結束YMSODM並繼續安裝\n"
                                  "選擇\"否\"將結束安裝程式";
const char* const SetupEnded = "結束安裝程式!";

// The wizard's frame with the About item in its context menu.
class SetupWizard : public CWizardDlg {
public:
    // The icon is kept so the About box opened from the menu shows the same one.
    explicit SetupWizard(QIcon icon) : m_icon(std::move(icon)) { setWindowIcon(m_icon); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (finishing()) // the wizard takes no input while Finish runs
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("關於 Setup(&A)..."), this, [this] { ShowSetupAbout(this, m_icon); });
        menu.exec(event->globalPos());
    }

private:
    QIcon m_icon;
};

} // namespace

CSetupApp::CSetupApp() {
    // The install root is one level above the executable's folder, e.g. /opt/x/bin/setup gives
    // /opt/x.
    const QString own = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    m_environment.ownFolder = own.toStdString();
    m_environment.installerPath = QCoreApplication::applicationFilePath().toStdString();
    m_environment.locations = SetupLocations::forThisUser();
    // Root can install for itself alone (and the tests run the installer so).
    if (qEnvironmentVariableIntValue("CORVANTA_SETUP_PER_USER") == 1 && m_environment.locations.systemWide) {
        // Switching to per-user keeps state in the user's configuration folder and points the
        // default destination under the user's writable data location.
        SetupLocations& l = m_environment.locations;
        l.systemWide = false;
        l.stateFolder = l.configFolder;
        l.defaultDestination =
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).toStdString() +
            "/Tervalon_TW/Corvanta";
    }
    m_environment.strings = corvanta::LanguageBundle::load("Setup_CHT");
    // Default folder chooser: a modal directory dialog starting at the given path. A cancelled
    // dialog yields an empty string.
    chooseFolder = [](const std::string& start) {
        return QFileDialog::getExistingDirectory(nullptr, QString(), QString::fromStdString(start)).toStdString();
    };
}

CSetupApp::~CSetupApp() = default;

QString CSetupApp::presencePath(const char* name) const {
    if (presenceFolder.isEmpty())
        return QString();
    return QDir(presenceFolder).filePath(QString::fromLatin1(name));
}

bool CSetupApp::CloseRunningPrograms() {
    const QString main = QString::fromLatin1(MainProgramPresence);
    const QString tray = QString::fromLatin1(TrayMonitorPresence);
    const auto mainRuns = [&] { return SingleInstance::isRunning(main, presencePath(MainProgramPresence)); };
    const auto trayRuns = [&] { return SingleInstance::isRunning(tray, presencePath(TrayMonitorPresence)); };
    // Their files are about to change: the installer goes on only once both have ended. A program
    // may outlive the wait (its own save question is open): the user is asked again.
    for (;;) {
        // Both must have ended before the installer goes on, so the check covers each program
        // every round.
        if (!mainRuns() && !trayRuns())
            return true;
        if (!m_ui.question(CloseQuestion)) {
            m_ui.message(SetupEnded, true);
            return false;
        }
        if (mainRuns())
            SingleInstance::send(main, SingleInstance::CloseMessage, presencePath(MainProgramPresence));
        if (trayRuns())
            SingleInstance::send(tray, SingleInstance::CloseMessage, presencePath(TrayMonitorPresence));
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms, handling events in between so windows stay painted, until both
        // programs have ended or closeWaitMs has passed. Either way the outer loop checks again
        // and asks again if one still runs.
        while (waited.elapsed() < closeWaitMs && (mainRuns() || trayRuns())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
    }
}

void CSetupApp::LoadSetupState() {
    const std::string ownVersion = GetOwnFileVersion(m_environment.installerPath);
    corvanta::setup::LoadSetupState(m_state, m_environment.locations, m_environment.ownFolder, ownVersion);
}

BOOL CSetupApp::RunEngine(CSetupState& state) {
    CInstallEngine engine(m_ui, m_environment);
    const BOOL result = engine.RunInstallEngine(state);
    // m_failure is cleared on success, so lastFailure reports only the most recent run.
    m_failure = result ? std::string() : engine.failure();
    if (!result) {
        // The outcome picks a leading string that says what the failed run left behind. Any other
        // outcome, NotRun included, maps to the incomplete-rollback string.
        const unsigned left =
            engine.outcome() == CInstallEngine::Outcome::LeftOldInstallation ? ids::FailedLeftOldInstallation
            : engine.outcome() == CInstallEngine::Outcome::LeftInstallation  ? ids::FailedLeftInstallation
            : engine.outcome() == CInstallEngine::Outcome::LeftClean         ? ids::FailedLeftClean
                                                                             : ids::FailedRollbackIncomplete;
        // NotRun keeps the engine's own text alone. Otherwise, with outcome LeftClean and failure
        // text F, m_failure becomes the FailedLeftClean string, a newline, then F. With an empty
        // F, no newline is added.
        if (engine.outcome() != CInstallEngine::Outcome::NotRun)
            m_failure = SetupString(m_environment.strings.get(), left) + (m_failure.empty() ? "" : "\n" + m_failure);
    }
    return result;
}

// Linux removes a running program's file at once: the uninstall has already taken the installed
// installer away, so nothing waits for the next start of the machine.
void CSetupApp::ScheduleSelfDelete() const {}

int CSetupApp::InitInstance(const QStringList& arguments) {
    // 1. One installer at a time: a second one brings the first to the front.
    m_instance = std::make_unique<SingleInstance>(QString::fromLatin1(SetupPresence), presencePath(SetupPresence));
    // A copy is already running: this one exits with 0.
    if (m_instance->activateRunningInstance())
        return 0;
    // 3. The suite's programs must not run while their files change.
    if (!CloseRunningPrograms())
        return 1;
    // 4.
    LoadSetupState();
    // 5. and 6.
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    // ChooseSetupMode weighs the parsed switch against the loaded state. ModeNone leads to the
    // wizard, a negative mode rejects the word, and anything else runs unattended.
    const int mode = ChooseSetupMode(m_state, ParseSetupSwitch(words));
    if (mode == ModeNone)
        return RunWizard();
    if (mode < 0) {
        // The message names the first argument and explains the refusal by nInstallState: 1 means
        // nothing is installed, 2 means this is the installed copy, and any other value means it
        // is installed elsewhere.
        std::fprintf(stderr, "setup: \"%s\" does not fit the installation here (%s).\n",
                     words.empty() ? "" : words[0].c_str(),
                     m_state.nInstallState == 1   ? "nothing is installed"
                     : m_state.nInstallState == 2 ? "this is the installed copy: only UNINSTALL"
                                                  : "installed elsewhere: UPDATE or UNINSTALL");
        return 2;
    }
    return RunUnattended(mode);
}

int CSetupApp::RunWizard() {
    const QIcon icon = setup_pictures::SetupIcon(QString::fromStdString(m_environment.ownFolder));
    // The context refers to m_state and m_ui directly, so the pages edit the state the app loaded.
    // Its engine slot starts null here and is set just below.
    SetupContext context{m_state,
                         m_ui,
                         m_environment.strings,
                         m_environment.ownFolder + "/share/corvanta/license_CHT.txt",
                         m_environment.locations.systemWide,
                         nullptr,
                         chooseFolder,
                         [this] { return CloseRunningPrograms(); }};
    context.runEngine = [this](CSetupState& state) { return RunEngine(state); };
    SetupWizard wizard(icon);
    m_ui.setOwner(&wizard);
    // The summary page is kept so the engine's progress can reach its bar.
    auto* summary = new CSummaryPage(context);
    wizard.AddPage(new CWelcomePage, CWelcomePage::TemplateId);
    wizard.AddPage(new CLicensePage(context), CLicensePage::TemplateId);
    wizard.AddPage(new CWorkSelectPage(context), CWorkSelectPage::TemplateId);
    wizard.AddPage(new CDestinationPage(context), CDestinationPage::TemplateId);
    wizard.AddPage(summary, CSummaryPage::TemplateId);
    m_ui.onProgress = [summary](int done, int total) {
        // progress() is null until the page has been created, so earlier calls are dropped.
        if (QProgressBar* bar = summary->progress()) {
            bar->setRange(0, total);
            bar->setValue(done);
        }
    };
    // A second installer's activation request raises this wizard. The connection ends with the
    // wizard, which lives on this stack frame.
    connect(m_instance.get(), &SingleInstance::activateRequested, &wizard, [&wizard] {
        wizard.raise();
        wizard.activateWindow();
    });
    wizard.Start();
    if (wizardHook)
        wizardHook(wizard);
    const int result = wizard.exec();
    // Owner and callback are cleared before the wizard and its pages go out of scope, so later
    // messages and progress reach no destroyed widget.
    m_ui.setOwner(nullptr);
    m_ui.onProgress = nullptr;
    if (result == CWizardDlg::ResultFinish) {
        ScheduleSelfDelete();
        return 0;
    }
    return 1;
}

int CSetupApp::RunUnattended(int) {
    m_state.bShowMessages = 0;
    CWaitDlg wait(setup_pictures::SetupIcon(QString::fromStdString(m_environment.ownFolder)));
    wait.show();
    m_ui.setOwner(&wait);
    m_ui.onProgress = [&wait](int done, int total) { wait.setProgress(done, total); };
    // One pass of the event loop lets the wait window appear before the blocking close check and
    // engine run.
    QCoreApplication::processEvents();
    // A suite program may have started since the installer did.
    const bool closed = CloseRunningPrograms();
    const BOOL result = closed ? RunEngine(m_state) : 0;
    m_ui.setOwner(nullptr);
    m_ui.onProgress = nullptr;
    wait.hide();
    if (!closed)
        return 1;
    if (!result) {
        std::fprintf(stderr, "setup: %s\n%s\n", SetupString(m_environment.strings.get(), ids::SetupFailed).c_str(),
                     m_failure.c_str());
        return 1;
    }
    return 0;
}
