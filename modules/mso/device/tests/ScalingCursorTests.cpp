// Analog scaling and timebase; the voltage cursors and how a drag turns into a level.
#include "MsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace {

// Converter codes run 1024 to the volt around 512: code 0 is -0.5 V and +0.25 V is 512 + 256 =
// 768. The offset converter is not symmetric: +0.4 lands 163 codes above 512, -0.4 lands 164
// below, so a round trip through these conversions need not be exact. The logic trigger code is
// held at 1023 for 9.375, for 50 and for NaN.
TEST(MsoScaling, ConverterCodes) {
    EXPECT_DOUBLE_EQ(CVemora_MApp::IntToAD_Voltage(512), 0.0);
    EXPECT_DOUBLE_EQ(CVemora_MApp::IntToAD_Voltage(0), -0.5);
    EXPECT_EQ(CVemora_MApp::AD_VoltageToInt(0.0f), 512);
    EXPECT_EQ(CVemora_MApp::AD_VoltageToInt(0.25f), 768);
    EXPECT_EQ(CVemora_MApp::AD_VoltageToInt(-0.1f), 410); // 512 - trunc(102.4)
    EXPECT_EQ(CVemora_MApp::OSCO_OffsetVoltageToInt(0.0), 512);
    EXPECT_EQ(CVemora_MApp::OSCO_OffsetVoltageToInt(0.4), 675);
    EXPECT_EQ(CVemora_MApp::OSCO_OffsetVoltageToInt(-0.4), 348);
    EXPECT_DOUBLE_EQ(CVemora_MApp::IntToOSCO_OffsetVoltage(512), 0.0);
    EXPECT_DOUBLE_EQ(CVemora_MApp::IntToOSCO_TriggerVoltage(1024), 1.25);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageToInt(0.0f), 512);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageToInt(9.375f), 1023);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageToInt(50.0f), 1023);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageToInt(std::nanf("")), 1023);
    EXPECT_DOUBLE_EQ(CVemora_MApp::IntToLA_TriggerVoltage(512), 0.0);
}

// A voltage maps to a logic family's index, and an index maps back to a name or a voltage. An
// index outside the table (14 or -1) is named TTL/LVTTL. For index 13 ("User Define"), and for any
// index past the table such as 40, the voltage is the one passed in, here 3.3.
TEST(MsoScaling, LogicFamilies) {
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(0.9f), 4); // not "User Define"
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(4), "LVCMOS(1.8V)");
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(-1.3f), 9);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(1.4f), 13);
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(13), "User Define");
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(14), "TTL/LVTTL");
    EXPECT_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(-1), "TTL/LVTTL");
    EXPECT_FLOAT_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(12, 3.3), 1.0f);
    EXPECT_DOUBLE_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(13, 3.3), 3.3);
    EXPECT_DOUBLE_EQ(CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(40, 3.3), 3.3);
}

// Each row gives a time-per-division index's sample rate, its period in nanoseconds and its sample
// mode; the period is 1e9 / rate, for example 250 Hz at index 8 gives 4 000 000 ns. Indexes
// outside the table, 28 and -4, both fall back to the same row: 1 MHz, 10 ns, mode 0.
TEST(MsoScaling, SampleRatesPeriodsAndModes) {
    struct Row {
        int index;
        double hz;
        std::int64_t ns;
        int mode;
    };
    const Row rows[] = {
        {1, 1.0, 1000000000, 2}, {7, 100.0, 10000000, 2}, {8, 250.0, 4000000, 0}, {13, 1e4, 100000, 0},
        {17, 2.5e5, 4000, 0},    {25, 1e8, 10, 0},        {26, 2e8, 5, 3},        {27, 4e8, 2, 0},
        {28, 1e6, 10, 0},        {-4, 1e6, 10, 0},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(CVemora_MApp::SampleRateOfIndex(r.index, 0), r.hz) << r.index;
        EXPECT_EQ(CVemora_MApp::TimeBaseOfIndex(r.index, 0), r.ns) << r.index;
        EXPECT_EQ(CVemora_MApp::SampleModeOfIndex(r.index), r.mode) << r.index;
    }
    // Index 0 takes its rate from the external clock period given as the second argument: 1e9 / 40
    // ns = 25 MHz.
    EXPECT_DOUBLE_EQ(CVemora_MApp::SampleRateOfIndex(0, 40), 25e6);
    EXPECT_EQ(CVemora_MApp::TimeBaseOfIndex(0, 40), 40);
    EXPECT_EQ(CVemora_MApp::SampleModeOfIndex(0), 1);
    // An external clock without a usable period never divides by zero.
    EXPECT_TRUE(std::isfinite(CVemora_MApp::SampleRateOfIndex(0, 0)));
    EXPECT_GT(CVemora_MApp::TimeBaseOfIndex(0, -5), 0);
    // The sample-frequency index is the time index plus 6 (0 gives 6, 18 gives 24). It is capped
    // at 25, and a negative index also gives 25.
    EXPECT_EQ(CVemora_MApp::DIV_TimeToSample_FrequencyIndex(0), 6);
    EXPECT_EQ(CVemora_MApp::DIV_TimeToSample_FrequencyIndex(18), 24);
    EXPECT_EQ(CVemora_MApp::DIV_TimeToSample_FrequencyIndex(19), 25);
    EXPECT_EQ(CVemora_MApp::DIV_TimeToSample_FrequencyIndex(-1), 25);
}

