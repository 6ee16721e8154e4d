#include "DsoCapture.h"

#include "DSO5300App.h"
#include "SamplePasses.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleScales.h"
#include "kit/SinXInterpolation.h"
#include "kit/StoreSamples.h"
#include "kit/StoreWriter.h"
#include "kit/TriggerSearch.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace passes = corvanta::dsopasses;

namespace {

// A FIFO that reports data for ever must not hold the acquisition thread: one drain takes at most
// this many records (far more than the instrument's FIFO holds).
constexpr int kMaxFifoRecordsPerDrain = 1 << 16;

template <class T> void sizeBuffer(std::vector<T>& buffer, std::size_t size) {
    if (buffer.size() != size) {
        std::vector<T> fresh(size);
        buffer.swap(fresh);
    }
}

// Which bits a change mask holds, for writing a channel's changes without a loop per bit: the
// source ids of the set bits in ascending order (eight slots; those past the count are never
// read), their count, and the compression of a byte's bits under a mask, nibble by nibble.
struct ChangeTables {
    std::int32_t ids[2][256][8] = {}; // CH1: the bit number, CH2: 8 + the bit number
    std::uint8_t count[256] = {};
    std::uint8_t compress4[16][16] = {}; // [mask][bits]: the masked bits packed from bit 0
    std::uint8_t pop4[16] = {};
    ChangeTables() {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (m >> bit & 1) {
                    ids[0][m][n] = bit;
                    ids[1][m][n] = 8 + bit;
                    ++n;
                }
            count[m] = static_cast<std::uint8_t>(n);
        }
        for (int m = 0; m < 16; ++m) {
            pop4[m] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(m)));
            for (int b = 0; b < 16; ++b) {
                int packed = 0, n = 0;
                for (int bit = 0; bit < 4; ++bit)
                    if (m >> bit & 1)
                        packed |= (b >> bit & 1) << n++;
                compress4[m][b] = static_cast<std::uint8_t>(packed);
            }
        }
    }
};

const ChangeTables& changeTables() {
    static const ChangeTables tables;
    return tables;
}

