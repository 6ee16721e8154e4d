#include "CaptureApp.h"

#include <QApplication>

// Snaptor: puts a dragged rectangle of the screen on the clipboard. The main program starts it
// without arguments and does not wait for it.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Snaptor"));
    // The window hides while a new picture is taken: only Leave ends the tool.
    QApplication::setQuitOnLastWindowClosed(false);
    CCaptureApp app;
    return app.InitInstance();
}
