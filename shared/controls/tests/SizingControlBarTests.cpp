/*
 * Tests for CSizingControlBar: creation and the process-wide bar list, minimum and maximum bounds,
 * docked geometry and hit testing, the close and collapse buttons, edge dragging, and saving and
 * loading sizes through the profile, including values that must be clamped to the desktop and
 * randomly mutated files. Each test gets a fresh QMainWindow and a ScopedProfile. Bars are made
 * with makeBar, get their bounds, are docked or floated, and the frame is shown last so that
 * layout has run before any geometry is read. TearDown destroys the frame and then expects the bar
 * list to be empty, so a test that takes a bar off the list puts it back or deletes it.
 */
#include "ProfileMutation.h"
#include "TestSupport.h"
#include "controls/SizingControlBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRubberBand>
#include <QScreen>
#include <gtest/gtest.h>

using namespace corvanta::bars;
using corvanta::test::mouseClick;
using corvanta::test::mouseMove;
using corvanta::test::mousePress;
using corvanta::test::mouseRelease;
using corvanta::test::settle;

namespace {

// Every test bar is a visible child that starts at the top with fly-by help and dynamic sizing.
constexpr unsigned int kStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

class SizingBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QLabel(QStringLiteral("view")));
        frame->resize(1000, 700);
    }

    void TearDown() override {
        // The frame is reset before the check, so bars still alive are expected to leave the list
        // as the frame is destroyed.
        frame.reset();
        EXPECT_EQ(CSizingControlBar::BarListSize(), 0u) << "bars left in the list";
    }

    CSizingControlBar* makeBar(const char* title, unsigned int id, QSize size, bool gripper = true,
                               bool collapse = true) {
        auto* bar = new CSizingControlBar;
        // EXPECT rather than ASSERT: a failed Create is reported, but the bar is still returned to
        // the caller.
        EXPECT_TRUE(bar->Create(QString::fromLatin1(title), frame.get(), size, gripper, collapse, id, kStyle));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        return bar;
    }

    void showFrame() {
        frame->show();
        settle();
    }

    std::unique_ptr<QMainWindow> frame;
    corvanta::test::ScopedProfile profile;
};

TEST_F(SizingBarTest, MinimumAndMaximumSizesHaveTheirLowerBounds) {
    CSizingControlBar* plain = makeBar("plain", 0xE821, {200, 100}, true, false);
    // The minimum width is raised to at least 20, so (5, 30) becomes (20, 30). A maximum below the
    // minimum is raised to the minimum.
    plain->SetMinSize(5, 30);
    EXPECT_EQ(plain->sizeMin, QSize(20, 30));
    plain->SetMaxSize(10, 10);
    EXPECT_EQ(plain->sizeMax, QSize(20, 30));

    // With a collapse button the expanded size leaves room for the 70x12 button.
    CSizingControlBar* collapsing = makeBar("collapsing", 0xE822, {200, 100});
    collapsing->SetMinSize(5, 30);
    collapsing->SetMaxSize(10, 10);
    // With a collapse button the maximum is at least the minimum plus the 70x12 button: (20+70,
    // 30+12) = (90, 42). A larger maximum is kept as given.
    EXPECT_EQ(collapsing->sizeMax, QSize(90, 42));
    collapsing->SetMaxSize(300, 150);
    EXPECT_EQ(collapsing->sizeMax, QSize(300, 150));
}

TEST_F(SizingBarTest, CreateTakesTheDefaultSizeGripperAndStyleAndEntersTheBarList) {
    CSizingControlBar* bar = makeBar("Output", 0xE827, {80, 60}, true, true);
    EXPECT_TRUE(bar->IsWindow());
    EXPECT_EQ(bar->sizeHorz, QSize(80, 60));
    EXPECT_EQ(bar->sizeVert, QSize(80, 60));
    EXPECT_EQ(bar->sizeFloat, QSize(80, 60));
    EXPECT_EQ(bar->gripperSize, 12);
    EXPECT_TRUE(bar->hasCollapseButton);
    // Only the bits inside CBRS_ALL are kept as the bar style.
    EXPECT_EQ(bar->GetBarStyle(), kStyle & CBRS_ALL);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Output"));
    EXPECT_EQ(CSizingControlBar::IndexInBarList(bar), 0);
    // Creating the same bar a second time fails.
    EXPECT_FALSE(bar->Create(QStringLiteral("again"), frame.get(), {10, 10}, false, false, 1, kStyle));

    CSizingControlBar* bare = makeBar("Tree", 0xE822, {180, 80}, false, true);
    EXPECT_EQ(bare->gripperSize, 0);
    EXPECT_EQ(CSizingControlBar::IndexInBarList(bare), 1);

    // DestroyWindow takes the bar off the list, and the bars after it move up one place.
    EXPECT_TRUE(bar->DestroyWindow());
    EXPECT_FALSE(bar->IsWindow());
    EXPECT_EQ(CSizingControlBar::IndexInBarList(bar), -1);
    EXPECT_EQ(CSizingControlBar::IndexInBarList(bare), 0);
    delete bar;
    // A bar deleted without DestroyWindow leaves the list too.
    delete bare;
    EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
}