// Writes the bit changes of `count` instants, instant i at t0 + i x step, and returns the time
// after the last instant. gather(n, ch1, ch2) puts the bytes of the n instants into ch1[0 .. n - 1]
// and (when Both) ch2[0 .. n - 1]; `planes` is the room for them, kept from capture to capture.
//
// Each instant with a change becomes one time record and one value record per changed bit, CH1's
// bits first, each channel's in ascending order, with the level bytes '0' and '1'. The appends go
// through the kit's StoreWriter (its fast lane and its instant() append), so the capacity and the
// cut of a full store are the same as every other writer's.
//
// The last level of every source id lives in the device's last-level array ('0', '1' or 99 for
// none yet); here it is a byte per channel and a mask of the bits that have a level. Only the
// first instant can meet bits without a level; after it every bit has one.
//
// The bytes are gathered first, one plane per channel; then, block by block, the instants that
// differ from the one before are flagged in one pass and only the flagged ones are visited. A quiet
// capture costs little more than the gathering, and a busy one no test per instant that can go
// wrong.
template <bool Both, class Gather>
std::int64_t writeBitChanges(SharedMemControlHandle* block, std::vector<std::uint8_t>& lastLevel,
                             std::vector<std::uint8_t>& planes, std::int64_t count, std::int64_t t0, std::int64_t step,
                             Gather&& gather) {
    if (lastLevel.size() < DsoCapture::SourceCount)
        lastLevel.assign(DsoCapture::SourceCount, corvanta::NoLevel);
    unsigned last[2] = {0, 0}, known[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        for (int bit = 0; bit < 8; ++bit) {
            const std::uint8_t level = lastLevel[static_cast<std::size_t>(8 * c + bit)];
            if (level == '0' || level == '1') {
                known[c] |= 1u << bit;
                if (level == '1')
                    last[c] |= 1u << bit;
            }
        }

    const ChangeTables& tables = changeTables();
    corvanta::StoreWriter writer(block);
    bool writing = writer.writing();
    // All eight id and level slots of a channel are written; the count moves past the changed ones
    // only.
    auto emit = [&tables](std::int32_t* ids, std::uint8_t* levels, int c, unsigned value, unsigned mask) {
        std::memcpy(ids, tables.ids[c][mask], sizeof tables.ids[c][mask]);
        const unsigned low = mask & 15u, high = mask >> 4;
        const std::uint64_t packed = tables.compress4[low][value & 15u] |
                                     static_cast<unsigned>(tables.compress4[high][value >> 4] << tables.pop4[low]);
        // Bit j of packed to byte j, then '0' or '1'.
        const std::uint64_t spread =
            ((((packed * 0x0101010101010101ull) & 0x8040201008040201ull) + 0x7F7F7F7F7F7F7F7Full) >> 7) &
            0x0101010101010101ull;
        const std::uint64_t text = spread + 0x3030303030303030ull;
        std::memcpy(levels, &text, sizeof text);
        return static_cast<int>(tables.count[mask]);
    };
    // One instant with a change; false when the store is full (the writer then marked the capture
    // cut, and the store holds only whole instants). WithCh1 / WithCh2 false: that channel's mask is
    // known to be 0, and its records are skipped. The instant goes through the writer's fast lane
    // (its counters in registers); one the lane has no room for goes through the writer itself.
    corvanta::StoreLane lane = writer.lane();
    auto write = [&](auto withCh1, auto withCh2, std::int64_t t, const unsigned(&value)[2], const unsigned(&mask)[2]) {
        const unsigned v0 = value[0], v1 = value[1], m0 = mask[0], m1 = mask[1];
        auto fill = [&emit, v0, v1, m0, m1](std::int32_t* ids, std::uint8_t* levels) {
            int n = 0;
            if constexpr (decltype(withCh1)::value)
                n = emit(ids, levels, 0, v0, m0);
            if constexpr (Both && decltype(withCh2)::value)
                n += emit(ids + n, levels + n, 1, v1, m1);
            return n;
        };
        if (lane.instant(t, 16, fill))
            return true;
        writer.endLane(lane);
        const bool ok = writer.instant(t, 16, fill) != 0;
        lane = writer.lane();
        return ok;
    };

    constexpr int kBlock = 64;
    std::int64_t t = t0;
    std::int64_t i = 0;
    bool full = false;
    // Slot 0 of a plane holds the level before the capture, slot k + 1 instant k, and kBlock slots
    // after the last instant repeat it. The third plane holds the change flags of the instants
    // (bit 0 CH1, bit 1 CH2 changed since the instant before), with kBlock zeros after the last,
    // so that every block reads whole.
    std::uint8_t* p1 = nullptr;
    std::uint8_t* p2 = nullptr;
    std::uint8_t* flags = nullptr;
    const std::size_t stride = static_cast<std::size_t>(std::max<std::int64_t>(count, 0)) + 1 + kBlock;
    if (writing && count > 0) {
        try {
            if (planes.size() < 3 * stride)
                planes.resize(3 * stride);
        } catch (const std::bad_alloc&) {
            writing = false;
        }
    }
    if (writing && count > 0) {
        p1 = planes.data();
        p2 = p1 + stride;
        flags = p2 + stride;
        p1[0] = static_cast<std::uint8_t>(last[0]);
        p2[0] = static_cast<std::uint8_t>(last[1]);
        if (!Both)
            std::fill_n(p2 + 1, count, p2[0]);
        gather(count, p1 + 1, p2 + 1);
        std::fill_n(p1 + count + 1, kBlock, p1[count]);
        std::fill_n(p2 + count + 1, kBlock, p2[count]);
        passes::changeFlags(p1, Both ? p2 : nullptr, count, flags);
        std::fill_n(flags + count, kBlock, std::uint8_t{0});
    }
    if (writing && count > 0 && (known[0] != 0xFFu || (Both && known[1] != 0xFFu))) {
        // The first instant gives every bit without a level its first one.
        const unsigned b[2] = {p1[1], Both ? p2[1] : 0u};
        const unsigned mask[2] = {((b[0] ^ last[0]) | ~known[0]) & 0xFFu,
                                  Both ? ((b[1] ^ last[1]) | ~known[1]) & 0xFFu : 0u};
        full = (mask[0] | mask[1]) && !write(std::true_type{}, std::true_type{}, t0, b, mask);
        if (!full) {
            last[0] = b[0];
            known[0] = 0xFFu;
            if (Both) {
                last[1] = b[1];
                known[1] = 0xFFu;
            }
            i = 1;
        } else {
            t = t0;
        }
    }
    while (writing && !full && i < count) {
        const int n = static_cast<int>(std::min<std::int64_t>(kBlock, count - i));
        // a[0] and b[0] hold the instant before the block.
        const std::uint8_t* a = p1 + i;
        const std::uint8_t* b = p2 + i;
        std::uint64_t words[kBlock / 8];
        std::memcpy(words, flags + i, sizeof words);
        std::uint64_t any = 0;
        for (std::uint64_t w : words)
            any |= w;
        const bool ch1Changes = any & 0x0101010101010101ull, ch2Changes = any & 0x0202020202020202ull;
        // Visits the flagged instants; a block in which a channel never changes leaves out its
        // records (a quiet channel beside a busy one costs nothing).
        auto visit = [&](auto withCh1, auto withCh2) {
            for (int w = 0; w < kBlock / 8; ++w) {
                // One bit per instant with a change, so that clearing the lowest bit clears one.
                std::uint64_t word = (words[w] | words[w] >> 1) & 0x0101010101010101ull;
                for (; word; word &= word - 1) {
                    const int j = 8 * w + (std::endian::native == std::endian::little ? std::countr_zero(word)
                                                                                      : std::countl_zero(word)) /
                                              8;
                    const unsigned value[2] = {a[j + 1], b[j + 1]};
                    const unsigned mask[2] = {value[0] ^ a[j], Both ? value[1] ^ b[j] : 0u};
                    if (!write(withCh1, withCh2, t0 + (i + j) * step, value, mask)) {
                        full = true;
                        t = t0 + (i + j) * step;
                        last[0] = a[j];
                        last[1] = b[j];
                        return;
                    }
                }
            }
        };
        if (ch1Changes && ch2Changes)
            visit(std::true_type{}, std::true_type{});
        else if (ch1Changes)
            visit(std::true_type{}, std::false_type{});
        else if (ch2Changes)
            visit(std::false_type{}, std::true_type{});
        if (!full) {
            last[0] = a[n];
            last[1] = b[n];
            i += n;
        }
    }
    writer.endLane(lane);
    writer.flush();
    for (int c = 0; c < 2; ++c)
        for (int bit = 0; bit < 8; ++bit)
            lastLevel[static_cast<std::size_t>(8 * c + bit)] = !(known[c] >> bit & 1) ? corvanta::NoLevel
                                                               : (last[c] >> bit & 1) ? '1'
                                                                                      : '0';
    // A store that was cut before this capture took none of it: the capture ends where it began.
    return full || (!writing && block && block->pSharedMem) ? t : t0 + count * step;
}

} // namespace

