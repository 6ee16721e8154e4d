// The installer meets suite programs that still run: it never changes their files while one of
// them listens on its presence name, however often it has to ask, and whenever it was started.
#include "SetupRun.h"
#include "WaitDlg.h"
#include "controls/FlatButton.h"
#include "presence/SingleInstance.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace corvanta::setup;
using namespace setuptest;
using corvanta::SingleInstance;

namespace {

const QString CloseQuestionStart = QStringLiteral("Corvanta 程式正在執行中");
const QString SetupEnded = QStringLiteral("結束安裝程式!");

// A suite program as the installer meets it: it listens on its presence name and counts the close
// requests it gets; it ends after `endsAfter` of them, or never (0), as a program whose own save
// question nobody answers.
class RunningProgram {
public:
    RunningProgram(const SetupTestTree& tree, const char* presence, int endsAfter) : m_endsAfter(endsAfter) {
        const QString name = QString::fromLatin1(presence);
        m_instance = std::make_unique<SingleInstance>(name, QDir(QString::fromStdString(tree.root)).filePath(name));
        EXPECT_FALSE(m_instance->activateRunningInstance()) << presence << " runs already";
        EXPECT_TRUE(m_instance->isListening()) << presence;
        QObject::connect(m_instance.get(), &SingleInstance::closeRequested, &m_context, [this] {
            if (++closeRequests == m_endsAfter) // it ends once the request has been read
                QMetaObject::invokeMethod(
                    &m_context, [this] { m_instance.reset(); }, Qt::QueuedConnection);
            if (onRequest)
                onRequest(closeRequests);
        });
    }
    bool runs() const { return m_instance != nullptr; }
    int closeRequests = 0;
    // Called with the request's number as each arrives: the installer is in its wait then.
    std::function<void(int request)> onRequest;

private:
    int m_endsAfter;
    QObject m_context;
    std::unique_ptr<SingleInstance> m_instance;
};

int closeQuestions(const Boxes& boxes) {
    int count = 0;
    for (const QString& text : boxes.texts)
        count += text.startsWith(CloseQuestionStart) ? 1 : 0;
    return count;
}

// Calls back when the unattended run's "please wait" window shows: after the installer's first
// look for running programs, before its engine.
class WhenTheWaitWindowShows : public QObject {
public:
    explicit WhenTheWaitWindowShows(std::function<void()> call) : m_call(std::move(call)) {
        qApp->installEventFilter(this);
    }
    ~WhenTheWaitWindowShows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<CWaitDlg*>(watched) && m_call)
            std::exchange(m_call, nullptr)();
        return false;
    }

private:
    std::function<void()> m_call;
};

// Counts the menus that open and closes each at once, so that a menu opened where none may
// cannot hold the test in its loop.
class MenusThatOpen : public QObject {
public:
    MenusThatOpen() { qApp->installEventFilter(this); }
    ~MenusThatOpen() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) {
            ++count;
            QMetaObject::invokeMethod(
                watched, [menu = qobject_cast<QMenu*>(watched)] { menu->close(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

// Yes, Yes, No to programs that never end: each Yes sends "close" again to whichever still runs,
// and No ends the installer with its end message, the installed version untouched.
TEST(SetupRunningPrograms, AProgramThatOutlivesTheWaitIsAskedAboutAgainAndNoChangesNothing) {
    struct Case {
        const char* what;
        int mainEndsAfter; // -1: not running
        int trayEndsAfter;
        int mainRequests;
        int trayRequests;
    };
    const Case cases[] = {
        {"the main program never ends", 0, -1, 2, 0},
        {"the tray monitor never ends", -1, 0, 0, 2},
        {"the main program ends, the tray monitor never", 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupTestTree tree;
        Boxes boxes;
        const std::string dist2 = installVersionOneAndShipTwo(tree);
        std::unique_ptr<RunningProgram> main, tray;
        if (c.mainEndsAfter >= 0)
            main = std::make_unique<RunningProgram>(tree, CSetupApp::MainProgramPresence, c.mainEndsAfter);
        if (c.trayEndsAfter >= 0)
            tray = std::make_unique<RunningProgram>(tree, CSetupApp::TrayMonitorPresence, c.trayEndsAfter);
        SetupRun update(tree, dist2);
        const auto before = tree.snapshot();
        update.app.closeWaitMs = 1000;
        int asked = 0;
        boxes.answer = [&](const QString&) { return ++asked < 3; };

        EXPECT_EQ(update.app.InitInstance({"UPDATE"}), 1);
        EXPECT_EQ(closeQuestions(boxes), 3) << boxes.texts.join("|").toStdString();
        EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1), SetupEnded);
        EXPECT_EQ(differences(before, tree.snapshot()), "");
        EXPECT_EQ(readText(tree.locations.defaultDestination + "/bin/Y_MSO"), "program 1");
        // The last request may still be on its way when the installer ends.
        if (main) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return main->closeRequests >= c.mainRequests; }, 10000));
        }
        if (tray) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return tray->closeRequests >= c.trayRequests; }, 10000));
        }
        EXPECT_EQ(main ? main->closeRequests : 0, c.mainRequests);
        EXPECT_EQ(tray ? tray->closeRequests : 0, c.trayRequests);
    }
}