TEST_F(SizingBarTest, CreateWithoutAFrameFails) {
    CSizingControlBar bar;
    EXPECT_FALSE(bar.Create(QStringLiteral("x"), nullptr, {100, 100}, true, true, 1, kStyle));
    EXPECT_FALSE(bar.IsWindow());
    EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
}

// Each docking side has its own dock-bar id, orientation and collapse-button shape: lying along
// top and bottom bars, standing on left and right bars.
TEST_F(SizingBarTest, DockedSideGivesDockBarIdStripAndCollapseButtonPlace) {
    struct SideCase {
        unsigned int id;
        bool topBottom;
        QSize button;
    };
    const SideCase cases[] = {{AFX_IDW_DOCKBAR_TOP, true, {70, 12}},
                              {AFX_IDW_DOCKBAR_BOTTOM, true, {70, 12}},
                              {AFX_IDW_DOCKBAR_LEFT, false, {12, 70}},
                              {AFX_IDW_DOCKBAR_RIGHT, false, {12, 70}}};
    unsigned int barId = 0xE900;
    std::vector<CSizingControlBar*> bars;
    for (const SideCase& c : cases) {
        CSizingControlBar* bar = makeBar("side", barId++, {200, 120});
        bar->DockAt(c.id);
        bars.push_back(bar);
    }
    showFrame();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        CSizingControlBar* bar = bars[i];
        const SideCase& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(bar->GetDockBarID(), c.id);
        EXPECT_FALSE(bar->IsFloating());
        EXPECT_EQ(bar->IsDockedTopBottom(), c.topBottom);
        EXPECT_EQ(bar->IsDockedLeftRight(), !c.topBottom);
        EXPECT_EQ(bar->collapseButton.rect().size(), c.button);
        const int w = bar->width();
        const int h = bar->height();
        QPoint expected;
        // The 70-pixel button is centred along the bar (w/2 - 35). It sits 3 pixels inside the
        // inner edge, or 12 + 3 = 15 pixels from the far edge, where the inner edge is the one
        // facing the client area.
        switch (c.id) {
        case AFX_IDW_DOCKBAR_TOP:
            expected = {w / 2 - 35, h - 15};
            break;
        case AFX_IDW_DOCKBAR_BOTTOM:
            expected = {w / 2 - 35, 3};
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            expected = {w - 15, h / 2 - 35};
            break;
        default:
            expected = {3, h / 2 - 35};
            break;
        }
        EXPECT_EQ(bar->collapseButton.ptOrg, expected);
        // The close button sits in the gripper strip and answers the hit test.
        EXPECT_EQ(bar->OnNcHitTest(bar->closeButton.rect().center()), HTCLOSE);
        // The sizing edge faces the client area.
        const int edgeCode = c.id == AFX_IDW_DOCKBAR_TOP      ? HTBOTTOM
                             : c.id == AFX_IDW_DOCKBAR_BOTTOM ? HTTOP
                             : c.id == AFX_IDW_DOCKBAR_LEFT   ? HTRIGHT
                                                              : HTLEFT;
        QRect edge;
        ASSERT_TRUE(bar->CalcEdgeRect(bar->rect(), edgeCode, edge));
        EXPECT_EQ(bar->OnNcHitTest(edge.center()), edgeCode);
        // The contained window's area lies inside the frame.
        EXPECT_TRUE(bar->rect().contains(bar->clientRectInBar()));
        EXPECT_FALSE(bar->clientRectInBar().intersects(bar->closeButton.rect()));
    }
}

TEST_F(SizingBarTest, ABarWithoutGripperHasNoCloseButton) {
    CSizingControlBar* bar = makeBar("Tree", 0xE822, {180, 80}, false, true);
    bar->DockAt(AFX_IDW_DOCKBAR_LEFT);
    showFrame();
    // Every pixel of a bar without a gripper is hit-tested, and none reports the close button.
    for (int y = 0; y < bar->height(); ++y)
        for (int x = 0; x < bar->width(); ++x)
            ASSERT_NE(bar->OnNcHitTest({x, y}), HTCLOSE);
}

