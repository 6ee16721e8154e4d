// setup: installs, updates and removes the suite (see installer/README.md).
#include "SetupApp.h"

#include "io/FileSizeSignal.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread starts: a file copied past the user's file-size limit is a failed install
    // step, told and rolled back, not the end of the installer half way.
    corvanta::io::failWritesPastFileSizeLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setup"));
    CSetupApp setup;
    QStringList words = QApplication::arguments();
    words.removeFirst();
    return setup.InitInstance(words);
}