// Converting index 0 posts exactly one message, and it goes to the main window. The exact wParam
// and lParam are checked as given, so a change in how the value is packed shows up here.
TEST_F(MsoDeviceTest, TimePerDivisionIsPostedToTheMainWindow) {
    CVemora_MApp::DIV_TimeToDisplay_DIV(0);
    const auto posted = sink.messages(corvanta::WMU_SET_TIME_PER_DIV);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].target, kMainWindow);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 705032704);
}

// A device with its signals, the analog row 200 units high with its low line at 1000 in both
// views.
class MsoCursorTest : public MsoDeviceTest {
protected:
    // The sink is cleared at the end of the set-up, so the message counts in the tests see only
    // what the test itself caused.
    void SetUp() override {
        MsoDeviceTest::SetUp();
        auto mso = plugMso(1);
        Device& d = addDevice(identityOf(*mso));
        app = d.app.get();
        app->InitialThisDeviceAutoCalResult();
        app->InitialThisDeviceSignalAndWave(d.block.get());
        analog = app->GetThisDeviceVoltageCursorSptr(0)->pSignal;
        ASSERT_NE(analog, nullptr);
        for (int view = 0; view < 2; ++view) {
            analog->RowEdge[view] = 1000;
            analog->RowParam[view] = 200;
        }
        sink.clear();
    }
    // This returns null once RemoveThisDeviceAllVoltageCursor has taken the cursors out.
    VoltageCursorData_Struct* cursor(int i) { return app->GetThisDeviceVoltageCursorSptr(i); }

    CVemora_MApp* app = nullptr;
    SignalLabel* analog = nullptr;
};

TEST_F(MsoCursorTest, LevelsAreLimitedAndTheOffsetDragsTheTriggerAlong) {
    // Levels are limited to ±0.4, so 0.5 is stored as 0.4, and NaN is stored as 0.
    app->SetThisDeviceVoltageCursorVoltage(2, 0.5, 1, 1);
    EXPECT_DOUBLE_EQ(cursor(2)->Voltage, 0.4);
    app->SetThisDeviceVoltageCursorVoltage(2, std::nan(""), 1, 1);
    EXPECT_DOUBLE_EQ(cursor(2)->Voltage, 0.0);

    // Trigger at 0.3. Moving the offset from 0 to 0.2 would carry the trigger to 0.5, which is
    // limited to 0.4. Moving the offset by -0.3 then takes the trigger to 0.1.
    app->SetThisDeviceVoltageCursorVoltage(1, 0.3, 1, 1);
    app->SetThisDeviceVoltageCursorVoltage(0, 0.2, 1, 1); // moves the trigger by 0.2, limited
    EXPECT_DOUBLE_EQ(cursor(0)->Voltage, 0.2);
    EXPECT_DOUBLE_EQ(cursor(1)->Voltage, 0.4);
    app->SetThisDeviceVoltageCursorVoltage(0, -0.1, 1, 1); // each limited on its own
    EXPECT_DOUBLE_EQ(cursor(0)->Voltage, -0.1);
    EXPECT_NEAR(cursor(1)->Voltage, 0.1, 1e-12);
    app->SetThisDeviceVoltageCursorVoltage(0, 0.0, 1, 0); // without move the trigger stays
    EXPECT_NEAR(cursor(1)->Voltage, 0.1, 1e-12);
}