// ---- Buffers ----------------------------------------------------------------------------------------

int DsoCapture::ReAlloc_Memory_Length_Form_Memory_Number() {
    std::lock_guard settings(m.SettingsMutex());
    const std::int64_t L = Convert_Memory_Number_To_Size(m.Setting().usMemory_Size_Number);
    const std::int64_t n1 = m.Settings().ThisDeviceMemoryIsDoubleMode() ? 2 * L : L;
    try {
        sizeBuffer(pRawBuffer, static_cast<std::size_t>(2 * L));
        Channel& ch1 = m_ch[0];
        Channel& ch2 = m_ch[1];
        sizeBuffer(ch1.pSamples, static_cast<std::size_t>(n1));
        sizeBuffer(ch1.pInterpolated, static_cast<std::size_t>(5 * n1));
        m.Measurements().sizeSpectrum(0, static_cast<std::size_t>(n1));
        sizeBuffer(ch2.pSamples, static_cast<std::size_t>(L));
        sizeBuffer(ch2.pInterpolated, static_cast<std::size_t>(5 * L));
        m.Measurements().sizeSpectrum(1, static_cast<std::size_t>(L));
        for (Channel& ch : m_ch) {
            ch.nSampleCount = std::min<int>(ch.nSampleCount, static_cast<int>(ch.pSamples.size()));
            ch.nInterpolatedCount = std::min<int>(ch.nInterpolatedCount, static_cast<int>(ch.pInterpolated.size()));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    nCaptureLength = L;
    nRawLength = 2 * L;
    nTriggerPosition = static_cast<std::int32_t>(m.Setting().llTriggerBarPos);
    return 1;
}

void DsoCapture::FreeThisDeviceAllMallocMemory() {
    std::lock_guard settings(m.SettingsMutex());
    std::vector<std::uint8_t>().swap(pRawBuffer);
    std::vector<std::uint8_t>().swap(m_writerPlanes);
    for (Channel& ch : m_ch) {
        std::vector<std::uint32_t>().swap(ch.pSamples);
        std::vector<std::uint32_t>().swap(ch.pInterpolated);
        ch.nSampleCount = ch.nInterpolatedCount = 0;
    }
    m.Measurements().freeSpectrum();
    nCaptureLength = nTriggerPosition = nRawLength = 0;
}

// ---- Small helpers ------------------------------------------------------------------------------------

std::int64_t DsoCapture::AnyModeGetTriggerBar() const {
    return m.Settings().ThisDeviceMemoryIsDoubleMode() ? 2 * nTriggerPosition + 1 : nTriggerPosition + 1;
}

// ---- Sample arrays ------------------------------------------------------------------------------------

void DsoCapture::CopyDeviceDataToOSCODataArray(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                               std::int64_t rawLength) {
    copyChannel(doubleMode, channel, firstBit, raw, rawLength);
}

passes::SampleStats DsoCapture::copyChannel(int doubleMode, int channel, int firstBit, const std::uint8_t* raw,
                                            std::int64_t rawLength) {
    if (channel != 0 && channel != 1)
        return {};
    Channel& ch = m_ch[channel];
    std::uint32_t* out = ch.pSamples.data();
    const std::int64_t capacity = static_cast<std::int64_t>(ch.pSamples.size());
    rawLength = std::min<std::int64_t>(rawLength, static_cast<std::int64_t>(pRawBuffer.size()));
    if (!raw)
        rawLength = 0;
    std::int64_t count = 0;
    passes::SampleStats stats;
    if (doubleMode) {
        // Both converters on CH1: the odd byte of a pair is the earlier sample.
        count = std::min(rawLength & ~std::int64_t{1}, capacity & ~std::int64_t{1});
        stats = passes::copySwappedPairs(raw, count, out);
    } else {
        count = std::min(rawLength / 2, capacity);
        stats = passes::copyLane(raw, count, firstBit / 8 ? 1 : 0, out);
    }
    ch.nSampleCount = static_cast<int>(count);
    return stats;
}

void DsoCapture::CopyGNDDataToOSCODataArray(int doubleMode, int channel, std::int64_t rawLength, unsigned code) {
    fillGround(doubleMode, channel, rawLength, code);
}

passes::SampleStats DsoCapture::fillGround(int doubleMode, int channel, std::int64_t rawLength, unsigned code) {
    if (channel != 0 && channel != 1)
        return {};
    Channel& ch = m_ch[channel];
    std::int64_t count = doubleMode ? rawLength / 2 * 2 : rawLength / 2;
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(ch.pSamples.size()));
    std::fill_n(ch.pSamples.begin(), count, code);
    ch.nSampleCount = static_cast<int>(count);
    return passes::repeatedCode(code, count);
}

void DsoCapture::CopyDSODataToDSODataArray() {
    copySamples(m.Programming().currentSetup());
}

std::array<passes::SampleStats, 2> DsoCapture::copySamples(const DsoProgrammedSetup& setup) {
    std::array<passes::SampleStats, 2> stats;
    const int dbl = setup.nMemoryMode == 3 ? 1 : 0;
    Channel& ch1 = m_ch[0];
    Channel& ch2 = m_ch[1];
    if (!dbl && setup.CH[0].nInputMode != 0 && setup.CH[1].nInputMode != 0) {
        // Both channels of the byte pairs in one pass.
        const std::int64_t rawLength = std::min<std::int64_t>(nRawLength, static_cast<std::int64_t>(pRawBuffer.size()));
        const std::int64_t count =
            std::clamp<std::int64_t>(std::min({rawLength / 2, static_cast<std::int64_t>(ch1.pSamples.size()),
                                               static_cast<std::int64_t>(ch2.pSamples.size())}),
                                     0, std::numeric_limits<int>::max());
        stats = passes::copyPairs(pRawBuffer.data(), count, ch1.pSamples.data(), ch2.pSamples.data());
        ch1.nSampleCount = ch2.nSampleCount = static_cast<int>(count);
        return stats;
    }
    for (int c = 0; c < 2; ++c) {
        const int mode = c == 0 ? dbl : 0;
        if (setup.CH[c].nInputMode == 0)
            stats[c] = fillGround(mode, c, nRawLength, setup.CH[c].uOffsetCode);
        else
            stats[c] = copyChannel(mode, c, 8 * c, pRawBuffer.data(), nRawLength);
    }
    return stats;
}

// ---- sin(x)/x -------------------------------------------------------------------------------------------

void DsoCapture::nyquist(int channel, std::int64_t) {
    if (channel != 0 && channel != 1)
        return;
    Channel& ch = m_ch[channel];
    const std::int64_t n =
        std::min<std::int64_t>(ch.nSampleCount, static_cast<std::int64_t>(ch.pInterpolated.size()) / 5);
    corvanta::sinXInterpolate(ch.pSamples.data(), n, ch.pInterpolated.data(), 255);
    ch.nInterpolatedCount = static_cast<int>(5 * n);
}

// ---- Trigger search -----------------------------------------------------------------------------------

std::int64_t DsoCapture::SearchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                                       int forward, std::int64_t step, double period) {
    if (channel != 0 && channel != 1)
        return 0;
    return searchTrigger(channel, v, count, start, back, forward, step, period,
                         m.Settings().ThisDeviceMemoryIsDoubleMode() != 0, m.Programming().Get_Trigger_SetValue(),
                         DsoCursors::AD_VoltageToInt(m.Cursors().TriggerLevel(channel)));
}

