#include "ConditionEditorDlg.h"
#include "ConditionGrid.h"
#include "FennickDLLApp.h"
#include "FileBrowserModel.h"
#include "FinderDlg.h"
#include "FinderStrings.h"
#include "FinderTestDevices.h"
#include "FinderUi.h"

#include "ToolsTestSupport.h"

#include "controls/FlatButton.h"
#include "core/ConditionFile.h"
#include "io/ByteWriter.h"
#include "io/testing/FileSizeLimit.h"
#include "resources/Resources.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;
using corvanta::tooltest::saveScreen;
using corvanta::tooltest::waitUntil;

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The browser's open name editor (editors closed before wait for the event loop to go).
QLineEdit* nameEditor(QTreeView* browser) {
    for (QLineEdit* edit : browser->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

std::string bytesOf(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The finder dialog with the counter recordings of the golden files, its bundle current, the
// message boxes answered by a script and the condition editor driven by queued steps.
class FinderDialogTest : public ::testing::Test {
protected:
    FinderDialogTest() {
        a = std::make_unique<Recording>("Counter A");
        b = std::make_unique<Recording>("Counter B");
        a->signal("CLK", 0);
        a->bus("DATA", {{"D1", 1}, {"D0", 2}});
        b->signal("EN", 0);
        corvanta::resources::setCurrent(corvanta::LanguageBundle::load("Fennick_ENU"));
        setMessageBoxHandler([this](QWidget*, const FinderMessage& m) {
            boxes.push_back(m);
            return answers.empty() ? m.defaultButton : takeAnswer();
        });
        CFinderDlg::setEditorRunner([this](CConditionEditorDlg& editor) {
            if (editorSteps.empty())
                return int(QDialog::Rejected);
            editor.show();
            auto step = std::move(editorSteps.front());
            editorSteps.pop_front();
            step(editor);
            return editor.result();
        });
    }
    ~FinderDialogTest() override {
        CFinderDlg::setEditorRunner({});
        setMessageBoxHandler({});
        corvanta::resources::setCurrent(nullptr);
    }
    // A condition file of the items at the path.
    static void writeSet(const QString& path, const std::vector<ConditionFileItem>& items) {
        auto writer = corvanta::io::ByteWriter::createFile(path.toStdString());
        ASSERT_TRUE(writeConditionFile(writer, items));
        ASSERT_TRUE(writer.close());
    }
    // kept-names.yfd copied into the folder: its path there; `bytes` gets what it holds.
    QString keptNamesCopy(std::string& bytes) {
        const QString path = folder.filePath("kept.yfd");
        bytes = corvanta::findertest::goldenBytes("kept-names.yfd");
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
    // A condition file of three steps (times, which need no device) at `name` in the folder.
    QString threeSteps(const QString& name) {
        const QString path = folder.filePath(name);
        std::vector<ConditionFileItem> items(3);
        const char* values[] = {"> 100ns", "> 200ns", "< 5us"};
        for (int i = 0; i < 3; ++i) {
            items[i].item.nFindType = TypeTime;
            items[i].item.strItemText = "Time";
            items[i].item.strValue = values[i];
        }
        writeSet(path, items);
        return path;
    }
    // The grid's rows as "depth text|value".
    static std::vector<std::string> rowsOf(CFinderDlg& dialog) {
        std::vector<std::string> rows;
        for (const auto& [row, depth] : dialog.grid()->rowsInOrder())
            rows.push_back(std::to_string(depth) + " " + row->text(1).toStdString() + "|" + row->text(2).toStdString());
        return rows;
    }
    // The browser item chosen, by its path.
    static QString chosen(CFinderDlg& dialog) {
        const auto selected = dialog.browser()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? QString() : dialog.browserModel()->filePath(selected.front());
    }
    // The dialog still open on the file at `path` with the changed set `rows`, the file chosen in the
    // browser and shown in the path field; the file on disk holds `bytes`.
    static void expectSetKept(CFinderDlg& dialog, const QString& path, const std::vector<std::string>& rows,
                              const std::string& bytes) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.modified());
        EXPECT_EQ(dialog.currentFile(), path);
        EXPECT_EQ(chosen(dialog), path);
        EXPECT_EQ(dialog.pathEdit()->text(), path);
        EXPECT_EQ(rowsOf(dialog), rows);
        EXPECT_EQ(bytesOf(path), bytes);
    }
    QMessageBox::StandardButton takeAnswer() {
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // An editor step: the type, the signal (device, name; none for time and loop), what else to
    // enter, then OK.
    void edit(int type, int device, const char* signal, std::function<void(CConditionEditorDlg&)> more = {}) {
        editorSteps.push_back([=](CConditionEditorDlg& e) {
            e.typeList()->setCurrentRow(type);
            if (signal)
                ASSERT_TRUE(e.selectSignal(device, signal)) << signal;
            if (more)
                more(e);
            e.okButton()->click();
        });
    }
    // New File in a folder, the name typed into the name box as keys, ended with Enter.
    QString newFileIn(CFinderDlg& dialog, const QString& folder, const QString& typedName) {
        EXPECT_TRUE(dialog.selectPath(folder));
        dialog.button(IdcNewFile)->click();
        const QString made = dialog.currentFile();
        QLineEdit* editor = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (editor = nameEditor(dialog.browser())) != nullptr; }, 5000))
            << "no name box after New File in " << folder.toStdString();
        // Keys go to the name box when it is open, else to the list (its type-ahead).
        QWidget* keys = editor ? static_cast<QWidget*>(editor) : dialog.browser();
        if (editor)
            editor->selectAll();
        QTest::keyClicks(keys, typedName);
        QTest::keyClick(keys, Qt::Key_Return);
        waitUntil([&] { return dialog.currentFile() != made; }, 5000);
        return dialog.currentFile();
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> a, b;
    QTemporaryDir folder;
    std::vector<FinderMessage> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::function<void(CConditionEditorDlg&)>> editorSteps;
};

} // namespace