// At 1 V/div the offset cursor's real voltage is its level × 10 × 1, so 0.1 gives 1.0. The other
// cursors are measured from the offset: trigger (0.15 - 0.1) × 10 = 0.5, bar 1 (-0.2 - 0.1) × 10 =
// -3, bar 2 (0.3 - 0.1) × 10 = 2. BarDiff is 2 - (-3) = 5.
TEST_F(MsoCursorTest, RealVoltagesAndTheMeasurementRecordFollowTheLevels) {
    app->Setting().VoltPerDivIndex = 2; // 1 V/div
    app->Setting().ProbeIndex = 0;
    app->SetThisDeviceVoltageCursorVoltage(0, 0.1, 1, 0);
    app->SetThisDeviceVoltageCursorVoltage(1, 0.15, 1, 0);
    app->SetThisDeviceVoltageCursorVoltage(2, -0.2, 1, 0);
    app->SetThisDeviceVoltageCursorVoltage(3, 0.3, 1, 0);
    EXPECT_NEAR(cursor(0)->RealVoltage, 1.0, 1e-9);
    EXPECT_NEAR(cursor(1)->RealVoltage, 0.5, 1e-9);
    EXPECT_NEAR(cursor(2)->RealVoltage, -3.0, 1e-9);
    EXPECT_NEAR(cursor(3)->RealVoltage, 2.0, 1e-9);
    const AutoCalResultStatus* r = app->GetThisDeviceAutoCalResultSPtr(0);
    ASSERT_NE(r, nullptr);
    // The device keeps a single measurement record, so index 1 has none.
    EXPECT_EQ(app->GetThisDeviceAutoCalResultSPtr(1), nullptr);
    EXPECT_TRUE(r->TriggerLevel.Valid);
    EXPECT_NEAR(r->TriggerLevel.Value, 0.5, 1e-9);
    EXPECT_NEAR(r->Bar1Voltage.Value, -3.0, 1e-9);
    EXPECT_NEAR(r->Bar2Voltage.Value, 2.0, 1e-9);
    EXPECT_TRUE(r->BarDiff.Valid);
    EXPECT_NEAR(r->BarDiff.Value, 5.0, 1e-9);
    // From volts back to levels, and the range check of a cursor value.
    EXPECT_NEAR(app->RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(0, 1.0), 0.1, 1e-12);
    EXPECT_NEAR(app->RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(1, 0.5), 0.15, 1e-12);
    // For cursor 0, 4.0 V is level 0.4, the limit, while 4.01 V is past it. For cursor 1, with 1.0
    // as the last argument, -5 V lands on level -0.4, but 3.5 V would need 0.45.
    EXPECT_TRUE(CVemora_MApp::Check_DSO_CH_AnyVolCursorVoltage(0, 2, 0, 4.0, 0.0));
    EXPECT_FALSE(CVemora_MApp::Check_DSO_CH_AnyVolCursorVoltage(0, 2, 0, 4.01, 0.0));
    EXPECT_TRUE(CVemora_MApp::Check_DSO_CH_AnyVolCursorVoltage(1, 2, 0, -5.0, 1.0));
    EXPECT_FALSE(CVemora_MApp::Check_DSO_CH_AnyVolCursorVoltage(1, 2, 0, 3.5, 1.0));
}

TEST_F(MsoCursorTest, PixelOffsetsOfALevel) {
    app->SetThisDeviceVoltageCursorVoltage(1, 0.4, 1, 0);
    // code 675: (512 - 675) x 200 x 3.125 / 1024 = -99.48 -> -99
    EXPECT_EQ(cursor(1)->YPixel[0], -99);
    EXPECT_EQ(cursor(1)->YPixel[1], -99);
    analog->RowParam[1] = 0;
    // Level -0.4 is code 348: (512 - 348) × 200 × 3.125 / 1024 = 100.1, which becomes 100. View 1,
    // whose height is now 0, gives 0.
    app->SetThisDeviceVoltageCursorVoltage(1, -0.4, 1, 0);
    EXPECT_EQ(cursor(1)->YPixel[0], 100);
    EXPECT_EQ(cursor(1)->YPixel[1], 0);
    VoltageCursorData_Struct foreign;
    // A cursor the device does not own, or null, is refused and nothing is updated.
    EXPECT_FALSE(app->UpdateThisDeviceVoltageCursorY_OffsetPixel(&foreign));
    EXPECT_FALSE(app->UpdateThisDeviceVoltageCursorY_OffsetPixel(nullptr));
}

