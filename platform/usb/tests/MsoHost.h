/*
 * Turns a Settings value into the mixed-signal instrument's register and converter writes, and
 * picks samples back out of its read-out. Free helpers derive the codes: sample count, trigger
 * position, rate code, offset and threshold codes, the relay byte. Host::config sends the relay
 * byte, then four converter codes, then rate, depth, position, delay, trigger count, pattern and
 * edge registers, returning false at the first failed write. arm wraps config in reset, enable and
 * start. word, analogCode and bit decode the read-out, five bytes per sample with the low byte
 * first.
 */
#pragma once
// The host side of the mixed-signal instrument, as small as the tests need it: opening, the
// control bits, the complete set-up in its fixed order, the status poll and the read-out, each
// with the register sequence the device module uses.
#include "ScopeHost.h"

#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/UsbDeviceId.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace msohost {

struct Settings {
    int rateIndex = 25;         // frequency index 0..27
    int memoryNumber = 0;       // 2048 << n samples
    std::int64_t position = -1; // trigger position; -1: the middle
    int vdiv = 0;               // volts-per-division index
    int inputMode = 1;          // 0 ground, 1 and 2 the two couplings
    double dcOffset = 0.0;      // AD-relative cursor levels
    double triggerLevel = 0.0;
    int source = 1;          // 0 logic, 1 analog, 2 external
    int analogCondition = 3; // 1 high, 2 low, 3 rising, 4 falling, 5 either
    int externalCondition = 3;
    std::array<int, 18> conditions{};
    int runType = 0;
    int triggerCount = 1;
    double thresholdA = 1.5, thresholdB = 1.5;
    double thresholdAdjustA = 0.0, thresholdAdjustB = 0.0;
    int offsetCorrection = 0; // subtracted from the offset code
    int triggerAdjust = 0;    // added to the trigger code (mode 0)
    int extClockEdge = 4;
};

inline std::int64_t samples(int memoryNumber) {
    // Depths outside 0..10 fall back to 2048 samples; memoryNumber 3 gives 16384.
    return (memoryNumber >= 0 && memoryNumber <= 10) ? std::int64_t(2048) << memoryNumber : 2048;
}

inline std::int64_t positionOf(const Settings& s) {
    // With -1 the trigger sits just before the middle: 2048 samples give position 1023.
    return s.position >= 0 ? s.position : samples(s.memoryNumber) / 2 - 1;
}

inline int rateCode(const Settings& s) {
    static const int codes[28] = {0,    0x88, 0xF2, 0xF1, 0xF0, 0xE2, 0xE1, 0xE0, 0xD2, 0xD1, 0xD0, 0xC2, 0xC1, 0xC0,
                                  0xB2, 0xB1, 0xB0, 0xA2, 0xA1, 0xA0, 0x92, 0x91, 0x90, 0x82, 0x81, 0x80, 0x80, 0x80};
    // Index 0 selects the external clock, and extClockEdge 3 gives code 9, any other value 8.
    if (s.rateIndex == 0)
        return s.extClockEdge == 3 ? 9 : 8;
    // Indexes 25 to 27 share one code, and config tells 26 apart only through register 55; an
    // index out of range gives 0x90.
    return (s.rateIndex >= 0 && s.rateIndex < 28) ? codes[s.rateIndex] : 0x90;
}

inline double periodNs(int rateIndex) {
    static const double p[28] = {0,   1e9, 4e8, 2e8,  1e8,  4e7,  2e7, 1e7, 4e6, 2e6, 1e6, 4e5, 2e5, 1e5,
                                 4e4, 2e4, 1e4, 4000, 2000, 1000, 400, 200, 100, 40,  20,  10,  5,   2};
    // No range check, so rateIndex must be 0..27; index 0 gives 0 and index 25 gives 10 ns.
    return p[rateIndex];
}

inline int offsetCode(double v) {
    // No clamp and the cast truncates: 0 V gives 1.25 * 409.6 = 512.
    return static_cast<int>((v + 1.25) * 1024 * 0.4);
}

inline int thresholdCode(double v) {
    v = std::fmax(-10.0, std::fmin(10.0, v));
    // Clamped to ±10 V, then 18.75 V spread over 1024 codes: 0 V gives 512, and 10 V would give
    // 1058, so it is capped at 1023.
    return std::min(1023, static_cast<int>((v + 9.375) * 1024 / 18.75));
}

inline int levelCode(int condition) {
    // Every condition except 1 and 2, including the unset 0 and the edge kinds, gives 3.
    return condition == 1 ? 1 : condition == 2 ? 0 : 3;
}

inline std::uint8_t relayByte(int vdiv, int inputMode) {
    static const std::uint8_t add[11] = {0x32, 0x36, 0x10, 0x12, 0x16, 0x20, 0x22, 0x26, 0xA6, 0xAA, 0xAE};
    std::uint8_t b = inputMode == 2 ? 0x40 : 0;
    // A vdiv out of range takes the same entry as vdiv 0.
    b |= (vdiv >= 0 && vdiv <= 10) ? add[vdiv] : 0x32;
    if (inputMode == 0)
        b &= static_cast<std::uint8_t>(~0x30);
    return b;
}

