// VCD files open as file devices: from the command line and from File > Open, named after the file,
// listed beside the instruments, their signals in the trees and the panes; what the file device
// has to tell the user arrives in a message box.
#include "ProgramTestSupport.h"

#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/VcdFileDevice.h"

#include "core/Kivaro.h"
#include "display/InstrumentTreeCtrl.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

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

class VcdFileDevice : public ProgramTest {
protected:
    QString writeFile(const QString& name, const std::string& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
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
    // Answers File > Open with the path.
    static void openThroughMenu(CY_WriterApp& app, const QString& path) {
        app.chooseFileToOpen = [path] { return path; };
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
    // It is the opened document, unmodified, and in the recent files.
    EXPECT_EQ(app.GetDocumentPath(), path.toStdString());
    EXPECT_EQ(frame->windowTitle(), "Clock Trace.VCD - Corvanta");
    EXPECT_EQ(app.documentModified, 0);
    EXPECT_EQ(app.recentFiles[0], path.toStdString());

    // Its signals in the tree: clk and the counter's four bits.
    SignalLabel* clk = labelOf(device, "top\\clk");
    ASSERT_NE(clk, nullptr);
    EXPECT_EQ(itemsOf(frame, 0), 5);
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
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "message box: " << box.text.toStdString();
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
    EXPECT_EQ(itemsOf(frame, 1), 5);
    EXPECT_EQ(itemsOf(frame, 2), 5);
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->count(), 4);
    EXPECT_EQ(app.GetDocumentPath(), path.toStdString());

    // File devices take no part in running: Run All runs the instrument only.
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, "Running"); }));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, "Stop"); }));

    frame->close();
    app.ExitInstance();
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "message box: " << box.text.toStdString();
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
              "Line 8: the time goes backwards. What came before this line was imported.");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);

    openThroughMenu(app, empty);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text.toStdString(), "The file holds no signals.");

    // A VCD file that is not there: the user is told, nothing is added and the document stays.
    openThroughMenu(app, dir.filePath(QStringLiteral("gone.vcd")));
    EXPECT_EQ(GetTotalDeviceSize(), 2);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_TRUE(boxes.boxes[2].text.endsWith(dir.filePath(QStringLiteral("gone.vcd"))))
        << boxes.boxes[2].text.toStdString();
    EXPECT_EQ(app.GetDocumentPath(), empty.toStdString());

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