std::int64_t DsoCapture::searchTrigger(int channel, const std::uint32_t* v, int count, std::int64_t start, int back,
                                       int forward, std::int64_t step, double period, bool doubleMemory, int condition,
                                       int level) {
    if ((channel != 0 && channel != 1) || !v || count <= 1)
        return 0;
    if (doubleMemory && channel != 0)
        return 0;
    const int e = level;
    const int c = condition;
    const std::uint8_t status = m.Registers().StatusReg;
    const bool triggered = status & 0x20, risingEdge = status & 0x40;
    bool rising;
    if (c == 3 || c == 7 || c == 8 || (c == 5 && triggered && risingEdge))
        rising = true;
    else if (c == 4 || c == 6 || (c == 5 && triggered && !risingEdge))
        rising = false;
    else
        return 0;

    const auto crossing = corvanta::trigger::findCrossing(v, count, start, back, forward, e, rising);
    if (!crossing)
        return 0;
    const double correction = static_cast<double>(crossing->tenthsBefore) * static_cast<double>(step) * 0.1 +
                              static_cast<double>((start - crossing->sample) * step);
    if (rising)
        m.Measurements().CalRisingTime(channel, start, v, count, period);
    else
        m.Measurements().CalFallingTime(channel, start, v, count, period);
    return static_cast<std::int64_t>(std::trunc(correction));
}

