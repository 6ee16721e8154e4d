// The mixed-signal device's capture: the buffers of a capture, reading it out of the instrument
// (or draining the roll FIFO), placing its trigger at time 0 and writing it into the device's store
// as level changes; and what the acquisition thread keeps between polls.
#include "MsoCapture.h"

#include "Vemora_MApp.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/BitCount.h"
#include "kit/FifoPass.h"
#include "kit/LevelChangeWriter.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SinXInterpolation.h"
#include "kit/StoreSamples.h"
#include "kit/TriggerSearch.h"
#include "kit/VoltageCursorData.h"
#include "resources/LanguageBundle.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

namespace bitcount = corvanta::bitcount;

// Bit layout of a sample word: bits 0-17 are the logic sources and bits 18-27 the analog input's
// 10-bit code.
constexpr std::uint64_t kLogicBits = 0x3FFFF;         // sources 0-17: pods A and B
constexpr std::uint64_t kAnalogBits = 0x3FFull << 18; // sources 18-27: the ten analog bits
constexpr std::uint64_t kSourceBits = kLogicBits | kAnalogBits;
// Pod A alone, the only pod the 400 MHz layout holds.
constexpr std::uint64_t kPodABits = 0x1FF; // sources 0-8
// Frequency indices with their own layouts: 26 packs two logic instants per word, 27 four pod-A
// instants per word.
constexpr int kIndex200MHz = 26;
constexpr int kIndex400MHz = 27;
// With kInterpolation 5 a 2048-sample capture becomes 10240 interpolated points.
constexpr int kInterpolatedSamples = 2048; // the one capture length that is interpolated
constexpr int kInterpolation = 5;
// Records drained from the roll FIFO beyond one ring's worth before a read-out gives up for now.
constexpr std::int64_t kFifoSlack = 4096;

// The 40-bit word of sample k: five bytes, the least significant first.
inline std::uint64_t wordAt(const std::uint8_t* buffer, std::int64_t bytes, std::int64_t k) {
    // Sample k starts at byte 5k, e.g. k 3 at bytes 15-19. The fast path loads 8 bytes and keeps
    // the low 40 bits; near the end bytes are gathered one by one and any past the buffer read as
    // 0.
    const std::int64_t at = 5 * k;
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (at + 8 <= bytes) {
            std::memcpy(&w, buffer + at, 8);
            return w & 0xFFFFFFFFFFull;
        }
    }
    for (int i = 0; i < 5 && at + i < bytes; ++i)
        w |= static_cast<std::uint64_t>(buffer[at + i]) << (8 * i);
    return w;
}

// The source bits of the samples of a normal-mode capture: logic and analog, or with a grounded
// input the logic bits and the DC-offset code in place of the analog ones.
struct NormalWords {
    const std::uint8_t* buffer;
    std::int64_t bytes;
    bool ground;
    // The DC-offset code already shifted into bits 18-27.
    std::uint64_t groundBits;

    [[gnu::always_inline]] std::uint64_t operator()(std::int64_t k) const {
        const std::uint64_t word = wordAt(buffer, bytes, k) & kSourceBits;
        return ground ? (word & kLogicBits) | groundBits : word;
    }
};

// Writes samples first .. samples - 1 through writer, the first at time t; false when the store
// filled. t is left at the time reached. One loop per input mode, the words loaded whole while
// eight bytes lie within the buffer: the loop runs for every sample of every capture.
template <bool Ground>
bool writeNormalSamples(corvanta::LevelChangeWriter& writer, const NormalWords& words, std::int64_t first,
                        std::int64_t samples, std::int64_t& t, std::int64_t step) {
    const std::uint8_t* const buffer = words.buffer;
    const std::uint64_t groundBits = words.groundBits;
    std::int64_t time = t;
    std::int64_t k = first;
    bool whole = true;
    if constexpr (std::endian::native == std::endian::little) {
        // loaded counts the samples whose 8-byte load stays inside the buffer: 10240 bytes give
        // (10240 - 8) / 5 + 1 = 2047, so samples 0-2046 load whole and sample 2047 goes through
        // the byte path below.
        const std::int64_t loaded = std::min(samples, words.bytes >= 8 ? (words.bytes - 8) / 5 + 1 : 0);
        for (; k < loaded; ++k, time += step) {
            std::uint64_t word;
            std::memcpy(&word, buffer + 5 * k, 8);
            word &= kSourceBits;
            if constexpr (Ground)
                word = (word & kLogicBits) | groundBits;
            // A false sample means the store is full; the rest of the capture is not written.
            if (!writer.sample(time, word, kSourceBits)) {
                whole = false;
                break;
            }
        }
    }
    // Finishes the tail the whole-word loop could not load, and every sample on big-endian hosts.
    for (; whole && k < samples; ++k, time += step) {
        if (!writer.sample(time, words(k), kSourceBits)) {
            whole = false;
            break;
        }
    }
    // t becomes the time of the sample that did not fit, or one step past the last sample.
    t = time;
    return whole;
}

