#include "shell/DeviceTabCtrl.h"

#include "controls/SystemColors.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "text/ColorRefQt.h"

#include <QPaintEvent>
#include <QPainter>

using namespace corvanta;

CDeviceTabCtrl::CDeviceTabCtrl(CViewSettings* settings, QWidget* parent) : QTabBar(parent), m_settings(settings) {
    setObjectName(QString::number(ControlId));
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    connect(this, &QTabBar::currentChanged, this, &CDeviceTabCtrl::onCurrentChanged);
}

int CDeviceTabCtrl::AddTab(const QString& text, SharedMemControlHandle* device) {
    const int index = addTab(text);
    setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(device)));
    setTabToolTip(index, TipText(index));
    return index;
}

void CDeviceTabCtrl::DeleteAllItems() {
    const QSignalBlocker block(this);
    while (count() > 0)
        removeTab(count() - 1);
}

SharedMemControlHandle* CDeviceTabCtrl::GetItemData(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return reinterpret_cast<SharedMemControlHandle*>(tabData(index).value<quintptr>());
}

QString CDeviceTabCtrl::TipText(int index) const {
    QString tip = tabText(index);
    if (const SharedMemControlHandle* device = GetItemData(index))
        tip += QLatin1Char('=') + QString::fromStdString(device->strShowName);
    return tip.left(MaxTipLength);
}

void CDeviceTabCtrl::onCurrentChanged(int index) {
    if (m_settings)
        m_settings->SetDeviceTabIndex(index < 0 ? 0 : index);
    if (selectionChanged)
        selectionChanged();
}

QSize CDeviceTabCtrl::tabSizeHint(int index) const {
    return QSize(std::max(m_captionWidths.advance(font(), tabText(index)) + 12, 10), fontMetrics().height() + 8);
}

QSize CDeviceTabCtrl::minimumTabSizeHint(int index) const {
    return tabSizeHint(index);
}

void CDeviceTabCtrl::paintEvent(QPaintEvent* event) {
    QPainter dc(this);
    dc.fillRect(event->rect(), toQColor(systemColor(SystemColor::MenuBar)));
    for (int i = 0; i < count(); ++i) {
        const QRect item = tabRect(i).adjusted(0, 1, -1, 0);
        if (!item.intersects(event->rect()))
            continue;
        const bool selected = i == currentIndex();
        dc.fillRect(item, toQColor(selected ? SelectedTabColour : TabColour));
        dc.setPen(toQColor(systemColor(selected ? SystemColor::HighlightText : SystemColor::ButtonText)));
        dc.drawText(item.adjusted(2, 0, -2, -2), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, tabText(i));
    }
}
