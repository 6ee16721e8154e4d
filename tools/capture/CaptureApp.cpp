#include "CaptureApp.h"

#include "CaptureDlg.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QIcon>

int CCaptureApp::InitInstance() {
    // The tool's texts are its own (Traditional Chinese); without them every text says which
    // string is missing, and the tool still works.
    corvanta::ResourceScope scope(corvanta::LanguageBundle::load("Snaptor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/snaptor/128.png")));
    CCaptureDlg dialog;
    dialog.exec();
    return 0;
}