// Where a capture that does not fit the store begins so that its trigger sample is kept
// (corvanta::firstInstantKeeping), the changes of each sample counted by `count`.
template <class Count>
std::int64_t keepingWindow(const NormalWords& words, std::int64_t samples, std::int64_t trigger, Count count) {
    // A sample's changes are the set bits of its word XORed with the previous word's.
    return corvanta::firstInstantKeeping(samples, trigger, CVemora_MApp::SourceCount,
                                         [&](std::int64_t k) { return count(words(k) ^ words(k - 1)); });
}

// The same compiled for the processor's count: everything it calls is put in line (flatten), so
// the whole loop is compiled for it and counts with one instruction.
[[gnu::flatten]] CORVANTA_POPCOUNT_TARGET std::int64_t
windowCountingByInstruction(const NormalWords& words, std::int64_t samples, std::int64_t trigger) {
    return keepingWindow(words, samples, trigger, [](std::uint64_t x) { return bitcount::instruction(x); });
}

std::int64_t windowCountingPortably(const NormalWords& words, std::int64_t samples, std::int64_t trigger) {
    return keepingWindow(words, samples, trigger, [](std::uint64_t x) { return bitcount::portable(x); });
}

} // namespace

// At index 27 the period is 1e9 divided by the rate, keeping a fraction of a nanosecond; every
// other index uses the integer time base.
double MsoCapture::GetThisDeviceSamplePeriodNs() const {
    const MsoProgrammedSetup& p = m.Programmed();
    if (p.FrequencyIndex == kIndex400MHz)
        return 1e9 / CVemora_MApp::SampleRateOfIndex(p.FrequencyIndex, p.ExtClockPeriodNs);
    return static_cast<double>(CVemora_MApp::TimeBaseOfIndex(p.FrequencyIndex, p.ExtClockPeriodNs));
}

// The trigger's position counted in store instants. With CaptureTriggerPos 1023: sample mode 3
// gives 2047, index 27 (four instants per word) 4096, otherwise 1024.
std::int64_t MsoCapture::AnyModeGetTriggerBar() const {
    if (m.Programmed().SampleMode == 3)
        return 2 * CaptureTriggerPos + 1;
    if (m.Programmed().FrequencyIndex == kIndex400MHz)
        return 4 * (CaptureTriggerPos + 1);
    return CaptureTriggerPos + 1;
}

// ---- Splitting the raw buffer -------------------------------------------------------------------

void MsoCapture::CopyDeviceDataToOSCODataArray(const std::uint8_t* buffer, std::int64_t bytes, unsigned* out) {
    // The sample count rounds up, so a trailing partial word is decoded with its missing bytes as
    // 0; out must hold (bytes + 4) / 5 values.
    if (!buffer || !out)
        return;
    const std::int64_t samples = (bytes + 4) / 5;
    for (std::int64_t k = 0; k < samples; ++k)
        out[k] = static_cast<unsigned>((wordAt(buffer, bytes, k) >> 18) & 0x3FF);
}

// Unlike the copy above, the count rounds down here: bytes / 5 values, none for a negative count.
void MsoCapture::CopyGNDDataToOSCODataArray(std::int64_t bytes, unsigned* out, unsigned code) {
    if (out)
        std::fill(out, out + std::max<std::int64_t>(0, bytes / 5), code);
}

void MsoCapture::CopyDeviceDataToLA_DataArray(const std::uint8_t* buffer, std::int64_t bytes, std::uint32_t* out) {
    if (!buffer || !out)
        return;
    // Only the 18 logic bits are kept; out must hold bytes / 5 values.
    const std::int64_t samples = bytes / 5;
    for (std::int64_t k = 0; k < samples; ++k)
        out[k] = static_cast<std::uint32_t>(wordAt(buffer, bytes, k) & kLogicBits);
}

// ---- Read-out -----------------------------------------------------------------------------------

int MsoCapture::Read_RAM_Data(int calibration) {
    std::int64_t pauseMs = 0;
    int ok = 0;
    {
        std::lock_guard settings(m.SettingsMutex());
        // Refuses unless the buffers agree with the programmed sizes of five bytes per sample.
        if (CaptureSamples <= 0 || CaptureBytes != 5 * CaptureSamples ||
            pCaptureBuffer.size() < static_cast<std::size_t>(CaptureBytes) ||
            pAnalogData.size() < static_cast<std::size_t>(CaptureSamples))
            return 0; // not programmed: nothing to read into
        // The capture as it was programmed, whatever the settings say by now.
        const std::int64_t step =
            CVemora_MApp::TimeBaseOfIndex(m.Programmed().FrequencyIndex, m.Programmed().ExtClockPeriodNs);
        const double rate =
            CVemora_MApp::SampleRateOfIndex(m.Programmed().FrequencyIndex, m.Programmed().ExtClockPeriodNs);
        if (m.Registers().IsRunIn_LowSpeedMode())
            ok = readRollFifo(step, rate, pauseMs);
        else
            ok = readCaptureMemory(step, rate, calibration);
    }
    // The pause runs after the settings mutex is released, clamped to the largest int.
    if (ok)
        m.PauseAfterStoreGivenBack(static_cast<int>(std::min<std::int64_t>(pauseMs, 0x7FFFFFFF)));
    return ok;
}

