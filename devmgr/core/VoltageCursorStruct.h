#pragma once

// The drag state of the voltage-cursor bar: one per process, kept by the device manager and set
// and read by the waveform view while the user hovers over and drags a cursor marker. Six ints in
// this order.
struct VoltageCursorStruct {
    int HoverFlag;   // 1 while the mouse is over a cursor marker
    int DragFlag;    // 1 while a cursor is being dragged
    int DrawFlag[2]; // drawing flags the view clears when a drag ends
    int Spare;       // only cleared by the device manager
    int DragIndex;   // index of the dragged cursor in the cursor list, -1 for none
};
