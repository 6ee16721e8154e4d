// The render procedure against a plain reference written from what a capture means to its user:
// each source's levels over time, each lasting from the record that began it to the record that
// ends it, drawn by visiting every record from the first and finding each change's labels by
// searching the label list. The fast procedure (source table, binary search for the left edge,
// backward replay, one scan for the next changes) must leave the same pixels and the same label
// states, on captures that store only changes and on captures that write levels again.
#include "DisplayFixture.h"

#include "display/HimetricPainter.h"
#include "display/LevelRowPainter.h"
#include "display/PaintContext.h"
#include "display/RenderProcedure.h"
#include "display/RowPainter.h"
#include "display/SignalGrouping.h"

#include "kernel/Event.h"

#include <gtest/gtest.h>

#include <map>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// One level of a source as the user reads the capture: it begins at a value whose level differs
// from the source's level before it (or at the source's first value) and lasts until the next
// level begins, or to the capture's end. A value that writes the level the source has begins
// nothing.
struct Level {
    std::uint8_t level;
    std::int64_t record; // the time record that began it
    std::int64_t begin;  // its time
    std::int64_t end;
};

struct Levels {
    std::map<std::int32_t, std::vector<Level>> bySource;
    std::vector<std::int64_t> begunBy; // by value record: the place of the level it began, or -1
};

Levels levelsOf(const ValueChangeStore& s) {
    Levels out;
    const std::int64_t count = s.TimeCount;
    out.begunBy.assign(static_cast<std::size_t>(s.FirstValueIndex[count]), -1);
    for (std::int64_t k = 0; k < count; ++k)
        for (std::int64_t vi = s.FirstValueIndex[k]; vi < s.FirstValueIndex[k + 1]; ++vi) {
            std::vector<Level>& list = out.bySource[s.ValueSourceId[vi]];
            if (!list.empty() && list.back().level == s.ValueLevel[vi])
                continue;
            if (!list.empty())
                list.back().end = s.ChangeTime[k];
            out.begunBy[static_cast<std::size_t>(vi)] = static_cast<std::int64_t>(list.size());
            list.push_back({s.ValueLevel[vi], k, s.ChangeTime[k], s.ChangeTime[count]});
        }
    return out;
}

// The level of a source once time record k has been read; null before its first value.
const Level* levelAfter(const Levels& levels, std::int32_t source, std::int64_t k) {
    const auto it = levels.bySource.find(source);
    if (it == levels.bySource.end())
        return nullptr;
    const Level* found = nullptr;
    for (const Level& l : it->second)
        if (l.record <= k)
            found = &l;
    return found;
}