TEST_F(SizingBarTest, CloseButtonHidesTheBar) {
    CSizingControlBar* bar = makeBar("Output", 0xE827, {300, 100});
    bar->DockAt(AFX_IDW_DOCKBAR_TOP);
    showFrame();
    ASSERT_TRUE(bar->isVisible());
    const QPoint close = bar->closeButton.rect().center();
    // The press only marks the button pushed. The release over it hides the bar and clears the
    // mark.
    mousePress(bar, close);
    EXPECT_TRUE(bar->closeButton.pushed);
    mouseRelease(bar, close);
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->closeButton.pushed);
}

TEST_F(SizingBarTest, CollapseButtonCollapsesAndExpandsTheWholeRowOnly) {
    CSizingControlBar* a = makeBar("A", 0xE901, {400, 80});
    CSizingControlBar* b = makeBar("B", 0xE902, {400, 80});
    CSizingControlBar* other = makeBar("Other row", 0xE903, {400, 80});
    for (CSizingControlBar* bar : {a, b, other}) {
        bar->SetMinSize(20, 40);
        bar->SetMaxSize(400, 160);
    }
    a->DockAt(AFX_IDW_DOCKBAR_TOP);
    // b is docked after a, so it shares a's row. other is docked alone and starts a new row.
    b->DockAt(AFX_IDW_DOCKBAR_TOP, a);
    other->DockAt(AFX_IDW_DOCKBAR_TOP);
    showFrame();
    ASSERT_EQ(a->y(), b->y());
    ASSERT_NE(a->y(), other->y());
    ASSERT_EQ(a->CollectRowBars(), (std::vector<CSizingControlBar*>{a, b}));
    ASSERT_EQ(a->height(), 80);
    EXPECT_TRUE(a->IsBelowMaximum());
    // The glyph is "6" below the maximum and "5" at the maximum.
    EXPECT_EQ(a->collapseButton.glyph, QStringLiteral("6"));

    // Below the maximum the button expands: the row grows to the clicked bar's maximum thickness.
    const QPoint button = a->collapseButton.rect().center();
    EXPECT_EQ(a->OnNcHitTest(button), HTMAXBUTTON);
    mouseClick(a, button);
    EXPECT_EQ(a->collapseButton.glyph, QStringLiteral("5"));
    settle();
    // The whole row grows to a's maximum of 160. The bar in the other row keeps 80.
    EXPECT_EQ(a->height(), 160);
    EXPECT_EQ(b->height(), 160);
    EXPECT_EQ(other->height(), 80);
    EXPECT_EQ(a->collapseButton.glyph, QStringLiteral("5"));

    // At the maximum it collapses them to its minimum thickness.
    const QPoint again = a->collapseButton.rect().center();
    EXPECT_EQ(a->OnNcHitTest(again), HTMINBUTTON);
    mouseClick(a, again);
    settle();
    // At the maximum the same button shrinks the row to a's minimum of 40.
    EXPECT_EQ(a->height(), 40);
    EXPECT_EQ(b->height(), 40);
    EXPECT_EQ(other->height(), 80);
    EXPECT_EQ(a->collapseButton.glyph, QStringLiteral("6"));
}

TEST_F(SizingBarTest, DraggingTheEdgeResizesOnReleaseAndTheMaximumFollows) {
    CSizingControlBar* bar = makeBar("Output", 0xE827, {400, 100});
    bar->SetMinSize(20, 40);
    bar->SetMaxSize(400, 120);
    bar->DockAt(AFX_IDW_DOCKBAR_TOP);
    showFrame();
    ASSERT_EQ(bar->height(), 100);

    QRect edge;
    ASSERT_TRUE(bar->CalcEdgeRect(bar->rect(), HTBOTTOM, edge));
    const QPoint start = edge.center();
    mousePress(bar, start);
    ASSERT_TRUE(bar->isTracking);
    // While the button is held, only the rubber band follows the mouse. The bar's height stays 100
    // until release.
    mouseMove(bar, start + QPoint(0, 50), Qt::LeftButton);
    // Only the tracking line moves while the button is down.
    auto* line = frame->findChild<QRubberBand*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry().center().y(), bar->mapTo(frame.get(), start).y() + 50);
    EXPECT_EQ(bar->height(), 100);
    mouseRelease(bar, start + QPoint(0, 50));
    settle();
    EXPECT_FALSE(bar->isTracking);
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(bar->height(), 150);
    EXPECT_EQ(bar->sizeHorz.height(), 150);
    // Releasing 50 pixels lower gives 100 + 50 = 150, which is past the old maximum of 120, so the
    // maximum is raised to 150.
    EXPECT_EQ(bar->sizeMax.height(), 150);

    // Collapse, then expand: back to the dragged 150, not the earlier maximum.
    mouseClick(bar, bar->collapseButton.rect().center());
    settle();
    EXPECT_EQ(bar->height(), 40);
    mouseClick(bar, bar->collapseButton.rect().center());
    settle();
    EXPECT_EQ(bar->height(), 150);
}

