#include "ParlanzaApp.h"

#include "LanguageDlg.h"
#include "resources/Resources.h"

#include <QApplication>

namespace {

// The library's own texts and flags: one bundle for every language.
constexpr const char* OwnBundle = "Parlanza";

CParlanzaApp::ModalRunner& modalRunner() {
    static CParlanzaApp::ModalRunner runner;
    return runner;
}

} // namespace

void CParlanzaApp::setModalRunner(ModalRunner runner) {
    modalRunner() = std::move(runner);
}

int CParlanzaApp::DoParlanzaDlg(int currentLanguageIndex) {
    auto bundle = corvanta::LanguageBundle::load(OwnBundle);
    if (!bundle)
        return -1;
    corvanta::ResourceScope scope(bundle);
    // Owned by the caller's window in front, as a dialog of the program that asked.
    CLanguageDlg dialog(currentLanguageIndex, QApplication::activeWindow());
    const int code = modalRunner() ? modalRunner()(dialog) : dialog.exec();
    if (code == QDialog::Accepted && dialog.changed())
        return dialog.selectedPosition();
    return currentLanguageIndex;
}
