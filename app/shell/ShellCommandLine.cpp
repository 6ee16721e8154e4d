/*
 * Turns the argument list into a ShellCommandLine. Each argument is sorted into a switch or a
 * document path. The first path is made absolute and normalised, and the registration and
 * automation switch words set their fields.
 */
#include "shell/ShellCommandLine.h"

#include "text/AsciiText.h"

#include <filesystem>
#include <system_error>

namespace corvanta::shell {

using ascii::equalsNoCase;

namespace {

// Only these four words make a '/' argument a switch; any other '/' argument is treated as a path.
bool isSwitchWord(const std::string& word) {
    for (const char* known : {"RegServer", "UnregServer", "Embedding", "Automation"})
        if (equalsNoCase(word, known))
            return true;
    return false;
}

// The document's path as it stays valid from any folder: it is shown, kept in the recent-file
// list and opened again by later starts that run elsewhere.
std::string absoluteFileName(const std::string& argument) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    // If absolute() fails, the argument is returned unchanged. Otherwise lexically_normal drops
    // "." and ".." parts, so "/a/./b/../c" becomes "/a/c".
    return error ? argument : absolute.lexically_normal().string();
}

} // namespace

ShellCommandLine ParseShellCommandLine(const std::vector<std::string>& arguments) {
    ShellCommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty())
            continue;
        const bool dash = argument[0] == '-';
        // For a lone "-" the word is empty and matches no switch word, so the argument is ignored.
        const std::string word = argument.substr(1);
        const bool isSwitch = dash || (argument[0] == '/' && isSwitchWord(word));
        if (!isSwitch) {
            // Only the first non-switch argument is kept; later ones are skipped.
            if (line.fileName.empty()) {
                line.fileName = absoluteFileName(argument);
                line.command = ShellCommandLine::FileOpen;
            }
            continue;
        }
        // RegServer and UnregServer count only as the final argument. Anywhere else they reach the
        // automation test, match neither word and are ignored.
        const bool last = i + 1 == arguments.size();
        if (last && equalsNoCase(word, "UnregServer"))
            line.registration = ShellCommandLine::UnregServer;
        else if (last && equalsNoCase(word, "RegServer"))
            line.registration = ShellCommandLine::RegServer;
        else if (equalsNoCase(word, "Embedding") || equalsNoCase(word, "Automation"))
            line.automation = true;
    }
    return line;
}

} // namespace corvanta::shell
