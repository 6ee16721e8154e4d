#pragma once
#include "text/ColorRef.h"

#include <QMenu>

#include <vector>

// The menu of the main frame and its popups: a QMenu whose entries carry the command ids of the
// program (QAction::data), can show the images of a toolbar, and are built from the menu
// templates by id. The program-wide drawing switches are kept for the callers that set them; Qt
// draws the menus in the desktop's style.
class CNewMenu : public QMenu {
    Q_OBJECT
public:
    // Flags of AppendMenuA and DeleteMenu (the values the program passes).
    static constexpr unsigned MF_STRING = 0x0000;
    static constexpr unsigned MF_GRAYED = 0x0001;
    static constexpr unsigned MF_CHECKED = 0x0008;
    static constexpr unsigned MF_POPUP = 0x0010;
    static constexpr unsigned MF_SEPARATOR = 0x0800;
    static constexpr unsigned MF_BYCOMMAND = 0x0000;
    static constexpr unsigned MF_BYPOSITION = 0x0400;

    // A toolbar's images for the menu: the bitmap strip of the language bundle, the size of one
    // image, and the command ids in image order (0 entries are skipped, as the list's end mark).
    struct ToolBarDescription {
        unsigned bitmapId = 0;
        int imageWidth = 16;
        int imageHeight = 16;
        std::vector<unsigned> commands;
    };

    explicit CNewMenu(QWidget* parent = nullptr);
    CNewMenu(const QString& title, QWidget* parent = nullptr);

    // Appends an entry with a command id (MF_STRING, with MF_GRAYED and MF_CHECKED as given) or a
    // separator (MF_SEPARATOR); imageIndex is an image of the last LoadToolBar, -1 for none.
    bool AppendMenuA(unsigned flags, unsigned id, const QString& text, int imageIndex = -1);
    // Appends a popup entry that opens `popup` (taken over by this menu).
    bool AppendMenuA(CNewMenu* popup, const QString& text);
    // Removes an entry by command id (searching the popups too) or by position.
    bool DeleteMenu(unsigned idOrPosition, unsigned flags = MF_BYCOMMAND);
    // The popup at a position, or null.
    CNewMenu* GetSubMenu(int position) const;
    // Sets the text (when not empty) and image of the entry with that command id.
    bool ModifyODMenu(const QString& text, unsigned id, int imageIndex = -1);
    // Fills the menu from the menu template of that id (MenuTemplates.h); false for an unknown id.
    bool LoadMenuA(unsigned menuId);
    // Entries whose command ids the toolbar lists show its images; white-ish transparent colour
    // pixels become transparent. False when the bitmap is missing.
    bool LoadToolBar(const ToolBarDescription& description, corvanta::COLORREF transparentColor);
    // A title shown above the entries; flags and icon are kept for the caller.
    void SetMenuTitle(const QString& text, unsigned flags = 0, int iconId = -1);
    QString GetMenuTitle() const { return m_menuTitle; }
    void SetBitmapBackground(corvanta::COLORREF colour) { m_bitmapBackground = colour; }
    corvanta::COLORREF GetBitmapBackground() const { return m_bitmapBackground; }

    // The entry with that command id in this menu or its popups; null when none.
    QAction* FindCommand(unsigned id) const;
    // Every entry with a command id, popups included.
    std::vector<QAction*> CommandActions() const;
    static unsigned CommandId(const QAction* action);

    static void SetMenuDrawMode(int mode);
    static int GetMenuDrawMode();
    static void SetSelectDisableMode(int mode);
    static int GetSelectDisableMode();
    static void SetXpBlending(int on);
    static int GetXpBlending();
    static void SetAcceleratorsDraw(int on);
    static int GetAcceleratorsDraw();

private:
    std::vector<QImage> m_toolBarImages;
    QString m_menuTitle;
    corvanta::COLORREF m_bitmapBackground = 0xFFFFFFFF;
};
