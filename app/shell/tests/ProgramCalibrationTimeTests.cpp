// The mixed-signal self-calibration as a user meets it on the simulator: the program started with a
// mixed-signal instrument whose logic inputs are disconnected ("mso-nologic"), on the real clock,
// the calibration asked for on the instrument's page and answered. It must finish and succeed; the
// time it took is the test's property. Its half minute at most is the instrument's own time, which
// the module's tests measure on the virtual clock; the machine's part is no test's to bound.
#include "AnsweredProcedureDialogs.h"
#include "ProgramTestSupport.h"

#include "controls/FlatButton.h"
#include "device/Vemora_MApp.h"
#include "kit/CalibrationEeprom.h"
#include "pages/CMSO_NORMAL.h"
#include "usb/sim/MsoInstrument.h"

#include <QAbstractButton>

#include <chrono>

using corvanta::usbsim::MsoInstrument;

namespace {

class ProgramCalibrationTime : public CapturingProgramTest {
protected:
    // The calibration's question answered with a click on OK, as a user gives it.
    AnsweredProcedureDialogs answers{[](CAdjustDlg& dialog) {
        QTest::mouseClick(dialog.button(CAdjustDlg::IDOK), Qt::LeftButton);
        return dialog.result();
    }};
    std::vector<QString>& pageBoxes = answers.pageBoxes;
};

TEST_F(ProgramCalibrationTime, TheMixedSignalSelfCalibrationFinishesAndIsKept) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, MsoInstrument::kLogicDisconnectedModel, 1);
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(corvanta::usbsim::SimBus::current()->virtualClock()) << "the time a user waits";
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([mso] { return mso->NormalPage() != nullptr; }, 15000));
    const auto simulated = instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(simulated, nullptr);
    ASSERT_FALSE(corvanta::calibrationeeprom::hasMagic(simulated->eepromBlock(1).data()));

    auto* calibrate = static_cast<QAbstractButton*>(mso->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_CALIBRATION));
    ASSERT_NE(calibrate, nullptr);
    ASSERT_TRUE(waitUntil([calibrate] { return calibrate->isEnabled(); }, 15000));
    const auto start = std::chrono::steady_clock::now();
    calibrate->click(); // runs the calibration to its end, its wait window shown meanwhile
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("calibrationSeconds", std::to_string(seconds));

    EXPECT_EQ(mso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_TRUE(corvanta::calibrationeeprom::hasMagic(simulated->eepromBlock(1).data()));
    EXPECT_EQ(pageBoxes.size(), 1u) << "the page tells the calibration's end once";

    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
