#include "SamplePasses.h"

#include <algorithm>
#include <limits>

// On x86-64 the plain passes are built twice (baseline and AVX2) and copyPairs has a kernel written
// for AVX2, taken when the processor has it. The sanitizer builds get one plain copy, as the
// spectrum's loops do (analysis/VectorClones.h): the loader runs the resolvers that choose a copy
// while it relocates the library, before the sanitizer's run time is up, and an instrumented resolver
// crashes every program that loads it. copyPairs asks the processor when it is called, so its kernel
// stays.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define DSO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#define DSO_HAVE_AVX2_PAIRS 1
#include <immintrin.h>
#endif
#ifndef DSO_VECTOR_CLONES
#define DSO_VECTOR_CLONES
#endif

namespace corvanta::dsopasses {

namespace {

// Short enough for 32-bit sums in the inner loops: 255 x 255 x 2^16 < 2^32.
constexpr int kSumBlock = 1 << 16;
// Inside a run only a word on the other side of the middle matters: blocks of this many are
// passed over with one test.
constexpr int kRunBlock = 64;

inline std::uint32_t codeOf(std::uint32_t word) {
    return std::min(word, 255u);
}

// Follows the runs (see runs()) value by value; the passes call it only where a run may end.
struct RunTracker {
    Runs runs;
    int level = 0;              // 1 high, -1 low, 0 none yet
    std::int64_t runStart = -1; // the change that began the current run; -1 for the first run

