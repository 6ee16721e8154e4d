// The main frame's bars, each in a frame of its own: device buttons, output bar with the Bar Status
// dialog, instrument tree bar with its tab strip, activity indicator, hover buttons, single-check
// tree.
#include "FrameTestSupport.h"
#include "TestProfile.h"

#include "controls/BarStyles.h"
#include "controls/ImageComboBox.h"
#include "controls/SystemColors.h"
#include "display/InstrumentTreeCtrl.h"
#include "messages/Messages.h"
#include "shell/ActivityProgressCtrl.h"
#include "shell/BarStatusDlg.h"
#include "shell/ButtonRowBar.h"
#include "shell/DeviceButtonBar.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/OutputBar.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundImageButton.h"
#include "shell/RoundInfoButton.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "text/ColorRefQt.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace corvanta;
using namespace corvanta::bars;
using namespace frametest;

namespace {

// Checks the frame's bars one at a time, each created in a bare frame from makeFrame against a
// TestHost that stands in for the program. The host's settings hold the tabs, measurements and
// time bars the bars lay out, and its sink records the messages they send. Each fixture follows
// the same order: the bar is created with kBarStyle (a visible child at the top), docked, and
// given its devices or items. Then the frame is shown and settled before any layout, because the
// layouts depend on the bar's real size. The free tests do the same with a single control: the row
// layout arithmetic, the tab strip, the activity indicator, the hover buttons.
constexpr unsigned kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP;

// ---- Rows of buttons ------------------------------------------------------------------------------

TEST(ButtonRows, WrapAtTheUsableWidthAndScrollByRows) {
    // Five buttons in a usable width of 120, with a margin of 2 at the edges and a gap of 2
    // between buttons. Button 2 would end at 106 + 50 = 156, past 120, so it starts row 1.
    const std::vector<QSize> sizes = {{50, 20}, {50, 30}, {50, 20}, {80, 25}, {30, 20}};
    // Both results start at -1, so a call that left them unwritten would fail the checks below.
    int lastRow = -1, bottom = -1;
    // The arguments are the sizes, the usable width, the first row shown, and the optional results
    // for the last row and the bottom edge.
    auto places = ButtonRowBar::LayoutRows(sizes, 120, 0, &lastRow, &bottom);
    // Row 0: 2..52, 54..104; row 1 starts 2 below the tallest (30) of row 0.
    EXPECT_EQ(places[0].rect, QRect(2, 2, 50, 20));
    EXPECT_EQ(places[1].rect, QRect(54, 2, 50, 30));
    // Row 1's top is 2 + 30 + 2 = 34: the first row's margin, the tallest button of that row, and
    // the gap.
    EXPECT_EQ(places[2].rect, QRect(2, 34, 50, 20));
    EXPECT_EQ(places[2].row, 1);
    EXPECT_EQ(places[3].rect, QRect(2, 56, 80, 25)); // 54 + 80 > 120: the next row
    // Button 3 is back at the left edge (2 to 82), so button 4 follows at 82 + 2 = 84 and ends at
    // 114, within 120.
    EXPECT_EQ(places[4].rect, QRect(84, 56, 30, 20));
    EXPECT_EQ(lastRow, 2);
    EXPECT_EQ(bottom, 81); // the lowest edge of the last row

    // Scrolled by one row, row 1 starts at y = 2; the rows above move out of sight.
    places = ButtonRowBar::LayoutRows(sizes, 120, 1, nullptr, nullptr);
    EXPECT_EQ(places[2].rect.top(), 2);
    EXPECT_EQ(places[0].rect.top(), -30);

    // A bar narrower than one button keeps it in row 0: a first button never wraps.
    places = ButtonRowBar::LayoutRows({{200, 20}, {200, 20}}, 10, 0, &lastRow, nullptr);
    EXPECT_EQ(places[0].rect.topLeft(), QPoint(2, 2));
    EXPECT_EQ(places[1].row, 1);
    EXPECT_EQ(lastRow, 1);
}

// A device button bar with two devices. There are three tabs: the management tab with an empty
// name, then one tab per device in the same order. Tab i's button sends device index i - 1.
class DeviceButtonBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle stays alive in the fixture for as long as the bar may load its texts.
        BundleScope* scope = new BundleScope("YMSO_ENU");
        bundle.reset(scope);
        frame = makeFrame();
        bar = new CDeviceButtonBar(&host, frame.get());
        ASSERT_TRUE(
            bar->Create(QStringLiteral("Device Buttons"), frame.get(), QSize(80, 60), false, true, 0xE82A, kBarStyle));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        // Devices are added before their tabs. The rename handler compares the two counts, as the
        // second rename test shows.
        host.addDevice("MSO0", "MSO-3700-SN:0A01");
        host.addDevice("MSO1", "MSO-3700-SN:0A02");
        host.settings.AddDeviceTab("", "Device Management");
        host.settings.AddDeviceTab("MSO0", "MSO-3700-SN:0A01");
        host.settings.AddDeviceTab("MSO1", "MSO-3700-SN:0A02");
        frame->show();
        settle();
        // Laid out only after show and settle, so that the wrapping works from the bar's shown
        // width.
        bar->LayoutButtons();
    }
    void TearDown() override {
        // The tabs are dropped while the frame and the buttons it owns still exist. Only then is
        // the frame destroyed.
        host.settings.RemoveDeviceTabsFrom(0, false);
        frame.reset();
    }

    // A tab keeps only its window handle. OwnedWidget::of turns that handle back into the round
    // button shown for it.
    CRoundInfoButton* button(int tab) {
        return OwnedWidget::of<CRoundInfoButton>(host.settings.GetDeviceTab(tab)->window);
    }

    std::unique_ptr<BundleScope> bundle;
    TestHost host;
    std::unique_ptr<QMainWindow> frame;
    CDeviceButtonBar* bar = nullptr;
};

