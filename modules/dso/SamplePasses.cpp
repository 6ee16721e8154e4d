#include "SamplePasses.h"

#include <algorithm>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DSO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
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

// The runs of n values at(k) of type T (see runs()).
template <class T, class At>
inline Runs runsOf(std::int64_t n, unsigned mid, At at) {
    Runs r;
    int level = 0;              // 1 high, -1 low, 0 none yet
    std::int64_t runStart = -1; // the change that began the current run; -1 for the first run
    for (std::int64_t i = 0; i < n; ++i) {
        if (level > 0) {
            for (; i + kRunBlock <= n; i += kRunBlock) {
                T lowest = std::numeric_limits<T>::max();
                for (int j = 0; j < kRunBlock; ++j)
                    lowest = std::min<T>(lowest, at(i + j));
                if (lowest < mid)
                    break;
            }
        } else if (level < 0) {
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
        const unsigned x = at(i);
        const int now = static_cast<int>(x > mid) - static_cast<int>(x < mid);
        if (now == 0 || now == level)
            continue;
        if (level != 0) {
            if (runStart >= 0) {
                if (level > 0) {
                    ++r.highRuns;
                    r.highLength += i - runStart;
                } else {
                    ++r.lowRuns;
                    r.lowLength += i - runStart;
                }
            }
            runStart = i;
        }
        level = now;
    }
    return r;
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

} // namespace corvanta::dsopasses