// RingCount and RingStart count bytes, one slot being five of them. When the ring is full each
// byte written moves RingStart on by one, so a record overwrites the oldest five bytes; e.g. with
// CaptureBytes 10 full from 0, a record lands at 0-4 and RingStart ends at 5.
void MsoCapture::appendRingSlot(const std::uint8_t* data) {
    // One record takes a slot of five bytes; the fifth is unused. A full ring gives up its oldest
    // slot for it.
    for (int i = 0; i < 5; ++i) {
        const std::int64_t at = (static_cast<std::int64_t>(RingStart) + RingCount) % CaptureBytes;
        pCaptureBuffer[static_cast<std::size_t>(at)] = i < 4 ? data[i] : 0;
        if (RingCount < CaptureBytes)
            ++RingCount;
        else
            RingStart = static_cast<int>((RingStart + 1) % CaptureBytes);
    }
}

// Each pass switches to the FIFO register, drains up to CaptureSamples + kFifoSlack records into
// the ring through the timeline, and writes the ring to the store once it holds at least half a
// second's worth at the rate.
int MsoCapture::readRollFifo(std::int64_t step, double rate, std::int64_t& pauseMs) {
    SharedMemControlHandle* h = m.GetSharedMemCtrl();
    if (!m.Read_Mode_Pre_Reset() || !m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegFifo))
        return 0;
    // Each record is a status byte and four data bytes. A stream faster than the read-out cannot
    // keep the pass going for ever.
    if (!m_fifoPass.read(m.Transport(), 4, CaptureSamples + kFifoSlack))
        return 0;
    // A pending new stream clears the store, ring and timeline and invalidates the measurements
    // before any record is appended.
    if (m_streamResetPending) {
        // A new stream: an empty store (and ring) until the first write, no measurements.
        InitialFIFOReadSetData(h, 1, static_cast<double>(step));
        if (AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0))
            InvalidateAutoCalMeasurements(*record);
        m_streamResetPending = false;
    }
    corvanta::takeFifoPass(
        m_fifoPass, m_timeline, m.Registers().streamStartNs(), step,
        [this](std::int64_t k) { appendRingSlot(m_fifoPass.record(k)); }, [this] { return ringSamples(); });
    if (RingCount >= static_cast<std::int64_t>(rate / 2.0)) {
        const std::span<const std::uint8_t> ring(pCaptureBuffer.data(), static_cast<std::size_t>(CaptureBytes));
        RealFIFODataToVCD_Format_Normal(h, ring, RingStart, RingCount, m_timeline, step);
        // The pause is half the sample period in ms, truncated: rate 100 gives 5 ms, rate 1000
        // gives 0.
        pauseMs = rate > 0.0 ? static_cast<std::int64_t>(1000.0 / rate / 2.0) : 0;
    }
    return 1;
}

