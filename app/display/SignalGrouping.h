#pragma once
#include "SignalTree.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

// Building buses out of signals, moving signals between buses and places, sorting and reversing a
// bus's members, renaming, and writing the tree's structure into the labels. The tree's structure
// is the authority for bus membership and bit order (the first child is bit 0); the labels follow
// it at the next paint (WriteTreeToLabels). Engine code: CInstrumentTreeCtrl and the view call it
// and do the painting, the boxes and the messages.
//
// Every change of a label (name, membership, the device's label list) is made while holding the
// label's device's Free mutex: the render workers and the device's acquisition thread read the
// labels under it.
namespace corvanta {

// The string ids of the grouping's messages.
inline constexpr unsigned IdsCannotGroup = 61448;  // mixed devices, a repeated source, mixed kinds
inline constexpr unsigned IdsManyChecked = 61464;  // more than 64 signals checked (no refusal)
inline constexpr unsigned IdsInvalidInput = 61446; // a rejected typed value
inline constexpr int MaxCheckedForBus = 64;

// Where a dragged item is dropped relative to the row under the pointer.
enum DropMode : int { DropBefore = 0, DropInto = 1, DropAfter = 2 };

// What the grouping needs of the program around it.
struct GroupingServices {
    // The device's control block (its Free mutex guards the labels); null outside the list.
    std::function<SharedMemControlHandle*(int device)> device;
    // The device manager's AddBus (device, 1, 0, 4, name): a logic bus label appended to the
    // device's list (the caller holds the device's mutex). Null when the device made none.
    std::function<SignalLabel*(int device, const std::string& name)> addBus;
    // Whether no label of the device other than `ignore` has the name, letter case ignored
    // (AnyDeviceIsSameChannelName). Unset: every label of the device's list is asked directly.
    std::function<bool(int device, const std::string& name, const SignalLabel* ignore)> nameFree;
    // A bus left without members by a move (WMU_DELETE_SIGNAL_LABEL to the view pane).
    std::function<void(int device, SignalLabel* bus)> busEmptied;
    // An information box with a string of the language bundle.
    std::function<void(unsigned id)> info;
    // The display gate around each structural change: false when the wait failed (the error box
    // with the tag is shown by the callee); the step is then skipped.
    std::function<bool(const char* tag)> enterGate;
    std::function<void()> leaveGate;

