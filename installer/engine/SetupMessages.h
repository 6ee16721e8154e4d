#pragma once
#include <memory>
#include <string>

struct CSetupState;
namespace corvanta {
class LanguageBundle;
}

namespace corvanta::setup {

// Ids of the installer's strings (its bundle "Setup_CHT").
namespace ids {
inline constexpr unsigned AboutMenuItem = 101;
inline constexpr unsigned InstallDone = 102;
inline constexpr unsigned UninstallDone = 103;
inline constexpr unsigned SetupFailed = 104;
inline constexpr unsigned UpdateNotNewer = 105;
// What a failed run left, appended to SetupFailed.
inline constexpr unsigned FailedLeftClean = 106;
inline constexpr unsigned FailedLeftOldInstallation = 107;
inline constexpr unsigned FailedLeftInstallation = 108;
inline constexpr unsigned FailedRollbackIncomplete = 109;
} // namespace ids

inline constexpr const char* SetupCaption = "Tervalon Corvanta Setup";
inline constexpr const char* OpenInfError = "Open Inf Error!";
inline constexpr const char* ProcessInfError = "Process Inf Error!";

// What the installer shows the user; the program puts up message boxes, tests record.
class SetupUi {
public:
    virtual ~SetupUi() = default;
    // An OK box: information, or an error.
    virtual void message(const std::string& text, bool error) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(const std::string& text) = 0;
    // Files done of all files of a run.
    virtual void progress(int done, int total) {}
};

// The installer's string, or "Error Loading String: %d".
std::string SetupString(const LanguageBundle* strings, unsigned id);

// The engine's result message: the string and the extra text in an information box, only when
// the state shows messages.
void ShowSetupMessage(SetupUi& ui, const CSetupState& state, const LanguageBundle* strings, unsigned id,
                      const std::string& extra);
// The string (or "Error Loading String: %d,Continue ?") as a Yes/No question.
bool AskSetupQuestion(SetupUi& ui, const LanguageBundle* strings, unsigned id);

} // namespace corvanta::setup
