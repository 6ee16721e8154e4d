/*
 * Holds helpers that modules share for a device's control block: holding its Free mutex, making
 * its reconfigure event, and rechecking channel enables. checkAllChannelEnableAndAnnounce uses the
 * first and last together: lock, check, unlock, then tell the main window only when something
 * changed.
 */
#include "DeviceBlock.h"

#include "ModuleHost.h"
#include "SignalList.h"

#include "kernel/KernelObjects.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"

#include <string>

namespace corvanta {

bool lockFree(SharedMemControlHandle* block, int timeoutMs) {
    if (!block || !block->hFreeMutex)
        return true;
    return block->hFreeMutex->lock(timeoutMs);
}

void unlockFree(SharedMemControlHandle* block) {
    if (block && block->hFreeMutex)
        block->hFreeMutex->unlock();
}

std::shared_ptr<Event> makeReConfigEvent(const SharedMemControlHandle& block) {
    std::shared_ptr<Event> event =
        KernelObjects::createEvent(block.strShowName + "_ReConfig" + std::to_string(block.DeviceIndex), false, false);
    if (event)
        event->reset(); // an event of that name may have been left set
    return event;
}

int checkAllChannelEnableAndAnnounce(SharedMemControlHandle* block, bool doubleMode, const ChannelEnableRule& rule,
                                     int freeWaitMs, SignalTreesRefresh refresh) {
    if (!block || !lockFree(block, freeWaitMs))
        return 0;
    const int changed = checkAllChannelEnable(block, doubleMode, rule);
    unlockFree(block);
    // The post comes after unlockFree, so the mutex is never held while posting.
    if (changed)
        ModuleHost::postToMainWindow(WMU_SIGNAL_TREES_REFRESH, refresh, 0);
    return changed;
}

} // namespace corvanta
