#pragma once
#include "PointerTable.h"
#include "SignalNames.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SignalLabel;
struct SharedMemControlHandle;

namespace corvanta {

class SignalTree;

// What the tree keeps of each item between paints: the expander box and the row rectangle of the
// last paint (client pixels), whether the row lay on screen, and a saved check state.
struct TreeItemRecord {
    int onScreen = 0; // first: see TreeItem
    int savedCheck = 0;
    int boxWidth = 11;
    int boxHeight = 11;
    int boxX = 0; // includes the horizontal origin
    int boxY = 0; // content coordinates, without the vertical origin
    int left = 1;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One item of a signal tree: a plain signal or a bus at the top level, or a bus member below its
// bus. The item data is its SignalLabel; the record lives with the item.
struct TreeItem {
    // The fields lie in the order of the cache lines a pooled item (a block that starts a line)
    // spans. First what a paint reads of a row that is not shown (its label, its parent, its
    // children, whether it lay on screen) and what a deletion writes: a paint passes over many
    // thousand members of closed buses. Then the texts, whose buffers a deletion frees.
    SignalLabel* label = nullptr;
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> children;
    // The tree the item is in (null once it left it): what SignalTree::contains asks where items
    // come from the pool, whose blocks stay readable after the item went. Not carried by a copy or
    // move of the item, which is in no tree.
    class Owner {
    public:
        Owner() = default;
        Owner(const Owner&) {}
        Owner& operator=(const Owner&) { return *this; }
        const SignalTree* tree = nullptr;
    } owner;
    TreeItemRecord record;
    std::string text;
    // The text the tree last drew for the item (its text, after the device's name when the label
    // asks for it) and that text's width in pixels (-1: none): compared with the item's text at
    // each paint, measured again only when it changed.
    std::string shownText;
    int textWidth = -1;
    // The item's place in its parent's children (or the top level), kept by SignalTree so that
    // the next item of a walk is found without searching the sibling list. Code that reorders a
    // children list itself calls SignalTree::renumber on it.
    std::size_t place = 0;
    int device = -1; // the label's device index when inserted
    int image = 0;
    int selectedImage = 0;
    bool expanded = false;
    bool checked = false;

    // Items come and go by the thousand with each file: they are kept in blocks of a pool of
    // their own (SignalTree.cpp), not in one heap allocation each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

// The row geometry a signal tree writes into a label for one pane row (view units: HIMETRIC,
// y growing upwards, y = 0 at the top of the pane).
struct RowGeometry {
    int top = 0;
    int bottom = 0;
    int low = 0;
    int low2 = 0;
    int high = 0;
    int middle = 0;
    int waveHeight = 0;

    // From a row of `heightPixels` whose bottom lies `bottomPixels` below the tree's client top:
    // H = HIMETRIC of height + 1, B = HIMETRIC of the bottom + 1200 (the ruler).
    static RowGeometry fromRow(int heightPixels, int bottomPixels);
    // The same at a vertical resolution of `dpiY` dots per inch (a paint asks the screen once).
    static RowGeometry fromRow(int heightPixels, int bottomPixels, double dpiY);
    bool operator==(const RowGeometry&) const = default;
};

// The item structure of a signal tree and every rule that does not need the screen: which items
// have rows, in which order, how tall they are, the hit tests, the scroll walks and the checks.
// Engine code; CInstrumentTreeCtrl paints it and handles the mouse.
//
// Rows: an item is shown when its label belongs to the device of the selected tab (0 = all) and
// its show flag (Enable) is set; a row is a shown item reachable through shown, expanded parents.
// Heights are the labels' row heights for this tree's pane row; each row is followed by a one-pixel
// gap.
class SignalTree {
public:
    SignalTree();
    ~SignalTree();
    SignalTree(const SignalTree&) = delete;
    SignalTree& operator=(const SignalTree&) = delete;

