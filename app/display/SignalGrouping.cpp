#include "SignalGrouping.h"

#include "SignalNames.h"

#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <set>

namespace corvanta {

namespace {

constexpr int kBusImage = 4;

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
    tree.forEach([&](TreeItem* it) {
        const bool on = it->label && std::find(labels.begin(), labels.end(), it->label) != labels.end();
        if (it->checked != on)
            tree.setChecked(it, on);
    });
}

// Moves the item with the rules of a drop and reports a bus that it leaves empty.
void moveAndReport(SignalTree& tree, TreeItem* item, TreeItem* parent, SignalTree::Place place, TreeItem* sibling,
                   const GroupingServices& services) {
    TreeItem* oldParent = item->parent;
    if (!tree.reinsertItem(item, parent, place, sibling)) {
        tree.setChecked(item, false); // it stays where it is; the walk goes on with the next one
        return;
    }
    if (oldParent && oldParent->children.empty()) {
        if (services.busEmptied && oldParent->label)
            services.busEmptied(deviceOfItem(oldParent), oldParent->label);
        tree.deleteItem(oldParent);
    }
}

} // namespace

bool LabelNameFree(const SharedMemControlHandle* device, const std::string& name, const SignalLabel* ignore) {
    if (!device)
        return true;
    for (const SignalLabel* other : device->SignalLabelArray)
        if (other && other != ignore && ascii::equalsNoCase(other->Name, name))
            return false;
    return true;
}

bool GroupingServices::isFree(int deviceIndex, const std::string& name, const SignalLabel* ignore) const {
    if (nameFree)
        return nameFree(deviceIndex, name, ignore);
    return LabelNameFree(deviceOf(deviceIndex), name, ignore);
}

DeviceLabelLock::DeviceLabelLock(SharedMemControlHandle* device) {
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
        if (!it->label)
            return false;
        if (found == -1)
            found = it->label->DeviceIndex;
        else if (it->label->DeviceIndex != found)
            return false;
        if (!sources.insert(it->label->Source).second)
            return false;
    }
    if (device)
        *device = found;
    return found != -1;
}

