/*
 * Checks the signal-label record and the label list of a SharedMemControlHandle. It covers how
 * doDefaultSignalLabelStruct resets a label from SignalLabelDefaults by class and bus flag, how
 * pens and brushes are rebuilt and dropped, how adders and lookups treat SignalLabelArray, the
 * mixed pod-and-analog set, and the double-mode enable rules. distinctDefaults gives every default
 * its own value, so a field copied from the wrong one shows. ListFixture gives each list test a
 * handle with DeviceIndex 4 and empties its list afterwards.
 */
#include "kit/MixedSignalSet.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

namespace {

// Defaults with every value distinct from the record's own start values, so a field that is not
// taken from them shows.
SignalLabelDefaults distinctDefaults() {
    SignalLabelDefaults d;
    // TreeItemHeight, BusWave_* and the nLA* images feed class-0 labels, and the nDSO* and rDSO*
    // values feed class-1 labels, as ClassAndBusFlagChooseTheClassValues checks.
    d.TreeItemHeight = 31;
    d.BusWave_Pixel = 3;
    d.BusWave_Line_Color = 0x010203;
    d.nLABusImageIndex = 14;
    d.nLAChannelImageIndex = 11;
    d.nDSOWaveTreeItemHeight = 230;
    d.nDSOWave_Pixel = 4;
    d.rDSOWave_Line_Color = 0x0A0B0C;
    d.nDSOImageIndex = 16;
    d.bFillPath = 1;
    d.nShowValueMode = 2;
    d.bProbeName_Sketch = 1;
    d.HeightWave_Pixel = 5;
    d.LowWave_Pixel = 6;
    d.NormalWave_Pixel = 7;
    d.HiZWave_Pixel = 8;
    d.UnknowWave_Pixel = 9;
    // The five wave pens take colours 0x100000 to 0x500000 and widths 5 to 9, so each pen shows
    // which default it came from.
    d.HeightWave_Line_Color = 0x100000;
    d.LowWave_Line_Color = 0x200000;
    d.NormalWave_Line_Color = 0x300000;
    d.HiZWave_Line_Color = 0x400000;
    d.UnknowWave_Line_Color = 0x500000;
    d.Wave_Text_Color = 0x600000;
    d.Wave_BK_Color = 0x700000;
    d.Wave_SEL_Color = 0x800000;
    d.BusFillPath_Color = 0x900000;
    return d;
}

// Every pen the record builds is solid with a flat cap and mitred joins, so expected pens differ
// only in width and colour.
SignalLabelPen pen(int width, corvanta::COLORREF color) {
    return {SignalLabelPen::SolidFlatCapMiter, width, color};
}

struct ListFixture : ::testing::Test {
    SharedMemControlHandle h;
    SignalLabelDefaults d = distinctDefaults();
    // The adders copy this device index into each label they make.
    void SetUp() override { h.DeviceIndex = 4; }
    // Labels left in the list are freed after each test, so none carries over into the next.
    void TearDown() override { RemoveAllSignalProbe(&h); }
};

} // namespace

// Class 0 gives type 1 with the logic images (11 for a channel, 14 for a bus), row height 31 and a
// bus pen of 3 and 0x010203. Class 1 gives type 2, image 16 even for a bus, height 230 and a bus
// pen of 4 and 0x0A0B0C.
TEST(SignalLabelDefaults, ClassAndBusFlagChooseTheClassValues) {
    const SignalLabelDefaults d = distinctDefaults();
    struct Case {
        int cls, bus;
        int type, image, height, busWidth;
        corvanta::COLORREF busColor;
    };
    const Case cases[] = {
        {0, 0, 1, 11, 31, 3, 0x010203},
        {0, 1, 1, 14, 31, 3, 0x010203},
        {1, 0, 2, 16, 230, 4, 0x0A0B0C},
        {1, 1, 2, 16, 230, 4, 0x0A0B0C},
    };
    for (const Case& c : cases) {
        SignalLabel label;
        doDefaultSignalLabelStruct(&label, d, c.cls, c.bus);
        SCOPED_TRACE(::testing::Message() << "class " << c.cls << " bus " << c.bus);
        EXPECT_EQ(label.Class, c.cls);
        EXPECT_EQ(label.Type, c.type);
        EXPECT_EQ(label.ImageIndex, c.image);
        EXPECT_EQ(label.RowHeight[0], c.height);
        EXPECT_EQ(label.RowHeight[1], c.height);
        EXPECT_EQ(label.BusPen, pen(c.busWidth, c.busColor));
    }
}