int MsoCapture::readCaptureMemory(std::int64_t step, double rate, int calibration) {
    SharedMemControlHandle* h = m.GetSharedMemCtrl();
    const double period = rate > 0.0 ? 1.0 / rate : 0.0;
    const double periodNs = GetThisDeviceSamplePeriodNs();
    const MsoProgrammedSetup& setup = m.Programmed();
    const bool doubleLayout = setup.FrequencyIndex == kIndex200MHz;
    const bool fastLayout = setup.FrequencyIndex == kIndex400MHz;
    const bool normalLayout = !doubleLayout && !fastLayout;
    const std::int64_t samples = CaptureSamples;
    const std::int64_t bytes = CaptureBytes;
    std::uint8_t* buffer = pCaptureBuffer.data();
    unsigned* analog = pAnalogData.data();

    // Any failure before the data arrives returns 0 and leaves the store as it was.
    if (!m.Read_Mode_Pre_Reset() || !m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegCapture))
        return 0;
    // A failed bulk read returns 0 with the buffer cleared, not holding the previous capture's
    // bytes.
    std::fill(buffer, buffer + bytes, 0);
    if (!m.Transport().BulkReadEPPHeader(static_cast<std::uint32_t>(bytes)) ||
        !m.Transport().BulkReadEPP(buffer, static_cast<std::uint32_t>(bytes)))
        return 0;
    // Calibration wants the analog codes only: no measurements, no trigger search and no store
    // writing.
    if (calibration) {
        CopyDeviceDataToOSCODataArray(buffer, bytes, analog);
        return 1;
    }

    // The instrument's own measure of where the analog trigger crossed, read before anything
    // changes so that a failed read leaves the last capture whole.
    const bool interpolate = setup.InterpolationOn && samples == kInterpolatedSamples && normalLayout &&
                             setup.SampleMode == 0 &&
                             pInterpolatedData.size() >= std::size_t(kInterpolation * kInterpolatedSamples) &&
                             pLogicData.size() >= std::size_t(kInterpolatedSamples);
    // Conditions 3, 4 and 5 are the analog edge conditions that searchTrigger handles.
    const bool analogTrigger =
        setup.TriggerSource == 1 && setup.DSOTriggerCondition >= 3 && setup.DSOTriggerCondition <= 5;
    // The hardware's trigger time is used only for a single, unforced, uninterpolated analog
    // trigger at a nonzero frequency index with DrawLineMode 1.
    const bool hardwareTime = analogTrigger && !interpolate && !m.Setting().ForcedTrigger &&
                              setup.FrequencyIndex != 0 && setup.DrawLineMode == 1 && setup.TriggerCount == 1;
    unsigned fine = 0;
    unsigned coarse = 0;
    if (hardwareTime &&
        (!m.Registers().Get_DSORePriseTriggerTime(1, &fine) || !m.Registers().Get_DSORePriseTriggerTime(3, &coarse)))
        return 0;

    if (h)
        h->FirstTimeBarPos = 0;
    // Input mode 0 is the grounded input: every analog code becomes the programmed offset code.
    const bool ground = setup.InputMode == 0;
    if (ground)
        CopyGNDDataToOSCODataArray(bytes, analog, setup.OffsetCode);
    else
        CopyDeviceDataToOSCODataArray(buffer, bytes, analog);
    // The counter values are the ones counterRead last stored; Value keeps its old number when the
    // reading is not valid.
    if (AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0)) {
        // The hardware counter's reading of this capture.
        record->Frequency.Valid = m_counterValid;
        if (m_counterValid)
            record->Frequency.Value = m_counterHz;
        record->CounterOverflow = m_counterOverflow;
    }

    const std::int64_t bar = AnyModeGetTriggerBar();
    // start puts the trigger at time 0: bar 1024 with step 10 gives -10240. Index 27 rounds bar
    // times the fractional period instead.
    std::int64_t start = fastLayout ? -std::llround(static_cast<double>(bar) * periodNs) : -(bar * step);

    if (interpolate) {
        unsigned* interpolated = pInterpolatedData.data();
        const std::int64_t count = kInterpolation * samples;
        CopyDeviceDataToLA_DataArray(buffer, bytes, pLogicData.data());
        corvanta::sinXInterpolate(analog, samples, interpolated, 1023);
        // The interpolated step is truncated: step 10 gives 2, step 12 also 2.
        const std::int64_t step5 = step / kInterpolation;
        const double period5 = period * 0.2;
        m.OSCO_Value_AutoCal(analog, samples, interpolated, count, period5);
        if (analogTrigger)
            start += searchTrigger(interpolated, count, kInterpolation * bar, 50, 100, step5, period5,
                                   setup.DSOTriggerCondition, setup.TriggerLevelCode);
        nyquistDataToVCD_Format(h, interpolated, count, pLogicData.data(), start, step5);
        return 1;
    }

    m.OSCO_Value_AutoCal(analog, samples, analog, samples, period);
    if (hardwareTime) {
        const int taps = corvanta::trigger::LogicEnCode16(fine);
        // Worked through: start -10240, periodNs 10 and 4 taps give -10240 - 10 + 20 + 1.74 =
        // -10228.26, truncated toward zero to -10228.
        start = static_cast<std::int64_t>(std::trunc(static_cast<double>(start) - periodNs + 20.0 + taps * 0.435));
        if (coarse)
            start += 10 * static_cast<std::int64_t>(coarse);
    } else if (analogTrigger && normalLayout) {
        // The software crossing search applies only to the normal layout; the 200 and 400 MHz
        // layouts keep the bar position.
        start += searchTrigger(analog, samples, bar, 10, 20, step, period, setup.DSOTriggerCondition,
                               setup.TriggerLevelCode);
    }

    if (fastLayout) {
        // At index 27 a logic trigger replaces start entirely: the bar is moved on by the instant
        // (0-3) where the edge was found.
        if (setup.TriggerSource == 0 && !hardwareTime) {
            const int late = searchFastLATrigger(buffer, bytes, setup.TriggerConditions);
            start = -std::llround(static_cast<double>(bar + late) * periodNs);
        }
        RealDataToVCD_Format_400MHz(h, buffer, bytes, start, periodNs);
    } else if (doubleLayout) {
        if (setup.TriggerSource == 0)
            start += searchLATrigger(buffer, bytes, step, setup.TriggerConditions);
        RealDataToVCD_Format_200MHz(h, buffer, bytes, start, step);
    } else {
        RealDataToVCD_Format_Normal(h, buffer, bytes, start, step, ground, setup.OffsetCode);
    }
    return 1;
}

