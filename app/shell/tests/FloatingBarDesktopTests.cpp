// Floating device bars on a desktop with a window manager, with real windows, real activation and
// keys typed through the X server (xdotool), as a user types them: a value the page refuses leaves
// the keyboard in its edit, and neither the bar's own messages and wait window nor a message of its
// instrument close an unpinned bar.
#include "DesktopSession.h"
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "controls/SCBMiniDockFrameWnd.h"
#include "device/Vemora_MApp.h"
#include "fg/FG6040App.h"
#include "fg/pages/CFG6040_NormalPage.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/DeviceWaitDlg.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PropSheetBar.h"
#include "la/Tiko_LAApp.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "pages/CMSO_NORMAL.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <list>

using sheettest::activate;

namespace {

// Keys typed through the X server: they reach whatever window the window manager gave the focus.
bool typeOnDesktop(const QString& text) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}) == 0;
}

// Answers the next message box with OK, pressed as a user presses it (Enter in the active box),
// and keeps its text.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (!box->isActiveWindow()) {
                box->activateWindow();
                return;
            }
            texts << box->text();
            // What the bar looked like while the box was up.
            barShownUnderBox = barShownUnderBox && (!watched || watched->isVisible());
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_timer.start();
    }
    QStringList texts;
    QPointer<QWidget> watched;
    bool barShownUnderBox = true;

private:
    QTimer m_timer;
};

class FloatingBarDesktop : public CapturingProgramTest {
protected:
    FloatingBarDesktop() { corvanta::shell::setAutoAnswer(false); }

    std::list<BoxAnswerer> answerers;

    // The device's bar shown floating and made the active window, the edit given the keyboard with
    // its text selected, so that what is typed next replaces it.
    void enterEdit(QWidget* bar, CColorEdit* edit) {
        bar->show();
        ASSERT_TRUE(activate(bar->window()));
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil(
            [&] {
                if (edit->hasFocus() && edit->selectedText() != edit->text())
                    edit->selectAll(); // as the user selects it
                return bar->isActiveWindow() && edit->hasFocus() && !edit->text().isEmpty() &&
                       edit->selectedText() == edit->text();
            },
            15000))
            << "active " << bar->isActiveWindow() << ", edit focus " << edit->hasFocus() << ", selected \""
            << edit->selectedText().toStdString() << "\" of \"" << edit->text().toStdString() << "\"";
    }

    // The value typed, then Tab: the page refuses it with a message, answered with OK. Afterwards
    // the bar is active again, the edit has the keyboard and holds what was typed, selected, also
    // after activation reports that come in a batch; digits typed on the desktop replace it.
    void expectRefusalKeepsTheKeyboard(QWidget* bar, CColorEdit* edit, const QString& refused) {
        ASSERT_NO_FATAL_FAILURE(enterEdit(bar, edit));
        ASSERT_TRUE(typeOnDesktop(refused));
        ASSERT_TRUE(waitUntil([&] { return edit->text() == refused; }, 15000)) << edit->text().toStdString();
        // It outlives the test's program: an edit left holding the refused value when a check
        // fails refuses it again as the program closes its bar.
        BoxAnswerer& answerer = answerers.emplace_back();
        answerer.watched = bar;
        ASSERT_TRUE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}) == 0);
        ASSERT_TRUE(waitUntil([&] { return !answerer.texts.isEmpty(); }, 15000)) << "no refusal was shown";
        EXPECT_TRUE(answerer.barShownUnderBox) << "the bar closed under its own message";
        // What the keys typed next need: the bar active, the keyboard in the edit, its text selected.
        const auto ready = [&] {
            return bar->isVisible() && bar->isActiveWindow() && edit->hasFocus() && edit->selectedText() == refused;
        };
        ASSERT_TRUE(waitUntil(ready, 15000))
            << "visible " << bar->isVisible() << ", active " << bar->isActiveWindow() << ", edit focus "
            << edit->hasFocus() << ", text " << edit->text().toStdString() << ", selected "
            << edit->selectedText().toStdString() << ", active window "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none")
            << ", messages: " << answerer.texts.join(QStringLiteral(" | ")).toStdString() << ", focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        ASSERT_NO_FATAL_FAILURE(passActivationSteps(bar));
        ASSERT_TRUE(waitUntil(ready, 15000))
            << "after activation steps: active " << bar->isActiveWindow() << ", edit focus " << edit->hasFocus()
            << ", selected \"" << edit->selectedText().toStdString() << "\"";
        ASSERT_TRUE(typeOnDesktop(QStringLiteral("12")));
        EXPECT_TRUE(waitUntil([&] { return edit->text() == QStringLiteral("12"); }, 15000))
            << edit->text().toStdString();
        EXPECT_EQ(answerer.texts.size(), 1) << "the refusal came back";
        EXPECT_TRUE(bar->isVisible());
        // Escape puts the shown value back, so that closing the program refuses nothing.
        ASSERT_TRUE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}) ==
                    0);
        EXPECT_TRUE(waitUntil([&] { return edit->text() != QStringLiteral("12"); }, 15000));
        EXPECT_EQ(answerer.texts.size(), 1);
    }

    // The window manager's reports of handing the activation back, handled in one batch as on a
    // busy desktop (while a window of the bar's own page has it, so the unpinned bar stays): the
    // bar made active, turned from before the program has done with that, and active again.
    static void passActivationSteps(QWidget* bar) {
        const CSCBMiniDockFrameWnd::KeepOpen ownWindow(bar);
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(bar->window());
        QApplication::setActiveWindow(nullptr);
        // What the activation left for later (queued in the same way) has run.
        bool handled = false;
        QTimer::singleShot(0, qApp, [&handled] { handled = true; });
        ASSERT_TRUE(waitUntil([&handled] { return handled; }, 15000));
        QApplication::setActiveWindow(bar->window());
    }
};

