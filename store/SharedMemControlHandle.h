#pragma once
#include "UsbDeviceAllId.h"
#include "ValueChangeStore.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kernel/SharedMapping.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SignalLabel;     // the module kit's signal record (modules/kit/SignalLabel.h)
class CDeviceModuleApp; // the device-module interface every module object implements
namespace corvanta {
class LanguageBundle; // a language bundle (platform/resources), only held here
}

// The control block of one device (a connected instrument or a recording opened as a file
// device). The device manager creates it with new, keeps it in its device list and deletes it on
// removal; modules, views and the pattern finder get a pointer to it and never free it.
//
// The handles are shared owners of process-private named kernel objects: the name stays known
// until the last owner lets go (CloseSharedMemCtrlHandle drops this block's share).
struct SharedMemControlHandle {
    int IsMappingCreator = 0; // 1 when CreateDeviceFileMapping created the mapping, 0 when it opened one

    std::shared_ptr<corvanta::Event> hExecEvent;         // prefix+"Exec", auto reset: the store token
    std::shared_ptr<corvanta::Event> hDoneEvent;         // prefix+"Done", auto reset: the reader handshake
    std::shared_ptr<corvanta::Mutex> hFreeMutex;         // prefix+"Free": guards SignalLabelArray and its readers
    std::shared_ptr<corvanta::SharedMapping> hSharedMem; // prefix+"SharedMem"
    ValueChangeStore* pSharedMem = nullptr;              // the whole mapping; null until mapped

    int PaneFlag[4] = {}; // one flag per view pane; the device manager does not use them

    std::shared_ptr<corvanta::SharedMapping> hSharedSaveMem; // prefix+"SharedSaveMem", made by the module
    ValueChangeStore* pSharedSaveMem = nullptr;              // its view, same layout as the store
    int bShowSnapshot = 0;                                   // draw the snapshot as a reference
    int bSnapshotValid = 0;                                  // the snapshot is complete

    std::int64_t FirstTimeBarPos = 0; // where the main frame puts its first time bar on new data

    std::string strPrefixName; // kernel-object name prefix, set once
    std::string strShowName;   // display name (saved as "#NAME"); can be renamed
    std::string strSketchName; // short name: a type word and a number (MSO0, File1)

    // The device's signals and buses in creation order. The records belong to this block but are
    // created and freed by the module kit (AddSignal ..., RemoveAllSignalProbe): the list must be
    // emptied that way before the block is deleted. Guarded by hFreeMutex.
    std::vector<SignalLabel*> SignalLabelArray;

    // The device's language bundle; null when it could not be loaded. CloseSharedMemCtrlHandle
    // releases this block's share.
    std::shared_ptr<const corvanta::LanguageBundle> hinstHardWareLibrary;

    // Position in the device list; atomic because device threads read it while the list renumbers.
    std::atomic<int> DeviceIndex{0};
    // Set by the device manager when the device's removal begins. Stopping its threads lets the
    // window's messages flow, and the display must not start drawing a store that is about to go.
    std::atomic<bool> Leaving{false};
    CDeviceModuleApp* pDeviceApp = nullptr; // the module object, owned by the device manager
    int DeviceTypeCode = 0;                 // a DeviceType code (DeviceCodes.h)
    USB_DEVICE_ALL_ID USB_ALL_ID{};         // all zero for file devices

    // Set by the capture writers when the store was full: the capture stops at CaptureCutTime
    // (the time of the first change that did not fit) and the writers refuse every further append
    // until the next capture starts. The user is to be told.
    int CaptureCut = 0;
    std::int64_t CaptureCutTime = 0;
};

// Zeroes every handle, view, flag, the module pointer and the type; stores the three names;
// creates (or opens) the mutex prefix+"Free" and the auto-reset events prefix+"Exec" and
// prefix+"Done", both non-signalled; DeviceIndex = deviceCount (the block is appended to the list
// right afterwards). FirstTimeBarPos, the language bundle and the identity are left alone.
// 1 on success; 0 when an object could not be had (its name held by another kind of object), and
// then no handle is kept.
int InitialSharedMemCtrlHandle(SharedMemControlHandle* handle, const std::string& prefix, const std::string& showName,
                               const std::string& sketchName, int deviceCount);

