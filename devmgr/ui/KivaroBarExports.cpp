/*
 * Exposes, as free functions, the device manager's bar, the devices' control bars and the status
 * page's device list, all over one process-wide state: the bar, its status page and the UI
 * adaptor. CreateKivaroBar builds the bar and page, registers the bar in the caller's docking list
 * and installs the UI and status target in the app; CloseKivaroBar undoes this. Control bars are
 * reached through each device's module, and only instrument kinds have one. List calls forward to
 * the status page and do nothing, or return -1, without it; the tree-named calls forward to the
 * list ones.
 */
#include "ui/KivaroBarExports.h"

#include "ui/KivaroBarStrings.h"
#include "ui/KivaroBarUi.h"
#include "ui/KivaroStatus.h"

#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroStrings.h"
#include "core/VoltageCursorRegistry.h"

#include "controls/BarStyles.h"
#include "kit/DeviceModuleApp.h"
#include "kit/pages/PropSheetBar.h"
#include "resources/LanguageBundle.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QTreeWidget>

#include <algorithm>

using namespace corvanta;
using namespace corvanta::bars;

namespace {

// The bar's window style: a visible child, aligned to the top with its bottom border.
constexpr unsigned int kBarStyle = 0x50002800;
// Tool tips, fly-by help and dynamic sizing.
constexpr unsigned int kBarStyleExtra = 0x34;

// QPointer members become null when the bar or page is deleted, so later calls treat them as
// absent.
struct KivaroBarState {
    QPointer<CPropSheetBar> bar;
    QPointer<CKivaroStatus> page;
    KivaroBarUi ui;
};

KivaroBarState& state() {
    // A function-local static, built on first use.
    static KivaroBarState s;
    return s;
}

// The module of an instrument device (one that has a control bar); null for another device.
CDeviceModuleApp* instrumentModule(int index) {
    CKivaroApp& app = CKivaroApp::instance();
    SharedMemControlHandle* handle = app.device(index);
    const DeviceModuleKind* kind = app.kindOf(handle);
    // Null for a missing device, an unknown kind, or a kind not flagged as an instrument.
    if (!handle || !kind || !kind->instrument)
        return nullptr;
    return handle->pDeviceApp;
}

// The widget's rectangle in the frame's coordinates, floating or docked.
QRect rectInFrame(const QWidget* widget, const QMainWindow* frame) {
    // Mapping through global coordinates gives the same frame-relative place whether the widget is
    // docked or floating.
    return QRect(frame->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
}

} // namespace

// ---- The device manager's bar --------------------------------------------------------------------------

CSizingControlBar* CreateKivaroBar(QMainWindow* frame, std::vector<CSizingControlBar*>& bars) {
    KivaroBarState& s = state();
    // A second call while a bar exists, or a null frame, creates nothing.
    if (s.bar || !frame)
        return nullptr;
    CKivaroApp& app = CKivaroApp::instance();
    const std::shared_ptr<const LanguageBundle> bundle = app.loadLanguageBundle();
    // The bundle stays current for the rest of creation, so texts and images are loaded from it.
    ResourceScope scope(bundle);

    // Texts missing from the bundle, or every text when there is no bundle, come back as empty
    // strings.
    loadDeviceStatusTexts([&](int id) {
        std::string text;
        if (bundle)
            bundle->findString(static_cast<unsigned int>(id), text);
        return text;
    });

    auto* bar = new CPropSheetBar;
    auto* page = new CKivaroStatus;
    bar->sheet.AddPage(page);
    const QString title = KivaroBarStrings::kivaroText(KivaroStrings::IdsBarTitle, "Device Management");
    if (!bar->Create(title, frame, QSize(KivaroBarWidth, KivaroBarHeight), true, true, KivaroBarId, kBarStyle)) {
        delete page; // the sheet only shows its pages
        delete bar;
        return nullptr;
    }
    // The extra bits are OR-ed onto the style that Create set.
    bar->SetBarStyle(bar->GetBarStyle() | kBarStyleExtra);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bar->LoadState(KivaroBarStateName);

    // The bar is appended before the caller's list is made global, so the new bar takes part in
    // docking.
    bars.push_back(bar);
    CPropSheetBar::SetGlobalBarArray(bars);

    // Expanded, the bar shows the whole list.
    page->adjustSize();
    // The maximum size is the list's natural size after the page has adjusted to its contents.
    const QSize listSize = page->list()->size();
    bar->SetMaxSize(listSize.width(), listSize.height());

    CreateDeviceVoltageCursorImageList();

    s.bar = bar;
    s.page = page;
    s.ui.setBar(bar);
    s.ui.setPage(page);
    s.ui.setDialogParent(frame);
    app.setUi(&s.ui);
    // The sink and main window are kept; only the status-page target is replaced with the new
    // page's.
    app.setMessageSink(app.messageSink(), app.mainWindow(), page->target());
    return bar;
}

CSizingControlBar* CloseKivaroBar() {
    KivaroBarState& s = state();
    CPropSheetBar* bar = s.bar;
    if (!bar)
        return nullptr;
    CKivaroApp& app = CKivaroApp::instance();
    // The app's UI and status target are cleared only while they still point at this bar's, so
    // ones installed elsewhere stay.
    if (&app.ui() == &s.ui)
        app.setUi(nullptr);
    if (s.page && app.statusPage() == s.page->target())
        app.setMessageSink(app.messageSink(), app.mainWindow(), {});

    // State is saved before the window is destroyed.
    bar->SaveState(KivaroBarStateName);
    if (bar->IsWindow()) {
        delete s.page.data();
        bar->RemoveAllPages();
        bar->DestroyWindow();
        delete bar;
    }
    s.ui.setPage(nullptr);
    s.ui.setBar(nullptr);
    DeleteDeviceVoltageCursorImageList();
    return bar;
}

int KivaroBarIsVisible() {
    const CPropSheetBar* bar = state().bar;
    // 1 only when a bar exists, has a window and is visible.
    return bar && bar->IsWindow() && bar->isVisible() ? 1 : 0;
}

void KivaroBarShowBar() {
    KivaroBarState& s = state();
    // Without a bar, the message is parented to whatever dialog parent was last set.
    if (!s.bar) {
        KivaroBarUi::showMessage(s.ui.dialogParent(), KivaroBarStrings::text(KivaroBarStrings::IdsBarNotCreated),
                                 KivaroBarStrings::kivaroText(KivaroStrings::IdsMessage, KivaroStrings::Message));
        return;
    }
    s.bar->ShowBar();
    s.bar->setFocus();
}

void SetFocusOnKivaro() {
    if (CPropSheetBar* bar = state().bar)
        bar->setFocus();
}

void LoadKivaroBarState() {
    if (CPropSheetBar* bar = state().bar)
        bar->LoadState(KivaroBarStateName);
}

CPropSheetBar* GetKivaroBar() {
    return state().bar;
}

CKivaroStatus* GetKivaroStatusPage() {
    return state().page;
}

MessageTarget GetKivaroStatusTarget() {
    const CKivaroStatus* page = state().page;
    return page ? page->target() : MessageTarget();
}

void SetKivaroModalRunner(std::function<int(QDialog&)> runner) {
    KivaroBarUi::setModalRunner(std::move(runner));
}

// ---- The devices' control bars --------------------------------------------------------------------------

CSizingControlBar* CreateDeviceCtrlDialog(int n, QMainWindow* frame, std::vector<CSizingControlBar*>& bars, int mode) {
    CKivaroApp& app = CKivaroApp::instance();
    SharedMemControlHandle* handle = app.device(n);
    // Null for an index with no device or no module.
    if (!handle || !handle->pDeviceApp)
        return nullptr;
    ResourceScope scope(GetDeviceLanguageBundle(handle));
    // The device's ordinal among the devices of its type numbers its bar.
    int ordinal = 0;
    // For example, with devices MSO, DSO and MSO at indexes 0 to 2, n = 2 gives ordinal 1,
    // counting only the earlier MSO.
    for (int i = 0; i < n; ++i)
        if (const SharedMemControlHandle* other = app.device(i);
            other && other->DeviceTypeCode == handle->DeviceTypeCode)
            ++ordinal;
    CDeviceModuleApp* module = instrumentModule(n);
    // No new bar when the module already has its bar window.
    if (!module || module->ThisDeviceCtrlBarIsWindow())
        return nullptr;
    CSizingControlBar* bar = module->CreateThisDeviceCtrlDialog(frame, GetKivaroStatusTarget(), bars, ordinal, mode);
    // The list the module received by reference is made global again after creation.
    CPropSheetBar::SetGlobalBarArray(bars);
    return bar;
}

int DeviceCtrlBarIsVisible() {
    const int count = CKivaroApp::instance().deviceCount();
    for (int i = 0; i < count; ++i)
        if (CDeviceModuleApp* module = instrumentModule(i); module && module->ThisDeviceCtrlBarIsVisible())
            return 1;
    return 0;
}

void DeviceCtrlBarShowBar(int n) {
    const int count = CKivaroApp::instance().deviceCount();
    // n ≥ 0 calls ShowBar for that device alone. n = -1 calls it for the selected device and for
    // each other device whose bar is visible. Any other negative n does nothing.
    if (n >= 0) {
        if (CDeviceModuleApp* module = instrumentModule(n))
            module->ThisDeviceCtrlBarShowBar();
        return;
    }
    if (n != -1)
        return;
    const int target = GetDeviceListSelectItemDeviceIndex();
    for (int i = 0; i < count; ++i) {
        CDeviceModuleApp* module = instrumentModule(i);
        if (!module)
            continue;
        if (i == target)
            module->ThisDeviceCtrlBarShowBar();
        else if (module->ThisDeviceCtrlBarIsVisible())
            module->ThisDeviceCtrlBarShowBar();
    }
}

void AutoDockDeviceBar(QMainWindow* frame, int force) {
    const int count = CKivaroApp::instance().deviceCount();
    if (count == 0 || !frame)
        return;
    // The selection is clamped into range, so -1 with nothing selected becomes device 0.
    const int target = std::clamp(GetDeviceListSelectItemDeviceIndex(), 0, count - 1);

    // The place of the last other visible device bar, which is hidden now.
    QRect last(0, 0, 0, 0);
    // With several other visible bars, the rectangle read last is the one kept.
    for (int i = 0; i < count; ++i) {
        CDeviceModuleApp* module = instrumentModule(i);
        if (i == target || !module || !module->ThisDeviceCtrlBarIsVisible())
            continue;
        module->GetDeviceCtrlBarRect(&last);
        module->ThisDeviceCtrlBarShowBar();
    }

    CDeviceModuleApp* targetModule = instrumentModule(target);
    if (targetModule && !targetModule->ThisDeviceCtrlBarIsVisible())
        targetModule->ThisDeviceCtrlBarShowBar();

    // Unless forced, a remembered rectangle with both edges non-zero docks the target there, and
    // exactly one non-zero edge leaves it where it is. Neither set falls through to the default
    // layout: last = (0,0,0,0) gives both false.
    if (!force) {
        const bool topSet = last.top() != 0;
        const bool bottomSet = last.top() + last.height() != 0; // the edge below the bar
        if (topSet && bottomSet) {
            if (targetModule)
                targetModule->DockControlBarOnRect(frame, static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM), &last, 0);
            return;
        }
        if (topSet != bottomSet)
            return;
    }