TEST_F(DeviceButtonBarTest, OneButtonPerTabShowsItsNamesAndAsksForItsBar) {
    ASSERT_NE(button(0), nullptr);
    ASSERT_NE(button(2), nullptr);
    // The buttons are named by consecutive ids from 214 in tab order, as the ten-tab test also
    // checks up to 223.
    EXPECT_EQ(button(0)->objectName(), "214");
    EXPECT_EQ(button(2)->objectName(), "216");
    EXPECT_EQ(button(0)->text(), "Button0");
    EXPECT_EQ(button(1)->middleText(), "MSO0");
    EXPECT_EQ(button(1)->bottomText(), "MSO-3700-SN:0A01");
    EXPECT_EQ(button(1)->topText(), "");
    EXPECT_EQ(button(1)->cellColour(), CDeviceButtonBar::ButtonCellColour);
    // All fit: the scroll bar is hidden with its arrows disabled.
    EXPECT_TRUE(bar->scrollBar()->isHidden());
    EXPECT_FALSE(bar->scrollBar()->isEnabled());
    EXPECT_EQ(host.settings.GetDeviceTab(1)->row, 0);

    // Clicks reach the host's sink. The management button asks for its own bar with wParam 0, and
    // a device button asks for the device bar with the device's index.
    QTest::mouseClick(button(0), Qt::LeftButton);
    QTest::mouseClick(button(2), Qt::LeftButton);
    const auto messages = host.sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WMU_SHOW_KIVARO_BAR);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_EQ(messages[1].message, WMU_SHOW_DEVICE_BAR);
    EXPECT_EQ(messages[1].wParam, 1u); // device index 1
    EXPECT_EQ(messages[1].target, host.mainWindow());
    saveScreenshot(*frame, QStringLiteral("device-button-bar.png"));
}

TEST_F(DeviceButtonBarTest, RenamedDevicesUpdateTheirButtonsOnlyWhenTheTabsMatchTheDevices) {
    // Only the device's shown name changes. The tab's second text takes it at once, but the button
    // shows it only after the next layout.
    host.devices[1]->handle.strShowName = "Bench scope";
    bar->windowMessage(WMU_DEVICE_NAME_CHANGED, 0, 0);
    EXPECT_EQ(host.settings.GetDeviceTab(2)->secondText, "Bench scope");
    bar->LayoutButtons();
    EXPECT_EQ(button(2)->bottomText(), "Bench scope");

    // A device being added (tabs one short): nothing changes.
    host.addDevice("MSO2", "third");
    host.devices[0]->handle.strSketchName = "MSO9";
    bar->windowMessage(WMU_DEVICE_NAME_CHANGED, 0, 0);
    EXPECT_EQ(host.settings.GetDeviceTab(1)->firstText, "MSO0");
}

