// The module kit's page controls driven by real input events: the knob, the drawn button, the
// bitmap slider, the colour edit box, the group box and the transparent label.
#include "TestSupport.h"

#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/RoundGroupBox.h"
#include "kit/pages/TransparentStatic.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using corvanta::test::settle;

namespace {

// Every signal of the knob, in order.
struct KnobLog {
    explicit KnobLog(CKnobCtrl& knob) {
        QObject::connect(&knob, &CKnobCtrl::scrolled, [this](int code, int pos) { events.emplace_back(code, pos); });
        QObject::connect(&knob, &CKnobCtrl::released, [this, &knob] { events.emplace_back(-1, knob.GetPos()); });
    }
    std::vector<std::pair<int, int>> events;
};

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override {
        knob.SetRange(347, 676);
        knob.SetPos(500);
        knob.SetStartAngle(180);
        knob.SetReversed(true);
        knob.SetPageSize(10);
        knob.resize(80, 80);
        knob.show();
        settle();
    }
    CKnobCtrl knob;
};

TEST_F(KnobTest, KeysStepTheKnobClockwiseOrBackAndEndEachStep) {
    // Reversed: clockwise is towards the minimum.
    struct Case {
        Qt::Key key;
        int code;
        int position;
    };
    const Case cases[] = {
        {Qt::Key_Up, CKnobCtrl::SB_LINELEFT, 499},        {Qt::Key_Right, CKnobCtrl::SB_LINELEFT, 498},
        {Qt::Key_Down, CKnobCtrl::SB_LINERIGHT, 499},     {Qt::Key_PageUp, CKnobCtrl::SB_PAGELEFT, 489},
        {Qt::Key_PageDown, CKnobCtrl::SB_PAGERIGHT, 499}, {Qt::Key_Home, CKnobCtrl::SB_LEFT, 347},
        {Qt::Key_Left, CKnobCtrl::SB_LINERIGHT, 348},     {Qt::Key_End, CKnobCtrl::SB_RIGHT, 676},
        {Qt::Key_Down, CKnobCtrl::SB_LINERIGHT, 676}, // held at the end
    };
    KnobLog log(knob);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        log.events.clear();
        QTest::keyClick(&knob, c.key);
        ASSERT_EQ(log.events.size(), 2u);
        EXPECT_EQ(log.events[0], std::make_pair(c.code, c.position));
        EXPECT_EQ(log.events[1], std::make_pair(int(CKnobCtrl::SB_ENDSCROLL), c.position));
        EXPECT_EQ(knob.GetPos(), c.position);
    }
}

TEST_F(KnobTest, DraggingTracksThePointerAndEndsWithOneRelease) {
    // The minimum sits at 180 degrees (left); reversed, positions grow counter-clockwise, so the
    // bottom of the dial is a quarter of the range on.
    EXPECT_NEAR(knob.PointOf(347).x(), 40 - 0.72 * 36, 1.0);
    const QPoint bottom = knob.PointOf(347 + (676 - 347) / 4).toPoint();
    EXPECT_GT(bottom.y(), 40);
    EXPECT_NEAR(bottom.x(), 40, 1);
    EXPECT_NEAR(knob.PositionAt(bottom), 347 + (676 - 347) / 4, 2);

    KnobLog log(knob);
    QTest::mousePress(&knob, Qt::LeftButton, {}, knob.PointOf(400).toPoint());
    QTest::mouseMove(&knob, knob.PointOf(450).toPoint());
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, knob.PointOf(450).toPoint());
    ASSERT_GE(log.events.size(), 3u);
    for (std::size_t i = 0; i + 1 < log.events.size(); ++i)
        EXPECT_EQ(log.events[i].first, CKnobCtrl::SB_THUMBTRACK);
    EXPECT_EQ(log.events.back().first, -1) << "one release at the end";
    EXPECT_NEAR(knob.GetPos(), 450, 2);
}

