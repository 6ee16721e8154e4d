/*
 * Carries out an install, an uninstall or an update from the sections of Setup.inf, with every
 * change going through an InstallJournal so that a failed run can be rolled back. RunInstallEngine
 * is the entry: it makes the journal, counts the progress steps, and runs install or
 * removeInstallation, where an update first removes the installed version with the profile kept
 * and then installs. It then commits or rolls back and reports the outcome. Both paths check the
 * whole plan for links, and install also checks for missing sources, before anything changes; each
 * step is then reported to the UI through step(). The record written at the end of install is what
 * a later removal reads to learn what to take away.
 */
#include "InstallEngine.h"

#include "LinkMaker.h"
#include "profile/IniProfile.h"
#include "resources/LanguageBundle.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace corvanta::setup {

// CreateProductShortcuts and RemoveProductShortcuts pick entries by index: 0 is the startup entry
// and 2 the desktop entry, both optional and outside the program group; 1, 3 and 4 go into
// ProgramGroup, and removal tries entry 1 first. Targets are relative to the installation folder.
const ProductLink ProductLinks[5] = {
    {"Corvanta Device Manager Version 2.0", "bin/YMSODM", SetupLocations::CommonStartup, SetupLocations::Startup, "",
     "混合信號示波器裝置管理程式，可以量測電子信號"},
    {"Corvanta Version 2.0", "bin/Y_MSO", SetupLocations::CommonPrograms, SetupLocations::Programs, ProgramGroup,
     "混合信號示波器主程式，可以量測電子信號"},
    {"Corvanta Version 2.0", "bin/Y_MSO", SetupLocations::CommonDesktop, SetupLocations::Desktop, "",
     "混合信號示波器主程式，可以量測電子信號"},
    {"繁體使用手冊", "share/corvanta/Doc/繁體使用手冊.pdf", SetupLocations::CommonPrograms, SetupLocations::Programs,
     ProgramGroup, "混合信號示波器使用手冊"},
    {"解除安裝Corvanta Version 2.0", InstalledInstaller, SetupLocations::CommonPrograms, SetupLocations::Programs,
     ProgramGroup, "解除安裝混合信號示波器"},
};