TEST(SetupRunningPrograms, AProgramThatEndsAfterTheSecondRequestIsUpdated) {
    SetupTestTree tree;
    Boxes boxes;
    const std::string dist2 = installVersionOneAndShipTwo(tree);
    RunningProgram main(tree, CSetupApp::MainProgramPresence, 2);
    SetupRun update(tree, dist2);
    update.app.closeWaitMs = 1500;
    std::string changedWhenAsked;
    boxes.answer = [&](const QString&) {
        changedWhenAsked += readText(tree.locations.defaultDestination + "/bin/Y_MSO") + ";";
        return true;
    };

    EXPECT_EQ(update.app.InitInstance({"UPDATE"}), 0);
    EXPECT_EQ(closeQuestions(boxes), 2) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(changedWhenAsked, "program 1;program 1;");
    EXPECT_EQ(main.closeRequests, 2);
    EXPECT_FALSE(main.runs());
    EXPECT_EQ(readText(tree.locations.defaultDestination + "/bin/Y_MSO"), "program 2");
}

// The program starts after the installer's first look: the installer looks again right before
// its engine, asks before any file has changed, and goes on only once the program has ended.
TEST(SetupRunningPrograms, AProgramStartedAfterTheFirstLookIsAskedAboutBeforeAnyFileChanges) {
    SetupTestTree tree;
    Boxes boxes;
    const std::string dest = tree.locations.defaultDestination;
    {
        SCOPED_TRACE("unattended update, Yes, the program ends");
        const std::string dist2 = installVersionOneAndShipTwo(tree);
        SetupRun update(tree, dist2);
        update.app.closeWaitMs = 5000;
        std::unique_ptr<RunningProgram> main;
        WhenTheWaitWindowShows starts(
            [&] { main = std::make_unique<RunningProgram>(tree, CSetupApp::MainProgramPresence, 1); });
        const auto before = tree.snapshot();
        std::string changedWhenAsked = "not asked";
        boxes.answer = [&](const QString&) {
            changedWhenAsked = differences(before, tree.snapshot());
            return true;
        };
        EXPECT_EQ(update.app.InitInstance({"UPDATE"}), 0);
        ASSERT_TRUE(main);
        EXPECT_EQ(changedWhenAsked, "");
        EXPECT_EQ(closeQuestions(boxes), 1);
        EXPECT_FALSE(main->runs());
        EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 2");
    }
    {
        SCOPED_TRACE("wizard of the installed copy, removal, No");
        boxes.texts.clear();
        SetupRun removal(tree, dest);
        const auto before = tree.snapshot();
        boxes.answer = [](const QString&) { return false; };
        std::unique_ptr<RunningProgram> main;
        bool finished = false;
        const int result = removal.run([&](CWizardDlg& w) {
            w.OnNext();
            page<CLicensePage>(w)->acceptBox()->click();
            w.OnNext();
            auto* work = page<CWorkSelectPage>(w);
            ASSERT_TRUE(work);
            EXPECT_TRUE(work->button(1014)->isChecked()); // removal
            main = std::make_unique<RunningProgram>(tree, CSetupApp::MainProgramPresence, 0);
            w.OnNext();
            w.OnNext();
            w.OnFinish();
            finished = !w.isVisible();
        });
        EXPECT_TRUE(finished); // No ends the installer, not just the page
        EXPECT_EQ(result, 1);
        EXPECT_EQ(closeQuestions(boxes), 1) << boxes.texts.join("|").toStdString();
        EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1), SetupEnded);
        EXPECT_FALSE(boxes.texts.contains(QStringLiteral("解除安裝完成!")));
        EXPECT_EQ(differences(before, tree.snapshot()), "");
        ASSERT_TRUE(main);
        EXPECT_EQ(main->closeRequests, 0);
    }
}

