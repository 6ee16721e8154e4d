// The view's commands worked as a user works them, with key and mouse events: renaming in the
// tree (Enter, Escape, focus loss), buses dissolved and created from the context menus, signals
// dragged after a target, the pane's context menu and keys, and the tooltip with the value under
// the pointer (screens/tooltip.png).
//
// The capture (MsoSignals): sample i at (i - 1024) x 100 ns; the clock LA_A0 is (i / 8) % 2.
#include "DisplayFixture.h"
#include "PaneMouse.h"

#include "display/ScrollCode.h"
#include "display/TreeLabelEdit.h"
#include "display/ValueToolTip.h"
#include "display/ViewMenus.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Acts on the next popup menu once it is open (the test then opens it with a click or a key).
// Open means shown and activated: the window system announces a shown menu's activation later,
// and a menu closed before that announcement came takes the activation along (the pane's menu is
// gone by then), so the window and its pane would lose it, and the pane's next right-click would
// only make it active again instead of opening the menu.
void onNextMenu(std::function<void(QMenu*)> act) {
    auto* timer = new QTimer(&app());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->windowHandle() ||
            QGuiApplication::focusWindow() != menu->windowHandle())
            return;
        timer->stop();
        timer->deleteLater();
        act(menu);
    });
    timer->start();
}

QAction* actionOf(QMenu* menu, unsigned command) {
    for (QAction* a : menu->actions())
        if (a->data().isValid() && a->data().toUInt() == command)
            return a;
        else if (a->menu() && command == 0)
            return a;
    return nullptr;
}

// Points at the entry and clicks it, as a hand does (a menu takes no click from a pointer that has
// not moved since it opened). A menu still open afterwards is closed, so no test waits for ever.
void clickEntry(QMenu* menu, QAction* a) {
    const QPoint at = menu->actionGeometry(a).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    QPointer<QMenu> open(menu);
    QTimer::singleShot(500, [open] {
        if (open && open->isVisible())
            open->close();
    });
}

// Clicks the entry of the command in the next popup menu.
void chooseNext(unsigned command) {
    onNextMenu([command](QMenu* menu) {
        if (QAction* a = actionOf(menu, command))
            clickEntry(menu, a);
        else
            menu->close();
    });
}

class ViewCommands : public ::testing::Test {
protected:
    ViewCommands() : stage(1, 1, QSize(900, 600)) {
        TestDevice& d = stage.addDevice();
        d.write(sig);
        stage.host.sink.windows.push_back(&stage.pane());
        stage.show({"LAPOD A"});
        stage.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
        pane().OnSetZoomIndex(9); // 1 us per division
        const std::int64_t start = sig.timeOf(900);
        pane().SetViewScale(1, &start);
        pane().RecomputeScale();
        pane().ReShow(1);
        Stage::settle();
        // The first click into a pane only makes it active.
        QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 5));
    }

    CInstrumentTreeCtrl& tree() { return stage.tree(); }
    CY_WriterView& pane() { return stage.pane(); }
    TestDevice& device() { return *stage.host.devices[0]; }
    CViewSettings& settings() { return stage.host.settings; }
    TreeItem* item(const std::string& name) {
        TreeItem* found = nullptr;
        tree().model().forEach([&](TreeItem* it) {
            if (!found && it->label && it->label->Name == name)
                found = it;
        });
        return found;
    }
    QPoint rowPoint(TreeItem* it, int dy = 0) {
        tree().repaint();
        return QPoint(80, tree().model().rowTop(it) + tree().model().rowHeight(it) / 2 + dy);
    }
    void click(TreeItem* it, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(&tree(), Qt::LeftButton, mods, rowPoint(it));
        Stage::settle();
    }
    // Opens the tree's context menu over the row and chooses the command.
    void treeMenu(TreeItem* it, unsigned command) {
        chooseNext(command);
        QTest::mouseClick(&tree(), Qt::RightButton, Qt::NoModifier, rowPoint(it));
        Stage::settle();
    }
    std::vector<std::string> topLevel() {
        std::vector<std::string> out;
        for (const auto& it : tree().model().topLevel())
            out.push_back(it->text);
        return out;
    }
    // Types into the label edit once it has the keyboard focus (the window system hands the focus
    // back after a menu closes, so it may come a moment later).
    void typeName(const char* text) {
        CTreeLabelEdit* edit = tree().labelEdit();
        ASSERT_NE(edit, nullptr);
        if (!stage.window->isActiveWindow()) {
            stage.window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return tree().labelEdit() && tree().labelEdit()->hasFocus(); }, 2000));
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // A right click as the window system delivers it: the press opens the pane's context menu.
    void rightClickPane(QPoint at) {
        QTest::mouseClick(stage.window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          pane().viewport()->mapTo(stage.window.get(), at));
        Stage::settle();
    }
    void treeMove(QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, at, tree().mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&tree(), &e);
    }

    Stage stage;
    MsoSignals sig;
};

