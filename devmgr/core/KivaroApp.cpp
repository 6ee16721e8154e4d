/*
 * Keeps the process's list of devices and runs their whole lifecycle on the user-interface thread.
 * Each device is a SharedMemControlHandle block paired with a module object, picked by its type
 * code from m_kinds. buildDevice makes the block, its kernel objects, module, language bundle and
 * store and lists it. addDevice and addFileDevice then finish the set-up, and findAllDevice feeds
 * addDevice from every instrument kind's search. Removal goes removeDevice, releaseDevice,
 * freeBlock, retireBlock: a block whose Free mutex stays held waits in m_heldDevices, and a freed
 * block waits in m_retiredBlocks until the messages queued before its removal are delivered. The
 * all-device calls walk instruments in list order and post each one's work status to the status
 * page.
 */
#include "KivaroApp.h"

#include "KivaroStrings.h"
#include "VoltageCursorImageList.h"

#include "kernel/KernelObjects.h"
#include "kit/DeviceModuleApp.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "messages/Messages.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <new>

using namespace corvanta;

namespace {

// Built on first call and shared by the constructor and setUi(nullptr), so m_ui always points at a
// usable KivaroUi.
KivaroUi& silentUi() {
    static KivaroUi ui;
    return ui;
}

// A kind without a create function, or one whose create throws, yields null. buildDevice reports
// that as a missing module, and runFinder as zero devices found.
std::unique_ptr<CDeviceModuleApp> makeModule(const DeviceModuleKind& kind) {
    try {
        return kind.create ? kind.create() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// True when any of the five objects named from the prefix still exists, for instance one kept by a
// held block. freePrefix then refuses to reuse that prefix.
bool prefixObjectsAlive(const std::string& prefix) {
    for (const char* suffix : {DeviceNames::FreeSuffix, DeviceNames::ExecSuffix, DeviceNames::DoneSuffix,
                               DeviceNames::SharedMemSuffix, DeviceNames::SharedSaveMemSuffix})
        if (KernelObjects::exists(DeviceNames::objectName(prefix, suffix)))
            return true;
    return false;
}

// The lock's result is not checked: after the wait the index is written whether or not the mutex
// was had.
void setLabelsDeviceIndex(SharedMemControlHandle* handle, int index, int freeWaitMs) {
    // Render workers read the labels under the Free mutex; renumber under it too. A mutex that
    // cannot be had (a stuck holder) must not leave the labels pointing at another device.
    std::unique_ptr<MutexLocker> lock;
    // A block without a Free mutex is renumbered with no lock at all.
    if (handle->hFreeMutex)
        lock = std::make_unique<MutexLocker>(*handle->hFreeMutex, freeWaitMs);
    handle->DeviceIndex = index;
    for (SignalLabel* label : handle->SignalLabelArray)
        if (label)
            label->DeviceIndex = index;
}

} // namespace

// The built-in kinds are registered here, before any add, because every add and every loop over
// devices looks its kind up in m_kinds.
CKivaroApp::CKivaroApp() : m_ui(&silentUi()) {
    m_cursorBar = VoltageCursorStruct{0, 0, {0, 0}, 0, -1};
    addBuiltInModuleKinds(m_kinds);
}

// A device still held at the end stays: the kernel-object registry it would go back to may be gone
// by now, and the process's end frees its memory anyway.
CKivaroApp::~CKivaroApp() {
    // Their objects and stores are closed already; only the blocks' memory is left.
    for (SharedMemControlHandle* handle : m_retiredBlocks)
        delete handle;
}

// Function-local static: built on first use and destroyed at static destruction, after which held
// blocks are no longer looked after.
CKivaroApp& CKivaroApp::instance() {
    static CKivaroApp app;
    return app;
}

void CKivaroApp::setUi(KivaroUi* ui) {
    // Null restores the silent UI rather than being stored, so no caller has to check m_ui.
    m_ui = ui ? ui : &silentUi();
}

void CKivaroApp::setMessageSink(MessageSink* sink, MessageTarget mainWindow, MessageTarget statusPage) {
    m_sink = sink;
    m_mainWindow = mainWindow;
    m_statusPage = statusPage;
}

std::shared_ptr<const LanguageBundle> CKivaroApp::loadLanguageBundle() const {
    // The bundle's name is the base name combined with the current language index, so a language
    // change takes effect on the next load.
    return LanguageBundle::load(resources::bundleName(KivaroStrings::BundleBase, m_languageIndex));
}

// When the bundle cannot be loaded, or it has no string with this id, the fallback is returned, so
// a message always has text.
std::string CKivaroApp::kivaroString(unsigned int id, const std::string& fallback) const {
    std::string text;
    if (auto bundle = loadLanguageBundle(); bundle && bundle->findString(id, text))
        return text;
    return fallback;
}

void CKivaroApp::setCursorImageList(std::unique_ptr<VoltageCursorImageList> list) {
    m_cursorImages = std::move(list);
}

// ---- The device list ----------------------------------------------------------------------------

SharedMemControlHandle* CKivaroApp::device(int index) const {
    // Both a negative index and index == deviceCount() give null instead of reaching into the
    // vector.
    if (index < 0 || index >= deviceCount())
        return nullptr;
    return m_devices[static_cast<std::size_t>(index)];
}

// Linear search for the first exact, case-sensitive match; null entries are skipped.
SharedMemControlHandle* CKivaroApp::device(const std::string& prefix) const {
    for (SharedMemControlHandle* h : m_devices)
        if (h && h->strPrefixName == prefix)
            return h;
    return nullptr;
}

const DeviceModuleKind* CKivaroApp::kindOf(const SharedMemControlHandle* handle) const {
    return handle ? m_kinds.find(handle->DeviceTypeCode) : nullptr;
}

// A null handle gives -1 even if the list happens to hold a null entry.
int CKivaroApp::indexOf(const SharedMemControlHandle* handle) const {
    auto it = std::find(m_devices.begin(), m_devices.end(), handle);
    return (handle && it != m_devices.end()) ? static_cast<int>(it - m_devices.begin()) : -1;
}

// The pointers refer to the listed blocks' own identity fields, so the vector must not be used
// after a block is freed.
std::vector<const USB_DEVICE_ALL_ID*> CKivaroApp::knownIdentities() const {
    std::vector<const USB_DEVICE_ALL_ID*> known;
    for (const SharedMemControlHandle* h : m_devices)
        if (h)
            known.push_back(&h->USB_ALL_ID);
    return known;
}

// Example: asked "X1", not listed and with no live kernel object, comes back as "X1". An empty
// prefix, a listed one or one with a live object falls back to uniquePrefix of the kind's word.
std::string CKivaroApp::freePrefix(const std::string& asked, const std::string& kindWord) const {
    if (!asked.empty() && !device(asked) && !prefixObjectsAlive(asked))
        return asked;
    // The kind's own word: cutting the number off the asked prefix would also cut digits that
    // belong to the word (the generator's "...FG6040").
    return DeviceNames::uniquePrefix(kindWord, m_devices);
}

// Only the latest failure is kept in m_lastError, and it is reported through the UI at the same
// moment.
void CKivaroApp::fail(const std::string& text) {
    m_lastError = text;
    m_ui->reportError(text);
}

// ---- Creating devices ---------------------------------------------------------------------------

SharedMemControlHandle* CKivaroApp::buildDevice(const DeviceModuleKind& kind, const std::string& prefix,
                                                const std::string& showName, const std::string& sketchName,
                                                const USB_DEVICE_ALL_ID* id) {
    // nothrow new, so running out of memory becomes a reported failure instead of an exception
    // leaving this method.
    auto* handle = new (std::nothrow) SharedMemControlHandle();
    if (!handle) {
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsObjectsFailed, KivaroStrings::ObjectsFailed),
                                   showName));
        return nullptr;
    }
    // An empty prefix counts as failure. The index given is deviceCount(), the position the block
    // takes when it is appended below. Close is called after a partial init too, so whatever init
    // did create is released.
    if (prefix.empty() || !InitialSharedMemCtrlHandle(handle, prefix, showName, sketchName, deviceCount())) {
        CloseSharedMemCtrlHandle(handle);
        delete handle;
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsObjectsFailed, KivaroStrings::ObjectsFailed),
                                   showName));
        return nullptr;
    }
    // Until the block is appended, failures close and delete it directly: nothing is listed and no
    // message can name it yet.
    std::unique_ptr<CDeviceModuleApp> module = makeModule(kind);
    if (!module) {
        CloseSharedMemCtrlHandle(handle);
        delete handle;
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsModuleMissing, KivaroStrings::ModuleMissing),
                                   showName));
        return nullptr;
    }
    // The block now owns the module; releaseDevice deletes it.
    handle->pDeviceApp = module.release();
    handle->DeviceTypeCode = kind.type;
    Set_USB_ALL_ID(handle, id);
    // From here on, failures go through discardDevice, which unlists the block and releases it
    // through freeBlock and retireBlock.
    m_devices.push_back(handle);

    // A device without its texts cannot show its bar or its dialogs: it is taken out again.
    const std::string bundleName = kind.bundleName(m_languageIndex);
    std::string reason;
    // On failure, reason receives the loader's explanation; only the bundle name and show name
    // reach the message.
    std::shared_ptr<const LanguageBundle> bundle = LanguageBundle::load(bundleName, &reason);
    if (!bundle) {
        discardDevice(handle, m_freeWaitMs);
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsBundleMissing, KivaroStrings::BundleMissing),
                                   bundleName, showName));
        return nullptr;
    }
    // forEachInstrument with needBundle, and the thread suspend and resume loops, skip any block
    // whose hinstHardWareLibrary is empty.
    handle->hinstHardWareLibrary = std::move(bundle);

    if (!CreateDeviceFileMapping(handle)) {
        discardDevice(handle, m_freeWaitMs);
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsStoreFailed, KivaroStrings::StoreFailed), showName));
        return nullptr;
    }
    return handle;
}

