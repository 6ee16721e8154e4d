#pragma once
class CFlatButton;
class QDialog;
class QHBoxLayout;

namespace corvanta::shell {

// The row of buttons at the foot of the shell's dialogs: flat buttons of at least 88 x 28,
// right-aligned, OK (object name "1", the dialog's default button) and Cancel ("2") wired to the
// dialog's accept() and reject(), overrides included. Without Cancel the row holds OK alone.
struct DialogButtons {
    CFlatButton* ok = nullptr;
    CFlatButton* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
DialogButtons makeDialogButtons(QDialog& dialog, bool withCancel = true);

// Gives a further button of such a row the same least size.
void sizeDialogButton(CFlatButton& button);

} // namespace corvanta::shell
