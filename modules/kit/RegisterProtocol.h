#pragma once
#include <cstdint>
#include <functional>

class CCablor;

namespace corvanta {

class DeviceStatus;

// The register operations every sampled instrument of the family shares, over its transport:
// the control register with its shadow, the status register and its work-status reports, the
// FIFO state, the trigger time and frequency-counter read-backs, the sample-rate, sample-mode and
// memory registers and the trigger registers. Each device object holds one.
//
// Every method returns nonzero (TRUE) when all its transport calls succeeded and 0 as soon as one
// failed; nothing is retried. The shadows and the transport are used by one thread at a time
// (the acquisition thread, or the user-interface thread while no thread runs).
class RegisterProtocol {
public:
    // Register numbers (decimal).
    enum Register : unsigned char {
        RegDeviceId = 16,
        RegControl = 32,
        RegStatus = 33,
        RegTriggerFine0 = 34,  // bits 0-6
        RegTriggerFine1 = 35,  // 35, 36, 37: 24 bits, low byte first
        RegTriggerPart2 = 37,  // 37, 38: 16 bits
        RegTriggerCoarse = 39, // 39, 40, 41: 24 bits
        RegCounterState = 48,  // bit 0 valid, bit 1 overflow, bits 2-3 scale
        RegCounterLow = 49,
        RegCounterHigh = 50,
        RegSampleFrequency = 52,
        RegMemory = 53,
        RegDoubleMode = 55,
        RegTriggerDelay = 96,    // 96, 97, 98
        RegTriggerPosition = 99, // 99, 100, 101 (bit 7 of 101: the trigger-bar flag)
        RegDetail = 102,         // 102, 103
        RegTriggerPattern = 128, // 128 .. 132
        RegEdgeChannel = 137,
        RegTriggerMode = 138,
        RegTriggerCount = 140, // 140, 141
        RegForceTrigger = 142,
        RegTriggerOut = 143,
        RegCapture = 160,
        RegFifo = 170,
        RegFifoStatus = 171,
    };

    // Control register bits.
    enum ControlBit : std::uint8_t {
        CtrlReset = 0x01,
        CtrlEnable = 0x02, // device enabled for capture
        CtrlRun = 0x04,
        CtrlReadEnd = 0x08,
        CtrlReadPointerReset = 0x10,
        CtrlForceReadMode = 0x20,
        CtrlRollRun = 0x40, // low-speed FIFO run
    };

    // Status register bits.
    enum StatusBit : std::uint8_t {
        StatusFinished = 0x01,
        StatusWaitTrigger = 0x04,
        StatusPreTriggerFull = 0x10,
        StatusTriggered = 0x20,
        StatusRisingEdge = 0x40,
        StatusRunKey = 0x80,
    };

    // status receives the work-status codes of Get_Device_Status (may be null).
    RegisterProtocol(CCablor& usb, DeviceStatus* status);

    // The 16-bit detail value written before each capture; by default a random number from a
    // generator seeded with the current time at each call.
    void setDetailValueSource(std::function<std::uint16_t()> source);

    std::uint8_t CtrlReg = 0;   // shadow of the control register
    std::uint8_t StatusReg = 0; // last status read

    // ---- control register: every write sends the whole shadow ----
    int Reset_Device();   // shadow 1, write; bit 0 cleared, write (a failed first write still clears bit 0)
    int Initial_Device(); // bit 1 set
    int Close_Device();   // bit 1 cleared
    int Pull_Pause_Device() { return Initial_Device(); }
    int Push_Pause_Device() { return Close_Device(); }
    // Clears bits 2 and 6, then sets bit 6 (rollRun: low-speed sample mode with run type auto) or 2.
    int Start_Device(bool rollRun);
    // The device clock when Start_Device last started the FIFO stream: its sample n is taken n
    // sample periods later. Negative when the last start was a capture (or none was made).
    std::int64_t streamStartNs() const { return m_streamStartNs; }
    int Stop_Device();         // bit 2 cleared
    int Read_Mode_Pre_Reset(); // bit 4 set, write, cleared, write
    int Set_Read_End_Height();
    int Set_Read_End_Low();
    int Set_Force_Read_Mode_Height();
    int Set_Force_Read_Mode_Low();
    int IsRunIn_LowSpeedMode() const { return (CtrlReg & CtrlRollRun) ? 1 : 0; }

