/*
 * Builds and tracks the oscilloscope's control bar behind the shared bar-factory interface. A
 * static object registers the one factory instance when the library loads, and on unload clears
 * the slot if it still holds this factory. createBar makes the single Normal page, wraps it in a
 * property-sheet bar and stores the bar and page on the device module. The other overrides only
 * read or clear that stored pair, so the module is where they are remembered.
 */
#include "pages/DsoControlBarFactory.h"

#include "pages/DSO5300_Normal.h"

#include "dso/DSO5300App.h"
#include "kit/pages/PropSheetBar.h"
#include "store/DeviceCodes.h"

namespace {

CDSO5300App& dso(CDeviceModuleApp& device) {
    // Registered for the oscilloscope's device type only: its module object is a CDSO5300App.
    return static_cast<CDSO5300App&>(device);
}

// Unregisters when the library goes.
struct Registration {
    Registration() { DsoControlBarFactory::install(); }
    ~Registration() {
        // The slot is cleared only while it still holds this factory, so one registered later for
        // the same device type stays in place.
        if (corvanta::controlBarFactory(DEVICE_TYPE_DSO) == &DsoControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_DSO, nullptr);
    }
};
const Registration g_registration;

} // namespace

DsoControlBarFactory& DsoControlBarFactory::instance() {
    static DsoControlBarFactory factory;
    return factory;
}

void DsoControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_DSO, &instance());
}

CSizingControlBar* DsoControlBarFactory::createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                                   std::vector<CSizingControlBar*>& bars, int, int mode) {
    CDSO5300App& m = dso(device);
    // At most one bar per module: with no frame, or while the module still holds a bar, nothing is
    // built and null is returned.
    if (frame == nullptr || m.ControlBar() != nullptr)
        return nullptr;

    auto* page = new CDSO5300_Normal;
    page->SetThisDeviceApp(&m);
    page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
    BarLook look;
    look.title = QString::fromLatin1(CDSO5300App::BarTitle);
    look.size = QSize(DefaultWidth, DefaultHeight);
    look.barId = static_cast<unsigned int>(CDSO5300App::BarId);
    CPropSheetBar* bar = buildBar(frame, {page}, look, mode, bars, barStateName(m), page->GetPageSize());
    // On failure the module is not given the page, so its stored bar and page stay as they were.
    if (bar == nullptr)
        return nullptr;
    m.SetControlBar(bar, page);
    m.SetNormalPageWindow(page->target());
    return bar;
}

CPropSheetBar* DsoControlBarFactory::barOf(CDeviceModuleApp& device) {
    return dso(device).ControlBar();
}

std::string DsoControlBarFactory::barStateName(CDeviceModuleApp& device) {
    return dso(device).BarStateProfileName();
}

void DsoControlBarFactory::deletePages(CDeviceModuleApp& device) {
    CDSO5300App& m = dso(device);
    // The bar stays stored but the page pointer is cleared, so later updateWindowText and
    // updateNormalPage calls find no page and do nothing.
    delete m.NormalPage();
    m.SetControlBar(m.ControlBar(), nullptr);
}

void DsoControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    dso(device).SetControlBar(nullptr, nullptr);
}

void DsoControlBarFactory::updateWindowText(CDeviceModuleApp& device) {
    CDSO5300App& m = dso(device);
    if (CDSO5300_Normal* page = m.NormalPage())
        page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
}

void DsoControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CDSO5300_Normal* page = dso(device).NormalPage();
    // Skipped until the page's controls exist; flag 1 reloads the memory depth and trigger
    // position as stored.
    if (page != nullptr && page->isPageCreated())
        page->UpdateAllControls(1);
}