// A plain render of one job with linear searches, to hold the fast render to. With a tree, a label
// is drawn only when the tree holds it: a label left out of the tree has no row, whatever its last
// on-screen flag says.
void referenceRender(RenderJobStruct& job, const SignalTree* tree = nullptr) {
    const ValueChangeStore& s = *job.store;
    ValueChangeStore& store = *job.store;
    SharedMemControlHandle& d = *job.device;
    const ViewScale& v = job.scale;
    const int row = job.paneRow;
    const std::int64_t count = s.TimeCount;
    if (count == 0)
        return;
    if (v.StartPosition >= s.ChangeTime[count]) {
        store.ReadTimeIndex = count - 1;
        return;
    }
    const Levels levels = levelsOf(s);
    auto shown = [&](const SignalLabel& l) {
        return l.OnScreen[row] && (!tree || tree->findSignalItem(l.DeviceIndex, &l));
    };
    auto forEachLabel = [&](std::int32_t source, auto&& f) {
        for (SignalLabel* l : d.SignalLabelArray)
            if (!l->IsBus && l->Source == source)
                f(*l);
    };
    auto writeBit = [](SignalLabel& bus, int bit, std::uint8_t level) {
        if (bit >= 0 && static_cast<std::size_t>(bit) < bus.BusValueText.size())
            bus.BusValueText[static_cast<std::size_t>(bit)] = static_cast<char>(level);
    };
    auto busOf = [](const SignalLabel& l) { return l.IsBusMember && l.CreatedFlag && l.pBus ? l.pBus : nullptr; };

    // The last record before the pane (record 0 at least): every label takes the level in force
    // after it and the time that level began; a bus its members' bits and the latest time one of
    // them began its level.
    std::int64_t k = 0;
    while (k + 1 < count && v.StartPosition > s.ChangeTime[k + 1])
        ++k;
    store.ReadTimeIndex = k;
    std::map<SignalLabel*, std::int64_t> busBegan;
    for (SignalLabel* l : d.SignalLabelArray) {
        if (l->IsBus)
            continue;
        const Level* now = levelAfter(levels, l->Source, k);
        l->CurrentLevel = now ? now->level : 255;
        l->CurrentTime = now ? now->begin : 0;
        if (SignalLabel* bus = busOf(*l); bus && now) {
            writeBit(*bus, l->BitIndex, now->level);
            const auto [it, added] = busBegan.emplace(bus, now->begin);
            it->second = std::max(it->second, now->begin);
        }
    }
    for (const auto& [bus, began] : busBegan)
        bus->CurrentTime = began;

    HimetricPainter dc(*job.memoryDC);
    dc.setSingleColour(job.singleColour != 0, job.jobColour);
    PaintContext ctx{dc, job, row, v.HimetricWidth};
    const double x0 = std::max(static_cast<double>(s.ChangeTime[k] - v.StartPosition) * v.UnitsPerPosition,
                               -static_cast<double>(v.HimetricWidth));
    for (SignalLabel* l : d.SignalLabelArray)
        if (shown(*l)) {
            l->LastX = l->PrevSampleX = static_cast<int>(x0);
            RowPainter::forLabel(*l).start(ctx, *l, x0);
        }
    store.ReadTimeIndex = k + 1;
    const LevelRowPainter painter;
    double x = x0;
    ++k;
    bool first = true;
    while (x <= v.HimetricWidth + 80) {
        const double step = first ? static_cast<double>(s.ChangeTime[k] - v.StartPosition) * v.UnitsPerPosition
                                  : static_cast<double>(s.ChangeTime[k] - s.ChangeTime[k - 1]) * v.UnitsPerPosition;
        x = first ? std::min(step, 2.0 * v.HimetricWidth) : x + std::min(step, 2.0 * v.HimetricWidth);
        first = false;
        if (k == count)
            break;
        const std::int64_t t = s.ChangeTime[k];
        for (std::int64_t vi = s.FirstValueIndex[k]; vi < s.FirstValueIndex[k + 1]; ++vi) {
            const std::int64_t place = levels.begunBy[static_cast<std::size_t>(vi)];
            if (place < 0)
                continue; // the level goes on
            const std::vector<Level>& list = levels.bySource.at(s.ValueSourceId[vi]);
            const Level& now = list[static_cast<std::size_t>(place)];
            const Level* ended = place > 0 ? &list[static_cast<std::size_t>(place - 1)] : nullptr;
            forEachLabel(s.ValueSourceId[vi], [&](SignalLabel& l) {
                if (shown(l)) {
                    TraceSegment seg;
                    seg.x = x;
                    seg.width = ended ? ended->end - ended->begin : 0;
                    seg.level = ended ? ended->level : 255;
                    painter.segment(ctx, l, seg);
                }
                l.CurrentLevel = now.level;
                l.CurrentTime = now.begin;
                if (SignalLabel* bus = busOf(l)) {
                    if (shown(*bus) && bus->CurrentTime != t) {
                        TraceSegment seg;
                        seg.x = x;
                        seg.first = bus->FirstSegment != 0;
                        RowPainter::forLabel(*bus).segment(ctx, *bus, seg);
                        bus->FirstSegment = 0;
                    }
                    bus->CurrentTime = t;
                    writeBit(*bus, l.BitIndex, now.level);
                }
            });
        }
        ++k;
    }
    for (SignalLabel* l : d.SignalLabelArray) {
        if (!shown(*l))
            continue;
        if (l->IsBus) {
            const bool analog = l->Type == 2 && l->Class == 1;
            if (!analog && l->Type == 1 && x == l->LastX)
                continue;
            TraceSegment seg;
            seg.x = x;
            seg.final = true;
            seg.first = analog ? false : l->FirstSegment != 0;
            RowPainter::forLabel(*l).segment(ctx, *l, seg);
            l->FirstSegment = 0;
        } else if (l->LastX != x) {
            const Level* now = levelAfter(levels, l->Source, k - 1);
            TraceSegment seg;
            seg.x = x;
            seg.final = true;
            seg.level = now ? now->level : 255;
            seg.width = now ? now->end - now->begin : 0;
            painter.segment(ctx, *l, seg);
        }
    }
}

