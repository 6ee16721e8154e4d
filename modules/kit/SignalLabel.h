#pragma once
#include "text/ColorRef.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// How a label's line is to be drawn. The record keeps only the description; painters build their
// pens from it. Every pen of a label is a geometric solid pen with flat end caps and mitred joins.
struct SignalLabelPen {
    enum Style : int {
        None = 0,              // no pen (freed)
        SolidFlatCapMiter = 1, // geometric, solid, flat end caps, mitred joins
    };
    int Style = None;
    int Width = 0;
    corvanta::COLORREF Color = 0;
    bool operator==(const SignalLabelPen&) const = default;
};

// A solid fill.
struct SignalLabelBrush {
    enum Style : int {
        None = 0,
        Solid = 1,
    };
    int Style = None;
    corvanta::COLORREF Color = 0;
    bool operator==(const SignalLabelBrush&) const = default;
};

// One signal or bus of a device: an entry of the control block's SignalLabelArray. A plain record
// that knows nothing of the screen: the modules create and default it, the signal tree and the
// settings texts change it, the painters keep their state in it, documents save it field by
// field, so the order of the fields in memory is free.
struct SignalLabel {
    // What a layout of the signal tree reads of every row lies in the first two cache lines of a
    // label (the label pool starts each label on a line). A file brings labels by the ten thousand
    // and each paint lays all of them out. The first line holds all that a row hidden in a closed
    // bus costs: the show flags, the bus membership and the on-screen flags; the second the
    // geometry a shown row writes.
    int DeviceIndex = 0;   // owning device's index ("#INX")
    int CreatedFlag = 1;   // 1 on creation; then: the row was shown at the tree's last paint
    int Enable = 1;        // "#CEN"
    int Class = 0;         // defaults class: 0 logic, 1 analog ("#CLS")
    int ImageIndex = 0;    // icon in the tree's image list ("#IMGI")
    int SketchName = 0;    // 0: the tree shows "<device short name>\<name>" ("#SNAM")
    int RowHeight[2] = {}; // per view ("#HHT0", "#HHT1")
    int IsBus = 0;         // "#IBS"
    int IsBusMember = 0;   // a bit of a bus ("#ICD")
    int FirstBit = -1; // bit place in the parent bus's value text (0 = most significant), -1 outside buses ("#FWBT")
    int BitIndex = -1; // bit index in the parent bus, -1 outside buses ("#WBT")
    SignalLabel* pBus = nullptr; // parent bus; a bus points to itself ("#WBS" saves its list index)
    int OnScreen[2] = {};        // per view: the row lay on screen at the last paint
    // Row geometry per view, in the view's units, written by the signal tree at every paint.
    int RowTop[2] = {};
    int RowBottom[2] = {};
    int RowEdge[2] = {};   // low line: bottom of the wave area (voltage cursors measure from it)
    int RowLow2[2] = {};   // second low line
    int RowHigh[2] = {};   // high line
    int RowMiddle[2] = {}; // middle line
    int RowParam[2] = {};  // wave height of the row per view (saved after each row height)

    int Type = 1;       // 1 logic signal, 2 analog trace ("#TYP")
    int ClassIndex = 0; // channel within the class: whose amplifier and offsets draw the trace ("#ICLSI")
    std::string Name; // "#NAM"
    int Source = -1;  // source id in the store; -1 for a bus ("#SRC")
    int Selected = 0;            // checked in the tree ("#SEL")
    int Fill = 0;                // a bus's cells are filled ("#FIL")
    int TextMode = 0;            // radix of a bus value: 0 binary, 1 hexadecimal, 2 decimal, 3 ASCII ("#TXT")

    int HighPenWidth = 0; // '1' level ("#HPI")
    int LowPenWidth = 0;  // '0' level ("#LPI")
    int BusPenWidth = 0;  // analog trace, bus outline, spectrum ("#BPI")
    int NPenWidth = 0;    // edges and dense pulse blocks ("#NPI")
    int ZPenWidth = 0;    // 'z' level ("#ZPI")
    int UPenWidth = 0;    // 'x' level ("#UPI")

    corvanta::COLORREF HighColor = 0;    // "#HCO"
    corvanta::COLORREF LowColor = 0;     // "#LCO"
    corvanta::COLORREF BusColor = 0;     // "#BCO"
    corvanta::COLORREF NColor = 0;       // "#NCO"
    corvanta::COLORREF ZColor = 0;       // "#ZCO"
    corvanta::COLORREF UColor = 0;       // "#UCO"
    corvanta::COLORREF TextColor = 0;    // "#TCO"
    corvanta::COLORREF BackColor = 0;    // row background ("#BKCO")
    corvanta::COLORREF SelectColor = 0;  // checked row ("#SCO")
    corvanta::COLORREF BusFillColor = 0; // "#BFCO"

