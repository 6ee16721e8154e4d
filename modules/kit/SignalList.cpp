/*
 * Builds and searches the device's list of label pointers. The adders make a label through
 * newLabel, set the bus fields of its kind and append it. Lookups go by index or by a linear scan
 * for the pointer. orderLabelsInPlace reorders some labels within the slots they already hold. The
 * enable routines keep each Enable flag within what the sample mode allows, and each bus follows
 * its members.
 */
#include "SignalList.h"

#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <new>

namespace {

SignalLabel* newLabel(SharedMemControlHandle* handle, int type, int defaultsClass, int busFlag, int imageIndex,
                      const std::string& name, const SignalLabelDefaults& defaults) {
    // Nothrow form: a failed allocation gives null here instead of an exception, so every adder
    // can just return null.
    auto* label = new (std::nothrow) SignalLabel;
    if (!label)
        return nullptr;
    doDefaultSignalLabelStruct(label, defaults, defaultsClass, busFlag);
    label->DeviceIndex = handle->DeviceIndex;
    label->Type = type;
    label->ImageIndex = imageIndex;
    label->Name = name;
    return label;
}

bool append(SharedMemControlHandle* handle, SignalLabel* label) {
    try {
        handle->SignalLabelArray.push_back(label);
        return true;
    } catch (...) {
        delete label;
        return false;
    }
}

} // namespace

SignalLabel* AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                       const std::string& name, int source, const SignalLabelDefaults& defaults) {
    if (!handle)
        return nullptr;
    SignalLabel* label = newLabel(handle, type, defaultsClass, 0, imageIndex, name, defaults);
    if (!label)
        return nullptr;
    label->IsBus = 0;
    label->IsBusMember = 0;
    label->pBus = nullptr;
    label->Source = source;
    label->FirstBit = label->BitIndex = -1;
    return append(handle, label) ? label : nullptr;
}

SignalLabel* AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                               SignalLabel* bus, int bitIndex, const std::string& name, int source,
                               const SignalLabelDefaults& defaults) {
    if (!handle || !bus)
        return nullptr;
    SignalLabel* label = newLabel(handle, type, defaultsClass, 0, imageIndex, name, defaults);
    if (!label)
        return nullptr;
    label->IsBus = 0;
    label->IsBusMember = 1;
    label->pBus = bus;
    label->FirstBit = label->BitIndex = bitIndex;
    label->Source = source;
    return append(handle, label) ? label : nullptr;
}

SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                    const std::string& name, const SignalLabelDefaults& defaults) {
    if (!handle)
        return nullptr;
    SignalLabel* label = newLabel(handle, type, defaultsClass, 1, imageIndex, name, defaults);
    if (!label)
        return nullptr;
    label->IsBus = 1;
    label->IsBusMember = 0;
    // A bus is its own pBus; members are found by comparing their pBus with the bus, as
    // checkAllChannelEnable does.
    label->pBus = label;
    label->Source = -1;
    label->FirstBit = label->BitIndex = -1;
    return append(handle, label) ? label : nullptr;
}

void RemoveAllSignalProbe(SharedMemControlHandle* handle) {
    if (!handle)
        return;
    for (SignalLabel* label : handle->SignalLabelArray) {
        FreeOneSignalLableData(label);
        delete label;
    }
    handle->SignalLabelArray.clear();
}

int GetFirstSelectChannel(const SharedMemControlHandle* handle) {
    return GetNextSelectChannel(handle, -1);
}

int GetNextSelectChannel(const SharedMemControlHandle* handle, int index) {
    // Index -1 starts the scan at 0, which is how GetFirstSelectChannel works; below -1 is refused
    // and null entries are passed over. With Selected set at 2 and 5: first gives 2, next after 2
    // gives 5, next after 5 gives -1.
    if (!handle || index < -1)
        return -1;
    const auto& list = handle->SignalLabelArray;
    for (std::size_t i = std::size_t(index + 1); i < list.size(); ++i)
        if (list[i] && list[i]->Selected)
            return int(i);
    return -1;
}

