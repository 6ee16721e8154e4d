/*
 * Opens one device's control bar as a floating bar and sizes its normal page to the size the page
 * reports. It then checks every label, push button, group box and combo item on that page for text
 * that is empty, missing from the string bundle or wider than its widget, and saves a screenshot
 * of the page.
 */
#include "DsoControlBarFixture.h"

#include "kit/pages/GradientButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

using corvanta::test::settle;

namespace {

// The whole page as the module's texts make it: every label, frame and button shows its whole
// text, no text is missing from the bundle.
TEST_F(DsoControlBarTest, ControlPageScreenshotShowsEveryTextWhole) {
    Device& d = makeDevice(1);
    connect(d);
    CPropSheetBar* bar = openBar(d, 0, 1); // floating
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(bar->pos(), floatingCorner());
    CDSO5300_Normal* page = d.app->NormalPage();
    // The width checks below measure against the geometry this resize lays out, after settle gives
    // the layout time to apply it.
    page->resize(page->GetPageSize());
    settle(60);
    // Each loop below rejects a text that begins with this marker, because it means the string was
    // not found in the bundle.
    const QString missing = QStringLiteral("Error Loading String");
    for (auto* label : page->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().startsWith(missing)) << label->objectName().toStdString();
        // A label passes only if the pixel advance of its whole text, on one line, fits within the
        // label's current width.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
    }
    for (auto* button : page->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->text().startsWith(missing)) << button->objectName().toStdString();
        if (button->objectName() == QStringLiteral("Control1057"))
            continue;                                                     // a picture
        const int mark = qobject_cast<CGradientButton*>(button) ? 24 : 0; // the check box's mark
        // Multi-line button text is measured line by line against the width less 6, and a gradient
        // button gives up another 24 for its mark, so a 100-wide gradient button leaves 70 for
        // each line.
        for (const QString& line : button->text().split(QLatin1Char('\n')))
            EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width() - 6 - mark)
                << button->objectName().toStdString() << " " << line.toStdString();
    }
    for (auto* group : page->findChildren<QGroupBox*>()) {
        EXPECT_FALSE(group->title().isEmpty()) << group->objectName().toStdString();
        EXPECT_FALSE(group->title().startsWith(missing));
        // The title is measured with two trailing spaces, so it must fit inside the frame with
        // that much to spare.
        EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title() + QStringLiteral("  ")), group->width())
            << group->title().toStdString();
    }
    // Combo items are checked only for the missing-string marker, not for emptiness or width.
    for (auto* combo : page->findChildren<QComboBox*>())
        for (int k = 0; k < combo->count(); ++k)
            EXPECT_FALSE(combo->itemText(k).startsWith(missing)) << combo->objectName().toStdString();
    ASSERT_TRUE(corvanta::test::saveScreen(page->grab().toImage(), "dso-control-page.png"));
}

} // namespace