    void take(std::int64_t i, unsigned x, unsigned mid) {
        const int now = static_cast<int>(x > mid) - static_cast<int>(x < mid);
        if (now == 0 || now == level)
            return;
        if (level != 0) {
            if (runStart >= 0) {
                if (level > 0) {
                    ++runs.highRuns;
                    runs.highLength += i - runStart;
                } else {
                    ++runs.lowRuns;
                    runs.lowLength += i - runStart;
                }
            }
            runStart = i;
        }
        level = now;
    }
};

// The runs of n values at(k) of type T (see runs()).
template <class T, class At>
inline Runs runsOf(std::int64_t n, unsigned mid, At at) {
    RunTracker runs;
    for (std::int64_t i = 0; i < n; ++i) {
        if (runs.level > 0) {
            for (; i + kRunBlock <= n; i += kRunBlock) {
                T lowest = std::numeric_limits<T>::max();
                for (int j = 0; j < kRunBlock; ++j)
                    lowest = std::min<T>(lowest, at(i + j));
                if (lowest < mid)
                    break;
            }
        } else if (runs.level < 0) {
            for (; i + kRunBlock <= n; i += kRunBlock) {
                T highest = 0;
                for (int j = 0; j < kRunBlock; ++j)
                    highest = std::max<T>(highest, at(i + j));
                if (highest > mid)
                    break;
            }
        }
        if (i >= n)
            break;
        runs.take(i, at(i), mid);
    }
    return runs.runs;
}

// Copies `count` bytes code(k) into out as words and takes their statistics: one pass over the
// bytes for the extremes, which fix the middle code, then the copy with every sum on the way, then
// the runs over the words just written.
template <class Code>
inline SampleStats copyWithStats(std::int64_t count, std::uint32_t* __restrict out, Code code) {
    SampleStats st;
    if (count <= 0)
        return st;
    std::uint8_t lo = 255, hi = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::uint8_t x = code(k);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    st.sums.minCode = lo;
    st.sums.maxCode = hi;
    const std::int32_t mid = static_cast<std::int32_t>(middleCode(st.sums));
    for (std::int64_t start = 0; start < count; start += kSumBlock) {
        const std::int64_t end = std::min(count, start + kSumBlock);
        std::uint32_t codes = 0, squares = 0;
        std::int32_t highSum = 0, highCount = 0, lowSum = 0, lowCount = 0;
        for (std::int64_t k = start; k < end; ++k) {
            const std::int32_t x = code(k);
            out[k] = static_cast<std::uint32_t>(x);
            codes += static_cast<std::uint32_t>(x);
            squares += static_cast<std::uint32_t>(x * x);
            const std::int32_t high = -static_cast<std::int32_t>(x > mid), low = -static_cast<std::int32_t>(x < mid);
            highSum += x & high;
            highCount -= high;
            lowSum += x & low;
            lowCount -= low;
        }
        st.sums.codes += codes;
        st.sums.squares += squares;
        st.sides.highSum += static_cast<std::uint32_t>(highSum);
        st.sides.highCount += static_cast<std::uint32_t>(highCount);
        st.sides.lowSum += static_cast<std::uint32_t>(lowSum);
        st.sides.lowCount += static_cast<std::uint32_t>(lowCount);
    }
    st.runs = runsOf<std::uint32_t>(count, static_cast<unsigned>(mid), [out](std::int64_t k) { return out[k]; });
    return st;
}

} // namespace

DSO_VECTOR_CLONES
CodeSums codeSums(const std::uint32_t* v, int n) {
    CodeSums s;
    for (int start = 0; start < n; start += kSumBlock) {
        const int end = std::min(n, start + kSumBlock);
        std::uint32_t lo = 255, hi = 0, codes = 0, squares = 0;
        for (int i = start; i < end; ++i) {
            const std::uint32_t x = codeOf(v[i]);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            codes += x;
            squares += x * x;
        }
        s.minCode = std::min(s.minCode, lo);
        s.maxCode = std::max(s.maxCode, hi);
        s.codes += codes;
        s.squares += squares;
    }
    return s;
}

DSO_VECTOR_CLONES
SideSums sideSums(const std::uint32_t* v, int n, unsigned mid) {
    SideSums s;
    for (int start = 0; start < n; start += kSumBlock) {
        const int end = std::min(n, start + kSumBlock);
        // Codes and the middle fit in 8 bits: signed compares and masks, no multiplies.
        const std::int32_t m = static_cast<std::int32_t>(std::min(mid, 255u));
        std::int32_t highSum = 0, highCount = 0, lowSum = 0, lowCount = 0;
        for (int i = start; i < end; ++i) {
            const std::int32_t x = static_cast<std::int32_t>(codeOf(v[i]));
            const std::int32_t high = -static_cast<std::int32_t>(x > m), low = -static_cast<std::int32_t>(x < m);
            highSum += x & high;
            highCount -= high;
            lowSum += x & low;
            lowCount -= low;
        }
        s.highSum += static_cast<std::uint32_t>(highSum);
        s.highCount += static_cast<std::uint32_t>(highCount);
        s.lowSum += static_cast<std::uint32_t>(lowSum);
        s.lowCount += static_cast<std::uint32_t>(lowCount);
    }
    return s;
}

DSO_VECTOR_CLONES
Runs runs(const std::uint32_t* v, int n, unsigned mid) {
    return runsOf<std::uint32_t>(n, mid, [v](std::int64_t k) { return v[k]; });
}

DSO_VECTOR_CLONES
SampleStats copyLane(const std::uint8_t* raw, std::int64_t count, int lane, std::uint32_t* out) {
    const std::uint8_t* __restrict in = raw + (lane ? 1 : 0);
    return copyWithStats(count, out, [in](std::int64_t k) { return in[2 * k]; });
}

DSO_VECTOR_CLONES
SampleStats copySwappedPairs(const std::uint8_t* raw, std::int64_t count, std::uint32_t* out) {
    const std::uint8_t* __restrict in = raw;
    return copyWithStats(count & ~std::int64_t{1}, out, [in](std::int64_t k) { return in[k ^ 1]; });
}

std::array<SampleStats, 2> copyPairsPortable(const std::uint8_t* raw, std::int64_t count, std::uint32_t* ch1,
                                             std::uint32_t* ch2) {
    return {copyLane(raw, count, 0, ch1), copyLane(raw, count, 1, ch2)};
}

#ifdef DSO_HAVE_AVX2_PAIRS
namespace {

// copyPairs sixteen instants at a time. A load of 32 bytes holds sixteen pairs; as sixteen 16-bit
// words, a channel's codes are the low bytes (CH1) or the high bytes (CH2). The sums run in 16-bit
// lanes for up to 256 loads (255 x 256 < 2^16), then move into 32-bit lanes; the squares go into
// 32-bit lanes by pairs (vpmaddwd) and move into 64-bit sums as often. The few instants after the
// last whole load take the plain path.
__attribute__((target("avx2"))) std::array<SampleStats, 2>
copyPairsAvx2(const std::uint8_t* raw, std::int64_t count, std::uint32_t* ch1, std::uint32_t* ch2) {
    std::array<SampleStats, 2> st;
    if (count <= 0)
        return st;
    const std::int64_t whole = count / 16 * 16;
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);

