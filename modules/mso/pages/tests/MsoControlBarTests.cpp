#include "MsoControlBarFixture.h"

#include "controls/BarStyles.h"
#include "kit/ControlBarFactory.h"
#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/WindowPlacement.h"
#include "pages/VemoraControlBarFactory.h"

#include "kit/pages/ChannelListCtrl.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

#include <mutex>
#include <tuple>

using namespace corvanta::bars;
using corvanta::test::settle;

namespace {

std::string sectionOf(const CVemora_MApp& app, unsigned int barId) {
    return VemoraControlBarFactory::BarStateProfileName(app) + "-" + std::to_string(barId);
}

TEST_F(MsoControlBarTest, LoadingThePagesLibraryRegistersTheBarForMixedSignalDevicesOnly) {
    EXPECT_EQ(corvanta::controlBarFactory(DEVICE_TYPE_MSO), &VemoraControlBarFactory::instance());
    EXPECT_EQ(corvanta::controlBarFactory(DEVICE_TYPE_DSO), nullptr);
    EXPECT_EQ(corvanta::controlBarFactory(-1), nullptr);
    EXPECT_EQ(corvanta::controlBarFactory(1000), nullptr);
}

TEST_F(MsoControlBarTest, DockedBarShowsTheDevicePagesAndClosesOnlyOnce) {
    Device& d = makeDevice(1);
    // The host's own bar is in the array the device bar joins.
    auto* output = new CSizingControlBar;
    ASSERT_TRUE(output->Create(QStringLiteral("Output"), frame.get(), {300, 90}, true, true, 0xE827,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP));
    output->DockAt(AFX_IDW_DOCKBAR_TOP);
    CSizingControlBar::CopyBarList(hostBars);

    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("YMSO-3700-128 Control Bar"));
    EXPECT_EQ(bar->GetDlgCtrlID(), 59442u);
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(bar->GetEnabledAlignment(), CBRS_ALIGN_ANY);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->GetBarStyle() & 0x2800u, 0u);
    EXPECT_EQ(bar->GetBarStyle() & 0x8234u, 0x8234u);
    EXPECT_EQ(d.app->ThisDeviceCtrlBarIsWindow(), 1);
    EXPECT_EQ(d.app->ThisDeviceCtrlBarIsVisible(), 1);

    // The host's array and the process's bar list hold both bars.
    EXPECT_EQ(hostBars, (std::vector<CSizingControlBar*>{output, bar}));
    std::vector<CSizingControlBar*> list;
    CSizingControlBar::CopyBarList(list);
    EXPECT_EQ(list, hostBars);

    // The Normal page first, then the probe page; the frame names the device.
    ASSERT_EQ(bar->sheet.GetPageCount(), 2);
    EXPECT_EQ(bar->sheet.GetPage(0), d.app->NormalPage());
    EXPECT_EQ(bar->sheet.GetPage(1), d.app->ProbePage());
    EXPECT_EQ(bar->sheet.GetTabControl()->tabText(0), QStringLiteral("Normal"));
    EXPECT_EQ(bar->sheet.GetTabControl()->tabText(1), QStringLiteral("Probe"));
    EXPECT_EQ(d.app->NormalPage()->GetDeviceFrameText(),
              QString::fromStdString(d.block->strSketchName + "=" + d.block->strShowName));
    EXPECT_EQ(d.app->NormalPage()->GetDeviceFrameText().left(16), QStringLiteral("MSO0=MSO-3700-SN"));
    EXPECT_EQ(bar->sizeMax, d.app->NormalPage()->GetPageSize());

    // The device's threads reach the page; the device manager's page hears the connect status.
    EXPECT_EQ(d.app->NormalPageWindow(), d.app->NormalPage()->target());
    const auto reports = sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().target, kKivaroPage);
    EXPECT_EQ(reports.back().lParam, d.app->GetThisDeviceConnectStatus());

    settle(100);
    ASSERT_TRUE(corvanta::test::saveScreen(frame->grab().toImage(), "mso-control-bar.png"));

    CSizingControlBar* former = d.app->CloseThisDeviceBar();
    EXPECT_EQ(former, static_cast<CSizingControlBar*>(bar));
    EXPECT_EQ(d.app->ControlBar(), nullptr);
    EXPECT_EQ(d.app->NormalPage(), nullptr);
    EXPECT_EQ(d.app->ProbePage(), nullptr);
    EXPECT_FALSE(d.app->NormalPageWindow());
    EXPECT_EQ(d.app->ThisDeviceCtrlBarIsWindow(), 0);
    EXPECT_EQ(CSizingControlBar::IndexInBarList(former), -1);
    EXPECT_TRUE(profile->hasKey(sectionOf(*d.app, 59442), "sizeHorzCY"));
    EXPECT_TRUE(d.block->SignalLabelArray.empty()); // the device's part ran too

    EXPECT_EQ(d.app->CloseThisDeviceBar(), nullptr);
    output->DestroyWindow();
    delete output;
}

