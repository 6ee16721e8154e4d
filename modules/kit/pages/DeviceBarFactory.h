#pragma once
#include "kit/ControlBarFactory.h"

#include <QSize>
#include <QString>

#include <string>
#include <vector>

class CPropSheetBar;
struct SharedMemControlHandle;

namespace corvanta {

class PropertyPage;

// What every instrument's control-bar factory does alike, over the bar its device holds: whether
// the bar is a window and visible, showing it, its rectangle and docking it at a rectangle or
// beside another bar; and the steps of building and taking down a CPropSheetBar with the device's
// pages. A module's factory builds its own pages, hands them to buildBar and keeps what it gets
// back in its device object.
class DeviceBarFactory : public ControlBarFactory {
public:
    // How a model's bar looks as it is created.
    struct BarLook {
        QString title;
        QSize size{700, 400};
        unsigned int barId = 0;
        // Child, visible, aligned at the top with a bottom border: as the bar is created. Then the
        // alignment and border bits go and a bottom bar's bits come in.
        unsigned int createStyle = 0x50002800;
        unsigned int clearedStyle = 0x2800;
        unsigned int addedStyle = 0x8234;
    };

    // A floating bar is placed where a window of this size would stand centred on the frame,
    // whatever the bar's own size (the generator's is 350 x 200).
    static constexpr QSize FloatPlaceSize{700, 400};

    // Saves the bar's layout, takes the pages out and deletes them, then the bar; the device's page
    // window goes first, so that its threads post nothing to a page that is going. The former bar
    // (only to drop it from a bar list), or null when the device has none; a bar that is not a
    // window is left as it is.
    CSizingControlBar* closeBar(CDeviceModuleApp& device) override;
    int barIsWindow(CDeviceModuleApp& device) override;
    int barIsVisible(CDeviceModuleApp& device) override;
    // Shows or hides the bar, gives it the focus and refreshes its probe list.
    void showBar(CDeviceModuleApp& device) override;
    void barRect(CDeviceModuleApp& device, QRect* rect) override;
    void dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId, const QRect* rect,
                       int flag) override;
    void dockBarLeftOf(CDeviceModuleApp& device, QMainWindow* frame, CSizingControlBar* otherBar) override;

    // The caption of a device's page frame: its short name, "=" and its display name.
    static QString deviceFrameText(const SharedMemControlHandle* handle);

protected:
    // The bar of a device of the factory's type; null while it has none.
    virtual CPropSheetBar* barOf(CDeviceModuleApp& device) = 0;
    // The profile name of the device's bar layout.
    virtual std::string barStateName(CDeviceModuleApp& device) = 0;
    // Deletes the device's pages and clears its references to them (the bar stays the device's).
    virtual void deletePages(CDeviceModuleApp& device) = 0;
    // Clears the device's reference to its bar (deleted just before).
    virtual void forgetBar(CDeviceModuleApp& device) = 0;

    // A new bar with the pages (the first one is page 0), created in frame with the look, named
    // stateName (the main window keeps its place under that name), styled and placed by mode (0
    // docked at the bottom, 1 floating at the frame's centre, 2 the same but hidden), appended to
    // bars and made the process's bar list, its sizes loaded from the profile under stateName and
    // its largest size maxSize. When the bar cannot be created the
    // pages and the bar are deleted and the result is null.
    static CPropSheetBar* buildBar(QMainWindow* frame, const std::vector<PropertyPage*>& pages, const BarLook& look,
                                   int mode, std::vector<CSizingControlBar*>& bars, const std::string& stateName,
                                   QSize maxSize);
};

} // namespace corvanta