TEST_F(DeviceButtonBarTest, ManyTabsInALowBarScrollOneRowAtATime) {
    // Seven more devices with long names make ten tabs, the most the settings keep. An eleventh is
    // dropped without an error.
    for (int i = 2; i < 9; ++i) {
        host.addDevice("MSO" + std::to_string(i), "MSO-3700-SN:LONGER-NAME-" + std::to_string(i));
        host.settings.AddDeviceTab("MSO" + std::to_string(i), "MSO-3700-SN:LONGER-NAME-" + std::to_string(i));
    }
    ASSERT_EQ(host.settings.GetDeviceTabCount(), 10);
    host.settings.AddDeviceTab("X", "eleventh"); // ten tabs at most: buttons 214 .. 223
    EXPECT_EQ(host.settings.GetDeviceTabCount(), 10);
    // A bar 80 pixels high in a 420-wide frame cannot show every row, so the scroll bar appears
    // and is enabled.
    bar->resize(bar->width(), 80);
    frame->resize(420, frame->height());
    settle();
    bar->LayoutButtons();
    bar->LayoutButtons();
    EXPECT_FALSE(bar->scrollBar()->isHidden());
    EXPECT_TRUE(bar->scrollBar()->isEnabled());
    // The scroll bar's maximum is the last row the bar can scroll to. The clamping checks below
    // use it as the top position.
    const int rows = bar->scrollBar()->maximum();
    ASSERT_GE(rows, 1);
    EXPECT_EQ(button(9)->objectName(), "223");

    // The first tab laid out in row 1. Tab 0 always opens row 0, so a value of 0 or below would
    // mean no wrap happened.
    int firstOfRow1 = -1;
    for (int k = 0; k < 10 && firstOfRow1 < 0; ++k)
        if (host.settings.GetDeviceTab(k)->row == 1)
            firstOfRow1 = k;
    ASSERT_GT(firstOfRow1, 0);
    // One step down shows row 1 first. Its first tab then sits at the top margin of 2, and tab 0's
    // button, now above the client area, is hidden.
    bar->OnVScroll(QAbstractSlider::SliderSingleStepAdd);
    bar->LayoutButtons();
    EXPECT_EQ(bar->scrollPosition(), 1);
    EXPECT_EQ(host.settings.GetDeviceTab(firstOfRow1)->rect.top, 2);
    EXPECT_FALSE(button(0)->isVisible()); // its top is above the client area

    // More page steps than there are rows, and then a drag to 99, both stop at the last row. Steps
    // up past the top stop at 0.
    for (int i = 0; i < rows + 3; ++i)
        bar->OnVScroll(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->scrollPosition(), rows); // clamped at the last row
    bar->OnVScroll(QAbstractSlider::SliderMove, 99);
    EXPECT_EQ(bar->scrollPosition(), rows);
    for (int i = 0; i < rows + 3; ++i)
        bar->OnVScroll(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->scrollPosition(), 0);
    bar->OnVScroll(QAbstractSlider::SliderToMaximum); // top and bottom leave the position
    EXPECT_EQ(bar->scrollPosition(), 0);
}

// ---- Output bar and its dialog --------------------------------------------------------------------

class OutputBarTest : public ::testing::Test {
protected:
    // A scope with four labels: analog, a bus, then two logic bits at label indices 2 and 3. Only
    // A0 and A1 belong in the dialog's channel list.
    void SetUp() override {
        bundle = std::make_unique<BundleScope>("YMSO_ENU");
        // The strings and marker images are loaded before the bar exists, ahead of its first
        // layout.
        host.settings.LoadStrings();
        host.settings.BuildMarkerImageList();
        frame = makeFrame();
        bar = new COutputBar(&host, frame.get());
        ASSERT_TRUE(bar->Create(QStringLiteral("Time Bar Measurements"), frame.get(), QSize(80, 80), true, true,
                                COutputBar::BarId, kBarStyle));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_TOP);
        // Records the device index the bar reports after each accepted edit. The value -1 stands
        // for all devices.
        bar->measurementEdited = [this](int device) { edited.push_back(device); };
        TestDevice& scope = host.addDevice("MSO0", "MSO-3700-SN:0A01");
        scope.addLabel("CH A", 2, 1);       // analog: not a channel of the dialog
        scope.addLabel("LAPOD A", 1, 0, 1); // a bus: not either
        scope.addLabel("A0");
        scope.addLabel("A1");
        frame->show();
        settle();
    }
    void TearDown() override {
        host.settings.ClearMeasurements();
        frame.reset();
    }

    CRoundImageButton* button(int n) {
        return OwnedWidget::of<CRoundImageButton>(host.settings.GetMeasurement(n)->window);
    }

    std::unique_ptr<BundleScope> bundle;
    TestHost host;
    std::unique_ptr<QMainWindow> frame;
    COutputBar* bar = nullptr;
    std::vector<int> edited;
};

TEST_F(OutputBarTest, ItemsShowTheirBarsAndResultAndWithoutTimeBarsOnlyTheTypeName) {
    host.settings.ClearTimeBars();
    // AddMeasurement takes the device, channel, first bar, second bar and type. The second item
    // asks for bar 7, but only bars 0 and 1 exist.
    host.settings.AddTimeBar(0);
    host.settings.AddTimeBar(1000);
    host.settings.AddMeasurement(0, 2, 0, 1, 0);
    host.settings.AddMeasurement(-1, -1, 1, 7, 4); // second bar out of range
    TimeBarMeasureItem* first = host.settings.GetMeasurement(0);
    first->firstBarText = "0ns";
    first->secondBarText = "1.00000us";
    first->resultText = "1.00000us";
    host.settings.GetMeasurement(1)->resultText = "hidden";
    bar->LayoutButtons();
    ASSERT_NE(button(0), nullptr);
    // Measurement buttons are named by consecutive ids from 130.
    EXPECT_EQ(button(0)->objectName(), "130");
    EXPECT_EQ(button(1)->objectName(), "131");
    EXPECT_EQ(button(0)->leftImage(), 0);
    EXPECT_EQ(button(0)->rightImage(), 1);
    EXPECT_EQ(button(0)->title(), QString::fromStdString(first->caption));
    EXPECT_EQ(button(0)->bottomText(),
              QString::fromStdString(host.settings.GetMeasurementTypeName(0)) + QStringLiteral("=1.00000us"));
    // With its second bar out of range, the item shows no right image and no result. Its text
    // "hidden" is dropped, leaving only the type name and "=".
    EXPECT_EQ(button(1)->leftImage(), 1);
    EXPECT_EQ(button(1)->rightImage(), -1);
    EXPECT_EQ(button(1)->bottomText(), QString::fromStdString(host.settings.GetMeasurementTypeName(4)) + "=");
    saveScreenshot(*frame, QStringLiteral("output-bar.png"));

    // With no time bars at all, both images go and the result is left out, while the caption
    // stays.
    host.settings.ClearTimeBars();
    bar->LayoutButtons();
    EXPECT_EQ(button(0)->leftImage(), -1);
    EXPECT_EQ(button(0)->rightImage(), -1);
    EXPECT_EQ(button(0)->bottomText(), QString::fromStdString(host.settings.GetMeasurementTypeName(0)) + "=");
    EXPECT_EQ(button(0)->title(), QString::fromStdString(first->caption));
}

