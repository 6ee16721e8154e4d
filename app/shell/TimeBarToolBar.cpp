/*
 * Keeps a combo box of the host's time bars in step with the view settings and turns a choice in
 * it into a jump of the active pane. The constructor builds the combo and routes its end-of-edit
 * message to OnChoice. OnIdleUpdate, called again and again, rebuilds the list through refill when
 * the bar count or the drag's list-changed flag calls for it, then selects the current bar. Every
 * change made from code runs under a QSignalBlocker, so the combo stays silent unless the user
 * changes it.
 */
#include "shell/TimeBarToolBar.h"

#include "shell/MarkerImages.h"

#include "controls/ImageComboBox.h"
#include "display/DisplayHost.h"
#include "display/Y_WriterView.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"

#include <QAbstractItemView>

using namespace corvanta;

CTimeBarToolBar::CTimeBarToolBar(DisplayHost* host, QWidget* parent) : CNewToolBar(parent), m_host(host) {
    m_combo = new CImageComboBox(this);
    m_combo->setObjectName(QString::number(ComboId));
    m_combo->SetItemStyle(CImageComboBox::StyleImageAndText);
    m_combo->setEditable(false);
    m_combo->setMinimumWidth(ComboWidth);
    m_combo->setMaximumWidth(ComboWidth);
    m_combo->view()->setMinimumHeight(0);
    m_combo->setFocusPolicy(Qt::StrongFocus);
    // Of the combo's owner messages, only WMU_INPLACE_EDIT_END counts as a choice; every other
    // message is ignored.
    connect(m_combo, &CImageComboBox::ownerMessage, this, [this](QWidget*, unsigned message, quintptr, qintptr) {
        if (message == WMU_INPLACE_EDIT_END)
            OnChoice();
    });
}

void CTimeBarToolBar::PlaceComboBoxes() {
    placeOnSeparator(m_combo, m_comboAction, 1);
    // The drop length is given in items: the drop height in pixels divided by the item height,
    // with integer division.
    SetToolBarComboBoxDropLength(m_combo, ComboDropHeight / CImageComboBox::ImageItemHeight);
}

void CTimeBarToolBar::refill() {
    const CViewSettings& settings = m_host->viewSettings();
    // The markers as the settings have them now (the main frame makes them after the bundle is
    // current).
    if (m_markers.count() == 0) {
        // The marker list is built only while it is still empty, so later refills keep the first
        // one built.
        m_markers = shell::markerImageListFor(settings);
        m_combo->SetImageList(&m_markers);
    }
    const QSignalBlocker block(m_combo);
    // Each item reads "name->time text", e.g. "A->1.25us".
    m_combo->clear();
    for (int n = 0; n < settings.GetTimeBarCount(); ++n)
        m_combo->addItem(QString::fromStdString(settings.GetTimeBarName(n) + "->" + settings.GetTimeBarTimeText(n)));
}

void CTimeBarToolBar::OnIdleUpdate() {
    // While the combo has the focus, nothing is touched, so the user's browsing is not
    // overwritten.
    if (!m_host || m_combo->HasFocus())
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int bars = settings.GetTimeBarCount();
    if (bars == 0) {
        if (m_combo->count() > 0)
            m_combo->clear();
        return;
    }
    // After a list change with a valid dragged bar, that bar is selected; otherwise the last one
    // is. The flag is reset so that the next idle pass does not rebuild the list again.
    if (m_combo->count() != bars || settings.drag.barListChanged) {
        refill();
        const int current = settings.drag.currentBar;
        const QSignalBlocker block(m_combo);
        if (settings.drag.barListChanged && current >= 0 && current < bars)
            m_combo->setCurrentIndex(current);
        else
            m_combo->setCurrentIndex(bars - 1);
        settings.drag.barListChanged = 0;
    }
    int current = -1;
    // This step follows the current bar on every pass, but only when the settings report one that
    // is in range and differs from the selection.
    if (settings.GetCurrentTimeBar(current) && current >= 0 && current < bars && m_combo->currentIndex() != current) {
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(current);
    }
}

void CTimeBarToolBar::OnChoice() {
    if (!m_host)
        return;
    const int index = m_combo->currentIndex();
    CY_WriterView* view = m_host->activePane();
    // The index is checked against the settings' count because the list can lag behind the
    // settings.
    if (index < 0 || index >= m_host->viewSettings().GetTimeBarCount() || !view || !view->isVisible())
        return;
    view->GoToTimeBar(index);
    // The focus message goes only through the host's sink, and only when there is one.
    if (MessageSink* sink = m_host->messageSink())
        sink->post(MessageTarget(view), WMU_VIEW_SET_FOCUS, 0, 0);
}
