#pragma once
#include "messages/MessageSink.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace corvanta::shell {

// The program's message route: the windows that receive the suite's messages (the main frame, the
// device manager's status page, the bars) are registered here, and engine code posts to them
// through the MessageSink interface from any thread.
//
// A posted message becomes a queued call on the user-interface thread that hands the message to
// the window's handler; the poster never waits. send() from the user-interface thread calls the
// handler at once; from any other thread it is posted instead and answers 0, so a worker never
// blocks on a window whose thread may be waiting for that worker.
//
// A window is unregistered when it is destroyed (or by removeWindow). A post to a window that is
// not registered fails (false), and the message stays with the sender; a message whose window went
// away while it was queued goes to the undelivered handler, which frees what the message owns.
class WindowMessageSink : public MessageSink {
public:
    using Handler = std::function<std::intptr_t(unsigned int message, WParam wParam, LParam lParam)>;
    using UndeliveredHandler = std::function<void(unsigned int message, WParam wParam, LParam lParam)>;

    WindowMessageSink();
    // Messages still queued find the sink gone and go to the undelivered handler.
    ~WindowMessageSink() override;
    WindowMessageSink(const WindowMessageSink&) = delete;
    WindowMessageSink& operator=(const WindowMessageSink&) = delete;

    // The program's one route (made on first use).
    static WindowMessageSink& instance();

    // Registers a window with its handler; the window's target is returned (the address of the
    // window as a QObject). Registering a window again replaces its handler. User-interface thread.
    MessageTarget addWindow(QObject* window, Handler handler);
    // Registers a window whose handler is its invokable method
    // "qlonglong windowMessage(uint, qulonglong, qlonglong)"; a window without one takes its
    // messages and ignores them.
    MessageTarget addWindow(QObject* window);
    void removeWindow(const QObject* window);
    static MessageTarget targetOf(const QObject* window) { return MessageTarget(window); }
    bool isRegistered(MessageTarget target) const;

    void setUndeliveredHandler(UndeliveredHandler handler);

    bool post(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) override;
    std::intptr_t send(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace corvanta::shell