TEST_F(FinderDialogTest, ASequenceBuiltInTheEditorIsSavedAndReadBack) {
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("sequence.yfd");
    {
        CFinderDlg dialog;
        dialog.show();
        ASSERT_EQ(newFileIn(dialog, folder.path(), "sequence"), path);
        EXPECT_FALSE(QFile::exists(path));                 // written when saved
        EXPECT_FALSE(dialog.button(IdcEdit)->isEnabled()); // no row yet
        EXPECT_TRUE(dialog.button(IdcAdd)->isEnabled());

        // Rise CLK; high EN; DATA = 3 grouped with EN; time > 100ns; fall CLK.
        edit(TypeRise, 0, "CLK");
        dialog.button(IdcAdd)->click();
        edit(TypeHigh, 1, "EN");
        dialog.button(IdcAdd)->click();
        edit(TypeBusValue, 0, "DATA", [](CConditionEditorDlg& e) {
            e.busOperator()->setCurrentIndex(OpEqual);
            e.busValue1()->setText("0x3");
            EXPECT_EQ(e.rangeHint()->text(), "Values from 0 to 3=0x3");
            saveScreen(e.grab().toImage(), "condition-editor.png");
        });
        dialog.button(IdcAddToGroup)->click();
        edit(TypeTime, -1, nullptr, [](CConditionEditorDlg& e) {
            e.timeOperator()->setCurrentIndex(OpGreater);
            e.time1()->setText("100ns");
        });
        dialog.button(IdcAdd)->click();
        edit(TypeFall, 0, "CLK");
        dialog.button(IdcAdd)->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(dialog.modified());
        EXPECT_TRUE(dialog.button(IdcSave)->isEnabled());
        dialog.button(IdcSave)->click();
        EXPECT_FALSE(dialog.modified());
        dialog.button(IdsOk)->click();
    }
    // The same set written by hand from the format.
    EXPECT_EQ(bytesOf(path), corvanta::findertest::goldenBytes("good.yfd"));

    // Reopened: the rows as they were built.
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    EXPECT_EQ(dialog.currentFile(), path);
    std::vector<std::string> rows;
    for (const auto& [row, depth] : dialog.grid()->rowsInOrder())
        rows.push_back(std::to_string(depth) + " " + row->text(1).toStdString() + " |" + row->text(2).toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"0 CLK | ", "0 Group | ", "1 EN | ", "1 DATA | = 0x3", "0 Time | > 100ns",
                                              "0 CLK | "}));
    dialog.grid()->setCurrentItem(dialog.grid()->topLevelItem(2));
    dialog.resize(1080, 560);
    QCoreApplication::processEvents();
    saveScreen(dialog.grab().toImage(), "finder-dialog.png");
}

TEST_F(FinderDialogTest, UnsavedChangesAreOfferedBeforeAnotherFileIsChosen) {
    CFinderDlg dialog;
    dialog.show();
    const QString first = newFileIn(dialog, folder.path(), "first");
    const QString second = newFileIn(dialog, folder.path(), "second.txt"); // another extension: replaced
    ASSERT_EQ(second, folder.filePath("second.yfd"));
    const std::string emptySet = bytesOf(second);

    // A change in the second file, then the first chosen: the question, answered no.
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    ASSERT_TRUE(dialog.modified());
    answers = {QMessageBox::No};
    ASSERT_TRUE(dialog.selectPath(first));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].text, finderText(IdsSaveChanges));
    EXPECT_EQ(bytesOf(second), emptySet); // discarded
    EXPECT_EQ(dialog.currentFile(), first);

    // Answered yes: written before the switch.
    edit(TypeFall, 0, "CLK");
    dialog.button(IdcAdd)->click();
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(dialog.selectPath(second));
    EXPECT_NE(bytesOf(first), emptySet);
    EXPECT_EQ(dialog.grid()->topLevelItemCount(), 0); // the second file's empty set

    // Closing with a change offers it too.
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    boxes.clear();
    answers = {QMessageBox::Yes};
    dialog.button(IdsCancel)->click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(bytesOf(second), emptySet);
}