TEST_F(MsoCursorTest, DragsTurnIntoLevels) {
    // With OffsetMovesTrigger set, dragging the offset cursor also moves the trigger by the same
    // amount, as a call with its last argument at 1 does.
    app->Setting().OffsetMovesTrigger = 1;
    app->SetNormalPageWindow(corvanta::MessageTarget(reinterpret_cast<const void*>(0x3000)));
    // The middle line of the row (low line 1000, half height 100) is level 0.
    ASSERT_TRUE(app->SetThisDeviceVoltageCursorPixelToVoltage(0, cursor(1), 900));
    EXPECT_DOUBLE_EQ(cursor(1)->Voltage, 0.0);
    EXPECT_EQ(sink.count(corvanta::WMU_LEVEL_CURSOR_MOVED), 1u);
    // Half way up: +0.2; the offset drags the trigger along.
    ASSERT_TRUE(app->SetThisDeviceVoltageCursorPixelToVoltage(1, cursor(0), 850));
    EXPECT_DOUBLE_EQ(cursor(0)->Voltage, 0.2);
    EXPECT_DOUBLE_EQ(cursor(1)->Voltage, 0.2);
    EXPECT_EQ(sink.count(corvanta::WMU_OFFSET_CURSOR_MOVED), 1u);
    // Below the middle: negative; beyond the row: limited.
    ASSERT_TRUE(app->SetThisDeviceVoltageCursorPixelToVoltage(0, cursor(3), 950));
    EXPECT_DOUBLE_EQ(cursor(3)->Voltage, -0.2);
    // Pixel 500 lies far above the row's top (800), so the level is limited to 0.4.
    ASSERT_TRUE(app->SetThisDeviceVoltageCursorPixelToVoltage(0, cursor(2), 500));
    EXPECT_DOUBLE_EQ(cursor(2)->Voltage, 0.4);
    // One setting-changed message is counted for each of the four drags that succeeded.
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 4u);

    VoltageCursorData_Struct foreign;
    EXPECT_FALSE(app->SetThisDeviceVoltageCursorPixelToVoltage(0, &foreign, 900));
    EXPECT_FALSE(app->SetThisDeviceVoltageCursorPixelToVoltage(2, cursor(1), 900)); // no such view
    // A height of 1 counts as no height, and the drag is refused.
    analog->RowParam[0] = 1; // a row without height has no levels
    EXPECT_FALSE(app->SetThisDeviceVoltageCursorPixelToVoltage(0, cursor(1), 900));
}

