/*
 * A QMenu whose entries carry the program's command ids in QAction::data, filled from a menu
 * template or appended one at a time. LoadMenuA walks the template with a stack of open popups.
 * LoadToolBar cuts a bitmap strip into images kept in m_toolBarImages; an imageIndex in
 * AppendMenuA and ModifyODMenu refers to these, so LoadToolBar must run first for icons to appear.
 * Lookups by id search popups breadth-first, and CommandId treats 0 as no command. The drawing
 * switches are file-wide values shared by every menu, only stored and given back.
 */
#include "shell/NewMenu.h"

#include "resources/Resources.h"
#include "shell/MenuTemplates.h"
#include "shell/ShellUi.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {
int g_menuDrawMode = 0;
int g_selectDisableMode = 0;
int g_xpBlending = 0;
int g_acceleratorsDraw = 0;

// Cuts a strip into images of the given size; pixels of the transparent colour become clear.
std::vector<QImage> cutStrip(const QImage& strip, int width, int height, corvanta::COLORREF transparent) {
    // Images are cut left to right and a remainder narrower than width is dropped: a 100-pixel
    // strip cut at 16 gives 6 images and leaves the last 4 columns unused.
    std::vector<QImage> images;
    if (strip.isNull() || width <= 0 || height <= 0)
        return images;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb clear =
        qRgb(corvanta::GetRValue(transparent), corvanta::GetGValue(transparent), corvanta::GetBValue(transparent));
    for (int x = 0; x + width <= argb.width(); x += width) {
        QImage image = argb.copy(x, 0, width, std::min(height, argb.height()));
        // The comparison masks off alpha, so only the RGB values must match; a matching pixel
        // becomes 0, fully transparent.
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px)
                if ((image.pixel(px, py) & 0xFFFFFF) == (clear & 0xFFFFFF))
                    image.setPixel(px, py, 0);
        images.push_back(image);
    }
    return images;
}
} // namespace

CNewMenu::CNewMenu(QWidget* parent) : QMenu(parent) {}

CNewMenu::CNewMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

bool CNewMenu::AppendMenuA(unsigned flags, unsigned id, const QString& text, int imageIndex) {
    // A separator ignores id, text and image.
    if (flags & MF_SEPARATOR) {
        addSeparator();
        return true;
    }
    QAction* action = addAction(text);
    action->setData(id);
    action->setEnabled(!(flags & MF_GRAYED));
    // Without MF_CHECKED the entry is not checkable at all.
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    // An index outside the last LoadToolBar's images leaves the entry without an icon rather than
    // failing.
    if (imageIndex >= 0 && imageIndex < static_cast<int>(m_toolBarImages.size()))
        action->setIcon(QIcon(QPixmap::fromImage(m_toolBarImages[static_cast<std::size_t>(imageIndex)])));
    return true;
}

bool CNewMenu::AppendMenuA(CNewMenu* popup, const QString& text) {
    if (!popup)
        return false;
    // The popup's own window flags are passed along, since setParent with a parent alone resets
    // them and the menu would no longer be a popup window.
    popup->setParent(this, popup->windowFlags());
    popup->setTitle(text);
    addMenu(popup);
    return true;
}

bool CNewMenu::DeleteMenu(unsigned idOrPosition, unsigned flags) {
    // Positions count separators and popup entries too, and only this menu's direct entries.
    if (flags & MF_BYPOSITION) {
        const QList<QAction*> all = actions();
        if (idOrPosition >= static_cast<unsigned>(all.size()))
            return false;
        QAction* action = all[static_cast<int>(idOrPosition)];
        removeAction(action);
        if (QMenu* sub = action->menu())
            sub->deleteLater();
        else if (action->parent() == this)
            action->deleteLater();
        return true;
    }
    // FindCommand searches in the same breadth-first order as the loop below, so the loop reaches
    // the same entry.
    QAction* action = FindCommand(idOrPosition);
    if (!action)
        return false;
    // Remove it from whichever menu of this tree shows it.
    std::vector<QMenu*> menus = {this};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        for (QAction* a : menus[i]->actions()) {
            if (a == action) {
                menus[i]->removeAction(a);
                // Only an action this menu created, and so owns, is deleted; one added from
                // elsewhere is just taken off.
                if (a->parent() == menus[i])
                    a->deleteLater();
                return true;
            }
            if (a->menu())
                menus.push_back(a->menu());
        }
    }
    return false;
}

CNewMenu* CNewMenu::GetSubMenu(int position) const {
    const QList<QAction*> all = actions();
    // Also null when the entry at that position opens a popup that is not a CNewMenu.
    if (position < 0 || position >= all.size())
        return nullptr;
    return qobject_cast<CNewMenu*>(all[position]->menu());
}

