#pragma once
#include "kit/pages/PropSheetBar.h"
#include "ui/KivaroStatus.h"

#include "core/KivaroUi.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What the device manager's lifecycle asks of its user interface, answered by the bar: the status
// page's list, the Select Device dialog and message boxes owned by the main window. Without a page
// the list calls do nothing.
//
// Modal dialogs and message boxes run through one runner that the program may replace (a run
// without a user answers them itself); by default each runs with exec().
class KivaroBarUi : public KivaroUi {
public:
    using ModalRunner = std::function<int(QDialog&)>;

    void setPage(CKivaroStatus* page) { m_page = page; }
    CKivaroStatus* page() const { return m_page; }
    void setBar(CPropSheetBar* bar) { m_bar = bar; }
    // The window that owns dialogs and message boxes (the main frame).
    void setDialogParent(QWidget* parent) { m_parent = parent; }
    QWidget* dialogParent() const { return m_parent; }

    // The process's runner for the device manager's modal windows; an empty one goes back to exec().
    static void setModalRunner(ModalRunner runner);
    static int runModal(QDialog& dialog);
    // A message box with an OK button over parent.
    static void showMessage(QWidget* parent, const QString& text, const QString& caption,
                            QMessageBox::Icon icon = QMessageBox::Information);

    void addDeviceToList(const std::string& showName, SharedMemControlHandle* handle) override;
    void removeDeviceFromList(int index, SharedMemControlHandle* handle) override;
    void removeListAllItems() override;
    void selectDeviceListItem(int n) override;
    void selectDeviceListFirstItem() override;
    void setDeviceListItemString(int item, int column, const std::string& text) override;
    int selectDevice(const std::vector<std::string>& names, const std::vector<USB_DEVICE_ALL_ID>& ids) override;
    void messageBox(const std::string& text, const std::string& caption) override;
    void reportError(const std::string& text) override;
    void setFocusOnKivaro() override;
    void deviceBarClosed(CSizingControlBar* bar) override;
    // Queued behind the messages already posted (the program's message route queues them to the
    // application object, in the order they were posted).
    void afterQueuedMessages(std::function<void()> work) override;

private:
    QPointer<CKivaroStatus> m_page;
    QPointer<CPropSheetBar> m_bar;
    QPointer<QWidget> m_parent;
};
