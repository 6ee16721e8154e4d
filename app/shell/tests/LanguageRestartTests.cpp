// The language command with the language library's dialog, and the next start in the chosen
// language: the program's menus and dialogs, the device manager's bar and the mixed-signal
// instrument's bar all speak it.
#include "ProgramTestSupport.h"

#include "LanguageDlg.h"
#include "ParlanzaApp.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "pages/CMSO_NORMAL.h"
#include "shell/MainAboutDlg.h"
#include "shell/MenuTemplates.h"
#include "store/SharedMemControlHandle.h"

#include <QMenuBar>
#include <QPushButton>

namespace cmd = corvanta::shell::cmd;

namespace {

// What a user reads in each part of the running program.
struct ProgramTexts {
    QString fileMenu;
    QString aboutItem;
    QString aboutDialogTitle;
    QString deviceManagerTitle;
    QString deviceStatus;
    QString msoPageTitle;
    QStringList msoButtons;
};

ProgramTexts readTexts(CMainFrame& frame) {
    ProgramTexts texts;
    texts.fileMenu = frame.menuBar()->actions().value(0)->text();
    if (QAction* about = frame.FindMenuCommand(cmd::AppAbout))
        texts.aboutItem = about->text();
    CMainAboutDlg about(&frame);
    texts.aboutDialogTitle = about.windowTitle();
    if (frame.GetKivaroBarPointer())
        texts.deviceManagerTitle = frame.GetKivaroBarPointer()->windowTitle();
    if (CKivaroStatus* status = GetKivaroStatusPage(); status && status->itemCount() > 0)
        texts.deviceStatus = status->itemText(0, 2);
    if (GetTotalDeviceSize() > 0) {
        auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
        if (mso && mso->NormalPage()) {
            texts.msoPageTitle = mso->NormalPage()->caption();
            for (CFlatButton* button : mso->NormalPage()->findChildren<CFlatButton*>())
                texts.msoButtons << button->text();
        }
    }
    return texts;
}

class LanguageRestartTest : public ProgramTest {
protected:
    ~LanguageRestartTest() override { CParlanzaApp::setModalRunner({}); }

    // Starts with one mixed-signal instrument and waits until its bar and status are there.
    void startWithInstrument(CY_WriterApp& app) {
        ASSERT_TRUE(start(app, "mso"));
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1 && page() && page()->itemCount() == 1; }, 15000));
        auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
        ASSERT_TRUE(waitUntil([&] { return mso->NormalPage() != nullptr; }));
        ASSERT_TRUE(waitUntil([] { return !page()->itemText(0, 2).isEmpty(); }));
    }
};

TEST_F(LanguageRestartTest, EnglishChosenInTheDialogIsTheLanguageOfEveryPartAtTheNextStart) {
    profile->writeString("System", "Language", "Chinese_CHT");
    const ProgramTexts english{"&File", "&About Corvanta...", QString(), "Device Management", "Connected", "Normal",
                               {}};
    ProgramTexts before;
    {
        CY_WriterApp app;
        startWithInstrument(app);
        EXPECT_EQ(app.GetLanguageIndex(), 0);
        before = readTexts(*app.GetMainFrame());

        // The user opens the language dialog, picks the second flag and confirms.
        int shownWith = -1;
        CParlanzaApp::setModalRunner([&](QDialog& dialog) {
            auto& language = static_cast<CLanguageDlg&>(dialog);
            shownWith = language.combo()->currentIndex();
            language.combo()->setCurrentIndex(1);
            language.okButton()->click();
            return dialog.result();
        });
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(cmd::Language));
        EXPECT_EQ(shownWith, 0);
        EXPECT_EQ(app.GetLanguageIndex(), 1);
        // Told in the language of this run that the change applies at the next start.
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes.back().text, "新的語言將在下次啟動程式時使用。");
        EXPECT_EQ(readTexts(*app.GetMainFrame()).fileMenu, before.fileMenu); // nothing changes now
        app.GetMainFrame()->close();
        app.ExitInstance();
    }
    EXPECT_EQ(profile->getString("System", "Language"), "English_USA");

    // The next start.
    CY_WriterApp app;
    startWithInstrument(app);
    EXPECT_EQ(app.GetLanguageIndex(), 1);
    const ProgramTexts after = readTexts(*app.GetMainFrame());
    EXPECT_EQ(after.fileMenu, english.fileMenu);
    EXPECT_EQ(after.aboutItem, english.aboutItem);
    EXPECT_EQ(after.aboutDialogTitle, "About Corvanta");
    EXPECT_EQ(after.deviceManagerTitle, english.deviceManagerTitle);
    EXPECT_EQ(after.deviceStatus, english.deviceStatus);
    EXPECT_EQ(after.msoPageTitle, english.msoPageTitle);
    EXPECT_TRUE(after.msoButtons.contains("Force Trigger")) << after.msoButtons.join('|').toStdString();
    EXPECT_TRUE(after.msoButtons.contains("Run")) << after.msoButtons.join('|').toStdString();

    // And the first start spoke Traditional Chinese in every one of these places.
    EXPECT_NE(before.fileMenu, after.fileMenu);
    EXPECT_NE(before.aboutItem, after.aboutItem);
    EXPECT_NE(before.aboutDialogTitle, after.aboutDialogTitle);
    EXPECT_NE(before.deviceManagerTitle, after.deviceManagerTitle);
    EXPECT_NE(before.deviceStatus, after.deviceStatus);
    EXPECT_NE(before.msoPageTitle, after.msoPageTitle);
    EXPECT_TRUE(before.msoButtons.contains("強制觸發")) << before.msoButtons.join('|').toStdString();
    app.GetMainFrame()->close();
    app.ExitInstance();
}

} // namespace
