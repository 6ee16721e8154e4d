/*
 * Tests for the owner-drawn controls: colour conversion, the gradient fill, the flat button, the
 * image combo box and a screenshot of them all together. The helpers grab a widget into an RGB32
 * image and read pixels back as COLORREF values, so the expectations can use the same byte order
 * the controls are given. Widgets are driven by sending events directly or calling their methods,
 * with settle() between steps so that posted messages and repaints have landed before anything is
 * checked. ImageComboTest gives each combo test a window holding the combo and a second button
 * that focus can move to.
 */
#include "TestSupport.h"
#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/ImageList.h"
#include "controls/LedButton.h"
#include "messages/Messages.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using corvanta::COLORREF;
using corvanta::fromQColor;
using corvanta::ImageList;
using corvanta::toQColor;
using corvanta::test::settle;

namespace {

// An image list of solid squares, image i in a colour of its own.
ImageList solidImages(int count, int size = 16) {
    // Hues step by 47 degrees and wrap at 360, so the images differ: image 0 has hue 0, image 3
    // hue 141 and image 8 hue 16 (376 wrapped).
    ImageList list(QSize(size, size));
    for (int i = 0; i < count; ++i) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((i * 47) % 360, 255, 200));
        list.add(image);
    }
    return list;
}

// Converting to RGB32 makes every pixel opaque, so comparisons with a QColor or a COLORREF ignore
// alpha.
QImage render(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Returned as a COLORREF so that a test can compare it with constants written in that layout,
// where red is the low byte.
COLORREF pixel(const QImage& image, int x, int y) {
    return fromQColor(QColor(image.pixel(x, y)));
}

TEST(ColorRef, RoundTripsThroughQColorForEveryChannel) {
    // The values cover all-zero, all-ones and mixed channels, and each one must come back
    // unchanged.
    for (COLORREF c : {0x000000u, 0xFFFFFFu, 0x0080FFu, 0xFF8000u, 0xB4A0A0u, 0x5050B4u, 0x123456u}) {
        EXPECT_EQ(fromQColor(toQColor(c)), c);
    }
    // Red is the low byte.
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    // Blue is the high byte, so 0xFF0000 is pure blue.
    EXPECT_EQ(toQColor(0xFF0000), QColor(0, 0, 255));
}

TEST(FillGradientRect, RunsFromTheStartToTheEndColour) {
    QImage image(10, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        // With true the colour changes from line to line down the rectangle. In COLORREF order
        // 0x5050B4 is red 0xB4, green 0x50 and blue 0x50, which is why the bottom line is checked
        // against those channels.
        EXPECT_TRUE(FillGradientRect(&dc, QRect(0, 0, 10, 100), 0xFFFFFF, 0x5050B4, true));
    }
    EXPECT_EQ(pixel(image, 5, 0), 0xFFFFFFu);
    // The last line stops one step short of the end colour.
    const QColor last(image.pixel(5, 99));
    EXPECT_NEAR(last.red(), 0xB4, 2);
    EXPECT_NEAR(last.green(), 0x50, 2);
    EXPECT_NEAR(last.blue(), 0x50, 2);
    // Same colour along a line, monotonic down the rectangle.
    EXPECT_EQ(image.pixel(0, 50), image.pixel(9, 50));
    // Green falls from 0xFF at the top towards 0x50 at the bottom, so row 20 holds more green than
    // row 80.
    EXPECT_GT(QColor(image.pixel(5, 20)).green(), QColor(image.pixel(5, 80)).green());
}

TEST(FillGradientRect, HorizontalWhiteStartAndBadPainter) {
    QImage image(100, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        // 0xFFFFFFFF counts as white.
        EXPECT_TRUE(FillGradientRect(&dc, QRect(0, 0, 100, 4), 0xFFFFFFFF, 0x000000, false));
        EXPECT_TRUE(FillGradientRect(&dc, QRect(5, 5, 0, 0), 0x0000FF, 0x0000FF, false)); // empty: nothing
    }
    EXPECT_EQ(pixel(image, 0, 2), 0xFFFFFFu);
    // With false the gradient runs across columns, so the rightmost column is almost the black end
    // colour.
    EXPECT_LT(QColor(image.pixel(99, 2)).red(), 5);
    EXPECT_EQ(image.pixel(50, 0), image.pixel(50, 3));
    // A null painter and a QPainter with no device both make the fill fail instead of painting.
    EXPECT_FALSE(FillGradientRect(nullptr, QRect(0, 0, 5, 5), 0, 0, true));
    QPainter idle;
    EXPECT_FALSE(FillGradientRect(&idle, QRect(0, 0, 5, 5), 0, 0, true));
}

TEST(FlatButton, GetsItsFaceOnceItHasASize) {
    CFlatButton button(QStringLiteral("Next"));
    // At zero size no face bitmap is built. The bitmap appears only after a real resize, and it
    // then matches the widget size exactly.
    button.resize(0, 0);
    button.show();
    settle();
    EXPECT_FALSE(button.hasFaceBitmap());
    button.resize(90, 30);
    settle();
    ASSERT_TRUE(button.hasFaceBitmap());
    EXPECT_EQ(button.faceBitmap().size(), QSize(90, 30));
    // White at the top, the grey-blue 0xB4A0A0 towards the bottom; corners cut off.
    EXPECT_EQ(fromQColor(QColor(button.faceBitmap().pixel(45, 0))), 0xFFFFFFu);
    const QColor bottom(button.faceBitmap().pixel(45, 29));
    EXPECT_NEAR(bottom.red(), 0xA0, 8);
    EXPECT_NEAR(bottom.blue(), 0xB4, 8);
    // The mask leaves out the corner pixel and keeps the centre, which gives the button its cut
    // corners.
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(button.mask().contains(QPoint(45, 15)));
}

TEST(FlatButton, ClickEmitsClickedAndHoverShowsTheOrangeFrame) {
    QWidget window;
    auto* button = new CFlatButton(QStringLiteral("Start"), &window);
    button->setGeometry(10, 10, 100, 32);
    window.resize(120, 52);
    window.show();
    settle();
    // The spy is attached after the window settles, so it counts only the click that follows.
    QSignalSpy clicked(button, &QPushButton::clicked);
    corvanta::test::mouseClick(button, QPoint(50, 16));
    EXPECT_EQ(clicked.count(), 1);

    // The enter event is sent straight to the button, so hover does not depend on the real cursor
    // position.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    const QImage hovered = render(button);
    // The inner frame (inset by the 2-pixel edge) is drawn with the orange hover pen.
    EXPECT_EQ(pixel(hovered, 50, 2), CFlatButton::HoverColor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());
    // After the leave event the same pixel must no longer show the hover colour.
    EXPECT_NE(pixel(render(button), 50, 2), CFlatButton::HoverColor);

    button->setFocus();
    settle();
    // Focus depends on the window system activating the window, so the focus checks run only when
    // focus was actually taken.
    if (button->hasFocus()) {
        EXPECT_EQ(pixel(render(button), 50, 2), CFlatButton::FocusColor);
        EXPECT_TRUE(button->lastDrawnFocused());
        EXPECT_TRUE(button->lastDrawnEmphasised());
    }
}

TEST(FlatButton, ImageModeShowsTheImageNamedByTheCaption) {
    const ImageList images = solidImages(5);
    // In image mode the caption "3" selects image 3, and that solid colour fills the middle of the
    // button.
    CFlatButton button(QStringLiteral("3"));
    button.setFaceMode(CFlatButton::FaceImage);
    button.setImageList(&images);
    button.resize(40, 40);
    const QImage shown = render(&button);
    EXPECT_EQ(QColor(shown.pixel(20, 20)), QColor(images.image(3).pixel(0, 0)));

    button.setEnabled(false);
    const QImage greyed = render(&button);
    const QColor grey(greyed.pixel(20, 20));
    EXPECT_NE(grey, QColor(images.image(3).pixel(0, 0)));
    // The sum of the channel differences stays under 40 when the button is disabled, so the image
    // is drawn close to grey and not in its own hue.
    EXPECT_LT(std::abs(grey.red() - grey.green()) + std::abs(grey.green() - grey.blue()), 40);

    // Another face mode draws only the frame.
    button.setEnabled(true);
    // A raw mode value other than FaceImage leaves the centre without the image.
    button.setFaceMode(1);
    EXPECT_NE(QColor(render(&button).pixel(20, 20)), QColor(images.image(3).pixel(0, 0)));
}

class ImageComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is the parent of the combo and the other button, so resetting the unique_ptr
        // after each test destroys all three.
        window = std::make_unique<QWidget>();
        combo = new CImageComboBox(window.get());
        combo->setGeometry(5, 5, 120, 24);
        other = new QPushButton(QStringLiteral("other"), window.get());
        other->setGeometry(5, 40, 60, 24);
        // The last item, "x", is not a number. The style tests use it to reach the fallback to
        // item data.
        for (const char* text : {"0", "1", "2", "x"})
            combo->addItem(QString::fromLatin1(text));
        window->resize(140, 80);
    }

    std::unique_ptr<QWidget> window;
    CImageComboBox* combo = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(ImageComboTest, MeasuresItemsByStyle) {
    for (int style : {0, 1, 2, 3}) {
        combo->SetItemStyle(style);
        // Styles 0 and 1 measure 15 pixels high and styles 2 and 3 measure 22. The width is always
        // the combo's own width.
        const int expected = style >= 2 ? 22 : 15;
        EXPECT_EQ(combo->MeasureItem(0), QSize(combo->width(), expected)) << style;
    }
    // Items "0" and "x" compare as 0 even though their texts differ.
    EXPECT_EQ(combo->CompareItem(0, 3), 0);
}