// The module is deleted and the pointer nulled even when freeBlock then keeps the block, so no
// loop can reach the deleted module through it.
bool CKivaroApp::releaseDevice(SharedMemControlHandle* handle, int freeWaitMs) {
    delete handle->pDeviceApp;
    handle->pDeviceApp = nullptr;
    return freeBlock(handle, freeWaitMs);
}

bool CKivaroApp::freeBlock(SharedMemControlHandle* handle, int freeWaitMs) {
    {
        // Whoever holds the Free mutex reads the labels through the block: neither may go under
        // them. Such a block is kept, with its objects and store, until the holder has let go.
        std::unique_ptr<MutexLocker> lock;
        if (handle->hFreeMutex) {
            lock = std::make_unique<MutexLocker>(*handle->hFreeMutex, freeWaitMs);
            // On timeout the block keeps its labels, objects and store. releaseHeldDevices tries
            // it again later.
            if (!lock->locked()) {
                m_heldDevices.push_back(handle);
                return false;
            }
        }
        // Labels the module left (a file device's, or those of a device that never had a bar).
        RemoveAllSignalProbe(handle);
    }
    // The inner scope has ended, so the Free mutex is released before the block's objects and
    // store are closed.
    CloseSharedMemCtrlHandle(handle);
    retireBlock(handle);
    return true;
}

