/*
 * Builds the range page, the edge page and the sheet that holds both from a CViewSettings with
 * three time bars, then drives their controls and checks what they show and what reaches
 * settings.print. Each page reads the settings when it is built, so a test changes settings first
 * and builds the page after. Control changes reach settings only through OnOK or the sheet's
 * accept. The fixture's printer access reads and writes the test's own landscape flag, so the edge
 * page's effect on orientation is seen without a real printer. The last tests paint page numbers,
 * headers and footers into an image and save screens in two languages.
 */
#include "settings/ViewSettings.h"
#include "shell/PrintEdge.h"
#include "shell/PrintRange.h"
#include "shell/YPrintSetup.h"

#include "ShellTestSupport.h"
#include "controls/ImageComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

class PrintSetupTest : public ::testing::Test {
protected:
    PrintSetupTest() {
        settings.LoadStrings();
        // Three bars give each bar combo three items, which the defaults test counts.
        for (std::int64_t p : {0, 10, 20})
            settings.AddTimeBar(p);
        // The lambdas hold this, so printer must not outlive the fixture; both are members and go
        // together.
        printer.isLandscape = [this] { return landscape; };
        printer.setLandscape = [this](bool value) { landscape = value; };
    }

    // Declared before settings, so it is built first and LoadStrings in the constructor body loads
    // from this bundle.
    BundleScope bundle{"YMSO_ENU"};
    CViewSettings settings;
    // Starts true; the edge test sets it false before building its page, to see that the page
    // takes portrait from the printer.
    bool landscape = true;
    PrinterOrientationAccess printer;
};

TEST_F(PrintSetupTest, TheRangePageShowsTheDefaults) {
    CPrintRange page(settings);
    EXPECT_TRUE(page.radio(4012)->isChecked());
    EXPECT_TRUE(page.radio(4004)->isChecked());
    EXPECT_FALSE(page.radio(4005)->isEnabled());
    EXPECT_FALSE(page.firstBarCombo()->isEnabled());
    EXPECT_FALSE(page.pageEdit()->isEnabled());
    EXPECT_EQ(page.pageEdit()->text(), "1");
    EXPECT_TRUE(page.check(4015)->isChecked());
    EXPECT_TRUE(page.radio(4017)->isChecked());
    EXPECT_TRUE(page.radio(4017)->isEnabled());
    EXPECT_TRUE(page.check(4018)->isChecked());
    EXPECT_TRUE(page.radio(4023)->isChecked());
    EXPECT_FALSE(page.headerEdit()->isEnabled());
    ASSERT_EQ(page.firstBarCombo()->count(), 3);
    EXPECT_EQ(page.firstBarCombo()->itemText(2), "B");
    EXPECT_EQ(page.firstBarCombo()->currentIndex(), 0);
    EXPECT_EQ(page.secondBarCombo()->currentIndex(), 1);
    EXPECT_EQ(page.firstBarCombo()->GetItemStyle(), CImageComboBox::StyleImageAndText);
}

TEST_F(PrintSetupTest, ChoosingTheSpectrumTurnsOffTheBarRangeAndTheSignalNames) {
    // Set before the page is built, because the page enables the bar combos from the stored mode.
    settings.print.rangeMode = PrintSettings::RangeBetweenBars;
    CPrintRange page(settings);
    EXPECT_TRUE(page.firstBarCombo()->isEnabled());
    page.radio(4013)->click();
    EXPECT_FALSE(page.radio(4006)->isEnabled());
    EXPECT_FALSE(page.radio(4005)->isEnabled());
    EXPECT_FALSE(page.firstBarCombo()->isEnabled());
    EXPECT_FALSE(page.secondBarCombo()->isEnabled());
    EXPECT_FALSE(page.check(4015)->isEnabled());
    EXPECT_FALSE(page.radio(4017)->isEnabled());
    page.OnOK();
    EXPECT_EQ(settings.print.subject, 1);
    // OnOK writes the subject but leaves the stored range mode as it was.
    EXPECT_EQ(settings.print.rangeMode, PrintSettings::RangeBetweenBars); // the stored mode may stay

    page.radio(4012)->click(); // back to the waveforms: the options come back
    EXPECT_TRUE(page.radio(4006)->isEnabled());
    EXPECT_TRUE(page.firstBarCombo()->isEnabled());
    EXPECT_TRUE(page.radio(4016)->isEnabled());
    // With 4015 unchecked, clicking 4013 and then 4012 must not enable 4016 again; the radio
    // follows the check box's current state, not the state before.
    page.check(4015)->setChecked(false); // the name radios follow the check box as it stands
    EXPECT_FALSE(page.radio(4016)->isEnabled());
    page.radio(4013)->click();
    page.radio(4012)->click();
    EXPECT_FALSE(page.radio(4016)->isEnabled());
}

