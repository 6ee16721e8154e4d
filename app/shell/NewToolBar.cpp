/*
 * Builds toolbar actions from a list of command ids, cutting each button's face from a horizontal
 * bitmap strip with one colour keyed to transparent. m_items stays parallel to m_buttons, so
 * placeOnSeparator can find a separator by its index in the id list. LoadToolBar ends by calling
 * the virtual PlaceComboBoxes, so a subclass puts its combos back after every rebuild. The
 * constructor turns each triggered action into commandTriggered through CNewMenu::CommandId, and
 * FindCommand looks actions up the same way.
 */
#include "shell/NewToolBar.h"

#include "resources/Resources.h"
#include "shell/NewMenu.h"
#include "shell/ShellUi.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QWidgetAction>

CNewToolBar::CNewToolBar(QWidget* parent) : QToolBar(parent) {
    connect(this, &QToolBar::actionTriggered, this, [this](QAction* action) {
        // An action whose command id is 0 emits nothing.
        if (const unsigned id = CNewMenu::CommandId(action))
            Q_EMIT commandTriggered(id);
    });
}

bool CNewToolBar::LoadToolBar(unsigned bitmapId, const std::vector<unsigned>& buttons, QSize imageSize,
                              corvanta::COLORREF transparentColor) {
    // Removes the old actions so a second call rebuilds instead of appending; m_items is emptied
    // to match.
    clear();
    m_buttons = buttons;
    m_items.clear();
    setIconSize(imageSize);
    // ARGB32 gives the faces an alpha channel, so a keyed pixel set to 0 becomes fully
    // transparent.
    const QImage strip = corvanta::resources::loadImage(bitmapId).convertToFormat(QImage::Format_ARGB32);
    // Only the RGB bits are compared below, so the strip's alpha does not affect the keying.
    const QRgb clear = qRgb(corvanta::GetRValue(transparentColor), corvanta::GetGValue(transparentColor),
                            corvanta::GetBValue(transparentColor));
    // Counts buttons only; for ids {10, 0, 11} at 16 px, 10 takes x 0 and 11 takes x 16.
    int image = 0;
    for (unsigned id : buttons) {
        if (id == 0) {
            m_items.push_back(addSeparator());
            continue;
        }
        QAction* action = addAction(QString());
        m_items.push_back(action);
        action->setData(id);
        QString prompt;
        if (corvanta::shell::findText(id, prompt)) {
            // "Open file\nOpen" gives the status tip "Open file" and the tool tip and text "Open";
            // without a second line the tool tip repeats the first.
            action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
            const QString tip = prompt.section(QLatin1Char('\n'), 1, 1);
            action->setToolTip(tip.isEmpty() ? action->statusTip() : tip);
            action->setText(action->toolTip());
        }
        const int x = image * imageSize.width();
        // A button whose slice would run past the strip's right edge is left without an icon.
        if (!strip.isNull() && x + imageSize.width() <= strip.width()) {
            // The height is clipped to the strip, so a shorter strip gives shorter faces.
            QImage face = strip.copy(x, 0, imageSize.width(), std::min(imageSize.height(), strip.height()));
            for (int py = 0; py < face.height(); ++py)
                for (int px = 0; px < face.width(); ++px)
                    if ((face.pixel(px, py) & 0xFFFFFF) == (clear & 0xFFFFFF))
                        face.setPixel(px, py, 0);
            action->setIcon(QIcon(QPixmap::fromImage(face)));
        }
        ++image;
    }
    PlaceComboBoxes();
    // The buttons exist either way; false only tells that no images were found.
    return !strip.isNull();
}

void CNewToolBar::placeOnSeparator(QWidget* combo, QWidgetAction*& action, int item) {
    // Any index that does not name a separator of the current list is ignored.
    if (!combo || item < 0 || item >= static_cast<int>(m_items.size()) || !m_items[static_cast<std::size_t>(item)] ||
        !m_items[static_cast<std::size_t>(item)]->isSeparator())
        return;
    QAction* separator = m_items[static_cast<std::size_t>(item)];
    // The widget action is made once and reused on later calls, so the combo keeps a single owner
    // across rebuilds.
    if (!action) {
        action = new QWidgetAction(this);
        action->setDefaultWidget(combo);
    }
    insertAction(separator, action);
    // The separator stays in the list but is hidden, so the combo takes its place.
    separator->setVisible(false);
    combo->show();
}

void CNewToolBar::SetToolBarComboBoxDropLength(QComboBox* combo, int visibleItems) {
    if (combo)
        combo->setMaxVisibleItems(std::max(visibleItems, 1));
}

QAction* CNewToolBar::FindCommand(unsigned id) const {
    for (QAction* action : actions())
        if (CNewMenu::CommandId(action) == id)
            return action;
    return nullptr;
}

std::vector<QAction*> CNewToolBar::Separators() const {
    std::vector<QAction*> found;
    for (QAction* action : actions())
        if (action->isSeparator())
            found.push_back(action);
    return found;
}
