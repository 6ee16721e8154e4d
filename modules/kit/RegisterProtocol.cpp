/*
 * Drives the instrument through single-byte register reads and writes on the CCablor transport.
 * CtrlReg shadows the control register: each control method edits the shadow, then sends the whole
 * byte through writeControl, so bits set by one call stay set across the others. Get_Device_Status
 * keeps the last status in StatusReg and reports transitions to DeviceStatus. Multi-byte values go
 * out low byte first over consecutive registers, and each writer stops at its first failed
 * transfer.
 */
#include "RegisterProtocol.h"

#include "DeviceStatus.h"
#include "ModuleScales.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <chrono>
#include <random>

namespace corvanta {

namespace {

std::uint16_t randomDetailValue() {
    // Seeded from the current time at every call, one number taken.
    const auto seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::minstd_rand generator(seed);
    // Only the low 16 bits of the generator's first output are kept.
    return static_cast<std::uint16_t>(generator() & 0xFFFF);
}

} // namespace

RegisterProtocol::RegisterProtocol(CCablor& usb, DeviceStatus* status)
    : m_usb(usb), m_status(status), m_detail(randomDetailValue) {}

void RegisterProtocol::setDetailValueSource(std::function<std::uint16_t()> source) {
    // An empty function restores the random default, so m_detail is always callable.
    m_detail = source ? std::move(source) : std::function<std::uint16_t()>(randomDetailValue);
}

int RegisterProtocol::writeRegister(unsigned char reg, unsigned char value) {
    // The transport's boolean result becomes the 1 or 0 that the protocol methods return.
    return m_usb.WriteEPPByte(reg, value) ? 1 : 0;
}

int RegisterProtocol::readRegister(unsigned char reg, unsigned char* value) {
    return m_usb.ReadEPPByte(reg, value) ? 1 : 0;
}

int RegisterProtocol::writeControl() {
    return writeRegister(RegControl, CtrlReg);
}

int RegisterProtocol::Reset_Device() {
    // Assigning rather than setting clears every other bit, enable and run included, so afterwards
    // the shadow is 0 whether or not the writes succeed.
    CtrlReg = CtrlReset;
    if (!writeControl()) {
        CtrlReg &= static_cast<std::uint8_t>(~CtrlReset);
        return 0;
    }
    CtrlReg &= static_cast<std::uint8_t>(~CtrlReset);
    return writeControl();
}

int RegisterProtocol::Initial_Device() {
    CtrlReg |= CtrlEnable;
    return writeControl();
}

int RegisterProtocol::Close_Device() {
    CtrlReg &= static_cast<std::uint8_t>(~CtrlEnable);
    return writeControl();
}

int RegisterProtocol::Start_Device(bool rollRun) {
    // Both run bits are cleared first so only the chosen one is sent. The stream time is reset
    // before the write, so a failed start leaves it negative.
    CtrlReg &= static_cast<std::uint8_t>(~(CtrlRun | CtrlRollRun));
    CtrlReg |= rollRun ? CtrlRollRun : CtrlRun;
    m_streamStartNs = -1;
    if (!writeControl())
        return 0;
    if (rollRun)
        m_streamStartNs = deviceClock()->nowNs();
    return 1;
}

int RegisterProtocol::Stop_Device() {
    // CtrlRollRun stays set, so IsRunIn_LowSpeedMode keeps reporting the mode of the last start.
    CtrlReg &= static_cast<std::uint8_t>(~CtrlRun);
    return writeControl();
}

int RegisterProtocol::Read_Mode_Pre_Reset() {
    CtrlReg |= CtrlReadPointerReset;
    if (!writeControl())
        return 0;
    CtrlReg &= static_cast<std::uint8_t>(~CtrlReadPointerReset);
    return writeControl();
}

int RegisterProtocol::Set_Read_End_Height() {
    CtrlReg |= CtrlReadEnd;
    return writeControl();
}

int RegisterProtocol::Set_Read_End_Low() {
    CtrlReg &= static_cast<std::uint8_t>(~CtrlReadEnd);
    return writeControl();
}

int RegisterProtocol::Set_Force_Read_Mode_Height() {
    CtrlReg |= CtrlForceReadMode;
    return writeControl();
}

int RegisterProtocol::Set_Force_Read_Mode_Low() {
    CtrlReg &= static_cast<std::uint8_t>(~CtrlForceReadMode);
    return writeControl();
}

int RegisterProtocol::Get_Device_Status(int report) {
    unsigned char value = 0;
    if (!readRegister(RegStatus, &value)) {
        StatusReg = 0;
        if (m_status)
            m_status->notifyWorkStatus(-1);
        return 0;
    }
    if (report && m_status) {
        // Reports depend on what changed since the previous read. StatusReg is updated even when
        // report is 0, so a later report compares against this read.
        const std::uint8_t changed = static_cast<std::uint8_t>(value ^ StatusReg);
        // The chain is chosen by the first changed bit, not the first set one. From 0x04 to 0x20,
        // bit 2 changed but was cleared, so nothing is reported for that read.
        if (changed & StatusWaitTrigger) {
            if (value & StatusWaitTrigger)
                m_status->notifyWorkStatus(2);
        } else if (changed & StatusTriggered) {
            if (value & StatusTriggered)
                m_status->notifyWorkStatus(3);
        } else if ((changed & StatusFinished) && (value & StatusFinished)) {
            m_status->notifyWorkStatus(4);
        }
    }
    StatusReg = value;
    return 1;
}

int RegisterProtocol::Get_Device_Busy_Status() {
    if (!Get_Device_Status(0))
        return -1;
    return Check_Device_Busy_Status();
}

int RegisterProtocol::Get_Device_FIFODataLength(unsigned* out) {
    unsigned char value = 0;
    if (out)
        *out = 0;
    if (!readRegister(RegFifoStatus, &value))
        return 0;
    if (out)
        *out = FifoStatusEmpty(value) ? 0 : 1;
    return 1;
}

int RegisterProtocol::Get_DSORePriseTriggerTime(int part, unsigned* out) {
    // Reads count consecutive registers starting at first and combines them low byte first; 0x01,
    // 0x02, 0x03 give 0x030201. A failed byte returns 0 and leaves value untouched.
    auto readBytes = [&](unsigned char first, int count, unsigned* value) {
        unsigned result = 0;
        for (int i = 0; i < count; ++i) {
            unsigned char b = 0;
            if (!readRegister(static_cast<unsigned char>(first + i), &b))
                return 0;
            result |= static_cast<unsigned>(b) << (8 * i);
        }
        *value = result;
        return 1;
    };
    unsigned value = 0;
    int ok = 0;
    switch (part) {
    case 0:
        ok = readBytes(RegTriggerFine0, 1, &value);
        value &= 0x7F;
        break;
    case 1:
        ok = readBytes(RegTriggerFine1, 3, &value);
        break;
    case 2:
        ok = readBytes(RegTriggerPart2, 2, &value);
        break;
    case 3:
        ok = readBytes(RegTriggerCoarse, 3, &value);
        break;
    default:
        return 0;
    }
    // out keeps the caller's value on any failure or unknown part.
    if (ok && out)
        *out = value;
    return ok;
}

int RegisterProtocol::Get_Frequence_CounterValue(unsigned* count, int* overflow) {
    unsigned char state = 0;
    // An invalid count returns 0 before overflow is set.
    if (!readRegister(RegCounterState, &state) || !(state & 0x01))
        return 0;
    const int over = (state & 0x02) ? 1 : 0;
    if (overflow)
        *overflow = over;
    if (over)
        return 0;
    unsigned char low = 0, high = 0;
    if (!readRegister(RegCounterLow, &low) || !readRegister(RegCounterHigh, &high))
        return 0;
    static constexpr unsigned kScale[4] = {1, 10, 100, 1000};
    // Bits 2-3 pick the scale. State 0x09 is valid with no overflow and scale 100, so high 1 and
    // low 44 give 300 x 100 = 30000.
    const unsigned value = (static_cast<unsigned>(high) * 256u + low) * kScale[(state >> 2) & 0x03];
    if (count)
        *count = value;
    // count is written even when it is 0, and that still returns 0.
    return value != 0 ? 1 : 0;
}

int RegisterProtocol::ReadDeviceID(unsigned char* id) {
    return readRegister(RegDeviceId, id);
}

int RegisterProtocol::Set_Device_Frequency(std::uint8_t code) {
    return writeRegister(RegSampleFrequency, code);
}

int RegisterProtocol::Set_Device_SampleMode(bool doubleMode) {
    return writeRegister(RegDoubleMode, doubleMode ? 1 : 0);
}

int RegisterProtocol::Set_Device_RAM_Size(std::uint8_t code) {
    return writeRegister(RegMemory, code);
}

int RegisterProtocol::Set_Trigger_Bar(std::int64_t position, int flag) {
    const auto p = static_cast<std::uint64_t>(position);
    // && stops at the first failed write, so later registers keep their old values. Position
    // 0x012345 with flag set writes 0x45, 0x23, 0x81.
    return writeRegister(RegTriggerPosition, static_cast<unsigned char>(p & 0xFF)) &&
                   writeRegister(RegTriggerPosition + 1, static_cast<unsigned char>((p >> 8) & 0xFF)) &&
                   writeRegister(RegTriggerPosition + 2,
                                 static_cast<unsigned char>(((p >> 16) & 0x7F) | (flag ? 0x80 : 0)))
               ? 1
               : 0;
}

int RegisterProtocol::Set_Trigger_Delay(std::int64_t delay) {
    // Bits of the delay above bit 23 are dropped.
    const auto d = static_cast<std::uint64_t>(delay);
    return writeRegister(RegTriggerDelay, static_cast<unsigned char>(d & 0xFF)) &&
                   writeRegister(RegTriggerDelay + 1, static_cast<unsigned char>((d >> 8) & 0xFF)) &&
                   writeRegister(RegTriggerDelay + 2, static_cast<unsigned char>((d >> 16) & 0xFF))
               ? 1
               : 0;
}

int RegisterProtocol::Set_DetailTrigger_Bar() {
    const std::uint16_t value = m_detail();
    return writeRegister(RegDetail, static_cast<unsigned char>(value & 0xFF)) &&
                   writeRegister(RegDetail + 1, static_cast<unsigned char>(value >> 8))
               ? 1
               : 0;
}

int RegisterProtocol::Set_Trigger_Counter(std::uint16_t count) {
    return writeRegister(RegTriggerCount, static_cast<unsigned char>(count & 0xFF)) &&
                   writeRegister(RegTriggerCount + 1, static_cast<unsigned char>(count >> 8))
               ? 1
               : 0;
}

int RegisterProtocol::Set_Force_Trigger(int force) {
    return writeRegister(RegForceTrigger, force ? 1 : 0);
}

int RegisterProtocol::Set_Trigger_Ctrl(bool outputOn, bool outputSignal) {
    return writeRegister(RegTriggerOut, static_cast<unsigned char>((outputOn ? 1 : 0) | (outputSignal ? 2 : 0)));
}

int RegisterProtocol::Set_Trigger_Parameter(const std::uint8_t* conditions, int count, int analogCondition,
                                            int externalCondition, int source, int triggerCount) {
    constexpr int kChannels = 18;
    // Channels at or past count, or any channel when there is no array, read as condition 0.
    auto conditionOf = [&](int channel) -> int { return conditions && channel < count ? conditions[channel] : 0; };
    auto isEdge = [](int c) { return c >= 3 && c <= 5; };

    // Two bits per input from bit 0 of register 128 upward: channels 0-17, then the analog and the
    // external input.
    std::uint8_t pattern[5] = {};
    // 20 inputs of 2 bits fill 40 bits. Input 18, the analog input, lands in byte 4 bits 4-5, and
    // input 19 in bits 6-7.
    for (int input = 0; input < kChannels + 2; ++input) {
        const int condition = input < kChannels    ? conditionOf(input)
                              : input == kChannels ? analogCondition
                                                   : externalCondition;
        const int code = Convert_Trigger_Status_To_Hi_Low(condition);
        pattern[input / 4] |= static_cast<std::uint8_t>(code << (2 * (input % 4)));
    }
    for (int i = 0; i < 5; ++i) {
        if (!writeRegister(static_cast<unsigned char>(RegTriggerPattern + i), pattern[i]))
            return 0;
    }

    std::uint8_t edge = 0;
    // Only the lowest-numbered channel with an edge condition is used. Its edge kind c - 2 (1
    // rising, 2 falling, 3 either) goes in bits 6-7, and its number, at most 17, in bits 0-5.
    // Channel 5 falling gives (2 << 6) + 5 = 0x85; with no edge channel, 0 is written.
    for (int channel = 0; channel < kChannels; ++channel) {
        const int c = conditionOf(channel);
        if (isEdge(c)) {
            edge = static_cast<std::uint8_t>(((c - 2) << 6) + channel);
            break;
        }
    }
    if (!writeRegister(RegEdgeChannel, edge))
        return 0;

    // The analog edge kind goes in bits 0-1, the external one in bits 2-3, the source in bits 4-5,
    // and bit 6 is set for more than one trigger.
    std::uint8_t mode = 0;
    if (isEdge(analogCondition))
        mode |= static_cast<std::uint8_t>(analogCondition - 2);
    if (isEdge(externalCondition))
        mode |= static_cast<std::uint8_t>((externalCondition - 2) << 2);
    mode |= static_cast<std::uint8_t>((source & 0x03) << 4);
    if (triggerCount > 1)
        mode |= 0x40;
    return writeRegister(RegTriggerMode, mode);
}

} // namespace corvanta
