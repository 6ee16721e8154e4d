#include "WaveSection.h"

#include "DocumentLine.h"
#include "ProbeSection.h"
#include "SectionWriter.h"
#include "SignalLabel.h"
#include "StoreWriter.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "store/SharedMemControlHandle.h"
#include "store/ValueChangeStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A source the device cannot have: below 0, or at or past its sources (WaveSectionChecks::sources).
bool isSourceOutside(std::int32_t source, std::int32_t sources) {
    return static_cast<std::uint32_t>(source) >= static_cast<std::uint32_t>(sources);
}

// A change the store must not keep: a level no device writes, or a source the device cannot have.
bool isMalformed(std::int32_t source, std::uint8_t level, std::int32_t sources) {
    return !isLevel(level) || isSourceOutside(source, sources);
}

// The first of the `count` changes in the slots that the store must not keep, or count when none is.
// Runs copy ahead of that check: a run that held such a change ends before it, and the record's
// reader takes the change alone (it may show a separator damaged into the other one).
std::int64_t firstMalformed(const std::int32_t* sources, const std::uint8_t* levels, std::int64_t count,
                            std::int32_t deviceSources) {
    std::int64_t k = 0;
    while (k < count && !isMalformed(sources[k], levels[k], deviceSources))
        ++k;
    return k;
}

#if defined(CORVANTA_BYTE_SHUFFLES)
// A change is 6 bytes (source id, level, separator): four are 24, taken with two 16-byte loads and
// sorted by byte shuffles into four source ids, four levels and four separators. What the store
// must not keep (a level no device writes, a source id no label has) is looked for on the way, so
// the store need not be read through again after a load that holds none.
class FourChanges {
public:
    enum Result { NotFour, Four, FourEndingTheRecord };

    // sources: the device's (WaveSectionChecks::sources).
    __attribute__((target("ssse3"), always_inline)) explicit FourChanges(std::int32_t sources)
        : m_lastSource(_mm_set1_epi32(sources - 1)) {}

    // The four changes at p (28 bytes readable) into the slots, unless their separators are other
    // than three ';' and a ';' or ','.
    __attribute__((target("ssse3"), always_inline)) Result copy(const std::uint8_t* p, std::int32_t* sources,
                                                                std::uint8_t* levels) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        const __m128i tails = _mm_or_si128(
            _mm_shuffle_epi8(first, _mm_setr_epi8(4, 10, -1, -1, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
            _mm_shuffle_epi8(second, _mm_setr_epi8(-1, -1, 4, 10, -1, -1, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1)));
        const std::uint64_t levelsAndSeparators = static_cast<std::uint64_t>(_mm_cvtsi128_si64(tails));
        const std::uint64_t separators = levelsAndSeparators >> 32;
        const bool ends = separators == 0x2C3B3B3Bu; // the fourth ends the record
        if (separators != 0x3B3B3B3Bu && !ends)
            return NotFour;
        const __m128i four = _mm_or_si128(
            _mm_shuffle_epi8(first, _mm_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1)),
            _mm_shuffle_epi8(second, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 6, 7, 8, 9)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sources), four);
        m_sourcesOutside = _mm_or_si128(m_sourcesOutside, _mm_or_si128(_mm_cmplt_epi32(four, _mm_setzero_si128()),
                                                                       _mm_cmpgt_epi32(four, m_lastSource)));
        const __m128i level = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(tails, _mm_set1_epi8('0')), _mm_cmpeq_epi8(tails, _mm_set1_epi8('1'))),
            _mm_or_si128(_mm_cmpeq_epi8(tails, _mm_set1_epi8('x')), _mm_cmpeq_epi8(tails, _mm_set1_epi8('z'))));
        m_levelsValid &= _mm_movemask_epi8(level);
        const std::uint32_t levelBytes = static_cast<std::uint32_t>(levelsAndSeparators);
        std::memcpy(levels, &levelBytes, 4);
        return ends ? FourEndingTheRecord : Four;
    }

    // Whether one of the changes copied is one the store must not keep.
    __attribute__((target("ssse3"), always_inline)) bool malformed() const {
        return m_levelsValid != 0xF || _mm_movemask_epi8(m_sourcesOutside) != 0;
    }

private:
    __m128i m_lastSource;
    __m128i m_sourcesOutside = _mm_setzero_si128();
    int m_levelsValid = 0xF;
};

__attribute__((target("ssse3"))) std::int64_t copyRunsShuffled(const std::uint8_t* p, const std::uint8_t* end,
                                                               std::int32_t* sources, std::uint8_t* levels,
                                                               std::int64_t fit, std::int32_t deviceSources) {
    FourChanges changes(deviceSources);
    std::int64_t n = 0;
    while (n + 4 <= fit && end - p >= 28) {
        const FourChanges::Result four = changes.copy(p, sources + n, levels + n);
        if (four == FourChanges::NotFour)
            break;
        n += 4;
        p += 24;
        if (four == FourChanges::FourEndingTheRecord)
            break;
    }
    return changes.malformed() ? firstMalformed(sources, levels, n, deviceSources) : n;
}

// Whole records copied into the store from p on: the store's counters after them and the bytes
// after the last.
struct WholeRecords {
    const std::uint8_t* end = nullptr;
    std::int64_t records = 0;
    std::int64_t times = 0;
    std::int64_t values = 0;
    std::int64_t lastTime = 0;
};