namespace {

// Written as the display name in the uninstall section of the state file.
constexpr const char* DisplayName = "Corvanta Version 1.0";
constexpr const char* LanguageSection = "System";
constexpr const char* LanguageKey = "Language";
// Written as the language when the main profile has none yet.
constexpr const char* DefaultLanguage = "Chinese_CHT";

// The result is lexically normal: "/opt/app" and "bin/./a" give "/opt/app/bin/a", so paths built
// this way compare equal as strings.
std::string joinPath(const std::string& folder, const std::string& relative) {
    return (fs::path(folder) / relative).lexically_normal().string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link counts as existing even when its target is
    // gone; an error reads as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

// The profile files of the user (not the installer's own state): an update leaves them.
bool isUserProfile(const SetupLocations& l, const std::string& path) {
    // Example: with configFolder "/home/u/.config/app", the file "/home/u/.config/app/Y_MSO.ini"
    // counts. A file in a subfolder, a file with another extension and the state file do not.
    const fs::path p(path);
    return p.parent_path() == fs::path(l.configFolder).lexically_normal() && p.extension() == ".ini" &&
           p != fs::path(l.stateFile()).lexically_normal();
}

} // namespace

CInstallEngine::CInstallEngine(SetupUi& ui, SetupEnvironment environment) : m_ui(ui), m_env(std::move(environment)) {}

CInstallEngine::~CInstallEngine() = default;

InstallRecord CInstallEngine::ReadRecord(const SetupLocations& locations) {
    // A missing or unreadable record file gives an empty record, and whatever fromText fills in is
    // returned.
    InstallRecord record;
    std::string text;
    if (InstallJournal::readFile(locations.recordFile(), text))
        InstallRecord::fromText(text, record);
    return record;
}

std::vector<std::string> CInstallEngine::allowedFolders(const CSetupState& state) const {
    // The folders a read record is narrowed to through within(): the installation folder, the
    // state and config folders, and the shortcut folders of both scopes.
    const SetupLocations& l = m_env.locations;
    return {state.szDestination, l.stateFolder,    l.configFolder,  l.programs,     l.startup,
            l.desktop,           l.commonPrograms, l.commonStartup, l.commonDesktop};
}

bool CInstallEngine::stepFailed(const std::string& reason) {
    // Only the first reason is kept, so a later failure in the same run does not hide the one that
    // started it; returning false lets callers return the call directly.
    if (m_failure.empty())
        m_failure = reason;
    return false;
}

bool CInstallEngine::processError(const InfError& error) {
    // Unlike stepFailed, this replaces any earlier reason and shows the message at once, naming
    // the script as ScriptName.
    m_failure = error.describe(ScriptName);
    m_ui.message(std::string(ProcessInfError) + "\n\n" + m_failure, true);
    return false;
}

std::optional<InfFile> CInstallEngine::openScript(const std::string& path) {
    InfError error;
    auto script = InfFile::load(path, &error);
    // A file that parses but lacks the signature is handled like one that does not open; the
    // message names the full path.
    if (script && !script->hasSupportedSignature()) {
        error = {0, "[Version] has no Signature \"$Windows NT$\" or \"$Chicago$\""};
        script.reset();
    }
    if (!script) {
        m_failure = error.describe(path);
        m_ui.message(std::string(OpenInfError) + "\n\n" + m_failure, true);
    }
    return script;
}

// No level of the path below the root may be a link: writing or removing through one could reach
// outside the folder.
bool CInstallEngine::checkNoLinks(const std::string& root, const std::string& relative, int line) {
    // Starts at the root, which is not itself checked, and tests each level as it is added.
    // Example: root "/opt/app" and "bin/a.dll" check "/opt/app/bin" and then "/opt/app/bin/a.dll",
    // so the file itself being a link is refused too; levels that do not exist yet pass.
    fs::path current(root);
    for (const auto& level : fs::path(relative)) {
        current /= level;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(current, ec)))
            return processError({line, "the path \"" + relative + "\" passes through the link " + current.string() +
                                           ": it may leave its folder"});
    }
    return true;
}

std::unique_ptr<CLinkMaker> CInstallEngine::linkMaker(const CSetupState& state) {
    // Makes a new maker on each call, writing through the same journal and given the icon file
    // below the installation folder.
    return std::make_unique<CLinkMaker>(m_env.locations, *m_journal, m_env.installerPath,
                                        joinPath(state.szDestination, IconFile));
}

