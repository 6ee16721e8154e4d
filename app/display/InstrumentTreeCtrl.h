#pragma once
#include "SignalGrouping.h"
#include "SignalTree.h"

#include "kernel/Event.h"
#include "text/ColorRef.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <string_view>

class CTreeLabelEdit;
class CY_WriterView;
class QScrollBar;
struct SignalLabel;

namespace corvanta {
class DisplayHost;
}

// The signal tree at the left of a row of waveform panes. It lists the signals and buses of every
// device, one row per item, and is the layout master of the panes' rows: at each paint it writes
// each shown row's geometry, its on-screen flag and its shown flag into the row's SignalLabel, and
// then has the panes of its row re-rendered. Checking items is the selection of every signal
// command. All painting, scrolling and mouse handling are its own.
//
// The item structure and the rules that need no screen are in corvanta::SignalTree (model()).
class CInstrumentTreeCtrl : public QWidget {
    Q_OBJECT
public:
    using Item = corvanta::TreeItem;

    explicit CInstrumentTreeCtrl(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CInstrumentTreeCtrl() override;

    // Set by a finished row-height drag and by the main frame (a device added, a tree refresh
    // with wParam 1); the next paint has the cursors' pixel offsets recomputed.
    corvanta::Event hCursorOffsetsRequest{false, false};
    // Set by every change of the tree's structure or names; the next paint writes the tree into
    // the labels (writeTreeToLabels) and refreshes the probe-list dialogs.
    corvanta::Event hLabelRewriteRequest{false, false};
    // Lock around writing the tree into the labels and around the view's walks over the rows.
    corvanta::Event hLabelLock{false, true};

    corvanta::SignalTree& model() { return m_tree; }
    const corvanta::SignalTree& model() const { return m_tree; }
    corvanta::DisplayHost* host() const { return m_host; }

    void EnableOwnerHandling(bool on) { m_ownerHandling = on; }
    // Stores and returns this tree's index in the tree bar's list (0 when absent).
    int UpdateTreeIndex();
    int PaneRow() const { return m_tree.paneRow(); }

    // ---- Items ----------------------------------------------------------------------------------
    Item* InsertItem(Item* parent, const std::string& text, SignalLabel* label, int image, int selectedImage);
    Item* InsertItemRaw(Item* parent, const std::string& text, SignalLabel* label, int image, bool atFront);
    // An unchecked item for each label of the device, in the device's order: a plain signal at the
    // top level, a bus member under the item of its bus (made at its first member); a bus label
    // itself makes no item but through its members.
    void InsertDeviceItems(int device, const std::vector<SignalLabel*>& labels);
    bool DeleteItem(Item* item);
    // Deletes many items (with their children) in one pass.
    int DeleteItems(const std::vector<Item*>& items);
    void DeleteAllItems();

    // ---- Painting -------------------------------------------------------------------------------
    // Draws the rows into `target` (the screen, or a printer stretched into `destination`),
    // writing the row geometry into the labels; see the class comment.
    void PaintTo(QPainter* target, bool print, const QRect& destination);
    // The last picture painted (the memory bitmap of the paint).
    const QImage& lastPicture() const { return m_picture; }

    // ---- Rows and hit tests ---------------------------------------------------------------------
    Item* HitTestRow(int y) const { return m_tree.hitTestRow(y); }
    Item* GetRowFrom(int y) const { return m_tree.rowFrom(y); }
    Item* GetRowAbove(int y) const { return m_tree.rowAbove(y); }
    int GetPageUpPosition() const;
    int GetPageDownPosition() const;
    void ScrollRowToBottom(int n);
    void ScrollItemToMiddle(Item* item);
    int CountRows() const { return m_tree.countRows(); }
    int CountOnScreenRows() const { return m_tree.countOnScreenRows(); }
    bool HasRow(int row, int* device) const { return m_tree.labelAtRow(row, device) != nullptr; }
    SignalLabel* GetLabelAtRow(int row, int* device) const { return m_tree.labelAtRow(row, device); }
    bool GetLabelRowIndex(int device, const SignalLabel* label, int* index) const {
        return m_tree.labelRowIndex(device, label, index);
    }
    bool GetFirstOnScreenRowIndex(int* index) const { return m_tree.firstOnScreenRowIndex(index); }
    bool GetItemRect(const Item* item, QRect* rect) const;
    bool IsItemOnScreen(const Item* item) const { return item && item->record.onScreen; }

    // ---- Item properties (neutral values for no item) --------------------------------------------
    SignalLabel* GetItemLabel(const Item* item) const { return item ? item->label : nullptr; }
    int GetItemDevice(const Item* item) const;
    SignalLabel* GetItemLabelAndDevice(const Item* item, int* device) const;
    int GetItemSignalKind(const Item* item) const;
    int GetItemImage(const Item* item) const;
    corvanta::COLORREF GetItemColor(const Item* item, int index) const;
    int GetItemRowHeight(const Item* item) const;
    // The user's height of the item's row (the end of a border drag): saved with the label, so the
    // document becomes modified.
    void SetItemRowHeight(Item* item, int heightPixels);
    int GetItemNameForm(const Item* item) const;
    std::string GetItemDeviceSketchName(const Item* item) const;

    // ---- Checks ---------------------------------------------------------------------------------
    bool IsItemChecked(const Item* item) const { return m_tree.isChecked(item); }
    void SetItemChecked(Item* item, bool on) { m_tree.setChecked(item, on); }
    Item* GetFirstCheckedItem() const { return m_tree.firstChecked(); }
    Item* GetNextCheckedItem(const Item* item) const { return m_tree.nextChecked(item); }
    int CountCheckedItems() const { return m_tree.countChecked(); }
    bool CheckedItemsAlike() const { return m_tree.checkedItemsAlike(); }
    Item* FindSignalItem(int device, const SignalLabel* label) const { return m_tree.findSignalItem(device, label); }
    void CheckAllShown() { m_tree.checkAllShown(); }
    // Tells the main frame (all trees repaint) and the tree's view pane (measurements).
    void NotifyCheckChanged();
    void SetActiveTree(bool on) { m_active = on; }
    bool IsActiveTree() const { return m_active; }

    // ---- Scrolling ------------------------------------------------------------------------------
    int verticalPosition() const { return m_tree.verticalPosition(); }
    int verticalLimit() const { return m_vLimit; }
    // Gives the panes of the tree's row the count of rows the next paint lays out, before it does:
    // after a fill, a vertical bar that came only at that paint would narrow the panes and their
    // rows would be laid out and drawn a second time.
    void SyncPaneRows();
    // Whether rows counted by SyncPaneRows wait for the paint that lays them out (and then draws
    // the panes), a paint that will come: a pane asked to draw meanwhile leaves it to that paint.
    bool RowsAwaitLayout() const;
    void setVerticalPosition(int position);
    // The device tab changed: the tree takes the tab from the view settings, brings its position
    // within the tab's rows (SignalTree::positionWithinRows) and repaints.
    void OnDeviceTabChanged();
    int horizontalPosition() const { return m_hPos; }
    // WM_VSCROLL and WM_HSCROLL of the tree's own handling (codes as the view's, ScrollCode).
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);
    // The view pane of this tree's row in the active pane's column, when visible.
    CY_WriterView* GetRowPane() const;
    // The tree's client area (without its horizontal scroll bar).
    QRect clientArea() const;

