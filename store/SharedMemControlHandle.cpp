#include "SharedMemControlHandle.h"

#include "KernelObjectNames.h"
#include "kernel/KernelObjects.h"

using corvanta::DeviceNames::objectName;
namespace KernelObjects = corvanta::KernelObjects;
namespace Names = corvanta::DeviceNames;

int InitialSharedMemCtrlHandle(SharedMemControlHandle* handle, const std::string& prefix, const std::string& showName,
                               const std::string& sketchName, int deviceCount) {
    if (!handle)
        return 0;
    handle->IsMappingCreator = 0;
    handle->hExecEvent.reset();
    handle->hDoneEvent.reset();
    handle->hFreeMutex.reset();
    handle->hSharedMem.reset();
    handle->pSharedMem = nullptr;
    for (int& flag : handle->PaneFlag)
        flag = 0;
    handle->hSharedSaveMem.reset();
    handle->pSharedSaveMem = nullptr;
    handle->bShowSnapshot = 0;
    handle->bSnapshotValid = 0;
    handle->pDeviceApp = nullptr;
    handle->DeviceTypeCode = 0;
    handle->CaptureCut = 0;
    handle->CaptureCutTime = 0;

    handle->strPrefixName = prefix;
    handle->strShowName = showName;
    handle->strSketchName = sketchName;
    handle->DeviceIndex = deviceCount;

    auto freeMutex = KernelObjects::createMutex(objectName(prefix, Names::FreeSuffix));
    auto exec = KernelObjects::createEvent(objectName(prefix, Names::ExecSuffix), false, false);
    auto done = KernelObjects::createEvent(objectName(prefix, Names::DoneSuffix), false, false);
    if (!freeMutex || !exec || !done)
        return 0;
    handle->hFreeMutex = std::move(freeMutex);
    handle->hExecEvent = std::move(exec);
    handle->hDoneEvent = std::move(done);
    return 1;
}

int CreateDeviceFileMapping(SharedMemControlHandle* handle) {
    if (!handle)
        return 0;
    bool existed = false;
    // The store's readers read only what its counters cover, and the counters are cleared below: the
    // memory of a store that went before will do.
    auto mapping =
        KernelObjects::createMapping(objectName(handle->strPrefixName, Names::SharedMemSuffix), ValueChangeStore::Bytes,
                                     &existed, corvanta::SharedMapping::Contents::Any);
    if (!mapping || !mapping->data() || mapping->size() < ValueChangeStore::Bytes) {
        handle->hSharedMem.reset();
        handle->pSharedMem = nullptr;
        return 0;
    }
    handle->IsMappingCreator = existed ? 0 : 1;
    handle->hSharedMem = std::move(mapping);
    handle->pSharedMem = static_cast<ValueChangeStore*>(handle->hSharedMem->data());

    // ValueCount is cleared too: it is the copy of ValueWriteCount, and a reused mapping would
    // otherwise show the old capture's count beside an empty store.
    ValueChangeStore* store = handle->pSharedMem;
    store->clearCounters();
    store->EndTime = 0;
    store->ChangeTime[0] = 0; // the end entry: the memory may hold the end of an earlier store
    store->TimeBase = 0.0;
    handle->CaptureCut = 0;
    handle->CaptureCutTime = 0;

    if (handle->hExecEvent)
        handle->hExecEvent->reset();
    if (handle->hDoneEvent)
        handle->hDoneEvent->reset();
    return 1;
}

void CloseSharedMemCtrlHandle(SharedMemControlHandle* handle) {
    if (!handle)
        return;
    handle->hExecEvent.reset();
    handle->hDoneEvent.reset();
    handle->hFreeMutex.reset();
    handle->pSharedSaveMem = nullptr;
    handle->hSharedSaveMem.reset();
    handle->pSharedMem = nullptr;
    handle->hSharedMem.reset();
    handle->hinstHardWareLibrary.reset();
}

void Set_USB_ALL_ID(SharedMemControlHandle* handle, const USB_DEVICE_ALL_ID* id) {
    if (!handle)
        return;
    if (id)
        Copy_USB_ALL_ID(&handle->USB_ALL_ID, id);
    else
        InitialUSB_ALL_ID(&handle->USB_ALL_ID);
}

int AddDeviceValueChangTime(SharedMemControlHandle* handle, std::int64_t time) {
    if (!handle || !corvanta::storeAppendTime(handle, time))
        return 0;
    ValueChangeStore* store = handle->pSharedMem;
    store->EndTime = time;
    // The slot after the last record always exists: appendTime keeps one for the closing index.
    store->ChangeTime[store->TimeWriteCount] = time;
    return 1;
}

namespace corvanta {

bool beginStoreCapture(SharedMemControlHandle* handle, double timeBase, bool clearEndTime) {
    if (!handle || !handle->pSharedMem)
        return false;
    ValueChangeStore* store = handle->pSharedMem;
    store->clearCounters();
    if (clearEndTime)
        store->EndTime = 0;
    // The empty store's end entry: a capture that ends before its first record (a broken document)
    // must not leave the end of the capture before there.
    store->ChangeTime[0] = store->EndTime;
    store->TimeBase = timeBase;
    handle->CaptureCut = 0;
    handle->CaptureCutTime = 0;
    return true;
}

bool endStoreCapture(SharedMemControlHandle* handle, std::int64_t endTime) {
    if (!handle || !handle->pSharedMem)
        return false;
    ValueChangeStore* store = handle->pSharedMem;
    if (handle->CaptureCut && handle->CaptureCutTime < endTime)
        endTime = handle->CaptureCutTime;
    std::int64_t t = store->TimeWriteCount;
    if (t < 0 || t > ValueChangeStore::MaxTimeRecords)
        t = ValueChangeStore::MaxTimeRecords;
    store->ChangeTime[t] = endTime;
    store->EndTime = endTime;
    return true;
}

} // namespace corvanta