void CKivaroApp::retireBlock(SharedMemControlHandle* handle) {
    // Status reports posted before the removal may still be queued, naming the device by this
    // block's address: the memory is kept until they have been delivered (and dropped, the block
    // being no longer listed), so that no block made meanwhile gets the same address.
    m_retiredBlocks.push_back(handle);
    // The callback looks the block up first and does nothing when it is no longer among the
    // retired blocks.
    m_ui->afterQueuedMessages([this, handle] {
        const auto it = std::find(m_retiredBlocks.begin(), m_retiredBlocks.end(), handle);
        if (it == m_retiredBlocks.end())
            return;
        m_retiredBlocks.erase(it);
        delete handle;
    });
}

void CKivaroApp::releaseHeldDevices(int freeWaitMs) {
    std::vector<SharedMemControlHandle*> held;
    // Swapping empties m_heldDevices before the loop, so a block still held goes back into it
    // without being tried twice in one call.
    held.swap(m_heldDevices);
    for (SharedMemControlHandle* handle : held)
        freeBlock(handle, freeWaitMs); // one still held goes back to the list
}

void CKivaroApp::discardDevice(SharedMemControlHandle* handle, int freeWaitMs) {
    // The block's real position is used; a block not found is still released.
    const int index = indexOf(handle);
    if (index >= 0)
        m_devices.erase(m_devices.begin() + index);
    releaseDevice(handle, freeWaitMs);
}

