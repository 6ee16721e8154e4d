// The user's own work in a saved document is never lost without a word: after each kind of edit of
// what the document saves, closing the window asks whether to save. Yes writes a file that a
// program started afresh shows with the edit; No leaves the file as it was, byte for byte. A
// document only looked at closes without a question.
#include "PaneMouse.h"
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "shell/AutoCalStatusDlg.h"
#include "shell/BarStatusDlg.h"
#include "shell/DemoFileList.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/Property.h"
#include "shell/PropertyListCtrl.h"
#include "shell/ShellUi.h"
#include "shell/WaveProperty.h"

#include "core/VoltageCursorRegistry.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/ScrollCode.h"
#include "display/TreeLabelEdit.h"
#include "settings/ViewSettings.h"

#include <QColorDialog>
#include <QTest>

#include <functional>
#include <map>

using corvanta::TreeItem;
using frametest::settle;
using paneread::py;
using sheettest::clickCell;
using sheettest::pressOk;
using sheettest::whenModal;

namespace {

// The program with the document open, and what an edit noted for the reopened program to show.
struct Session {
    // Raw pointers into the program that session() starts; they are valid only during that call.
    // noted points at the fixture's map, so a value written while making an edit is still there
    // when a later session checks the reopened document.
    CY_WriterApp* app = nullptr;
    CMainFrame* frame = nullptr;
    CY_WriterView* pane = nullptr;
    CInstrumentTreeCtrl* tree = nullptr;
    std::map<std::string, std::int64_t>* noted = nullptr;

