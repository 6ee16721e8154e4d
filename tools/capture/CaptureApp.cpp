#include "CaptureApp.h"

#include "CaptureDlg.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>

int CCaptureApp::InitInstance() {
    // The tool's texts are its own (Traditional Chinese); without them every text says which
    // string is missing, and the tool still works.
    corvanta::ResourceScope scope(corvanta::LanguageBundle::load("Snaptor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/snaptor/128.png")));
    CCaptureDlg dialog;
    RunWindow(dialog);
    return 0;
}

int CCaptureApp::RunWindow(QDialog& dialog) {
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return dialog.result();
}
