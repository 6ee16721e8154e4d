#pragma once

// Conversions between device pixels and HIMETRIC units (0.01 mm) for the screen the panes and the
// signal trees are shown on. The view draws in HIMETRIC and the trees write their row geometry in
// it, so both must convert with the same resolution: they read it here.
namespace corvanta::Himetric {

// Dots per inch used for the conversions: the primary screen's logical resolution once a
// QGuiApplication exists (96 before), unless a value was set.
double dpiX();
double dpiY();
// Fixes the resolution (tests, printing set-ups); values that are not positive go back to the
// screen's.
void setDpi(double x, double y);

// Pixels to HIMETRIC and back, rounded to the nearest unit or pixel (as the system's window
// mapping rounds).
int pixelsToX(int pixels);
int pixelsToY(int pixels);
int xToPixels(int units);
int yToPixels(int units);

} // namespace corvanta::Himetric
