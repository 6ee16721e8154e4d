/*
 * Tests of CPropSheetBar, a sizing control bar that hosts a property sheet, driven the way a
 * device module drives it. The fixture shows a main window that acts as the frame. openDeviceBar
 * creates a bar with two counting pages, docks or floats it, registers it in the host's bar list
 * and loads its saved state. closeDeviceBar saves that state, detaches and deletes the pages, and
 * destroys the bar. TearDown then expects the global bar list to be empty once the frame is gone.
 * The profile holds what SaveState wrote, and the two-device test reads it back.
 */
#include "TestSupport.h"
#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/PropSheetBar.h"
#include "kit/pages/PropertyPage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

using namespace corvanta::bars;
using corvanta::PropertyPage;
using corvanta::test::settle;

namespace {

// These are the window style flags every bar in these tests is created with.
constexpr unsigned int kStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
// The bar id is this value plus the caller's offset, so offsets 0 and 1 give ids 59442 and 59443.
// Those ids are the suffixes of the profile sections checked in the two-device test.
constexpr unsigned int kFirstDeviceBarId = 59442;

// Its template size and size hint are fixed at 420x260, so the sheet's geometry is predictable.
// inits counts OnInitDialog calls and so shows which pages the sheet has actually created.
class CountingPage : public PropertyPage {
public:
    using PropertyPage::PropertyPage;
    QSize templateSize() const override { return {420, 260}; }
    QSize sizeHint() const override { return {420, 260}; }
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    int inits = 0;
};

// Records the message box instead of showing it.
class TestBar : public CPropSheetBar {
public:
    // Each ShowMessage text is appended here, so a test can assert on the report without a dialog
    // appearing.
    QStringList messages;

protected:
    void ShowMessage(const QString& text) override { messages << text; }
};

class PropSheetBarTest : public ::testing::Test {
protected:
    // The frame must exist, and be shown and settled, before any bar is created with it as parent.
    void SetUp() override {
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QLabel(QStringLiteral("view")));
        frame->resize(1100, 760);
        frame->show();
        settle();
    }

    // The frame is destroyed before the check, so any bar still listed after it is gone fails
    // every test.
    void TearDown() override {
        frame.reset();
        EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
    }

    // What a device module does to open its bar (mode 0 docked, 1 floating at the frame's
    // centre, 2 floating hidden); the pages are handed back for closing.
    TestBar* openDeviceBar(int offset, int mode, std::vector<CSizingControlBar*>& hostBars,
                           std::vector<PropertyPage*>& pages) {
        // The bar is owned by the caller until closeDeviceBar deletes it. If Create fails, it is
        // deleted here and null is returned.
        auto* bar = new TestBar;
        // This replaces the caller's vector, which the two-device test relies on when it reuses
        // pagesA after closeDeviceBar has cleared it.
        pages = {new CountingPage(QStringLiteral("Normal")), new CountingPage(QStringLiteral("Probe"))};
        for (PropertyPage* page : pages)
            bar->sheet.AddPage(page);
        if (!bar->Create(QStringLiteral("YMSO-3700-128 Control Bar"), frame.get(), {700, 400}, true, true,
                         kFirstDeviceBarId + static_cast<unsigned>(offset), kStyle)) {
            delete bar;
            return nullptr;
        }
        bar->EnableDocking(CBRS_ALIGN_ANY);
        // Mode 0 docks at the bottom. Otherwise the 700x400 bar is placed 350,200 up-left of the
        // frame's centre so that it is centred, and it is shown only when mode is 1; mode 2 floats
        // hidden.
        if (mode == 0) {
            bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        } else {
            const QPoint centre = frame->mapToGlobal(frame->rect().center());
            bar->FloatAt(centre - QPoint(350, 200), mode == 1);
        }
        hostBars.push_back(bar);
        // The caller's list, now including this bar, is published as the global array before
        // LoadState runs.
        CPropSheetBar::SetGlobalBarArray(hostBars);
        // LoadState comes after docking, so sizes saved under this section override the defaults;
        // a reopened bar gets its sizeHorz back this way.
        bar->LoadState("Tervalon_YMSO3700128CTRLBAR");
        const QSize page = pages.front()->templateSize();
        // The maximum is the first page's template plus 40 by 60, which is 460x320 for
        // CountingPage.
        bar->SetMaxSize(page.width() + 40, page.height() + 60);
        return bar;
    }