    SharedMemControlHandle* mso() const { return GetDevicePtr(0); }
    // Searches every device's labels in order and returns the first whose name matches, skipping
    // empty slots; nullptr when no device has the name, which the checks use to prove that a name
    // has gone.
    SignalLabel* label(const std::string& name) const {
        for (int d = 0; d < GetTotalDeviceSize(); ++d)
            for (SignalLabel* l : GetDevicePtr(d)->SignalLabelArray)
                if (l && l->Name == name)
                    return l;
        return nullptr;
    }
    // The item of a label, its bus opened so that it is on screen.
    TreeItem* item(SignalLabel* l) const {
        // A null label gives null without touching the tree. Opening the parent bus puts a bus
        // member's row on screen, so that later rect lookups and clicks hit it.
        TreeItem* found = l ? tree->FindSignalItem(l->DeviceIndex, l) : nullptr;
        if (found && found->parent)
            found->parent->expanded = true;
        tree->repaint();
        return found;
    }
    // Clearing every check first makes commands that act on checked items see exactly these names;
    // a name without an item fails the assertion, which returns from this helper only, not from
    // the test.
    void checkOnly(std::initializer_list<const char*> names) const {
        tree->model().uncheckAll();
        for (const char* name : names) {
            TreeItem* i = item(label(name));
            ASSERT_NE(i, nullptr) << name;
            tree->SetItemChecked(i, true);
        }
        tree->repaint();
    }
    // Index of the first voltage cursor with this name, or -1 when there is none.
    int cursorNamed(const std::string& name) const {
        for (int i = 0; i < GetVoltageCursorBarArraySize(); ++i)
            if (GetVoltageCursorName(i) == name)
                return i;
        return -1;
    }
};

// One kind of edit: what the user does, and what the reopened document shows of it.
struct Edit {
    const char* name;
    // make runs in the No and the Yes sessions; shows runs against the document reopened after
    // Yes.
    std::function<void(Session&)> make;
    std::function<void(Session&)> shows;
};

// Lets the test framework print a parameter by its edit name rather than as raw bytes.
void PrintTo(const Edit& edit, std::ostream* out) {
    *out << edit.name;
}

constexpr corvanta::COLORREF kCyan = 0xFFFF00;

// Each make ends by asserting that the edit reached the live program, so a missing save question
// cannot come from an edit that never happened.
const Edit kEdits[] = {
    {"SignalRenamed",
     [](Session& s) {
         s.checkOnly({"Logic Analyzer_A0"});
         // BeginRename gets no item, so the tree's own state picks the row; checking only A0 just
         // before is what makes that row A0, and the lookup of "Clock" confirms it.
         s.tree->BeginRename(nullptr);
         auto* edit = s.tree->findChild<CTreeLabelEdit*>();
         ASSERT_NE(edit, nullptr);
         edit->setText(QStringLiteral("Clock"));
         edit->Commit();
         settle();
         ASSERT_NE(s.label("Clock"), nullptr);
     },
     [](Session& s) {
         EXPECT_NE(s.label("Clock"), nullptr);
         EXPECT_EQ(s.label("Logic Analyzer_A0"), nullptr);
     }},
    {"BusDissolved",
     [](Session& s) {
         // Deleting buses acts on the checked bus; in the reopened document its members stay but
         // are no longer bus members.
         s.checkOnly({"Logic AnalyzerPOD A"});
         s.pane->OnCommand(corvanta::ID_DELETE_BUSES);
         settle();
         ASSERT_EQ(s.label("Logic AnalyzerPOD A"), nullptr);
     },
     [](Session& s) {
         EXPECT_EQ(s.label("Logic AnalyzerPOD A"), nullptr);
         ASSERT_NE(s.label("Logic Analyzer_A0"), nullptr);
         EXPECT_EQ(s.label("Logic Analyzer_A0")->IsBusMember, 0);
     }},
    {"BusMade",
     [](Session& s) {
         // POD A is dissolved first so that A0 and A1 are free to join the new bus.
         s.checkOnly({"Logic AnalyzerPOD A"});
         s.pane->OnCommand(corvanta::ID_DELETE_BUSES);
         settle();
         s.checkOnly({"Logic Analyzer_A0", "Logic Analyzer_A1"});
         ASSERT_TRUE(s.tree->CreateBusFromChecked());
         settle();
         const SignalLabel* bus = s.label("Logic Analyzer_A0")->pBus;
         ASSERT_NE(bus, nullptr);
         (*s.noted)["bus members"] = 2;
     },
     [](Session& s) {
         const SignalLabel* a0 = s.label("Logic Analyzer_A0");
         const SignalLabel* a1 = s.label("Logic Analyzer_A1");
         ASSERT_TRUE(a0 && a1);
         EXPECT_EQ(a0->IsBusMember, 1);
         ASSERT_NE(a0->pBus, nullptr);
         EXPECT_EQ(a0->pBus, a1->pBus);
         // The new bus must carry a name other than the dissolved one, so this fails if the old
         // bus came back instead.
         EXPECT_NE(a0->pBus->Name, "Logic AnalyzerPOD A");
     }},
    {"SignalColour",
     [](Session& s) {
         s.checkOnly({"Logic Analyzer_A0"});
         // Auto-answer off lets the modal dialogs actually open. Each whenModal handler is
         // registered before the action that opens its dialog: the sheet before the command, the
         // colour dialog before the click on column 2.
         corvanta::shell::setAutoAnswer(false);
         whenModal<CProperty>([](CProperty* sheet) {
             CPropertyListCtrl* grid = sheet->page()->grid();
             const int row = grid->FindRow(QStringLiteral("Logic 1 line"));
             ASSERT_GE(row, 0);
             whenModal<QColorDialog>([](QColorDialog* dialog) {
                 dialog->setCurrentColor(corvanta::toQColor(kCyan));
                 QTest::keyClick(dialog, Qt::Key_Return);
             });
             clickCell(grid, row, 2);
             pressOk(sheet);
         });
         s.pane->OnCommand(corvanta::ID_PROPERTY_SHEET);
         ASSERT_EQ(s.label("Logic Analyzer_A0")->HighColor, kCyan);
     },
     [](Session& s) { EXPECT_EQ(s.label("Logic Analyzer_A0")->HighColor, kCyan); }},
    {"RowHeight",
     [](Session& s) {
         TreeItem* i = s.item(s.label("Logic Analyzer_A0"));
         ASSERT_NE(i, nullptr);
         // 17 pixels are added to the current height; the sum is noted and later compared with
         // RowHeight[0] of the reopened label.
         const int height = s.tree->GetItemRowHeight(i) + 17;
         // The user drags the row's lower border down (the tree sets the height as the drag ends).
         s.tree->SetItemRowHeight(i, height);
         (*s.noted)["height"] = height;
     },
     [](Session& s) { EXPECT_EQ(s.label("Logic Analyzer_A0")->RowHeight[0], (*s.noted)["height"]); }},
    {"SignalChecked",
     [](Session& s) {
         s.tree->model().uncheckAll();
         TreeItem* i = s.item(s.label("Logic Analyzer_A2"));
         ASSERT_NE(i, nullptr);
         QRect row;
         ASSERT_TRUE(s.tree->GetItemRect(i, &row));
         // A real click at the centre of the row rect, not a call, so the change goes through the
         // tree's mouse handling and reaches the label's Selected flag.
         QTest::mouseClick(s.tree, Qt::LeftButton, Qt::NoModifier, row.center());
         settle();
         ASSERT_EQ(s.label("Logic Analyzer_A2")->Selected, 1);
     },
     // The check is written with the label (the file changed, above); an opened document starts
     // with nothing checked in its trees, so there is nothing more to see.
     [](Session&) {}},
    {"TimeBarAdded",
     [](Session& s) {
         (*s.noted)["bars"] = s.app->viewSettings->GetTimeBarCount() + 1;
         QTest::keyClick(s.pane, Qt::Key_F10);
         settle();
         ASSERT_EQ(s.app->viewSettings->GetTimeBarCount(), (*s.noted)["bars"]);
     },
     [](Session& s) { EXPECT_EQ(s.app->viewSettings->GetTimeBarCount(), (*s.noted)["bars"]); }},
    {"TimeBarMoved",
     [](Session& s) {
         CViewSettings& settings = *s.app->viewSettings;
         ASSERT_GT(settings.GetTimeBarCount(), 0);
         // The first bar moves 12345 time units later; the assertion above needs the document to
         // hold at least one bar.
         const std::int64_t to = settings.GetTimeBarTime(0) + 12345;
         // Where a dragged bar is dropped.
         s.pane->SetTimeBarPosition(0, to);
         (*s.noted)["bar"] = to;
     },
     [](Session& s) { EXPECT_EQ(s.app->viewSettings->GetTimeBarTime(0), (*s.noted)["bar"]); }},
    {"TimeBarRemoved",
     [](Session& s) {
         (*s.noted)["bars"] = s.app->viewSettings->GetTimeBarCount() - 1;
         // A noted count of 0 or more means at least one bar existed to remove.
         ASSERT_GE((*s.noted)["bars"], 0);
         s.pane->OnCommand(corvanta::ID_REMOVE_TIME_BAR);
         ASSERT_EQ(s.app->viewSettings->GetTimeBarCount(), (*s.noted)["bars"]);
     },
     [](Session& s) { EXPECT_EQ(s.app->viewSettings->GetTimeBarCount(), (*s.noted)["bars"]); }},
    {"VoltageCursorDragged",
     [](Session& s) {
         const int trigger = s.cursorNamed("Trigger Vol");
         ASSERT_GE(trigger, 0);
         const SignalLabel* analog = static_cast<const SignalLabel*>(GetVoltageCursorSignalSPtr(trigger));
         // The cursor's signal must be shown in pane 0, because the drag start is taken from that
         // pane's pixel geometry.
         ASSERT_TRUE(analog && analog->OnScreen[0]);
         const double before = GetVoltageCursorBarVoltage(trigger);
         // Any pick menu that opens is answered with this cursor's entry, so a click over several
         // overlapping cursors still picks the trigger.
         s.pane->pickMenu = [trigger](const QPoint&, const std::vector<std::pair<int, std::string>>&) {
             return corvanta::ID_PICK_FIRST + trigger;
         };
         QTest::mouseClick(s.pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(s.pane->width() - 20, 40));
         // Row height in pixels between the row edge and edge plus parameter; with 100 px, dy is
         // -20, so the drag moves up through -10 and ends at -20, one fifth of the row.
         const int rowHeight = py(analog->RowEdge[0]) - py(analog->RowEdge[0] + analog->RowParam[0]);
         const int x = 300, y = py(GetVoltageCursorY_OffsetPixel(0, trigger, 1)), dy = -rowHeight / 5;
         corvanta::test::paneDrag(*s.pane, QPoint(x, y), {QPoint(x, y + dy / 2), QPoint(x, y + dy)});
         // A cursor chosen from the pick menu keeps following the mouse, so one more click at the
         // end point drops it there.
         if (s.pane->cursorDrag().dragging) // chosen from the pick menu: it follows until the next click
             QTest::mouseClick(s.pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y + dy));
         settle(10);
         // Moving up must raise the voltage by more than 0.05. The result is noted in whole
         // microvolts, e.g. 1.2345678 V as 1234568, so the check after reopening allows 1 µV of
         // rounding.
         ASSERT_GT(GetVoltageCursorBarVoltage(trigger), before + 0.05);
         (*s.noted)["cursor"] = std::llround(GetVoltageCursorBarVoltage(trigger) * 1e6);
     },
     [](Session& s) {
         const int trigger = s.cursorNamed("Trigger Vol");
         ASSERT_GE(trigger, 0);
         EXPECT_NEAR(GetVoltageCursorBarVoltage(trigger) * 1e6, double((*s.noted)["cursor"]), 1.0);
     }},
    {"MeasurementAdded",
     [](Session& s) {
         (*s.noted)["measurements"] = s.app->viewSettings->GetMeasurementCount() + 1;
         corvanta::shell::setAutoAnswer(false);
         // The dialog opened by the command is accepted as shown, adding one measurement with its
         // default settings.
         whenModal<CBarStatusDlg>([](CBarStatusDlg* dialog) { dialog->accept(); });
         s.pane->OnCommand(corvanta::ID_ADD_MEASUREMENT);
         ASSERT_EQ(s.app->viewSettings->GetMeasurementCount(), (*s.noted)["measurements"]);
     },
     [](Session& s) { EXPECT_EQ(s.app->viewSettings->GetMeasurementCount(), (*s.noted)["measurements"]); }},
    {"AutomaticMeasurementAdded",
     [](Session& s) {
         (*s.noted)["entries"] = s.app->viewSettings->GetAutoCalCount() + 1;
         corvanta::shell::setAutoAnswer(false);
         whenModal<CAutoCalStatusDlg>([](CAutoCalStatusDlg* dialog) { dialog->accept(); });
         s.frame->GetAnalysisBar()->OnAddEntry();
         ASSERT_EQ(s.app->viewSettings->GetAutoCalCount(), (*s.noted)["entries"]);
     },
     [](Session& s) { EXPECT_EQ(s.app->viewSettings->GetAutoCalCount(), (*s.noted)["entries"]); }},
    {"ViewZoomedOut",
     [](Session& s) {
         // The scale is noted after the command, so the check does not depend on the zoom factor.
         s.pane->OnCommand(corvanta::ID_ZOOM_OUT);
         settle();
         (*s.noted)["time per division"] = s.pane->viewScale().TimePerDiv;
     },
     [](Session& s) { EXPECT_EQ(s.pane->viewScale().TimePerDiv, (*s.noted)["time per division"]); }},
};

