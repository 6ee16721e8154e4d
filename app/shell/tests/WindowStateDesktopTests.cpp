// The first dialog and the main window on a desktop with a window manager, used through the X
// server as a user uses them: Enter after a choice was clicked in Work Select takes OK, a start on
// a recent document opens the device bars at the sizes the user left them, a floating toolbar comes
// back above the window at a start that opens a document, and the tray monitor's "Execute Corvanta"
// brings a minimised window back as it was before.
#include "DesktopSession.h"
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"
#include "ShellTestSupport.h"

#include "controls/LedButton.h"
#include "fg/FG6040App.h"
#include "kit/pages/PropSheetBar.h"
#include "la/Tiko_LAApp.h"
#include "presence/SingleInstance.h"
#include "shell/NewToolBar.h"
#include "shell/WorkSelectDlg.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <optional>

using sheettest::activate;

namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A click at a widget's middle and keys, through the X server.
bool clickOnDesktop(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}
bool keyOnDesktop(const QString& key) {
    return xdotool({QStringLiteral("key"), key});
}

// Whether a widget (or one inside it) was pressed with the mouse.
class ClickWatch : public QObject {
public:
    explicit ClickWatch(QWidget* widget) : m_widget(widget) { qApp->installEventFilter(this); }
    bool pressed = false;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Qt counts a press at the place and with the button of the one before, within the double
        // click time, as a double click, and sends that instead of the press; the application
        // outlives the program's starts, so a start that opens quickly has its click so.
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (press && receiver->isWidgetType() &&
            (receiver == m_widget || m_widget->isAncestorOf(static_cast<QWidget*>(receiver))))
            pressed = true;
        return false;
    }

private:
    QWidget* m_widget;
};

// A report of the window manager's handled by the window just before a close, as one that came
// late under load: the window's record of its state becomes `states` (the manager is not told).
class LateReportAtClose : public QObject {
public:
    LateReportAtClose(QWidget* window, Qt::WindowStates states) : m_window(window), m_states(states) {
        window->installEventFilter(this);
    }
    ~LateReportAtClose() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (receiver == m_window && event->type() == QEvent::Close)
            m_window->overrideWindowState(m_states);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    Qt::WindowStates m_states;
};

using WorkSelectDesktop = ProgramTest;

// With a recent document the dialog opens on it; "Start working" clicked, then Enter: the dialog
// ends with OK and that choice.
TEST_F(WorkSelectDesktop, EnterAfterAClickedChoiceTakesOk) {
    BundleScope bundle("YMSO_ENU");
    CWorkSelectDlg dialog(nullptr, dir.filePath(QStringLiteral("none.txt")).toStdString());
    dialog.SetRecentFileList({"/data/a.ywv"});
    ASSERT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceRecent);
    dialog.show();
    ASSERT_TRUE(activate(&dialog));
    CLedButton* startWork = dialog.ledButton(CWorkSelectDlg::ChoiceStartWork);
    ASSERT_TRUE(clickOnDesktop(startWork));
    ASSERT_TRUE(waitUntil([&] { return dialog.GetChoice() == CWorkSelectDlg::ChoiceStartWork; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return startWork->hasFocus(); }, 15000)) << "the clicked choice has the keyboard";
    ASSERT_TRUE(keyOnDesktop(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }, 15000)) << "Enter did not end the dialog";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChoice(), CWorkSelectDlg::ChoiceStartWork);
}

