// The installer meets suite programs that still run: it never changes their files while one of
// them listens on its presence name, however often it has to ask, and whenever it was started.
#include "LicensePage.h"
#include "SetupRun.h"
#include "WaitDlg.h"
#include "WorkSelectPage.h"
#include "presence/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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
        });
    }
    bool runs() const { return m_instance != nullptr; }
    int closeRequests = 0;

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

// Version 1 installed by its own installer; version 2's tree beside it, ready to update.
std::string installVersionOneAndShipTwo(SetupTestTree& tree) {
    SetupRun install(tree, tree.dist);
    EXPECT_EQ(install.app.InitInstance({"INSTALL"}), 0);
    EXPECT_EQ(readText(tree.locations.defaultDestination + "/bin/Y_MSO"), "program 1");
    const std::string dist2 = tree.root + "/dist2";
    SetupTestTree::makeDistribution(dist2, readText(tree.dist + "/Setup.inf"), "2");
    return dist2;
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
