// Long work on the window's thread with instruments attached: opening a document recreates its
// devices and powers each instrument up several times. The window's timers and painting run
// throughout.
#include "ProgramTestSupport.h"

#include "shell/MenuTemplates.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cmd = corvanta::shell::cmd;

namespace {

class ProgramLongWork : public CapturingProgramTest {};

// An all-four document saved, then opened again with its four instruments attached: every device
// is taken down and made again, each instrument opened and powered. The window keeps running all
// the while: its timers tick while each instrument is half powered (the pause between its FPGA's
// supply and its analog supply, which the open takes on the window's thread), and its wait cursor
// stays. (How long its timers stand still during the open is a figure of corvanta-bench:
// BM_OpenDocumentWithInstrumentsTimerGap.)
TEST_F(ProgramLongWork, OpeningADocumentWithItsInstrumentsAttachedKeepsTheWindowRunning) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso,dso,la,fg", 4);
    ASSERT_NE(frame, nullptr);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const QString path = dir.filePath(QStringLiteral("all-four.ywv"));
    app.chooseFileToSave = [path](const QString&) { return path; };
    ASSERT_TRUE(app.OnCommand(cmd::FileSaveAs));
    ASSERT_EQ(app.GetDocumentPath(), path.toStdString());
    expectNoBoxes();

    // Every tick of the window's timers during the open: whether it saw the wait cursor, and which
    // instruments it saw half powered.
    const std::vector<std::shared_ptr<corvanta::usbsim::Instrument>> instruments =
        app.GetInstrumentBus()->instruments();
    ASSERT_EQ(instruments.size(), 4u);
    std::set<std::string> seenPoweringUp;
    int ticks = 0;
    int ticksWithoutWaitCursor = 0;
    bool opening = false;
    QTimer tickWatch;
    tickWatch.setInterval(5);
    QObject::connect(&tickWatch, &QTimer::timeout, [&] {
        if (!opening)
            return;
        ++ticks;
        const QCursor* cursor = QApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::WaitCursor)
            ++ticksWithoutWaitCursor;
        for (const auto& instrument : instruments)
            if (instrument->fpgaPowered() && !instrument->analogPowered())
                seenPoweringUp.insert(instrument->modelName());
    });
    tickWatch.start();
    app.chooseFileToOpen = [path](const QString&) { return path; };
    opening = true;
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    opening = false;
    expectNoBoxes();
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 2, "Connected") && pageShows(1, 2, "Connected"); }, 15000));

    EXPECT_GT(ticks, 0);
    EXPECT_EQ(ticksWithoutWaitCursor, 0) << "of " << ticks << " ticks during the open";
    for (const auto& instrument : instruments)
        EXPECT_TRUE(seenPoweringUp.count(instrument->modelName()))
            << instrument->modelName() << ": no tick of the window's timers while it powered up";
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

} // namespace