// ---- Trigger search -----------------------------------------------------------------------------

std::int64_t MsoCapture::SearchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back,
                                       int forward, std::int64_t step, double period) {
    const VoltageCursorData_Struct* trigger = m.GetThisDeviceVoltageCursorSptr(1);
    const double levelVolts = trigger ? trigger->Voltage : 0.0;
    // The trigger cursor's voltage as a code clamped to 0-1023; a missing cursor counts as 0 V.
    const unsigned level =
        static_cast<unsigned>(std::clamp(CVemora_MApp::AD_VoltageToInt(static_cast<float>(levelVolts)), 0, 1023));
    return searchTrigger(values, count, index, back, forward, step, period, m.Setting().DSOTriggerCondition, level);
}

std::int64_t MsoCapture::searchTrigger(const unsigned* values, std::int64_t count, std::int64_t index, int back,
                                       int forward, std::int64_t step, double period, int condition, unsigned level) {
    // The result is added to start. It is 0 for no values, an unknown condition, condition 5
    // without the triggered status, or no crossing in the window.
    if (!values || count <= 0)
        return 0;
    bool rising;
    switch (condition) {
    case 3:
        rising = true;
        break;
    case 4:
        rising = false;
        break;
    case 5:
        if (!(m.Registers().StatusReg & corvanta::RegisterProtocol::StatusTriggered))
            return 0;
        rising = (m.Registers().StatusReg & corvanta::RegisterProtocol::StatusRisingEdge) != 0;
        break;
    default:
        return 0;
    }

    const auto crossing = corvanta::trigger::findCrossing(values, count, index, back, forward, level, rising);
    if (!crossing)
        return 0;
    // Whole tenths of the step: the correction is counted in the store's whole time units.
    const std::int64_t correction = crossing->tenthsBefore * (step / 10) + (index - crossing->sample) * step;

    const AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0);
    // Rise and fall times are computed only at periods of 10 ns or less and with valid top and
    // base levels.
    if (record && period <= 1e-8 && record->Vtop.Valid && record->Vbase.Valid) {
        if (rising)
            m.CalRisingTime(index, values, count, period);
        else
            m.CalFallingTime(index, values, count, period);
    }
    return correction;
}

std::int64_t MsoCapture::SearchLATrigger(SharedMemControlHandle*, const std::uint8_t* buffer, std::int64_t bytes,
                                         std::int64_t step) const {
    return searchLATrigger(buffer, bytes, step, m.Setting().pTriggerConditions);
}

// The trigger word holds two instants, bits 0-17 then 18-35 one step later. The first channel with
// a matching condition decides: rising with the first instant low gives 0 if the second is high,
// else -step; falling with the first high gives -step if the second is high, else 0. A rising
// channel already high is passed over.
std::int64_t MsoCapture::searchLATrigger(const std::uint8_t* buffer, std::int64_t bytes, std::int64_t step,
                                         const std::vector<std::uint8_t>& conditions) const {
    const std::int64_t at = 5 * CaptureTriggerPos;
    if (!buffer || at < 0 || at + 5 > bytes)
        return 0;
    const std::uint64_t word = wordAt(buffer, bytes, CaptureTriggerPos);
    const std::uint8_t status = m.Registers().StatusReg;
    // Condition 5 takes its direction from status bits 0x60: both set is rising, only 0x20
    // falling.
    const bool statusRising = (status & 0x60) == 0x60;
    const bool statusFalling = (status & 0x60) == 0x20;
    for (int c = 0; c < CVemora_MApp::ProbeQuantity; ++c) {
        const int d = c < static_cast<int>(conditions.size()) ? conditions[std::size_t(c)] : 0;
        const bool first = (word >> c) & 1;         // at the trigger word's first instant
        const bool second = (word >> (18 + c)) & 1; // one step later
        if (d == 3 || (d == 5 && statusRising)) {
            if (first)
                continue;
            return second ? 0 : -step;
        }
        if ((d == 4 || (d == 5 && statusFalling)) && first)
            return second ? -step : 0;
    }
    return 0;
}

int MsoCapture::SearchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes) const {
    return searchFastLATrigger(buffer, bytes, m.Setting().pTriggerConditions);
}

