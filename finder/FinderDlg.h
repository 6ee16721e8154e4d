#pragma once
#include "core/FinderSetValue.h"

#include "controls/ImageList.h"

#include <QDialog>
#include <QPersistentModelIndex>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CConditionGrid;
class CFileBrowserModel;
class CFlatButton;
class QLineEdit;
class QTreeView;
class QTreeWidgetItem;

// The pattern finder's dialog. Its left side browses drives, folders and condition files
// (".yfd"); choosing a condition file makes it the current file and shows its conditions in the
// condition grid on the right, one row per step with group members under their group. Buttons
// add, edit, group and delete conditions (through the condition editor), save the set, and make,
// rename and take out condition files. A changed set is offered for saving before another file
// is chosen and when the dialog closes.
class CFinderDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFinderDlg(QWidget* parent = nullptr);
    ~CFinderDlg() override;

    // How the condition editor is run: modally unless a test supplies its own runner, which gets
    // the editor and returns its end code.
    using EditorRunner = std::function<int(class CConditionEditorDlg&)>;
    static void setEditorRunner(EditorRunner runner);

    // The current condition file (empty when none) and whether its set was changed.
    const QString& currentFile() const { return m_currentFile; }
    bool modified() const { return m_modified; }
    // The browser item's path kept when OK was pressed.
    const QString& okPath() const { return m_okPath; }

    // Chooses the browser item of a path (as a click on it would); false when it is not shown.
    bool selectPath(const QString& path);

    // Controls, for tests.
    QTreeView* browser() const { return m_browser; }
    CFileBrowserModel* browserModel() const { return m_browserModel; }
    QLineEdit* pathEdit() const { return m_path; }
    CConditionGrid* grid() const { return m_grid; }
    CFlatButton* button(unsigned id) const;

    void done(int result) override;

private:
    void onBrowserItemChanged(const QModelIndex& index);
    // Offers a changed set for saving and empties the grid when `path` is not the current file
    // (or the set was changed). False when the user chose to save and the set could not be
    // written (or the user chose not to replace a file that could not be read): the current file
    // and its set stay.
    bool leaveCurrentFile(const QString& path);
    // The current file's item chosen in the browser again and its path shown, as it was before
    // another item was chosen (no question asked).
    void chooseCurrentFileAgain();
    void readFileIntoGrid(const QString& path);
    bool writeCurrentFile();
    void updateFileButtons();
    void updateConditionButtons();
    QString rowTextFor(const SetOK& record) const;
    QTreeWidgetItem* addRow(std::shared_ptr<SetOK> record, QTreeWidgetItem* parent, QTreeWidgetItem* after);
    void refreshRow(QTreeWidgetItem* row);
    // The row's value column: its value text, or for a loop that does not go back to a step
    // before its own (`step`) the editor's text that asks for the step again.
    void showValue(QTreeWidgetItem* row, int step);
    // The step a row belongs to, counted from 1 (a member's is its group's).
    int stepOf(const QTreeWidgetItem* row) const;
    // Each loop row with the step row it goes back to, taken before steps are deleted, moved or
    // added; after the change each loop is put on that row's new step, or marked (its step 0,
    // the editor's text shown) when the row is gone or no longer a step before the loop.
    using LoopTargets = std::unordered_map<const QTreeWidgetItem*, const QTreeWidgetItem*>;
    LoopTargets loopTargets() const;
    void keepLoopTargets(const LoopTargets& targets);
    bool runEditor(SetOK& record);
    void setModified(bool modified);

    void onAdd();
    void onAddToGroup();
    void onEdit();
    void onDelete();
    void onSave();
    void onNewFile();
    void onRename();
    void onRemoveFile();
    void finishRename(const QModelIndex& index, const QString& typed);
    // The browser item the user chose (selected), invalid when none.
    QModelIndex selectedItem() const;
    std::vector<std::string> takenNames(const QModelIndex& folder, const QString& except);

    friend class RenameDelegate;

    CFileBrowserModel* m_browserModel;
    QTreeView* m_browser;
    QLineEdit* m_path;
    CConditionGrid* m_grid;
    CFlatButton* m_add;
    CFlatButton* m_addToGroup;
    CFlatButton* m_delete;
    CFlatButton* m_edit;
    CFlatButton* m_save;
    CFlatButton* m_newFile;
    CFlatButton* m_rename;
    CFlatButton* m_removeFile;
    CFlatButton* m_ok;
    CFlatButton* m_cancel;
    corvanta::ImageList m_browserImages;
    corvanta::ImageList m_typeImages;

    QString m_groupText, m_timeText, m_loopText, m_loopStepGoneText;
    LoopTargets m_dragLoopTargets; // taken when a drag is about to move a row
    QString m_currentFile;
    // The current file is on disk but could not be read as a condition file: it is written over
    // only when the user says so.
    bool m_currentUnreadable = false;
    bool m_modified = false;
    QString m_okPath;
    bool m_closing = false;
    bool m_keepingChoice = false; // the browser's choice is being put back on the current file
};
