// The main frame as the panes' and trees' host: the device list and facades, the settings, the
// splitter and the instrument tree bar.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/Property.h"
#include "shell/SettingsTextDevices.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/ViewPropertySheet.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/YWriterApp.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/Y_WriterView.h"

#include <stdexcept>

using namespace corvanta;

int CMainFrame::deviceCount() const {
    return GetTotalDeviceSize();
}

SharedMemControlHandle* CMainFrame::device(int index) const {
    return GetDevicePtr(index);
}

int CMainFrame::analogChannelCount(int device) const {
    return GetDevice_DSO_Class_Size(device);
}

double CMainFrame::softAmplifier(int device, int channel) const {
    return GetDeviceSoftAmplifier(device, channel);
}

int CMainFrame::dcOffset(int device, int channel) const {
    return GetDeviceDCOffsetValue(device, channel);
}

unsigned CMainFrame::lastDcOffset(int device, int channel) const {
    return GetDeviceLastDCOffsetValue(device, channel);
}

int CMainFrame::persistMode(int device) const {
    return GetDevicePersistMode(device);
}

int CMainFrame::drawLineMode(int device) const {
    return GetDeviceDrawLineMode(device);
}

CViewSettings& CMainFrame::viewSettings() {
    // The frame is never made without the application's settings; a bare frame (tests) gets its own.
    if (m_app && m_app->viewSettings)
        return *m_app->viewSettings;
    static CViewSettings standalone;
    return standalone;
}

std::string CMainFrame::formatTime(std::int64_t position) const {
    return unitFormatter().FormatTimeText(position);
}

void CMainFrame::showWaitError(const std::string& tag) {
    if (m_app)
        m_app->ShowErrorBox(shell::ids::WaitFailed, QString::fromStdString(tag));
}

void CMainFrame::setDocumentModified() {
    if (m_app)
        m_app->documentModified = 1;
}

void CMainFrame::showMessage(const std::string& text) {
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Warning;
    box.caption = QStringLiteral("Corvanta");
    box.text = QString::fromStdString(text);
    shell::showMessageBox(this, box);
}

QImage CMainFrame::treeItemImage(int imageIndex) const {
    return m_treeBar ? m_treeBar->treeImage(imageIndex) : QImage();
}

void CMainFrame::updateProbeListDialogs() {
    UpdateAllDeviceProbeListDlg();
}

int CMainFrame::splitterRows() const {
    return m_splitter ? m_splitter->GetRowCount() : 0;
}

int CMainFrame::splitterColumns() const {
    return m_splitter ? m_splitter->GetColumnCount() : 0;
}

CY_WriterView* CMainFrame::pane(int row, int column) const {
    return m_splitter ? m_splitter->GetPane(row, column) : nullptr;
}

CY_WriterView* CMainFrame::activePane() const {
    return m_splitter ? m_splitter->GetActivePane() : nullptr;
}

CInstrumentTreeCtrl* CMainFrame::paneTree(int row) const {
    return m_treeBar ? m_treeBar->GetTree(row) : nullptr;
}

CInstrumentTreeCtrl* CMainFrame::addTree() {
    return m_treeBar ? m_treeBar->AddTree() : nullptr;
}

QRect CMainFrame::treeBarClientRect() const {
    if (!m_treeBar || !m_treeBar->isVisible())
        return {};
    const QWidget* parent = m_treeBar->treeParent();
    QRect rect = parent->rect();
    // The trees line up with the pane rows: the rectangle starts where the first pane starts.
    if (const CY_WriterView* first = pane(0, 0)) {
        const int top = parent->mapFromGlobal(first->mapToGlobal(QPoint(0, 0))).y();
        rect.setTop(std::max(top, 0));
    }
    return rect;
}

int CMainFrame::deviceTabCount() const {
    const CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    return tabs ? tabs->count() : 0;
}

void CMainFrame::rebuildDeviceTabs(const std::vector<std::string>& sketchNames) {
    CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    if (!tabs)
        return;
    tabs->DeleteAllItems();
    tabs->AddTab(QStringLiteral("All"), nullptr);
    for (std::size_t i = 0; i < sketchNames.size(); ++i)
        tabs->AddTab(QString::fromStdString(sketchNames[i]), GetDevicePtr(static_cast<int>(i)));
    tabs->setCurrentIndex(0);
}

void CMainFrame::selectDeviceTab(int index) {
    if (CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr)
        tabs->setCurrentIndex(index);
}

void CMainFrame::placeDeviceTabStrip(const QRect& rect) {
    CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    if (!tabs)
        return;
    // Above the first tree, in the ruler's band beside the first pane row.
    const QRect parent = m_treeBar->treeParent()->rect();
    const int height = std::min(30, std::max(rect.top() + tabs->sizeHint().height(), tabs->sizeHint().height()));
    tabs->setGeometry(parent.left(), std::max(rect.top(), 0), parent.width(), height);
    tabs->raise();
}

bool CMainFrame::runViewPropertySheet(QWidget* parent) {
    CViewPropertySheet sheet(shell::loadText(shell::ids::ViewSettingsTitle), parent ? parent : this, 0, viewSettings());
    if (shell::runModal(sheet, [](QDialog& d) { d.reject(); }) != QDialog::Accepted)
        return false;
    // The colours and the grid belong to every pane; the one that asked redraws itself.
    forEachVisiblePane([parent](CY_WriterView* view) {
        if (view != parent)
            view->ReShow(1);
    });
    return true;
}

void CMainFrame::runSelectedSignalsSheet(QWidget* parent) {
    CProperty sheet(QString::fromLatin1(CProperty::Title), parent ? parent : this, 0, 0, -1, this,
                    shell::deviceManagerSettingsTexts());
    shell::runModal(sheet, [](QDialog& d) { d.reject(); });
}
