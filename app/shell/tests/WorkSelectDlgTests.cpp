/*
 * Checks the first dialog's choices: which of the four LED choices is lit and enabled given the
 * recent list and the demo list file, which combo each choice enables, what GetChoice reports
 * after accept, and that the laid-out dialog cuts no text in English or Traditional Chinese. Each
 * test builds the dialog from a demo list path, then feeds it the recent files. The fixture's
 * temporary folder holds any demo list, and its bundle scope gives the English strings for the
 * test's span.
 */
#include "shell/WorkSelectDlg.h"

#include "ShellTestSupport.h"
#include "controls/LedButton.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

class WorkSelectTest : public ::testing::Test {
protected:
    // Writes the text as the demo list in the temporary folder and returns its path; relative
    // entries in the list are then resolved against that folder, as the demo test expects.
    std::string writeDemoList(const std::string& text) {
        const std::string path = m_dir.filePath(QStringLiteral("DemoFileList.txt")).toStdString();
        std::ofstream(path) << text;
        return path;
    }
    // A path in the temporary folder where no file exists, so the dialog gets no demo list at all.
    std::string missingList() const { return m_dir.filePath(QStringLiteral("none.txt")).toStdString(); }
    std::string folder() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
    BundleScope m_bundle{"YMSO_ENU"};
};

// LED indices as these tests use them: 0 recent document, 1 start work, 2 demo, 3 offline; a
// GetState of 1 marks the lit choice and 0 an unlit one.
TEST_F(WorkSelectTest, WithoutRecentFilesStartWorkIsChosenAndTheRecentChoiceDisabled) {
    CWorkSelectDlg dialog(nullptr, missingList());
    dialog.SetRecentFileList({});
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceStartWork);
    EXPECT_FALSE(dialog.ledButton(0)->isEnabled());
    EXPECT_FALSE(dialog.recentCombo()->isEnabled());
    EXPECT_EQ(dialog.ledButton(1)->GetState(), 1);
    EXPECT_EQ(dialog.ledButton(0)->GetState(), 0);
    // No demo list beside the program: the demo choice is off too.
    EXPECT_FALSE(dialog.ledButton(2)->isEnabled());
    EXPECT_FALSE(dialog.demoCombo()->isEnabled());
    dialog.SelectChoice(CWorkSelectDlg::ChoiceDemo); // a disabled choice cannot be taken
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceStartWork);
    dialog.accept();
    // The out values start as nonsense: the demo path must come back cleared even though the
    // choice is not the demo; the recent index is not checked here.
    int recent = 99;
    std::string demo = "x";
    EXPECT_EQ(dialog.GetChoice(recent, demo), CWorkSelectDlg::ChoiceStartWork);
    EXPECT_EQ(demo, "");
}

// The list stops at the empty third entry, so of four entries only two reach the combo and the
// path after the gap is never listed.
TEST_F(WorkSelectTest, RecentFilesAreListedUpToTheFirstEmptyOneAndChosenFirst) {
    CWorkSelectDlg dialog(nullptr, missingList());
    dialog.SetRecentFileList({"/data/b.ywv", "/data/a.ywv", "", "/data/never.ywv"});
    ASSERT_EQ(dialog.recentCombo()->count(), 2);
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceRecent);
    EXPECT_TRUE(dialog.recentCombo()->isEnabled());
    dialog.recentCombo()->setCurrentIndex(1);
    dialog.accept();
    int recent = -1;
    std::string demo;
    EXPECT_EQ(dialog.GetChoice(recent, demo), CWorkSelectDlg::ChoiceRecent);
    EXPECT_EQ(recent, 1);
}

