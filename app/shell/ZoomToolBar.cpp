/*
 * Keeps a combo of time-per-division steps in step with the DisplayHost's active pane and turns an
 * entry chosen in it into a zoom of that pane. Zoom and focus requests reach the pane only as
 * messages posted through the host's message sink. Leaving the combo commits its entry, and the
 * idle update rewrites it only while the keyboard is elsewhere.
 */
#include "shell/ZoomToolBar.h"

#include "shell/NumberComboBox.h"

#include "display/DisplayHost.h"
#include "display/Y_WriterView.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"

#include <QApplication>

using namespace corvanta;

CZoomToolBar::CZoomToolBar(DisplayHost* host, QWidget* parent) : CNewToolBar(parent), m_host(host) {
    m_combo = new CNumberComboBox(this);
    m_combo->setObjectName(QString::number(ComboId));
    m_combo->setMinimumWidth(ComboWidth);
    m_combo->setMaximumWidth(ComboWidth);
    m_combo->focusToView = [this] { focusToView(); };
    // Signals are blocked so that clearing the selection and restoring the text cannot themselves
    // count as a choice.
    m_combo->cancelled = [this] {
        // Escape changes nothing: the list's selection goes, the pane's step comes back.
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(-1);
        if (CY_WriterView* view = m_host ? m_host->activePane() : nullptr)
            m_combo->setEditText(QString::fromStdString(m_host->formatTime(view->GetTimePerDiv())));
    };
    m_combo->focusLost = [this] { onFocusLost(); };
    // The list closing sends the keyboard back to the pane.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { focusToView(); });
    FillComboBox();
}

CZoomToolBar::~CZoomToolBar() {
    m_combo->focusToView = nullptr;
    m_combo->cancelled = nullptr;
    m_combo->focusLost = nullptr;
    m_combo->disconnect(this);
}

void CZoomToolBar::PlaceComboBoxes() {
    placeOnSeparator(m_combo, m_comboAction, 1);
    // 200 / 15 gives 13 by integer division.
    SetToolBarComboBoxDropLength(m_combo, ComboDropHeight / 15);
}

void CZoomToolBar::FillComboBox() {
    m_combo->FillTimePerDiv(m_host);
}

void CZoomToolBar::OnIdleUpdate() {
    // Skipped while the user is typing in the combo, so an idle pass never overwrites an
    // unfinished entry.
    if (!m_host || m_combo->hasFocus() || m_combo->isAncestorOf(QApplication::focusWidget()))
        return;
    const CY_WriterView* view = m_host->activePane();
    if (!view)
        return;
    const QString text = QString::fromStdString(m_host->formatTime(view->GetTimePerDiv()));
    if (m_combo->currentText() != text) {
        const QSignalBlocker block(m_combo);
        // findText gives -1 for a text not in the list, which leaves no entry selected while the
        // text still shows.
        m_combo->setCurrentIndex(m_combo->findText(text));
        m_combo->setEditText(text);
    }
}

void CZoomToolBar::onFocusLost() {
    const int index = m_combo->GetValidSelection();
    CY_WriterView* view = m_host ? m_host->activePane() : nullptr;
    // A negative index means the edit holds no valid step, and an absent or hidden pane takes no
    // zoom.
    if (index < 0 || !view || !view->isVisible())
        return;
    // The pane's own step (the text the combo shows while nothing was chosen) changes nothing.
    if (index == view->GetZoomIndex() && view->GetTimePerDiv() == m_host->viewSettings().GetTimePerDivEntry(index))
        return;
    // Posted rather than called, with the step index carried as the wParam.
    if (MessageSink* sink = m_host->messageSink())
        sink->post(MessageTarget(view), WMU_SET_ZOOM_INDEX, static_cast<WParam>(index), 0);
}

void CZoomToolBar::focusToView() {
    CY_WriterView* view = m_host ? m_host->activePane() : nullptr;
    if (view && m_host->messageSink())
        m_host->messageSink()->post(MessageTarget(view), WMU_VIEW_SET_FOCUS, 0, 0);
}