bool CanDropInto(const SignalTree& tree, const TreeItem* target) {
    if (!target || !target->label)
        return false;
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

void SortChildren(SignalTree&, TreeItem* item) {
    if (!item)
        return;
    std::stable_sort(item->children.begin(), item->children.end(), [](const auto& a, const auto& b) {
        const std::string& x = a->label ? a->label->Name : a->text;
        const std::string& y = b->label ? b->label->Name : b->text;
        return CompareItemNames(x, y) < 0;
    });
}

void ReverseChildren(SignalTree& tree, TreeItem* item) {
    if (!item || item->children.size() < 2)
        return;
    std::vector<TreeItem*> order;
    for (const auto& child : item->children)
        order.push_back(child.get());
    for (std::size_t i = 1; i < order.size(); ++i)
        tree.reinsertItem(order[i], item, SignalTree::Place::FirstChild);
}

void SortOrReverseChildren(SignalTree& tree, TreeItem* item, int mode) {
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
    if (target == source || SignalTree::isInside(target, source))
        return DropVerdict::Beep;
    if (!source->children.empty() && target->parent)
        return DropVerdict::Beep;
    if (mode != DropInto)
        return DropVerdict::Move;
    if (source->parent)
        return DropVerdict::Beep;
    if (!CanDropInto(tree, target) || !tree.checkedItemsAlike() || (target->label && target->label->Class == 1))
        return DropVerdict::Refuse61448;
    return DropVerdict::Move;
}

void MoveCheckedItems(SignalTree& tree, TreeItem* target, int mode, const GroupingServices& services) {
    if (!tree.contains(target))
        return;
    while (TreeItem* item = tree.firstChecked()) {
        if (item == target || SignalTree::isInside(target, item)) {
            tree.setChecked(item, false); // cannot go next to itself or into itself
            continue;
        }
        if (mode == DropInto && item->children.empty())
            moveAndReport(tree, item, target, SignalTree::Place::LastChild, nullptr, services);
        else if (mode == DropBefore) {
            const auto& siblings = target->parent ? target->parent->children : tree.topLevel();
            const auto at =
                std::find_if(siblings.begin(), siblings.end(), [target](const auto& p) { return p.get() == target; });
            if (at == siblings.begin())
                moveAndReport(tree, item, target->parent, SignalTree::Place::FirstChild, nullptr, services);
            else
                moveAndReport(tree, item, nullptr, SignalTree::Place::After, std::prev(at)->get(), services);
        } else {
            moveAndReport(tree, item, nullptr, SignalTree::Place::After, target, services);
        }
        if (!tree.contains(target))
            return; // the target was a bus that this move emptied
    }
}

std::optional<std::string> MoveCheckedIntoBus(SignalTree& tree, TreeItem* bus, const GroupingServices& services) {
    std::vector<std::string> names;
    while (TreeItem* item = tree.firstChecked()) {
        if (item == bus || SignalTree::isInside(bus, item)) {
            tree.setChecked(item, false);
            continue;
        }
        names.push_back(item->label ? item->label->Name : item->text);
        moveAndReport(tree, item, bus, SignalTree::Place::LastChild, nullptr, services);
    }
    const int device = deviceOfItem(bus);
    const SignalLabel* busLabel = bus->label;
    return ProposeBusName(names, [&](const std::string& name) { return services.isFree(device, name, busLabel); });
}

std::vector<TreeItem*> CreateBusFromChecked(const std::vector<SignalTree*>& trees, const SignalTree& source,
                                            const GroupingServices& services) {
    const std::vector<SignalLabel*> labels = checkedLabels(source);
    if (labels.empty())
        return {};
    if (static_cast<int>(labels.size()) > MaxCheckedForBus && services.info)
        services.info(IdsManyChecked);

    std::vector<TreeItem*> made(trees.size(), nullptr);
    SignalLabel* busLabel = nullptr;
    for (std::size_t t = 0; t < trees.size(); ++t) {
        SignalTree& tree = *trees[t];
        checkLabels(tree, labels);
        int device = -1;
        if (!CheckedFromOneDevice(tree, &device)) {
            if (services.info)
                services.info(IdsCannotGroup);
            return {};
        }
        if (!services.enter("ShowLogicWaveEvent12"))
            continue;
        {
            DeviceLabelLock hold(services, device);
            if (!busLabel) {
                const std::string name = FirstFreeNumberedName(
                    "Bus", [&](const std::string& n) { return services.isFree(device, n, nullptr); });
                busLabel = services.addBus ? services.addBus(device, name) : nullptr;
                if (!busLabel) {
                    services.leave();
                    return {};
                }
                busLabel->DeviceIndex = device;
            }
            busLabel->Selected = 0;
            TreeItem* anchor = topLevelOf(tree.firstChecked());
            TreeItem* bus = tree.insertItem(nullptr, busLabel->Name, busLabel, kBusImage, kBusImage);
            if (anchor && anchor != bus)
                tree.reinsertItem(bus, nullptr, SignalTree::Place::After, anchor);
            bus->expanded = true;
            if (const std::optional<std::string> name = MoveCheckedIntoBus(tree, bus, services)) {
                busLabel->Name = *name;
                bus->text = *name;
            }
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
        for (SignalLabel* label : buses) {
            TreeItem* bus = tree->findSignalItem(label->DeviceIndex, label);
            if (!bus || bus->parent)
                continue;
            DeviceLabelLock hold(services, label->DeviceIndex);
            LiftChildren(*tree, bus);
            tree->deleteItem(bus);
        }
        services.leave();
    }
    for (SignalLabel* label : buses)
        DeleteSignalLabel(services.deviceOf(label->DeviceIndex), label);
    return static_cast<int>(buses.size());
}

void LiftChildren(SignalTree& tree, TreeItem* item) {
    if (!item || item->parent)
        return;
    TreeItem* after = item;
    while (!item->children.empty()) {
        TreeItem* member = item->children.front().get();
        // A dissolved bus's members keep longer texts than other moves do.
        tree.reinsertItem(member, nullptr, SignalTree::Place::After, after, LiftedItemTextChars);
        after = member;
    }
}

bool DeleteSignalLabel(SharedMemControlHandle* device, SignalLabel* label) {
    if (!device || !label)
        return false;
    DeviceLabelLock hold(device);
    auto& list = device->SignalLabelArray;
    const auto at = std::find(list.begin(), list.end(), label);
    if (at == list.end())
        return false;
    list.erase(at);
    for (SignalLabel* other : list) {
        if (other && other->pBus == label) {
            other->pBus = nullptr;
            other->IsBusMember = 0;
            other->BitIndex = -1;
        }
    }
    FreeOneSignalLableData(label);
    delete label;
    return true;
}

// ---- Names ------------------------------------------------------------------------------------------

std::vector<SignalLabel*> RenameChecked(SignalTree& tree, const std::string& typed, const GroupingServices& services) {
    std::vector<SignalLabel*> renamed;
    const std::vector<TreeItem*> items = checkedItems(tree);
    const int k = static_cast<int>(items.size());
    for (int i = 0; i < k; ++i) {
        TreeItem* item = items[static_cast<std::size_t>(i)];
        SignalLabel* label = item->label;
        if (!label)
            continue;
        const int device = label->DeviceIndex;
        DeviceLabelLock hold(services, device);
        const std::string name =
            RenamedName(typed, k, i, [&](const std::string& n) { return services.isFree(device, n, label); });
        label->Name = name;
        item->text = name;
        renamed.push_back(label);
    }
    return renamed;
}

// ---- Labels -----------------------------------------------------------------------------------------

bool WriteTreeToLabels(const SignalTree& tree) {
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
        label->CurrentLevel = 255;
        label->CurrentTime = 0;
        label->BusValueText.clear();
        label->FirstSegment = 1;
        if (label->OnScreen[row])
            label->DenseRun = 0;
        if (!item->children.empty() || label->IsBus) {
            label->IsBusMember = 0;
            bus = label;
            members = 0;
            shown = 0;
            busMembers.push_back({device, label, {}});
        } else if (item->parent) {
            label->FirstBit = members++;
            label->pBus = item->parent->label ? item->parent->label : bus;
            if (!busMembers.empty() && busMembers.back().bus == label->pBus && busMembers.back().device == device)
                busMembers.back().inOrder.push_back(label);
            label->IsBusMember = 1;
            if (label->CreatedFlag) {
                label->BitIndex = shown++;
                if (label->pBus)
                    label->pBus->BusValueText.insert(label->pBus->BusValueText.begin(), ' ');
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
    for (const Members& m : busMembers) {
        if (!m.device || m.inOrder.size() < 2)
            continue;
        DeviceLabelLock hold(m.device);
        orderLabelsInPlace(m.device->SignalLabelArray, m.inOrder);
    }
    return true;
}

} // namespace corvanta
