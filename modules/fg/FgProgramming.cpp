/*
 * Implements the generator's register sequences over the device's register port. Each sequence
 * takes m_port, which is recursive because steps nest. Set_Reset_FC, for one, holds it while
 * CounterSetupWord locks it again. Settings are read under SettingsMutex, either while the port is
 * held or copied before it is taken. Config_Device chains its steps with &&, so the first failing
 * step stops the rest, and only a complete success records the programmed settings that later
 * readings are tagged with. Get_Device_Status refreshes the status shadow in Registers, and the
 * Check_ helpers and readings read that shadow.
 */
#include "FgProgramming.h"

#include "CounterScales.h"
#include "FG6040App.h"

#include "store/DeviceCodes.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

using corvanta::fg::RegisterWrite;

namespace {

// The fixed set-up words of Set_Device_FC.
constexpr std::uint32_t kCounterSetupWords[] = {0x007CC3, 0x020FA0, 0x000891};

} // namespace

std::uint8_t FgProgramming::status() const {
    return m.Registers().StatusReg;
}

int FgProgramming::write(std::uint8_t reg, std::uint8_t value) {
    return m.Registers().writeRegister(reg, value);
}

int FgProgramming::read(std::uint8_t reg, std::uint8_t& value) {
    unsigned char v = 0;
    // On a failed read the caller's value is left unchanged.
    if (!m.Registers().readRegister(reg, &v))
        return 0;
    value = v;
    return 1;
}

int FgProgramming::writeAll(const std::vector<RegisterWrite>& writes) {
    std::lock_guard port(m_port);
    int ok = 1;
    for (const RegisterWrite& w : writes) {
        // Every write is made: a DDS reset at the head still stops the output after a failure.
        if (!write(w.reg, w.value))
            ok = 0;
        // The pause follows each write whether or not it succeeded.
        if (w.sleepMs > 0)
            corvanta::deviceSleepMs(w.sleepMs);
    }
    return ok;
}

std::uint8_t FgProgramming::modeValue(bool hold) const {
    std::lock_guard settings(m.SettingsMutex());
    return corvanta::fg::CounterModeValue(m.Setting(), hold);
}

int FgProgramming::CounterSetupWord(std::uint32_t word) {
    std::lock_guard port(m_port);
    // Bytes go most significant first: 0x020FA0 writes 0x02, 0x0F and 0xA0. The && stops at the
    // first failed write, skipping the command and strobe.
    const int ok = write(RegSetupWord, static_cast<std::uint8_t>(word >> 16)) &&
                   write(RegSetupWord + 1, static_cast<std::uint8_t>(word >> 8)) &&
                   write(RegSetupWord + 2, static_cast<std::uint8_t>(word)) && write(RegSetupCommand, 3) &&
                   write(RegSetupStrobe, 5);
    corvanta::deviceSleepMs(0);
    return ok;
}

int FgProgramming::Set_Reset_FC() {
    std::lock_guard port(m_port);
    // If the hold cannot be written, no setup word is sent and the step fails.
    if (!write(RegCounterMode, modeValue(true)))
        return 0;
    CounterSetupWord(0x000006); // only the hold decides: a lost instrument shows at the next step
    return 1;
}

int FgProgramming::Clr_Reset_FC() {
    std::lock_guard port(m_port);
    return write(RegCounterMode, modeValue(false));
}

int FgProgramming::Set_TikoLA_DA() {
    std::uint16_t burst;
    {
        std::lock_guard settings(m.SettingsMutex());
        // The burst length is copied and the settings lock released before the port lock is taken.
        burst = m.Setting().usBurstPeriods;
    }
    std::lock_guard port(m_port);
    const bool first = write(RegCommand + 1, 0x5A) && write(RegCommand + 2, 0x00) && write(RegCommand + 3, 0x08) &&
                       write(RegCommand + 5, 3) && write(RegCommand, 1);
    if (!first)
        return 0;
    corvanta::deviceSleepMs(0);
    // The burst's bits 11-8 go into the low nibble beside 0x20 and bits 7-0 into the next
    // register: 0x1A5 gives 0x21 and 0xA5. Higher bits are dropped.
    return write(RegCommand + 1, 0x18) && write(RegCommand + 2, 0x01) &&
           write(RegCommand + 3, static_cast<std::uint8_t>(0x20 | ((burst >> 8) & 0x0F))) &&
           write(RegCommand + 4, static_cast<std::uint8_t>(burst & 0xFF)) && write(RegCommand + 5, 4) &&
           write(RegCommand, 1);
}