TEST_F(OutputBarTest, TheDialogListsLogicChannelsAndItsResultEditsTheItem) {
    host.settings.ClearTimeBars();
    host.settings.AddTimeBar(0);
    host.settings.AddTimeBar(500);
    host.settings.AddTimeBar(900);
    // Three time bars, indices 0 to 2, so the dialog's bar lists have three entries.
    host.settings.AddMeasurement(0, 3, 0, 1, 2);
    host.settings.GetMeasurement(0)->resultText = "old";

    CBarStatusDlg dialog(&host);
    // Dialog values, in order: device 0, channel 3 (A1), bars 1 and 2, type 5.
    dialog.SetValues(0, 3, 1, 2, 5);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.channelCombo()->count(), 3); // none, A0, A1
    EXPECT_EQ(dialog.channelCombo()->itemText(0), "Checked signal");
    EXPECT_EQ(dialog.channelCombo()->itemText(1), "A0");
    // The channel list is entry 0 followed by the logic bits in label order, so label 3 (A1) is
    // entry 2.
    EXPECT_EQ(dialog.channelCombo()->currentIndex(), 2); // A1 is label 3 of device 0
    EXPECT_EQ(dialog.firstBarCombo()->count(), 3);
    EXPECT_EQ(dialog.firstBarCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog.typeCombo()->count(), CViewSettings::MeasurementTypeCount);
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), 5);

    // A device and channel that no longer exist select entry 0; bars out of range the last bar.
    CBarStatusDlg stale(&host);
    // Device 4 does not exist, so the channel falls back to entry 0. Bar 8 and bar -3 are out of
    // range on either side, and both select the last bar, index 2. Type 40 selects the last type.
    stale.SetValues(4, 9, 8, -3, 40);
    stale.OnInitDialog();
    EXPECT_EQ(stale.channelCombo()->currentIndex(), 0);
    EXPECT_EQ(stale.firstBarCombo()->currentIndex(), 2);
    EXPECT_EQ(stale.secondBarCombo()->currentIndex(), 2);
    EXPECT_EQ(stale.typeCombo()->currentIndex(), CViewSettings::MeasurementTypeCount - 1);

    // OK on A0, bars 2 and 0, type 3: the item changes and the view is asked for device 0.
    bar->runDialog = [](QDialog& d) {
        auto& dlg = static_cast<CBarStatusDlg&>(d);
        dlg.OnInitDialog();
        dlg.channelCombo()->setCurrentIndex(1);
        dlg.firstBarCombo()->setCurrentIndex(2);
        dlg.secondBarCombo()->setCurrentIndex(0);
        dlg.typeCombo()->setCurrentIndex(3);
        dlg.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    bar->LayoutButtons();
    // A click on the item's button opens the dialog. Entry 1 (A0) is stored as label 2 of device
    // 0, and the stale result is cleared.
    QTest::mouseClick(button(0), Qt::LeftButton);
    const TimeBarMeasureItem* item = host.settings.GetMeasurement(0);
    EXPECT_EQ(item->device, 0);
    EXPECT_EQ(item->channel, 2);
    EXPECT_EQ(item->firstBar, 2);
    EXPECT_EQ(item->secondBar, 0);
    EXPECT_EQ(item->type, 3);
    EXPECT_EQ(item->resultText, "");
    EXPECT_EQ(edited, std::vector<int>{0});

    // Entry 0 (no channel): every measurement is refreshed. Cancel changes nothing.
    bar->runDialog = [](QDialog& d) {
        auto& dlg = static_cast<CBarStatusDlg&>(d);
        dlg.OnInitDialog();
        dlg.channelCombo()->setCurrentIndex(0);
        dlg.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    bar->EditItem(0);
    EXPECT_EQ(edited, (std::vector<int>{0, -1}));
    // A rejected dialog leaves the item as it was, device -1 included, and reports nothing.
    bar->runDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    bar->EditItem(0);
    EXPECT_EQ(item->device, -1);
    EXPECT_EQ(edited.size(), 2u);
    // An index past the measurements returns before any dialog is shown, so nothing is reported.
    bar->EditItem(5); // no such item: no dialog
    EXPECT_EQ(edited.size(), 2u);
}

// ---- Instrument tree bar ---------------------------------------------------------------------------

class TreeBarTest : public ::testing::Test {
protected:
    // The fixture creates the splitter's first pane before the tree bar, then points the host at
    // both. TearDown clears those host pointers before the frame destroys what they point to.
    void SetUp() override {
        frame = makeFrame();
        // The display gate opens with the first pane.
        splitterHooks.createView = [this](QWidget* parent) { return new CY_WriterView(&host, parent); };
        splitter = new CWaveSplitterWnd(splitterHooks);
        splitter->CreateFirstPane();
        frame->setCentralWidget(splitter);
        host.splitter = splitter;
        bar = new CInstrumentTreeBar(&host, frame.get());
        host.treeBar = bar;
        ASSERT_TRUE(bar->Create(QString::fromLatin1(CInstrumentTreeBar::Title), frame.get(), QSize(180, 80), false,
                                true, CInstrumentTreeBar::BarId, kBarStyle));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_LEFT);
        frame->show();
        settle();
    }
    void TearDown() override {
        host.treeBar = nullptr;
        host.splitter = nullptr;
        frame.reset();
    }

    TestHost host;
    CWaveSplitterWnd::Hooks splitterHooks;
    std::unique_ptr<QMainWindow> frame;
    CWaveSplitterWnd* splitter = nullptr;
    CInstrumentTreeBar* bar = nullptr;
};

