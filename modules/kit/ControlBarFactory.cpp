#include "ControlBarFactory.h"

#include <atomic>

namespace corvanta {
namespace {

// Device types are small numbers (DeviceCodes.h). Plain atomics need no destruction, so a
// library that unregisters while the process ends never meets a destroyed table.
constexpr int kTypeCount = 16;
std::atomic<ControlBarFactory*> g_factories[kTypeCount];

} // namespace

void setControlBarFactory(int deviceType, ControlBarFactory* factory) {
    if (deviceType >= 0 && deviceType < kTypeCount)
        g_factories[deviceType].store(factory);
}

ControlBarFactory* controlBarFactory(int deviceType) {
    if (deviceType < 0 || deviceType >= kTypeCount)
        return nullptr;
    return g_factories[deviceType].load();
}

} // namespace corvanta