    SharedMemControlHandle* deviceOf(int index) const { return device ? device(index) : nullptr; }
    bool isFree(int device, const std::string& name, const SignalLabel* ignore) const;
    bool enter(const char* tag) const { return !enterGate || enterGate(tag); }
    void leave() const {
        if (leaveGate)
            leaveGate();
    }
};

bool LabelNameFree(const SharedMemControlHandle* device, const std::string& name, const SignalLabel* ignore);

// Holds a device's Free mutex (waiting without limit) for its lifetime; nothing for no device.
class DeviceLabelLock {
public:
    explicit DeviceLabelLock(SharedMemControlHandle* device);
    DeviceLabelLock(const GroupingServices& services, int device) : DeviceLabelLock(services.deviceOf(device)) {}
    ~DeviceLabelLock();
    DeviceLabelLock(const DeviceLabelLock&) = delete;
    DeviceLabelLock& operator=(const DeviceLabelLock&) = delete;
    bool held() const { return m_device != nullptr; }

private:
    SharedMemControlHandle* m_device = nullptr;
};

// ---- Checks -----------------------------------------------------------------------------------------
// All checked labels belong to one device (its index in `device`) and no two share a source.
bool CheckedFromOneDevice(const SignalTree& tree, int* device);
// The checked items may become members of the bus `target`: all of its device, no source twice
// among them and the bus's members.
bool CanDropInto(const SignalTree& tree, const TreeItem* target);

// ---- Order ------------------------------------------------------------------------------------------
// Sorts an item's children (not deeper) by CompareItemNames of their labels' names.
void SortChildren(SignalTree& tree, TreeItem* item);
// Reverses an item's children: each child after the first is re-inserted as the first child.
void ReverseChildren(SignalTree& tree, TreeItem* item);
// SortChildren (mode 0) or ReverseChildren (mode 1).
void SortOrReverseChildren(SignalTree& tree, TreeItem* item, int mode);
// The checked items that have children, depth first (what sorting and reversing act on).
std::vector<TreeItem*> CheckedParents(const SignalTree& tree);

// ---- Moves ------------------------------------------------------------------------------------------
// The verdict on dropping the checked items (first checked: `source`) on `target`.
enum class DropVerdict { Move, Nothing, Beep, Refuse61448 };
DropVerdict CheckDrop(const SignalTree& tree, const TreeItem* source, const TreeItem* target, int mode);

// Moves every checked item, depth first, each taken after the one before has moved: a leaf dropped
// into `target` becomes its last child; anything else goes under the target's parent, before the
// target or right after it (so several items moved after a target end up in reverse order), with
// its children. A bus left without members loses its item and is reported (busEmptied).
void MoveCheckedItems(SignalTree& tree, TreeItem* target, int mode, const GroupingServices& services);

// Moves every checked item into `bus` as its last children and proposes the bus's name from the
// members' names (ProposeBusName; the bus label itself does not make a name taken).
std::optional<std::string> MoveCheckedIntoBus(SignalTree& tree, TreeItem* bus, const GroupingServices& services);

// Creates a bus from the checked signals of `source` in every tree (trees[0] first; `source` is
// one of them): the bus label is made once (named "Bus<n>", the first free), its item goes after
// the first checked item of each tree, the checked items become its members and the bus takes the
// proposed name. Every tree works on the signals checked in `source`, so the bus has the same name
// and members everywhere. More than 64 checked signals: information 61464, then on. Signals of
// several devices or a repeated source: information 61448 and nothing more (trees done stay done).
// Returns the bus item of each tree (null where a tree was skipped); empty when refused.
std::vector<TreeItem*> CreateBusFromChecked(const std::vector<SignalTree*>& trees, const SignalTree& source,
                                            const GroupingServices& services);

// Dissolves the checked buses of `source` in every tree: each member moves to the top level right
// after its bus, in member order, and the bus item goes. Checked plain signals stay. The bus labels
// are then taken out of their devices (DeleteSignalLabel). Returns the number of buses dissolved.
int DissolveCheckedBuses(const std::vector<SignalTree*>& trees, const SignalTree& source,
                         const GroupingServices& services);

// Moves an item's children to the top level right after it, in their order (the item stays),
// their texts cut to 127 characters.
void LiftChildren(SignalTree& tree, TreeItem* item);

// Takes a label out of its device's list and frees it, under the device's mutex; members that
// named it as their bus become plain signals. False, with the list unchanged, when the label is
// not in the list.
bool DeleteSignalLabel(SharedMemControlHandle* device, SignalLabel* label);
// DeleteSignalLabel for many labels of one device in one pass over its list; returns how many went.
int DeleteSignalLabels(SharedMemControlHandle* device, const std::vector<SignalLabel*>& labels);

// ---- Names ------------------------------------------------------------------------------------------
// Renames the checked items, depth first: one checked item takes the typed name, several take the
// typed name and their index; a taken name gets the first free counter after it. The labels'
// names and this tree's item texts change. Returns the renamed labels.
std::vector<SignalLabel*> RenameChecked(SignalTree& tree, const std::string& typed, const GroupingServices& services);

// ---- Labels -----------------------------------------------------------------------------------------
// Writes the tree's structure into its labels: each label's render state starts afresh; a bus is
// nobody's member and restarts the counters; a member gets its bus, its member index (FirstBit)
// and, when it was shown at the last paint, its shown-member index (BitIndex) and one place in the
// bus's value text; a top-level signal belongs to no bus. Each bus's members then stand in their
// device's list in the tree's order (in the places they held), so that a document saved and opened
// again shows the order the user gave. False when the tree is empty.
bool WriteTreeToLabels(const SignalTree& tree);

} // namespace corvanta
