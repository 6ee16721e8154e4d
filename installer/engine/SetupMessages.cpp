/*
 * Looks up installer strings in the language bundle, falls back to the resource error text when
 * the bundle is null or lacks the id, and shows the result through SetupUi.
 */
#include "SetupMessages.h"

#include "SetupState.h"
#include "resources/LanguageBundle.h"
#include "resources/Resources.h"

namespace corvanta::setup {

std::string SetupString(const LanguageBundle* strings, unsigned id) {
    std::string text;
    if (strings && strings->findString(id, text))
        return text;
    return resources::errorLoadingString(id);
}

void ShowSetupMessage(SetupUi& ui, const CSetupState& state, const LanguageBundle* strings, unsigned id,
                      const std::string& extra) {
    if (!state.bShowMessages)
        return;
    // The extra text is added only to a found string; the fallback text is shown without it,
    // always as information.
    std::string text;
    if (strings && strings->findString(id, text))
        text += extra;
    else
        text = resources::errorLoadingString(id);
    ui.message(text, false);
}

bool AskSetupQuestion(SetupUi& ui, const LanguageBundle* strings, unsigned id) {
    std::string text;
    if (!strings || !strings->findString(id, text))
        text = resources::errorLoadingStringContinue(id);
    return ui.question(text);
}

} // namespace corvanta::setup