    // What a device module does to close it.
    static void closeDeviceBar(CPropSheetBar* bar, std::vector<PropertyPage*>& pages) {
        // State is saved while the bar still exists, under the section name joined to the bar's
        // id.
        bar->SaveState("Tervalon_YMSO3700128CTRLBAR");
        // Pages are detached from the sheet before they are deleted, since the sheet does not
        // delete its pages.
        bar->RemoveAllPages();
        for (PropertyPage* page : pages)
            delete page;
        pages.clear();
        bar->DestroyWindow();
        delete bar;
    }

    std::unique_ptr<QMainWindow> frame;
    corvanta::test::ScopedProfile profile;
};

// Only the first page receives OnInitDialog at creation, although both pages get tabs.
TEST_F(PropSheetBarTest, CreatingTheBarCreatesTheSheetAndOnlyItsFirstPage) {
    std::vector<CSizingControlBar*> host;
    std::vector<PropertyPage*> pages;
    TestBar* bar = openDeviceBar(0, 0, host, pages);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->sheet.IsWindow());
    EXPECT_EQ(bar->sheet.parentWidget(), bar->clientArea());
    EXPECT_EQ(bar->sheet.windowTitle(), QStringLiteral("Device Control Property Sheet"));
    EXPECT_EQ(static_cast<CountingPage*>(pages[0])->inits, 1);
    EXPECT_EQ(static_cast<CountingPage*>(pages[1])->inits, 0);
    EXPECT_EQ(bar->sheet.GetTabControl()->count(), 2);
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    closeDeviceBar(bar, pages);
}

// After settling, the sheet fills the client contents rect and the tab control fills the sheet.
// The page starts below the tabs and is 5 px narrower and shorter: for a 600x300 client with 24 px
// tabs it is (0,24,595,271).
TEST_F(PropSheetBarTest, TheSheetFillsTheClientAreaAndThePageSitsBelowTheTabs) {
    std::vector<CSizingControlBar*> host;
    std::vector<PropertyPage*> pages;
    TestBar* bar = openDeviceBar(0, 0, host, pages);
    ASSERT_NE(bar, nullptr);
    settle();
    const QRect client = bar->clientArea()->contentsRect();
    ASSERT_GT(client.width(), 5);
    EXPECT_EQ(bar->sheet.geometry(), client);
    EXPECT_EQ(bar->sheet.GetTabControl()->geometry(), QRect(QPoint(0, 0), client.size()));
    const int tabs = bar->sheet.GetTabControl()->tabRect(0).height();
    EXPECT_EQ(pages[0]->geometry(), QRect(0, tabs, client.width() - 5, client.height() - tabs - 5));
    // The sheet's area is the bar's client rectangle.
    EXPECT_EQ(bar->clientArea()->mapTo(bar, client.topLeft()), bar->clientRectInBar().topLeft());
    EXPECT_TRUE(bar->LayoutSheet());
    closeDeviceBar(bar, pages);
}

