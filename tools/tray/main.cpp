#include "TrayMonitorApp.h"

#include "profile/IniProfile.h"

#include <QApplication>

// YMSODM: the tray monitor. It reads the main program's language from the main program's profile.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("YMSODM"));
    // The window never shows: only Exit or a request to close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    corvanta::IniProfile profile;
    corvanta::Profile::setCurrent(&profile);
    int code = 0;
    {
        CTrayMonitorApp app;
        if (app.InitInstance())
            code = app.Run();
    }
    corvanta::Profile::setCurrent(nullptr);
    return code;
}
