// The mixed-signal instrument's Auto Set and snapshot buttons used in the program as a user uses
// them, on a bus whose clock is virtual (an auto-set waits a tenth of a second between looks at a
// capture). The pane's pixels show the signal fitted to the screen after the auto-set, and a
// frozen capture in grey under a changed live one.
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "kernel/KernelObjects.h"
#include "kit/pages/PageMessageBox.h"
#include "pages/CMSO_NORMAL.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include "kit/CalibrationEeprom.h"
#include "controls/FlatButton.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/PropSheetBar.h"
#include "messages/Messages.h"
#include "pages/MsoPageStrings.h"
#include "resources/LanguageBundle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

#include <algorithm>

using namespace paneread;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

constexpr corvanta::COLORREF kGrey = corvanta::RGB(150, 150, 150);

// The rows of a label's wave area that hold pixels of a colour: the highest and lowest, and how
// many pixels in all.
struct Extent {
    int top = 1 << 30;
    int bottom = -1;
    int pixels = 0;
    int height() const { return bottom - top; }
};

// The pixels of the colour in the label's wave area that belong to a line: at least five of the
// colour in the five by five pixels around each. The grid's dots, which share the snapshot's grey,
// lie three pixels apart: never more than four of them come together.
Extent extentOf(const QImage& img, const SignalLabel& label, corvanta::COLORREF colour) {
    Extent e;
    const int y0 = std::max(2, py(label.RowEdge[0] + label.RowParam[0]));
    const int y1 = std::min(img.height() - 3, py(label.RowEdge[0]));
    const auto has = [&](int x, int y) { return near(img.pixel(x, y), colour); };
    for (int y = y0; y <= y1; ++y)
        for (int x = 2; x + 2 < img.width(); ++x) {
            if (!has(x, y))
                continue;
            int around = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    around += has(x + dx, y + dy) ? 1 : 0;
            if (around < 5)
                continue;
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            ++e.pixels;
        }
    return e;
}

// The height of a sine of that amplitude at that volts per division: ten divisions are 1.25 of the
// wave area's height.
double sineHeight(double amplitude, double voltsPerDiv, double area) {
    return 2.0 * amplitude / (10.0 * voltsPerDiv) * 1.25 * area;
}

class ProgramProcedures : public CapturingProgramTest {
protected:
    ProgramProcedures() {
        useInstruments("mso");
        m_previousRunner = corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool) {
            pageBoxes.push_back(text);
            return true;
        });
    }
    ~ProgramProcedures() override { corvanta::pagebox::setRunner(m_previousRunner); }

    // The program with the one instrument found, its Normal page and its analog row.
    void startWithSignal(CY_WriterApp& app, const Signal& signal) {
        ASSERT_TRUE(start(app, "mso"));
        frame = app.GetMainFrame();
        frame->resize(1280, 900);
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        device = GetDevicePtr(0);
        mso = static_cast<CVemora_MApp*>(device->pDeviceApp);
        ASSERT_TRUE(waitUntil([this] { return mso->NormalPage() != nullptr; }, 15000));
        page = mso->NormalPage();
        analog = labelOf(device, "DSO ");
        ASSERT_NE(analog, nullptr);
        instrument<MsoInstrument>(app, "mso")->setAnalogInput(signal);
    }

    // The instruments the program finds, named as in the instrument list; call before starting.
    void useInstruments(const std::string& names) {
        bus = corvanta::usbsim::SimBus::makeVirtual();
        EXPECT_TRUE(corvanta::usbsim::attachInstruments(*bus, corvanta::usbsim::parseInstrumentSetting(names)).empty())
            << names;
        options.instrumentBus = bus;
    }

    // startWithSignal() with a 1 kHz sine of 1 V at 1 V per division, captured and shown.
    void startShowingASineOf1Volt(CY_WriterApp& app) {
        ASSERT_NO_FATAL_FAILURE(startWithSignal(app, Signal::sine(1e3, 1.0)));
        {
            std::lock_guard lock(mso->SettingsMutex());
            mso->Setting().InputMode = 1;
            mso->Setting().ProbeIndex = 0;
            mso->Setting().VoltPerDivIndex = 2; // 1 V per division
            mso->Setting().TimePerDivIndex = 11;
            mso->UpdateThisDeviceSampleMode();
        }
        ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    }

    QAbstractButton* button(int id) const { return static_cast<QAbstractButton*>(page->GetDlgItem(id)); }

    void finish(CY_WriterApp& app) {
        frame->close();
        app.ExitInstance();
        expectNoBoxes();
        for (const QString& box : pageBoxes)
            ADD_FAILURE() << "page message box: " << box.toStdString();
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    CMainFrame* frame = nullptr;
    SharedMemControlHandle* device = nullptr;
    CVemora_MApp* mso = nullptr;
    CCMSO_NORMAL* page = nullptr;
    SignalLabel* analog = nullptr;
    std::vector<QString> pageBoxes;

private:
    corvanta::pagebox::Runner m_previousRunner;
};

