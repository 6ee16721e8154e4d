#pragma once
#include <vector>

namespace corvanta {

// The spectrum page's own FFT: an in-place radix-2 transform of n complex points (n a power of
// two), with the positive exponent: X[k] = sum x[m] e^(+j 2 pi k m / n).
//
// 1. Bit reversal: j = 0; for i = 0 .. n-1: when j >= i swap point i and point j; then
//    k = n/2; while k >= 1 and j >= k: j -= k, k /= 2; finally j += k.
// 2. Butterflies: for le = 1, 2, 4 .. n/2, step = Pi / le with Pi the single-precision value of
//    3.141592654 (3.14159274...), and for i = 0 .. le-1 the twiddle c + j s = cos(i step) +
//    j sin(i step) (angles in double precision): every pair (l, p = l + le) with l = i, i + 2le,
//    i + 4le ... below n becomes (x[l] + w x[p], x[l] - w x[p]).
//
// The twiddles of every stage are computed once for a length and kept until another length
// comes. The butterflies of a stage are independent of each other, so they need not run stage by
// stage: blocks that stay in the cache take every stage narrower than the block, and two stages
// run in one pass over the data where they can. Every butterfly still sees the same inputs and
// computes the same expression, so the numbers are those of the plain order.
//
// The single-precision pi moves every twiddle angle by at most |Pi - pi| = 8.74e-8 rad, so the
// result differs from the exact transform by at most log2(n) x 8.74e-8 x ||X|| (L2 norm of the
// whole result) plus rounding.
class RadixTwoFft {
public:
    static constexpr float Pi = 3.141592654f;

    // In place over re[0 .. n-1] and im[0 .. n-1]. Lengths that are not a power of two (and
    // n < 2) leave the arrays as they are.
    void Transform(double* re, double* im, int n);

    // The transform of the windowed block: the same numbers as re[i] = window[i] x data[i],
    // im[i] = 0 followed by Transform, with the windowing, the bit reversal and the first stages
    // done in one pass over the block in cache-sized tiles.
    void TransformWindowed(const double* data, const double* window, double* re, double* im, int n);

    static bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

private:
    void prepare(int n);

    int m_n = 0;
    // Stage le's twiddles at [le, 2 le): index le + i holds cos / sin of i Pi / le.
    std::vector<double> m_cos;
    std::vector<double> m_sin;
    // Bit reversal of the tile index and of the middle bits (lengths of 2^10 and more).
    std::vector<int> m_tileReverse;
    std::vector<int> m_middleReverse;
};

} // namespace corvanta