// ---- Store writers --------------------------------------------------------------------------------------

void DsoCapture::InitialFIFOReadSetData(SharedMemControlHandle* block, int reset, double timeBase) {
    if (block)
        corvanta::beginStoreCapture(block, timeBase, reset != 0);
    if (reset) {
        nFIFORingCount = 0;
        nFIFORingStart = 0;
        m_timeline.clear();
    }
    pLastLevel.assign(SourceCount, corvanta::NoLevel);
}

void DsoCapture::RealDataToVCD_Format_Normal(SharedMemControlHandle* block, const std::uint8_t* raw,
                                             std::int64_t rawLength, std::int64_t t0, std::int64_t step, int ch1Gnd,
                                             unsigned ch1Code, int ch2Gnd, unsigned ch2Code) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || !raw)
        return;
    const std::uint8_t g1 = static_cast<std::uint8_t>(ch1Code), g2 = static_cast<std::uint8_t>(ch2Code);
    const std::int64_t t =
        writeBitChanges<true>(block, pLastLevel, m_writerPlanes, rawLength / 2, t0, step,
                              [raw, ch1Gnd, ch2Gnd, g1, g2](std::int64_t n, std::uint8_t* a, std::uint8_t* b) {
                                  passes::splitPairs(raw, n, a, b);
                                  if (ch1Gnd)
                                      std::fill_n(a, n, g1);
                                  if (ch2Gnd)
                                      std::fill_n(b, n, g2);
                              });
    corvanta::endStoreCapture(block, t);
}

void DsoCapture::RealDataToVCD_Format_200MHz(SharedMemControlHandle* block, const std::uint8_t* raw,
                                             std::int64_t rawLength, std::int64_t t0, std::int64_t step, int ch1Gnd,
                                             unsigned ch1Code) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || !raw)
        return;
    const std::uint8_t g = static_cast<std::uint8_t>(ch1Code);
    // Two instants per byte pair; the odd byte of a pair is the earlier sample.
    const std::int64_t t = writeBitChanges<false>(block, pLastLevel, m_writerPlanes, rawLength / 2 * 2, t0, step,
                                                  [raw, ch1Gnd, g](std::int64_t n, std::uint8_t* a, std::uint8_t*) {
                                                      std::uint8_t* __restrict ch1 = a;
                                                      if (ch1Gnd) {
                                                          std::fill_n(ch1, n, g);
                                                          return;
                                                      }
                                                      for (std::int64_t j = 0; j < n; ++j)
                                                          ch1[j] = raw[j ^ 1];
                                                  });
    corvanta::endStoreCapture(block, t);
}

void DsoCapture::OneCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* values, int count,
                                               std::int64_t t0, std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || !values)
        return;
    const std::int64_t t = writeBitChanges<false>(block, pLastLevel, m_writerPlanes, std::max(count, 0), t0, step,
                                                  [values](std::int64_t n, std::uint8_t* a, std::uint8_t*) {
                                                      for (std::int64_t j = 0; j < n; ++j)
                                                          a[j] = static_cast<std::uint8_t>(values[j]);
                                                  });
    corvanta::endStoreCapture(block, t);
}

void DsoCapture::TwoCH_nyquistDataToVCD_Format(SharedMemControlHandle* block, const std::uint32_t* ch1,
                                               const std::uint32_t* ch2, int count, std::int64_t t0,
                                               std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    if (!block || !ch1 || !ch2)
        return;
    const std::int64_t t = writeBitChanges<true>(block, pLastLevel, m_writerPlanes, std::max(count, 0), t0, step,
                                                 [ch1, ch2](std::int64_t n, std::uint8_t* a, std::uint8_t* b) {
                                                     for (std::int64_t j = 0; j < n; ++j) {
                                                         a[j] = static_cast<std::uint8_t>(ch1[j]);
                                                         b[j] = static_cast<std::uint8_t>(ch2[j]);
                                                     }
                                                 });
    corvanta::endStoreCapture(block, t);
}