TEST_F(ImageComboTest, EachEndOfSelectionPostsOneEditEndToTheOwner) {
    QSignalSpy posted(combo, &CImageComboBox::ownerMessage);
    window->show();
    settle();

    // The chosen item, the closed list and the lost focus each post one message, after the event.
    Q_EMIT combo->activated(2);
    // The message is posted, not sent. Nothing arrives until the event loop runs in settle().
    EXPECT_EQ(posted.count(), 0);
    settle();
    ASSERT_EQ(posted.count(), 1);
    // The arguments are the target widget, the message number and two parameters, both zero here.
    // With no owner set, the target is the parent window.
    EXPECT_EQ(posted.at(0).at(0).value<QWidget*>(), window.get());
    EXPECT_EQ(posted.at(0).at(1).toUInt(), corvanta::WMU_INPLACE_EDIT_END);
    // The message number is also checked against its literal value.
    EXPECT_EQ(posted.at(0).at(1).toUInt(), 0x473u);
    EXPECT_EQ(posted.at(0).at(2).value<quintptr>(), 0u);
    EXPECT_EQ(posted.at(0).at(3).value<qintptr>(), 0);

    combo->showPopup();
    settle();
    // Opening the list posts nothing. Closing it with hidePopup posts the second message.
    EXPECT_EQ(posted.count(), 1); // dropping the list down is no end
    combo->hidePopup();
    settle();
    EXPECT_EQ(posted.count(), 2);

    // The window is activated first so that the combo can really take focus. Moving focus to the
    // other button then posts the third message.
    window->activateWindow();
    combo->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_TRUE(combo->HasFocus());
    other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(posted.count(), 3);

    // An owner set explicitly receives it instead of the parent; switched off, nothing is posted.
    QWidget owner;
    combo->SetOwner(&owner);
    combo->OnSelEndOk();
    settle();
    ASSERT_EQ(posted.count(), 4);
    EXPECT_EQ(posted.at(3).at(0).value<QWidget*>(), &owner);
    // Once notification is switched off, neither activation nor OnSelEndOk posts anything.
    combo->SetNotifyOwner(false);
    Q_EMIT combo->activated(1);
    combo->OnSelEndOk();
    settle();
    EXPECT_EQ(posted.count(), 4);
}

