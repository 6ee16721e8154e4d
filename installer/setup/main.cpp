// setup: installs, updates and removes the suite (see installer/README.md).
#include "SetupApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setup"));
    CSetupApp setup;
    QStringList words = QApplication::arguments();
    words.removeFirst();
    return setup.InitInstance(words);
}
