#pragma once
#include "kit/pages/PropertyPage.h"
#include "messages/MessageSink.h"

#include <string>

class QPushButton;
class QTimer;
class QTreeWidget;
struct SharedMemControlHandle;

// The device manager's status page: one row per listed device (row i is device i) with its display
// name, short name, connect status and work status, and the buttons that ask the main window to
// run, stop, find or remove devices, to show the selected device's control bar, or that let the
// user reassign the selected entry to another connected instrument.
//
// Requests go to the device manager's main window (CKivaroApp::mainWindow()) through its message
// sink, posted: WMU_RUN_ALL_DEVICES, WMU_STOP_ALL_DEVICES, WMU_FIND_DEVICES, WMU_REMOVE_DEVICE
// (wParam the device index), WMU_SHOW_DEVICE_BAR (wParam -1), WMU_DEVICE_TREE_SELCHANGED (wParam 1
// for the first click of the session, else 0).
//
// The page receives the devices' status reports through windowMessage(): the program's message
// sink calls it on the user-interface thread for messages addressed to target().
//
// The page sits on the device manager's bar's sheet (the kit's CPropSheetBar) under the tab
// "Device Manager". User-interface thread only.
class CKivaroStatus : public corvanta::PropertyPage {
    Q_OBJECT
public:
    // The dialog layout's ids.
    static constexpr int IDD = 2006;
    static constexpr int IDC_DEVICE_LIST = 2009;
    static constexpr int IDC_SHOW_HIDE_CONTROLER = 20000;
    static constexpr int IDC_RUN_ALL = 2002;
    static constexpr int IDC_STOP_ALL = 2003;
    static constexpr int IDC_ADD_DEVICE = 2004;
    static constexpr int IDC_REMOVE_DEVICE = 2005;
    static constexpr int IDC_RECONNECT = 2006;
    // Timer 0's period: the buttons follow the list and the selection.
    static constexpr int TimerPeriodMs = 1000;
    // The text the first column is made wide enough for.
    static constexpr const char* NameColumnSample = "MSO-3700-SN:XXXXXXX";

    explicit CKivaroStatus(QWidget* parent = nullptr);
    ~CKivaroStatus() override;

    // The page as a message target (the address of the page as a QObject).
    corvanta::MessageTarget target() const;

    // WMU_DEVICE_CONNECT_STATUS and WMU_DEVICE_WORK_STATUS: wParam is the device's control block,
    // lParam the code. A block that is not listed is ignored. Other messages are ignored. Returns 0.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

    // ---- The list ---------------------------------------------------------------------------------

    // AddDeviceToListCtrl: a row at the end with the display name and the block's short name; the
    // status columns show the connect status the device's module reports.
    void AddDeviceToListCtrl(const std::string& showName, SharedMemControlHandle* handle);
    // The block's row is dropped when it is listed; true when one was.
    bool RemoveDeviceItem(const SharedMemControlHandle* handle);
    // SelectDeviceListItem: n is limited to the list; nothing with an empty list.
    void SelectDeviceListItem(int n);
    void RemoveListAllItems();
    // SetDeviceListItemString: column 0 display name, 1 short name, 2 status, 3 work. A row or
    // column outside the list changes nothing.
    void SetDeviceListItemString(int item, int column, const std::string& text);
    // The row of the block, -1 when it is not listed.
    int GetDeviceListItemDeviceIndex(const SharedMemControlHandle* handle) const;
    // The remembered selection (-1 until a row is selected).
    int GetSelectItemDeviceIndex() const { return m_selectItem; }
    bool firstSelection() const { return m_firstSelect; }

    int itemCount() const;
    QString itemText(int item, int column) const;
    SharedMemControlHandle* itemData(int item) const;

    QTreeWidget* list() const { return m_list; }
    // The button with a dialog id (IDC_*); null for another id.
    QPushButton* button(int id) const;

    // ---- Commands (the buttons, and callers that press them) ---------------------------------------

public Q_SLOTS:
    void OnShowHideControler();
    void OnRunAll();
    void OnStopAll();
    void OnAddDevice();
    // Drops the remembered row and asks the main window to remove that device.
    void OnRemoveDevice();
    void OnReConnect();
    // Timer 0: enables the buttons that can act.
    void OnTimer();

public:
    // A click or double click on the list at a point of its viewport.
    void OnClickList(const QPoint& viewportPoint);
    void OnDoubleClickList(const QPoint& viewportPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int hitItem(const QPoint& viewportPoint) const;
    // The row a status message is for: the row of the control block wParam names; -1 when the
    // block is not listed.
    int itemOfMessage(qulonglong wParam) const;
    void showConnectStatus(int item, int status);
    void post(unsigned int message, corvanta::WParam wParam, corvanta::LParam lParam) const;
    static void setEnabledIfChanged(QPushButton* button, bool enabled);

    QTreeWidget* m_list = nullptr;
    QPushButton* m_showHide = nullptr;
    QPushButton* m_runAll = nullptr;
    QPushButton* m_stopAll = nullptr;
    QPushButton* m_addDevice = nullptr;
    QPushButton* m_removeDevice = nullptr;
    QPushButton* m_reConnect = nullptr;
    QTimer* m_timer = nullptr;
    int m_selectItem = -1;
    bool m_firstSelect = true;
};
