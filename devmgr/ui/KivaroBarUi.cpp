/*
 * Answers the KivaroUi callbacks for the bar. List calls go to the status page only while one is
 * set, and the QPointer members turn a destroyed page, bar or parent into null. Dialogs and
 * message boxes open over the dialog parent. Every modal window passes through a single
 * process-wide runner. Work handed to afterQueuedMessages is queued on the application object, or
 * run at once when no application object exists.
 */
#include "ui/KivaroBarUi.h"

#include "ui/KivaroStatus.h"
#include "ui/SelectDeviceDlg.h"

#include "core/KivaroApp.h"
#include "core/KivaroStrings.h"

#include <QCoreApplication>
#include <QDialog>

namespace {

// The runner lives in a function-local static, so it is built on first use whatever order the
// statics are initialised in.
KivaroBarUi::ModalRunner& modalRunner() {
    static KivaroBarUi::ModalRunner runner;
    return runner;
}

} // namespace

void KivaroBarUi::setModalRunner(ModalRunner runner) {
    modalRunner() = std::move(runner);
}

int KivaroBarUi::runModal(QDialog& dialog) {
    // An empty std::function tests false, so clearing the runner sends every later dialog back to
    // exec().
    if (const ModalRunner& runner = modalRunner())
        return runner(dialog);
    return dialog.exec();
}

void KivaroBarUi::showMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("KivaroMessageBox"));
    runModal(box);
}

void KivaroBarUi::addDeviceToList(const std::string& showName, SharedMemControlHandle* handle) {
    if (m_page)
        m_page->AddDeviceToListCtrl(showName, handle);
}

void KivaroBarUi::removeDeviceFromList(int index, SharedMemControlHandle* handle) {
    if (m_page)
        m_page->RemoveDeviceItem(handle);
}

void KivaroBarUi::removeListAllItems() {
    if (m_page)
        m_page->RemoveListAllItems();
}

void KivaroBarUi::selectDeviceListItem(int n) {
    if (m_page)
        m_page->SelectDeviceListItem(n);
}

void KivaroBarUi::selectDeviceListFirstItem() {
    // Asks for row 0. SelectDeviceListItem does nothing on an empty list.
    if (m_page)
        m_page->SelectDeviceListItem(0);
}

void KivaroBarUi::setDeviceListItemString(int item, int column, const std::string& text) {
    if (m_page)
        m_page->SetDeviceListItemString(item, column, text);
}

int KivaroBarUi::selectDevice(const std::vector<std::string>& names, const std::vector<USB_DEVICE_ALL_ID>& ids) {
    CSelectDeviceDlg dialog(names, ids, m_parent);
    // A cancelled dialog and an empty choice both give -1. Otherwise the first chosen position is
    // returned, so positions {2, 5} give 2.
    if (runModal(dialog) != QDialog::Accepted || dialog.positions().empty())
        return -1;
    return dialog.positions().front();
}

void KivaroBarUi::messageBox(const std::string& text, const std::string& caption) {
    showMessage(m_parent, QString::fromStdString(text), QString::fromStdString(caption));
}

void KivaroBarUi::reportError(const std::string& text) {
    // The caption comes from the device manager's own bundle, with the English Message text when
    // the bundle lacks it.
    const std::string caption = CKivaroApp::instance().kivaroString(KivaroStrings::IdsMessage, KivaroStrings::Message);
    showMessage(m_parent, QString::fromStdString(text), QString::fromStdString(caption), QMessageBox::Warning);
}

void KivaroBarUi::setFocusOnKivaro() {
    if (m_bar)
        m_bar->setFocus();
}

void KivaroBarUi::deviceBarClosed(CSizingControlBar* bar) {
    // The bar is gone: only its address is compared, it is never touched.
    if (m_bar && bar)
        m_bar->RemoveFromBarList({bar});
}

void KivaroBarUi::afterQueuedMessages(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    // A queued invocation is delivered through the application's event queue, so the work runs
    // after the events already posted there. With no event loop running it does not run at all.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
