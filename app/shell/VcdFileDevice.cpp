/*
 * Recognises VCD file names by their extension and hands such an open file to the device manager
 * as a new file device.
 */
#include "shell/VcdFileDevice.h"

#include "core/Kivaro.h"
#include "store/KernelObjectNames.h"

bool IsVcdFileName(const std::string& name) {
    if (name.size() < 4)
        return false;
    // For example, "clip.VcD" gives the tail ".VcD", which matches once lowered; only ASCII
    // capitals are lowered, without any locale.
    const std::string tail = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return tail[0] == '.' && lower(tail[1]) == 'v' && lower(tail[2]) == 'c' && lower(tail[3]) == 'd';
}

BOOL OpenVcdAsFileDevice(const std::string& name, corvanta::io::ByteReader& file) {
    if (!IsVcdFileName(name))
        return 0;
    const std::string sketch = NominateDeviceSketch("FILE");
    const std::string prefix =
        corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize());
    return AddVCDFile(prefix, name, sketch, file) ? 1 : 0;
}