TEST_F(ViewCommands, RenamingEndsWithEnterEscapeOrFocusLoss) {
    SignalLabel* a1 = device().label("LA_A1");
    click(item("LA_A1"));
    treeMenu(item("LA_A1"), ID_TREE_RENAME);
    CTreeLabelEdit* edit = tree().labelEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "LA_A1");
    EXPECT_EQ(edit->selectedText(), "LA_A1");
    ASSERT_NO_FATAL_FAILURE(typeName("SCLK"));
    QTest::keyClick(edit, Qt::Key_Tab); // stays in the edit
    QTest::keyClick(edit, Qt::Key_Return);
    Stage::settle();
    EXPECT_EQ(a1->Name, "SCLK");
    ASSERT_NE(item("SCLK"), nullptr);
    EXPECT_EQ(item("SCLK")->text, "SCLK");
    EXPECT_EQ(tree().labelEdit(), nullptr);
    EXPECT_EQ(tree().CountCheckedItems(), 0);
    EXPECT_GT(stage.host.sink.count(WMU_SIGNAL_NAMES_CHANGED), 0);

    // Escape: the name stays.
    click(item("LA_A2"));
    pane().OnCommand(ID_RENAME_SIGNALS);
    ASSERT_NO_FATAL_FAILURE(typeName("XX"));
    QTest::keyClick(tree().labelEdit(), Qt::Key_Escape);
    Stage::settle();
    EXPECT_EQ(tree().labelEdit(), nullptr);
    EXPECT_NE(item("LA_A2"), nullptr);

    // Focus loss: a click into the pane takes the typed name.
    click(item("LA_A3"));
    pane().OnCommand(ID_RENAME_SIGNALS);
    ASSERT_NO_FATAL_FAILURE(typeName("MOSI"));
    QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(450, 5));
    Stage::settle();
    EXPECT_EQ(device().label("MOSI"), item("MOSI") ? item("MOSI")->label : nullptr);
    EXPECT_NE(item("MOSI"), nullptr);
    EXPECT_EQ(tree().labelEdit(), nullptr);

    // Three checked signals take a counter each; a name another signal has (in any case) too.
    click(item("LA_A4"));
    click(item("LA_A5"), Qt::ControlModifier);
    click(item("LA_A6"), Qt::ControlModifier);
    pane().OnCommand(ID_RENAME_SIGNALS);
    ASSERT_NO_FATAL_FAILURE(typeName("DATA"));
    QTest::keyClick(tree().labelEdit(), Qt::Key_Enter);
    Stage::settle();
    for (const char* n : {"DATA0", "DATA1", "DATA2"})
        EXPECT_NE(item(n), nullptr) << n;
    click(item("LA_A7"));
    pane().OnCommand(ID_RENAME_SIGNALS);
    ASSERT_NO_FATAL_FAILURE(typeName("sclk"));
    QTest::keyClick(tree().labelEdit(), Qt::Key_Return);
    Stage::settle();
    EXPECT_NE(item("sclk0"), nullptr);

    // An empty name renames nothing and says why.
    click(item("LA_A8"));
    pane().OnCommand(ID_RENAME_SIGNALS);
    tree().labelEdit()->clear();
    QTest::keyClick(tree().labelEdit(), Qt::Key_Return);
    Stage::settle();
    EXPECT_NE(item("LA_A8"), nullptr);
    EXPECT_EQ(stage.host.boxes, (std::vector<unsigned>{IdsInvalidInput}));
}