// A knob as the pages set it up, beside an edit that holds the focus before each click, with its
// signals logged.
class KnobFace : public ::testing::Test {
protected:
    void place(int side, int position) {
        other = new QLineEdit(&window);
        other->setGeometry(0, 0, side, 20);
        knob = new CKnobCtrl(&window);
        knob->setGeometry(0, 20, side, side);
        knob->SetRange(347, 676);
        knob->SetPos(position);
        knob->SetStartAngle(180);
        knob->SetReversed(true);
        window.resize(side, side + 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        log = std::make_unique<KnobLog>(*knob);
    }
    // A click at the point, and a drag from it to `to`: the knob takes the focus and nothing else
    // (no move, no release to store or reprogram).
    void expectOnlyFocus(const QPoint& point, const QPoint& to) {
        const int before = knob->GetPos();
        other->setFocus();
        ASSERT_TRUE(other->hasFocus());
        QTest::mouseClick(knob, Qt::LeftButton, {}, point);
        EXPECT_TRUE(knob->hasFocus());
        QTest::mousePress(knob, Qt::LeftButton, {}, point);
        QTest::mouseMove(knob, to);
        QTest::mouseRelease(knob, Qt::LeftButton, {}, to);
        EXPECT_EQ(knob->GetPos(), before);
        EXPECT_TRUE(log->events.empty()) << log->events.size() << " events, the first " << log->events[0].first
                                         << " at " << log->events[0].second;
        log->events.clear();
    }
    // A click at the point turns the knob to it (within `tolerance` positions): one track and one
    // release.
    void expectTurnsTo(const QPointF& point, int expected, int tolerance = 2) {
        log->events.clear();
        QTest::mouseClick(knob, Qt::LeftButton, {}, point.toPoint());
        EXPECT_NEAR(knob->GetPos(), expected, tolerance);
        ASSERT_EQ(log->events.size(), 2u);
        EXPECT_EQ(log->events[0].first, CKnobCtrl::SB_THUMBTRACK);
        EXPECT_EQ(log->events[1].first, -1);
    }

    QWidget window;
    QLineEdit* other = nullptr;
    CKnobCtrl* knob = nullptr;
    std::unique_ptr<KnobLog> log;
};

// The face inside the pointer's circle, where the value is written, points at no position: a click
// there takes the focus and nothing else, and the pointer dragged from there does not turn the
// knob. The ring around it turns it as before.
TEST_F(KnobFace, APressOnTheFaceOnlyTakesTheFocus) {
    ASSERT_NO_FATAL_FAILURE(place(80, 500));
    const QPoint centre(40, 40);
    for (const QPoint offset : {QPoint(0, 0), QPoint(3, -2), QPoint(-4, 3), QPoint(0, 8), QPoint(-12, 0)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y()).toStdString());
        expectOnlyFocus(centre + offset, knob->PointOf(600).toPoint());
    }

    // On the ring, at the pointer's circle and near the rim: the knob turns to the point.
    expectTurnsTo(knob->PointOf(420), 420);
    expectTurnsTo(knob->PointOf(600), 600);
    const QPointF c(centre);
    expectTurnsTo(c + (knob->PointOf(450) - c) * (34.0 / (0.72 * 36)), 450);
}

