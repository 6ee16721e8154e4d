#include "pages/VemoraControlBarFactory.h"

#include "kit/pages/PropSheetBar.h"
#include "kit/pages/WindowPlacement.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/MSOPROBE_Page.h"

#include "device/Vemora_MApp.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <QMainWindow>

#include <mutex>

namespace {

CVemora_MApp& mso(CDeviceModuleApp& device) {
    // Registered for the mixed-signal device type only: its module object is a CVemora_MApp.
    return static_cast<CVemora_MApp&>(device);
}

// Unregisters when the library goes.
struct Registration {
    Registration() { VemoraControlBarFactory::install(); }
    ~Registration() {
        if (corvanta::controlBarFactory(DEVICE_TYPE_MSO) == &VemoraControlBarFactory::instance())
            corvanta::setControlBarFactory(DEVICE_TYPE_MSO, nullptr);
    }
};
const Registration g_registration;

} // namespace

VemoraControlBarFactory& VemoraControlBarFactory::instance() {
    static VemoraControlBarFactory factory;
    return factory;
}

void VemoraControlBarFactory::install() {
    corvanta::setControlBarFactory(DEVICE_TYPE_MSO, &instance());
}

VemoraControlBarFactory::VemoraControlBarFactory()
    : SheetBarFactory({.title = BarTitle,
                       .stateKey = BarStateKey,
                       .firstBarId = FirstBarId,
                       .width = DefaultWidth,
                       .height = DefaultHeight}) {}

std::string VemoraControlBarFactory::BarStateProfileName(const CVemora_MApp& device) {
    return instance().SheetBarFactory::BarStateProfileName(device.GetSharedMemCtrl());
}

CPropSheetBar* VemoraControlBarFactory::barOf(CDeviceModuleApp& device) const {
    return mso(device).ControlBar();
}

const SharedMemControlHandle* VemoraControlBarFactory::blockOf(CDeviceModuleApp& device) const {
    return mso(device).GetSharedMemCtrl();
}

corvanta::PropertyPage* VemoraControlBarFactory::addPages(CDeviceModuleApp& device, CPropSheetBar& bar) {
    CVemora_MApp& m = mso(device);
    m_normal = new CCMSO_NORMAL;
    m_normal->SetThisDeviceApp(&m);
    m_probe = new MSOPROBE_Page;
    m_probe->SetThisDeviceApp(&m);
    bar.sheet.AddPage(m_normal);
    bar.sheet.AddPage(m_probe);
    return m_normal;
}

void VemoraControlBarFactory::attach(CDeviceModuleApp& device, CPropSheetBar* bar) {
    CVemora_MApp& m = mso(device);
    m.SetControlBar(bar, m_normal, m_probe);
    m.SetNormalPageWindow(m_normal->target());
    m_normal = nullptr;
    m_probe = nullptr;
}

void VemoraControlBarFactory::detach(CDeviceModuleApp& device) {
    CVemora_MApp& m = mso(device);
    m.SetNormalPageWindow({});
    m.ControlBar()->RemoveAllPages();
    delete m.NormalPage();
    delete m.ProbePage();
    m.SetControlBar(m.ControlBar(), nullptr, nullptr);
}

void VemoraControlBarFactory::forgetBar(CDeviceModuleApp& device) {
    mso(device).SetControlBar(nullptr, nullptr, nullptr);
}

void VemoraControlBarFactory::setFrameText(CDeviceModuleApp& device, const QString& text) {
    if (CCMSO_NORMAL* page = mso(device).NormalPage())
        page->SetDeviceFrameText(text);
}

void VemoraControlBarFactory::updateProbeList(CDeviceModuleApp& device) {
    MSOPROBE_Page* page = mso(device).ProbePage();
    if (page != nullptr && page->isPageCreated() && page->isVisible())
        page->ReloadProbeList();
}

void VemoraControlBarFactory::updateNormalPage(CDeviceModuleApp& device) {
    CCMSO_NORMAL* page = mso(device).NormalPage();
    if (page != nullptr && page->isPageCreated() && page->isVisible())
        page->UpdateAllControls(1);
}
