// A bus whose members the user reversed or sorted in the signal tree keeps that order through a
// saved document: in a program started afresh the tree shows the members in the user's order, the
// pane shows the same bus values, and the next save writes that order again.
#include "ProgramTestSupport.h"

#include "shell/InstrumentTreeBar.h"

#include "display/InstrumentTreeCtrl.h"
#include "display/ValueAtPosition.h"
#include "store/DeviceCodes.h"
#include "store/ValueChangeStore.h"

#include <QFile>

using corvanta::TreeItem;
using frametest::settle;
namespace cmd = corvanta::shell::cmd;

namespace {

// A bus as the user sees it: its members in the tree, top to bottom, and its values at times
// across the capture (as the pane's tooltip tells them).
struct BusView {
    std::vector<std::string> members;
    std::vector<std::string> values;
    bool operator==(const BusView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const BusView& b) {
    for (const std::string& m : b.members)
        out << m << " ";
    out << "|";
    for (const std::string& v : b.values)
        out << " " << v;
    return out;
}

// The logic buses of a device, in the list's order.
std::vector<SignalLabel*> logicBuses(const SharedMemControlHandle* h) {
    std::vector<SignalLabel*> buses;
    for (SignalLabel* l : h->SignalLabelArray)
        if (l->IsBus && l->Type == 1)
            buses.push_back(l);
    return buses;
}

TreeItem* busItem(CInstrumentTreeCtrl* tree, const SignalLabel* bus) {
    return tree->FindSignalItem(bus->DeviceIndex, bus);
}

BusView viewOf(CInstrumentTreeCtrl* tree, SharedMemControlHandle* h, const SignalLabel* bus) {
    BusView view;
    if (TreeItem* item = busItem(tree, bus))
        for (const auto& child : item->children)
            view.members.push_back(child->text);
    const ValueChangeStore& s = *h->pSharedMem;
    if (s.TimeCount < 2)
        return view;
    const std::int64_t first = s.ChangeTime[0];
    const std::int64_t span = s.EndTime - first;
    for (int k = 1; k < 24; ++k) {
        const std::int64_t t = first + span * k / 24;
        view.values.push_back(corvanta::ValueAtPosition(s, h->SignalLabelArray, *bus, t).value);
    }
    return view;
}

// Every device's signal names in a saved document, in the order it lists them.
std::vector<std::string> savedNames(const QString& path) {
    QFile file(path);
    std::vector<std::string> names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QByteArray bytes = file.readAll();
    for (qsizetype at = bytes.indexOf("#NAM\n"); at >= 0; at = bytes.indexOf("#NAM\n", at + 1)) {
        const qsizetype from = at + 5;
        names.emplace_back(bytes.constData() + from, static_cast<std::size_t>(bytes.indexOf('\0', from) - from));
    }
    return names;
}

class ProgramBusOrder : public CapturingProgramTest {
protected:
    // The buses of the test: the analyzer's pod and both pods of the mixed-signal instrument.
    std::vector<std::pair<SharedMemControlHandle*, SignalLabel*>> buses() {
        std::vector<std::pair<SharedMemControlHandle*, SignalLabel*>> out;
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            SharedMemControlHandle* h = GetDevicePtr(d);
            const std::vector<SignalLabel*> logic = logicBuses(h);
            const std::size_t wanted = h->DeviceTypeCode == DEVICE_TYPE_MSO ? 2 : 1;
            for (std::size_t b = 0; b < logic.size() && b < wanted; ++b)
                out.emplace_back(h, logic[b]);
        }
        return out;
    }
    // Opens every bus of the test in the tree (its members shown, so they have places in its
    // value) and draws the tree and the panes again.
    void showBuses(CMainFrame* frame, CInstrumentTreeCtrl* tree) {
        for (const auto& [h, bus] : buses())
            if (TreeItem* item = busItem(tree, bus))
                item->expanded = true;
        tree->repaint();
        settle();
        frame->RedrawAllPanes();
        settle(20);
        tree->repaint();
        settle();
    }
    std::vector<BusView> views(CInstrumentTreeCtrl* tree) {
        std::vector<BusView> out;
        for (const auto& [h, bus] : buses())
            out.push_back(viewOf(tree, h, bus));
        return out;
    }
};

} // namespace

TEST_F(ProgramBusOrder, AReversedOrSortedBusComesBackInTheUsersOrder) {
    const QString saved = dir.filePath(QStringLiteral("order.ywv"));
    const QString savedAgain = dir.filePath(QStringLiteral("order-again.ywv"));
    std::vector<BusView> before;
    {
        CY_WriterApp app;
        CMainFrame* frame = startSized(app, "mso,la", 2);
        ASSERT_NE(frame, nullptr);
        settle();
        captureAndShow(frame, 4);
        CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(buses().size(), 3u);
        showBuses(frame, tree);
        const std::vector<BusView> asMade = views(tree);

        // The user reverses the analyzer's pod and the first pod of the mixed-signal instrument,
        // and sorts its second pod (its members stand from the highest bit down).
        const auto b = buses();
        tree->model().uncheckAll();
        tree->SetItemChecked(busItem(tree, b[0].second), true);
        tree->SetItemChecked(busItem(tree, b[2].second), true);
        tree->ReverseCheckedChildren();
        tree->model().uncheckAll();
        tree->SetItemChecked(busItem(tree, b[1].second), true);
        tree->SortCheckedChildren();
        tree->model().uncheckAll();
        showBuses(frame, tree);
        before = views(tree);
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(before[i].members.empty());
            EXPECT_NE(before[i].members, asMade[i].members);
            // The order decides the values: the reordered bus shows others than the bus as made.
            EXPECT_NE(before[i].values, asMade[i].values);
            EXPECT_NE(std::find_if(before[i].values.begin(), before[i].values.end(),
                                   [](const std::string& v) { return !v.empty(); }),
                      before[i].values.end());
        }

        app.chooseFileToSave = [saved](const QString&) { return saved; };
        ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
        frame->close();
        app.ExitInstance();
    }
    expectNoBoxes();

    // A program started afresh, without instruments, opens the document.
    forgetProfile();
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 900);
    settle();
    app.chooseFileToOpen = [saved](const QString&) { return saved; };
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    settle();
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    ASSERT_NE(tree, nullptr);
    showBuses(frame, tree);
    const std::vector<BusView> after = views(tree);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "bus " << i;
    saveScreenshot(*frame, QStringLiteral("bus-order-reopened.png"));

    // The next save writes the user's order again.
    app.chooseFileToSave = [savedAgain](const QString&) { return savedAgain; };
    ASSERT_TRUE(frame->OnCommand(cmd::FileSaveAs));
    EXPECT_EQ(savedNames(savedAgain), savedNames(saved));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}
