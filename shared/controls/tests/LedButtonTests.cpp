/*
 * Checks CLedButton, a button whose look comes from a list of numbered states, each with a text
 * colour, a back colour and an optional icon. The tests cover the two default states, SetState
 * skipping the current state and out-of-range values, flashing back to state 0 while a flash timer
 * id is set, a translator that picks the shown state, icons taken from images or by id from the
 * current language bundle, painting, palette changes and resizing the state list. Widget tests
 * show a parent window and call settle so paint events have arrived before anything is checked.
 */
#include "TestSupport.h"
#include "controls/LedButton.h"
#include "controls/SystemColors.h"
#include "resources/Resources.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using corvanta::COLORREF;
using corvanta::fromQColor;
using corvanta::systemColor;
using corvanta::SystemColor;

namespace {

// Makes a square icon of one colour, 12 pixels by default, so a pixel check anywhere inside it
// finds exactly that colour.
QImage solid(QColor colour, int size = 12) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Counts paints, to see whether a call repainted.
class CountingLed : public CLedButton {
public:
    using CLedButton::CLedButton;
    int paints = 0;

protected:
    // Counts first, then calls the base, so every paint is counted and the button still draws
    // normally.
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        CLedButton::paintEvent(event);
    }
};

TEST(LedButton, StartsWithTwoSystemColouredStatesAndNoFlashing) {
    CLedButton led(QStringLiteral("Start work"));
    EXPECT_EQ(led.GetStateCount(), 2);
    EXPECT_EQ(led.GetState(), 0);
    // An id of 0 means no flashing: the last part of the flashing test shows a state staying put
    // without one.
    EXPECT_EQ(led.flashTimerId(), 0u);
    EXPECT_EQ(led.flashInterval(), 150);
    for (int state : {0, 1}) {
        ASSERT_NE(led.stateRecord(state), nullptr);
        EXPECT_EQ(led.stateRecord(state)->textColor, systemColor(SystemColor::ButtonText));
        EXPECT_EQ(led.GetStateBackColor(state), systemColor(SystemColor::ButtonFace));
        EXPECT_TRUE(led.stateRecord(state)->icon.isNull());
    }
    // An index past the state list still answers with the button-face colour, while stateRecord
    // gives null for the same kind of index.
    EXPECT_EQ(led.GetStateBackColor(7), systemColor(SystemColor::ButtonFace));
    EXPECT_EQ(led.stateRecord(2), nullptr);
}

TEST(LedButton, SetStateIgnoresTheCurrentStateAndKeepsItForOneOutOfRange) {
    QWidget window;
    auto* led = new CountingLed(QStringLiteral("x"), &window);
    led->resize(80, 24);
    window.show();
    corvanta::test::settle();
    // A nonzero id is set, so the check below shows that repeating the current state starts no
    // timer even though flashing is possible.
    led->setFlashTimerId(7);

    const int before = led->paints;
    led->SetState(0); // the current one: no repaint, no timer
    corvanta::test::settle();
    EXPECT_EQ(led->paints, before);
    EXPECT_FALSE(led->isFlashTimerRunning());

    led->setFlashTimerId(0);
    // With two states, 5 and -1 are both out of range: GetState stays 0, yet the paint count still
    // rises.
    led->SetState(5); // out of range: kept, but repainted
    led->SetState(-1);
    corvanta::test::settle();
    EXPECT_EQ(led->GetState(), 0);
    EXPECT_GT(led->paints, before);
}

TEST(LedButton, FlashingFallsBackToTheRestState) {
    CLedButton led;
    led.setFlashTimerId(1);
    led.SetState(1);
    EXPECT_EQ(led.GetState(), 1);
    EXPECT_TRUE(led.isFlashTimerRunning());
    // Polls the event loop for up to 1000 ms; with the 150 ms interval the fallback to state 0 is
    // expected well within that.
    QTRY_COMPARE_WITH_TIMEOUT(led.GetState(), 0, 1000);
    EXPECT_FALSE(led.isFlashTimerRunning());

    // Without a timer id the state stays.
    led.setFlashTimerId(0);
    led.SetState(1);
    // Waits longer than the 150 ms interval, so a fallback would already have happened.
    QTest::qWait(250);
    EXPECT_EQ(led.GetState(), 1);
}

TEST(LedButton, TranslatorChoosesTheShownState) {
    struct Toggle : CLedButton::StateTranslator {
        // Parameter 99 flips between 0 and 1 whatever was requested: SetState(0, 99) with current
        // 0 shows 1. Any other parameter passes the request through.
        int translate(int requested, int current, int parameter) override {
            return parameter == 99 ? 1 - current : requested;
        }
    } toggle;
    CLedButton led;
    led.setStateTranslator(&toggle);
    led.SetState(0, 99);
    EXPECT_EQ(led.GetState(), 1);
    led.SetState(1, 99);
    EXPECT_EQ(led.GetState(), 0);
    led.SetState(1, 0);
    EXPECT_EQ(led.GetState(), 1);
}

