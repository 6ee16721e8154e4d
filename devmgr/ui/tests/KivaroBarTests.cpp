/*
 * Drives the device manager's bar through its exported functions on the fixture's frame. The tests
 * check the bar, its status page, the fake modules' control bars, and what reaches the user or the
 * main window's sink. Devices are added with addInstrument or AddNormalFile, so device indices
 * follow the order of adding. The fakes record the ordinals, modes, toggles and docking requests
 * that each test reads back. Control bars are made with kHiddenFloating, so every device bar
 * starts hidden until a test shows it, and message boxes never block because the fixture records
 * their text.
 */
#include "KivaroBarFixture.h"

#include "core/VoltageCursorImageList.h"
#include "core/VoltageCursorRegistry.h"

#include "controls/BarStyles.h"
#include "controls/SystemColors.h"
#include "kit/pages/ColorTabCtrl.h"
#include "messages/Messages.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

using namespace kivarobartest;
using namespace corvanta;
using namespace corvanta::bars;
using ::testing::HasSubstr;

namespace {

// Passed as the mode to CreateDeviceCtrlDialog; the fake floats such bars hidden.
constexpr int kHiddenFloating = 2;

bool listed(const CSizingControlBar* b) {
    // A bar counts as listed while CSizingControlBar's process-wide bar list holds it.
    return CSizingControlBar::IndexInBarList(b) >= 0;
}

} // namespace

// ---- The device manager's bar ---------------------------------------------------------------------------

TEST_F(KivaroBarTest, CreatingTheBarBuildsItsPageAndMakesItTheDeviceManagersUserInterface) {
    // Creation appends the manager's bar both to the caller's list and to the process-wide list.
    EXPECT_EQ(bars, std::vector<CSizingControlBar*>{bar});
    EXPECT_TRUE(listed(bar));
    EXPECT_TRUE(bar->IsWindow());
    EXPECT_EQ(bar->GetDlgCtrlID(), KivaroBarId);
    EXPECT_EQ(bar->windowTitle().toStdString(), "Device Management");
    EXPECT_EQ(bar->GetBarStyle() & 0x34u, 0x34u);
    // The bar is aligned to the top alone, while docking to any side is allowed.
    EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
    EXPECT_EQ(bar->GetEnabledAlignment(), CBRS_ALIGN_ANY);
    EXPECT_EQ(bar->GetDockingFrame(), frame.get());
    CPropSheetBar* sheetBar = GetKivaroBar();
    ASSERT_EQ(sheetBar->sheet.GetPageCount(), 1);
    ASSERT_NE(sheetBar->sheet.GetTabControl(), nullptr);
    EXPECT_EQ(sheetBar->sheet.GetTabControl()->tabText(0).toStdString(), "Device Manager");
    EXPECT_EQ(sheetBar->sheet.GetPage(0), page);

    CKivaroApp& app = CKivaroApp::instance();
    EXPECT_EQ(app.statusPage(), page->target());
    EXPECT_EQ(app.mainWindow(), mainWindow) << "the main window stays as the program set it";
    EXPECT_EQ(app.messageSink(), &sink);
    ASSERT_NE(GetDeviceVolCurImageListPtr(), nullptr);
    // Creating the bar also makes the voltage cursor image list, which holds four images.
    EXPECT_EQ(GetDeviceVolCurImageListPtr()->count(), 4);

    // One bar per process.
    std::vector<CSizingControlBar*> more;
    // A second bar is refused, and the caller's list stays empty.
    EXPECT_EQ(CreateKivaroBar(frame.get(), more), nullptr);
    EXPECT_TRUE(more.empty());
}

