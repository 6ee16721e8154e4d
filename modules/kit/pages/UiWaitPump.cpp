#include "kit/pages/UiWaitPump.h"

#include "kit/WaitDispatch.h"

#include <QCoreApplication>
#include <QThread>

namespace corvanta {

UiWaitPump::UiWaitPump() {
    setWaitDispatcher([] {
        QCoreApplication* app = QCoreApplication::instance();
        // A device thread's wait has no messages of its own to handle.
        if (!app || QThread::currentThread() != app->thread())
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

UiWaitPump::~UiWaitPump() {
    setWaitDispatcher(nullptr);
}

} // namespace corvanta
