/*
 * Groups the signals of the signal trees into buses and back, moves and renames checked tree
 * items, and writes a tree's structure back into its signal labels. Most commands start from a
 * tree's checked items, walked depth first. A move collects items through checkedCandidates,
 * places them with reinsertItems, then deletes parents it emptied through dropEmptiedParents. Name
 * tests use TakenNames, a lowercase count of one device's label names built once per command.
 * Device label lists are changed while a DeviceLabelLock holds the device's mutex. Commands over
 * several trees bracket each tree with services.enter and services.leave.
 */
#include "SignalGrouping.h"

#include "SignalNames.h"

#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/NoLevel.h"
#include "store/SharedMemControlHandle.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace corvanta {

namespace {

constexpr int kBusImage = 4;

// -1 when the item or its label is missing. This is the device used for a bus item's name tests
// and for the busEmptied report.
int deviceOfItem(const TreeItem* item) {
    return item && item->label ? item->label->DeviceIndex : -1;
}

TreeItem* topLevelOf(TreeItem* item) {
    while (item && item->parent)
        item = item->parent;
    return item;
}

std::vector<TreeItem*> checkedItems(const SignalTree& tree) {
    std::vector<TreeItem*> out;
    for (TreeItem* it = tree.firstChecked(); it; it = tree.nextChecked(it))
        out.push_back(it);
    return out;
}

// The labels checked in `source`, in its depth-first order.
std::vector<SignalLabel*> checkedLabels(const SignalTree& source) {
    std::vector<SignalLabel*> out;
    for (TreeItem* it : checkedItems(source))
        if (it->label)
            out.push_back(it->label);
    return out;
}

// Checks exactly the items of `tree` that carry one of the labels.
void checkLabels(SignalTree& tree, const std::vector<SignalLabel*>& labels) {
    const std::unordered_set<const SignalLabel*> wanted(labels.begin(), labels.end());
    // setChecked is called only where the state differs, so items already in the wanted state are
    // not touched.
    tree.forEach([&](TreeItem* it) {
        const bool on = it->label && wanted.count(it->label) != 0;
        if (it->checked != on)
            tree.setChecked(it, on);
    });
}

// The checked items as moves take them, one after another, depth first: an item inside one taken
// before goes with it (the move unchecks it). `refuse` marks those that cannot move.
// An item that would move to where it already stands (`staysIfFirst`, when it is the first to
// move) is refused too.
struct MoveCandidate {
    TreeItem* item;
    bool refused;
};
std::vector<MoveCandidate> checkedCandidates(const SignalTree& tree, const std::function<bool(const TreeItem*)>& refuse,
                                             const TreeItem* staysIfFirst = nullptr) {
    std::vector<MoveCandidate> out;
    // staysIfFirst is refused only while nothing has moved yet. Once an earlier item has been
    // placed, that item no longer stands where it would go.
    bool moving = false;
    TreeItem* it = tree.firstItem();
    while (it) {
        if (!it->checked) {
            it = tree.nextItem(it);
        } else if (refuse(it) || (!moving && it == staysIfFirst)) {
            out.push_back({it, true});
            it = tree.nextItem(it);
        } else {
            moving = true;
            out.push_back({it, false});
            // The subtree is skipped: checked descendants travel with their parent and are not
            // listed on their own.
            it = tree.nextItemAfterSubtree(it);
        }
    }
    return out;
}

// The checked items that move; those refused are unchecked and stay.
std::vector<TreeItem*> checkedForMove(SignalTree& tree, const std::function<bool(const TreeItem*)>& refuse) {
    std::vector<TreeItem*> out;
    for (const MoveCandidate& c : checkedCandidates(tree, refuse)) {
        if (c.refused)
            tree.setChecked(c.item, false);
        else
            out.push_back(c.item);
    }
    return out;
}

// After a move: each old parent left without children loses its item and is reported, in the
// order in which their last member left.
void dropEmptiedParents(SignalTree& tree, const std::vector<TreeItem*>& moved, const std::vector<TreeItem*>& oldParents,
                        const GroupingServices& services) {
    std::unordered_map<const TreeItem*, std::size_t> last;
    // The index of the last moved item of each old parent. Only at that index is the parent
    // tested, so each emptied parent is reported once.
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (oldParents[i])
            last[oldParents[i]] = i;
    std::vector<TreeItem*> emptied;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        TreeItem* parent = oldParents[i];
        // Skipped: a parent that is not at its last member yet, one already deleted from the tree,
        // or one that still has children.
        if (!parent || last[parent] != i || !tree.contains(parent) || !parent->children.empty())
            continue;
        if (services.busEmptied && parent->label)
            services.busEmptied(deviceOfItem(parent), parent->label);
        emptied.push_back(parent);
    }
    // All emptied parents are deleted in one call, after every report has been made.
    tree.deleteItems(emptied);
}