TEST_F(PrintSetupTest, RangeRadiosEnableTheirControls) {
    CPrintRange page(settings);
    page.radio(4007)->click();
    EXPECT_TRUE(page.pageEdit()->isEnabled());
    EXPECT_FALSE(page.firstBarCombo()->isEnabled());
    page.radio(4006)->click();
    EXPECT_FALSE(page.pageEdit()->isEnabled());
    EXPECT_TRUE(page.secondBarCombo()->isEnabled());
    page.check(4018)->setChecked(false);
    EXPECT_FALSE(page.radio(4025)->isEnabled());
    page.check(4019)->setChecked(true);
    EXPECT_TRUE(page.headerEdit()->isEnabled());
}

TEST_F(PrintSetupTest, ThePageListIsReadOnOkAndABadOneKeepsTheStoredList) {
    BoxRecorder boxes;
    CPrintRange page(settings);
    page.radio(4007)->click();
    // The reversed range 5-3 gives 3, 4 and 5, plus 1, and the second 3 is dropped, so the stored
    // list is sorted and unique: {1, 3, 4, 5}. The text itself is kept as typed.
    page.pageEdit()->setText(QStringLiteral("5-3,1,3"));
    page.secondBarCombo()->setCurrentIndex(2);
    page.radio(4016)->click();
    page.radio(4024)->click();
    page.check(4021)->setChecked(true);
    page.footerEdit()->setText(QStringLiteral("Lab 3"));
    page.OnOK();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(settings.print.rangeMode, PrintSettings::RangePages);
    EXPECT_EQ(settings.print.pageList, (std::vector<std::uint16_t>{1, 3, 4, 5}));
    EXPECT_EQ(settings.print.pageListText, "5-3,1,3");
    EXPECT_EQ(settings.print.secondBar, 2);
    EXPECT_EQ(settings.print.namesFirstPageOnly, 1);
    EXPECT_EQ(settings.print.pageNumberAlign, PrintSettings::AlignRight);
    EXPECT_EQ(settings.print.footer, 1);
    EXPECT_EQ(settings.print.footerText, "Lab 3");

    // A space between numbers, an empty item, a leading comma, and 70000, which is above the 65535
    // a uint16 holds. Each must raise exactly one box with string 61446 and leave both the list
    // and its text unchanged.
    for (const char* bad : {"1 2", "1,,2", ",1", "70000"}) {
        SCOPED_TRACE(bad);
        boxes.boxes.clear();
        page.pageEdit()->setText(QString::fromLatin1(bad));
        page.OnOK();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QString::fromStdString(bundle.bundle()->loadString(61446)));
        EXPECT_EQ(settings.print.pageList, (std::vector<std::uint16_t>{1, 3, 4, 5}));
        EXPECT_EQ(settings.print.pageListText, "5-3,1,3");
    }

    // Leaving the edit checks the text at once.
    boxes.boxes.clear();
    // An open range is refused with one box; the valid text that follows adds no box, so the count
    // stays at one.
    page.pageEdit()->setText(QStringLiteral("2-"));
    EXPECT_FALSE(page.ValidatePageList());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    page.pageEdit()->setText(QStringLiteral("2-4"));
    EXPECT_TRUE(page.ValidatePageList());
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(PrintSetupTest, WithoutTimeBarsTheBarCombosAreEmptyAndTheStoredBarsStay) {
    // With no bars the combos stay empty, and OnOK must not overwrite the stored bar indexes with
    // anything from them.
    settings.ClearTimeBars();
    settings.print.firstBar = 1;
    settings.print.secondBar = 2;
    CPrintRange page(settings);
    EXPECT_EQ(page.firstBarCombo()->count(), 0);
    page.OnOK();
    EXPECT_EQ(settings.print.firstBar, 1);
    EXPECT_EQ(settings.print.secondBar, 2);

    settings.AddTimeBar(5);
    // FillBarCombos refills from the settings; index 7 is past the single bar, so the combo shows
    // index 0, which is the last bar.
    settings.print.secondBar = 7; // out of range: the last bar is shown
    page.FillBarCombos();
    EXPECT_EQ(page.secondBarCombo()->currentIndex(), 0);
}

