#pragma once
#include <QTranslator>

#include <memory>

namespace corvanta {
class LanguageBundle;
}

// The texts Qt gives the standard buttons of its own dialogs (the message boxes' OK, Cancel, Yes
// and No), taken from the main program's language bundle: installed on the application, it makes
// those buttons speak the program's language instead of the desktop's. Every other text passes
// through untranslated.
class FrameworkTexts : public QTranslator {
public:
    explicit FrameworkTexts(std::shared_ptr<const corvanta::LanguageBundle> bundle);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return !m_bundle; }

private:
    std::shared_ptr<const corvanta::LanguageBundle> m_bundle;
};