    // The device manager's bar at the bottom left, the device's bar on the rest of the row.
    const QRect client = frame->rect();
    CPropSheetBar* bar = state().bar;
    const QRect manager = bar ? rectInFrame(bar, frame) : QRect(0, 0, 0, 0);
    // When the frame is narrower than the manager bar, the manager takes half the frame width.
    const int width = client.width() < manager.width() ? client.width() / 2 : manager.width();
    // The manager's height is measured up from the client bottom: client height 600 and bar height
    // 150 give a top of 450.
    const int top = client.top() + client.height() - manager.height();
    constexpr int kBottom = 10000;
    const QRect managerPlace(QPoint(client.left(), top), QSize(width, kBottom - top));
    if (bar) {
        const bool wasVisible = bar->isVisible();
        // The held size is released before the horizontal size is set to the computed width. The
        // height is at least the bar's minimum height, and docking happens only after that.
        bar->ReleaseHeldSize();
        bar->sizeHorz = QSize(managerPlace.width(), std::max(manager.height(), bar->sizeMin.height()));
        bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        // A bar that was hidden before docking is hidden again afterwards.
        if (!wasVisible)
            bar->hide();
    }
    const int left = managerPlace.left() + managerPlace.width();
    const int right = client.left() + client.width();
    // The device's place starts one pixel right of the manager's right edge and runs to the
    // client's right edge.
    const QRect devicePlace(QPoint(left + 1, top), QSize(right - left, kBottom - top));
    if (targetModule)
        targetModule->DockControlBarOnRect(frame, static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM), &devicePlace, 1);
}