// The names of one device's labels, letter case ignored, so that many candidate names are tested
// without asking the device's whole list for each. Without the device's control block each
// question goes to the services.
class TakenNames {
public:
    TakenNames(const GroupingServices& services, int device) : m_services(services), m_device(device) {
        const SharedMemControlHandle* d = services.deviceOf(device);
        // Without the device's control block, isFree goes to the services for each name and rename
        // does nothing.
        m_listed = d != nullptr;
        if (!d)
            return;
        for (const SignalLabel* label : d->SignalLabelArray)
            if (label) {
                ++m_count[ascii::toLower(label->Name)];
                m_labels.insert(label);
            }
    }
    bool isFree(const std::string& name, const SignalLabel* ignore) const {
        if (!m_listed)
            return m_services.isFree(m_device, name, ignore);
        const std::string key = ascii::toLower(name);
        const auto at = m_count.find(key);
        int n = at == m_count.end() ? 0 : at->second;
        // The ignored label's own name does not count against it. Example: renaming "Bus1" to
        // "bus1" finds a count of 1, the ignored label matches, so the count drops to 0 and the
        // name is free.
        if (ignore && m_labels.count(ignore) && ascii::equalsNoCase(ignore->Name, name))
            --n;
        return n <= 0;
    }
    // A label of the list changes its name (its new name must be known before the next test).
    void rename(const SignalLabel* label, const std::string& from, const std::string& to) {
        if (!m_listed || !m_labels.count(label))
            return;
        // Counts move from the old lowercase name to the new one, so the next candidate in the
        // same command sees the new name as taken.
        --m_count[ascii::toLower(from)];
        ++m_count[ascii::toLower(to)];
    }
    NameFree freeIgnoring(const SignalLabel* ignore) const {
        // The returned function keeps a pointer to this object, so it must not outlive the
        // TakenNames.
        return [this, ignore](const std::string& name) { return isFree(name, ignore); };
    }

private:
    const GroupingServices& m_services;
    int m_device;
    bool m_listed = false;
    std::unordered_map<std::string, int> m_count;
    std::unordered_set<const SignalLabel*> m_labels;
};

} // namespace

bool LabelNameFree(const SharedMemControlHandle* device, const std::string& name, const SignalLabel* ignore) {
    // A null device reports every name as free. Otherwise names are compared ignoring letter case,
    // skipping `ignore`.
    if (!device)
        return true;
    for (const SignalLabel* other : device->SignalLabelArray)
        if (other && other != ignore && ascii::equalsNoCase(other->Name, name))
            return false;
    return true;
}

bool GroupingServices::isFree(int deviceIndex, const std::string& name, const SignalLabel* ignore) const {
    // A nameFree callback, when set, replaces the scan of the device's list.
    if (nameFree)
        return nameFree(deviceIndex, name, ignore);
    return LabelNameFree(deviceOf(deviceIndex), name, ignore);
}

