// Where the main window opens: at a first start (nothing saved) maximised on the desktop's
// available area; afterwards where the user left it.
#include "ProgramTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

using frametest::settle;

namespace {

class FramePlacement : public ProgramTest {
protected:
    FramePlacement() { firstPlacement = true; }
};

TEST_F(FramePlacement, AFirstStartOpensMaximisedAndALaterStartWhereTheUserLeftTheWindow) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(1600, 1000));
    const QRect available = screen->availableGeometry();
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(waitUntil([&] { return frame->isVisible() && frame->frameGeometry() == available; }, 10000))
            << frame->frameGeometry().width() << "x" << frame->frameGeometry().height();
        EXPECT_TRUE(frame->isMaximized());
        // The pane has the room: most of the desktop's width.
        ASSERT_NE(frame->pane(0, 0), nullptr);
        EXPECT_GT(frame->pane(0, 0)->width(), available.width() / 2);
        settle();
        saveScreenshot(*frame, QStringLiteral("first-start-maximised.png"));

        // The user makes it a smaller window and closes the program.
        frame->showNormal();
        frame->setGeometry(QRect(QPoint(120, 90), QSize(1100, 720)));
        ASSERT_TRUE(waitUntil([&] { return !frame->isMaximized() && frame->geometry().size() == QSize(1100, 720); }));
        frame->close();
        app.ExitInstance();
    }
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    settle();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), QRect(QPoint(120, 90), QSize(1100, 720)));
    frame->close();
    app.ExitInstance();
}

} // namespace
