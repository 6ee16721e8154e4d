/*
 * Builds the device manager's status page. It holds a four-column list with one row per device,
 * six command buttons in two rows, and a timer that keeps the buttons' enabled state in step with
 * the list and its selection. Each row carries its device's SharedMemControlHandle pointer, and
 * windowMessage uses that pointer to find the row a connect or work status report belongs to.
 * Apart from ReConnect, the list's clicks and the buttons do not act on devices here. They post
 * messages through the application's message sink to the main window, naming a row index or -1 for
 * the selected device. m_selectItem is the remembered row, set by clicks, double clicks and
 * SelectDeviceListItem.
 */
#include "ui/KivaroStatus.h"

#include "ui/KivaroBarStrings.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroStrings.h"

#include "controls/SystemColors.h"
#include "kit/DeviceModuleApp.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "text/ColorRefQt.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

using namespace corvanta;

namespace {

// Column 0 holds the name-serial text, 1 the sketch, 2 the connection status and 3 the work
// status.
constexpr int kColumnCount = 4;
constexpr int kColumnStatus = 2;
constexpr int kColumnWork = 3;
// Room for the header's and the cells' margins around a text.
constexpr int kColumnPadding = 16;

// The widest text a status or work column can show.
int widestStatusText(const QFontMetrics& metrics) {
    // Each connection status gives two texts and both are measured; every work code from
    // WORK_STATUS_DISABLE through WORK_STATUS_SHOW_WAVE_OK is measured too.
    int widest = 0;
    const auto measure = [&](const std::string& text) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    };
    for (int code :
         {CONNECT_STATUS_CONNECTED, CONNECT_STATUS_DISCONNECT, CONNECT_STATUS_SUSPEND, CONNECT_STATUS_POWER_NO_GOOD}) {
        std::string status;
        std::string work;
        DeviceConnectStatusToString(code, &status, &work);
        measure(status);
        measure(work);
    }
    for (int code = WORK_STATUS_DISABLE; code <= WORK_STATUS_SHOW_WAVE_OK; ++code)
        measure(DeviceWorkStatusToString(code));
    return widest;
}

} // namespace