int FgProgramming::Set_Device_Frequency() {
    std::uint8_t fc1Code, fc0Code;
    {
        std::lock_guard settings(m.SettingsMutex());
        FgDeviceSetting& s = m.Setting();
        // FC1's gate index is stored back into the settings as a side effect of programming it.
        s.nFC1GateIndex = corvanta::fg::FC1GateFromStartWord(s.ulStartWord);
        fc1Code = corvanta::fg::GateCode(true, s.nFC1GateIndex);
        fc0Code = corvanta::fg::NumberTo_FC0_Frequency_SetData(s);
    }
    std::lock_guard port(m_port);
    return write(RegFc1Gate, fc1Code) && write(RegFc0Gate, fc0Code);
}

int FgProgramming::Set_Device_FC() {
    std::lock_guard port(m_port);
    // The results of these writes and of the setup words are not checked, so this step always
    // reports 1.
    write(RegCounterMode, modeValue(false));
    write(RegSetupStrobe, 4);
    for (std::uint32_t word : kCounterSetupWords)
        CounterSetupWord(word);
    return 1;
}

int FgProgramming::Set_Device_RAM_Size() {
    int number;
    {
        std::lock_guard settings(m.SettingsMutex());
        number = m.Setting().usMemorySizeNumber;
    }
    return m.Stream().Set_Device_RAM_Size(number) ? 1 : 0;
}

int FgProgramming::Set_Trigger_Ctrl() {
    std::uint8_t value;
    {
        std::lock_guard settings(m.SettingsMutex());
        // Bit 0 is the trigger-output enable and bit 1 is set for any nonzero output signal.
        value = static_cast<std::uint8_t>((m.Setting().bEnableTriggerOut ? 1 : 0) |
                                          (m.Setting().nTriggerOutSignal ? 2 : 0));
    }
    std::lock_guard port(m_port);
    return write(RegTriggerOut, value);
}

int FgProgramming::Set_Device_DDS() {
    std::vector<RegisterWrite> writes;
    {
        std::lock_guard settings(m.SettingsMutex());
        writes = corvanta::fg::DdsProgramWrites(m.Setting());
    }
    return writeAll(writes);
}

int FgProgramming::Set_DDS_CTRL_Pin(int level) {
    std::lock_guard port(m_port);
    // Any level other than 1 drives the pin low.
    return write(corvanta::fg::RegDdsControl, level == 1 ? 4 : 0);
}

int FgProgramming::Close_Device() {
    std::lock_guard port(m_port);
    write(corvanta::fg::RegDdsControl, 8);
    write(corvanta::fg::RegDdsControl, 0);
    // The two reset writes are not checked; only the register block's close decides the result.
    return m.Registers().Close_Device();
}

int FgProgramming::Config_Device(int) {
    const int ok = Set_Reset_FC() && Set_TikoLA_DA() && Set_Device_Frequency() && Set_Device_FC() && Set_Device_DDS() &&
                   Set_Device_RAM_Size() && Set_Trigger_Ctrl() && Clr_Reset_FC();
    if (ok)
        noteProgrammed();
    return ok;
}

void FgProgramming::noteProgrammed() {
    std::lock_guard settings(m.SettingsMutex());
    // Called only after every step succeeded, so a partly programmed device keeps the previous
    // record.
    m_programmed = m.Setting();
    m_programmedKnown = true;
}