// The acquisition thread reads the cursor levels and writes the measurement record under the
// settings lock: a drag on the user-interface thread waits for it, and changes neither while the
// thread holds it.
TEST_F(MsoCursorTest, ADragWaitsForTheSettingsLockTheAcquisitionHolds) {
    AutoCalResultStatus* record = app->GetThisDeviceAutoCalResultSPtr(0);
    ASSERT_NE(record, nullptr);
    const double level = cursor(1)->Voltage;
    const double recorded = record->TriggerLevel.Value;

    // The held promise makes sure the lock is taken before the drag thread starts. The release
    // promise keeps the lock until the checks below have run.
    std::promise<void> held, release;
    std::thread acquisition([&] {
        std::lock_guard lock(app->SettingsMutex());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    std::thread drag([&] { app->SetThisDeviceVoltageCursorPixelToVoltage(0, cursor(1), 850); });
    // If the drag did not wait for the lock, it would have changed the level and the record within
    // this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_DOUBLE_EQ(cursor(1)->Voltage, level);
    EXPECT_DOUBLE_EQ(record->TriggerLevel.Value, recorded);
    release.set_value();
    acquisition.join();
    drag.join();
    // After the release the drag completes: pixel 850 gives 0.2, and the record is rewritten.
    EXPECT_DOUBLE_EQ(cursor(1)->Voltage, 0.2);
    EXPECT_NE(record->TriggerLevel.Value, recorded);
}

TEST_F(MsoCursorTest, CursorsEnterAndLeaveTheManagersList) {
    VoltageCursorData_Struct other;
    std::vector<VoltageCursorData_Struct*> list = {&other, nullptr};
    // The device's four cursors are appended after the entries already in the list, null included,
    // so 2 entries become 6, with cursors 0..3 at positions 2..5.
    app->AddThisDeviceAllVoltageCursor(list);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[2], cursor(0));
    EXPECT_EQ(list[5], cursor(3));
    // Only the device's own cursors are removed; the other entries and their order stay. The
    // device then holds no cursors.
    app->RemoveThisDeviceAllVoltageCursor(list);
    EXPECT_EQ(list, (std::vector<VoltageCursorData_Struct*>{&other, nullptr}));
    EXPECT_EQ(cursor(0), nullptr);
    // Without cursors the device still answers, with level 0.
    EXPECT_EQ(app->GetOSCO_OffsetInt(), 512);
    app->SetThisDeviceVoltageCursorVoltage(1, 0.1, 1, 1);
}

TEST_F(MsoCursorTest, SoftAmplifierRescalesAHeldCapture) {
    // While running (status 1) the held scale is taken: 1 V/div × 10 = 10, with a soft amplifier
    // of 1.
    app->Setting().VoltPerDivIndex = 2; // 1 V/div x10
    app->Status().storeRunStatus(1);
    app->UpdateThisDeviceSoftAmplifier();
    EXPECT_DOUBLE_EQ(app->Cursors().softAmplifier(), 1.0);
    EXPECT_DOUBLE_EQ(app->Cursors().heldVoltPerDiv(), 10.0);
    EXPECT_EQ(app->GetThisDeviceDSOCHLastDCOffsetValue(0), 512u);
    app->Status().storeRunStatus(0);
    // While stopped the held 10 is kept. The setting is now 0.5 × 10 = 5, so the amplifier is 10/5
    // = 2.
    app->Setting().VoltPerDivIndex = 3; // 0.5 V/div: the held trace is twice as tall
    app->UpdateThisDeviceSoftAmplifier();
    EXPECT_DOUBLE_EQ(app->GetThisDeviceSoftAmplifier(0), 2.0);
    // Channel index 1 answers with neutral values: amplifier 1 and offset 0.
    EXPECT_DOUBLE_EQ(app->GetThisDeviceSoftAmplifier(1), 1.0);
    EXPECT_EQ(app->GetThisDeviceDSOCHLastDCOffsetValue(1), 0u);
}

TEST(MsoScaling, SoftAmplifierWithoutAHeldCaptureIsOne) {
    // A bare application object with no device bound. Its default index 0 is 5 V/div, so 1 V is
    // 1/(5 × 10) of a level.
    CVemora_MApp app(std::make_unique<RecordingCablor>(corvanta::makeTransport()));
    app.UpdateThisDeviceSoftAmplifier();
    EXPECT_DOUBLE_EQ(app.Cursors().softAmplifier(), 1.0);
    EXPECT_DOUBLE_EQ(app.RealDifVoltageToAD_DifVoltage(1.0), 1.0 / (5.0 * 10.0));
    // An index past the table gives 0 instead of a scale.
    app.Setting().VoltPerDivIndex = 20; // not a setting of the instrument
    EXPECT_DOUBLE_EQ(app.RealDifVoltageToAD_DifVoltage(1.0), 0.0);
}

} // namespace

namespace {

TEST_F(MsoCursorTest, SpectrumInputNamesTheAnalogTrace) {
    // A single trace, named with a trailing space, and it has no data until a capture is
    // processed.
    EXPECT_EQ(app->GetThisDeviceSpectrumSize(), 1);
    EXPECT_EQ(app->GetThisDeviceSpectrumDataPtr(0), nullptr); // no capture yet
    EXPECT_EQ(app->GetThisDeviceSpectrumDataLength(0), 0);
    EXPECT_EQ(app->GetThisDeviceSpectrumChannelName(0), "DSO ");
    EXPECT_EQ(app->GetThisDeviceSpectrumWaveColor(0), 0x0080FFu);
    app->SetThisDeviceSpectrumShowWave(0, 1);
    EXPECT_EQ(app->GetThisDeviceSpectrumShowWave(0), 1);
    // A length the block does not have is never handed out.
    const std::vector<unsigned> raw(100, 512);
    // After the transform, the buffer is swapped for an empty one. The getter then returns null
    // instead of a pointer into a buffer shorter than the block's length.
    app->Fouries_Process(raw.data(), 100);
    std::vector<double> none;
    app->Measurements().swapSpectrumBuffer(none);
    EXPECT_EQ(app->GetThisDeviceSpectrumDataPtr(0), nullptr);
}

} // namespace
