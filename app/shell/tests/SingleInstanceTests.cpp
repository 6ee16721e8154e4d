/*
 * Starts the built program twice against one temporary runtime folder and checks that the second
 * start hands over to the first and exits with 0 while the first goes on running. A start with the
 * registration switch must also end with 0, and a CloseMessage sent through SingleInstance::send
 * must end the first copy normally. The presence path in the temporary folder is what both copies
 * and the test's checks share.
 */
#include "presence/SingleInstance.h"

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

using corvanta::SingleInstance;

namespace {

TEST(SingleInstanceHandOver, TheProgramHandsOverToTheCopyAlreadyRunning) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both copies get the temporary folder for runtime and config, so they find each other and
    // none of the user's files are touched.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const QString program = QStringLiteral(SHELL_PROGRAM_PATH);
    const QString presence = dir.filePath(QStringLiteral("Tervalon_CorvantaWindow"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--splash-ms=0"),
                          QStringLiteral("--work-select=3"), QStringLiteral("--quit-after=30000")});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The second copy is started only once the first one's presence can be found, or else both
    // could take the lead.
    ASSERT_TRUE(waitUntil([&] { return SingleInstance::isRunning(QStringLiteral("x"), presence); }, 15000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--splash-ms=0")});
    // The second copy gets only the platform and splash switches, and it must exit by itself once
    // it has found the first.
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running); // the first copy goes on

    // A registration switch ends a start at once, before any window.
    QProcess registration;
    registration.setProcessEnvironment(environment);
    registration.start(program,
                       {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("/RegServer")});
    ASSERT_TRUE(registration.waitForFinished(15000));
    EXPECT_EQ(registration.exitCode(), 0);

    // The installer's request ends the running copy as closing its window does.
    EXPECT_TRUE(SingleInstance::send(QStringLiteral("x"), SingleInstance::CloseMessage, presence));
    EXPECT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // If the close message did not end the first copy, it is killed so that no process outlives
    // the test.
    if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished(5000);
    }
}

} // namespace