    // The widest text end and the row count of the last paint.
    int paintedWidth() const { return m_paintedWidth; }
    int paintedRows() const { return m_paintedRows; }
    // The drop of an item drag: before (0), into (1) or after (2) the target.
    int DropMode() const { return m_dropMode; }

    // ---- Signal grouping (the tree's commands and the view's) --------------------------------------
    // What the grouping needs of the program, with the display gate around each change.
    corvanta::GroupingServices groupingServices();
    // Opens the label edit over the item's row (null: the first checked item).
    void BeginRename(Item* item = nullptr);
    CTreeLabelEdit* labelEdit() const { return m_edit; }
    // A bus from the checked signals in every tree; false when it was refused.
    bool CreateBusFromChecked();
    // Sorts (reverses) the members of every checked bus of this tree.
    void SortCheckedChildren();
    void ReverseCheckedChildren();
    void SaveCheckStates() { m_tree.saveCheckStates(); }
    void RestoreCheckStates() { m_tree.restoreCheckStates(); }
    // A context-menu command of the tree (menu 147).
    void OnTreeCommand(unsigned id);
    // The end of an item drag over `target`: the drop rules, then the move.
    void DropCheckedItems(Item* source, Item* target, int mode);

public Q_SLOTS:
    // WMU_TREE_LABEL_EDIT_DONE: the typed name goes to the checked signals.
    void OnLabelEditDone();
    // Escape in the label edit: no rename.
    void CancelRename();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct PaintState;
    int paintItem(PaintState& ps, Item* item, int x0, int y, int gap, int depth, bool plain,
                  corvanta::SignalTree::MemberCount& siblings);
    // The membership count for the children of `item`.
    corvanta::SignalTree::MemberCount membersOf(PaintState& ps, const Item* item);
    struct TextPrefix;
    // The width of the item's text as shown; a drawn item's shown text is then in its shownText.
    int textWidthOf(PaintState& ps, Item* item, bool drawn);
    // What the item's text is shown after (the device's short name); null when nothing.
    const TextPrefix* textPrefix(PaintState& ps, const Item* item);
    // Adds the advances of the text's characters to *width; false when it is not all ASCII.
    bool asciiAdvance(PaintState& ps, std::string_view text, int* width);
    void resetCharAdvances();
    // Clears the on-screen flags of a row that is not shown and of its children; the children get
    // their bus membership on the way.
    void clearOnScreen(PaintState& ps, Item* item);
    void updateScrollBars();
    void syncPaneScrollBars();
    std::string itemText(const Item* item) const;
    Item* expanderAt(const QPoint& p) const;
    void openContextMenu(const QPoint& p);
    void finishRowResize(int y);
    // Sorts (mode 0) or reverses (1) the members of every checked bus, each inside the gate.
    void reorderCheckedChildren(int mode, const char* gateTag);
    void endItemDrag(bool drop);

    corvanta::DisplayHost* m_host;
    corvanta::SignalTree m_tree;
    bool m_ownerHandling = true;
    bool m_active = false;
    int ItemDragActive = 0;
    int RowResizeActive = 0;
    Item* m_dragSource = nullptr;
    Item* m_dropTarget = nullptr;
    Item* m_resizeItem = nullptr;
    int m_dropMode = 0;
    int m_resizeLineY = -1;
    QPoint m_pointer;
    QPoint m_buttonDown;
    int m_timer1 = 0;
    QFont m_itemFont;
    // Pixels of each ASCII character in the item font (-1: not asked yet); the other bytes hold a
    // large negative mark.
    std::array<int, 256> m_charAdvance;
    bool m_hasLines = true;
    bool m_hasButtons = true;
    bool m_showImages = true;
    int m_paintedWidth = 0;
    int m_paintedHeight = 0;
    int m_paintedRows = 0;
    int m_vLimit = 0;
    int m_hPos = 0;
    int m_hRange = 0;
    QScrollBar* m_hBar = nullptr;
    QImage m_picture;
    bool m_inPaint = false;
    bool m_rowsAwaitLayout = false;
    CTreeLabelEdit* m_edit = nullptr;
};