// A label that was already used is reset in full: links, selection and flags go back to their
// start values, display settings come from the defaults, and per-paint state is cleared.
TEST(SignalLabelDefaults, SharedValuesPensAndRenderState) {
    SignalLabel label;
    // A label that has been used: named, in a bus, painted.
    label.Name = "old";
    label.pBus = &label;
    label.IsBusMember = 1;
    label.Source = 12;
    label.Selected = 1;
    label.DeviceIndex = 3;
    label.ClassIndex = 2;
    label.CreatedFlag = 0;
    label.Enable = 0;
    label.CurrentLevel = '1';
    label.CurrentTime = 999;
    label.FirstSegment = 0;
    label.RowEdge[1] = 40;
    label.RowParam[0] = 12;
    label.BusValueText = "0xFF";
    label.EnvelopeX = {1, 2, 3};
    label.DenseLevels[3] = 'x';
    label.Clipped = 1;

    doDefaultSignalLabelStruct(&label, distinctDefaults(), 0, 0);
    EXPECT_EQ(label.Name, "");
    EXPECT_EQ(label.pBus, nullptr);
    EXPECT_EQ(label.IsBus, 0);
    EXPECT_EQ(label.IsBusMember, 0);
    EXPECT_EQ(label.Source, -1);
    EXPECT_EQ(label.FirstBit, -1);
    EXPECT_EQ(label.BitIndex, -1);
    EXPECT_EQ(label.Selected, 0);
    EXPECT_EQ(label.DeviceIndex, 0);
    EXPECT_EQ(label.ClassIndex, 0);
    EXPECT_EQ(label.CreatedFlag, 1);
    EXPECT_EQ(label.Enable, 1);
    // TextMode takes nShowValueMode, Fill takes bFillPath and SketchName takes bProbeName_Sketch.
    EXPECT_EQ(label.SketchName, 1);
    EXPECT_EQ(label.Fill, 1);
    EXPECT_EQ(label.TextMode, 2);
    EXPECT_EQ(label.TextColor, 0x600000u);
    EXPECT_EQ(label.BackColor, 0x700000u);
    EXPECT_EQ(label.SelectColor, 0x800000u);
    // The High, Low, N, Z and U pens take the Height, Low, Normal, HiZ and Unknow wave widths and
    // colours, in that order.
    EXPECT_EQ(label.HighPen, pen(5, 0x100000));
    EXPECT_EQ(label.LowPen, pen(6, 0x200000));
    EXPECT_EQ(label.NPen, pen(7, 0x300000));
    EXPECT_EQ(label.ZPen, pen(8, 0x400000));
    EXPECT_EQ(label.UPen, pen(9, 0x500000));
    EXPECT_EQ(label.BusFillBrush, (SignalLabelBrush{SignalLabelBrush::Solid, 0x900000}));
    // Render state back to its start values.
    EXPECT_EQ(label.CurrentLevel, ' ');
    EXPECT_EQ(label.CurrentTime, 0);
    EXPECT_EQ(label.FirstSegment, 1);
    EXPECT_EQ(label.RowEdge[1], 0);
    EXPECT_EQ(label.RowParam[0], 0);
    EXPECT_EQ(label.BusValueText, "");
    EXPECT_TRUE(label.EnvelopeX.empty());
    EXPECT_EQ(label.DenseLevels[3], 0);
    EXPECT_EQ(label.Clipped, 0);
}

