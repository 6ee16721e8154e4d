#pragma once
#include <string>
#include <vector>

class CDeviceModuleApp;
class CSizingControlBar;
class QMainWindow;
class QRect;
struct SharedMemControlHandle;

namespace corvanta {

// The widget side of a device module's docking control bar. A module's engine holds no widgets:
// its control-bar calls (CreateThisDeviceCtrlDialog, CloseThisDeviceBar, showing, docking, the
// page refreshes) go through the factory that the module's pages library registers for the
// module's device type when it is loaded. Without one (the engine on its own, as in its tests)
// a device has no bar and these calls do only the device's own part.
//
// Each call gets the device object it is for; a factory is registered for one device type and
// serves only that type's module class. User-interface thread only.
class ControlBarFactory {
public:
    virtual ~ControlBarFactory() = default;

    // Builds the device's bar with its pages in frame (bar id offset n; mode 0 docked at the
    // bottom, 1 floating at the frame's centre, 2 the same but hidden), appends it to bars and
    // makes that array the process's bar list. The bar, or null when it could not be created
    // (or the device has one already).
    virtual CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                         std::vector<CSizingControlBar*>& bars, int n, int mode) = 0;
    // Saves the bar's layout and destroys its pages and the bar. The former bar (only to drop it
    // from a bar list, never to be dereferenced), or null when the device has none.
    virtual CSizingControlBar* closeBar(CDeviceModuleApp& device) = 0;

    virtual int barIsWindow(CDeviceModuleApp& device) = 0;
    virtual int barIsVisible(CDeviceModuleApp& device) = 0;
    // Shows a hidden bar or hides a shown one, gives it the focus and refreshes its probe list.
    virtual void showBar(CDeviceModuleApp& device) = 0;
    // The bar's window rectangle in its frame's coordinates; rect unchanged without a bar.
    virtual void barRect(CDeviceModuleApp& device, QRect* rect) = 0;
    // Docks the bar on the frame's dock bar dockBarId at rect (frame coordinates), releasing its
    // held size when flag is set or rect differs from where the bar is.
    virtual void dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId, const QRect* rect,
                               int flag) = 0;
    // Docks the bar right beside another bar, on the side its alignment style names (or at the
    // frame's default place without another bar).
    virtual void dockBarLeftOf(CDeviceModuleApp& device, QMainWindow* frame, CSizingControlBar* otherBar) = 0;

    // Rewrites the texts that show the device's names.
    virtual void updateWindowText(CDeviceModuleApp& device) = 0;
    // Refresh a page from the device: the probe list while it is a visible window (it reloads when
    // it is shown), the first page whenever it exists, so that a hidden one never holds settings the
    // device no longer has.
    virtual void updateProbeList(CDeviceModuleApp& device) = 0;
    virtual void updateNormalPage(CDeviceModuleApp& device) = 0;
};

// The factory of a device type (DeviceCodes.h); null for none. Setting null takes it away. The
// factory must live as long as it is registered.
void setControlBarFactory(int deviceType, ControlBarFactory* factory);
ControlBarFactory* controlBarFactory(int deviceType);

// The profile name under which a device's bar keeps its layout: the model's bar-state key, '_' and
// the 16 upper-case hexadecimal digits of the instrument's serial, so that two instruments of one
// model never share a layout, whatever their order. The key alone without a control block.
std::string barStateProfileName(const char* key, const SharedMemControlHandle* handle);

} // namespace corvanta