TEST_F(KivaroBarTest, ClosingTheBarSavesItsLayoutWhichTheNextBarLoads) {
    // The sizes set before closing are what closing writes to the profile and what the next bar
    // reads back.
    bar->sizeFloat = QSize(333, 222);
    bar->sizeHorz = QSize(640, 180);
    CSizingControlBar* former = bar;
    EXPECT_EQ(CloseKivaroBar(), former);

    EXPECT_EQ(GetKivaroBar(), nullptr);
    EXPECT_EQ(GetKivaroStatusPage(), nullptr);
    EXPECT_FALSE(listed(former));
    EXPECT_FALSE(CKivaroApp::instance().statusPage());
    EXPECT_EQ(GetDeviceVolCurImageListPtr(), nullptr);
    EXPECT_EQ(profile->getInt("Tervalon_YMSO_ManagerBar-59433", "sizeFloatCX", 0), 333);
    EXPECT_EQ(profile->getInt("Tervalon_YMSO_ManagerBar-59433", "sizeHorzCY", 0), 180);
    // Closing a second time returns null.
    EXPECT_EQ(CloseKivaroBar(), nullptr);

    // Without a page, the list calls do nothing and the device manager runs headless.
    SharedMemControlHandle* h = addInstrument(DEVICE_TYPE_MSO, 1);
    ASSERT_NE(h, nullptr);
    SelectDeviceListItem(0);
    EXPECT_EQ(GetDeviceListSelectItemDeviceIndex(), -1);
    EXPECT_EQ(GetDeviceListItemDeviceIndex(h), -1);
    EXPECT_EQ(KivaroBarIsVisible(), 0);

    std::vector<CSizingControlBar*> again;
    CSizingControlBar* next = CreateKivaroBar(frame.get(), again);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->sizeFloat, QSize(333, 222));
    EXPECT_EQ(next->sizeHorz, QSize(640, 180));
    // A page made after the device was added starts empty; the device manager lists devices as
    // they are added.
    EXPECT_EQ(GetKivaroStatusPage()->itemCount(), 0);
}

TEST_F(KivaroBarTest, TheStatusPageSitsBelowAColouredTabRowAndFollowsTheBarsSize) {
    CPropSheetBar* sheetBar = GetKivaroBar();
    const CColorTabCtrl* tabs = sheetBar->sheet.GetTabControl();
    EXPECT_EQ(tabs->GetDrawMode(), 2);
    EXPECT_EQ(tabs->GetBackColor(), systemColor(SystemColor::MenuBar));
    EXPECT_EQ(sheetBar->sheet.GetActivePage(), page);
    EXPECT_TRUE(page->isPageCreated());

    // Shown, as the user sees it: a bar that floats hidden has its window laid out when it shows.
    sheetBar->show();
    // Two sizes are used to check that the layout is redone on resize rather than fixed at
    // creation.
    for (const QSize size : {QSize(490, 200), QSize(760, 320)}) {
        sheetBar->resize(size);
        sheetBar->LayoutSheet();
        const QRect client = sheetBar->clientArea()->contentsRect();
        EXPECT_EQ(sheetBar->sheet.geometry(), client) << size.width();
        // The page fills the sheet below the tab row, short of its right and bottom edges.
        const int tabHeight = tabs->tabRect(0).height();
        // Example: with a client area W wide and H high and a tab row T high, the page sits at (0,
        // T) and measures W - PageMargin by H - T - PageMargin.
        EXPECT_EQ(page->geometry(), QRect(0, tabHeight, client.width() - CShrinkingPropSheet::PageMargin,
                                          client.height() - tabHeight - CShrinkingPropSheet::PageMargin))
            << size.width();
        EXPECT_TRUE(page->list()->isVisibleTo(sheetBar));
    }
}

TEST_F(KivaroBarTest, ShowBarTogglesTheBarAndABarNotCreatedTellsTheUser) {
    // The frame is shown so that visibility reflects the bar's own state.
    frame->show();
    EXPECT_EQ(KivaroBarIsVisible(), 0);
    KivaroBarShowBar();
    EXPECT_EQ(KivaroBarIsVisible(), 1);
    KivaroBarShowBar();
    EXPECT_EQ(KivaroBarIsVisible(), 0);
    EXPECT_TRUE(boxes.empty());

    CloseKivaroBar();
    // A show request with no bar raises one message box, which the modal runner records instead of
    // waiting.
    KivaroBarShowBar();
    EXPECT_EQ(boxes, std::vector<std::string>{"The Bar not yet Created"});
}

