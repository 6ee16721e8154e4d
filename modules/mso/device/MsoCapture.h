#pragma once
#include "kit/FifoPass.h"
#include "kit/StreamTimeline.h"

#include <cstdint>
#include <span>
#include <vector>

class CVemora_MApp;
struct ValueChangeStore;
struct SharedMemControlHandle;

// The mixed-signal device's capture and read-out: the buffers of a capture (five bytes a sample:
// 18 logic channels and the ten analog bits), the roll ring, the last level written per source,
// reading a capture out of the instrument (or draining the roll FIFO), placing its trigger at time
// 0 and writing it into the device's store as level changes (the roll stream's samples at the times
// they were taken, from the stream's start, also after the instrument lost records: the logic
// inputs then read 'x' over the lost stretch, the analog trace holds its last value); and what the
// acquisition thread keeps
// between polls (the frequency counter's reading, the poll interval, a pending stream reset, the
// polls towards a forced trigger). A capture is read out and converted by the settings the
// instrument was programmed with (CVemora_MApp::Programmed).
class MsoCapture {
public:
    explicit MsoCapture(CVemora_MApp& device) : m(device) {}

    // Sizes the buffers for the memory number; the capture sizes follow. 0 when memory cannot be had
    // (the old buffers stay).
    int ReAlloc_Memory_Length_Form_Memory_Number();
    void FreeThisDeviceAllMallocMemory();
    std::int64_t Get_Device_RAM_Size_Set() const { return CaptureSamples; }

    int Read_RAM_Data(int calibration);
    std::int64_t AnyModeGetTriggerBar() const;
    std::int64_t SearchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back, int forward,
                               std::int64_t step, double period);
    std::int64_t SearchLATrigger(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                 std::int64_t step) const;
    int SearchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes) const;
    void InitialFIFOReadSetData(SharedMemControlHandle* handle, int newStream, double timeBase);
    int RealDataToVCD_Format_Normal(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step, int ground, unsigned offsetCode);
    int RealDataToVCD_Format_200MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, std::int64_t step);
    int RealDataToVCD_Format_400MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer, std::int64_t bytes,
                                    std::int64_t start, double step);
    // The roll stream's ring into the store: `bytes` bytes of `ring` (five a sample) from its slot at
    // startByte (wrapping at its end), each sample at its time in the stream as `timeline` places it
    // (stream sample n at n x step); over a stretch the instrument lost the logic inputs read 'x'
    // and the analog trace holds its last value. 1, or 0 when the store could not hold it whole.
    int RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* handle, std::span<const std::uint8_t> ring,
                                        std::int64_t startByte, std::int64_t bytes,
                                        const corvanta::StreamTimeline& timeline, std::int64_t step);
    int nyquistDataToVCD_Format(SharedMemControlHandle* handle, const unsigned* values, std::int64_t count,
                                const std::uint32_t* logic, std::int64_t start, std::int64_t step);
    static void CopyDeviceDataToOSCODataArray(const std::uint8_t* buffer, std::int64_t bytes, unsigned* out);
    static void CopyGNDDataToOSCODataArray(std::int64_t bytes, unsigned* out, unsigned code);
    static void CopyDeviceDataToLA_DataArray(const std::uint8_t* buffer, std::int64_t bytes, std::uint32_t* out);
    double GetThisDeviceSamplePeriodNs() const;
    int GetPollIntervalMs() const;

    // A capture read back from a document: the analog samples rebuilt from the store's changes of
    // the ten analog bits (sources 18-27) at the sample period (store units; nothing for a period
    // below 1), then measured as a capture of the programmed scale is (five-fold interpolated when
    // sin(x)/x is on and the capture holds 2048 samples). The buffers are sized already.
    void restoreFromStore(const ValueChangeStore& store, std::int64_t period);

    // The capture as the buffers hold it.
    const std::vector<std::uint8_t>& captureBuffer() const { return pCaptureBuffer; }
    const std::vector<unsigned>& analogData() const { return pAnalogData; }
    std::int64_t captureSamples() const { return CaptureSamples; }
    std::int64_t captureBytes() const { return CaptureBytes; }
    std::int64_t captureTriggerPos() const { return CaptureTriggerPos; }
    void setCaptureTriggerPos(std::int64_t position) { CaptureTriggerPos = position; }
    // The sizes of a capture of this many samples, its buffers left as they are (a ring that is
    // written from outside them).
    void setCaptureLength(std::int64_t samples) {
        CaptureSamples = samples;
        CaptureBytes = 5 * samples;
    }
    // The last level written for a source ('0', '1', or NoLevel when not yet written).
    std::uint8_t lastLevel(int source) const { return source >= 0 && source < SourceCount ? pLastLevel[source] : 0; }
    int ringCount() const { return RingCount; }
    int ringStart() const { return RingStart; }
    // The roll stream's samples before the oldest one held (those that left the ring and those the
    // instrument lost before them): the oldest sample held is sample number this of the stream.
    std::int64_t rollSamplesDropped() const { return m_timeline.firstNumber(ringSamples()); }

    // The acquisition thread's state between polls.
    // A run begins (streaming: the roll stream, whose store reset waits for the store token).
    void startAcquisition(bool streaming);
    // The instrument was programmed again (streaming: a new stream begins).
    void reprogrammed(bool streaming);
    // A reading of the frequency counter while polling (got: a count came).
    void counterRead(bool got, unsigned count, int overflow);
    int pollIntervalMs() const { return m_pollIntervalMs; }
    // Counts a poll past a full pre-trigger memory without a trigger; resetForcePolls at each capture.
    int countForcePoll() { return ++m_forcePolls; }
    void resetForcePolls() { m_forcePolls = 0; }
    // A capture is taken while a trigger was forced: the counter's reading does not belong to it.
    void dropCounterReading() { m_counterValid = 0; }