// The pages write their values wider than the face's circle: a press anywhere on the written text
// only takes the focus. The text's ends are found in the knob's picture, where the user sees them.
TEST_F(KnobFace, APressOnTheWrittenValueOnlyTakesTheFocus) {
    // A knob of the pages' size with their value font, the pointer at twelve o'clock, clear of the
    // text; the text in pure blue to find its pixels.
    ASSERT_NO_FATAL_FAILURE(place(82, 594));
    QFont valueFont(QStringLiteral("Comic Sans MS"));
    valueFont.setPixelSize(14);
    valueFont.setItalic(true);
    knob->SetValueFont(valueFont);
    knob->SetValueColor(0xFF0000);
    const QPointF centre(41, 41);
    const double faceRadius = 37 * 0.72 - 37 / 8.0;

    for (const char* value : {"-102.54 V", "12.50MHz"}) {
        SCOPED_TRACE(value);
        knob->SetValueText(QString::fromLatin1(value));
        const QImage picture = knob->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPoint first(picture.width(), 0), last(-1, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.blue() - std::max(c.red(), c.green()) < 60)
                    continue;
                if (x < first.x())
                    first = {x, y};
                if (x > last.x())
                    last = {x, y};
            }
        ASSERT_GE(last.x(), 0) << "no text drawn";
        // Both ends lie outside the face's circle: there the knob used to turn.
        EXPECT_GT(std::hypot(first.x() - centre.x(), first.y() - centre.y()), faceRadius);
        EXPECT_GT(std::hypot(last.x() - centre.x(), last.y() - centre.y()), faceRadius);
        for (const QPoint end : {first, last}) {
            SCOPED_TRACE(QStringLiteral("at %1,%2").arg(end.x()).arg(end.y()).toStdString());
            expectOnlyFocus(end, knob->PointOf(400).toPoint());
        }
    }

    // The ring above and below the text still turns the knob.
    for (const int position : {380, 450, 560, 640})
        expectTurnsTo(knob->PointOf(position), position);

    // The pointer's dot on the text's right end (three o'clock) stays a handle.
    knob->SetPos(512);
    log->events.clear();
    QTest::mousePress(knob, Qt::LeftButton, {}, knob->PointOf(512).toPoint());
    QTest::mouseMove(knob, knob->PointOf(640).toPoint());
    QTest::mouseRelease(knob, Qt::LeftButton, {}, knob->PointOf(640).toPoint());
    EXPECT_NEAR(knob->GetPos(), 640, 2);
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.back().first, -1);
}

// On the generator's frequency knob a pixel is some 300 kHz: a click on the pointer's dot, where it
// stands over the written value, must not move the knob to the pixel's angle. The dot turns the
// knob once dragged the system's drag distance from the press.
TEST_F(KnobFace, APressOnThePointersDotTurnsTheKnobOnlyOnceDragged) {
    constexpr int kWords = 0xFFFFFF;      // the generator's frequency words
    constexpr int kOneMegahertz = 335544; // of its 50 MHz clock: the dot at nine o'clock
    ASSERT_NO_FATAL_FAILURE(place(82, 0));
    knob->SetRange(0, kWords);
    knob->SetPos(kOneMegahertz);
    QFont valueFont(QStringLiteral("Comic Sans MS"));
    valueFont.setPixelSize(14);
    valueFont.setItalic(true);
    knob->SetValueFont(valueFont);
    knob->SetValueText(QStringLiteral("1.000MHz"));
    const QPointF centre(41, 41);
    const QPointF dot = knob->PointOf(kOneMegahertz);
    ASSERT_NEAR(dot.x(), centre.x() - 0.72 * 37, 0.5);
    ASSERT_NEAR(dot.y(), centre.y() + 3.3, 0.5);
    ASSERT_TRUE(knob->ValueTextRect().contains(dot)) << "the dot stands over the written value";

    const QPoint onDot = dot.toPoint();
    const struct {
        const char* name;
        QPoint press, release;
    } clicks[] = {{"at its centre", onDot, onDot},
                  {"2 px right and 2 up", onDot + QPoint(2, -2), onDot + QPoint(2, -2)},
                  {"moved 1 px before the release", onDot, onDot + QPoint(1, 0)}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        knob->SetPos(kOneMegahertz);
        expectOnlyFocus(click.press, click.release);
    }

    // Dragged from the dot: nothing within the drag distance, then the knob follows the pointer
    // and the release ends the turn.
    const int distance = QApplication::startDragDistance();
    ASSERT_GE(distance, 2);
    const QPoint target = knob->PointOf(kWords / 4).toPoint(); // six o'clock
    QTest::mousePress(knob, Qt::LeftButton, {}, onDot);
    QTest::mouseMove(knob, onDot + QPoint(0, distance - 1));
    EXPECT_EQ(knob->GetPos(), kOneMegahertz);
    EXPECT_TRUE(log->events.empty());
    QTest::mouseMove(knob, target);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, target);
    EXPECT_NEAR(knob->GetPos(), kWords / 4, kWords / 100);
    ASSERT_GE(log->events.size(), 2u);
    for (std::size_t i = 0; i + 1 < log->events.size(); ++i)
        EXPECT_EQ(log->events[i].first, CKnobCtrl::SB_THUMBTRACK);
    EXPECT_EQ(log->events.back().first, -1) << "one release at the end";

    // The ring away from the text and the dot turns the knob at once.
    knob->SetPos(kOneMegahertz);
    expectTurnsTo(knob->PointOf(kWords / 8), kWords / 8, kWords / 100);
}