    // ---- status ----
    // Reads the status register into StatusReg. With report: queues work status 2 when bit 2 became
    // set, else 3 when bit 5 became set, else 4 when bit 0 became set (at most one per read). A
    // failed read: StatusReg 0, work status -1 queued, 0.
    int Get_Device_Status(int report);
    void Clear_Device_Status() { StatusReg = 0; }
    int Check_Device_Busy_Status() const { return (StatusReg & StatusFinished) ? 0 : 1; }
    int Check_Device_RunKey_Status() const { return (StatusReg & StatusRunKey) ? 1 : 0; }
    int Check_Device_OverRAMSize() const { return (StatusReg & StatusPreTriggerFull) ? 1 : 0; }
    // 1 busy, 0 finished, -1 when the status cannot be read.
    int Get_Device_Busy_Status();
    // The FIFO status byte (register 171, and the status byte before each record of the FIFO
    // stream) says the FIFO is empty: bit 2 set, or bit 0 set with bits 1 and 3 clear.
    static bool FifoStatusEmpty(std::uint8_t status) {
        return (status & 0x04) || ((status & 0x01) && !(status & 0x0A));
    }
    // The status byte before a record of the FIFO stream says that the instrument lost records (its
    // FIFO was full) since the status byte read before it: bit 3. How many it does not say.
    static bool FifoStatusRecordsLost(std::uint8_t status) { return (status & 0x08) != 0; }
    // out 0 when the FIFO is empty (FifoStatusEmpty), else 1; 0 and out 0 when the read fails.
    int Get_Device_FIFODataLength(unsigned* out);
    // Part 0: register 34 bits 0-6; 1: 24 bits of 35-37; 2: 16 bits of 37-38; 3: 24 bits of 39-41.
    // 0 for another part or a failed read.
    int Get_DSORePriseTriggerTime(int part, unsigned* out);
    // The frequency counter: 0 unless register 48 says valid; overflow = bit 1, and 0 when it is
    // set; count = (register 50 x 256 + register 49) x 1, 10, 100 or 1000 by bits 2-3; 0 for 0.
    int Get_Frequence_CounterValue(unsigned* count, int* overflow);
    int ReadDeviceID(unsigned char* id);

    // ---- sampling ----
    int Set_Device_Frequency(std::uint8_t code); // register 52
    int Set_Device_SampleMode(bool doubleMode);  // register 55: 1 in double mode
    int Set_Device_RAM_Size(std::uint8_t code);  // register 53

    // ---- trigger ----
    // Registers 99, 100, 101 = bits 0-7, 8-15, 16-22 of the position; bit 7 of 101 = flag.
    int Set_Trigger_Bar(std::int64_t position, int flag);
    // Registers 96-98 = bits 0-23 of the delay.
    int Set_Trigger_Delay(std::int64_t delay);
    // Registers 102-103 = the next detail value, low byte first.
    int Set_DetailTrigger_Bar();
    int Set_Trigger_Counter(std::uint16_t count); // 140, 141
    int Set_Force_Trigger(int force);             // 142 = 1 or 0
    // Register 143: bit 0 trigger output on, bit 1 the trigger-output signal.
    int Set_Trigger_Ctrl(bool outputOn, bool outputSignal);
    // Registers 128-132, 137 and 138 from one condition per logic channel (count of them, at most
    // 18 used), the analog and external conditions, the source (0 logic, 1 analog, 2 external) and
    // the trigger count (bit 6 of 138 when above 1). Condition codes: 1 high, 2 low, 3 rising,
    // 4 falling, 5 either edge, anything else any level.
    int Set_Trigger_Parameter(const std::uint8_t* conditions, int count, int analogCondition, int externalCondition,
                              int source, int triggerCount);

    // The transport calls with their results, for the register writers of a device object.
    int writeRegister(unsigned char reg, unsigned char value);
    int readRegister(unsigned char reg, unsigned char* value);

private:
    int writeControl();

    CCablor& m_usb;
    DeviceStatus* m_status;
    std::function<std::uint16_t()> m_detail;
    std::int64_t m_streamStartNs = -1;
};

} // namespace corvanta
