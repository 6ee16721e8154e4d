#pragma once
#include "DdsWords.h"
#include "FgDeviceSetting.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CFG6040App;

// The generator's register operations: the DDS word port and its CTRL pin, the counters' set-up,
// gates and readings, the control register's close, and Config_Device, which writes the whole
// configuration in its fixed order. Each returns 1 when its writes succeeded, 0 when one failed: a
// DDS word or gate that failed once would leave the instrument programmed otherwise than the page
// shows. (The counter set-up words and commands are sent without checks.)
//
// The device thread uses them, and the page's CTRL buttons and counter reset from the
// user-interface thread: every sequence holds the port lock, so two sequences never interleave.
class FgProgramming {
public:
    // A counter's last reading: the settings it was taken under (those last programmed, with the
    // count, the overflow flag and FC0's range of the reading), the time it was read on the device
    // clock, and its number (1 for the first reading of the device, 0 while there is none). The
    // page shows a reading by these settings, so a change made since then does not change what
    // the reading says.
    struct Reading {
        FgDeviceSetting setup;
        std::int64_t atNs = 0;
        std::uint64_t number = 0;
    };

    explicit FgProgramming(CFG6040App& device) : m(device) {}

    // Registers (decimal).
    enum : std::uint8_t {
        RegStatus = 33,
        RegFc0Gate = 52,
        RegFc1Gate = 53,
        RegCounterMode = 64,
        RegFc1Result = 74, // 74, 75, 76
        RegSetupStrobe = 80,
        RegSetupCommand = 81,
        RegSetupWord = 82, // 82, 83, 84: bits 23-16, 15-8, 7-0
        RegFc0Result = 90, // 90, 91, 92
        RegCommand = 112,  // 112 .. 117
        RegTriggerOut = 143,
    };
    // Status register bits.
    enum : std::uint8_t {
        Fc0Finished = 0x01,
        Fc0Overflow = 0x02,
        Fc1Finished = 0x04,
        Fc1Overflow = 0x08,
        RunKey = 0x80,
    };

    // Config_Device: counters held; the two fixed commands; the gates (FC1's from the start word);
    // the counter set-up words; the DDS; the ring sized; the trigger output; counters released.
    int Config_Device(int flag);
    int Set_Reset_FC();
    int Clr_Reset_FC();
    int Set_TikoLA_DA();
    int Set_Device_Frequency();
    int Set_Device_FC();
    int Set_Device_RAM_Size();
    int Set_Trigger_Ctrl();
    // The DDS words of the settings (DdsWords.h), every write made; 0 when one failed.
    int Set_Device_DDS();
    // Register 96 = 4 (CTRL high) for level 1, else 0.
    int Set_DDS_CTRL_Pin(int level);
    // The DDS reset (96 = 8, 0), then control bit 1 cleared; the result of the last write.
    int Close_Device();

    // Register 33 into the status shadow; with report, work status 4 when bit 0 rose; a failed read
    // clears the shadow and queues -1.
    int Get_Device_Status(int report);
    void Clear_Device_Status();
    int Check_Device_Busy_Status() const { return (status() & Fc0Finished) ? 0 : 1; }
    int Check_FC1_Busy_Status() const { return (status() & Fc1Finished) ? 0 : 1; }
    int Check_FC0_Overflow_Status() const { return (status() & Fc0Overflow) ? 1 : 0; }
    int Check_FC1_Overflow_Status() const { return (status() & Fc1Overflow) ? 1 : 0; }
    int Check_Device_RunKey_Status() const { return (status() & RunKey) ? 1 : 0; }
    // -1 when the status cannot be read, 1 while either counter counts, else 0.
    int Get_Device_Busy_Status();

    // The counters' readings into the settings (with FC0's range in automatic mode and the
    // overflow flags of the status shadow) and into the last Reading; 0 when a read failed, and
    // then the last whole reading stays: part of a reading is no value to show or stream.
    int Read_FC0_Value();
    int Read_FC1_Value();
    Reading FC0Reading() const;
    Reading FC1Reading() const;

    // A word of the counter set-up port (82, 83, 84, 81 = 3, 80 = 5).
    int CounterSetupWord(std::uint32_t word);

private:
    std::uint8_t status() const;
    int write(std::uint8_t reg, std::uint8_t value);
    int read(std::uint8_t reg, std::uint8_t& value);
    bool readCount(std::uint8_t first, std::int64_t& count);
    int writeAll(const std::vector<corvanta::fg::RegisterWrite>& writes);
    std::uint8_t modeValue(bool hold) const;

    // The settings as the last Config_Device that succeeded programmed them, and the last readings
    // (all under the settings lock).
    void noteProgrammed();
    Reading taken(const Reading& last, std::int64_t count, bool overflow, bool fc0) const;

    CFG6040App& m;
    std::recursive_mutex m_port;
    FgDeviceSetting m_programmed;
    bool m_programmedKnown = false; // else a reading is taken as under the settings now
    Reading m_fc0;
    Reading m_fc1;
};
