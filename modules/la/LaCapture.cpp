/*
 * Reads logic-analyzer data out of the instrument and turns it into per-channel level changes in
 * the device's shared store. Read_RAM_Data snapshots the programmed set-up. It then either reads a
 * whole capture into the record buffer (readCapture) or, in low-speed mode, takes one FIFO pass
 * (fifoPass) that appends groups to the buffer's ring and the stream timeline. Each converter
 * first prepares the store through InitialFIFOReadSetData. It then decodes five-byte records into
 * nine-bit samples and writes them, with m_lastLevel carrying each channel's previous level from
 * call to call. m_buffer, m_timeline and m_lastLevel are shared by every pass, and a reset clears
 * the ring and the timeline together.
 */
#include "LaCapture.h"

#include "Tiko_LAApp.h"

#include "kit/LevelChangeWriter.h"
#include "kit/LogicRecordConverter.h"
#include "kit/ModuleScales.h"
#include "kit/RegisterProtocol.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace records = corvanta::logicrecords;

namespace {

// Selects the nine channel bits of a sample: (1 << 9) - 1 = 511, that is bits 0 to 8.
constexpr std::uint64_t kChannelMask = (1u << LaCapture::Channels) - 1;

} // namespace

int LaCapture::ReAlloc_Memory_Length_Form_Memory_Number() {
    const std::int64_t samples = Convert_Memory_Number_To_Size(m.Setting().usMemorySizeNumber);
    // The timeline numbers ring records, so it stays only while the record count is unchanged; a
    // resize to the same count keeps it.
    if (samples != m_buffer.records())
        m_timeline.clear(); // the ring is emptied with the new size
    // On a failed resize the sample count reads 0 and the caller gets 0, so Set_Device_RAM_Size
    // and with it Config_Device fail.
    if (!m_buffer.resize(samples)) {
        m_nMemorySamples = 0;
        return 0;
    }
    m_nMemorySamples = samples;
    return 1;
}

void LaCapture::FreeThisDeviceAllMallocMemory() {
    m_buffer.clear();
    m_timeline.clear();
    m_nMemorySamples = 0;
}

std::int64_t LaCapture::AnyModeGetTriggerBar() const {
    const LaProgrammedSetup& p = m.Settings().programmed();
    // Example: llTriggerBar 100 gives 201 samples before the trigger in double mode (two per
    // record) and 101 otherwise.
    return p.doubleMode() ? 2 * p.llTriggerBar + 1 : p.llTriggerBar + 1;
}

// ---- Conversion -------------------------------------------------------------------------------------

void LaCapture::InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase) {
    if (block)
        corvanta::beginStoreCapture(block, timeBase, reset != 0);
    // Every channel starts unknown, so the first sample of each is written as a level change.
    m_lastLevel.fill(corvanta::NoLevel);
    // Only a reset drops the ring and its timeline; the converters pass 0 and keep the stream as
    // it is.
    if (reset) {
        m_buffer.clearRing();
        m_timeline.clear();
    }
}

void LaCapture::RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t count,
                                            std::int64_t t0, std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    // The store set-up above runs even when there is nothing to convert.
    if (!block || !raw)
        return;
    // Five bytes per record; the mask keeps the record's first sample and drops bits 9 and up.
    records::writeSamples(
        block, count, Channels, t0, step,
        [raw](std::int64_t j) { return records::recordBits(raw + 5 * j) & kChannelMask; }, m_lastLevel);
}

void LaCapture::RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw, std::int64_t count,
                                            std::int64_t t0, std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || !raw)
        return;
    // Sample 2j is record j's first (bits 0-8), sample 2j + 1 its second (bits 9-17).
    records::writeSamples(
        block, 2 * count, Channels, t0, step,
        [raw](std::int64_t j) {
            // Example: j = 5 reads record 2 (5 >> 1) and shifts by 9 (5 & 1 = 1), giving that
            // record's second sample.
            return (records::recordBits(raw + 5 * (j >> 1)) >> (Channels * (j & 1))) & kChannelMask;
        },
        m_lastLevel);
}

void LaCapture::RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* block, std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || m_buffer.bytes() == 0)
        return;
    // Each sample at the time it was taken, counted from the stream's start; every channel 'x' over
    // a stretch the instrument lost.
    const std::uint8_t* raw = m_buffer.data();
    // ringRecordOffset maps the j-th record, counted from the oldest held, to its byte offset,
    // since a wrapped ring does not start at byte 0.
    const std::int64_t end = corvanta::writeStreamSamples(
        block, m_timeline, m_buffer.ringRecords(), 0, step, kChannelMask, kChannelMask,
        [this, raw](std::int64_t j) { return records::recordBits(raw + m_buffer.ringRecordOffset(j)) & kChannelMask; },
        m_lastLevel);
    // The end time returned by the writer closes the store's capture.
    corvanta::endStoreCapture(block, end);
}