TEST_F(ViewCommands, ABusIsDissolvedAndAnotherCreatedFromTheContextMenus) {
    SignalLabel* podA = device().label("LAPOD A");
    click(item("LAPOD A"));
    treeMenu(item("LAPOD A"), ID_TREE_DISSOLVE_BUS);
    Stage::settle();
    const auto& list = device().h.SignalLabelArray;
    EXPECT_EQ(std::find(list.begin(), list.end(), podA), list.end());
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"LA_A8", "LA_A7", "LA_A6", "LA_A5", "LA_A4", "LA_A3", "LA_A2",
                                                    "LA_A1", "LA_A0", "LAPOD B", "DSO"}));
    EXPECT_EQ(device().label("LA_A3")->pBus, nullptr);

    click(item("LA_A2"));
    click(item("LA_A1"), Qt::ControlModifier);
    click(item("LA_A0"), Qt::ControlModifier);
    treeMenu(item("LA_A0"), ID_TREE_CREATE_BUS);
    TreeItem* bus = item("LA_A[2:0]");
    ASSERT_NE(bus, nullptr);
    std::vector<std::string> members;
    for (const auto& m : bus->children)
        members.push_back(m->text);
    EXPECT_EQ(members, (std::vector<std::string>{"LA_A2", "LA_A1", "LA_A0"}));
    EXPECT_EQ(device().h.SignalLabelArray.back(), bus->label);
    // The next paint writes the members into the labels; the pane draws the bus's values.
    stage.repaintTrees();
    EXPECT_EQ(device().label("LA_A1")->pBus, bus->label);
    EXPECT_EQ(device().label("LA_A1")->FirstBit, 1);
    EXPECT_TRUE(bus->label->OnScreen[0]);
}

TEST_F(ViewCommands, ThreeSignalsDraggedAfterATargetLandBelowItInReverseOrder) {
    click(item("LAPOD A"));
    pane().OnCommand(ID_DELETE_BUSES);
    Stage::settle();
    click(item("LA_A7"));
    click(item("LA_A6"), Qt::ControlModifier);
    click(item("LA_A5"), Qt::ControlModifier);
    TreeItem* target = item("LA_A2");
    const QPoint from = rowPoint(item("LA_A7"));
    const int h = tree().model().rowHeight(target);
    const QPoint to(80, tree().model().rowTop(target) + h - h / 8); // the bottom quarter: after
    QTest::mousePress(&tree(), Qt::LeftButton, Qt::NoModifier, from);
    treeMove(from + QPoint(0, 4), Qt::LeftButton);
    treeMove(QPoint(80, (from.y() + to.y()) / 2), Qt::LeftButton);
    treeMove(to, Qt::LeftButton);
    EXPECT_EQ(tree().DropMode(), DropAfter);
    QTest::mouseRelease(&tree(), Qt::LeftButton, Qt::NoModifier, to);
    Stage::settle();
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"LA_A8", "LA_A4", "LA_A3", "LA_A2", "LA_A5", "LA_A6", "LA_A7",
                                                    "LA_A1", "LA_A0", "LAPOD B", "DSO"}));
    EXPECT_EQ(tree().CountCheckedItems(), 0);

    // Onto itself: refused with a beep, nothing moves.
    click(item("LA_A0"));
    const QPoint own = rowPoint(item("LA_A0"));
    QTest::mousePress(&tree(), Qt::LeftButton, Qt::NoModifier, own);
    treeMove(own + QPoint(0, 20), Qt::LeftButton);
    treeMove(own + QPoint(0, -2), Qt::LeftButton);
    QTest::mouseRelease(&tree(), Qt::LeftButton, Qt::NoModifier, own + QPoint(0, -2));
    Stage::settle();
    EXPECT_EQ(stage.host.beeps, 1);
    EXPECT_EQ(topLevel()[8], "LA_A0");
}