TEST_F(KnobTest, ADragAcrossTheJoinStopsAtTheEndItCameFrom) {
    QTest::mousePress(&knob, Qt::LeftButton, {}, knob.PointOf(670).toPoint());
    // Past the maximum the angle means a position near the minimum: the knob stays at the end.
    QTest::mouseMove(&knob, knob.PointOf(350).toPoint());
    EXPECT_EQ(knob.GetPos(), 676);
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, knob.PointOf(350).toPoint());
}

TEST_F(KnobTest, RangeAndValueText) {
    knob.SetRange(900, 100); // given the wrong way round
    EXPECT_EQ(knob.GetRangeMin(), 100);
    EXPECT_EQ(knob.GetRangeMax(), 900);
    knob.SetPos(5000);
    EXPECT_EQ(knob.GetPos(), 900);
    EXPECT_EQ(knob.ValueText(), QStringLiteral("900"));
    knob.SetValueFormatter([](int p) { return QStringLiteral("%1 V").arg(1023 - p); });
    EXPECT_EQ(knob.ValueText(), QStringLiteral("123 V"));
}

// ---- The drawn button ------------------------------------------------------------------------------

TEST(GradientButton, CheckedStateFollowsTheKindAndChangesBeforeTheClick) {
    CGradientButton box(QStringLiteral("Trigger out"));
    box.resize(120, 24);
    box.show();
    box.SetChecked(true);
    EXPECT_FALSE(box.IsChecked()) << "a push button keeps no state";

    box.SetButtonKind(CGradientButton::KindCheckBox);
    std::vector<bool> seen;
    QObject::connect(&box, &QPushButton::clicked, [&] { seen.push_back(box.IsChecked()); });
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    // Released outside: neither a click nor a change.
    QTest::mousePress(&box, Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(&box, Qt::LeftButton, {}, {500, 5});
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(seen.size(), 3u);
    box.SetButtonKind(CGradientButton::KindCheckBox);
    EXPECT_FALSE(box.IsChecked()) << "setting the kind again clears the state";

    box.SetButtonKind(CGradientButton::KindRadio);
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.IsChecked()) << "a radio button stays checked";

    box.SetButtonKind(CGradientButton::KindToggle);
    EXPECT_TRUE(box.IsChecked()) << "toggles keep the state";
}

TEST(GradientButton, KindAndTextStyleSettersClearFirst) {
    CGradientButton b;
    b.SetButtonKind(CGradientButton::KindHoverSplit);
    EXPECT_TRUE(b.isSplit());
    EXPECT_TRUE(b.isHoverTracked());
    b.SetButtonKind(12);
    EXPECT_FALSE(b.isSplit());
    EXPECT_FALSE(b.isHoverTracked());
    EXPECT_EQ(b.GetButtonKind(), CGradientButton::KindHoverSplit) << "an unknown kind changes nothing else";

    b.SetTextStyle(CGradientButton::TextLeft);
    EXPECT_TRUE(b.isTextShown());
    b.SetTextStyle(4);
    EXPECT_FALSE(b.isTextShown());
    EXPECT_EQ(b.GetTextStyle(), CGradientButton::TextLeft);
}

TEST(GradientButton, SplitButtonsPressTheirDropDownPartOnTheRight) {
    CGradientButton b(QStringLiteral("Menu"));
    b.SetButtonKind(CGradientButton::KindSplit);
    b.resize(100, 24);
    b.show();
    QTest::mousePress(&b, Qt::LeftButton, {}, {90, 10});
    EXPECT_TRUE(b.isDropDownPressed());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, {90, 10});
    EXPECT_FALSE(b.isDropDownPressed());
    QTest::mousePress(&b, Qt::LeftButton, {}, {40, 10});
    EXPECT_FALSE(b.isDropDownPressed());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, {40, 10});
}