TEST_F(FinderDialogTest, NewFilesGetCountersAndRemovedFilesStayOnDisk) {
    QFile existing(folder.filePath("NewFind.yfd"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(folder.path()));
    for (const char* expected : {"NewFind1.yfd", "NewFind2.yfd"}) {
        ASSERT_TRUE(dialog.selectPath(folder.path()));
        dialog.button(IdcNewFile)->click();
        auto* editor = nameEditor(dialog.browser());
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(dialog.button(IdsOk)->isEnabled()); // while renaming
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(dialog.button(IdsOk)->isEnabled());
        EXPECT_EQ(dialog.currentFile(), folder.filePath(expected));
    }

    // Removing: asked, then out of the list but still on disk.
    const QString removed = folder.filePath("NewFind.yfd");
    ASSERT_TRUE(dialog.selectPath(removed));
    answers = {QMessageBox::Yes};
    dialog.button(IdcRemoveFile)->click();
    EXPECT_FALSE(dialog.browserModel()->indexOf(removed).isValid());
    EXPECT_TRUE(QFile::exists(removed));
    EXPECT_NE(dialog.currentFile(), removed);

    // With a folder chosen a file cannot be removed or renamed.
    ASSERT_TRUE(dialog.selectPath(folder.path()));
    EXPECT_FALSE(dialog.button(IdcRemoveFile)->isEnabled());
    EXPECT_FALSE(dialog.button(IdcRename)->isEnabled());
    EXPECT_TRUE(dialog.button(IdcNewFile)->isEnabled());
}

TEST_F(FinderDialogTest, GroupsKeepTheirRowWhenTheLastMemberGoes) {
    CFinderDlg dialog;
    dialog.show();
    newFileIn(dialog, folder.path(), "groups");
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    edit(TypeHigh, 1, "EN");
    dialog.button(IdcAddToGroup)->click(); // the rise and the high now form a group
    CConditionGrid* grid = dialog.grid();
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    QTreeWidgetItem* group = grid->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->text(1), "Group");
    EXPECT_FALSE(dialog.button(IdcEdit)->isEnabled() && grid->currentItem() == group);

    for (int i = 0; i < 2; ++i) {
        grid->setCurrentItem(group->child(0));
        dialog.button(IdcDelete)->click();
    }
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    EXPECT_EQ(grid->topLevelItem(0)->childCount(), 0);

    // A condition whose signal went: the editor refuses to leave it as it is.
    edit(TypeRise, 0, "DATA"); // a bus for an edge
    dialog.button(IdcAdd)->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, finderText(19));
    EXPECT_EQ(grid->topLevelItemCount(), 1);
}

TEST_F(FinderDialogTest, TheEditorFillsItsControlsFromTheRecord) {
    SetOK record;
    record.nFindType = TypeBusValue;
    record.nDeviceIndex = 0;
    record.pSignal = ChannelNameToChannelStructPtr(0, "DATA");
    record.strValue = " >= 1 and  <= 0x2";
    CConditionEditorDlg editor(record, 3);
    EXPECT_EQ(editor.selectedType(), TypeBusValue);
    EXPECT_EQ(editor.busOperator()->currentIndex(), OpBetween);
    EXPECT_EQ(editor.busValue1()->text(), "1");
    EXPECT_EQ(editor.busValue2()->text(), "0x2");
    ASSERT_NE(editor.signalTree()->currentItem(), nullptr);
    EXPECT_EQ(editor.signalTree()->currentItem()->text(0), "DATA");
    EXPECT_EQ(editor.loopStep()->count(), 2); // steps 1 and 2 below the limit 3

    // A plain-signal type drops the bus selection for the first plain signal.
    editor.typeList()->setCurrentRow(TypeHigh);
    ASSERT_NE(editor.signalTree()->currentItem(), nullptr);
    EXPECT_EQ(editor.signalTree()->currentItem()->text(0), "CLK");

    // A loop whose step is no longer offered: said when the editor opens.
    SetOK loop;
    loop.nFindType = TypeLoop;
    loop.strValue = "Loop-Step: 5 Time: 2";
    CConditionEditorDlg loopEditor(loop, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, finderText(IdsLoopStepGone));
    EXPECT_EQ(loopEditor.loopCount()->text(), "2");

    // The range message of a value too wide for the bus.
    editor.typeList()->setCurrentRow(TypeBusValue);
    editor.selectSignal(0, "DATA");
    editor.busOperator()->setCurrentIndex(OpEqual);
    editor.busValue1()->setText("4");
    boxes.clear();
    editor.okButton()->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("3\n")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("11\n"));
    EXPECT_EQ(editor.result(), 0);
}

// New File in a folder the browser has never listed: the name box opens at once, every time, and
// the typed name becomes the file's name (it never lands in the list's type-ahead).
TEST_F(FinderDialogTest, NewFileStartsRenamingInAFolderNeverListedBefore) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir fresh;
        ASSERT_TRUE(fresh.isValid());
        CFinderDlg dialog;
        dialog.show();
        // While the name box is open the list holds still: rows that move or go close the box
        // and send the typed name to the list's type-ahead.
        int moved = 0;
        QAbstractItemModel* list = dialog.browser()->model();
        QObject::connect(list, &QAbstractItemModel::rowsRemoved, &dialog, [&] { ++moved; });
        QObject::connect(list, &QAbstractItemModel::layoutChanged, &dialog, [&] { ++moved; });
        QObject::connect(list, &QAbstractItemModel::modelReset, &dialog, [&] { ++moved; });
        const QString typed = QString("named%1").arg(run);
        const QString named = fresh.filePath(typed + ".yfd");
        EXPECT_EQ(newFileIn(dialog, fresh.path(), typed), named);
        // The list shows the renamed file chosen (once it caught up with the disk).
        const auto chosen = [&] {
            const auto selected = dialog.browser()->selectionModel()->selectedIndexes();
            return selected.isEmpty() ? QString() : dialog.browserModel()->filePath(selected.front());
        };
        EXPECT_TRUE(waitUntil([&] { return chosen() == named; }, 5000)) << chosen().toStdString();
        EXPECT_EQ(moved, 0);
        EXPECT_TRUE(dialog.button(IdsOk)->isEnabled());
    }
}

