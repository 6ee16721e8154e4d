#pragma once
#include "kit/ControlBarFactory.h"

#include <QString>

#include <string>

class CPropSheetBar;
struct SharedMemControlHandle;

namespace corvanta {

class PropertyPage;

// What the control-bar factories of every module do alike: a CPropSheetBar with the module's
// pages, created, styled and docked (mode 0 at the bottom, 1 floating at the frame's centre, 2 the
// same but hidden), added to the bar list, its layout kept under a profile name of its own
// instrument (the model's state key, '_' and the 16 hexadecimal digits of its serial, so two
// instruments of one model never share one), its maximum size the first page's; taken down with
// its layout saved. Docking on a rectangle and beside another bar go by side and row.
//
// A module's factory says which bar and pages its device has: it builds the pages (the first one
// is the page whose size and frame caption the bar follows), hands the bar and pages to its device
// object and takes them back.
class SheetBarFactory : public ControlBarFactory {
public:
    struct BarSpec {
        const char* title = nullptr;
        const char* stateKey = nullptr;
        unsigned int firstBarId = 0; // the bar id of the model's first device
        int width = 700;
        int height = 400;
        // Child, visible, aligned at the top with a bottom border: as the bar is created. Then the
        // alignment and border bits go and a bottom bar's bits come in.
        unsigned int createStyle = 0x50002800;
        unsigned int clearedStyle = 0x2800;
        unsigned int addedStyle = 0x8234;
        // A floating bar is centred as a window of this size.
        int floatWidth = 700;
        int floatHeight = 400;
    };

    explicit SheetBarFactory(const BarSpec& spec) : m_spec(spec) {}

    const BarSpec& spec() const { return m_spec; }
    // The profile name of a device's bar layout.
    std::string BarStateProfileName(const SharedMemControlHandle* handle) const;
    // The frame caption of a device: its short name, "=" and its display name.
    static QString deviceFrameText(const SharedMemControlHandle* handle);

    CSizingControlBar* createBar(CDeviceModuleApp& device, QMainWindow* frame, std::vector<CSizingControlBar*>& bars,
                                 int n, int mode) override;
    CSizingControlBar* closeBar(CDeviceModuleApp& device) override;
    int barIsWindow(CDeviceModuleApp& device) override;
    int barIsVisible(CDeviceModuleApp& device) override;
    void showBar(CDeviceModuleApp& device) override;
    void barRect(CDeviceModuleApp& device, QRect* rect) override;
    void dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId, const QRect* rect,
                       int flag) override;
    void dockBarLeftOf(CDeviceModuleApp& device, QMainWindow* frame, CSizingControlBar* otherBar) override;
    void updateWindowText(CDeviceModuleApp& device) override;

protected:
    // The device's bar, null without one.
    virtual CPropSheetBar* barOf(CDeviceModuleApp& device) const = 0;
    virtual const SharedMemControlHandle* blockOf(CDeviceModuleApp& device) const = 0;
    // Builds the device's pages and adds them to the bar's sheet; the first page. Null: no bar.
    virtual PropertyPage* addPages(CDeviceModuleApp& device, CPropSheetBar& bar) = 0;
    // The bar made: the device keeps it and its pages, and its threads' messages go to the page.
    virtual void attach(CDeviceModuleApp& device, CPropSheetBar* bar) = 0;
    // The bar goes: the device's threads stop posting to its page, the pages are removed from the
    // sheet and deleted (the device keeps only the bar until forgetBar).
    virtual void detach(CDeviceModuleApp& device) = 0;
    // The bar has been destroyed: the device forgets it.
    virtual void forgetBar(CDeviceModuleApp& device) = 0;
    // The first page's frame caption.
    virtual void setFrameText(CDeviceModuleApp& device, const QString& text) = 0;

private:
    BarSpec m_spec;
};

} // namespace corvanta
