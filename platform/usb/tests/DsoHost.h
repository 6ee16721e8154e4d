/*
 * Turns a Settings value into the oscilloscope's register, relay and converter writes and sends
 * them through a CCablor. The free functions derive single values such as depth, trigger position,
 * clock code, converter codes and gain tables. Host::config writes them in one fixed order, ending
 * with the trigger type, and arm wraps it between the base class's reset and its enable and start.
 */
#pragma once
// The host side of the oscilloscope, as small as the tests need it: opening, control bits, the
// complete set-up in its fixed order, the status poll and the read-out, with the register
// sequences of the oscilloscope module.
#include "ScopeHost.h"

#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/UsbDeviceId.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dsohost {

struct Channel {
    int vdiv = 2;          // 0..10: 5 V .. 2 mV per division
    int coupling = 1;      // 0 GND, 1 DC, 2 AC
    double dcOffset = 0.0; // converter volts
    double triggerLevel = 0.0;
    int phase1 = 0, phase2 = 0, triggerCal = 0; // calibration corrections
};

struct Settings {
    int rateCode = 21;          // 0..25 (25: 200 MHz double mode)
    int memoryNumber = 0;       // 2048 << n samples per channel
    std::int64_t position = -1; // -1: the middle
    int source = 0;             // 0 CH1, 1 CH2, 2 external
    int condition = 3;          // 0 any, 3 rising, 4 falling, 5 either, 6 positive pulse, 7 negative pulse
    int externalCondition = 3;
    int comparison = 0; // pulse-width comparison 0..8
    double width1Ns = 0, width2Ns = 0;
    int runType = 1;
    int triggerCount = 1;
    std::array<Channel, 2> ch;
};

// Samples per channel: memoryNumber 0 gives 2048, and 6 gives 131072.
inline std::int64_t samples(int memoryNumber) {
    return std::int64_t(2048) << memoryNumber;
}

// A negative position puts the trigger just before the middle, so 2048 samples give 1023.
inline std::int64_t positionOf(const Settings& s) {
    return s.position >= 0 ? s.position : samples(s.memoryNumber) / 2 - 1;
}

// Rate codes 1..23 fall in groups of three per decade. For example, rateCode 21 gives decade 1 and
// step 0, so 0x90, while rateCode 1 gives 0xF2. Codes at or below 0 and at or above 24 take fixed
// values.
inline int clockCode(int rateCode) {
    if (rateCode <= 0)
        return 0x88;
    if (rateCode >= 24)
        return 0x80;
    int decade = 7 - (rateCode - 1) / 3;
    int step = 2 - (rateCode - 1) % 3;
    return 0x80 + 16 * decade + step;
}

// Sample period in ns; rateCode must lie in 0..25. A code of 21 gives 100 ns, and 25 gives 5 ns.
inline double periodNs(int rateCode) {
    static const double p[26] = {1e9, 4e8, 2e8, 1e8,  4e7,  2e7,  1e7, 4e6, 2e6, 1e6, 4e5, 2e5, 1e5,
                                 4e4, 2e4, 1e4, 4000, 2000, 1000, 400, 200, 100, 40,  20,  10,  5};
    return p[rateCode];
}

// Maps converter volts -1.25..1.25 onto 4096 codes over 2.5 V, truncated toward zero, so 0 V gives
// 2048.
inline int dacCode(double v) {
    return static_cast<int>((v + 1.25) * 4096 * 0.4);
}

inline double gain(int vdiv) {
    static const double g[11] = {2, 0.5, 1, 2, 0.5, 1, 2, 5, 10, 20, 50};
    return g[vdiv];
}

inline int gainCode(int vdiv) {
    static const int c[11] = {0x21, 0x08, 0x10, 0x21, 0x08, 0x10, 0x21, 0x43, 0x98, 0xB0, 0xFF};
    return c[vdiv];
}

// Mirrors the bit order. The relay bytes go out reversed, so 0x34 becomes 0x2C.
inline std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            r |= static_cast<std::uint8_t>(0x80 >> i);
    return r;
}

class Host : public scopehost::Host {
public:
    explicit Host(CCablor& usb) : scopehost::Host(usb, 2) {} // a word: one byte of each converter

    // Fails at the first failing step. The PLL reset comes only after the 200 ms wait that follows
    // FPGA power-up.
    bool open(const USB_DEVICE_ALL_ID& id) {
        if (!m_usb.GetUSBDevice(&id) || !m_usb.Set_FPGA_Power_On())
            return false;
        corvanta::deviceSleepMs(200);
        return control(0x80) && control(0x00); // PLL reset
    }
    // Writes three bytes, lowest first, to reg, reg + 1 and reg + 2.
    bool write24(int reg, std::int64_t value) {
        return write(reg, value) && write(reg + 1, value >> 8) && write(reg + 2, value >> 16);
    }

