/*
 * Hosts the view settings rows in a property grid and turns its clicks into cell edits.
 * OnInitDialog loads the row names and the on and off texts into m_texts, then lets
 * ViewPropertyRows fill the grid from the settings. OnOK closes any open edit and lets
 * ViewPropertyRows write the changed rows back. OnInitDialog must run before OnOK or AddOptionRow,
 * since both read m_texts.
 */
#include "shell/ViewPropertyPage.h"

#include "shell/PropertyListCtrl.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include "controls/SystemColors.h"

#include <QVBoxLayout>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::shell::ViewPropertyRows;
using namespace corvanta::shell;

CViewPropertyPage::CViewPropertyPage(CViewSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings) {
    m_grid = new CPropertyListCtrl(this);
    m_grid->setObjectName(QString::number(GridId));
    m_grid->SetOwner(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    connect(m_grid, &CPropertyListCtrl::clickedAt, this, &CViewPropertyPage::onGridClick);
    connect(m_grid, &CPropertyListCtrl::editRequested, this, &CViewPropertyPage::onEditRequested);
}

CViewPropertyPage::~CViewPropertyPage() = default;

bool CViewPropertyPage::OnInitDialog() {
    // names follows NameIds index by index, so names[i] is the name of row i.
    for (std::size_t i = 0; i < m_texts.names.size(); ++i)
        m_texts.names[i] = loadText(ViewPropertyRows::NameIds[i]).toStdString();
    m_texts.on = loadText(ids::ViewSettingsOn).toStdString();
    m_texts.off = loadText(ids::ViewSettingsOff).toStdString();
    m_grid->InsertColumns(loadText(ids::ViewSettingsColumns));
    m_grid->setFont(font());
    m_grid->SetMinimumRowHeight(15);
    ViewPropertyRows::Fill(m_grid->cells(), m_settings, m_texts, systemColor(SystemColor::WindowText),
                           systemColor(SystemColor::Window));
    m_grid->FitColumnsToTexts();
    return true;
}

// The row argument is ignored: the row is always appended, and the returned index says where it
// went.
int CViewPropertyPage::AddColorRow(int, unsigned nameId, corvanta::COLORREF colour, corvanta::COLORREF nameText,
                                   corvanta::COLORREF nameBack) {
    return ViewPropertyRows::AddColorRow(m_grid->cells(), loadText(nameId).toStdString(), colour, nameText, nameBack);
}

int CViewPropertyPage::AddOptionRow(int, unsigned nameId, int flag, corvanta::COLORREF nameText,
                                    corvanta::COLORREF nameBack) {
    // Any nonzero flag shows the on text.
    return ViewPropertyRows::AddOptionRow(m_grid->cells(), loadText(nameId).toStdString(), flag != 0, m_texts, nameText,
                                          nameBack);
}

void CViewPropertyPage::onGridClick(const QPoint& position) {
    const int row = m_grid->currentRow();
    QRect cell;
    // Only a click inside the value cell of the current row starts an edit; a click on the name
    // cell, or with no current row, does nothing.
    if (row >= 0 && m_grid->GetCellRect(row, 1, CPropertyListCtrl::LVIR_BOUNDS, &cell) && cell.contains(position))
        m_grid->StartCellEdit(row, 1);
}

void CViewPropertyPage::onEditRequested(int row) {
    m_grid->StartCellEdit(row, 1);
}

void CViewPropertyPage::OnOK() {
    // The open edit is finished first so that its value is in the cells before Store reads their
    // changed flags.
    m_grid->FinishEdit();
    ViewPropertyRows::Store(m_grid->cells(), m_settings, m_texts);
}
