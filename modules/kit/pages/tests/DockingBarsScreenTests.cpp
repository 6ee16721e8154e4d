/*
 * Builds a main window as the user sees it, with a dark central view and two sizing bars docked at
 * the top and left. A device's property-sheet bar with two tab pages is docked at the bottom, and
 * a bar floats pinned in its mini frame. The output bar is collapsed through its caption button
 * before the floating bar is added. The frame's picture and the floating bar's picture are then
 * combined and saved, and the pages are taken off the sheet before the locals go.
 */
#include "TestSupport.h"
#include "controls/CaptionButtons.h"
#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/PropSheetBar.h"
#include "kit/pages/PropertyPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace corvanta::bars;
using corvanta::PropertyPage;
using corvanta::test::settle;

namespace {

// These are the window and bar style flags passed to each bar's Create in this file.
constexpr unsigned int kStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

// A control page with a few of the shared controls on it.
class DemoPage : public PropertyPage {
public:
    // Each caption gets a row with a label beside an image combo box of three intervals, and Run
    // and Stop share the row below. The stretch on the next row keeps the rows at the top.
    DemoPage(const QString& caption, const QStringList& rows) : PropertyPage(caption) {
        auto* grid = new QGridLayout(this);
        int row = 0;
        for (const QString& text : rows) {
            grid->addWidget(new QLabel(text), row, 0);
            auto* combo = new CImageComboBox;
            combo->SetNotifyOwner(false);
            combo->addItems({QStringLiteral("1 ms"), QStringLiteral("2 ms"), QStringLiteral("5 ms")});
            grid->addWidget(combo, row, 1);
            ++row;
        }
        grid->addWidget(new CFlatButton(QStringLiteral("Run")), row, 0);
        grid->addWidget(new CFlatButton(QStringLiteral("Stop")), row, 1);
        grid->setRowStretch(row + 1, 1);
    }
    QSize templateSize() const override { return {380, 150}; }
};

// Creates a sizing bar on the frame with the shared style and enables docking on any side. The bar
// is returned neither docked nor floating, so callers place it.
CSizingControlBar* makeBar(QMainWindow* frame, const char* title, unsigned int id, QSize size, bool gripper) {
    auto* bar = new CSizingControlBar;
    bar->Create(QString::fromLatin1(title), frame, size, gripper, true, id, kStyle);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    return bar;
}

TEST(DockingBarsScreen, MainWindowWithDockedCollapsedFloatingAndDeviceBars) {
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Corvanta"));
    auto* view = new QLabel(QStringLiteral("waveform view"));
    view->setAlignment(Qt::AlignCenter);
    view->setAutoFillBackground(true);
    QPalette dark = view->palette();
    dark.setColor(QPalette::Window, QColor(20, 24, 28));
    dark.setColor(QPalette::WindowText, QColor(120, 200, 120));
    view->setPalette(dark);
    frame.setCentralWidget(view);
    frame.resize(1000, 720);

    // Two docked sizing bars: the output bar at the top (collapsed below) and the tree on the left.
    CSizingControlBar* output = makeBar(&frame, "Output", 0xE827, {600, 90}, true);
    output->SetMaxSize(600, 90);
    output->SetMinSize(20, 20);
    output->DockAt(AFX_IDW_DOCKBAR_TOP);
    CSizingControlBar* tree = makeBar(&frame, "BUS_Signal Bar", 0xE822, {180, 300}, false);
    tree->SetMaxSize(180, 80);
    tree->SetMinSize(31, 20);
    auto* signals = new QTreeWidget(tree->clientArea());
    signals->setHeaderHidden(true);
    for (const char* name : {"CH1", "D0", "D1", "D2", "BUS0"})
        signals->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(name)}));
    auto* treeLayout = new QGridLayout(tree->clientArea());
    // Copying the client area's margins keeps the tree inside them.
    treeLayout->setContentsMargins(tree->clientArea()->contentsMargins());
    treeLayout->addWidget(signals);
    tree->DockAt(AFX_IDW_DOCKBAR_LEFT);

    // A device's control bar with its two tabs, docked at the bottom.
    auto* device = new CPropSheetBar;
    DemoPage normal(QStringLiteral("Normal"), {QStringLiteral("Time/Div"), QStringLiteral("Volt/Div")});
    DemoPage probe(QStringLiteral("Probe"), {QStringLiteral("Threshold")});
    // The sheet holds the pages by pointer. They are locals declared after the frame, so they are
    // destroyed before it, which is why they are removed from the sheet at the end.
    device->sheet.AddPage(&normal);
    device->sheet.AddPage(&probe);
    ASSERT_TRUE(
        device->Create(QStringLiteral("YMSO-3700-128 Control Bar"), &frame, {700, 230}, true, true, 59442, kStyle));
    device->EnableDocking(CBRS_ALIGN_ANY);
    device->DockAt(AFX_IDW_DOCKBAR_BOTTOM);

    frame.show();
    settle(60);
    // Collapse the output bar's row with its collapse button.
    output->OnCollapseButton(HTMINBUTTON);
    settle(60);
    EXPECT_EQ(output->height(), 20);
    EXPECT_EQ(device->sheet.GetTabControl()->count(), 2);

    // A floating bar with its caption buttons, pinned.
    CSizingControlBar* manager = makeBar(&frame, "Device Manager", 0xE829, {300, 200}, true);
    auto* list = new QLabel(QStringLiteral("MSO-3700-128  connected\nFG-6040  not found"), manager->clientArea());
    list->setGeometry(manager->clientArea()->contentsRect());
    manager->FloatAt(frame.mapToGlobal(QPoint(560, 200)), true);
    settle(60);
    // The assertion ends the test if floating made no mini frame, before that frame is used.
    ASSERT_NE(manager->GetMiniFrame(), nullptr);
    manager->GetMiniFrame()->SetPinned(true);
    // The label is refitted to the client area as it stands after pinning.
    list->setGeometry(manager->clientArea()->contentsRect());
    settle(30);

    // The desktop as the user sees it: the floating bar over the main window.
    QImage screen = frame.grab().toImage();
    {
        // frame.grab renders only the frame and its children, so the floating bar's separate
        // window is painted over at its position mapped into frame coordinates. The block ends the
        // painter before the image is saved.
        QPainter p(&screen);
        p.drawImage(frame.mapFromGlobal(manager->mapToGlobal(QPoint(0, 0))), manager->grab().toImage());
    }
    EXPECT_TRUE(corvanta::test::saveScreen(screen, "docking-bars.png"));

    device->sheet.RemovePage(&probe);
    device->sheet.RemovePage(&normal);
}

} // namespace