// The dialog opens with nothing chosen, also once its list has the keyboard focus: New File has
// no folder to write into.
TEST_F(FinderDialogTest, NothingIsChosenWhenTheDialogOpens) {
    CFinderDlg dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.browser()->setFocus(Qt::TabFocusReason);
    waitUntil([&] { return dialog.browser()->hasFocus(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.browser()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(dialog.pathEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.button(IdcNewFile)->isEnabled());
    EXPECT_FALSE(dialog.button(IdcRename)->isEnabled());
    EXPECT_TRUE(dialog.currentFile().isEmpty());
    dialog.button(IdsOk)->click();
    EXPECT_TRUE(dialog.okPath().isEmpty());
}

// A new condition file is written when its set is saved; one left without saving leaves nothing.
TEST_F(FinderDialogTest, ANewFileIsWrittenOnlyWhenItsSetIsSaved) {
    const QString abandoned = folder.filePath("left.yfd");
    const QString kept = folder.filePath("kept.yfd");
    {
        CFinderDlg dialog;
        dialog.show();
        ASSERT_EQ(newFileIn(dialog, folder.path(), "left"), abandoned);
        EXPECT_FALSE(QFile::exists(abandoned));
        EXPECT_FALSE(QFile::exists(folder.filePath("NewFind.yfd")));
        ASSERT_EQ(newFileIn(dialog, folder.path(), "kept"), kept);
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_TRUE(dialog.button(IdcAdd)->isEnabled());
        edit(TypeRise, 0, "CLK");
        dialog.button(IdcAdd)->click();
        dialog.button(IdcSave)->click();
        EXPECT_TRUE(QFile::exists(kept));
        EXPECT_FALSE(QFile::exists(abandoned));

        // Chosen again, the unsaved new file is still listed, with an empty set.
        ASSERT_TRUE(dialog.selectPath(abandoned));
        EXPECT_EQ(dialog.currentFile(), abandoned);
        EXPECT_EQ(dialog.grid()->topLevelItemCount(), 0);
        const QString pending = newFileIn(dialog, folder.path(), "pending");
        EXPECT_EQ(pending, folder.filePath("pending.yfd"));
        dialog.resize(1080, 560);
        ASSERT_TRUE(dialog.button(IdcNewFile)->isEnabled());
        dialog.button(IdcNewFile)->click();
        ASSERT_TRUE(waitUntil([&] { return nameEditor(dialog.browser()) != nullptr; }));
        QCoreApplication::processEvents();
        saveScreen(dialog.grab().toImage(), "finder-new-file.png");
        QTest::keyClick(nameEditor(dialog.browser()), Qt::Key_Escape);
        dialog.button(IdsCancel)->click();
    }
    EXPECT_FALSE(QFile::exists(abandoned));
    EXPECT_FALSE(QFile::exists(folder.filePath("pending.yfd")));
    EXPECT_FALSE(QFile::exists(folder.filePath("NewFind.yfd")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"kept.yfd"});
}

TEST_F(FinderDialogTest, ARowDraggedToANewPlaceIsAChangeOfTheSetAndItsSearch) {
    // CLK rises at 10, 30 and 50; EN is high from 20 to 40.
    a->write({{0, {{0, '0'}, {1, '0'}, {2, '0'}}},
              {10, {{0, '1'}}},
              {15, {{0, '0'}}},
              {30, {{0, '1'}}},
              {35, {{0, '0'}}},
              {50, {{0, '1'}}},
              {55, {{0, '0'}}}});
    b->write({{0, {{0, '0'}}}, {20, {{0, '1'}}}, {40, {{0, '0'}}}});
    const QString path = folder.filePath("order.yfd");
    // Where the set's search ends from the start of the recording.
    auto searchEnd = [](const std::string& file) {
        CFennickDLLApp finder;
        finder.SetLanguageIndex(1);
        std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = -1;
        EXPECT_EQ(finder.LoadPatentFindFile(file), 1);
        return finder.FindPatent(1, &from, &to) == 1 ? to : -1;
    };
    std::string inOldOrder;
    {
        CFinderDlg dialog;
        dialog.show();
        ASSERT_EQ(newFileIn(dialog, folder.path(), "order"), path);
        edit(TypeRise, 0, "CLK");
        dialog.button(IdcAdd)->click();
        edit(TypeHigh, 1, "EN");
        dialog.button(IdcAdd)->click();
        dialog.button(IdcSave)->click();
        inOldOrder = bytesOf(path);
        ASSERT_FALSE(dialog.modified());
        ASSERT_FALSE(dialog.button(IdcSave)->isEnabled());

        // The rise of CLK dragged onto the row of EN: it follows EN now.
        CConditionGrid* grid = dialog.grid();
        ASSERT_TRUE(grid->DropRow(grid->topLevelItem(0), grid->topLevelItem(1)));
        EXPECT_TRUE(dialog.modified());
        EXPECT_TRUE(dialog.button(IdcSave)->isEnabled());

        // Cancel offers the change; Yes writes it.
        boxes.clear();
        answers = {QMessageBox::Yes};
        dialog.button(IdsCancel)->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, finderText(IdsSaveChanges));
    }
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    std::vector<std::string> rows;
    for (const auto& [row, depth] : dialog.grid()->rowsInOrder())
        rows.push_back(std::to_string(depth) + " " + row->text(1).toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"0 EN", "0 CLK"}));

    // The old order found the first rise of CLK, then EN rising at 20; the new one EN first, then
    // the rise of CLK after it, at 30.
    const std::string oldOrder = folder.filePath("old-order.yfd").toStdString();
    std::ofstream(oldOrder, std::ios::binary) << inOldOrder;
    EXPECT_EQ(searchEnd(oldOrder), 20);
    EXPECT_EQ(searchEnd(path.toStdString()), 30);
}

