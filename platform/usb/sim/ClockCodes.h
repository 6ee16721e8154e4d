#pragma once
#include <cstdint>

namespace corvanta::usbsim {

// The sample clock of a clock code (register 52): 0x88 is 1 Hz; 0x80 + 16 d + s (d 0..7,
// s 0..2) is 10^(8 - d) x {1, 0.5, 0.25}[s] Hz. Returns the period in nanoseconds; codes
// outside the table run the clock at 1 MHz.
inline double clockCodePeriodNs(std::uint8_t code) {
    if (code == 0x88)
        return 1e9;
    int decade = (code >> 4) - 8;
    int step = code & 0x0F;
    if (decade < 0 || decade > 7 || step > 2)
        return 1000.0;
    double rate = 1e8;
    for (int i = 0; i < decade; ++i)
        rate /= 10.0;
    static const double kSteps[3] = {1.0, 0.5, 0.25};
    return 1e9 / (rate * kSteps[step]);
}

// A 24-bit little-endian value of three registers.
inline std::uint32_t le24(std::uint8_t lo, std::uint8_t mid, std::uint8_t hi) {
    return static_cast<std::uint32_t>(lo) | static_cast<std::uint32_t>(mid) << 8 | static_cast<std::uint32_t>(hi) << 16;
}

} // namespace corvanta::usbsim

namespace corvanta::usbsim {

// The frequency counter's registers 48-50 for a measured frequency: state (bit 0 ready, bit 1
// overflow, bits 2-3 range x1, x10, x100, x1000) and the 16-bit count in that range.
inline void encodeFrequency(double hz, std::uint8_t out[3]) {
    std::uint8_t state = 0x01;
    long value = 0xFFFF;
    double scale = 1.0;
    int range = 0;
    for (; range < 4; ++range, scale *= 10.0)
        if (hz / scale <= 65535.0)
            break;
    if (range == 4) {
        state |= 0x02 | 0x0C;
    } else {
        state |= static_cast<std::uint8_t>(range << 2);
        value = static_cast<long>(hz / scale + 0.5);
    }
    out[0] = state;
    out[1] = static_cast<std::uint8_t>(value);
    out[2] = static_cast<std::uint8_t>(value >> 8);
}

// The FIFO status rule: empty when bit 2 is set, or bit 0 is set with bits 1 and 3 clear.
inline bool fifoStatusEmpty(std::uint8_t status) {
    return (status & 0x04) || ((status & 0x01) && !(status & 0x0A));
}

} // namespace corvanta::usbsim