SharedMemControlHandle* CKivaroApp::addDevice(int type, const std::string& prefix, const std::string& showName,
                                              const std::string& sketchName, const USB_DEVICE_ALL_ID* id,
                                              bool delayInitialData) {
    // An unknown type or a non-instrument kind returns null without telling the user, unlike the
    // other failures.
    const DeviceModuleKind* kind = m_kinds.find(type);
    if (!kind || !kind->instrument)
        return nullptr;
    const bool scope = kind->scope;
    SharedMemControlHandle* handle = buildDevice(*kind, freePrefix(prefix, kind->prefixWord), showName, sketchName, id);
    if (!handle)
        return nullptr;
    CDeviceModuleApp* module = handle->pDeviceApp;
    // The result is ignored: a device that fails here is still listed and set up.
    module->Initial_Device_Data(handle); // an instrument that cannot be opened yet stays listed
    {
        // The signals are set up under the Free mutex, held here so that a holder who does not let
        // go (the module would skip the set-up and leave a device without signals) is noticed:
        // such a half-built device is taken out again.
        MutexLocker lock(*handle->hFreeMutex, m_freeWaitMs);
        // The mutex was just found held, so the discard waits 0 ms and the block goes straight to
        // the held devices. The show name is copied first because the handle belongs to the
        // release path afterwards.
        if (!lock.locked()) {
            const std::string showName = handle->strShowName;
            discardDevice(handle, 0);
            fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsSignalsLocked, KivaroStrings::SignalsLocked),
                                       showName));
            return nullptr;
        }
        // Scope devices add their auto-calibration results and cursors to the shared m_cursors
        // under the lock. removeDevice takes them out again in the same order.
        if (scope) {
            module->InitialThisDeviceAutoCalResult();
            module->AddThisDeviceAllVoltageCursor(m_cursors);
        }
        // With delayInitialData, neither the signal and wave set-up nor ThisDeviceIsBeginWork is
        // called here.
        if (!delayInitialData)
            module->InitialThisDeviceSignalAndWave(handle);
    }
    // A device reaches the UI list only after every set-up step succeeded, so a failed add never
    // shows in it.
    m_ui->addDeviceToList(handle->strShowName, handle);
    if (!delayInitialData)
        module->ThisDeviceIsBeginWork();
    return handle;
}

SharedMemControlHandle* CKivaroApp::addFileDevice(const std::string& prefix, const std::string& showName,
                                                  const std::string& sketchName, io::ByteReader* vcdFile) {
    // Focus moves to the device manager even when the add then fails.
    m_ui->setFocusOnKivaro();
    const DeviceModuleKind* kind = m_kinds.find(DEVICE_TYPE_FILE);
    if (!kind) {
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsModuleMissing, KivaroStrings::ModuleMissing),
                                   showName));
        return nullptr;
    }
    // A VCD import and a plain file device get different prefix words, so they are numbered
    // separately.
    const std::string word = vcdFile ? DeviceNames::VcdPrefix : DeviceNames::FilePrefix;
    SharedMemControlHandle* handle = buildDevice(*kind, freePrefix(prefix, word), showName, sketchName, nullptr);
    if (!handle)
        return nullptr;
    // Only a VCD file is imported. A failed import discards the half-built device and tells the
    // user the file is unreadable.
    if (vcdFile && !handle->pDeviceApp->Initial_Device_Data(handle, *vcdFile)) {
        discardDevice(handle, m_freeWaitMs);
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsFileUnreadable, KivaroStrings::FileUnreadable),
                                   showName));
        return nullptr;
    }
    m_ui->addDeviceToList(handle->strShowName, handle);
    return handle;
}