    bool config(const Settings& s, int phase = 0) {
        const bool dbl = s.rateCode == 25;
        // A gain written to register 20 or 21 takes effect only once register 19 is written with
        // that channel's bit.
        if (!write(20, gainCode(s.ch[0].vdiv)) || !write(19, 1))
            return false;
        corvanta::deviceSleepMs(10);
        if (!write(21, gainCode(s.ch[1].vdiv)) || !write(19, 2))
            return false;
        static const int att1[11] = {0x0C, 0x08, 0x08, 0x08, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
        static const int att2[11] = {0x30, 0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
        // A grounded channel (coupling 0) sets none of its bits in the input relay byte, and AC
        // coupling adds one more bit.
        int input = 0;
        if (s.ch[0].coupling != 0)
            input |= att1[s.ch[0].vdiv] | (s.ch[0].coupling == 2 ? 0x02 : 0);
        if (s.ch[1].coupling != 0)
            input |= att2[s.ch[1].vdiv] | (s.ch[1].coupling == 2 ? 0x40 : 0);
        int mode = 0x20 | (dbl ? 0x14 : 0);
        if (!m_usb.Set_OSCO_Relay(0, reversed(static_cast<std::uint8_t>(mode)),
                                  reversed(static_cast<std::uint8_t>(input))))
            return false;
        // The slots are ordered CH1 trigger, CH1 offset, CH2 offset, CH2 trigger, and slot i goes
        // to the converter with mask 1 << i.
        int codes[4];
        for (int c = 0; c < 2; ++c) {
            const Channel& k = s.ch[static_cast<std::size_t>(c)];
            int trig = dacCode(k.triggerLevel) + (phase == 0 ? k.triggerCal : 0);
            // The offset is divided by the channel's gain before conversion. Phase 0 adds
            // triggerCal, phase 1 leaves out phase1, and phase2 always applies.
            int off = dacCode(k.dcOffset / gain(k.vdiv)) - (phase == 1 ? 0 : k.phase1) - k.phase2;
            codes[c == 0 ? 0 : 3] = trig;
            codes[c == 0 ? 1 : 2] = off;
        }
        for (int i = 0; i < 4; ++i)
            if (!m_usb.Set_DA_I2C_Data(static_cast<unsigned char>(1 << i), 0, 0, 1, codes[i]))
                return false;
        const std::int64_t L = samples(s.memoryNumber), P = positionOf(s);
        if (!write(52, clockCode(s.rateCode)) || !write(55, dbl ? 1 : 0) ||
            !write(53, s.memoryNumber >= 1 && s.memoryNumber <= 10 ? s.memoryNumber : 0))
            return false;
        // The position fills 23 bits. The post-trigger length L - P - 1 is written only when P
        // lies inside the memory, so 2048 and 1023 give 1024.
        if (!write(99, P) || !write(100, P >> 8) || !write(101, (P >> 16) & 0x7F))
            return false;
        if (L > P && !write24(96, L - P - 1))
            return false;
        // A single run (runType 0) counts one trigger. Register 142 is cleared before the count
        // bytes and the source, which is shifted up two bits.
        int count = s.runType == 0 ? 1 : s.triggerCount;
        if (!write(142, 0) || !write(140, count) || !write(141, count >> 8) || !write(143, s.source << 2))
            return false;
        // Widths are converted from ns to tenths of ns and truncated, so 2500 ns gives 250.
        // Comparison 4 uses t1 for both, comparison 6 puts the smaller value first and comparison
        // 7 the larger.
        std::int64_t t1 = static_cast<std::int64_t>(s.width1Ns * 1000) / 10000;
        std::int64_t t2 = static_cast<std::int64_t>(s.width2Ns * 1000) / 10000;
        if (s.comparison == 4)
            t2 = t1;
        else if (s.comparison == 6 && t1 > t2)
            std::swap(t1, t2);
        else if (s.comparison == 7 && t1 < t2)
            std::swap(t1, t2);
        if (!write24(128, t1) || !write24(131, t2))
            return false;
        return write(137, triggerType(s));
    }

    // Edge conditions 3..5 give 1..3, plus 4 when more than one edge is counted, so rising with a
    // count of 3 gives 5. Pulse conditions add the comparison bits, so condition 6 with comparison
    // 6 gives 0x3A. Any other condition gives 0.
    static int triggerType(const Settings& s) {
        int c = s.source == 2 ? s.externalCondition : s.condition;
        static const int bits[9] = {0x10, 0x10, 0x10, 0x10, 0x20, 0, 0x30, 0x70, 0};
        int cmp = s.comparison >= 0 && s.comparison < 9 ? bits[s.comparison] : 0;
        if (c >= 3 && c <= 5)
            return (c - 2) + (s.triggerCount != 1 ? 4 : 0);
        if (c == 6)
            return 0x0A + cmp;
        if (c == 7)
            return 0x09 + cmp;
        if (c == 8)
            return 0x89 + cmp;
        return 0;
    }

    bool arm(const Settings& s, int phase = 0) { return reset() && config(s, phase) && enable() && start(); }
};

} // namespace dsohost