TEST_F(PropSheetBarTest, ShowBarOnABarNotCreatedOnlyReports) {
    // This bar was never created, so ShowBar only reports and the bar stays hidden.
    TestBar bar;
    bar.ShowBar();
    EXPECT_EQ(bar.messages, QStringList{QStringLiteral("The Bar not yet Created")});
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(PropSheetBarTest, ShowBarTogglesRestoresAndBringsFloatingBarsBackOnScreen) {
    std::vector<CSizingControlBar*> host;
    std::vector<PropertyPage*> pages;
    TestBar* bar = openDeviceBar(0, 0, host, pages);
    ASSERT_NE(bar, nullptr);
    settle();
    ASSERT_TRUE(bar->isVisible());
    bar->ShowBar();
    EXPECT_FALSE(bar->isVisible());
    bar->ShowBar();
    EXPECT_TRUE(bar->isVisible());

    // Hidden far outside the screen while floating: first moved back, then shown.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Passing false floats the bar hidden and off-screen. ShowBar then moves it into the available
    // screen area before showing it, with no message.
    bar->FloatAt(screen.topLeft() + QPoint(-2000, -2000), false);
    settle();
    ASSERT_FALSE(bar->isVisible());
    bar->ShowBar();
    settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(screen.contains(bar->pos()));
    EXPECT_TRUE(bar->messages.isEmpty());

    // A visible floating bar whose window is minimised is only restored.
    bar->showMinimized();
    settle();
    // The window system may ignore showMinimized, so the restore check runs only when minimising
    // took effect.
    if (bar->isMinimized()) {
        bar->ShowBar();
        settle();
        EXPECT_FALSE(bar->isMinimized());
        EXPECT_TRUE(bar->isVisible());
    }
    closeDeviceBar(bar, pages);
}

TEST_F(PropSheetBarTest, TwoDevicesOfOneModelKeepTheirOwnSizesAndShareTheBarList) {
    // The host's own bars first.
    auto* output = new CSizingControlBar;
    // This is the host's own bar, id 0xE827, docked at the top, and it is listed before any device
    // bar.
    ASSERT_TRUE(output->Create(QStringLiteral("Output"), frame.get(), {80, 80}, true, true, 0xE827, kStyle));
    output->DockAt(AFX_IDW_DOCKBAR_TOP);

    std::vector<CSizingControlBar*> first;
    // Each device's list is seeded from the current global list, so publishing it in openDeviceBar
    // keeps earlier bars. AddToBarList then appends the new bar, giving output, a, b.
    CSizingControlBar::CopyBarList(first);
    std::vector<PropertyPage*> pagesA;
    TestBar* a = openDeviceBar(0, 0, first, pagesA);
    ASSERT_NE(a, nullptr);
    CSizingControlBar::AddToBarList(a);
    std::vector<CSizingControlBar*> second;
    CSizingControlBar::CopyBarList(second);
    std::vector<PropertyPage*> pagesB;
    TestBar* b = openDeviceBar(1, 1, second, pagesB);
    ASSERT_NE(b, nullptr);
    CSizingControlBar::AddToBarList(b);
    std::vector<CSizingControlBar*> list;
    CSizingControlBar::CopyBarList(list);
    EXPECT_EQ(list, (std::vector<CSizingControlBar*>{output, a, b}));

    // Sizes are set directly so that the save on close has known values to write into each bar's
    // own section.
    a->sizeHorz = QSize(720, 280);
    b->sizeFloat = QSize(640, 480);
    closeDeviceBar(a, pagesA);
    output->RemoveFromBarList({a});
    closeDeviceBar(b, pagesB);
    output->RemoveFromBarList({b});
    CSizingControlBar::CopyBarList(list);
    EXPECT_EQ(list, (std::vector<CSizingControlBar*>{output}));

    auto& ini = profile.profile();
    EXPECT_EQ(ini.getInt("Tervalon_YMSO3700128CTRLBAR-59442", "sizeHorzCY", -1), 280);
    EXPECT_EQ(ini.getInt("Tervalon_YMSO3700128CTRLBAR-59443", "sizeFloatCX", -1), 640);
    // Bar b's section must not carry a's horizontal height; each id keeps its own sizes.
    EXPECT_NE(ini.getInt("Tervalon_YMSO3700128CTRLBAR-59443", "sizeHorzCY", -1), 280);

    // Opened again, each gets its own sizes back.
    std::vector<CSizingControlBar*> again;
    CSizingControlBar::CopyBarList(again);
    // Offset 0 reuses a's id and section; mode 2 leaves it floating hidden.
    TestBar* a2 = openDeviceBar(0, 2, again, pagesA);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->sizeHorz, QSize(720, 280));
    EXPECT_FALSE(a2->isVisible()); // floated hidden
    closeDeviceBar(a2, pagesA);
}

// RemoveAllPages on a sheet with no pages leaves the count at 0.
TEST_F(PropSheetBarTest, RemoveAllPagesOnAnEmptySheetDoesNothing) {
    TestBar bar;
    bar.RemoveAllPages();
    EXPECT_EQ(bar.sheet.GetPageCount(), 0);
}

} // namespace
