#pragma once
#include "SignalLabel.h"

#include <string>
#include <vector>

struct SharedMemControlHandle;

// The device's signal list (the control block's SignalLabelArray): creating, finding and freeing
// its labels. The caller holds the control block's hFreeMutex while it changes or walks the list.
//
// The adders allocate a label, fill it with doDefaultSignalLabelStruct from the module's defaults
// (bus flag set for AddBus), set DeviceIndex from the control block and Type, ImageIndex and Name
// from the arguments, and append it. Each returns the new label, or null (nothing appended) for a
// null control block, a null parent bus or a failed allocation.

// A plain signal: in no bus, FirstBit = BitIndex = -1, Source from the argument.
SignalLabel* AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                       const std::string& name, int source, const SignalLabelDefaults& defaults);

// A bit of a bus: IsBusMember 1, pBus the parent, FirstBit = BitIndex = bitIndex.
SignalLabel* AddSignalUnderBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                               SignalLabel* bus, int bitIndex, const std::string& name, int source,
                               const SignalLabelDefaults& defaults);

// A bus: IsBus 1, pBus itself, Source -1, FirstBit = BitIndex = -1.
SignalLabel* AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                    const std::string& name, const SignalLabelDefaults& defaults);

// Frees every label (FreeOneSignalLableData, then the record) and empties the list.
void RemoveAllSignalProbe(SharedMemControlHandle* handle);

// Index of the first label with Selected set, -1 when none.
int GetFirstSelectChannel(const SharedMemControlHandle* handle);
// Index of the next label after `index` with Selected set, -1 when none (also after the last).
int GetNextSelectChannel(const SharedMemControlHandle* handle, int index);
// The label at index; null out of range.
SignalLabel* GetChannelSPtr(const SharedMemControlHandle* handle, int index);
// Position of the label in the list; -1 when absent or null.
int GetIndexFromSignalStructPtr(const SharedMemControlHandle* handle, const SignalLabel* label);

namespace corvanta {

// Puts the labels of `inOrder` (a bus's members in the order the user gave them) into the places of
// the device's list they hold, in that order: a list saved and read back then gives the same
// order, while every other label keeps its place. Labels not in the list are left out. True when
// the list changed. The caller holds the block's Free mutex.
bool orderLabelsInPlace(std::vector<SignalLabel*>& list, const std::vector<SignalLabel*>& inOrder);

// Which sources a device can show in its double (interleaved) sample mode. In that mode the
// channels above lastDoubleModeSource carry the second half of each sample and cannot be enabled;
// the channels from firstForcedOnSource up to lastDoubleModeSource are switched on by
// checkAllChannelEnable. (Mixed-signal: 17 and 9; logic analyzer: 8 and 4; oscilloscope: 7.)
struct ChannelEnableRule {
    int lastDoubleModeSource = 17;
    int firstForcedOnSource = 9;
};

// SetSignalEnable of the modules: 0 (nothing changed) when asked to enable a label whose source is
// above the rule's last source in double mode; else Enable = on and 1.
int setSignalEnable(SignalLabel* label, int on, bool doubleMode, const ChannelEnableRule& rule);

// GetSignal_Can_Enable of a label: 0 for an analog-class label (Class 1) in double mode.
int signalCanEnable(const SignalLabel* label, bool doubleMode);

// GetSignal_Can_Enable of a source: 0 for a negative source, and in double mode for one above the
// rule's last source.
int signalCanEnable(int source, bool doubleMode, const ChannelEnableRule& rule);

// CheckAllChannelEnable without its sample-mode update and message: makes the enable flags fit the
// mode. Double mode: enabled labels above the last source are disabled, disabled ones from the
// first forced source up to the last source are enabled, the others keep their flag. Other modes:
// every disabled label with a source (not -1) is enabled. Then each bus is enabled exactly when an
// enabled label of the list is its member. 1 when any flag changed (the caller then posts
// WMU_SIGNAL_TREES_REFRESH), else 0.
int checkAllChannelEnable(SharedMemControlHandle* handle, bool doubleMode, const ChannelEnableRule& rule);

} // namespace corvanta