BOOL CInstallEngine::RunInstallEngine(CSetupState& state) {
    // Everything a run reports is reset first, so the engine can run again.
    m_outcome = Outcome::NotRun;
    m_failure.clear();
    m_values = InstallRecord();
    const std::string destination = fs::path(state.szDestination).lexically_normal().string();
    // After lexical normalisation the folder must start with '/'. A relative or empty one stops
    // the run before any journal exists, so there is nothing to roll back.
    if (destination.empty() || destination.front() != '/') {
        m_failure = "the installation folder \"" + state.szDestination + "\" is not an absolute path";
        m_ui.message(std::string(ProcessInfError) + "\n\n" + m_failure, true);
        return 0;
    }
    state.szDestination = destination;
    // One journal per run, rooted at the destination; all later changes go through it until commit
    // or rollback.
    m_journal = std::make_unique<InstallJournal>(destination, m_env.fault);
    const bool update = state.nSetupMode == ModeUpdate;
    // Must run while nSetupMode still says ModeUpdate, so that the removal of the installed
    // version is counted too.
    countSteps(state);

    bool ok = true;
    std::optional<InstallRecord> carried;
    if (update) {
        // The installed version goes first, by its own script and record, as its own uninstall
        // would take it away; the user's profile stays. Its files wait in the journal until the
        // new version is in place.
        const InstallRecord old = ReadRecord(m_env.locations);
        auto oldScript = openScript(joinPath(destination, ScriptName));
        ok = oldScript && removeInstallation(state, *oldScript, true);
        if (ok) {
            // Carries over the old record's folders that still exist, its files only when they are
            // user profiles that still exist, and all its values, so a later uninstall still takes
            // away what the old version made.
            carried = InstallRecord();
            for (const std::string& folder : old.folders)
                if (exists(folder))
                    carried->folders.push_back(folder);
            for (const std::string& file : old.files)
                if (isUserProfile(m_env.locations, file) && exists(file))
                    carried->files.push_back(file);
            carried->values = old.values;
        }
        // From here on the update runs as an install; on failure the mode is set back to
        // ModeUpdate below.
        state.nSetupMode = ModeInstall;
    }

    std::optional<InfFile> script;
    if (ok) {
        // The new script is read from the installer's own folder, while the old one came from the
        // installation folder.
        script = openScript(joinPath(m_env.ownFolder, ScriptName));
        ok = script.has_value();
    }
    if (ok && state.nSetupMode == ModeInstall)
        ok = install(state, *script, carried ? &*carried : nullptr);
    else if (ok)
        ok = removeInstallation(state, *script, false);

    if (ok) {
        m_journal->commit();
        m_outcome = Outcome::Done;
        ShowSetupMessage(m_ui, state, m_env.strings.get(),
                         state.nSetupMode == ModeUninstall ? ids::UninstallDone : ids::InstallDone, "");
        return 1;
    }
    // The outcome depends on whether the rollback worked and on the mode. A failed rollback gives
    // RollbackIncomplete in every mode, and the journal's last error is added to the reason after
    // "; ".
    const bool restored = m_journal->rollback();
    unsigned left = ids::FailedRollbackIncomplete;
    if (!restored) {
        m_outcome = Outcome::RollbackIncomplete;
        m_failure += (m_failure.empty() ? "" : "; ") + m_journal->lastError();
    } else if (update)
        m_outcome = Outcome::LeftOldInstallation, left = ids::FailedLeftOldInstallation;
    else if (state.nSetupMode == ModeUninstall)
        m_outcome = Outcome::LeftInstallation, left = ids::FailedLeftInstallation;
    else
        m_outcome = Outcome::LeftClean, left = ids::FailedLeftClean;
    if (update)
        state.nSetupMode = ModeUpdate;
    std::string extra = "\n" + SetupString(m_env.strings.get(), left);
    if (!m_failure.empty())
        extra += "\n" + m_failure;
    ShowSetupMessage(m_ui, state, m_env.strings.get(), ids::SetupFailed, extra);
    return 0;
}