// Widths and colours written into the label reach its pens and brush only through
// ReSetAllSignalLabelPen_Brush.
TEST(SignalLabelDefaults, PensFollowTheirWidthsAndColoursAndFreeingDropsThem) {
    SignalLabel label;
    doDefaultSignalLabelStruct(&label, distinctDefaults(), 1, 1);
    label.HighPenWidth = 2;
    label.BusColor = 0x00FF00;
    label.BusFillColor = 0x123456;
    EXPECT_EQ(label.HighPen, pen(5, 0x100000)); // not rebuilt yet
    ReSetAllSignalLabelPen_Brush(&label);
    EXPECT_EQ(label.HighPen, pen(2, 0x100000));
    EXPECT_EQ(label.BusPen, pen(4, 0x00FF00));
    EXPECT_EQ(label.BusFillBrush.Color, 0x123456u);

    label.Name = "CH1";
    label.pBus = &label;
    // Freeing clears the name and bus link and sets the style of every pen and of the brush to
    // None.
    FreeOneSignalLableData(&label);
    EXPECT_EQ(label.Name, "");
    EXPECT_EQ(label.pBus, nullptr);
    for (const SignalLabelPen* p :
         {&label.HighPen, &label.LowPen, &label.BusPen, &label.NPen, &label.ZPen, &label.UPen})
        EXPECT_EQ(p->Style, SignalLabelPen::None);
    EXPECT_EQ(label.BusFillBrush.Style, SignalLabelBrush::None);
}

TEST_F(ListFixture, AddersSetTheirFieldsAndAppendInOrder) {
    SignalLabel* bus = AddBus(&h, 1, 0, 4, "POD", d);
    SignalLabel* bit = AddSignalUnderBus(&h, 1, 0, 1, bus, 5, "POD_5", 5, d);
    // The plain signal takes Type 2 and Class 1 from its second and third arguments, and Source
    // 20.
    SignalLabel* plain = AddSignal(&h, 2, 1, 6, "Trace", 20, d);
    ASSERT_TRUE(bus && bit && plain);
    ASSERT_EQ(h.SignalLabelArray.size(), 3u);
    EXPECT_EQ(h.SignalLabelArray[0], bus);
    EXPECT_EQ(h.SignalLabelArray[1], bit);
    EXPECT_EQ(h.SignalLabelArray[2], plain);

    EXPECT_EQ(bus->IsBus, 1);
    EXPECT_EQ(bus->pBus, bus);
    EXPECT_EQ(bus->Source, -1);
    EXPECT_EQ(bus->FirstBit, -1);
    EXPECT_EQ(bus->ImageIndex, 4); // the argument, not the defaults' bus image
    EXPECT_EQ(bus->Name, "POD");

    EXPECT_EQ(bit->IsBusMember, 1);
    EXPECT_EQ(bit->IsBus, 0);
    EXPECT_EQ(bit->pBus, bus);
    EXPECT_EQ(bit->FirstBit, 5);
    EXPECT_EQ(bit->BitIndex, 5);
    EXPECT_EQ(bit->Source, 5);

    EXPECT_EQ(plain->Type, 2);
    EXPECT_EQ(plain->Class, 1);
    EXPECT_EQ(plain->IsBusMember, 0);
    EXPECT_EQ(plain->pBus, nullptr);
    EXPECT_EQ(plain->Source, 20);
    EXPECT_EQ(plain->BitIndex, -1);
    for (const SignalLabel* l : h.SignalLabelArray)
        EXPECT_EQ(l->DeviceIndex, 4);
}

// A missing bus or handle makes an adder return nullptr without touching the list.
TEST_F(ListFixture, BadArgumentsAppendNothing) {
    EXPECT_EQ(AddSignalUnderBus(&h, 1, 0, 1, nullptr, 0, "orphan", 0, d), nullptr);
    EXPECT_EQ(AddSignal(nullptr, 1, 0, 1, "x", 0, d), nullptr);
    EXPECT_EQ(AddBus(nullptr, 1, 0, 1, "x", d), nullptr);
    EXPECT_TRUE(h.SignalLabelArray.empty());
}