private:
    int readRollFifo(std::int64_t step, double rate, std::int64_t& pauseMs);
    int readCaptureMemory(std::int64_t step, double rate, int calibration);
    void appendRingSlot(const std::uint8_t* data);
    // The samples (five-byte slots) the roll ring holds.
    std::int64_t ringSamples() const { return (static_cast<std::int64_t>(RingCount) + 4) / 5; }
    std::int64_t searchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back, int forward,
                               std::int64_t step, double period, int condition, unsigned levelCode);
    std::int64_t searchLATrigger(const std::uint8_t* buffer, std::int64_t bytes, std::int64_t step,
                                 const std::vector<std::uint8_t>& conditions) const;
    int searchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes,
                            const std::vector<std::uint8_t>& conditions) const;

    static constexpr int SourceCount = 28;
    // The device's text for a capture that held more changes than the store: its kept span (%s ns
    // to %s ns).
    static constexpr unsigned IdsCaptureCut = 5201;

    // Tells the user (once for a run of them) that a capture did not fit the store whole.
    void tellCut(SharedMemControlHandle* handle, bool cut);

    CVemora_MApp& m;
    std::vector<std::uint8_t> pCaptureBuffer;
    std::vector<unsigned> pAnalogData;
    std::vector<unsigned> pInterpolatedData;
    std::vector<std::uint32_t> pLogicData;
    int RingCount = 0;
    int RingStart = 0;
    corvanta::StreamTimeline m_timeline;
    std::int64_t CaptureSamples = 0;
    std::int64_t CaptureTriggerPos = 0;
    std::int64_t CaptureBytes = 0;
    std::uint8_t pLastLevel[SourceCount] = {};
    double m_counterHz = 0.0;
    int m_counterValid = 0;
    int m_counterOverflow = 0;
    bool m_streamResetPending = false;
    corvanta::FifoPass m_fifoPass; // a FIFO read-out's records, read before the ring changes
    int m_pollIntervalMs = 1;
    int m_forcePolls = 0;
    bool m_cutTold = false; // the last capture did not fit, and the user was told
};