DeviceLabelLock::DeviceLabelLock(SharedMemControlHandle* device) {
    // m_device is set only when the lock succeeds, so the destructor unlocks only a mutex this
    // object holds.
    if (device && device->hFreeMutex && device->hFreeMutex->lock(-1))
        m_device = device;
}

DeviceLabelLock::~DeviceLabelLock() {
    if (m_device)
        m_device->hFreeMutex->unlock();
}

// ---- Checks -----------------------------------------------------------------------------------------

bool CheckedFromOneDevice(const SignalTree& tree, int* device) {
    int found = -1;
    std::set<int> sources;
    for (TreeItem* it : checkedItems(tree)) {
        // Refused: an item without a label, labels of two devices, or two labels with the same
        // Source.
        if (!it->label)
            return false;
        if (found == -1)
            found = it->label->DeviceIndex;
        else if (it->label->DeviceIndex != found)
            return false;
        if (!sources.insert(it->label->Source).second)
            return false;
    }
    // With nothing checked, found stays -1: *device receives -1 and the result is false.
    if (device)
        *device = found;
    return found != -1;
}

bool CanDropInto(const SignalTree& tree, const TreeItem* target) {
    if (!target || !target->label)
        return false;
    // The target's present members are counted first, so a checked signal whose Source matches a
    // member's Source is refused.
    std::set<int> sources;
    for (const auto& member : target->children)
        if (member->label)
            sources.insert(member->label->Source);
    for (TreeItem* it : checkedItems(tree)) {
        if (!it->label || it->label->DeviceIndex != target->label->DeviceIndex)
            return false;
        if (!sources.insert(it->label->Source).second)
            return false;
    }
    return true;
}

// ---- Order ------------------------------------------------------------------------------------------

void SortChildren(SignalTree& tree, TreeItem* item) {
    if (!item)
        return;
    // Stable, so items with equal names keep their order. A label's Name is used, and an item's
    // text when it has no label.
    std::stable_sort(item->children.begin(), item->children.end(), [](const auto& a, const auto& b) {
        const std::string& x = a->label ? a->label->Name : a->text;
        const std::string& y = b->label ? b->label->Name : b->text;
        return CompareItemNames(x, y) < 0;
    });
    tree.childrenReordered(item);
}

void ReverseChildren(SignalTree& tree, TreeItem* item) {
    if (!item || item->children.size() < 2)
        return;
    // Every child after the first is re-inserted as the first child in turn: the order reverses
    // and all but the old first child are fresh re-insertions.
    std::vector<TreeItem*> order;
    for (const auto& child : item->children)
        order.push_back(child.get());
    // The children from last to first, without the old first child, which stays in place.
    std::vector<TreeItem*> moved(order.rbegin(), order.rend() - 1);
    tree.reinsertItems(moved, item, SignalTree::Place::FirstChild);
}

void SortOrReverseChildren(SignalTree& tree, TreeItem* item, int mode) {
    // Mode 0 sorts; any other mode reverses.
    if (mode == 0)
        SortChildren(tree, item);
    else
        ReverseChildren(tree, item);
}

std::vector<TreeItem*> CheckedParents(const SignalTree& tree) {
    std::vector<TreeItem*> out;
    for (TreeItem* it : checkedItems(tree))
        if (!it->children.empty())
            out.push_back(it);
    return out;
}

// ---- Moves ------------------------------------------------------------------------------------------

DropVerdict CheckDrop(const SignalTree& tree, const TreeItem* source, const TreeItem* target, int mode) {
    if (!source || !target)
        return DropVerdict::Nothing;
    // Dropping onto itself or into its own subtree beeps.
    if (target == source || SignalTree::isInside(target, source))
        return DropVerdict::Beep;
    // An item with children may only move among the top-level items.
    if (!source->children.empty() && target->parent)
        return DropVerdict::Beep;
    if (mode != DropInto)
        return DropVerdict::Move;
    // Only a top-level item may be dropped into another item.
    if (source->parent)
        return DropVerdict::Beep;
    // Refused when the checked items fail CanDropInto, when they are not alike, or when the
    // target's label is of Class 1.
    if (!CanDropInto(tree, target) || !tree.checkedItemsAlike() || (target->label && target->label->Class == 1))
        return DropVerdict::Refuse61448;
    return DropVerdict::Move;
}

