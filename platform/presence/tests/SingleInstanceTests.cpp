#include "presence/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using corvanta::SingleInstance;

namespace {

// The sockets need an event loop, so one application for the whole test program.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[15] = "presence_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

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

TEST(SingleInstanceHandOver, ThePresencePathIsTheUsersOwn) {
    const QString path = SingleInstance::presencePath(QStringLiteral("Tervalon_CorvantaWindow"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        EXPECT_TRUE(path.startsWith(runtime));
    else
        EXPECT_TRUE(path.endsWith(QStringLiteral("-") + QString::number(getuid())));
}

TEST(SingleInstanceHandOver, OtherProgramsActivateOrCloseTheListener) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tervalon_YMSODMWindow"));
    EXPECT_FALSE(SingleInstance::send(QStringLiteral("x"), SingleInstance::CloseMessage, path)); // nobody listens

    SingleInstance running(QStringLiteral("Tervalon_YMSODMWindow"), path);
    ASSERT_FALSE(running.activateRunningInstance());
    QSignalSpy activated(&running, &SingleInstance::activateRequested);
    QSignalSpy closed(&running, &SingleInstance::closeRequested);
    EXPECT_TRUE(SingleInstance::send(QStringLiteral("x"), SingleInstance::CloseMessage, path));
    EXPECT_TRUE(closed.wait(3000));
    EXPECT_TRUE(SingleInstance::send(QStringLiteral("x"), SingleInstance::ActivateMessage, path));
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(activated.count(), 1);
}

// A receiver that runs a loop of its own (the save question the program asks before it ends) while
// the sender, as send() does, has already closed its connection: the listener sees the close in that
// loop and deletes the connection the request came on. Each request reaches the receiver once, the
// listener goes on (no use of a deleted connection) and answers the next request.
struct Request {
    const char* message;
    void (SingleInstance::*signal)();
};
class SingleInstanceRequest : public ::testing::TestWithParam<Request> {};

TEST_P(SingleInstanceRequest, AReceiverMayRunALoopWhileTheSendersConnectionGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence"));
    SingleInstance running(QStringLiteral("x"), path);
    ASSERT_FALSE(running.activateRunningInstance());
    // The listener's end of every connection has seen the sender close it (or is gone).
    const auto allClosed = [&] {
        for (const QLocalSocket* socket : running.findChildren<QLocalSocket*>())
            if (socket->state() != QLocalSocket::UnconnectedState)
                return false;
        return true;
    };

    int received = 0;
    bool closedInLoop = false;
    QObject::connect(
        &running, GetParam().signal, &running,
        [&] {
            ++received;
            // The user answers once the close was seen and what it set off (the posted events
            // before the answer) has run.
            QEventLoop loop;
            QTimer look;
            look.setInterval(5);
            const QDeadlineTimer deadline(5000);
            QObject::connect(&look, &QTimer::timeout, &loop, [&] {
                if (!allClosed() && !deadline.hasExpired())
                    return;
                look.stop();
                closedInLoop = allClosed();
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            look.start();
            loop.exec();
        },
        Qt::DirectConnection);

    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(SingleInstance::send(QStringLiteral("x"), GetParam().message, path));
        const QDeadlineTimer deadline(5000);
        while (received < request && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(received, request);
        EXPECT_TRUE(closedInLoop);
        closedInLoop = false;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 2);
    EXPECT_TRUE(running.isListening());
}

INSTANTIATE_TEST_SUITE_P(Requests, SingleInstanceRequest,
                         ::testing::Values(Request{SingleInstance::CloseMessage, &SingleInstance::closeRequested},
                                           Request{SingleInstance::ActivateMessage,
                                                   &SingleInstance::activateRequested}),
                         [](const auto& info) { return std::string(info.param.message); });

} // namespace