TEST_F(ImageComboTest, ItemStylesDrawTextLinesAndImages) {
    const ImageList images = solidImages(4);
    combo->SetImageList(&images);
    // In COLORREF order 0x00FFFF is red plus green, which is yellow, and 0xFF0000 is blue.
    combo->SetColor(CImageComboBox::ColorBackground, 0x00FFFF);         // yellow
    combo->SetColor(CImageComboBox::ColorSelectedBackground, 0xFF0000); // blue
    EXPECT_EQ(combo->GetColor(CImageComboBox::ColorSelectedBackground), 0xFF0000u);
    const QRect item(0, 0, 120, 22);

    const auto draw = [&](int index, bool selected) {
        // Each draw starts from black, so any pixel that DrawItem leaves alone reads as 0.
        QImage image(item.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter dc(&image);
        combo->DrawItem(dc, item, index, selected, false);
        return image;
    };

    // Style 1: the text is the width in 0.01 mm, 50 giving 0.5 mm at the widget's resolution.
    combo->SetItemStyle(CImageComboBox::StyleLineWidth);
    combo->setItemText(3, QStringLiteral("50"));
    const QImage line = draw(3, false);
    int thick = 0;
    // This counts the rows at column 60 that are not the yellow background, which is the thickness
    // of the drawn line.
    for (int y = 0; y < line.height(); ++y)
        thick += pixel(line, 60, y) != 0x00FFFFu ? 1 : 0;
    // The width is in hundredths of a millimetre, rounded to pixels with a minimum of 1. At 96
    // dpi: (50*96+1270)/2540 = 6070/2540 = 2 pixels.
    EXPECT_EQ(thick, std::max(1, (50 * combo->logicalDpiX() + 1270) / 2540));
    EXPECT_EQ(pixel(line, 60, 0), 0x00FFFFu);

    // Style 2: a number text names the image; another text falls back to the item's data.
    combo->SetItemStyle(CImageComboBox::StyleImageByText);
    combo->setItemText(3, QStringLiteral("x"));
    combo->setItemData(3, 1);
    // Item 2's text "2" selects image 2. Item 3's text "x" is not a number, so its data value 1
    // selects image 1.
    EXPECT_EQ(QColor(draw(2, false).pixel(60, 11)), QColor(images.image(2).pixel(0, 0)));
    EXPECT_EQ(QColor(draw(3, false).pixel(60, 11)), QColor(images.image(1).pixel(0, 0)));
    EXPECT_EQ(pixel(draw(2, true), 2, 2), 0xFF0000u); // selected background
    combo->setItemData(3, -1);
    // A negative data value draws no image, so the centre keeps the background colour.
    EXPECT_EQ(pixel(draw(3, false), 60, 11), 0x00FFFFu); // negative: no image

    // Style 3: the image of the item's index at the left edge.
    combo->SetItemStyle(CImageComboBox::StyleImageAndText);
    EXPECT_EQ(QColor(draw(1, false).pixel(3, 11)), QColor(images.image(1).pixel(0, 0)));

    // Nothing for an index outside the list.
    EXPECT_EQ(pixel(draw(9, false), 3, 3), 0u);
    EXPECT_EQ(pixel(draw(-1, false), 3, 3), 0u);
}

TEST_F(ImageComboTest, DisabledItemsUseGreyText) {
    combo->SetItemStyle(CImageComboBox::StyleText);
    // The long run of wide letters gives the check plenty of text pixels.
    combo->setItemText(0, QStringLiteral("WWWWWWWW"));
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    ASSERT_NE(model, nullptr);
    model->item(0)->setEnabled(false);
    QImage image(120, 22, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        combo->DrawItem(dc, image.rect(), 0, false, false);
    }
    bool grey = false;
    // The scan stops at the first pixel in the disabled text colour.
    for (int x = 0; x < image.width() && !grey; ++x)
        for (int y = 0; y < image.height() && !grey; ++y)
            grey = pixel(image, x, y) == CImageComboBox::DisabledTextColor;
    EXPECT_TRUE(grey);
}

TEST(ControlsScreens, ButtonsAndCombos) {
    // The image list is declared before the window, so it is destroyed after the widgets that were
    // given its address.
    const ImageList images = solidImages(6, 16);
    QWidget window;
    window.setWindowTitle(QStringLiteral("controls"));
    auto* layout = new QVBoxLayout(&window);
    auto* row1 = new QHBoxLayout;
    // The caption variants cover a mnemonic ampersand, a two-line caption, a disabled button and
    // an image-mode button.
    auto* flat = new CFlatButton(QStringLiteral("&Next"));
    auto* twoLines = new CFlatButton(QStringLiteral("Run\nAll"));
    twoLines->setMinimumHeight(44);
    auto* disabled = new CFlatButton(QStringLiteral("Cancel"));
    disabled->setEnabled(false);
    auto* image = new CFlatButton(QStringLiteral("4"));
    image->setFaceMode(CFlatButton::FaceImage);
    image->setImageList(&images);
    image->setFixedSize(40, 30);
    for (QWidget* w : std::initializer_list<QWidget*>{flat, twoLines, disabled, image})
        row1->addWidget(w);
    layout->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    // One combo for each item style from 0 to 3, each showing its second item.
    for (int style = 0; style < 4; ++style) {
        auto* combo = new CImageComboBox;
        combo->SetItemStyle(style);
        combo->SetImageList(&images);
        for (const char* text : {"2", "30", "4"})
            combo->addItem(QString::fromLatin1(text));
        combo->setCurrentIndex(1);
        row2->addWidget(combo);
    }
    layout->addLayout(row2);

    auto* row3 = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* led = new CLedButton(QStringLiteral("Choice %1").arg(i + 1));
        QImage icon(14, 14, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(i == 1 ? QColor(40, 200, 60) : QColor(120, 120, 120));
        p.drawEllipse(1, 1, 12, 12);
        // The painter is ended before the icon is handed to the LED, so the drawing is complete.
        p.end();
        led->SetStateIconHandle(0, icon);
        led->SetStateIconHandle(1, icon);
        led->SetStateColors(1, 0xFFFFFF, 0x808000);
        // Only the middle LED is in state 1 and has the green icon. The third LED is disabled.
        led->SetState(i == 1 ? 1 : 0);
        led->setEnabled(i != 2);
        led->setMinimumSize(110, 28);
        row3->addWidget(led);
    }
    layout->addLayout(row3);
    window.resize(460, 150);
    window.show();
    settle();
    EXPECT_TRUE(corvanta::test::saveScreen(window.grab().toImage(), "controls_buttons.png"));
}

} // namespace