// A file that cannot be opened reads as empty, so a missing document compares unequal to a
// non-empty original.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// noted is a fixture member so that values survive the three sessions of one test.
class ProgramDocumentEdits : public ProgramTest, public ::testing::WithParamInterface<Edit> {
protected:
    // The shipped demo project (a mixed-signal instrument and an oscilloscope with their
    // captures) copied as the user's own saved document.
    QString savedDocument() {
        const std::string list = corvanta::shell::DefaultDemoFileListPath();
        std::vector<corvanta::shell::DemoFileEntry> entries;
        // An empty path means no usable demo list or a failed copy; callers assert against it.
        if (!corvanta::shell::LoadDemoFileList(list, entries) || entries.empty())
            return {};
        const QString demo = QString::fromStdString(corvanta::shell::ResolveDemoPath(list, entries[0].path));
        const QString copy = dir.filePath(QStringLiteral("work.ywv"));
        return QFile::copy(demo, copy) ? copy : QString();
    }

    // Starts a program with the document, runs `step` on it, and closes the window with `answer`
    // to the save question: the questions asked.
    std::vector<QString> session(const QString& document, const std::function<void(Session&)>& step,
                                 QMessageBox::StandardButton answer) {
        std::vector<QString> asked;
        CY_WriterApp app;
        // "none" starts no instruments of its own; the two devices expected below come from the
        // document.
        if (!start(app, "none", {document})) {
            ADD_FAILURE() << "the program did not start with the document";
            return asked;
        }
        Session s;
        s.app = &app;
        s.frame = app.GetMainFrame();
        s.frame->resize(1280, 900);
        settle(20);
        s.pane = s.frame->pane(0, 0);
        s.tree = s.frame->GetTreeBar()->GetTree(0);
        s.noted = &noted;
        EXPECT_EQ(GetTotalDeviceSize(), 2);
        // A user is there to answer.
        CY_WriterApp::Options withUser = app.options();
        withUser.autoAnswer = false;
        app.setOptions(withUser);
        // Every message box reports its text here and receives the chosen answer, so the test sees
        // both whether and what was asked.
        corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
            asked.push_back(box.text);
            return answer;
        });
        // step runs only when the pane, tree and both devices exist; otherwise the EXPECT above
        // has already failed and step would dereference nulls.
        if (s.pane && s.tree && GetTotalDeviceSize() == 2)
            step(s);
        corvanta::shell::setAutoAnswer(true);
        EXPECT_TRUE(s.frame->close());
        // The observer is cleared after close, so the save question at close is still recorded,
        // and before returning, so the lambda's references to asked and answer never outlive this
        // call.
        corvanta::shell::setMessageBoxObserver({});
        app.ExitInstance();
        return asked;
    }

    std::map<std::string, std::int64_t> noted;
};