int CKivaroApp::runFinder(const DeviceModuleKind& kind, std::uint16_t vendorId, std::uint16_t productId,
                          int eepromIndex, std::vector<USB_DEVICE_ALL_ID>& found,
                          const std::vector<const USB_DEVICE_ALL_ID*>& known) const {
    // found is cleared, so it holds only this kind's result. A kind's own finder is preferred;
    // otherwise a temporary module object searches and is destroyed on return.
    found.clear();
    if (kind.find)
        return kind.find(vendorId, productId, eepromIndex, found, known);
    std::unique_ptr<CDeviceModuleApp> probe = makeModule(kind);
    if (!probe)
        return 0;
    return probe->Find_This_Device(vendorId, productId, eepromIndex, found, known);
}

int CKivaroApp::findAllDevice(std::vector<SharedMemControlHandle*>& out) {
    out.clear();
    // known is taken once before any add, so later kinds are told only of instruments listed
    // before this call.
    const std::vector<const USB_DEVICE_ALL_ID*> known = knownIdentities();
    int result = 0;
    for (const DeviceModuleKind* kind : m_kinds.instrumentKindsInSearchOrder()) {
        std::vector<USB_DEVICE_ALL_ID> found;
        // Both a zero result and an empty list skip the kind; result becomes 1 only when some kind
        // found at least one instrument.
        if (!runFinder(*kind, kind->vendorId, kind->productId, 0, found, known) || found.empty())
            continue;
        result = 1;
        // The kind is copied: a module's calls while its device is added must not move it.
        const DeviceModuleKind k = *kind;
        for (const USB_DEVICE_ALL_ID& id : found) {
            // Sketch name and prefix are chosen anew for each instrument because the previous add
            // changed m_devices. Example: with "S0" and "S1" listed, word "S" gives "S2".
            const std::string sketch = nominateDeviceSketch(k.sketchWord);
            const std::string show = formatSerialName(k.showNameFormat, id.SerialNumber);
            const std::string prefix = DeviceNames::uniquePrefix(k.prefixWord, m_devices);
            // A failed add pushes null, so out holds one entry per instrument found.
            out.push_back(addDevice(k.type, prefix, show, sketch, &id, false));
        }
        m_ui->selectDeviceListFirstItem();
    }
    return result;
}

// ---- Removing devices ---------------------------------------------------------------------------

CSizingControlBar* CKivaroApp::removeDevice(int index) {
    // Held blocks are tried first with no wait: only those whose mutex is free right now are
    // released.
    releaseHeldDevices(0);
    SharedMemControlHandle* handle = device(index);
    if (!handle)
        return nullptr;
    const DeviceModuleKind* kind = kindOf(handle);
    const bool instrument = kind && kind->instrument;
    const bool scope = kind && kind->scope;
    // Leaving is set before the UI and the module are told of the removal.
    handle->Leaving = true;

    m_ui->removeDeviceFromList(index, handle);

    CSizingControlBar* bar = nullptr;
    if (CDeviceModuleApp* module = handle->pDeviceApp) {
        if (scope)
            module->WriteCurrentSetToProfile();
        if (instrument)
            bar = module->CloseThisDeviceBar(); // also stops its threads and powers it down
        if (scope) {
            // The threads are stopped: nothing writes the cursors or the results any more.
            module->RemoveThisDeviceAllVoltageCursor(m_cursors);
            module->RemoveThisDeviceAutoCalResult();
        }
    }
    // The block is unlisted before it is released, so a block kept by freeBlock is no longer in
    // the list. The name is copied because the block may be retired by the next step.
    m_devices.erase(m_devices.begin() + index);
    const std::string showName = handle->strShowName;
    if (!releaseDevice(handle, m_freeWaitMs))
        fail(KivaroStrings::format(kivaroString(KivaroStrings::IdsSignalsStillRead, KivaroStrings::SignalsStillRead),
                                   showName));
    // Example: removing index 1 of four devices moves the old 2 and 3 to 1 and 2, and their labels
    // get the new numbers.
    renumberFrom(index);

    // The same index now names the device that followed the removed one.
    m_ui->selectDeviceListItem(index);
    if (bar)
        m_ui->deviceBarClosed(bar);
    return bar;
}

