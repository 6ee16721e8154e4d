#pragma once
// What the hosts of both oscilloscopes do alike, with the register sequences of their device
// modules: the control bits, register writes, the status poll and the read-out of the capture
// memory. Each model's host adds its opening and its set-up.
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <cstdint>
#include <vector>

namespace scopehost {

class Host {
public:
    // bytesPerWord: the size of one word of the model's capture memory.
    Host(CCablor& usb, int bytesPerWord) : m_usb(usb), m_bytesPerWord(bytesPerWord) {}

    // Opens the instrument and switches the FPGA and then the analog supply on, 200 ms each.
    bool openPowered(const USB_DEVICE_ALL_ID& id) {
        if (!m_usb.GetUSBDevice(&id) || !m_usb.Set_FPGA_Power_On())
            return false;
        corvanta::deviceSleepMs(200);
        if (!m_usb.Set_Analog_Power_On())
            return false;
        corvanta::deviceSleepMs(200);
        return true;
    }

    bool control(std::uint8_t value) {
        ctrl = value;
        return m_usb.WriteEPPByte(32, ctrl);
    }
    bool reset() { return control(0x01) && control(0x00); }
    bool enable() { return control(ctrl | 0x02); }
    // Starts a capture, or with `stream` the FIFO stream.
    bool start(bool stream = false) {
        ctrl &= static_cast<std::uint8_t>(~0x44);
        ctrl |= stream ? 0x40 : 0x04;
        return m_usb.WriteEPPByte(32, ctrl);
    }
    bool stop() { return control(ctrl & ~0x04) && control(ctrl & ~0x02); }
    // Writes the low byte of value.
    bool write(int reg, std::int64_t value) {
        return m_usb.WriteEPPByte(static_cast<unsigned char>(reg), static_cast<unsigned char>(value & 0xFF));
    }
    int status() {
        unsigned char v = 0;
        return m_usb.ReadEPPByte(33, &v) ? v : -1;
    }

    // Polls every intervalMs until the capture is finished; -1 on a failed read or when
    // maxPolls pass first.
    int waitDone(int intervalMs = 1, int maxPolls = 100000) {
        for (int i = 0; i < maxPolls; ++i) {
            int st = status();
            if (st < 0)
                return -1;
            if (st & 0x01)
                return st;
            corvanta::deviceSleepMs(intervalMs);
        }
        return -1;
    }

    // The read-out: read-pointer pulse, select 160, one bulk read of `words` memory words.
    bool readOut(std::vector<std::uint8_t>& bytes, std::int64_t words) {
        if (!control(ctrl | 0x10) || !control(ctrl & ~0x10) || !m_usb.WriteEPPAddress(160))
            return false;
        bytes.assign(static_cast<std::size_t>(words * m_bytesPerWord), 0);
        auto n = static_cast<std::uint32_t>(bytes.size());
        return m_usb.BulkReadEPPHeader(n) && m_usb.BulkReadEPP(bytes.data(), n);
    }

    std::uint8_t ctrl = 0;

protected:
    CCablor& m_usb;

private:
    int m_bytesPerWord;
};

} // namespace scopehost