// Creates the store mapping prefix+"SharedMem" (ValueChangeStore::Bytes; fresh memory or that of a
// store that went before) or, when
// one of that name exists, opens it (IsMappingCreator 0; else 1); maps it into pSharedMem; clears
// TimeWriteCount, ValueWriteCount, TimeCount, ValueCount, ReadTimeIndex, EndTime, FirstValueIndex[0],
// the end entry ChangeTime[0] and TimeBase and the capture-cut state; resets Exec and Done to non-signalled.
// 1 on success; 0 (pSharedMem null, the device is not to be used) when the mapping cannot be had.
int CreateDeviceFileMapping(SharedMemControlHandle* handle);

// Releases the events, the mutex, the snapshot mapping, the store mapping and the language
// bundle; views become null. The block itself and its labels stay.
void CloseSharedMemCtrlHandle(SharedMemControlHandle* handle);

// Copies the identity into USB_ALL_ID; with null (file devices) zeroes it.
void Set_USB_ALL_ID(SharedMemControlHandle* handle, const USB_DEVICE_ALL_ID* id);

// The device manager's own time append: ChangeTime[T] = time, EndTime = time, FirstValueIndex[T]
// = ValueWriteCount, T + 1 into TimeWriteCount and TimeCount, and the next slot ChangeTime[T+1]
// pre-filled with the same time. 1 on success; 0 when the store is full (the capture is marked
// cut) or not mapped.
int AddDeviceValueChangTime(SharedMemControlHandle* handle, std::int64_t time);

namespace corvanta {

// Capture-level appends shared by every writer. They keep the store's invariants, never write
// past its capacity and make a full store end the capture cleanly:
//  - a time record that does not fit is refused;
//  - a value that does not fit takes its whole time record back out, so every record left in the
//    store is complete;
// in both cases the block is marked cut at that record's time, and from then on every append is
// refused until beginStoreCapture. 1 when appended, 0 when refused (or the store is not mapped).
inline int storeAppendTime(SharedMemControlHandle* handle, std::int64_t time) {
    if (handle->CaptureCut)
        return 0;
    ValueChangeStore* store = handle->pSharedMem;
    if (!store)
        return 0;
    if (store->appendTime(time))
        return 1;
    handle->CaptureCut = 1;
    handle->CaptureCutTime = time;
    return 0;
}

inline int storeAppendValue(SharedMemControlHandle* handle, std::int32_t source, std::uint8_t level) {
    if (handle->CaptureCut)
        return 0;
    ValueChangeStore* store = handle->pSharedMem;
    if (!store)
        return 0;
    if (store->appendValue(source, level))
        return 1;
    handle->CaptureCut = 1;
    handle->CaptureCutTime = store->dropLastTimeRecord();
    return 0;
}

// Starts a new capture in the store: counters, ReadTimeIndex and the closing index to 0, TimeBase
// = timeBase, EndTime to 0 when clearEndTime is set, the end entry ChangeTime[0] to EndTime, the
// cut state cleared. False when not mapped.
bool beginStoreCapture(SharedMemControlHandle* handle, double timeBase, bool clearEndTime);

// Ends a capture at endTime: ChangeTime[TimeWriteCount] (the slot after the last record, not
// counted) and EndTime get it. A cut capture ends at the cut instead when that is earlier, so no
// time is shown for which changes were lost. False when not mapped.
bool endStoreCapture(SharedMemControlHandle* handle, std::int64_t endTime);

// True when the last capture did not fit the store (see CaptureCut).
inline bool storeCaptureCut(const SharedMemControlHandle* handle) {
    return handle && handle->CaptureCut;
}

} // namespace corvanta
