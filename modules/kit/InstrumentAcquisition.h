#pragma once
#include "AcquisitionLoop.h"

#include <cstdint>

namespace corvanta {

class InstrumentModule;

// The acquisition steps of the instruments that capture into their memory or stream their FIFO at
// low rates (the oscilloscope, the logic analyzer): on start the instrument is opened, reset,
// programmed, enabled and started; a capture is polled with the status read (a stream by its FIFO
// state) and, in the automatic run type, forced on the sixth poll after the pre-trigger memory
// filled; after each hand-over the status is read again; a restart resets the instrument and
// programs it again when a setting changed (a stream then starts again from an empty store); the
// end stops, disables and closes it. A failed transfer ends the run as lost (connect status 0).
//
// A model gives what differs: its programming, its start, its read-out, its run type and what it
// does beside the status polls (the Run key, a frequency counter).
class InstrumentAcquisition : public AcquisitionSteps {
public:
    // The poll after the pre-trigger memory filled on which the automatic run type forces a trigger.
    static constexpr int ForcePoll = 6;

    explicit InstrumentAcquisition(InstrumentModule& module) : m_module(module) {}

    bool beginAcquisition(DeviceWorker& worker) override;
    void prepareAcquisition(DeviceWorker& worker) override;
    void startPolling() override { m_forcePolls = 0; }
    Poll pollCapture(DeviceWorker& worker) override;
    bool readCapture(DeviceWorker& worker) override;
    void captureShown() override;
    bool singleCapture() const override { return runType() == 2; }
    void singleCaptureTaken() override;
    bool afterCapture() override;
    // Only a stream that runs goes on, and only while the settings still ask for one: a run type
    // changed during the stream (which sets no reconfiguration) ends it at the next pass, and a
    // capture taken before the settings asked for a stream is followed by the restart that
    // programs it (the reconfiguration waits for that restart).
    bool streamsOn() const override { return streaming() && streamingMode(); }
    bool restartCapture(DeviceWorker& worker, bool reprogramMarked) override;
    void endAcquisition(bool singleDone) override;

protected:
    // ---- What each model gives ----
    // Config_Device: the whole set-up. False when a transfer failed.
    virtual bool configure() = 0;
    // Start_Device: a capture, or the FIFO stream (control bit 6) where the settings ask for one.
    virtual bool startDevice() = 0;
    // Read_RAM_Data(0): the capture (or one FIFO pass) into the store. False when a transfer failed.
    virtual bool readOut() = 0;
    // Empties the store for a stream that starts afresh (the store's token is held).
    virtual void resetStream() = 0;
    // The run type as the settings hold it now: 0 automatic, 1 normal, 2 single.
    virtual int runType() const = 0;
    // The settings ask for the FIFO stream (low speed with the automatic run type).
    virtual bool streamingMode() const = 0;
    // The pause between two status polls of a capture, in ms.
    virtual std::int64_t pollIntervalMs() = 0;
    // The forced-trigger mark of the capture under way (bForcedTrigger).
    virtual bool forcedTrigger() const = 0;
    virtual void setForcedTrigger(bool forced) = 0;
    // After each status read of a running capture (polling: while waiting for it, else after the
    // hand-over): a model's Run key, counter, ... Nothing by default.
    virtual void statusRead(bool polling) {}
    // A trigger was forced. Nothing by default.
    virtual void triggerForced() {}

    // The instrument is streaming through its FIFO (control bit 6, as Start_Device set it).
    bool streaming() const;
    // The instrument did not answer: the run ends with connect status 0.
    bool lost();
    Poll fail();

    InstrumentModule& module() const { return m_module; }

private:
    InstrumentModule& m_module;
    std::int64_t m_pollMs = 1;
    int m_forcePolls = 0;
    bool m_streamResetPending = false;
};

} // namespace corvanta
