// The main window's saved bar layout on a desktop with a window manager, started again in the test
// process: after the language dialog's flow and after a close from a normal-size window the next
// starts come back with their toolbars where they were; a layout that cannot be read whole starts
// with the first layout and keeps the rest of the profile; floating bars saved on a larger screen
// come back onto this one.
#include "ProgramTestSupport.h"
#include "PropertySheetTestSupport.h"

#include "LanguageDlg.h"
#include "ParlanzaApp.h"

#include "controls/ImageComboBox.h"
#include "kit/pages/PropSheetBar.h"
#include "la/Tiko_LAApp.h"
#include "shell/NewToolBar.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include <climits>
#include <functional>
#include <vector>

namespace cmd = corvanta::shell::cmd;

namespace {

constexpr const char* kLayout = "Tervalon_YMSO_All_ToolBar_State";
constexpr const char* kSummary = "Tervalon_YMSO_All_ToolBar_State-Summary";

// Where a toolbar is: what a user sees of it.
struct ToolBarPlace {
    QString name;
    bool visible = false;
    bool floating = false;
    int area = 0;
    QRect geometry;
    bool operator==(const ToolBarPlace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ToolBarPlace& p) {
    return out << p.name.toStdString() << (p.visible ? " shown" : " hidden") << (p.floating ? " floating" : "")
               << " area " << p.area << " at " << p.geometry.x() << "," << p.geometry.y() << " " << p.geometry.width()
               << "x" << p.geometry.height();
}

// The toolbars' places, their tops counted from the top toolbar row (the menu bar above them is
// as high as the language's font makes it).
std::vector<ToolBarPlace> toolBarPlaces(CMainFrame& frame) {
    std::vector<ToolBarPlace> places;
    const auto bars = frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    int top = INT_MAX;
    for (QToolBar* bar : bars)
        if (bar->isVisible() && frame.toolBarArea(bar) == Qt::TopToolBarArea)
            top = std::min(top, bar->geometry().top());
    for (QToolBar* bar : bars) {
        QRect at = bar->geometry();
        if (bar->isVisible() && frame.toolBarArea(bar) == Qt::TopToolBarArea)
            at.translate(0, -top);
        places.push_back({bar->objectName(), bar->isVisible(), bar->isFloating(), int(frame.toolBarArea(bar)), at});
    }
    std::sort(places.begin(), places.end(),
              [](const ToolBarPlace& a, const ToolBarPlace& b) { return a.name < b.name; });
    return places;
}

class BarLayoutDesktop : public CapturingProgramTest {
protected:
    BarLayoutDesktop() {
        firstPlacement = true; // the window opens as it would for the user: maximised at a first start
    }
    ~BarLayoutDesktop() override { CParlanzaApp::setModalRunner({}); }

    // A start with the analyzer, once its bar exists and the window has taken its size; `act` runs
    // then, the window is closed (the layout saved) and the program ends. The toolbars' places are
    // returned.
    std::vector<ToolBarPlace> startAndClose(const std::function<void(CY_WriterApp&, CMainFrame&)>& act = {}) {
        std::vector<ToolBarPlace> places;
        CY_WriterApp app;
        if (!start(app, "la")) {
            ADD_FAILURE() << "the program did not start";
            return places;
        }
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
        auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
        EXPECT_TRUE(waitUntil([la] { return la && la->ControlBar() != nullptr; }, 15000));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame, 15000));
        settleSize(*frame);
        places = toolBarPlaces(*frame);
        if (act)
            act(app, *frame);
        frame->close();
        app.ExitInstance();
        return places;
    }

    // The window manager places and sizes the window in steps: waits until its size holds still.
    static void settleSize(QWidget& window) {
        QSize last;
        QElapsedTimer still;
        still.start();
        waitUntil(
            [&] {
                if (window.size() != last) {
                    last = window.size();
                    still.restart();
                }
                return still.elapsed() > 700;
            },
            15000);
    }
};

