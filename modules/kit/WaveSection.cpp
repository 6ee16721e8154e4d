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
#include <numeric>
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
// The records on each side of two that the order cannot tell apart whose gaps give the capture's
// grid there.
constexpr std::int64_t kGridNeighbours = 8;

// The grid the times of a capture lie on around a place: the greatest common divisor of the gaps
// between the times added, anchored at the first of them. An instrument's records lie on its sample
// step, a recording's on its file's time unit (whole microseconds, 10 ns clock edges), and a
// single flipped bit moves a time by a power of two, which leaves any grid with an odd factor.
class TimeGrid {
public:
    void add(std::int64_t t) {
        if (!m_any) {
            m_anchor = t;
            m_any = true;
            return;
        }
        m_step = std::gcd(m_step, distance(t, m_anchor));
    }
    // Whether the grid tells a time on it from one off it: not when the times added lie one time
    // unit apart somewhere (every time is on such a grid), nor when fewer than two differ.
    bool tells() const { return m_step > 1; }
    bool holds(std::int64_t t) const { return distance(t, m_anchor) % m_step == 0; }

private:
    static std::uint64_t distance(std::int64_t a, std::int64_t b) {
        return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                      : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    }
    std::int64_t m_anchor = 0;
    std::uint64_t m_step = 0;
    bool m_any = false;
};

// The bound of an instrument that captures into its memory: no capture spans more than
// MaxCaptureSpanSteps of its sample step, so a record further than that before the capture's end
// cannot be. Off for the generator and a file device, and without a time base.
struct SpanBound {
    bool on = false;
    double most = 0;      // the longest capture, in store units
    std::int64_t end = 0; // the capture's end: its end entry, or its last record when it has none
    // In doubles: a damaged time may lie anywhere in the int64 range.
    bool tooEarly(std::int64_t t) const { return on && static_cast<double>(end) - static_cast<double>(t) > most; }
};

// Of two runs of neighbouring records the order cannot tell apart (either one moved past the
// other), the one that was damaged: for an instrument, the one that lies further before the end
// than any capture spans while the other does not; else the one with a time off the capture's grid
// while the other lies wholly on it (a time off the grid is never kept in place of one on it);
// else either.
enum class Damaged { First, Second, Either };
Damaged whichRunIsDamaged(const SpanBound& span, const TimeGrid& grid, std::span<const std::int64_t> first,
                          std::span<const std::int64_t> second) {
    auto early = [&](std::span<const std::int64_t> run) {
        return std::any_of(run.begin(), run.end(), [&](std::int64_t t) { return span.tooEarly(t); });
    };
    if (const bool firstEarly = early(first); firstEarly != early(second))
        return firstEarly ? Damaged::First : Damaged::Second;
    if (grid.tells()) {
        auto onGrid = [&](std::span<const std::int64_t> run) {
            return std::all_of(run.begin(), run.end(), [&](std::int64_t t) { return grid.holds(t); });
        };
        if (const bool firstOn = onGrid(first); firstOn != onGrid(second))
            return firstOn ? Damaged::Second : Damaged::First;
    }
    return Damaged::Either;
}

// Of two times the order cannot tell apart (each fits between the records around them, but not
// both in the order they stand), the one that was damaged: by the span bound and the grid as two
// runs are; where neither can tell, the one whose reading leaves gaps that are not exactly even
// while the other's reading leaves them so; else either.
Damaged whichIsDamaged(const SpanBound& span, const TimeGrid& grid, std::int64_t first, std::int64_t second,
                       bool evenKeepingFirst, bool evenKeepingSecond) {
    if (const Damaged d = whichRunIsDamaged(span, grid, std::span(&first, 1), std::span(&second, 1));
        d != Damaged::Either)
        return d;
    if (evenKeepingFirst != evenKeepingSecond)
        return evenKeepingFirst ? Damaged::Second : Damaged::First;
    return Damaged::Either;
}

// Whether b lies exactly as far after a as c lies after b (in 128 bits: a damaged time may lie
// anywhere).
bool evenlyPaced(std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<__int128>(b) - a == static_cast<__int128>(c) - b;
}

// What dropDamage took out of a capture.
struct DroppedDamage {
    std::int64_t rejected = 0;       // changes no device writes
    std::int64_t droppedRecords = 0; // records taken out alone (but the first), for their time
    std::int64_t droppedAfter = 0;   // the time of the record kept before the first of them
    std::int64_t untoldPairs = 0;    // pairs of records both taken out: which one moved was not told
    std::int64_t untoldPairsAfter = 0; // the time of the record kept before the first pair
    bool firstDropped = false;       // the first record was taken out alone
    bool firstTwoDropped = false;    // ... with the second, which of them moved not told
    bool firstLevelsKept = false;    // ... and its changes went to the first record kept
    bool lastDroppedWithEnd = false; // the last record went with the end entry (lastWithEnd)
    bool cut = false;                // the capture was cut where its order was lost
    std::int64_t cutAfter = 0;       // the time of the last record kept before the cut
    std::int64_t lostRecords = 0;    // the records the cut took out
};

// The changes as levels, one for each source: a later change of a source over an earlier one.
void keepLatestLevels(std::vector<std::pair<std::int32_t, std::uint8_t>>& changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < changes.size(); ++k) {
        if (k + 1 < changes.size() && changes[k + 1].first == changes[k].first)
            continue;
        changes[kept++] = changes[k];
    }
    changes.resize(kept);
}