// A 1 kHz sine of 1.5 V at the instrument's start-up settings is a flat line at the largest range
// and the fastest sweep; Auto Set shows it three divisions high with about eight periods.
TEST_F(ProgramProcedures, AutoSetFitsTheSignalIntoThePane) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startWithSignal(app, Signal::sine(1e3, 1.5)));
    {
        std::lock_guard lock(mso->SettingsMutex());
        mso->Setting().InputMode = 1;
        mso->Setting().ProbeIndex = 0;
        mso->Setting().VoltPerDivIndex = 0;
        mso->Setting().TimePerDivIndex = 27;
        mso->UpdateThisDeviceSampleMode();
    }
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const Extent before = extentOf(img, *analog, analog->BusColor);
    saveScreenshot(*frame, QStringLiteral("autoset-before.png"));

    ASSERT_TRUE(button(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled());
    button(CCMSO_NORMAL::IDC_AUTO_SET)->click();
    EXPECT_EQ(mso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(mso->Setting().VoltPerDivIndex, 3);
    EXPECT_EQ(mso->Setting().TimePerDivIndex, 11);
    EXPECT_EQ(mso->GetThisDeviceRunStatus(), 1) << "the acquisition runs after an auto-set";
    EXPECT_TRUE(button(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled() && button(CCMSO_NORMAL::IDC_RUN_STOP)->isEnabled());

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const Extent after = extentOf(img, *analog, analog->BusColor);
    saveScreenshot(*frame, QStringLiteral("autoset-after.png"));
    const double area = py(analog->RowEdge[0]) - py(analog->RowEdge[0] + analog->RowParam[0]);
    EXPECT_LT(before.height(), 0.05 * area) << "flat before";
    EXPECT_NEAR(after.height(), sineHeight(1.5, 0.5, area), 0.05 * area) << "three divisions either way";
    finish(app);
}

// After a capture, a snapshot and a changed signal, the pane shows both: the snapshot in grey at
// the old amplitude, the live capture over it at the new one. Removing the device frees the
// snapshot's mapping.
TEST_F(ProgramProcedures, ASnapshotStaysInGreyUnderTheChangedLiveCapture) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startShowingASineOf1Volt(app));
    EXPECT_FALSE(button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->isEnabled()) << "nothing to show yet";

    button(CCMSO_NORMAL::IDC_SAVE_SNAPSHOT)->click();
    ASSERT_TRUE(waitUntil([this] { return button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->isEnabled(); }, 5000));
    EXPECT_EQ(device->bSnapshotValid, 1);
    EXPECT_EQ(device->pSharedSaveMem->TimeCount, device->pSharedMem->TimeCount);
    button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->click();
    EXPECT_EQ(device->bShowSnapshot, 1);

    instrument<MsoInstrument>(app, "mso")->setAnalogInput(Signal::sine(2.5e3, 3.0));
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const QImage shown = img;
    saveScreenshot(*frame, QStringLiteral("snapshot.png"));

    // Hidden again: only the live capture.
    button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->click();
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 1));
    const QImage hidden = img;

    const double area = py(analog->RowEdge[0]) - py(analog->RowEdge[0] + analog->RowParam[0]);
    const Extent grey = extentOf(shown, *analog, kGrey);
    const Extent live = extentOf(shown, *analog, analog->BusColor);
    EXPECT_GT(grey.pixels, 200);
    EXPECT_NEAR(grey.height(), sineHeight(1.0, 1.0, area), 0.05 * area) << "the snapshot: 1 V either way";
    EXPECT_NEAR(live.height(), sineHeight(3.0, 1.0, area), 0.05 * area) << "the live capture: 3 V either way";
    EXPECT_LT(extentOf(hidden, *analog, kGrey).pixels, 20) << "no grey trace once hidden";

    const std::string mapping =
        corvanta::DeviceNames::objectName(device->strPrefixName, corvanta::DeviceNames::SharedSaveMemSuffix);
    EXPECT_TRUE(corvanta::KernelObjects::exists(mapping));
    RemoveDevice(0);
    EXPECT_FALSE(corvanta::KernelObjects::exists(mapping)) << "removing the device frees its snapshot";
    finish(app);
}

