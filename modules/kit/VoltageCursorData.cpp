/*
 * Allocates a cursor record with new and frees it with delete; the caller holds the pointer
 * between the two calls.
 */
#include "VoltageCursorData.h"

VoltageCursorData_Struct* NewThisDeviceVoltageCursor(SignalLabel* signal, const std::string& name,
                                                     corvanta::COLORREF color, int imageIndex, double voltage,
                                                     int show) {
    auto* cursor = new VoltageCursorData_Struct;
    cursor->pSignal = signal;
    cursor->Voltage = voltage;
    cursor->RealVoltage = voltage;
    cursor->Name = name;
    cursor->Color = color;
    cursor->Show = show;
    cursor->ImageIndex = imageIndex;
    return cursor;
}

void DeleteThisDeviceVoltageCursor(VoltageCursorData_Struct*& cursor) {
    delete cursor;
    // Clearing the caller's pointer makes a repeated call delete null, which does nothing.
    cursor = nullptr;
}