TEST_F(KivaroBarTest, TheBarSpeaksTheDeviceManagersLanguage) {
    CloseKivaroBar();
    // Index 0 selects the other language; the bar is made again after the switch, and the device
    // is added after the new page exists so that it has a row.
    SetKivaroLanguageIndex(0);
    std::vector<CSizingControlBar*> more;
    CSizingControlBar* chinese = CreateKivaroBar(frame.get(), more);
    ASSERT_NE(chinese, nullptr);
    CKivaroStatus* p = GetKivaroStatusPage();
    addInstrument(DEVICE_TYPE_MSO, 1);
    EXPECT_EQ(chinese->windowTitle().toStdString(), "裝置管理");
    EXPECT_EQ(p->itemText(0, 2).toStdString(), "已連接");
    EXPECT_EQ(p->list()->headerItem()->text(3).toStdString(), "工作");
    EXPECT_EQ(p->button(CKivaroStatus::IDC_RUN_ALL)->text().toStdString(), "全部執行");
}

TEST_F(KivaroBarTest, FailuresOfTheDeviceManagerReachTheUserAsMessageBoxes) {
    // Without the file kind, AddNormalFile fails, and the failure names the file in a message box
    // and adds no row.
    CKivaroApp::instance().moduleKinds().unregisterKind(DEVICE_TYPE_FILE);
    EXPECT_EQ(AddNormalFile("", "lost.ywv", "File0"), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("lost.ywv"));
    EXPECT_EQ(page->itemCount(), 0);
}

// ---- The devices' control bars -----------------------------------------------------------------------------

TEST_F(KivaroBarTest, ControlBarsAreNumberedWithinTheirTypeAndMadeOnlyForInstrumentsWithoutOne) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_LA, 2);
    addInstrument(DEVICE_TYPE_MSO, 3);
    ASSERT_NE(AddNormalFile("", "capture.ywv", "File0"), nullptr);

    std::vector<CSizingControlBar*> list = bars;
    // Ordinals count within a type, so MSO, LA, MSO give 0, 0, 1.
    const int ordinals[] = {0, 0, 1};
    for (int n = 0; n < 3; ++n) {
        CSizingControlBar* made = CreateDeviceCtrlDialog(n, frame.get(), list, kHiddenFloating);
        ASSERT_NE(made, nullptr) << n;
        EXPECT_EQ(fake(n)->ordinal, ordinals[n]) << n;
        EXPECT_EQ(fake(n)->mode, kHiddenFloating);
        EXPECT_EQ(fake(n)->kivaroPage, page->target());
        EXPECT_EQ(list.back(), made);
        EXPECT_TRUE(listed(made));
    }
    EXPECT_TRUE(listed(bar)) << "the device manager's bar stays in the list";

    // A second bar for device 0, the file device at index 3, an index past the four devices, and
    // -1 are all refused.
    EXPECT_EQ(CreateDeviceCtrlDialog(0, frame.get(), list, kHiddenFloating), nullptr) << "the bar exists";
    EXPECT_EQ(CreateDeviceCtrlDialog(3, frame.get(), list, kHiddenFloating), nullptr) << "a file device";
    EXPECT_EQ(CreateDeviceCtrlDialog(4, frame.get(), list, kHiddenFloating), nullptr);
    EXPECT_EQ(CreateDeviceCtrlDialog(-1, frame.get(), list, kHiddenFloating), nullptr);
    // The list has four entries: the manager's bar plus three device bars.
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(KivaroBarTest, ShowingTheSelectedDevicesBarHidesEveryOtherDeviceBar) {
    for (int i = 0; i < 3; ++i)
        addInstrument(DEVICE_TYPE_MSO, static_cast<std::uint8_t>(i + 1));
    ASSERT_NE(AddNormalFile("", "capture.ywv", "File0"), nullptr);
    std::vector<CSizingControlBar*> list = bars;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(CreateDeviceCtrlDialog(i, frame.get(), list, kHiddenFloating), nullptr);
    frame->show();
    EXPECT_EQ(DeviceCtrlBarIsVisible(), 0);
    fake(0)->bar->show();
    fake(2)->bar->show();
    // Any visible device bar makes DeviceCtrlBarIsVisible report 1.
    EXPECT_EQ(DeviceCtrlBarIsVisible(), 1);

    SelectDeviceListItem(1);
    // -1 means the selected row, here device 1, so its bar shows and the other device bars are
    // hidden.
    DeviceCtrlBarShowBar(-1);
    EXPECT_FALSE(fake(0)->bar->isVisible());
    EXPECT_TRUE(fake(1)->bar->isVisible());
    EXPECT_FALSE(fake(2)->bar->isVisible());

    // An index names one device only; a file device or an index outside the list does nothing.
    DeviceCtrlBarShowBar(2);
    // An explicit index toggles only that bar, so bar 2 shows while bar 1 stays shown.
    EXPECT_TRUE(fake(1)->bar->isVisible());
    EXPECT_TRUE(fake(2)->bar->isVisible());
    // The toggle counts are taken here to show that the calls below reach no module.
    const int toggles[] = {fake(0)->toggles, fake(1)->toggles, fake(2)->toggles};
    for (int n : {3, 4, -2})
        DeviceCtrlBarShowBar(n);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fake(i)->toggles, toggles[i]);

    // The selected device's bar toggles off again.
    DeviceCtrlBarShowBar(-1);
    // Bar 1 was shown, so -1 hides it, and bar 2 is hidden along with the other bars.
    EXPECT_FALSE(fake(1)->bar->isVisible());
    EXPECT_FALSE(fake(2)->bar->isVisible());
    EXPECT_EQ(DeviceCtrlBarIsVisible(), 0);
}