TEST_F(ListFixture, FindingLabelsAndWalkingTheSelection) {
    for (int i = 0; i < 5; ++i)
        AddSignal(&h, 1, 0, 1, "S" + std::to_string(i), i, d);
    h.SignalLabelArray[1]->Selected = 1;
    h.SignalLabelArray[4]->Selected = 1;

    EXPECT_EQ(GetFirstSelectChannel(&h), 1);
    // GetNextSelectChannel searches after the given position: from 1 it finds 4, and past the last
    // selection, or from a position outside the list, it returns -1.
    EXPECT_EQ(GetNextSelectChannel(&h, 1), 4);
    EXPECT_EQ(GetNextSelectChannel(&h, 4), -1); // after the last
    EXPECT_EQ(GetNextSelectChannel(&h, 99), -1);
    EXPECT_EQ(GetNextSelectChannel(&h, -7), -1);

    EXPECT_EQ(GetChannelSPtr(&h, 3), h.SignalLabelArray[3]);
    EXPECT_EQ(GetChannelSPtr(&h, 5), nullptr);
    EXPECT_EQ(GetChannelSPtr(&h, -1), nullptr);
    // The index is found by pointer, so a label that is not in the list, or nullptr, gives -1.
    EXPECT_EQ(GetIndexFromSignalStructPtr(&h, h.SignalLabelArray[2]), 2);
    SignalLabel stranger;
    EXPECT_EQ(GetIndexFromSignalStructPtr(&h, &stranger), -1);
    EXPECT_EQ(GetIndexFromSignalStructPtr(&h, nullptr), -1);

    h.SignalLabelArray[1]->Selected = 0;
    h.SignalLabelArray[4]->Selected = 0;
    EXPECT_EQ(GetFirstSelectChannel(&h), -1);

    RemoveAllSignalProbe(&h);
    EXPECT_TRUE(h.SignalLabelArray.empty());
    EXPECT_EQ(GetFirstSelectChannel(&h), -1);
}

// The set holds 31 labels: the pod A, pod B and analog buses first, then nine pod A bits, nine pod
// B bits and ten analog bits, each group running from its highest bit down.
TEST_F(ListFixture, TheMixedSignalSet) {
    // A colour of its own shows that the analog bus pen takes rDSOWave_Line_Color.
    d.rDSOWave_Line_Color = 0x0080FF;
    SignalLabel* analog = corvanta::addMixedSignalSet(&h, d, "Logic Analyzer", "DSO ");
    ASSERT_NE(analog, nullptr);
    const auto& list = h.SignalLabelArray;
    ASSERT_EQ(list.size(), 3u + 9 + 9 + 10);
    EXPECT_EQ(list[0]->Name, "Logic AnalyzerPOD A");
    EXPECT_EQ(list[1]->Name, "Logic AnalyzerPOD B");
    EXPECT_EQ(list[2], analog);
    EXPECT_EQ(analog->Name, "DSO ");
    EXPECT_EQ(analog->Type, 2);
    EXPECT_EQ(analog->Class, 1);
    EXPECT_EQ(analog->ClassIndex, 0);
    EXPECT_EQ(analog->BusPen, pen(4, 0x0080FF));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i]->IsBus, 1);
        EXPECT_EQ(list[i]->Type, 1);
        EXPECT_EQ(list[i]->ImageIndex, 14);
    }

    struct Bit {
        int index;
        const char* name;
        int source, bit;
        const SignalLabel* bus;
        int cls, image;
    };
    // Sources run on through the groups: pod A bits 0 to 8 take sources 0 to 8, pod B bits take 9
    // to 17, and analog bits 0 to 9 take 18 to 27. Analog bits have Class 1 and image 1 but Type
    // 1.
    const Bit bits[] = {
        {3, "Logic Analyzer_A8", 8, 8, list[0], 0, 11},   {11, "Logic Analyzer_A0", 0, 0, list[0], 0, 11},
        {12, "Logic Analyzer_B8", 17, 8, list[1], 0, 11}, {20, "Logic Analyzer_B0", 9, 0, list[1], 0, 11},
        {21, "DSO _Bit9", 27, 9, analog, 1, 1},           {30, "DSO _Bit0", 18, 0, analog, 1, 1},
    };
    for (const Bit& b : bits) {
        const SignalLabel* l = list[b.index];
        SCOPED_TRACE(b.name);
        EXPECT_EQ(l->Name, b.name);
        EXPECT_EQ(l->Source, b.source);
        EXPECT_EQ(l->BitIndex, b.bit);
        EXPECT_EQ(l->pBus, b.bus);
        EXPECT_EQ(l->IsBusMember, 1);
        EXPECT_EQ(l->Type, 1);
        EXPECT_EQ(l->Class, b.cls);
        EXPECT_EQ(l->ImageIndex, b.image);
    }
    // Every source 0-27 exactly once.
    std::vector<int> seen(28, 0);
    // Buses hold source -1 and are skipped; at() throws if any source is 28 or more.
    for (const SignalLabel* l : list)
        if (l->Source >= 0)
            ++seen.at(std::size_t(l->Source));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 28);
}

