#pragma once
#include <cstdint>

class CTiko_LAApp;

// The logic analyzer's register protocol beyond the kit's shared operations: the threshold
// converter, the sample clock and mode, the memory, the trigger position, count, output and
// pattern, and Config_Device, which writes them all in their fixed order. Each operation returns 1
// when every transfer succeeded and 0 at the first that failed. Used by one thread at a time (the
// acquisition thread, or the user-interface thread while no thread runs).
class LaProgramming {
public:
    explicit LaProgramming(CTiko_LAApp& device) : m(device) {}

    // The whole set-up, in order: threshold (24), clock (52), double mode (55), memory (53) with the
    // buffers sized for it, trigger position (99-101), the delay after it (96-98; the samples after
    // the position when it lies in the memory, else the delay stays), force released (142), trigger
    // count (140-141), trigger output (143), pattern and edges (128-130, 137, 138). Stops at the first
    // failure. On success the set-up is what the next capture is read out by.
    int Config_Device();

    int Set_TikoLA_DA();
    // Copies the chosen sampling index into nFrequence (and the sample mode follows), then 52.
    int Set_Device_Frequency();
    int Set_Device_SampleMode();
    int Set_Device_RAM_Size();
    int Set_Trigger_Bar();
    int Set_Trigger_Delay();
    int Set_Trigger_Counter();
    int Set_Trigger_Ctrl();
    int Set_Trigger_Parameter();
    // Control bit 6 (the FIFO stream) in the low-speed mode with the automatic run type, else bit 2.
    int Start_Device();

    // ---- Tables and conversions ----
    // The threshold's code, voltage and presets (kit/LogicThreshold.h).
    static int LA_TriggerVoltageToInt(float volts);
    static double IntToLA_TriggerVoltage(int code);
    static double LA_TriggerVoltage_CurSel_IntToVoltage(int preset, double userVoltage);
    static int LA_TriggerVoltageTo_CurSel_Int(float volts);
    // The RAM size code of register 53: the memory number for 1..10, else 0.
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber);
    // Register 137's channel part: the first channel (from 0) whose state is an edge (3, 4, 5) in
    // bits 0-3 and its state minus 2 in bits 4-5; 0 without one.
    static std::uint8_t Convert_Trigger_Status_to_Edge(const std::uint8_t* states, int count);
    // Registers 128-130 from the channels' states and the external input's.
    static void TriggerPatternRegisters(const std::uint8_t* states, int count, std::uint8_t external,
                                        std::uint8_t (&regs)[3]);
    // Register 137 whole: the channel part and, for an external edge state (3, 4, 5), bits 6-7.
    static std::uint8_t EdgeRegister(const std::uint8_t* states, int count, std::uint8_t external);

private:
    CTiko_LAApp& m;
};
