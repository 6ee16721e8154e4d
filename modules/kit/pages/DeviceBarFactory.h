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

    // A new bar with the pages (the first one is page 0), created in frame with the look, styled
    // and placed by mode (0 docked at the bottom, 1 floating at the frame's centre, 2 the same but
    // hidden), appended to bars and made the process's bar list, its layout loaded from the
    // profile under stateName and its largest size maxSize. When the bar cannot be created the
    // pages and the bar are deleted and the result is null.
    static CPropSheetBar* buildBar(QMainWindow* frame, const std::vector<PropertyPage*>& pages, const BarLook& look,
                                   int mode, std::vector<CSizingControlBar*>& bars, const std::string& stateName,
                                   QSize maxSize);
    // The first step of taking a bar down: its layout saved under stateName and its pages taken
    // out of its sheet. False (nothing done) when the bar is not a window; the caller then leaves
    // it as it is. After it the caller deletes the pages, then the bar (DestroyWindow, delete).
    static bool beginClose(CPropSheetBar* bar, const std::string& stateName);
};

} // namespace corvanta
