/*
 * Shows device settings as an editable table and hands the edited values back to the modules
 * through a PropertySetupSession built over the grid's cells. OnInitDialog makes the image lists
 * and columns, picks the pane in selected-labels mode, creates the session and loads it. The
 * grid's signals drive editing: a click or key opens a value or colour editor, and the end of an
 * edit is checked at once in one-device mode. OnKillActive finishes the edit, applies the grid,
 * refreshes the trees and posts the refresh messages. Every session call runs between a successful
 * waitGate and displayGate()->set().
 */
#include "shell/WaveProperty.h"

#include "shell/BundleImages.h"
#include "shell/PropertyListCtrl.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/WavePropertyText.h"
#include "shell/YWriterApp.h"

#include "display/DisplayGate.h"
#include "display/DisplayHost.h"
#include "display/InstrumentTreeCtrl.h"
#include "kernel/Event.h"
#include "messages/Messages.h"

#include <QVBoxLayout>

using corvanta::shell::PropertySetupSession;
using corvanta::shell::WavePropertyText;
namespace kinds = corvanta::shell::kinds;

CWaveProperty::CWaveProperty(corvanta::DisplayHost* host, corvanta::shell::SettingsTextDevices* devices,
                             QWidget* parent)
    : QWidget(parent), m_host(host), m_devices(devices) {
    m_grid = new CPropertyListCtrl(this);
    m_grid->setObjectName(QString::number(GridId));
    m_grid->SetOwner(this);
    // Without a host the grid gets no view settings and the page still works.
    if (m_host)
        m_grid->SetViewSettings(&m_host->viewSettings());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    connect(m_grid, &CPropertyListCtrl::clickedAt, this, &CWaveProperty::onGridClick);
    connect(m_grid, &CPropertyListCtrl::editRequested, this, &CWaveProperty::onEditRequested);
    // Only the end of an in-place edit is handled: wParam carries the row and lParam the column.
    connect(m_grid, &CPropertyListCtrl::ownerMessage, this,
            [this](QWidget*, unsigned int message, quintptr wParam, qintptr lParam) {
                if (message == corvanta::WMU_INPLACE_EDIT_END)
                    onEditEnd(static_cast<int>(wParam), static_cast<int>(lParam));
            });
}

CWaveProperty::~CWaveProperty() = default;

void CWaveProperty::SetMode(int mode, int deviceIndex) {
    m_mode = mode;
    m_deviceIndex = deviceIndex;
}

// True means the caller holds the display gate and must release it with set(); on failure the host
// shows its wait error with the tag, and the caller skips its work.
bool CWaveProperty::waitGate(const char* tag) {
    if (corvanta::displayGate()->wait(-1))
        return true;
    if (m_host)
        m_host->showWaitError(tag);
    return false;
}

int CWaveProperty::activePane() const {
    if (!m_host)
        return -1;
    const CInstrumentTreeCtrl* first = m_host->paneTree(0);
    const CInstrumentTreeCtrl* second = m_host->paneTree(1);
    // The first tree is tested first, so pane 0 wins if both report active; -1 without a host or
    // without an active tree.
    if (first && first->IsActiveTree())
        return 0;
    if (second && second->IsActiveTree())
        return 1;
    return -1;
}

void CWaveProperty::ensureColumns() {
    // Idempotent, so ReadSettingsText can fill the grid before OnInitDialog has run.
    if (m_grid->columnCount() > 0)
        return;
    m_grid->InsertColumns(QString::fromLatin1(GridColumns));
    m_grid->setFont(font());
    m_grid->SetMinimumRowHeight(15);
}

bool CWaveProperty::OnInitDialog() {
    m_images1.emplace(QSize(27, 11));
    corvanta::shell::addSignalImages(*m_images1);
    m_images2.emplace(QSize(20, 20));
    corvanta::shell::addConditionImages(*m_images2);
    m_grid->SetImageList1(&*m_images1);
    m_grid->SetImageList2(&*m_images2);
    ensureColumns();
    // Only selected-labels mode is tied to a pane; -1 makes refreshTrees treat both panes.
    m_pane = m_mode == PropertySetupSession::SelectedLabels ? activePane() : -1;
    // Without devices no session exists, so onEditEnd and OnKillActive leave the grid alone.
    if (!m_devices)
        return true;
    m_session = std::make_unique<PropertySetupSession>(m_grid->cells(), *m_devices, m_mode, m_deviceIndex, m_pane);
    // If the gate cannot be had the page still opens, just without the loaded rows.
    if (waitGate("PropertySetup")) {
        m_session->Load();
        corvanta::displayGate()->set();
    }
    // The widths of the columns are a least: every item's value is readable in every language.
    m_grid->FitColumnsToTexts();
    // Loading is not a user change: only later edits make OnKillActive apply.
    m_grid->SetModified(false);
    return true;
}