TEST_F(KivaroBarTest, ForcedAutoDockOnANarrowFramePutsTheManagerOnHalfTheWidthAndTheDeviceOnTheRest) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    std::vector<CSizingControlBar*> list = bars;
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(CreateDeviceCtrlDialog(i, frame.get(), list, kHiddenFloating), nullptr);
    // A frame 400 wide is used; the assert below checks that it is narrower than the manager's
    // bar.
    frame->resize(400, 300);
    frame->show();
    settle();
    fake(0)->bar->show();
    // Device 0's bar has a known place, yet the forced dock does not use it: device 0 receives no
    // dock request.
    fake(0)->hasRect = true;
    fake(0)->rect = QRect(10, 200, 300, 100);
    SelectDeviceListItem(1);

    const QRect client = frame->rect();
    const int managerWidth = bar->width();
    const int managerHeight = bar->height();
    ASSERT_LT(client.width(), managerWidth);

    // Passing 1 is the forced case this test names, and device 1 is the selected row.
    AutoDockDeviceBar(frame.get(), 1);

    EXPECT_FALSE(fake(0)->bar->isVisible()) << "the other device's bar is put away";
    EXPECT_TRUE(fake(1)->bar->isVisible());
    EXPECT_EQ(frame->dockWidgetArea(bar), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(bar->IsFloating());
    // Example: a client width of 400 gives the manager 200, and the device a rectangle starting at
    // x 201 and 200 wide, whose top is the client height less the manager's height and whose
    // bottom is at y 10000.
    EXPECT_EQ(bar->sizeHorz.width(), client.width() / 2);

    ASSERT_EQ(fake(1)->docks.size(), 1u);
    const BarFakeModule::Dock dock = fake(1)->docks[0];
    EXPECT_EQ(dock.dockBarId, static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM));
    const int top = client.height() - managerHeight;
    EXPECT_EQ(dock.rect.left(), client.width() / 2 + 1);
    EXPECT_EQ(dock.rect.width(), client.width() - client.width() / 2);
    EXPECT_EQ(dock.rect.top(), top);
    EXPECT_EQ(dock.rect.top() + dock.rect.height(), 10000);
    EXPECT_TRUE(fake(0)->docks.empty());
}

