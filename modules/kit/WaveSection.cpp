#include "WaveSection.h"

#include "DocumentLine.h"
#include "ProbeSection.h"
#include "SectionWriter.h"
#include "StoreWriter.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/SharedMemControlHandle.h"
#include "store/ValueChangeStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#if defined(__x86_64__)
#include <tmmintrin.h>
#define CORVANTA_BYTE_SHUFFLES 1
#endif

namespace corvanta {

namespace {

bool isLevel(std::uint8_t c) {
    return c == '0' || c == '1' || c == 'x' || c == 'z';
}

template <class T> T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return io::detail::fromLittleEndian(v);
}

#if defined(CORVANTA_BYTE_SHUFFLES)
// A change is 6 bytes (source id, level, separator): four are 24, taken with two 16-byte loads and
// sorted by byte shuffles into four source ids, four levels and four separators.
__attribute__((target("ssse3"))) std::int64_t copyRunsShuffled(const std::uint8_t*& p, const std::uint8_t* end,
                                                               std::int32_t* sources, std::uint8_t* levels,
                                                               std::int64_t fit, bool& ended) {
    const __m128i sourcesLow = _mm_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i sourcesHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 6, 7, 8, 9);
    const __m128i tailsLow = _mm_setr_epi8(4, 10, -1, -1, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i tailsHigh = _mm_setr_epi8(-1, -1, 4, 10, -1, -1, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    std::int64_t n = 0;
    while (n + 4 <= fit && end - p >= 28) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        const __m128i tails = _mm_or_si128(_mm_shuffle_epi8(first, tailsLow), _mm_shuffle_epi8(second, tailsHigh));
        const std::uint64_t levelsAndSeparators = static_cast<std::uint64_t>(_mm_cvtsi128_si64(tails));
        const std::uint64_t separators = levelsAndSeparators >> 32;
        ended = separators == 0x2C3B3B3Bu; // the fourth ends the record
        if (separators != 0x3B3B3B3Bu && !ended)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sources + n),
                         _mm_or_si128(_mm_shuffle_epi8(first, sourcesLow), _mm_shuffle_epi8(second, sourcesHigh)));
        const std::uint32_t four = static_cast<std::uint32_t>(levelsAndSeparators);
        std::memcpy(levels + n, &four, 4);
        n += 4;
        p += 24;
        if (ended)
            break;
    }
    return n;
}
#endif

// Copies changes from p on into the store's slots four at a time while the four go on with ';' (or
// the fourth ends the record with ',': ended) and the slots hold them; p moves past what was copied.
// How many were copied.
std::int64_t copyRuns(const std::uint8_t*& p, const std::uint8_t* end, std::int32_t* sources, std::uint8_t* levels,
                      std::int64_t fit, bool& ended) {
    ended = false;
#if defined(CORVANTA_BYTE_SHUFFLES)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        return copyRunsShuffled(p, end, sources, levels, fit, ended);
#endif
    std::int64_t n = 0;
    while (n + 4 <= fit && end - p >= 24 && ((p[5] ^ ';') | (p[11] ^ ';') | (p[17] ^ ';') | (p[23] ^ ';')) == 0) {
        for (int k = 0; k < 4; ++k) {
            sources[n + k] = load<std::int32_t>(p + 6 * k);
            levels[n + k] = p[6 * k + 4];
        }
        n += 4;
        p += 24;
    }
    return n;
}

