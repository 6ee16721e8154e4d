#include "shell/MenuTemplates.h"
#include "shell/NewFrameWnd.h"
#include "shell/NewMenu.h"
#include "shell/NewStatusBar.h"
#include "shell/NewToolBar.h"
#include "shell/ProgramPaths.h"

#include "display/ViewMenus.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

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

// A menu as the user meets it: its title (none for a context menu) and the texts of its entries,
// in order. `id` names it: the string of its title in the menu bar, the menu id of a context menu.
struct ShownMenu {
    unsigned id = 0;
    QString title;
    std::vector<QString> entries;
};

// Every menu the program builds from a bundle: the menu bar (id 0), each of its popups as the
// frame loads them, and the context menus of the panes (180) and of the signal trees (147).
std::vector<ShownMenu> menusOf(const std::string& name) {
    BundleScope bundle(name);
    std::vector<ShownMenu> menus(1);
    CNewMenu bar;
    EXPECT_TRUE(bar.LoadMenuA(MainFrameMenuId));
    std::vector<unsigned> popupIds;
    for (const MenuTemplateItem& item : *FindMenuTemplate(MainFrameMenuId))
        if (item.kind == MenuTemplateItem::PopupBegin)
            popupIds.push_back(item.textId);
    std::size_t next = 0;
    const std::function<void(const QMenu&, const QString&)> add = [&](const QMenu& menu, const QString& title) {
        ShownMenu shown{next < popupIds.size() ? popupIds[next++] : 0, title, {}};
        for (const QAction* action : menu.actions())
            if (!action->isSeparator())
                shown.entries.push_back(action->text());
        menus.push_back(shown);
        for (const QAction* action : menu.actions())
            if (action->menu())
                add(*action->menu(), action->text());
    };
    for (const QAction* action : bar.actions()) {
        menus[0].entries.push_back(action->text());
        if (action->menu())
            add(*action->menu(), action->text());
    }
    const auto contextMenu = [&](unsigned id, const std::vector<corvanta::ViewMenuEntry>& entries) {
        ShownMenu shown{id, {}, {}};
        for (const corvanta::ViewMenuEntry& e : entries)
            if (e.textId)
                shown.entries.push_back(QString::fromStdString(bundle.bundle()->loadString(e.textId)));
        menus.push_back(shown);
    };
    contextMenu(180, corvanta::PaneContextMenu());
    contextMenu(147, corvanta::TreeContextMenu());
    return menus;
}

// The letter of an entry as Qt's menus read it (Alt and the letter in the menu bar, the letter in
// a popup); a null character when it has none.
QChar letterOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QChar() : QChar(static_cast<int>(key[0].key())).toUpper();
}

// An entry's text as a page names it: without its letter mark ("&", or "(&X)" after a Chinese
// text) and without the dots of an entry that opens a dialog.
QString plainText(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text.trimmed();
}

const char* const kBundles[] = {"YMSO_ENU", "YMSO_CHT", "YMSO_CHS"};

// Every command of a menu answers its own letter: with two on one letter, the letter only moves
// the highlight between them and runs neither.
TEST(MenuLetters, NoTwoEntriesOfAMenuShareALetter) {
    for (const char* name : kBundles) {
        const std::vector<ShownMenu> menus = menusOf(name);
        ASSERT_EQ(menus.size(), 9u) << name; // the bar, its six popups, two context menus
        for (const ShownMenu& menu : menus) {
            std::map<QChar, QStringList> byLetter;
            for (const QString& entry : menu.entries)
                if (const QChar letter = letterOf(entry); !letter.isNull())
                    byLetter[letter].push_back(entry);
            for (const auto& [letter, entries] : byLetter)
                EXPECT_EQ(entries.size(), 1) << name << " menu " << menu.id << " " << menu.title.toStdString() << ": "
                                             << entries.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// The hot-key page of each language lists every menu with the letters its bundle gives: one row
// per menu (marked with the menu's id), "Alt+<letter>" for a popup of the menu bar, then the
// menu's name and each entry that has a letter, named as the menu names it, with its letter.
TEST(MenuLetters, TheHotKeyPagesGiveTheLettersTheMenusHave) {
    for (const char* name : kBundles) {
        SCOPED_TRACE(name);
        const std::string page = "HotkeyHelp" + std::string(name).substr(4) + ".html";
        QFile file(QString::fromStdString(corvanta::shell::shareFilePath(page)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        std::map<unsigned, std::pair<QString, QString>> rows; // id: key cell, text cell
        const QRegularExpression row(QStringLiteral("<tr data-menu=\"(\\d+)\"><td class=\"key\">([^<]*)</td>"
                                                    "<td>([^<]*)</td></tr>"));
        for (auto it = row.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            rows[m.captured(1).toUInt()] = {m.captured(2), m.captured(3)};
        }
        const bool english = std::string(name) == "YMSO_ENU";
        const QString afterName = english ? QStringLiteral(": ") : QStringLiteral("：");
        const QString between = english ? QStringLiteral(", ") : QStringLiteral("、");
        const std::vector<ShownMenu> menus = menusOf(name);
        for (const ShownMenu& menu : menus) {
            if (menu.id == 0)
                continue; // the bar: each popup's row has its letter
            const auto found = rows.find(menu.id);
            ASSERT_NE(found, rows.end()) << "no row for menu " << menu.id;
            QStringList listed;
            for (const QString& entry : menu.entries)
                if (const QChar letter = letterOf(entry); !letter.isNull())
                    listed.push_back(plainText(entry) + QLatin1Char(' ') + letter);
            const QString text = found->second.second;
            const qsizetype colon = text.indexOf(afterName);
            ASSERT_GE(colon, 0) << text.toStdString();
            EXPECT_EQ(text.mid(colon + afterName.size()).toStdString(), listed.join(between).toStdString())
                << "menu " << menu.id;
            if (!menu.title.isEmpty()) {
                EXPECT_EQ(text.left(colon), plainText(menu.title));
                EXPECT_EQ(found->second.first, QStringLiteral("Alt+") + letterOf(menu.title));
            }
        }
        EXPECT_EQ(rows.size(), menus.size() - 1) << "a row for a menu the program does not have";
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