SignalLabel* GetChannelSPtr(const SharedMemControlHandle* handle, int index) {
    if (!handle || index < 0 || std::size_t(index) >= handle->SignalLabelArray.size())
        return nullptr;
    return handle->SignalLabelArray[std::size_t(index)];
}

int GetIndexFromSignalStructPtr(const SharedMemControlHandle* handle, const SignalLabel* label) {
    if (!handle || !label)
        return -1;
    const auto& list = handle->SignalLabelArray;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == label)
            return int(i);
    return -1;
}

namespace corvanta {

bool orderLabelsInPlace(std::vector<SignalLabel*>& list, const std::vector<SignalLabel*>& inOrder) {
    std::vector<SignalLabel*> present;
    std::vector<std::size_t> places;
    // Collects the labels of inOrder that are non-null and in the list, a repeat counting once,
    // with the position where each first appears.
    for (SignalLabel* label : inOrder) {
        const auto at = std::find(list.begin(), list.end(), label);
        if (label && at != list.end() && std::find(present.begin(), present.end(), label) == present.end()) {
            present.push_back(label);
            places.push_back(static_cast<std::size_t>(at - list.begin()));
        }
    }
    // The sorted positions receive the labels in the order of inOrder. With list A B C D and
    // inOrder D B, positions 3 and 1 become 1 and 3, so list[1] = D and list[3] = B, giving A D C
    // B and true.
    std::sort(places.begin(), places.end());
    bool changed = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        changed = changed || list[places[i]] != present[i];
        list[places[i]] = present[i];
    }
    return changed;
}

int setSignalEnable(SignalLabel* label, int on, bool doubleMode, const ChannelEnableRule& rule) {
    if (!label)
        return 0;
    // Only enabling is refused; turning a label off always succeeds, and a bus (Source -1) is
    // never refused.
    if (on && doubleMode && label->Source > rule.lastDoubleModeSource)
        return 0;
    label->Enable = on;
    return 1;
}

int signalCanEnable(const SignalLabel* label, bool doubleMode) {
    if (!label)
        return 0;
    // Looks at the class alone, not at the source or a rule.
    return doubleMode && label->Class == 1 ? 0 : 1;
}

int signalCanEnable(int source, bool doubleMode, const ChannelEnableRule& rule) {
    if (source < 0)
        return 0;
    return doubleMode && source > rule.lastDoubleModeSource ? 0 : 1;
}

int checkAllChannelEnable(SharedMemControlHandle* handle, bool doubleMode, const ChannelEnableRule& rule) {
    if (!handle)
        return 0;
    bool changed = false;
    auto setEnable = [&changed](SignalLabel* label, int on) {
        if (label->Enable != on) {
            label->Enable = on;
            changed = true;
        }
    };
    const auto& list = handle->SignalLabelArray;
    for (SignalLabel* label : list) {
        // Buses (Source -1) are skipped here; the second pass sets them from their members.
        if (!label || label->Source == -1)
            continue;
        if (doubleMode) {
            // With the default rule 17 and 9: source 20 is turned off, 12 turned on, 3 left as it
            // was.
            if (label->Source > rule.lastDoubleModeSource)
                setEnable(label, 0);
            else if (label->Source >= rule.firstForcedOnSource)
                setEnable(label, 1);
        } else {
            setEnable(label, 1);
        }
    }
    // Runs after the first pass, so a bus follows its members' new flags. A bus never counts
    // itself, since its IsBusMember is 0.
    for (SignalLabel* bus : list) {
        if (!bus || !bus->IsBus)
            continue;
        bool anyMember = false;
        for (const SignalLabel* label : list)
            if (label && label->IsBusMember && label->pBus == bus && label->Enable) {
                anyMember = true;
                break;
            }
        setEnable(bus, anyMember ? 1 : 0);
    }
    return changed ? 1 : 0;
}

} // namespace corvanta