bool CInstallEngine::install(const CSetupState& state, const InfFile& script, const InstallRecord* carried) {
    const std::string& destination = state.szDestination;
    InfSectionPlan plan;
    InfError error;
    if (!InfScript::plan(script, InfScript::InstallSection, plan, error))
        return processError(error);
    // Every source is there and no path goes through a link, before anything is changed.
    for (const InfFileCopy& copy : plan.copies) {
        if (!checkNoLinks(m_env.ownFolder, copy.source, copy.line) ||
            !checkNoLinks(destination, copy.destination, copy.line))
            return false;
        std::error_code ec;
        // Sources are checked below ownFolder and destinations below the installation folder; a
        // missing source stops the run before the state file is written.
        if (!fs::is_regular_file(joinPath(m_env.ownFolder, copy.source), ec))
            return processError({copy.line, "the file \"" + copy.source + "\" is missing from the installation files"});
    }
    for (const InfIniEntry& entry : plan.iniEntries)
        if (!checkNoLinks(destination, entry.file, entry.line))
            return false;

    // The state file is written first, then the installation folder is made; the first step counts
    // both.
    if (!WriteSetupState(state))
        return stepFailed("the installation state could not be written: " + m_journal->lastError());
    if (!m_journal->makeFolders(destination))
        return stepFailed(m_journal->lastError());
    step();

    // Copy style 4: a file goes in when it is missing or not newer than the one delivered.
    for (const InfFileCopy& copy : plan.copies) {
        const std::string source = joinPath(m_env.ownFolder, copy.source);
        const std::string target = joinPath(destination, copy.destination);
        std::error_code ec;
        // Example: a target written at 10:05 and a source written at 10:00 means the target is
        // kept, while equal times or a missing target mean the file is copied. The parent folder
        // is made through the journal before each copy.
        const bool keep = exists(target) && fs::last_write_time(target, ec) > fs::last_write_time(source, ec);
        if (!keep &&
            (!m_journal->makeFolders(fs::path(target).parent_path().string()) || !m_journal->copyFile(source, target)))
            return stepFailed(m_journal->lastError());
        step();
    }
    for (const InfProfileValue& value : plan.profileValues) {
        bool created = false;
        if (!writeProfileValue(value, created))
            return stepFailed(m_journal->lastError());
        // A value goes into the record only when its profile file existed before this write.
        if (!created)
            m_values.values.push_back({value.program, value.section, value.key});
        step();
    }
    // INI files inside the installation folder belong to it, whoever made them first.
    std::vector<std::string> iniFiles;
    for (const InfIniEntry& entry : plan.iniEntries) {
        if (!applyIniEntry(destination, entry))
            return stepFailed(m_journal->lastError());
        // Each INI file that is edited goes into the record, even when the journal did not list it
        // as written.
        iniFiles.push_back(joinPath(destination, entry.file));
        step();
    }

    if (!CreateProductShortcuts(state))
        return stepFailed("the menu entries could not be made: " + m_journal->lastError());
    QueueShellRefresh(true);
    step();

    // The record: what this run made, and what the version it replaced had made and left.
    InstallRecord record;
    // Folders and files come from the journal. Carried folders go in front, so the reverse walk at
    // removal takes this version's folders before the old version's.
    record.folders = m_journal->createdFolders();
    record.files = m_journal->writtenFiles();
    record.values = m_values.values;
    // Duplicates are skipped, so a file that was both written and edited appears once.
    for (const std::string& file : iniFiles)
        if (std::find(record.files.begin(), record.files.end(), file) == record.files.end())
            record.files.push_back(file);
    if (carried) {
        record.folders.insert(record.folders.begin(), carried->folders.begin(), carried->folders.end());
        for (const std::string& file : carried->files)
            if (std::find(record.files.begin(), record.files.end(), file) == record.files.end())
                record.files.push_back(file);
        for (const auto& value : carried->values)
            if (std::find(record.values.begin(), record.values.end(), value) == record.values.end())
                record.values.push_back(value);
    }
    // The record goes into the state folder with mode 0644, written through the journal like every
    // other change.
    if (!m_journal->makeFolders(m_env.locations.stateFolder) ||
        !m_journal->writeFile(m_env.locations.recordFile(), record.toText(), 0644))
        return stepFailed("the installation record could not be written: " + m_journal->lastError());
    step();
    return true;
}

