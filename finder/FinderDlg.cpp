/*
 * Shows the finder dialog: a file browser on the left and a condition grid on the right for
 * editing one condition file at a time. Choosing an item goes through onBrowserItemChanged, which
 * first calls leaveCurrentFile to offer saving the set in hand and then reads the new file into
 * the grid; new file, remove and closing pass through the same leave step, and
 * chooseCurrentFileAgain puts the choice back when a save fails. Grid edits go through runEditor
 * and addRow, with loopTargets taken before a change of rows and keepLoopTargets applied after, so
 * loop conditions keep pointing at the same step. m_modified and m_currentFile decide which
 * buttons are enabled.
 */
#include "FinderDlg.h"

#include "ConditionEditorDlg.h"
#include "ConditionGrid.h"
#include "FennickDLLApp.h"
#include "FileBrowserModel.h"
#include "FinderStrings.h"
#include "FinderUi.h"

#include "controls/FlatButton.h"
#include "core/ConditionFile.h"
#include "core/ConditionFileNames.h"
#include "core/ConditionText.h"
#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "io/FileReplacement.h"
#include "kit/SignalLabel.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace corvanta;
using namespace corvanta::finder;

namespace {

// A function-local static shared by every dialog; when it is non-empty, runEditor calls it instead
// of runModal.
CFinderDlg::EditorRunner& editorRunner() {
    static CFinderDlg::EditorRunner runner;
    return runner;
}

// The browser's wait cursor while a folder is listed or a file read.
class WaitCursor {
public:
    // The override cursor is pushed here and popped by the destructor, so it ends with the scope
    // on every return path.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Ends a rename in the browser by the finder's rules instead of the model's own rename.
class RenameDelegate : public QStyledItemDelegate {
public:
    RenameDelegate(CFinderDlg* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}
    // Replaces the base implementation, so the typed text never reaches the model's setData and
    // finishRename decides the name; an editor that is not a QLineEdit changes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_dialog->finishRename(index, edit->text());
    }

private:
    CFinderDlg* m_dialog;
};

void CFinderDlg::setEditorRunner(EditorRunner runner) {
    // Applies to every dialog made afterwards.
    editorRunner() = std::move(runner);
}

CFinderDlg::CFinderDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(finderText(IddFinder));
    m_groupText = finderText(IdsGroupText);
    m_timeText = finderText(IdsTimeText);
    m_loopText = finderText(IdsLoopText);
    m_loopStepGoneText = finderText(IdsLoopStepGone);
    m_browserImages = ImageList(QSize(17, 16));
    m_browserImages.addStrip(resources::loadImage(IdbBrowserImages));
    m_typeImages = ImageList(QSize(32, 32));
    m_typeImages.addStrip(resources::loadImage(IdbConditionTypes));

