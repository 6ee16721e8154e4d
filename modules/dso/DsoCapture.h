#pragma once
#include "DsoDeviceSetting.h"
#include "SamplePasses.h"

#include "kit/FifoPass.h"
#include "kit/StreamTimeline.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CDSO5300App;
struct SharedMemControlHandle;

// The oscilloscope's capture and read-out: the raw capture buffer (byte pairs, CH1 first) and the
// low-speed stream's ring in it, each channel's samples and their sin(x)/x interpolation, reading a
// capture out of the instrument (or draining the FIFO stream), finding its trigger instant, and
// writing it into the device's store as the bit changes of the two 8-bit channel buses (CH1's bits
// the source ids 0..7, CH2's 8..15); the stream's samples at the times they were taken, from the
// stream's start, also after the instrument lost records (both traces then hold their last value
// over the lost stretch). A capture is read out and converted by the settings the
// instrument was programmed with (CDSO5300App::Programmed).
class DsoCapture {
public:
    static constexpr int SourceCount = 16; // CH1 bits 0..7, CH2 bits 0..7

    explicit DsoCapture(CDSO5300App& device) : m(device) {}

    // Sizes the buffers for the memory depth (and the spectrum blocks with them); the capture sizes
    // follow. 0 when memory cannot be had.
    int ReAlloc_Memory_Length_Form_Memory_Number();
    void FreeThisDeviceAllMallocMemory();
    // No capture and empty buffers (a device set up afresh).
    void startAfresh();

    // Reads the capture (or drains the FIFO stream in low speed) and writes it into the store; with
    // rawOnly only the raw bytes reach the sample arrays. 0 when a transfer failed.
    int Read_RAM_Data(int rawOnly);
    // A new stream begins: its first drain empties the store (and the ring) and clears the
    // measurements, once its records have been read out whole.
    void beginStream() { m_streamResetPending = true; }
    // The part of the read-out after the transfer (sample arrays, measurements, trigger time, sin(x)/x
    // and the store) as a capture programmed with the current settings. 0 when reading the hardware
    // trigger time failed.
    int ConvertRawCapture();
    std::int64_t AnyModeGetTriggerBar() const;
    std::int64_t SearchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                               int forward, std::int64_t step, double period);
    void nyquist(int channel, std::int64_t timePerSample);
    void CopyDSODataToDSODataArray();
    void CopyDeviceDataToOSCODataArray(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                       std::int64_t rawLength);
    void CopyGNDDataToOSCODataArray(int doubleMode, int channel, std::int64_t rawLength, unsigned code);
    void InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase);
    void RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code, int ch2Gnd,
                                     unsigned ch2Code);
    void RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t rawLength,
                                     std::int64_t t0, std::int64_t step, int ch1Gnd, unsigned ch1Code);
    void OneCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* values, int count,
                                       std::int64_t t0, std::int64_t step);
    void TwoCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* ch1,
                                       const std::uint32_t* ch2, int count, std::int64_t t0, std::int64_t step);
    // The low-speed stream's ring into the store: ringCount bytes of `ring` from byte ringStart
    // (wrapping at its end), one pair a sample, each at its time in the stream as `timeline` places
    // it (stream sample n at n x step). Over a stretch the instrument lost both traces hold their
    // last value.
    void RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* block, std::span<const std::uint8_t> ring,
                                         int ringStart, int ringCount, const corvanta::StreamTimeline& timeline,
                                         std::int64_t step);
    // Rebuilds a channel's samples from the store (a capture read back from a document): the bits
    // of the sources firstSource .. firstSource + 7, one value per step of time. 0 for a channel
    // other than 0 or 1 or a step that is not positive.
    int CopyDeviceVCDDataToOSCODataArray(int channel, int firstSource, std::int64_t step);
    // A capture read back from a document: both channels' samples rebuilt from the store at the
    // sample period, then measured as a capture of the programmed scale is (five-fold interpolated
    // when sin(x)/x is on and the capture holds 2048 samples). The buffers are sized already.
    void restoreFromStore();

    // The capture as the buffers hold it.
    std::int64_t captureLength() const { return nCaptureLength; } // samples per channel
    std::int64_t triggerPosition() const { return nTriggerPosition; }
    std::int64_t rawLength() const { return nRawLength; } // bytes
    std::span<std::uint8_t> rawBytes() { return pRawBuffer; }
    std::span<const std::uint8_t> rawBytes() const { return pRawBuffer; }
    int ringCount() const { return nFIFORingCount; }
    int ringStart() const { return nFIFORingStart; }
    // The stream's samples (byte pairs) before the oldest one held (those that left the ring and
    // those the instrument lost before them): the oldest pair held is sample number this of the
    // stream.
    std::int64_t streamSamplesDropped() const { return m_timeline.firstNumber(ringSamples()); }
    // A channel's samples (8-bit codes, one per value) and their interpolation, as many as it holds.
    std::span<const std::uint32_t> samples(int channel) const;
    std::span<const std::uint32_t> interpolated(int channel) const;
    const std::uint32_t* sampleData(int channel) const { return m_ch[channel & 1].pSamples.data(); }
    int sampleCapacity(int channel) const { return static_cast<int>(m_ch[channel & 1].pSamples.size()); }
    int interpolatedCapacity(int channel) const { return static_cast<int>(m_ch[channel & 1].pInterpolated.size()); }
    // A channel's samples given from outside (a capture known already), as many as the buffer takes.
    void setSamples(int channel, std::span<const std::uint32_t> values);

