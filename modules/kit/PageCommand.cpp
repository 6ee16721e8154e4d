/*
 * Sends page commands through the module host, either posted or sent through its message sink, and
 * keeps one replaceable beep callback shared under a mutex.
 */
#include "PageCommand.h"

#include "ModuleHost.h"

#include <memory>
#include <mutex>

namespace corvanta {
namespace {

std::mutex g_mutex;
std::shared_ptr<const std::function<void()>> g_beep;

} // namespace

bool postPageCommand(MessageTarget page, unsigned int commandId) {
    return ModuleHost::postTo(page, WM_COMMAND, commandId, 0);
}

bool sendPageCommand(MessageTarget page, unsigned int commandId) {
    MessageSink* sink = ModuleHost::messageSink();
    if (!sink || !page)
        return false;
    sink->send(page, WM_COMMAND, commandId, 0);
    return true;
}

void setSystemBeep(std::function<void()> beep) {
    std::lock_guard lock(g_mutex);
    g_beep = beep ? std::make_shared<const std::function<void()>>(std::move(beep)) : nullptr;
}

void systemBeep() {
    std::shared_ptr<const std::function<void()>> beep;
    {
        std::lock_guard lock(g_mutex);
        // Copying the pointer under the lock and calling it after the lock is released lets the
        // callback run unlocked, and keeps it alive if setSystemBeep replaces it meanwhile.
        beep = g_beep;
    }
    if (beep)
        (*beep)();
}

} // namespace corvanta