// The unattended run's "please wait" window offers no way to stop the run: Escape and its close
// box, given while the run waits for a program to end, leave it shown, and the run goes on.
TEST(SetupRunningPrograms, TheWaitWindowStaysWhileTheUnattendedRunWaits) {
    SetupTestTree tree;
    Boxes boxes;
    const std::string dist2 = installVersionOneAndShipTwo(tree);
    SetupRun update(tree, dist2);
    update.app.closeWaitMs = 5000;
    std::unique_ptr<RunningProgram> main;
    QPointer<CWaitDlg> wait;
    WhenTheWaitWindowShows starts([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CWaitDlg*>(window))
                wait = found;
        main = std::make_unique<RunningProgram>(tree, CSetupApp::MainProgramPresence, 1);
        main->onRequest = [&](int) {
            ASSERT_TRUE(wait);
            QTest::keyClick(wait, Qt::Key_Escape);
            EXPECT_TRUE(wait->isVisible()) << "Escape";
            wait->windowHandle()->close();
            EXPECT_TRUE(wait->isVisible()) << "the close box";
        };
    });
    EXPECT_EQ(update.app.InitInstance({"UPDATE"}), 0);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->closeRequests, 1);
    EXPECT_FALSE(wait); // the run's window, gone with it
    EXPECT_EQ(readText(tree.locations.defaultDestination + "/bin/Y_MSO"), "program 2");
}