struct LabelState {
    std::uint8_t level;
    std::int64_t time;
    std::string text;
    int lastX, lastY, first;
    bool operator==(const LabelState&) const = default;
};

std::vector<LabelState> statesOf(const SharedMemControlHandle& d) {
    std::vector<LabelState> out;
    for (const SignalLabel* l : d.SignalLabelArray)
        out.push_back({l->CurrentLevel, l->CurrentTime, l->BusValueText, l->LastX, l->LastY, l->FirstSegment});
    return out;
}

// A test name from a case's name.
template <typename C> std::string caseName(const ::testing::TestParamInfo<C>& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

struct Case {
    const char* name;
    int zoomIndex; // -1: zoom to fit
    int startSample;
    std::int64_t startOffset;
    int drawLineMode;
    bool farSource = false; // a label whose source lies far from the others: the table's hashed form
    int rewriteEvery = 0;   // levels written again (MsoSignals::rewriteEvery)
};

class RenderOracle : public ::testing::TestWithParam<Case> {};

TEST_P(RenderOracle, SamePixelsAndLabelStatesAsThePlainAlgorithm) {
    const Case c = GetParam();
    Stage stage(1, 1, QSize(900, 600));
    TestDevice& d = stage.addDevice();
    MsoSignals sig;
    sig.samples = 4096;
    sig.clockHalf = 3; // dense pulses at the wider zooms
    sig.rewriteEvery = c.rewriteEvery;
    d.write(sig);
    // A second label on the clock's source, and a hidden bus member (its bit has no place).
    SignalLabel* copy = AddSignal(&d.h, 1, 0, 1, "CLK2", 0, SignalLabelDefaults{});
    copy->RowHeight[0] = 27;
    d.label("LA_B3")->Enable = 0;
    if (c.farSource)
        AddSignal(&d.h, 1, 0, 1, "FAR", 1 << 24, SignalLabelDefaults{});
    stage.host.drawLine = c.drawLineMode;
    stage.show({"LAPOD A"});
    CY_WriterView& pane = stage.pane();
    if (c.zoomIndex < 0) {
        pane.OnCommand(ID_ZOOM_TO_FIT);
    } else {
        pane.OnSetZoomIndex(c.zoomIndex);
        const std::int64_t start = sig.timeOf(c.startSample) + c.startOffset;
        pane.SetViewScale(1, &start);
        pane.RecomputeScale();
    }
    Stage::settle();

    auto render = [&](bool reference) {
        pane.LockMemoryDC();
        pane.DrawBackground(false);
        pane.PrepareDeviceRows(pane.memoryBitmap().get(), 0, 1, 0, 1);
        RenderJobStruct job = plainJob(stage, d);
        job.memoryDcLock = pane.memoryDcLock();
        if (reference) {
            referenceRender(job);
            pane.UnlockMemoryDC();
        } else {
            RenderProcedure(&job); // gives the lock back
        }
        return std::make_pair(stage.bitmap(), statesOf(d.h));
    };
    const auto [fastImage, fastStates] = render(false);
    const std::int64_t fastIndex = d.h.pSharedMem->ReadTimeIndex;
    const auto [plainImage, plainStates] = render(true);
    EXPECT_EQ(d.h.pSharedMem->ReadTimeIndex, fastIndex);
    EXPECT_TRUE(fastImage == plainImage) << c.name;
    ASSERT_EQ(fastStates.size(), plainStates.size());
    for (std::size_t i = 0; i < fastStates.size(); ++i)
        EXPECT_TRUE(fastStates[i] == plainStates[i]) << c.name << ": label " << d.h.SignalLabelArray[i]->Name;
}

INSTANTIATE_TEST_SUITE_P(
    Views, RenderOracle,
    ::testing::Values(Case{"one us per division mid capture", 9, 900, 0, 0},
                      Case{"100 ns per division between samples", 6, 2500, 37, 0},
                      Case{"dashes at 100 ns per division", 6, 1200, 0, 1},
                      Case{"20 us per division before the capture", 14, 0, -50000, 0},
                      Case{"near the end", 12, 4090, 0, 0}, Case{"after the end", 3, 4200, 0, 0},
                      Case{"zoomed to fit", -1, 0, 0, 0}, Case{"zoomed to fit with dashes", -1, 0, 0, 1},
                      Case{"zoomed to fit with a far source", -1, 0, 0, 0, true},
                      Case{"mid capture with a far source", 9, 900, 0, 0, true},
                      Case{"levels written again at one us per division", 9, 900, 0, 0, false, 5},
                      Case{"levels written again at 100 ns per division", 6, 2500, 37, 0, false, 4},
                      Case{"levels written again with dashes", 6, 1200, 0, 1, false, 5},
                      Case{"levels written again near the end", 12, 4090, 0, 0, false, 3},
                      Case{"levels written again zoomed to fit", -1, 0, 0, 0, false, 5},
                      Case{"levels written again with a far source", 7, 2000, 0, 0, true, 2}),
    caseName<Case>);

// The labels whose state a drawing of the pane shows: those on screen in the tree, and the members
// of the buses on screen, whose bits make the buses' texts.
std::vector<LabelState> drawnStatesOf(const SharedMemControlHandle& d, const SignalTree& tree) {
    const int row = tree.paneRow();
    auto drawn = [&](const SignalLabel* l) {
        return l && tree.findSignalItem(l->DeviceIndex, l) && l->OnScreen[row];
    };
    std::vector<LabelState> out;
    for (const SignalLabel* l : d.SignalLabelArray)
        if (drawn(l) || (l->IsBusMember && drawn(l->pBus)))
            out.push_back({l->CurrentLevel, l->CurrentTime, l->BusValueText, l->LastX, l->LastY, l->FirstSegment});
        else
            out.push_back({}); // not drawn: its render state is nobody's
    return out;
}

// Every label in the tree has the bus membership the tree shows: a member's bus is its parent, its
// first bit its place among the parent's members, its bit its place among the members whose rows
// were shown (-1 for a hidden one); a top-level signal is in no bus.
void expectMembershipAsTheTreeShows(const SignalTree& tree, const std::string& when) {
    for (const auto& top : tree.topLevel()) {
        const SignalLabel* bus = top->label;
        if (top->children.empty()) {
            EXPECT_FALSE(bus->IsBusMember) << when << ": " << bus->Name;
            EXPECT_EQ(bus->pBus, nullptr) << when << ": " << bus->Name;
            EXPECT_EQ(bus->BitIndex, -1) << when << ": " << bus->Name;
            continue;
        }
        EXPECT_FALSE(bus->IsBusMember) << when << ": " << bus->Name;
        int shown = 0;
        for (std::size_t i = 0; i < top->children.size(); ++i) {
            const SignalLabel* member = top->children[i]->label;
            EXPECT_TRUE(member->IsBusMember) << when << ": " << member->Name;
            EXPECT_EQ(member->pBus, bus) << when << ": " << member->Name;
            EXPECT_EQ(member->FirstBit, static_cast<int>(i)) << when << ": " << member->Name;
            EXPECT_EQ(member->BitIndex, member->Enable ? shown++ : -1) << when << ": " << member->Name;
        }
    }
}

// The pane's background and ruler, then the rows of each of the devices prepared and drawn by the
// plain algorithm.
void drawAsPlain(Stage& stage, const std::vector<TestDevice*>& devices) {
    CY_WriterView& pane = stage.pane();
    pane.LockMemoryDC();
    pane.DrawBackground(false);
    {
        HimetricPainter dc(*pane.memoryBitmap());
        pane.DrawRuler(dc, pane.viewScale().XOffset, -800, false);
    }
    for (TestDevice* d : devices) {
        pane.PrepareDeviceRows(pane.memoryBitmap().get(), d->h.DeviceIndex, 1, 0, 1);
        RenderJobStruct job = plainJob(stage, *d);
        referenceRender(job, &stage.tree().model());
    }
    pane.UnlockMemoryDC();
}

// The pane's own drawing of every device against its background and ruler, then each device's
// rows prepared and drawn by the plain algorithm: the same pixels, read indices, and states of the
// labels drawn.
void expectPaneDrawingAsPlain(Stage& stage) {
    CY_WriterView& pane = stage.pane();
    const SignalTree& tree = stage.tree().model();
    pane.ReShow(1);
    expectMembershipAsTheTreeShows(tree, "drawn");
    const QImage paneImage = stage.bitmap();
    std::vector<std::vector<LabelState>> paneStates;
    std::vector<std::int64_t> paneIndices;
    for (const auto& d : stage.host.devices) {
        paneStates.push_back(drawnStatesOf(d->h, tree));
        paneIndices.push_back(d->h.pSharedMem->ReadTimeIndex);
    }

    std::vector<TestDevice*> all;
    for (const auto& d : stage.host.devices)
        all.push_back(d.get());
    drawAsPlain(stage, all);

    EXPECT_TRUE(stage.bitmap() == paneImage);
    for (std::size_t n = 0; n < stage.host.devices.size(); ++n) {
        const SharedMemControlHandle& h = stage.host.devices[n]->h;
        EXPECT_EQ(h.pSharedMem->ReadTimeIndex, paneIndices[n]) << "device " << n;
        const auto plainStates = drawnStatesOf(h, tree);
        ASSERT_EQ(paneStates[n].size(), plainStates.size());
        for (std::size_t i = 0; i < plainStates.size(); ++i)
            EXPECT_TRUE(paneStates[n][i] == plainStates[i])
                << "device " << n << ", label " << h.SignalLabelArray[i]->Name;
    }
}

// The pane's own drawing, which hands the labels it prepares to the render instead of having them
// read again, after the tree or the labels changed since the drawing before: each must leave what
// the plain algorithm leaves from the labels as they are now.
struct TreeChange {
    const char* name;
    std::function<void(Stage&, TestDevice&)> apply;
};

TreeItem* itemOf(Stage& stage, const SignalLabel* label) {
    return stage.tree().model().findSignalItem(label->DeviceIndex, label);
}

GroupingServices servicesOf(Stage& stage) {
    GroupingServices s;
    s.device = [&stage](int i) { return stage.host.device(i); };
    s.addBus = [&stage](int i, const std::string& name) { return stage.host.addBus(i, name); };
    s.busEmptied = [](int, SignalLabel*) {};
    s.info = [](unsigned) {};
    return s;
}

void checkOnly(Stage& stage, const std::vector<const SignalLabel*>& labels) {
    SignalTree& tree = stage.tree().model();
    tree.uncheckAll();
    for (const SignalLabel* label : labels)
        tree.setChecked(itemOf(stage, label), true);
}

void PrintTo(const TreeChange& change, std::ostream* out) {
    *out << change.name;
}

class PaneRenderOracle : public ::testing::TestWithParam<TreeChange> {};

TEST_P(PaneRenderOracle, SamePixelsAndLabelStatesAsThePlainAlgorithmAfterTheChange) {
    Stage stage(1, 1, QSize(900, 900));
    TestDevice& d = stage.addDevice();
    MsoSignals sig;
    sig.samples = 4096;
    sig.clockHalf = 3;
    d.write(sig);
    // A second label on the clock's source: two entries for one source.
    AddSignal(&d.h, 1, 0, 1, "CLK2", 0, SignalLabelDefaults{})->RowHeight[0] = 27;
    stage.show({"LAPOD A", "LAPOD B"});
    CY_WriterView& pane = stage.pane();
    pane.OnSetZoomIndex(9);
    const std::int64_t start = sig.timeOf(900);
    pane.SetViewScale(1, &start);
    pane.RecomputeScale();
    Stage::settle();
    pane.ReShow(1); // a drawing before the change

    GetParam().apply(stage, d);
    stage.repaintTrees();
    expectPaneDrawingAsPlain(stage);
}

// Two devices shown in one pane, the first with more labels than the second (which writes levels
// again, as a file device does), rows of both on screen.
void showTwoDevices(Stage& stage, TestDevice& first, TestDevice& second) {
    MsoSignals sig;
    sig.samples = 4096;
    sig.clockHalf = 3;
    first.write(sig);
    sig.clockHalf = 5;
    sig.countEvery = 16;
    sig.rewriteEvery = 3; // a file device's capture, which writes levels again
    second.write(sig);
    for (const char* name : {"CLK2", "CLK3"})
        AddSignal(&first.h, 1, 0, 1, name, 0, SignalLabelDefaults{})->RowHeight[0] = 27;
    stage.show({"LAPOD A", "LAPOD B"});
    stage.pane().OnSetZoomIndex(10);
    Stage::settle();
    ASSERT_TRUE(second.label("LA_A0")->OnScreen[0] && second.label("LA_B0")->OnScreen[0]);
}

// Two devices drawn one after the other into one pane.
TEST(PaneRenderOracle, EachOfTwoDevicesDrawnAsByThePlainAlgorithm) {
    Stage stage(1, 1, QSize(900, 1400));
    TestDevice& first = stage.addDevice();
    TestDevice& second = stage.addDevice();
    ASSERT_NO_FATAL_FAILURE(showTwoDevices(stage, first, second));
    expectPaneDrawingAsPlain(stage);
}

// A device whose store is held while the pane draws is left out of the drawing: its rows show
// their bare bands under the ruler, as the background draws them, and not the trace of an earlier
// drawing; the other device is drawn. So at once while the store stays held, and the device is
// drawn again once it is free.
TEST(PaneRenderOracle, ADeviceWhoseStoreIsHeldShowsItsBareRowsBesideTheOtherDrawnOne) {
    Stage stage(1, 1, QSize(900, 1400));
    TestDevice& first = stage.addDevice();
    TestDevice& second = stage.addDevice();
    ASSERT_NO_FATAL_FAILURE(showTwoDevices(stage, first, second));
    CY_WriterView& pane = stage.pane();
    pane.ReShow(1); // both drawn: the second device's rows hold its trace
    const QImage bothDrawn = stage.bitmap();

    ASSERT_TRUE(StoreHandOver::takeForWrite(&second.h, 1000));
    const auto expectFirstAloneDrawn = [&](const char* when) {
        pane.ReShow(1);
        const QImage paneImage = stage.bitmap();
        drawAsPlain(stage, {&first});
        EXPECT_TRUE(stage.bitmap() == paneImage) << when;
        EXPECT_FALSE(paneImage == bothDrawn) << when;
    };
    expectFirstAloneDrawn("the store taken since the last drawing");
    expectFirstAloneDrawn("the store still held at the next drawing");

    StoreHandOver::makeFree(&second.h);
    pane.ReShow(1);
    EXPECT_TRUE(stage.bitmap() == bothDrawn);
}

// A tree taller than the pane, scrolled so that a bus lies wholly above the screen, a bus has its
// own row above the screen and members on it, and plain signals lie below: the pane prepares and
// follows only the labels of the items on screen, and draws what the plain algorithm draws.
TEST(PaneRenderOracle, RowsOnScreenDrawnAsByThePlainAlgorithmWithItemsAboveAndBelowTheScreen) {
    Stage stage(1, 1, QSize(900, 330));
    TestDevice& d = stage.addDevice();
    MsoSignals sig;
    sig.samples = 4096;
    sig.clockHalf = 3;
    d.write(sig);
    for (const char* name : {"CLK2", "CLK3"})
        AddSignal(&d.h, 1, 0, 1, name, 0, SignalLabelDefaults{})->RowHeight[0] = 27;
    stage.show({"LAPOD A", "LAPOD B"});
    CY_WriterView& pane = stage.pane();
    pane.OnSetZoomIndex(9);
    const std::int64_t start = sig.timeOf(900);
    pane.SetViewScale(1, &start);
    pane.RecomputeScale();
    stage.tree().setVerticalPosition(12);
    stage.repaintTrees();

    const SignalTree& tree = stage.tree().model();
    const auto onScreen = [&](const char* name) { return d.label(name)->OnScreen[0] != 0; };
    ASSERT_FALSE(onScreen("LAPOD A"));
    ASSERT_FALSE(onScreen("LAPOD B"));
    ASSERT_TRUE(onScreen("LA_B3"));
    ASSERT_FALSE(onScreen("CLK2"));
    const SignalTree::TopLevelRun run = tree.shownRun();
    ASSERT_GT(run.begin, 0u);
    ASSERT_LT(run.end, tree.topLevel().size());
    expectPaneDrawingAsPlain(stage);

    // The members of the bus above the screen change places. A drawing of the pane before the
    // tree's layout gives them their new places; so does the layout, after which the pane's
    // preparation does not visit them.
    ReverseChildren(stage.tree().model(), itemOf(stage, d.label("LAPOD A")));
    pane.ReShow(1);
    expectMembershipAsTheTreeShows(tree, "members reversed above the screen, drawn before the layout");
    ReverseChildren(stage.tree().model(), itemOf(stage, d.label("LAPOD A")));
    d.label("LA_A2")->Enable = 0;
    stage.repaintTrees();
    ASSERT_FALSE(onScreen("LA_A0"));
    expectMembershipAsTheTreeShows(tree, "members reversed above the screen");
    expectPaneDrawingAsPlain(stage);
}

// The pane may draw after the tree changed and before the tree lays its rows out again (a capture
// arrives between a command and the tree's paint): the labels must have the changed tree's
// membership then, and keep it when the tree lays them out.
TEST_P(PaneRenderOracle, MembershipFollowsTheChangeBeforeAndAfterTheTreesLayout) {
    Stage stage(1, 1, QSize(900, 900));
    TestDevice& d = stage.addDevice();
    MsoSignals sig;
    d.write(sig);
    AddSignal(&d.h, 1, 0, 1, "CLK2", 0, SignalLabelDefaults{})->RowHeight[0] = 27;
    stage.show({"LAPOD A", "LAPOD B"});
    stage.pane().ReShow(1);
    expectMembershipAsTheTreeShows(stage.tree().model(), "before the change");

    GetParam().apply(stage, d);
    stage.pane().ReShow(1);
    if (std::string(GetParam().name) != "member hidden") // a hidden row counts once the tree lays it out
        expectMembershipAsTheTreeShows(stage.tree().model(), "drawn before the tree's layout");
    stage.tree().repaint();
    expectMembershipAsTheTreeShows(stage.tree().model(), "after the tree's layout");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PaneRenderOracle,
    ::testing::Values(
        TreeChange{"scrolled",
                   [](Stage& stage, TestDevice&) {
                       const std::int64_t later = stage.pane().viewScale().StartPosition + 3000;
                       stage.pane().SetViewScale(1, &later);
                       stage.pane().RecomputeScale();
                   }},
        TreeChange{"bus collapsed",
                   [](Stage& stage, TestDevice& d) { itemOf(stage, d.label("LAPOD A"))->expanded = false; }},
        TreeChange{"member hidden", [](Stage&, TestDevice& d) { d.label("LA_B3")->Enable = 0; }},
        TreeChange{"bus dissolved",
                   [](Stage& stage, TestDevice& d) {
                       checkOnly(stage, {d.label("LAPOD B")});
                       SignalTree& tree = stage.tree().model();
                       ASSERT_EQ(DissolveCheckedBuses({&tree}, tree, servicesOf(stage)), 1);
                   }},
        TreeChange{"bus made of two members",
                   [](Stage& stage, TestDevice& d) {
                       checkOnly(stage, {d.label("LA_B1"), d.label("LA_B0")});
                       SignalTree& tree = stage.tree().model();
                       ASSERT_FALSE(CreateBusFromChecked({&tree}, tree, servicesOf(stage)).empty());
                   }},
        TreeChange{"members in reverse tree order",
                   [](Stage& stage, TestDevice& d) {
                       ReverseChildren(stage.tree().model(), itemOf(stage, d.label("LAPOD A")));
                   }},
        TreeChange{"copy moved before its source's first label",
                   [](Stage& stage, TestDevice& d) {
                       checkOnly(stage, {d.label("CLK2")});
                       MoveCheckedItems(stage.tree().model(), itemOf(stage, d.label("LAPOD A")), DropBefore,
                                        servicesOf(stage));
                   }},
        TreeChange{"label left out of the tree",
                   [](Stage& stage, TestDevice& d) { stage.tree().DeleteItem(itemOf(stage, d.label("LA_B2"))); }}),
    caseName<TreeChange>);

} // namespace