class BarSizeDesktop : public ProgramTest {
protected:
    BarSizeDesktop() { firstPlacement = true; } // the window as the user has it: maximised
    // The generator's and the analyzer's floating bars once both devices have them: shown, as a
    // click on their device buttons shows them.
    static std::vector<QWidget*> shownBars() {
        std::vector<QWidget*> bars;
        if (!waitUntil([] { return GetTotalDeviceSize() == 4; }, 15000))
            return bars;
        CFG6040App* fg = nullptr;
        CTiko_LAApp* la = nullptr;
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            if (auto* g = dynamic_cast<CFG6040App*>(GetDevicePtr(d)->pDeviceApp))
                fg = g;
            if (auto* a = dynamic_cast<CTiko_LAApp*>(GetDevicePtr(d)->pDeviceApp))
                la = a;
        }
        EXPECT_TRUE(fg && la);
        if (!fg || !la || !waitUntil([&] { return fg->ControlBar() && la->ControlBar(); }, 15000))
            return bars;
        for (CDeviceModuleApp* device : {static_cast<CDeviceModuleApp*>(fg), static_cast<CDeviceModuleApp*>(la)}) {
            CPropSheetBar* bar = device == fg ? fg->ControlBar() : la->ControlBar();
            if (!bar->isVisible())
                device->ThisDeviceCtrlBarShowBar(); // as its device button does
            EXPECT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
            EXPECT_TRUE(bar->isFloating());
            bars.push_back(bar);
        }
        return bars;
    }
    // As the x of a floating bar, or the user turning to the main window from an unpinned one.
    static void closeBars(const std::vector<QWidget*>& bars) {
        for (QWidget* bar : bars)
            bar->setVisible(false);
        EXPECT_TRUE(waitUntil(
            [&] { return std::none_of(bars.begin(), bars.end(), [](QWidget* b) { return b->isVisible(); }); }, 15000));
    }

    // A first start: the bars sized by the user, closed or left open, and the work saved.
    void sizeBarsAndSaveTheWork(bool closedAtTheSave) {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "mso,dso,la,fg"));
        const std::vector<QWidget*> bars = shownBars();
        ASSERT_EQ(bars.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            bars[i]->resize(sizes[i]);
            ASSERT_TRUE(waitUntil([&] { return bars[i]->size() == sizes[i]; }, 15000))
                << i << ": " << bars[i]->width() << "x" << bars[i]->height();
        }
        frametest::settle(300);
        if (closedAtTheSave)
            closeBars(bars);
        app.chooseFileToSave = [this](const QString&) { return saved; };
        ASSERT_TRUE(app.GetMainFrame()->OnCommand(corvanta::shell::cmd::FileSaveAs));
        ASSERT_EQ(app.recentFiles[0], saved.toStdString());
        app.GetMainFrame()->close();
        app.ExitInstance();
    }

    // The next starts, on the recent document from the first dialog and to work: the device
    // buttons open the bars at the sizes the user gave them.
    void expectTheSavedSizesOnTheNextStarts(bool closedAtTheExit) {
        for (const int choice : {CWorkSelectDlg::ChoiceRecent, CWorkSelectDlg::ChoiceStartWork}) {
            SCOPED_TRACE(choice == CWorkSelectDlg::ChoiceRecent ? "recent document" : "start working");
            options.workSelectChoice = choice;
            CY_WriterApp app;
            ASSERT_TRUE(start(app, "mso,dso,la,fg"));
            if (choice == CWorkSelectDlg::ChoiceRecent)
                EXPECT_EQ(app.GetDocumentPath(), saved.toStdString());
            const std::vector<QWidget*> bars = shownBars();
            ASSERT_EQ(bars.size(), 2u);
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(waitUntil([&] { return bars[i]->size() == sizes[i]; }, 5000))
                    << (i == 0 ? "generator " : "analyzer ") << bars[i]->width() << "x" << bars[i]->height();
            if (closedAtTheExit)
                closeBars(bars);
            app.documentModified = 0;
            app.GetMainFrame()->close();
            app.ExitInstance();
        }
        expectNoBoxes();
    }

    const QSize sizes[2] = {{1030, 670}, {720, 640}};
    const QString saved = dir.filePath(QStringLiteral("work.ywv"));
};

// The bars sized by the user and the work saved; the next start on that recent document from the
// first dialog opens them at those sizes, as a start to work does.
TEST_F(BarSizeDesktop, AStartOnARecentDocumentOpensTheDeviceBarsAtTheirSavedSizes) {
    ASSERT_NO_FATAL_FAILURE(sizeBarsAndSaveTheWork(false));
    expectTheSavedSizesOnTheNextStarts(false);
}

// The same with the bars closed before the save and the exit, as they mostly are: each start
// makes the bars hidden, and opening the document makes them again; none may come back at the
// size its window had before the saved size was taken.
TEST_F(BarSizeDesktop, BarsClosedBeforeTheSaveOpenAtTheirSavedSizesOnTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(sizeBarsAndSaveTheWork(true));
    expectTheSavedSizesOnTheNextStarts(true);
}

class WindowFrontDesktop : public ProgramTest {
protected:
    WindowFrontDesktop() { firstPlacement = true; } // a first start opens the window maximised
};