std::int64_t LaCapture::SearchLATrigger(const std::uint8_t* raw, std::int64_t count, std::int64_t step) const {
    const LaProgrammedSetup& p = m.Settings().programmed();
    // Missing data or a trigger position outside the records leaves the shift at 0.
    if (!raw || p.llTriggerBar < 0 || p.llTriggerBar >= count)
        return 0;
    const std::uint64_t record = records::recordBits(raw + 5 * p.llTriggerBar);
    const std::uint8_t status = m.Registers().StatusReg;
    const bool triggered = status & corvanta::RegisterProtocol::StatusTriggered;
    const bool risingSeen = status & corvanta::RegisterProtocol::StatusRisingEdge;
    // Channels are checked in order; the first edge channel whose first sample still shows the
    // level before its edge decides, and later channels are not looked at.
    for (int ch = 0; ch < Channels; ++ch) {
        const int state = p.triggerStates[static_cast<std::size_t>(ch)];
        const bool first = (record >> ch) & 1, second = (record >> (ch + Channels)) & 1;
        // A channel set to either edge counts as rising or falling only once the status says the
        // instrument triggered, and then by the edge the status reports.
        const bool rising =
            state == corvanta::LA_TRIGGER_RISING || (state == corvanta::LA_TRIGGER_EITHER && triggered && risingSeen);
        const bool falling =
            state == corvanta::LA_TRIGGER_FALLING || (state == corvanta::LA_TRIGGER_EITHER && triggered && !risingSeen);
        // Example: rising trigger with first sample 0 and second 1 puts the edge inside the
        // record, shift 0; a second sample of 0 puts it after the record, shift -step.
        if (rising && !first)
            return second ? 0 : -step;
        if (falling && first)
            return !second ? 0 : -step;
    }
    return 0;
}

// ---- Read-out ---------------------------------------------------------------------------------------

int LaCapture::Read_RAM_Data(int readOnly) {
    LaProgrammedSetup setup;
    {
        // The set-up is copied under the settings lock so the transfer runs without holding it,
        // and a reprogramming meanwhile cannot change it mid-read.
        std::lock_guard settings(m.SettingsMutex());
        setup = m.Settings().programmed();
    }
    if (m.Registers().IsRunIn_LowSpeedMode()) {
        int pauseMs = 0;
        const int result = fifoPass(setup, pauseMs);
        // pauseMs stays 0 unless the pass converted the ring.
        m.PauseAfterStoreGivenBack(pauseMs);
        return result;
    }
    return readCapture(setup, readOnly);
}

int LaCapture::readCapture(const LaProgrammedSetup& setup, int readOnly) {
    const std::int64_t T = setup.timeBase();
    const double rate = setup.sampleRate();
    // W is the time of the pre-trigger samples: llTriggerBar 100 and T 10 ns give 1010 ns in
    // normal mode, so the first sample lies at -1010 ns and the trigger near 0.
    const std::int64_t W = AnyModeGetTriggerBar() * T;
    const std::uint32_t bytes = m_buffer.bytes();
    if (bytes == 0)
        return 0; // no memory was programmed
    if (!m.Read_Mode_Pre_Reset() || !m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegCapture))
        return 0;
    std::uint8_t* raw = m_buffer.data();
    // Cleared first so no byte of an older capture stays in the buffer.
    std::memset(raw, 0, bytes);
    std::uint32_t transferred = 0;
    if (!m.Transport().BulkReadEPPHeader(bytes) || !m.Transport().BulkReadEPP(raw, bytes, &transferred) ||
        transferred != bytes)
        return 0; // a short read converts nothing: the store keeps the last good capture
    // With readOnly a full read ends here: the buffer holds the capture and the store is
    // untouched.
    if (readOnly)
        return 1;
    SharedMemControlHandle* block = m.GetSharedMemCtrl();
    if (block)
        block->FirstTimeBarPos = 0;
    const std::int64_t count = m_buffer.records();
    if (rate <= 100e6) {
        RealDataToVCD_Format_Normal(block, raw, count, -W, T);
    } else if (setup.doubleMode()) {
        // S moves the whole capture by 0 or -T so the trigger edge lands at the trigger position.
        const std::int64_t S = SearchLATrigger(raw, count, T);
        RealDataToVCD_Format_200MHz(block, raw, count, S - W, T);
    }
    // Faster rates (400 MHz) are read but not converted: the store keeps the last capture.
    return 1;
}

int LaCapture::fifoPass(const LaProgrammedSetup& setup, int& pauseMs) {
    if (!m.Read_Mode_Pre_Reset())
        return 0;
    // A failed address write ends the pass with 1: nothing is read and the store stays as it was.
    if (!m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegFifo))
        return 1;
    if (!m_fifoPass.read(m.Transport(), 4, MaxFifoGroupsPerPass))
        return 0;
    // The reset comes only after the FIFO read succeeded, while the pass's data waits in
    // m_fifoPass, so the new ring receives it.
    if (m_streamResetPending) {
        InitialFIFOReadSetData(m.GetSharedMemCtrl(), 1, static_cast<double>(setup.timeBase()));
        m_streamResetPending = false;
    }
    const std::int64_t T = setup.timeBase();
    // A full ring (whole records) gives up its oldest record for each new one.
    corvanta::takeFifoPass(
        m_fifoPass, m_timeline, m.Registers().streamStartNs(), T,
        [this](std::int64_t k) {
            // Each FIFO record is copied into the ring as a four-byte group; the second callback
            // reports ringRecords to the timeline.
            const std::uint8_t* d = m_fifoPass.record(k);
            const std::uint8_t group[4] = {d[0], d[1], d[2], d[3]};
            m_buffer.pushFifoGroup(group);
        },
        [this] { return m_buffer.ringRecords(); });
    const double rate = setup.sampleRate();
    // Conversion waits for half a second of samples: 1 MHz needs 500000 records in the ring.
    // pauseMs is half a sample period in ms, 500 at 1 Hz, and truncates to 0 above 500 Hz.
    const std::int64_t enough = static_cast<std::int64_t>(std::trunc(rate)) / 2;
    if (static_cast<std::int64_t>(m_buffer.ringCount()) >= enough) {
        RealFIFODataToVCD_Format_Normal(m.GetSharedMemCtrl(), T);
        pauseMs = static_cast<int>(std::trunc(0.5 / rate * 1000.0));
    }
    return 1;
}