void CWaveProperty::ReadSettingsText(const std::string& text) {
    ensureColumns();
    WavePropertyText::Read(m_grid->cells(), text);
}

std::string CWaveProperty::WriteSettingsText() const {
    return WavePropertyText::WriteDefaults(m_grid->cells());
}

// The check text depends only on the row; the column is ignored.
std::string CWaveProperty::WriteCheckText(int row, int) const {
    return WavePropertyText::WriteCheck(m_grid->cells(), row);
}

void CWaveProperty::onGridClick(const QPoint& position) {
    const QList<QTableWidgetItem*> selected = m_grid->selectedItems();
    // The first selected item's row, else the current row; -1 when there is neither.
    const int row = selected.isEmpty() ? m_grid->currentRow() : selected.front()->row();
    if (row < 0)
        return;
    // Column 0 (the item name) is never opened; a click inside a disabled value or colour cell
    // ends the search without an editor.
    for (int column : {1, 2}) {
        QRect cell;
        if (m_grid->GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &cell) && cell.contains(position)) {
            if (m_grid->GetEnabled(row, column))
                m_grid->StartCellEdit(row, column);
            return;
        }
    }
}

void CWaveProperty::onEditRequested(int row) {
    // The keyboard opens the row's value, else its colour.
    for (int column : {1, 2}) {
        const int kind = m_grid->GetCellType(row, column);
        // Spacer and text cells are passed over, and the value column is tried before the colour
        // column.
        if (kind != kinds::Spacer && kind != kinds::Text && m_grid->GetEnabled(row, column)) {
            m_grid->StartCellEdit(row, column);
            return;
        }
    }
}

void CWaveProperty::onEditEnd(int row, int column) {
    // Selected-labels mode checks nothing per edit; its changes are applied only when the page is
    // left.
    if (!m_session || m_mode != PropertySetupSession::OneDevice)
        return;
    if (!waitGate("PropertySetup"))
        return;
    const bool refused = m_session->CheckEdit(row, column);
    corvanta::displayGate()->set();
    // The refused row is selected after the gate has been released.
    if (refused)
        m_grid->SelectRow(row);
}

void CWaveProperty::refreshTrees() {
    if (!m_host)
        return;
    CInstrumentTreeCtrl* first = m_host->paneTree(0);
    CInstrumentTreeCtrl* second = m_host->paneTree(1);
    // m_pane -1 refreshes both trees; 0 or 1 refreshes only that pane's tree, e.g. m_pane 1 skips
    // the first tree.
    for (auto [tree, pane] : {std::pair{first, 0}, std::pair{second, 1}}) {
        if (!tree || (m_pane != pane && m_pane != -1))
            continue;
        tree->hLabelRewriteRequest.set();
        tree->update();
    }
}

bool CWaveProperty::OnKillActive() {
    m_grid->FinishEdit(); // a value still being typed when OK was pressed counts
    if (!m_session || !m_grid->GetModified())
        return true;
    // When the gate cannot be had the page is let go without applying.
    if (!waitGate("PropertySetup"))
        return true;
    const std::optional<int> refused = m_session->Apply();
    corvanta::MessageSink* sink = m_host ? m_host->messageSink() : nullptr;
    if (m_mode == PropertySetupSession::SelectedLabels)
        refreshTrees();
    corvanta::displayGate()->set();
    // The modified flag stays set, so leaving again applies the grid once more.
    if (refused) {
        m_grid->SelectRow(*refused);
        return false;
    }
    m_grid->SetModified(false);
    if (sink) {
        // The tree refresh goes to the main window only in one-device mode; the names and analysis
        // messages go in both modes.
        if (m_mode == PropertySetupSession::OneDevice)
            sink->post(m_host->mainWindow(), corvanta::WMU_SIGNAL_TREES_REFRESH, 1, 0);
        sink->post(m_host->analysisBar(), corvanta::WMU_SIGNAL_NAMES_CHANGED, 0, 0);
        sink->post(m_host->analysisBar(), corvanta::WMU_ANALYSIS_REFRESH, static_cast<corvanta::WParam>(-1), 0);
    }
    if (m_mode == PropertySetupSession::OneDevice) {
        // The application's info box when there is an application, else a plain message box titled
        // like the window.
        if (const CY_WriterApp* app = CY_WriterApp::GetApp())
            app->ShowInfoBox(AppliedMessageId, QString());
        else
            corvanta::shell::showMessageBox(
                this, {QMessageBox::Information, window()->windowTitle(), corvanta::shell::loadText(AppliedMessageId)});
    }
    return true;
}
