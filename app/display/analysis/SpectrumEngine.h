#pragma once
#include "RadixTwoFft.h"

#include <functional>
#include <vector>

namespace corvanta {

// The units of the spectrum page, numbered as its unit list shows them.
enum SpectrumUnit : int { UnitRms = 0, UnitDbvRms = 1, UnitVpp = 2, SpectrumUnitCount };

// The unit list's texts, in unit order ("RMS", "dbVRMS", "Vp-p").
const char* SpectrumUnitName(int unit);

// dBV values of a bin whose voltage is 0 (or whose conversion gives no positive voltage): the
// logarithm has no value there, and -infinity would break the value range and the plot.
inline constexpr double SpectrumDbFloor = -400.0;

// The extremes of one computation: the maximum starts at 0, the minimum at 2147483647.
struct SpectrumExtremes {
    double maximum = 0.0;
    double minimum = 2147483647.0;
};

// The numbers behind the spectrum page: the work arrays, the window and the transform of one
// channel's time-domain block, and the magnitudes in the chosen unit. Engine code: no widgets.
//
// The work arrays and the window live as long as the object; they are reallocated, and the window
// rebuilt, only when the length or the window choice changes.
class SpectrumEngine {
public:
    // AD-relative level (1.0 = ten divisions) to volts at the probe, for dBV.
    using ToVolts = std::function<double(double adLevel)>;

    // The length transformed of a block of n samples: the largest power of two not above n (the
    // transform needs one; the samples beyond it are left out), 0 for n < 1.
    static int TransformLength(int n);

    // When n differs from the stored length: store n and n/2, reallocate the arrays and forget
    // the window in use. Then rebuild the window when the choice differs from the one in use (a
    // choice outside the list is Hanning).
    void PrepareSpectrumBuffers(int n, int windowChoice);

    // One channel: the block (TransformLength(n) of its samples) windowed into the real array
    // with the imaginary array cleared, transformed, and every one of the N results replaced by its
    // magnitude in the unit, with g the window's mean (its coherent gain):
    //   m = |X[k]| / g; RMS: m / sqrt 2; dBV: 20 log10(toVolts(m / sqrt 2 / (N/2))); Vp-p: 2 m.
    // Read per N/2, a sine of amplitude A on a bin is then A / sqrt 2 in RMS and 2 A in Vp-p with
    // every window (between two bins less by the window's scalloping loss).
    // Returns the extremes over all N results; nothing is computed (and the extremes keep their
    // start values) without data or for n < 1.
    SpectrumExtremes ComputeChannel(const double* data, int n, int windowChoice, int unit, const ToVolts& toVolts);

    // The magnitudes step alone, over re / im as the transform left them (used by ComputeChannel).
    SpectrumExtremes ComputeSpectrum(int unit, const ToVolts& toVolts);

    int size() const { return m_n; }
    int half() const { return m_half; }
    int windowInUse() const { return m_windowInUse; }
    const double* window() const { return m_window.data(); }
    // After a computation: the magnitudes (N values; the plot uses the first N/2).
    const double* magnitudes() const { return m_re.data(); }
    double* real() { return m_re.data(); }
    double* imaginary() { return m_im.data(); }
    // How many times the window was built (tests: it is built only when N or the choice changes).
    int windowBuilds() const { return m_windowBuilds; }

private:
    int m_n = 0;
    int m_half = 0;
    int m_windowInUse = -1;
    int m_windowBuilds = 0;
    double m_windowGain = 1.0;
    std::vector<double> m_re;
    std::vector<double> m_im;
    std::vector<double> m_window;
    RadixTwoFft m_fft;
};

} // namespace corvanta
