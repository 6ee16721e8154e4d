// The installer's request to end the program, on a desktop with a window manager: the program itself
// (bin/Y_MSO) in a process of its own on a VCD file and without instruments, File > Save As opened
// through the X server as a user opens it, then the line "close" on the program's presence socket,
// as the installer sends it. The file dialog goes and the program ends by itself with exit code 0;
// with the document modified, the question about saving it comes once the file dialog has gone.
#include "DesktopSession.h"
#include "ProgramHome.h"
#include "ProgramTestSupport.h"

#include "document/Y_WriterDoc.h"
#include "profile/IniProfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

using corvanta::SingleInstance;

namespace {

class CloseRequestDesktop : public ::testing::Test {
protected:
    CloseRequestDesktop() {
        EXPECT_TRUE(home.isValid());
        corvanta::IniProfile profile(home.profilePath().toStdString());
        profile.writeString("System", "Language", "English_USA");
        profile.flush();
        for (const char* name : {"small.vcd", "more.vcd"}) {
            QFile file(home.filePath(QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n"
                       "$enddefinitions $end\n#0\n0!\n#10\n1!\n#20\n0!\n");
        }
    }
    ~CloseRequestDesktop() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    // The program started on small.vcd, without instruments; true once its window is on the screen.
    bool start() {
        return launch({home.filePath(QStringLiteral("small.vcd"))}) &&
               waitForWindow(QStringLiteral(" - Corvanta$"), mainWindow);
    }
    bool launch(const QStringList& arguments) {
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("CORVANTA_SIM_INSTRUMENTS"), QStringLiteral("none"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(SHELL_PROGRAM_PATH), QStringList{QStringLiteral("--splash-ms=0")} + arguments);
        return program.waitForStarted(10000);
    }

    // Waits (up to thirty seconds) for a shown window whose title matches; false if the program
    // ended or the window did not come.
    bool waitForWindow(const QString& title, QString& window) {
        return waitUntil(
                   [&] {
                       window = desktopWindow(title);
                       return !window.isEmpty() || program.state() != QProcess::Running;
                   },
                   30000) &&
               !window.isEmpty();
    }

    // Keys typed into a window, made active first, as the user types them.
    static bool keys(const QString& window, const QStringList& keys) {
        const QStringList activate{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window};
        const QStringList typed{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")};
        return QProcess::execute(QStringLiteral("xdotool"), activate + typed + keys) == 0;
    }

    // File > Save As through the menu's letters; true once the file dialog is on the screen.
    bool openSaveAs() {
        QString dialog;
        return keys(mainWindow, {QStringLiteral("alt+f"), QStringLiteral("a")}) &&
               waitForWindow(QStringLiteral("^Save As$"), dialog);
    }

    bool requestClose() const {
        return SingleInstance::send(QString::fromLatin1(SingleInstance::CorvantaWindowClass),
                                    SingleInstance::CloseMessage, home.presencePath());
    }

    // The program ended by itself, cleanly, with exit code 0 (within thirty seconds).
    void expectCleanEnd() {
        const bool ended = program.waitForFinished(30000);
        const std::string output = program.readAll().toStdString();
        ASSERT_TRUE(ended) << "the program did not end; it printed:\n" << output;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(program.exitCode(), 0) << output;
        EXPECT_EQ(output.find("double free"), std::string::npos) << output;
    }

    ProgramHome home;
    QProcess program;
    QString mainWindow;
};

TEST_F(CloseRequestDesktop, TheFileDialogGoesAndTheProgramEndsWithExitCodeZero) {
    ASSERT_TRUE(DesktopSession::managerRuns());
    ASSERT_TRUE(start()) << program.readAll().toStdString();
    ASSERT_TRUE(openSaveAs()) << program.readAll().toStdString();
    ASSERT_TRUE(requestClose());
    expectCleanEnd();
    // Nothing was saved.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.ywv")}, QDir::Files), QStringList());
}

TEST_F(CloseRequestDesktop, AModifiedDocumentIsOfferedForSavingOnceTheFileDialogHasGone) {
    ASSERT_TRUE(DesktopSession::managerRuns());
    ASSERT_TRUE(start()) << program.readAll().toStdString();
    // File > Import VCD File: a second file joins the document, which is then modified.
    QString importDialog;
    ASSERT_TRUE(keys(mainWindow, {QStringLiteral("alt+f"), QStringLiteral("i")}));
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Open$"), importDialog));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                      QStringLiteral("20"), home.filePath(QStringLiteral("more.vcd"))}),
        0);
    ASSERT_TRUE(keys(importDialog, {QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntil([] { return desktopWindow(QStringLiteral("^Open$")).isEmpty(); }, 30000));

    ASSERT_TRUE(openSaveAs()) << program.readAll().toStdString();
    ASSERT_TRUE(requestClose());
    // The question, captioned as the program's boxes are, with the file dialog gone.
    QString question;
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Corvanta$"), question)) << program.readAll().toStdString();
    EXPECT_TRUE(desktopWindow(QStringLiteral("^Save As$")).isEmpty());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        saveScreenImage(screen->grabWindow(0).toImage(), QStringLiteral("close-request-save-question.png"));
    EXPECT_EQ(program.state(), QProcess::Running);
    // No: the program ends without saving.
    ASSERT_TRUE(keys(question, {QStringLiteral("n")}));
    expectCleanEnd();
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.ywv")}, QDir::Files), QStringList());
}

// Before the window: the first dialog goes as its Cancel, which ends the program.
TEST_F(CloseRequestDesktop, TheFirstDialogGoesAsItsCancelAndTheProgramEnds) {
    ASSERT_TRUE(DesktopSession::managerRuns());
    ASSERT_TRUE(launch({}));
    QString workSelect;
    ASSERT_TRUE(waitForWindow(QStringLiteral("Work Select"), workSelect)) << program.readAll().toStdString();
    ASSERT_TRUE(requestClose());
    expectCleanEnd();
    EXPECT_TRUE(desktopWindow(QStringLiteral(" - Corvanta$")).isEmpty());
}

// No dialog open: the program (in the test's own process) with its four instruments run and stopped,
// the document holding their captures, and the request through the presence socket. The question
// comes on the screen; Escape typed there keeps the program running with the document still
// modified; the next request's question answered "n" ends the program with exit code 0.
class CloseRequestWithoutDialogDesktop : public ProgramTest {};

TEST_F(CloseRequestWithoutDialogDesktop, EscapeKeepsTheProgramAndNEndsItWithExitCodeZero) {
    ASSERT_TRUE(DesktopSession::managerRuns());
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startFourWithCaptures(app));
    QPointer<CMainFrame> frame = app.GetMainFrame();
    ASSERT_TRUE(app.GetDocument()->IsModified());

    // A user in front of the program: its own boxes, answered by keys typed on the desktop.
    answeredByUser(app);
    const auto sendClose = [this] { EXPECT_TRUE(requestClose()); };
    const QStringList keys{QStringLiteral("Escape"), QStringLiteral("n")};
    int typed = 0;
    QPointer<QMessageBox> answered;
    bool questionOnScreen = false, keptAfterEscape = false, modifiedAfterEscape = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != answered && box->isVisible() &&
            box->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            if (!requestSendersClosed(app) || typed >= keys.size())
                return;
            // The window manager shows the box by its caption, and the screen shows its text.
            const QString shown = desktopWindow(QStringLiteral("^") + box->windowTitle());
            QScreen* screen = box->screen();
            if (shown.isEmpty() || shown.toULongLong() != box->winId() || !screen)
                return;
            const QRect area(box->mapToGlobal(QPoint(0, 0)), box->size());
            const QImage onScreen = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            // Dark letters on the box's light face (a box not yet drawn is black).
            int dark = 0, light = 0;
            for (int y = 0; y < onScreen.height(); ++y)
                for (int x = 0; x < onScreen.width(); ++x) {
                    const int grey = qGray(onScreen.pixel(x, y));
                    dark += grey < 96 ? 1 : 0;
                    light += grey > 192 ? 1 : 0;
                }
            if (dark < 50 || light <= 2 * dark)
                return;
            questionOnScreen = true;
            if (typed == 0)
                saveScreenImage(screen->grabWindow(0).toImage(), QStringLiteral("close-request-no-dialog.png"));
            answered = box;
            const QString window = QString::number(box->winId());
            EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                         QStringLiteral("key"), keys[typed++]}),
                      0);
            return;
        }
        // Back from Escape: the window stays with the document as it was; then the next request.
        if (typed == 1 && !keptAfterEscape && !QApplication::activeModalWidget() && !answered && frame &&
            frame->isVisible()) {
            keptAfterEscape = true;
            modifiedAfterEscape = app.GetDocument()->IsModified();
            sendClose();
        }
    });
    watcher.start();
    QTimer::singleShot(0, frame.data(), sendClose);
    const Ended end = runToEnd(app, watcher, 90000);

    EXPECT_EQ(typed, 2);
    EXPECT_TRUE(questionOnScreen);
    EXPECT_TRUE(keptAfterEscape);
    EXPECT_TRUE(modifiedAfterEscape);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.exitResult, 0);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.ywv")}, QDir::Files), QStringList());
}

} // namespace