void DsoCapture::RealFIFODataToVCD_Format_Normal(SharedMemControlHandle* block, std::span<const std::uint8_t> ring,
                                                 int ringStart, int ringCount, const corvanta::StreamTimeline& timeline,
                                                 std::int64_t step) {
    InitialFIFOReadSetData(block, 0, static_cast<double>(step));
    const auto length = static_cast<std::int64_t>(ring.size());
    if (!block || length <= 0)
        return;
    const std::int64_t start = std::clamp<std::int64_t>(ringStart, 0, length - 1);
    const std::int64_t held = (std::clamp<std::int64_t>(ringCount, 0, length) + 1) / 2;
    const std::uint8_t* raw = ring.data();
    // An analog trace has no level for "not known": a lost stretch writes nothing.
    const std::int64_t end = corvanta::writeStreamRuns(
        timeline, held, 0, step, [](std::int64_t) { return true; },
        [&](std::int64_t first, std::int64_t pairs, std::int64_t t0) {
            // The run's pairs in ring order; the ring's end wraps to its start. The ring and the
            // place in it are the loop's own values, which its byte stores cannot change.
            const std::int64_t from = (start + 2 * first) % length;
            writeBitChanges<true>(block, pLastLevel, m_writerPlanes, pairs, t0, step,
                                  [raw, length, from](std::int64_t n, std::uint8_t* a, std::uint8_t* b) {
                                      std::int64_t at = from;
                                      for (std::int64_t j = 0; j < n; ++j) {
                                          a[j] = raw[at];
                                          b[j] = raw[at + 1 < length ? at + 1 : 0];
                                          at += 2;
                                          if (at >= length)
                                              at -= length;
                                      }
                                  });
            return !corvanta::storeCaptureCut(block);
        });
    corvanta::endStoreCapture(block, end);
}

// ---- Back from the store ------------------------------------------------------------------------------

// A value holds from its record's time to the next record that changes the channel, so the value
// before a record fills the time up to that record, and the changes apply from there on.
int DsoCapture::CopyDeviceVCDDataToOSCODataArray(int channel, int firstSource, std::int64_t step) {
    if ((channel != 0 && channel != 1) || step <= 0 || !m.GetSharedMemCtrl() || !m.GetSharedMemCtrl()->pSharedMem)
        return 0;
    std::lock_guard settings(m.SettingsMutex());
    Channel& ch = m_ch[channel];
    // Interpolated captures keep to whole steps.
    ch.nSampleCount = static_cast<int>(corvanta::samplesFromStore(
        *m.GetSharedMemCtrl()->pSharedMem, firstSource, 8, step, m.Setting().bDSONyquist != 0, ch.pSamples.data(),
        static_cast<std::int64_t>(ch.pSamples.size())));
    return 1;
}

void DsoCapture::restoreFromStore() {
    const DsoProgrammedSetup& setup = m.Programmed();
    const std::int64_t tps = DsoSettings::TimeBaseOfCode(setup.nFrequence);
    const double period = 1.0 / DsoSettings::SampleRateOfCode(setup.nFrequence);
    for (int c = 0; c < 2; ++c)
        CopyDeviceVCDDataToOSCODataArray(c, 8 * c, tps);
    const DsoMeasurements::ChannelScale scale[2] = {{setup.CH[0].dOffsetLevel, setup.CH[0].dVoltPerDiv},
                                                    {setup.CH[1].dOffsetLevel, setup.CH[1].dVoltPerDiv}};
    const bool interpolate = setup.bDSONyquist && nCaptureLength == 2048;
    for (int c = 0; c < 2; ++c) {
        Channel& ch = m_ch[c];
        if (interpolate) {
            nyquist(c, tps);
            m.Measurements().measure(c, ch.pSamples.data(), ch.nSampleCount, ch.pInterpolated.data(),
                                     ch.nInterpolatedCount, period * 0.2, nullptr, scale[c]);
        } else {
            m.Measurements().measure(c, ch.pSamples.data(), ch.nSampleCount, ch.pSamples.data(), ch.nSampleCount,
                                     period, nullptr, scale[c]);
        }
    }
}

// ---- Read-out -------------------------------------------------------------------------------------------

int DsoCapture::Read_RAM_Data(int rawOnly) {
    std::unique_lock settings(m.SettingsMutex());
    if (m.IsRunIn_LowSpeedMode()) {
        int sleepMs = 0;
        const int code = m.Programmed().nFrequence;
        const int result = readFifo(DsoSettings::SampleRateOfCode(code), DsoSettings::TimeBaseOfCode(code), sleepMs);
        settings.unlock();
        m.PauseAfterStoreGivenBack(sleepMs);
        return result;
    }
    return readCapture(rawOnly);
}