TEST_P(ProgramDocumentEdits, AreOfferedForSavingAtCloseAndSavedWithYes) {
    const Edit& edit = GetParam();
    const QString document = savedDocument();
    ASSERT_FALSE(document.isEmpty());
    const QByteArray original = bytesOf(document);
    // The file name is the one savedDocument gave the copy.
    const QString question = QStringLiteral("Do you want to save the changes to work.ywv?");

    // No: the question comes, and the file stays as it was.
    std::vector<QString> asked = session(document, edit.make, QMessageBox::No);
    ASSERT_EQ(asked.size(), 1u) << "no question after the edit";
    EXPECT_EQ(asked[0], question);
    EXPECT_EQ(bytesOf(document), original);

    // Yes: the edit is written.
    noted.clear();
    asked = session(document, edit.make, QMessageBox::Yes);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(bytesOf(document), original);

    // A program started afresh shows it; looked at only, the document closes without a question.
    asked = session(document, edit.shows, QMessageBox::Cancel);
    // The streamed message is evaluated only when the expectation fails, which is when asked is
    // non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
}

TEST_F(ProgramDocumentEdits, ADocumentOpenedAndLookedAtAsksNothing) {
    const QString document = savedDocument();
    ASSERT_FALSE(document.isEmpty());
    const std::vector<QString> asked = session(
        document,
        [&document](Session& s) {
            // Opened again through File > Open, drawn, the window resized: nothing the user changed.
            s.app->chooseFileToOpen = [&document](const QString&) { return document; };
            // chooseFileToOpen returns the same path, so File > Open reloads the document without
            // a file dialog; FileNew then closes it, which would ask if anything had been marked
            // changed.
            ASSERT_TRUE(s.frame->OnCommand(corvanta::shell::cmd::FileOpen));
            settle(20);
            s.frame->resize(1000, 700);
            s.frame->RedrawAllPanes();
            settle(20);
            ASSERT_TRUE(s.frame->OnCommand(corvanta::shell::cmd::FileNew));
            settle(20);
        },
        QMessageBox::Cancel);
    EXPECT_TRUE(asked.empty()) << asked.front().toStdString();
}

// Test names come from the edit names, which must therefore stay unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EveryKindOfEdit, ProgramDocumentEdits, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

} // namespace