// The window maximised, then minimised; the tray monitor's "Execute Corvanta" (its activate
// request to the running program) brings it back maximised, in front and active.
TEST_F(WindowFrontDesktop, ExecuteFromTheTrayRestoresAMinimisedMaximisedWindowMaximised) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 15000));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(waitUntil([frame] { return frame->isMaximized(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return frame->width() >= area.width() - 20; }, 15000)) << frame->width();
    const QSize maximised = frame->size();

    frame->showMinimized();
    ASSERT_TRUE(waitUntil([frame] { return frame->isMinimized() && !frame->isActiveWindow(); }, 15000));
    frametest::settle(300);

    ASSERT_TRUE(corvanta::SingleInstance::send(QString::fromLatin1(corvanta::SingleInstance::CorvantaWindowClass),
                                               corvanta::SingleInstance::ActivateMessage, options.presencePath));
    EXPECT_TRUE(waitUntil([frame] { return !frame->isMinimized() && frame->isActiveWindow(); }, 15000))
        << "minimised " << frame->isMinimized() << ", active " << frame->isActiveWindow();
    EXPECT_TRUE(waitUntil([&] { return frame->isMaximized() && frame->size() == maximised; }, 15000))
        << "state " << int(frame->windowState()) << ", size " << frame->width() << "x" << frame->height()
        << ", maximised was " << maximised.width() << "x" << maximised.height();
    saveScreenshot(*frame, QStringLiteral("window-back-from-the-tray.png"));
    frame->close();
    app.ExitInstance();
}

// The find toolbar left floating over the window: each start that opens a document (Work Select's
// demo and recent document, a document on the command line) brings it back above the window in
// the window manager's stacking order, and a click into the pane, which raises the window, leaves
// it above.
class FloatingToolBarDesktop : public ProgramTest {
protected:
    FloatingToolBarDesktop() { firstPlacement = true; }
    static CNewToolBar* findToolBar(CMainFrame& frame) { return frame.GetToolBar(CMainFrame::FindToolBar); }
    // A point of the first pane that the toolbar does not cover.
    static QPoint paneCorner(CMainFrame& frame, bool farCorner) {
        CY_WriterView* pane = frame.pane(0, 0);
        return pane ? pane->mapToGlobal(farCorner ? QPoint(pane->width() * 3 / 4, pane->height() * 3 / 4)
                                                  : QPoint(pane->width() / 8, pane->height() / 8))
                    : QPoint();
    }
};

TEST_F(FloatingToolBarDesktop, AFloatingToolBarLiesAboveTheWindowAfterEachStartThatOpensADocument) {
    // A first start on the demo: the find toolbar shown and floated over the pane, the layout kept
    // at the close.
    options.workSelectChoice = CWorkSelectDlg::ChoiceDemo;
    std::string demo;
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        demo = app.GetDocumentPath();
        ASSERT_FALSE(demo.empty());
        CMainFrame& frame = *app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 15000));
        CNewToolBar* bar = findToolBar(frame);
        ASSERT_NE(bar, nullptr);
        if (bar->isHidden())
            ASSERT_TRUE(frame.OnCommand(corvanta::shell::cmd::FindToolBar));
        // As a drag off its row leaves it: a frameless tool window of its own.
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        bar->move(paneCorner(frame, false));
        bar->show();
        ASSERT_TRUE(waitUntil([bar] { return bar->isFloating() && bar->isVisible(); }, 15000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
        app.documentModified = 0;
        frame.close();
        app.ExitInstance();
    }
    struct Start {
        const char* what;
        int choice;
        bool onCommandLine;
    };
    for (const Start& kind : {Start{"Work Select's demo", CWorkSelectDlg::ChoiceDemo, false},
                              Start{"Work Select's recent document", CWorkSelectDlg::ChoiceRecent, false},
                              Start{"a document on the command line", CWorkSelectDlg::ChoiceStartWork, true}}) {
        SCOPED_TRACE(kind.what);
        options.workSelectChoice = kind.choice;
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none", kind.onCommandLine ? QStringList{QString::fromStdString(demo)} : QStringList{}));
        EXPECT_EQ(app.GetDocumentPath(), demo);
        CMainFrame& frame = *app.GetMainFrame();
        CNewToolBar* bar = findToolBar(frame);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 15000));
        ASSERT_TRUE(waitUntil([bar] { return bar->isFloating() && bar->isVisible(); }, 15000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
        const auto barAbove = [&] { return DesktopSession::stackedAbove(bar->winId(), frame.winId()); };
        EXPECT_TRUE(waitUntil(barAbove, 15000)) << "the toolbar lies beneath the window";

        // A click into the pane raises the window; the pane has the click once the window manager
        // has done with it.
        CY_WriterView* pane = frame.pane(0, 0);
        ASSERT_NE(pane, nullptr);
        ClickWatch clicked(pane);
        const QPoint at = paneCorner(frame, true);
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return clicked.pressed; }, 15000)) << "the click did not reach the pane";
        EXPECT_TRUE(barAbove()) << "the toolbar went beneath the window at a click into the pane";
        EXPECT_TRUE(bar->isVisible());
        app.documentModified = 0;
        frame.close();
        app.ExitInstance();
    }
}

