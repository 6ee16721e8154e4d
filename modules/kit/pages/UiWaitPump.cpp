#include "kit/pages/UiWaitPump.h"

#include "kit/WaitDispatch.h"

#include <QCoreApplication>
#include <QThread>

namespace corvanta {

UiWaitPump::UiWaitPump() {
    setWaitDispatcher([](WaitFlow flow) {
        QCoreApplication* app = QCoreApplication::instance();
        // A device thread's wait has no messages of its own to handle.
        if (!app || QThread::currentThread() != app->thread())
            return false;
        QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents;
        // The window system's paint events come with the posted events; only the timers can be
        // left out (X11ExcludeTimers is honoured by every Unix event dispatcher, not only X11's).
        if (flow == WaitFlow::NoTimers)
            flags |= QEventLoop::X11ExcludeTimers;
        QCoreApplication::processEvents(flags);
        return true;
    });
}

UiWaitPump::~UiWaitPump() {
    setWaitDispatcher(nullptr);
}

} // namespace corvanta
