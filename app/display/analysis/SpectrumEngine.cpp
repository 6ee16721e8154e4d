#include "SpectrumEngine.h"

#include "SpectrumWindow.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

using simd::Vec4;

// re[k] = |(re[k], im[k])| x scale, and the extremes over the results (the maximum never below
// `maximum`, the minimum never above `minimum`). Four lanes run side by side; a trailing block
// shorter than four goes one by one.
CORVANTA_VECTOR_CLONES
void magnitudesAndExtremes(double* re, const double* im, int n, double scale, double& maximum, double& minimum) {
    for (int k = 0; k < n; ++k)
        re[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) * scale;
    Vec4 top = {maximum, maximum, maximum, maximum};
    Vec4 bottom = {minimum, minimum, minimum, minimum};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        Vec4 v;
        simd::load4(v, re + k);
        top = v > top ? v : top;
        bottom = v < bottom ? v : bottom;
    }
    for (int j = 0; j < 4; ++j) {
        maximum = std::max(maximum, top[j]);
        minimum = std::min(minimum, bottom[j]);
    }
    for (; k < n; ++k) {
        maximum = std::max(maximum, re[k]);
        minimum = std::min(minimum, re[k]);
    }
}

} // namespace

const char* SpectrumUnitName(int unit) {
    switch (unit) {
    case UnitRms:
        return "RMS";
    case UnitDbvRms:
        return "dbVRMS";
    case UnitVpp:
        return "Vp-p";
    default:
        return "";
    }
}

int SpectrumEngine::TransformLength(int n) {
    if (n < 1)
        return 0;
    int length = 1;
    while (length <= n / 2)
        length *= 2;
    return length;
}

void SpectrumEngine::PrepareSpectrumBuffers(int n, int windowChoice) {
    n = std::max(n, 0);
    // Any other selection is Hanning (also "none", which would otherwise pass for the -1 that
    // marks a window not built yet).
    if (windowChoice < 0 || windowChoice >= SpectrumWindowCount)
        windowChoice = WindowHanning;
    if (n != m_n) {
        m_n = n;
        m_half = n / 2;
        m_re.assign(static_cast<std::size_t>(n), 0.0);
        m_im.assign(static_cast<std::size_t>(n), 0.0);
        m_window.assign(static_cast<std::size_t>(n), 0.0);
        m_windowInUse = -1;
    }
    if (windowChoice != m_windowInUse) {
        BuildSpectrumWindow(windowChoice, n, m_window.data());
        // The window passes a sine on a bin at its mean: the magnitudes are divided by it, so one
        // sine reads alike whichever window the user picks.
        long double sum = 0.0L;
        for (double w : m_window)
            sum += w;
        const double mean = n > 0 ? static_cast<double>(sum / n) : 0.0;
        m_windowGain = mean > 0.0 && std::isfinite(mean) ? mean : 1.0;
        m_windowInUse = windowChoice;
        ++m_windowBuilds;
    }
}

SpectrumExtremes SpectrumEngine::ComputeChannel(const double* data, int n, int windowChoice, int unit,
                                                const ToVolts& toVolts) {
    const int length = TransformLength(n);
    if (!data || length < 1)
        return {};
    PrepareSpectrumBuffers(length, windowChoice);
    m_fft.TransformWindowed(data, m_window.data(), m_re.data(), m_im.data(), m_n);
    return ComputeSpectrum(unit, toVolts);
}

SpectrumExtremes SpectrumEngine::ComputeSpectrum(int unit, const ToVolts& toVolts) {
    SpectrumExtremes e;
    double* re = m_re.data();
    const double* im = m_im.data();
    // The divisions by the window's gain and by sqrt 2 as one product with their reciprocal: a unit
    // or two in the last place apart, and a division per bin would cost as much as the square root.
    // Peak to peak is twice the amplitude.
    const double halfRoot2 = std::sqrt(2.0) / 2.0;
    const double scale = (unit == UnitVpp ? 2.0 : halfRoot2) / m_windowGain;
    const double half = m_half > 0 ? static_cast<double>(m_half) : 1.0;
    // The square roots and extremes run as vector loops; dBV then converts bin by bin.
    magnitudesAndExtremes(re, im, m_n, scale, e.maximum, e.minimum);
    if (unit == UnitDbvRms) {
        e = SpectrumExtremes{};
        for (int k = 0; k < m_n; ++k) {
            const double volts = toVolts ? toVolts(re[k] / half) : re[k] / half;
            re[k] = volts > 0.0 && std::isfinite(volts) ? std::max(20.0 * std::log10(volts), SpectrumDbFloor)
                                                        : SpectrumDbFloor;
            e.maximum = std::max(e.maximum, re[k]);
            e.minimum = std::min(e.minimum, re[k]);
        }
    }
    return e;
}

} // namespace corvanta