// A file the finder could not read may be anything of the user's: Save asks before it replaces
// it, and No leaves it as it was, byte for byte. Once written, it saves as any condition file.
TEST_F(FinderDialogTest, SavingOverAFileThatCouldNotBeReadAsksFirst) {
    const QString path = folder.filePath("text.yfd");
    const std::string notes = "Notes of the user, kept in a file named like a condition file.\n";
    std::ofstream(path.toStdString(), std::ios::binary) << notes;
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("not a condition file")) << boxes[0].text.toStdString();
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    ASSERT_TRUE(dialog.modified());

    boxes.clear();
    answers = {QMessageBox::No};
    dialog.button(IdcSave)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(boxes[0].text, fillIn(finderText(IdsReplaceUnreadable), {path}));
    EXPECT_EQ(bytesOf(path), notes);
    EXPECT_TRUE(dialog.modified());

    boxes.clear();
    answers = {QMessageBox::Yes};
    dialog.button(IdcSave)->click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(bytesOf(path).rfind("#FINDERV1\n", 0), 0u);
    EXPECT_FALSE(dialog.modified());

    // Now a condition file: saved without a question.
    edit(TypeFall, 0, "CLK");
    dialog.button(IdcAdd)->click();
    boxes.clear();
    dialog.button(IdcSave)->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(dialog.modified());
}

// A condition file saved onto a disk that fills part way (writes past a file-size limit fail as a
// full disk's do): the file that was there stays byte for byte, nothing is left beside it, the set
// stays modified, and the message names the file and the system's reason. With room again the save
// goes through, and the file keeps its permissions.
TEST_F(FinderDialogTest, ASaveThatCannotBeWrittenWholeKeepsTheFileThatWasThere) {
    namespace fs = std::filesystem;
    std::string kept;
    const QString path = keptNamesCopy(kept);
    fs::permissions(path.toStdString(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    ASSERT_TRUE(dialog.modified());

    boxes.clear();
    {
        corvanta::io::testing::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        dialog.button(IdcSave)->click();
    }
    EXPECT_EQ(bytesOf(path), kept);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.yfd")});
    EXPECT_TRUE(dialog.modified());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral(".saving"))) << boxes[0].text.toStdString();

    boxes.clear();
    dialog.button(IdcSave)->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(dialog.modified());
    EXPECT_NE(bytesOf(path), kept);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.yfd")});
    EXPECT_EQ(fs::status(path.toStdString()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A set whose save the user asked for and that could not be written (writes past a file-size limit
// fail as a full disk's do) is never thrown away: choosing another file, closing the dialog in any
// way, Remove File and New File each keep the current file, its grid with the edit and its modified
// flag, and the browser's choice and the path field stay on it. The file stays byte for byte. The
// next attempt asks again, and No there discards the edit as before.
class FailedSaveTest : public FinderDialogTest {
protected:
    void SetUp() override {
        path = threeSteps("steps.yfd");
        other = threeSteps("other.yfd");
        kept = bytesOf(path);
        dialog.show();
        ASSERT_TRUE(dialog.selectPath(path));
        ASSERT_EQ(dialog.grid()->topLevelItemCount(), 3);
        // Step 1 deleted.
        dialog.grid()->setCurrentItem(dialog.grid()->topLevelItem(0));
        dialog.button(IdcDelete)->click();
        ASSERT_TRUE(dialog.modified());
        edited = rowsOf(dialog);
        ASSERT_EQ(edited.size(), 2u);
        boxes.clear();
    }
    // `act` with the disk full, the save question answered Yes.
    void withFullDisk(const std::function<void()>& act, std::deque<QMessageBox::StandardButton> given) {
        answers = std::move(given);
        corvanta::io::testing::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        act();
    }
    // Everything as the edit left it.
    void expectKept() {
        expectSetKept(dialog, path, edited, kept);
        EXPECT_TRUE(dialog.button(IdcSave)->isEnabled());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("other.yfd"), QStringLiteral("steps.yfd")}));
    }
    // The boxes shown, in order: "question" for the save question, "warning" for the failed write,
    // "remove" for Remove File's question.
    std::vector<std::string> shown() const {
        std::vector<std::string> kinds;
        for (const FinderMessage& box : boxes) {
            if (box.text == finderText(IdsSaveChanges))
                kinds.push_back("question");
            else if (box.text == finderText(IdsRemoveFileQuestion))
                kinds.push_back("remove");
            else if (box.icon == QMessageBox::Warning && box.text.contains(path) &&
                     box.text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                kinds.push_back("warning");
            else
                kinds.push_back(box.text.toStdString());
        }
        return kinds;
    }

    CFinderDlg dialog;
    QString path, other;
    std::string kept;
    std::vector<std::string> edited;
};

// (a) Another file chosen, Yes: the question, then the warning, and the first file stays chosen.
TEST_F(FailedSaveTest, AnotherFileChosenKeepsTheSetAndTheChoice) {
    withFullDisk([&] { dialog.selectPath(other); }, {QMessageBox::Yes});
    EXPECT_EQ(shown(), (std::vector<std::string>{"question", "warning"}));
    expectKept();

    // Chosen again: asked again; No discards the edit, and the other file is current.
    boxes.clear();
    answers = {QMessageBox::No};
    ASSERT_TRUE(dialog.selectPath(other));
    EXPECT_EQ(shown(), (std::vector<std::string>{"question"}));
    EXPECT_EQ(dialog.currentFile(), other);
    EXPECT_FALSE(dialog.modified());
    EXPECT_EQ(rowsOf(dialog).size(), 3u);
    EXPECT_EQ(bytesOf(path), kept);
}

// (b) Cancel, OK and the close box with Yes: the dialog stays open; Cancel with No closes it.
TEST_F(FailedSaveTest, TheDialogClosedStaysOpenUntilTheEditIsGivenUp) {
    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Cancel", [&] { dialog.button(IdsCancel)->click(); }},
        {"OK", [&] { dialog.button(IdsOk)->click(); }},
        {"close box", [&] { dialog.close(); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        boxes.clear();
        withFullDisk(close, {QMessageBox::Yes});
        EXPECT_EQ(shown(), (std::vector<std::string>{"question", "warning"}));
        expectKept();
        EXPECT_TRUE(dialog.okPath().isEmpty());
    }
    boxes.clear();
    answers = {QMessageBox::No};
    dialog.button(IdsCancel)->click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"question"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(bytesOf(path), kept);
}

// (c) Remove File on the current file, Yes to both questions: the item stays in the browser.
TEST_F(FailedSaveTest, RemoveFileRemovesNothing) {
    withFullDisk([&] { dialog.button(IdcRemoveFile)->click(); }, {QMessageBox::Yes, QMessageBox::Yes});
    EXPECT_EQ(shown(), (std::vector<std::string>{"remove", "question", "warning"}));
    EXPECT_TRUE(dialog.browserModel()->indexOf(path).isValid());
    expectKept();

    // Again, No to the save: the edit goes, and so does the item (the file stays on disk).
    boxes.clear();
    answers = {QMessageBox::Yes, QMessageBox::No};
    dialog.button(IdcRemoveFile)->click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"remove", "question"}));
    EXPECT_FALSE(dialog.browserModel()->indexOf(path).isValid());
    EXPECT_TRUE(dialog.currentFile().isEmpty());
    EXPECT_FALSE(dialog.modified());
    EXPECT_EQ(bytesOf(path), kept);
}

