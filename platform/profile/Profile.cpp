/*
 * Holds the process-wide profile in one atomic pointer; the release store pairs with acquire
 * loads.
 */
#include "Profile.h"

#include <atomic>

namespace corvanta {
namespace {
std::atomic<Profile*> g_current{nullptr};
}

Profile* Profile::current()
{
    return g_current.load(std::memory_order_acquire);
}
void Profile::setCurrent(Profile* profile)
{
    g_current.store(profile, std::memory_order_release);
}

} // namespace corvanta
