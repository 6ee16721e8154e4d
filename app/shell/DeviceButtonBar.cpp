/*
 * Keeps one clickable button per device tab of the view settings, sized to the tab's two texts and
 * placed by ButtonRowBar's row layout, and turns clicks and device name changes into messages for
 * the main frame or repaints. Because LayoutButtons runs at every paint, a repaint of the button
 * area is how a change in tabs or names reaches the buttons. Buttons are created when a tab has
 * none and handed to the tab, which holds them from then on.
 */
#include "shell/DeviceButtonBar.h"

#include "display/DisplayHost.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"
#include "store/SharedMemControlHandle.h"

#include <QFontMetrics>

#include <algorithm>

using namespace corvanta;

CDeviceButtonBar::CDeviceButtonBar(DisplayHost* host, QWidget* parent) : ButtonRowBar(parent), m_host(host) {}

CDeviceButtonBar::~CDeviceButtonBar() {
    // The tabs' buttons are children of this bar; they go with it, and the tabs' holders find them gone.
}

void CDeviceButtonBar::LayoutButtons() {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int count = settings.GetDeviceTabCount();
    const QFontMetrics metrics(buttonArea()->font());
    std::vector<QSize> sizes;
    sizes.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const DeviceTabItem* tab = settings.GetDeviceTab(k);
        const QString first = QString::fromStdString(tab->firstText);
        const QString second = QString::fromStdString(tab->secondText);
        const int width = std::max({metrics.horizontalAdvance(first), metrics.horizontalAdvance(second), 0});
        // Width is the wider text plus 4, height three text lines plus 4; texts 40 and 55 pixels
        // wide with 13-pixel lines give 59 × 43.
        sizes.emplace_back(width + 4, 3 * metrics.height() + 4);
    }
    const int usable = usableWidth();
    const int clientHeight = buttonArea()->height();
    int lastRow = 0, contentBottom = 0;
    const std::vector<Placement> places = LayoutRows(sizes, usable, scrollPosition(), &lastRow, &contentBottom);

    for (int k = 0; k < count; ++k) {
        DeviceTabItem* tab = settings.GetDeviceTab(k);
        const Placement& place = places[static_cast<std::size_t>(k)];
        auto* button = OwnedWidget::of<CRoundInfoButton>(tab->window);
        // A tab without a window gets a new button in the button area; its object name is its
        // command id (214 + k) and its click goes to OnButton with that id.
        if (!button) {
            button = new CRoundInfoButton(QStringLiteral("Button%1").arg(k), buttonArea());
            const unsigned id = FirstButtonId + static_cast<unsigned>(k);
            button->setObjectName(QString::number(id));
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
            tab->window = std::make_unique<OwnedWidget>(button);
        }
        const bool changed = button->SetInfo(QString(), QString::fromStdString(tab->firstText),
                                             QString::fromStdString(tab->secondText), ButtonCellColour) != 0;
        QRect shown = place.rect;
        // A button passing the usable width is cut at it, down to a width of 0.
        if (shown.left() + shown.width() > usable)
            shown.setWidth(std::max(usable - shown.left(), 0));
        // A button that starts inside the client area but passes its bottom is cut there: client
        // height 50 and top 45 leave 5 pixels.
        if (shown.top() >= 0 && shown.top() < clientHeight && shown.top() + shown.height() > clientHeight)
            shown.setHeight(clientHeight - shown.top());
        // Rows scrolled above the top (negative top), rows starting below the client area and
        // buttons cut to nothing are hidden.
        const bool visible = shown.top() >= 0 && shown.top() < clientHeight && !shown.isEmpty();
        // Since this runs at every paint, a button is touched only when its place, its texts or
        // its visibility differ.
        if (button->geometry() != shown || changed || button->isVisible() != visible) {
            if (visible) {
                button->setGeometry(shown);
                button->show();
                button->update();
            } else {
                button->hide();
            }
        }
        // The tab keeps the uncut rectangle with the scroll shift, as left, top, right, bottom,
        // right and bottom one past the last pixel, and its row.
        tab->rect = {place.rect.left(), place.rect.top(), place.rect.left() + place.rect.width(),
                     place.rect.top() + place.rect.height()};
        tab->row = place.row;
    }
    updateScrollBar(lastRow, contentBottom);
}

qlonglong CDeviceButtonBar::windowMessage(uint message, qulonglong, qlonglong) {
    if (message == WMU_DEVICE_TABS_CHANGED)
        buttonArea()->update();
    else if (message == WMU_DEVICE_NAME_CHANGED)
        OnDeviceNameChanged();
    return 0;
}

void CDeviceButtonBar::OnDeviceNameChanged() {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int devices = m_host->deviceCount();
    if (settings.GetDeviceTabCount() != devices + 1)
        return; // a device is being added or removed: the tabs follow later
    bool changed = false;
    // Tab k belongs to device k-1; tab 0, the device manager's, is never renamed here.
    for (int k = 1; k <= devices; ++k) {
        const SharedMemControlHandle* device = m_host->device(k - 1);
        DeviceTabItem* tab = settings.GetDeviceTab(k);
        if (!device || !tab)
            continue;
        if (tab->firstText != device->strSketchName || tab->secondText != device->strShowName) {
            settings.SetDeviceTab(k, device->strSketchName, device->strShowName);
            changed = true;
        }
    }
    if (changed)
        buttonArea()->update();
}

void CDeviceButtonBar::OnButton(unsigned id) {
    // Ids outside 214 .. 223 and a host without a message sink post nothing.
    if (!m_host || !m_host->messageSink() || id < FirstButtonId || id >= FirstButtonId + 10)
        return;
    const unsigned tab = id - FirstButtonId;
    if (tab == 0)
        m_host->messageSink()->post(m_host->mainWindow(), WMU_SHOW_KIVARO_BAR, 0, 0);
    else
        m_host->messageSink()->post(m_host->mainWindow(), WMU_SHOW_DEVICE_BAR, static_cast<WParam>(tab - 1), 0);
}
