#include "SignalTree.h"

#include "Himetric.h"
#include "SignalNames.h"

#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace corvanta {

RowGeometry RowGeometry::fromRow(int heightPixels, int bottomPixels) {
    return fromRow(heightPixels, bottomPixels, Himetric::dpiY());
}

RowGeometry RowGeometry::fromRow(int heightPixels, int bottomPixels, double dpiY) {
    // Himetric::pixelsToY at a resolution known beforehand.
    const auto toY = [dpiY](int pixels) {
        // floor(v + 0.5) without a call: a paint converts every row.
        const double v = pixels * 2540.0 / dpiY + 0.5;
        const int i = static_cast<int>(v); // toward zero
        return i > v ? i - 1 : i;
    };
    const int h = toY(heightPixels + 1);
    const int b = toY(bottomPixels) + 1200;
    RowGeometry g;
    g.top = h - b;
    g.bottom = -b;
    g.low = 100 - b;
    g.low2 = g.low;
    g.high = (h - 200) + (100 - b);
    g.middle = (100 - b) + (h - 200) / 2;
    g.waveHeight = h - 200;
    return g;
}

// ---- Item storage ---------------------------------------------------------------------------------

namespace {

// Item-sized blocks carved from slabs of many items and handed out from a free list; a freed item's
// block goes back to the list for the next fill, not to the heap. Under AddressSanitizer every item
// is a heap allocation of its own, so that a use of a deleted item is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANTA_TREE_ITEM_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANTA_TREE_ITEM_POOL 0
#endif
#endif
#ifndef CORVANTA_TREE_ITEM_POOL
#define CORVANTA_TREE_ITEM_POOL 1
#endif

class ItemPool {
public:
    void* take() {
        const Hold hold(m_busy);
        if (m_free.empty())
            addSlab();
        void* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    void give(void* p) {
        const Hold hold(m_busy);
        m_free.push_back(p);
    }
    // Puts the next `n` blocks that take() would hand out at the end of `out`, the first of them
    // last, under one hold.
    void takeMany(std::size_t n, std::vector<void*>& out) {
        const Hold hold(m_busy);
        while (m_free.size() < n)
            addSlab();
        out.insert(out.end(), m_free.end() - static_cast<std::ptrdiff_t>(n), m_free.end());
        m_free.resize(m_free.size() - n);
    }
    // Gives every block of `blocks` back, under one hold, and empties it.
    void giveMany(std::vector<void*>& blocks) {
        const Hold hold(m_busy);
        m_free.insert(m_free.end(), blocks.begin(), blocks.end());
        blocks.clear();
    }

private:
    // The pool's lock: items are made and deleted on the thread of the trees, so it is all but
    // never contended, and a flag costs a few instructions where a mutex costs tens per item.
    class Hold {
    public:
        explicit Hold(std::atomic_flag& busy) : m_busy(busy) {
            while (m_busy.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Hold() { m_busy.clear(std::memory_order_release); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::atomic_flag& m_busy;
    };

    // Each block starts a cache line, so that the fields a paint reads of a hidden row lie in one.
    struct alignas(std::max<std::size_t>(64, alignof(TreeItem))) Block {
        unsigned char bytes[sizeof(TreeItem)];
    };
    void addSlab() {
        // Slabs grow with the pool, so that a fill of many thousand items takes few of them.
        const std::size_t count = std::clamp<std::size_t>(m_blocks, 64, 8192);
        m_slabs.emplace_back(new Block[count]); // left unwritten
        Block* slab = m_slabs.back().get();
        // Room for every block: giving one back never allocates.
        m_free.reserve(m_blocks + count);
        for (std::size_t i = count; i-- > 0;)
            m_free.push_back(&slab[i]); // taken from the slab's start
        m_blocks += count;
    }

    std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    // The free blocks, the next one taken last: kept apart from the blocks, so that taking one
    // does not wait for a read of the block before (a cold block at each item of a large fill),
    // and giving one back does not write into it.
    std::vector<void*> m_free;
    std::size_t m_blocks = 0;
    std::vector<std::unique_ptr<Block[]>> m_slabs;
};

ItemPool& itemPool() {
    static ItemPool* pool = new ItemPool; // never destroyed: a static tree may outlive it
    return *pool;
}

// The blocks for the items of a fill, the same the pool would hand out one by one, but taken from
// it at once: a hold of the pool's lock waits for the writes made before it, so a fill that took
// its items one by one would wait for each item's writes (to memory the cache lost) before it
// made the next.
class ItemBlocks {
public:
    ItemBlocks(std::vector<void*>& blocks, std::size_t n) : m_blocks(blocks) {
        m_blocks.clear();
        if (CORVANTA_TREE_ITEM_POOL)
            itemPool().takeMany(n, m_blocks);
    }
    ~ItemBlocks() {
        if (!m_blocks.empty())
            itemPool().giveMany(m_blocks);
    }
    ItemBlocks(const ItemBlocks&) = delete;
    ItemBlocks& operator=(const ItemBlocks&) = delete;

    std::unique_ptr<TreeItem> make() {
        if (m_blocks.empty())
            return std::unique_ptr<TreeItem>(new TreeItem);
        void* block = m_blocks.back();
        m_blocks.pop_back();
        // The blocks of the items a few places on are fetched while this one is written.
        if (m_blocks.size() > Ahead) {
            const auto* next = static_cast<const char*>(m_blocks[m_blocks.size() - 1 - Ahead]);
            for (std::size_t at = 0; at < sizeof(TreeItem); at += 64)
                __builtin_prefetch(next + at, 1);
        }
        // Deleted as any item is: the block goes back to the pool.
        return std::unique_ptr<TreeItem>(::new (block) TreeItem);
    }

private:
    static constexpr std::size_t Ahead = 8;
    std::vector<void*>& m_blocks;
};

} // namespace

void* TreeItem::operator new(std::size_t size) {
    if (!CORVANTA_TREE_ITEM_POOL || size != sizeof(TreeItem))
        return ::operator new(size);
    return itemPool().take();
}

void TreeItem::operator delete(void* p, std::size_t size) noexcept {
    if (!p)
        return;
    if (!CORVANTA_TREE_ITEM_POOL || size != sizeof(TreeItem)) {
        ::operator delete(p);
        return;
    }
    // The block stays readable: a tree asked about the deleted item finds it in none (the
    // destructor has just read the item's lines, so this write costs no fetch).
    static_cast<TreeItem*>(p)->owner.tree = nullptr;
    itemPool().give(p);
}

bool SignalTree::contains(const TreeItem* item) const {
    if (!item)
        return false;
    if (!CORVANTA_TREE_ITEM_POOL)
        return m_live.contains(item); // a deleted item's memory is freed: never read it
    return item->owner.tree == this;
}

SignalTree::SignalTree() = default;
SignalTree::~SignalTree() = default;

SignalTree::LabelWriteGuard::LabelWriteGuard(const SignalTree& tree, const SignalLabel* label) {
    if (!label || !tree.deviceLookup)
        return;
    if (tree.m_batch && tree.m_heldIndex >= 0 && tree.m_heldIndex == label->DeviceIndex)
        return; // the batch holds it
    if (tree.m_batch)
        tree.releaseHeldDevice(); // one device's mutex at a time
    SharedMemControlHandle* d = tree.deviceLookup(label->DeviceIndex);
    if (!d || !d->hFreeMutex || !d->hFreeMutex->lock(-1))
        return;
    if (tree.m_batch) {
        tree.m_held = d;
        tree.m_heldIndex = label->DeviceIndex;
    } else {
        m_device = d;
    }
}

SignalTree::LabelWriteBatch::LabelWriteBatch(const SignalTree& tree) : m_tree(tree), m_outer(!tree.m_batch) {
    m_tree.m_batch = true;
}

SignalTree::LabelWriteBatch::~LabelWriteBatch() {
    if (!m_outer)
        return;
    m_tree.releaseHeldDevice();
    m_tree.m_batch = false;
}

void SignalTree::releaseHeldDevice() const {
    if (m_held)
        m_held->hFreeMutex->unlock();
    m_held = nullptr;
    m_heldIndex = -1;
}

SignalTree::LabelWriteGuard::~LabelWriteGuard() {
    if (m_device)
        m_device->hFreeMutex->unlock();
}

void SignalTree::writeGeometry(SignalLabel* label, const RowGeometry& g, bool onScreen) const {
    if (!label)
        return;
    const int r = m_paneRow;
    const RowGeometry old{label->RowTop[r],  label->RowBottom[r], label->RowEdge[r], label->RowLow2[r],
                          label->RowHigh[r], label->RowMiddle[r], label->RowParam[r]};
    if (old == g && label->OnScreen[r] == (onScreen ? 1 : 0))
        return;
    LabelWriteGuard guard(*this, label);
    label->RowTop[r] = g.top;
    label->RowBottom[r] = g.bottom;
    label->RowEdge[r] = g.low;
    label->RowLow2[r] = g.low2;
    label->RowHigh[r] = g.high;
    label->RowMiddle[r] = g.middle;
    label->RowParam[r] = g.waveHeight;
    label->OnScreen[r] = onScreen ? 1 : 0;
}

namespace {
constexpr std::size_t RowsAhead = 4;
} // namespace

void SignalTree::fetchAhead(const std::vector<std::unique_ptr<TreeItem>>& list, std::size_t at, RowFetch what) {
    if (at + 2 * RowsAhead < list.size()) {
        const auto* item = reinterpret_cast<const char*>(list[at + 2 * RowsAhead].get());
        // A hidden row reads only the first fields of its item (TreeItem).
        const std::size_t bytes = what == RowFetch::Layout ? sizeof(TreeItem) : 1;
        for (std::size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(item + offset);
    }
    if (at + RowsAhead >= list.size())
        return;
    const SignalLabel* label = list[at + RowsAhead]->label;
    if (!label)
        return;
    // A hidden row reads and writes a label's first cache line only, a shown row's layout the
    // second too (SignalLabel).
    __builtin_prefetch(&label->Enable, 1);
    if (what == RowFetch::Layout)
        __builtin_prefetch(&label->RowTop, 1);
}

// ---- Structure ------------------------------------------------------------------------------------

std::vector<std::unique_ptr<TreeItem>>& SignalTree::siblingsOf(const TreeItem* item) {
    return item->parent ? item->parent->children : m_items;
}

const std::vector<std::unique_ptr<TreeItem>>& SignalTree::siblingsOf(const TreeItem* item) const {
    return item->parent ? item->parent->children : m_items;
}

void SignalTree::renumber(std::vector<std::unique_ptr<TreeItem>>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i)
        list[i]->place = i;
}

std::size_t SignalTree::placeOf(const TreeItem* item) const {
    const auto& list = siblingsOf(item);
    if (item->place < list.size() && list[item->place].get() == item)
        return item->place;
    // The list was reordered behind the tree's back (a sort): number it again once.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->place = i;
    structureChanged();
    return item->place;
}

void SignalTree::childrenReordered(TreeItem* parent) {
    renumber(parent ? parent->children : m_items);
    structureChanged();
}

void SignalTree::writeMembership(const TreeItem* item, MemberCount& siblings) const {
    SignalLabel* label = item->label;
    if (!label)
        return;
    // A bus keeps its own pointer and places; a top-level signal keeps its first bit.
    int member = 0;
    SignalLabel* bus = label->pBus;
    int firstBit = label->FirstBit;
    int bitIndex = label->BitIndex;
    if (item->children.empty() && item->parent) {
        member = 1;
        bus = siblings.bus;
        firstBit = siblings.members++;
        bitIndex = label->CreatedFlag && bus ? siblings.bits++ : -1;
    } else if (item->children.empty()) {
        bus = nullptr;
        bitIndex = -1;
    }
    // Read once and written only when changed: a layout passes over every label of a large file,
    // whose membership mostly stays.
    if (label->IsBusMember == member && label->pBus == bus && label->FirstBit == firstBit &&
        label->BitIndex == bitIndex)
        return;
    LabelWriteGuard guard(*this, label);
    label->IsBusMember = member;
    label->pBus = bus;
    label->FirstBit = firstBit;
    label->BitIndex = bitIndex;
}

SignalTree::MemberCount SignalTree::membersOf(const TreeItem* item, SignalLabel* lastBus) {
    MemberCount count;
    count.bus = item->label ? item->label : lastBus;
    return count;
}

void SignalTree::enroll(TreeItem* item) {
    ++m_count;
    if (!CORVANTA_TREE_ITEM_POOL)
        m_live.insert(item);
    if (item->label) {
        LabelItems& entry = *m_byLabel.insert(item->label).first;
        if (!entry.item)
            entry.item = item;
        ++entry.count;
    }
}

SignalTree::Labelled SignalTree::labelledOf(const std::vector<TreeItem*>& items,
                                            const std::vector<SignalLabel*>& labels) {
    // The labels come with the items: reading them from the items again would miss the cache at
    // each item of a large batch. A fill's items all carry one: they are taken as they come.
    if (std::find(labels.begin(), labels.end(), nullptr) == labels.end())
        return {items.data(), labels.data(), items.size()};
    m_labelled.clear();
    m_labelKeys.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (labels[i]) {
            m_labelled.push_back(items[i]);
            m_labelKeys.push_back(labels[i]);
        }
    return {m_labelled.data(), m_labelKeys.data(), m_labelled.size()};
}

void SignalTree::enrollMany(const std::vector<TreeItem*>& items, const std::vector<SignalLabel*>& labels) {
    m_count += items.size();
    if (!CORVANTA_TREE_ITEM_POOL)
        m_live.insertMany(
            items.size(), [&](std::size_t i) { return items[i]; }, [](std::size_t, NoValue&, bool) {});
    const Labelled labelled = labelledOf(items, labels);
    m_byLabel.insertMany(
        labelled.count, [&](std::size_t i) { return labelled.labels[i]; },
        [&](std::size_t i, LabelItems& entry, bool) {
            if (!entry.item)
                entry.item = labelled.items[i];
            ++entry.count;
        });
}

void SignalTree::collect(TreeItem* item, std::vector<TreeItem*>& items, std::vector<SignalLabel*>& labels) {
    items.push_back(item);
    labels.push_back(item->label);
    for (auto& child : item->children)
        collect(child.get(), items, labels);
}

void SignalTree::forgetMany(const std::vector<TreeItem*>& items, const std::vector<SignalLabel*>& labels) {
    // The items are gone already: a pooled item left the tree when it was deleted.
    m_count -= items.size();
    if (!CORVANTA_TREE_ITEM_POOL)
        m_live.updateMany(
            items.size(), [&](std::size_t i) { return items[i]; }, [](std::size_t, NoValue&) { return true; });
    const Labelled labelled = labelledOf(items, labels);
    m_byLabel.updateMany(
        labelled.count, [&](std::size_t i) { return labelled.labels[i]; },
        [&](std::size_t i, LabelItems& entry) {
            if (--entry.count <= 0)
                return true;
            if (entry.item == labelled.items[i])
                entry.item = nullptr; // found again when asked, as forget leaves it
            return false;
        });
}

void SignalTree::forget(TreeItem* item) {
    --m_count;
    item->owner.tree = nullptr;
    if (!CORVANTA_TREE_ITEM_POOL)
        m_live.erase(item);
    if (item->label) {
        LabelItems* entry = m_byLabel.find(item->label);
        if (entry && --entry->count <= 0)
            m_byLabel.erase(item->label);
        else if (entry && entry->item == item)
            entry->item = nullptr; // another item carries the label: found again when asked
    }
    for (auto& child : item->children)
        forget(child.get());
}

TreeItem* SignalTree::insertItem(TreeItem* parent, const std::string& text, SignalLabel* label, int image,
                                 int selectedImage, bool atFront) {
    TreeItem* item = attach(parent, text, label, image, selectedImage, atFront);
    enroll(item);
    return item;
}

TreeItem* SignalTree::attach(TreeItem* parent, const std::string& text, SignalLabel* label, int image,
                             int selectedImage, bool atFront) {
    // Its members' own initial values, no zeroing first.
    return attach(std::unique_ptr<TreeItem>(new TreeItem), parent, text, label, image, selectedImage, atFront);
}

TreeItem* SignalTree::attach(std::unique_ptr<TreeItem> item, TreeItem* parent, const std::string& text,
                             SignalLabel* label, int image, int selectedImage, bool atFront) {
    structureChanged();
    item->owner.tree = this; // in the tree from here: every attached item is enrolled
    item->text = text;
    item->label = label;
    item->device = label ? label->DeviceIndex : -1;
    item->image = image;
    item->selectedImage = selectedImage;
    item->parent = parent;
    item->record = TreeItemRecord{};
    item->record.right = item->record.left;
    TreeItem* raw = item.get();
    auto& list = parent ? parent->children : m_items;
    if (atFront) {
        list.insert(list.begin(), std::move(item));
        renumber(list);
    } else {
        raw->place = list.size();
        list.push_back(std::move(item));
    }
    return raw;
}

namespace {
constexpr std::size_t LabelsAhead = 8;
} // namespace

void SignalTree::insertLabels(int device, const std::vector<SignalLabel*>& labels) {
    reserve(labels.size());
    // The members and plain signals wait for one batched enrolment; only bus items, which the
    // members after them look up, enter the lookups at once. Members come bus by bus, so the
    // item of the last bus answers nearly every lookup.
    auto& pending = m_batchItems;
    auto& pendingLabels = m_batchLabels;
    pending.clear();
    pendingLabels.clear();
    pending.reserve(labels.size());
    pendingLabels.reserve(labels.size());
    const SignalLabel* lastBus = nullptr;
    TreeItem* lastBusItem = nullptr;
    ItemBlocks blocks(m_itemBlocks, labels.size());
    auto makeItem = [&](TreeItem* parent, SignalLabel* label) {
        TreeItem* item = attach(blocks.make(), parent, label->Name, label, label->ImageIndex, label->ImageIndex, false);
        setChecked(item, false);
        return item;
    };
    for (std::size_t at = 0; at < labels.size(); ++at) {
        // The labels lie far apart in memory: the fields read here of the labels a few places on
        // are fetched while this one is made, and the characters of a long name (kept apart from
        // its label) once the label that points to them has come.
        if (at + 2 * LabelsAhead < labels.size())
            if (const SignalLabel* next = labels[at + 2 * LabelsAhead]) {
                __builtin_prefetch(&next->DeviceIndex);
                __builtin_prefetch(&next->Name);
                __builtin_prefetch(&next->Selected);
            }
        if (at + LabelsAhead < labels.size())
            if (const SignalLabel* next = labels[at + LabelsAhead])
                __builtin_prefetch(next->Name.data());
        SignalLabel* label = labels[at];
        if (!label || label->IsBus)
            continue;
        TreeItem* parent = nullptr;
        if (label->IsBusMember && label->pBus) {
            SignalLabel* bus = label->pBus;
            if (bus == lastBus) {
                parent = lastBusItem;
            } else {
                if (!bus->IsBus && !pending.empty()) {
                    // A plain label that is also a bus: items waiting may carry it.
                    enrollMany(pending, pendingLabels);
                    pending.clear();
                    pendingLabels.clear();
                }
                parent = findSignalItem(device, bus);
                if (!parent) {
                    parent = makeItem(nullptr, bus);
                    enroll(parent);
                    // Room for the members that follow, so that a wide bus does not grow its list
                    // step by step (a bus of another device gets an item per member: no room).
                    std::size_t members = 1;
                    while (bus->DeviceIndex == device && at + members < labels.size() && labels[at + members] &&
                           labels[at + members]->pBus == bus)
                        ++members;
                    parent->children.reserve(members);
                }
                // A bus of another device is never found: each of its members makes its own.
                if (bus->DeviceIndex == device) {
                    lastBus = bus;
                    lastBusItem = parent;
                }
            }
        }
        pending.push_back(makeItem(parent, label));
        pendingLabels.push_back(label);
    }
    enrollMany(pending, pendingLabels);
}

bool SignalTree::deleteItem(TreeItem* item) {
    structureChanged();
    if (!contains(item))
        return false;
    auto& list = siblingsOf(item);
    const std::size_t at = placeOf(item);
    forget(item);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    renumber(list, at);
    return true;
}

int SignalTree::deleteItems(const std::vector<TreeItem*>& items) {
    structureChanged();
    // Items inside other listed items go with them.
    std::unordered_set<const TreeItem*> doomed;
    for (TreeItem* item : items)
        if (contains(item))
            doomed.insert(item);
    std::vector<std::vector<std::unique_ptr<TreeItem>>*> lists;
    std::unordered_set<const void*> seen;
    int removed = 0;
    for (TreeItem* item : items) {
        if (!doomed.count(item))
            continue;
        bool inside = false;
        for (const TreeItem* at = item->parent; at && !inside; at = at->parent)
            inside = doomed.count(at) != 0;
        if (inside)
            continue;
        auto& list = siblingsOf(item);
        if (seen.insert(&list).second)
            lists.push_back(&list);
    }
    // The removed items leave the lookups in one batch, as a fill enters them (the pointers are
    // only keys there, so the items may be gone by then).
    auto& gone = m_batchItems;
    auto& goneLabels = m_batchLabels;
    gone.clear();
    goneLabels.clear();
    for (auto* list : lists) {
        auto keep = list->begin();
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (doomed.count(it->get())) {
                collect(it->get(), gone, goneLabels);
                ++removed;
            } else {
                if (keep != it)
                    *keep = std::move(*it);
                ++keep;
            }
        }
        list->erase(keep, list->end());
        renumber(*list);
    }
    forgetMany(gone, goneLabels);
    return removed;
}

void SignalTree::deleteAllItems() {
    structureChanged();
    m_items.clear();
    m_count = 0;
    m_live.clear();
    m_byLabel.clear();
}

void SignalTree::reserve(std::size_t more) {
    if (!CORVANTA_TREE_ITEM_POOL)
        m_live.reserve(m_live.size() + more);
    m_byLabel.reserve(m_byLabel.size() + more);
}

void SignalTree::forEach(const std::function<void(TreeItem*)>& visit) const {
    for (TreeItem* it = firstItem(); it; it = nextItem(it))
        visit(it);
}

TreeItem* SignalTree::nextItem(const TreeItem* item) const {
    if (!item)
        return nullptr;
    if (!item->children.empty())
        return item->children.front().get();
    return nextItemAfterSubtree(item);
}

TreeItem* SignalTree::nextItemAfterSubtree(const TreeItem* item) const {
    // A step of every walk over the tree (the panes walk it at each drawing): the kept place is
    // read here, and only a list reordered behind the tree's back is numbered again (placeOf).
    for (const TreeItem* at = item; at; at = at->parent) {
        const auto& list = at->parent ? at->parent->children : m_items;
        std::size_t i = at->place;
        if (i >= list.size() || list[i].get() != at)
            i = placeOf(at);
        if (i + 1 < list.size())
            return list[i + 1].get();
    }
    return nullptr;
}

TreeItem* SignalTree::findSignalItem(int device, const SignalLabel* label) const {
    if (!label) {
        for (TreeItem* it = firstItem(); it; it = nextItem(it))
            if (!it->label)
                return it;
        return nullptr;
    }
    if (label->DeviceIndex != device)
        return nullptr;
    LabelItems* entry = m_byLabel.find(label);
    if (!entry)
        return nullptr;
    if (entry->item)
        return entry->item;
    // The first item of a label carried twice went: take the next one (a rare walk).
    for (TreeItem* it = firstItem(); it; it = nextItem(it))
        if (it->label == label) {
            entry->item = it;
            return it;
        }
    return nullptr;
}

bool SignalTree::isInside(const TreeItem* item, const TreeItem* ancestor) {
    for (const TreeItem* at = item ? item->parent : nullptr; at; at = at->parent)
        if (at == ancestor)
            return true;
    return false;
}

namespace {

// A moved item as a fresh re-insertion leaves it: text cut, unchecked, a record that keeps only
// the expander box (the next paint lays the row out again).
void freshenMoved(SignalTree& tree, TreeItem* item, std::size_t textChars) {
    item->text = CutItemText(item->text, textChars);
    tree.setChecked(item, false);
    TreeItemRecord record;
    record.boxWidth = item->record.boxWidth;
    record.boxHeight = item->record.boxHeight;
    record.boxX = item->record.boxX;
    record.boxY = item->record.boxY;
    record.right = record.left;
    item->record = record;
    for (auto& child : item->children)
        freshenMoved(tree, child.get(), textChars);
}

} // namespace

bool SignalTree::canMoveUnder(const TreeItem* item, const TreeItem* parent) const {
    return contains(item) && item != parent && !(parent && isInside(parent, item));
}

bool SignalTree::reinsertItem(TreeItem* item, TreeItem* parent, Place place, TreeItem* sibling, std::size_t textChars) {
    if (!contains(item) || item == parent || item == sibling)
        return false;
    if (place == Place::After || place == Place::Before) {
        if (!contains(sibling))
            return false;
        parent = sibling->parent;
    } else if (parent && !contains(parent)) {
        return false;
    }
    if (!canMoveUnder(item, parent))
        return false;
    if (sibling && isInside(sibling, item))
        return false;
    return !reinsertItems({item}, parent, place, sibling, textChars).empty();
}

std::vector<TreeItem*> SignalTree::reinsertItems(const std::vector<TreeItem*>& items, TreeItem* parent, Place place,
                                                 TreeItem* sibling, std::size_t textChars) {
    structureChanged();
    std::vector<TreeItem*> moved;
    if (place == Place::After || place == Place::Before) {
        if (!contains(sibling))
            return moved;
        parent = sibling->parent;
    } else if (parent && !contains(parent)) {
        return moved;
    }
    // Which items move: those in the tree that are neither the place nor hold it, once each.
    std::unordered_set<const TreeItem*> moving;
    for (TreeItem* item : items) {
        if (!contains(item) || moving.count(item))
            continue;
        if (item == sibling || !canMoveUnder(item, parent) || (sibling && isInside(sibling, item))) {
            setChecked(item, false);
            continue;
        }
        moving.insert(item);
        moved.push_back(item);
    }
    // An item inside another moving item goes with it, not by itself.
    std::vector<TreeItem*> roots;
    for (TreeItem* item : moved) {
        bool inside = false;
        for (const TreeItem* at = item->parent; at && !inside; at = at->parent)
            inside = moving.count(at) != 0;
        if (!inside)
            roots.push_back(item);
    }
    moved = roots;
    if (moved.empty())
        return moved;

    // Take them out of their lists: one pass over each list they leave.
    std::vector<std::unique_ptr<TreeItem>> block(moved.size());
    std::unordered_map<const TreeItem*, std::size_t> order;
    for (std::size_t i = 0; i < moved.size(); ++i)
        order[moved[i]] = i;
    std::unordered_set<const void*> done;
    for (TreeItem* item : moved) {
        auto& list = siblingsOf(item);
        if (!done.insert(&list).second)
            continue;
        auto keep = list.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            const auto o = order.find(it->get());
            if (o != order.end()) {
                block[o->second] = std::move(*it);
            } else {
                if (keep != it)
                    *keep = std::move(*it);
                ++keep;
            }
        }
        list.erase(keep, list.end());
        renumber(list);
    }

    auto& to = parent ? parent->children : m_items;
    std::size_t at = to.size();
    if (place == Place::FirstChild)
        at = 0;
    else if (place == Place::After)
        at = placeOf(sibling) + 1;
    else if (place == Place::Before)
        at = placeOf(sibling);
    for (auto& owned : block)
        owned->parent = parent;
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
    renumber(to, at);
    for (TreeItem* item : moved)
        freshenMoved(*this, item, textChars);
    return moved;
}

int SignalTree::liftAndRemove(const std::vector<TreeItem*>& items, std::size_t textChars) {
    structureChanged();
    std::unordered_set<const TreeItem*> doomed;
    for (TreeItem* item : items)
        if (contains(item) && !item->parent)
            doomed.insert(item);
    if (doomed.empty())
        return 0;
    std::vector<std::unique_ptr<TreeItem>> top;
    top.reserve(m_items.size());
    std::vector<TreeItem*> lifted;
    for (auto& owned : m_items) {
        if (!doomed.count(owned.get())) {
            top.push_back(std::move(owned));
            continue;
        }
        for (auto& child : owned->children) {
            child->parent = nullptr;
            lifted.push_back(child.get());
            top.push_back(std::move(child));
        }
        owned->children.clear();
        forget(owned.get());
    }
    m_items = std::move(top);
    renumber(m_items);
    for (TreeItem* item : lifted)
        freshenMoved(*this, item, textChars);
    return static_cast<int>(doomed.size());
}

void SignalTree::saveCheckStates() {
    forEach([](TreeItem* it) { it->record.savedCheck = it->checked ? 1 : 0; });
}

void SignalTree::restoreCheckStates() {
    forEach([this](TreeItem* it) { setChecked(it, it->record.savedCheck != 0); });
}

// ---- Rows -----------------------------------------------------------------------------------------

bool SignalTree::isShown(const TreeItem* item) const {
    if (!item || !item->label)
        return false;
    if (m_tab > 0 && item->label->DeviceIndex != m_tab - 1)
        return false;
    return item->label->Enable != 0;
}

void SignalTree::collectRows(const TreeItem* item, std::vector<TreeItem*>& out) const {
    if (!isShown(item))
        return;
    out.push_back(const_cast<TreeItem*>(item));
    if (item->expanded)
        for (const auto& child : item->children)
            collectRows(child.get(), out);
}

int SignalTree::countRowsIn(const std::vector<std::unique_ptr<TreeItem>>& list) const {
    int n = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        fetchAhead(list, i, RowFetch::Shown);
        const TreeItem* item = list[i].get();
        if (!isShown(item))
            continue;
        ++n;
        if (item->expanded)
            n += countRowsIn(item->children);
    }
    return n;
}

void SignalTree::recordShownRun(std::size_t begin, std::size_t end) {
    end = std::min(end, m_items.size());
    begin = std::min(begin, end);
    m_shownRun = {begin, end};
    m_shownFirst = begin < end ? m_items[begin].get() : nullptr;
    m_shownLast = begin < end ? m_items[end - 1].get() : nullptr;
    m_shownTopCount = m_items.size();
    m_shownRecorded = true;
}

SignalTree::TopLevelRun SignalTree::shownRun() const {
    const TopLevelRun whole{0, m_items.size()};
    if (!m_shownRecorded || m_shownTopCount != m_items.size())
        return whole;
    if (m_shownRun.begin == m_shownRun.end)
        return m_shownRun;
    if (m_items[m_shownRun.begin].get() != m_shownFirst || m_items[m_shownRun.end - 1].get() != m_shownLast)
        return whole;
    return m_shownRun;
}

int SignalTree::countRows() const {
    return countRowsIn(m_items);
}

std::vector<TreeItem*> SignalTree::rows() const {
    std::vector<TreeItem*> out;
    for (const auto& item : m_items)
        collectRows(item.get(), out);
    return out;
}

int SignalTree::rowHeight(const TreeItem* item) const {
    return item && item->label ? item->label->RowHeight[m_paneRow] : 0;
}

int SignalTree::countOnScreenRows() const {
    int n = 0;
    forEach([&n](TreeItem* it) { n += it->record.onScreen ? 1 : 0; });
    return n;
}

SignalLabel* SignalTree::labelAtRow(int row, int* device) const {
    const auto list = rows();
    if (row < 0 || row >= static_cast<int>(list.size()))
        return nullptr;
    if (device)
        *device = list[row]->label ? list[row]->label->DeviceIndex : -1;
    return list[row]->label;
}

bool SignalTree::labelRowIndex(int device, const SignalLabel* label, int* index) const {
    const auto list = rows();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->label == label && label && label->DeviceIndex == device) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    return false;
}