TEST(LedButton, IconsByHandleAndFromTheLanguageBundle) {
    CLedButton led;
    // Index 2 is outside the two default states, so the icon is refused.
    EXPECT_FALSE(led.SetStateIconHandle(2, solid(Qt::red)));
    EXPECT_TRUE(led.SetStateIconHandle(1, solid(Qt::red, 16)));
    EXPECT_EQ(led.stateRecord(1)->iconWidth, 16);
    EXPECT_EQ(led.stateRecord(1)->iconHeight, 16);
    led.ClearStateIcon(1);
    EXPECT_TRUE(led.stateRecord(1)->icon.isNull());
    EXPECT_EQ(led.stateRecord(1)->iconWidth, 0);
    led.ClearStateIcon(9); // ignored

    // Icons come from the current language bundle by id.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The bundle is loaded from a text file and a folder of the same name that holds images named
    // by id.
    QFile text(QDir(dir.path()).filePath("YMSO_ENU.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("1\tx\n");
    text.close();
    QDir(dir.path()).mkpath("YMSO_ENU");
    ASSERT_TRUE(solid(Qt::green, 20).save(QDir(dir.path()).filePath("YMSO_ENU/301.png")));
    ASSERT_TRUE(solid(Qt::gray, 20).save(QDir(dir.path()).filePath("YMSO_ENU/302.png")));
    auto bundle = corvanta::LanguageBundle::loadFrom(dir.path().toStdString(), "YMSO_ENU");
    ASSERT_NE(bundle, nullptr);
    // The scope makes this bundle the one that icon ids are looked up in below.
    corvanta::ResourceScope scope(bundle);
    EXPECT_TRUE(led.SetStateIcons(301, 302));
    EXPECT_EQ(led.stateRecord(0)->iconWidth, 20);
    EXPECT_EQ(QColor(led.stateRecord(1)->icon.pixel(3, 3)), QColor(Qt::gray));
    // The explicit 10 by 10 size replaces the image's own 20, as iconWidth shows.
    EXPECT_TRUE(led.SetStateIcon(0, 301, 10, 10));
    EXPECT_EQ(led.stateRecord(0)->iconWidth, 10);
    EXPECT_FALSE(led.SetStateIcon(0, 999));
    EXPECT_FALSE(led.SetStateIcon(5, 301));
    // The pair fails as a whole when either id has no image.
    EXPECT_FALSE(led.SetStateIcons(301, 999));
}

TEST(LedButton, DrawsStateColoursIconSideAndEmbossedWhenDisabled) {
    QWidget window;
    auto* led = new CLedButton(QStringLiteral("WWWW"), &window);
    led->resize(120, 30);
    // Colours are COLORREF values with red in the low byte, so 0x0000FF is red and 0x00FF00 is
    // green.
    led->SetStateColors(1, 0x0000FF, 0x00FF00); // red text on green
    led->SetStateIconHandle(1, solid(Qt::blue, 12));
    led->SetState(1);
    window.show();
    corvanta::test::settle();

    QImage image = led->grab().toImage();
    // The top edge at (60, 1) lies outside the text and icon, so it shows the state's back colour.
    EXPECT_EQ(fromQColor(QColor(image.pixel(60, 1))), 0x00FF00u);
    EXPECT_EQ(QColor(image.pixel(5, 15)), QColor(Qt::blue)); // icon at the left
    bool redText = false;
    for (int x = 15; x < 120 && !redText; ++x)
        for (int y = 0; y < 30 && !redText; ++y)
            redText = fromQColor(QColor(image.pixel(x, y))) == 0x0000FFu;
    EXPECT_TRUE(redText);

    // Text left of the icon: the icon moves to the right edge.
    led->setLeftText(true);
    image = led->grab().toImage();
    // In the 120-pixel-wide button the icon now sits near the right edge at x 114, and the left
    // edge shows the back colour.
    EXPECT_EQ(QColor(image.pixel(114, 15)), QColor(Qt::blue));
    EXPECT_EQ(fromQColor(QColor(image.pixel(5, 15))), 0x00FF00u);

    led->setEnabled(false);
    image = led->grab().toImage();
    // Disabled text is drawn embossed, so the button-shadow colour should appear somewhere in the
    // text area.
    EXPECT_TRUE(led->lastDrawnDisabled());
    bool shadowText = false;
    for (int x = 0; x < 100 && !shadowText; ++x)
        for (int y = 0; y < 30 && !shadowText; ++y)
            shadowText = fromQColor(QColor(image.pixel(x, y))) == systemColor(SystemColor::ButtonShadow);
    EXPECT_TRUE(shadowText);
}

TEST(LedButton, ADesktopColourChangeResetsTheStateColours) {
    CLedButton led;
    led.SetStateColors(0, 0x0000FF, 0x00FF00);
    led.SetStateColors(1, 0x0000FF, 0x00FF00);
    const QPalette before = QApplication::palette();
    QPalette changed = before;
    changed.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    changed.setColor(QPalette::ButtonText, QColor(0x65, 0x43, 0x21));
    QApplication::setPalette(changed);
    // What a running application sends its windows (no event loop runs in this test).
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&led, &change);
    for (int state : {0, 1}) {
        // Expected values are the palette colours in COLORREF byte order: ButtonText 0x65, 0x43,
        // 0x21 becomes 0x214365.
        EXPECT_EQ(led.stateRecord(state)->textColor, 0x214365u);
        EXPECT_EQ(led.GetStateBackColor(state), 0x563412u);
    }
    // Restores the application palette so later tests see the original colours.
    QApplication::setPalette(before);
}

TEST(LedButton, SetStateCountMakesFreshStates) {
    CLedButton led;
    led.SetStateIconHandle(0, solid(Qt::red));
    led.SetStateColors(0, 1, 2);
    // The states are rebuilt from scratch, so the earlier icon and colours are gone and states 0
    // to 3 exist.
    led.SetStateCount(4, false);
    EXPECT_EQ(led.GetStateCount(), 4);
    EXPECT_TRUE(led.stateRecord(0)->icon.isNull());
    EXPECT_EQ(led.GetStateBackColor(0), systemColor(SystemColor::ButtonFace));
    led.SetState(3);
    EXPECT_EQ(led.GetState(), 3);
}

} // namespace