TEST_F(SizingBarTest, DraggingStopsAtTheRowsLargestMinimumAndAtTheFreeArea) {
    CSizingControlBar* a = makeBar("A", 0xE901, {400, 100});
    CSizingControlBar* b = makeBar("B", 0xE902, {400, 100});
    a->SetMinSize(20, 30);
    b->SetMinSize(20, 70);
    a->DockAt(AFX_IDW_DOCKBAR_TOP);
    b->DockAt(AFX_IDW_DOCKBAR_TOP, a);
    showFrame();

    QRect edge;
    ASSERT_TRUE(a->CalcEdgeRect(a->rect(), HTBOTTOM, edge));
    mousePress(a, edge.center());
    // Dragging 90 upwards would give 10, but the drag stops at the row's largest minimum, b's 70.
    // Both bars in the row take that thickness while the mouse moves.
    mouseMove(a, edge.center() + QPoint(0, -90), Qt::LeftButton);
    EXPECT_EQ(a->sizeHorz.height(), 70);
    EXPECT_EQ(b->sizeHorz.height(), 70);
    mouseMove(a, edge.center() + QPoint(0, 5000), Qt::LeftButton);
    const int freeHeight = frame->centralWidget()->height();
    // Dragging far down stops at the central widget's height plus the bar's 100, less 4.
    EXPECT_EQ(a->sizeHorz.height(), freeHeight + 100 - 4);
    mouseRelease(a, edge.center() + QPoint(0, 5000));
    settle();
    EXPECT_FALSE(a->isTracking);
}

TEST_F(SizingBarTest, SizesAreSavedAndRestoredThroughTheProfile) {
    CSizingControlBar* bar = makeBar("Output", 0xE827, {80, 80});
    bar->SetMaxSize(80, 80);
    bar->SetMinSize(20, 20);
    bar->sizeHorz = QSize(640, 130);
    bar->sizeVert = QSize(150, 300);
    bar->sizeFloat = QSize(320, 240);
    // The section is the prefix, a dash and the bar id in decimal: 0xE827 is 59431.
    bar->SaveState("Tervalon_YMSO_WaveStatusBarState1");

    const std::string section = "Tervalon_YMSO_WaveStatusBarState1-59431";
    auto& ini = profile.profile();
    EXPECT_EQ(ini.getInt(section, "sizeMinCX", -1), 20);
    // The saved maximum width is 90: the 80 given was raised to the minimum 20 plus the 70-pixel
    // collapse button. The height stays 80 because 20 + 12 is below it.
    EXPECT_EQ(ini.getInt(section, "sizeMaxCX", -1), 90); // room for the collapse button
    EXPECT_EQ(ini.getInt(section, "sizeMaxCY", -1), 80);
    EXPECT_EQ(ini.getInt(section, "sizeHorzCX", -1), 640);
    EXPECT_EQ(ini.getInt(section, "sizeHorzCY", -1), 130);
    EXPECT_EQ(ini.getInt(section, "sizeVertCX", -1), 150);
    EXPECT_EQ(ini.getInt(section, "sizeVertCY", -1), 300);
    EXPECT_EQ(ini.getInt(section, "sizeFloatCX", -1), 320);
    EXPECT_EQ(ini.getInt(section, "sizeFloatCY", -1), 240);

    // A new bar with the same id, set up as its creator does, gets them back and shows them.
    bar->DestroyWindow();
    delete bar;
    // A new bar with the same id reads the same section back. Once shown docked at the top, it
    // takes its height from the loaded sizeHorz.
    CSizingControlBar* again = makeBar("Output", 0xE827, {80, 80});
    again->SetMaxSize(80, 80);
    again->SetMinSize(20, 20);
    again->DockAt(AFX_IDW_DOCKBAR_TOP);
    again->LoadState("Tervalon_YMSO_WaveStatusBarState1");
    EXPECT_EQ(again->sizeHorz, QSize(640, 130));
    EXPECT_EQ(again->sizeVert, QSize(150, 300));
    EXPECT_EQ(again->sizeFloat, QSize(320, 240));
    EXPECT_EQ(again->sizeMax, QSize(90, 80));
    showFrame();
    EXPECT_EQ(again->height(), 130);
}

