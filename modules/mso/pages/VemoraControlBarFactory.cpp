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

using namespace corvanta::bars;

namespace {

CVemora_MApp& mso(CDeviceModuleApp& device) {
    // Registered for the mixed-signal device type only: its module object is a CVemora_MApp.
    return static_cast<CVemora_MApp&>(device);
}

QRect rectInFrame(const QWidget* widget, const QMainWindow* frame) {
    if (frame == nullptr)
        return widget->geometry();
    return QRect(frame->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
}

Qt::DockWidgetArea areaOfDockBar(unsigned int id) {
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

// The side a bar docks on by itself: where it is docked, else the first side its alignment style
// names (top, bottom, left, right).
unsigned int ownDockBar(const CSizingControlBar* bar) {
    const unsigned int docked = bar->GetDockBarID();
    if (areaOfDockBar(docked) != Qt::NoDockWidgetArea)
        return docked;
    const unsigned int style = bar->GetBarStyle();
    if (style & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (style & CBRS_ALIGN_BOTTOM)
        return AFX_IDW_DOCKBAR_BOTTOM;
    if (style & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (style & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    return AFX_IDW_DOCKBAR_BOTTOM;
}

// Qt docks by side and row, not at a point: the bar that a rectangle on a side comes right after
// in its row is the visible docked bar of that side that ends nearest before the rectangle's
// start and shares its row; null when the rectangle starts a row.
CSizingControlBar* barBefore(QMainWindow* frame, unsigned int dockBarId, const QRect& place,
                             const CSizingControlBar* self) {
    const Qt::DockWidgetArea area = areaOfDockBar(dockBarId);
    const bool horizontal = dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM;
    CSizingControlBar* best = nullptr;
    int bestEnd = 0;
    for (CSizingControlBar* other : frame->findChildren<CSizingControlBar*>()) {
        if (other == self || !other->IsWindow() || !other->isVisible() || other->isFloating() ||
            frame->dockWidgetArea(other) != area)
            continue;
        const QRect r = rectInFrame(other, frame);
        const bool sameRow = horizontal ? (place.top() >= r.top() && place.top() <= r.bottom())
                                        : (place.left() >= r.left() && place.left() <= r.right());
        const int end = horizontal ? r.right() : r.bottom();
        const int start = horizontal ? place.left() : place.top();
        if (sameRow && end < start && (best == nullptr || end > bestEnd)) {
            best = other;
            bestEnd = end;
        }
    }
    return best;
}

// Takes the device's page away from the device's threads before it goes.
QString deviceFrameText(const CVemora_MApp& m) {
    const SharedMemControlHandle* handle = m.GetSharedMemCtrl();
    if (handle == nullptr)
        return {};
    return QString::fromStdString(handle->strSketchName + "=" + handle->strShowName);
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

std::string VemoraControlBarFactory::BarStateProfileName(const CVemora_MApp& device) {
    return corvanta::barStateProfileName(BarStateKey, device.GetSharedMemCtrl());
}

CSizingControlBar* VemoraControlBarFactory::createBar(CDeviceModuleApp& device, QMainWindow* frame,
                                                      std::vector<CSizingControlBar*>& bars, int n, int mode) {
    CVemora_MApp& m = mso(device);
    if (frame == nullptr || m.ControlBar() != nullptr)
        return nullptr;

    auto* bar = new CPropSheetBar;
    auto* normal = new CCMSO_NORMAL;
    normal->SetThisDeviceApp(&m);
    auto* probe = new MSOPROBE_Page;
    probe->SetThisDeviceApp(&m);
    bar->sheet.AddPage(normal);
    bar->sheet.AddPage(probe);
    if (!bar->Create(QString::fromLatin1(BarTitle), frame, QSize(DefaultWidth, DefaultHeight), true, true,
                     FirstBarId + static_cast<unsigned int>(n), CreateStyle)) {
        bar->RemoveAllPages();
        delete normal;
        delete probe;
        delete bar;
        return nullptr;
    }
    bar->SetBarStyle((bar->GetBarStyle() & ~ClearedBarStyle) | AddedBarStyle);
    switch (mode) {
    case 0:
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        break;
    case 1:
    case 2:
        bar->EnableDocking(0);
        bar->FloatAt(CalWindowCenterToPutWindow(frame, DefaultWidth, DefaultHeight), mode == 1);
        break;
    default:
        break;
    }

    normal->SetDeviceFrameText(deviceFrameText(m));
    bars.push_back(bar);
    CPropSheetBar::SetGlobalBarArray(bars);
    bar->LoadState(BarStateProfileName(m));
    const QSize page = normal->GetPageSize();
    bar->SetMaxSize(page.width(), page.height());

    m.SetControlBar(bar, normal, probe);
    m.SetNormalPageWindow(normal->target());
    return bar;
}

CSizingControlBar* VemoraControlBarFactory::closeBar(CDeviceModuleApp& device) {
    CVemora_MApp& m = mso(device);
    CPropSheetBar* bar = m.ControlBar();
    if (bar == nullptr)
        return nullptr;
    if (!bar->IsWindow())
        return bar;
    m.SetNormalPageWindow({});
    bar->SaveState(BarStateProfileName(m));
    bar->RemoveAllPages();
    delete m.NormalPage();
    delete m.ProbePage();
    m.SetControlBar(bar, nullptr, nullptr);
    bar->DestroyWindow();
    delete bar;
    m.SetControlBar(nullptr, nullptr, nullptr);
    return bar;
}

int VemoraControlBarFactory::barIsWindow(CDeviceModuleApp& device) {
    const CPropSheetBar* bar = mso(device).ControlBar();
    return bar != nullptr && bar->IsWindow() ? 1 : 0;
}

int VemoraControlBarFactory::barIsVisible(CDeviceModuleApp& device) {
    const CPropSheetBar* bar = mso(device).ControlBar();
    return bar != nullptr && bar->IsWindow() && bar->isVisible() ? 1 : 0;
}

void VemoraControlBarFactory::showBar(CDeviceModuleApp& device) {
    CPropSheetBar* bar = mso(device).ControlBar();
    if (bar == nullptr)
        return;
    bar->ShowBar();
    bar->setFocus();
    updateProbeList(device);
}

void VemoraControlBarFactory::barRect(CDeviceModuleApp& device, QRect* rect) {
    const CPropSheetBar* bar = mso(device).ControlBar();
    if (bar == nullptr || !bar->IsWindow() || rect == nullptr)
        return;
    *rect = rectInFrame(bar, bar->GetDockingFrame());
}

void VemoraControlBarFactory::dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId,
                                            const QRect* rect, int flag) {
    CPropSheetBar* bar = mso(device).ControlBar();
    const auto id = static_cast<unsigned int>(dockBarId);
    if (bar == nullptr || !bar->IsWindow() || frame == nullptr || rect == nullptr ||
        areaOfDockBar(id) == Qt::NoDockWidgetArea)
        return;
    if (flag || *rect != rectInFrame(bar, frame))
        bar->ReleaseHeldSize();
    const bool wasVisible = bar->isVisible();
    bar->DockAt(id, barBefore(frame, id, *rect, bar));
    if (!wasVisible)
        bar->hide();
}

void VemoraControlBarFactory::dockBarLeftOf(CDeviceModuleApp& device, QMainWindow*, CSizingControlBar* otherBar) {
    CPropSheetBar* bar = mso(device).ControlBar();
    if (bar == nullptr || !bar->IsWindow())
        return;
    if (otherBar == nullptr || otherBar == bar || !otherBar->IsWindow()) {
        bar->DockAt(ownDockBar(bar));
        return;
    }
    // Right after the other bar in its row.
    bar->DockAt(ownDockBar(bar), otherBar);
}

void VemoraControlBarFactory::updateWindowText(CDeviceModuleApp& device) {
    CVemora_MApp& m = mso(device);
    if (CCMSO_NORMAL* page = m.NormalPage())
        page->SetDeviceFrameText(deviceFrameText(m));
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
