/*
 * Builds the mixed-signal device's property-sheet control bar and keeps it tied to that device for
 * the shared control-bar code. A static object in this unit registers the single factory instance
 * for DEVICE_TYPE_MSO when the library loads, and clears that registration on unload only if it
 * still points here. createBar makes the Normal and probe pages, wraps them in a bar and hands bar
 * and pages to the device object. The other overrides reach the pages again through the device's
 * accessors. Every entry casts the generic device to CVemora_MApp, so callers must reach it only
 * through the DEVICE_TYPE_MSO registration.
 */
#include "pages/VemoraControlBarFactory.h"

#include "kit/pages/PropSheetBar.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/MSOPROBE_Page.h"

#include "device/Vemora_MApp.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

namespace {

CVemora_MApp& mso(CDeviceModuleApp& device) {
    // Registered for the mixed-signal device type only: its module object is a CVemora_MApp.
    return static_cast<CVemora_MApp&>(device);
}

// Unregisters when the library goes.
struct Registration {
    // Runs during the library's static initialisation, so the factory is registered before any
    // device asks for its bar.
    Registration() { VemoraControlBarFactory::install(); }
    ~Registration() {
        // Checks identity first, so unloading does not clear a factory that was registered for the
        // same type after this one.
        if (corvanta::controlBarFactory(DEVICE_TYPE_MSO) == &VemoraControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_MSO, nullptr);
    }
};
// A const namespace-scope object: its constructor and destructor tie the registration to the
// library's lifetime.
const Registration g_registration;

} // namespace

VemoraControlBarFactory& VemoraControlBarFactory::instance() {
    // Function-local static, built on first use and shared by install, the unload check and every
    // caller, so all of them compare the same address.
    static VemoraControlBarFactory factory;
    return factory;
}

void VemoraControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_MSO, &instance());
}

std::string VemoraControlBarFactory::BarStateProfileName(const CVemora_MApp& device) {
    // The key and the device's shared-memory block together give the name; the header says this
    // keeps two instruments of the model from sharing one layout.
    return corvanta::barStateProfileName(BarStateKey, device.GetSharedMemCtrl());
}

CSizingControlBar* VemoraControlBarFactory::createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                                      std::vector<CSizingControlBar*>& bars, int n, int mode) {
    CVemora_MApp& m = mso(device);
    // Builds nothing when there is no frame or the device already holds a bar, so a repeated call
    // cannot make a second bar.
    if (frame == nullptr || m.ControlBar() != nullptr)
        return nullptr;

    auto* normal = new CCMSO_NORMAL;
    normal->SetThisDeviceApp(&m);
    auto* probe = new MSOPROBE_Page;
    probe->SetThisDeviceApp(&m);
    BarLook look;
    look.title = QString::fromLatin1(BarTitle);
    look.size = QSize(DefaultWidth, DefaultHeight);
    // The id counts up from FirstBarId by the device's place n: n = 1 gives 59443.
    look.barId = FirstBarId + static_cast<unsigned int>(n);
    normal->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
    CPropSheetBar* bar =
        buildBar(frame, {normal, probe}, look, mode, bars, BarStateProfileName(m), normal->GetPageSize());
    // On failure, no bar and no pages are recorded on the device.
    if (bar == nullptr)
        return nullptr;
    // From here on the device holds the bar and both pages; barOf, deletePages and the update
    // calls read them back from it.
    m.SetControlBar(bar, normal, probe);
    m.SetNormalPageWindow(normal->target());
    return bar;
}

CPropSheetBar* VemoraControlBarFactory::barOf(CDeviceModuleApp& device) {
    return mso(device).ControlBar();
}

std::string VemoraControlBarFactory::barStateName(CDeviceModuleApp& device) {
    return BarStateProfileName(mso(device));
}

void VemoraControlBarFactory::deletePages(CDeviceModuleApp& device) {
    CVemora_MApp& m = mso(device);
    delete m.NormalPage();
    delete m.ProbePage();
    // Keeps the bar but clears both page pointers, so later update calls find null pages and do
    // nothing.
    m.SetControlBar(m.ControlBar(), nullptr, nullptr);
}

void VemoraControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    // Drops all three pointers without deleting anything.
    mso(device).SetControlBar(nullptr, nullptr, nullptr);
}

void VemoraControlBarFactory::updateWindowText(CDeviceModuleApp& device) {
    CVemora_MApp& m = mso(device);
    if (CCMSO_NORMAL* page = m.NormalPage())
        page->SetDeviceFrameText(deviceFrameText(m.GetSharedMemCtrl()));
}

void VemoraControlBarFactory::updateProbeList(CDeviceModuleApp& device) {
    MSOPROBE_Page* page = mso(device).ProbePage();
    // A page that is not created or not shown is left alone; the tests show it refreshing once the
    // bar is shown again.
    if (page != nullptr && page->isPageCreated() && page->isVisible())
        page->ReloadProbeList();
}

void VemoraControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CCMSO_NORMAL* page = mso(device).NormalPage();
    if (page != nullptr && page->isPageCreated())
        page->UpdateAllControls(1);
}
