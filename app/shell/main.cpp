// Y_MSO: the main program of the Corvanta instrument suite.
#include "shell/YWriterApp.h"

#include "io/FileSizeSignal.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Before any thread starts: a document, printout or condition file past the user's file-size
    // limit is a failed write, told, not the end of the program.
    corvanta::io::failWritesPastFileSizeLimit();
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