private:
    struct Channel {
        // The channel's 8-bit samples, one per 32-bit value; the vector's size is the capacity.
        std::vector<std::uint32_t> pSamples;
        int nSampleCount = 0;
        // Five values per sample after sin(x)/x.
        std::vector<std::uint32_t> pInterpolated;
        int nInterpolatedCount = 0;
    };

    int readFifo(double sampleRate, std::int64_t timePerSample, int& sleepMs);
    // The samples (byte pairs) the stream's ring holds.
    std::int64_t ringSamples() const { return (nFIFORingCount + 1) / 2; }
    int readCapture(int rawOnly);
    // ConvertRawCapture by the given settings.
    int convertCapture(const DsoProgrammedSetup& setup);
    // The copies behind CopyDSODataToDSODataArray, CopyDeviceDataToOSCODataArray and
    // CopyGNDDataToOSCODataArray: each returns the statistics of the codes it put into the channel's
    // samples, so that the measurements need not read them again.
    std::array<corvanta::dsopasses::SampleStats, 2> copySamples(const DsoProgrammedSetup& setup);
    corvanta::dsopasses::SampleStats copyChannel(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                                 std::int64_t rawLength);
    corvanta::dsopasses::SampleStats fillGround(int doubleMode, int channel, std::int64_t rawLength, unsigned code);
    // SearchTrigger with the memory mode, condition and level given (SearchTrigger takes the
    // current settings', the read-out the programmed ones).
    std::int64_t searchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                               int forward, std::int64_t step, double period, bool doubleMemory, int condition,
                               int level);

    CDSO5300App& m;
    std::vector<std::uint8_t> pRawBuffer;
    corvanta::FifoPass m_fifoPass; // a drain's records, read before the ring changes
    bool m_streamResetPending = false;
    int nFIFORingCount = 0;
    int nFIFORingStart = 0;
    corvanta::StreamTimeline m_timeline;
    std::int64_t nCaptureLength = 0;
    std::int64_t nTriggerPosition = 0;
    std::int64_t nRawLength = 0;
    std::vector<std::uint8_t> pLastLevel; // per source id: '0', '1' or NoLevel; empty until first used
    Channel m_ch[2];
    // The store writers' room for a capture's bytes, one plane per channel; kept between captures.
    std::vector<std::uint8_t> m_writerPlanes;
};
