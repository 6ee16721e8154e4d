// The main frame as the panes' and trees' host: the device list and facades, the settings, the
// splitter and the instrument tree bar.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/BarStatusDlg.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/Property.h"
#include "shell/SettingsTextDevices.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/ViewPropertySheet.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/WindowMessageSink.h"
#include "shell/YWriterApp.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/VoltageCursorImageList.h"
#include "core/VoltageCursorRegistry.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/Y_WriterView.h"
#include "store/SharedMemControlHandle.h"

#include <QApplication>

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

// Without an application, or when it has no settings, every call returns the same function-local
// CViewSettings, built on first use, so changes made through one call persist for later calls.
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

std::string CMainFrame::formatTimeValue(double positions) const {
    return unitFormatter().FormatTimeValue(positions);
}

std::string CMainFrame::formatFrequency(double period) const {
    return unitFormatter().FormatFrequencyOfPeriod(period);
}

std::string CMainFrame::loadString(unsigned id) const {
    return shell::loadText(id).toStdString();
}

// The in/out arguments seed the dialog and are written back only when it is accepted; any other
// result returns false and leaves the caller's values as they were.
bool CMainFrame::askMeasurement(int& device, int& channel, int& firstBar, int& secondBar, int& type) {
    CBarStatusDlg dialog(this, this);
    dialog.SetValues(device, channel, firstBar, secondBar, type);
    // The callback given to runModal rejects the dialog, so any run that does not end in Accepted
    // counts as a cancel here.
    if (shell::runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted)
        return false;
    dialog.GetResult(device, channel, firstBar, secondBar, type);
    return true;
}

// ---- Voltage cursors: the device manager's registry ------------------------------------------------

std::vector<VoltageCursorMark> CMainFrame::voltageCursors(int paneRow) const {
    // Only cursors that have a signal become marks, and each mark keeps its registry position as
    // its index. For example, if three cursors exist and cursor 1 has no signal, the marks carry
    // indices 0 and 2. That index is what setVoltageCursorXOffset and setVoltageCursorPixel take.
    std::vector<VoltageCursorMark> marks;
    const int count = GetVoltageCursorBarArraySize();
    for (int i = 0; i < count; ++i) {
        VoltageCursorMark m;
        m.index = i;
        m.signal = GetVoltageCursorSignalSPtr(i);
        if (!m.signal)
            continue;
        m.show = GetVoltageCursorBarShowFlag(i);
        m.color = GetVoltageCursorColor(i);
        m.imageIndex = GetVoltageCursorImageIndex(i);
        // The vertical offset depends on the pane row asked for, so each row gets its own list of
        // marks. The horizontal marker offset is the same for every row.
        m.yOffset = GetVoltageCursorY_OffsetPixel(paneRow, i, 1);
        m.markerX = GetVoltageCursorX_OffsetPixel(i);
        m.name = GetVoltageCursorName(i);
        marks.push_back(std::move(m));
    }
    return marks;
}

void CMainFrame::setVoltageCursorXOffset(int index, int x) {
    SetVoltageCursorX_OffsetPixel(index, x);
}

QImage CMainFrame::voltageCursorImage(int imageIndex) const {
    const VoltageCursorImageList* list = GetDeviceVolCurImageListPtr();
    return list ? list->image(imageIndex) : QImage();
}

void CMainFrame::updateVoltageCursorOffsets() {
    UpdateAllDeviceVoltageCursorY_OffsetPixel();
}

bool CMainFrame::setVoltageCursorPixel(int paneRow, int index, int y) {
    // Any nonzero result from the registry counts as success.
    return SetVoltageCursorBarPixelToVoltage(paneRow, index, y) != 0;
}

