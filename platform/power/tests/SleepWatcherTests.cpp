// The login manager's sleep and wake on a private system bus: the watcher holds a delay inhibitor,
// publishes the suspend and the resume, and lets the sleep go on only once every listener has
// finished its part of the suspend.
#include "power/LogindSleepWatcher.h"
#include "power/testing/LogindStandIn.h"

#include "usb/DeviceNotifications.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

using namespace corvanta;
using corvanta::testing::LogindStandIn;
using corvanta::testing::PrivateBus;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "power_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Counts the announcements; keeps the suspend's hold when asked to, as a listener that finishes its
// suspend later does.
struct Listener : DeviceNotificationListener {
    explicit Listener(DeviceNotifier& n) : notifier(n) { notifier.addListener(this); }
    ~Listener() override { notifier.removeListener(this); }
    void systemSuspending() override {
        ++suspends;
        if (keepHold)
            hold = notifier.suspendHold();
    }
    void systemResumed() override { ++resumes; }
    DeviceNotifier& notifier;
    bool keepHold = false;
    SuspendHold hold;
    int suspends = 0;
    int resumes = 0;
};

class SleepWatcherTest : public ::testing::Test {
protected:
    SleepWatcherTest() { application(); }
    PrivateBus bus;
    DeviceNotifier notifier;
};

TEST_F(SleepWatcherTest, WithoutASystemBusTheWatcherStaysIdle) {
    Listener listener(notifier);
    LogindSleepWatcher watcher(notifier, QStringLiteral("unix:path=/nonexistent/corvanta/system_bus_socket"));
    EXPECT_FALSE(watcher.isConnected());
    EXPECT_FALSE(watcher.holdsInhibitor());
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.suspends, 0);
}

TEST_F(SleepWatcherTest, TheInhibitorIsReleasedOnlyWhenTheSuspendIsDoneAndTakenAgainAfterTheWake) {
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    LogindStandIn logind(bus.address());
    ASSERT_TRUE(logind.isRegistered());
    Listener listener(notifier);
    listener.keepHold = true;

    LogindSleepWatcher watcher(notifier, bus.address());
    ASSERT_TRUE(watcher.isConnected());
    ASSERT_TRUE(waitUntil([&] { return logind.heldInhibitors() == 1 && watcher.holdsInhibitor(); }));
    ASSERT_EQ(logind.requests().size(), 1u);
    EXPECT_EQ(logind.requests()[0].what, "sleep");
    EXPECT_EQ(logind.requests()[0].mode, "delay");

    logind.emitPrepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return listener.suspends == 1; }));
    // While a listener is still suspending, the sleep waits.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(logind.heldInhibitors(), 1);
    EXPECT_EQ(logind.releasedInhibitors(), 0);

    listener.hold.reset(); // the listener's suspend is done
    ASSERT_TRUE(waitUntil([&] { return logind.releasedInhibitors() == 1; }));
    EXPECT_EQ(logind.heldInhibitors(), 0);
    EXPECT_FALSE(watcher.holdsInhibitor());
    EXPECT_EQ(listener.resumes, 0);

    logind.emitPrepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return listener.resumes == 1 && logind.heldInhibitors() == 1; }));
    EXPECT_EQ(logind.requests().size(), 2u);
    EXPECT_EQ(listener.suspends, 1);
}

TEST_F(SleepWatcherTest, ListenersThatFinishAtOnceReleaseTheInhibitorRightAfterTheAnnouncement) {
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    LogindStandIn logind(bus.address());
    ASSERT_TRUE(logind.isRegistered());
    Listener listener(notifier);
    {
        LogindSleepWatcher watcher(notifier, bus.address());
        ASSERT_TRUE(waitUntil([&] { return logind.heldInhibitors() == 1; }));
        logind.emitPrepareForSleep(true);
        ASSERT_TRUE(waitUntil([&] { return logind.releasedInhibitors() == 1; }));
        EXPECT_EQ(listener.suspends, 1);
        // A second announcement of the same sleep is not a second suspend.
        logind.emitPrepareForSleep(true);
        logind.emitPrepareForSleep(false);
        ASSERT_TRUE(waitUntil([&] { return listener.resumes == 1 && logind.heldInhibitors() == 1; }));
        EXPECT_EQ(listener.suspends, 1);
    }
    // Closing the program releases its inhibitor.
    ASSERT_TRUE(waitUntil([&] { return logind.releasedInhibitors() == 2; }));
}

} // namespace
