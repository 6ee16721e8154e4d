// A voltage cursor dragged in a view: the level of the row position it was dropped at, the clamps,
// the DC offset dragging the trigger along, and who is told.
#include "DsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"

#include <cstdlib>

namespace {

class DsoCursorDragTest : public DsoDeviceTest {
protected:
    void SetUp() override {
        DsoDeviceTest::SetUp();
        dso = plugDso(1);
        dev = &addDevice(identityOf(*dso));
        finishAdding(*dev, cursors);
        dev->app->SetNormalPageWindow(kNormalPage);
        // The rows as the view keeps them: CH1's low line at 1000 with a wave height of 400, CH2's
        // at 3000 with 200, in the view's units; the row heights the user set are in pixels.
        for (int c = 0; c < 2; ++c) {
            SignalLabel* bus = dev->block->SignalLabelArray[static_cast<std::size_t>(c)];
            bus->RowEdge[0] = c == 0 ? 1000 : 3000;
            bus->RowParam[0] = c == 0 ? 400 : 200;
            bus->RowHeight[0] = c == 0 ? 16 : 8;
        }
    }
    VoltageCursorData_Struct* cursor(int index) const { return dev->app->GetThisDeviceVoltageCursorSptr(index); }
    int drag(int index, int y, int pane = 0) {
        return dev->app->SetThisDeviceVoltageCursorPixelToVoltage(pane, cursor(index), y);
    }

    std::shared_ptr<corvanta::usbsim::DsoInstrument> dso;
    Device* dev = nullptr;
    std::vector<VoltageCursorData_Struct*> cursors;
};

TEST_F(DsoCursorDragTest, TheLevelIsWhereTheRowWasLeftAndTheTriggerStaysInItsRange) {
    struct Case {
        int index;
        int y;
        double level;
    };
    // -0.4 at the low line, 0 in the middle, +0.4 at the top; only the trigger levels are held to
    // that range.
    const Case cases[] = {
        {1, 1300, 0.2}, {1, 1000, -0.4}, {1, 1500, 0.4},  {1, 400, 0.4},  {2, 1100, -0.2},
        {3, 1500, 0.6}, {5, 3150, 0.2},  {6, 3050, -0.2}, {7, 3100, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.y));
        sink.clear();
        ASSERT_EQ(drag(c.index, c.y), 1);
        EXPECT_NEAR(cursor(c.index)->Voltage, c.level, 1e-12);
        // The control page hears of its channel's trigger level; the panes are redrawn.
        const auto moved = sink.messages(corvanta::WMU_LEVEL_CURSOR_MOVED);
        if (c.index % 4 == 1) {
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0].target, kNormalPage);
            EXPECT_EQ(moved[0].lParam, c.index / 4);
        } else {
            EXPECT_TRUE(moved.empty());
        }
        EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    }
    // Its real voltage: the level above the DC offset, in input volts (50 V per division at x10).
    EXPECT_NEAR(cursor(5)->RealVoltage, 0.2 * 50.0 * 10.0, 1e-9);
    EXPECT_NEAR(dev->app->GetThisDeviceAutoCalResultSPtr(1)->BarDiff.Value, std::abs(0.0 - -0.2) * 500.0, 1e-9);
}

TEST_F(DsoCursorDragTest, TheDCOffsetDragsTheTriggerByAsMuchWhenLinked) {
    dev->app->SetThisDeviceVoltageCursorVoltage(1, 0.2, 1, 0);
    sink.clear();
    ASSERT_EQ(drag(0, 1250), 1); // 0.1 V up: the trigger follows
    EXPECT_NEAR(cursor(0)->Voltage, 0.1, 1e-12);
    EXPECT_NEAR(cursor(1)->Voltage, 0.3, 1e-12);
    ASSERT_EQ(drag(0, 1300), 1); // 0.1 V more: the trigger up to 0.4
    EXPECT_NEAR(cursor(1)->Voltage, 0.4, 1e-12);
    ASSERT_EQ(drag(0, 1350), 1); // 0.1 V more: the trigger stops at its end
    EXPECT_NEAR(cursor(0)->Voltage, 0.3, 1e-12);
    EXPECT_NEAR(cursor(1)->Voltage, 0.4, 1e-12);
    const auto moved = sink.messages(corvanta::WMU_OFFSET_CURSOR_MOVED);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].target, kNormalPage);
    EXPECT_EQ(moved[0].lParam, 0);

    // Unlinked, the trigger stays; the DC offset itself is not held, but is drawn inside its row.
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        dev->app->Setting().bDCOffsetCatenaTriggerBar = 0;
    }
    ASSERT_EQ(drag(4, 3250), 1); // CH2: beyond the top of its row
    EXPECT_NEAR(cursor(4)->Voltage, 0.6, 1e-12);
    EXPECT_NEAR(cursor(5)->Voltage, 0.0, 1e-12);
    EXPECT_EQ(cursor(4)->YPixel[0], -100);
}

// A cursor's offset from its row's centre is in the view's units: +0.4 V half a row above it, -0.4 V
// half a row below, 0 on it; and a drop at a height gives back the level drawn there.
TEST_F(DsoCursorDragTest, TheLevelsEndsLieHalfARowFromTheCentre) {
    struct Case {
        int index;
        double level;
        int offset; // below the centre, in the view's units
    };
    const Case cases[] = {{1, 0.4, -200}, {1, -0.4, 200}, {1, 0.0, 0}, {5, 0.4, -100}, {2, 0.2, -100}, {6, -0.2, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.level));
        dev->app->SetThisDeviceVoltageCursorVoltage(c.index, c.level, 1, 0);
        // The DAC's codes are a little coarser than the row: within one unit of the exact place.
        EXPECT_NEAR(cursor(c.index)->YPixel[0], c.offset, 1.0);
        const SignalLabel* row = dev->block->SignalLabelArray[static_cast<std::size_t>(c.index / 4)];
        const int y = row->RowEdge[0] + row->RowParam[0] / 2 - cursor(c.index)->YPixel[0];
        ASSERT_EQ(drag(c.index, y), 1);
        EXPECT_NEAR(cursor(c.index)->Voltage, c.level, 0.4 / (row->RowParam[0] / 2) + 1e-9);
    }
}

TEST_F(DsoCursorDragTest, ADragThatPointsNowhereChangesNothing) {
    VoltageCursorData_Struct foreign;
    EXPECT_EQ(dev->app->SetThisDeviceVoltageCursorPixelToVoltage(0, &foreign, 1200), 0);
    EXPECT_EQ(drag(1, 1200, 2), 0); // no such pane
    EXPECT_EQ(drag(1, 1200, -1), 0);
    dev->block->SignalLabelArray[0]->RowParam[1] = 0; // a row without height
    EXPECT_EQ(drag(1, 1200, 1), 0);
    EXPECT_EQ(cursor(1)->Voltage, 0.0);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 0u);
}

TEST_F(DsoCursorDragTest, ALevelFarBeyondTheConvertersRangeIsDrawnAtItsEdge) {
    // A document or a profile may bring any level: the bar is drawn where the converter's last code
    // would put it, never by a pixel offset that ran past the int range.
    for (const double level : {1e12, -1e12, 1e300}) {
        SCOPED_TRACE(level);
        for (int index : {0, 1, 2, 3}) {
            dev->app->SetThisDeviceVoltageCursorVoltage(index, level, 1, 0);
            const int y = cursor(index)->YPixel[0];
            EXPECT_LE(std::abs(y), 400 * 3.125 / 4096 * 2048 + 1) << "cursor " << index << " at " << y;
        }
    }
}

} // namespace
