/*
 * Builds, reaches and tears down the logic analyzer's control bar for the shared device-bar
 * framework. A file-scope object registers the one factory instance for the analyzer's device type
 * when the library loads, and at unload removes it only if it is still the one registered.
 * createBar makes both pages, binds them to the module, builds the sheet bar and only then stores
 * bar and pages in the module. The other overrides read or clear those stored pointers:
 * deletePages frees the pages but keeps the bar, and forgetBar clears all three.
 */
#include "la/pages/TikoLaControlBarFactory.h"

#include "la/pages/CTikoLA_Normal_Page.h"
#include "la/pages/CTikoLA_Probe_Page.h"

#include "kit/pages/PropSheetBar.h"
#include "la/Tiko_LAApp.h"
#include "store/DeviceCodes.h"

namespace {

CTiko_LAApp& la(CDeviceModuleApp& device) {
    // Registered for the logic analyzer's device type only: its module object is a CTiko_LAApp.
    return static_cast<CTiko_LAApp&>(device);
}

// Unregisters when the library goes.
struct Registration {
    Registration() { TikoLaControlBarFactory::install(); }
    ~Registration() {
        // Only an entry that still points at this factory is cleared, so a factory registered
        // later for the same type stays in place.
        if (corvanta::controlBarFactory(DEVICE_TYPE_LA) == &TikoLaControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_LA, nullptr);
    }
};
const Registration g_registration;

} // namespace

TikoLaControlBarFactory& TikoLaControlBarFactory::instance() {
    static TikoLaControlBarFactory factory;
    return factory;
}

void TikoLaControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_LA, &instance());
}

CSizingControlBar* TikoLaControlBarFactory::createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                                      std::vector<CSizingControlBar*>& bars, int n, int mode) {
    CTiko_LAApp& m = la(device);
    // Without a frame, or when the module already has a bar, nothing is built and null is
    // returned, so one analyzer never gets a second bar.
    if (frame == nullptr || m.ControlBar() != nullptr)
        return nullptr;

    auto* normal = new CTikoLA_Normal_Page;
    normal->SetThisDeviceApp(&m);
    normal->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
    auto* probe = new CTikoLA_Probe_Page;
    probe->SetThisDeviceApp(&m);
    BarLook look;
    look.title = QString::fromLatin1(CTiko_LAApp::BarTitle);
    look.size = QSize(CTiko_LAApp::BarWidth, CTiko_LAApp::BarHeight);
    // Offset by the analyzer's count so that several analyzers' bars get distinct ids: n = 1 gives
    // BarId + 1.
    look.barId = static_cast<unsigned int>(CTiko_LAApp::BarId + n);
    CPropSheetBar* bar =
        buildBar(frame, {normal, probe}, look, mode, bars, m.BarStateProfileName(), normal->GetPageSize());
    if (bar == nullptr)
        return nullptr;
    // Bar and pages reach the module only once the bar exists, and the update calls below find
    // them only through these pointers.
    m.SetControlBar(bar, normal, probe);
    m.SetNormalPageWindow(normal->target());
    return bar;
}

CPropSheetBar* TikoLaControlBarFactory::barOf(CDeviceModuleApp& device) {
    return la(device).ControlBar();
}

std::string TikoLaControlBarFactory::barStateName(CDeviceModuleApp& device) {
    return la(device).BarStateProfileName();
}

void TikoLaControlBarFactory::deletePages(CDeviceModuleApp& device) {
    CTiko_LAApp& m = la(device);
    delete m.NormalPage();
    delete m.ProbePage();
    // The bar pointer is kept but the pages are nulled, so later update calls find no deleted page
    // to touch.
    m.SetControlBar(m.ControlBar(), nullptr, nullptr);
}

void TikoLaControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    la(device).SetControlBar(nullptr, nullptr, nullptr);
}

void TikoLaControlBarFactory::updateWindowText(CDeviceModuleApp& device) {
    CTiko_LAApp& m = la(device);
    if (CTikoLA_Normal_Page* page = m.NormalPage())
        page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
}

void TikoLaControlBarFactory::updateProbeList(CDeviceModuleApp& device) {
    CTikoLA_Probe_Page* page = la(device).ProbePage();
    // A probe page that is not built or not shown is left alone.
    if (page != nullptr && page->isPageCreated() && page->isVisible())
        page->ReloadProbeList();
}

void TikoLaControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CTikoLA_Normal_Page* page = la(device).NormalPage();
    if (page != nullptr && page->isPageCreated())
        page->UpdateAllControls(1);
}
