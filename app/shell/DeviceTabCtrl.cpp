/*
 * A tab bar whose tabs hold device pointers as data, which stores the current tab in the view
 * settings and paints its own flat coloured tabs. paintEvent draws each tab through copyTab, which
 * reuses a kept image of the same look when the painter draws into an image, and falls back to
 * drawTab otherwise. Tab sizes come from tabSizeHint, which measures captions through a width
 * cache.
 */
#include "shell/DeviceTabCtrl.h"

#include "controls/BandedPaint.h"
#include "controls/SystemColors.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "text/ColorRefQt.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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
    // The device pointer is kept as an integer in the tab data and not owned; a null device gives
    // a tip of the tab text alone.
    setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(device)));
    // The tip is made once here, from the display name at that moment.
    setTabToolTip(index, TipText(index));
    return index;
}

void CDeviceTabCtrl::DeleteAllItems() {
    // Blocking signals keeps the removals from storing indexes and calling selectionChanged once
    // per removed tab.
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
    // Caption width plus 12, at least 10, by text height plus 8; the minimum hint is the same, so
    // tabs are never squeezed and scroll buttons appear instead.
    return QSize(std::max(m_captionWidths.advance(font(), tabText(index)) + 12, 10), fontMetrics().height() + 8);
}

QSize CDeviceTabCtrl::minimumTabSizeHint(int index) const {
    return tabSizeHint(index);
}

void CDeviceTabCtrl::paintEvent(QPaintEvent* event) {
    QPainter dc(this);
    dc.fillRect(event->rect(), toQColor(systemColor(SystemColor::MenuBar)));
    for (int i = 0; i < count(); ++i) {
        // Each tab loses its top row and right column, leaving a line of the menu-bar colour above
        // it and between neighbours.
        const QRect item = tabRect(i).adjusted(0, 1, -1, 0);
        if (!item.intersects(event->rect()))
            continue;
        const bool selected = i == currentIndex();
        const QColor fill = toQColor(selected ? SelectedTabColour : TabColour);
        const QColor text = toQColor(systemColor(selected ? SystemColor::HighlightText : SystemColor::ButtonText));
        if (!copyTab(dc, item, fill, text, tabText(i)))
            drawTab(dc, item, fill, text, tabText(i));
    }
}

void CDeviceTabCtrl::drawTab(QPainter& dc, const QRect& item, const QColor& fill, const QColor& text,
                             const QString& caption) {
    dc.fillRect(item, fill);
    dc.setPen(text);
    dc.drawText(item.adjusted(2, 0, -2, -2), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, caption);
}

bool CDeviceTabCtrl::copyTab(QPainter& dc, const QRect& item, const QColor& fill, const QColor& text,
                             const QString& caption) {
    // The screen's own format, so that the caption is blended into the tab's colour as it is there.
    const QPaintDevice* screen = dc.paintEngine() ? dc.paintEngine()->paintDevice() : nullptr;
    // Kept looks are used only when the painter draws into a QImage and copiesImagesAsTheyAre
    // agrees; anything else is drawn directly.
    if (!screen || screen->devType() != QInternal::Image || item.isEmpty() || !copiesImagesAsTheyAre(dc))
        return false;
    const QImage::Format format = static_cast<const QImage*>(screen)->format();
    // Every property that changes the pixels is part of the match, so a new font, hint set or
    // format draws a new look.
    const auto same = [&](const TabLook& look) {
        return look.size == item.size() && look.fill == fill && look.text == text && look.caption == caption &&
               look.format == format && look.hints == dc.renderHints() && look.font == dc.font();
    };
    auto at = std::find_if(m_tabLooks.begin(), m_tabLooks.end(), same);
    if (at == m_tabLooks.end()) {
        // A few looks per tab (picked or not) for a few tabs; past that the oldest goes.
        constexpr std::size_t Kept = 16;
        // Looks leave in the order they were made; a match does not move a look to the back.
        if (m_tabLooks.size() >= Kept)
            m_tabLooks.erase(m_tabLooks.begin());
        TabLook look{
            item.size(), fill, text, caption, dc.font(), format, dc.renderHints(), QImage(item.size(), format)};
        {
            QPainter p(&look.pixels);
            p.setFont(dc.font());
            p.setRenderHints(dc.renderHints());
            drawTab(p, QRect(QPoint(0, 0), item.size()), fill, text, caption);
        }
        at = m_tabLooks.insert(m_tabLooks.end(), std::move(look));
    }
    dc.drawImage(item.topLeft(), at->pixels);
    return true;
}