bool CNewMenu::ModifyODMenu(const QString& text, unsigned id, int imageIndex) {
    QAction* action = FindCommand(id);
    if (!action)
        return false;
    if (!text.isEmpty())
        action->setText(text);
    if (imageIndex >= 0 && imageIndex < static_cast<int>(m_toolBarImages.size()))
        action->setIcon(QIcon(QPixmap::fromImage(m_toolBarImages[static_cast<std::size_t>(imageIndex)])));
    return true;
}

bool CNewMenu::LoadMenuA(unsigned menuId) {
    const auto* items = corvanta::shell::FindMenuTemplate(menuId);
    if (!items)
        return false;
    // Cleared first so that loading again replaces the entries instead of adding to them.
    clear();
    std::vector<CNewMenu*> stack = {this};
    for (const corvanta::shell::MenuTemplateItem& item : *items) {
        using Kind = corvanta::shell::MenuTemplateItem::Kind;
        CNewMenu* menu = stack.back();
        switch (item.kind) {
        case Kind::PopupBegin: {
            // The popup entry itself carries no command id; a PopupBegin's commandId is not stored
            // here.
            auto* popup = new CNewMenu(corvanta::shell::loadText(item.textId), menu);
            menu->addMenu(popup);
            stack.push_back(popup);
            break;
        }
        case Kind::PopupEnd:
            // The root is never popped, so a surplus PopupEnd cannot leave the stack empty.
            if (stack.size() > 1)
                stack.pop_back();
            break;
        case Kind::Separator:
            menu->addSeparator();
            break;
        case Kind::Command: {
            QAction* action = menu->addAction(corvanta::shell::loadText(item.textId));
            action->setData(item.commandId);
            // The command's prompt ("prompt\ntip") goes to the status bar.
            QString prompt;
            if (corvanta::shell::findText(item.commandId, prompt))
                action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
            break;
        }
        }
    }
    return true;
}

bool CNewMenu::LoadToolBar(const ToolBarDescription& description, corvanta::COLORREF transparentColor) {
    const QImage strip = corvanta::resources::loadImage(description.bitmapId);
    if (strip.isNull())
        return false;
    // The images are replaced even when the strip is narrower than one image, which leaves none;
    // the call still reports success.
    m_toolBarImages = cutStrip(strip, description.imageWidth, description.imageHeight, transparentColor);
    std::size_t image = 0;
    for (unsigned id : description.commands) {
        // A 0 id uses up no image.
        if (id == 0)
            continue;
        if (image >= m_toolBarImages.size())
            break;
        if (QAction* action = FindCommand(id))
            action->setIcon(QIcon(QPixmap::fromImage(m_toolBarImages[image])));
        // Every nonzero id uses up an image whether or not an entry has it, which keeps the images
        // in line with the list.
        ++image;
    }
    return true;
}

void CNewMenu::SetMenuTitle(const QString& text, unsigned, int) {
    m_menuTitle = text;
    setTitle(text);
}

QAction* CNewMenu::FindCommand(unsigned id) const {
    // The first match in breadth-first order wins when an id appears more than once.
    for (QAction* action : CommandActions())
        if (CommandId(action) == id)
            return action;
    return nullptr;
}

std::vector<QAction*> CNewMenu::CommandActions() const {
    std::vector<QAction*> found;
    std::vector<const QMenu*> menus = {this};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        for (QAction* action : menus[i]->actions()) {
            if (action->menu())
                menus.push_back(action->menu());
            if (CommandId(action) != 0)
                found.push_back(action);
        }
    }
    return found;
}

unsigned CNewMenu::CommandId(const QAction* action) {
    bool ok = false;
    // A null action, an action without data, or data that does not convert to an unsigned all give
    // 0.
    const unsigned id = action ? action->data().toUInt(&ok) : 0;
    return ok ? id : 0;
}

void CNewMenu::SetMenuDrawMode(int mode) {
    g_menuDrawMode = mode;
}
int CNewMenu::GetMenuDrawMode() {
    return g_menuDrawMode;
}
void CNewMenu::SetSelectDisableMode(int mode) {
    g_selectDisableMode = mode;
}
int CNewMenu::GetSelectDisableMode() {
    return g_selectDisableMode;
}
void CNewMenu::SetXpBlending(int on) {
    g_xpBlending = on;
}
int CNewMenu::GetXpBlending() {
    return g_xpBlending;
}
void CNewMenu::SetAcceleratorsDraw(int on) {
    g_acceleratorsDraw = on;
}
int CNewMenu::GetAcceleratorsDraw() {
    return g_acceleratorsDraw;
}