void MoveCheckedItems(SignalTree& tree, TreeItem* target, int mode, const GroupingServices& services) {
    if (!tree.contains(target))
        return;
    // The item right before the target: dropped before the target as the first, it stays.
    TreeItem* previous = nullptr;
    if (mode == DropBefore) {
        const auto& siblings = target->parent ? target->parent->children : tree.topLevel();
        // The loop starts at 1, so the first sibling has no previous item.
        for (std::size_t i = 1; i < siblings.size() && !previous; ++i)
            if (siblings[i].get() == target)
                previous = siblings[i - 1].get();
    }
    // The items in the order the moves take them; an item cannot go next to itself or into itself.
    const std::vector<MoveCandidate> found = checkedCandidates(
        tree, [target](const TreeItem* it) { return it == target || SignalTree::isInside(target, it); }, previous);
    // Where each goes. A move that takes the target's last member away deletes the target and ends
    // the command: the later items stay where they are, still checked.
    std::vector<TreeItem*> into, before, after, moved, oldParents;
    // Tracks how many children the target will have as the moves are taken in turn. Example: the
    // target has one child C and C is moved before it. The count falls to 0, C is recorded and the
    // loop stops.
    std::size_t targetChildren = target->children.size();
    for (const MoveCandidate& c : found) {
        TreeItem* item = c.item;
        if (c.refused) {
            tree.setChecked(item, false);
            continue;
        }
        // Under DropInto only leaf items go into the target; items with children are placed after
        // it.
        const bool goesInto = mode == DropInto && item->children.empty();
        const bool leavesTarget = item->parent == target;
        if (leavesTarget)
            --targetChildren;
        if (goesInto)
            ++targetChildren;
        (goesInto ? into : mode == DropBefore ? before : after).push_back(item);
        moved.push_back(item);
        oldParents.push_back(item->parent);
        // Items after this point are neither moved nor unchecked.
        if (leavesTarget && targetChildren == 0)
            break;
    }
    // Each item before the target goes right before it, so they keep their order.
    tree.reinsertItems(before, nullptr, SignalTree::Place::Before, target);
    tree.reinsertItems(into, target, SignalTree::Place::LastChild);
    // Each item after the target goes right after it: the last one moved stands first.
    std::reverse(after.begin(), after.end());
    tree.reinsertItems(after, nullptr, SignalTree::Place::After, target);
    dropEmptiedParents(tree, moved, oldParents, services);
}

namespace {

std::optional<std::string> moveCheckedIntoBus(SignalTree& tree, TreeItem* bus, const GroupingServices& services,
                                              const TakenNames& taken) {
    // The bus and anything inside it are refused; refused items are unchecked and stay where they
    // are.
    const std::vector<TreeItem*> items =
        checkedForMove(tree, [bus](const TreeItem* it) { return it == bus || SignalTree::isInside(bus, it); });
    std::vector<std::string> names;
    std::vector<TreeItem*> oldParents;
    names.reserve(items.size());
    oldParents.reserve(items.size());
    for (const TreeItem* item : items) {
        // Names are taken before the items move: the label's name, or the item text when there is
        // no label.
        names.push_back(item->label ? item->label->Name : item->text);
        oldParents.push_back(item->parent);
    }
    tree.reinsertItems(items, bus, SignalTree::Place::LastChild);
    dropEmptiedParents(tree, items, oldParents, services);
    // The bus's own label is ignored, so its current name counts as free.
    return ProposeBusName(names, taken.freeIgnoring(bus->label));
}

} // namespace

std::optional<std::string> MoveCheckedIntoBus(SignalTree& tree, TreeItem* bus, const GroupingServices& services) {
    return moveCheckedIntoBus(tree, bus, services, TakenNames(services, deviceOfItem(bus)));
}