void CMainFrame::publishVoltageCursorDrag(int hover, int dragging, int index) {
    // Does nothing when the registry has no cursor bar. While a drag is active, DragIndex names
    // the cursor being dragged; when no drag is active, it is reset to -1 whatever index was
    // passed.
    if (VoltageCursorStruct* bar = GetVoltageCursorBarArraySPtr()) {
        bar->HoverFlag = hover;
        bar->DragFlag = dragging;
        bar->DragIndex = dragging ? index : -1;
    }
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

void CMainFrame::showInputError(unsigned id) {
    if (m_app)
        m_app->ShowInputErrorBox(id, QString());
}

void CMainFrame::beep() {
    QApplication::beep();
}

SignalLabel* CMainFrame::addBus(int device, const std::string& name) {
    return AddBus(device, 1, 0, 4, name);
}

// A name counts as free only when the check over all devices reports no match (0). The label
// passed as ignore is handed on unchanged.
bool CMainFrame::signalNameFree(int device, const std::string& name, const SignalLabel* ignore) const {
    return AnyDeviceIsSameChannelName(name, device, ignore) == 0;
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
    // The result is an empty rectangle when the tree bar is missing or hidden. Callers then get no
    // area to lay trees out in.
    if (!m_treeBar || !m_treeBar->isVisible())
        return {};
    const QWidget* parent = m_treeBar->treeParent();
    QRect rect = parent->rect();
    // The trees line up with the pane rows: the rectangle starts where the first pane starts.
    if (const CY_WriterView* first = pane(0, 0)) {
        // The first pane's top-left corner is mapped into the trees' parent. A pane starting above
        // the parent, at y = -5 for example, is clamped to 0. A pane starting at y = 42 makes the
        // rectangle start at 42.
        const int top = parent->mapFromGlobal(first->mapToGlobal(QPoint(0, 0))).y();
        rect.setTop(std::max(top, 0));
    }
    return rect;
}

int CMainFrame::deviceTabCount() const {
    const CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    return tabs ? tabs->count() : 0;
}

// Tab 0 is always "All" with no device. Tab i+1 is bound to the device at list position i, so the
// names must come in device-list order. This is the same numbering OnRemoveDevice relies on when
// it removes tab index+1.
void CMainFrame::rebuildDeviceTabs(const std::vector<std::string>& sketchNames) {
    CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    if (!tabs)
        return;
    tabs->DeleteAllItems();
    tabs->AddTab(QStringLiteral("All"), nullptr);
    // A name with no matching listed device gets whatever GetDevicePtr returns for that index.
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
    // The strip takes its preferred height h, plus the rectangle's top when that top is positive,
    // and is capped at 30. For example, with h = 24: a top of 10 gives min(30, 34) = 30, while a
    // top of 0 or -3 gives 24.
    const int height = std::min(30, std::max(rect.top() + tabs->sizeHint().height(), tabs->sizeHint().height()));
    // The strip spans the parent's full width and is never placed above the parent's top edge.
    // Raising it keeps it over the first tree it overlaps.
    tabs->setGeometry(parent.left(), std::max(rect.top(), 0), parent.width(), height);
    tabs->raise();
}

// ---- The analysis bar's host ---------------------------------------------------------------------

MessageTarget CMainFrame::analysisBar() const {
    // With no analysis bar, the target is default-constructed, so posts aimed at it have no bar to
    // reach.
    return m_analysisBar ? shell::WindowMessageSink::targetOf(m_analysisBar) : MessageTarget{};
}

std::string CMainFrame::deviceSketchName(int device) const {
    return GetDeviceSketchName(device);
}

double CMainFrame::deviceSampleRate(int device) const {
    return GetDeviceSampleRate(device);
}

int CMainFrame::spectrumChannelCount(int device) const {
    return GetDeviceSpectrumSize(device);
}

int CMainFrame::spectrumShown(int device, int channel) const {
    return GetDeviceSpectrumShowWave(device, channel);
}

void CMainFrame::setSpectrumShown(int device, int channel, int show) {
    SetDeviceSpectrumShowWave(device, channel, show);
}

COLORREF CMainFrame::spectrumColor(int device, int channel) const {
    return GetDeviceSpectrumWaveColor(device, channel);
}

std::string CMainFrame::spectrumChannelName(int device, int channel) const {
    return GetDeviceSpectrumChannelName(device, channel);
}

double CMainFrame::levelToVolts(int device, int channel, double level) const {
    return DeviceADRealVoltageToRealVoltage(device, channel, level);
}

double CMainFrame::differenceToVolts(int device, int channel, double level) const {
    return DeviceAD_DifVoltageToRealDifVoltage(device, channel, level);
}

// Two routes lead to a read. If the render chain is drawing this device's store, the read goes
// ahead, because the device is held off until drawing ends. Otherwise the store's token is taken
// for the length of read, for up to waitMs.
bool CMainFrame::readCaptureResults(int device, const std::function<void()>& read, int waitMs) {
    // The render chain holds the store from the capture's announcement to its last pane: the
    // device waits for it and writes nothing meanwhile. Otherwise the token is taken for the
    // moment: the store is not had while the device is writing.
    SharedMemControlHandle* d = GetDevicePtr(device);
    // The predicate is handed to readStoreWithToken and is evaluated there rather than once here,
    // so the choice between the two routes is made at that point.
    return readStoreWithToken(d, read, waitMs, [this, d] { return storeHeldForDrawing(d); });
}

bool CMainFrame::readSpectrumInput(int device, int channel,
                                   const std::function<void(const double* block, int length)>& read) {
    // The pointer and length are fetched inside the callback, so they are read under the same
    // protection as the data itself. Both the callback and read are captured by reference, which
    // is sound only because the call completes before this function returns.
    return readCaptureResults(
        device, [&] { read(GetDeviceSpectrumDataPtr(device, channel), GetDeviceSpectrumDataLength(device, channel)); });
}

bool CMainFrame::readMeasurement(const AutoCalResultStatus* record, const std::function<void()>& read) {
    // Only a record that a listed device still owns is read.
    for (int d = 0; d < GetTotalDeviceSize(); ++d)
        for (int i = 0; i < GetDeviceAutoCalResultSize(d); ++i)
            if (GetDeviceAutoCalResultSPtr(d, i) == record)
                return readCaptureResults(d, read);
    return false;
}

int CMainFrame::runAnalysisDialog(QDialog& dialog) {
    return shell::runModal(dialog, [](QDialog& d) { d.reject(); });
}

int CMainFrame::languageIndex() const {
    // Without an application, language index 1 is reported.
    return m_app ? m_app->GetLanguageIndex() : 1;
}

void CMainFrame::showInfoBox(unsigned id) {
    if (m_app)
        m_app->ShowInfoBox(id, QString());
}

bool CMainFrame::runViewPropertySheet(QWidget* parent) {
    // The sheet edits the shared view settings; when no parent is given, the frame itself is the
    // sheet's parent.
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
    // As with the view sheet, the frame itself is the parent when none is given. The result of the
    // modal run is not used.
    CProperty sheet(QString::fromLatin1(CProperty::Title), parent ? parent : this, 0, 0, -1, this,
                    shell::deviceManagerSettingsTexts());
    shell::runModal(sheet, [](QDialog& d) { d.reject(); });
}
