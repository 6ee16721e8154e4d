// Long work on the window's thread with instruments attached: opening a document recreates its
// devices and powers each instrument up several times. The window's timers and painting run
// throughout.
#include "ProgramTestSupport.h"

#include "shell/MenuTemplates.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <string>

namespace cmd = corvanta::shell::cmd;

namespace {

class ProgramLongWork : public CapturingProgramTest {};

// An all-four document saved, then opened again with its four instruments attached: every device
// is taken down and made again, each instrument opened and powered. The window's timers keep
// running all the while (none waits longer than 250 ms in an optimised build) and its wait cursor
// stays.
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

    // Every tick of the window's timers during the open, and whether it saw the wait cursor.
    int ticks = 0;
    int ticksWithoutWaitCursor = 0;
    bool opening = false;
    QTimer cursorWatch;
    cursorWatch.setInterval(5);
    QObject::connect(&cursorWatch, &QTimer::timeout, [&] {
        if (!opening)
            return;
        ++ticks;
        const QCursor* cursor = QApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::WaitCursor)
            ++ticksWithoutWaitCursor;
    });
    cursorWatch.start();
    PauseWatch watch;
    app.chooseFileToOpen = [path](const QString&) { return path; };
    QElapsedTimer took;
    took.start();
    opening = true;
    watch.begin();
    ASSERT_TRUE(app.OnCommand(cmd::FileOpen));
    watch.end();
    opening = false;
    const qint64 openMs = took.elapsed();
    expectNoBoxes();
    ASSERT_EQ(GetTotalDeviceSize(), 4);
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 2, "Connected") && pageShows(1, 2, "Connected"); }, 15000));

    RecordProperty("longestPauseMs", std::to_string(watch.longest()));
    RecordProperty("openMs", std::to_string(openMs));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(ticksWithoutWaitCursor, 0) << "of " << ticks << " ticks during the open";
    if (kTimedBuild) {
        EXPECT_LE(watch.longest(), 250) << "the window's longest pause during an open of " << openMs << " ms";
    }
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

} // namespace