// Copies as many whole records (their time and every change up to the one that ends with ',') as
// follow at p within the bytes at hand, with the time and value slots the store has left, up to
// `most` records. It stops before a record that is anything but ordinary: one whose time runs
// back before lastTime (the time of the record ahead of it), that begins with the byte of ','
// (no changes, or a source id that begins so), that goes on past the bytes at hand or past the
// store's room, whose changes are not well formed, or that holds a change the store must not keep.
// The record's reader takes such a one as it comes, and notes a time running backwards. A time past the capture's end
// is copied here like any other: the record after it runs backwards, or it is the last, whose time the reader holds
// against the end entry. Slots written for a record that is not taken lie past the store's
// counters, where no reader looks.
__attribute__((target("ssse3"))) WholeRecords copyWholeRecordsShuffled(const std::uint8_t* p, const std::uint8_t* end,
                                                                       ValueChangeStore& s, std::int64_t most,
                                                                       std::int64_t lastTime,
                                                                       std::int32_t deviceSources) {
    std::int64_t* const times = s.ChangeTime;
    std::int64_t* const firsts = s.FirstValueIndex;
    std::int32_t* const ids = s.ValueSourceId;
    std::uint8_t* const levels = s.ValueLevel;
    std::int64_t tc = s.TimeWriteCount;
    std::int64_t vc = s.ValueWriteCount;
    std::int64_t records = 0;
    const std::uint8_t* const start = p;
    const std::int64_t startTime = lastTime;
    FourChanges changes(deviceSources);
    while (records < most && tc < ValueChangeStore::MaxTimeRecords && end - p >= 8 + 6) {
        const std::int64_t t = load<std::int64_t>(p);
        const std::uint8_t* c = p + 8;
        if (t < lastTime || *c == ',')
            break;
        std::int64_t n = vc;
        bool ended = false;
        while (end - c >= 28 && n + 4 <= ValueChangeStore::ValueSlots) {
            const FourChanges::Result four = changes.copy(c, ids + n, levels + n);
            if (four == FourChanges::NotFour)
                break;
            n += 4;
            c += 24;
            ended = four == FourChanges::FourEndingTheRecord;
            if (ended)
                break;
        }
        while (!ended && end - c >= 6 && n < ValueChangeStore::ValueSlots) {
            const std::uint8_t separator = c[5];
            const std::int32_t source = load<std::int32_t>(c);
            if ((separator != ';' && separator != ',') || isMalformed(source, c[4], deviceSources))
                break;
            ids[n] = source;
            levels[n] = c[4];
            ++n;
            c += 6;
            ended = separator == ',';
        }
        if (!ended)
            break;
        times[tc] = t;
        firsts[tc] = vc;
        ++tc;
        vc = n;
        lastTime = t;
        p = c;
        ++records;
    }
    if (changes.malformed()) {
        // Four changes copied held one the store must not keep (or a record left to the reader did):
        // the records end before the first record that holds one.
        const std::int64_t tc0 = s.TimeWriteCount;
        const std::int64_t vc0 = s.ValueWriteCount;
        const std::int64_t bad = vc0 + firstMalformed(ids + vc0, levels + vc0, vc - vc0, deviceSources);
        if (bad < vc) {
            // Every record copied holds changes: its bytes are its time and six for each.
            const std::int64_t r = (std::upper_bound(firsts + tc0, firsts + tc, bad) - firsts) - 1;
            p = start + 8 * (r - tc0) + 6 * (firsts[r] - vc0);
            records = r - tc0;
            tc = r;
            vc = firsts[r];
            lastTime = r > tc0 ? times[r - 1] : startTime;
        }
    }
    return {p, records, tc, vc, lastTime};
}
#endif

// Copies changes from p on into the store's slots four at a time while the four go on with ';' (or,
// with byte shuffles, the fourth ends the record with ',') and the slots hold them, up to the first
// change the store must not keep. Returns how many were copied.
std::int64_t copyRuns(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* sources, std::uint8_t* levels,
                      std::int64_t fit, std::int32_t deviceSources) {
#if defined(CORVANTA_BYTE_SHUFFLES)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        return copyRunsShuffled(p, end, sources, levels, fit, deviceSources);
#endif
    std::int64_t count = 0;
    bool malformed = false;
    while (count + 4 <= fit && end - p >= 24 && ((p[5] ^ ';') | (p[11] ^ ';') | (p[17] ^ ';') | (p[23] ^ ';')) == 0) {
        for (int k = 0; k < 4; ++k) {
            sources[count + k] = load<std::int32_t>(p + 6 * k);
            levels[count + k] = p[6 * k + 4];
            malformed = malformed || isMalformed(sources[count + k], levels[count + k], deviceSources);
        }
        count += 4;
        p += 24;
    }
    return malformed ? firstMalformed(sources, levels, count, deviceSources) : count;
}

// Writes the changes of the record at [first, last) as the capture's first record (from value slot
// 0 on), with the starting levels of a first record taken out before it for every source it does
// not change itself; the values after it. Changes no device writes are counted in rejected. When
// both name their sources in ascending order, so does the record written (an instrument's
// records are checked for it); else the starting levels follow the record's own changes.
std::int64_t keepWithStartLevels(ValueChangeStore& s, std::int64_t first, std::int64_t last,
                                 const std::vector<std::pair<std::int32_t, std::uint8_t>>& startLevels,
                                 std::int32_t deviceSources, std::int64_t& rejected) {
    using Change = std::pair<std::int32_t, std::uint8_t>;
    std::vector<Change> own;
    for (std::int64_t v = first; v < last; ++v) {
        if (isMalformed(s.ValueSourceId[v], s.ValueLevel[v], deviceSources))
            ++rejected;
        else
            own.emplace_back(s.ValueSourceId[v], s.ValueLevel[v]);
    }
    std::vector<std::int32_t> changed;
    changed.reserve(own.size());
    for (const Change& c : own)
        changed.push_back(c.first);
    std::sort(changed.begin(), changed.end());
    std::vector<Change> carried;
    for (const Change& c : startLevels)
        if (!std::binary_search(changed.begin(), changed.end(), c.first))
            carried.push_back(c);
    auto bySource = [](const Change& a, const Change& b) { return a.first < b.first; };
    std::vector<Change> record;
    record.reserve(own.size() + carried.size());
    if (std::is_sorted(own.begin(), own.end(), bySource) && std::is_sorted(carried.begin(), carried.end(), bySource)) {
        std::merge(own.begin(), own.end(), carried.begin(), carried.end(), std::back_inserter(record), bySource);
    } else {
        record = own;
        record.insert(record.end(), carried.begin(), carried.end());
    }
    // The record and the starting levels were taken out of slots at or after the ones written.
    std::int64_t v = 0;
    for (const Change& c : record) {
        s.ValueSourceId[v] = c.first;
        s.ValueLevel[v] = c.second;
        ++v;
    }
    return v;
}

// The longest run of neighbouring records with damaged times taken out alone: more records out of
// order with those around them mean the order itself was lost.
constexpr std::int64_t kLongestDamagedRun = 8;

// What dropDamage took out of a capture.
struct DroppedDamage {
    std::int64_t rejected = 0;       // changes no device writes
    std::int64_t droppedRecords = 0; // records taken out alone (but the first), for their time
    std::int64_t droppedAfter = 0;   // the time of the record kept before the first of them
    bool firstDropped = false;       // the first record was taken out alone
    bool firstLevelsKept = false;    // ... and its changes went to the first record kept
    bool cut = false;                // the capture was cut where its order was lost
    std::int64_t cutAfter = 0;       // the time of the last record kept before the cut
    std::int64_t lostRecords = 0;    // the records the cut took out
};