// ---- The status page's list ---------------------------------------------------------------------------------

void AddDeviceToListCtrl(const std::string& showName, SharedMemControlHandle* handle) {
    // List calls are dropped while no status page exists.
    if (CKivaroStatus* page = state().page)
        page->AddDeviceToListCtrl(showName, handle);
}

void AddDeviceToTreeCtrl(const std::string& showName, SharedMemControlHandle* handle) {
    AddDeviceToListCtrl(showName, handle);
}

void SelectDeviceListItem(int n) {
    if (CKivaroStatus* page = state().page)
        page->SelectDeviceListItem(n);
}

void SelectDeviceListFirstItem() {
    SelectDeviceListItem(0);
}

void SelectDeviceTreeRootItem() {
    SelectDeviceListFirstItem();
}

void RemoveListAllItems() {
    if (CKivaroStatus* page = state().page)
        page->RemoveListAllItems();
}

void RemoveTreeAllItems() {
    RemoveListAllItems();
}

void SetDeviceListItemString(int item, int column, const std::string& text) {
    if (CKivaroStatus* page = state().page)
        page->SetDeviceListItemString(item, column, text);
}

int GetDeviceListSelectItemDeviceIndex() {
    const CKivaroStatus* page = state().page;
    return page ? page->GetSelectItemDeviceIndex() : -1;
}

int GetDeviceTreeSelectItemDeviceIndex() {
    return GetDeviceListSelectItemDeviceIndex();
}

int GetDeviceListItemDeviceIndex(const SharedMemControlHandle* handle) {
    const CKivaroStatus* page = state().page;
    return page ? page->GetDeviceListItemDeviceIndex(handle) : -1;
}

int GetDeviceTreeItemDeviceIndex(const void* treeItem) {
    // Always -1: a tree item never maps to a device.
    return -1;
}

void RemoveDeviceTreeSelDevice() {
    // Queued, so the removal runs later on the page's event loop instead of inside the caller.
    if (CKivaroStatus* page = state().page)
        QMetaObject::invokeMethod(page, &CKivaroStatus::OnRemoveDevice, Qt::QueuedConnection);
}

void CloseAllDeviceBar(std::vector<CSizingControlBar*>& bars) {
    // Devices and their bars are removed before the manager bar is closed. The pointer
    // CloseKivaroBar returns is then appended to the caller's list.
    RemoveAllDevice(bars);
    if (CSizingControlBar* bar = CloseKivaroBar())
        bars.push_back(bar);
}
