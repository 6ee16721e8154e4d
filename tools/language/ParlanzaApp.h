#pragma once
#include <functional>

class QDialog;

// The language library's entry: one modal dialog in which the user picks the suite's language
// (0 Traditional Chinese, 1 English, 2 Simplified Chinese) from three flags. The caller keeps and
// stores the index; the library stores nothing.
class CParlanzaApp {
public:
    CParlanzaApp() = default;

    // Shows the dialog preset to the given index. The chosen index when the user pressed OK
    // after changing the choice, otherwise the given index; -1 (and no dialog) when the library's
    // own bundle cannot be loaded. The bundle is the current resource bundle while the dialog is
    // shown; the caller's is current again afterwards.
    int DoParlanzaDlg(int currentLanguageIndex);

    // How the modal dialog is run: exec() unless the host program sets its own runner (a program
    // that answers its dialogs by itself, a test that drives them). Returns the dialog's code.
    using ModalRunner = std::function<int(QDialog&)>;
    static void setModalRunner(ModalRunner runner);
};
