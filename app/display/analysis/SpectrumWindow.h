#pragma once
#include <array>

namespace corvanta {

// The window functions of the spectrum page, numbered as its window list shows them.
enum SpectrumWindowChoice : int {
    WindowHanning = 0,
    WindowHamming,
    WindowRectangular,
    WindowTriangular,
    WindowBlackman,
    WindowBlackmanHarris,
    WindowBarlett,
    WindowParzen,
    WindowWelch,
    WindowFlattop,
    WindowKaiserBessel,
    SpectrumWindowCount
};

// The list's texts, in choice order ("Hanning" ... "Kaiser_Bessel").
const std::array<const char*, SpectrumWindowCount>& SpectrumWindowNames();

// Fills w[0 .. n-1] with the window of a choice; a choice outside the list gives Hanning. With
// t = 2 pi i / (n - 1) and h = (n - 1) / 2 (a real number) the terms are evaluated in extended
// precision and stored as doubles. A window of one point is 1 (the formulas divide by n - 1);
// nothing is written for n < 1.
void BuildSpectrumWindow(int choice, int n, double* w);

} // namespace corvanta
