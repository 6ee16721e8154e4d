#pragma once
#include "text/ColorRef.h"

#include <QSize>
#include <QToolBar>

#include <vector>

class QComboBox;
class QWidgetAction;

// A toolbar of the main frame: buttons by command id with the images of a bitmap strip of the
// language bundle. A button's tool tip is the second line of its command's prompt string
// ("prompt\ntip"); the first line goes to the status bar. Clicking a button emits
// commandTriggered with its id.
class CNewToolBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr corvanta::COLORREF DefaultTransparentColor = 0xC0C0C0;

    explicit CNewToolBar(QWidget* parent = nullptr);

    // Makes one button per non-zero command id and a separator for each 0 (the places where a
    // toolbar puts its combo boxes); button k takes image k of the strip (separators take none).
    // The buttons are made again on a second call (another bitmap, another image size). False
    // when the bitmap is missing (the buttons are made without images).
    bool LoadToolBar(unsigned bitmapId, const std::vector<unsigned>& buttons, QSize imageSize = QSize(16, 16),
                     corvanta::COLORREF transparentColor = DefaultTransparentColor);
    // The drop-down height of a combo box placed on the toolbar.
    void SetToolBarComboBoxDropLength(QComboBox* combo, int visibleItems = 12);
    // Puts the toolbar's combo boxes on their separators again (after the buttons were made anew).
    virtual void PlaceComboBoxes() {}

    QAction* FindCommand(unsigned id) const;
    // The separator actions in order (where combo boxes go).
    std::vector<QAction*> Separators() const;
    const std::vector<unsigned>& Buttons() const { return m_buttons; }

Q_SIGNALS:
    void commandTriggered(unsigned id);

protected:
    // Puts a combo box on the separator that is item `item` of the buttons (a 0 of the list): the
    // separator gives way to the combo, which stands centred in the toolbar's height. `action`
    // keeps the combo's place between calls.
    void placeOnSeparator(QWidget* combo, QWidgetAction*& action, int item);

private:
    std::vector<unsigned> m_buttons;
    std::vector<QAction*> m_items; // one per entry of m_buttons
};
