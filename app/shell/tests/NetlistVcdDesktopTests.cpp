// A simulator's dump of a netlist (10,000 variables in nested scopes, bits and vectors) on a
// desktop with a window manager, opened as a user opens it: by File > Open, from the command line,
// and as the document saved from it. Each time every variable stands in the signal tree once (a
// one-bit variable as one item named with its scope path, a vector as one bus item with one member
// per bit), and the window answers a click on the tree queued behind the open. How long the open
// takes is a figure of corvanta-bench (BM_OpenVcdNetlist of the same generated netlist,
// BM_ReopenRecordingDocument for a saved document), not a bound here.
#include "ProgramTestSupport.h"

#include "file/tests/NetlistVcdGenerator.h"

#include "display/InstrumentTreeCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <map>
#include <set>
#include <string>

namespace {

namespace cmd = corvanta::shell::cmd;
using corvanta::TreeItem;

class NetlistVcdDesktop : public ProgramTest {
protected:
    NetlistVcdDesktop() : netlist(NetlistVcd::netlist(10000)) {
        options.workSelectChoice = 3; // no search for instruments: the file is the only device
        vcdPath = dir.filePath(QStringLiteral("netlist.vcd"));
        netlist.write(vcdPath.toStdString());
        // What the user expects in the tree: each variable's item by its name with the scope path,
        // and the names of a vector's members.
        for (const NetlistVcdVariable& v : netlist.variables()) {
            const std::string path = netlist.scopePath(v, "\\");
            std::set<std::string>& members = expected[path + v.reference()];
            for (int place = 0; v.vector() && place < v.width; ++place)
                members.insert(path + v.bitName(place));
        }
    }

    // Every variable once at the top level of the first tree, a vector with its bits below it.
    void expectEveryVariableOnce(CMainFrame* frame, const char* how) {
        std::map<std::string, std::set<std::string>> found;
        int items = 0;
        for (const auto& item : frame->GetTreeBar()->GetTree(0)->model().topLevel()) {
            ASSERT_NE(item->label, nullptr) << how;
            ++items;
            std::set<std::string>& members = found[item->label->Name];
            for (const auto& member : item->children) {
                EXPECT_TRUE(member->children.empty()) << how;
                EXPECT_TRUE(members.insert(member->label->Name).second) << how << ": " << member->label->Name;
            }
        }
        EXPECT_EQ(items, static_cast<int>(netlist.variables().size())) << how;
        EXPECT_EQ(found.size(), expected.size()) << how << ": a variable stands twice";
        EXPECT_TRUE(found == expected) << how << ": the tree differs from the file's variables";
    }

    // A click on the tree's first row, queued behind whatever the open left to do: whether the tree
    // answers by checking that row (the hang guard aside, with no time bound).
    static bool clickAnswered(CMainFrame* frame) {
        CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
        tree->model().uncheckAll();
        TreeItem* row = tree->GetRowFrom(0);
        if (!row)
            return false;
        const QPointF at(60, tree->model().rowHeight(row) / 2);
        const QPointF global = tree->mapToGlobal(at);
        QCoreApplication::postEvent(tree, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                          Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(tree, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                          Qt::NoButton, Qt::NoModifier));
        return waitUntil([&] { return tree->model().contains(row) && row->checked; }, 60000);
    }

    NetlistVcd netlist;
    QString vcdPath;
    std::map<std::string, std::set<std::string>> expected;
};

TEST_F(NetlistVcdDesktop, OpensByFileOpenTheCommandLineAndAsItsSavedDocument) {
    const QString documentPath = dir.filePath(QStringLiteral("netlist.ywv"));
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 900);
        ASSERT_TRUE(waitUntil([frame] { return frame->isVisible(); }, 10000));

        app.chooseFileToOpen = [this](const QString&) { return vcdPath; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        ASSERT_EQ(GetTotalDeviceSize(), 1);
        EXPECT_TRUE(clickAnswered(frame)) << "File > Open: the click was not answered";
        expectEveryVariableOnce(frame, "File > Open");
        saveScreenshot(*frame, QStringLiteral("netlist-vcd-open.png"));

        app.chooseFileToSave = [documentPath](const QString&) { return documentPath; };
        ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
        ASSERT_TRUE(QFileInfo::exists(documentPath));
        frame->close();
        app.ExitInstance();
        expectNoBoxes();
    }
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none", {vcdPath}));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(GetTotalDeviceSize(), 1);
        EXPECT_TRUE(clickAnswered(frame)) << "command line: the click was not answered";
        expectEveryVariableOnce(frame, "command line");

        app.chooseFileToOpen = [documentPath](const QString&) { return documentPath; };
        ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
        ASSERT_EQ(GetTotalDeviceSize(), 1);
        EXPECT_TRUE(clickAnswered(frame)) << "saved document: the click was not answered";
        expectEveryVariableOnce(frame, "saved document");
        saveScreenshot(*frame, QStringLiteral("netlist-vcd-document.png"));
        frame->close();
        app.ExitInstance();
        expectNoBoxes();
    }
}

} // namespace
