#include "KernelObjectNames.h"

#include "SharedMemControlHandle.h"
#include "kernel/KernelObjects.h"

#include <algorithm>
#include <charconv>

namespace corvanta::DeviceNames {

std::string makePrefix(const std::string& typeWord, int number) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    return typeWord + std::string(digits, ec == std::errc() ? end : digits);
}

std::string uniquePrefix(const std::string& typeWord, const std::vector<SharedMemControlHandle*>& devices) {
    auto inUse = [&](const std::string& prefix) {
        const bool listed = std::any_of(devices.begin(), devices.end(), [&](const SharedMemControlHandle* d) {
            return d && d->strPrefixName == prefix;
        });
        if (listed)
            return true;
        for (const char* suffix : {FreeSuffix, ExecSuffix, DoneSuffix, SharedMemSuffix, SharedSaveMemSuffix})
            if (KernelObjects::exists(objectName(prefix, suffix)))
                return true;
        return false;
    };
    // There are fewer devices than numbers, so the search ends within devices.size() + 1 steps
    // unless objects outlive their devices; the bound keeps it finite either way.
    for (int n = 0; n < 1'000'000; ++n) {
        std::string prefix = makePrefix(typeWord, n);
        if (!inUse(prefix))
            return prefix;
    }
    return {};
}

} // namespace corvanta::DeviceNames