int DsoCapture::readFifo(double sampleRate, std::int64_t timePerSample, int& sleepMs) {
    if (!m.Read_Mode_Pre_Reset())
        return 0;
    if (!m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegFifo))
        return 1;
    // Each record is a status byte, the CH1 byte and the CH2 byte.
    if (!m_fifoPass.read(m.Transport(), 2, kMaxFifoRecordsPerDrain))
        return 0;
    if (m_streamResetPending) {
        InitialFIFOReadSetData(m.GetSharedMemCtrl(), 1, static_cast<double>(m.GetThisDeviceTimeBase()));
        m.Clear_All_AutoCal_Value();
        m_streamResetPending = false;
    }
    const std::int64_t length = std::min<std::int64_t>(nRawLength, static_cast<std::int64_t>(pRawBuffer.size()));
    if (length > 0) {
        auto push = [&](std::uint8_t byte) {
            std::int64_t at = nFIFORingStart + nFIFORingCount;
            if (at >= length)
                at -= length;
            pRawBuffer[static_cast<std::size_t>(at)] = byte;
            if (nFIFORingCount < length) {
                ++nFIFORingCount;
            } else if (++nFIFORingStart >= length) {
                nFIFORingStart = 0;
            }
        };
        corvanta::takeFifoPass(
            m_fifoPass, m_timeline, m.Registers().streamStartNs(), timePerSample,
            [&](std::int64_t k) {
                const std::uint8_t* pair = m_fifoPass.record(k);
                push(pair[0]);
                push(pair[1]);
            },
            [this] { return ringSamples(); });
    }
    const std::int64_t enough = static_cast<std::int64_t>(std::trunc(sampleRate)) / 2;
    if (nFIFORingCount >= enough) {
        const std::span<const std::uint8_t> ring(pRawBuffer.data(), static_cast<std::size_t>(length));
        RealFIFODataToVCD_Format_Normal(m.GetSharedMemCtrl(), ring, nFIFORingStart, nFIFORingCount, m_timeline,
                                        timePerSample);
        sleepMs = static_cast<int>(std::trunc(1.0 / sampleRate * 0.5 * 1000.0));
    }
    return 1;
}

int DsoCapture::readCapture(int rawOnly) {
    if (nRawLength <= 0 || static_cast<std::int64_t>(pRawBuffer.size()) < nRawLength)
        return 0; // no capture was programmed
    if (!m.Read_Mode_Pre_Reset() || !m.Transport().WriteEPPAddress(corvanta::RegisterProtocol::RegCapture))
        return 0;
    std::fill_n(pRawBuffer.begin(), nRawLength, std::uint8_t{0});
    const auto length = static_cast<std::uint32_t>(nRawLength);
    if (!m.Transport().BulkReadEPPHeader(length) || !m.Transport().BulkReadEPP(pRawBuffer.data(), length))
        return 0;
    if (rawOnly) {
        CopyDeviceDataToOSCODataArray(0, 0, 0, pRawBuffer.data(), nRawLength);
        CopyDeviceDataToOSCODataArray(0, 1, 8, pRawBuffer.data(), nRawLength);
        return 1;
    }
    // The capture as it was programmed, whatever the settings say by now.
    const DsoProgrammedSetup setup = m.Programmed();
    return convertCapture(setup);
}

int DsoCapture::ConvertRawCapture() {
    std::lock_guard settings(m.SettingsMutex());
    return convertCapture(m.Programming().currentSetup());
}