// Takes out of the store what damaged bytes made of a capture: changes no device writes (a level
// other than '0', '1', 'x', 'z', or a source the device cannot have), and records whose time cannot
// be. A record past the capture's end (when the block gave one) goes alone: a time flipped far
// ahead costs that record, not those after it. A record out of order with the record kept before
// it or with the one after it (for the last, the end entry) goes alone when those two are in order
// with each other, whichever way its time moved: one damaged time costs one record. For the first
// record, with none before it, the second and third must be in order. A record that runs back
// from the one kept before it while the one after it runs back too has lost the order itself: it
// and every one after it go, and the capture is cut after the last record kept. With dropFirst
// the first record goes alone whatever its time. A first record taken out for its time still holds
// whole changes, every signal's starting level: they go to the first record kept, for every source
// that record does not change itself.
DroppedDamage dropDamage(ValueChangeStore& s, std::optional<std::int64_t> end, bool dropFirst,
                         std::int32_t deviceSources) {
    DroppedDamage dropped;
    const std::int64_t records = s.readableTimeCount();
    const std::int64_t values = std::clamp<std::int64_t>(s.ValueWriteCount, 0, ValueChangeStore::ValueSlots);
    auto badChange = [&](std::int64_t v) { return isMalformed(s.ValueSourceId[v], s.ValueLevel[v], deviceSources); };
    auto past = [&](std::int64_t r) { return end && s.ChangeTime[r] > *end; };

    // The records after r that are not past the end, found by two positions that only move on.
    std::int64_t after1 = 0;
    std::int64_t after2 = 0;
    std::int64_t after3 = 0;
    auto nextNotPast = [&](std::int64_t from) {
        while (from < records && past(from))
            ++from;
        return from;
    };
    auto timeAt = [&](std::int64_t k) -> std::optional<std::int64_t> {
        if (k < records)
            return s.ChangeTime[k];
        return end;
    };

    std::int64_t keptRecords = 0;
    std::int64_t keptValues = 0;
    // The changes of a first record taken out, until the first record kept takes them.
    std::vector<std::pair<std::int32_t, std::uint8_t>> startLevels;
    auto dropAlone = [&](std::int64_t r) {
        if (r == 0) {
            dropped.firstDropped = true;
            const std::int64_t first = std::clamp<std::int64_t>(s.FirstValueIndex[0], 0, values);
            const std::int64_t last = std::clamp<std::int64_t>(s.FirstValueIndex[1], first, values);
            for (std::int64_t v = first; v < last; ++v) {
                if (badChange(v))
                    ++dropped.rejected;
                else
                    startLevels.emplace_back(s.ValueSourceId[v], s.ValueLevel[v]);
            }
            return;
        }
        if (dropped.droppedRecords++ == 0)
            dropped.droppedAfter = keptRecords > 0 ? s.ChangeTime[keptRecords - 1] : 0;
    };
    auto unevenness = [](std::int64_t a, std::int64_t b, std::int64_t c) {
        const double x = static_cast<double>(a), y = static_cast<double>(b), z = static_cast<double>(c);
        return std::abs((y - x) - (z - y));
    };
    for (std::int64_t r = 0; r < records; ++r) {
        // Read ahead of the compaction below: the records after r are still in their places.
        const std::int64_t t = s.ChangeTime[r];
        if (r == 0 && dropFirst) {
            dropAlone(r);
            continue;
        }
        if (past(r)) {
            dropAlone(r);
            continue;
        }
        after1 = nextNotPast(std::max(after1, r + 1));
        after2 = nextNotPast(std::max(after2, after1 + 1));
        const std::optional<std::int64_t> next = timeAt(after1);
        if (keptRecords > 0) {
            std::int64_t before = s.ChangeTime[keptRecords - 1];
            if (t < before) {
                // The fewest records taken out that leave the times in order: this record and those
                // after it that lie before the record kept before them, up to one that does not (a
                // run moved back), or the records kept last that lie after this one (a run moved
                // forward). Either run goes alone when it is at most kLongestDamagedRun long; the
                // one moved back when both are as long. Else the order itself is lost here.
                std::int64_t back = 1;
                for (std::int64_t k = after1;; k = nextNotPast(k + 1)) {
                    const std::optional<std::int64_t> time = timeAt(k);
                    if (time && *time >= before)
                        break;
                    if (!time || k >= records || ++back > kLongestDamagedRun) {
                        back = kLongestDamagedRun + 1;
                        break;
                    }
                }
                std::int64_t ahead = 0;
                while (ahead < keptRecords && ahead <= kLongestDamagedRun &&
                       s.ChangeTime[keptRecords - 1 - ahead] > t)
                    ++ahead;
                // Not when every record kept lies after it, nor when the record after it does not
                // go on from it: then it is what moved.
                if (ahead == keptRecords || !next || *next < t)
                    ahead = kLongestDamagedRun + 1;
                if (back <= kLongestDamagedRun && back <= ahead) {
                    dropAlone(r);
                    continue;
                }
                if (ahead > kLongestDamagedRun) {
                    dropped.cut = true;
                    dropped.cutAfter = before;
                    dropped.lostRecords = records - r;
                    break;
                }
                // The run moved forward goes: the records before it are kept as they were.
                keptRecords -= ahead;
                keptValues = s.FirstValueIndex[keptRecords];
                before = s.ChangeTime[keptRecords - 1];
                if (dropped.droppedRecords == 0 || dropped.droppedAfter > before)
                    dropped.droppedAfter = before;
                dropped.droppedRecords += ahead;
            }
            if (next && t > *next && *next >= before) {
                // Either this record moved forward or the next one moved back. When this one lies
                // within the one after the next, the order cannot tell: the spacing does, as the
                // records left should go on at an even pace.
                const std::optional<std::int64_t> nextAfter = timeAt(after2);
                const bool nextMovedBack = nextAfter && t <= *nextAfter &&
                                           unevenness(before, t, *nextAfter) < unevenness(before, *next, *nextAfter);
                if (!nextMovedBack) {
                    dropAlone(r);
                    continue;
                }
            }
        } else if (next && t > *next) {
            // The first record lies after the second. When the second lies after the third, the
            // second moved; when the first lies after the third too, the first moved. Between, the
            // order cannot tell which of the two moved: the pace decides, as between inner records
            // (of the two, the one that goes on the more evenly to the third and the fourth stays,
            // the first on a tie); without a fourth, the second goes.
            const std::optional<std::int64_t> nextAfter = timeAt(after2);
            bool firstMoved = !nextAfter || (*next <= *nextAfter && t > *nextAfter);
            if (!firstMoved && *next <= *nextAfter) {
                after3 = nextNotPast(std::max(after3, after2 + 1));
                const std::optional<std::int64_t> third = after2 < records ? timeAt(after3) : std::nullopt;
                firstMoved = third && !(unevenness(t, *nextAfter, *third) < unevenness(*next, *nextAfter, *third));
            }
            if (firstMoved) {
                dropAlone(r);
                continue;
            }
        }
        const std::int64_t first = std::clamp<std::int64_t>(s.FirstValueIndex[r], 0, values);
        const std::int64_t last = std::clamp<std::int64_t>(s.FirstValueIndex[r + 1], first, values);
        s.ChangeTime[keptRecords] = t;
        s.FirstValueIndex[keptRecords] = keptValues;
        if (keptRecords == 0 && dropped.firstDropped) {
            dropped.firstLevelsKept = true;
            keptValues = keepWithStartLevels(s, first, last, startLevels, deviceSources, dropped.rejected);
            ++keptRecords;
            continue;
        }
        for (std::int64_t v = first; v < last; ++v) {
            if (badChange(v)) {
                ++dropped.rejected;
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
    return dropped;
}

// The records whose changes break what every instrument writes: each record names its sources in
// ascending order, each once.
std::int64_t countDisorderedRecords(const ValueChangeStore& s) {
    const std::int64_t records = s.readableTimeCount();
    const std::int64_t values = std::clamp<std::int64_t>(s.ValueWriteCount, 0, ValueChangeStore::ValueSlots);
    std::int64_t disordered = 0;
    for (std::int64_t r = 0; r < records; ++r) {
        const std::int64_t first = std::clamp<std::int64_t>(s.FirstValueIndex[r], 0, values);
        const std::int64_t last = std::clamp<std::int64_t>(s.FirstValueIndex[r + 1], first, values);
        for (std::int64_t v = first + 1; v < last; ++v) {
            if (s.ValueSourceId[v] <= s.ValueSourceId[v - 1]) {
                ++disordered;
                break;
            }
        }
    }
    return disordered;
}

// The records of one capture block, read into the store through one writer. The bytes are taken
// from the reader's window directly, and each record goes to the store as it is read: a document
// holds millions of changes.
class CaptureReader {
public:
    // anySourceInRange: a label of the device was taken off its source, so a change of any source the
    // device can have may be one of its signals'.
    CaptureReader(io::ByteReader& file, SharedMemControlHandle* handle, const std::vector<int>& sources,
                  bool anySourceInRange, WaveSectionChecks checks, WaveSectionReport& report)
        : m_file(file), m_handle(handle), m_sources(sources), m_anySourceInRange(anySourceInRange), m_checks(checks),
          m_report(report) {}

    enum class Outcome { Closed, EndOfFile, Damaged };

    // From the block's "{" on: the records, the end entry and the block's closing line.
    Outcome read(std::int64_t count) {
        Outcome outcome = Outcome::EndOfFile;
        if (parse(count))
            outcome = closeBlock();
        const bool closed = outcome == Outcome::Closed;
        ValueChangeStore* const store = m_handle ? m_handle->pSharedMem : nullptr;
        if (m_dropLast && store && !m_handle->CaptureCut)
            store->dropLastTimeRecord();
        // Every writer writes the count of the records that follow it: one that does not match
        // them was damaged (the records were read all the same, up to the block's own end).
        if (closed && (m_endedEarly || m_readPastCount)) {
            m_report.countDamaged = true;
            m_report.recordsInBlock = m_recordsRead;
        }
        if (store) {
            // An end entry that cannot be the capture's end (before records that go on in order,
            // or further after them than any instrument captures) is the damage, not the records.
            if (closed) {
                if (const std::optional<std::int64_t> end = endInPlaceOfDamagedOne(*store)) {
                    m_endTime = *end;
                    m_report.endDamaged = true;
                    m_report.endAt = *end;
                }
            }
            // The reader saw every change and time that went to the store: without a damaged
            // change, a time running backwards or a time past the end, nothing is to be taken out,
            // and the store is not read through again. A first record further before the end than
            // any instrument captures is damaged too.
            const bool dropFirst = firstRecordDamaged(*store, closed);
            DroppedDamage dropped;
            if (m_malformed || m_disordered || dropFirst || (closed && m_lastTime > m_endTime))
                dropped =
                    dropDamage(*store, closed ? std::optional(m_endTime) : std::nullopt, dropFirst, m_checks.sources);
            m_report.rejectedValues += dropped.rejected;
            m_report.droppedRecords = dropped.droppedRecords;
            m_report.droppedAfter = dropped.droppedAfter;
            m_report.firstRecordDropped = dropped.firstDropped;
            m_report.firstLevelsKept = dropped.firstLevelsKept;
            m_report.firstKept = store->TimeCount > 0 ? store->ChangeTime[0] : m_endTime;
            m_report.cutByDamage = dropped.cut;
            m_report.cutAfter = dropped.cutAfter;
            m_report.lostRecords = dropped.lostRecords;
            m_report.cut = storeCaptureCut(m_handle);
            if (m_checks.sourceOrder)
                m_report.disorderedRecords = countDisorderedRecords(*store);
            // Without its end entry, or with records left out after a time ran backwards, the capture
            // ends with its last record kept: no time is shown for which records were lost, and none
            // the file does not hold.
            const bool whole = closed && !dropped.cut;
            std::int64_t end = m_endTime;
            if (!whole)
                end = store->TimeCount > 0 ? store->ChangeTime[store->TimeCount - 1] : 0;
            endStoreCapture(m_handle, end);
            if (!closed) {
                // What the damage cost: the records the count promised beyond those read.
                m_report.incomplete = true;
                m_report.readUpTo = end;
                tellUnread(count, store->TimeCount + m_report.droppedRecords + (m_report.firstRecordDropped ? 1 : 0),
                           outcome);
            }
        } else if (!closed) {
            m_report.incomplete = true;
            tellUnread(count, m_recordsRead, outcome);
        }
        m_report.damaged = outcome == Outcome::Damaged;
        return outcome;
    }

private:
    // The records the count promised beyond the `read` ones, when the block ended early: told only from
    // a count that can be right. Every writer writes the count of the records it writes, never more
    // than a store holds, so a count below the records read or above a store's is damaged; so is
    // one that promises more records after damaged bytes than the bytes left in the file could
    // hold (a record takes nine bytes at least: its time and ','). When the file itself ended, the
    // records it lost are not in it, and the count is all that tells of them.
    void tellUnread(std::int64_t count, std::int64_t read, Outcome outcome) {
        bool possible = count >= read && count <= ValueChangeStore::MaxTimeRecords;
        if (possible && outcome == Outcome::Damaged) {
            constexpr std::int64_t kShortestRecord = 9;
            const std::uint64_t left = m_file.remaining();
            possible = static_cast<std::uint64_t>(count - read) <= left / kShortestRecord;
        }
        if (!possible) {
            m_report.countDamaged = true;
            m_report.unreadRecords = 0;
            return;
        }
        m_report.unreadRecords = count - read;
    }

    // One step of the capture's time base, in whole store units (at least one): what a capture
    // runs on after its last record.
    static std::int64_t oneStep(double timeBase) {
        // A time base beyond any instrument's (a damaged text) counts as none.
        constexpr double kLongestStep = 1e12;
        if (!(timeBase > 0) || !std::isfinite(timeBase) || timeBase > kLongestStep)
            return 1;
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(timeBase)));
    }

    // The capture's end in place of its end entry when that entry is what was damaged, else none:
    // - two or more records lie after it, the last ones of the block, in order with each other and
    //   with the record before them (one record past the end is more likely the damaged one);
    // - with the bound of boundedSpan, it lies further after the first two records than any
    //   instrument captures, while the records themselves lie within that bound.
    // Either way the capture ends one step after its last record.
    std::optional<std::int64_t> endInPlaceOfDamagedOne(const ValueChangeStore& store) const {
        const std::int64_t records = store.readableTimeCount();
        if (records == 0)
            return std::nullopt;
        const std::int64_t* const times = store.ChangeTime;
        const std::int64_t lastTime = times[records - 1];
        auto afterLast = [&] {
            const std::int64_t step = oneStep(store.TimeBase);
            return lastTime > std::numeric_limits<std::int64_t>::max() - step ? std::numeric_limits<std::int64_t>::max()
                                                                              : lastTime + step;
        };
        std::int64_t pastFrom = records;
        while (pastFrom > 0 && times[pastFrom - 1] > m_endTime)
            --pastFrom;
        if (records - pastFrom >= 2) {
            bool inOrder = true;
            for (std::int64_t r = std::max<std::int64_t>(pastFrom, 1); r < records && inOrder; ++r)
                inOrder = times[r] >= times[r - 1];
            if (inOrder)
                return afterLast();
            return std::nullopt;
        }
        const double step = store.TimeBase;
        if (!m_checks.boundedSpan || !(step > 0) || !std::isfinite(step))
            return std::nullopt;
        // In doubles: a damaged time may lie anywhere in the int64 range.
        const double most = static_cast<double>(MaxCaptureSpanSteps) * step;
        // Not when the first record alone lies too far before it (that record is the damaged one).
        auto tooFarAfter = [&](std::int64_t r) {
            return static_cast<double>(m_endTime) - static_cast<double>(times[r]) > most;
        };
        const bool recordsWithin =
            lastTime >= times[0] && static_cast<double>(lastTime) - static_cast<double>(times[0]) <= most;
        if (tooFarAfter(0) && (records < 2 || tooFarAfter(1)) && recordsWithin)
            return afterLast();
        return std::nullopt;
    }

    // Whether the first record's time cannot be, while the record after it can:
    // - with boundedSpan, it lies further before the capture's end than any instrument captures,
    //   while the second does not (else the end is what lies too far). The end is the end entry of
    //   a closed block; of one cut short, the last record kept;
    // - with noTimeBeforeZero, it lies before 0 while the second does not.
    bool firstRecordDamaged(const ValueChangeStore& store, bool closed) const {
        const std::int64_t records = store.readableTimeCount();
        if (records < 2)
            return false;
        const std::int64_t* const times = store.ChangeTime;
        if (m_checks.noTimeBeforeZero && times[0] < 0 && times[1] >= 0)
            return true;
        const double step = store.TimeBase;
        if (!m_checks.boundedSpan || !(step > 0) || !std::isfinite(step))
            return false;
        const std::int64_t end = closed ? m_endTime : times[records - 1];
        // In doubles: a damaged time may lie anywhere in the int64 range.
        const double most = static_cast<double>(MaxCaptureSpanSteps) * step;
        auto before = [&](std::int64_t r) { return static_cast<double>(end) - static_cast<double>(times[r]); };
        return before(0) > most && before(1) <= most;
    }

    // A change of one of the device's sources at c, then ';' or ',': what the bytes after a ';' hold.
    bool changeAt(const std::uint8_t* c, const std::uint8_t* end) const {
        return end - c >= kChangeBytes && isSource(load<std::int32_t>(c)) && isLevel(c[4]) &&
               (c[5] == ';' || c[5] == ',');
    }
    static bool blockEndAt(const std::uint8_t* c, const std::uint8_t* end) {
        return end - c >= kEndMark && c[0] == 0 && c[1] == '}' && c[2] == '\n';
    }
    // Whether the bytes after a byte that may be a ',' (a damaged separator, or a ';' as written
    // where reading went wrong after it) fit it as the ',' ending a record at `time`: a time not
    // before it follows, then a change of one of the device's sources, ',' (a record without
    // changes) or the block's end. (As ';' the bytes after it fit when changeAt them.)
    bool couldEndRecord(const std::uint8_t* after, const std::uint8_t* end, std::int64_t time) const {
        if (end - after < 8 || load<std::int64_t>(after) < time)
            return false;
        const std::uint8_t* const next = after + 8;
        return changeAt(next, end) || (end - next >= 1 && *next == ',') || blockEndAt(next, end);
    }
    // Whether a ',' as written, ending a record at `before`, fits the record after it (its time at
    // `time`, its first change at c): the time is not before, and a change follows that the store
    // keeps (by the device's sources, not its labels, so that every file fits its own separators),
    // or ',' or the block's end.
    static bool writtenCommaFits(const std::uint8_t* c, const std::uint8_t* end, std::int64_t time, std::int64_t before,
                               bool changeMalformed) {
        return time >= before && (!changeMalformed || (end - c >= 1 && *c == ',') || blockEndAt(c, end));
    }

    // The byte that stands where a record's change has its separator, not ';' nor ',', with the
    // bytes after it: the separator that alone fits them, or 0 when neither or both do.
    std::uint8_t separatorThatFits(const std::uint8_t* after, const std::uint8_t* end, std::int64_t time) const {
        const bool semicolon = changeAt(after, end);
        const bool comma = couldEndRecord(after, end, time);
        if (semicolon == comma)
            return 0;
        return semicolon ? ';' : ',';
    }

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
    // The zero byte and the closing line after the end entry.
    static constexpr std::ptrdiff_t kEndMark = 3;
    // What tells a damaged separator: its change, and a time and a change after it.
    static constexpr std::ptrdiff_t kRepairBytes = kChangeBytes + 8 + kChangeBytes;
    static_assert(kRepairBytes <= static_cast<std::ptrdiff_t>(kWindow));

    // A source of one of the device's signals: one a label names, or, when a label was taken off its
    // source (whose changes are still in the block), any the device can have.
    bool isSource(std::int32_t source) const {
        return std::binary_search(m_sources.begin(), m_sources.end(), source) ||
               (m_anySourceInRange && !isSourceOutside(source, m_checks.sources));
    }

    // The records, up to the end entry that follows `count` of them (or the first that is no record):
    // true with the end entry read, false when the stream ends first. The store is written as far
    // as the records go.
    //
    // What the records change is kept in locals while they are read and given to the members on the
    // way out: the level bytes stored into the store may alias any object whose address is known,
    // so state kept there would be read back from memory after every store.
    bool parse(std::int64_t count) {
        std::optional<StoreWriter> writer(std::in_place, m_handle);
        RecordState state;
        // A ';' turned into ',' ends its record early, and the bytes then taken for the next record's
        // time are changes of that record: the reader's state as the current record began, to read
        // them so again.
        RecordState before;
        bool malformed = false;
        std::int64_t repaired = 0; // damaged separators read as the one that fits
        auto leave = [&](bool endEntryRead) {
            m_lastTime = state.lastTime;
            m_recordsRead = state.recordsRead;
            m_disordered = state.disordered;
            m_readPastCount = state.readPastCount;
            m_malformed = malformed;
            m_report.repairedSeparators = repaired;
            return endEntryRead;
        };
        // A record begins: its time goes to the store at once (one that cannot be comes out at the
        // end, with the damage the reader noted).
        // The record begun last found the store full: when it turns out to be the end entry, no
        // record was refused, and the capture is whole.
        auto notARecord = [&] {
            m_dropLast = state.keep;
            --state.recordsRead;
            m_endedEarly = state.recordsRead < count;
            if (state.cutByThisTime) {
                m_handle->CaptureCut = 0;
                m_handle->CaptureCutTime = 0;
            }
        };
        auto beginRecord = [&](std::int64_t t) {
            state.disordered = state.disordered || t < state.lastTime;
            state.lastTime = t;
            const bool cutBefore = storeCaptureCut(m_handle);
            state.keep = writer->time(t) != 0;
            state.cutByThisTime = !cutBefore && storeCaptureCut(m_handle);
        };

#if defined(CORVANTA_BYTE_SHUFFLES)
        static const bool shuffles = __builtin_cpu_supports("ssse3");
#endif
        bool inRecord = false;
        bool fresh = false; // no change of the record read yet
        std::int64_t t = 0;
        std::optional<std::uint64_t> resumeAt; // where reading goes on when it stepped back
        for (;;) {
            const std::span<const std::uint8_t> w = m_file.window(kWindow);
            const std::uint8_t* const begin = w.data();
            const std::uint8_t* p = begin;
            const std::uint8_t* const end = begin + w.size();
            const bool last = w.size() < kWindow; // nothing follows these bytes
            const std::uint64_t base = m_file.position();
            for (;;) {
#if defined(CORVANTA_BYTE_SHUFFLES)
                if (!inRecord && shuffles && writer->writing() && state.recordsRead < count) {
                    // Ordinary records whole at a time, straight into the store; the first that is
                    // not is read below.
                    writer.reset(); // the store's counters are the writer's
                    ValueChangeStore& store = *m_handle->pSharedMem;
                    const WholeRecords run =
                        copyWholeRecordsShuffled(p, end, store, count - state.recordsRead, state.lastTime, m_checks.sources);
                    store.TimeWriteCount = run.times;
                    store.TimeCount = run.times;
                    store.ValueWriteCount = run.values;
                    store.ValueCount = run.values;
                    store.FirstValueIndex[run.times] = run.values;
                    writer.emplace(m_handle);
                    if (run.records > 0) {
                        // The last record copied is the record before the next one: its time ends
                        // where its changes begin, six bytes each.
                        const std::int64_t changes = run.values - store.FirstValueIndex[run.times - 1];
                        state.afterTime = base + static_cast<std::uint64_t>(run.end - begin - kChangeBytes * changes);
                        state.lastTime = run.lastTime;
                        state.keep = true;
                        state.endedByComma = true;
                        state.cutByThisTime = false;
                    }
                    p = run.end;
                    state.recordsRead += run.records;
                }
#endif
                if (!inRecord) {
                    if (end - p < 8)
                        break;
                    before = state;
                    if (state.recordsRead >= count) {
                        // The end entry is followed by the block's zero byte and its closing line;
                        // an entry that is not is a record the count left out.
                        if (end - p < 8 + kEndMark && !last)
                            break;
                        const bool marked = end - p < 8 + kEndMark || (p[8] == 0 && p[9] == '}' && p[10] == '\n');
                        if (marked) {
                            m_endTime = load<std::int64_t>(p);
                            p += 8;
                            m_file.advance(static_cast<std::size_t>(p - begin));
                            return leave(true);
                        }
                        state.readPastCount = true;
                    }
                    t = load<std::int64_t>(p);
                    p += 8;
                    state.afterTime = base + static_cast<std::uint64_t>(p - begin);
                    ++state.recordsRead;
                    beginRecord(t);
                    state.endedByComma = false;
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
                    if (state.keep) {
                        // As many as the window and the store hold, straight into the store, up to
                        // one that is not well formed or that the store must not keep.
                        const std::int64_t fit =
                            std::min<std::int64_t>(writer->freeValueSlots(), (end - p) / kChangeBytes);
                        if (fit > 0) {
                            std::int32_t* const sources = writer->sourceSlots();
                            std::uint8_t* const levels = writer->levelSlots();
                            // Most of a record, four changes at a time.
                            std::int64_t n = copyRuns(p, end, sources, levels, fit, m_checks.sources);
                            p += n * kChangeBytes;
                            bool ended = n > 0 && p[-1] == ',';
                            while (n < fit && !ended) {
                                const std::uint8_t separator = p[5];
                                const std::int32_t source = load<std::int32_t>(p);
                                const std::uint8_t level = p[4];
                                if ((separator != ';' && separator != ',') ||
                                    isMalformed(source, level, m_checks.sources))
                                    break;
                                sources[n] = source;
                                levels[n] = level;
                                ++n;
                                p += kChangeBytes;
                                ended = separator == ',';
                            }
                            writer->taken(n);
                            if (ended) {
                                state.endedByComma = true;
                                inRecord = false;
                                break;
                            }
                            if (n == fit)
                                continue; // the window or the store is used up: look again
                        }
                    }
                    const std::uint8_t written = p[5];
                    std::uint8_t separator = written;
                    const std::int32_t source = load<std::int32_t>(p);
                    const bool changeMalformed = isMalformed(source, p[4], m_checks.sources);
                    const std::uint64_t here = base + static_cast<std::uint64_t>(p - begin);
                    if ((written != ';' && written != ',') || changeMalformed) {
                        // Reading went wrong just after a separator: that one may have been turned
                        // into the other. It is read as the other when it does not fit these bytes
                        // as written and the other does.
                        if (end - p < kRepairBytes && !last)
                            break; // more bytes are needed to tell
                        if (here != state.afterTime) {
                            // After a ';' of the record: as written, a change the store keeps
                            // follows. When this is none, it may be the ',' ending the record, with
                            // the next record's time here.
                            if (changeMalformed && couldEndRecord(p, end, t)) {
                                ++repaired;
                                state.endedByComma = false; // a ';' as written
                                inRecord = false;
                                break;
                            }
                        } else if (before.endedByComma && !writtenCommaFits(p, end, t, before.lastTime, changeMalformed)) {
                            // The first change of a record after a ',' ending the one before: when
                            // the record's time, read as a change, fits as one, that ',' was a ';'
                            // and the record before goes on with that change.
                            std::uint8_t timeBytes[8];
                            const std::int64_t little = io::detail::fromLittleEndian(t); // the same swap back
                            std::memcpy(timeBytes, &little, sizeof little);
                            if (changeAt(timeBytes, timeBytes + sizeof timeBytes) &&
                                !isMalformed(load<std::int32_t>(timeBytes), timeBytes[4], m_checks.sources)) {
                                // The record begun at that time was none: the one before is read on.
                                if (state.keep || state.cutByThisTime) {
                                    writer.reset();
                                    if (state.keep)
                                        m_handle->pSharedMem->dropLastTimeRecord();
                                    m_handle->CaptureCut = 0;
                                    m_handle->CaptureCutTime = 0;
                                    writer.emplace(m_handle);
                                }
                                state = before;
                                t = before.lastTime;
                                ++repaired;
                                resumeAt = here - 8;
                                break;
                            }
                        }
                    }
                    if (separator != ';' && separator != ',') {
                        // No change: the time read was the end entry, when the block's end follows
                        // it. Where it does not, the block is damaged here for certain: the byte
                        // may be a damaged separator, which the bytes after it tell.
                        const bool endFollowsTime = here == state.afterTime && p[0] == 0 && p[1] == '}' && p[2] == '\n';
                        if (!endFollowsTime) {
                            if (end - p < kRepairBytes && !last)
                                break; // more bytes are needed to tell
                            separator = separatorThatFits(p + kChangeBytes, end, t);
                        } else {
                            separator = 0;
                        }
                        if (separator == 0) {
                            notARecord();
                            m_file.seek(state.afterTime);
                            m_endTime = t;
                            return leave(true);
                        }
                        ++repaired;
                    }
                    // The store is full (the writer cuts the capture), the record is not kept, or
                    // the change is one the store must not keep (it comes out at the end).
                    if (state.keep) {
                        malformed = malformed || changeMalformed;
                        state.keep = writer->value(source, p[4]) != 0;
                    }
                    p += kChangeBytes;
                    if (separator == ',') {
                        state.endedByComma = written == ',';
                        inRecord = false;
                        break;
                    }
                }
                if (inRecord)
                    break; // fewer bytes than a change, more needed to tell, or stepped back
            }
            if (resumeAt) {
                m_file.seek(*resumeAt);
                resumeAt.reset();
                continue;
            }
            m_file.advance(static_cast<std::size_t>(p - begin));
            if (last) {
                if (inRecord && p < end) {
                    // Bytes that are no change follow the time: it was the end entry.
                    notARecord();
                    m_file.seek(state.afterTime);
                    m_endTime = t;
                    return leave(true);
                }
                // The stream ends inside a record: what came before it is kept.
                m_dropLast = inRecord && state.keep;
                return leave(false);
            }
        }
    }

    // The reader's state from one record to the next, as a record begins: a record that turns out
    // to be none (the bytes read as its time are changes of the record before, whose ';' was turned
    // into ',') gives it back whole.
    struct RecordState {
        std::int64_t recordsRead = 0;                                     // entries read as records
        std::int64_t lastTime = std::numeric_limits<std::int64_t>::min(); // the time of the record read last
        std::uint64_t afterTime = 0; // file position just after that record's time
        bool keep = false;           // that record goes to the store
        bool endedByComma = false;   // the record read last ended with a ',' as written, after a change
        bool disordered = false;     // a record's time ran back before the one read ahead of it
        bool readPastCount = false;  // the count was too small: records were read on after it
        bool cutByThisTime = false;  // the record begun last found the store full
    };

    io::ByteReader& m_file;
    SharedMemControlHandle* m_handle;
    const std::vector<int>& m_sources;
    bool m_anySourceInRange;
    WaveSectionChecks m_checks;
    WaveSectionReport& m_report;
    std::int64_t m_recordsRead = 0; // entries read as records
    bool m_readPastCount = false;   // the count was too small: records were read on after it
    std::int64_t m_lastTime = std::numeric_limits<std::int64_t>::min(); // the last record's time
    std::int64_t m_endTime = 0;
    bool m_dropLast = false;   // the last record written was no record: it comes out again
    bool m_endedEarly = false; // the records ended before the count said
    bool m_disordered = false; // a record's time ran back before the one read ahead of it
    bool m_malformed = false;  // a change that went to the store may be one no device writes
};

// ---- The block's head ----------------------------------------------------------------------------------

// The head of the block after its count, as every writer lays it out: "#WaveT" LF, the time base as
// "%f" text (digits, a point and six digits), its zero byte, "{" LF.
constexpr std::string_view kTimeBaseTag = "#WaveT\n";
constexpr std::string_view kRecordsOpen = std::string_view("\0{\n", 3);
// The longest time base text read by the layout (a longer one is no sample step of any instrument).
constexpr std::size_t kLongestTimeBase = 48;
constexpr std::size_t kHeadWindow = kTimeBaseTag.size() + kLongestTimeBase + kRecordsOpen.size();

// The head found in the bytes, with at most one of its fixed bytes damaged.
struct CaptureHead {
    std::size_t bytes = 0;       // the head's bytes: the records begin after them
    std::string_view timeBase;   // the time base's text
    bool framingDamaged = false; // a fixed byte (the tag's, the zero byte, the "{" line's) was damaged
};

std::size_t differingBytes(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The length of the "%f" text at the start of the bytes (an optional minus, digits, a point, six
// digits), or 0.
std::size_t fixedRealLength(std::string_view b) {
    auto digits = [&](std::size_t at) {
        std::size_t n = 0;
        while (at + n < b.size() && b[at + n] >= '0' && b[at + n] <= '9')
            ++n;
        return n;
    };
    std::size_t at = !b.empty() && b[0] == '-' ? 1 : 0;
    const std::size_t whole = digits(at);
    at += whole;
    if (whole == 0 || at >= b.size() || b[at] != '.' || digits(at + 1) < 6)
        return 0;
    return at + 1 + 6;
}

// The head at the start of the bytes, read by its layout, so that one damaged byte of it costs
// only itself: a damaged byte of the tag is read past; the time base's text ends at its zero byte,
// or, when that byte or one of the "{" line is damaged, after its six decimals, the fixed bytes
// after it standing in their places. A damaged byte of the text itself leaves the text up to the
// block's zero byte and "{" line (no number then). None when more is damaged or the bytes are laid
// out otherwise.
std::optional<CaptureHead> captureHeadAt(std::span<const std::uint8_t> window) {
    const std::string_view b(reinterpret_cast<const char*>(window.data()), window.size());
    if (b.size() < kTimeBaseTag.size() + kRecordsOpen.size())
        return std::nullopt;
    const std::size_t tagDamage = differingBytes(kTimeBaseTag, b.substr(0, kTimeBaseTag.size()));
    if (tagDamage > 1)
        return std::nullopt;
    const std::size_t from = kTimeBaseTag.size();
    const std::string_view rest = b.substr(from, kLongestTimeBase + kRecordsOpen.size());
    auto textOf = [&](std::size_t n) -> std::optional<std::string_view> {
        const std::string_view text = rest.substr(0, n);
        if (text.find('\n') != std::string_view::npos)
            return std::nullopt;
        return text;
    };
    // The text up to its zero byte, then the "{" line.
    if (const std::size_t zero = rest.find('\0');
        zero != std::string_view::npos && rest.substr(zero, kRecordsOpen.size()) == kRecordsOpen)
        if (const auto text = textOf(zero))
            return CaptureHead{from + zero + kRecordsOpen.size(), *text, tagDamage > 0};
    if (tagDamage > 0)
        return std::nullopt;
    // A whole "%f" text, then the zero byte and the "{" line with one of them damaged.
    if (const std::size_t n = fixedRealLength(rest); n > 0 && n + kRecordsOpen.size() <= rest.size())
        if (differingBytes(kRecordsOpen, rest.substr(n, kRecordsOpen.size())) == 1)
            return CaptureHead{from + n + kRecordsOpen.size(), rest.substr(0, n), true};
    // A damaged byte of the text (a zero byte among its digits too).
    if (const std::size_t open = rest.find(kRecordsOpen); open != std::string_view::npos)
        if (const auto text = textOf(open))
            return CaptureHead{from + open + kRecordsOpen.size(), *text, false};
    return std::nullopt;
}

} // namespace

void addCaptureLosses(SectionLosses& losses, const WaveSectionReport& r) {
    losses.captureReached = losses.captureReached || r.reached;
    losses.damagedFraming += r.damagedFraming;
    losses.droppedRecords = r.droppedRecords;
    losses.droppedAfter = r.droppedAfter;
    losses.firstRecordDropped = r.firstRecordDropped;
    losses.firstLevelsKept = r.firstLevelsKept;
    losses.firstKept = r.firstKept;
    losses.captureEndDamaged = r.endDamaged;
    losses.captureEndAt = r.endAt;
    losses.captureCountDamaged = r.countDamaged;
    losses.recordsInBlock = r.recordsInBlock;
    losses.captureChangesLost =
        r.rejectedValues > 0 || r.droppedRecords > 0 || r.firstRecordDropped || r.cutByDamage || r.cut || r.incomplete;
    losses.repairedSeparators = r.repairedSeparators;
    losses.captureIncomplete = r.incomplete;
    losses.readUpTo = r.readUpTo;
    losses.unreadRecords = r.unreadRecords;
}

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
                    const std::vector<int>& sortedSources, WaveSectionReport& report, WaveSectionChecks checks) {
    report.reached = true;
    const bool mapped = h && h->pSharedMem;
    if (mapped)
        beginStoreCapture(h, 0.0, true);
    SharedMemControlHandle* target = mapped ? h : nullptr;
    // A signal without a source was taken off it by damage to its label (every signal has one).
    const bool labelOffSource = h && std::any_of(h->SignalLabelArray.begin(), h->SignalLabelArray.end(),
                                                 [](const SignalLabel* l) { return !l->IsBus && l->Source < 0; });
    auto readRecords = [&] {
        // The records, the end entry and the block's closing line, or the damage met.
        switch (CaptureReader(f, target, sortedSources, labelOffSource, checks, report).read(count)) {
        case CaptureReader::Outcome::Closed:
            return 1;
        case CaptureReader::Outcome::EndOfFile:
        case CaptureReader::Outcome::Damaged:
            return 0;
        }
        return 0;
    };
    auto takeTimeBase = [&](std::string_view text) {
        double base = 0.0;
        if (!section::parseReal(text, base) || base < 0) {
            ++report.rejectedValues;
            base = 0.0;
        }
        if (mapped)
            h->pSharedMem->TimeBase = base;
    };
    // The head by its layout: the block is binary from its "{" on, and one damaged byte of the head
    // (the zero byte ending the time base, the line end after "{") must not turn the records into
    // lines.
    if (const std::optional<CaptureHead> head = captureHeadAt(f.window(kHeadWindow))) {
        takeTimeBase(head->timeBase);
        report.damagedFraming += head->framingDamaged ? 1 : 0;
        f.advance(head->bytes);
        return readRecords();
    }
    // Laid out otherwise (a file written by other means, or more than one damaged byte): by lines.
    int depth = 0;
    bool timeBaseRead = false;
    std::string line;
    while (readDocumentLine(f, line)) {
        if (depth == 0 && line == "#WaveT") {
            std::string text;
            if (!f.readLine(text))
                return 0;
            takeTimeBase(text);
            timeBaseRead = true;
            continue;
        }
        if (depth == 0 && line != "{" && line.ends_with("{")) {
            // The time base's tag or line end was damaged: its text ran on into the block's "{".
            // The capture is read all the same, without a time base.
            ++report.rejectedValues;
            line = "{";
        } else if (depth == 0 && timeBaseRead && line.size() == 1 && line != "{" && line != "}") {
            // After the time base only the block's "{" stands: this is it, damaged.
            ++report.rejectedValues;
            line = "{";
        }
        if (line == "{") {
            if (++depth == 1)
                return readRecords();
            continue;
        }
        if (line == "}" && --depth <= 0)
            return 1;
    }
    return 0;
}

} // namespace corvanta
