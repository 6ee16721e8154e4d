/*
 * Routes messages to registered QObjects, keyed by each object's address. A shared State holds,
 * under one mutex, the key-to-window map, the undelivered handler and a closed flag. post checks
 * registration, then queues a lambda on the application object that holds a shared_ptr to State,
 * so State outlives the sink for messages still queued. Each delivery looks its handler up again
 * and otherwise calls the undelivered handler. The destroyed connections hold only a weak_ptr, so
 * a window's destruction never keeps State alive. send calls the handler directly on the
 * user-interface thread and posts from any other.
 */
#include "shell/WindowMessageSink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <map>
#include <mutex>

namespace corvanta::shell {

struct WindowMessageSink::State {
    struct Window {
        // A QPointer makes handlerOf treat a window destroyed but not yet erased as absent.
        QPointer<QObject> object;
        Handler handler;
        // Kept so a re-registration or removal can disconnect the erase lambda it no longer needs.
        QMetaObject::Connection destroyed;
    };

    mutable std::mutex mutex;
    std::map<const void*, Window> windows;
    UndeliveredHandler undelivered;
    // Set by the destructor: afterwards handlerOf answers empty, so every queued delivery goes to
    // the undelivered handler.
    bool closed = false;

    // The window's handler when it is registered and alive; empty otherwise.
    Handler handlerOf(const void* key) const {
        // The handler is copied out under the lock and called after it is released, so a handler
        // that posts, registers or removes does not block on the mutex.
        std::lock_guard lock(mutex);
        const auto it = windows.find(key);
        if (closed || it == windows.end() || !it->second.object)
            return {};
        return it->second.handler;
    }

    // Copied under the lock and called outside it, for the same reason as handlerOf.
    void dropUndelivered(unsigned int message, WParam wParam, LParam lParam) const {
        UndeliveredHandler handler;
        {
            std::lock_guard lock(mutex);
            handler = undelivered;
        }
        if (handler)
            handler(message, wParam, lParam);
    }
};

namespace {

// False when no application object exists yet.
bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

WindowMessageSink::WindowMessageSink() : m_state(std::make_shared<State>()) {}

// Disconnects every destroyed connection under the lock; the undelivered handler is kept for
// messages still queued.
WindowMessageSink::~WindowMessageSink() {
    std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
    for (auto& [key, window] : m_state->windows)
        QObject::disconnect(window.destroyed);
    m_state->windows.clear();
}

WindowMessageSink& WindowMessageSink::instance() {
    static WindowMessageSink sink;
    return sink;
}

MessageTarget WindowMessageSink::addWindow(QObject* window, Handler handler) {
    if (!window)
        return {};
    // Cast to QObject before void*, so the key equals the address targetOf and removeWindow use.
    const void* key = static_cast<const QObject*>(window);
    std::weak_ptr<State> weak = m_state;
    std::lock_guard lock(m_state->mutex);
    // operator[] creates the entry or reuses the one a window already has, and the old connection
    // is dropped first so each window holds one.
    auto& entry = m_state->windows[key];
    QObject::disconnect(entry.destroyed);
    entry.object = window;
    entry.handler = std::move(handler);
    // Captures the key, not the window, and a weak_ptr: if the state is gone the lambda does
    // nothing.
    entry.destroyed = QObject::connect(window, &QObject::destroyed, [weak, key] {
        if (const auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->windows.erase(key);
        }
    });
    return MessageTarget(key);
}

MessageTarget WindowMessageSink::addWindow(QObject* window) {
    if (!window)
        return {};
    // A window without the method takes its messages and does nothing with them.
    const bool invokable = window->metaObject()->indexOfMethod("windowMessage(uint,qulonglong,qlonglong)") >= 0;
    // Checked again at each call, since a message can reach the handler after the object went
    // away.
    QPointer<QObject> guard(window);
    return addWindow(window, [guard, invokable](unsigned int message, WParam wParam, LParam lParam) -> std::intptr_t {
        qlonglong result = 0;
        // The result stays 0 when the method is missing or the object is gone.
        if (guard && invokable)
            QMetaObject::invokeMethod(guard.data(), "windowMessage", Qt::DirectConnection,
                                      Q_RETURN_ARG(qlonglong, result), Q_ARG(uint, message),
                                      Q_ARG(qulonglong, static_cast<qulonglong>(wParam)),
                                      Q_ARG(qlonglong, static_cast<qlonglong>(lParam)));
        return static_cast<std::intptr_t>(result);
    });
}

void WindowMessageSink::removeWindow(const QObject* window) {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->windows.find(static_cast<const void*>(window));
    if (it == m_state->windows.end())
        return;
    QObject::disconnect(it->second.destroyed);
    m_state->windows.erase(it);
}

// True only while the window is registered and alive and the sink is not closed.
bool WindowMessageSink::isRegistered(MessageTarget target) const {
    return static_cast<bool>(m_state->handlerOf(target.handle()));
}

void WindowMessageSink::setUndeliveredHandler(UndeliveredHandler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->undelivered = std::move(handler);
}

bool WindowMessageSink::post(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application, a null target or an unregistered window nothing is queued and the
    // sender keeps what the message owns.
    if (!app || !target || !m_state->handlerOf(target.handle()))
        return false;
    const void* key = target.handle();
    std::shared_ptr<State> state = m_state;
    // Queued to the application object, which outlives every window: a window that goes away
    // meanwhile is noticed at delivery, and what the message owns is not lost with it.
    return QMetaObject::invokeMethod(
        app,
        [state, key, message, wParam, lParam] {
            // Looked up again at delivery, since the window may have been removed or destroyed
            // while the call waited in the queue.
            if (const Handler handler = state->handlerOf(key))
                handler(message, wParam, lParam);
            else
                state->dropUndelivered(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

std::intptr_t WindowMessageSink::send(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) {
    if (!onUiThread()) {
        post(target, message, wParam, lParam);
        return 0;
    }
    // An unregistered or dead target answers 0 on the user-interface thread.
    const Handler handler = m_state->handlerOf(target.handle());
    return handler ? handler(message, wParam, lParam) : 0;
}

} // namespace corvanta::shell
