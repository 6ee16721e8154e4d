/*
 * Tests the voltage-cursor registry. Cursors are created per mixed-signal device, and
 * pixel-to-voltage and cursor-update requests are routed to the owning module. Null entries and
 * out-of-range indexes give fallback values, and the file also checks the Y-offset row arithmetic,
 * the drag state and the marker image list loaded from a language bundle. The fixture's bench
 * records every call a fake module receives, so each test counts calls by name to see which
 * modules were asked.
 */
#include "RegistryFixture.h"

#include "core/VoltageCursorImageList.h"

#include "kit/SignalLabel.h"
#include "resources/LanguageBundle.h"
#include "store/DeviceCodes.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace kivarotest;

namespace {

class CursorRegistryTest : public RegistryTest {};

// Counts exact matches of one call name in a recorded call list.
int countOf(const std::vector<std::string>& calls, const std::string& what) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), what));
}

} // namespace

TEST_F(CursorRegistryTest, DroppingACursorReachesItsOwnerBehindAFileDevice) {
    // Two mixed-signal devices give eight cursors, four each; the file device adds none.
    AddNormalFile("TervalonAppSpecificFile0", "Recording", "File0");
    findMso(2);
    ASSERT_EQ(GetVoltageCursorBarArraySize(), 8);

    // Cursor 6 belongs to the second mixed-signal device.
    EXPECT_EQ(SetVoltageCursorBarPixelToVoltage(0, 6, 37), 1);
    EXPECT_EQ(GetVoltageCursorBarVoltage(6), 37.0);
    // The walk ended at the owner: the first device was asked, nobody after the owner.
    EXPECT_EQ(countOf(bench().callsOf(fake(1)), "PixelToVoltage"), 1);
    EXPECT_EQ(countOf(bench().callsOf(fake(2)), "PixelToVoltage"), 1);

    // Cursor 1 belongs to the first scope, so the second scope's module receives no UpdateCursor.
    EXPECT_EQ(UpdateDeviceVoltageCursorY_OffsetPixel(1), 1);
    EXPECT_EQ(countOf(bench().callsOf(fake(2)), "UpdateCursor"), 0);

    // Outside the list, or a null entry: no module is asked.
    bench().calls.clear();
    // Index 8 is one past the eight cursors.
    EXPECT_EQ(SetVoltageCursorBarPixelToVoltage(0, 8, 1), 0);
    // A null entry is pushed at index 8 and popped again at the end, leaving the list as the
    // fixture built it.
    CKivaroApp::instance().voltageCursors().push_back(nullptr);
    EXPECT_EQ(UpdateDeviceVoltageCursorY_OffsetPixel(8), 0);
    EXPECT_TRUE(bench().calls.empty());
    CKivaroApp::instance().voltageCursors().pop_back();
}

// Each of the two scopes is asked once per cursor, eight times each, whoever owns the cursor. The
// device plugged with kLaProduct is asked nothing.
TEST_F(CursorRegistryTest, UpdatingAllAsksEveryScopeForEveryCursor) {
    findMso(2);
    bench().plug(kLaProduct, 0x21);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    UpdateAllDeviceVoltageCursorY_OffsetPixel();
    EXPECT_EQ(countOf(bench().callsOf(fake(0)), "UpdateCursor"), 8);
    EXPECT_EQ(countOf(bench().callsOf(fake(1)), "UpdateCursor"), 8);
    EXPECT_EQ(countOf(bench().callsOf(fake(2)), "UpdateCursor"), 0);
}

// Index 0 holds null, and 1 and -1 fall outside the one-entry list. For all three, setters do
// nothing and getters return zero, empty or null.
TEST_F(CursorRegistryTest, NullEntriesAndIndexesOutsideTheListGiveTheFallback) {
    std::vector<VoltageCursorData_Struct*>& list = CKivaroApp::instance().voltageCursors();
    list.push_back(nullptr);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 1);
    for (int i : {0, 1, -1}) {
        SetVoltageCursorBarShowFlag(i, 1);
        SetVoltageCursorName(i, "x");
        SetVoltageCursorX_OffsetPixel(i, 3);
        EXPECT_EQ(GetVoltageCursorBarShowFlag(i), 0) << i;
        EXPECT_EQ(GetVoltageCursorName(i), "") << i;
        EXPECT_EQ(GetVoltageCursorColor(i), 0u) << i;
        EXPECT_EQ(GetVoltageCursorImageIndex(i), 0) << i;
        EXPECT_EQ(GetVoltageCursorBarVoltage(i), 0.0) << i;
        EXPECT_EQ(GetVoltageCursorY_OffsetPixel(0, i, 1), 0) << i;
        EXPECT_EQ(GetVoltageCursorSignalSPtr(i), nullptr) << i;
    }
    // Cleared so the null entry does not reach the fixture's teardown.
    list.clear();
}