CKivaroStatus::CKivaroStatus(QWidget* parent)
    : PropertyPage(KivaroBarStrings::text(KivaroBarStrings::IdsPageCaption), parent) {
    using namespace KivaroBarStrings;
    setObjectName(QStringLiteral("CKivaroStatus"));
    setWindowTitle(caption());

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("DeviceList"));
    m_list->setColumnCount(kColumnCount);
    // A flat list with single whole-row selection and sorting off, so a row keeps the position it
    // was added at.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSortingEnabled(false);
    m_list->setAllColumnsShowFocus(true);
    // Header clicks are off, so the user cannot reorder the rows by sorting.
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setMinimumHeight(40);
    // Mouse releases and double clicks on the viewport reach eventFilter, which turns them into
    // OnClickList and OnDoubleClickList.
    m_list->viewport()->installEventFilter(this);

    const QStringList titles{kivaroText(KivaroStrings::IdsColumnName, "Device Name-Serial Number"),
                             kivaroText(KivaroStrings::IdsColumnSketch, "Sketch"),
                             kivaroText(KivaroStrings::IdsColumnStatus, "Status"),
                             kivaroText(KivaroStrings::IdsColumnWork, "Work")};
    m_list->setHeaderLabels(titles);
    // The name column fits a full display name; the others their title, and the status columns
    // every status text as well, so a status is never cut short.
    const QFontMetrics metrics(m_list->font());
    const QFontMetrics headerMetrics(m_list->header()->font());
    m_list->setColumnWidth(0, metrics.horizontalAdvance(QString::fromLatin1(NameColumnSample)) + kColumnPadding);
    const int statusWidth = widestStatusText(metrics);
    for (int column = 1; column < kColumnCount; ++column) {
        // For example, a 40-pixel title with a widest status text of 70 pixels gives the status
        // column 70 + 16 = 86 pixels. The sketch column only gets its title width plus the
        // padding.
        int width = headerMetrics.horizontalAdvance(titles[column]);
        if (column == kColumnStatus || column == kColumnWork)
            width = std::max(width, statusWidth);
        m_list->setColumnWidth(column, width + kColumnPadding);
    }

    const auto makeButton = [this](unsigned int textId, int dialogId) {
        auto* b = new QPushButton(KivaroBarStrings::text(textId), this);
        // The object name carries the button's dialog id, such as "Button" followed by the
        // IDC_RUN_ALL value.
        b->setObjectName(QStringLiteral("Button%1").arg(dialogId));
        b->setAutoDefault(false);
        // Every button starts disabled. Add Device is enabled at the end of the constructor, and
        // OnTimer enables the others once there are rows.
        b->setEnabled(false);
        return b;
    };
    m_runAll = makeButton(IdsRunAll, IDC_RUN_ALL);
    m_stopAll = makeButton(IdsStopAll, IDC_STOP_ALL);
    m_showHide = makeButton(IdsShowHideControler, IDC_SHOW_HIDE_CONTROLER);
    m_addDevice = makeButton(IdsAddDevice, IDC_ADD_DEVICE);
    m_removeDevice = makeButton(IdsRemoveDevice, IDC_REMOVE_DEVICE);
    m_reConnect = makeButton(IdsReConnect, IDC_RECONNECT);
    connect(m_runAll, &QPushButton::clicked, this, &CKivaroStatus::OnRunAll);
    connect(m_stopAll, &QPushButton::clicked, this, &CKivaroStatus::OnStopAll);
    connect(m_showHide, &QPushButton::clicked, this, &CKivaroStatus::OnShowHideControler);
    connect(m_addDevice, &QPushButton::clicked, this, &CKivaroStatus::OnAddDevice);
    connect(m_removeDevice, &QPushButton::clicked, this, &CKivaroStatus::OnRemoveDevice);
    connect(m_reConnect, &QPushButton::clicked, this, &CKivaroStatus::OnReConnect);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_runAll, 0, 0);
    buttons->addWidget(m_stopAll, 0, 1);
    buttons->addWidget(m_showHide, 0, 2);
    buttons->addWidget(m_addDevice, 1, 0);
    buttons->addWidget(m_removeDevice, 1, 1);
    buttons->addWidget(m_reConnect, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    // OnTimer runs every TimerPeriodMs for as long as the page exists.
    m_timer->setInterval(TimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &CKivaroStatus::OnTimer);
    m_timer->start();

    // Finding devices is always possible; everything else waits for a device.
    m_addDevice->setEnabled(true);
}

CKivaroStatus::~CKivaroStatus() {
    // The timer is stopped first so that OnTimer cannot run while the page is being taken down.
    m_timer->stop();
}

MessageTarget CKivaroStatus::target() const {
    return MessageTarget(static_cast<const QObject*>(this));
}

// Maps an IDC button id to its button, and any other id to nullptr.
QPushButton* CKivaroStatus::button(int id) const {
    switch (id) {
    case IDC_SHOW_HIDE_CONTROLER:
        return m_showHide;
    case IDC_RUN_ALL:
        return m_runAll;
    case IDC_STOP_ALL:
        return m_stopAll;
    case IDC_ADD_DEVICE:
        return m_addDevice;
    case IDC_REMOVE_DEVICE:
        return m_removeDevice;
    case IDC_RECONNECT:
        return m_reConnect;
    default:
        return nullptr;
    }
}

// ---- Messages ------------------------------------------------------------------------------------

qlonglong CKivaroStatus::windowMessage(uint message, qulonglong wParam, qlonglong lParam) {
    // Only the two status reports are handled. Every message, handled or not, returns 0.
    if (message != WMU_DEVICE_CONNECT_STATUS && message != WMU_DEVICE_WORK_STATUS)
        return 0;
    const int item = itemOfMessage(wParam);
    if (item < 0)
        return 0;
    // lParam carries the status code. A connect report fills both status columns, a work report
    // only the work column.
    const int code = static_cast<int>(lParam);
    if (message == WMU_DEVICE_CONNECT_STATUS)
        showConnectStatus(item, code);
    else
        SetDeviceListItemString(item, kColumnWork, DeviceWorkStatusToString(code));
    return 0;
}

int CKivaroStatus::itemOfMessage(qulonglong wParam) const {
    // The block's row. A block that is no longer listed (its device was removed while the report
    // was on its way) names no row: the report is dropped.
    return GetDeviceListItemDeviceIndex(reinterpret_cast<const SharedMemControlHandle*>(static_cast<quintptr>(wParam)));
}

