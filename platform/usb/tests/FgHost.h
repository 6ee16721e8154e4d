#pragma once
// The host side of the sweep generator, as small as the tests need it: register writes and reads,
// the DDS words of one output as the generator module writes them, and its counters.
#include "usb/Cablor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fghost {

class Host {
public:
    void attach(CCablor& usb) { m_usb = &usb; }

    void write(int reg, int value) {
        ASSERT_TRUE(m_usb->WriteEPPByte(static_cast<unsigned char>(reg), static_cast<unsigned char>(value))) << reg;
    }
    int read(int reg) {
        unsigned char v = 0;
        EXPECT_TRUE(m_usb->ReadEPPByte(static_cast<unsigned char>(reg), &v)) << reg;
        return v;
    }
    void word(std::uint16_t w) {
        write(98, w >> 8);
        write(99, w & 0xFF);
        write(97, 2);
        write(96, 1);
    }
    // The words of one output, as the host writes them, then a CTRL pulse when asked.
    void program(std::uint16_t control, std::uint32_t start, int increments, std::uint32_t delta,
                 std::uint16_t interval, std::uint16_t burst, bool pulse) {
        write(96, 8);
        write(96, 0);
        for (std::uint16_t w :
             {control, static_cast<std::uint16_t>(0xC000 | (start & 0xFFF)),
              static_cast<std::uint16_t>(0xD000 | (start >> 12 & 0xFFF)),
              static_cast<std::uint16_t>(0x1000 | increments), static_cast<std::uint16_t>(0x2000 | (delta & 0xFFF)),
              static_cast<std::uint16_t>(0x3000 | (delta >> 12 & 0xFFF)), interval, burst})
            word(w);
        if (pulse)
            write(96, 4);
        write(96, 0);
    }
    // A continuous sine of one frequency word, started.
    void sine(std::uint32_t start) { program(0x078F, start, 0, 0, 0x4001, 0x8001, true); }
    // Counting on: control bit 1, counters released; FC0 mode and gate codes.
    void count(int mode, int fc0Code, int fc1Code) {
        write(64, mode | 1);
        write(52, fc0Code);
        write(53, fc1Code);
        write(64, mode);
        write(32, 0x02);
    }
    int fc0() { return read(90) | read(91) << 8 | read(92) << 16; }
    int fc1() { return read(74) | read(75) << 8 | read(76) << 16; }

private:
    CCablor* m_usb = nullptr;
};

} // namespace fghost