    // The extremes: the even bytes are CH1's, the odd ones CH2's.
    __m256i lo = _mm256_set1_epi8(static_cast<char>(0xFF)), hi = _mm256_setzero_si256();
    for (std::int64_t k = 0; k < whole; k += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 2 * k));
        lo = _mm256_min_epu8(lo, v);
        hi = _mm256_max_epu8(hi, v);
    }
    alignas(32) std::uint8_t los[32], his[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(los), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(his), hi);
    unsigned minCode[2] = {255, 255}, maxCode[2] = {0, 0};
    for (int j = 0; j < 32; ++j) {
        minCode[j & 1] = std::min<unsigned>(minCode[j & 1], los[j]);
        maxCode[j & 1] = std::max<unsigned>(maxCode[j & 1], his[j]);
    }
    for (std::int64_t k = whole; k < count; ++k)
        for (int c = 0; c < 2; ++c) {
            minCode[c] = std::min<unsigned>(minCode[c], raw[2 * k + c]);
            maxCode[c] = std::max<unsigned>(maxCode[c], raw[2 * k + c]);
        }
    unsigned mid[2];
    for (int c = 0; c < 2; ++c) {
        st[static_cast<std::size_t>(c)].sums.minCode = minCode[c];
        st[static_cast<std::size_t>(c)].sums.maxCode = maxCode[c];
        mid[c] = middleCode(st[static_cast<std::size_t>(c)].sums);
    }

    // The copy with the sums. Per channel: codes, high sum, high count, low sum, low count in 16-bit
    // lanes (narrow) and 32-bit lanes (wide); squares in 32-bit lanes and 64-bit sums.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i middle[2] = {_mm256_set1_epi16(static_cast<short>(mid[0])),
                               _mm256_set1_epi16(static_cast<short>(mid[1]))};
    __m256i wide[2][5], squares64[2];
    for (int c = 0; c < 2; ++c) {
        for (__m256i& w : wide[c])
            w = zero;
        squares64[c] = zero;
    }
    std::uint32_t* out[2] = {ch1, ch2};
    for (std::int64_t start = 0; start < whole;) {
        const std::int64_t end = std::min(whole, start + 16 * 256);
        __m256i narrow[2][5], squares[2];
        for (int c = 0; c < 2; ++c) {
            for (__m256i& n : narrow[c])
                n = zero;
            squares[c] = zero;
        }
        for (std::int64_t k = start; k < end; k += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 2 * k));
            const __m256i w[2] = {_mm256_and_si256(v, lowBytes), _mm256_srli_epi16(v, 8)};
            for (int c = 0; c < 2; ++c) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + k),
                                    _mm256_cvtepu16_epi32(_mm256_castsi256_si128(w[c])));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + k + 8),
                                    _mm256_cvtepu16_epi32(_mm256_extracti128_si256(w[c], 1)));
                squares[c] = _mm256_add_epi32(squares[c], _mm256_madd_epi16(w[c], w[c]));
                const __m256i high = _mm256_cmpgt_epi16(w[c], middle[c]);
                const __m256i low = _mm256_cmpgt_epi16(middle[c], w[c]);
                narrow[c][0] = _mm256_add_epi16(narrow[c][0], w[c]);
                narrow[c][1] = _mm256_add_epi16(narrow[c][1], _mm256_and_si256(w[c], high));
                narrow[c][2] = _mm256_sub_epi16(narrow[c][2], high);
                narrow[c][3] = _mm256_add_epi16(narrow[c][3], _mm256_and_si256(w[c], low));
                narrow[c][4] = _mm256_sub_epi16(narrow[c][4], low);
            }
        }
        for (int c = 0; c < 2; ++c) {
            for (int a = 0; a < 5; ++a)
                wide[c][a] = _mm256_add_epi32(
                    wide[c][a], _mm256_add_epi32(_mm256_unpacklo_epi16(narrow[c][a], zero),
                                                 _mm256_unpackhi_epi16(narrow[c][a], zero)));
            squares64[c] = _mm256_add_epi64(squares64[c],
                                            _mm256_add_epi64(_mm256_unpacklo_epi32(squares[c], zero),
                                                             _mm256_unpackhi_epi32(squares[c], zero)));
        }
        start = end;
    }
    for (int c = 0; c < 2; ++c) {
        alignas(32) std::uint32_t lanes[8];
        std::uint64_t total[5];
        for (int a = 0; a < 5; ++a) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), wide[c][a]);
            total[a] = 0;
            for (std::uint32_t x : lanes)
                total[a] += x;
        }
        alignas(32) std::uint64_t squareLanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(squareLanes), squares64[c]);
        std::uint64_t squareTotal = squareLanes[0] + squareLanes[1] + squareLanes[2] + squareLanes[3];
        // The instants after the last whole load.
        for (std::int64_t k = whole; k < count; ++k) {
            const unsigned x = raw[2 * k + c];
            out[c][k] = x;
            total[0] += x;
            squareTotal += x * x;
            if (x > mid[c]) {
                total[1] += x;
                ++total[2];
            } else if (x < mid[c]) {
                total[3] += x;
                ++total[4];
            }
        }
        SampleStats& s = st[static_cast<std::size_t>(c)];
        s.sums.codes = total[0];
        s.sums.squares = squareTotal;
        s.sides = {total[1], total[2], total[3], total[4]};
    }
    return st;
}

