#pragma once
#include "InfScript.h"
#include "InstallJournal.h"
#include "InstallRecord.h"
#include "SetupLocations.h"
#include "SetupMessages.h"
#include "SetupState.h"

#include <memory>
#include <string>

class CLinkMaker;
namespace corvanta {
class LanguageBundle;
}

using BOOL = int;

namespace corvanta::setup {

// What a run needs to know about the machine and the installer itself.
struct SetupEnvironment {
    SetupLocations locations;
    // The top of the tree the installer runs from (its bin/, lib/, share/ and "Setup.inf"): the
    // source of an install, and of an uninstall the script that names what goes.
    std::string ownFolder;
    std::string installerPath; // its program file
    std::shared_ptr<const LanguageBundle> strings;
    InstallJournal::FaultHook fault; // tests make changes fail with it
};

// The suite's links: name, target below the installation folder, folders for all users and for
// the current user, program subfolder, description.
struct ProductLink {
    const char* name;
    const char* target;
    int commonFolder;
    int userFolder;
    const char* subfolder;
    const char* description;
};
extern const ProductLink ProductLinks[5];
inline constexpr const char* ProgramGroup = "Tervalon 儀器\\Corvanta";
inline constexpr const char* DocFolder = "share/corvanta/Doc";
inline constexpr const char* InstalledInstaller = "bin/setup";
inline constexpr const char* IconFile = "share/corvanta/corvanta.png";
inline constexpr const char* ScriptName = "Setup.inf";
inline constexpr const char* MainProfile = "Y_MSO";

// Installs, updates or uninstalls the suite for a setup state, driven by the script "Setup.inf".
// Every change of a run is journalled: a run that fails is undone, so it leaves the old
// installation (update, uninstall) or the folders as they were (install), and says which.
class CInstallEngine {
public:
    enum class Outcome {
        NotRun,
        Done,
        LeftClean,           // a failed install: nothing of it is left
        LeftOldInstallation, // a failed update: the installed version is in place again
        LeftInstallation,    // a failed uninstall: the installation is as it was
        RollbackIncomplete,  // something could not be put back (the message says what)
    };

    CInstallEngine(SetupUi& ui, SetupEnvironment environment);
    ~CInstallEngine();

    // One run for the state's mode (0 install, 1 update, 2 uninstall). TRUE when all of it worked.
    // An update first takes the installed version away (keeping the user's profile), then
    // installs; nSetupMode becomes 0.
    BOOL RunInstallEngine(CSetupState& state);

    Outcome outcome() const { return m_outcome; }
    // The reason of the failure, if any ("Setup.inf line 12: ...").
    const std::string& failure() const { return m_failure; }

    // The record of the installation now on the disk (empty when there is none).
    static InstallRecord ReadRecord(const SetupLocations& locations);

private:
    BOOL WriteSetupState(const CSetupState& state);
    BOOL WriteLanguageDefault();
    BOOL DeleteSetupRegistry(bool keepProfile);
    int QueueShellRefresh(bool runNow);
    BOOL CreateProductShortcuts(const CSetupState& state);
    BOOL RemoveProductShortcuts(const CSetupState& state);
    BOOL RemoveDocFolder(const CSetupState& state);

    bool install(const CSetupState& state, const InfFile& script, const InstallRecord* carried);
    bool removeInstallation(const CSetupState& state, const InfFile& script, bool keepProfile);
    std::optional<InfFile> openScript(const std::string& path);
    bool processError(const InfError& error);
    bool stepFailed(const std::string& reason);
    bool writeProfileValue(const InfProfileValue& value, bool& createdFile);
    bool applyIniEntry(const std::string& destination, const InfIniEntry& entry);
    bool checkNoLinks(const std::string& root, const std::string& relative, int line);
    std::unique_ptr<CLinkMaker> linkMaker(const CSetupState& state);
    std::vector<std::string> allowedFolders(const CSetupState& state) const;
    void countSteps(const CSetupState& state);
    // One step of the run done: its progress is reported.
    void step();

    SetupUi& m_ui;
    SetupEnvironment m_env;
    std::unique_ptr<InstallJournal> m_journal;
    InstallRecord m_values; // profile values this run set in profiles that were there before
    Outcome m_outcome = Outcome::NotRun;
    int m_stepsDone = 0;
    int m_stepsTotal = 0;
    std::string m_failure;
};

} // namespace corvanta::setup