// Takes out of the store what damaged bytes made of a capture: changes no device writes (a level
// other than '0', '1', 'x', 'z', or a source id no label can have), and records whose time cannot
// be. A record past the capture's end (when the block gave one) goes alone: a time flipped far
// ahead costs that record, not those after it. From the first record whose time runs back before
// the record kept ahead of it, that record and every one after it go (runBroken): what follows a
// time running backwards is not to be trusted. How many changes and records were taken out (the
// records after a time running backwards counted once).
std::int64_t dropDamage(ValueChangeStore& s, std::optional<std::int64_t> end, bool& runBroken) {
    runBroken = false;
    const std::int64_t records = s.readableTimeCount();
    const std::int64_t values = std::clamp<std::int64_t>(s.ValueWriteCount, 0, ValueChangeStore::ValueSlots);
    auto badChange = [&s](std::int64_t v) {
        return !isLevel(s.ValueLevel[v]) || s.ValueSourceId[v] < 0 || s.ValueSourceId[v] >= MaxSectionLabels;
    };
    auto past = [&](std::int64_t r) { return end && s.ChangeTime[r] > *end; };
    std::int64_t r = 0;
    while (r < records && !past(r) && (r == 0 || s.ChangeTime[r] >= s.ChangeTime[r - 1]))
        ++r;
    std::int64_t v = 0;
    while (v < values && !badChange(v))
        ++v;
    if (r == records && v == values)
        return 0; // the usual case: nothing moves

    std::int64_t rejected = 0;
    std::int64_t keptRecords = 0;
    std::int64_t keptValues = 0;
    for (r = 0; r < records; ++r) {
        if (past(r)) {
            ++rejected;
            continue;
        }
        if (keptRecords > 0 && s.ChangeTime[r] < s.ChangeTime[keptRecords - 1]) {
            ++rejected;
            runBroken = true;
            break;
        }
        const std::int64_t first = std::clamp<std::int64_t>(s.FirstValueIndex[r], 0, values);
        const std::int64_t last = std::clamp<std::int64_t>(s.FirstValueIndex[r + 1], first, values);
        s.ChangeTime[keptRecords] = s.ChangeTime[r];
        s.FirstValueIndex[keptRecords] = keptValues;
        for (v = first; v < last; ++v) {
            if (badChange(v)) {
                ++rejected;
                continue;
            }
            s.ValueSourceId[keptValues] = s.ValueSourceId[v];
            s.ValueLevel[keptValues] = s.ValueLevel[v];
            ++keptValues;
        }
        ++keptRecords;
    }
    s.FirstValueIndex[keptRecords] = keptValues;
    s.TimeWriteCount = keptRecords;
    s.TimeCount = keptRecords;
    s.ValueWriteCount = keptValues;
    s.ValueCount = keptValues;
    return rejected;
}

// The records of one capture block, read into the store through one writer. The bytes are taken
// from the reader's window directly, and each record goes to the store as it is read: a document
// holds millions of changes.
class CaptureReader {
public:
    CaptureReader(io::ByteReader& file, SharedMemControlHandle* handle, const std::vector<int>& sources,
                  WaveSectionReport& report)
        : m_file(file), m_handle(handle), m_sources(sources), m_report(report) {
        m_writer.emplace(handle);
    }

    enum class Outcome { Closed, EndOfFile, Damaged };

    // From the block's "{" on: the records, the end entry and the block's closing line.
    Outcome read(std::int64_t count) {
        m_count = count;
        Outcome outcome = Outcome::EndOfFile;
        if (parse())
            outcome = closeBlock();
        m_writer.reset();
        ValueChangeStore* const store = m_handle ? m_handle->pSharedMem : nullptr;
        if (m_dropLast && store && !m_handle->CaptureCut)
            store->dropLastTimeRecord();
        if (outcome == Outcome::Closed && m_endedEarly)
            ++m_report.rejectedValues; // the count promised records the block does not hold
        if (store) {
            bool runBroken = false;
            const bool closed = outcome == Outcome::Closed;
            m_report.rejectedValues += dropDamage(*store, closed ? std::optional(m_endTime) : std::nullopt, runBroken);
            m_report.cut = storeCaptureCut(m_handle);
            // Without its end entry, or with records left out after a time ran backwards, the capture
            // ends with its last record: no time is shown for which records were lost.
            const bool whole = closed && !runBroken;
            std::int64_t end = whole ? m_endTime : 0;
            if (!whole && store->TimeCount > 0)
                end = std::max(end, store->ChangeTime[store->TimeCount - 1]);
            endStoreCapture(m_handle, end);
        }
        m_report.damaged = outcome == Outcome::Damaged;
        return outcome;
    }

private:
    // After the end entry: the block's zero byte (or several) and its closing line. Anything else
    // means the records before were not what they seemed.
    Outcome closeBlock() {
        std::uint8_t c = 0;
        do {
            if (!m_file.readU8(c))
                return Outcome::EndOfFile;
        } while (c == 0);
        if (c != '}')
            return Outcome::Damaged;
        if (!m_file.readU8(c))
            return Outcome::EndOfFile;
        return c == '\n' ? Outcome::Closed : Outcome::Damaged;
    }

