#pragma once
#include "messages/MessageSink.h"

#include <functional>
#include <string>
#include <vector>

struct SharedMemControlHandle;
class CPropSheetBar;
class CKivaroStatus;
class CSizingControlBar;
class QDialog;
class QMainWindow;

// The device manager's bar and the devices' control bars, as the main program reaches them: plain
// functions over the one bar of the process. User-interface thread only.

// ---- The device manager's bar ----------------------------------------------------------------------

// The profile name the bar keeps its layout under.
inline constexpr const char* KivaroBarStateName = "Tervalon_YMSO_ManagerBar";
// The bar's id and default size.
inline constexpr unsigned int KivaroBarId = 0xE829;
inline constexpr int KivaroBarWidth = 490;
inline constexpr int KivaroBarHeight = 200;

// Creates the bar with its status page in the frame, appends it to bars and makes bars the list of
// docking bars. The device manager's user interface becomes the bar (the list, the Select Device
// dialog, message boxes over the frame) and its status page the receiver of the devices' status
// messages (CKivaroApp's status page target); the device manager's message sink and main window
// must be set before. Null when the bar cannot be created, or when one exists already.
CSizingControlBar* CreateKivaroBar(QMainWindow* frame, std::vector<CSizingControlBar*>& bars);
// Saves the bar's layout and destroys the bar and its page. The former bar (for the caller to drop
// from its bar list, not to be dereferenced), or null when there was none.
CSizingControlBar* CloseKivaroBar();
// 1 when the bar exists, has a window and is visible.
int KivaroBarIsVisible();
// Shows or hides the bar, then gives it the keyboard focus.
void KivaroBarShowBar();
void SetFocusOnKivaro();
void LoadKivaroBarState();

// The bar and its status page; null without a bar.
CPropSheetBar* GetKivaroBar();
CKivaroStatus* GetKivaroStatusPage();
// Where status messages for the page go (the page's target); an empty target without a page.
corvanta::MessageTarget GetKivaroStatusTarget();

// Runs the device manager's modal dialogs and message boxes (the program's runner answers them
// itself when no user is there); an empty runner goes back to exec().
void SetKivaroModalRunner(std::function<int(QDialog&)> runner);

// ---- The devices' control bars -----------------------------------------------------------------------

// Builds device n's control bar through its module (mode 0 docked, 1 floating at the frame's
// centre, 2 floating hidden) and makes bars the list of docking bars again. Null for an index
// outside the list, a device without a module, a file device, or a device whose bar exists.
CSizingControlBar* CreateDeviceCtrlDialog(int n, QMainWindow* frame, std::vector<CSizingControlBar*>& bars, int mode);
// 1 when the control bar of any instrument device is visible.
int DeviceCtrlBarIsVisible();
// n >= 0: toggles device n's bar. -1: toggles the bar of the device selected in the status page and
// hides every other visible device bar. File devices have no bar; an index outside the list does
// nothing.
void DeviceCtrlBarShowBar(int n);
// Shows the selected device's bar docked at the bottom: beside the device manager's bar (force, or
// when no other device bar was visible) or where the last other visible device bar was.
void AutoDockDeviceBar(QMainWindow* frame, int force);

// ---- The status page's list ---------------------------------------------------------------------------
// Row i stands for device i. Without a page the calls do nothing and the getters give -1.

void AddDeviceToListCtrl(const std::string& showName, SharedMemControlHandle* handle);
void AddDeviceToTreeCtrl(const std::string& showName, SharedMemControlHandle* handle);
void SelectDeviceListItem(int n);
void SelectDeviceListFirstItem();
void SelectDeviceTreeRootItem();
void RemoveListAllItems();
void RemoveTreeAllItems();
void SetDeviceListItemString(int item, int column, const std::string& text);
// The remembered selection.
int GetDeviceListSelectItemDeviceIndex();
int GetDeviceTreeSelectItemDeviceIndex();
// The block's row (its index in the device list); -1 when it is not listed.
int GetDeviceListItemDeviceIndex(const SharedMemControlHandle* handle);
// The device manager shows no tree: always -1.
int GetDeviceTreeItemDeviceIndex(const void* treeItem);
// Presses the page's Remove Device button once the current event is handled.
void RemoveDeviceTreeSelDevice();

// Removes every device (bars receives their former control bars), then closes the device
// manager's bar, whose former pointer is appended to bars when there was one.
void CloseAllDeviceBar(std::vector<CSizingControlBar*>& bars);