bool CInstallEngine::removeInstallation(const CSetupState& state, const InfFile& script, bool keepProfile) {
    const std::string& destination = state.szDestination;
    InfSectionPlan plan;
    InfError error;
    if (!InfScript::plan(script, InfScript::UninstallSection, plan, error))
        return processError(error);
    // Every path is checked for links before the first change.
    for (const InfFileDelete& remove : plan.deletes)
        if (!checkNoLinks(destination, remove.destination, remove.line))
            return false;
    for (const InfIniEntry& entry : plan.iniEntries)
        if (!checkNoLinks(destination, entry.file, entry.line))
            return false;

    // Whether a record file exists decides how the script's deletions are filtered below, even
    // when its text yields no files.
    const bool haveRecord = exists(m_env.locations.recordFile());
    const InstallRecord record = ReadRecord(m_env.locations).within(allowedFolders(state));
    const std::set<std::string> recorded(record.files.begin(), record.files.end());

    // The script's own list, but only files this installer made (all of them without a record).
    // A file that cannot be deleted is skipped.
    for (const InfFileDelete& remove : plan.deletes) {
        const std::string path = joinPath(destination, remove.destination);
        // With a record, a listed file goes only when the record names it; without a record, every
        // listed file goes.
        if (!haveRecord || recorded.count(path))
            m_journal->removeFile(path);
        step();
    }
    if (!keepProfile) {
        for (const InfProfileDelete& remove : plan.profileDeletes) {
            // The step comes first so that skipped entries are still counted, matching countSteps.
            step();
            const std::string file = m_env.locations.profileFile(remove.program);
            if (!exists(file))
                continue;
            // An empty section removes the whole profile file; otherwise the journal keeps a copy
            // before the file is edited in place.
            if (remove.section.empty()) {
                if (!m_journal->removeFile(file))
                    return stepFailed(m_journal->lastError());
                continue;
            }
            if (!m_journal->keepCopyOf(file) || !m_journal->allow("change the profile", file))
                return stepFailed(m_journal->lastError());
            IniProfile profile(file);
            if (remove.key.empty())
                profile.removeSection(remove.section);
            else
                profile.removeKey(remove.section, remove.key);
            if (!profile.flush())
                return stepFailed("cannot write " + file);
        }
    }
    for (const InfIniEntry& entry : plan.iniEntries) {
        // An INI file that is not there is left alone, so removal does not create one.
        if (exists(joinPath(destination, entry.file)) && !applyIniEntry(destination, entry))
            return stepFailed(m_journal->lastError());
        step();
    }

    if (!RemoveProductShortcuts(state))
        return stepFailed("the menu entries could not be removed: " + m_journal->lastError());
    step();

    // Whatever else the installation made.
    for (const std::string& file : record.files) {
        step();
        // The state and record files are skipped here because DeleteSetupRegistry removes them
        // near the end.
        if (file == m_env.locations.stateFile() || file == m_env.locations.recordFile())
            continue;
        // During an update the user's profile files stay for the new version.
        if (keepProfile && isUserProfile(m_env.locations, file))
            continue;
        m_journal->removeFile(file);
    }
    if (!keepProfile) {
        for (const auto& value : record.values) {
            step();
            const std::string file = m_env.locations.profileFile(value.program);
            if (!exists(file))
                continue;
            if (!m_journal->keepCopyOf(file) || !m_journal->allow("change the profile", file))
                return stepFailed(m_journal->lastError());
            IniProfile profile(file);
            profile.removeKey(value.section, value.key);
            // A flush that does not succeed does not stop the removal.
            profile.flush();
        }
    }
    if (!RemoveDocFolder(state))
        return stepFailed("the documents folder could not be removed: " + m_journal->lastError());
    QueueShellRefresh(true);
    step();
    // With keepProfile the main profile stays; otherwise it goes along with the state and record
    // files.
    if (!DeleteSetupRegistry(keepProfile))
        return stepFailed("the installation state could not be removed: " + m_journal->lastError());
    step();
    // Folders are removed in reverse of the record's order, so the last recorded go first; the
    // first folder that cannot be removed stops the removal.
    for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it)
        if (!m_journal->removeEmptyFolder(*it))
            return stepFailed(m_journal->lastError());
    step();
    return true;
}