// Takes out of the store what damaged bytes made of a capture: changes no device writes (a level
// other than '0', '1', 'x', 'z', or a source the device cannot have), and records whose time cannot
// be. A record past the capture's end (when the block gave one) goes alone: a time flipped far
// ahead costs that record, not those after it. A record out of order with the record kept before
// it or with the one after it (for the last, the end entry) goes alone when those two are in order
// with each other, whichever way its time moved: one damaged time costs one record. For the first
// record, with none before it, the second and third must be in order. A record that runs back
// from the one kept before it while the one after it runs back too has lost the order itself: it
// and every one after it go, and the capture is cut after the last record kept.
//
// Two neighbouring records out of order with each other, each in order with the records around the
// two, may be either one moved: for an instrument (span), the one further before the capture's end
// than any capture spans is it; else the capture's grid around them (up to kGridNeighbours records in
// order on each side, the two left out) tells the one off it from the one on it; where neither can,
// the pace does only when keeping one of the two leaves exactly even gaps around it and keeping the
// other does not; else both go (no damaged time is kept in place of a healthy one), told as such.
// A run of records that moved together past their neighbours (the first record past those after
// it, or those after it back before it; records kept past a run after them) is judged the same
// way, by the span and the grid of the records around the two runs, before the order (the shorter
// run goes) decides.
//
// With dropFirst the first record goes alone whatever its time; with lastWithEnd the last record
// (past the end) goes as the partner of the end entry. A first record taken out for its time still
// holds whole changes, every signal's starting level: they go to the first record kept, for every
// source that record does not change itself (with the second's over them when both went).
DroppedDamage dropDamage(ValueChangeStore& s, std::optional<std::int64_t> end, bool dropFirst, bool lastWithEnd,
                         std::int32_t deviceSources, const SpanBound& span, bool sourcesAscend) {
    DroppedDamage dropped;
    const std::int64_t records = s.readableTimeCount();
    const std::int64_t values = std::clamp<std::int64_t>(s.ValueWriteCount, 0, ValueChangeStore::ValueSlots);
    auto badChange = [&](std::int64_t v) { return isMalformed(s.ValueSourceId[v], s.ValueLevel[v], deviceSources); };
    auto past = [&](std::int64_t r) { return end && s.ChangeTime[r] > *end; };

    // The records after r that are not past the end, found by positions that only move on.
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
    // The grid around two records (or runs) the order cannot tell apart: the records kept last
    // before them (those before keptUpTo), and those in order from `from` on (records only: the end
    // entry lies wherever the capture stopped).
    auto gridAround = [&](std::int64_t from, std::int64_t keptUpTo) {
        TimeGrid grid;
        for (std::int64_t k = std::max<std::int64_t>(0, keptUpTo - kGridNeighbours); k < keptUpTo; ++k)
            grid.add(s.ChangeTime[k]);
        std::int64_t last = keptUpTo > 0 ? s.ChangeTime[keptUpTo - 1] : std::numeric_limits<std::int64_t>::min();
        std::int64_t taken = 0;
        for (std::int64_t k = nextNotPast(from); k < records && taken < kGridNeighbours; k = nextNotPast(k + 1)) {
            if (s.ChangeTime[k] < last)
                break;
            last = s.ChangeTime[k];
            grid.add(last);
            ++taken;
        }
        return grid;
    };
    // Whether the records after the one at hand (at t; from the record `from` on, the next it is
    // judged against) that lie before it, two or more in order with each other and with the record
    // kept last, followed by one at or after t, moved back together rather than it forward past
    // them: by the span and the grid of the records around them (as two runs). Those records then
    // go as they are met.
    auto runMovedBack = [&](std::int64_t t, std::int64_t from) {
        const std::int64_t floor =
            keptRecords > 0 ? s.ChangeTime[keptRecords - 1] : std::numeric_limits<std::int64_t>::min();
        std::int64_t run[kLongestDamagedRun];
        std::size_t length = 0;
        std::int64_t k = from;
        for (; k < records && s.ChangeTime[k] < t; k = nextNotPast(k + 1)) {
            const std::int64_t time = s.ChangeTime[k];
            if (length == kLongestDamagedRun || time < (length > 0 ? run[length - 1] : floor))
                return false;
            run[length++] = time;
        }
        return length >= 2 && k < records &&
               whichRunIsDamaged(span, gridAround(k, keptRecords), std::span(&t, 1), std::span(run, length)) ==
                   Damaged::Second;
    };
    // The changes of a first record taken out, until the first record kept takes them. Where the
    // records name their sources in ascending order and one change alone breaks it (the others
    // ascend without it, and a source between the changes on its two sides is left for it to have
    // been), that change names a damaged source: it is skipped, so that no level lands on another
    // signal of the record that takes them. A record whose order is lost otherwise is handed on as
    // it is.
    std::vector<std::pair<std::int32_t, std::uint8_t>> startLevels;
    auto takeStartLevels = [&](std::int64_t r) {
        const std::int64_t first = std::clamp<std::int64_t>(s.FirstValueIndex[r], 0, values);
        const std::int64_t last = std::clamp<std::int64_t>(s.FirstValueIndex[r + 1], first, values);
        const std::size_t from = startLevels.size();
        for (std::int64_t v = first; v < last; ++v) {
            if (badChange(v))
                ++dropped.rejected;
            else
                startLevels.emplace_back(s.ValueSourceId[v], s.ValueLevel[v]);
        }
        if (!sourcesAscend)
            return;
        const std::size_t count = startLevels.size() - from;
        auto source = [&](std::size_t k) { return static_cast<std::int64_t>(startLevels[from + k].first); };
        auto ascendsWithout = [&](std::size_t skipped) {
            std::optional<std::int64_t> previous;
            for (std::size_t k = 0; k < count; ++k) {
                if (k == skipped)
                    continue;
                if (previous && source(k) <= *previous)
                    return false;
                previous = source(k);
            }
            return true;
        };
        if (ascendsWithout(count))
            return;
        // A record holds one change for each of the device's sources at most: few.
        std::optional<std::size_t> damaged;
        for (std::size_t k = 0; k < count; ++k) {
            const std::int64_t low = k == 0 ? std::numeric_limits<std::int32_t>::min() - 1LL : source(k - 1);
            const std::int64_t high = k + 1 == count ? std::numeric_limits<std::int32_t>::max() + 1LL : source(k + 1);
            const bool outOfOrder = source(k) <= low || source(k) >= high;
            if (outOfOrder && high - low >= 2 && ascendsWithout(k)) {
                if (damaged)
                    return; // either of two may be it: the order cannot tell
                damaged = k;
            }
        }
        if (damaged) {
            startLevels.erase(startLevels.begin() + static_cast<std::ptrdiff_t>(from + *damaged));
            ++dropped.rejected;
        }
    };
    auto dropAlone = [&](std::int64_t r) {
        if (r == 0) {
            dropped.firstDropped = true;
            takeStartLevels(0);
            return;
        }
        if (dropped.droppedRecords++ == 0)
            dropped.droppedAfter = keptRecords > 0 ? s.ChangeTime[keptRecords - 1] : 0;
    };
    // The second of two records both taken out (which of them moved was not told): skipped when met.
    std::int64_t partner = -1;
    for (std::int64_t r = 0; r < records; ++r) {
        // Read ahead of the compaction below: the records after r are still in their places.
        const std::int64_t t = s.ChangeTime[r];
        if (r == partner) {
            if (dropped.firstTwoDropped && keptRecords == 0)
                takeStartLevels(r); // the second's levels, over the first's
            continue;
        }
        if (r == 0 && dropFirst) {
            dropAlone(r);
            continue;
        }
        if (past(r)) {
            if (lastWithEnd && r == records - 1)
                dropped.lastDroppedWithEnd = true;
            else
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
                std::int64_t backTimes[kLongestDamagedRun] = {t};
                std::int64_t afterBack = records; // the record after the run moved back
                for (std::int64_t k = after1;; k = nextNotPast(k + 1)) {
                    const std::optional<std::int64_t> time = timeAt(k);
                    if (time && *time >= before) {
                        afterBack = k;
                        break;
                    }
                    if (!time || k >= records || ++back > kLongestDamagedRun) {
                        back = kLongestDamagedRun + 1;
                        break;
                    }
                    backTimes[back - 1] = *time;
                }
                std::int64_t ahead = 0;
                while (ahead < keptRecords && ahead <= kLongestDamagedRun &&
                       s.ChangeTime[keptRecords - 1 - ahead] > t)
                    ++ahead;
                // Not when every record kept lies after it, nor when the record after it does not
                // go on from it: then it is what moved.
                if (ahead == keptRecords || !next || *next < t)
                    ahead = kLongestDamagedRun + 1;
                bool dropBack = back <= kLongestDamagedRun && back <= ahead;
                if (back <= kLongestDamagedRun && ahead <= kLongestDamagedRun) {
                    // Either run may be what moved: the span and the grid of the records kept before
                    // the one moved forward and of those after the one moved back decide first.
                    const Damaged damaged =
                        whichRunIsDamaged(span, gridAround(afterBack, keptRecords - ahead),
                                          std::span<const std::int64_t>(s.ChangeTime + (keptRecords - ahead),
                                                                        static_cast<std::size_t>(ahead)),
                                          std::span<const std::int64_t>(backTimes, static_cast<std::size_t>(back)));
                    if (damaged != Damaged::Either)
                        dropBack = damaged == Damaged::Second;
                }
                if (dropBack) {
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
            // The two records this one is judged against. One of them that lies before the last two
            // records kept while the record after it lies at or after them moved back alone (the
            // records kept and this one, three or more, did not all move forward past it): it goes
            // when it is met, and tells nothing of this one, which is judged against the record
            // after it. (A record moved forward followed by one moved far back is so: the second
            // neither hides the first, nor makes the records after them look moved.)
            after3 = nextNotPast(std::max(after3, after2 + 1));
            const std::int64_t keptBeforeLast =
                keptRecords >= 2 ? s.ChangeTime[keptRecords - 2] : std::numeric_limits<std::int64_t>::max();
            auto movedBackAlone = [&](std::int64_t k, std::int64_t following) {
                const std::optional<std::int64_t> time = timeAt(following);
                return k < records && s.ChangeTime[k] < std::min(before, keptBeforeLast) && time && *time >= before;
            };
            std::int64_t look1 = after1;
            std::int64_t look2 = after2;
            if (movedBackAlone(after1, after2)) {
                look1 = after2;
                look2 = after3;
            } else if (movedBackAlone(after2, after3)) {
                look2 = after3;
            }
            const std::optional<std::int64_t> ahead1 = timeAt(look1);
            const std::optional<std::int64_t> nextAfter = timeAt(look2);
            if (ahead1 && t > *ahead1 && *ahead1 >= before && nextAfter && t > *nextAfter) {
                // This record lies after the next two: it moved forward, or those after it (two or
                // more) moved back together, which the span and the grid tell; else the order says
                // it moved.
                if (!runMovedBack(t, look1)) {
                    dropAlone(r);
                    continue;
                }
            } else if (ahead1 && t > *ahead1 && *ahead1 >= before) {
                // Either this record moved forward or the next one moved back: the order cannot tell.
                const bool evenKeepingThis = nextAfter && evenlyPaced(before, t, *nextAfter);
                const bool evenKeepingNext = nextAfter && evenlyPaced(before, *ahead1, *nextAfter);
                const Damaged damaged =
                    whichIsDamaged(span, gridAround(look2, keptRecords), t, *ahead1, evenKeepingThis, evenKeepingNext);
                if (damaged == Damaged::First) {
                    dropAlone(r);
                    continue;
                }
                if (damaged == Damaged::Either) {
                    if (dropped.untoldPairs++ == 0)
                        dropped.untoldPairsAfter = before;
                    partner = look1;
                    continue;
                }
                // The next one moved back: it goes when it is met, out of order with this one.
            }
        } else if (next && t > *next) {
            // The first record lies after the second. When the second lies after the third, the
            // second moved; when the first lies after the third too, the first moved, or the records
            // up to the next one after it (in order with each other) moved back together: the span
            // and the grid of the records after them tell which, else the first goes. Between, the
            // order cannot tell which of the two moved: the span and the grid of the records after
            // them do, or the pace (keeping one, the gaps to the third and the fourth are exactly
            // even, keeping the other not); else both go, and their levels go to the first record
            // kept.
            const std::optional<std::int64_t> nextAfter = timeAt(after2);
            Damaged damaged = Damaged::Second;
            if (!nextAfter || (*next <= *nextAfter && t > *nextAfter)) {
                damaged = runMovedBack(t, after1) ? Damaged::Second : Damaged::First;
            } else if (*next <= *nextAfter) {
                after3 = nextNotPast(std::max(after3, after2 + 1));
                const std::optional<std::int64_t> third = after2 < records ? timeAt(after3) : std::nullopt;
                const bool evenKeepingThis = third && evenlyPaced(t, *nextAfter, *third);
                const bool evenKeepingNext = third && evenlyPaced(*next, *nextAfter, *third);
                damaged = whichIsDamaged(span, gridAround(after2, 0), t, *next, evenKeepingThis, evenKeepingNext);
            }
            if (damaged == Damaged::Either) {
                dropped.firstTwoDropped = true;
                partner = after1;
                if (r != 0) {
                    // The first record went already: these two are the first ones left.
                    dropped.firstDropped = true;
                    takeStartLevels(r);
                    continue;
                }
            }
            if (damaged != Damaged::Second) {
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
            if (dropped.firstTwoDropped)
                keepLatestLevels(startLevels);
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
        m_report.recordsRead = m_recordsRead;
        if (store) {
            // An end entry that cannot be the capture's end (before records that go on in order,
            // or further after them than any instrument captures) is the damage, not the records.
            // One record alone past it is judged against it as two neighbours are.
            EndJudged endJudged = EndJudged::Kept;
            if (closed) {
                if (const std::optional<std::int64_t> end = endInPlaceOfDamagedOne(*store)) {
                    m_endTime = *end;
                    m_report.endDamaged = true;
                    m_report.endAt = *end;
                } else {
                    endJudged = judgeLastAgainstEnd(*store);
                    if (endJudged == EndJudged::Damaged) {
                        m_endTime = oneStepAfter(store->ChangeTime[store->readableTimeCount() - 1], store->TimeBase);
                        m_report.endDamaged = true;
                        m_report.endAt = m_endTime;
                    }
                }
            }
            // The reader saw every change and time that went to the store: without a damaged
            // change, a time running backwards or a time past the end, nothing is to be taken out,
            // and the store is not read through again. A first record further before the end than
            // any instrument captures is damaged too.
            const bool dropFirst = firstRecordDamaged(*store, closed);
            const bool lastWithEnd = endJudged == EndJudged::BothGo;
            DroppedDamage dropped;
            if (m_malformed || m_disordered || dropFirst || (closed && m_lastTime > m_endTime))
                dropped = dropDamage(*store, closed ? std::optional(m_endTime) : std::nullopt, dropFirst, lastWithEnd,
                                     m_checks.sources, spanBound(*store, closed), m_checks.sourceOrder);
            if (dropped.lastDroppedWithEnd) {
                // The end goes with the last record: the capture ends one step after the last kept.
                // (A capture of that one record keeps none, and ends where it starts.)
                const std::int64_t kept = store->readableTimeCount();
                m_endTime = kept > 0 ? oneStepAfter(store->ChangeTime[kept - 1], store->TimeBase) : 0;
                m_report.endDamaged = true;
                m_report.endAt = m_endTime;
                m_report.lastDroppedWithEnd = true;
            } else if (closed && !m_report.endDamaged && !dropped.cut && endOffSampleSteps(*store)) {
                // An instrument's end entry off the steps its records lie on: the capture ends one
                // step after its last record.
                m_endTime = oneStepAfter(store->ChangeTime[store->readableTimeCount() - 1], store->TimeBase);
                m_report.endDamaged = true;
                m_report.endAt = m_endTime;
            }
            m_report.rejectedValues += dropped.rejected;
            m_report.droppedRecords = dropped.droppedRecords;
            m_report.droppedAfter = dropped.droppedAfter;
            m_report.untoldPairs = dropped.untoldPairs;
            m_report.untoldPairsAfter = dropped.untoldPairsAfter;
            m_report.firstRecordDropped = dropped.firstDropped;
            m_report.firstTwoDropped = dropped.firstTwoDropped;
            m_report.firstLevelsKept = dropped.firstLevelsKept;
            m_report.firstKept = store->TimeCount > 0 ? store->ChangeTime[0] : m_endTime;
            m_report.cutByDamage = dropped.cut;
            m_report.cutAfter = dropped.cutAfter;
            m_report.lostRecords = dropped.lostRecords;
            m_report.cut = storeCaptureCut(m_handle);
            m_report.recordsKept = store->TimeCount;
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
                // The records read: those kept and those taken out, a cut's too (told by its own
                // line), so that no record is told lost twice.
                tellUnread(count,
                           store->TimeCount + m_report.droppedRecords + 2 * m_report.untoldPairs +
                               (m_report.firstRecordDropped ? 1 : 0) + (m_report.firstTwoDropped ? 1 : 0) +
                               (dropped.cut ? dropped.lostRecords : 0),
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
    static std::int64_t oneStepAfter(std::int64_t time, double timeBase) {
        const std::int64_t step = oneStep(timeBase);
        return time > std::numeric_limits<std::int64_t>::max() - step ? std::numeric_limits<std::int64_t>::max()
                                                                      : time + step;
    }

    // The last record alone past the end entry, each in order with the records before them: one of
    // the two was damaged, and the order cannot tell which. For an instrument that captures into its
    // memory, a last record further after the first than any capture spans is it. Else the grid of
    // the records before them tells the one off it from the one on it; where it cannot, the pace
    // does when keeping one of them leaves the last gap exactly as long as the one before and
    // keeping the other does not. Else both go.
    enum class EndJudged { Kept, Damaged, BothGo };
    EndJudged judgeLastAgainstEnd(const ValueChangeStore& store) const {
        const std::int64_t records = store.readableTimeCount();
        if (records == 0)
            return EndJudged::Kept;
        const std::int64_t* const times = store.ChangeTime;
        const std::int64_t last = times[records - 1];
        if (last <= m_endTime || (records >= 2 && times[records - 2] > m_endTime))
            return EndJudged::Kept;
        // An instrument that captures into its memory: a last record further after the first than
        // any capture spans, while the end entry is not, is the damaged one.
        if (const double step = store.TimeBase; m_checks.boundedSpan && step > 0 && std::isfinite(step)) {
            const double most = static_cast<double>(MaxCaptureSpanSteps) * step;
            auto tooFar = [&](std::int64_t time) {
                return static_cast<double>(time) - static_cast<double>(times[0]) > most;
            };
            if (tooFar(last) && !tooFar(m_endTime))
                return EndJudged::Kept;
        }
        // The records before the last, back to one out of order.
        TimeGrid grid;
        std::int64_t from = records - 1;
        while (from > 0 && records - 1 - from < kGridNeighbours &&
               (from == records - 1 || times[from - 1] <= times[from]))
            --from;
        for (std::int64_t k = from; k < records - 1; ++k)
            grid.add(times[k]);
        bool evenKeepingLast = false;
        bool evenKeepingEnd = false;
        if (records >= 3 && times[records - 3] <= times[records - 2]) {
            evenKeepingLast = evenlyPaced(times[records - 3], times[records - 2], last);
            evenKeepingEnd = evenlyPaced(times[records - 3], times[records - 2], m_endTime);
        }
        switch (whichIsDamaged(SpanBound{}, grid, last, m_endTime, evenKeepingLast, evenKeepingEnd)) {
        case Damaged::First:
            return EndJudged::Kept; // the record goes, as any past the end
        case Damaged::Second:
            return EndJudged::Damaged;
        case Damaged::Either:
            break;
        }
        return EndJudged::BothGo;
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
        auto afterLast = [&] { return oneStepAfter(lastTime, store.TimeBase); };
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
        const SpanBound span = spanBound(store, closed);
        return span.tooEarly(times[0]) && !span.tooEarly(times[1]);
    }

    // The span bound of the capture (with boundedSpan and a time base): the end is the end entry of
    // a closed block; of one cut short, the last record read.
    SpanBound spanBound(const ValueChangeStore& store, bool closed) const {
        const std::int64_t records = store.readableTimeCount();
        const double step = store.TimeBase;
        if (!m_checks.boundedSpan || !(step > 0) || !std::isfinite(step) || (!closed && records == 0))
            return {};
        return {true, static_cast<double>(MaxCaptureSpanSteps) * step,
                closed ? m_endTime : store.ChangeTime[records - 1]};
    }

    // With onSampleSteps: whether the end entry lies off the whole steps of the time base from the
    // first record while every record lies on them (a time base that is no whole number of store
    // units, or records off its steps, tell nothing).
    bool endOffSampleSteps(const ValueChangeStore& store) const {
        const std::int64_t records = store.readableTimeCount();
        const double base = store.TimeBase;
        if (!m_checks.onSampleSteps || records == 0 || !(base >= 1) || base > 1e12 || base != std::floor(base))
            return false;
        const auto step = static_cast<std::uint64_t>(base);
        const std::int64_t first = store.ChangeTime[0];
        auto onStep = [&](std::int64_t t) {
            return (static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(first)) % step == 0 && t >= first;
        };
        if (onStep(m_endTime))
            return false;
        for (std::int64_t r = 1; r < records; ++r)
            if (!onStep(store.ChangeTime[r]))
                return false;
        return true;
    }

    // A change of one of the device's signals' sources at c (with inRange, of any source the device
    // can have), then ';' or ',': what the bytes after a ';' hold.
    bool changeAt(const std::uint8_t* c, const std::uint8_t* end, bool inRange = false) const {
        if (end - c < kChangeBytes || !isLevel(c[4]) || (c[5] != ';' && c[5] != ','))
            return false;
        const std::int32_t source = load<std::int32_t>(c);
        return inRange ? !isSourceOutside(source, m_checks.sources) : isSource(source);
    }
    static bool blockEndAt(const std::uint8_t* c, const std::uint8_t* end) {
        return end - c >= kEndMark && c[0] == 0 && c[1] == '}' && c[2] == '\n';
    }
    // The block's end mark at c, with one of its bytes damaged: read by its layout when the section's
    // closing line follows it (the capture is a section's last block).
    static bool damagedBlockEndAt(const std::uint8_t* c, const std::uint8_t* end) {
        if (end - c < kEndMark + 2 || c[kEndMark] != '}' || c[kEndMark + 1] != '\n')
            return false;
        return (c[0] != 0) + (c[1] != '}') + (c[2] != '\n') == 1;
    }
    // Whether the bytes after a byte that may be a ',' (a damaged separator, or a ';' as written
    // where reading went wrong after it) fit it as the ',' ending a record: a time not before
    // `notBefore` follows (the time of the record before that record, so that a damaged time of the
    // record itself does not decide), then a change of one of the device's sources, ',' (a record
    // without changes) or the block's end. (As ';' the bytes after it fit when changeAt them.)
    bool couldEndRecord(const std::uint8_t* after, const std::uint8_t* end, std::int64_t notBefore,
                        bool inRange = false) const {
        if (end - after < 8 || load<std::int64_t>(after) < notBefore)
            return false;
        const std::uint8_t* const next = after + 8;
        return changeAt(next, end, inRange) || (end - next >= 1 && *next == ',') || blockEndAt(next, end);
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
    // bytes after it: the separator that alone fits them, or 0 when neither or both do. A separator
    // that fits neither reading by the labels' sources is judged again by the sources the device can
    // have: a label damaged onto another's source, or not read, leaves its changes in the block.
    std::uint8_t separatorThatFits(const std::uint8_t* after, const std::uint8_t* end, std::int64_t notBefore) const {
        for (const bool inRange : {false, true}) {
            const bool semicolon = changeAt(after, end, inRange);
            const bool comma = couldEndRecord(after, end, notBefore, inRange);
            if (semicolon != comma)
                return semicolon ? ';' : ',';
            if (semicolon)
                return 0;
        }
        return 0;
    }

    // Whether the bytes after a damaged separator that fits neither reading hold a change no device
    // writes (a source the device cannot have, or a level other than '0', '1', 'x', 'z') whose
    // separator is ';' or ',', and after it what that separator calls for: after ';' a change of a
    // source the device can have, after ',' what ends a record (couldEndRecord). Then the separator
    // was a ';' and its change was damaged with it: the change alone is lost.
    bool damagedChangeFollows(const std::uint8_t* after, const std::uint8_t* end, std::int64_t notBefore) const {
        if (end - after < kChangeBytes || (after[5] != ';' && after[5] != ','))
            return false;
        if (!isMalformed(load<std::int32_t>(after), after[4], m_checks.sources))
            return false;
        const std::uint8_t* const next = after + kChangeBytes;
        return after[5] == ';' ? changeAt(next, end, true) : couldEndRecord(next, end, notBefore, true);
    }

    // After the end entry: the block's zero byte (or several) and its closing line; one of its
    // bytes damaged, when the section's closing line follows (told as damaged framing). Anything
    // else means the records before were not what they seemed.
    Outcome closeBlock() {
        const std::span<const std::uint8_t> mark = m_file.window(kEndMark + 2);
        if (damagedBlockEndAt(mark.data(), mark.data() + mark.size())) {
            m_file.advance(kEndMark);
            ++m_report.damagedFraming;
            return Outcome::Closed;
        }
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
    // ... and, where neither reading fits, the damaged change after it and what follows that.
    static constexpr std::ptrdiff_t kSkipBytes = kChangeBytes + kRepairBytes;
    static_assert(kSkipBytes <= static_cast<std::ptrdiff_t>(kWindow));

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
        std::int64_t skipped = 0;  // changes skipped with the damaged separator before them
        auto leave = [&](bool endEntryRead) {
            m_report.rejectedValues += skipped;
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
                        if (end - p < 8 + kEndMark + 2 && !last)
                            break;
                        const bool marked =
                            end - p < 8 + kEndMark || blockEndAt(p + 8, end) || damagedBlockEndAt(p + 8, end);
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
                    // A ',' read in place of a damaged separator is judged by the time of the
                    // record before this one as well as by its own: either may be what was damaged
                    // (that record then goes alone, out of order), so the next time need not lie
                    // after the later of the two.
                    const std::int64_t notBefore = before.recordsRead > 0 ? std::min(before.lastTime, t) : t;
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
                            if (changeMalformed &&
                                (couldEndRecord(p, end, notBefore) || couldEndRecord(p, end, notBefore, true))) {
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
                            if (changeAt(timeBytes, timeBytes + sizeof timeBytes, true)) {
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
                        bool skipNext = false;
                        if (!endFollowsTime) {
                            if (end - p < kSkipBytes && !last)
                                break; // more bytes are needed to tell
                            separator = separatorThatFits(p + kChangeBytes, end, notBefore);
                            skipNext = separator == 0 && damagedChangeFollows(p + kChangeBytes, end, notBefore);
                        } else {
                            separator = 0;
                        }
                        if (skipNext) {
                            // The separator and the change after it were both damaged: this change is
                            // kept, that one skipped, and reading goes on after it.
                            if (state.keep) {
                                malformed = malformed || changeMalformed;
                                state.keep = writer->value(source, p[4]) != 0;
                            }
                            ++skipped;
                            const std::uint8_t after = p[2 * kChangeBytes - 1];
                            p += 2 * kChangeBytes;
                            if (after == ',') {
                                state.endedByComma = true;
                                inRecord = false;
                                break;
                            }
                            continue;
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
// The head and the block's first entry after it (a time and a change).
constexpr std::size_t kHeadAndEntryWindow = kHeadWindow + 8 + 6;

// The head found in the bytes.
struct CaptureHead {
    std::size_t bytes = 0;         // the head's bytes: the records begin after them
    std::string_view timeBase;     // the time base's text
    std::int64_t damagedLines = 0; // lines of it damaged (the tag's, the zero byte, the "{" line's)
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

// Whether the bytes begin with the block's first entry as every writer lays it out: a record (an
// int64 time, then ',' or a change of a source the device can have: its level and ';' or ','), or,
// in a block of no records, the end entry and the block's end mark.
bool firstEntryAt(std::string_view b, std::int64_t count, std::int32_t sources) {
    if (b.size() < 8 + 1)
        return false;
    const std::string_view after = b.substr(8);
    if (count == 0 && after.substr(0, kRecordsOpen.size()) == std::string_view("\0}\n", 3))
        return true;
    if (after[0] == ',')
        return true;
    if (after.size() < 6)
        return false;
    std::int32_t source = 0;
    std::memcpy(&source, after.data(), sizeof source);
    source = io::detail::fromLittleEndian(source);
    const auto level = static_cast<std::uint8_t>(after[4]);
    return !isSourceOutside(source, sources) && isLevel(level) && (after[5] == ';' || after[5] == ',');
}

// The head at the start of the bytes, read by its layout, so that damaged fixed bytes of it cost
// only themselves: a damaged byte of the tag is read past; the time base's text ends at its zero
// byte, or, when that byte or one of the "{" line is damaged, after its six decimals, the fixed
// bytes after it standing in their places. Two or three fixed bytes damaged (of the tag, the zero
// byte and the "{" line together) are read past so only when the text is a whole "%f" one and the
// block's first entry follows the head (count: the block's; sources: the device's). A damaged byte
// of the text itself leaves the text up to the block's zero byte and "{" line (no number then).
// None when more is damaged or the bytes are laid out otherwise.
std::optional<CaptureHead> captureHeadAt(std::span<const std::uint8_t> window, std::int64_t count,
                                         std::int32_t sources) {
    const std::string_view b(reinterpret_cast<const char*>(window.data()), window.size());
    if (b.size() < kTimeBaseTag.size() + kRecordsOpen.size())
        return std::nullopt;
    const std::size_t tagDamage = differingBytes(kTimeBaseTag, b.substr(0, kTimeBaseTag.size()));
    constexpr std::size_t kMostDamaged = 3;
    if (tagDamage > kMostDamaged)
        return std::nullopt;
    const std::size_t from = kTimeBaseTag.size();
    const std::string_view rest = b.substr(from, kLongestTimeBase + kRecordsOpen.size());
    auto textOf = [&](std::size_t n) -> std::optional<std::string_view> {
        const std::string_view text = rest.substr(0, n);
        if (text.find('\n') != std::string_view::npos)
            return std::nullopt;
        return text;
    };
    // The lines of the fixed bytes after the text (its zero byte, the "{" line) that are damaged.
    auto linesDamaged = [](std::string_view open) {
        return std::int64_t{open[0] != '\0'} + std::int64_t{open.substr(1) != "{\n"};
    };
    const std::int64_t tagLine = tagDamage > 0 ? 1 : 0;
    // The text up to its zero byte, then the "{" line.
    if (tagDamage <= 1)
        if (const std::size_t zero = rest.find('\0');
            zero != std::string_view::npos && rest.substr(zero, kRecordsOpen.size()) == kRecordsOpen)
            if (const auto text = textOf(zero))
                return CaptureHead{from + zero + kRecordsOpen.size(), *text, tagLine};
    if (const std::size_t n = fixedRealLength(rest); n > 0 && n + kRecordsOpen.size() <= rest.size()) {
        // A whole "%f" text, then the zero byte and the "{" line with fixed bytes damaged: one of
        // them alone, or up to three with the tag's when the first entry follows.
        const std::string_view open = rest.substr(n, kRecordsOpen.size());
        const std::size_t damaged = tagDamage + differingBytes(kRecordsOpen, open);
        const std::size_t head = from + n + kRecordsOpen.size();
        if ((tagDamage == 0 && damaged == 1) ||
            (damaged >= 2 && damaged <= kMostDamaged && firstEntryAt(b.substr(head), count, sources)))
            return CaptureHead{head, rest.substr(0, n), tagLine + linesDamaged(open)};
    }
    if (tagDamage > 0)
        return std::nullopt;
    // A damaged byte of the text (a zero byte among its digits too).
    if (const std::size_t open = rest.find(kRecordsOpen); open != std::string_view::npos)
        if (const auto text = textOf(open))
            return CaptureHead{from + open + kRecordsOpen.size(), *text, 0};
    return std::nullopt;
}

} // namespace

void addCaptureLosses(SectionLosses& losses, const WaveSectionReport& r) {
    losses.captureReached = losses.captureReached || r.reached;
    losses.droppedRecords = r.droppedRecords;
    losses.droppedAfter = r.droppedAfter;
    losses.untoldPairs = r.untoldPairs;
    losses.untoldPairsAfter = r.untoldPairsAfter;
    losses.firstRecordDropped = r.firstRecordDropped;
    losses.firstTwoDropped = r.firstTwoDropped;
    losses.firstLevelsKept = r.firstLevelsKept;
    losses.firstKept = r.firstKept;
    losses.captureEndDamaged = r.endDamaged;
    losses.captureEndAt = r.endAt;
    losses.lastDroppedWithEnd = r.lastDroppedWithEnd;
    losses.captureCountDamaged = r.countDamaged;
    losses.recordsInBlock = r.recordsInBlock;
    losses.captureRecordsRead = r.recordsRead;
    losses.captureRecordsKept = r.recordsKept;
    // What was kept against what the block held: a change no device writes taken out, a record
    // taken out (for its time, or with the one it could not be told from), the store full, or the
    // block ended early.
    losses.captureChangesLost = r.rejectedValues > 0 || r.recordsKept < r.recordsRead || r.firstRecordDropped ||
                                r.cutByDamage || r.cut || r.incomplete;
    // The block's damaged framing was read past: told as having cost nothing ("read all the same")
    // only where the capture lost nothing; else its losses are told by their own lines.
    if (!losses.captureChangesLost)
        losses.damagedFraming += r.damagedFraming;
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
        // A whole number part with a leading zero before another digit is no "%f" text: a digit
        // damaged into '0' (a step of 10 read as 0 otherwise).
        const std::string_view whole = text.substr(text.starts_with('-') ? 1 : 0);
        const bool leadingZero = whole.size() >= 2 && whole[0] == '0' && whole[1] >= '0' && whole[1] <= '9';
        double base = 0.0;
        if (leadingZero || !section::parseReal(text, base) || base < 0) {
            ++report.rejectedValues;
            base = 0.0;
        }
        if (mapped)
            h->pSharedMem->TimeBase = base;
    };
    // The head by its layout: the block is binary from its "{" on, and damaged bytes of the head
    // (the zero byte ending the time base, the line end after "{") must not turn the records into
    // lines.
    if (const std::optional<CaptureHead> head = captureHeadAt(f.window(kHeadAndEntryWindow), count, checks.sources)) {
        takeTimeBase(head->timeBase);
        report.damagedFraming += head->damagedLines;
        f.advance(head->bytes);
        return readRecords();
    }
    // Laid out otherwise (a file written by other means, or damage the layout cannot read past): by
    // lines. A block that closes (or a file that ends) before its first record while its count
    // gives records lost them: the capture is damaged there, never read.
    auto lostBeforeFirstRecord = [&](bool fileEnded) {
        if (count == 0)
            return fileEnded ? 0 : 1;
        if (mapped)
            endStoreCapture(h, 0);
        report.damaged = !fileEnded;
        report.incomplete = true;
        if (count >= 0 && count <= ValueChangeStore::MaxTimeRecords)
            report.unreadRecords = count;
        else
            report.countDamaged = true;
        return 0;
    };
    int depth = 0;
    bool timeBaseRead = false;
    bool afterTimeBase = false; // the line read is the first after the time base
    std::string line;
    for (std::uint64_t lineStart = f.position(); readDocumentLine(f, line); lineStart = f.position()) {
        const bool firstAfterTimeBase = std::exchange(afterTimeBase, false);
        if (depth == 0 && line == "#WaveT") {
            std::string text;
            if (!f.readLine(text))
                return lostBeforeFirstRecord(true);
            takeTimeBase(text);
            timeBaseRead = true;
            afterTimeBase = true;
            continue;
        }
        if (depth == 0 && !timeBaseRead && line != "{" && line.ends_with("{")) {
            // The time base's tag or line end was damaged: its text ran on into the block's "{".
            // The capture is read all the same, without a time base.
            ++report.rejectedValues;
            line = "{";
        } else if (depth == 0 && firstAfterTimeBase && line.size() == 1 && line != "{" && line != "}") {
            // After the time base only the block's "{" stands: this is it, damaged.
            ++report.rejectedValues;
            line = "{";
        }
        if (line == "{") {
            if (++depth == 1)
                return readRecords();
            continue;
        }
        if (line == "}" && --depth <= 0) {
            if (count == 0)
                return 1;
            // The block's own closing line is lost among its bytes read as lines: this one may be
            // the section's, which is left to the section's reader.
            f.seek(lineStart);
            return lostBeforeFirstRecord(false);
        }
    }
    return lostBeforeFirstRecord(true);
}

} // namespace corvanta