TEST_F(CursorRegistryTest, CursorFieldsAndPixelRows) {
    findMso(1);
    VoltageCursorData_Struct* c = CKivaroApp::instance().voltageCursors()[1];
    SetVoltageCursorName(1, "Level");
    SetVoltageCursorColor(1, 0x123456);
    SetVoltageCursorBarShowFlag(1, 0);
    EXPECT_EQ(c->Name, "Level");
    EXPECT_EQ(GetVoltageCursorColor(1), 0x123456u);
    EXPECT_EQ(GetVoltageCursorBarShowFlag(1), 0);
    // Cursor 1's image index equals its position in the list.
    EXPECT_EQ(GetVoltageCursorImageIndex(1), 1);

    // Without a signal the X offset reads 0 whatever was stored, and cannot be set.
    c->XPixel = 17;
    EXPECT_EQ(GetVoltageCursorX_OffsetPixel(1), 0);
    SetVoltageCursorX_OffsetPixel(1, 5);
    EXPECT_EQ(c->XPixel, 17);

    // Pane 0 has edge 100 and height 41, and pane 1 has edge 10 and height 20. With the last
    // argument 1, the offset is the edge plus half the height minus the stored pixel; with 0, the
    // stored pixel is returned unchanged.
    SignalLabel signal;
    signal.RowEdge[0] = 100;
    signal.RowParam[0] = 41;
    signal.RowEdge[1] = 10;
    signal.RowParam[1] = 20;
    c->pSignal = &signal;
    c->YPixel[0] = 5;
    c->YPixel[1] = -3;
    EXPECT_EQ(GetVoltageCursorY_OffsetPixel(0, 1, 1), 115); // 100 + 41 / 2 - 5
    EXPECT_EQ(GetVoltageCursorY_OffsetPixel(1, 1, 1), 23);  // 10 + 10 + 3
    EXPECT_EQ(GetVoltageCursorY_OffsetPixel(0, 1, 0), 5);
    EXPECT_EQ(GetVoltageCursorY_OffsetPixel(2, 1, 1), 0); // no such pane
    SetVoltageCursorX_OffsetPixel(1, 5);
    EXPECT_EQ(GetVoltageCursorX_OffsetPixel(1), 5);
    EXPECT_EQ(GetVoltageCursorSignalSPtr(1), &signal);
    // Cleared before the local signal goes out of scope.
    c->pSignal = nullptr;
}

// The out-parameter gets -1 while nothing is dragged and the drag index otherwise.
// InitialVoltageCursorBarArray clears both.
TEST_F(CursorRegistryTest, DragStateStartsClearedAndIsReported) {
    VoltageCursorStruct* bar = GetVoltageCursorBarArraySPtr();
    int index = 99;
    EXPECT_EQ(CheckMoveVoltageCursorBarStatus(&index), 0);
    EXPECT_EQ(index, -1);
    bar->DragFlag = 1;
    bar->DragIndex = 3;
    EXPECT_EQ(CheckMoveVoltageCursorBarStatus(&index), 1);
    EXPECT_EQ(index, 3);
    InitialVoltageCursorBarArray();
    EXPECT_EQ(bar->DragFlag, 0);
    EXPECT_EQ(bar->DragIndex, -1);
}

TEST_F(CursorRegistryTest, MarkerListComesFromTheDeviceManagersBundle) {
    {
        // The scope makes the device manager's own bundle the resource source while the list is
        // built.
        corvanta::ResourceScope scope(LoadKivaroLanguageInstResource());
        EXPECT_EQ(CreateDeviceVoltageCursorImageList(), 1);
    }
    corvanta::VoltageCursorImageList* list = GetDeviceVolCurImageListPtr();
    ASSERT_NE(list, nullptr);
    // There are four 9×9 markers; index 4 is past the end and gives a null image.
    ASSERT_EQ(list->count(), 4);
    const QImage marker = list->image(0);
    EXPECT_EQ(marker.size(), QSize(9, 9));
    EXPECT_EQ(qAlpha(marker.pixel(8, 0)), 0);   // white is transparent
    EXPECT_EQ(qAlpha(marker.pixel(0, 4)), 255); // the marker is not
    EXPECT_TRUE(list->image(4).isNull());

    // A bundle without picture 2003 stops there.
    lang.writeBundle("Partial", "1\tx\n", {2001, 2002, 2004});
    {
        corvanta::ResourceScope scope(corvanta::LanguageBundle::load("Partial"));
        EXPECT_EQ(CreateDeviceVoltageCursorImageList(), 0);
    }
    // Building stopped at the missing picture and kept the two made before it. Deleting then
    // leaves no list at all.
    EXPECT_EQ(GetDeviceVolCurImageListPtr()->count(), 2);
    DeleteDeviceVoltageCursorImageList();
    EXPECT_EQ(GetDeviceVolCurImageListPtr(), nullptr);
}