TEST_F(SizingBarTest, LoadStateKeepsBoundsAndMissingValues) {
    const std::string section = "Tervalon_Bounds-100";
    auto& ini = profile.profile();
    // These stored values are applied against the bounds set below: minimum (30, 20), maximum
    // (200, 200), default size (200, 200).
    ini.writeInt(section, "sizeMinCX", 10);  // below the caller's minimum: ignored
    ini.writeInt(section, "sizeMinCY", 50);  // above it: taken
    ini.writeInt(section, "sizeMaxCX", 500); // above the caller's maximum: taken
    ini.writeInt(section, "sizeHorzCY", 5);  // below the minimum: the minimum
    ini.writeInt(section, "sizeVertCX", -7); // likewise
    ini.writeInt(section, "sizeFloatCX", 333);

    CSizingControlBar* bar = makeBar("b", 100, {200, 200}, true, false);
    bar->SetMinSize(30, 20);
    bar->SetMaxSize(200, 200);
    bar->LoadState("Tervalon_Bounds");
    // A stored minimum counts only when it raises the caller's minimum: 10 is dropped, 50 is
    // taken. A stored maximum of 500 is taken, and the missing CY keeps 200.
    EXPECT_EQ(bar->sizeMin, QSize(30, 50));
    EXPECT_EQ(bar->sizeMax, QSize(500, 200));
    // Missing values keep the default of 200. Values below the minimum become the minimum: 5
    // becomes 50 and -7 becomes 30.
    EXPECT_EQ(bar->sizeHorz, QSize(200, 50));
    EXPECT_EQ(bar->sizeVert, QSize(30, 200));
    EXPECT_EQ(bar->sizeFloat, QSize(333, 200));
}

TEST_F(SizingBarTest, StateSectionNameIsCutAt255Characters) {
    CSizingControlBar* bar = makeBar("b", 59442, {200, 200});
    EXPECT_EQ(bar->StateSectionName("Tervalon_YMSO3700128CTRLBAR"), "Tervalon_YMSO3700128CTRLBAR-59442");
    // A 300-character prefix plus the id suffix is cut to 255 characters.
    EXPECT_EQ(bar->StateSectionName(std::string(300, 'k')).size(), 255u);
    // Without a current profile the state calls do nothing.
    corvanta::Profile::setCurrent(nullptr);
    bar->sizeHorz = QSize(77, 77);
    bar->SaveState("x");
    bar->LoadState("x");
    EXPECT_EQ(bar->sizeHorz, QSize(77, 77));
    // The fixture's profile is made current again for the rest of the test and for TearDown.
    corvanta::Profile::setCurrent(&profile.profile());
}

TEST_F(SizingBarTest, BarListIsSharedWithADeviceLibrarysBars) {
    CSizingControlBar* output = makeBar("Output", 0xE827, {300, 80});
    CSizingControlBar* tree = makeBar("Tree", 0xE822, {300, 80});

    // The host copies its list for the library; the library creates its bar (which enters the
    // list), appends it to the copy and installs the copy as the list.
    std::vector<CSizingControlBar*> bars;
    CSizingControlBar::CopyBarList(bars);
    ASSERT_EQ(bars, (std::vector<CSizingControlBar*>{output, tree}));
    CSizingControlBar* device = makeBar("Device", 59442, {700, 400});
    bars.push_back(device);
    CSizingControlBar::SetBarArray(bars);
    // The host enters the bar it got back: one list for the process, so it stays listed once.
    CSizingControlBar::AddToBarList(device);
    std::vector<CSizingControlBar*> now;
    CSizingControlBar::CopyBarList(now);
    EXPECT_EQ(now, (std::vector<CSizingControlBar*>{output, tree, device}));

    // Closing the device removes its bar from the list; a bar not listed is ignored.
    CSizingControlBar outsider;
    // The bars to remove are passed as a list. A bar that was never created or listed is skipped.
    output->RemoveFromBarList({device, &outsider});
    CSizingControlBar::CopyBarList(now);
    EXPECT_EQ(now, (std::vector<CSizingControlBar*>{output, tree}));
    EXPECT_EQ(CSizingControlBar::IndexInBarList(device), -1);
    // A null bar is not added.
    CSizingControlBar::AddToBarList(nullptr);
    EXPECT_EQ(CSizingControlBar::BarListSize(), 2u);
    CSizingControlBar::AddToBarList(device); // back, so that the fixture's count works out
    // Deleting the relisted bar takes it off the list again.
    delete device;
}

