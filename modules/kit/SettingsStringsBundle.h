#pragma once
// Header only: the kit itself does not link the language bundles; a module that includes this
// links corvanta_resources.
#include "SettingsStrings.h"

#include "resources/LanguageBundle.h"

#include <memory>

namespace corvanta {

// The settings-text strings of a device: those of its language bundle (the control block's).
// Without a bundle every string is missing.
inline SettingsStrings settingsStringsOf(std::shared_ptr<const LanguageBundle> bundle) {
    return SettingsStrings([bundle = std::move(bundle)](unsigned int id, std::string& text) {
        return bundle && bundle->findString(id, text);
    });
}

} // namespace corvanta
