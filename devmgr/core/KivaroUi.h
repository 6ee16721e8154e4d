#pragma once
#include "store/UsbDeviceAllId.h"

#include <functional>
#include <string>
#include <vector>

struct SharedMemControlHandle;
class CSizingControlBar;

// What the device manager's lifecycle asks of its user interface: the status page's device list,
// the Select Device dialog, message boxes and the docking-bar list. The device manager's bar
// implements it and hands it to CKivaroApp::setUi; without one every call does nothing (and the
// Select Device dialog is cancelled), so the registry runs headless.
//
// Called on the user-interface thread only.
class KivaroUi {
public:
    virtual ~KivaroUi() = default;

    // ---- The status page's list (item i is device i) ---------------------------------------------

    // AddDeviceToListCtrl: appends an item for the device with its display name.
    virtual void addDeviceToList(const std::string& showName, SharedMemControlHandle* handle) {}
    // The device at index is being removed: drop its item when it is still listed (the page's own
    // Remove button deletes the item before it asks for the removal).
    virtual void removeDeviceFromList(int index, SharedMemControlHandle* handle) {}
    // RemoveListAllItems.
    virtual void removeListAllItems() {}
    // SelectDeviceListItem: n is limited to the list; nothing with an empty list.
    virtual void selectDeviceListItem(int n) {}
    // SelectDeviceListFirstItem.
    virtual void selectDeviceListFirstItem() {}
    // SetDeviceListItemString (column 0 display name, 1 short name, 2 status, 3 work).
    virtual void setDeviceListItemString(int item, int column, const std::string& text) {}

    // ---- Dialogs and messages --------------------------------------------------------------------

    // The Select Device dialog over the names and identities found (parallel lists). The index of
    // the chosen entry (OK without a selection chooses entry 0), or -1 for Cancel.
    virtual int selectDevice(const std::vector<std::string>& names, const std::vector<USB_DEVICE_ALL_ID>& ids) {
        return -1;
    }
    // A message box with an OK button, owned by the main window.
    virtual void messageBox(const std::string& text, const std::string& caption) {}
    // A device could not be added (or similar failure the user must hear of). The registry has
    // already undone what it had built.
    virtual void reportError(const std::string& text) {}

    // ---- Bars ------------------------------------------------------------------------------------

    // Gives the keyboard focus to the device manager's bar (before a file device is added).
    virtual void setFocusOnKivaro() {}
    // A device's control bar was closed: drop it from the docking-bar list and recalculate the
    // frame's layout later. The pointer is not to be dereferenced.
    virtual void deviceBarClosed(CSizingControlBar* bar) {}

    // ---- Messages --------------------------------------------------------------------------------

    // Runs work on the user-interface thread once every message posted to it before this call has
    // been delivered. Without a user interface nothing is queued: work runs at once.
    virtual void afterQueuedMessages(std::function<void()> work) { work(); }
};