int MsoCapture::searchFastLATrigger(const std::uint8_t* buffer, std::int64_t bytes,
                                    const std::vector<std::uint8_t>& conditions) const {
    // The edge channel is the first channel with an edge condition; the layout holds pod A only.
    int channel = -1;
    int condition = 0;
    for (int c = 0; c < CVemora_MApp::ProbeQuantity && c < static_cast<int>(conditions.size()); ++c) {
        const int d = conditions[std::size_t(c)];
        if (d >= 3 && d <= 5) {
            channel = c;
            condition = d;
            break;
        }
    }
    const std::int64_t word = CaptureTriggerPos + 1;
    // Only pod A's nine channels are in this layout, and both the word before and the trigger's
    // next word must lie wholly in the buffer.
    if (!buffer || channel < 0 || channel >= 9 || word < 1 || 5 * (word + 1) > bytes)
        return 0;
    const std::uint8_t status = m.Registers().StatusReg;
    const bool rising = condition == 3 || (condition == 5 && (status & 0x60) == 0x60);
    const bool falling = condition == 4 || (condition == 5 && (status & 0x60) == 0x20);
    const std::uint64_t before = wordAt(buffer, bytes, word - 1);
    const std::uint64_t now = wordAt(buffer, bytes, word);
    // The word before holds its fourth instant in bits 27-35, the start point for finding an edge
    // on the first instant.
    bool previous = (before >> (27 + channel)) & 1; // the previous word's last instant
    // Instant r of the word is bit 9r + channel. E.g. channel 2 rising with bit 29 of the word
    // before 0, bit 2 0 and bit 11 1 gives r 1.
    for (int r = 0; r < 4; ++r) {
        const bool level = (now >> (9 * r + channel)) & 1;
        if ((rising && !previous && level) || (falling && previous && !level))
            return r;
        previous = level;
    }
    return 0;
}

// ---- Store writers ------------------------------------------------------------------------------

void MsoCapture::InitialFIFOReadSetData(SharedMemControlHandle* handle, int newStream, double timeBase) {
    // Every writer starts here; only a new stream also empties the ring and the timeline. The last
    // levels are forgotten each time.
    if (handle)
        corvanta::beginStoreCapture(handle, timeBase, newStream != 0);
    if (newStream) {
        RingCount = 0;
        RingStart = 0;
        m_timeline.clear();
    }
    std::fill(std::begin(pLastLevel), std::end(pLastLevel), corvanta::NoLevel);
}

// A first pass writes from sample 0. If the store fills, a window that keeps the trigger sample is
// searched and the store rewritten from there; first 0 keeps the first pass's partial result.
int MsoCapture::RealDataToVCD_Format_Normal(SharedMemControlHandle* handle, const std::uint8_t* buffer,
                                            std::int64_t bytes, std::int64_t start, std::int64_t step, int ground,
                                            unsigned offsetCode) {
    if (!handle || !handle->pSharedMem || !buffer || bytes < 0)
        return 0;
    InitialFIFOReadSetData(handle, 0, static_cast<double>(step));
    const std::int64_t samples = bytes / 5;
    const NormalWords words{buffer, bytes, ground != 0, static_cast<std::uint64_t>(offsetCode & 0x3FF) << 18};
    // The samples from `first` on until the store is full; t is then the end of what was written.
    std::int64_t t = start;
    auto convertFrom = [&](std::int64_t first) {
        t = start + first * step;
        corvanta::LevelChangeWriter writer(handle);
        const bool whole = words.ground ? writeNormalSamples<true>(writer, words, first, samples, t, step)
                                        : writeNormalSamples<false>(writer, words, first, samples, t, step);
        writer.lastLevels(pLastLevel);
        return whole;
    };
    bool whole = convertFrom(0);
    std::int64_t first = 0;
    if (!whole) {
        // More changes than the store holds: the part around the trigger (time 0) is kept.
        const std::int64_t trigger = step > 0 && start < 0 ? -start / step : 0;
        first = bitcount::processorHasInstruction() ? windowCountingByInstruction(words, samples, trigger)
                                                    : windowCountingPortably(words, samples, trigger);
        if (first > 0) {
            InitialFIFOReadSetData(handle, 0, static_cast<double>(step));
            whole = convertFrom(first);
        }
    }
    corvanta::endStoreCapture(handle, t);
    // Counts as cut when the window moved or the store still filled.
    tellCut(handle, first > 0 || !whole);
    return whole ? 1 : 0;
}

// m_cutTold holds whether the last capture was cut. The user is told only when a cut follows an
// uncut capture, so a capture that fits re-arms the message. Needs a store holding times and the
// library that provides the text.
void MsoCapture::tellCut(SharedMemControlHandle* handle, bool cut) {
    // Told once when captures begin not to fit, not at every capture of a run.
    if (!cut || m_cutTold) {
        m_cutTold = cut;
        return;
    }
    m_cutTold = true;
    const ValueChangeStore* store = handle->pSharedMem;
    if (!store || store->TimeCount <= 0 || !handle->hinstHardWareLibrary)
        return;
    // Told once for the run, while each capture keeps a span of its own: the text names none.
    corvanta::ModuleHost::tellUser(handle->strShowName + ": " +
                                   handle->hinstHardWareLibrary->loadString(IdsCaptureCut));
}

