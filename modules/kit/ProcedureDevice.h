#pragma once

namespace corvanta {

// How an auto-set, a self-calibration or a factory restore ended. Only Done is a success; the
// user is told every other outcome.
enum class ProcedureOutcome {
    Done,
    NotOpened,      // the instrument could not be opened (unplugged, or another program holds it)
    NoAnswer,       // the instrument stopped answering part-way (unplugged, a failed transfer, a capture
                    // that never finished): nothing measured so far was kept
    NoFit,          // auto-set: no volts per division shows the signal without clipping at both ends
    OutOfRange,     // calibration: an error lies beyond what the measurement can find or the correction reach
    WriteFailed,    // calibration: the calibration block could not be written and read back whole
    NoFactoryBlock, // factory restore: the instrument holds no factory calibration
};

// The instrument as the auto-set and self-calibration procedures drive it: the few register-level
// steps that the procedures of every oscilloscope model share. A device object implements it over
// its own transport and register protocol; the procedures never see the device object itself.
//
// Every call that reaches the instrument returns false (or -1) when it did not answer; the
// procedures then end at once. User-interface thread only, while no device thread runs.
class ProcedureDevice {
public:
    virtual ~ProcedureDevice() = default;

    // Opens the instrument and switches its supplies on. False when it cannot be had.
    virtual bool open() = 0;
    // Leaves the instrument idle (capture enable and run bits cleared) and closes the transport.
    virtual void close() = 0;
    // Reset, every register programmed for the phase (0 normal use; the models' calibration
    // phases leave out the corrections being measured), capture enabled.
    virtual bool program(int phase) = 0;
    virtual bool start() = 0;
    // The status register, or -1 when it cannot be read.
    virtual int status() = 0;
    virtual bool forceTrigger() = 0;
    // A pause on the instruments' clock (virtual in tests).
    virtual void sleepMs(int ms) = 0;
};

} // namespace corvanta
