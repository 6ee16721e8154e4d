/*
 * Sets a signal label to its defaults, rebuilds its pens and brush from its stored widths and
 * colours, resets those pens and that brush to empty values, and clears its drawing state.
 * doDefaultSignalLabelStruct fills in the colours and widths first. Only then does it call
 * ReSetAllSignalLabelPen_Brush, which reads them, followed by resetSignalLabelRenderState. Every
 * function here that takes a pointer ignores a null one.
 */
#include "SignalLabel.h"

namespace {

// Every pen is solid with a flat cap and miter joins; only the width and colour differ.
SignalLabelPen makePen(int width, corvanta::COLORREF color) {
    return SignalLabelPen{SignalLabelPen::SolidFlatCapMiter, width, color};
}

} // namespace

void doDefaultSignalLabelStruct(SignalLabel* label, const SignalLabelDefaults& d, int defaultsClass, int busFlag) {
    if (!label)
        return;
    // Only class 1 takes the first set of defaults, and any other value takes the second. busFlag
    // matters only in the second set, where it chooses the bus image or the channel image.
    if (defaultsClass == 1) {
        label->Class = 1;
        label->Type = 2;
        label->ImageIndex = d.nDSOImageIndex;
        label->RowHeight[0] = label->RowHeight[1] = d.nDSOWaveTreeItemHeight;
        label->BusColor = d.rDSOWave_Line_Color;
        label->BusPenWidth = d.nDSOWave_Pixel;
    } else {
        label->Class = 0;
        label->Type = 1;
        label->ImageIndex = busFlag ? d.nLABusImageIndex : d.nLAChannelImageIndex;
        label->RowHeight[0] = label->RowHeight[1] = d.TreeItemHeight;
        label->BusColor = d.BusWave_Line_Color;
        label->BusPenWidth = d.BusWave_Pixel;
    }

    // The label starts as a standalone, unselected, enabled signal: not a bus, not in a bus, with
    // its bit indices and source at -1.
    label->ClassIndex = 0;
    label->CreatedFlag = 1;
    label->Enable = 1;
    label->Name.clear();
    label->SketchName = d.bProbeName_Sketch;
    label->DeviceIndex = 0;
    label->IsBus = 0;
    label->IsBusMember = 0;
    label->pBus = nullptr;
    label->FirstBit = -1;
    label->BitIndex = -1;
    label->Source = -1;
    label->Selected = 0;
    label->Fill = d.bFillPath;
    label->TextMode = d.nShowValueMode;

    label->HighColor = d.HeightWave_Line_Color;
    label->LowColor = d.LowWave_Line_Color;
    label->NColor = d.NormalWave_Line_Color;
    label->ZColor = d.HiZWave_Line_Color;
    label->UColor = d.UnknowWave_Line_Color;
    label->TextColor = d.Wave_Text_Color;
    label->BackColor = d.Wave_BK_Color;
    label->SelectColor = d.Wave_SEL_Color;
    label->BusFillColor = d.BusFillPath_Color;
    label->HighPenWidth = d.HeightWave_Pixel;
    label->LowPenWidth = d.LowWave_Pixel;
    label->NPenWidth = d.NormalWave_Pixel;
    label->ZPenWidth = d.HiZWave_Pixel;
    label->UPenWidth = d.UnknowWave_Pixel;

    // The pens must be rebuilt after the widths and colours above are set, since they are made
    // from them.
    ReSetAllSignalLabelPen_Brush(label);
    corvanta::resetSignalLabelRenderState(*label);
}

void ReSetAllSignalLabelPen_Brush(SignalLabel* label) {
    if (!label)
        return;
    label->HighPen = makePen(label->HighPenWidth, label->HighColor);
    label->LowPen = makePen(label->LowPenWidth, label->LowColor);
    label->BusPen = makePen(label->BusPenWidth, label->BusColor);
    label->NPen = makePen(label->NPenWidth, label->NColor);
    label->ZPen = makePen(label->ZPenWidth, label->ZColor);
    label->UPen = makePen(label->UPenWidth, label->UColor);
    label->BusFillBrush = SignalLabelBrush{SignalLabelBrush::Solid, label->BusFillColor};
}

void FreeOneSignalLableData(SignalLabel* label) {
    if (!label)
        return;
    // Only the name, the bus link, the pens and the brush are reset; colours, widths and the
    // drawing state keep their values.
    label->Name.clear();
    label->pBus = nullptr;
    label->HighPen = label->LowPen = label->BusPen = SignalLabelPen{};
    label->NPen = label->ZPen = label->UPen = SignalLabelPen{};
    label->BusFillBrush = SignalLabelBrush{};
}

namespace corvanta {

void resetSignalLabelRenderState(SignalLabel& label) {
    label.FirstSegment = 1;
    label.LastX = label.LastY = label.PrevSampleX = label.PainterSpare = 0;
    for (int v = 0; v < 2; ++v) {
        label.RowTop[v] = label.RowBottom[v] = label.RowEdge[v] = 0;
        label.RowLow2[v] = label.RowHigh[v] = label.RowMiddle[v] = 0;
        label.RowParam[v] = 0;
        label.OnScreen[v] = 0;
        label.DenseSpare[v] = 0;
        label.ClipSpare[v] = 0;
    }
    // The level is reset to a blank character, not to zero like the other fields.
    label.CurrentLevel = ' ';
    label.CurrentTime = 0;
    label.BusValueText.clear();
    label.AnalogScaleFlag = 0;
    label.AnalogMaxCode = 0;
    label.AnalogCentre = 0;
    label.DenseRun = 0;
    label.DenseStartX = 0.0;
    for (auto& b : label.DenseLevels)
        b = 0;
    label.EnvelopeX.clear();
    label.EnvelopeUpper.clear();
    label.EnvelopeLower.clear();
    label.Clipped = 0;
    label.ClippedTop = 0;
}

} // namespace corvanta
