#pragma once
#include "text/ColorRef.h"

#include <string>

struct SignalLabel;

// One horizontal voltage cursor on a scope device's analog trace (DC offset, trigger level, two
// measurement bars). The scope module owns the record; the device manager lists the pointer so
// that the waveform view can draw and drag it.
struct VoltageCursorData_Struct {
    SignalLabel* pSignal = nullptr; // the analog bus the cursor belongs to
    double Voltage = 0.0;           // AD-relative level, -0.4..0.4 ("#Voltage")
    double RealVoltage = 0.0;       // volts: the DC offset absolute, the others relative to it ("#RVoltage")
    std::string Name;               // "DC Offset", "Trigger Vol", "Bar 1 ", "Bar 2"
    corvanta::COLORREF Color = 0;
    int Show = 0;       // shown ("#SHL")
    int ImageIndex = 0; // the cursor's index and marker picture ("#INDEX")
    int XPixel = 0;     // x of the marker in the view's units, written by the painter ("#XPi")
    int YPixel[2] = {}; // per view: how far the line lies below the middle of the row's wave area ("#YPi0", "#YPi1")
};

// A new cursor: Voltage and RealVoltage both the given level, pixel offsets 0.
VoltageCursorData_Struct* NewThisDeviceVoltageCursor(SignalLabel* signal, const std::string& name,
                                                     corvanta::COLORREF color, int imageIndex, double voltage,
                                                     int show);

// Frees the cursor (null is ignored) and clears the pointer.
void DeleteThisDeviceVoltageCursor(VoltageCursorData_Struct*& cursor);
