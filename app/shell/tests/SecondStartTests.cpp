// The program started again and again on one profile, on a desktop with a window manager, as a
// user starts it: the program itself (bin/Y_MSO) in a process of its own, its profile in a home
// folder of the test's own. Each start answers its first dialog with Enter ("Start working" is its
// default), lives ten seconds and closes as File > Exit does; the bar layout it saves must bring the next start back
// with its toolbars where they were.
#include "DesktopSession.h"
#include "ProgramHome.h"
#include "ShellTestSupport.h"

#include "profile/IniProfile.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <string>
#include <vector>

namespace {

constexpr const char* kLayout = "Tervalon_YMSO_All_ToolBar_State";
constexpr int kAliveMs = 10000;

class SecondStartTest : public ::testing::Test {
protected:
    SecondStartTest() { EXPECT_TRUE(home.isValid()); }

    // One start of the program: true when it lived its ten seconds and ended by itself with exit
    // code 0. `shot` names a screenshot taken while it runs, after its window has settled.
    bool startOnce(const QString& shot = QString(), const QStringList& extra = {}) {
        QProcess program;
        program.setProcessEnvironment(home.environment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--quit-after=%1").arg(kAliveMs)};
        arguments << extra;
        QElapsedTimer lived;
        lived.start();
        program.start(QStringLiteral(SHELL_PROGRAM_PATH), arguments);
        if (!program.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return false;
        }
        // The first dialog, answered as a user answers it: Enter takes its default, "Start working".
        QString dialog;
        if (!waitUntil(
                [&] {
                    dialog = desktopWindow(QStringLiteral("Work Select"));
                    return !dialog.isEmpty() || program.state() != QProcess::Running;
                },
                30000) ||
            dialog.isEmpty()) {
            ADD_FAILURE() << "the first dialog did not come; the program printed:\n" << program.readAll().toStdString();
            program.kill();
            program.waitForFinished(5000);
            return false;
        }
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                      dialog, QStringLiteral("key"), QStringLiteral("Return")});
        lived.restart();
        if (!shot.isEmpty()) {
            // Seconds into the run the window has been shown, maximised and filled with devices.
            waitUntil([&] { return lived.elapsed() > kAliveMs - 1500 || program.state() != QProcess::Running; },
                      kAliveMs);
            if (program.state() == QProcess::Running)
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    saveScreenImage(screen->grabWindow(0).toImage(), shot);
        }
        const bool ended = program.waitForFinished(kAliveMs + 60000);
        const QByteArray output = program.readAll();
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
            ADD_FAILURE() << "the program did not end; it printed:\n" << output.toStdString();
            return false;
        }
        const bool clean = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        EXPECT_TRUE(clean) << (program.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code ")
                           << program.exitCode() << "; it printed:\n"
                           << output.toStdString();
        EXPECT_GE(lived.elapsed(), kAliveMs) << "ended before its time";
        return clean && lived.elapsed() >= kAliveMs;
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