TEST_F(TreeBarTest, TheFirstTreeBringsTheTabStripAndRemovingATreeRenumbersTheOther) {
    // A stale device tab index of 4. Adding the first tree resets it to 0, the only tab there is.
    host.settings.SetDeviceTabIndex(4);
    CInstrumentTreeCtrl* first = bar->AddTree();
    ASSERT_NE(bar->GetTabCtrl(), nullptr);
    EXPECT_EQ(bar->GetTabCtrl()->count(), 1);
    EXPECT_EQ(bar->GetTabCtrl()->tabText(0), "All");
    EXPECT_EQ(bar->GetTabCtrl()->currentIndex(), 0);
    EXPECT_EQ(host.settings.GetDeviceTabIndex(), 0);
    EXPECT_EQ(first->PaneRow(), 0);
    CDeviceTabCtrl* strip = bar->GetTabCtrl();

    CInstrumentTreeCtrl* second = bar->AddTree();
    EXPECT_EQ(bar->GetTabCtrl(), strip); // later trees only add trees
    EXPECT_EQ(strip->count(), 1);
    EXPECT_EQ(second->PaneRow(), 1);
    EXPECT_EQ(bar->GetTreeCount(), 2);

    // Removing tree 0 moves the second tree to index 0, and its pane row follows. A call for a
    // tree that does not exist changes nothing and records no error in the host.
    bar->RemoveTree(0);
    ASSERT_EQ(bar->GetTreeCount(), 1);
    EXPECT_EQ(bar->GetTree(0), second);
    EXPECT_EQ(second->PaneRow(), 0);
    bar->RemoveTree(3); // no such tree
    EXPECT_EQ(bar->GetTreeCount(), 1);
    EXPECT_TRUE(host.errors.empty());
}

// Each tab is as wide as its caption and 12 pixels, in the strip's font of the moment: the widths
// measured once follow a change of font.
TEST(DeviceTabStrip, TabsFitTheirCaptionsAlsoAfterTheFontChanged) {
    // Every tab's width must equal its caption's advance in the strip's current font plus 12. The
    // check is repeated after the font grows and after the tabs are rebuilt.
    CDeviceTabCtrl tabs(nullptr);
    const QString captions[] = {QStringLiteral("All"), QStringLiteral("netlist.vcd"), QStringLiteral("MSO0")};
    const auto expectFitted = [&](const char* when) {
        const QFontMetrics metrics(tabs.font());
        for (int i = 0; i < tabs.count(); ++i)
            EXPECT_EQ(tabs.tabRect(i).width(), metrics.horizontalAdvance(captions[i]) + 12) << when << ", tab " << i;
    };
    tabs.show();
    for (const QString& caption : captions)
        tabs.AddTab(caption, nullptr);
    expectFitted("added");
    QFont larger = tabs.font();
    // Nine pixels larger: enough that widths measured in the old font would fail the check.
    larger.setPixelSize(QFontInfo(larger).pixelSize() + 9);
    tabs.setFont(larger);
    expectFitted("larger font");
    tabs.DeleteAllItems();
    for (const QString& caption : captions)
        tabs.AddTab(caption, nullptr);
    expectFitted("added again");
}

