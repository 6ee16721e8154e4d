#pragma once
// The host side of the logic analyzer, as small as the tests need it: opening with both supplies,
// the set-up in the logic-analyzer module's order, the status poll and the read-out.
#include "ScopeHost.h"

#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/UsbDeviceId.h"

#include <array>
#include <cstdint>

namespace lahost {

struct Settings {
    int clockCode = 0x80;       // register 52
    bool doubleMode = false;    // register 55
    int memoryNumber = 0;       // 2048 << n samples
    std::int64_t position = -1; // -1: the middle
    int dacCode = 128;          // register 24: about 1.24 V at the comparators
    // Per channel 1 low, 0 high, 3 any (registers 128-130); the external input's the same.
    std::array<int, 9> pattern{3, 3, 3, 3, 3, 3, 3, 3, 3};
    int externalPattern = 3;
    int edgeChannel = -1; // with edgeKind 1 rising, 2 falling, 3 either
    int edgeKind = 0;
    int externalEdge = 0;
    bool externalSource = false;
    int triggerCount = 1;
};

inline std::int64_t samples(int memoryNumber) {
    return std::int64_t(2048) << memoryNumber;
}

inline std::int64_t positionOf(const Settings& s) {
    return s.position >= 0 ? s.position : samples(s.memoryNumber) / 2 - 1;
}

class Host : public scopehost::Host {
public:
    explicit Host(CCablor& usb) : scopehost::Host(usb, 5) {}

    bool open(const USB_DEVICE_ALL_ID& id) { return openPowered(id); }
    bool write24(int reg, std::int64_t value) {
        return write(reg, value) && write(reg + 1, value >> 8) && write(reg + 2, value >> 16);
    }

    bool config(const Settings& s) {
        const std::int64_t L = samples(s.memoryNumber), P = positionOf(s);
        if (!write(24, s.dacCode) || !write(52, s.clockCode) || !write(55, s.doubleMode ? 1 : 0) ||
            !write(53, s.memoryNumber))
            return false;
        if (!write(99, P) || !write(100, P >> 8) || !write(101, (P >> 16) & 0x7F) || !write24(96, L - P - 1))
            return false;
        if (!write(142, 0) || !write(140, s.triggerCount) || !write(141, s.triggerCount >> 8) || !write(143, 0))
            return false;
        int regs[3] = {0, 0, 0};
        for (int ch = 0; ch < 9; ++ch)
            regs[ch / 4] |= (s.pattern[static_cast<std::size_t>(ch)] & 3) << (2 * (ch % 4));
        regs[2] |= (s.externalPattern & 3) << 2;
        int edge = s.edgeChannel >= 0 ? (s.edgeChannel | s.edgeKind << 4) : 0;
        edge |= s.externalEdge << 6;
        return write(128, regs[0]) && write(129, regs[1]) && write(130, regs[2]) && write(137, edge) &&
               write(138, s.externalSource ? 2 : 0);
    }

    bool arm(const Settings& s) { return reset() && config(s) && enable() && start(); }
};

} // namespace lahost