TEST_F(FloatingBarDesktop, ARefusedIgnoreCountLeavesTheKeyboardInItsEdit) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "la", 1);
    ASSERT_NE(frame, nullptr);
    auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([la] { return la->NormalPage() != nullptr; }, 15000));
    CTikoLA_Normal_Page* page = la->NormalPage();
    // The count of triggers to ignore is open in the normal run type.
    auto* edit = static_cast<CColorEdit*>(page->GetDlgItem(CScopeNormalPage::IDC_TRIGGER_COUNT));
    ASSERT_NE(edit, nullptr);
    auto* runType = qobject_cast<QAbstractButton*>(page->GetDlgItem(CScopeNormalPage::IDC_RUN_TYPE));
    for (int i = 0; i < 3 && runType && !edit->isEnabled(); ++i)
        runType->click();
    ASSERT_TRUE(edit->isEnabled());
    const int stored = la->Setting().usTriggerCount;
    ASSERT_NO_FATAL_FAILURE(expectRefusalKeepsTheKeyboard(la->ControlBar(), edit, QStringLiteral("0")));
    EXPECT_EQ(la->Setting().usTriggerCount, stored) << "the refused count was taken";
    saveScreenshot(*la->ControlBar(), QStringLiteral("la-bar-after-refusal.png"));
    frame->close();
    app.ExitInstance();
}

TEST_F(FloatingBarDesktop, ARefusedIncrementCountLeavesTheKeyboardInItsEdit) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "fg", 1);
    ASSERT_NE(frame, nullptr);
    auto* fg = static_cast<CFG6040App*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([fg] { return fg->NormalPage() != nullptr; }, 15000));
    CFG6040_NormalPage* page = fg->NormalPage();
    auto* edit = static_cast<CColorEdit*>(page->GetDlgItem(CFG6040_NormalPage::IDC_COUNT_EDIT));
    ASSERT_NE(edit, nullptr);
    int stored = 0;
    {
        std::lock_guard lock(fg->SettingsMutex());
        stored = fg->Setting().nIncrementCount;
    }
    ASSERT_NO_FATAL_FAILURE(expectRefusalKeepsTheKeyboard(fg->ControlBar(), edit, QStringLiteral("99999999")));
    {
        std::lock_guard lock(fg->SettingsMutex());
        EXPECT_EQ(fg->Setting().nIncrementCount, stored) << "the refused count was taken";
    }
    frame->close();
    app.ExitInstance();
}