// Each word holds two logic instants: bits 0-17 at t and bits 18-35 at t + step, so t moves by two
// steps per word. The analog bits are not written.
int MsoCapture::RealDataToVCD_Format_200MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer,
                                            std::int64_t bytes, std::int64_t start, std::int64_t step) {
    if (!handle || !handle->pSharedMem || !buffer || bytes < 0)
        return 0;
    InitialFIFOReadSetData(handle, 0, static_cast<double>(step));
    const std::int64_t words = bytes / 5;
    std::int64_t t = start;
    bool whole = true;
    {
        corvanta::LevelChangeWriter writer(handle);
        for (std::int64_t k = 0; k < words; ++k, t += 2 * step) {
            const std::uint64_t word = wordAt(buffer, bytes, k);
            if (!writer.sample(t, word & kLogicBits, kLogicBits) ||
                !writer.sample(t + step, (word >> 18) & kLogicBits, kLogicBits)) {
                whole = false;
                break;
            }
        }
        writer.lastLevels(pLastLevel);
    }
    corvanta::endStoreCapture(handle, t);
    return whole ? 1 : 0;
}

int MsoCapture::RealDataToVCD_Format_400MHz(SharedMemControlHandle* handle, const std::uint8_t* buffer,
                                            std::int64_t bytes, std::int64_t start, double step) {
    if (!handle || !handle->pSharedMem || !buffer || bytes < 0 || !(step > 0.0))
        return 0;
    InitialFIFOReadSetData(handle, 0, step);
    const std::int64_t words = bytes / 5;
    std::int64_t instant = 0;
    // Times are rounded from the instant count so a fractional step does not build up error: step
    // 2.5 gives offsets 0, 3, 5, 8 for instants 0-3.
    auto timeOf = [start, step](std::int64_t n) { return start + std::llround(static_cast<double>(n) * step); };
    bool whole = true;
    {
        corvanta::LevelChangeWriter writer(handle);
        for (std::int64_t k = 0; k < words && whole; ++k) {
            const std::uint64_t word = wordAt(buffer, bytes, k);
            for (int r = 0; r < 4; ++r, ++instant) {
                // Only pod A's nine bits per instant, masked to pod A so the other sources are not
                // touched.
                if (!writer.sample(timeOf(instant), (word >> (9 * r)) & kPodABits, kPodABits)) {
                    whole = false;
                    break;
                }
            }
        }
        writer.lastLevels(pLastLevel);
    }
    corvanta::endStoreCapture(handle, timeOf(instant));
    return whole ? 1 : 0;
}

int MsoCapture::RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* handle, std::span<const std::uint8_t> ring,
                                                std::int64_t startByte, std::int64_t bytes,
                                                const corvanta::StreamTimeline& timeline, std::int64_t step) {
    if (!handle || !handle->pSharedMem)
        return 0;
    InitialFIFOReadSetData(handle, 0, static_cast<double>(step));
    const auto ringBytes = static_cast<std::int64_t>(ring.size());
    const std::int64_t slots = ringBytes / 5;
    if (slots <= 0)
        return 1;
    // The first slot is startByte / 5 wrapped into the ring; the held slot count rounds bytes up
    // and never exceeds the ring.
    const std::int64_t first = std::max<std::int64_t>(startByte, 0) / 5 % slots;
    const std::int64_t held = std::min((std::max<std::int64_t>(bytes, 0) + 4) / 5, slots);
    const std::uint8_t* raw = ring.data();
    const std::int64_t end = corvanta::writeStreamSamples(
        handle, timeline, held, 0, step, kSourceBits, kLogicBits,
        [&](std::int64_t j) { return wordAt(raw, ringBytes, (first + j) % slots) & kSourceBits; }, pLastLevel);
    corvanta::endStoreCapture(handle, end);
    // 0 when the store could not hold the whole ring.
    return corvanta::storeCaptureCut(handle) ? 0 : 1;
}

int MsoCapture::nyquistDataToVCD_Format(SharedMemControlHandle* handle, const unsigned* values, std::int64_t count,
                                        const std::uint32_t* logic, std::int64_t start, std::int64_t step) {
    if (!handle || !handle->pSharedMem || !values || count < 0)
        return 0;
    InitialFIFOReadSetData(handle, 0, static_cast<double>(step));
    std::int64_t t = start;
    bool whole = true;
    {
        corvanta::LevelChangeWriter writer(handle);
        for (std::int64_t k = 0; k < count; ++k, t += step) {
            std::uint64_t bits = static_cast<std::uint64_t>(values[k] & 0x3FF) << 18;
            std::uint64_t mask = kAnalogBits;
            // Every point writes the analog code; every fifth point is a captured sample and also
            // writes its logic bits, the mask keeping logic out otherwise.
            if (logic && k % kInterpolation == 0) { // a captured sample: its logic levels too
                bits |= logic[k / kInterpolation] & kLogicBits;
                mask |= kLogicBits;
            }
            if (!writer.sample(t, bits, mask)) {
                whole = false;
                break;
            }
        }
        writer.lastLevels(pLastLevel);
    }
    corvanta::endStoreCapture(handle, t);
    return whole ? 1 : 0;
}