// The user goes on using the wizard while its Finish waits for a suite program that outlives the
// wait (its own save question is open): each way back, out or into a second run is given, as
// clicks and keys on the widgets and as the handlers called, and none of them acts. The program
// ends after the re-asked question's Yes, and the update the summary showed runs once; No to it
// ends the installer with nothing changed.
TEST(SetupWizardWhileFinishWaits, TakesNoInputAndCarriesOutTheSummarysTaskOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> actions; // given during the first wait, in order
        bool yesAgain;                    // the answer to the re-asked close question
    };
    const std::vector<std::string> everything = {"click Back",  "call Back twice", "click remove", "remove clicked",
                                                 "call Next",   "click Finish",    "call Finish",  "click Cancel",
                                                 "call Cancel", "Escape",          "close box",    "call close",
                                                 "context menu"};
    const Case cases[] = {
        {"Back twice and remove on the work page",
         {"click Back", "call Back twice", "click remove", "remove clicked"},
         true},
        {"a second Finish", {"click Finish", "call Finish"}, true},
        {"Cancel", {"click Cancel", "call Cancel"}, true},
        {"Escape", {"Escape"}, true},
        {"the close box", {"close box", "call close"}, true},
        {"Next and the About menu", {"call Next", "context menu"}, true},
        {"everything, then No to the question asked again", everything, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupTestTree tree;
        Boxes boxes;
        const std::string dest = tree.locations.defaultDestination;
        const std::string dist2 = installVersionOneAndShipTwo(tree);
        const auto recordBefore = CInstallEngine::ReadRecord(tree.locations);
        const auto before = tree.snapshot();
        SetupRun update(tree, dist2);
        update.app.closeWaitMs = 1000;
        int closeAsked = 0;
        boxes.answer = [&](const QString& text) {
            if (!text.startsWith(CloseQuestionStart))
                return true; // the version installed is not older: update all the same
            return ++closeAsked == 1 || c.yesAgain;
        };
        std::unique_ptr<RunningProgram> main;
        bool progressWhileTheProgramRan = false;
        std::size_t actionsTaken = 0;
        MenusThatOpen menus;

        const int result = update.run([&](CWizardDlg& w) {
            toTheSummaryOfAnUpdate(w);
            auto* summary = page<CSummaryPage>(w);
            ASSERT_TRUE(summary);
            CWorkSelectPage* work = nullptr;
            for (CWizardPage* p : w.pages())
                work = work ? work : qobject_cast<CWorkSelectPage*>(p);
            ASSERT_TRUE(work);
            QObject::connect(summary->progress(), &QProgressBar::valueChanged, summary,
                             [&] { progressWhileTheProgramRan |= main && main->runs(); });
            const auto click = [](QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); };
            // The program starts while the wizard is open: Finish asks about it. It ends after the
            // second request, or never.
            main = std::make_unique<RunningProgram>(tree, CSetupApp::MainProgramPresence, c.yesAgain ? 2 : 0);
            main->onRequest = [&, click](int request) {
                if (request != 1)
                    return;
                Keys keys(w);
                screenshot(w, "setup-finish-waits.png");
                QRadioButton* remove = work->button(1014);
                const std::map<std::string, std::function<void()>> actions = {
                    {"click Back", [&] { click(w.button(CWizardDlg::BackId)); }},
                    {"call Back twice", [&] { w.OnBack(), w.OnBack(); }},
                    {"click remove", [&] { click(remove); }},
                    {"remove clicked", [&] { remove->click(); }},
                    {"call Next", [&] { w.OnNext(); }},
                    {"click Finish", [&] { click(w.button(CWizardDlg::FinishId)); }},
                    {"call Finish", [&] { w.OnFinish(); }},
                    {"click Cancel", [&] { click(w.button(CWizardDlg::CancelId)); }},
                    {"call Cancel", [&] { w.OnCancel(); }},
                    {"Escape", [&] { keys.press(Qt::Key_Escape); }},
                    {"close box", [&] { w.windowHandle()->close(); }},
                    {"call close", [&] { w.close(); }},
                    {"context menu",
                     [&] {
                         QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                                                w.mapToGlobal(QPoint(10, 10)));
                         QApplication::sendEvent(&w, &menu);
                     }},
                };
                for (const std::string& what : c.actions) {
                    actions.at(what)();
                    ++actionsTaken;
                    EXPECT_EQ(w.activePage(), summary) << what;
                    EXPECT_EQ(update.app.state().nSetupMode, ModeUpdate) << what;
                    EXPECT_TRUE(w.isVisible()) << what;
                    EXPECT_EQ(differences(before, tree.snapshot()), "") << what;
                    EXPECT_EQ(menus.count, 0) << what;
                    for (int id : {CWizardDlg::BackId, CWizardDlg::NextId, CWizardDlg::FinishId, CWizardDlg::CancelId})
                        EXPECT_FALSE(w.button(id)->isEnabled()) << what << ", button " << id;
                    EXPECT_FALSE(summary->isEnabled()) << what;
                    EXPECT_TRUE(main->runs()) << what;
                }
            };
            click(w.button(CWizardDlg::FinishId));
            EXPECT_FALSE(w.isVisible());
        });

        EXPECT_EQ(actionsTaken, c.actions.size());
        EXPECT_EQ(closeQuestions(boxes), 2) << boxes.texts.join("|").toStdString();
        ASSERT_TRUE(main);
        EXPECT_EQ(main->closeRequests, c.yesAgain ? 2 : 1);
        EXPECT_FALSE(boxes.texts.contains(QStringLiteral("解除安裝完成!")));
        EXPECT_FALSE(progressWhileTheProgramRan);
        if (c.yesAgain) {
            EXPECT_EQ(result, 0); // the wizard ended with Finish
            EXPECT_EQ(boxes.texts.count(QStringLiteral("安裝完成!")), 1) << boxes.texts.join("|").toStdString();
            EXPECT_FALSE(main->runs());
            EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 2");
            EXPECT_EQ(lostFromTheRecord(recordBefore, tree), "");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1), SetupEnded);
            EXPECT_FALSE(boxes.texts.contains(QStringLiteral("安裝完成!")));
            EXPECT_EQ(differences(before, tree.snapshot()), "");
        }
    }
}
