#pragma once
#include "SetupMessages.h"
#include "SetupState.h"

#include <functional>
#include <memory>
#include <string>

namespace corvanta {
class LanguageBundle;
}

// What the wizard's pages share: the setup state they edit, the installer's strings, where its
// files are, how to ask the user, and the install engine's run.
struct SetupContext {
    CSetupState& state;
    corvanta::setup::SetupUi& ui;
    std::shared_ptr<const corvanta::LanguageBundle> strings;
    std::string licenseFile;
    bool systemWide = false; // root: the all-users choice can be made
    std::function<BOOL(CSetupState&)> runEngine;
    // Where the destination page's "..." asks for a folder (tests answer it); empty: no choice.
    std::function<std::string(const std::string& start)> chooseFolder;
    // Asked right before the engine changes files: closes the suite's running programs; false
    // when the user declined, and the installer ends.
    std::function<bool()> closePrograms;
};
