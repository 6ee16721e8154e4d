// The wizard as a user goes through it, into temporary folders: each page, its rules, and the
// install and removal that Finish runs.
#include "DestinationPage.h"
#include "LicensePage.h"
#include "SetupRun.h"
#include "SummaryPage.h"
#include "WizardDlg.h"
#include "WorkSelectPage.h"
#include "controls/FlatButton.h"
#include "profile/IniProfile.h"
#include "shell/ShellUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace corvanta::setup;
using namespace setuptest;

namespace {

// Enter through the welcome page, the licence accepted with the space bar, Enter onto the
// action page.
void keysToTheActionPage(CWizardDlg& w, Keys& keys) {
    // Return goes to whichever widget holds the focus, or to the wizard when none of its widgets
    // does. An ASSERT failing here only leaves this helper, so callers check for the action page
    // again themselves.
    keys.press(Qt::Key_Return);
    auto* license = page<CLicensePage>(w);
    ASSERT_TRUE(license);
    keys.click(license->acceptBox());
    ASSERT_TRUE(license->acceptBox()->isChecked());
    keys.press(Qt::Key_Return);
    ASSERT_TRUE(page<CWorkSelectPage>(w));
}

} // namespace

// The snapshot is taken before anything runs, so the final comparison requires the install
// followed by the removal to leave the whole tree exactly as it began.
TEST(SetupWizard, ACustomInstallPageByPageThenRemovalFromTheInstalledFolder) {
    SetupTestTree tree;
    const auto before = tree.snapshot();
    const std::string dest = tree.root + "/home/Programs/Corvanta";
    Boxes boxes;
    // The run is held by pointer so that reset() can end this CSetupApp before the removal's
    // SetupRun is built.
    auto setup = std::make_unique<SetupRun>(tree, tree.dist);
    setup->chosenFolder = dest;
    const int result = setup->run([&](CWizardDlg& w) {
        CFlatButton* back = w.button(CWizardDlg::BackId);
        CFlatButton* next = w.button(CWizardDlg::NextId);
        CFlatButton* finish = w.button(CWizardDlg::FinishId);
        // The welcome page has nothing to go back to and nothing to finish yet.
        EXPECT_FALSE(back->isEnabled());
        EXPECT_TRUE(next->isEnabled());
        EXPECT_FALSE(finish->isEnabled());
        screenshot(w, "setup-page-1.png");

        // Each click on the accept box flips Next with it: accepted, then not, then accepted again
        // for the rest of the run.
        w.OnNext(); // the licence: Next only while accepted
        auto* license = page<CLicensePage>(w);
        ASSERT_TRUE(license);
        // The licence text is the file that SetupRun's constructor copied into the distribution.
        EXPECT_TRUE(license->licenseText()->toPlainText().contains(QStringLiteral("授權")));
        EXPECT_FALSE(next->isEnabled());
        license->acceptBox()->click();
        EXPECT_TRUE(next->isEnabled());
        license->acceptBox()->click();
        EXPECT_FALSE(next->isEnabled());
        license->acceptBox()->click();
        screenshot(w, "setup-page-2.png");

        w.OnNext(); // nothing installed: only the install
        auto* work = page<CWorkSelectPage>(w);
        ASSERT_TRUE(work);
        // With no installed version recorded in the tree, only 1012 can be chosen, and the summary
        // later shows it as an install.
        EXPECT_TRUE(work->button(1012)->isEnabled() && work->button(1012)->isChecked());
        EXPECT_FALSE(work->button(1013)->isEnabled());
        EXPECT_FALSE(work->button(1014)->isEnabled());
        EXPECT_TRUE(work->button(1023)->isChecked());

        w.OnNext(); // a default install shows the stored choices, all fixed
        auto* destination = page<CDestinationPage>(w);
        ASSERT_TRUE(destination);
        EXPECT_EQ(destination->destinationEdit()->text().toStdString(), tree.locations.defaultDestination);
        // A default install shows the stored choices but fixes all of them; 1026 is the radio the
        // summary later reports as the current user.
        for (int id : {1017, 1018, 1025, 1026, 1027, 1028})
            EXPECT_FALSE(destination->control(id)->isEnabled()) << id;
        EXPECT_TRUE(qobject_cast<QRadioButton*>(destination->control(1026))->isChecked());

        // The pages are kept across Back and Next, so the earlier work and destination pointers
        // still refer to the live pages.
        w.OnBack(); // custom
        work->button(1024)->click();
        screenshot(w, "setup-page-3.png");
        w.OnNext();
        EXPECT_TRUE(destination->control(1018)->isEnabled());
        EXPECT_FALSE(destination->control(1025)->isEnabled()); // all users needs root
        // OnBrowse asks app.chooseFolder, which SetupRun makes return chosenFolder, so the edit
        // takes dest.
        destination->OnBrowse();
        EXPECT_EQ(destination->destinationEdit()->text().toStdString(), dest);
        // Unchecking 1027 is what makes the summary's desktop row read 否 and what leaves no
        // desktop file after the install.
        qobject_cast<QCheckBox*>(destination->control(1027))->setChecked(false);
        screenshot(w, "setup-page-4.png");

        w.OnNext();
        ASSERT_TRUE(page<CSummaryPage>(w));
        // On the summary, Next is off and Finish is on.
        EXPECT_FALSE(next->isEnabled());
        EXPECT_TRUE(finish->isEnabled());
        EXPECT_EQ(summaryRows(w),
                  (QStringList{"執行:安裝", "安裝選擇:自訂安裝", "路徑:" + QString::fromStdString(dest),
                               "使用者選擇:目前使用者", "在桌面建立捷徑:否", "開機載入儀器裝置管理程式:是"}));
        screenshot(w, "setup-page-5.png");
        // Once the summary has been reached, Finish stays enabled on earlier pages too.
        w.OnBack(); // back to a middle page: Finish stays
        EXPECT_TRUE(finish->isEnabled());
        w.OnNext();
        // On success OnFinish hides the wizard, so the hook in SetupRun::run does not call
        // OnCancel afterwards.
        w.OnFinish();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(result, 0);
    // Boxes keeps the text of every message box, so the completion message can be looked for after
    // the run.
    EXPECT_TRUE(boxes.texts.contains(QStringLiteral("安裝完成!"))) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 1");
    EXPECT_FALSE(fs::exists(tree.locations.desktop + "/Corvanta Version 2.0.desktop"));
    // The startup entry is present because the summary row for the device manager at startup was
    // 是.
    EXPECT_TRUE(fs::exists(tree.locations.startup + "/Corvanta Device Manager Version 2.0.desktop"));

    // The installed installer offers removal only, and its Finish takes everything away again.
    setup.reset();
    // The constructor writes a licence into dest. Removing it once the licence page has read it
    // lets the final snapshot match the one taken before the install.
    SetupRun removal(tree, dest);
    const int removed = removal.run([&](CWizardDlg& w) {
        w.OnNext();
        page<CLicensePage>(w)->acceptBox()->click();
        w.OnNext();
        auto* work = page<CWorkSelectPage>(w);
        // The installed copy offers only removal, and the install-type choice 1023 is disabled.
        EXPECT_FALSE(work->button(1012)->isEnabled());
        EXPECT_FALSE(work->button(1013)->isEnabled());
        EXPECT_TRUE(work->button(1014)->isEnabled() && work->button(1014)->isChecked());
        EXPECT_FALSE(work->button(1023)->isEnabled());
        w.OnNext();
        w.OnNext();
        // An uninstall's summary has only the action row and the path row.
        EXPECT_EQ(summaryRows(w), (QStringList{"執行:解除安裝", "路徑:" + QString::fromStdString(dest)}));
        fs::remove(dest + "/share/corvanta/license_CHT.txt"); // the wizard has read it
        w.OnFinish();
    });
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(boxes.texts.contains(QStringLiteral("解除安裝完成!")));
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

TEST(SetupWizard, DecliningAnUpdateThatIsNotNewerLeavesNoAction) {
    SetupTestTree tree;
    {
        corvanta::IniProfile state(tree.locations.stateFile());
        state.writeString("Setup", "DestinationPath", tree.root + "/elsewhere");
        state.writeString("Setup", "Version", "9.00.00.00");
    }
    Boxes boxes;
    // Every Yes/No question is answered No.
    boxes.answerYes = false;
    SetupRun setup(tree, tree.dist);
    setup.run([&](CWizardDlg& w) {
        w.OnNext();
        page<CLicensePage>(w)->acceptBox()->click();
        w.OnNext();
        auto* work = page<CWorkSelectPage>(w);
        EXPECT_FALSE(work->button(1012)->isEnabled());
        EXPECT_TRUE(work->button(1014)->isChecked()); // an older installer offers removal first
        // Choosing update raises exactly one question, whether to go on with a version that is not
        // newer. Answering No leaves no action checked at all.
        work->button(1013)->click();
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_FALSE(work->button(1013)->isChecked());
        EXPECT_FALSE(work->button(1014)->isChecked());
        w.OnNext();
        w.OnNext();
        // With no action chosen, the mode is ModeNone and the summary's action row is empty.
        EXPECT_EQ(setup.app.state().nSetupMode, ModeNone);
        EXPECT_EQ(summaryRows(w).value(0), "執行:");
    });
}

TEST(SetupWizard, AMissingLicenceEndsTheInstaller) {
    SetupTestTree tree;
    Boxes boxes;
    SetupRun setup(tree, tree.dist);
    // The licence is deleted only after the constructor has written it, and the snapshot is taken
    // afterwards, so only the wizard's own changes are compared.
    fs::remove(tree.dist + "/share/corvanta/license_CHT.txt");
    const auto before = tree.snapshot();
    // Leaving the welcome page tries to read the missing licence. That ends the installer with 1
    // and a single critical-error box.
    const int result = setup.run([&](CWizardDlg& w) { w.OnNext(); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Error accessing file: "))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral(" Installation Critical Error")));
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

TEST(SetupWizardKeys, DecliningTheUpdateLeavesNoActionAndFinishChangesNothing) {
    SetupTestTree tree;
    {
        corvanta::IniProfile state(tree.locations.stateFile());
        state.writeString("Setup", "DestinationPath", tree.root + "/home/elsewhere");
        state.writeString("Setup", "Version", "9.00.00.00");
    }
    // The recorded destination gets a program file, so the snapshot includes it and a Finish with
    // no action must leave it untouched.
    writeText(tree.root + "/home/elsewhere/bin/Y_MSO", "program 9");
    const auto before = tree.snapshot();
    Boxes boxes;
    boxes.answerYes = false;
    SetupRun setup(tree, tree.dist);
    bool reachedSummary = false;
    const int result = setup.run([&](CWizardDlg& w) {
        Keys keys(w);
        keysToTheActionPage(w, keys);
        auto* work = page<CWorkSelectPage>(w);
        ASSERT_TRUE(work);
        EXPECT_TRUE(work->button(1014)->isChecked()); // an older installer offers removal first
        keys.click(work->button(1013));               // update, then No to "not newer"
        EXPECT_EQ(boxes.texts.size(), 1);
        for (int id : {1012, 1013, 1014})
            EXPECT_FALSE(work->button(id)->isChecked()) << id;
        keys.press(Qt::Key_Return);
        keys.press(Qt::Key_Return);
        ASSERT_TRUE(page<CSummaryPage>(w));
        reachedSummary = true;
        EXPECT_EQ(setup.app.state().nSetupMode, ModeNone);
        EXPECT_EQ(summaryRows(w),
                  (QStringList{"執行:", "路徑:" + QString::fromStdString(tree.root + "/home/elsewhere")}));
        screenshot(w, "setup-no-action.png");
        keys.click(w.button(CWizardDlg::FinishId));
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(reachedSummary);
    EXPECT_EQ(result, 0);
    // The single box is the declined question: Finish with ModeNone shows no completion message
    // and returns 0.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join("|").toStdString(); // no message of a run
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

TEST(SetupWizardKeys, EnterOnTheSummaryPageDoesNothingAndUninstallShowsItsProgress) {
    SetupTestTree tree;
    const auto before = tree.snapshot();
    const std::string dest = tree.locations.defaultDestination;
    Boxes boxes;
    {
        SetupRun setup(tree, tree.dist);
        const int result = setup.run([&](CWizardDlg& w) {
            Keys keys(w);
            keysToTheActionPage(w, keys);
            EXPECT_TRUE(page<CWorkSelectPage>(w)->button(1012)->isChecked());
            keys.press(Qt::Key_Return);
            keys.press(Qt::Key_Return);
            ASSERT_TRUE(page<CSummaryPage>(w));
            // Next is off here: Enter neither cancels nor finishes.
            keys.press(Qt::Key_Return);
            keys.press(Qt::Key_Enter);
            // Any queued reaction to the keys runs before the wizard is checked to be still open
            // on the summary.
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(page<CSummaryPage>(w));
            // Nothing has been written yet, since only Finish runs the install.
            EXPECT_EQ(differences(before, tree.snapshot()), "");
            EXPECT_TRUE(boxes.texts.isEmpty());
            keys.click(w.button(CWizardDlg::FinishId));
            EXPECT_FALSE(w.isVisible());
        });
        EXPECT_EQ(result, 0);
        // ASSERT ends the test here if the install failed. The closing brace destroys the first
        // SetupRun before the removal is built.
        ASSERT_EQ(readText(dest + "/bin/Y_MSO"), "program 1");
    }

    // The installed installer removes the suite; its bar rises to the end while it works.
    SetupRun removal(tree, dest);
    // Each change of the bar is recorded with its maximum at that moment, so progress can be
    // compared as a percentage.
    std::vector<std::pair<int, int>> shown; // value, maximum
    bool hidden = false;
    const int removed = removal.run([&](CWizardDlg& w) {
        Keys keys(w);
        keysToTheActionPage(w, keys);
        EXPECT_TRUE(page<CWorkSelectPage>(w)->button(1014)->isChecked());
        keys.press(Qt::Key_Return);
        keys.press(Qt::Key_Return);
        auto* summary = page<CSummaryPage>(w);
        ASSERT_TRUE(summary);
        QProgressBar* bar = summary->progress();
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&, bar](int value) {
            shown.emplace_back(value, bar->maximum());
            hidden |= !bar->isVisible();
            // The screenshot is taken at the fourth change, while the removal is still running.
            if (shown.size() == 4)
                screenshot(w, "setup-uninstall-progress.png");
        });
        fs::remove(dest + "/share/corvanta/license_CHT.txt"); // the wizard has read it
        keys.click(w.button(CWizardDlg::FinishId));
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(boxes.texts.contains(QStringLiteral("解除安裝完成!")));
    EXPECT_EQ(differences(before, tree.snapshot()), "");
    ASSERT_GE(shown.size(), 5u);
    // The bar was visible at every change, not only at the end.
    EXPECT_FALSE(hidden);
    // Percentages are compared with integer division, and max(…,1) avoids dividing by a maximum of
    // 0. For example, 3 of 8 (37) followed by 4 of 10 (40) passes, but 4 of 8 (50) followed by 4
    // of 20 (20) fails because the bar would fall back.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i].first * 100 / std::max(shown[i].second, 1),
                  shown[i - 1].first * 100 / std::max(shown[i - 1].second, 1))
            << i;
    // A maximum above 1 rules out a bar that jumps straight from empty to full.
    EXPECT_GT(shown.back().second, 1);
    EXPECT_EQ(shown.back().first, shown.back().second); // 100 %
}

// An update that fails puts the installed version back and leaves the wizard as it was before
// Finish: the summary of the update, every button as before. Throughout the run the wizard's
// state stays the update it showed, and Finish pressed again runs an update, not an install over
// the old version.
TEST(SetupWizard, AFailedUpdateLeavesTheWizardAsItWasAndFinishAgainRunsTheUpdate) {
    SetupTestTree tree;
    Boxes boxes;
    const std::string dest = tree.locations.defaultDestination;
    // Version 1 is installed from the command line. The record read right after it is the baseline
    // that the successful update must keep.
    const std::string dist2 = installVersionOneAndShipTwo(tree);
    const auto recordBefore = CInstallEngine::ReadRecord(tree.locations);
    SetupRun update(tree, dist2);
    bool failNext = true; // the new program cannot be written, once
    update.app.environment().fault = [&](const std::string& operation, const std::string& path) {
        // std::exchange returns the current flag and clears it, so only the first write of the
        // program fails and the second Finish can succeed.
        return operation == "write" && path == dest + "/bin/Y_MSO" && std::exchange(failNext, false);
    };
    QStringList modesDuringRuns;
    bool failedAsBefore = false;
    const int result = update.run([&](CWizardDlg& w) {
        toTheSummaryOfAnUpdate(w);
        auto* summary = page<CSummaryPage>(w);
        ASSERT_TRUE(summary);
        // The mode is sampled at each progress step of both runs to show that it never leaves
        // ModeUpdate.
        QObject::connect(summary->progress(), &QProgressBar::valueChanged, summary,
                         [&] { modesDuringRuns << QString::number(update.app.state().nSetupMode); });
        // Finish is clicked with the mouse, so the run starts from the button itself rather than
        // from a direct call.
        QTest::mouseClick(w.button(CWizardDlg::FinishId), Qt::LeftButton);

        ASSERT_TRUE(w.isVisible());
        // value() gives an empty string when no box was shown, so the check fails instead of
        // reading past the end of the list.
        EXPECT_TRUE(boxes.texts.value(boxes.texts.size() - 1).startsWith(QStringLiteral("安裝程式未順利完成!")))
            << boxes.texts.join("|").toStdString();
        // The failed update put version 1's program back in place.
        EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 1");
        EXPECT_EQ(w.activePage(), summary);
        EXPECT_EQ(update.app.state().nSetupMode, ModeUpdate);
        EXPECT_EQ(summaryRows(w).value(0), QStringLiteral("執行:更新"));
        EXPECT_TRUE(summary->isEnabled());
        EXPECT_TRUE(w.button(CWizardDlg::BackId)->isEnabled());
        EXPECT_FALSE(w.button(CWizardDlg::NextId)->isEnabled());
        EXPECT_TRUE(w.button(CWizardDlg::FinishId)->isEnabled());
        EXPECT_TRUE(w.button(CWizardDlg::CancelId)->isEnabled());
        failedAsBefore = true;

        // The fault has now been used up, so this Finish completes the update and closes the
        // wizard.
        QTest::mouseClick(w.button(CWizardDlg::FinishId), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(failedAsBefore);
    EXPECT_EQ(result, 0);
    // Exactly one completion message shows that only the second run completed.
    EXPECT_EQ(boxes.texts.count(QStringLiteral("安裝完成!")), 1) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 2");
    EXPECT_EQ(lostFromTheRecord(recordBefore, tree), "");
    // After removing duplicates, a single entry ModeUpdate means no progress step of either run
    // happened in another mode, such as an install.
    modesDuringRuns.removeDuplicates();
    EXPECT_EQ(modesDuringRuns, QStringList{QString::number(ModeUpdate)});
}