TEST_F(MsoControlBarTest, FloatingModesCentreTheBarOnTheFrame) {
    struct Case {
        int mode;
        bool visible;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.mode);
        Device& d = makeDevice(c.mode);
        CPropSheetBar* bar = openBar(d, 0, c.mode);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsFloating());
        EXPECT_EQ(bar->isVisible(), c.visible);
        EXPECT_EQ(d.app->ThisDeviceCtrlBarIsVisible(), c.visible ? 1 : 0);
        EXPECT_EQ(bar->pos(), CalWindowCenterToPutWindow(frame.get(), 700, 400));
        EXPECT_NE(d.app->CloseThisDeviceBar(), nullptr);
        hostBars.clear();
    }
}

TEST(CalWindowCenterToPutWindow, CentresOnTheClientAreaAndKeepsOnTheScreen) {
    struct Case {
        QRect frame;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(100, 50, 1000, 700), QPoint(250, 200)}, // centre (600, 400) less half of 700 x 400
        {QRect(10, 10, 400, 300), QPoint(0, 0)},       // both would be negative
        {QRect(500, 10, 1000, 300), QPoint(650, 0)},   // only y would be
    };
    for (const Case& c : cases) {
        QWidget frame;
        frame.setGeometry(c.frame);
        frame.show();
        settle();
        ASSERT_EQ(frame.mapToGlobal(QPoint(0, 0)), c.frame.topLeft()) << "the platform moved the window";
        EXPECT_EQ(CalWindowCenterToPutWindow(&frame, 700, 400), c.expected);
    }
    EXPECT_EQ(CalWindowCenterToPutWindow(nullptr, 700, 400), QPoint(0, 0));
}

TEST_F(MsoControlBarTest, TwoInstrumentsKeepTheirBarLayoutsUnderKeysOfTheirOwn) {
    Device& a = makeDevice(1);
    Device& b = makeDevice(2);
    const std::string keyA = VemoraControlBarFactory::BarStateProfileName(*a.app);
    const std::string keyB = VemoraControlBarFactory::BarStateProfileName(*b.app);
    EXPECT_NE(keyA, keyB);
    EXPECT_EQ(keyA.rfind("Tervalon_YMSO3700128CTRLBAR_", 0), 0u);
    EXPECT_EQ(keyA.size(), std::string("Tervalon_YMSO3700128CTRLBAR_").size() + 16);

    CPropSheetBar* barA = openBar(a, 0, 0);
    CPropSheetBar* barB = openBar(b, 1, 1);
    ASSERT_NE(barA, nullptr);
    ASSERT_NE(barB, nullptr);
    EXPECT_EQ(barB->GetDlgCtrlID(), 59443u);
    barA->sizeHorz = QSize(900, 333);
    barB->sizeFloat = QSize(640, 480);
    a.app->CloseThisDeviceBar();
    b.app->CloseThisDeviceBar();
    hostBars.clear();
    EXPECT_EQ(profile->getInt(sectionOf(*a.app, 59442), "sizeHorzCY", -1), 333);
    EXPECT_EQ(profile->getInt(sectionOf(*b.app, 59443), "sizeFloatCX", -1), 640);

    // Instrument B now comes first (A was taken away): its bar has A's former id, but not A's
    // layout.
    CPropSheetBar* barB2 = openBar(b, 0, 0);
    ASSERT_NE(barB2, nullptr);
    EXPECT_EQ(barB2->GetDlgCtrlID(), 59442u);
    EXPECT_NE(barB2->sizeHorz.height(), 333);
    b.app->CloseThisDeviceBar();
    hostBars.clear();

    // A in its old place gets its own layout back.
    CPropSheetBar* barA2 = openBar(a, 0, 0);
    ASSERT_NE(barA2, nullptr);
    EXPECT_EQ(barA2->sizeHorz.height(), 333);
}