// ---- A capture read back from a document ----------------------------------------------------------

void MsoCapture::restoreFromStore(const ValueChangeStore& s, std::int64_t period) {
    // The analog codes are read back from the store's bits 18-27 into the capture buffer, then the
    // measurements are recomputed as after a capture.
    const std::int64_t samples = std::min<std::int64_t>(CaptureSamples, static_cast<std::int64_t>(pAnalogData.size()));
    const bool interpolated = m.Setting().InterpolationOn != 0;
    unsigned* const analog = pAnalogData.data();
    if (samples <= 0 || corvanta::samplesFromStore(s, 18, 10, period, interpolated, analog, samples) <= 0)
        return;

    const double rate = m.GetThisDeviceSampleRate();
    // Without a positive rate the codes stay restored but the measurements are not recomputed.
    if (!(rate > 0.0))
        return;
    const double seconds = 1.0 / rate;
    if (interpolated && samples == kInterpolatedSamples &&
        pInterpolatedData.size() >= std::size_t(kInterpolation * kInterpolatedSamples)) {
        corvanta::sinXInterpolate(analog, static_cast<int>(samples), pInterpolatedData.data(), 1023);
        m.OSCO_Value_AutoCal(analog, samples, pInterpolatedData.data(), kInterpolation * samples, seconds * 0.2);
        return;
    }
    m.OSCO_Value_AutoCal(analog, samples, analog, samples, seconds);
}

// ---- Buffers ------------------------------------------------------------------------------------

int MsoCapture::ReAlloc_Memory_Length_Form_Memory_Number() {
    // All new buffers are allocated before any swap, so a bad_alloc returns 0 with the old buffers
    // and sizes untouched. E.g. 2048 samples take 10240 capture bytes and 10240 interpolated
    // values.
    const std::int64_t samples = Convert_Memory_Number_To_Size(m.Setting().MemoryNumber);
    const auto s = static_cast<std::size_t>(samples);
    if (pCaptureBuffer.size() != 5 * s) {
        try {
            std::vector<std::uint8_t> capture(5 * s);
            std::vector<unsigned> analog(s);
            std::vector<unsigned> interpolated(5 * s);
            std::vector<double> spectrum(s);
            std::vector<std::uint32_t> logic(s);
            pCaptureBuffer.swap(capture);
            pAnalogData.swap(analog);
            pInterpolatedData.swap(interpolated);
            m.Measurements().swapSpectrumBuffer(spectrum);
            pLogicData.swap(logic);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    // The sizes and trigger position are recorded even when the buffers kept their size.
    CaptureSamples = samples;
    CaptureBytes = 5 * samples;
    CaptureTriggerPos = m.Setting().TriggerBarPos;
    return 1;
}

void MsoCapture::FreeThisDeviceAllMallocMemory() {
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<std::uint8_t>().swap(pCaptureBuffer);
    std::vector<unsigned>().swap(pAnalogData);
    std::vector<unsigned>().swap(pInterpolatedData);
    std::vector<std::uint32_t>().swap(pLogicData);
    m.Measurements().freeSpectrum();
    CaptureSamples = 0;
    CaptureBytes = 0;
    CaptureTriggerPos = 0;
}

// ---- Polling --------------------------------------------------------------------------------------

int MsoCapture::GetPollIntervalMs() const {
    const MsoDeviceSetting& s = m.Setting();
    // Uses the programmed sample count, or the size the settings' memory number gives when nothing
    // is programmed.
    const std::int64_t samples = CaptureSamples > 0 ? CaptureSamples : Convert_Memory_Number_To_Size(s.MemoryNumber);
    return corvanta::acquisitionPollIntervalMs(samples,
                                               CVemora_MApp::SampleRateOfIndex(s.FrequencyIndex, s.ExtClockPeriodNs));
}

void MsoCapture::startAcquisition(bool streaming) {
    // The counter reading is cleared so captures before the next counterRead show no valid
    // frequency.
    m_counterValid = 0;
    m_counterOverflow = 0;
    m_pollIntervalMs = GetPollIntervalMs();
    // The stream's store reset and the cleared measurements wait for the store token.
    m_streamResetPending = streaming;
}

void MsoCapture::reprogrammed(bool streaming) {
    m_pollIntervalMs = GetPollIntervalMs();
    if (streaming)
        m_streamResetPending = true; // a new stream: its store reset waits for the token
}

// A failed read keeps the last frequency and its validity; the overflow flag is replaced every
// time.
void MsoCapture::counterRead(bool got, unsigned count, int overflow) {
    if (got) {
        m_counterHz = count;
        m_counterValid = 1;
    }
    m_counterOverflow = overflow;
}