TEST(ChannelEnable, SingleChannelRules) {
    const corvanta::ChannelEnableRule mso{17, 9};
    struct Case {
        int source, cls, on;
        bool doubleMode;
        int result, enableAfter;
    };
    // In double mode a Class-1 label with source 18 cannot be switched on, though it can be
    // switched off. setSignalEnable returns 1 and writes Enable when the change is allowed, and
    // returns 0 and leaves Enable as it was when refused.
    const Case cases[] = {
        {18, 1, 1, true, 0, 0},  // an analog bit cannot be enabled in double mode
        {18, 1, 0, true, 1, 0},  // but can be disabled
        {17, 0, 1, true, 1, 1},  // pod B's last channel is fine
        {18, 1, 1, false, 1, 1}, // any source in other modes
        {-1, 0, 1, true, 1, 1},  // a bus
    };
    for (const Case& c : cases) {
        SignalLabel label;
        label.Source = c.source;
        label.Class = c.cls;
        label.Enable = 0;
        EXPECT_EQ(corvanta::setSignalEnable(&label, c.on, c.doubleMode, mso), c.result) << c.source;
        EXPECT_EQ(label.Enable, c.enableAfter) << c.source;
    }
    // The source-only check refuses source -1 in both modes and refuses source 18 only in double
    // mode.
    EXPECT_EQ(corvanta::signalCanEnable(-1, false, mso), 0);
    EXPECT_EQ(corvanta::signalCanEnable(17, true, mso), 1);
    EXPECT_EQ(corvanta::signalCanEnable(18, true, mso), 0);
    EXPECT_EQ(corvanta::signalCanEnable(18, false, mso), 1);
    SignalLabel analog;
    analog.Class = 1;
    // The label overload decides by Class alone: Class 1 is refused in double mode.
    EXPECT_EQ(corvanta::signalCanEnable(&analog, true), 0);
    EXPECT_EQ(corvanta::signalCanEnable(&analog, false), 1);
    analog.Class = 0;
    EXPECT_EQ(corvanta::signalCanEnable(&analog, true), 1);
}

// In double mode the pass keeps pod A's flags, switches every pod B channel on and every analog
// bit off, and enables a bus only if one of its members is enabled. It returns 1 when it changed a
// flag and 0 otherwise; outside double mode it enables every label.
TEST_F(ListFixture, CheckAllChannelEnableFitsTheFlagsToTheMode) {
    const corvanta::ChannelEnableRule mso{17, 9};
    corvanta::addMixedSignalSet(&h, d, "LA", "DSO");
    auto bySource = [&](int source) {
        for (SignalLabel* l : h.SignalLabelArray)
            if (l->Source == source)
                return l;
        return static_cast<SignalLabel*>(nullptr);
    };
    for (int s = 0; s <= 8; ++s)
        bySource(s)->Enable = 0; // pod A off
    bySource(12)->Enable = 0;    // one pod B channel off

    EXPECT_EQ(corvanta::checkAllChannelEnable(&h, true, mso), 1);
    for (int s = 0; s <= 8; ++s)
        EXPECT_EQ(bySource(s)->Enable, 0) << "pod A keeps its flags";
    for (int s = 9; s <= 17; ++s)
        EXPECT_EQ(bySource(s)->Enable, 1) << s;
    for (int s = 18; s <= 27; ++s)
        EXPECT_EQ(bySource(s)->Enable, 0) << s;
    EXPECT_EQ(h.SignalLabelArray[0]->Enable, 0) << "pod A bus has no enabled member";
    EXPECT_EQ(h.SignalLabelArray[1]->Enable, 1);
    EXPECT_EQ(h.SignalLabelArray[2]->Enable, 0) << "analog bus";
    EXPECT_EQ(corvanta::checkAllChannelEnable(&h, true, mso), 0) << "nothing left to change";

    EXPECT_EQ(corvanta::checkAllChannelEnable(&h, false, mso), 1);
    for (const SignalLabel* l : h.SignalLabelArray)
        EXPECT_EQ(l->Enable, 1) << l->Name;
}