TEST_F(PrintSetupTest, TheEdgePageKeepsMarginsInRangeAndSetsThePrinter) {
    landscape = false;
    CPrintEdge page(settings, printer);
    EXPECT_TRUE(page.radio(4041)->isChecked()); // the printer is in portrait
    EXPECT_TRUE(page.radio(4044)->isChecked());
    EXPECT_TRUE(page.check(4047)->isChecked());
    QDoubleSpinBox* top = page.margin(4029);
    ASSERT_NE(top, nullptr);
    EXPECT_DOUBLE_EQ(top->value(), 25.0);

    // The margin spin boxes clamp, so stepping past 250 or below 0 leaves the value where it was.
    top->setValue(250.0);
    top->stepUp();
    EXPECT_DOUBLE_EQ(top->value(), 250.0);
    QDoubleSpinBox* left = page.margin(4034);
    left->setValue(0.0);
    left->stepDown();
    EXPECT_DOUBLE_EQ(left->value(), 0.0);
    // One step up on this margin is stored as 26 by OnOK.
    page.margin(4037)->stepUp();

    page.radio(4040)->click();
    page.radio(4043)->click();
    page.check(4048)->setChecked(false);
    // OnOK also sets the printer through printer.setLandscape, which is why the fixture's flag
    // turns true.
    page.OnOK();
    EXPECT_FLOAT_EQ(settings.print.topMargin, 250.0f);
    EXPECT_FLOAT_EQ(settings.print.leftMargin, 0.0f);
    EXPECT_FLOAT_EQ(settings.print.rightMargin, 26.0f);
    EXPECT_EQ(settings.print.keepProportions, 0);
    EXPECT_EQ(settings.print.blackInk, 0);
    EXPECT_EQ(settings.print.landscape, 1);
    EXPECT_TRUE(landscape);
}

TEST_F(PrintSetupTest, TheSheetWritesBothPagesOnOkOnly) {
    // The start page argument 1 becomes the tab shown first.
    CYPrintSetup sheet(QStringLiteral("Print Setup"), nullptr, 1, settings, printer);
    EXPECT_EQ(sheet.windowTitle(), "Print Setup");
    EXPECT_EQ(sheet.tabs()->count(), 2);
    EXPECT_EQ(sheet.tabs()->currentIndex(), 1);
    sheet.edgePage()->check(4047)->setChecked(false);
    sheet.rangePage()->check(4018)->setChecked(false);
    // After reject nothing is written; the later accept writes both pages, the edge page's
    // unchecked box and the range page's unchecked box alike.
    sheet.reject();
    EXPECT_EQ(settings.print.whiteBackground, 1);
    sheet.accept();
    EXPECT_EQ(settings.print.whiteBackground, 0);
    EXPECT_EQ(settings.print.pageNumbers, 0);
}

TEST_F(PrintSetupTest, PageNumbersHeadersAndFootersArePaintedOnlyWhenOn) {
    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter dc(&page);
    // With page numbers and headers off, the extents are empty and DrawHeaderFooter returns the y
    // it was given, 10.
    settings.print.pageNumbers = 0;
    EXPECT_EQ(settings.GetPageNumberExtent(dc, 1), QSize(0, 0));
    EXPECT_EQ(settings.DrawHeaderFooter(true, dc, 0, 10, 600), 10);
    EXPECT_EQ(settings.GetHeaderFooterExtent(false, dc), QSize(0, 0));

    settings.print.pageNumbers = 1;
    const QSize extent = settings.GetPageNumberExtent(dc, 12);
    EXPECT_GT(extent.width(), 0);
    EXPECT_EQ(extent.height(), QFontMetrics(dc.font(), dc.device()).height());
    settings.print.header = 1;
    settings.print.headerText = "Bench test";
    // The returned y is the start plus the header's height, which is where the page body begins.
    const int below = settings.DrawHeaderFooter(true, dc, 0, 10, 600);
    EXPECT_EQ(below, 10 + settings.GetHeaderFooterExtent(true, dc).height());
    settings.print.pageNumberAlign = PrintSettings::AlignRight;
    settings.DrawPageNumber(dc, 1, 0, 300, 600);
    dc.end();
    // Something dark was drawn right of the middle for the right-aligned number.
    bool inked = false;
    // Looks for ink in the right half of the band where the number was drawn at y 300; any pixel
    // with gray below 128 counts.
    for (int x = 300; x < 600 && !inked; ++x)
        for (int y = 300; y < 300 + extent.height() && !inked; ++y)
            inked = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
}

} // namespace

namespace {

TEST_F(PrintSetupTest, SheetScreens) {
    // Each page is shown once as the start page in each bundle; adjustSize and processEvents let
    // the layout settle and paint before the screenshot.
    for (const char* language : {"YMSO_ENU", "YMSO_CHS"}) {
        BundleScope scope(language);
        for (int page = 0; page < 2; ++page) {
            CYPrintSetup sheet(QStringLiteral("Print Setup"), nullptr, page, settings, printer);
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            sheet.adjustSize();
            QApplication::processEvents();
            saveScreenshot(sheet, QStringLiteral("print-setup-%1-%2.png").arg(QString::fromLatin1(language)).arg(page));
        }
    }
}

} // namespace
