/*
 * Checks that the oscilloscope's factory is registered, and that opening a bar docks it at the
 * bottom holding one tab, the app's Normal page. The page's frame text, size and window are also
 * checked against the bar. Closing the bar is expected to clear every reference the app keeps to
 * it.
 */
#include "DsoControlBarFixture.h"

#include "controls/BarStyles.h"
#include "kit/ControlBarFactory.h"
#include "kit/pages/ColorTabCtrl.h"
#include "pages/DsoControlBarFactory.h"

using namespace corvanta::bars;
using corvanta::test::settle;

namespace {

TEST_F(DsoControlBarTest, TheBarOpensDockedWithItsPageAndClosesOnce) {
    EXPECT_EQ(corvanta::controlBarFactory(DEVICE_TYPE_DSO), &DsoControlBarFactory::instance());
    Device& d = makeDevice(1);
    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("YDSO-5300-128 Control"));
    EXPECT_EQ(bar->GetDlgCtrlID(), 59452u);
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(d.app->ThisDeviceCtrlBarIsWindow(), 1);
    ASSERT_EQ(bar->sheet.GetPageCount(), 1);
    EXPECT_EQ(bar->sheet.GetPage(0), d.app->NormalPage());
    EXPECT_EQ(bar->sheet.GetTabControl()->tabText(0), QStringLiteral("YDSO5300-128設定"));
    EXPECT_EQ(d.app->NormalPage()->GetDeviceFrameText(),
              QString::fromStdString(d.block->strSketchName + "=" + d.block->strShowName));
    EXPECT_EQ(bar->sizeMax, d.app->NormalPage()->GetPageSize());
    EXPECT_EQ(d.app->NormalPageWindow(), d.app->NormalPage()->target());

    // Closing returns the bar that was open, and afterwards the app holds no bar, no page and no
    // page window.
    CSizingControlBar* former = d.app->CloseThisDeviceBar();
    EXPECT_EQ(former, static_cast<CSizingControlBar*>(bar));
    EXPECT_EQ(d.app->ControlBar(), nullptr);
    EXPECT_EQ(d.app->NormalPage(), nullptr);
    EXPECT_FALSE(d.app->NormalPageWindow());
    // A second close finds nothing and returns null.
    EXPECT_EQ(d.app->CloseThisDeviceBar(), nullptr);
}

} // namespace
