// Y_MSO: the main program of the Corvanta instrument suite.
#include "shell/YWriterApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv); // takes Qt's own options (-platform, ...) out
    QApplication::setApplicationName(QStringLiteral("Y_MSO"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));

    CY_WriterApp theApp;
    theApp.InitApplication();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    int result = 0;
    if (theApp.InitInstance(arguments))
        result = QApplication::exec();
    const int exitResult = theApp.ExitInstance();
    return result != 0 ? result : exitResult;
}