    // Built from the widths and colours of the same name (ReSetAllSignalLabelPen_Brush).
    SignalLabelPen HighPen, LowPen, BusPen, NPen, ZPen, UPen;
    SignalLabelBrush BusFillBrush;

    // ---- render state: set to these start values by every defaults routine ----
    int FirstSegment = 1; // painter: the next segment is the row's first
    int LastX = 0;        // painter: last x of the drawn line
    int LastY = 0;        // painter: last y of the drawn line
    int PrevSampleX = 0;  // analog painter: previous sample's x
    int PainterSpare = 0;
    std::uint8_t CurrentLevel = ' '; // level character reached by the render pass
    std::int64_t CurrentTime = 0;    // time reached by the render pass
    std::string BusValueText;        // bus value of the render pass
    // Analog painter scale.
    int AnalogScaleFlag = 0;
    std::int64_t AnalogMaxCode = 0;
    int AnalogCentre = 0;
    // Dense runs (more changes than pixels).
    int DenseRun = 0;
    double DenseStartX = 0.0;
    int DenseSpare[2] = {};
    std::uint8_t DenseLevels[12] = {}; // level characters seen in the run, painter bytes
    // Analog envelope: x, upper y and lower y of each point.
    std::vector<std::uint32_t> EnvelopeX, EnvelopeUpper, EnvelopeLower;
    // Analog clipping.
    int Clipped = 0;
    int ClippedTop = 0;
    int ClipSpare[2] = {};

    int ChannelFlag = 0; // 1 for an oscilloscope's channel labels

    // Labels come by the ten thousand from one file and go together with their device: they are
    // kept in large blocks of their own (SignalLabelMemory.cpp), not one heap block each.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

// The tallest row a label may have, in pixels: what a settings text may ask for and what a document
// may hold.
inline constexpr int MaxRowHeight = 10000;
// The widest pen and the highest picture number a settings text may give a label.
inline constexpr int MaxPenWidth = 10000;
inline constexpr int MaxImageIndex = 1000;

// The values a module's defaults routine gives a new label. Each module fills one from its model
// defaults (profile section) or its fixed values; doDefaultSignalLabelStruct applies it. Names
// follow the profile keys of the mixed-signal model defaults.
struct SignalLabelDefaults {
    // Logic class (0).
    int TreeItemHeight = 27; // row height of a logic signal
    int BusWave_Pixel = 1;   // bus pen width of logic buses
    corvanta::COLORREF BusWave_Line_Color = 0xFFFF00;
    int nLABusImageIndex = 4;
    int nLAChannelImageIndex = 1;
    // Analog class (1).
    int nDSOWaveTreeItemHeight = 220;
    int nDSOWave_Pixel = 1;
    corvanta::COLORREF rDSOWave_Line_Color = 0x0080FF;
    int nDSOImageIndex = 6;
    // Every class.
    int bFillPath = 1;
    int nShowValueMode = 1;
    int bProbeName_Sketch = 1;
    int HeightWave_Pixel = 1; // the model derives it from the screen's pixel size
    int LowWave_Pixel = 1;
    int NormalWave_Pixel = 1;
    int HiZWave_Pixel = 1;
    int UnknowWave_Pixel = 1;
    corvanta::COLORREF HeightWave_Line_Color = 0x0000FF;
    corvanta::COLORREF LowWave_Line_Color = 0x808080;
    corvanta::COLORREF NormalWave_Line_Color = 0x009600;
    corvanta::COLORREF HiZWave_Line_Color = 0xC80000;
    corvanta::COLORREF UnknowWave_Line_Color = 0x0000C8;
    corvanta::COLORREF Wave_Text_Color = 0xFFFFFF;
    corvanta::COLORREF Wave_BK_Color = 0;
    corvanta::COLORREF Wave_SEL_Color = 0;
    corvanta::COLORREF BusFillPath_Color = 0xC08080;
};

// Fills a label from the defaults. Class 1 makes an analog label (Type 2, analog row height, trace
// pen and image); any other class a logic one (Type 1, logic row height and bus pen, the bus image
// when busFlag is set, else the signal image). Then: ClassIndex 0, CreatedFlag 1, Enable 1, empty
// name, DeviceIndex 0, not a bus and in no bus, Source, FirstBit and BitIndex -1, not selected,
// the shared colours, widths, fill and radix, pens and brush built, render state cleared.
void doDefaultSignalLabelStruct(SignalLabel* label, const SignalLabelDefaults& defaults, int defaultsClass,
                                int busFlag);

// Rebuilds the six pens and the bus-fill brush from the label's widths and colours.
void ReSetAllSignalLabelPen_Brush(SignalLabel* label);

// Empties the name, clears pBus and frees the pens and the brush. The record itself stays.
void FreeOneSignalLableData(SignalLabel* label);

namespace corvanta {
// Sets the render state (everything after the brush) to its start values.
void resetSignalLabelRenderState(SignalLabel& label);
} // namespace corvanta