TEST_F(MsoControlBarTest, DockingOnARectanglePutsTheBarBesideTheBarBeforeIt) {
    // The device manager's bar at the bottom left, as the main window's auto-docking puts it.
    auto* manager = new CSizingControlBar;
    ASSERT_TRUE(manager->Create(QStringLiteral("Device Manager"), frame.get(), {300, 220}, true, true, 0xE900,
                                WS_CHILD | WS_VISIBLE | CBRS_BOTTOM));
    manager->EnableDocking(CBRS_ALIGN_ANY);
    manager->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
    CSizingControlBar::CopyBarList(hostBars);
    settle();

    Device& d = makeDevice(1);
    CPropSheetBar* bar = openBar(d, 0, 1); // floating
    ASSERT_NE(bar, nullptr);
    const QRect managerRect(frame->mapFromGlobal(manager->mapToGlobal(QPoint(0, 0))), manager->size());
    const QRect place(QPoint(managerRect.right() + 2, managerRect.top()), QSize(500, 10000 - managerRect.top()));
    bar->holdSize = true;
    d.app->DockControlBarOnRect(frame.get(), static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM), &place, 1);
    settle(60);
    EXPECT_FALSE(bar->holdSize);
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    const auto managerNow = [&] {
        return QRect(frame->mapFromGlobal(manager->mapToGlobal(QPoint(0, 0))), manager->size());
    };
    QRect where;
    d.app->GetDeviceCtrlBarRect(&where);
    EXPECT_GT(where.left(), managerNow().right()) << "in the manager's row, after it";
    EXPECT_EQ(where.top(), managerNow().top());

    // Docked where it already is, without the flag: the held size stays; a hidden bar stays hidden.
    bar->holdSize = true;
    d.app->DockControlBarOnRect(frame.get(), static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM), &where, 0);
    EXPECT_TRUE(bar->holdSize);
    d.app->ThisDeviceCtrlBarShowBar();
    ASSERT_FALSE(bar->isVisible());
    d.app->DockControlBarOnRect(frame.get(), static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM), &place, 1);
    EXPECT_FALSE(bar->isVisible());
    d.app->ThisDeviceCtrlBarShowBar();
    EXPECT_TRUE(bar->isVisible());

    // Beside another bar: floated again, then docked right after the manager on its own side.
    bar->FloatAt(QPoint(200, 200), true);
    settle();
    d.app->DockControlBarLeftOf(frame.get(), manager);
    settle(60);
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    d.app->GetDeviceCtrlBarRect(&where);
    EXPECT_GT(where.left(), managerNow().right());
    EXPECT_EQ(where.top(), managerNow().top());

    d.app->CloseThisDeviceBar();
    manager->DestroyWindow();
    delete manager;
}

