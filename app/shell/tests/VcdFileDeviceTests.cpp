// VCD files open as file devices: from the command line and from File > Open, named after the file,
// listed beside the instruments, their signals in the trees and the panes; what the file device
// has to tell the user arrives in a message box.
#include "ProgramTestSupport.h"

#include "shell/DeviceButtonBar.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/OwnedWidget.h"
#include "shell/VcdFileDevice.h"

#include "core/Kivaro.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/MemoryBitmap.h"
#include "display/tests/CellText.h"
#include "file/tests/NetlistVcdGenerator.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QTest>

#include <vector>

using frametest::settle;
using namespace paneread;
namespace cmd = corvanta::shell::cmd;

namespace {

// clk: low at 0, then toggling every `half` ns up to `end`; count: a 4-bit counter stepping with
// each rising edge's period.
std::string clockAndCounterVcd(int half = 1000, int end = 20000) {
    std::string text = "$date today $end\n$timescale 1 ns $end\n$scope module top $end\n"
                       "$var wire 1 ! clk $end\n$var wire 4 \" count [3:0] $end\n$upscope $end\n"
                       "$enddefinitions $end\n";
    for (int t = 0, i = 0; t <= end; t += half, ++i) {
        text += "#" + std::to_string(t) + "\n" + std::to_string(i % 2) + "!\n";
        if (i % 2 == 0) {
            std::string bits;
            for (int b = 3; b >= 0; --b)
                bits += ((i / 2) >> b) & 1 ? '1' : '0';
            text += "b" + bits + " \"\n";
        }
    }
    return text;
}

// As simulators write them: one clock seen from three modules under one identifier code, toggling
// every 500 ns up to 16 us; an 8-bit counter and its low four bits (declared [0:3]) stepping at
// each rising edge.
std::string simulatorDump() {
    std::string text = "$date today $end\n$timescale 1 ns $end\n$scope module tb $end\n$var wire 1 ! clk $end\n"
                       "$scope module dut $end\n$var wire 1 ! clk $end\n$var reg 8 \" count [7:0] $end\n"
                       "$var wire 4 # op [0:3] $end\n$scope module alu $end\n$var wire 1 ! clk $end\n"
                       "$upscope $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n";
    for (int i = 0; i <= 32; ++i) {
        text += "#" + std::to_string(i * 500) + "\n" + std::to_string(i % 2) + "!\n";
        if (i % 2 == 0) {
            const int count = i / 2;
            std::string bits;
            for (int b = 7; b >= 0; --b)
                bits += (count >> b) & 1 ? '1' : '0';
            text += "b" + bits + " \"\nb" + bits.substr(4) + " #\n";
        }
    }
    return text;
}

// Whether the row's edge colour crosses its middle at x (or one pixel right of it: rounding).
bool edgeAt(const QImage& img, int x, const SignalLabel& row) {
    const int middle = (py(row.RowHigh[0]) + py(row.RowLow2[0])) / 2;
    return columnHas(img, x, middle, middle, row.NColor) || columnHas(img, x + 1, middle, middle, row.NColor);
}

class VcdFileDevice : public ProgramTest {
protected:
    QString writeFile(const QString& name, const std::string& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    // Writes a netlist dump of `variables` variables into `path` and starts the program without
    // instruments: its first pane, or null when it did not start.
    CY_WriterView* startBesideNetlist(CY_WriterApp& app, int variables, QString& path) {
        path = dir.filePath(QStringLiteral("netlist.vcd"));
        NetlistVcd::netlist(variables).write(path.toStdString());
        CMainFrame* frame = startWithoutInstruments(app);
        return frame ? frame->pane(0, 0) : nullptr;
    }
    static SignalLabel* labelOf(const SharedMemControlHandle* device, const std::string& name) {
        for (SignalLabel* label : device->SignalLabelArray)
            if (label && label->Name == name)
                return label;
        return nullptr;
    }
    // The tree's top-level items of a device.
    static int itemsOf(CMainFrame* frame, int device) {
        int n = 0;
        for (const auto& item : frame->GetTreeBar()->GetTree(0)->model().topLevel())
            n += item->device == device ? 1 : 0;
        return n;
    }
    // The program started with no instrument attached, its start's report of none found put away.
    CMainFrame* startWithoutInstruments(CY_WriterApp& app) {
        if (!start(app, "none") || !app.GetMainFrame())
            return nullptr;
        settle();
        boxes.boxes.clear();
        return app.GetMainFrame();
    }
    // Answers File > Open with the path.
    static void openThroughMenu(CY_WriterApp& app, const QString& path) {
        app.chooseFileToOpen = [path](const QString&) { return path; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        settle();
    }
};

TEST(VcdFileName, EndsInDotVcdInAnyLetterCase) {
    const struct {
        const char* name;
        bool vcd;
    } cases[] = {
        {"trace.vcd", true}, {"TRACE.VCD", true}, {"a.VcD", true},    {".vcd", true},       {"vcd", false},
        {"avcd", false},     {"a.vcdx", false},   {"a.vc", false},    {"a.vcd.txt", false}, {"", false},
        {"a_vcd", false},    {"a.ywv", false},    {"x.v.c.d", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVcdFileName(c.name), c.vcd) << c.name;
}

TEST_F(VcdFileDevice, OpensFromTheCommandLineNamedAfterTheFileWithItsSignalsDrawn) {
    const QString path = writeFile(QStringLiteral("Clock Trace.VCD"), clockAndCounterVcd());
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none", {path}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 800);
    settle();

    // Listed under the file's name with the first free file short name.
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    SharedMemControlHandle* device = GetDevicePtr(0);
    EXPECT_EQ(device->strShowName, "Clock Trace.VCD");
    EXPECT_EQ(device->strSketchName, "FILE0");
    EXPECT_EQ(device->strPrefixName, "TervalonAppSpecificVCD0");
    ASSERT_TRUE(pageShows(0, 0, "Clock Trace.VCD"));
    EXPECT_TRUE(pageShows(0, 1, "FILE0"));
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->count(), 2);
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->tabText(1), "FILE0");
    EXPECT_EQ(app.HaveDevices, 1);
    // It is the opened document, unmodified, and in the recent files; the document has no file of
    // its own, so a save never writes over the VCD file.
    EXPECT_EQ(app.GetDocumentPath(), "");
    EXPECT_EQ(frame->windowTitle(), "Clock Trace.VCD - Corvanta");
    EXPECT_EQ(app.documentModified, 0);
    EXPECT_EQ(app.recentFiles[0], path.toStdString());

    // Its signals in the tree: clk and the counter's bus (its four bits folded under it).
    SignalLabel* clk = labelOf(device, "top\\clk");
    ASSERT_NE(clk, nullptr);
    EXPECT_EQ(itemsOf(frame, 0), 2);
    EXPECT_NE(frame->GetTreeBar()->GetTree(0)->FindSignalItem(0, clk), nullptr);

    // The pane draws clk's edges where its time scale puts them: an edge at each change, the
    // level line after it.
    frame->OnZoomAllToFit();
    settle(20);
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(clk->OnScreen[0]);
    const QImage img = bitmap(*pane);
    ASSERT_FALSE(img.isNull());
    const ViewScale& scale = pane->viewScale();
    const int yHigh = py(clk->RowHigh[0]);
    const int yLow = py(clk->RowLow2[0]);
    const int yMid = (yHigh + yLow) / 2;
    int edges = 0;
    for (int i = 1; i < 20; ++i) {
        const int x = px(scale.positionToX(i * 1000));
        ASSERT_GT(x, 5);
        ASSERT_LT(x, img.width() - 12);
        const bool rising = i % 2 == 1;
        EXPECT_TRUE(columnHas(img, x, yMid, yMid, clk->NColor) || columnHas(img, x + 1, yMid, yMid, clk->NColor))
            << "edge at " << i * 1000 << " ns, x " << x;
        EXPECT_FALSE(columnHas(img, x + 10, yMid, yMid, clk->NColor)) << "after the edge at " << i * 1000 << " ns";
        const int levelY = rising ? yHigh : yLow;
        EXPECT_TRUE(columnHas(img, x + 10, levelY - 1, levelY + 1, rising ? clk->HighColor : clk->LowColor))
            << "level after " << i * 1000 << " ns";
        ++edges;
    }
    EXPECT_EQ(edges, 19);
    saveScreenshot(*frame, QStringLiteral("vcd-file-device.png"));

    frame->close();
    app.ExitInstance();
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    expectNoBoxes();
}

TEST_F(VcdFileDevice, AliasesDrawTheSameEdgesAndABusShowsItsValuesAndFoldsOpen) {
    const QString path = writeFile(QStringLiteral("sim.vcd"), simulatorDump());
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none", {path}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 800);
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    SharedMemControlHandle* device = GetDevicePtr(0);
    // Three clock rows and two buses; the store holds each clock change once.
    EXPECT_EQ(itemsOf(frame, 0), 5);
    EXPECT_EQ(device->SignalLabelArray.size(), 3u + 9u + 5u);
    frame->OnZoomAllToFit();
    settle(20);
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    const ViewScale& scale = pane->viewScale();
    QImage img = bitmap(*pane);
    ASSERT_FALSE(img.isNull());

    // Every alias of the clock draws the same row: its edges where the time scale puts them.
    const std::vector<SignalLabel*> clocks = {labelOf(device, "tb\\clk"), labelOf(device, "tb\\dut\\clk"),
                                              labelOf(device, "tb\\dut\\alu\\clk")};
    for (SignalLabel* clk : clocks) {
        ASSERT_NE(clk, nullptr);
        ASSERT_TRUE(clk->OnScreen[0]);
        EXPECT_EQ(clk->Source, clocks[0]->Source);
    }
    const SignalLabel& first = *clocks[0];
    int edges = 0;
    for (int i = 1; i < 32; ++i) {
        const int x = px(scale.positionToX(i * 500));
        if (x < 5 || x > img.width() - 12)
            continue;
        EXPECT_TRUE(edgeAt(img, x, first)) << "edge at " << i * 500 << " ns";
        ++edges;
    }
    EXPECT_GE(edges, 25);
    auto rowStrip = [&](const SignalLabel& l) {
        return img.copy(0, py(l.RowHigh[0]) - 2, img.width(), py(l.RowLow2[0]) - py(l.RowHigh[0]) + 5);
    };
    EXPECT_EQ(rowStrip(*clocks[1]), rowStrip(first));
    EXPECT_EQ(rowStrip(*clocks[2]), rowStrip(first));

    // The folded counter bus shows its values in hexadecimal, one cell per step, in order.
    const SignalLabel& count = *labelOf(device, "tb\\dut\\count[7:0]");
    ASSERT_TRUE(count.OnScreen[0]);
    EXPECT_EQ(count.IsBus, 1);
    QFont font;
    ASSERT_TRUE(pane->LockMemoryDC());
    font = pane->memoryBitmap()->font;
    pane->UnlockMemoryDC();
    const QRgb cellRgb = corvanta::toQColor(count.Fill ? count.BusFillColor : count.BackColor).rgb();
    auto overlap = [&](const QRect& cell, int value) {
        return corvanta::test::cellTextOverlap(img, cell, font, corvanta::toQColor(count.TextColor), cellRgb,
                                               QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
    };
    int cells = 0;
    for (int value = 1; value < 16; ++value) {
        const int x1 = px(scale.positionToX(value * 1000));
        const int x2 = px(scale.positionToX((value + 1) * 1000));
        if (x1 < 0 || x2 > img.width())
            continue;
        const QRect cell(QPoint(x1, py(count.RowEdge[0] + count.RowParam[0])), QPoint(x2, py(count.RowEdge[0])));
        // The grid's dotted lines may cross a text: the right value must cover most of the ink and
        // clearly more than its neighbours.
        const double right = overlap(cell, value);
        EXPECT_GT(right, 0.75) << "value " << value;
        for (int other : {value - 1, value + 1, value + 0x10})
            EXPECT_GT(right, overlap(cell, other) + 0.03) << "value " << value << " against " << other;
        ++cells;
    }
    EXPECT_GE(cells, 12);

    // The other bus folds open: its four bits get rows, the rightmost toggling at every step.
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    SignalLabel* op = labelOf(device, "tb\\dut\\op[0:3]");
    corvanta::TreeItem* opItem = tree->FindSignalItem(0, op);
    ASSERT_NE(opItem, nullptr);
    ASSERT_FALSE(opItem->expanded);
    const int rowsBefore = tree->CountRows();
    QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier,
                      QPoint(opItem->record.boxX + 5, opItem->record.boxY + tree->model().originY() + 5));
    settle(20);
    EXPECT_TRUE(opItem->expanded);
    EXPECT_EQ(tree->CountRows(), rowsBefore + 4);
    const SignalLabel& low = *labelOf(device, "tb\\dut\\op[3]");
    ASSERT_TRUE(low.OnScreen[0]);
    EXPECT_EQ(low.Source, 12); // after the clock (0) and the counter's bits (1 to 8)
    img = bitmap(*pane);
    int lowEdges = 0;
    for (int value = 1; value < 16; ++value) {
        const int x = px(scale.positionToX(value * 1000));
        if (x < 5 || x > img.width() - 12)
            continue;
        EXPECT_TRUE(edgeAt(img, x, low)) << "op[3] edge at " << value * 1000 << " ns";
        ++lowEdges;
    }
    EXPECT_GE(lowEdges, 12);
    saveScreenshot(*frame, QStringLiteral("vcd-buses.png"));

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(VcdFileDevice, FileOpenAddsFileDevicesBesideTheListedInstrument) {
    const QString path = writeFile(QStringLiteral("bus.vcd"), clockAndCounterVcd(500, 4000));
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
    SharedMemControlHandle* mso = GetDevicePtr(0);
    const int msoItems = itemsOf(frame, 0);

    // The instrument stays; the file comes after it, and opening it again makes a second device
    // with objects and a store of its own.
    openThroughMenu(app, path);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    openThroughMenu(app, path);
    ASSERT_EQ(GetTotalDeviceSize(), 3);
    EXPECT_EQ(GetDevicePtr(0), mso);
    EXPECT_EQ(itemsOf(frame, 0), msoItems);
    SharedMemControlHandle* first = GetDevicePtr(1);
    SharedMemControlHandle* second = GetDevicePtr(2);
    EXPECT_EQ(first->strShowName, "bus.vcd");
    EXPECT_EQ(second->strShowName, "bus.vcd");
    EXPECT_EQ(first->strSketchName, "FILE0");
    EXPECT_EQ(second->strSketchName, "FILE1");
    EXPECT_NE(first->strPrefixName, second->strPrefixName);
    EXPECT_NE(first->pSharedMem, second->pSharedMem);
    EXPECT_TRUE(pageShows(1, 0, "bus.vcd"));
    EXPECT_TRUE(pageShows(2, 1, "FILE1"));
    EXPECT_EQ(itemsOf(frame, 1), 2);
    EXPECT_EQ(itemsOf(frame, 2), 2);
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->count(), 4);
    EXPECT_EQ(app.GetDocumentTitle(), "bus.vcd");
    EXPECT_EQ(app.GetDocumentPath(), "");

    // File devices take no part in running: Run All runs the instrument only.
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, "Running"); }));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, "Stop"); }));

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// File > Open shows the wait cursor until the file's signals stand in the trees, not only while
// the file is read: at netlist scale the fill is a good part of the wait.
TEST_F(VcdFileDevice, FileOpenKeepsTheWaitCursorUntilTheTreesAreFilled) {
    const QString path = writeFile(QStringLiteral("trace.vcd"), clockAndCounterVcd());
    CY_WriterApp app;
    CMainFrame* frame = startWithoutInstruments(app);
    ASSERT_NE(frame, nullptr);
    std::vector<bool> waitingWhenFilled;
    QObject::connect(frame->GetTreeBar(), &CInstrumentTreeBar::treesFilled, frame, [&](int) {
        const QCursor* cursor = QApplication::overrideCursor();
        waitingWhenFilled.push_back(cursor && cursor->shape() == Qt::WaitCursor);
    });
    openThroughMenu(app, path);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(waitingWhenFilled, std::vector<bool>{true});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor stays after the open";
    EXPECT_EQ(itemsOf(frame, 0), 2);

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// File > Open of a file with more rows than the pane shows: the pane's vertical bar is in place
// before the trees lay out the rows, so the rows are laid out and the file drawn once, not again
// for a pane that the bar has narrowed.
TEST_F(VcdFileDevice, FileOpenDrawsTheFileOnceWithThePanesBarAlreadyInPlace) {
    std::string text = "$timescale 1 ns $end\n$scope module top $end\n";
    const int signals = 120;
    for (int i = 0; i < signals; ++i)
        text += "$var wire 1 s" + std::to_string(i) + " sig" + std::to_string(i) + " $end\n";
    text += "$upscope $end\n$enddefinitions $end\n";
    for (int t = 0; t < 3; ++t) {
        text += "#" + std::to_string(t * 100) + "\n";
        for (int i = 0; i < signals; ++i)
            text += std::to_string((t + i) % 2) + "s" + std::to_string(i) + "\n";
    }
    const QString path = writeFile(QStringLiteral("rows.vcd"), text);
    CY_WriterApp app;
    CMainFrame* frame = startWithoutInstruments(app);
    ASSERT_NE(frame, nullptr);
    CY_WriterView* pane = frame->pane(0, 0);
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(tree, nullptr);

    app.chooseFileToOpen = [path](const QString&) { return path; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    const int width = pane->viewport()->width();
    const int renders = pane->fullRenders();
    tree->repaint();
    pane->repaint();
    EXPECT_EQ(pane->viewport()->width(), width) << "the pane's vertical bar came at the trees' paint";
    EXPECT_EQ(pane->fullRenders() - renders, 1);
    EXPECT_EQ(itemsOf(frame, 0), signals);

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The size of the pane's bitmap at each resize of its drawing area, before the pane takes it.
class BitmapAtResize : public QObject {
public:
    explicit BitmapAtResize(CY_WriterView* pane) : m_pane(pane) { pane->viewport()->installEventFilter(this); }
    std::vector<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && m_pane->memoryBitmap())
            sizes.push_back(m_pane->memoryBitmap()->image().size());
        return false;
    }

private:
    CY_WriterView* m_pane;
};

// File > Open of a file whose rows and span bring both of the pane's bars: the vertical bar
// narrows the pane, and the horizontal bar that then appears shortens it again. The bitmap is made
// once, at the size the pane ends at (none for the size between), and the pane shows it whole.
TEST_F(VcdFileDevice, FileOpenThatBringsBothPaneBarsMakesTheBitmapOnceAtThePanesFinalSize) {
    CY_WriterApp app;
    QString path;
    CY_WriterView* pane = startBesideNetlist(app, 1000, path);
    ASSERT_NE(pane, nullptr);
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_FALSE(pane->verticalScrollBar()->isVisible());
    ASSERT_FALSE(pane->horizontalScrollBar()->isVisible());
    const QSize before = pane->viewport()->size();
    BitmapAtResize bitmaps(pane);

    app.chooseFileToOpen = [path](const QString&) { return path; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    ASSERT_TRUE(pane->verticalScrollBar()->isVisible());
    ASSERT_TRUE(pane->horizontalScrollBar()->isVisible());
    const QSize after = pane->viewport()->size();
    ASSERT_EQ(after, before - QSize(pane->verticalScrollBar()->width(), pane->horizontalScrollBar()->height()));
    ASSERT_GE(bitmaps.sizes.size(), 2u) << "the bars did not resize the pane twice";
    for (const QSize& size : bitmaps.sizes)
        EXPECT_TRUE(size == before || size == after)
            << "a bitmap of " << size.width() << " x " << size.height() << " was made in between";

    const int renders = pane->fullRenders();
    frame->GetTreeBar()->GetTree(0)->repaint();
    pane->viewport()->repaint();
    EXPECT_EQ(pane->fullRenders() - renders, 1);
    const auto bitmap = [pane] {
        pane->LockMemoryDC();
        QImage copy = pane->memoryBitmap()->image().copy();
        pane->UnlockMemoryDC();
        return copy;
    };
    const QImage shown = bitmap();
    EXPECT_EQ(shown.size(), after);
    // The picture drawn at the open is the one the pane draws afresh at its final size.
    pane->ReShow(1);
    EXPECT_TRUE(bitmap() == shown) << "the pane's picture differs from a fresh drawing";

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The number of the pane's paints.
class PanePaints : public QObject {
public:
    explicit PanePaints(CY_WriterView* pane) { pane->viewport()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// After File > Open, the window's paint lays the tree's rows out and draws the pane, and the same
// pass shows that drawing: no second paint of the pane follows. A drawing made while the pane is
// hidden shows when it is shown again.
TEST_F(VcdFileDevice, TheWindowsPaintAfterAnOpenShowsThePanesNewDrawingInOnePass) {
    CY_WriterApp app;
    QString path;
    CY_WriterView* pane = startBesideNetlist(app, 1000, path);
    ASSERT_NE(pane, nullptr);
    CMainFrame* frame = app.GetMainFrame();
    PanePaints paints(pane);

    app.chooseFileToOpen = [path](const QString&) { return path; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    const int renders = pane->fullRenders();
    frame->GetTreeBar()->GetTree(0)->repaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_EQ(pane->fullRenders() - renders, 1);
    EXPECT_EQ(pane->shownRender(), pane->fullRenders());
    EXPECT_EQ(paints.count, 1) << "the pane was painted before its drawing, then again";

    // Hidden, the pane paints nothing; shown again, it paints the drawings made meanwhile.
    paints.count = 0;
    pane->hide();
    pane->ReShow(1);
    pane->ReShow(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_EQ(paints.count, 0);
    pane->show();
    pane->ReShow(1);
    QTRY_COMPARE(pane->shownRender(), pane->fullRenders());

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The File menu's entries of the recent files, from the first on.
std::vector<QAction*> recentEntries(CMainFrame* frame) {
    QAction* first = frame->FindMenuCommand(cmd::FileMruFirst);
    std::vector<QAction*> entries;
    if (!first)
        return entries;
    for (QAction* action : frame->GetDefaultMenu()->actions())
        if (QMenu* menu = action->menu(); menu && menu->actions().contains(first)) {
            const QList<QAction*> all = menu->actions();
            for (qsizetype i = all.indexOf(first); i < all.size() && !all[i]->isSeparator(); ++i)
                entries.push_back(all[i]);
        }
    return entries;
}

std::vector<QString> textsOf(const std::vector<QAction*>& actions) {
    std::vector<QString> texts;
    for (const QAction* action : actions)
        texts.push_back(action->text());
    return texts;
}

// Each opened file heads the File menu's recent files; opening the file that heads them already
// leaves the entries as they are (the same entries, not made again).
TEST_F(VcdFileDevice, FileOpenPutsTheFileFirstAmongTheFileMenusRecentFiles) {
    const QString a = writeFile(QStringLiteral("a.vcd"), clockAndCounterVcd());
    const QString b = writeFile(QStringLiteral("b.vcd"), clockAndCounterVcd(500, 10000));
    CY_WriterApp app;
    CMainFrame* frame = startWithoutInstruments(app);
    ASSERT_NE(frame, nullptr);
    const auto entry = [](int n, const QString& path) { return QStringLiteral("&%1 %2").arg(n).arg(path); };

    openThroughMenu(app, a);
    openThroughMenu(app, b);
    const std::vector<QAction*> shown = recentEntries(frame);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(textsOf(shown)[0], entry(1, b));
    EXPECT_EQ(textsOf(shown)[1], entry(2, a));
    EXPECT_TRUE(shown[0]->isEnabled());

    openThroughMenu(app, b);
    EXPECT_EQ(recentEntries(frame), shown) << "the same list made its entries again";
    EXPECT_EQ(textsOf(recentEntries(frame)), textsOf(shown));

    openThroughMenu(app, a);
    const std::vector<QString> texts = textsOf(recentEntries(frame));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], entry(1, a));
    EXPECT_EQ(texts[1], entry(2, b));

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(VcdFileDevice, FileOpenLeavesTheAnalysisBarsMeasurementPageUnpainted) {
    const QString path = writeFile(QStringLiteral("clock.vcd"), clockAndCounterVcd());
    CY_WriterApp app;
    CMainFrame* frame = startWithoutInstruments(app);
    ASSERT_NE(frame, nullptr);
    CAnalysisBar* bar = frame->GetAnalysisBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->page(), CAnalysisBar::MeasurementPage);
    // Two entries with no result yet, as the user adds them.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(frame->viewSettings().AddAutoCalItem(0));
    bar->client()->repaint();
    std::vector<QWidget*> entries;
    for (int n = 0; n < 2; ++n)
        if (auto* button = OwnedWidget::of<QWidget>(frame->viewSettings().GetAutoCalItem(n)->window))
            entries.push_back(button);
    ASSERT_EQ(entries.size(), 2u);
    settle();

    PaintCounter paints;
    paints.watch(bar->client());
    for (QWidget* entry : entries)
        paints.watch(entry);
    QWidget* buttons = frame->GetDeviceButtonBar()->buttonArea();
    paints.watch(buttons);

    app.chooseFileToOpen = [path](const QString&) { return path; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    // The file's device button shows: the window's changed parts have been painted.
    ASSERT_TRUE(waitUntil([&] { return paints[buttons] > 0; }));
    EXPECT_EQ(paints[bar->client()], 0);
    for (QWidget* entry : entries) {
        EXPECT_EQ(paints[entry], 0);
        EXPECT_TRUE(entry->isVisible());
    }

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(VcdFileDevice, ImportVcdFileAddsAFileDeviceToTheDocumentAndPassesOverOtherFilesSilently) {
    const QString first = writeFile(QStringLiteral("first.vcd"), clockAndCounterVcd());
    const QString second = writeFile(QStringLiteral("Second.VCD"), clockAndCounterVcd(500, 10000));
    const QString notVcd = writeFile(QStringLiteral("trace.txt"), clockAndCounterVcd());
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none", {first}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    ASSERT_EQ(app.documentModified, 0);

    // The entry of the File menu, below Open.
    frame->UpdateMenuCommands();
    QAction* import = frame->FindMenuCommand(cmd::ImportVcd);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->text(), QStringLiteral("&Import VCD File..."));
    EXPECT_EQ(import->statusTip(), QStringLiteral("Add the signals of a VCD file as a file device"));
    EXPECT_TRUE(import->isEnabled());

    // Cancelled, a file that is not there, a file not named ".vcd": nothing happens, nothing said.
    for (const QString& answer : {QString(), dir.filePath(QStringLiteral("missing.vcd")), notVcd}) {
        app.chooseFileToImport = [answer](const QString&) { return answer; };
        import->trigger();
        settle();
        EXPECT_EQ(GetTotalDeviceSize(), 1) << answer.toStdString();
        EXPECT_EQ(app.documentModified, 0) << answer.toStdString();
    }
    EXPECT_TRUE(boxes.boxes.empty());

    // A VCD file: a file device beside the one listed, with its tab and tree items; the document
    // is modified and still the one it was.
    app.chooseFileToImport = [second](const QString&) { return second; };
    import->trigger();
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_EQ(GetDevicePtr(0)->strShowName, "first.vcd");
    EXPECT_EQ(GetDevicePtr(1)->strShowName, "Second.VCD");
    EXPECT_EQ(GetDevicePtr(1)->strSketchName, "FILE1");
    EXPECT_GT(GetDevicePtr(1)->pSharedMem->TimeCount, 20);
    EXPECT_TRUE(pageShows(1, 0, "Second.VCD"));
    EXPECT_EQ(itemsOf(frame, 1), 2);
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->count(), 3);
    EXPECT_EQ(app.documentModified, 1);
    EXPECT_EQ(app.HaveDevices, 1);
    EXPECT_EQ(app.GetDocumentTitle(), "first.vcd");
    EXPECT_EQ(app.GetDocumentPath(), "");

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(VcdFileDevice, WhatTheFileDeviceTellsAppearsInAMessageBox) {
    const QString backwards =
        writeFile(QStringLiteral("backwards.vcd"), "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n"
                                                   "#0\n1!\n#10\n0!\n#5\n1!\n");
    const QString empty = writeFile(QStringLiteral("empty.vcd"), "");
    CY_WriterApp app;
    options.workSelectChoice = 3;
    ASSERT_TRUE(start(app, "none"));

    // What could be read is kept: the device is listed, and the user is told where it stopped.
    openThroughMenu(app, backwards);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0)->SignalLabelArray.size(), 1u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(),
              "backwards.vcd: Line 8: the time goes backwards. What came before this line was imported.");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);

    openThroughMenu(app, empty);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text.toStdString(), "empty.vcd: The file holds no signals.");

    // A VCD file that is not there: the user is told, nothing is added and the document stays.
    openThroughMenu(app, dir.filePath(QStringLiteral("gone.vcd")));
    EXPECT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_TRUE(boxes.boxes[2].text.endsWith(dir.filePath(QStringLiteral("gone.vcd"))))
        << boxes.boxes[2].text.toStdString();
    EXPECT_EQ(app.GetDocumentTitle(), "empty.vcd");

    // Any other name goes to the document's reader.
    std::vector<std::string> documents;
    app.documentOpener = [&](const std::string& path) {
        documents.push_back(path);
        return true;
    };
    const QString other = writeFile(QStringLiteral("trace.vcd.ywv"), "//Title:\n");
    openThroughMenu(app, other);
    EXPECT_EQ(documents, std::vector<std::string>{other.toStdString()});
    EXPECT_EQ(GetTotalDeviceSize(), 2);

    app.GetMainFrame()->close();
    app.ExitInstance();
}

} // namespace