// One channel's codes of sixteen byte pairs from raw + 2 k as 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i laneCodes(const std::uint8_t* raw, std::int64_t k,
                                                                       int lane) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + 2 * k));
    return lane ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
}

// The least of sixteen 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline unsigned leastLane(__m256i v) {
    const __m128i m = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_minpos_epu16(m)) & 0xFFFF);
}

// The least and the greatest code of one channel over the 64 instants from i.
__attribute__((target("avx2"), always_inline)) inline unsigned leastCode(const std::uint8_t* raw, std::int64_t i,
                                                                        int lane) {
    return leastLane(_mm256_min_epu16(_mm256_min_epu16(laneCodes(raw, i, lane), laneCodes(raw, i + 16, lane)),
                                      _mm256_min_epu16(laneCodes(raw, i + 32, lane), laneCodes(raw, i + 48, lane))));
}

__attribute__((target("avx2"), always_inline)) inline unsigned greatestCode(const std::uint8_t* raw, std::int64_t i,
                                                                           int lane) {
    const __m256i m = _mm256_max_epu16(_mm256_max_epu16(laneCodes(raw, i, lane), laneCodes(raw, i + 16, lane)),
                                       _mm256_max_epu16(laneCodes(raw, i + 32, lane), laneCodes(raw, i + 48, lane)));
    return 0xFFFFu - leastLane(_mm256_xor_si256(m, _mm256_set1_epi16(-1)));
}

// The runs of one channel of the byte pairs (see runs()): inside a run, 64 instants at a time are
// passed over when none of them is on the other side of the middle.
__attribute__((target("avx2"))) Runs runsOfLaneAvx2(const std::uint8_t* raw, std::int64_t count, int lane,
                                                    unsigned mid) {
    RunTracker runs;
    for (std::int64_t i = 0; i < count; ++i) {
        if (runs.level > 0) {
            while (i + 64 <= count && leastCode(raw, i, lane) >= mid)
                i += 64;
        } else if (runs.level < 0) {
            while (i + 64 <= count && greatestCode(raw, i, lane) <= mid)
                i += 64;
        }
        if (i >= count)
            break;
        runs.take(i, raw[2 * i + lane], mid);
    }
    return runs.runs;
}

} // namespace
#endif

std::array<SampleStats, 2> copyPairs(const std::uint8_t* raw, std::int64_t count, std::uint32_t* ch1,
                                     std::uint32_t* ch2) {
#ifdef DSO_HAVE_AVX2_PAIRS
    if (__builtin_cpu_supports("avx2")) {
        std::array<SampleStats, 2> st = copyPairsAvx2(raw, count, ch1, ch2);
        for (int c = 0; c < 2; ++c) {
            SampleStats& s = st[static_cast<std::size_t>(c)];
            s.runs = runsOfLaneAvx2(raw, count, c, middleCode(s.sums));
        }
        return st;
    }
#endif
    return copyPairsPortable(raw, count, ch1, ch2);
}

SampleStats repeatedCode(std::uint32_t word, std::int64_t count) {
    SampleStats s; // every code is the middle one: nothing on either side
    if (count <= 0)
        return s;
    const std::uint64_t x = codeOf(word);
    s.sums.minCode = s.sums.maxCode = static_cast<unsigned>(x);
    s.sums.codes = x * static_cast<std::uint64_t>(count);
    s.sums.squares = x * x * static_cast<std::uint64_t>(count);
    return s;
}

DSO_VECTOR_CLONES
void splitPairs(const std::uint8_t* raw, std::int64_t count, std::uint8_t* ch1, std::uint8_t* ch2) {
    const std::uint8_t* __restrict in = raw;
    std::uint8_t* __restrict a = ch1;
    std::uint8_t* __restrict b = ch2;
    for (std::int64_t k = 0; k < count; ++k) {
        a[k] = in[2 * k];
        b[k] = in[2 * k + 1];
    }
}

DSO_VECTOR_CLONES
void changeFlags(const std::uint8_t* ch1, const std::uint8_t* ch2, std::int64_t count, std::uint8_t* flags) {
    const std::uint8_t* __restrict a = ch1;
    std::uint8_t* __restrict f = flags;
    if (!ch2) {
        for (std::int64_t k = 0; k < count; ++k)
            f[k] = a[k + 1] != a[k];
        return;
    }
    const std::uint8_t* __restrict b = ch2;
    for (std::int64_t k = 0; k < count; ++k)
        f[k] = static_cast<std::uint8_t>((a[k + 1] != a[k]) | (b[k + 1] != b[k]) << 1);
}

} // namespace corvanta::dsopasses