    // ---- Structure ------------------------------------------------------------------------------
    // Inserts an item under `parent` (null: the top level), at the end or at the front; the record
    // starts with an empty rectangle.
    TreeItem* insertItem(TreeItem* parent, const std::string& text, SignalLabel* label, int image, int selectedImage,
                         bool atFront = false);
    // The items of a device's labels, each at the end of its list and unchecked: a bus member
    // under the item of its bus (found as findSignalItem finds it; made at the top level, from the
    // bus label, when there is none), any other label at the top level; bus labels themselves
    // enter only as the parents of their members. The same items as inserting them one by one,
    // but the members and plain signals enter the lookups in one batch at the end.
    void insertLabels(int device, const std::vector<SignalLabel*>& labels);
    // Removes the item with its children; false when it is not in the tree.
    bool deleteItem(TreeItem* item);
    // Removes every listed item that is in the tree, with its children, in one pass over each
    // sibling list touched. Returns the number removed.
    int deleteItems(const std::vector<TreeItem*>& items);
    void deleteAllItems();
    // Room for `more` items beyond those in the tree, so that a fill of many thousand items does
    // not grow the item lookups step by step.
    void reserve(std::size_t more);
    const std::vector<std::unique_ptr<TreeItem>>& topLevel() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    // Depth first over every item (children of collapsed parents too).
    void forEach(const std::function<void(TreeItem*)>& visit) const;
    // The next item of a depth-first walk: first child, next sibling, the parent's next sibling.
    // Constant time per step (amortised), so a whole walk is linear in the items.
    TreeItem* nextItem(const TreeItem* item) const;
    // The next item of a depth-first walk that does not enter `item`'s children.
    TreeItem* nextItemAfterSubtree(const TreeItem* item) const;
    TreeItem* firstItem() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    // The item carrying the label of that device; null when none. Constant time: the tree keeps
    // a map from each label to its item.
    TreeItem* findSignalItem(int device, const SignalLabel* label) const;
    // Whether the item is in the tree (constant time). A deleted item may be asked about: false,
    // unless its memory went to a new item of this tree since.
    bool contains(const TreeItem* item) const;
    int itemCount() const { return static_cast<int>(m_count); }
    // Whether `item` lies inside `ancestor` (a child, a child's child, ...).
    static bool isInside(const TreeItem* item, const TreeItem* ancestor);

    // Where a re-inserted item goes among the children of its new parent (null: the top level).
    // After and Before place it next to a sibling, whose parent becomes the item's.
    enum class Place { FirstChild, LastChild, After, Before };
    // Moves an item with its children under `parent`, as the first or last child or right after
    // `sibling` (Place::After; the parent is then the sibling's). It is re-inserted as the tree
    // control re-inserts: every moved text is cut to textChars characters (the labels keep their
    // names), the moved items are unchecked and their records keep only the expander box. False,
    // with nothing moved, when the item would go inside itself or a place is not in the tree.
    bool reinsertItem(TreeItem* item, TreeItem* parent, Place place, TreeItem* sibling = nullptr,
                      std::size_t textChars = ItemTextChars);
    // Moves the listed items, in their order, as one block to the place that reinsertItem names,
    // re-inserted as reinsertItem re-inserts each. Items that cannot move there (not in the tree,
    // the place itself, or the place inside them) stay where they are, unchecked. One pass over
    // each sibling list touched, whatever the number of items. Returns the items moved.
    std::vector<TreeItem*> reinsertItems(const std::vector<TreeItem*>& items, TreeItem* parent, Place place,
                                         TreeItem* sibling = nullptr, std::size_t textChars = ItemTextChars);
    // Replaces each listed top-level item by its children, in their order, re-inserted with their
    // texts cut to textChars characters; the listed items go. Items that are not top-level
    // items of this tree are left alone. One pass over the top level. Returns the items removed.
    int liftAndRemove(const std::vector<TreeItem*>& items, std::size_t textChars);
    // Numbers the places of a children list again after code reordered it.
    static void renumber(std::vector<std::unique_ptr<TreeItem>>& list, std::size_t from = 0);
    // The same for code that reordered the children of `parent` (null: the top level) of this tree.
    void childrenReordered(TreeItem* parent);

    // ---- Bus membership -------------------------------------------------------------------------
    // The tree gives every label its bus membership: a bus member (an item under a parent) is
    // IsBusMember with its parent's label as pBus, its place among the parent's members as FirstBit
    // and, when its row was shown (CreatedFlag), its place among the shown members as BitIndex;
    // any other label is in no bus. A bus holds members of its own device only.
    struct MemberCount {
        SignalLabel* bus = nullptr; // the label the members write their bits into
        int members = 0;
        int bits = 0;
    };
    // Writes the membership of `item`'s label (when it changes), counting in `siblings` (the
    // count of the list the item is in; for the top level, a count of its own).
    void writeMembership(const TreeItem* item, MemberCount& siblings) const;
    // The count for the children of `item`.
    static MemberCount membersOf(const TreeItem* item, SignalLabel* lastBus);
    // A walk that wrote every item's membership tells the tree so; until an item is added, removed
    // or moved, the labels then have the membership the tree gives them.
    void membershipWritten() { m_membershipVersion = m_structureVersion; }
    bool membershipCurrent() const { return m_membershipVersion == m_structureVersion; }

    // The saved check of every item (bus creation and deletion across trees).
    void saveCheckStates();
    void restoreCheckStates();