TEST_F(ViewCommands, ThePanesMenuGreysTheBarEntriesWithoutBarsAndListsThemWithBars) {
    while (settings().GetTimeBarCount() > 0)
        settings().RemoveLastTimeBar();
    std::map<unsigned, bool> enabled;
    onNextMenu([&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->data().isValid())
                enabled[a->data().toUInt()] = a->isEnabled();
        menu->close();
    });
    rightClickPane(QPoint(400, 200));
    EXPECT_FALSE(enabled.at(ID_PLACE_TIME_BAR_MENU));
    EXPECT_FALSE(enabled.at(ID_GO_TO_TIME_BAR_MENU));
    EXPECT_FALSE(enabled.at(ID_REMOVE_TIME_BAR));
    EXPECT_TRUE(enabled.at(ID_ADD_TIME_BAR));
    EXPECT_TRUE(enabled.at(ID_MODE_PAN));

    settings().AddTimeBar(sig.timeOf(950));
    settings().AddTimeBar(sig.timeOf(1000));
    std::vector<unsigned> placeEntries;
    QStringList goTexts;
    bool normalChecked = false;
    onNextMenu([&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (!a->menu())
                continue;
            for (QAction* s : a->menu()->actions()) {
                if (s->data().toInt() < ID_GO_TO_TIME_BAR_FIRST)
                    placeEntries.push_back(s->data().toUInt());
                else
                    goTexts << s->text();
            }
        }
        normalChecked = actionOf(menu, ID_MODE_NORMAL)->isChecked();
        clickEntry(menu, actionOf(menu, ID_MODE_PAN));
    });
    rightClickPane(QPoint(400, 200));
    EXPECT_EQ(placeEntries, (std::vector<unsigned>{140, 141}));
    EXPECT_EQ(goTexts, (QStringList{"entry 151", "entry 152"}));
    EXPECT_TRUE(normalChecked);
    EXPECT_EQ(pane().mouseMode(), MousePan);
}

TEST_F(ViewCommands, KeysRunTheirCommands) {
    const int zoom = pane().GetZoomIndex();
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> done;
        const char* what;
    };
    const int bars = settings().GetTimeBarCount();
    const Step steps[] = {
        {Qt::Key_F2, Qt::NoModifier, [&] { return pane().GetZoomIndex() == zoom - 1; }, "F2 zooms in"},
        {Qt::Key_F1, Qt::NoModifier, [&] { return pane().GetZoomIndex() == zoom; }, "F1 zooms out"},
        {Qt::Key_F4, Qt::NoModifier, [&] { return pane().mouseMode() == MouseZoomRect; }, "F4"},
        {Qt::Key_F5, Qt::NoModifier, [&] { return pane().mouseMode() == MouseZoomClick; }, "F5"},
        {Qt::Key_F6, Qt::NoModifier, [&] { return pane().mouseMode() == MousePan; }, "F6"},
        {Qt::Key_F7, Qt::NoModifier, [&] { return pane().mouseMode() == MouseNormal; }, "F7"},
        {Qt::Key_F10, Qt::NoModifier, [&] { return settings().GetTimeBarCount() == bars + 1; }, "F10 adds a bar"},
        {Qt::Key_F10, Qt::NoModifier, [&] { return settings().GetTimeBarCount() == bars + 2; }, "F10 again"},
        {Qt::Key_F11, Qt::NoModifier, [&] { return settings().GetTimeBarCount() == bars + 1; }, "F11 removes"},
        {Qt::Key_Insert, Qt::NoModifier, [&] { return pane().insertMode(); }, "Insert"},
        // Find with no signal checked: nothing is found (and find next asks for a signal).
        {Qt::Key_F8, Qt::NoModifier, [&] { return stage.host.boxes == std::vector<unsigned>{61449}; }, "F8"},
        {Qt::Key_F9, Qt::NoModifier,
         [&] {
             return stage.host.boxes == std::vector<unsigned>{61449, 61458, 61449};
         },
         "F9"},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&pane(), static_cast<Qt::Key>(s.key), s.mods);
        Stage::settle();
        EXPECT_TRUE(s.done()) << s.what;
    }

    // The arrows scroll one division; Home renders again where it is.
    const std::int64_t start = pane().GetStartPosition();
    QTest::keyClick(&pane(), Qt::Key_Right);
    EXPECT_EQ(pane().GetStartPosition(), start + pane().GetTimePerDiv());
    QTest::keyClick(&pane(), Qt::Key_Left);
    QTest::keyClick(&pane(), Qt::Key_Home);
    EXPECT_EQ(pane().GetStartPosition(), start);

    // Ctrl+C puts bar C at the pointer (it copies nothing); C scrolls to it.
    while (settings().GetTimeBarCount() < 4)
        settings().AddTimeBar(sig.timeOf(0));
    const QPoint at(300, 120);
    QCursor::setPos(pane().viewport()->mapToGlobal(at));
    QTest::keyClick(&pane(), Qt::Key_C, Qt::ControlModifier);
    Stage::settle();
    const std::int64_t c = settings().GetTimeBarTime(3);
    EXPECT_EQ(pane().rememberedPoint(), at);
    EXPECT_NEAR(static_cast<double>(c),
                static_cast<double>(start + at.x() * pane().GetPageSpan() / pane().viewScale().ClientWidth),
                static_cast<double>(pane().GetTimePerDiv()) / 10);
    pane().OnHScroll(SB_PAGEDOWN, 0);
    QTest::keyClick(&pane(), Qt::Key_C);
    Stage::settle();
    EXPECT_EQ(pane().GetStartPosition(), c - pane().GetHalfSpan());
}

