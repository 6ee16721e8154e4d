#include "ControlBarFactory.h"

#include "store/SharedMemControlHandle.h"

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

std::string barStateProfileName(const char* key, const SharedMemControlHandle* handle) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = key;
    if (handle == nullptr)
        return name;
    name += '_';
    for (std::uint8_t b : handle->USB_ALL_ID.SerialNumber) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

} // namespace corvanta
