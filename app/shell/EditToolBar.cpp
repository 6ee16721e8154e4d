/*
 * Sets up the edit toolbar's combo box at a fixed 100-pixel width and fills it with the display
 * host's time-per-division steps. The box is kept disabled: the constructor disables it, and every
 * idle update disables it again.
 */
#include "shell/EditToolBar.h"

#include "shell/NumberComboBox.h"

using namespace corvanta;

CEditToolBar::CEditToolBar(DisplayHost* host, QWidget* parent) : CNewToolBar(parent), m_host(host) {
    m_combo = new CNumberComboBox(this);
    m_combo->setObjectName(QString::number(ComboId));
    m_combo->setMinimumWidth(ComboWidth);
    m_combo->setMaximumWidth(ComboWidth);
    FillComboBox();
    m_combo->setEnabled(false);
}

void CEditToolBar::PlaceComboBoxes() {
    placeOnSeparator(m_combo, m_comboAction, 0);
}

void CEditToolBar::FillComboBox() {
    m_combo->FillTimePerDiv(m_host);
}

void CEditToolBar::OnIdleUpdate() {
    m_combo->setEnabled(false);
}