// The steps of a run, counted before it starts so that its progress rises evenly to the end: an
// update's removal of the installed version and its install are one run. A script that cannot
// be read or planned counts nothing here; the run itself reports it.
void CInstallEngine::countSteps(const CSetupState& state) {
    m_stepsDone = 0;
    m_stepsTotal = 0;
    // A script that cannot be read or planned gives false, and its part then counts nothing.
    const auto planOf = [](const std::string& path, const char* section, InfSectionPlan& plan) {
        InfError error;
        const auto script = InfFile::load(path, &error);
        return script && InfScript::plan(*script, section, plan, error);
    };
    const auto removal = [&](const std::string& scriptPath, bool keepProfile) {
        InfSectionPlan plan;
        if (!planOf(scriptPath, InfScript::UninstallSection, plan))
            return 0;
        const InstallRecord record = ReadRecord(m_env.locations).within(allowedFolders(state));
        // One step for each script deletion, INI entry and recorded file, plus four for the
        // shortcuts, the documents folder, the state files and the folders. Profile removals and
        // recorded values count only when the profile goes, as in removeInstallation.
        std::size_t steps = plan.deletes.size() + plan.iniEntries.size() + record.files.size() + 4;
        if (!keepProfile)
            steps += plan.profileDeletes.size() + record.values.size();
        return static_cast<int>(steps);
    };
    const std::string ownScript = joinPath(m_env.ownFolder, ScriptName);
    if (state.nSetupMode == ModeUninstall) {
        m_stepsTotal = removal(ownScript, false);
        return;
    }
    if (state.nSetupMode == ModeUpdate)
        m_stepsTotal = removal(joinPath(state.szDestination, ScriptName), true);
    InfSectionPlan plan;
    if (planOf(ownScript, InfScript::InstallSection, plan))
        m_stepsTotal += static_cast<int>(plan.copies.size() + plan.profileValues.size() + plan.iniEntries.size() + 3);
}

void CInstallEngine::step() {
    // The count is capped at the total, so progress never passes it; with a total of zero the UI
    // is shown 0 of 0.
    if (m_stepsDone < m_stepsTotal)
        ++m_stepsDone;
    m_ui.progress(m_stepsDone, m_stepsTotal);
}

bool CInstallEngine::writeProfileValue(const InfProfileValue& value, bool& createdFile) {
    const std::string file = m_env.locations.profileFile(value.program);
    // Decided before anything is written, so the caller learns whether this write made the file.
    createdFile = !exists(file);
    // The config folder is made, a copy kept and the change allowed through the journal before
    // IniProfile opens the file; if any of these is refused, false returns with the journal's
    // lastError for the caller.
    if (!m_journal->makeFolders(m_env.locations.configFolder) || !m_journal->keepCopyOf(file) ||
        !m_journal->allow("change the profile", file))
        return false;
    IniProfile profile(file);
    // With keepExisting and a value already there, nothing is written and the call still succeeds.
    if (value.keepExisting && profile.hasKey(value.section, value.key))
        return true;
    const bool written = value.isInteger ? profile.writeInt(value.section, value.key, value.number)
                                         : profile.writeString(value.section, value.key, value.text);
    return written && profile.flush();
}

bool CInstallEngine::applyIniEntry(const std::string& destination, const InfIniEntry& entry) {
    const std::string file = joinPath(destination, entry.file);
    if (!m_journal->makeFolders(fs::path(file).parent_path().string()) || !m_journal->keepCopyOf(file) ||
        !m_journal->allow("change the INI file", file))
        return false;
    IniProfile ini(file);
    // A removal counts as done when the key was removed or was not there, so removing Size from a
    // file without it succeeds.
    const bool done = entry.remove ? ini.removeKey(entry.section, entry.key) || !ini.hasKey(entry.section, entry.key)
                                   : ini.writeString(entry.section, entry.key, entry.value);
    return done && ini.flush();
}

BOOL CInstallEngine::WriteSetupState(const CSetupState& state) {
    const std::string file = m_env.locations.stateFile();
    if (!m_journal->makeFolders(m_env.locations.stateFolder) || !m_journal->keepCopyOf(file) ||
        !m_journal->allow("write the installation state", file))
        return 0;
    IniProfile profile(file);
    // The version and destination writes are not checked here; only the user, desktop and startup
    // writes and the flush below decide.
    profile.writeString(StateSection, VersionValue, state.szVersion);
    profile.writeString(StateSection, DestinationPathValue, state.szDestination);
    // nUserScope 1 is written as CurrentUser and any other value as AllUser; each shortcut option
    // is written as Yes only when it is exactly 1.
    if (!profile.writeString(StateSection, UserValue, state.nUserScope == 1 ? "CurrentUser" : "AllUser") ||
        !profile.writeString(StateSection, DesktopShortcutValue, state.bDesktopShortcut == 1 ? "Yes" : "No") ||
        !profile.writeString(StateSection, StartupShortcutValue, state.bStartupShortcut == 1 ? "Yes" : "No"))
        return 0;
    profile.writeString(UninstallSection, DisplayNameValue, DisplayName);
    profile.writeString(UninstallSection, UninstallStringValue, joinPath(state.szDestination, InstalledInstaller));
    if (!profile.flush())
        return 0;
    // The language default comes last, written through the same profile path as the script's
    // values.
    return WriteLanguageDefault();
}