// While the instrument runs with a snapshot shown, every picture of the pane holds both the grey
// reference and the live capture: pictures taken as each new capture reaches the frame, while
// its render runs.
TEST_F(ProgramProcedures, WhileRunningEveryPictureOfThePaneHoldsTheSnapshotAndTheLiveCapture) {
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startShowingASineOf1Volt(app));
    button(CCMSO_NORMAL::IDC_SAVE_SNAPSHOT)->click();
    ASSERT_TRUE(waitUntil([this] { return button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->isEnabled(); }, 5000));
    button(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT)->click();
    ASSERT_EQ(device->bShowSnapshot, 1);
    instrument<MsoInstrument>(app, "mso")->setAnalogInput(Signal::sine(2.5e3, 3.0));

    const int before = listedNewData(frame);
    ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= before + 2; }, 15000));
    int both = 0;
    for (int shot = 0; shot < 20; ++shot) {
        const int seen = listedNewData(frame);
        ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) > seen; }, 15000)) << "shot " << shot;
        const QImage picture = pane->viewport()->grab().toImage();
        const int grey = extentOf(picture, *analog, kGrey).pixels;
        const int live = extentOf(picture, *analog, analog->BusColor).pixels;
        EXPECT_GT(grey, 200) << "shot " << shot << ": the snapshot";
        EXPECT_GT(live, 200) << "shot " << shot << ": the live capture";
        both += grey > 200 && live > 200 ? 1 : 0;
        if (shot == 0)
            saveScreenshot(*pane, QStringLiteral("snapshot-running.png"));
    }
    RecordProperty("picturesWithBoth", std::to_string(both));
    ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::StopAll));
    ASSERT_TRUE(
        waitUntil([this] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));
    finish(app);
}

// The user answers the calibration question as it asks: with the logic inputs disconnected (the
// instrument list's "mso-nologic": the probes off both pods) the self-calibration succeeds and
// says so, and both calibration blocks are written.
TEST_F(ProgramProcedures, CalibrationWithTheLogicInputsDisconnectedSucceeds) {
    useInstruments("mso-nologic");
    CY_WriterApp app;
    ASSERT_NO_FATAL_FAILURE(startWithSignal(app, Signal::sine(1e3, 1.5)));
    const auto simulated = instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(simulated, nullptr);
    for (const Signal& input : simulated->inputs().logic)
        ASSERT_EQ(input.shape(), Signal::open().shape()) << "every logic input disconnected";
    ASSERT_FALSE(corvanta::calibrationeeprom::hasMagic(simulated->eepromBlock(1).data()));

    QString question;
    const CAdjustDlg::Answerer previous = CAdjustDlg::setAnswerer([&](CAdjustDlg& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            question += label->text();
        QTest::mouseClick(dialog.button(CAdjustDlg::IDOK), Qt::LeftButton);
        return dialog.result();
    });
    // The instrument's button opens its bar.
    frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, 0, 0);
    ASSERT_NE(mso->ControlBar(), nullptr);
    mso->ControlBar()->DockAt(corvanta::bars::AFX_IDW_DOCKBAR_BOTTOM);
    frametest::settle(20);
    QAbstractButton* calibrate = button(CCMSO_NORMAL::IDC_CALIBRATION);
    ASSERT_TRUE(calibrate->isVisible() && calibrate->isEnabled());
    QTest::mouseClick(calibrate, Qt::LeftButton);
    CAdjustDlg::setAnswerer(previous);
    EXPECT_TRUE(question.contains(QStringLiteral("Disconnect the logic inputs"))) << question.toStdString();

    EXPECT_EQ(mso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_TRUE(corvanta::calibrationeeprom::hasMagic(simulated->eepromBlock(1).data()));
    EXPECT_EQ(simulated->eepromBlock(2), simulated->eepromBlock(1));
    ASSERT_EQ(pageBoxes.size(), 1u);
    const auto bundle = corvanta::LanguageBundle::load("MSO37128_ENU");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(pageBoxes[0], corvanta::pagebox::text(bundle, MsoPageStrings::IdsCalibrated));

    // What the user sees: the program with the page's message over it.
    QImage shot = frame->grab().toImage();
    QMessageBox box(QMessageBox::Information, frame->windowTitle(), pageBoxes[0], QMessageBox::Ok);
    box.show();
    frametest::settle(10);
    const QImage message = box.grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage((shot.width() - message.width()) / 2, (shot.height() - message.height()) / 2, message);
    }
    box.close();
    saveScreenImage(shot, QStringLiteral("calibration-done.png"));
    pageBoxes.clear();
    finish(app);
}

} // namespace