    // A window large enough for a time or one change at a time.
    static constexpr std::size_t kWindow = 64;
    static constexpr std::ptrdiff_t kChangeBytes = 6;

    bool isSource(std::int32_t source) const { return std::binary_search(m_sources.begin(), m_sources.end(), source); }

    // A record begins: its time goes to the store at once (one out of order comes out at the end).
    void beginRecord(std::int64_t t) { m_keep = m_writer->time(t) != 0; }

    bool parse() {
        bool inRecord = false;
        bool fresh = false; // no change of the record read yet
        std::int64_t t = 0;
        std::uint64_t afterTime = 0; // file position just after the current record's time
        for (;;) {
            const std::span<const std::uint8_t> w = m_file.window(kWindow);
            const std::uint8_t* const begin = w.data();
            const std::uint8_t* p = begin;
            const std::uint8_t* const end = begin + w.size();
            const bool last = w.size() < kWindow; // nothing follows these bytes
            const std::uint64_t base = m_file.position();
            for (;;) {
                if (!inRecord) {
                    if (end - p < 8)
                        break;
                    t = load<std::int64_t>(p);
                    p += 8;
                    if (m_recordsRead >= m_count) {
                        m_file.advance(static_cast<std::size_t>(p - begin));
                        m_endTime = t;
                        return true;
                    }
                    afterTime = base + static_cast<std::uint64_t>(p - begin);
                    ++m_recordsRead;
                    beginRecord(t);
                    inRecord = true;
                    fresh = true;
                }
                if (fresh) {
                    // A record without changes is written as its time and ','. A change may begin
                    // with that byte too: it is one only when it reads as one of the device's.
                    if (end - p < kChangeBytes && !last)
                        break; // a whole change is needed to tell
                    fresh = false;
                    if (p < end && *p == ',') {
                        const bool change = end - p >= kChangeBytes && (p[5] == ';' || p[5] == ',') && isLevel(p[4]) &&
                                            isSource(load<std::int32_t>(p));
                        if (!change) {
                            ++p;
                            inRecord = false;
                            continue;
                        }
                    }
                }
                // The record's changes, each a source id, a level and ';' or ','.
                while (end - p >= kChangeBytes) {
                    if (m_keep) {
                        // As many as the window and the store hold, straight into the store.
                        const std::int64_t fit =
                            std::min<std::int64_t>(m_writer->freeValueSlots(), (end - p) / kChangeBytes);
                        if (fit > 0) {
                            std::int32_t* const sources = m_writer->sourceSlots();
                            std::uint8_t* const levels = m_writer->levelSlots();
                            bool ended = false;
                            // Most of a record, four changes at a time.
                            std::int64_t n = copyRuns(p, end, sources, levels, fit, ended);
                            while (n < fit && !ended) {
                                const std::uint8_t separator = p[5];
                                if (separator != ';' && separator != ',')
                                    break;
                                sources[n] = load<std::int32_t>(p);
                                levels[n] = p[4];
                                ++n;
                                p += kChangeBytes;
                                if (separator == ',') {
                                    ended = true;
                                    break;
                                }
                            }
                            m_writer->taken(n);
                            if (ended) {
                                inRecord = false;
                                break;
                            }
                            if (n == fit)
                                continue; // the window or the store is used up: look again
                        }
                    }
                    const std::uint8_t separator = p[5];
                    if (separator != ';' && separator != ',') {
                        // No change: the time read was the end entry, and the block's end follows.
                        m_dropLast = m_keep;
                        m_endedEarly = true;
                        m_file.seek(afterTime);
                        m_endTime = t;
                        return true;
                    }
                    // The store is full (the writer cuts the capture) or the record is not kept.
                    if (m_keep && !m_writer->value(load<std::int32_t>(p), p[4]))
                        m_keep = false;
                    p += kChangeBytes;
                    if (separator == ',') {
                        inRecord = false;
                        break;
                    }
                }
                if (inRecord)
                    break; // fewer bytes than a change
            }
            m_file.advance(static_cast<std::size_t>(p - begin));
            if (last) {
                if (inRecord && p < end) {
                    // Bytes that are no change follow the time: it was the end entry.
                    m_dropLast = m_keep;
                    m_endedEarly = true;
                    m_file.seek(afterTime);
                    m_endTime = t;
                    return true;
                }
                // The stream ends inside a record: what came before it is kept.
                m_dropLast = inRecord && m_keep;
                return false;
            }
        }
    }