TEST_F(KivaroBarTest, UnforcedAutoDockTakesThePlaceOfTheLastVisibleDeviceBar) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    std::vector<CSizingControlBar*> list = bars;
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(CreateDeviceCtrlDialog(i, frame.get(), list, kHiddenFloating), nullptr);
    frame->show();
    SelectDeviceListItem(1);

    struct Case {
        QRect other;
        bool docksOnOther;
        bool docksManager;
    };
    const Case cases[] = {
        {QRect(10, 500, 300, 150), true, false},   // a docked place: take it
        {QRect(10, 0, 300, 150), false, false},    // only the bottom edge is known: stay
        {QRect(10, -150, 300, 150), false, false}, // only the top edge is known: stay
        {QRect(0, 0, 0, 0), false, true},          // nothing known: beside the manager
    };
    for (const Case& c : cases) {
        // Each case starts over: device 1 is hidden with no docks, device 0 is shown at the case's
        // rectangle, and the manager floats hidden.
        fake(1)->docks.clear();
        fake(1)->bar->hide();
        fake(0)->bar->show();
        fake(0)->hasRect = true;
        fake(0)->rect = c.other;
        bar->FloatAt(QPoint(255, 250), false);

        // This is the unforced case; in every case device 0's bar is put away and device 1's bar
        // is shown.
        AutoDockDeviceBar(frame.get(), 0);
        EXPECT_FALSE(fake(0)->bar->isVisible());
        EXPECT_TRUE(fake(1)->bar->isVisible());
        EXPECT_EQ(!bar->IsFloating(), c.docksManager) << c.other.top();
        if (c.docksOnOther) {
            ASSERT_EQ(fake(1)->docks.size(), 1u);
            EXPECT_EQ(fake(1)->docks[0].rect, c.other);
            EXPECT_EQ(fake(1)->docks[0].dockBarId, static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM));
        } else {
            // Only the case where nothing is known docks the manager, and there device 1 is placed
            // once beside it.
            EXPECT_EQ(fake(1)->docks.size(), c.docksManager ? 1u : 0u) << c.other.top();
        }
    }
    // The manager's bar was hidden and stays hidden where it is docked.
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(KivaroBarTest, AutoDockWithoutDevicesDoesNothing) {
    // With no devices there is nothing to dock, so the manager's bar is left floating.
    AutoDockDeviceBar(frame.get(), 1);
    EXPECT_TRUE(bar->IsFloating());
}

// ---- Removal from the menu and at shut-down -----------------------------------------------------------------

TEST_F(KivaroBarTest, RemovingTheSelectedDeviceFromTheMenuPressesThePagesButtonLater) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_MSO, 2);
    SelectDeviceListItem(1);
    // The request is queued, so nothing is posted until events run.
    RemoveDeviceTreeSelDevice();
    EXPECT_EQ(sink.count(WMU_REMOVE_DEVICE), 0u);
    settle();
    const auto requests = posted(WMU_REMOVE_DEVICE);
    ASSERT_EQ(requests.size(), 1u);
    // wParam is the selected row, 1, and that row is already gone from the page.
    EXPECT_EQ(requests[0].wParam, 1u);
    EXPECT_EQ(requests[0].target, mainWindow);
    EXPECT_EQ(page->itemCount(), 1);
    // A null block is never listed.
    EXPECT_EQ(GetDeviceTreeItemDeviceIndex(nullptr), -1);
}

TEST_F(KivaroBarTest, ClosingAllDeviceBarsRemovesEveryDeviceAndTheManagersBar) {
    addInstrument(DEVICE_TYPE_MSO, 1);
    addInstrument(DEVICE_TYPE_LA, 2);
    std::vector<CSizingControlBar*> list = bars;
    std::vector<CSizingControlBar*> made;
    for (int i = 0; i < 2; ++i)
        made.push_back(CreateDeviceCtrlDialog(i, frame.get(), list, kHiddenFloating));

    std::vector<CSizingControlBar*> closed;
    // Every device bar and the manager's bar are closed and returned, which empties the
    // process-wide bar list.
    CloseAllDeviceBar(closed);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_EQ(GetKivaroBar(), nullptr);
    EXPECT_THAT(closed, ::testing::UnorderedElementsAre(made[0], made[1], bar));
    EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
}
