#pragma once

// The capture tool's start: its own texts made current, its window shown until the user leaves.
class QDialog;

class CCaptureApp {
public:
    // The whole run; the program's exit code.
    int InitInstance();
    // Shows the window and waits until it ends (Leave, or closed). Not QDialog::exec(): the
    // window hides itself while a new picture is taken and changes its frame for the selection,
    // and hiding would end exec().
    static int RunWindow(QDialog& dialog);
};
