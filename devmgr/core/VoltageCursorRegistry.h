#pragma once
#include "VoltageCursorStruct.h"

#include "text/ColorRef.h"

#include <string>

namespace corvanta {
class VoltageCursorImageList;
}

// The voltage-cursor registry: every scope device's cursors in one list kept by the device
// manager, so that the waveform view draws and drags the cursors of all devices without knowing
// which module owns which. The records belong to the modules (an entry may be null). The cursor
// index i is a position in the list; an index outside the list (or a null entry) gives the
// fallback of the call: 0, 0.0, an empty text, null, or nothing done. Pane is 0 or 1.
//
// User-interface thread only.

// Clears the drag state (dragged index -1) and empties the list (once at start).
void InitialVoltageCursorBarArray();
int GetVoltageCursorBarArraySize();
VoltageCursorStruct* GetVoltageCursorBarArraySPtr();
// The drag flag; the dragged cursor's index goes to *index (when given).
int CheckMoveVoltageCursorBarStatus(int* index);

double GetVoltageCursorBarVoltage(int i);
int GetVoltageCursorBarShowFlag(int i);
void SetVoltageCursorBarShowFlag(int i, int flag);
std::string GetVoltageCursorName(int i);
void SetVoltageCursorName(int i, const std::string& name);
corvanta::COLORREF GetVoltageCursorColor(int i);
void SetVoltageCursorColor(int i, corvanta::COLORREF color);
int GetVoltageCursorImageIndex(int i);

// flag 0: the cursor's stored Y offset in the pane; otherwise its pixel row in the pane: the low
// line of its signal + half the signal's wave height (truncated) - the Y offset. 0 for a cursor
// without a signal.
int GetVoltageCursorY_OffsetPixel(int pane, int i, int flag);
// The X offset; 0 for a cursor without a signal.
int GetVoltageCursorX_OffsetPixel(int i);
// Sets the X offset only for a cursor with a signal.
void SetVoltageCursorX_OffsetPixel(int i, int x);
// The cursor's signal label (untyped).
void* GetVoltageCursorSignalSPtr(int i);

// Asks the scope devices in list order to turn pixel row y of the pane into the cursor's level;
// 1 when one (its owner) did.
int SetVoltageCursorBarPixelToVoltage(int pane, int i, int y);
// Asks the scope devices in list order to recompute the cursor's pixel offsets; 1 when one did.
int UpdateDeviceVoltageCursorY_OffsetPixel(int i);
// Every cursor, every scope device: recompute (no stop at an answer).
void UpdateAllDeviceVoltageCursorY_OffsetPixel();

// Builds the marker list from the pictures 2001 to 2004 of the current language bundle (the
// device manager's, made current by the caller); stops at the first that is missing. 1 when all
// four were added.
int CreateDeviceVoltageCursorImageList();
// The marker list; null before it is created and after it is deleted.
corvanta::VoltageCursorImageList* GetDeviceVolCurImageListPtr();
// Deletes the marker list (when the device manager's bar closes).
void DeleteDeviceVoltageCursorImageList();