TEST_F(SizingBarTest, OnlyListedBarsTakePartInRowOperations) {
    CSizingControlBar* listed = makeBar("Listed", 0xE901, {400, 80});
    CSizingControlBar* unlisted = makeBar("Unlisted", 0xE902, {400, 80});
    listed->SetMinSize(20, 40);
    listed->SetMaxSize(400, 150);
    listed->DockAt(AFX_IDW_DOCKBAR_TOP);
    unlisted->DockAt(AFX_IDW_DOCKBAR_TOP, listed);
    // The second bar stays in the same row on screen but is off the list, so row collection and
    // collapsing ignore it.
    listed->RemoveFromBarList({unlisted});
    showFrame();
    ASSERT_EQ(listed->y(), unlisted->y());
    EXPECT_EQ(listed->CollectRowBars(), (std::vector<CSizingControlBar*>{listed}));
    listed->OnCollapseButton(HTMAXBUTTON);
    EXPECT_EQ(listed->sizeHorz.height(), 150);
    EXPECT_EQ(unlisted->sizeHorz.height(), 80);
    // The bar is listed again so that the frame's destruction can take it off before TearDown
    // counts.
    CSizingControlBar::AddToBarList(unlisted);
}

TEST_F(SizingBarTest, ARowThatCannotHoldItsMinimumsSendsTheFirstBarToANewRow) {
    CSizingControlBar* a = makeBar("A", 0xE901, {300, 60});
    CSizingControlBar* b = makeBar("B", 0xE902, {300, 60});
    a->DockAt(AFX_IDW_DOCKBAR_TOP);
    b->DockAt(AFX_IDW_DOCKBAR_TOP, a);
    showFrame();
    ASSERT_EQ(a->y(), b->y());
    // Longer minimums than the row can give both bars at once.
    a->sizeMin.setWidth(700);
    b->sizeMin.setWidth(700);
    a->RecalcLayout();
    settle();
    EXPECT_NE(a->y(), b->y());
    EXPECT_EQ(a->CollectRowBars(), (std::vector<CSizingControlBar*>{a}));
    EXPECT_EQ(b->CollectRowBars(), (std::vector<CSizingControlBar*>{b}));
}

TEST_F(SizingBarTest, AShownBarKeepsItsLengthAndTheNeighbourMakesRoom) {
    CSizingControlBar* a = makeBar("A", 0xE901, {300, 60});
    CSizingControlBar* b = makeBar("B", 0xE902, {300, 60});
    a->DockAt(AFX_IDW_DOCKBAR_TOP);
    b->DockAt(AFX_IDW_DOCKBAR_TOP, a);
    showFrame();
    b->hide();
    settle();
    // With b hidden, a fills the row.
    EXPECT_EQ(a->width(), frame->width());
    b->sizeHorz.setWidth(250);
    b->show();
    settle();
    EXPECT_EQ(b->width(), 250);
    // When b is shown again it keeps the length it was given, and a takes the rest less the
    // 6-pixel separator. holdSize is cleared once layout has run.
    EXPECT_EQ(a->width() + b->width() + 6, frame->width()); // 6: the row's separator
    EXPECT_FALSE(b->holdSize);
}

TEST_F(SizingBarTest, EnsureFloatingOnScreenMovesOnlyAHiddenFloatingBar) {
    CSizingControlBar* bar = makeBar("Device", 59442, {300, 200});
    bar->DockAt(AFX_IDW_DOCKBAR_TOP);
    showFrame();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();

    // false floats the bar hidden, which is the only case EnsureFloatingOnScreen moves.
    bar->FloatAt(area.topLeft() + QPoint(-400, -300), false);
    settle();
    ASSERT_TRUE(bar->IsFloating());
    ASSERT_FALSE(bar->isVisible());
    bar->EnsureFloatingOnScreen();
    const QPoint inside = bar->pos() - area.topLeft();
    EXPECT_GT(inside.x(), 0);
    // The bar is moved in by one menu height from both the left and the top edge.
    EXPECT_EQ(inside.x(), inside.y()); // one menu height from both edges
    EXPECT_LT(inside.x(), 40);

    // Far right and below: clamped to the screen size less one menu height.
    bar->FloatAt(area.topLeft() + QPoint(area.width() + 500, area.height() + 500), false);
    bar->EnsureFloatingOnScreen();
    // Past the right and bottom edges, the position is clamped to the screen size less the same
    // inset.
    EXPECT_EQ(bar->pos().x() - area.left(), area.width() - inside.x());
    EXPECT_EQ(bar->pos().y() - area.top(), area.height() - inside.y());

    // A visible one stays where it is.
    bar->FloatAt(area.topLeft() + QPoint(-400, -300), true);
    settle();
    bar->EnsureFloatingOnScreen();
    EXPECT_EQ(bar->pos(), area.topLeft() + QPoint(-400, -300));
}

} // namespace