    // ---- Rows -----------------------------------------------------------------------------------
    int paneRow() const { return m_paneRow; }
    void setPaneRow(int row) { m_paneRow = row == 1 ? 1 : 0; }
    int deviceTab() const { return m_tab; }
    void setDeviceTab(int tab) { m_tab = tab; }
    bool isShown(const TreeItem* item) const;
    // The rows in display order.
    std::vector<TreeItem*> rows() const;
    int rowHeight(const TreeItem* item) const; // pixels, the label's for this pane row
    // The number of rows, without making their list.
    int countRows() const;
    int countOnScreenRows() const;
    // The run [begin, end) of top-level items whose rows, or whose members' rows, the last layout
    // put on screen. A paint that draws the rows on screen, and prepares only their labels, walks
    // that run instead of every item. The layout records it; when none was recorded, or the top
    // level changed since (another length, other items at the run's ends), the run is the whole
    // top level, so a stale run never leaves a row out that a whole walk would find.
    struct TopLevelRun {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    void recordShownRun(std::size_t begin, std::size_t end);
    TopLevelRun shownRun() const;
    SignalLabel* labelAtRow(int row, int* device) const;
    bool labelRowIndex(int device, const SignalLabel* label, int* index) const;
    bool firstOnScreenRowIndex(int* index) const;

    // ---- Scrolling (position = index of the first row on screen) -------------------------------
    int verticalPosition() const { return m_vPos; }
    void setVerticalPosition(int position) { m_vPos = position < 0 ? 0 : position; }
    // The y origin of the rows: minus the heights (+1) of the rows above the position.
    int originY() const;
    int pageUpPosition(int clientHeight) const;
    int pageDownPosition(int clientHeight) const;
    // The position that makes row n the last row that fits (respectively lie at half the height).
    int positionForRowAtBottom(int n, int clientHeight) const;
    int positionForItemAtMiddle(const TreeItem* item, int clientHeight) const;
    // The position after the device tab changed (one position serves every tab): the current one,
    // or the one that makes the tab's last row the last that fits when that is smaller, so that a
    // tab with fewer rows than the position does not start past its end; the last row itself when
    // it is taller than the client height; 0 for a tab without rows.
    int positionWithinRows(int clientHeight) const;

    // ---- Hit tests (client y) -------------------------------------------------------------------
    enum class Hit { None, Inside, Border };
    // The row whose inside (strictly between top and top + height) or border (the two pixel lines
    // top + height and top + height + 1) holds y.
    TreeItem* hitTest(int y, Hit* hit) const;
    TreeItem* hitTestRow(int y) const;    // inside only
    TreeItem* hitTestBorder(int y) const; // border only
    TreeItem* rowFrom(int y) const;       // first row on screen whose top is at or below y
    TreeItem* rowAbove(int y) const;      // the row above the row that contains y
    // Top of a row in client pixels (the rows before the position lie above 0).
    int rowTop(const TreeItem* item) const;

    // ---- Checks ---------------------------------------------------------------------------------
    // The check of an item, kept equal to its label's Selected flag. The label is written under
    // its device's Free mutex when a device lookup is set (render workers read it).
    bool isChecked(const TreeItem* item) const { return item && item->checked; }
    void setChecked(TreeItem* item, bool on);
    void uncheckAll();
    TreeItem* firstChecked() const;
    TreeItem* nextChecked(const TreeItem* item) const;
    int countChecked() const;
    // At most one checked, or all checked of the Class of the first and at its level (bus, bus
    // member, top-level plain signal).
    bool checkedItemsAlike() const;
    void checkAllShown();
    // Shift-click: keeps the items before the range, checks the range from the first checked
    // item to `clicked` (or from `clicked` to the first checked item), unchecks every shown item
    // after it.
    void checkRange(TreeItem* clicked);

    // The control block of a device index, for the Free mutex around label writes. Unset: labels
    // are written without it (single-threaded tests).
    std::function<SharedMemControlHandle*(int device)> deviceLookup;

    // What a walk over a list of items reads of each item's label: whether the row is shown; that
    // and the flags a hidden row clears; all a row's layout writes; or the bus membership a drawing's
    // preparation writes.
    enum class RowFetch { Shown, Hidden, Layout, Membership };
    // A walk over many thousand rows would wait for each row's item and label in turn: they lie
    // apart in memory. Called at list[at], this asks for what `what` reads of the label of the item
    // RowsAhead places on, and for the item twice as far on, so that the label's address is at
    // hand when it is asked for.
    static void fetchAhead(const std::vector<std::unique_ptr<TreeItem>>& list, std::size_t at, RowFetch what);

    // Writes a value into a label field under the label's device mutex, only when it changes.
    template <typename T> void writeLabel(SignalLabel* label, T& field, T value) const {
        if (field == value)
            return;
        LabelWriteGuard guard(*this, label);
        field = value;
    }
    // Writes the row geometry and the on-screen flag of this pane row.
    void writeGeometry(SignalLabel* label, const RowGeometry& g, bool onScreen) const;