// Auto Set runs with its wait window up: the window takes the activation from the bar, which
// stays open (unpinned as it starts) and is active again afterwards.
TEST_F(FloatingBarDesktop, AnUnpinnedBarStaysThroughItsAutoSetWaitWindow) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "la", 1);
    ASSERT_NE(frame, nullptr);
    auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([la] { return la->NormalPage() != nullptr; }, 15000));
    QWidget* bar = la->ControlBar();
    bar->show();
    ASSERT_TRUE(activate(bar->window()));
    auto* autoSet = qobject_cast<QAbstractButton*>(la->NormalPage()->GetDlgItem(CScopeNormalPage::IDC_AUTO_SET));
    ASSERT_NE(autoSet, nullptr);
    BoxAnswerer answerer;
    answerer.watched = bar;
    autoSet->click();
    EXPECT_TRUE(answerer.barShownUnderBox);
    // Activation changes reach the program after the procedure: the bar must outlive them.
    EXPECT_TRUE(waitUntil([bar] { return bar->isActiveWindow(); }, 15000)) << "the bar was not active again";
    QElapsedTimer calm;
    calm.start();
    waitUntil([&] { return !bar->isVisible() || calm.elapsed() > 1500; }, 5000);
    EXPECT_TRUE(bar->isVisible()) << "the bar closed after its wait window";
    frame->close();
    app.ExitInstance();
}

// The instrument's own message, unasked: 2M chosen on the mixed-signal instrument's bar while it
// runs, its captures hold more changes than its store keeps and it says so. The unpinned bar stays
// open under the message and after its OK.
TEST_F(FloatingBarDesktop, AnUnpinnedBarStaysThroughItsInstrumentsMessage) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    // The program's own boxes shown and answered as a user answers them.
    corvanta::shell::setMessageBoxObserver({});
    corvanta::shell::setAutoAnswer(false);
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([mso] { return mso->NormalPage() != nullptr; }, 15000));
    QWidget* bar = mso->ControlBar();
    bar->show();
    ASSERT_TRUE(activate(bar->window()));
    BoxAnswerer answerer;
    answerer.watched = bar;
    ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::RunAll));
    ASSERT_NO_FATAL_FAILURE(chooseEntry(mso->NormalPage()->GetDlgItem(CScopeNormalPage::IDC_MEMORY), "2M"));
    ASSERT_TRUE(waitUntil([&] { return !answerer.texts.isEmpty(); }, 60000)) << "the instrument said nothing";
    EXPECT_NE(answerer.texts.front().indexOf(QStringLiteral("more changes than the device can keep")), -1)
        << answerer.texts.front().toStdString();
    EXPECT_TRUE(answerer.barShownUnderBox) << "the bar closed under the message";
    QElapsedTimer calm;
    calm.start();
    waitUntil([&] { return !bar->isVisible() || calm.elapsed() > 1500; }, 5000);
    EXPECT_TRUE(bar->isVisible()) << "the bar closed after the message";
    const std::vector<unsigned long> listed = DesktopSession::stackingList();
    EXPECT_NE(std::find(listed.begin(), listed.end(), bar->winId()), listed.end())
        << "the window manager does not list the bar";
    ASSERT_TRUE(frame->OnCommand(corvanta::shell::cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 60000));
    app.documentModified = 0;
    frame->close();
    app.ExitInstance();
}

} // namespace