std::vector<TreeItem*> CreateBusFromChecked(const std::vector<SignalTree*>& trees, const SignalTree& source,
                                            const GroupingServices& services) {
    const std::vector<SignalLabel*> labels = checkedLabels(source);
    if (labels.empty())
        return {};
    // Only a notice; the command goes on.
    if (static_cast<int>(labels.size()) > MaxCheckedForBus && services.info)
        services.info(IdsManyChecked);

    std::vector<TreeItem*> made(trees.size(), nullptr);
    SignalLabel* busLabel = nullptr;
    for (std::size_t t = 0; t < trees.size(); ++t) {
        SignalTree& tree = *trees[t];
        checkLabels(tree, labels);
        int device = -1;
        // A tree whose checked items cannot form one bus ends the command with an empty result.
        // Trees handled before it keep the bus made for them.
        if (!CheckedFromOneDevice(tree, &device)) {
            if (services.info)
                services.info(IdsCannotGroup);
            return {};
        }
        // A tree that cannot be entered is skipped, and its slot in the result stays null.
        if (!services.enter("ShowLogicWaveEvent12"))
            continue;
        {
            DeviceLabelLock hold(services, device);
            // One bus label is made, for the first tree entered, and that label is shared by every
            // later tree.
            if (!busLabel) {
                const std::string name =
                    FirstFreeNumberedName("Bus", TakenNames(services, device).freeIgnoring(nullptr));
                busLabel = services.addBus ? services.addBus(device, name) : nullptr;
                // Without addBus, or when it gives no label, the tree is left and an empty result
                // is returned.
                if (!busLabel) {
                    services.leave();
                    return {};
                }
                busLabel->DeviceIndex = device;
            }
            busLabel->Selected = 0;
            // The new bus is placed right after the top-level item of the first checked item.
            TreeItem* anchor = topLevelOf(tree.firstChecked());
            TreeItem* bus = tree.insertItem(nullptr, busLabel->Name, busLabel, kBusImage, kBusImage);
            if (anchor && anchor != bus)
                tree.reinsertItem(bus, nullptr, SignalTree::Place::After, anchor);
            bus->expanded = true;
            // The bus takes the name proposed from its members' names only when ProposeBusName
            // gives one.
            if (const std::optional<std::string> name =
                    moveCheckedIntoBus(tree, bus, services, TakenNames(services, device))) {
                busLabel->Name = *name;
                bus->text = *name;
            }
            // The new bus is left checked.
            tree.setChecked(bus, true);
            made[t] = bus;
        }
        services.leave();
    }
    return made;
}

int DissolveCheckedBuses(const std::vector<SignalTree*>& trees, const SignalTree& source,
                         const GroupingServices& services) {
    std::vector<SignalLabel*> buses;
    for (TreeItem* it : checkedItems(source))
        if (it->label && (it->label->IsBus || !it->children.empty()))
            buses.push_back(it->label);
    if (buses.empty())
        return 0;
    for (SignalTree* tree : trees) {
        if (!services.enter("ShowLogicWaveEvent9"))
            continue;
        std::vector<TreeItem*> items;
        std::set<int> devices;
        for (SignalLabel* label : buses) {
            TreeItem* bus = tree->findSignalItem(label->DeviceIndex, label);
            // Only top-level bus items of this tree are lifted.
            if (!bus || bus->parent)
                continue;
            items.push_back(bus);
            devices.insert(label->DeviceIndex);
        }
        {
            // One lock per device, taken in ascending device order and held across the whole lift.
            std::vector<std::unique_ptr<DeviceLabelLock>> hold;
            for (int d : devices)
                hold.push_back(std::make_unique<DeviceLabelLock>(services, d));
            // A dissolved bus's members keep longer texts than other moves do.
            tree->liftAndRemove(items, LiftedItemTextChars);
        }
        services.leave();
    }
    // The labels are deleted only after every tree has lifted their items.
    std::map<int, std::vector<SignalLabel*>> byDevice;
    for (SignalLabel* label : buses)
        byDevice[label->DeviceIndex].push_back(label);
    for (const auto& [device, labels] : byDevice)
        DeleteSignalLabels(services.deviceOf(device), labels);
    // The number of checked bus labels, whether or not any tree held them.
    return static_cast<int>(buses.size());
}

