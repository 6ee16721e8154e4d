#include "RadixTwoFft.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvanta {

namespace {

using simd::Lanes4;
using simd::load4;
using simd::store4;
using simd::Vec4;

// Stages narrower than this run inside the tiles of the windowed load (2^kTileBits points).
constexpr int kTileBits = 5;
constexpr int kTile = 1 << kTileBits;
// Points per block of the middle stages: a block's re, im and the twiddles it uses stay in the
// cache while every stage narrower than the block runs over it.
constexpr int kBlock = 16384;

// One butterfly: (a, b) becomes (a + w b, a - w b) with w = c + j s, exactly as written in the
// class comment (every path below uses this expression, so all give the same numbers).
inline void butterfly(double& ar, double& ai, double& br, double& bi, double c, double s) {
    const double tr = br * c - bi * s;
    const double ti = bi * c + br * s;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// The pass kernels below work on one group of points: 2 or 4 times le points from re / im,
// holding stage le (twiddles c[le + i], s[le + i]) and, for the wider kernel, stage 2le too, all
// in registers. Within a group the points i, le + i, 2le + i ... belong to one column of
// butterflies, and different i never touch the same point: hence ivdep.

// One stage: the pairs (i, le + i).
CORVANTA_VECTOR_CLONES
void radix2(double* re, double* im, const double* c, const double* s, int le) {
    const double* c1 = c + le;
    const double* s1 = s + le;
#pragma GCC ivdep
    for (int i = 0; i < le; ++i) {
        double ar = re[i], ai = im[i], br = re[le + i], bi = im[le + i];
        butterfly(ar, ai, br, bi, c1[i], s1[i]);
        re[i] = ar;
        im[i] = ai;
        re[le + i] = br;
        im[le + i] = bi;
    }
}

// Stages le and 2le: quarters q0..q3; stage le pairs (q0, q1) and (q2, q3) with its twiddle i,
// stage 2le pairs (q0, q2) with its twiddle i and (q1, q3) with its twiddle le + i.
CORVANTA_VECTOR_CLONES
void radix4(double* re, double* im, const double* c, const double* s, int le) {
    const double* c1 = c + le;
    const double* s1 = s + le;
    const double* c2 = c + 2 * le;
    const double* s2 = s + 2 * le;
#pragma GCC ivdep
    for (int i = 0; i < le; ++i) {
        double r[4], m[4];
        for (int k = 0; k < 4; ++k) {
            r[k] = re[k * le + i];
            m[k] = im[k * le + i];
        }
        butterfly(r[0], m[0], r[1], m[1], c1[i], s1[i]);
        butterfly(r[2], m[2], r[3], m[3], c1[i], s1[i]);
        butterfly(r[0], m[0], r[2], m[2], c2[i], s2[i]);
        butterfly(r[1], m[1], r[3], m[3], c2[le + i], s2[le + i]);
        for (int k = 0; k < 4; ++k) {
            re[k * le + i] = r[k];
            im[k * le + i] = m[k];
        }
    }
}

// The stages le, 2le, 4le ... below `end` over the points [first, first + span) of re / im,
// two at a time where two fit.
void runStages(double* re, double* im, const double* c, const double* s, int first, int span, int le, int end) {
    while (le < end) {
        const int width = le * 4 <= end ? 4 : 2;
        for (int l = first; l < first + span; l += width * le) {
            if (width == 4)
                radix4(re + l, im + l, c, s, le);
            else
                radix2(re + l, im + l, c, s, le);
        }
        le *= width;
    }
}

// The stages from le up to n/2: first every stage narrower than a block inside its block, then
// the wide ones over the whole array.
void stagesFrom(double* re, double* im, const double* c, const double* s, int le, int n) {
    const int block = std::min(n, kBlock);
    if (le < block)
        for (int base = 0; base < n; base += block)
            runStages(re, im, c, s, base, block, le, block);
    runStages(re, im, c, s, 0, n, std::max(le, block), n);
}

// The narrow stages 1 .. kTile/2 of one group of 2le points, scalar (short groups do not
// vectorise).
void narrowStage(double* re, double* im, const double* c, const double* s, int le, int n) {
    for (int l = 0; l < n; l += 2 * le)
        for (int i = 0; i < le; ++i)
            butterfly(re[l + i], im[l + i], re[l + le + i], im[l + le + i], c[le + i], s[le + i]);
}

void bitReverse(double* re, double* im, int n) {
    int j = 0;
    for (int i = 0; i < n; ++i) {
        if (j >= i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = n / 2;
        while (k >= 1 && j >= k) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

int reverseBits(int value, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r = (r << 1) | ((value >> b) & 1);
    return r;
}

int log2Of(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

// The tile of the windowed load: kTile rows of kTile points. Row r holds the points whose place
// ends in the bits r; along a row the other low bits of their source vary. The narrow stages pair
// whole rows, so they run as vector operations along the rows.
struct Tile {
    alignas(64) double re[kTile][kTile];
    alignas(64) double im[kTile][kTile];
};

// Loads the tile of one middle value: row r from the source run of the reversed r (window times
// data), with the first stage done on the way: its twiddle is 1 and every imaginary part is 0
// (x 1 - 0 0 is x, and 0 + 0, 0 - 0 stay 0), so rows 2k and 2k + 1 become their sum and difference.
CORVANTA_VECTOR_CLONES
void loadTile(Tile& t, const double* data, const double* window, const int* rowSource) {
    for (int row = 0; row < kTile; row += 2) {
        const double* d0 = data + rowSource[row];
        const double* w0 = window + rowSource[row];
        const double* d1 = data + rowSource[row + 1];
        const double* w1 = window + rowSource[row + 1];
#pragma GCC ivdep
        for (int b = 0; b < kTile; ++b) {
            const double x = w0[b] * d0[b];
            const double y = w1[b] * d1[b];
            t.re[row][b] = x + y;
            t.re[row + 1][b] = x - y;
            t.im[row][b] = 0.0;
            t.im[row + 1][b] = 0.0;
        }
    }
}

// Stages le and 2le of the tile (rows l + i, + le, + 2le, + 3le as in radix4).
CORVANTA_VECTOR_CLONES
void tilePass(Tile& t, const double* c, const double* s, int le) {
    for (int l = 0; l < kTile; l += 4 * le)
        for (int i = 0; i < le; ++i) {
            const int q0 = l + i, q1 = q0 + le, q2 = q1 + le, q3 = q2 + le;
            const double c1 = c[le + i], s1 = s[le + i];
            const double c2 = c[2 * le + i], s2 = s[2 * le + i];
            const double c3 = c[3 * le + i], s3 = s[3 * le + i];
#pragma GCC ivdep
            for (int b = 0; b < kTile; ++b) {
                double a0 = t.re[q0][b], a1 = t.re[q1][b], a2 = t.re[q2][b], a3 = t.re[q3][b];
                double b0 = t.im[q0][b], b1 = t.im[q1][b], b2 = t.im[q2][b], b3 = t.im[q3][b];
                butterfly(a0, b0, a1, b1, c1, s1);
                butterfly(a2, b2, a3, b3, c1, s1);
                butterfly(a0, b0, a2, b2, c2, s2);
                butterfly(a1, b1, a3, b3, c3, s3);
                t.re[q0][b] = a0;
                t.re[q1][b] = a1;
                t.re[q2][b] = a2;
                t.re[q3][b] = a3;
                t.im[q0][b] = b0;
                t.im[q1][b] = b1;
                t.im[q2][b] = b2;
                t.im[q3][b] = b3;
            }
        }
}

// Writes the tile out: tile column b goes to the output row of the high bits whose reverse is b,
// as one run. Four columns at a time are turned into rows by 4 x 4 transposes.
CORVANTA_VECTOR_CLONES
void storeTile(const double (&tile)[kTile][kTile], double* out, const int* columnTarget) {
    for (int b = 0; b < kTile; b += 4) {
        double* o0 = out + columnTarget[b];
        double* o1 = out + columnTarget[b + 1];
        double* o2 = out + columnTarget[b + 2];
        double* o3 = out + columnTarget[b + 3];
        for (int row = 0; row < kTile; row += 4) {
            Vec4 r0, r1, r2, r3;
            load4(r0, &tile[row][b]);
            load4(r1, &tile[row + 1][b]);
            load4(r2, &tile[row + 2][b]);
            load4(r3, &tile[row + 3][b]);
            const Vec4 lo01 = __builtin_shuffle(r0, r1, Lanes4{0, 4, 2, 6});
            const Vec4 hi01 = __builtin_shuffle(r0, r1, Lanes4{1, 5, 3, 7});
            const Vec4 lo23 = __builtin_shuffle(r2, r3, Lanes4{0, 4, 2, 6});
            const Vec4 hi23 = __builtin_shuffle(r2, r3, Lanes4{1, 5, 3, 7});
            store4(o0 + row, __builtin_shuffle(lo01, lo23, Lanes4{0, 1, 4, 5}));
            store4(o1 + row, __builtin_shuffle(hi01, hi23, Lanes4{0, 1, 4, 5}));
            store4(o2 + row, __builtin_shuffle(lo01, lo23, Lanes4{2, 3, 6, 7}));
            store4(o3 + row, __builtin_shuffle(hi01, hi23, Lanes4{2, 3, 6, 7}));
        }
    }
}

} // namespace

void RadixTwoFft::prepare(int n) {
    if (n == m_n)
        return;
    m_cos.assign(static_cast<std::size_t>(n), 0.0);
    m_sin.assign(static_cast<std::size_t>(n), 0.0);
    const double pi = Pi; // the single-precision value, widened
    for (int le = 1; le < n; le *= 2) {
        const double step = pi / le;
        for (int i = 0; i < le; ++i) {
            const double a = i * step;
            m_cos[static_cast<std::size_t>(le + i)] = std::cos(a);
            m_sin[static_cast<std::size_t>(le + i)] = std::sin(a);
        }
    }
    const int bits = log2Of(n);
    m_tileReverse.clear();
    m_middleReverse.clear();
    if (bits >= 2 * kTileBits) {
        for (int i = 0; i < kTile; ++i)
            m_tileReverse.push_back(reverseBits(i, kTileBits));
        for (int i = 0; i < (1 << (bits - 2 * kTileBits)); ++i)
            m_middleReverse.push_back(reverseBits(i, bits - 2 * kTileBits));
    }
    m_n = n;
}

void RadixTwoFft::Transform(double* re, double* im, int n) {
    if (!re || !im || n < 2 || !IsPowerOfTwo(n))
        return;
    prepare(n);
    bitReverse(re, im, n);
    const double* c = m_cos.data();
    const double* s = m_sin.data();
    int le = 1;
    for (; le < n && le < kTile; le *= 2)
        narrowStage(re, im, c, s, le, n);
    if (le < n)
        stagesFrom(re, im, c, s, le, n);
}

void RadixTwoFft::TransformWindowed(const double* data, const double* window, double* re, double* im, int n) {
    if (!data || !window || !re || !im || n < 1)
        return;
    if (!IsPowerOfTwo(n))
        return;
    prepare(n);
    const int bits = log2Of(n);
    if (bits < 2 * kTileBits) {
        for (int i = 0; i < n; ++i) {
            re[i] = window[i] * data[i];
            im[i] = 0.0;
        }
        Transform(re, im, n);
        return;
    }
    // Point j = (high, middle, low), with kTileBits high and low bits, takes the windowed sample
    // of the reversed index (reverse low, reverse middle, reverse high). For one middle value the
    // samples of a tile row (fixed low bits) lie side by side in the block, and a tile column
    // (fixed high bits) fills one run of the output; the narrow stages pair tile rows.
    const double* c = m_cos.data();
    const double* s = m_sin.data();
    const int highShift = bits - kTileBits;
    Tile tile;
    int rowSource[kTile];
    int columnTarget[kTile];
    // Middle values in source order, so the tile rows are read as runs that advance through the
    // block.
    for (int sourceMiddle = 0; sourceMiddle < static_cast<int>(m_middleReverse.size()); ++sourceMiddle) {
        const int middle = m_middleReverse[static_cast<std::size_t>(sourceMiddle)];
        for (int row = 0; row < kTile; ++row) {
            rowSource[row] = (m_tileReverse[static_cast<std::size_t>(row)] << highShift) | (sourceMiddle << kTileBits);
            columnTarget[row] = (m_tileReverse[static_cast<std::size_t>(row)] << highShift) | (middle << kTileBits);
        }
        loadTile(tile, data, window, rowSource);
        for (int le = 2; le < kTile; le *= 4)
            tilePass(tile, c, s, le);
        storeTile(tile.re, re, columnTarget);
        storeTile(tile.im, im, columnTarget);
    }
    stagesFrom(re, im, c, s, kTile, n);
}

} // namespace corvanta