// The strip's tabs in their colours, each caption at the bottom, centred, as drawn straight on the
// strip: the same pixels when a tab is copied from its earlier drawing (a paint again, the other
// tab picked, the picked one back) and after a change of font.
TEST(DeviceTabStrip, TabsCopiedFromTheirLastDrawingShowTheSamePixelsAsDrawnDirectly) {
    // The strip renders itself, and an image is drawn independently from the rules it should
    // follow. The two must match pixel for pixel at each step.
    CDeviceTabCtrl tabs(nullptr);
    tabs.resize(300, 30);
    tabs.show();
    for (const QString& caption : {QStringLiteral("All"), QStringLiteral("netlist.vcd"), QStringLiteral("MSO0")})
        tabs.AddTab(caption, nullptr);
    const auto painted = [&] {
        QImage image(tabs.size(), QImage::Format_ARGB32_Premultiplied);
        tabs.render(&image);
        return image;
    };
    const auto direct = [&] {
        QImage image(tabs.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter dc(&image);
        dc.setFont(tabs.font());
        dc.fillRect(image.rect(), corvanta::toQColor(corvanta::systemColor(corvanta::SystemColor::MenuBar)));
        for (int i = 0; i < tabs.count(); ++i) {
            const bool selected = i == tabs.currentIndex();
            // Each tab's rectangle loses one pixel at the top and one on the right. Its caption is
            // inset by 2 on both sides and 2 at the bottom.
            const QRect item = tabs.tabRect(i).adjusted(0, 1, -1, 0);
            dc.fillRect(item, corvanta::toQColor(selected ? CDeviceTabCtrl::SelectedTabColour
                                                          : CDeviceTabCtrl::TabColour));
            dc.setPen(corvanta::toQColor(corvanta::systemColor(selected ? corvanta::SystemColor::HighlightText
                                                                        : corvanta::SystemColor::ButtonText)));
            dc.drawText(item.adjusted(2, 0, -2, -2), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                        tabs.tabText(i));
        }
        return image;
    };
    // The steps repaint unchanged, switch tabs both ways and grow the font. Each step compares a
    // fresh render, so a tab copied from an earlier drawing has to match as well.
    for (const char* step : {"first paint", "again", "second tab picked", "first tab back", "larger font"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "second tab picked")
            tabs.setCurrentIndex(1);
        else if (std::string(step) == "first tab back")
            tabs.setCurrentIndex(0);
        else if (std::string(step) == "larger font") {
            QFont larger = tabs.font();
            larger.setPixelSize(QFontInfo(larger).pixelSize() + 5);
            tabs.setFont(larger);
        }
        EXPECT_TRUE(painted() == direct());
    }
}

TEST_F(TreeBarTest, DeviceTabsShowSketchNamesTipsAndStoreTheSelection) {
    CInstrumentTreeCtrl* tree = bar->AddTree();
    TestDevice& device = host.addDevice("MSO0", "MSO-3700-SN:0A01");
    SignalLabel* a0 = device.addLabel("A0");
    bar->AddDeviceTab(QStringLiteral("MSO0"), &device.handle);
    CDeviceTabCtrl* tabs = bar->GetTabCtrl();
    ASSERT_EQ(tabs->count(), 2);
    // A device tab's tip is its sketch name, "=", and its shown name. The All tab's tip is its
    // caption, and its item data is null.
    EXPECT_EQ(tabs->TipText(1), "MSO0=MSO-3700-SN:0A01");
    EXPECT_EQ(tabs->TipText(0), "All");
    EXPECT_EQ(tabs->GetItemData(1), &device.handle);
    EXPECT_EQ(tabs->GetItemData(0), nullptr);
    // A 200-character shown name makes a tip cut to exactly MaxTipLength.
    device.handle.strShowName = std::string(200, 'x');
    EXPECT_EQ(tabs->TipText(1).size(), CDeviceTabCtrl::MaxTipLength);

    // A signal inserted through the bar starts unchecked.
    TreeItem* item = bar->InsertSignalItem(tree, nullptr, "A0", 1, a0);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(tree->IsItemChecked(item));

    // Picking a tab stores its index in the host settings at once.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(host.settings.GetDeviceTabIndex(), 1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(host.settings.GetDeviceTabIndex(), 0);
    saveScreenshot(*frame, QStringLiteral("instrument-tree-bar.png"));
}

// ---- Activity indicator --------------------------------------------------------------------------------

QImage paintIndicator(CActivityProgressCtrl& control, QSize size) {
    // The image starts white, so every pixel the control leaves unpainted stays white.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    control.PaintTo(painter, QRect(QPoint(0, 0), size));
    return image;
}

TEST(ActivityIndicator, FillsInProportionWithBevelsThatLightenInwards) {
    CActivityProgressCtrl control;
    EXPECT_EQ(control.minimum(), 0);
    EXPECT_EQ(control.maximum(), 10);
    QImage image = paintIndicator(control, QSize(100, 12));
    // Checks every ninth column along the middle row. At position 0 none of them is painted.
    for (int x = 0; x < 100; x += 9)
        EXPECT_EQ(image.pixel(x, 6), qRgb(255, 255, 255)) << "position 0 paints nothing";

    control.SetPos(10);
    image = paintIndicator(control, QSize(100, 12));
    EXPECT_NE(image.pixel(99, 6), qRgb(255, 255, 255)); // the whole width
    // With a range of 0 to 10, position 5 fills half of 100 pixels: columns 0 to 49. Column 50
    // stays white.
    control.SetPos(5);
    image = paintIndicator(control, QSize(100, 12));
    EXPECT_NE(image.pixel(49, 6), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 6), qRgb(255, 255, 255));

    // 12 pixels high: the outline, then five rectangles each 10 lighter per colour byte (0xD26E6E,
    // COLORREF, is red 0x6E, green 0x6E, blue 0xD2); a byte above 245 stays.
    const int column = 25;
    EXPECT_EQ(image.pixel(column, 0), qRgb(0x64, 0x64, 0xC8));
    EXPECT_EQ(image.pixel(column, 11), qRgb(0x64, 0x64, 0xC8));
    const QRgb expected[] = {qRgb(0x6E, 0x6E, 0xD2), qRgb(0x78, 0x78, 0xDC), qRgb(0x82, 0x82, 0xE6),
                             qRgb(0x8C, 0x8C, 0xF0), qRgb(0x96, 0x96, 0xFA)};
    // Ring k is the k-th row in from both the top and the bottom. Each ring adds 10 to every byte
    // of the one before, so the rings mirror about the middle.
    for (int ring = 0; ring < 5; ++ring) {
        EXPECT_EQ(image.pixel(column, 1 + ring), expected[ring]) << ring;
        EXPECT_EQ(image.pixel(column, 10 - ring), expected[ring]) << ring;
    }
}

