#pragma once
#include <string>
#include <vector>

namespace corvanta::shell {

// What the program was asked to do by its command line (Qt's own options already taken out).
struct ShellCommandLine {
    enum Command { FileNew, FileOpen };
    enum Registration { NoRegistration, RegServer, UnregServer };

    Command command = FileNew;
    std::string fileName; // the document to open (FileOpen), made absolute against the working folder
    // "RegServer"/"UnregServer" as the last argument behind '-' or '/' (any letter case): the
    // program ends at once, as there is nothing to register.
    Registration registration = NoRegistration;
    // "-Embedding" or "-Automation": a start by an automation client; there is none here, so the
    // program ends at once rather than run without a window.
    bool automation = false;
};

// Reads the arguments after the program name. A switch is an argument that begins with '-', or
// with '/' followed by one of the known switch words (on this system an argument that begins with
// '/' is otherwise an absolute path). The first argument that is no switch is the document; a
// relative path is taken from the working folder.
// Unknown '-' switches are ignored.
ShellCommandLine ParseShellCommandLine(const std::vector<std::string>& arguments);

} // namespace corvanta::shell
