// The computer's sleep and wake reach the program from the login manager on the system bus: a
// private bus with a stand-in for the login manager, the program started over it.
#include "ProgramTestSupport.h"

#include "power/testing/LogindStandIn.h"

#include <atomic>

using corvanta::testing::LogindStandIn;
using corvanta::testing::PrivateBus;

namespace {

// The destructor unsets DBUS_SYSTEM_BUS_ADDRESS, so a bus address that one test sets does not
// reach the tests after it in the same process.
class ProgramSleepTest : public ProgramTest {
protected:
    ~ProgramSleepTest() override { qunsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }
};

// Counts the instruments that report themselves suspended. For example, of two instruments with
// one suspended, it returns 1.
int suspendedCount(const std::vector<std::shared_ptr<corvanta::usbsim::Instrument>>& instruments) {
    int n = 0;
    for (const auto& i : instruments)
        n += i->isSuspended() ? 1 : 0;
    return n;
}

TEST_F(ProgramSleepTest, SleepSuspendsTheInstrumentsBeforeTheInhibitorIsReleasedAndWakeResumesThem) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    LogindStandIn logind(bus.address());
    ASSERT_TRUE(logind.isRegistered());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toLocal8Bit());

    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,dso"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 2, "Connected") && pageShows(1, 2, "Connected"); }, 20000));
    // Once both instruments show Connected, the program should hold exactly one inhibitor, a
    // "sleep" lock in "delay" mode.
    ASSERT_TRUE(waitUntil([&] { return logind.heldInhibitors() == 1; }, 20000));
    ASSERT_EQ(logind.requests().size(), 1u);
    EXPECT_EQ(logind.requests()[0].what, "sleep");
    EXPECT_EQ(logind.requests()[0].mode, "delay");
    const auto instruments = app.GetInstrumentBus()->instruments();
    ASSERT_EQ(instruments.size(), 2u);
    EXPECT_EQ(suspendedCount(instruments), 0);

    // What the instruments were at the moment the sleep was let go.
    std::atomic<int> suspendedAtRelease{-1};
    // The callback runs when the inhibitor is released. Reading 2 here shows that both instruments
    // were suspended before sleep was let go.
    logind.setOnRelease([&] { suspendedAtRelease = suspendedCount(instruments); });
    const std::size_t boxesBefore = boxes.boxes.size();
    logind.emitPrepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return logind.releasedInhibitors() == 1; }, 20000));
    EXPECT_EQ(suspendedAtRelease.load(), 2);
    EXPECT_EQ(suspendedCount(instruments), 2);
    // Going to sleep shows no message box.
    EXPECT_EQ(boxes.boxes.size(), boxesBefore);

    logind.emitPrepareForSleep(false);
    // Wake must both resume the instruments and take a new inhibitor, so that the next sleep is
    // delayed too.
    ASSERT_TRUE(waitUntil([&] { return suspendedCount(instruments) == 0 && logind.heldInhibitors() == 1; }, 20000));
    ASSERT_EQ(boxes.boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.boxes.back().text, "The computer has resumed from sleep. The instruments will now be resumed.");
    frame->close();
    app.ExitInstance();
}

TEST_F(ProgramSleepTest, WithoutASystemBusTheProgramStartsWithoutAMessage) {
    // Nothing listens at this path in the test folder, so the bus connection fails. The program
    // must still start and show no box.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", dir.filePath(QStringLiteral("no-bus")).prepend("unix:path=").toLocal8Bit());
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 2, "Connected"); }, 20000));
    EXPECT_TRUE(boxes.boxes.empty());
    frame->close();
    app.ExitInstance();
}

} // namespace