TEST(ActivityIndicator, StepsWrapToTheStartAfterTheLastStep) {
    // Each step adds one, and the step after 10 wraps to 0. Twelve steps therefore end at 1.
    CActivityProgressCtrl control;
    std::vector<int> positions;
    for (int i = 0; i < 12; ++i) {
        control.StepIt();
        positions.push_back(control.GetPos());
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
}

// ---- Hover buttons -----------------------------------------------------------------------------------

TEST(RoundButtons, SetInfoReportsChangesOnlyAndHoverChangesTheInnerEdge) {
    CRoundInfoButton info(QStringLiteral("Button1"));
    // SetInfo returns 1 when anything changed, the colour included, and 0 when the same values are
    // set again.
    EXPECT_EQ(info.SetInfo("", "MSO0", "MSO-3700", 0xC8C8C8), 1);
    EXPECT_EQ(info.SetInfo("", "MSO0", "MSO-3700", 0xC8C8C8), 0);
    EXPECT_EQ(info.SetInfo("", "MSO0", "MSO-3700", 0xFFFFFF), 1);

    CRoundImageButton image(QStringLiteral("Button0"));
    EXPECT_EQ(image.SetInfo(0, 1, "T-A", "0ns", "1us", "Time=1us", 0xFF, 0xFF00), 1);
    EXPECT_EQ(image.SetInfo(0, 1, "T-A", "0ns", "1us", "Time=1us", 0xFF, 0xFF00), 0);
    // Only the second image index changed, from 1 to -1, and that alone counts as a change.
    EXPECT_EQ(image.SetInfo(0, -1, "T-A", "0ns", "1us", "Time=1us", 0xFF, 0xFF00), 1);

    info.resize(120, 60);
    // No focus, so the grabs compare only the plain and hovered inner edges.
    info.setFocusPolicy(Qt::NoFocus);
    const QImage normal = info.grab().toImage();
    info.setHovered(true);
    const QImage hovered = info.grab().toImage();
    EXPECT_EQ(QColor(normal.pixel(60, 1)), QColor(255, 255, 255));     // the white inner edge
    EXPECT_EQ(QColor(hovered.pixel(60, 1)), QColor(0xFF, 0x80, 0x00)); // 0x0080FF as COLORREF
}

// A hover button that draws its outline on any painter, whole, as Qt draws it without bands.
class OutlinedInfoButton : public CRoundInfoButton {
public:
    using CRoundInfoButton::CRoundInfoButton;
    using RoundButtonBase::drawOutline;
};

// A button's own paint, done in bands, must match drawOutline painted whole onto a magenta image.
// Any pixel the outline leaves out shows as magenta and is counted.
TEST(RoundButtons, PaintInBandsTheSamePixelsAsTheWholeOutline) {
    enum class State { Plain, Hovered, Focused };
    struct Case {
        QSize size;
        State state;
        const char* top;
        const char* middle;
        const char* bottom;
    };
    // The device button bar's size, below, at and above one band of rows, odd sizes.
    const Case cases[] = {
        {{128, 38}, State::Plain, "", "MSO0", "MSO-3700"},
        {{128, 38}, State::Hovered, "RUN", "MSO0", "MSO-3700"},
        {{128, 38}, State::Focused, "", "LA1", ""},
        {{120, 60}, State::Hovered, "STOP", "DSO2", "DSO-5300"},
        {{97, 23}, State::Focused, "x", "FG", "FG-6040"},
        {{60, 7}, State::Plain, "", "y", ""},
        {{200, 8}, State::Hovered, "", "MSO0", ""},
        {{151, 9}, State::Focused, "", "MSO0", "z"},
        {{33, 101}, State::Plain, "T", "M", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " state " +
                     std::to_string(static_cast<int>(c.state)));
        OutlinedInfoButton button(QStringLiteral("Button1"));
        button.SetInfo(QString::fromLatin1(c.top), QString::fromLatin1(c.middle), QString::fromLatin1(c.bottom),
                       0x40C0F0);
        button.resize(c.size);
        // Focus needs a shown, active window. QTRY_VERIFY waits until the focus has actually
        // arrived before the grab.
        if (c.state == State::Focused) {
            button.show();
            button.activateWindow();
            button.setFocus();
            QTRY_VERIFY(button.hasFocus());
        }
        button.setHovered(c.state == State::Hovered);
        const QImage banded = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The last paint must have used the same focus state as the case, so that both images show
        // it.
        EXPECT_EQ(button.lastDrawnFocused(), c.state == State::Focused);
        QImage whole(c.size, QImage::Format_RGB32);
        whole.fill(Qt::magenta);
        {
            QPainter dc(&whole);
            button.drawOutline(dc);
        }
        int differing = 0;
        QPoint first(-1, -1);
        // Counts the differing pixels and keeps the first one, so a failure points at where the
        // band seam went wrong.
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (banded.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "first at " << first.x() << ", " << first.y();
    }
}

// ---- Single-check tree ----------------------------------------------------------------------------------

class SingleCheckTreeTest : public ::testing::Test {
protected:
    // Two devices, each with two checkable channels, all unchecked. Every device is expanded so
    // its leaves have rows on screen to click.
    void SetUp() override {
        parent.resize(300, 300);
        tree = new CSingleCheckTreeCtrl(&parent);
        tree->resize(300, 300);
        for (const char* name : {"MSO0", "MSO1"}) {
            auto* device = new QTreeWidgetItem(tree, {QString::fromLatin1(name)});
            device->setFlags(device->flags() | Qt::ItemIsUserCheckable);
            device->setCheckState(0, Qt::Unchecked);
            for (const char* channel : {"CH A", "CH B"}) {
                auto* item = new QTreeWidgetItem(device, {QString::fromLatin1(channel)});
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
            device->setExpanded(true);
        }
        parent.show();
        settle();
    }

    // Clicks on the item's check box.
    void clickBox(QTreeWidgetItem* item) {
        // Scans the first 40 pixels of the row's middle line for the point where checkBoxAt
        // reports this item. The click lands on the box itself, not on the text.
        const QRect row = tree->visualItemRect(item);
        for (int x = row.left(); x < row.left() + 40; ++x)
            if (tree->checkBoxAt(QPoint(x, row.center().y())) == item) {
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y()));
                return;
            }
        ADD_FAILURE() << "no check box found";
    }
    // Counts checked leaves only. A device's own state is left out.
    int checkedLeaves() const {
        int n = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                n += tree->topLevelItem(i)->child(c)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    }

    QWidget parent;
    CSingleCheckTreeCtrl* tree = nullptr;
};

TEST_F(SingleCheckTreeTest, LeavesBehaveLikeRadioButtonsAndParentsIgnoreClicks) {
    QTreeWidgetItem* a = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem* b = tree->topLevelItem(1)->child(1);
    // Checking a leaf unchecks any other, across devices too. Each such click counts as a change.
    clickBox(a);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->GetChanged(), 1);
    clickBox(b);
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(checkedLeaves(), 1);

    tree->SetChanged(0);
    // A click on a device's box leaves that box unchecked, leaves the checked leaf as it is, and
    // records no change.
    clickBox(tree->topLevelItem(0)); // a parent's box
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->GetChanged(), 0);

    // Clicking the one checked leaf unchecks it, leaving none. That counts as a change.
    clickBox(b); // the checked leaf: none is left checked, still a change
    EXPECT_EQ(checkedLeaves(), 0);
    EXPECT_EQ(tree->GetChanged(), 1);

    // Space on the current item checks it, as a click does.
    tree->setCurrentItem(a);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
}

TEST_F(SingleCheckTreeTest, EnterAndEscapeEndTheChoiceAndLosingTheFocusTellsTheOwner) {
    QSignalSpy owner(tree, &CSingleCheckTreeCtrl::ownerMessage);
    tree->setFocus();
    clickBox(tree->topLevelItem(0)->child(1));
    // Escape ends the choice with ExitEscape and resets the change count, even though a box was
    // just clicked. Return then ends it with ExitEnter.
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_EQ(tree->GetExitKey(), CSingleCheckTreeCtrl::ExitEscape);
    EXPECT_EQ(tree->GetChanged(), 0);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(tree->GetExitKey(), CSingleCheckTreeCtrl::ExitEnter);

    // Losing the focus makes the tree send the owner message to its parent with the in-place edit
    // end code. The test waits for the signal, in case it comes later.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(tree, &out);
    ASSERT_TRUE(waitUntil([&] { return owner.count() >= 1; }));
    EXPECT_EQ(owner.last().at(0).value<QWidget*>(), &parent);
    EXPECT_EQ(owner.last().at(1).toUInt(), WMU_INPLACE_EDIT_END);
}

} // namespace