TEST_F(ViewCommands, ThePropertySheetsOpenFromTheTreeAndThePane) {
    click(item("LA_A1"));
    treeMenu(item("LA_A1"), ID_TREE_PROPERTY_SETUP);
    EXPECT_TRUE(tree().IsActiveTree()); // the tree whose menu opened
    pane().OnCommand(ID_PROPERTY_SHEET);
    EXPECT_FALSE(tree().IsActiveTree()); // the pane's sheet shows every pane's signals
    pane().OnCommand(ID_VIEW_SETTINGS);
    EXPECT_EQ(stage.host.sheets, (std::vector<unsigned>{ID_PROPERTY_SHEET, ID_PROPERTY_SHEET, ID_VIEW_SETTINGS}));
}

TEST_F(ViewCommands, AStaleLabelDeletionChangesNothing) {
    const std::size_t before = device().h.SignalLabelArray.size();
    SignalLabel stray;
    stage.host.sink.post(MessageTarget(&pane()), WMU_DELETE_SIGNAL_LABEL, 0, reinterpret_cast<LParam>(&stray));
    Stage::settle();
    EXPECT_EQ(device().h.SignalLabelArray.size(), before);
}

// Qt shows a tooltip after the pointer rested for the style's wake-up delay: a short one here.
class QuickToolTips : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 10;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

TEST_F(ViewCommands, HoveringShowsTheValueUnderThePointer) {
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new QuickToolTips(QStyleFactory::create(styleName)));
    const SignalLabel& clock = *device().label("LA_A0");
    ASSERT_TRUE(clock.OnScreen[0]);
    const int y = py((clock.RowTop[0] + clock.RowBottom[0]) / 2);
    // Sample 1003 lies inside a high stretch of the clock (from 1000 to 1008).
    const int x = static_cast<int>(
        std::lround(Himetric::xToPixels(static_cast<int>(pane().viewScale().positionToX(sig.timeOf(1003) + 50)))));
    QTest::mouseMove(pane().viewport(), QPoint(x, y));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().valueToolTip() && pane().valueToolTip()->isVisible(); }, 2000));
    const QString text = pane().valueToolTip()->text();
    EXPECT_TRUE(text.startsWith("Time:")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nWidth:800.00000ns\nValue=1\nChannel:LA_A0")) << text.toStdString();

    // The picture: the pane with the tooltip where it shows.
    QImage shot = stage.grabWindow();
    {
        QPainter p(&shot);
        const QPoint tip = stage.window->mapFromGlobal(pane().valueToolTip()->pos());
        p.drawImage(tip, pane().valueToolTip()->grab().toImage());
    }
    saveScreen(shot, "tooltip.png");

    // Moving off the 3 x 3 pixels closes it; an analog row gives none.
    QTest::mouseMove(pane().viewport(), QPoint(x + 5, y));
    EXPECT_FALSE(pane().valueToolTip()->isVisible());
    const SignalLabel& analog = *device().label("DSO");
    ASSERT_TRUE(analog.OnScreen[0]);
    EXPECT_EQ(pane().ToolTipTextAt(QPoint(x, py((analog.RowTop[0] + analog.RowBottom[0]) / 2))), "");
    // A device writing its store gives none either.
    ASSERT_TRUE(StoreHandOver::takeForWrite(&device().h, 1000));
    EXPECT_EQ(pane().ToolTipTextAt(QPoint(x, y)), "");
    StoreHandOver::makeFree(&device().h);
    QApplication::setStyle(QStyleFactory::create(styleName));
}

} // namespace