// The drop-down arrow: a triangle of 5, 3 and 1 pixels whose top-left lies 10 pixels left of the
// right edge and 8 above the bottom (one further right and down while pressed). Found as what an
// arrow button draws beyond a plain push button of the same size.
TEST(GradientButton, TheDropDownArrowSitsTenPixelsInAndEightAboveTheBottom) {
    auto render = [](int kind, bool pressed) {
        CGradientButton b;
        b.SetButtonKind(kind);
        b.resize(90, 26);
        b.show();
        settle();
        if (pressed)
            QTest::mousePress(&b, Qt::LeftButton, {}, {40, 10});
        QImage shot = b.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (pressed)
            QTest::mouseRelease(&b, Qt::LeftButton, {}, {40, 10});
        return shot;
    };
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "released");
        const QImage plain = render(CGradientButton::KindPush, pressed);
        const QImage arrow = render(CGradientButton::KindArrow, pressed);
        ASSERT_EQ(plain.size(), arrow.size());
        QRect drawn;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                if (plain.pixel(x, y) != arrow.pixel(x, y))
                    drawn |= QRect(x, y, 1, 1);
        const int shift = pressed ? 1 : 0;
        EXPECT_EQ(drawn, QRect(90 - 10 + shift, 26 - 8 + shift, 5, 3));
    }
}

// ---- The bitmap slider -----------------------------------------------------------------------------

QImage thumbPicture() {
    QImage thumb(20, 18, QImage::Format_RGB32);
    thumb.fill(QColor(255, 0, 255)); // the corner colour is the transparent one
    QPainter p(&thumb);
    p.fillRect(2, 0, 16, 18, QColor(40, 90, 200));
    return thumb;
}

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        slider.setRange(0, 100);
        slider.setValue(50);
        slider.resize(227, 30);
        QImage track(227, 30, QImage::Format_RGB32);
        track.fill(Qt::darkGray);
        slider.SetBitmapImages(track, thumbPicture(), QImage(), 0);
        slider.show();
        settle();
    }
    CBitmapSlider slider;
};

TEST_F(SliderTest, ThumbCentreTravelsFromThirteenPixelsIn) {
    EXPECT_EQ(slider.ThumbRect().left(), 100 - 10 + 13);
    slider.setValue(0);
    EXPECT_EQ(slider.ThumbRect().center().x(), 13 - 1 + 0) << "the thumb's centre pixel";
    slider.setValue(100);
    EXPECT_EQ(slider.ThumbRect().left() + 10, 227 - 14);
    // A thumb's transparent pixels stay out: the track shows through at the thumb's corner.
    slider.setValue(50);
    const QImage shot = slider.grab().toImage();
    EXPECT_EQ(shot.pixelColor(103, 15), QColor(Qt::darkGray));
    EXPECT_EQ(shot.pixelColor(110, 15), QColor(40, 90, 200));
}

TEST_F(SliderTest, DraggingTheThumbMovesItAndReleasesOnce) {
    QSignalSpy released(&slider, &CBitmapSlider::released);
    const QPoint grip = slider.ThumbRect().center();
    QTest::mousePress(&slider, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(slider.IsDragging());
    QTest::mouseMove(&slider, grip + QPoint(50, 0));
    EXPECT_EQ(released.count(), 0);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, grip + QPoint(50, 0));
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(slider.value(), 75);
    // Beside the thumb a press steps a page; a key steps a line; both end in a release.
    slider.setPageStep(10);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, {5, 15});
    EXPECT_EQ(slider.value(), 65);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 66);
    EXPECT_EQ(released.count(), 3);
}

TEST(BitmapSlider, DrawnScaleLabelsEveryOtherTickAndShrinksTheClient) {
    CBitmapSlider slider;
    slider.setRange(0, 2047);
    slider.resize(300, 26);
    slider.SetBitmapImages(QImage(), thumbPicture(), QImage(), CBitmapSlider::HorizontalScale | CBitmapSlider::OffsetX);
    EXPECT_EQ(slider.ClientRect(), QRect(0, 1, 300, 24));
    // The scale's red top line, on the shrunk client's top row (y 1 of the slider).
    const QImage& channel = slider.ChannelBitmap().Image();
    EXPECT_EQ(channel.pixelColor(150, 1), QColor(255, 0, 0));
}