TEST_F(WorkSelectTest, ClickingALedSelectsItsChoiceAndEnablesOnlyItsCombo) {
    // Unquoted names lose their spaces, so "Counter demo" lists as "Counterdemo"; the first path
    // is relative to the list's folder, the second is absolute.
    const std::string list = writeDemoList("Counter demo = demo/counter.ywv\nSPI bus=/abs/spi.ywv\n");
    CWorkSelectDlg dialog(nullptr, list);
    dialog.SetRecentFileList({"/data/a.ywv"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.demoCombo()->count(), 2);
    EXPECT_EQ(dialog.demoCombo()->itemText(0), "Counterdemo");

    QTest::mouseClick(dialog.ledButton(2), Qt::LeftButton);
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceDemo);
    EXPECT_TRUE(dialog.demoCombo()->isEnabled());
    EXPECT_FALSE(dialog.recentCombo()->isEnabled());
    for (int choice = 0; choice < 4; ++choice)
        EXPECT_EQ(dialog.ledButton(choice)->GetState(), choice == 2 ? 1 : 0) << choice;

    QTest::mouseClick(dialog.ledButton(3), Qt::LeftButton);
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceOffline);
    EXPECT_FALSE(dialog.demoCombo()->isEnabled());
    EXPECT_FALSE(dialog.recentCombo()->isEnabled());

    QTest::mouseClick(dialog.ledButton(2), Qt::LeftButton);
    dialog.demoCombo()->setCurrentIndex(0);
    dialog.accept();
    int recent = -1;
    std::string demo;
    EXPECT_EQ(dialog.GetChoice(recent, demo), CWorkSelectDlg::ChoiceDemo);
    EXPECT_EQ(demo, folder() + "/demo/counter.ywv"); // beside the list, not in the current folder
}

// The size is adjusted and events processed so that widths are measured on the final layout; the
// 18 pixels over each LED's text advance are the room the test asks for beyond the text itself.
void showForScreenshot(CWorkSelectDlg& dialog, const QString& name) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.adjustSize();
    QApplication::processEvents();
    // Nothing is cut: every LED and button has at least the room its text asks for.
    for (int choice = 0; choice < 4; ++choice) {
        CLedButton* led = dialog.ledButton(choice);
        EXPECT_GE(led->width(), led->fontMetrics().horizontalAdvance(led->text()) + 18) << choice;
        EXPECT_TRUE(dialog.rect().contains(led->geometry())) << choice;
    }
    // Each combo is as wide as its longest entry.
    for (QComboBox* combo : {dialog.recentCombo(), dialog.demoCombo()})
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_GT(combo->width(), combo->fontMetrics().horizontalAdvance(combo->itemText(i))) << i;
    const QImage image = saveScreenshot(dialog, name);
    EXPECT_FALSE(image.isNull());
}

TEST_F(WorkSelectTest, ScreenshotsInEnglishAndTraditionalChinese) {
    // Quoted names keep their spaces, which the English check on "Counter demo" below relies on.
    const std::string list = writeDemoList("\"Counter demo\"=demo/counter.ywv\n\"SPI bus\"=demo/spi.ywv\n");
    {
        CWorkSelectDlg dialog(nullptr, list);
        dialog.SetRecentFileList({"/home/user/Documents/Measurements/pwm-test.ywv", "/home/user/uart.ywv"});
        showForScreenshot(dialog, QStringLiteral("work-select.png"));
        EXPECT_EQ(dialog.ledButton(0)->text(), "Open a recent document");
        EXPECT_EQ(dialog.demoCombo()->itemText(0), "Counter demo");
        EXPECT_EQ(dialog.recentCombo()->itemData(0).toString(), "/home/user/Documents/Measurements/pwm-test.ywv");
    }
    {
        // Switches the strings to the Traditional Chinese bundle while this inner scope lives, so
        // the second dialog is built and measured with the longer Chinese texts.
        BundleScope cht("YMSO_CHT");
        CWorkSelectDlg dialog(nullptr, list);
        dialog.SetRecentFileList({"/home/user/文件/量測/pwm-test.ywv", "/home/user/uart.ywv"});
        showForScreenshot(dialog, QStringLiteral("work-select-cht.png"));
        EXPECT_EQ(dialog.ledButton(1)->text(), QStringLiteral("使用已連接的儀器開始工作"));
    }
}

} // namespace