void CKivaroStatus::showConnectStatus(int item, int status) {
    std::string statusText;
    std::string workText;
    // One connection code yields two texts, one for the status column and one for the work column.
    DeviceConnectStatusToString(status, &statusText, &workText);
    SetDeviceListItemString(item, kColumnStatus, statusText);
    SetDeviceListItemString(item, kColumnWork, workText);
}

void CKivaroStatus::post(unsigned int message, WParam wParam, LParam lParam) const {
    const CKivaroApp& app = CKivaroApp::instance();
    // Without a message sink or a main window the message is silently dropped.
    if (MessageSink* sink = app.messageSink(); sink && app.mainWindow())
        sink->post(app.mainWindow(), message, wParam, lParam);
}

// ---- The list --------------------------------------------------------------------------------------

int CKivaroStatus::itemCount() const {
    return m_list->topLevelItemCount();
}

QString CKivaroStatus::itemText(int item, int column) const {
    const QTreeWidgetItem* row = m_list->topLevelItem(item);
    return row ? row->text(column) : QString();
}

SharedMemControlHandle* CKivaroStatus::itemData(int item) const {
    const QTreeWidgetItem* row = m_list->topLevelItem(item);
    // The handle is stored as a void* under Qt::UserRole in column 0, the same place
    // AddDeviceToListCtrl puts it. A row that does not exist gives nullptr.
    return row ? static_cast<SharedMemControlHandle*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void CKivaroStatus::AddDeviceToListCtrl(const std::string& showName, SharedMemControlHandle* handle) {
    auto* row = new QTreeWidgetItem;
    row->setText(0, QString::fromStdString(showName));
    // A null handle leaves the sketch column empty.
    row->setText(1, handle ? QString::fromStdString(handle->strSketchName) : QString());
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(handle)));
    m_list->addTopLevelItem(row);
    const int item = itemCount() - 1;

    CKivaroApp& app = CKivaroApp::instance();
    const DeviceModuleKind* kind = app.kindOf(handle);
    // An instrument device that has a device app shows its live connection status. Any other
    // device with a handle shows Normal and a blank work text, and a null handle takes neither
    // branch.
    if (kind && kind->instrument && handle->pDeviceApp) {
        showConnectStatus(item, handle->pDeviceApp->GetThisDeviceConnectStatus());
    } else if (handle) {
        // A recording is neither connected nor running: it is simply there.
        SetDeviceListItemString(item, kColumnStatus,
                                app.kivaroString(static_cast<unsigned int>(corvanta::IDS_STATUS_NORMAL), "Normal"));
        SetDeviceListItemString(item, kColumnWork, " ");
    }
}

bool CKivaroStatus::RemoveDeviceItem(const SharedMemControlHandle* handle) {
    const int item = GetDeviceListItemDeviceIndex(handle);
    if (item < 0)
        return false;
    // takeTopLevelItem gives the row back to the caller, so it is deleted here. The rows below it
    // move up by one.
    delete m_list->takeTopLevelItem(item);
    return true;
}

void CKivaroStatus::SelectDeviceListItem(int n) {
    const int count = itemCount();
    if (count == 0)
        return;
    // The index is clamped into the list, so with 3 rows n = 7 selects row 2 and n = -1 selects
    // row 0.
    n = std::clamp(n, 0, count - 1);
    QTreeWidgetItem* row = m_list->topLevelItem(n);
    m_list->setCurrentItem(row);
    row->setSelected(true);
    // Unlike a click, selecting through this call posts no WMU_DEVICE_TREE_SELCHANGED.
    m_selectItem = n;
}

void CKivaroStatus::RemoveListAllItems() {
    m_list->clear();
}

void CKivaroStatus::SetDeviceListItemString(int item, int column, const std::string& text) {
    // An out-of-range column is ignored, and so is an out-of-range row, because topLevelItem gives
    // null for it.
    if (column < 0 || column >= kColumnCount)
        return;
    if (QTreeWidgetItem* row = m_list->topLevelItem(item))
        row->setText(column, QString::fromStdString(text));
}

int CKivaroStatus::GetDeviceListItemDeviceIndex(const SharedMemControlHandle* handle) const {
    if (!handle)
        return -1;
    // A linear scan that compares stored addresses. A null handle gives -1 without scanning.
    for (int i = 0; i < itemCount(); ++i)
        if (itemData(i) == handle)
            return i;
    return -1;
}

