#include "shell/MenuTemplates.h"
#include "shell/NewFrameWnd.h"
#include "shell/NewMenu.h"
#include "shell/NewStatusBar.h"
#include "shell/NewToolBar.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QMenuBar>
#include <QSignalSpy>

using namespace corvanta::shell;

namespace {

TEST(MenuLayer, TheFrameMenuComesFromItsTemplateInTheBundlesLanguage) {
    BundleScope bundle("YMSO_CHT");
    CNewMenu menu;
    ASSERT_TRUE(menu.LoadMenuA(MainFrameMenuId));
    EXPECT_FALSE(menu.LoadMenuA(999));
    ASSERT_EQ(menu.actions().size(), 6);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("檔案(&F)"));
    QAction* runAll = menu.FindCommand(cmd::RunAll);
    ASSERT_NE(runAll, nullptr);
    EXPECT_EQ(runAll->text(), QStringLiteral("全部執行(&R)"));
    EXPECT_EQ(runAll->statusTip(), QStringLiteral("啟動所有儀器"));
    CNewMenu* device = menu.GetSubMenu(3);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->FindCommand(cmd::RunAll), runAll);
    EXPECT_EQ(menu.GetSubMenu(9), nullptr);

    // Every command of the template has its text and its prompt in all three languages.
    for (const char* name : {"YMSO_ENU", "YMSO_CHT", "YMSO_CHS"}) {
        auto b = corvanta::LanguageBundle::load(name);
        ASSERT_TRUE(b) << name;
        for (const MenuTemplateItem& item : *FindMenuTemplate(MainFrameMenuId)) {
            if (item.kind == MenuTemplateItem::Separator || item.kind == MenuTemplateItem::PopupEnd)
                continue;
            EXPECT_TRUE(b->hasString(item.textId)) << name << " " << item.textId;
            if (item.kind == MenuTemplateItem::Command && item.commandId != cmd::FileMruFirst) {
                EXPECT_TRUE(b->hasString(item.commandId)) << name << " " << item.commandId;
            }
        }
    }
}

TEST(MenuLayer, EntriesAreAddedRemovedAndChanged) {
    CNewMenu menu;
    menu.AppendMenuA(CNewMenu::MF_STRING, 151, QStringLiteral("T"));
    menu.AppendMenuA(CNewMenu::MF_SEPARATOR, 0, QString());
    menu.AppendMenuA(CNewMenu::MF_STRING | CNewMenu::MF_GRAYED | CNewMenu::MF_CHECKED, 152, QStringLiteral("A"));
    auto* popup = new CNewMenu;
    popup->AppendMenuA(CNewMenu::MF_STRING, 153, QStringLiteral("B"));
    EXPECT_TRUE(menu.AppendMenuA(popup, QStringLiteral("More")));
    EXPECT_EQ(menu.CommandActions().size(), 3u);
    EXPECT_FALSE(menu.FindCommand(152)->isEnabled());
    EXPECT_TRUE(menu.FindCommand(152)->isChecked());
    EXPECT_TRUE(menu.ModifyODMenu(QStringLiteral("Bar B"), 153));
    EXPECT_EQ(menu.FindCommand(153)->text(), "Bar B");
    EXPECT_TRUE(menu.DeleteMenu(153));
    EXPECT_EQ(menu.FindCommand(153), nullptr);
    EXPECT_TRUE(menu.DeleteMenu(0, CNewMenu::MF_BYPOSITION));
    EXPECT_EQ(menu.FindCommand(151), nullptr);
    EXPECT_FALSE(menu.DeleteMenu(99, CNewMenu::MF_BYPOSITION));
    EXPECT_FALSE(menu.DeleteMenu(4711));

    CNewMenu::SetMenuDrawMode(10);
    EXPECT_EQ(CNewMenu::GetMenuDrawMode(), 10);
    menu.SetMenuTitle(QStringLiteral("Corvanta"), 0x62, -1);
    EXPECT_EQ(menu.GetMenuTitle(), "Corvanta");
}

TEST(MenuLayer, ToolbarButtonsTakeTheirImagesTipsAndCommands) {
    BundleScope bundle("YMSO_ENU");
    CNewToolBar toolBar;
    // The LED icons stand in for a strip here: 18 pixels wide, one image each.
    EXPECT_TRUE(toolBar.LoadToolBar(4021, {57600, 0, 57601}, QSize(18, 18)));
    ASSERT_EQ(toolBar.actions().size(), 3);
    EXPECT_EQ(toolBar.Separators().size(), 1u);
    QAction* open = toolBar.FindCommand(57601);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), "Open");
    EXPECT_EQ(open->statusTip(), "Open an existing document");
    EXPECT_FALSE(toolBar.FindCommand(57600)->icon().isNull());
    EXPECT_TRUE(open->icon().isNull()); // the strip holds one image only
    QSignalSpy commands(&toolBar, &CNewToolBar::commandTriggered);
    open->trigger();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toUInt(), 57601u);
    EXPECT_FALSE(toolBar.LoadToolBar(9999, {57600}));
    EXPECT_EQ(toolBar.actions().size(), 1);
}

TEST(MenuLayer, StatusBarPanesAreFoundByPlace) {
    BundleScope bundle("YMSO_ENU");
    CNewStatusBar bar;
    bar.SetIndicators({0, 59137, 59138, 59140, 129, 194});
    bar.resize(800, 24);
    bar.show();
    EXPECT_EQ(bar.GetPaneCount(), 6);
    EXPECT_EQ(bar.GetPaneText(1), "CAP");
    QRect rect;
    EXPECT_TRUE(bar.GetItemRect(5, rect));
    EXPECT_FALSE(bar.GetItemRect(6, rect));
    EXPECT_TRUE(rect.isNull());
    bar.SetPaneText(4, QStringLiteral("1.00000us"));
    EXPECT_EQ(bar.GetPaneText(4), "1.00000us");
}

TEST(MenuLayer, FrameCommandsEndInOnCommandOnce) {
    BundleScope bundle("YMSO_ENU");
    CNewFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(MainFrameMenuId));
    QSignalSpy commands(&frame, &CNewFrameWnd::commandTriggered);
    QAction* action = frame.FindMenuCommand(cmd::FindDevices);
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toUInt(), cmd::FindDevices);
    frame.UpdateMenuCommands(); // nobody handles anything in the bare frame
    EXPECT_FALSE(action->isEnabled());
}

} // namespace