void LiftChildren(SignalTree& tree, TreeItem* item) {
    // Only a top-level item with children is lifted.
    if (!item || item->parent || item->children.empty())
        return;
    std::vector<TreeItem*> members;
    for (const auto& child : item->children)
        members.push_back(child.get());
    // A dissolved bus's members keep longer texts than other moves do.
    tree.reinsertItems(members, nullptr, SignalTree::Place::After, item, LiftedItemTextChars);
}

bool DeleteSignalLabel(SharedMemControlHandle* device, SignalLabel* label) {
    // True only when exactly one label was removed.
    return DeleteSignalLabels(device, {label}) == 1;
}

int DeleteSignalLabels(SharedMemControlHandle* device, const std::vector<SignalLabel*>& labels) {
    if (!device || labels.empty())
        return 0;
    DeviceLabelLock hold(device);
    std::unordered_set<const SignalLabel*> doomed;
    for (SignalLabel* label : labels)
        if (label)
            doomed.insert(label);
    auto& list = device->SignalLabelArray;
    std::vector<SignalLabel*> gone;
    auto keep = list.begin();
    // Compacts the list in place, keeping the order of the labels that stay. Example: [a, b, c]
    // with b doomed becomes [a, c].
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it && doomed.count(*it)) {
            doomed.erase(*it); // a label listed twice is freed once
            gone.push_back(*it);
        } else {
            *keep++ = *it;
        }
    }
    list.erase(keep, list.end());
    if (gone.empty())
        return 0;
    const std::unordered_set<const SignalLabel*> freed(gone.begin(), gone.end());
    // Members of a removed bus are detached (no bus, no bit index) before any label is freed.
    for (SignalLabel* other : list) {
        if (other && other->pBus && freed.count(other->pBus)) {
            other->pBus = nullptr;
            other->IsBusMember = 0;
            other->BitIndex = -1;
        }
    }
    // Freed only after the list and every member pointer no longer refer to them.
    for (SignalLabel* label : gone) {
        FreeOneSignalLableData(label);
        delete label;
    }
    return static_cast<int>(gone.size());
}

// ---- Names ------------------------------------------------------------------------------------------

std::vector<SignalLabel*> RenameChecked(SignalTree& tree, const std::string& typed, const GroupingServices& services) {
    std::vector<SignalLabel*> renamed;
    const std::vector<TreeItem*> items = checkedItems(tree);
    // k and i count every checked item, including those without a label, and both are passed to
    // RenamedName.
    const int k = static_cast<int>(items.size());
    std::map<int, std::unique_ptr<TakenNames>> taken; // per device, made on first use
    for (int i = 0; i < k; ++i) {
        TreeItem* item = items[static_cast<std::size_t>(i)];
        SignalLabel* label = item->label;
        if (!label)
            continue;
        const int device = label->DeviceIndex;
        // Each label is renamed under its own device's lock.
        DeviceLabelLock hold(services, device);
        auto& names = taken[device];
        if (!names)
            names = std::make_unique<TakenNames>(services, device);
        const std::string name = RenamedName(typed, k, i, names->freeIgnoring(label));
        // Counts are updated before the name is assigned, so the old name still matches the count
        // being lowered.
        names->rename(label, label->Name, name);
        label->Name = name;
        item->text = name;
        renamed.push_back(label);
    }
    return renamed;
}

// ---- Labels -----------------------------------------------------------------------------------------