// Callers combine and test the style flags bit by bit, so no two may share a bit: a bar with a
// fixed size must not paint a left border.
TEST(BarStyles, EveryFlagIsABitOfItsOwnWithinTheBarStyle) {
    const struct {
        const char* name;
        unsigned int value;
    } flags[] = {
        {"CBRS_ALIGN_LEFT", CBRS_ALIGN_LEFT},     {"CBRS_ALIGN_TOP", CBRS_ALIGN_TOP},
        {"CBRS_ALIGN_RIGHT", CBRS_ALIGN_RIGHT},   {"CBRS_ALIGN_BOTTOM", CBRS_ALIGN_BOTTOM},
        {"CBRS_BORDER_LEFT", CBRS_BORDER_LEFT},   {"CBRS_BORDER_TOP", CBRS_BORDER_TOP},
        {"CBRS_BORDER_RIGHT", CBRS_BORDER_RIGHT}, {"CBRS_BORDER_BOTTOM", CBRS_BORDER_BOTTOM},
        {"CBRS_TOOLTIPS", CBRS_TOOLTIPS},         {"CBRS_FLYBY", CBRS_FLYBY},
        {"CBRS_FLOAT_MULTI", CBRS_FLOAT_MULTI},   {"CBRS_SIZE_DYNAMIC", CBRS_SIZE_DYNAMIC},
        {"CBRS_SIZE_FIXED", CBRS_SIZE_FIXED},     {"CBRS_GRIPPER", CBRS_GRIPPER},
    };
    unsigned int seen = 0;
    for (const auto& flag : flags) {
        // A single-bit value has no bits left after it is ANDed with itself minus one.
        EXPECT_EQ(flag.value & (flag.value - 1), 0u) << flag.name << " is one bit";
        EXPECT_EQ(flag.value & ~CBRS_ALL, 0u) << flag.name << " is kept as bar style";
        // seen collects every flag checked so far, so any overlap with a later flag shows up.
        EXPECT_EQ(seen & flag.value, 0u) << flag.name << " shares its bit";
        seen |= flag.value;
    }
}

// The numbers the device bars are given: 0x34 adds tool tips, fly-by help and dynamic sizing,
// 0x8234 docks at the bottom with those.
TEST(BarStyles, TheDeviceBarsNumbersSpellTheirFlags) {
    EXPECT_EQ(CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, 0x34u);
    EXPECT_EQ(CBRS_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, 0x8234u);
    // The value of CBRS_TOP is checked as a literal as well.
    EXPECT_EQ(CBRS_TOP, 0x2800u);
}

