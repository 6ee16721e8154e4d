// Reading the bars a saved main-window layout names: every arrangement a user can make reads whole
// with every bar, and a layout cut short or from another version does not read.
#include "shell/BarLayoutState.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

// Builds a main window with three toolbars and four dock widgets, saves its layout with saveState,
// and checks what ReadBarLayoutNames recovers from those bytes. The first test rearranges the bars
// in six ways, each on a fresh Window so no change carries over, and expects every toolbar name
// and every dock name back in its own group. The second test expects no read, or fewer than all
// seven names, from a wrong version, empty or foreign bytes, any truncated prefix, and bytes with
// a tail appended. kVersion goes to both saveState and the reader, so the test relies on the two
// matching.
constexpr int kVersion = 1;

// The QMainWindow owns every bar, since each is created with it as parent; the two vectors only
// point at the bars, in creation order, so the arrangements can pick bars by index.
struct Window {
    QMainWindow window;
    std::vector<QToolBar*> toolBars;
    std::vector<QDockWidget*> docks;

    Window() {
        for (int i = 0; i < 3; ++i) {
            auto* bar = new QToolBar(&window);
            // saveState records each bar by its objectName, so each bar gets a distinct name that
            // the test can look for afterwards.
            bar->setObjectName(QStringLiteral("ToolBar-%1").arg(59392 + i));
            window.addToolBar(Qt::TopToolBarArea, bar);
            toolBars.push_back(bar);
        }
        for (int i = 0; i < 4; ++i) {
            auto* dock = new QDockWidget(QStringLiteral("Bar %1").arg(i), &window);
            dock->setObjectName(QStringLiteral("CSizingControlBar-%1").arg(59425 + i));
            // Odd indices go left and even go right: docks 0 and 2 share the right area, and docks
            // 1 and 3 share the left, which are the pairs the tabbed arrangement joins.
            window.addDockWidget(i % 2 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
            docks.push_back(dock);
        }
        window.resize(1024, 700);
    }
};

struct Arrangement {
    const char* what;
    std::function<void(Window&)> make;
};

TEST(BarLayoutState, EveryArrangementReadsWithAllItsBars) {
    const std::vector<Arrangement> arrangements = {
        {"as made", [](Window&) {}},
        {"toolbars on two rows and one hidden",
         [](Window& w) {
             w.window.insertToolBarBreak(w.toolBars[1]);
             // The hidden toolbar is still part of the saved layout and must still be named when
             // it is read back.
             w.toolBars[2]->hide();
         }},
        {"toolbars on the left and at the bottom",
         [](Window& w) {
             w.window.addToolBar(Qt::LeftToolBarArea, w.toolBars[0]);
             w.window.addToolBar(Qt::BottomToolBarArea, w.toolBars[1]);
         }},
        {"bars tabbed together",
         [](Window& w) {
             w.window.tabifyDockWidget(w.docks[0], w.docks[2]);
             w.window.tabifyDockWidget(w.docks[1], w.docks[3]);
         }},
        {"bars split inside one area",
         [](Window& w) {
             w.window.splitDockWidget(w.docks[0], w.docks[1], Qt::Vertical);
             w.window.splitDockWidget(w.docks[1], w.docks[3], Qt::Horizontal);
         }},
        {"a bar floating, a bar hidden, a bar at the bottom",
         [](Window& w) {
             w.docks[0]->setFloating(true);
             w.docks[1]->hide();
             w.window.addDockWidget(Qt::BottomDockWidgetArea, w.docks[2]);
         }},
    };
    for (const Arrangement& a : arrangements) {
        SCOPED_TRACE(a.what);
        Window w;
        w.window.show();
        a.make(w);
        const QByteArray state = w.window.saveState(kVersion);
        const std::optional<BarLayoutNames> names = ReadBarLayoutNames(state, kVersion);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->toolBars.size(), 3);
        EXPECT_EQ(names->dockBars.size(), 4);
        // Seven is the three toolbars plus the four docks; floating, hidden and tabbed bars all
        // count.
        EXPECT_EQ(names->count(), 7);
        for (QToolBar* bar : w.toolBars)
            EXPECT_TRUE(names->toolBars.contains(bar->objectName())) << bar->objectName().toStdString();
        for (QDockWidget* dock : w.docks)
            EXPECT_TRUE(names->dockBars.contains(dock->objectName())) << dock->objectName().toStdString();
    }
}

TEST(BarLayoutState, ALayoutCutShortOrOfAnotherVersionDoesNotRead) {
    Window w;
    w.window.tabifyDockWidget(w.docks[0], w.docks[2]);
    const QByteArray state = w.window.saveState(kVersion);
    ASSERT_TRUE(ReadBarLayoutNames(state, kVersion));
    // The state was saved as version 1, so asking for version 2 must refuse it even though the
    // bytes are whole.
    EXPECT_FALSE(ReadBarLayoutNames(state, kVersion + 1));
    EXPECT_FALSE(ReadBarLayoutNames(QByteArray(), kVersion));
    EXPECT_FALSE(ReadBarLayoutNames(QByteArray("not a layout at all"), kVersion));
    // Every shorter cut either does not read or names fewer bars: it never passes for the whole.
    for (qsizetype length = 0; length < state.size(); ++length) {
        const std::optional<BarLayoutNames> names = ReadBarLayoutNames(state.left(length), kVersion);
        // A prefix that happens to parse is tolerated only if it has lost at least one bar.
        EXPECT_TRUE(!names || names->count() < 7) << "cut at " << length;
    }
    // Bytes after the layout are no layout either.
    EXPECT_FALSE(ReadBarLayoutNames(state + QByteArray("\x01\x02", 2), kVersion));
}

} // namespace
