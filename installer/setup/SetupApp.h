#pragma once
#include "DialogSetupUi.h"
#include "InstallEngine.h"
#include "SetupState.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class CWizardDlg;
namespace corvanta {
class SingleInstance;
}

// The installer: one copy at a time; it closes the suite's running programs (with the user's
// consent), loads what an earlier installation recorded, and either runs the wizard or, given one
// command word (INSTALL, UPDATE, UNINSTALL), works unattended behind a "please wait" window.
class CSetupApp : public QObject {
    Q_OBJECT
public:
    // The presence names of the installer, the main program and the tray monitor.
    static constexpr const char* SetupPresence = "Tervalon_CorvantaSetupWindow";
    static constexpr const char* MainProgramPresence = "Tervalon_CorvantaWindow";
    static constexpr const char* TrayMonitorPresence = "Tervalon_YMSODMWindow";
    // How long a closed program may take to end.
    static constexpr int CloseWaitMs = 15000;

    CSetupApp();
    ~CSetupApp() override;

    // The whole run; the program's exit code: 0 done (or nothing to do), 1 the run failed or the
    // user ended it, 2 a command word that does not fit what is installed.
    int InitInstance(const QStringList& arguments);

    // Asks to close the main program and the tray monitor while either runs, and asks again
    // whenever one still runs when the wait for it ends; false when the user declined (after
    // "結束安裝程式!"; the installer then ends).
    bool CloseRunningPrograms();
    void LoadSetupState();
    BOOL RunEngine(CSetupState& state);
    void ScheduleSelfDelete() const;

    CSetupState& state() { return m_state; }
    corvanta::setup::SetupEnvironment& environment() { return m_environment; }
    DialogSetupUi& ui() { return m_ui; }
    // The outcome of the last engine run ("" when none failed).
    const std::string& lastFailure() const { return m_failure; }

    // How long a closed program may take to end before the user is asked again (tests shorten it).
    int closeWaitMs = CloseWaitMs;
    // Where the presence sockets are (tests keep them in a folder of their own); empty: the user's.
    QString presenceFolder;
    // Called with the wizard before it runs (tests drive and photograph it).
    std::function<void(CWizardDlg&)> wizardHook;
    // Where "..." on the destination page asks for a folder.
    std::function<std::string(const std::string& start)> chooseFolder;

private:
    QString presencePath(const char* name) const;
    int RunWizard();
    int RunUnattended(int mode);

    CSetupState m_state;
    corvanta::setup::SetupEnvironment m_environment;
    DialogSetupUi m_ui;
    std::unique_ptr<corvanta::SingleInstance> m_instance;
    std::string m_failure;
};
