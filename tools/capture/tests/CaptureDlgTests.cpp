/*
 * Drives the capture dialog with synthetic mouse events over pictures the fixture supplies through
 * CScreenSnapshot's source, and checks what reaches the clipboard and the window. The fixture
 * loads the tool's language bundle and replaces the screen source with a lambda that counts each
 * capture and returns nextPicture. It also puts a known text on the clipboard, so an untouched
 * clipboard can be told apart from a copied one. Tests open the dialog, press start, wait for
 * selection mode, then click or drag. The destructor clears the source so later code grabs the
 * real screen again.
 */
#include "CaptureApp.h"
#include "CaptureDlg.h"
#include "ScreenSnapshot.h"

#include "ToolsTestSupport.h"

#include "controls/FlatButton.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using corvanta::tooltest::saveScreen;
using corvanta::tooltest::waitUntil;

namespace {

// A picture of the screen's size in which every pixel differs from its neighbours, so a copy
// shifted by one pixel or cut one pixel short is caught.
QImage knownPicture(int seed) {
    // The picture is sized to the primary screen so the full-screen overlay shows it pixel for
    // pixel. The seed enters every channel, so pictures for different seeds differ.
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 0xFF, (y * 5 + seed) & 0xFF, ((x ^ y) + seed * 3) & 0xFF));
    // Something a person can see in the screenshot.
    QPainter painter(&image);
    // Pixels inside this box no longer differ from their neighbours; it only keeps the seed
    // readable in saved screenshots.
    painter.fillRect(QRect(60, 60, 260, 120), QColor(30, 90, 160));
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    painter.drawText(QRect(60, 60, 260, 120), Qt::AlignCenter, QStringLiteral("screen %1").arg(seed));
    return image;
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    // The global position is derived from the local one. sendEvent delivers the event
    // synchronously to the widget, with no real pointer involved.
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void drag(QWidget* target, QPoint from, QPoint to) {
    mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move halfway and one at the end, both with the left button held, let the dialog see a drag
    // in progress before the release.
    mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QImage clipboardImage() {
    // The image is converted to RGB32 so it compares equal to knownPicture's format.
    return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
}

// The tool's window with its own texts, over pictures the test makes; each picture taken is
// counted.
class CaptureToolTest : public ::testing::Test {
protected:
    // The scope keeps the tool's bundle current for the fixture's lifetime. The source lambda
    // captures this, so it must be cleared before the fixture is destroyed, as the destructor
    // does.
    CaptureToolTest() : m_scope(corvanta::LanguageBundle::load("Snaptor")) {
        CScreenSnapshot::setScreenSource([this] {
            ++taken;
            return nextPicture;
        });
        nextPicture = knownPicture(0);
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
    }
    ~CaptureToolTest() override { CScreenSnapshot::setScreenSource({}); }

    std::unique_ptr<CCaptureDlg> openTool() {
        auto dialog = std::make_unique<CCaptureDlg>();
        // No repaint delay, so the tests need not wait for drawing before grabbing or dragging.
        dialog->setRepaintDelayMs(0);
        dialog->show();
        return dialog;
    }
    void start(CCaptureDlg& dialog) {
        dialog.startButton()->click();
        // ASSERT inside a void helper only returns from the helper. The test then goes on, and a
        // timeout shows up as later checks failing as well.
        ASSERT_TRUE(waitUntil([&] { return dialog.inSelectionMode(); }));
    }
    bool clipboardUntouched() const {
        // Untouched means the fixture's text is still there and no image data has been set.
        return QGuiApplication::clipboard()->text() == QLatin1String("left alone") &&
               !QGuiApplication::clipboard()->mimeData()->hasImage();
    }

    corvanta::ResourceScope m_scope;
    QImage nextPicture;
    int taken = 0;
};

TEST_F(CaptureToolTest, TheDraggedRectangleOfThePictureGoesToTheClipboardWhicheverWayItWasDragged) {
    auto tool = openTool();
    EXPECT_EQ(tool->windowTitle(), "Snaptor");
    EXPECT_EQ(tool->startButton()->text(), "開始");
    EXPECT_EQ(tool->leaveButton()->text(), "離開");
    EXPECT_EQ(tool->newPictureBox()->text(), "抓取新圖");
    EXPECT_FALSE(tool->newPictureBox()->isChecked());
    EXPECT_EQ(taken, 1); // the picture is taken when the tool opens
    const QImage picture = nextPicture;
    // Each case below starts and ends on opposite corners of this 220 x 130 rectangle, so the
    // selection must be normalised whatever the drag's direction.
    const QRect expected(100, 50, 220, 130);

    struct Case {
        const char* what;
        QPoint from, to;
    };
    const Case cases[] = {
        {"top left to bottom right", expected.topLeft(), expected.topLeft() + QPoint(220, 130)},
        {"bottom right to top left", expected.topLeft() + QPoint(220, 130), expected.topLeft()},
        {"bottom left to top right", expected.topLeft() + QPoint(0, 130), expected.topLeft() + QPoint(220, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the known clipboard text, as a fresh run would.
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
        start(*tool);
        // In selection mode the dialog covers the whole primary screen, and its start button is
        // hidden and disabled.
        EXPECT_EQ(tool->geometry(), QGuiApplication::primaryScreen()->geometry());
        EXPECT_FALSE(tool->startButton()->isVisible());
        EXPECT_FALSE(tool->startButton()->isEnabled());
        drag(tool.get(), c.from, c.to);
        EXPECT_FALSE(tool->inSelectionMode());
        EXPECT_TRUE(tool->startButton()->isVisible());
        EXPECT_TRUE(tool->startButton()->isEnabled());
        const QImage copied = clipboardImage();
        // Size is checked first: a copy one pixel short in either direction fails here before the
        // pixel comparison.
        ASSERT_EQ(copied.size(), expected.size());
        EXPECT_EQ(copied, picture.copy(expected));
    }
    EXPECT_EQ(taken, 1); // without "抓取新圖" every start shows the first picture
}

TEST_F(CaptureToolTest, TheOverlayShowsThePictureAndAnInvertedOutlineWhileDragging) {
    auto tool = openTool();
    start(*tool);
    const QPoint from(120, 90), to(420, 300);
    mouse(tool.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(tool.get(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tool->isDragging());
    // grab renders the widget itself, so the check sees the overlay and outline as the dialog
    // draws them.
    const QImage shown = tool->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), nextPicture.size());
    // Away from the outline the picture is shown as it is; on the outline each pixel is inverted.
    EXPECT_EQ(shown.pixel(10, 10), nextPicture.pixel(10, 10));
    EXPECT_EQ(shown.pixel(250, 200), nextPicture.pixel(250, 200));
    // One point on each edge (top, right, bottom, left) of the rectangle from (120,90) to
    // (420,300). Alpha is masked off on both sides because ~ also flips it.
    for (const QPoint& onLine :
         {QPoint(200, from.y()), QPoint(to.x(), 150), QPoint(300, to.y()), QPoint(from.x(), 250)})
        EXPECT_EQ(shown.pixel(onLine) & 0xFFFFFF, ~nextPicture.pixel(onLine) & 0xFFFFFF)
            << onLine.x() << "," << onLine.y();
    EXPECT_TRUE(saveScreen(shown, QStringLiteral("capture-overlay.png")));
    mouse(tool.get(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    // The window as it is between two selections.
    tool->adjustSize();
    EXPECT_TRUE(saveScreen(tool->grab().toImage(), QStringLiteral("capture-dialog.png")));
}

TEST_F(CaptureToolTest, AClickARightClickOrADragOfNoWidthLeaveTheClipboardAlone) {
    auto tool = openTool();
    // A click without movement.
    start(*tool);
    // Press and release at one point give an empty rectangle, yet selection mode still ends.
    mouse(tool.get(), QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton, Qt::LeftButton);
    mouse(tool.get(), QEvent::MouseButtonRelease, QPoint(200, 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(tool->inSelectionMode());
    EXPECT_TRUE(clipboardUntouched());
    // A straight line has no height.
    start(*tool);
    // Both ends share y = 80, so the rectangle is 250 wide and 0 high, and nothing is copied.
    drag(tool.get(), QPoint(50, 80), QPoint(300, 80));
    EXPECT_TRUE(clipboardUntouched());
    // A right click while dragging returns to the window.
    start(*tool);
    mouse(tool.get(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    mouse(tool.get(), QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::LeftButton);
    // The right press arrives while the left button is still held. The left release afterwards
    // must not copy, because selection mode has already ended.
    mouse(tool.get(), QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(tool->inSelectionMode());
    EXPECT_TRUE(tool->startButton()->isVisible());
    mouse(tool.get(), QEvent::MouseButtonRelease, QPoint(200, 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(clipboardUntouched());
}

TEST_F(CaptureToolTest, NewPictureTakesOneAtEachStartWithoutTheToolsWindowInIt) {
    auto tool = openTool();
    ASSERT_EQ(taken, 1);
    tool->newPictureBox()->setChecked(true);
    nextPicture = knownPicture(77);
    bool hiddenWhenTaken = false;
    // This source also records whether the dialog was hidden at the moment of capture. The fixture
    // destructor still clears it after tool is gone.
    CScreenSnapshot::setScreenSource([&] {
        ++taken;
        hiddenWhenTaken = !tool->isVisible();
        return nextPicture;
    });
    start(*tool);
    // One capture came when the dialog opened and one at this start, because the box is checked.
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(hiddenWhenTaken);
    drag(tool.get(), QPoint(10, 10), QPoint(60, 40));
    // The drag from (10,10) to (60,40) is a 50 x 30 part of the seed-77 picture, not the first
    // one.
    EXPECT_EQ(clipboardImage(), nextPicture.copy(10, 10, 50, 30));
}

TEST_F(CaptureToolTest, WhereTheDesktopRefusesAScreenGrabTheUserIsToldAndNothingIsShown) {
    // A null picture makes Capture return false, at opening and at each start.
    nextPicture = QImage(); // as on a Wayland desktop
    QStringList told;
    // Message boxes are modal and would block the test. Polling every 5 ms accepts whichever one
    // is active and records its text.
    const auto answerBoxes = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told << box->text();
            box->accept();
        }
    };
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, answerBoxes);
    watcher.start(5);
    auto tool = openTool();
    // The first message comes when the dialog opens; the second comes when start is pressed.
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    EXPECT_TRUE(told[0].contains("不允許")) << told[0].toStdString();
    tool->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    EXPECT_FALSE(tool->inSelectionMode());
    EXPECT_TRUE(clipboardUntouched());
}

TEST_F(CaptureToolTest, TheWindowRunsUntilLeaveThroughNewPicturesAndSelections) {
    // As the program runs it: hiding for a new picture and changing the frame for the selection
    // must not end the run; only Leave does.
    CCaptureDlg tool;
    tool.setRepaintDelayMs(0);
    tool.newPictureBox()->setChecked(true);
    int step = 0;
    QTimer script;
    // Each step waits for the state the previous action leads to, because hiding, capturing and
    // reframing complete over later turns of the event loop. Each tick does at most one step.
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (step == 0 && tool.isVisible()) {
            tool.startButton()->click();
            step = 1;
        } else if (step == 1 && tool.inSelectionMode()) {
            drag(&tool, QPoint(30, 40), QPoint(90, 70));
            step = 2;
        } else if (step == 2 && !tool.inSelectionMode() && tool.isVisible()) {
            tool.startButton()->click(); // a second round, new picture again
            step = 3;
        } else if (step == 3 && tool.inSelectionMode()) {
            // A right press in selection mode ends it without a selection, returning to the window
            // before Leave is pressed.
            mouse(&tool, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
            step = 4;
        } else if (step == 4 && !tool.inSelectionMode()) {
            tool.leaveButton()->click();
            step = 5;
        }
    });
    script.start(5);
    // -1 differs from Rejected, so a timed-out run fails the check below.
    QTimer::singleShot(10000, &tool, [&] { tool.done(-1); }); // a run that hangs fails, not blocks
    // Leave rejects the dialog, and RunWindow must return only then, not when the window hides for
    // a new picture.
    EXPECT_EQ(CCaptureApp::RunWindow(tool), QDialog::Rejected);
    EXPECT_EQ(step, 5);
    EXPECT_EQ(taken, 3); // at the start and at each start with "抓取新圖"
    // The clipboard holds the first round's 60 x 30 selection, because the second round ended with
    // a right press and copied nothing.
    EXPECT_EQ(clipboardImage(), nextPicture.copy(30, 40, 60, 30));
}

} // namespace