// The maximised window minimised with changes unsaved, then closed from the window manager: it
// comes back as it was, maximised, to ask about the changes. After Cancel it stays maximised;
// after No the next start opens maximised, also when a late report of the window manager's had
// left the window's own record of its state without the maximised flag as the close began (as
// under load the reports of bringing a minimised maximised window back can do: on its way back
// the window is unmaximised and maximised again).
TEST_F(WindowFrontDesktop, AMinimisedMaximisedWindowClosedFromTheWindowManagerStaysMaximised) {
    options.workSelectChoice = CWorkSelectDlg::ChoiceOffline;
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "none"));
        QPointer<CMainFrame> frame = app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 15000));
        const WId window = frame->winId();
        ASSERT_TRUE(waitUntil([window] { return DesktopSession::maximised(window); }, 15000))
            << DesktopSession::windowState(window);
        // A user is there to answer.
        CY_WriterApp::Options withUser = app.options();
        withUser.autoAnswer = false;
        app.setOptions(withUser);
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        int questions = 0;
        corvanta::shell::setMessageBoxObserver([&](const corvanta::shell::MessageBoxRequest& box) {
            if (!(box.buttons & QMessageBox::Cancel))
                return box.defaultButton;
            ++questions;
            return answer;
        });
        const auto minimised = [window] {
            return DesktopSession::windowState(window).find("_NET_WM_STATE_HIDDEN") != std::string::npos;
        };
        // The window manager and the window's record of its reports agree: the window maximised,
        // shown. (A minimise asked while the record lags would be taken as done already.)
        const auto maximisedAndShown = [&] {
            return DesktopSession::maximised(window) && !minimised() && frame->isMaximized() && !frame->isMinimized();
        };
        for (const QMessageBox::StandardButton given : {QMessageBox::Cancel, QMessageBox::No}) {
            SCOPED_TRACE(given == QMessageBox::Cancel ? "Cancel" : "No");
            answer = given;
            app.documentModified = 1;
            ASSERT_TRUE(waitUntil(maximisedAndShown, 15000)) << DesktopSession::windowState(window);
            // Minimised as the user minimises it, through the window manager.
            ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), QString::number(window)}));
            // (The window's record may not follow: Qt on X reads a later report of the manager's
            // states without the minimised one; the close goes by the manager's account then.)
            ASSERT_TRUE(waitUntil(minimised, 15000)) << DesktopSession::windowState(window);
            // No: the last report the window handles before the close comes late, and leaves its
            // record minimised and not maximised while the manager holds it maximised under the
            // minimised state.
            std::optional<LateReportAtClose> lateReport;
            if (given == QMessageBox::No)
                lateReport.emplace(frame, Qt::WindowMinimized);
            const int before = questions;
            ASSERT_TRUE(DesktopSession::closeWindow(window));
            ASSERT_TRUE(waitUntil([&] { return questions > before; }, 15000)) << "no question about the changes";
            if (given == QMessageBox::Cancel)
                EXPECT_TRUE(waitUntil(maximisedAndShown, 15000))
                    << "after Cancel: " << DesktopSession::windowState(window) << ", the window records "
                    << int(frame->windowState());
        }
        ASSERT_TRUE(waitUntil([&] { return !frame || !frame->isVisible(); }, 15000)) << "No did not close the window";
        app.ExitInstance();
    }
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, 15000));
    EXPECT_TRUE(waitUntil([frame] { return DesktopSession::maximised(frame->winId()); }, 15000))
        << "the next start opened " << DesktopSession::windowState(frame->winId());
    frame->close();
    app.ExitInstance();
}

} // namespace