    io::ByteReader& m_file;
    SharedMemControlHandle* m_handle;
    const std::vector<int>& m_sources;
    WaveSectionReport& m_report;
    std::optional<StoreWriter> m_writer;
    std::int64_t m_count = 0;
    std::int64_t m_recordsRead = 0;
    std::int64_t m_endTime = 0;
    bool m_keep = false;       // the current record goes to the store
    bool m_dropLast = false;   // the last record written was no record: it comes out again
    bool m_endedEarly = false; // the records ended before the count said
};

} // namespace

bool WriteWaveSection(io::ByteWriter& f, const ValueChangeStore* s) {
    const std::int64_t records = s ? s->readableTimeCount() : 0;
    f.writeText("#Wave\n");
    f.writeI64(records);
    f.writeText("#WaveT\n");
    f.writeText(section::formatReal(s ? s->TimeBase : 0.0));
    f.writeU8(0);
    f.writeText("{\n");
    if (s) {
        const std::int64_t values = std::clamp<std::int64_t>(s->ValueWriteCount, 0, ValueChangeStore::ValueSlots);
        for (std::int64_t k = 0; k < records; ++k) {
            f.writeI64(s->ChangeTime[k]);
            const std::int64_t first = std::clamp<std::int64_t>(s->FirstValueIndex[k], 0, values);
            const std::int64_t last = std::clamp<std::int64_t>(s->FirstValueIndex[k + 1], first, values);
            for (std::int64_t v = first; v < last; ++v) {
                if (v > first)
                    f.writeU8(';');
                f.writeI32(s->ValueSourceId[v]);
                f.writeU8(s->ValueLevel[v]);
            }
            f.writeU8(',');
        }
    }
    f.writeI64(s ? s->ChangeTime[records] : 0);
    f.writeU8(0);
    f.writeText("}\n");
    return !f.failed();
}

int ReadWaveSection(io::ByteReader& f, SharedMemControlHandle* h, std::int64_t count,
                    const std::vector<int>& sortedSources, WaveSectionReport& report) {
    const bool mapped = h && h->pSharedMem;
    if (mapped)
        beginStoreCapture(h, 0.0, true);
    SharedMemControlHandle* target = mapped ? h : nullptr;
    int depth = 0;
    std::string line;
    while (readDocumentLine(f, line)) {
        if (depth == 0 && line == "#WaveT") {
            std::string text;
            if (!f.readLine(text))
                return 0;
            double base = 0.0;
            if (!section::parseReal(text, base) || base < 0) {
                ++report.rejectedValues;
                base = 0.0;
            }
            if (mapped)
                h->pSharedMem->TimeBase = base;
            continue;
        }
        if (line == "{") {
            if (++depth == 1) {
                // The records, the end entry and the block's closing line, or the damage met.
                switch (CaptureReader(f, target, sortedSources, report).read(count)) {
                case CaptureReader::Outcome::Closed:
                    return 1;
                case CaptureReader::Outcome::EndOfFile:
                case CaptureReader::Outcome::Damaged:
                    return 0;
                }
            }
            continue;
        }
        if (line == "}" && --depth <= 0)
            return 1;
    }
    return 0;
}

} // namespace corvanta
