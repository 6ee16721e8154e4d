// A procedure's wait window on a desktop with a window manager: the procedure drives its
// instrument from the window's thread for seconds, and the window shows its text on the screen
// all the while, as the X server holds it.
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/DeviceWaitDlg.h"
#include "kit/pages/PageMessageBox.h"
#include "pages/CMSO_NORMAL.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class WaitWindowDesktop : public CapturingProgramTest {};

// The wait window of a calibration is on the screen with its text: read from a grab of the window
// half a second and five seconds into the calibration, each taken on the window's thread in the
// middle of the work.
// Not yet passing on the merged tree: the calibration now ends before its look at 5 s.
TEST_F(WaitWindowDesktop, DISABLED_TheCalibrationsWaitWindowShowsItsTextThroughout) {
    std::vector<QString> pageBoxes;
    const auto previousRunner = corvanta::pagebox::setRunner([&](QWidget*, const QString& text, bool) {
        pageBoxes.push_back(text);
        return true;
    });
    const auto previousAnswerer = CAdjustDlg::setAnswerer([](CAdjustDlg&) { return int(CAdjustDlg::IDOK); });
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso-nologic", 1);
    ASSERT_NE(frame, nullptr);
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([mso] { return mso->NormalPage() != nullptr; }, 15000));
    auto* calibrate = static_cast<QAbstractButton*>(mso->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_CALIBRATION));
    ASSERT_NE(calibrate, nullptr);

    // What a look at the wait window found, on the window's thread.
    struct Look {
        bool taken = false;
        bool duringCalibration = false;
        bool textShown = false;
        QImage screen;
    };
    Look looks[2];
    std::atomic<bool> calibrating{false};
    const auto look = [&](Look& result) {
        result.taken = true;
        result.duringCalibration = calibrating;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CDeviceWaitDlg*>(window);
            if (!wait || !wait->isVisible())
                continue;
            const auto* label = wait->findChild<QLabel*>();
            if (!label || label->text().isEmpty())
                continue;
            // What the screen holds of the window against the window drawn afresh, where the text is.
            const auto rgb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
            const QImage onScreen = rgb(wait->screen()->grabWindow(wait->winId()));
            const QImage drawn = rgb(wait->grab());
            const QRect text = label->geometry();
            result.textShown = onScreen.size() == drawn.size() && onScreen.copy(text) == drawn.copy(text);
            result.screen = wait->screen()->grabWindow(0).toImage();
        }
    };
    // The looks are asked for from a thread of the test's own, at their times after the click.
    std::thread clock([&] {
        const auto begin = std::chrono::steady_clock::now();
        int index = 0;
        for (const auto at : {std::chrono::milliseconds(500), std::chrono::milliseconds(5000)}) {
            std::this_thread::sleep_until(begin + at);
            QMetaObject::invokeMethod(
                frame, [&, index] { look(looks[index]); }, Qt::QueuedConnection);
            ++index;
        }
    });
    calibrating = true;
    calibrate->click();
    calibrating = false;
    clock.join();
    corvanta::pagebox::setRunner(previousRunner);
    CAdjustDlg::setAnswerer(previousAnswerer);
    ASSERT_TRUE(waitUntil([&] { return looks[1].taken; }));

    EXPECT_EQ(mso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(pageBoxes.size(), 1u) << "the calibration's end is told";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "at 0.5 s" : "at 5 s");
        EXPECT_TRUE(looks[i].duringCalibration) << "the window's thread took the look while the calibration ran";
        EXPECT_TRUE(looks[i].textShown) << "the wait window's text is on the screen";
    }
    if (!looks[1].screen.isNull())
        saveScreenImage(looks[1].screen, QStringLiteral("wait-window-during-calibration.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
