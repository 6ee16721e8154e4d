#pragma once
#include "LaDeviceSetting.h"

#include "kit/FifoPass.h"
#include "kit/LogicSampleBuffer.h"
#include "kit/StreamTimeline.h"

#include <array>
#include <cstdint>
#include <vector>

class CTiko_LAApp;
struct SharedMemControlHandle;

// The logic analyzer's read-out and conversion: the read-out buffer of five-byte records (also the
// ring of the low-speed FIFO stream), reading a capture out of the instrument or one pass of its
// FIFO, the trigger refinement of double mode, and writing the samples into the device's store as
// the level changes of channels 0..8 (source id = channel, level '0' or '1'). Times are in ns from
// the trigger (a capture) or from the stream's start (the stream: each sample at the time it was
// taken, so once the ring has wrapped its oldest sample lies at the samples dropped x T, and a new
// stream, after a reprogramming too, starts at 0 again). When the instrument says that its FIFO lost
// records (the program read it too late), the samples before the loss stay where they are, every
// channel reads 'x' over the lost stretch, and the samples after it lie at the times the device
// clock gives them (counted from the stream's start), so that the newest lies at the time it was
// taken. A capture is read out and converted by the set-up the instrument was programmed with
// (LaSettings::programmed). Used by the acquisition thread, which holds the store's Exec token around
// Read_RAM_Data.
class LaCapture {
public:
    static constexpr int Channels = 9;
    // One FIFO pass takes at most this many groups: a FIFO that reports data for ever must not hold
    // the acquisition thread (far more than the instrument's FIFO holds).
    static constexpr int MaxFifoGroupsPerPass = 1 << 16;

    explicit LaCapture(CTiko_LAApp& device) : m(device) {}

    // Sizes the buffer for the memory number's samples (m_nMemorySamples, m_nBufferBytes); 0 when the
    // memory cannot be had.
    int ReAlloc_Memory_Length_Form_Memory_Number();
    void FreeThisDeviceAllMallocMemory();

    // A capture (control bit 6 clear) or one FIFO pass (set) into the store; with readOnly only the
    // capture's bytes are read. 0 when a transfer failed (the store keeps what it held).
    int Read_RAM_Data(int readOnly);

    // The store's set-up for a conversion: counters to 0, the time base, with reset also the end time
    // and the FIFO ring (a new stream); the last levels unknown.
    void InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase);
    // A new stream starts: its first FIFO pass empties the store and the ring once it has read the
    // FIFO out whole, so an instrument lost at that pass leaves the last capture as it was shown.
    void beginStream() { m_streamResetPending = true; }
    // The converters: `records` records of raw from t0 in steps of `step` ns (double mode: two
    // samples a record, each a step apart); the ring from its oldest record, stream sample n at
    // n x step, with 'x' over the stretches the instrument lost.
    void RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t records,
                                     std::int64_t t0, std::int64_t step);
    void RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t records,
                                     std::int64_t t0, std::int64_t step);
    void RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* block, std::int64_t step);

    // Double mode: 0 when the edge of the first edge-triggered channel lies between the two samples of
    // the record at the trigger position, -step when it follows it; 0 without a decision.
    std::int64_t SearchLATrigger(const std::uint8_t* raw, std::int64_t records, std::int64_t step) const;
    // Samples before the trigger point: 2 x llTriggerBar + 1 in double mode, llTriggerBar + 1 else.
    std::int64_t AnyModeGetTriggerBar() const;

    std::int64_t memorySamples() const { return m_nMemorySamples; }
    std::uint32_t bufferBytes() const { return m_buffer.bytes(); }
    const corvanta::LogicSampleBuffer& sampleBuffer() const { return m_buffer; }
    // The last level of each channel after the last conversion ('0', '1', NoLevel unknown).
    const std::array<std::uint8_t, Channels>& lastLevels() const { return m_lastLevel; }
    // The stream's samples before the oldest one held (those that left the ring and those the
    // instrument lost before them): the oldest sample held is sample number this of the stream.
    std::int64_t streamSamplesDropped() const { return m_timeline.firstNumber(m_buffer.ringRecords()); }

private:
    int readCapture(const LaProgrammedSetup& setup, int readOnly);
    int fifoPass(const LaProgrammedSetup& setup, int& pauseMs);

    CTiko_LAApp& m;
    corvanta::LogicSampleBuffer m_buffer;
    std::int64_t m_nMemorySamples = 0;
    std::array<std::uint8_t, Channels> m_lastLevel{};
    bool m_streamResetPending = false;
    corvanta::StreamTimeline m_timeline;
    corvanta::FifoPass m_fifoPass; // one pass, read before the ring changes
};