bool WriteTreeToLabels(const SignalTree& tree) {
    // An empty tree changes nothing and gives false.
    if (tree.empty())
        return false;
    const int row = tree.paneRow();
    SignalLabel* bus = nullptr;
    int members = 0;
    int shown = 0;
    // Each bus's members in the tree's order, to put the device's list in that order too.
    struct Members {
        SharedMemControlHandle* device;
        SignalLabel* bus;
        std::vector<SignalLabel*> inOrder;
    };
    std::vector<Members> busMembers;
    for (TreeItem* item = tree.firstItem(); item; item = tree.nextItem(item)) {
        SignalLabel* label = item->label;
        if (!label)
            continue;
        SharedMemControlHandle* device = tree.deviceLookup ? tree.deviceLookup(label->DeviceIndex) : nullptr;
        DeviceLabelLock hold(device);
        // Per-render state of the trace is reset for every label of the tree.
        label->CurrentLevel = NoLevel;
        label->CurrentTime = 0;
        label->BusValueText.clear();
        label->FirstSegment = 1;
        if (label->OnScreen[row])
            label->DenseRun = 0;
        // A bus starts a new count: the items that follow are its members.
        if (!item->children.empty() || label->IsBus) {
            label->IsBusMember = 0;
            bus = label;
            members = 0;
            shown = 0;
            busMembers.push_back({device, label, {}});
        } else if (item->parent) {
            // FirstBit counts every member; BitIndex counts only members with CreatedFlag.
            // Example: members a (created), b (not created), c (created) get FirstBit 0, 1, 2 and
            // BitIndex 0, -1, 1, and the bus text gets 2 blanks.
            label->FirstBit = members++;
            // The parent item's label, or the last bus met when the parent has no label.
            label->pBus = item->parent->label ? item->parent->label : bus;
            // A member is recorded only under the last bus of the same device.
            if (!busMembers.empty() && busMembers.back().bus == label->pBus && busMembers.back().device == device)
                busMembers.back().inOrder.push_back(label);
            label->IsBusMember = 1;
            if (label->CreatedFlag) {
                label->BitIndex = shown++;
                if (label->pBus)
                    label->pBus->BusValueText.push_back(' '); // blanks only: the front or the end alike
            } else {
                label->BitIndex = -1;
            }
        } else {
            label->pBus = nullptr;
            label->BitIndex = -1;
            label->IsBusMember = 0;
        }
    }
    // A document writes the labels in the list's order and the tree is built again from it: a bus
    // whose members the user reordered comes back in that order only when the list has it.
    // One pass over each device's list for all of its buses: where each label stands.
    std::map<SharedMemControlHandle*, std::vector<const Members*>> byDevice;
    for (const Members& m : busMembers)
        if (m.device && m.inOrder.size() >= 2)
            byDevice[m.device].push_back(&m);
    for (const auto& [device, buses] : byDevice) {
        DeviceLabelLock hold(device);
        auto& list = device->SignalLabelArray;
        std::unordered_map<const SignalLabel*, std::size_t> placeOf;
        for (std::size_t i = 0; i < list.size(); ++i)
            placeOf.emplace(list[i], i);
        for (const Members* m : buses) {
            // The members' places in the list, filled again in the tree's order.
            std::vector<SignalLabel*> present;
            std::vector<std::size_t> places;
            std::unordered_set<const SignalLabel*> seen;
            for (SignalLabel* label : m->inOrder) {
                const auto at = placeOf.find(label);
                // Labels missing from the list, or met twice, are left out.
                if (label && at != placeOf.end() && seen.insert(label).second) {
                    present.push_back(label);
                    places.push_back(at->second);
                }
            }
            // The places the members already hold are refilled in tree order. Example: list [x, b,
            // y, a] with tree order a, b uses places 1 and 3 and gives [x, a, y, b]; other labels
            // stay put.
            std::sort(places.begin(), places.end());
            for (std::size_t i = 0; i < places.size(); ++i) {
                list[places[i]] = present[i];
                // Kept current for later buses of the same device.
                placeOf[present[i]] = places[i];
            }
        }
    }
    return true;
}

} // namespace corvanta
