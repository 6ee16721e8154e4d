#include "TestSupport.h"
#include "controls/CaptionButtons.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "controls/SizingControlBar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvanta::bars;
using corvanta::test::mouseClick;
using corvanta::test::mouseDoubleClick;
using corvanta::test::settle;

namespace {

class FloatingBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QLabel(QStringLiteral("view")));
        frame->resize(900, 600);
        bar = new CSizingControlBar;
        ASSERT_TRUE(bar->Create(QStringLiteral("Analysis"), frame.get(), {300, 200}, true, true, 0xE821,
                                WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_TOP);
        frame->show();
        settle();
        bar->FloatAt(frame->mapToGlobal(QPoint(200, 150)), true);
        settle();
        ASSERT_TRUE(bar->IsFloating());
        miniFrame = bar->GetMiniFrame();
        ASSERT_NE(miniFrame, nullptr);
        buttons = miniFrame->GetCaptionButtons();
        ASSERT_NE(buttons, nullptr);
    }

    void TearDown() override { frame.reset(); }

    void sendActivation(bool active) {
        QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
        QApplication::sendEvent(bar, &event);
    }

    QPoint buttonCentre(int index) const { return buttons->GetButtonRect(index).center(); }

    std::unique_ptr<QMainWindow> frame;
    CSizingControlBar* bar = nullptr;
    CSCBMiniDockFrameWnd* miniFrame = nullptr;
    CCaptionButtons* buttons = nullptr;
};

TEST_F(FloatingBarTest, FloatingBarGetsAFrameThatStartsUnpinned) {
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(miniFrame->GetSizingBar(), bar);
    EXPECT_TRUE(miniFrame->IsDockable());
    EXPECT_FALSE(buttons->button(CCaptionButtons::PinButton).checked);
    EXPECT_TRUE(buttons->button(CCaptionButtons::PinButton).toggle);
    EXPECT_FALSE(buttons->button(CCaptionButtons::CloseButton).toggle);
    EXPECT_EQ(bar->size(), QSize(300, 200));
    // The caption's buttons lie in the caption, the pin left of the close button.
    const QRect close = buttons->GetButtonRect(CCaptionButtons::CloseButton);
    const QRect pin = buttons->GetButtonRect(CCaptionButtons::PinButton);
    EXPECT_FALSE(close.isEmpty());
    EXPECT_LT(pin.right(), close.left());
    EXPECT_EQ(bar->OnNcHitTest(close.center()), HTCLIENT); // a floating bar has no frame buttons of its own
}

TEST_F(FloatingBarTest, UnpinnedBarClosesWhenItLosesActivationPinnedBarStays) {
    sendActivation(true);
    EXPECT_TRUE(miniFrame->WasActivated());
    sendActivation(false);
    EXPECT_FALSE(bar->isVisible());

    bar->show();
    settle();
    ASSERT_EQ(bar->GetMiniFrame(), miniFrame);
    sendActivation(true); // the click that reaches the caption activates the window first
    QSignalSpy clicks(buttons, &CCaptionButtons::hitCapButton);
    mouseClick(bar, buttonCentre(CCaptionButtons::PinButton));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(miniFrame->IsPinned());
    EXPECT_EQ(bar->allowedAreas(), Qt::NoDockWidgetArea); // cannot be docked by dragging
    sendActivation(true);
    sendActivation(false);
    EXPECT_TRUE(bar->isVisible());

    // Unpinned again it may dock everywhere and goes on deactivation.
    sendActivation(true);
    mouseClick(bar, buttonCentre(CCaptionButtons::PinButton));
    EXPECT_FALSE(miniFrame->IsPinned());
    EXPECT_EQ(bar->allowedAreas(), Qt::AllDockWidgetAreas);
    sendActivation(false);
    EXPECT_FALSE(bar->isVisible());
}

// The click that activates the frame presses the pin as well: the window system may report the
// activation only after the click, but the frame was activated by it. Pinned, the bar then stays
// when the user turns elsewhere.
TEST_F(FloatingBarTest, APinClickOnAnInactiveCaptionPinsTheBar) {
    sendActivation(true);
    sendActivation(false); // unpinned: hidden
    bar->show();
    settle();
    buttons->SetActive(false); // the frame is not the active window
    mouseClick(bar, buttonCentre(CCaptionButtons::PinButton));
    EXPECT_TRUE(miniFrame->IsPinned());
    EXPECT_TRUE(buttons->IsActive());
    sendActivation(true);
    sendActivation(false);
    EXPECT_TRUE(bar->isVisible());
    // A double click on the pin is a press of the pin, never the caption's docking double click.
    mouseDoubleClick(bar, buttonCentre(CCaptionButtons::PinButton));
    settle();
    EXPECT_TRUE(bar->isFloating());
}