bool SignalTree::firstOnScreenRowIndex(int* index) const {
    const auto list = rows();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->record.onScreen) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    return false;
}

// ---- Scrolling ------------------------------------------------------------------------------------

int SignalTree::originY() const {
    if (m_vPos <= 0)
        return 0; // no row above the first: no walk over the rows
    const auto list = rows();
    int y = 0;
    for (int i = 0; i < m_vPos && i < static_cast<int>(list.size()); ++i)
        y -= rowHeight(list[i]) + 1;
    return y;
}

int SignalTree::pageUpPosition(int clientHeight) const {
    const auto list = rows();
    int sum = 0;
    for (int i = std::min(m_vPos, static_cast<int>(list.size())) - 1; i >= 0; --i) {
        sum += rowHeight(list[i]) + 1;
        if (sum >= clientHeight)
            return i;
    }
    return 0;
}

int SignalTree::pageDownPosition(int clientHeight) const {
    const auto list = rows();
    const int n = static_cast<int>(list.size());
    int sum = 0;
    for (int i = m_vPos; i < n; ++i) {
        sum += rowHeight(list[i]) + 1;
        if (sum >= clientHeight)
            return std::max(i, m_vPos + 1);
    }
    return std::max(n - 1, 0);
}

namespace {

int positionFor(const std::vector<TreeItem*>& list, const SignalTree& tree, int n, int limit) {
    if (n < 0 || n >= static_cast<int>(list.size()))
        return 0;
    int sum = tree.rowHeight(list[n]) + 1;
    int i = n;
    while (sum < limit) {
        if (--i < 0)
            return 0;
        sum += tree.rowHeight(list[i]) + 1;
    }
    return i + (sum == limit ? 0 : 1);
}

} // namespace