    m_browserModel = new CFileBrowserModel(this);
    m_browserModel->setImages(&m_browserImages);
    m_browser = new QTreeView(this);
    m_browser->setObjectName(QStringLiteral("browser17038"));
    m_browser->setModel(m_browserModel);
    m_browser->setHeaderHidden(true);
    // With no triggers, an editor opens only through onRename, which sets the model's renaming
    // index before calling edit().
    m_browser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_browser->setItemDelegate(new RenameDelegate(this));
    m_browser->setMinimumWidth(260);
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);

    m_grid = new CConditionGrid(this);
    m_grid->SetImageList(&m_typeImages);
    m_grid->SetStepColumn(finderText(IdsColumnStep), 50);
    m_grid->InsertColumn(0, finderText(IdsColumnCondition), 0, 300);
    m_grid->InsertColumn(1, finderText(IdsColumnValue), 0, 300);

    const auto button = [this](unsigned id) {
        auto* b = new CFlatButton(finderText(id), this);
        b->setMinimumWidth(90);
        return b;
    };
    m_add = button(IdcAdd);
    m_addToGroup = button(IdcAddToGroup);
    m_edit = button(IdcEdit);
    m_delete = button(IdcDelete);
    m_save = button(IdcSave);
    m_newFile = button(IdcNewFile);
    m_rename = button(IdcRename);
    m_removeFile = button(IdcRemoveFile);
    m_ok = button(IdsOk);
    m_cancel = button(IdsCancel);

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(m_newFile);
    fileButtons->addWidget(m_rename);
    fileButtons->addWidget(m_removeFile);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(finderText(IdsBrowserTitle), this));
    left->addWidget(m_browser, 1);
    left->addWidget(m_path);
    left->addLayout(fileButtons);
    auto* conditionButtons = new QHBoxLayout;
    for (CFlatButton* b : {m_add, m_addToGroup, m_edit, m_delete, m_save})
        conditionButtons->addWidget(b);
    conditionButtons->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(finderText(IdsGridTitle), this));
    right->addWidget(m_grid, 1);
    right->addLayout(conditionButtons);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(1080, 560);

    // The chosen item is the selected one. The list's cursor alone (which the list puts on its
    // first row when it gets the focus) chooses nothing.
    connect(m_browser->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onBrowserItemChanged(selectedItem()); });
    connect(m_browser, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        WaitCursor wait;
        m_browserModel->fetchMore(index);
    });
    // Whether the rename was committed or cancelled, closing the editor clears the renaming index
    // and enables OK again, which onRename disabled.
    connect(m_browser->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        m_browserModel->setRenaming({});
        m_ok->setEnabled(true);
    });
    connect(m_grid, &CConditionGrid::rowClicked, this, [this] { updateConditionButtons(); });
    // A new order is a new sequence: the search meets the conditions in the order of the rows.
    // Each loop stays on the condition it went back to.
    connect(m_grid, &CConditionGrid::rowAboutToMove, this, [this] { m_dragLoopTargets = loopTargets(); });
    connect(m_grid, &CConditionGrid::rowMoved, this, [this] {
        keepLoopTargets(m_dragLoopTargets);
        m_dragLoopTargets.clear();
        setModified(true);
    });
    connect(m_add, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(m_addToGroup, &QPushButton::clicked, this, [this] { onAddToGroup(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { onEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { onDelete(); });
    connect(m_save, &QPushButton::clicked, this, [this] { onSave(); });
    connect(m_newFile, &QPushButton::clicked, this, [this] { onNewFile(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { onRename(); });
    connect(m_removeFile, &QPushButton::clicked, this, [this] { onRemoveFile(); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // The path is taken before accept(); done() clears it when a save the user asked for
        // fails.
        m_okPath = m_browserModel->filePath(selectedItem());
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Nothing is chosen at first; the user's home folder is shown open.
    const QModelIndex home = m_browserModel->indexOf(QDir::homePath());
    // indexOf has already listed each folder on the way; home and every one of its ancestors are
    // expanded, and nothing is expanded when home cannot be found.
    for (QModelIndex i = home; i.isValid(); i = i.parent())
        m_browser->expand(i);
    if (home.isValid())
        m_browser->scrollTo(home, QAbstractItemView::PositionAtTop);
    // With nothing selected yet, the file buttons that need an item start disabled.
    updateFileButtons();
}

CFinderDlg::~CFinderDlg() = default;

CFlatButton* CFinderDlg::button(unsigned id) const {
    // Maps a control or string id to its button; an unknown id gives null.
    switch (id) {
    case IdcAdd:
        return m_add;
    case IdcAddToGroup:
        return m_addToGroup;
    case IdcEdit:
        return m_edit;
    case IdcDelete:
        return m_delete;
    case IdcSave:
        return m_save;
    case IdcNewFile:
        return m_newFile;
    case IdcRename:
        return m_rename;
    case IdcRemoveFile:
        return m_removeFile;
    case IdsOk:
        return m_ok;
    case IdsCancel:
        return m_cancel;
    default:
        return nullptr;
    }
}

QModelIndex CFinderDlg::selectedItem() const {
    const QModelIndexList selected = m_browser->selectionModel()->selectedIndexes();
    // The browser has one column, so the first selected index is the chosen item; it is invalid
    // when nothing is selected.
    return selected.isEmpty() ? QModelIndex() : selected.front();
}

bool CFinderDlg::selectPath(const QString& path) {
    const QModelIndex index = m_browserModel->indexOf(path);
    // Returns false and leaves the view as it is when the path is not in the model.
    if (!index.isValid())
        return false;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        m_browser->expand(i);
    m_browser->setCurrentIndex(index);
    m_browser->scrollTo(index);
    return true;
}

// ---- Files --------------------------------------------------------------------------------------

void CFinderDlg::onBrowserItemChanged(const QModelIndex& chosen) {
    // m_keepingChoice lets chooseCurrentFileAgain move the selection without coming back here;
    // m_closing does the same during done().
    if (m_closing || m_keepingChoice)
        return;
    // The item may go while the question about the changes is open.
    const QPersistentModelIndex index(chosen);
    m_ok->setEnabled(true);
    QString path = m_browserModel->filePath(index);
    // Folders are shown with a trailing slash; the drive "/" already has one.
    if (m_browserModel->isDirectory(index) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    m_path->setText(path);
    // The path box already shows the new choice; when leaving is refused, chooseCurrentFileAgain
    // puts the old one back.
    if (!leaveCurrentFile(path)) {
        chooseCurrentFileAgain();
        return;
    }
    if (index.isValid() && m_browserModel->isConditionFile(index)) {
        // When the open file is chosen again with unsaved changes and the user declines saving,
        // leaveCurrentFile has cleared m_currentFile, so this test reloads the file from disk and
        // drops the changes.
        if (m_currentFile != path) {
            m_currentFile = path;
            m_currentUnreadable = false;
            m_grid->DeleteAllRows();
            readFileIntoGrid(path);
            setModified(false);
        }
    } else {
        m_currentFile.clear();
    }
    updateFileButtons();
}

bool CFinderDlg::leaveCurrentFile(const QString& path) {
    // Returns false only when the user asked to save and the write failed; the same file chosen
    // again unchanged, compared ignoring case, keeps everything.
    if (m_currentFile.isEmpty())
        return true;
    if (m_currentFile.compare(path, Qt::CaseInsensitive) == 0 && !m_modified)
        return true;
    // A save the user asked for that did not go through keeps what it was to save.
    if (m_modified && saveChangesBox(this, IdsSaveChanges) && !writeCurrentFile())
        return false;
    // After a declined or finished save the grid is emptied and no file is current, so the caller
    // starts afresh.
    m_grid->DeleteAllRows();
    m_currentFile.clear();
    setModified(false);
    return true;
}

void CFinderDlg::chooseCurrentFileAgain() {
    // The rollback restores the flag on return; the selection change made below returns early in
    // onBrowserItemChanged.
    const QScopedValueRollback keeping(m_keepingChoice, true);
    const QModelIndex current = m_browserModel->indexOf(m_currentFile);
    // When the current file's item is gone, the selection stays where it is, but the path box
    // still shows the current file.
    if (current.isValid()) {
        m_browser->setCurrentIndex(current);
        m_browser->scrollTo(current);
    }
    m_path->setText(m_currentFile);
    updateFileButtons();
}

void CFinderDlg::readFileIntoGrid(const QString& path) {
    WaitCursor wait;
    io::ByteReader file = io::ByteReader::openFile(path.toStdString());
    // A file that exists yet will not open is flagged so that writeCurrentFile asks before
    // replacing it; a new file that is not on disk yet is not flagged.
    m_currentUnreadable = !file.isOpen() && QFileInfo::exists(path);
    if (!file.isOpen())
        return;
    const ConditionMarks marks{resources::loadString(IdsMarkUnknownDevice),
                               resources::loadString(IdsMarkMissingSignal)};
    const ConditionFileRead read = readConditionFile(file, marks);
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* previous = nullptr;
    int previousDepth = 0;
    for (const ConditionFileItem& item : read.items) {
        // A deeper item takes the previous row as its parent, a shallower one climbs one level,
        // and an equal one keeps the parent: depths 0,1,1,0 put the two middle rows under the
        // first.
        if (item.depth > previousDepth)
            parent = previous;
        else if (item.depth < previousDepth)
            parent = parent ? parent->parent() : nullptr;
        previousDepth = item.depth;
        // The mark of a missing device or signal is shown, never kept in the record that is saved.
        QTreeWidgetItem* row = m_grid->InsertRow(QString::fromStdString(item.item.strItemText + item.mark),
                                                 item.item.nFindType, parent, nullptr);
        m_grid->SetRecord(row, std::make_shared<SetOK>(item.item));
        // Rows are appended in order, so the top-level count is the row's own step, or its group's
        // step for a member.
        showValue(row, m_grid->topLevelItemCount());
        if (parent)
            parent->setExpanded(true);
        previous = row;
    }
    // Once the file has opened, it counts as unreadable only when its contents were not a
    // condition file.
    m_currentUnreadable = read.report.notConditionFile;
    if (read.report.anything())
        CFennickDLLApp::ReportConditionFileRead(read.report, path.toStdString());
}

bool CFinderDlg::writeCurrentFile() {
    // With no current file the save counts as failed, so callers keep what they hold.
    if (m_currentFile.isEmpty())
        return false;
    // A file that could not be read may be something else of the user's: asked first, No keeps it.
    if (m_currentUnreadable && QFileInfo::exists(m_currentFile) &&
        showFinderMessage(this, {QMessageBox::Question, fillIn(finderText(IdsReplaceUnreadable), {m_currentFile}),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) != QMessageBox::Yes)
        return false;
    std::vector<ConditionFileItem> items;
    // Rows without a record are skipped; the depth is kept so the groups are written back as they
    // are shown.
    for (const auto& [row, depth] : m_grid->rowsInOrder())
        if (const SetOK* record = m_grid->record<SetOK>(row))
            items.push_back({depth, *record, {}});
    // Written beside the file and put in its place only once whole: a full disk keeps the old one.
    io::FileReplacement replacement(m_currentFile.toStdString(), "saving");
    io::ByteWriter file = replacement.create();
    bool ok = file.isOpen() && writeConditionFile(file, items);
    // close runs even after a failed write, and the result needs both steps; the writer's error
    // text is preferred over the replacement's.
    ok = file.close() && ok;
    std::string error = !file.error().empty() ? file.error() : replacement.error();
    // The replacement is committed only after a complete write; a failed commit reports its own
    // error.
    if (ok && !replacement.commit()) {
        ok = false;
        error = replacement.error();
    }
    if (!ok) {
        // The partial file is dropped, and the original stays on disk.
        replacement.discard();
        showFinderMessage(this, {QMessageBox::Warning,
                                 fillIn(finderText(IdsWriteFailed), {m_currentFile, QString::fromStdString(error)}),
                                 QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    // The file now holds a condition set, so later saves do not ask again.
    m_currentUnreadable = false;
    setModified(false);
    return true;
}

void CFinderDlg::setModified(bool modified) {
    m_modified = modified;
    // Save needs both a change and a file to write it to.
    m_save->setEnabled(m_modified && !m_currentFile.isEmpty());
}

void CFinderDlg::updateFileButtons() {
    const QModelIndex index = selectedItem();
    const bool file = m_browserModel->isConditionFile(index);
    // Rename and remove need a condition file; a new file needs any item, since a file's folder is
    // used.
    m_rename->setEnabled(file);
    m_removeFile->setEnabled(file);
    m_save->setEnabled(m_modified && !m_currentFile.isEmpty());
    m_newFile->setEnabled(index.isValid());
    updateConditionButtons();
}

void CFinderDlg::updateConditionButtons() {
    const bool current = !m_currentFile.isEmpty();
    QTreeWidgetItem* row = m_grid->currentItem();
    m_add->setEnabled(current);
    // Rows that have members are neither edited nor deleted directly; adding to a group needs only
    // a current row.
    m_edit->setEnabled(current && row && row->childCount() == 0);
    m_delete->setEnabled(current && row && row->childCount() == 0);
    m_addToGroup->setEnabled(current && row);
}

void CFinderDlg::onSave() {
    if (!m_currentFile.isEmpty())
        writeCurrentFile();
}

// The names a file in the folder may not take: its items' and what is on disk (a file that is
// listed but not yet written, or one the list does not show).
std::vector<std::string> CFinderDlg::takenNames(const QModelIndex& folder, const QString& except) {
    QStringList names = m_browserModel->childNames(folder);
    // Disk entries of every kind are added, hidden and system ones included; names are compared
    // exactly, and `except` leaves the item's own old name free.
    names += QDir(m_browserModel->filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    std::vector<std::string> taken;
    for (const QString& name : names)
        if (name != except)
            taken.push_back(name.toStdString());
    return taken;
}

// The new file is listed and chosen, its name box opened; it is written when its set is saved.
void CFinderDlg::onNewFile() {
    const QModelIndex index = selectedItem();
    if (!index.isValid()) {
        informationBox(this, IdsSelectFolderFirst);
        return;
    }
    // The folder may go while the question about the changes is open.
    const QPersistentModelIndex folder(m_browserModel->isDirectory(index) ? index : index.parent());
    if (!folder.isValid())
        return;
    m_browser->expand(folder);
    const std::string name = uniqueFileName(finderText(IdsNewFileName).toStdString(), takenNames(folder, QString()));
    // An empty name ends the command before the current file is left.
    if (name.empty())
        return;
    // The file in hand is left first: a set whose save failed stays, and no file is made.
    if (!leaveCurrentFile(QString())) {
        chooseCurrentFileAgain();
        return;
    }
    // The folder is checked again because the question about the changes may have removed it.
    const QModelIndex made =
        folder.isValid() ? m_browserModel->addFile(folder, QString::fromStdString(name)) : QModelIndex();
    if (!made.isValid()) {
        // When nothing could be listed, the current selection is handled as a plain choice, so the
        // path box and buttons match it again.
        onBrowserItemChanged(selectedItem());
        return;
    }
    // Making it current chooses it through onBrowserItemChanged; the file is not on disk yet, so
    // the grid starts empty and nothing is flagged unreadable.
    m_browser->setCurrentIndex(made);
    m_browser->scrollTo(made);
    onRename();
}

void CFinderDlg::onRename() {
    const QModelIndex index = selectedItem();
    if (!m_browserModel->isConditionFile(index))
        return;
    // A persistent index keeps pointing at the item while rows change; OK stays disabled until the
    // editor closes.
    m_browserModel->setRenaming(QPersistentModelIndex(index));
    m_ok->setEnabled(false);
    m_browser->edit(index);
}

void CFinderDlg::finishRename(const QModelIndex& index, const QString& typed) {
    const QString oldPath = m_browserModel->filePath(index);
    const QFileInfo old(oldPath);
    // An empty result means the typed text held a path; an unchanged or blank name returns without
    // a message.
    QString name = QString::fromStdString(conditionFileNameFor(typed.trimmed().toStdString()));
    if (typed.trimmed().isEmpty() || name == old.fileName())
        return;
    if (name.isEmpty()) {
        // A path would move the file to another folder: the name is refused, nothing renamed.
        showFinderMessage(this, {QMessageBox::Information, fillIn(finderText(IdsRenameHoldsPath), {typed.trimmed()}),
                                 QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    // uniqueFileName picks a name clear of every taken one; an empty result renames nothing.
    name = QString::fromStdString(uniqueFileName(name.toStdString(), takenNames(index.parent(), old.fileName())));
    if (name.isEmpty())
        return;
    const QString newPath = old.dir().filePath(name);
    // A new file not yet saved has nothing on disk to rename.
    if (QFileInfo::exists(oldPath) && !QFile::rename(oldPath, newPath)) {
        informationBox(this, IdsRenameFailed, oldPath);
        return;
    }
    // The model changes only after the disk rename succeeded, or when there was nothing on disk to
    // rename.
    m_browserModel->setFileName(index, name);
    // The grid stays; only the path it will be saved to changes.
    if (m_currentFile == oldPath)
        m_currentFile = newPath;
    if (selectedItem() == index)
        m_path->setText(newPath);
}

void CFinderDlg::onRemoveFile() {
    const QModelIndex index = selectedItem();
    if (!index.isValid()) {
        informationBox(this, IdsSelectFileFirst);
        return;
    }
    if (!m_browserModel->isConditionFile(index)) {
        informationBox(this, IdsRemoveOnlyFiles);
        return;
    }
    // The item may go while a question is open.
    const QPersistentModelIndex item(index);
    if (!questionBox(this, IdsRemoveFileQuestion))
        return;
    // The file in hand is left first: a set whose save failed stays, and so does its item.
    if (!leaveCurrentFile(QString())) {
        chooseCurrentFileAgain();
        return;
    }
    // The choice moves on to the folder, as after a click on it.
    const QPersistentModelIndex parent = item.parent();
    // Only the list entry goes; the file stays on disk.
    m_browserModel->removePath(m_browserModel->filePath(item));
    m_browser->setCurrentIndex(parent);
    // Handled directly as well, so the path box and buttons follow the folder.
    onBrowserItemChanged(selectedItem());
}

// ---- Conditions ---------------------------------------------------------------------------------

QString CFinderDlg::rowTextFor(const SetOK& record) const {
    // Time, loop and group rows take fixed texts; any other type takes its signal's name and needs
    // both a device handle and a signal, or it gets an empty text, which addRow treats as not
    // addable.
    switch (record.nFindType) {
    case TypeTime:
        return m_timeText;
    case TypeLoop:
        return m_loopText;
    case TypeGroup:
        return m_groupText;
    default: {
        SharedMemControlHandle* handle = GetDevicePtr(record.nDeviceIndex);
        if (!handle || !record.pSignal)
            return {};
        return QString::fromStdString(record.pSignal->Name);
    }
    }
}

QTreeWidgetItem* CFinderDlg::addRow(std::shared_ptr<SetOK> record, QTreeWidgetItem* parent, QTreeWidgetItem* after) {
    const QString text = rowTextFor(*record);
    // With an empty text no row is made and the record is dropped.
    if (text.isEmpty())
        return nullptr;
    record->strItemText = text.toStdString();
    QTreeWidgetItem* row = m_grid->InsertRow(text, record->nFindType, parent, after);
    m_grid->SetRecord(row, std::move(record));
    showValue(row, stepOf(row));
    if (parent)
        parent->setExpanded(true);
    return row;
}

void CFinderDlg::refreshRow(QTreeWidgetItem* row) {
    SetOK* record = m_grid->record<SetOK>(row);
    if (!record)
        return;
    const QString text = rowTextFor(*record);
    // When the device or signal cannot be found, the row keeps its old text.
    if (!text.isEmpty()) {
        record->strItemText = text.toStdString();
        m_grid->SetColumnText(row, 0, text);
    }
    m_grid->SetRowImage(row, record->nFindType);
    showValue(row, stepOf(row));
}

int CFinderDlg::stepOf(const QTreeWidgetItem* row) const {
    // A member of the third top-level row gives 3; a null row gives 0.
    while (row && row->parent())
        row = row->parent();
    return row ? m_grid->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)) + 1 : 0;
}

void CFinderDlg::showValue(QTreeWidgetItem* row, int step) {
    const SetOK* record = m_grid->record<SetOK>(row);
    if (!record)
        return;
    QString shown = QString::fromStdString(record->strValue);
    if (record->nFindType == TypeLoop) {
        const int back = parseLoopText(record->strValue).step;
        // A loop shows its value only when it points to an earlier step: at step 4, a target of 1
        // to 3 is shown, while 0 or 4 and above show the gone text.
        if (back < 1 || back >= step)
            shown = m_loopStepGoneText;
    }
    m_grid->SetColumnText(row, 1, shown);
}

CFinderDlg::LoopTargets CFinderDlg::loopTargets() const {
    LoopTargets targets;
    int own = 0;
    for (const auto& [row, depth] : m_grid->rowsInOrder()) {
        // `own` counts the top-level rows so far, so a member of group n sees n; a loop whose
        // target is not earlier is left out of the map.
        own += depth == 0 ? 1 : 0;
        const SetOK* record = m_grid->record<SetOK>(row);
        if (!record || record->nFindType != TypeLoop)
            continue;
        const int step = parseLoopText(record->strValue).step;
        if (step >= 1 && step < own)
            targets[row] = m_grid->topLevelItem(step - 1);
    }
    return targets;
}

void CFinderDlg::keepLoopTargets(const LoopTargets& targets) {
    // For example, a loop at step 4 pointing at step 2, with a row then added before step 2: the
    // target becomes step 3 and the loop step 5, so its text is rewritten to 3 with the same count
    // token.
    if (targets.empty())
        return;
    // The rows the targets are looked up among: a row deleted meanwhile is only compared, never
    // read, and no row was made since the targets were taken.
    std::unordered_map<const QTreeWidgetItem*, int> steps;
    for (int i = 0; i < m_grid->topLevelItemCount(); ++i)
        steps[m_grid->topLevelItem(i)] = i + 1;
    int own = 0;
    for (const auto& [row, depth] : m_grid->rowsInOrder()) {
        own += depth == 0 ? 1 : 0;
        const auto target = targets.find(row);
        SetOK* record = m_grid->record<SetOK>(row);
        if (target == targets.end() || !record || record->nFindType != TypeLoop)
            continue;
        const auto now = steps.find(target->second);
        // A target that is gone or no longer lies before the loop gets step 0, which showValue
        // shows as the gone text.
        const int step = now != steps.end() && now->second < own ? now->second : 0;
        const LoopText loop = parseLoopText(record->strValue);
        if (loop.step != step)
            record->strValue = composeLoopText(std::to_string(step), loop.countToken);
        showValue(row, own);
    }
}

bool CFinderDlg::runEditor(SetOK& record) {
    CConditionEditorDlg editor(record, m_grid->StepCounter(), this);
    // Either way the result is the dialog's code; only Accepted changes the record.
    const int code = editorRunner() ? editorRunner()(editor) : runModal(editor);
    if (code != QDialog::Accepted)
        return false;
    record = editor.record();
    // The user chose the condition anew (for a condition whose device or signal is absent, the
    // editor takes no signal but one the user picked): the names kept from the file are done with.
    record.strSavedDevice.clear();
    record.nSavedDeviceOrdinal = -1;
    record.strSavedSignal.clear();
    return true;
}

void CFinderDlg::onAdd() {
    auto record = std::make_shared<SetOK>();
    if (!runEditor(*record))
        return;
    QTreeWidgetItem* selected = m_grid->currentItem();
    // The new row goes after the current row's top-level step, never inside a group.
    while (selected && selected->parent())
        selected = selected->parent();
    // Taken before the insert, so loops below the new row follow their targets to their new steps.
    const LoopTargets targets = loopTargets();
    if (QTreeWidgetItem* row = addRow(record, nullptr, selected)) {
        keepLoopTargets(targets);
        m_grid->setCurrentItem(row);
        setModified(true);
    }
    updateConditionButtons();
}

void CFinderDlg::onAddToGroup() {
    QTreeWidgetItem* selected = m_grid->currentItem();
    if (!selected)
        return;
    auto record = std::make_shared<SetOK>();
    if (!runEditor(*record))
        return;
    // Checked before any group is built, so a condition with no device or signal leaves the grid
    // untouched.
    if (rowTextFor(*record).isEmpty())
        return;
    QTreeWidgetItem* row = nullptr;
    if (QTreeWidgetItem* group = selected->parent()) {
        row = addRow(record, group, selected); // a member: into its group after it
    } else if (selected->childCount() > 0) {
        row = addRow(record, selected, selected->child(selected->childCount() - 1)); // a group: as its last member
    } else {
        // A plain step: a group in its place holds it and the new condition.
        auto groupRecord = std::make_shared<SetOK>();
        groupRecord->nFindType = TypeGroup;
        groupRecord->strValue = " ";
        // The group is inserted after the plain step, the step is moved into it, and then the new
        // condition is added after the step.
        QTreeWidgetItem* group = addRow(groupRecord, nullptr, selected);
        m_grid->MoveRow(selected, group, nullptr);
        row = addRow(record, group, selected);
    }
    if (row) {
        m_grid->setCurrentItem(row);
        setModified(true);
    }
    updateConditionButtons();
}

void CFinderDlg::onEdit() {
    QTreeWidgetItem* row = m_grid->currentItem();
    SetOK* record = m_grid->record<SetOK>(row);
    if (!record || row->childCount() > 0)
        return;
    // The editor works on a copy, so a cancel leaves the row's record as it was.
    SetOK edited = *record;
    if (!runEditor(edited))
        return;
    *record = edited;
    refreshRow(row);
    setModified(true);
}

void CFinderDlg::onDelete() {
    QTreeWidgetItem* row = m_grid->currentItem();
    if (!row || row->childCount() > 0)
        return;
    QTreeWidgetItem* parent = row->parent();
    const int at = parent ? parent->indexOfChild(row) : m_grid->indexOfTopLevelItem(row);
    // The selection moves to the previous sibling, or to the group for its first member, or to
    // none for the first top-level row.
    QTreeWidgetItem* previous = at > 0 ? (parent ? parent->child(at - 1) : m_grid->topLevelItem(at - 1)) : parent;
    const LoopTargets targets = loopTargets();
    m_grid->DeleteRow(row);
    keepLoopTargets(targets);
    m_grid->setCurrentItem(previous);
    setModified(true);
    updateConditionButtons();
}

void CFinderDlg::done(int result) {
    // Set before leaving, so selection changes during the close are ignored; a second call skips
    // straight to QDialog::done.
    if (!m_closing) {
        m_closing = true;
        if (!leaveCurrentFile(QString())) {
            // The save the user asked for failed: the dialog stays open with the set.
            m_closing = false;
            m_okPath.clear();
            return;
        }
        // The grid is emptied before the dialog closes.
        m_grid->DeleteAllRows();
    }
    QDialog::done(result);
}