FgProgramming::Reading FgProgramming::taken(const Reading& last, std::int64_t count, bool overflow, bool fc0) const {
    Reading r;
    // Until one Config_Device has succeeded, a reading is tagged with the settings as they are
    // now.
    r.setup = m_programmedKnown ? m_programmed : m.Setting();
    if (fc0) {
        r.setup.llFC0Count = count;
        r.setup.bFC0Overflow = overflow ? 1 : 0;
        // FC0's range comes from the live settings, which Read_FC0_Value has just updated in
        // automatic mode.
        r.setup.nFC0AutoRange = m.Setting().nFC0AutoRange;
    } else {
        r.setup.llFC1Count = count;
        r.setup.bFC1Overflow = overflow ? 1 : 0;
    }
    r.atNs = corvanta::deviceClock()->nowNs();
    // Numbers run on from the previous reading, so the first one of the device is 1.
    r.number = last.number + 1;
    return r;
}

FgProgramming::Reading FgProgramming::FC0Reading() const {
    // The readings are written under the settings lock, so they are copied under it too.
    std::lock_guard settings(m.SettingsMutex());
    return m_fc0;
}

FgProgramming::Reading FgProgramming::FC1Reading() const {
    std::lock_guard settings(m.SettingsMutex());
    return m_fc1;
}

int FgProgramming::Get_Device_Status(int report) {
    std::lock_guard port(m_port);
    std::uint8_t value = 0;
    if (!read(RegStatus, value)) {
        // Clearing the shadow makes the Check_ helpers report both counters busy and no overflow.
        m.Registers().StatusReg = 0;
        m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_DISABLE);
        return 0;
    }
    // The rise of bit 0 is found by comparing the new value with the shadow before the shadow is
    // replaced, so the update must come after.
    if (report && (value & Fc0Finished) && !(status() & Fc0Finished))
        m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_READ_SHOW_WAVE);
    m.Registers().StatusReg = value;
    return 1;
}

void FgProgramming::Clear_Device_Status() {
    m.Registers().StatusReg = 0;
}

int FgProgramming::Get_Device_Busy_Status() {
    if (!Get_Device_Status(0))
        return -1;
    // 1 while either counter has not finished.
    return Check_Device_Busy_Status() || Check_FC1_Busy_Status() ? 1 : 0;
}

// A reading's three bytes, bits 7-0 first; false at the first read that failed.
bool FgProgramming::readCount(std::uint8_t first, std::int64_t& count) {
    count = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t b = 0;
        if (!read(static_cast<std::uint8_t>(first + i), b))
            return false;
        // Little-endian assembly: bytes 0x34, 0x12, 0x00 give 0x1234. On failure count may hold
        // part of a value, which the callers discard.
        count |= static_cast<std::int64_t>(b) << (8 * i);
    }
    return true;
}

int FgProgramming::Read_FC0_Value() {
    std::lock_guard port(m_port);
    bool automatic;
    {
        // The range is read back when the counter was programmed to choose it, whatever the page
        // holds now.
        std::lock_guard settings(m.SettingsMutex());
        automatic = (m_programmedKnown ? m_programmed : m.Setting()).bFC0AutoMode != 0;
    }
    std::uint8_t range = 0;
    std::int64_t count = 0;
    // The range is read before the count, so a failed read of either leaves the settings and the
    // last reading unchanged.
    if ((automatic && !read(RegCounterMode, range)) || !readCount(RegFc0Result, count))
        return 0;
    std::lock_guard settings(m.SettingsMutex());
    if (automatic)
        m.Setting().nFC0AutoRange = range & 3;
    m.Setting().llFC0Count = count;
    m.Setting().bFC0Overflow = Check_FC0_Overflow_Status();
    // The overflow flag comes from the status shadow, so a Get_Device_Status before this read
    // decides it.
    m_fc0 = taken(m_fc0, count, Check_FC0_Overflow_Status() != 0, true);
    if (automatic)
        m_fc0.setup.nFC0AutoRange = range & 3;
    return 1;
}

int FgProgramming::Read_FC1_Value() {
    std::lock_guard port(m_port);
    std::int64_t count = 0;
    if (!readCount(RegFc1Result, count))
        return 0;
    std::lock_guard settings(m.SettingsMutex());
    m.Setting().llFC1Count = count;
    m.Setting().bFC1Overflow = Check_FC1_Overflow_Status();
    // FC1 has no range to keep, only its count and its overflow flag from the shadow.
    m_fc1 = taken(m_fc1, count, Check_FC1_Overflow_Status() != 0, false);
    return 1;
}
