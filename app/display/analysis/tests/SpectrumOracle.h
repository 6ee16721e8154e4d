#pragma once
// What the spectrum tests compare with: a direct DFT in double precision and the test signals.
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace spectrumtest {

// X[k] = sum x[m] e^(+j 2 pi k m / n), summed directly. The angle is reduced to (k m mod n) / n
// first, so it stays exact in double however large k m grows; the n roots of unity are computed
// once per length.
class DirectDft {
public:
    explicit DirectDft(const std::vector<double>& x) : m_x(x), m_roots(x.size()) {
        const std::size_t n = x.size();
        for (std::size_t r = 0; r < n; ++r) {
            const double angle = 2.0 * M_PI * static_cast<double>(r) / static_cast<double>(n);
            m_roots[r] = std::complex<double>(std::cos(angle), std::sin(angle));
        }
    }
    std::complex<double> bin(int k) const {
        const std::int64_t n = static_cast<std::int64_t>(m_x.size());
        std::complex<double> sum = 0.0;
        for (std::int64_t m = 0; m < n; ++m)
            sum += m_x[static_cast<std::size_t>(m)] * m_roots[static_cast<std::size_t>((k * m) % n)];
        return sum;
    }

private:
    const std::vector<double>& m_x;
    std::vector<std::complex<double>> m_roots;
};

inline std::vector<double> sine(int n, double amplitude, double cycles, double phase = 0.0) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * M_PI * cycles * i / n + phase);
    return x;
}

inline std::vector<double> square(int n, double amplitude, double period) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = std::fmod(i, period) < period / 2 ? amplitude : -amplitude;
    return x;
}

inline std::vector<double> noise(int n, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, sigma);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = gauss(random);
    return x;
}

inline double l2(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x)
        s += v * v;
    return std::sqrt(s);
}

inline double l1(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x)
        s += std::fabs(v);
    return s;
}

// How far the transform may lie from the direct DFT at any bin, for an input x of length n:
//
//   The twiddle angles are i Pi / le with Pi the single-precision 3.14159274..., so each twiddle
//   is off by at most |Pi - pi| = 8.74e-8 in angle, i.e. |w' - w| <= 8.74e-8. A stage multiplies
//   the L2 norm of the data by sqrt 2 and puts an error of at most |w' - w| times the norm of its
//   input into the butterflies' second halves (sqrt 2 times that into their outputs); the later
//   stages carry it along with the same factor sqrt 2 each. Stage s therefore adds at most
//   |w' - w| sqrt 2^log2(n) ||x|| = |w' - w| ||X|| to the final error, and over log2(n) stages
//   ||X' - X|| <= log2(n) |w' - w| ||X||, where ||X|| = sqrt(n) ||x|| (Parseval). Double rounding
//   adds a few units of 2^-53 per stage in the same way (allowed: 8 per stage), and the direct
//   DFT's own sum errs by at most n 2^-53 sum |x| (plus the same for its cos/sin). A single bin
//   cannot err by more than the whole L2 error.
inline double fftErrorBound(const std::vector<double>& x) {
    const double n = static_cast<double>(x.size());
    const double stages = std::log2(n);
    const double piError = std::fabs(static_cast<double>(3.141592654f) - M_PI);
    const double unit = std::ldexp(1.0, -53);
    return stages * (piError + 8.0 * unit) * std::sqrt(n) * l2(x) + 2.0 * n * unit * l1(x);
}

} // namespace spectrumtest
