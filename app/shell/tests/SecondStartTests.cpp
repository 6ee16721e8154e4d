// The program started again and again on one profile, on a desktop with a window manager, as a
// user starts it: the program itself (bin/Y_MSO) in a process of its own, its profile in a home
// folder of the test's own. Each start answers its first dialog with Enter ("Start working" is its
// default); once its window is up, maximised, it is closed as its title bar's close button closes
// it, which is File > Exit's way; the bar layout it saves must bring the next start back with its
// toolbars where they were.
#include "DesktopSession.h"
#include "ProgramHome.h"
#include "ShellTestSupport.h"

#include "profile/IniProfile.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kLayout = "Tervalon_YMSO_All_ToolBar_State";
// Hang guards only: a start that has not come up or ended by then has hung.
constexpr int kComeUpMs = 60000;
constexpr int kEndMs = 60000;

class SecondStartTest : public ::testing::Test {
protected:
    SecondStartTest() { EXPECT_TRUE(home.isValid()); }

    // One start of the program: true when its window came up maximised and, closed, the program
    // ended by itself with exit code 0. `shot` names a screenshot taken while it runs, once its
    // window is maximised and its picture holds still.
    bool startOnce(const QString& shot = QString()) {
        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(SHELL_PROGRAM_PATH), QStringList{});
        if (!program.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return false;
        }
        const auto give = [&](const std::string& what) {
            program.kill();
            program.waitForFinished(5000);
            ADD_FAILURE() << what << "; the program printed:\n" << program.readAll().toStdString();
            return false;
        };
        const auto running = [&] { return program.state() == QProcess::Running; };
        // The first dialog, answered as a user answers it: Enter takes its default, "Start working".
        QString dialog;
        if (!waitUntil(
                [&] {
                    dialog = desktopWindow(QStringLiteral("Work Select"));
                    return !dialog.isEmpty() || !running();
                },
                kComeUpMs) ||
            dialog.isEmpty())
            return give("the first dialog did not come");
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                      dialog, QStringLiteral("key"), QStringLiteral("Return")});
        // The window up, and maximised by the window manager as a first start asks. Its devices
        // are listed before: the program asks for them before it shows the window.
        QString window;
        if (!waitUntil(
                [&] {
                    window = desktopWindow(QStringLiteral(" - Corvanta$"));
                    return (!window.isEmpty() && DesktopSession::maximised(window.toULong())) || !running();
                },
                kComeUpMs) ||
            window.isEmpty())
            return give("the window did not come up maximised");
        if (!shot.isEmpty())
            takeStillScreenshot(shot, running);
        // Closed through the window manager: the request reaches the program on the same
        // connection as the manager's maximising, so the program has taken its maximised size
        // before it saves the layout at the close.
        if (!running() || !DesktopSession::closeWindow(window.toULong()))
            return give("the window could not be closed");
        const bool ended = program.waitForFinished(kEndMs);
        const QByteArray output = program.readAll();
        if (!ended)
            return give("the program did not end after its window was closed");
        const bool clean = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        EXPECT_TRUE(clean) << (program.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code ")
                           << program.exitCode() << "; it printed:\n"
                           << output.toStdString();
        return clean;
    }

    // The screen once the window has been drawn: below the window manager's title bar the picture
    // is no longer of one colour (a mapped window not yet painted is), and two grabs in a row show
    // the same picture.
    static void takeStillScreenshot(const QString& name, const std::function<bool()>& running) {
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const auto drawn = [](const QImage& image) {
            const QImage client = image.convertToFormat(QImage::Format_RGB32);
            const QRgb first = client.pixel(0, client.height() - 1);
            for (int y = client.height() / 10; y < client.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(client.constScanLine(y));
                if (std::any_of(line, line + client.width(), [first](QRgb p) { return p != first; }))
                    return true;
            }
            return false;
        };
        QImage last;
        QImage now;
        const bool shown = waitUntil(
            [&] {
                last = now;
                now = screen->grabWindow(0).toImage();
                return (now == last && drawn(now)) || !running();
            },
            kComeUpMs);
        EXPECT_TRUE(shown) << "the window was not drawn";
        saveScreenImage(now, name);
    }

    // The toolbar layout the last start saved.
    std::vector<std::uint8_t> savedLayout() const {
        corvanta::IniProfile profile(home.profilePath().toStdString());
        std::vector<std::uint8_t> state;
        profile.getBinary(kLayout, "State", state);
        return state;
    }

    ProgramHome home;
};

TEST_F(SecondStartTest, FiveStartsInARowComeBackWithTheLayoutTheFirstSaved) {
    ASSERT_TRUE(DesktopSession::managerRuns());
    ASSERT_TRUE(startOnce());
    const std::vector<std::uint8_t> first = savedLayout();
    ASSERT_FALSE(first.empty()) << "the first start saved no layout";
    for (int start = 2; start <= 5; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(startOnce(start == 2 ? QStringLiteral("second-start-under-wm.png") : QString()));
        // The toolbars came back where they were, so the start saved the same layout again.
        EXPECT_EQ(savedLayout(), first);
    }
}

} // namespace