// ---- Mouse ------------------------------------------------------------------------------------------

bool CKivaroStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                OnClickList(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                OnDoubleClickList(mouse->position().toPoint());
        }
    }
    // The event is always passed on, so the list still handles the click and updates its own
    // selection.
    return PropertyPage::eventFilter(watched, event);
}

int CKivaroStatus::hitItem(const QPoint& viewportPoint) const {
    // Only the rows on the page can be under the mouse.
    QTreeWidgetItem* row = m_list->itemAt(viewportPoint);
    // itemAt takes viewport coordinates, and a point below the last row gives -1.
    return row ? m_list->indexOfTopLevelItem(row) : -1;
}

void CKivaroStatus::OnClickList(const QPoint& viewportPoint) {
    const int item = hitItem(viewportPoint);
    // A click on the row already remembered posts nothing.
    if (item < 0 || item == m_selectItem)
        return;
    // wParam is 1 only for the first selection change posted since the page was built; a double
    // click also clears that first-selection state.
    post(WMU_DEVICE_TREE_SELCHANGED, m_firstSelect ? 1 : 0, 0);
    m_firstSelect = false;
    m_selectItem = item;
}

void CKivaroStatus::OnDoubleClickList(const QPoint& viewportPoint) {
    const int item = hitItem(viewportPoint);
    if (item < 0)
        return;
    m_firstSelect = false;
    m_selectItem = item;
    // The -1 asks for the bar of the selected device, just as the Show or Hide button does.
    post(WMU_SHOW_DEVICE_BAR, static_cast<WParam>(-1), 0);
}

// ---- Commands -----------------------------------------------------------------------------------------

void CKivaroStatus::OnShowHideControler() {
    post(WMU_SHOW_DEVICE_BAR, static_cast<WParam>(-1), 0);
}

void CKivaroStatus::OnRunAll() {
    post(WMU_RUN_ALL_DEVICES, 0, 0);
}

void CKivaroStatus::OnStopAll() {
    post(WMU_STOP_ALL_DEVICES, 0, 0);
}

void CKivaroStatus::OnAddDevice() {
    post(WMU_FIND_DEVICES, 0, 0);
}

void CKivaroStatus::OnRemoveDevice() {
    const int item = m_selectItem;
    if (item < 0 || item >= itemCount())
        return;
    // The row is taken out of the list before the message is posted, and the message carries the
    // index the row had before removal.
    delete m_list->takeTopLevelItem(item);
    post(WMU_REMOVE_DEVICE, static_cast<WParam>(item), 0);
}

void CKivaroStatus::OnReConnect() {
    // ReConnect is the one command handled here directly rather than posted, and it uses the
    // remembered row.
    AssignDevice_ReConnect(m_selectItem);
}

void CKivaroStatus::setEnabledIfChanged(QPushButton* button, bool enabled) {
    // setEnabled is only called when the state really changes.
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
}

void CKivaroStatus::OnTimer() {
    // With an empty list every button except Add Device is disabled.
    if (itemCount() == 0) {
        for (QPushButton* b : {m_removeDevice, m_runAll, m_stopAll, m_reConnect, m_showHide})
            setEnabledIfChanged(b, false);
        return;
    }
    setEnabledIfChanged(m_runAll, true);
    setEnabledIfChanged(m_stopAll, true);
    // The list's own selection decides Remove and Show/Hide, while ReConnect depends on the
    // remembered row m_selectItem.
    if (!m_list->selectedItems().isEmpty()) {
        setEnabledIfChanged(m_removeDevice, true);
        setEnabledIfChanged(m_showHide, true);
        // ReConnect is enabled only when GetDeviceIsConnected gives 0 for the remembered row.
        setEnabledIfChanged(m_reConnect, GetDeviceIsConnected(m_selectItem) == 0);
    } else {
        for (QPushButton* b : {m_reConnect, m_removeDevice, m_showHide})
            setEnabledIfChanged(b, false);
    }
}

void CKivaroStatus::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The whole page is filled with the system's menu-bar colour, and the base class's painting is
    // not called.
    painter.fillRect(rect(), toQColor(systemColor(SystemColor::MenuBar)));
}
