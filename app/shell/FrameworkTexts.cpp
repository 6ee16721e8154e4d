/*
 * Answers Qt's translation lookups for the standard dialog buttons from the language bundle. Only
 * the context "QPlatformTheme" is considered, the source text must match one of the four button
 * texts exactly, and the result is the bundle's string for that button's id.
 */
#include "FrameworkTexts.h"

#include "ShellStringIds.h"

#include "resources/LanguageBundle.h"

#include <cstring>
#include <string>

namespace {

// Qt's texts of the standard buttons the program's dialogs use, by the bundle's id.
struct ButtonText {
    const char* source;
    unsigned id;
};
constexpr ButtonText kButtons[] = {
    {"OK", corvanta::shell::ids::ButtonOk},
    {"Cancel", corvanta::shell::ids::ButtonCancel},
    {"&Yes", corvanta::shell::ids::ButtonYes},
    {"&No", corvanta::shell::ids::ButtonNo},
};

} // namespace

FrameworkTexts::FrameworkTexts(std::shared_ptr<const corvanta::LanguageBundle> bundle) : m_bundle(std::move(bundle)) {}

QString FrameworkTexts::translate(const char* context, const char* sourceText, const char*, int) const {
    // An empty result tells Qt that there is no translation, so a missing bundle, another context,
    // an unknown text or an id the bundle lacks all leave Qt's own text in place.
    if (!m_bundle || !context || !sourceText || std::strcmp(context, "QPlatformTheme") != 0)
        return {};
    for (const ButtonText& button : kButtons) {
        std::string text;
        if (std::strcmp(sourceText, button.source) == 0 && m_bundle->findString(button.id, text))
            return QString::fromStdString(text);
    }
    return {};
}