void CKivaroApp::removeAllDevice(std::vector<CSizingControlBar*>& bars) {
    releaseHeldDevices(0);
    bars.clear();
    m_ui->removeListAllItems();
    // Going from the last device down, each removal leaves no later device behind it to renumber.
    for (int i = deviceCount() - 1; i >= 0; --i)
        if (CSizingControlBar* bar = removeDevice(i))
            bars.push_back(bar);
}

void CKivaroApp::renumberFrom(int index) {
    // max clamps a negative start to 0.
    for (int i = std::max(index, 0); i < deviceCount(); ++i)
        if (SharedMemControlHandle* h = m_devices[static_cast<std::size_t>(i)])
            setLabelsDeviceIndex(h, i, m_freeWaitMs);
}

// ---- Connection -----------------------------------------------------------------------------------

void CKivaroApp::deviceChange() {
    ++m_deviceChanges;
    const std::vector<const USB_DEVICE_ALL_ID*> known = knownIdentities();
    for (int i = 0; i < deviceCount(); ++i) {
        SharedMemControlHandle* handle = m_devices[static_cast<std::size_t>(i)];
        const DeviceModuleKind* kind = kindOf(handle);
        if (!kind || !kind->instrument || !handle->pDeviceApp)
            continue;
        CDeviceModuleApp* module = handle->pDeviceApp;
        // Only a device whose status is NOT_FOUND is searched for again; a successful re-find has
        // already written the renewed name into the block. Every instrument then checks its
        // connection, re-found or not.
        if (module->GetThisDeviceConnectStatus() == CONNECT_STATUS_NOT_FOUND && module->ReFindThisDevice(known)) {
            const std::string name = handle->strShowName; // the module wrote the renewed name
            m_ui->setDeviceListItemString(i, 0, name);
            renameDeviceShowString(handle, name);
        }
        module->CheckThisDeviceChange();
    }
}

void CKivaroApp::setDeviceStatusIsNonActive() {
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp)
            handle->pDeviceApp->SetThisDeviceConnectStatus(CONNECT_STATUS_INACTIVE);
    }
}

void CKivaroApp::renameDeviceShowString(SharedMemControlHandle* handle, const std::string& showName) {
    if (!handle)
        return;
    handle->strShowName = showName;
    const DeviceModuleKind* kind = kindOf(handle);
    if (kind && kind->instrument && handle->pDeviceApp)
        handle->pDeviceApp->UpdateWindowText();
    // The index sent is indexOf clamped at 0, so an unlisted block reports index 0.
    if (m_sink && m_mainWindow)
        m_sink->post(m_mainWindow, WMU_DEVICE_NAME_CHANGED, static_cast<WParam>(std::max(indexOf(handle), 0)), 0);
}

std::string CKivaroApp::nominateDeviceSketch(const std::string& word) const {
    // Counts up until a name is free. Example: with "l0" and "L1" listed, word "L" gives "L2",
    // because comparison ignores case.
    for (int n = 0; n < INT_MAX; ++n) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        const std::string candidate = word + std::string(digits, end);
        const bool taken = std::any_of(m_devices.begin(), m_devices.end(), [&](const SharedMemControlHandle* h) {
            return h && ascii::equalsNoCase(h->strSketchName, candidate);
        });
        if (!taken)
            return candidate;
    }
    return "Over Range";
}

