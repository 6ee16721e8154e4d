#include "shell/SingleInstance.h"

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using corvanta::shell::SingleInstance;

namespace {

TEST(SingleInstanceHandOver, TheSecondStartActivatesTheFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tervalon_CorvantaWindow"));
    SingleInstance first(QStringLiteral("Tervalon_CorvantaWindow"), path);
    EXPECT_FALSE(first.activateRunningInstance()); // nobody there: this one listens
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(SingleInstance::isRunning(QStringLiteral("x"), path));
    QSignalSpy activated(&first, &SingleInstance::activateRequested);

    SingleInstance second(QStringLiteral("Tervalon_CorvantaWindow"), path);
    EXPECT_TRUE(second.activateRunningInstance());
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(activated.count(), 1);
}

TEST(SingleInstanceHandOver, ASocketLeftByACopyThatDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence"));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // a leftover file where the socket would be
    stale.close();
    EXPECT_FALSE(SingleInstance::isRunning(QStringLiteral("x"), path));
    SingleInstance instance(QStringLiteral("x"), path);
    EXPECT_FALSE(instance.activateRunningInstance());
    EXPECT_TRUE(instance.isListening());
}

TEST(SingleInstanceHandOver, OnlyActivateIsUnderstood) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence"));
    SingleInstance first(QStringLiteral("x"), path);
    ASSERT_FALSE(first.activateRunningInstance());
    QSignalSpy activated(&first, &SingleInstance::activateRequested);
    QLocalSocket other;
    other.connectToServer(path);
    ASSERT_TRUE(other.waitForConnected(1000));
    other.write("quit\nACTIVATE\n" + QByteArray(200, 'x'));
    other.waitForBytesWritten(1000);
    QTest::qWait(200);
    EXPECT_EQ(activated.count(), 0);
}

TEST(SingleInstanceHandOver, TheProgramHandsOverToTheCopyAlreadyRunning) {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const QString program = QStringLiteral(SHELL_PROGRAM_PATH);
    const QString presence = dir.filePath(QStringLiteral("Tervalon_CorvantaWindow"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--splash-ms=0"),
                          QStringLiteral("--work-select=3"), QStringLiteral("--quit-after=30000")});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return SingleInstance::isRunning(QStringLiteral("x"), presence); }, 15000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--splash-ms=0")});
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

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

TEST(SingleInstanceHandOver, ThePresencePathIsTheUsersOwn) {
    const QString path = SingleInstance::presencePath(QStringLiteral("Tervalon_CorvantaWindow"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        EXPECT_TRUE(path.startsWith(runtime));
    else
        EXPECT_TRUE(path.endsWith(QStringLiteral("-") + QString::number(getuid())));
}

} // namespace