    // While a batch lives, a label write keeps its device's Free mutex until the batch ends or a
    // label of another device is written: a paint that writes many thousand rows locks each device
    // once, not once per row. Nothing may wait for another thread that takes the mutex meanwhile.
    class LabelWriteBatch {
    public:
        explicit LabelWriteBatch(const SignalTree& tree);
        ~LabelWriteBatch();
        LabelWriteBatch(const LabelWriteBatch&) = delete;
        LabelWriteBatch& operator=(const LabelWriteBatch&) = delete;

    private:
        const SignalTree& m_tree;
        bool m_outer;
    };

private:
    class LabelWriteGuard {
    public:
        LabelWriteGuard(const SignalTree& tree, const SignalLabel* label);
        ~LabelWriteGuard();

    private:
        SharedMemControlHandle* m_device = nullptr;
    };
    void releaseHeldDevice() const;
    void collectRows(const TreeItem* item, std::vector<TreeItem*>& out) const;
    int countRowsIn(const std::vector<std::unique_ptr<TreeItem>>& list) const;
    int levelOf(const TreeItem* item) const; // 0 bus, 1 bus member, 2 top-level plain signal
    std::vector<std::unique_ptr<TreeItem>>& siblingsOf(const TreeItem* item);
    const std::vector<std::unique_ptr<TreeItem>>& siblingsOf(const TreeItem* item) const;
    // The item's place in its sibling list, numbering the list again when it was reordered.
    std::size_t placeOf(const TreeItem* item) const;
    // insertItem without entering the lookups.
    TreeItem* attach(TreeItem* parent, const std::string& text, SignalLabel* label, int image, int selectedImage,
                     bool atFront);
    // The same with an item made already.
    TreeItem* attach(std::unique_ptr<TreeItem> item, TreeItem* parent, const std::string& text, SignalLabel* label,
                     int image, int selectedImage, bool atFront);
    void enroll(TreeItem* item);
    // Enrols items[i], which carries labels[i], for every i, as enroll() one after another would.
    void enrollMany(const std::vector<TreeItem*>& items, const std::vector<SignalLabel*>& labels);
    void forget(TreeItem* item); // the item and its children
    // The item and its children, depth first, with their labels.
    static void collect(TreeItem* item, std::vector<TreeItem*>& items, std::vector<SignalLabel*>& labels);
    // Forgets items[i], which carries labels[i], for every i, as forget() one after another would.
    void forgetMany(const std::vector<TreeItem*>& items, const std::vector<SignalLabel*>& labels);
    // The items that carry a label, with their labels: those given when all carry one, else
    // m_labelled and m_labelKeys filled with them.
    struct Labelled {
        TreeItem* const* items;
        SignalLabel* const* labels;
        std::size_t count;
    };
    Labelled labelledOf(const std::vector<TreeItem*>& items, const std::vector<SignalLabel*>& labels);
    // Whether the item can be moved under `parent` (null: the top level).
    bool canMoveUnder(const TreeItem* item, const TreeItem* parent) const;

    // The number of items in the tree; where items are not pooled (a sanitizer build, which frees
    // a deleted item's memory) the set of them, and the item of each label (the first inserted,
    // with the number of items that carry the label).
    struct LabelItems {
        TreeItem* item = nullptr;
        int count = 0;
    };
    std::size_t m_count = 0;
    PointerTable<NoValue> m_live;
    mutable PointerTable<LabelItems> m_byLabel;
    std::vector<std::unique_ptr<TreeItem>> m_items;
    // The items of a batch entering or leaving the lookups, with their labels, and those of them
    // that carry one; kept from one batch to the next, so that a large fill does not take fresh
    // pages each time.
    std::vector<TreeItem*> m_batchItems;
    std::vector<SignalLabel*> m_batchLabels;
    std::vector<TreeItem*> m_labelled;
    std::vector<SignalLabel*> m_labelKeys;
    // The blocks a fill takes for its items at once (see ItemBlocks in SignalTree.cpp).
    std::vector<void*> m_itemBlocks;
    // Counts every addition, removal and move of items; the count at which every label's
    // membership was last written (one behind at the start: never).
    mutable std::uint64_t m_structureVersion = 1;
    std::uint64_t m_membershipVersion = 0;
    void structureChanged() const { ++m_structureVersion; }
    // The run the last layout recorded, with what tells whether the top level is still the one
    // it was recorded on.
    TopLevelRun m_shownRun;
    const TreeItem* m_shownFirst = nullptr;
    const TreeItem* m_shownLast = nullptr;
    std::size_t m_shownTopCount = 0;
    bool m_shownRecorded = false;
    int m_paneRow = 0;
    int m_tab = 0;
    int m_vPos = 0;
    // The write batch: whether one is open, and the device whose mutex it holds (index -1: none).
    mutable bool m_batch = false;
    mutable int m_heldIndex = -1;
    mutable SharedMemControlHandle* m_held = nullptr;
};

} // namespace corvanta
