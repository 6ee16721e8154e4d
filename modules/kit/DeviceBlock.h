#pragma once
#include <memory>

struct SharedMemControlHandle;

namespace corvanta {

class Event;
struct ChannelEnableRule;

// What an instrument module does with its device's control block the same way whatever the model.

// Takes the block's Free mutex, waiting at most timeoutMs; false when it was not had in time.
// True at once without a block or for a block without the mutex: nobody else can hold it then.
bool lockFree(SharedMemControlHandle* block, int timeoutMs);
// Gives the Free mutex back (nothing without a block or mutex).
void unlockFree(SharedMemControlHandle* block);

// The device's reconfigure event (auto-reset, not set), named after the block's display name and
// index so that every device has its own: "<name>_ReConfig<index>".
std::shared_ptr<Event> makeReConfigEvent(const SharedMemControlHandle& block);

// What a module's WMU_SIGNAL_TREES_REFRESH asks (its wParam): the mixed-signal instrument and the
// oscilloscope have the trees repainted; the logic analyzer has each tree also rebuild its probe
// and cursor data.
enum SignalTreesRefresh : int {
    TreesRepaint = 0,
    TreesRebuild = 1,
};

// CheckAllChannelEnable after the module has brought its sample mode up to date: the enable flags
// are made to fit the mode (checkAllChannelEnable) under the block's Free mutex, waiting at most
// freeWaitMs, and WMU_SIGNAL_TREES_REFRESH (wParam `refresh`) goes to the main window when a flag
// changed. 1 when one did; 0 without a block or when the mutex was not had in time.
int checkAllChannelEnableAndAnnounce(SharedMemControlHandle* block, bool doubleMode, const ChannelEnableRule& rule,
                                     int freeWaitMs, SignalTreesRefresh refresh = TreesRepaint);

} // namespace corvanta