// (d) New File, Yes: no item added, nothing new chosen, no name box open.
TEST_F(FailedSaveTest, NewFileAddsNothing) {
    const QModelIndex folderItem = dialog.browserModel()->indexOf(folder.path());
    const QStringList listed = dialog.browserModel()->childNames(folderItem);
    withFullDisk([&] { dialog.button(IdcNewFile)->click(); }, {QMessageBox::Yes});
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), (std::vector<std::string>{"question", "warning"}));
    EXPECT_EQ(dialog.browserModel()->childNames(folderItem), listed);
    EXPECT_EQ(nameEditor(dialog.browser()), nullptr);
    EXPECT_TRUE(dialog.button(IdsOk)->isEnabled());
    expectKept();
}

// (e) No to replacing a file that could not be read: the edit stays, as after a failed save.
TEST_F(FinderDialogTest, NoToReplacingAnUnreadableFileKeepsTheEdit) {
    const QString path = folder.filePath("text.yfd");
    const QString other = threeSteps("other.yfd");
    const std::string notes = "Notes of the user, kept in a file named like a condition file.\n";
    std::ofstream(path.toStdString(), std::ios::binary) << notes;
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    edit(TypeTime, -1, nullptr, [](CConditionEditorDlg& e) {
        e.timeOperator()->setCurrentIndex(OpGreater);
        e.time1()->setText("100ns");
    });
    dialog.button(IdcAdd)->click();
    ASSERT_TRUE(dialog.modified());
    const std::vector<std::string> rows = rowsOf(dialog);
    ASSERT_EQ(rows.size(), 1u);

    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"another file", [&] { dialog.selectPath(other); }},
        {"Cancel", [&] { dialog.button(IdsCancel)->click(); }},
    };
    for (const auto& [name, leave] : leaves) {
        SCOPED_TRACE(name);
        boxes.clear();
        answers = {QMessageBox::Yes, QMessageBox::No};
        leave();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, finderText(IdsSaveChanges));
        EXPECT_EQ(boxes[1].text, fillIn(finderText(IdsReplaceUnreadable), {path}));
        expectSetKept(dialog, path, rows, notes);
    }
}

// Conditions at depths no group gives stand at the top level of the grid, as the report says.
TEST_F(FinderDialogTest, ConditionsMovedUpStandAtTheTopLevelOfTheGrid) {
    const QString path = folder.filePath("depths.yfd");
    {
        std::vector<ConditionFileItem> items(2);
        items[0].depth = 5;
        items[0].item.nDeviceIndex = b->index();
        items[0].item.pSignal = ChannelNameToChannelStructPtr(b->index(), "EN");
        items[0].item.nFindType = TypeRise;
        items[0].item.strItemText = "EN";
        items[1].depth = 3;
        items[1].item.nDeviceIndex = a->index();
        items[1].item.pSignal = ChannelNameToChannelStructPtr(a->index(), "CLK");
        items[1].item.nFindType = TypeFall;
        items[1].item.strItemText = "CLK";
        ASSERT_NO_FATAL_FAILURE(writeSet(path, items));
    }
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("2 conditions stood deeper than one group")) << boxes[0].text.toStdString();
    std::vector<std::string> rows;
    for (const auto& [row, depth] : dialog.grid()->rowsInOrder())
        rows.push_back(std::to_string(depth) + " " + row->text(1).toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"0 EN", "0 CLK"}));
}