TEST_F(MsoControlBarTest, PagesRefreshOnlyWhileTheyAreVisible) {
    Device& d = makeDevice(1);
    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);

    // Renaming the device: the frame follows.
    d.block->strShowName = "Bench scope";
    d.app->UpdateWindowText();
    EXPECT_EQ(d.app->NormalPage()->GetDeviceFrameText(), QStringLiteral("MSO0=Bench scope"));

    // The probe page has not been shown: a refresh leaves it alone.
    MSOPROBE_Page* probe = d.app->ProbePage();
    d.app->UpdateProbeList();
    EXPECT_EQ(probe->list()->rowCount(), 0);

    ASSERT_TRUE(bar->sheet.SetActivePage(1));
    settle();
    // Row 0 is pod A, row 1 its bit 0 (channel 0); the bus pattern shows every bit's state.
    ASSERT_GT(probe->list()->rowCount(), 1);
    EXPECT_EQ(probe->list()->GetItemText(1, 2), QStringLiteral("1")); // don't care
    d.app->Setting().pTriggerConditions[0] = 3;                       // channel 0: rising edge
    d.app->UpdateProbeList();
    EXPECT_EQ(probe->list()->GetItemText(1, 2), QStringLiteral("4"));
    EXPECT_EQ(probe->list()->GetItemText(0, 2), QStringLiteral("Rxxxxxxxx")); // the top bit first
    settle(60);
    ASSERT_TRUE(corvanta::test::saveScreen(frame->grab().toImage(), "mso-probe-page.png"));

    // Showing the bar again refreshes the list as well.
    d.app->Setting().pTriggerConditions[0] = 4;
    d.app->ThisDeviceCtrlBarShowBar();
    EXPECT_FALSE(bar->isVisible());
    d.app->ThisDeviceCtrlBarShowBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(probe->list()->GetItemText(1, 2), QStringLiteral("5"));
}

// Property Setup makes its defaults the device's settings while the bar shows the probe page: the
// hidden first page follows, an Apply on the probe page (which refreshes the first page) keeps the
// memory depth and the trigger position, and the first page shows them. A change the page was not
// told of shows as soon as the page does.
TEST_F(MsoControlBarTest, TheFirstPageHoldsWhatPropertySetupSetWhileItWasHidden) {
    Device& d = makeDevice(1);
    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);
    CCMSO_NORMAL* normal = d.app->NormalPage();
    ASSERT_TRUE(bar->sheet.SetActivePage(1));
    settle();
    ASSERT_FALSE(normal->isVisible());

    MsoProbeDefault& defaults = d.app->ProbeDefault();
    defaults.usMemory_Size_Number = 5; // 64K
    defaults.fTriggerBar_Percent = 50.0f;
    defaults.usTrigger_Count = 9;
    d.app->DefaultSetTo_Device_Set();
    const auto setting = [&d] {
        std::lock_guard lock(d.app->SettingsMutex());
        const MsoDeviceSetting& s = d.app->Setting();
        return std::tuple(int{s.MemoryNumber}, s.TriggerBarPos, int{s.TriggerCount});
    };
    ASSERT_EQ(setting(), std::tuple(5, std::int64_t{32767}, 9));

    sink.clear();
    d.app->ProbePage()->OnApply();
    const auto refreshes = sink.messages(corvanta::WMU_PAGE_REFRESH);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].target, normal->target());
    normal->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(setting(), std::tuple(5, std::int64_t{32767}, 9));

    ASSERT_TRUE(bar->sheet.SetActivePage(0));
    settle();
    auto* memory = qobject_cast<QComboBox*>(normal->GetDlgItem(CCMSO_NORMAL::IDC_MEMORY));
    auto* position = qobject_cast<QSlider*>(normal->GetDlgItem(CCMSO_NORMAL::IDC_TRIGGER_POSITION));
    auto* count = qobject_cast<QLineEdit*>(normal->GetDlgItem(CCMSO_NORMAL::IDC_TRIGGER_COUNT));
    ASSERT_TRUE(memory && position && count);
    EXPECT_EQ(memory->currentText(), QStringLiteral("64K"));
    EXPECT_EQ(position->maximum(), 65535);
    EXPECT_EQ(position->value(), 32767);
    EXPECT_EQ(count->text(), QStringLiteral("9"));

    // Changed behind the page's back while another page shows: the first page shows it when shown.
    ASSERT_TRUE(bar->sheet.SetActivePage(1));
    {
        std::lock_guard lock(d.app->SettingsMutex());
        d.app->Setting().TriggerCount = 12;
    }
    ASSERT_TRUE(bar->sheet.SetActivePage(0));
    settle();
    EXPECT_EQ(count->text(), QStringLiteral("12"));
    EXPECT_EQ(setting(), std::tuple(5, std::int64_t{32767}, 12));
}

} // namespace