// Three starts after the language dialog changed the language: each comes back alive with the
// toolbars where the one before left them.
TEST_F(BarLayoutDesktop, AfterTheLanguageDialogTheNextStartsComeBackAsTheyWere) {
    profile->writeString("System", "Language", "Chinese_CHT");
    const auto first = startAndClose([](CY_WriterApp&, CMainFrame& frame) {
        CParlanzaApp::setModalRunner([](QDialog& dialog) {
            auto& language = static_cast<CLanguageDlg&>(dialog);
            language.combo()->setCurrentIndex(1);
            language.okButton()->click();
            return dialog.result();
        });
        EXPECT_TRUE(frame.OnCommand(cmd::Language));
    });
    EXPECT_EQ(profile->getString("System", "Language"), "English_USA");
    ASSERT_FALSE(first.empty());
    const auto second = startAndClose();
    EXPECT_EQ(second, first);
    const auto third = startAndClose();
    EXPECT_EQ(third, second);
}

// The window made normal-size before it is closed: the next starts open at that size with the
// toolbars as they were.
TEST_F(BarLayoutDesktop, AfterACloseFromANormalSizeWindowTheNextStartsComeBackAsTheyWere) {
    QSize normalSize;
    startAndClose([&](CY_WriterApp&, CMainFrame& frame) {
        EXPECT_TRUE(frame.isMaximized());
        frame.showNormal();
        EXPECT_TRUE(waitUntil([&] { return !frame.isMaximized(); }, 15000));
        settleSize(frame);
        normalSize = frame.size();
    });
    std::vector<ToolBarPlace> before;
    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE(start);
        QSize size;
        const auto places = startAndClose([&](CY_WriterApp&, CMainFrame& frame) {
            EXPECT_FALSE(frame.isMaximized());
            size = frame.size();
        });
        EXPECT_EQ(size, normalSize);
        if (!before.empty()) {
            EXPECT_EQ(places, before);
        }
        before = places;
    }
}