int CKivaroApp::listAllDeviceToDlg(std::string& showName, USB_DEVICE_ALL_ID& id) {
    // The device manager's bundle stays held in this scope while the search and the dialog run.
    ResourceScope scope(loadLanguageBundle());
    const std::vector<const USB_DEVICE_ALL_ID*> known = knownIdentities();
    std::vector<std::string> names;
    std::vector<USB_DEVICE_ALL_ID> ids;
    // id is both input and output: its VendorId, ProductId and EepromIndex steer the search, and
    // it is overwritten only on success.
    for (const DeviceModuleKind* kind : m_kinds.instrumentKindsInSearchOrder()) {
        // Only the model the entry stands for: another model's search would list the same
        // instruments again under its own model name.
        if (kind->productId != id.ProductId)
            continue;
        std::vector<USB_DEVICE_ALL_ID> found;
        runFinder(*kind, id.VendorId, id.ProductId, id.EepromIndex, found, known);
        for (const USB_DEVICE_ALL_ID& f : found) {
            names.push_back(formatSerialName(kind->showNameFormat, f.SerialNumber));
            ids.push_back(f);
        }
    }
    if (names.empty()) {
        m_ui->messageBox(kivaroString(KivaroStrings::IdsNoCompatibleDevice, KivaroStrings::NoCompatibleDevice),
                         kivaroString(KivaroStrings::IdsMessage, KivaroStrings::Message));
        return 0;
    }
    const int chosen = m_ui->selectDevice(names, ids);
    // A negative choice is a cancel; any other out-of-range answer is treated the same way, so ids
    // is never indexed out of range.
    if (chosen < 0 || chosen >= static_cast<int>(names.size()))
        return 0;
    Copy_USB_ALL_ID(&id, &ids[static_cast<std::size_t>(chosen)]);
    showName = names[static_cast<std::size_t>(chosen)];
    return 1;
}

void CKivaroApp::assignDeviceReConnect(int listIndex) {
    if (listIndex >= 0) {
        if (SharedMemControlHandle* handle = device(listIndex)) {
            std::string name;
            // The block's own identity is passed, so a choice writes straight into it. On success
            // every instrument is marked inactive before the rename, and deviceChange then runs in
            // every case.
            if (listAllDeviceToDlg(name, handle->USB_ALL_ID) == 1) {
                setDeviceStatusIsNonActive();
                m_ui->setDeviceListItemString(listIndex, 0, name);
                renameDeviceShowString(handle, name);
            }
        }
    }
    deviceChange();
}

// ---- All devices ----------------------------------------------------------------------------------

DeviceWorkReport CKivaroApp::reportOf(int index, int result) {
    // The index must be valid and the module present; only the loops over listed instruments call
    // this.
    SharedMemControlHandle* handle = m_devices[static_cast<std::size_t>(index)];
    CDeviceModuleApp* module = handle->pDeviceApp;
    DeviceWorkReport report;
    report.DeviceIndex = index;
    report.DeviceTypeCode = handle->DeviceTypeCode;
    report.Result = result;
    // Example: connected and running gives RUNNING, connected and stopped gives STOP, and any
    // other connect status gives DISABLE.
    report.ConnectStatus = module->GetThisDeviceConnectStatus();
    // A suspended device keeps its run flag to restart on resume: it is disabled meanwhile.
    if (report.ConnectStatus != CONNECT_STATUS_CONNECTED)
        report.WorkStatus = WORK_STATUS_DISABLE;
    else
        report.WorkStatus = module->GetThisDeviceRunStatus() ? WORK_STATUS_RUNNING : WORK_STATUS_STOP;
    // Every report is also posted to the status page, naming the device by its block's address.
    postWorkStatus(handle, report.WorkStatus);
    return report;
}

void CKivaroApp::postWorkStatus(const SharedMemControlHandle* handle, int workStatus) const {
    if (m_sink && m_statusPage)
        m_sink->post(m_statusPage, WMU_DEVICE_WORK_STATUS, reinterpret_cast<WParam>(handle),
                     static_cast<LParam>(workStatus));
}

