// A procedure's wait window on a desktop with a window manager: the procedure drives its
// instrument from the window's thread for seconds, and the window shows its text on the screen
// all the while, as the X server holds it.
#include "AnsweredProcedureDialogs.h"
#include "ProgramTestSupport.h"

#include "device/Vemora_MApp.h"
#include "kit/pages/DeviceWaitDlg.h"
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

// The wait window of a calibration is on the screen with its text: read from grabs of the window
// every half second from half a second into the calibration to its end (once the X server has mapped
// the window), each taken on the window's thread in the middle of the work.
TEST_F(WaitWindowDesktop, TheCalibrationsWaitWindowShowsItsTextThroughout) {
    AnsweredProcedureDialogs answers;
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso-nologic", 1);
    ASSERT_NE(frame, nullptr);
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([mso] { return mso->NormalPage() != nullptr; }, 15000));
    auto* calibrate = static_cast<QAbstractButton*>(mso->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_CALIBRATION));
    ASSERT_NE(calibrate, nullptr);

    // What a look at the wait window found, on the window's thread.
    struct Look {
        int atMs = 0;
        bool duringCalibration = false;
        bool waitWindowShown = false;
        bool textShown = false;
        QImage screen;
    };
    std::vector<Look> looks;
    std::atomic<bool> calibrating{false};
    std::atomic<int> asked{0};
    std::atomic<int> taken{0};
    const auto look = [&](int atMs) {
        Look result;
        result.atMs = atMs;
        result.duringCalibration = calibrating;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CDeviceWaitDlg*>(window);
            // Until the X server has mapped the window, the screen cannot hold it: not yet a look.
            if (!wait || !wait->isVisible() || !wait->windowHandle() || !wait->windowHandle()->isExposed())
                continue;
            result.waitWindowShown = true;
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
        looks.push_back(std::move(result));
        ++taken;
    };
    // The looks are asked for from a thread of the test's own, every half second after the click
    // until the calibration has ended; one still to be taken is not asked for again (on a loaded
    // machine a look can take longer than half a second, and looks asked faster than the window's
    // thread takes them would leave it no time for the calibration).
    std::atomic<bool> ended{false};
    std::thread clock([&] {
        const auto begin = std::chrono::steady_clock::now();
        for (int atMs = 500;; atMs += 500) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(atMs));
            if (ended)
                break;
            if (taken < asked)
                continue;
            ++asked;
            QMetaObject::invokeMethod(
                frame, [&, atMs] { look(atMs); }, Qt::QueuedConnection);
        }
    });
    calibrating = true;
    calibrate->click();
    calibrating = false;
    ended = true;
    clock.join();
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(looks.size()) == asked; }));

    EXPECT_EQ(mso->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(answers.pageBoxes.size(), 1u) << "the calibration's end is told";
    // Every look taken while the calibration ran, once the X server had mapped the wait window,
    // found the text on the screen: the first one while the calibration ran, the last one near the
    // end of the work.
    const Look* first = nullptr;
    const Look* last = nullptr;
    for (const Look& l : looks) {
        if (!l.duringCalibration || !l.waitWindowShown)
            continue;
        SCOPED_TRACE(testing::Message() << "at " << l.atMs << " ms");
        EXPECT_TRUE(l.textShown) << "the wait window's text is on the screen";
        first = first ? first : &l;
        last = &l;
    }
    ASSERT_FALSE(looks.empty());
    EXPECT_TRUE(looks.front().duringCalibration) << "the window's thread took the first look while the calibration ran";
    ASSERT_NE(first, nullptr) << "no look found the wait window mapped during the calibration";
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->atMs, 2000) << "the looks went on through a calibration of seconds";
    RecordProperty("lastLookMs", last->atMs);
    if (!last->screen.isNull())
        saveScreenImage(last->screen, QStringLiteral("wait-window-during-calibration.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