class Host : public scopehost::Host {
public:
    explicit Host(CCablor& usb) : scopehost::Host(usb, 5) {} // a 40-bit word: the pods and the analog value

    bool open(const USB_DEVICE_ALL_ID& id) { return openPowered(id); }
    bool config(const Settings& s, int mode = 0) {
        const std::int64_t L = samples(s.memoryNumber);
        const std::int64_t P = positionOf(s);
        if (!m_usb.Set_OSCO_Relay(relayByte(s.vdiv, s.inputMode)))
            return false;
        double va, vb;
        if (mode == 0) {
            // With thresholdA 1.5 and no adjustment, va is -1.0 V.
            va = s.thresholdAdjustA - s.thresholdA + 0.5;
            vb = s.thresholdB > 0 ? s.thresholdAdjustB - s.thresholdB + 0.3 * s.thresholdB
                                  : s.thresholdAdjustB - s.thresholdB - 0.1 * s.thresholdB;
        } else {
            va = s.thresholdA;
            vb = s.thresholdB;
        }
        // The offset correction applies in every mode but 1, the trigger adjustment only in mode
        // 0.
        int offset = offsetCode(s.dcOffset) - (mode == 1 ? 0 : s.offsetCorrection);
        int trigger = offsetCode(s.triggerLevel) + (mode == 0 ? s.triggerAdjust : 0);
        const int codes[4] = {trigger, offset, thresholdCode(va), thresholdCode(vb)};
        // Converter i is chosen by bit 1 << i, so trigger, offset, threshold A and threshold B go
        // out in that order, each code shifted left by two.
        for (int i = 0; i < 4; ++i)
            if (!m_usb.Set_DA_I2C_Data(static_cast<unsigned char>(1 << i), 0, 0, 1, codes[i] << 2))
                return false;
        // Depths 3..10 are written as n - 2; depths 0..2 all write 0.
        int memoryCode = s.memoryNumber >= 3 && s.memoryNumber <= 10 ? s.memoryNumber - 2 : 0;
        if (!write(52, rateCode(s)) || !write(55, s.rateIndex == 26 ? 1 : 0) || !write(53, memoryCode))
            return false;
        if (!write(99, P & 0xFF) || !write(100, (P >> 8) & 0xFF) || !write(101, (P >> 16) & 0x7F))
            return false;
        if (!write(102, 0x34) || !write(103, 0x12))
            return false;
        // With 2048 samples and position 1023 the delay is 1025.
        const std::int64_t delay = L - P;
        if (!write(96, delay & 0xFF) || !write(97, (delay >> 8) & 0xFF) || !write(98, (delay >> 16) & 0xFF))
            return false;
        int count = s.triggerCount;
        if (!write(142, 0) || !write(140, count & 0xFF) || !write(141, (count >> 8) & 0xFF) || !write(143, 0))
            return false;
        std::uint8_t pattern[5] = {};
        // Two bits a channel, four channels a byte: channels 16 and 17 land in bits 0-3 of byte 4,
        // the analog level in bits 4-5 and the external one in bits 6-7.
        for (int c = 0; c < 18; ++c)
            pattern[c / 4] |=
                static_cast<std::uint8_t>(levelCode(s.conditions[static_cast<std::size_t>(c)]) << (2 * (c % 4)));
        pattern[4] |=
            static_cast<std::uint8_t>(levelCode(s.analogCondition) << 4 | levelCode(s.externalCondition) << 6);
        for (int i = 0; i < 5; ++i)
            if (!write(128 + i, pattern[i]))
                return false;
        int edge = 0;
        // Only the first channel with an edge condition (3..5) reaches register 137, as edge kind
        // 1..3 in bits 6-7 above its channel number.
        for (int c = 0; c < 18; ++c) {
            int d = s.conditions[static_cast<std::size_t>(c)];
            if (d >= 3 && d <= 5) {
                edge = (d - 2) << 6 | c;
                break;
            }
        }
        if (!write(137, edge))
            return false;
        auto edgeBits = [](int c) { return c >= 3 && c <= 5 ? c - 2 : 0; };
        int mode138 = edgeBits(s.analogCondition) | edgeBits(s.externalCondition) << 2 | s.source << 4;
        // Bit 0x40 is set only with a nonzero run type and a trigger count above 1.
        if ((s.runType != 0 ? s.triggerCount : 1) > 1)
            mode138 |= 0x40;
        return write(138, mode138);
    }

    // Reset, set up, enable and start.
    bool arm(const Settings& s, int mode = 0) { return reset() && config(s, mode) && enable() && start(); }
};

inline std::uint64_t word(const std::vector<std::uint8_t>& bytes, std::int64_t k) {
    std::uint64_t w = 0;
    // Sample k starts at byte 5k, so bytes must hold at least 5(k + 1) bytes.
    for (int b = 0; b < 5; ++b)
        w |= static_cast<std::uint64_t>(bytes[static_cast<std::size_t>(5 * k + b)]) << (8 * b);
    return w;
}

inline int analogCode(std::uint64_t w) {
    // The analog value is the ten bits starting at bit 18.
    return static_cast<int>((w >> 18) & 0x3FF);
}

inline bool bit(std::uint64_t w, int b) {
    return (w >> b) & 1;
}

} // namespace msohost
