/*
 * Builds the generator's control bar and links it to its CFG6040App. createBar makes the one page,
 * puts it in a new bar and hands the bar, the page and the page's message target to the module.
 * The later calls reach the page only through the module's NormalPage. A static Registration
 * installs the singleton factory when the library loads and, on unload, removes it only if it is
 * still the one registered. deletePages destroys the page but keeps the bar; forgetBar drops both
 * pointers.
 */
#include "fg/pages/FG6040ControlBarFactory.h"

#include "fg/FG6040App.h"
#include "fg/pages/CFG6040_NormalPage.h"

#include "kit/pages/PropSheetBar.h"
#include "store/DeviceCodes.h"

namespace {

CFG6040App& fg(CDeviceModuleApp& device) {
    // Registered for the generator's device type only: its module object is a CFG6040App.
    return static_cast<CFG6040App&>(device);
}

// Unregisters when the library goes.
struct Registration {
    Registration() { FG6040ControlBarFactory::install(); }
    ~Registration() {
        // Only this instance is cleared, so a factory installed later for the same device type
        // stays registered.
        if (corvanta::controlBarFactory(DEVICE_TYPE_FG) == &FG6040ControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_FG, nullptr);
    }
};
const Registration g_registration;

} // namespace

FG6040ControlBarFactory& FG6040ControlBarFactory::instance() {
    static FG6040ControlBarFactory factory;
    return factory;
}

void FG6040ControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_FG, &instance());
}

CSizingControlBar* FG6040ControlBarFactory::createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                                      std::vector<CSizingControlBar*>& bars, int n, int mode) {
    CFG6040App& m = fg(device);
    // A module that already has a bar gets no second one.
    if (frame == nullptr || m.ControlBar() != nullptr)
        return nullptr;

    auto* page = new CFG6040_NormalPage;
    page->SetThisDeviceApp(&m);
    page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
    BarLook look;
    look.title = QString::fromLatin1(BarTitle);
    look.size = QSize(BarWidth, BarHeight);
    // With n = 2 (two generators before this one), the id is 0xE850 + 2 = 0xE852.
    look.barId = FirstBarId + static_cast<unsigned int>(n);
    CPropSheetBar* bar = buildBar(frame, {page}, look, mode, bars, barStateName(device), page->GetPageSize());
    if (bar == nullptr)
        return nullptr;
    m.SetControlBar(bar, page);
    m.SetNormalPageWindow(page->target());
    return bar;
}

CPropSheetBar* FG6040ControlBarFactory::barOf(CDeviceModuleApp& device) {
    return fg(device).ControlBar();
}

std::string FG6040ControlBarFactory::barStateName(CDeviceModuleApp& device) {
    return corvanta::barStateProfileName(BarStateKey, fg(device).GetSharedMemCtrl());
}

void FG6040ControlBarFactory::deletePages(CDeviceModuleApp& device) {
    CFG6040App& m = fg(device);
    delete m.NormalPage();
    // The bar pointer is kept while the page pointer is cleared, so later calls find no page to
    // use.
    m.SetControlBar(m.ControlBar(), nullptr);
}

void FG6040ControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    fg(device).SetControlBar(nullptr, nullptr);
}

void FG6040ControlBarFactory::updateWindowText(CDeviceModuleApp& device) {
    CFG6040App& m = fg(device);
    if (CFG6040_NormalPage* page = m.NormalPage())
        page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
}

void FG6040ControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CFG6040_NormalPage* page = fg(device).NormalPage();
    // A page not yet created is skipped.
    if (page != nullptr && page->isPageCreated())
        page->UpdateAllControls(1);
}