// The reports carry list indices in list order. A device skipped for a missing bundle gets no
// report and no status post.
template <typename Call> std::vector<DeviceWorkReport> CKivaroApp::forEachInstrument(bool needBundle, Call call) {
    std::vector<DeviceWorkReport> reports;
    for (int i = 0; i < deviceCount(); ++i) {
        SharedMemControlHandle* handle = m_devices[static_cast<std::size_t>(i)];
        const DeviceModuleKind* kind = kindOf(handle);
        if (!kind || !kind->instrument || !handle->pDeviceApp)
            continue;
        if (needBundle && !handle->hinstHardWareLibrary)
            continue;
        const int result = call(*handle->pDeviceApp);
        reports.push_back(reportOf(i, result));
    }
    return reports;
}

std::vector<DeviceWorkReport> CKivaroApp::runAllDevice() {
    return forEachInstrument(false, [](CDeviceModuleApp& m) { return m.Run_Thread_Device(); });
}

std::vector<DeviceWorkReport> CKivaroApp::stopAllDevice() {
    return forEachInstrument(false, [](CDeviceModuleApp& m) {
        m.StopThisDevice();
        // StopThisDevice returns nothing, so 1 stands for its result.
        return 1;
    });
}

// With streamingToo false, running devices whose run streams into the store are left out.
std::vector<SharedMemControlHandle*> CKivaroApp::runningInstruments(bool streamingToo) const {
    std::vector<SharedMemControlHandle*> running;
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp && handle->pDeviceApp->GetThisDeviceRunStatus() &&
            (streamingToo || !handle->pDeviceApp->ThisDeviceRunStreams()))
            running.push_back(handle);
    }
    return running;
}

std::vector<SharedMemControlHandle*> CKivaroApp::runningDevices() const {
    return runningInstruments(true);
}

std::vector<SharedMemControlHandle*> CKivaroApp::capturingDevices() const {
    return runningInstruments(false);
}

std::vector<DeviceWorkReport> CKivaroApp::runDevicesAgain(const std::vector<SharedMemControlHandle*>& devices) {
    std::vector<DeviceWorkReport> reports;
    for (int i = 0; i < deviceCount(); ++i) {
        SharedMemControlHandle* handle = m_devices[static_cast<std::size_t>(i)];
        const DeviceModuleKind* kind = kindOf(handle);
        // A device already running is skipped. The reports follow list order, not the order of the
        // devices argument.
        if (!kind || !kind->instrument || !handle->pDeviceApp ||
            std::find(devices.begin(), devices.end(), handle) == devices.end() ||
            handle->pDeviceApp->GetThisDeviceRunStatus())
            continue;
        reports.push_back(reportOf(i, handle->pDeviceApp->Run_Thread_Device()));
    }
    return reports;
}

// Returns 1 as soon as any instrument runs, and 0 for an empty list.
int CKivaroApp::getAllDeviceRunStatus() const {
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp && handle->pDeviceApp->GetThisDeviceRunStatus())
            return 1;
    }
    return 0;
}

std::vector<DeviceWorkReport> CKivaroApp::suspendAllDevice() {
    return forEachInstrument(true, [](CDeviceModuleApp& m) { return m.Suspend_Device(); });
}

std::vector<DeviceWorkReport> CKivaroApp::resumeAllDevice() {
    return forEachInstrument(true, [](CDeviceModuleApp& m) { return m.Resume_Device(); });
}

// Unlike suspendAllDevice, this makes no reports and posts nothing to the status page.
void CKivaroApp::suspendAllDeviceThread() {
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp && handle->hinstHardWareLibrary)
            handle->pDeviceApp->Suspend_This_Device_All_Thread();
    }
}

void CKivaroApp::resumeAllDeviceThread() {
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp && handle->hinstHardWareLibrary)
            handle->pDeviceApp->Resume_This_Device_All_Thread();
    }
}

// Bundle presence is not checked here, unlike the thread suspend and resume loops.
void CKivaroApp::updateAllDeviceProbeListDlg() {
    for (SharedMemControlHandle* handle : m_devices) {
        const DeviceModuleKind* kind = kindOf(handle);
        if (kind && kind->instrument && handle->pDeviceApp)
            handle->pDeviceApp->UpdateProbeList();
    }
}