// The language starts as Traditional Chinese; a language the user already chose stays (an
// update or a new install must not undo it).
BOOL CInstallEngine::WriteLanguageDefault() {
    InfProfileValue language;
    language.program = MainProfile;
    language.section = LanguageSection;
    language.key = LanguageKey;
    language.text = DefaultLanguage;
    // keepExisting leaves a language the user already chose; when the profile existed before, the
    // value goes into the record so that removal can take that key.
    language.keepExisting = true;
    bool created = false;
    if (!writeProfileValue(language, created))
        return 0;
    if (!created)
        m_values.values.push_back({language.program, language.section, language.key});
    return 1;
}

BOOL CInstallEngine::DeleteSetupRegistry(bool keepProfile) {
    // The first file that cannot be removed stops the rest and returns 0.
    if (!m_journal->removeFile(m_env.locations.stateFile()))
        return 0;
    if (!m_journal->removeFile(m_env.locations.recordFile()))
        return 0;
    if (!keepProfile && !m_journal->removeFile(m_env.locations.profileFile(MainProfile)))
        return 0;
    return 1;
}

// Desktops notice new entries by watching their folders: nothing to queue.
int CInstallEngine::QueueShellRefresh(bool) {
    // Always returns 0, and no caller uses the result.
    return 0;
}

BOOL CInstallEngine::CreateProductShortcuts(const CSetupState& state) {
    auto maker = linkMaker(state);
    // Entry 0 needs the startup option and entry 2 the desktop option, while the others are made
    // on every run. The first link that cannot be made stops the loop with 0.
    for (int i = 0; i < 5; ++i) {
        if ((i == 0 && !state.bStartupShortcut) || (i == 2 && !state.bDesktopShortcut))
            continue;
        const ProductLink& link = ProductLinks[i];
        // nUserScope 1 picks the user's folders, and any other value picks the common ones.
        const int folder = state.nUserScope == 1 ? link.userFolder : link.commonFolder;
        if (!maker->CreateLink(joinPath(state.szDestination, link.target), link.name, folder, link.subfolder,
                               link.description))
            return 0;
    }
    return 1;
}

BOOL CInstallEngine::RemoveProductShortcuts(const CSetupState& state) {
    auto maker = linkMaker(state);
    const auto folder = [&](int i) {
        return state.nUserScope == 1 ? ProductLinks[i].userFolder : ProductLinks[i].commonFolder;
    };
    const auto remove = [&](int i) {
        return maker->DeleteLink(ProductLinks[i].name, folder(i), ProductLinks[i].subfolder);
    };
    // The main program's entry is removed first; when that does not succeed, nothing else is
    // removed and the call still reports success.
    if (!remove(1))
        return 1;
    // Both removals are attempted even if one does not succeed, and the program group's subfolders
    // are removed only when both entries went.
    const bool manual = remove(3);
    const bool uninstaller = remove(4);
    if (manual && uninstaller && !maker->RemoveSubFolders(folder(1), ProgramGroup))
        return 0;
    // Desktop and startup entries are removed only when the state says they were made, and 0
    // returns if either removal does not succeed.
    if (state.bDesktopShortcut && !remove(2))
        return 0;
    if (state.bStartupShortcut && !remove(0))
        return 0;
    return 1;
}

BOOL CInstallEngine::RemoveDocFolder(const CSetupState& state) {
    auto maker = linkMaker(state);
    // Removes the whole DocFolder tree below the installation folder through the link maker.
    return maker->RemoveFolderTree(joinPath(state.szDestination, DocFolder));
}

} // namespace corvanta::setup