// ---- The colour edit box ---------------------------------------------------------------------------

TEST(ColorEdit, EnterAndEscapeEndTheEditAndEscapeMarksItCancelled) {
    QWidget page;
    page.setFocusPolicy(Qt::ClickFocus);
    auto* edit = new CColorEdit(&page);
    edit->SetTextColor(0x00FF00);
    edit->SetBkColor(0);
    QLineEdit other(&page);
    other.move(0, 40);
    page.show();
    page.activateWindow();
    settle();
    QSignalSpy ends(edit, &CColorEdit::killFocus);

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_TRUE(edit->IsEditCancelled());
    EXPECT_FALSE(edit->hasFocus());

    edit->setFocus();
    EXPECT_FALSE(edit->IsEditCancelled()) << "a new edit starts uncancelled";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ends.count(), 2);
    EXPECT_FALSE(edit->IsEditCancelled());

    edit->setFocus();
    other.setFocus(); // tabbing or clicking away ends an edit too
    EXPECT_EQ(ends.count(), 3);
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(0, 255, 0));
}

// ---- All of them, for the eye ----------------------------------------------------------------------

TEST(KitControls, Screenshot) {
    QWidget page;
    page.resize(520, 250);
    page.setAutoFillBackground(true);
    auto* group = new CRoundGroupBox(QStringLiteral("Analog Channel"), &page);
    group->setGeometry(10, 10, 230, 140);
    auto* knob = new CKnobCtrl(group);
    knob->setGeometry(10, 30, 70, 70);
    knob->SetRange(347, 676);
    knob->SetPos(520);
    knob->SetStartAngle(180);
    knob->SetReversed(true);
    knob->SetValueColor(0xFF0000);
    QFont italic(QStringLiteral("Comic Sans MS"));
    italic.setPixelSize(14);
    italic.setItalic(true);
    knob->SetValueFont(italic);
    knob->SetValueFormatter([](int p) { return QStringLiteral("%1").arg((511 - p) / 100.0, 0, 'f', 2); });
    auto* label = new CTransparentStatic(QStringLiteral("Offset"), group);
    label->setGeometry(90, 34, 60, 20);
    auto* edit = new CColorEdit(group);
    edit->setGeometry(90, 60, 120, 22);
    edit->SetTextColor(0x00FF00);
    edit->SetBkColor(0);
    edit->setText(QStringLiteral("-100.00mV"));
    auto* check = new CGradientButton(QStringLiteral("Trigger output"), group);
    check->SetButtonKind(CGradientButton::KindCheckBox);
    check->SetTextStyle(CGradientButton::TextLeft);
    check->SetChecked(true);
    check->setGeometry(90, 100, 130, 24);

    const char* kinds[] = {"Push", "Arrow", "Split", "Toggle", "Radio", "Link"};
    const int kindValues[] = {1, 3, 5, 7, 10, 11};
    for (int i = 0; i < 6; ++i) {
        auto* b = new CGradientButton(QString::fromLatin1(kinds[i]), &page);
        b->SetButtonKind(kindValues[i]);
        b->SetChecked(true);
        b->setGeometry(260 + (i % 2) * 125, 20 + (i / 2) * 34, 115, 28);
    }
    auto* slider = new CBitmapSlider(&page);
    slider->setRange(0, 2047);
    slider->setValue(1023);
    slider->setGeometry(10, 170, 500, 30);
    slider->SetBitmapImages(QImage(), thumbPicture(), QImage(),
                            CBitmapSlider::HorizontalScale | CBitmapSlider::OffsetX);
    page.show();
    settle();
    const QImage shot = page.grab().toImage();
    EXPECT_TRUE(corvanta::test::saveScreen(shot, "kit-controls.png"));
    // The group's caption band has its colour.
    EXPECT_EQ(corvanta::fromQColor(shot.pixelColor(20, 14)), CRoundGroupBox::BandColor);
}

} // namespace