// kept-names.yfd names "t5.vcd", which is not loaded, and EN2, which Counter B does not have. Its
// conditions are shown with the mark of a missing signal, and a row added and saved leaves them as
// they were in the file: the saved file is the old one with the new condition after them.
TEST_F(FinderDialogTest, SavingASetWithAnAbsentDeviceAndSignalKeepsWhatTheyNamed) {
    std::string untouched;
    const QString path = keptNamesCopy(untouched);
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    std::vector<std::string> rows;
    for (const auto& [row, depth] : dialog.grid()->rowsInOrder())
        rows.push_back(row->text(1).toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"K", "EN2" + finderText(IdsMarkMissingSignal).toStdString(), "CLK"}));
    dialog.grid()->setCurrentItem(dialog.grid()->topLevelItem(2));
    edit(TypeRise, 0, "CLK");
    dialog.button(IdcAdd)->click();
    boxes.clear();
    dialog.button(IdcSave)->click();
    EXPECT_TRUE(boxes.empty());
    // The new condition: a rise of CLK on Counter A (position 0).
    const char addedBytes[] = "#TLEVEL\n\0\0\0\0{\n#DEVICESEL\n\0\0\0\0#FINDTYPE\n\0\0\0\0#ITEMTEXT\nCLK\0"
                              "#CHANNELNAME\nCLK\0#VALUESTR\n \0}\n";
    const std::string added(addedBytes, sizeof addedBytes - 1);
    EXPECT_EQ(bytesOf(path), untouched.substr(0, untouched.size() - 2) + added + "}\n");
}

// Edit on a row of kept-names.yfd whose device (K on "t5.vcd") or signal (EN2 on Counter B) is
// absent: the editor selects no signal in its place, not when it opens and not when the type
// changes; OK asks for a signal until one is picked, and Cancel leaves the row and the names it
// keeps as they were, so the file saves unchanged. A signal the user picks is taken; a new
// condition still starts on the first suitable signal.
TEST_F(FinderDialogTest, EditingARowWhoseDeviceOrSignalIsAbsentNeverPicksASignalForTheUser) {
    std::string untouched;
    const QString path = keptNamesCopy(untouched);
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    CConditionGrid* grid = dialog.grid();
    ASSERT_EQ(grid->topLevelItemCount(), 3);

    struct Case {
        int row;
        int type;        // as the file has it
        int savedDevice; // the kept ordinal of the absent device (-1: the device is there)
        const char* signal;
    };
    for (const Case& c : {Case{0, TypeRise, 0, "K"}, Case{1, TypeHigh, -1, "EN2"}}) {
        SCOPED_TRACE(c.signal);
        QTreeWidgetItem* row = grid->topLevelItem(c.row);
        const QString shown = row->text(1);
        grid->setCurrentItem(row);
        std::vector<const QTreeWidgetItem*> selected;
        editorSteps.push_back([&](CConditionEditorDlg& e) {
            EXPECT_EQ(e.selectedType(), c.type);
            selected.push_back(e.signalTree()->currentItem());
            e.typeList()->setCurrentRow(TypeFall);
            selected.push_back(e.signalTree()->currentItem());
            e.typeList()->setCurrentRow(TypeBusValue); // the tree lists buses only, DATA first
            selected.push_back(e.signalTree()->currentItem());
            e.typeList()->setCurrentRow(TypeFall);
            selected.push_back(e.signalTree()->currentItem());
            boxes.clear();
            e.okButton()->click();
            EXPECT_EQ(e.result(), 0) << "OK without a signal keeps the editor open";
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Choose a signal or bus in the list."));
            e.cancelButton()->click();
        });
        dialog.button(IdcEdit)->click();
        EXPECT_TRUE(editorSteps.empty());
        EXPECT_EQ(selected, (std::vector<const QTreeWidgetItem*>(4, nullptr)));
        const SetOK* record = grid->record<SetOK>(row);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->nFindType, c.type);
        EXPECT_EQ(record->pSignal, nullptr);
        EXPECT_EQ(record->strSavedSignal, c.signal);
        EXPECT_EQ(record->nSavedDeviceOrdinal, c.savedDevice);
        EXPECT_EQ(row->text(1), shown);
        EXPECT_FALSE(dialog.modified());
    }
    dialog.button(IdcSave)->click();
    EXPECT_EQ(bytesOf(path), untouched);

    // The user picks a signal: the condition is on it, the kept names are done with.
    grid->setCurrentItem(grid->topLevelItem(1));
    edit(TypeFall, 1, "EN");
    dialog.button(IdcEdit)->click();
    const SetOK* record = grid->record<SetOK>(grid->topLevelItem(1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nFindType, TypeFall);
    ASSERT_NE(record->pSignal, nullptr);
    EXPECT_EQ(record->pSignal->Name, "EN");
    EXPECT_EQ(record->nDeviceIndex, 1);
    EXPECT_TRUE(record->strSavedSignal.empty());
    EXPECT_EQ(grid->topLevelItem(1)->text(1), "EN");

    // Add: a fresh condition starts on the first suitable signal, as before.
    QString preselected;
    editorSteps.push_back([&](CConditionEditorDlg& e) {
        if (const QTreeWidgetItem* item = e.signalTree()->currentItem())
            preselected = item->text(0);
        e.cancelButton()->click();
    });
    dialog.button(IdcAdd)->click();
    EXPECT_EQ(preselected, "CLK");
}