// Layouts that cannot be read whole: each start has the first layout's toolbars and keeps the
// profile's other keys (a key of its own section and one of another section among them).
TEST_F(BarLayoutDesktop, ADamagedLayoutStartsWithTheFirstLayoutAndKeepsTheRestOfTheProfile) {
    const auto defaults = startAndClose();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(profile->getBinary(kLayout, "State", saved));
    const int bars = profile->getInt(kSummary, "Bars", 0);
    ASSERT_GT(bars, 0);

    // The name of the standard toolbar with another number of the same length: a toolbar this
    // window has not.
    std::vector<std::uint8_t> unknownToolBar = saved;
    const QByteArray name = QStringLiteral("ToolBar-59392").toUtf8();
    QByteArray utf16;
    for (char c : name)
        utf16.append('\0').append(c);
    const QByteArray bytes(reinterpret_cast<const char*>(saved.data()), static_cast<int>(saved.size()));
    const qsizetype at = bytes.indexOf(utf16);
    ASSERT_GE(at, 0);
    unknownToolBar[static_cast<std::size_t>(at + 2 * 8 + 1)] = '7'; // ToolBar-79392

    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Damage> damages = {
        {"a cut state", [&] { profile->writeBinary(kLayout, "State", saved.data(), saved.size() / 2); }},
        {"a toolbar this window has not",
         [&] { profile->writeBinary(kLayout, "State", unknownToolBar.data(), unknownToolBar.size()); }},
        {"an empty section", [&] { profile->removeSection(kLayout); }},
        {"an empty state", [&] { profile->writeBinary(kLayout, "State", saved.data(), 0); }},
        {"a bar count that is not the layout's", [&] { profile->writeInt(kSummary, "Bars", bars + 3); }},
        {"no bar count", [&] { profile->removeKey(kSummary, "Bars"); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        profile->writeBinary(kLayout, "State", saved.data(), saved.size());
        profile->writeInt(kSummary, "Bars", bars);
        profile->writeString(kSummary, "Kept", "yes");
        profile->writeString("Damage", "Kept", "too");
        damage.apply();
        bool droppedAtStart = false;
        const auto places = startAndClose([&](CY_WriterApp&, CMainFrame&) {
            std::vector<std::uint8_t> state;
            droppedAtStart = !profile->getBinary(kLayout, "State", state) || state.empty();
        });
        EXPECT_EQ(places, defaults);
        EXPECT_TRUE(droppedAtStart) << "the damaged layout stayed in the profile";
        EXPECT_EQ(profile->getString(kSummary, "Kept"), "yes");
        EXPECT_EQ(profile->getString("Damage", "Kept"), "too");
        EXPECT_TRUE(profile->hasKey(kSummary, "Placement"));
    }

    // A placement of another version: the window opens maximised, as at a first start.
    const char junk[] = "not a placement";
    profile->writeBinary(kSummary, "Placement", junk, sizeof junk);
    bool maximised = false;
    startAndClose([&](CY_WriterApp&, CMainFrame& frame) { maximised = frame.isMaximized(); });
    EXPECT_TRUE(maximised);
    EXPECT_EQ(profile->getString("Damage", "Kept"), "too");
}

// A floating bar left far right and down on a larger screen comes back onto this one.
TEST_F(BarLayoutDesktop, FloatingBarsFromALargerScreenComeBackOntoThisOne) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    startAndClose([&](CY_WriterApp&, CMainFrame&) {
        auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
        QWidget* bar = la->ControlBar();
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
        bar->move(3400, 1900);
        EXPECT_TRUE(waitUntil([bar] { return bar->pos().x() > 3000; }, 5000)) << bar->pos().x();
    });
    // As saved on a 3840 x 2160 screen.
    profile->writeInt(kSummary, "ScreenCX", 3840);
    profile->writeInt(kSummary, "ScreenCY", 2160);
    startAndClose([&](CY_WriterApp&, CMainFrame&) {
        auto* la = static_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
        QDockWidget* bar = la->ControlBar();
        EXPECT_TRUE(bar->isFloating());
        EXPECT_LE(bar->pos().x(), area.right());
        EXPECT_LE(bar->pos().y(), area.bottom());
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
        EXPECT_TRUE(area.intersects(bar->frameGeometry())) << bar->pos().x() << "," << bar->pos().y();
        saveScreenshot(*bar->window(), QStringLiteral("floating-bar-from-a-larger-screen.png"));
    });
}

// A toolbar left floating at the right edge of a 3840 x 2160 screen comes back on a 1600 x 1000 one
// wholly on the screen, at its own size.
TEST_F(BarLayoutDesktop, AToolBarFloatingAtTheRightEdgeOfALargerScreenComesBackWhollyOnThisOne) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QString name;
    QSize size;
    startAndClose([&](CY_WriterApp&, CMainFrame& frame) {
        // The last toolbar of the top rows, dragged by its handle into the middle of the window.
        QToolBar* bar = nullptr;
        for (QToolBar* b : frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible() && frame.toolBarArea(b) == Qt::TopToolBarArea &&
                (!bar || b->geometry().top() > bar->geometry().top() ||
                 (b->geometry().top() == bar->geometry().top() && b->geometry().left() > bar->geometry().left())))
                bar = b;
        ASSERT_NE(bar, nullptr);
        name = bar->objectName();
        // Floated as a drag off its row leaves it: a frameless tool window of its own, which the
        // window's layout saves as floating with its place.
        size = bar->sizeHint();
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        bar->resize(size);
        // Its right edge on the right edge of the larger screen.
        bar->move(3840 - size.width(), 1200);
        bar->show();
        ASSERT_TRUE(waitUntil([bar] { return bar->isFloating() && bar->isVisible(); }, 15000));
        EXPECT_TRUE(waitUntil([bar] { return bar->pos().x() > 3000; }, 5000)) << bar->pos().x();
        size = bar->frameGeometry().size();
    });
    ASSERT_FALSE(name.isEmpty());
    profile->writeInt(kSummary, "ScreenCX", 3840);
    profile->writeInt(kSummary, "ScreenCY", 2160);
    startAndClose([&](CY_WriterApp&, CMainFrame& frame) {
        auto* bar = frame.findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isFloating());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar, 15000));
        const QRect at = bar->frameGeometry();
        EXPECT_TRUE(area.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                       << " on a screen of " << area.width() << "x" << area.height();
        EXPECT_EQ(at.size(), size) << "moved, not resized";
        saveScreenshot(*bar, QStringLiteral("floating-toolbar-from-a-larger-screen.png"));
    });
}

} // namespace
