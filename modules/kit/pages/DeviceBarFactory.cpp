#include "kit/pages/DeviceBarFactory.h"

#include "kit/InstrumentModule.h"
#include "kit/pages/PropSheetBar.h"
#include "kit/pages/PropertyPage.h"
#include "kit/pages/WindowPlacement.h"
#include "store/SharedMemControlHandle.h"

#include <QMainWindow>

using namespace corvanta::bars;

namespace corvanta {
namespace {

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

} // namespace

QString DeviceBarFactory::deviceFrameText(const SharedMemControlHandle* handle) {
    if (handle == nullptr)
        return {};
    return QString::fromStdString(handle->strSketchName + "=" + handle->strShowName);
}

CPropSheetBar* DeviceBarFactory::buildBar(QMainWindow* frame, const std::vector<PropertyPage*>& pages,
                                          const BarLook& look, int mode, std::vector<CSizingControlBar*>& bars,
                                          const std::string& stateName, QSize maxSize) {
    auto* bar = new CPropSheetBar;
    for (PropertyPage* page : pages)
        bar->sheet.AddPage(page);
    if (frame == nullptr || !bar->Create(look.title, frame, look.size, true, true, look.barId, look.createStyle)) {
        bar->RemoveAllPages();
        for (PropertyPage* page : pages)
            delete page;
        delete bar;
        return nullptr;
    }
    // Named after its instrument's layout, so that the main window's own layout of its bars
    // follows the instrument too, whatever the devices' order.
    bar->setObjectName(QString::fromStdString(stateName));
    bar->SetBarStyle((bar->GetBarStyle() & ~look.clearedStyle) | look.addedStyle);
    switch (mode) {
    case 0:
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        break;
    case 1:
    case 2:
        bar->EnableDocking(0);
        bar->FloatAt(CalWindowCenterToPutWindow(frame, FloatPlaceSize.width(), FloatPlaceSize.height()), mode == 1);
        break;
    default:
        break;
    }
    bars.push_back(bar);
    CPropSheetBar::SetGlobalBarArray(bars);
    bar->LoadState(stateName);
    bar->SetMaxSize(maxSize.width(), maxSize.height());
    return bar;
}

CSizingControlBar* DeviceBarFactory::closeBar(CDeviceModuleApp& device) {
    CPropSheetBar* bar = barOf(device);
    if (bar == nullptr)
        return nullptr;
    if (!bar->IsWindow())
        return bar;
    if (auto* module = dynamic_cast<InstrumentModule*>(&device))
        module->SetNormalPageWindow({});
    bar->SaveState(barStateName(device));
    // Disabled first: an edit that refuses its value takes the focus back when it loses it, and
    // must not while its page goes.
    bar->setEnabled(false);
    bar->RemoveAllPages();
    deletePages(device);
    bar->DestroyWindow();
    delete bar;
    forgetBar(device);
    return bar;
}

int DeviceBarFactory::barIsWindow(CDeviceModuleApp& device) {
    const CPropSheetBar* bar = barOf(device);
    return bar != nullptr && bar->IsWindow() ? 1 : 0;
}

int DeviceBarFactory::barIsVisible(CDeviceModuleApp& device) {
    const CPropSheetBar* bar = barOf(device);
    return bar != nullptr && bar->IsWindow() && bar->isVisible() ? 1 : 0;
}

void DeviceBarFactory::showBar(CDeviceModuleApp& device) {
    CPropSheetBar* bar = barOf(device);
    if (bar == nullptr)
        return;
    bar->ShowBar();
    bar->setFocus();
    updateProbeList(device);
}

void DeviceBarFactory::barRect(CDeviceModuleApp& device, QRect* rect) {
    const CPropSheetBar* bar = barOf(device);
    if (bar == nullptr || !bar->IsWindow() || rect == nullptr)
        return;
    *rect = rectInFrame(bar, bar->GetDockingFrame());
}

void DeviceBarFactory::dockBarOnRect(CDeviceModuleApp& device, QMainWindow* frame, int dockBarId, const QRect* rect,
                                     int flag) {
    CPropSheetBar* bar = barOf(device);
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

void DeviceBarFactory::dockBarLeftOf(CDeviceModuleApp& device, QMainWindow*, CSizingControlBar* otherBar) {
    CPropSheetBar* bar = barOf(device);
    if (bar == nullptr || !bar->IsWindow())
        return;
    if (otherBar == nullptr || otherBar == bar || !otherBar->IsWindow()) {
        bar->DockAt(ownDockBar(bar));
        return;
    }
    // Right after the other bar in its row.
    bar->DockAt(ownDockBar(bar), otherBar);
}

} // namespace corvanta