int SignalTree::positionForRowAtBottom(int n, int clientHeight) const {
    return positionFor(rows(), *this, n, clientHeight);
}

int SignalTree::positionWithinRows(int clientHeight) const {
    if (m_vPos <= 0)
        return 0; // nothing above the first row: no walk over the rows
    const auto list = rows();
    if (list.empty())
        return 0;
    const int last = static_cast<int>(list.size()) - 1;
    return std::min({m_vPos, positionFor(list, *this, last, clientHeight), last});
}

int SignalTree::positionForItemAtMiddle(const TreeItem* item, int clientHeight) const {
    const auto list = rows();
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return m_vPos;
    return positionFor(list, *this, static_cast<int>(it - list.begin()), clientHeight / 2);
}

// ---- Hit tests ------------------------------------------------------------------------------------

int SignalTree::rowTop(const TreeItem* item) const {
    const auto list = rows();
    int y = originY();
    for (TreeItem* row : list) {
        if (row == item)
            return y;
        y += rowHeight(row) + 1;
    }
    return y;
}

TreeItem* SignalTree::hitTest(int y, Hit* hit) const {
    if (hit)
        *hit = Hit::None;
    const auto list = rows();
    int top = 0;
    for (int i = m_vPos; i < static_cast<int>(list.size()); ++i) {
        const int h = rowHeight(list[i]);
        if (y > top && y < top + h) {
            if (hit)
                *hit = Hit::Inside;
            return list[i];
        }
        if (y == top + h || y == top + h + 1) {
            if (hit)
                *hit = Hit::Border;
            return list[i];
        }
        top += h + 1;
        if (top > y + 1)
            break;
    }
    return nullptr;
}