// A loop goes back to a condition, not to a number: deleting, dragging or adding steps before it
// keeps it on that condition, and one whose condition is gone, or no longer before it, is marked
// with the editor's text that asks for the step again (its step 0, which the search refuses).
TEST_F(FinderDialogTest, LoopsStayOnTheConditionTheyGoBackTo) {
    // Rise CLK (1), high EN (2), fall CLK (3), loop back to step 2 (4).
    std::vector<ConditionFileItem> items(4);
    for (int i : {0, 2}) {
        items[i].item.nDeviceIndex = a->index();
        items[i].item.pSignal = ChannelNameToChannelStructPtr(a->index(), "CLK");
        items[i].item.nFindType = i == 0 ? TypeRise : TypeFall;
        items[i].item.strItemText = "CLK";
    }
    items[1].item.nDeviceIndex = b->index();
    items[1].item.pSignal = ChannelNameToChannelStructPtr(b->index(), "EN");
    items[1].item.nFindType = TypeHigh;
    items[1].item.strItemText = "EN";
    items[3].item.nFindType = TypeLoop;
    items[3].item.strItemText = "Loop";
    items[3].item.strValue = "Loop-Step: 2 Time: 3";
    const QString gone = finderText(IdsLoopStepGone);
    struct Case {
        const char* change;
        std::function<void(CFinderDlg&, CConditionGrid*)> act;
        const char* value; // the loop's value text afterwards
        bool marked;
    };
    const auto top = [](CConditionGrid* g, int i) { return g->topLevelItem(i); };
    const auto remove = [top](CFinderDlg& d, CConditionGrid* g, int i) {
        g->setCurrentItem(top(g, i));
        d.button(IdcDelete)->click();
    };
    const Case cases[] = {
        {"delete step 1", [&](CFinderDlg& d, CConditionGrid* g) { remove(d, g, 0); }, "Loop-Step: 1 Time: 3", false},
        {"delete step 3", [&](CFinderDlg& d, CConditionGrid* g) { remove(d, g, 2); }, "Loop-Step: 2 Time: 3", false},
        {"delete step 2", [&](CFinderDlg& d, CConditionGrid* g) { remove(d, g, 1); }, "Loop-Step: 0 Time: 3", true},
        {"drag step 1 onto step 2",
         [&](CFinderDlg&, CConditionGrid* g) { ASSERT_TRUE(g->DropRow(top(g, 0), top(g, 1))); }, "Loop-Step: 1 Time: 3",
         false},
        {"drag step 3 onto step 1",
         [&](CFinderDlg&, CConditionGrid* g) { ASSERT_TRUE(g->DropRow(top(g, 2), top(g, 0))); }, "Loop-Step: 3 Time: 3",
         false},
        {"drag step 2 onto the loop",
         [&](CFinderDlg&, CConditionGrid* g) { ASSERT_TRUE(g->DropRow(top(g, 1), top(g, 3))); }, "Loop-Step: 0 Time: 3",
         true},
        {"add a step after step 1",
         [&](CFinderDlg& d, CConditionGrid* g) {
             g->setCurrentItem(top(g, 0));
             edit(TypeFall, 0, "CLK");
             d.button(IdcAdd)->click();
         },
         "Loop-Step: 3 Time: 3", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const QString path = folder.filePath(QString("loop%1.yfd").arg(n++));
        ASSERT_NO_FATAL_FAILURE(writeSet(path, items));
        CFinderDlg dialog;
        dialog.show();
        ASSERT_TRUE(dialog.selectPath(path));
        CConditionGrid* grid = dialog.grid();
        QTreeWidgetItem* loopRow = top(grid, 3);
        const SetOK* loop = grid->record<SetOK>(loopRow);
        ASSERT_TRUE(loop && loop->nFindType == TypeLoop);
        EXPECT_EQ(loopRow->text(2), "Loop-Step: 2 Time: 3");
        c.act(dialog, grid);
        EXPECT_EQ(loop->strValue, c.value);
        EXPECT_EQ(loopRow->text(2), c.marked ? gone : QString(c.value));
        EXPECT_TRUE(dialog.modified());
        answers = {QMessageBox::No};
    }
}

// Rename takes a name, never a path: "../moved.yfd" is refused with a message and the file keeps
// its name and folder.
TEST_F(FinderDialogTest, RenameRefusesANameHoldingASlash) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("sets"));
    const QString path = folder.filePath("sets/kept.yfd");
    ASSERT_NO_FATAL_FAILURE(writeSet(path, {}));
    const std::string before = bytesOf(path);
    CFinderDlg dialog;
    dialog.show();
    ASSERT_TRUE(dialog.selectPath(path));
    boxes.clear();
    for (const char* typed : {"../moved.yfd", "sub/moved"}) {
        SCOPED_TRACE(typed);
        dialog.button(IdcRename)->click();
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = nameEditor(dialog.browser())) != nullptr; }, 5000));
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !boxes.empty(); }, 5000));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, fillIn(finderText(IdsRenameHoldsPath), {typed}));
        boxes.clear();
        EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(dialog.currentFile(), path);
        EXPECT_TRUE(dialog.browserModel()->indexOf(path).isValid());
        EXPECT_TRUE(waitUntil([&] { return dialog.button(IdsOk)->isEnabled(); }, 5000));
    }
    EXPECT_FALSE(QFile::exists(folder.filePath("moved.yfd")));
    EXPECT_EQ(QDir(folder.filePath("sets")).entryList(QDir::Files), QStringList{"kept.yfd"});
}