TEST_F(FloatingBarTest, FirstActivationOnlyArmsTheAutoClose) {
    // A frame that has not been activated yet: its first activation message only arms it.
    CSCBMiniDockFrameWnd fresh(bar);
    ASSERT_TRUE(fresh.Create(frame.get(), CBRS_TOP));
    ASSERT_FALSE(fresh.WasActivated());
    fresh.OnActivate(false);
    EXPECT_TRUE(fresh.WasActivated());
    EXPECT_TRUE(bar->isVisible());
    fresh.OnActivate(false);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(FloatingBarTest, CloseButtonHidesTheBar) {
    mouseClick(bar, buttonCentre(CCaptionButtons::CloseButton));
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(FloatingBarTest, InactiveCaptionTakesNoClicksButtonsTrackHoverAndPress) {
    buttons->SetActive(false);
    EXPECT_FALSE(buttons->HitButton(CCaptionButtons::PinButton, buttonCentre(CCaptionButtons::PinButton), false, true));
    EXPECT_FALSE(miniFrame->IsPinned());
    buttons->SetActive(true);

    const QPoint pin = buttonCentre(CCaptionButtons::PinButton);
    EXPECT_TRUE(buttons->HitButton(CCaptionButtons::PinButton, pin, true, false));
    EXPECT_TRUE(buttons->button(CCaptionButtons::PinButton).hot);
    EXPECT_FALSE(buttons->HitButton(CCaptionButtons::PinButton, pin, true, false)); // already hot
    // Leaving the button clears hot.
    EXPECT_FALSE(buttons->HitButton(CCaptionButtons::PinButton, QPoint(-5, -5), true, false));
    EXPECT_FALSE(buttons->button(CCaptionButtons::PinButton).hot);
    // A press pushes it; a release elsewhere clicks nothing.
    QSignalSpy clicks(buttons, &CCaptionButtons::hitCapButton);
    EXPECT_TRUE(buttons->HitButton(CCaptionButtons::PinButton, pin, false, false));
    EXPECT_TRUE(buttons->button(CCaptionButtons::PinButton).pushed);
    EXPECT_FALSE(buttons->HitButton(CCaptionButtons::PinButton, QPoint(-5, -5), false, true));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(miniFrame->IsPinned());
    // A release on it toggles it, with or without a press before.
    EXPECT_TRUE(buttons->HitButton(CCaptionButtons::PinButton, pin, false, true));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(miniFrame->IsPinned());
    EXPECT_FALSE(buttons->button(CCaptionButtons::PinButton).pushed);
}

TEST_F(FloatingBarTest, DoubleClickOnTheCaptionDocksADockableBar) {
    const QPoint caption(20, 8);
    mouseDoubleClick(bar, caption);
    settle();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(bar->GetMiniFrame(), nullptr);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(FloatingBarTest, DoubleClickOnThePinnedCaptionClosesIt) {
    miniFrame->SetPinned(true);
    mouseDoubleClick(bar, QPoint(20, 8));
    settle();
    EXPECT_TRUE(bar->isFloating());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(FloatingBarTest, FloatingSizeFollowsTheFrameAndKeepsItsMinimum) {
    bar->resize(420, 260);
    settle();
    EXPECT_EQ(bar->sizeFloat, QSize(420, 260));
    EXPECT_EQ(bar->minimumSize(), bar->floatMinTrack);
    bar->resize(40, 30);
    settle();
    EXPECT_GE(bar->width(), 100);
    EXPECT_GE(bar->height(), 100);
}

TEST(CaptionButtons, PinPicturesMatchTheirDrawings) {
    const QImage pinned = CCaptionButtons::PinPicture(true);
    const QImage unpinned = CCaptionButtons::PinPicture(false);
    ASSERT_EQ(pinned.size(), QSize(17, 17));
    const auto row = [](const QImage& image, int y) {
        std::string text;
        for (int x = 0; x < image.width(); ++x)
            text += qRed(image.pixel(x, y)) == 0 ? '#' : '.';
        return text;
    };
    EXPECT_EQ(row(pinned, 8), "...###..######...");
    EXPECT_EQ(row(pinned, 14), "..#..............");
    EXPECT_EQ(row(unpinned, 8), "###############..");
    EXPECT_EQ(row(unpinned, 14), ".................");
    EXPECT_EQ(row(pinned, 0), ".................");
}

} // namespace