TreeItem* SignalTree::hitTestRow(int y) const {
    Hit hit;
    TreeItem* item = hitTest(y, &hit);
    return hit == Hit::Inside ? item : nullptr;
}

TreeItem* SignalTree::hitTestBorder(int y) const {
    Hit hit;
    TreeItem* item = hitTest(y, &hit);
    return hit == Hit::Border ? item : nullptr;
}

TreeItem* SignalTree::rowFrom(int y) const {
    const auto list = rows();
    int top = 0;
    for (int i = m_vPos; i < static_cast<int>(list.size()); ++i) {
        if (top >= y)
            return list[i];
        top += rowHeight(list[i]) + 1;
    }
    return nullptr;
}

TreeItem* SignalTree::rowAbove(int y) const {
    const auto list = rows();
    int top = 0;
    for (int i = m_vPos; i < static_cast<int>(list.size()); ++i) {
        const int h = rowHeight(list[i]);
        if (y >= top && y <= top + h + 1)
            return i > m_vPos ? list[i - 1] : nullptr;
        top += h + 1;
    }
    return nullptr;
}

// ---- Checks ---------------------------------------------------------------------------------------

void SignalTree::setChecked(TreeItem* item, bool on) {
    if (!item)
        return;
    item->checked = on;
    if (item->label)
        writeLabel(item->label, item->label->Selected, on ? 1 : 0);
}