// A profile's sizes beyond the desktop (a damaged file, another machine's screens) give bars that
// fit it: at most as long as the desktop, docked at most half as thick, and needing at most a
// quarter of it, so that the main window never grows past the screens to hold them.
namespace {

::testing::AssertionResult fitsTheDesktop(const CSizingControlBar& bar) {
    // The limits come from the primary screen's virtual desktop. The minimum may use a quarter of
    // it, the maximum and the floating size all of it, a top or bottom bar half its height and a
    // side bar half its width.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    const QSize half = desktop / 2;
    const QSize quarter = desktop / 4;
    const struct {
        const char* name;
        QSize size, limit;
    } sizes[] = {{"minimum", bar.sizeMin, quarter},
                 {"maximum", bar.sizeMax, desktop},
                 {"docked at the top or bottom", bar.sizeHorz, QSize(desktop.width(), half.height())},
                 {"docked at a side", bar.sizeVert, QSize(half.width(), desktop.height())},
                 {"floating", bar.sizeFloat, desktop}};
    // Each size must also be no smaller than the minimum. The first size that breaks a limit is
    // named in the failure with its dimensions.
    for (const auto& s : sizes)
        if (s.size.width() > s.limit.width() || s.size.height() > s.limit.height() ||
            s.size.width() < bar.sizeMin.width() || s.size.height() < bar.sizeMin.height())
            return ::testing::AssertionFailure() << s.name << " " << s.size.width() << "x" << s.size.height();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(SizingBarTest, LoadStateKeepsBarsWithinTheDesktop) {
    auto& ini = profile.profile();
    // Every key in both bars' sections is set to 2000000000, far past any desktop.
    for (const char* section : {"Tervalon_Huge-100", "Tervalon_Huge-101"})
        for (const char* key : {"sizeMinCX", "sizeMinCY", "sizeMaxCX", "sizeMaxCY", "sizeHorzCX", "sizeHorzCY",
                                "sizeVertCX", "sizeVertCY", "sizeFloatCX", "sizeFloatCY"})
            ini.writeInt(section, key, 2000000000);
    CSizingControlBar* top = makeBar("top", 100, {200, 200}, true, false);
    top->DockAt(AFX_IDW_DOCKBAR_TOP);
    CSizingControlBar* bottom = makeBar("bottom", 101, {200, 200}, true, false);
    bottom->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
    for (CSizingControlBar* bar : {top, bottom}) {
        bar->LoadState("Tervalon_Huge");
        EXPECT_TRUE(fitsTheDesktop(*bar));
    }
    showFrame();
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    // Even with both bars loaded and shown, the frame stays under twice the desktop in each
    // direction.
    EXPECT_LT(frame->height(), 2 * desktop.height());
    EXPECT_LT(frame->width(), 2 * desktop.width());
}

// Seeded mutations of a profile holding three bars' states (docked at the top, at the left and
// floating): whatever the file holds, each bar loads sizes between its minimum and the desktop,
// and the frame shows with its bars.
TEST_F(SizingBarTest, MutatedBarStatesLoadWithinTheirBounds) {
    // Each round builds the same three bars, one at the top, one at the left and one floating, all
    // with minimum (30, 20).
    const auto makeBars = [this] {
        std::vector<CSizingControlBar*> bars = {makeBar("top", 0xE827, {300, 80}), makeBar("left", 0xE822, {150, 300}),
                                                makeBar("float", 59442, {240, 200})};
        for (CSizingControlBar* bar : bars)
            bar->SetMinSize(30, 20);
        bars[0]->DockAt(AFX_IDW_DOCKBAR_TOP);
        bars[1]->DockAt(AFX_IDW_DOCKBAR_LEFT);
        bars[2]->FloatAt(QPoint(40, 40), true);
        return bars;
    };
    // Each bar is destroyed and deleted so that the next round starts with an empty list, as
    // TearDown expects.
    const auto dropBars = [](std::vector<CSizingControlBar*>& bars) {
        for (CSizingControlBar* bar : bars) {
            bar->DestroyWindow();
            delete bar;
        }
        bars.clear();
    };
    // The unmutated corpus is the profile as it stands after the lambda saves the three bars'
    // states.
    const std::string corpus = corvanta::testing::profileFileWith(profile.profile(), {}, [&] {
        std::vector<CSizingControlBar*> bars = makeBars();
        bars[0]->sizeHorz = QSize(640, 130);
        bars[1]->sizeVert = QSize(180, 400);
        bars[2]->sizeFloat = QSize(320, 240);
        for (CSizingControlBar* bar : bars)
            bar->SaveState("Tervalon_YMSO_BarState");
        dropBars(bars);
    });
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    const std::uint32_t seed = corvanta::testing::mutationSeed(59442);
    // The seed is added to any failure message so that a failing mutation can be reproduced.
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, corvanta::testing::profileTokens());
    const std::string path = profile.profile().filePath() + ".mutated";
    // Each mutated file is loaded into fresh bars. Every bar must fit the desktop, and the frame
    // must still show and grab.
    corvanta::testing::mutateProfileFiles(
        {corpus}, mutator, corvanta::testing::mutationCount(60), path, [&](corvanta::IniProfile&) {
            std::vector<CSizingControlBar*> bars = makeBars();
            for (CSizingControlBar* bar : bars) {
                bar->LoadState("Tervalon_YMSO_BarState");
                EXPECT_TRUE(fitsTheDesktop(*bar));
            }
            showFrame();
            EXPECT_LE(frame->height(), 2 * desktop.height()) << "three bars and the view";
            EXPECT_FALSE(frame->grab().isNull());
            dropBars(bars);
        });
}
