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
        if (corvanta::controlBarFactory(DEVICE_TYPE_FG) == &FG6040ControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_FG, nullptr);
    }
};
const Registration g_registration;

} // namespace

FG6040ControlBarFactory::FG6040ControlBarFactory()
    : SheetBarFactory(
          {.title = BarTitle, .stateKey = BarStateKey, .firstBarId = FirstBarId, .width = 350, .height = 200}) {}

FG6040ControlBarFactory& FG6040ControlBarFactory::instance() {
    static FG6040ControlBarFactory factory;
    return factory;
}

void FG6040ControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_FG, &instance());
}

CPropSheetBar* FG6040ControlBarFactory::barOf(CDeviceModuleApp& device) const {
    return fg(device).ControlBar();
}

const SharedMemControlHandle* FG6040ControlBarFactory::blockOf(CDeviceModuleApp& device) const {
    return fg(device).GetSharedMemCtrl();
}

corvanta::PropertyPage* FG6040ControlBarFactory::addPages(CDeviceModuleApp& device, CPropSheetBar& bar) {
    m_page = new CFG6040_NormalPage;
    m_page->SetThisDeviceApp(&fg(device));
    bar.sheet.AddPage(m_page);
    return m_page;
}

void FG6040ControlBarFactory::attach(CDeviceModuleApp& device, CPropSheetBar* bar) {
    CFG6040App& m = fg(device);
    m.SetControlBar(bar, m_page);
    m.SetNormalPageWindow(m_page->target());
    m_page = nullptr;
}

void FG6040ControlBarFactory::detach(CDeviceModuleApp& device) {
    CFG6040App& m = fg(device);
    m.SetNormalPageWindow({});
    m.ControlBar()->RemoveAllPages();
    delete m.NormalPage();
    m.SetControlBar(m.ControlBar(), nullptr);
}

void FG6040ControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    fg(device).SetControlBar(nullptr, nullptr);
}

void FG6040ControlBarFactory::setFrameText(CDeviceModuleApp& device, const QString& text) {
    if (CFG6040_NormalPage* page = fg(device).NormalPage())
        page->SetDeviceFrameText(text);
}

void FG6040ControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CFG6040_NormalPage* page = fg(device).NormalPage();
    if (page != nullptr && page->isPageCreated() && page->isVisible())
        page->UpdateAllControls(1);
}