int DsoCapture::convertCapture(const DsoProgrammedSetup& setup) {
    std::lock_guard settings(m.SettingsMutex());
    const std::int64_t tps = DsoSettings::TimeBaseOfCode(setup.nFrequence);
    const double sampleRate = DsoSettings::SampleRateOfCode(setup.nFrequence);
    const double period = 1.0 / sampleRate;
    const bool doubleMemory = setup.nMemoryMode == 3;
    const std::int64_t bar = doubleMemory ? 2 * nTriggerPosition + 1 : nTriggerPosition + 1;
    std::int64_t t0 = -(bar * tps);
    if (m.GetSharedMemCtrl())
        m.GetSharedMemCtrl()->FirstTimeBarPos = 0;

    const std::array<passes::SampleStats, 2> stats = copySamples(setup);
    Channel& ch1 = m_ch[0];
    Channel& ch2 = m_ch[1];
    const int triggerChannel = setup.nSel_Trigger_Source == 1 ? 1 : 0;
    const Channel& tc = m_ch[triggerChannel];
    const int c = setup.nTriggerCode;
    const int level = setup.CH[triggerChannel].nTriggerLevelCode;
    const DsoMeasurements::ChannelScale scale[2] = {{setup.CH[0].dOffsetLevel, setup.CH[0].dVoltPerDiv},
                                                    {setup.CH[1].dOffsetLevel, setup.CH[1].dVoltPerDiv}};

    if (setup.bDSONyquist && nCaptureLength == 2048) {
        nyquist(0, tps);
        nyquist(1, tps);
        const std::int64_t step = tps / 5;
        const double fine = period * 0.2;
        m.Measurements().measure(0, ch1.pSamples.data(), ch1.nSampleCount, ch1.pInterpolated.data(),
                                 ch1.nInterpolatedCount, fine, &stats[0], scale[0]);
        m.Measurements().measure(1, ch2.pSamples.data(), ch2.nSampleCount, ch2.pInterpolated.data(),
                                 ch2.nInterpolatedCount, fine, &stats[1], scale[1]);
        t0 += searchTrigger(triggerChannel, tc.pInterpolated.data(), tc.nInterpolatedCount, 5 * bar, 50, 100, step,
                            fine, doubleMemory, c, level);
        if (doubleMemory)
            OneCH_nyquistDataToVCD_Format(m.GetSharedMemCtrl(), ch1.pInterpolated.data(), ch1.nInterpolatedCount, t0,
                                          step);
        else
            TwoCH_nyquistDataToVCD_Format(m.GetSharedMemCtrl(), ch1.pInterpolated.data(), ch2.pInterpolated.data(),
                                          std::min(ch1.nInterpolatedCount, static_cast<int>(ch2.pInterpolated.size())),
                                          t0, step);
        return 1;
    }

    m.Measurements().measure(0, ch1.pSamples.data(), ch1.nSampleCount, ch1.pSamples.data(), ch1.nSampleCount, period,
                             &stats[0], scale[0]);
    m.Measurements().measure(1, ch2.pSamples.data(), ch2.nSampleCount, ch2.pSamples.data(), ch2.nSampleCount, period,
                             &stats[1], scale[1]);
    const bool software =
        (setup.nSel_Trigger_Source != 2 && (c > 5 || setup.nDSODrawLineMode != 1 || setup.usTrigger_Count != 1)) ||
        m.Setting().bForcedTrigger;
    if (software) {
        t0 += searchTrigger(triggerChannel, tc.pSamples.data(), tc.nSampleCount, bar, 10, 20, tps, period, doubleMemory,
                            c, level);
    } else {
        // The instrument's own measure of where the trigger fell between two samples.
        t0 -= (doubleMemory ? 10 : 4) * tps;
        unsigned fineTime = 0, coarseTime = 0;
        if (!m.Registers().Get_DSORePriseTriggerTime(1, &fineTime))
            return 0;
        t0 = static_cast<std::int64_t>(std::trunc(
            static_cast<double>(corvanta::trigger::LogicEnCode16(fineTime)) * 0.435 + static_cast<double>(t0 + 15)));
        if (!m.Registers().Get_DSORePriseTriggerTime(3, &coarseTime))
            return 0;
        if (coarseTime != 0)
            t0 += 10 * static_cast<std::int64_t>(coarseTime);
    }

    const int ch1Gnd = setup.CH[0].nInputMode == 0, ch2Gnd = setup.CH[1].nInputMode == 0;
    if (sampleRate <= 100e6)
        RealDataToVCD_Format_Normal(m.GetSharedMemCtrl(), pRawBuffer.data(), nRawLength, t0, tps, ch1Gnd,
                                    setup.CH[0].uOffsetCode, ch2Gnd, setup.CH[1].uOffsetCode);
    else
        RealDataToVCD_Format_200MHz(m.GetSharedMemCtrl(), pRawBuffer.data(), nRawLength, t0, tps, ch1Gnd,
                                    setup.CH[0].uOffsetCode);
    return 1;
}

// ---- The buffers from outside -----------------------------------------------------------------------

void DsoCapture::startAfresh() {
    nCaptureLength = nTriggerPosition = nRawLength = 0;
    pRawBuffer.clear();
    for (Channel& ch : m_ch) {
        ch.pSamples.clear();
        ch.nSampleCount = 0;
        ch.pInterpolated.clear();
        ch.nInterpolatedCount = 0;
    }
}

std::span<const std::uint32_t> DsoCapture::samples(int channel) const {
    const Channel& ch = m_ch[channel & 1];
    return {ch.pSamples.data(), static_cast<std::size_t>(ch.nSampleCount)};
}

std::span<const std::uint32_t> DsoCapture::interpolated(int channel) const {
    const Channel& ch = m_ch[channel & 1];
    return {ch.pInterpolated.data(), static_cast<std::size_t>(ch.nInterpolatedCount)};
}

void DsoCapture::setSamples(int channel, std::span<const std::uint32_t> values) {
    std::lock_guard settings(m.SettingsMutex());
    Channel& ch = m_ch[channel & 1];
    const std::size_t n = std::min(values.size(), ch.pSamples.size());
    std::copy_n(values.begin(), n, ch.pSamples.begin());
    ch.nSampleCount = static_cast<int>(n);
}
