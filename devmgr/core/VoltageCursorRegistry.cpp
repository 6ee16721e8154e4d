/*
 * Exposes the voltage cursors kept by CKivaroApp through free functions indexed by cursor number,
 * along with the shared drag state and the marker picture list. Every indexed accessor goes
 * through cursorAt, so an index outside the list reads as zero, empty or null, and writes to it
 * are dropped. Conversions between pixels and voltage are handed to the scope devices through
 * askScopes, which walks the app's device list and asks each scope module in turn.
 */
#include "VoltageCursorRegistry.h"

#include "KivaroApp.h"
#include "VoltageCursorImageList.h"

#include "kit/DeviceModuleApp.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

#include <memory>

namespace {

// Bitmap ids of the four markers in the device manager's bundle.
constexpr unsigned int kFirstMarkerImage = 2001;
constexpr int kMarkerCount = 4;

std::vector<VoltageCursorData_Struct*>& cursors() {
    return CKivaroApp::instance().voltageCursors();
}

VoltageCursorData_Struct* cursorAt(int i) {
    std::vector<VoltageCursorData_Struct*>& list = cursors();
    if (i < 0 || i >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(i)];
}

bool validPane(int pane) {
    // Two panes, 0 and 1, index YPixel and the signal's row arrays.
    return pane >= 0 && pane < 2;
}

// Calls ask(module) for every scope device in list order; stopAtAnswer ends the walk at the first
// nonzero answer. 1 when any answered nonzero.
template <typename Ask> int askScopes(Ask ask, bool stopAtAnswer) {
    CKivaroApp& app = CKivaroApp::instance();
    int answered = 0;
    for (SharedMemControlHandle* handle : app.devices()) {
        const DeviceModuleKind* kind = app.kindOf(handle);
        // Devices without a known kind, with a kind that is not a scope, or without a module
        // object are skipped.
        if (!kind || !kind->scope || !handle->pDeviceApp)
            continue;
        if (ask(*handle->pDeviceApp)) {
            answered = 1;
            if (stopAtAnswer)
                break;
        }
    }
    return answered;
}

} // namespace

void InitialVoltageCursorBarArray() {
    VoltageCursorStruct& bar = CKivaroApp::instance().voltageCursorBar();
    // Resets the bar state and empties the cursor list; clearing a vector of raw pointers deletes
    // no records.
    bar = VoltageCursorStruct{0, 0, {0, 0}, 0, -1};
    cursors().clear();
}

int GetVoltageCursorBarArraySize() {
    return static_cast<int>(cursors().size());
}

VoltageCursorStruct* GetVoltageCursorBarArraySPtr() {
    return &CKivaroApp::instance().voltageCursorBar();
}

int CheckMoveVoltageCursorBarStatus(int* index) {
    const VoltageCursorStruct& bar = CKivaroApp::instance().voltageCursorBar();
    // index may be null when only the drag flag is wanted.
    if (index)
        *index = bar.DragIndex;
    return bar.DragFlag;
}

double GetVoltageCursorBarVoltage(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->Voltage : 0.0;
}

int GetVoltageCursorBarShowFlag(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->Show : 0;
}

void SetVoltageCursorBarShowFlag(int i, int flag) {
    if (VoltageCursorData_Struct* c = cursorAt(i))
        c->Show = flag;
}

std::string GetVoltageCursorName(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->Name : std::string();
}

void SetVoltageCursorName(int i, const std::string& name) {
    if (VoltageCursorData_Struct* c = cursorAt(i))
        c->Name = name;
}

corvanta::COLORREF GetVoltageCursorColor(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->Color : 0;
}

void SetVoltageCursorColor(int i, corvanta::COLORREF color) {
    if (VoltageCursorData_Struct* c = cursorAt(i))
        c->Color = color;
}

int GetVoltageCursorImageIndex(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->ImageIndex : 0;
}

int GetVoltageCursorY_OffsetPixel(int pane, int i, int flag) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    if (!c || !validPane(pane))
        return 0;
    // A flag of 0 gives the stored pixel; otherwise the result is the offset from the middle of
    // the signal's row, e.g. RowEdge 100, RowParam 40, YPixel 110 gives 100 + 20 - 110 = 10.
    if (!flag)
        return c->YPixel[pane];
    if (!c->pSignal)
        return 0;
    return c->pSignal->RowEdge[pane] + c->pSignal->RowParam[pane] / 2 - c->YPixel[pane];
}

int GetVoltageCursorX_OffsetPixel(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    // An X offset is reported only for a cursor tied to a signal; the setter below ignores the
    // other cursors too.
    return (c && c->pSignal) ? c->XPixel : 0;
}

void SetVoltageCursorX_OffsetPixel(int i, int x) {
    VoltageCursorData_Struct* c = cursorAt(i);
    if (c && c->pSignal)
        c->XPixel = x;
}

void* GetVoltageCursorSignalSPtr(int i) {
    const VoltageCursorData_Struct* c = cursorAt(i);
    return c ? c->pSignal : nullptr;
}

int SetVoltageCursorBarPixelToVoltage(int pane, int i, int y) {
    VoltageCursorData_Struct* c = cursorAt(i);
    if (!c)
        return 0;
    // The first scope that handles the conversion ends the walk; 1 when one did, 0 when none did
    // or the index is out of range.
    return askScopes([&](CDeviceModuleApp& m) { return m.SetThisDeviceVoltageCursorPixelToVoltage(pane, c, y); }, true);
}

int UpdateDeviceVoltageCursorY_OffsetPixel(int i) {
    VoltageCursorData_Struct* c = cursorAt(i);
    if (!c)
        return 0;
    return askScopes([&](CDeviceModuleApp& m) { return m.UpdateThisDeviceVoltageCursorY_OffsetPixel(c); }, true);
}

void UpdateAllDeviceVoltageCursorY_OffsetPixel() {
    // A copy: a module's answer must not be able to move the walk.
    const std::vector<VoltageCursorData_Struct*> list = cursors();
    for (VoltageCursorData_Struct* c : list) {
        if (!c)
            continue;
        // Unlike the single update, every scope is asked for each cursor.
        askScopes([&](CDeviceModuleApp& m) { return m.UpdateThisDeviceVoltageCursorY_OffsetPixel(c); }, false);
    }
}

int CreateDeviceVoltageCursorImageList() {
    auto list = std::make_unique<corvanta::VoltageCursorImageList>();
    int result = 1;
    for (int n = 0; n < kMarkerCount; ++n) {
        // Stops at the first picture that fails to load; the markers added before it are kept, the
        // list is still installed, and 0 is returned.
        if (!list->add(corvanta::resources::loadImage(kFirstMarkerImage + static_cast<unsigned>(n)))) {
            result = 0;
            break;
        }
    }
    // Installs the list in the app in place of any previous one.
    CKivaroApp::instance().setCursorImageList(std::move(list));
    return result;
}

corvanta::VoltageCursorImageList* GetDeviceVolCurImageListPtr() {
    return CKivaroApp::instance().cursorImageList();
}

void DeleteDeviceVoltageCursorImageList() {
    CKivaroApp::instance().setCursorImageList(nullptr);
}