void SignalTree::uncheckAll() {
    forEach([this](TreeItem* it) { setChecked(it, false); });
}

TreeItem* SignalTree::firstChecked() const {
    for (TreeItem* it = firstItem(); it; it = nextItem(it))
        if (it->checked)
            return it;
    return nullptr;
}

TreeItem* SignalTree::nextChecked(const TreeItem* item) const {
    for (TreeItem* it = nextItem(item); it; it = nextItem(it))
        if (it->checked)
            return it;
    return nullptr;
}

int SignalTree::countChecked() const {
    int n = 0;
    forEach([&n](TreeItem* it) { n += it->checked ? 1 : 0; });
    return n;
}

int SignalTree::levelOf(const TreeItem* item) const {
    if (item->parent)
        return 1;
    if (!item->children.empty() || (item->label && item->label->IsBus))
        return 0;
    return 2;
}

bool SignalTree::checkedItemsAlike() const {
    const TreeItem* first = firstChecked();
    if (!first || !nextChecked(first))
        return true;
    const int cls = first->label ? first->label->Class : -1;
    const int level = levelOf(first);
    for (const TreeItem* it = first; it; it = nextChecked(it)) {
        const int c = it->label ? it->label->Class : -1;
        if (c != cls || levelOf(it) != level)
            return false;
    }
    return true;
}

void SignalTree::checkAllShown() {
    forEach([this](TreeItem* it) {
        if (isShown(it))
            setChecked(it, true);
    });
}

void SignalTree::checkRange(TreeItem* clicked) {
    TreeItem* first = firstChecked();
    int state = 0; // 0 before the range, 1 inside it, 2 after it
    const TreeItem* endAt = nullptr;
    for (TreeItem* it = firstItem(); it; it = nextItem(it)) {
        if (!isShown(it))
            continue;
        if (state == 0) {
            if (it == first || it == clicked) {
                endAt = it == clicked ? (first ? first : clicked) : clicked;
                setChecked(it, true);
                state = it == endAt ? 2 : 1;
            }
        } else if (state == 1) {
            setChecked(it, true);
            if (it == endAt)
                state = 2;
        } else {
            setChecked(it, false);
        }
    }
}

} // namespace corvanta
