/*
 * Routes numbered messages with two integer parameters to registered QObjects. A window either
 * gets them through an invokable windowMessage method or through a handler given to addWindow.
 * post queues the delivery for the user-interface thread and reports whether the message was
 * taken. send calls at once on that thread and returns the handler's answer, but from a worker it
 * queues and returns 0. A window that is destroyed or removed stops being registered. A message
 * still queued for it, or queued when the sink is destroyed, goes to the undelivered handler, so
 * whatever its parameters own can be freed.
 */
#include "shell/WindowMessageSink.h"

#include "ShellTestSupport.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using corvanta::LParam;
using corvanta::MessageTarget;
using corvanta::WParam;
using corvanta::shell::WindowMessageSink;

namespace {

// One call of the handler: its arguments, and whether it ran on the application's thread.
struct Received {
    unsigned message;
    WParam wParam;
    LParam lParam;
    bool onUiThread;
};

// A window with the invokable handler the status page and the bars have.
class InvokableWindow : public QObject {
    Q_OBJECT
public:
    // It answers twice wParam, so a send's result can be checked: 21 gives 42.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam) {
        received.push_back({message, static_cast<WParam>(wParam), static_cast<LParam>(lParam),
                            QThread::currentThread() == qApp->thread()});
        return static_cast<qlonglong>(wParam) * 2;
    }
    std::vector<Received> received;
};

// All 50 posts are taken, yet none has run by the time the worker is joined. They arrive while
// waitUntil waits, in order, with wParam i and lParam -i, each on the user-interface thread.
TEST(WindowMessageSink, PostsFromWorkersArriveInOrderOnTheUserInterfaceThread) {
    WindowMessageSink sink;
    InvokableWindow window;
    const MessageTarget target = sink.addWindow(&window);
    EXPECT_EQ(target, WindowMessageSink::targetOf(&window));
    EXPECT_TRUE(sink.isRegistered(target));

    std::atomic<int> accepted{0};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            accepted += sink.post(target, 0x464, static_cast<WParam>(i), -i) ? 1 : 0;
    });
    worker.join();
    EXPECT_EQ(accepted, 50);
    EXPECT_TRUE(window.received.empty()); // nothing runs on the worker
    ASSERT_TRUE(waitUntil([&] { return window.received.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(window.received[i].wParam, static_cast<WParam>(i));
        EXPECT_EQ(window.received[i].lParam, -i);
        EXPECT_TRUE(window.received[i].onUiThread);
    }
}

TEST(WindowMessageSink, SendIsDirectOnTheUserInterfaceThreadAndNeverBlocksAWorker) {
    WindowMessageSink sink;
    InvokableWindow window;
    const MessageTarget target = sink.addWindow(&window);
    EXPECT_EQ(sink.send(target, 0x485, 21, 3), 42);
    ASSERT_EQ(window.received.size(), 1u);

    // The user-interface thread waits for the worker; a blocking send would never return.
    std::intptr_t answer = -1;
    // The main thread is blocked in join here, so this send cannot wait for it: it returns 0 and
    // the message arrives later.
    std::thread worker([&] { answer = sink.send(target, 0x484, 5, 1); });
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(window.received.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received[1].message, 0x484u);
    // A target that was never registered gets 0.
    EXPECT_EQ(sink.send(MessageTarget(reinterpret_cast<const void*>(0x10)), 0x484, 1, 1), 0);

    // A window without the handler method takes messages and ignores them.
    QObject plain;
    // A QObject without windowMessage can still be registered; its messages are taken and answered
    // with 0.
    const MessageTarget quiet = sink.addWindow(&plain);
    EXPECT_TRUE(sink.isRegistered(quiet));
    EXPECT_EQ(sink.send(quiet, 0x475, 1, 0), 0);
    EXPECT_TRUE(sink.post(quiet, 0x475, 1, 0));
}

TEST(WindowMessageSink, AWindowThatGoesAwayLosesItsMessagesToTheUndeliveredHandler) {
    WindowMessageSink sink;
    int freed = 0;
    // In this test, wParam owns a heap int, and only this handler frees it when the message cannot
    // be delivered.
    sink.setUndeliveredHandler([&](unsigned message, WParam wParam, LParam) {
        EXPECT_EQ(message, 0x477u);
        delete reinterpret_cast<int*>(wParam);
        ++freed;
    });
    auto window = std::make_unique<QObject>();
    int handled = 0;
    const MessageTarget target = sink.addWindow(window.get(), [&](unsigned, WParam, LParam) -> std::intptr_t {
        ++handled;
        return 0;
    });
    ASSERT_TRUE(sink.post(target, 0x477, reinterpret_cast<WParam>(new int(7)), 0));
    // Destroying the window unregisters it. The queued message goes to the undelivered handler,
    // never to the window's own handler.
    window.reset(); // gone while its message is queued
    EXPECT_FALSE(sink.isRegistered(target));
    EXPECT_FALSE(sink.post(target, 0x477, 0, 0)); // the sender keeps what the message owns
    ASSERT_TRUE(waitUntil([&] { return freed == 1; }));
    EXPECT_EQ(handled, 0);

    // An unregistered window and a null target are refused at once.
    QObject other;
    // A target never added, a null target and a removed window are all refused.
    EXPECT_FALSE(sink.post(WindowMessageSink::targetOf(&other), 0x464, 0, 0));
    EXPECT_FALSE(sink.post(MessageTarget(), 0x464, 0, 0));
    sink.addWindow(&other, [](unsigned, WParam, LParam) -> std::intptr_t { return 0; });
    sink.removeWindow(&other);
    EXPECT_FALSE(sink.post(WindowMessageSink::targetOf(&other), 0x464, 0, 0));
}

// The message queued when the sink goes still reaches the undelivered handler, and waitUntil waits
// for it.
TEST(WindowMessageSink, MessagesQueuedWhenTheSinkGoesAreNotLost) {
    int freed = 0;
    QObject window;
    {
        WindowMessageSink sink;
        sink.setUndeliveredHandler([&](unsigned, WParam wParam, LParam) {
            delete reinterpret_cast<int*>(wParam);
            ++freed;
        });
        const MessageTarget target =
            sink.addWindow(&window, [](unsigned, WParam, LParam) -> std::intptr_t { return 0; });
        ASSERT_TRUE(sink.post(target, 0x477, reinterpret_cast<WParam>(new int(1)), 0));
    }
    ASSERT_TRUE(waitUntil([&] { return freed == 1; }));
}

} // namespace

#include "WindowMessageSinkTests.moc"
