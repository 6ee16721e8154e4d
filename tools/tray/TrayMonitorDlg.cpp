#include "TrayMonitorDlg.h"

#include "AboutDlg.h"
#include "presence/SingleInstance.h"
#include "resources/Resources.h"
#include "shell/ProgramPaths.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/DeviceNotifications.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTimer>

// The icon is built into the monitor's library; a static library brings it in by hand.
static void initYmsodmResources() {
    Q_INIT_RESOURCE(ymsodm);
}

namespace {

namespace ids {
constexpr unsigned ExitPrompt = 8;
constexpr unsigned AboutItem = 101;
constexpr unsigned RunMainPrompt = 32771;
constexpr unsigned RunMainItem = 12901;
constexpr unsigned ExitItem = 12902;
constexpr unsigned AboutCaption = 100;
constexpr unsigned AboutText = 1100;
constexpr unsigned AboutButton = 1101;
} // namespace ids

constexpr const char* TrayTip = "Corvanta";

QString text(unsigned id) {
    return QString::fromStdString(corvanta::resources::loadString(id));
}

QIcon monitorIcon() {
    return QIcon(QStringLiteral(":/ymsodm/128.png"));
}

} // namespace

// Arrivals, removals, suspend and resume come on the thread that caused them; they are handed to
// the window's thread and handled there, one at a time.
class CTrayMonitorDlg::Watch : public corvanta::DeviceNotificationListener {
public:
    explicit Watch(CTrayMonitorDlg* dialog) : m_dialog(dialog) { corvanta::deviceNotifications().addListener(this); }
    ~Watch() override { corvanta::deviceNotifications().removeListener(this); }

    void deviceArrived(const USB_DEVICE_ALL_ID&) override {
        post([](CTrayMonitorDlg& d) { d.OnDeviceChange(DeviceArrival); });
    }
    void deviceRemoved(const USB_DEVICE_ALL_ID&) override {
        post([](CTrayMonitorDlg& d) { d.OnDeviceChange(DeviceRemoval); });
    }
    void systemSuspending() override {
        post([](CTrayMonitorDlg& d) { d.OnPowerBroadcast(PowerSuspend); });
    }
    void systemResumed() override {
        post([](CTrayMonitorDlg& d) { d.OnPowerBroadcast(PowerResumeSuspend); });
    }

private:
    template <class Handler> void post(Handler handler) {
        QPointer<CTrayMonitorDlg> dialog = m_dialog;
        QMetaObject::invokeMethod(
            m_dialog,
            [dialog, handler] {
                if (dialog)
                    handler(*dialog);
            },
            Qt::QueuedConnection);
    }

    CTrayMonitorDlg* m_dialog;
};

CTrayMonitorDlg::CTrayMonitorDlg(QWidget* parent)
    : QDialog(parent), m_transport(corvanta::makeTransport()),
      m_instruments(std::make_unique<TrayInstrumentList>(*m_transport)),
      m_mainPresencePath(
          corvanta::SingleInstance::presencePath(QString::fromLatin1(corvanta::SingleInstance::CorvantaWindowClass))) {
    initYmsodmResources();
    setObjectName(QString::fromLatin1(WindowClass));
    setWindowTitle(QStringLiteral("YMSODM"));
    setWindowIcon(monitorIcon());
    BuildTrayMenu();
}

CTrayMonitorDlg::~CTrayMonitorDlg() {
    m_watch.reset();
    RemoveTrayIcon();
}

void CTrayMonitorDlg::BuildTrayMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("129"));
    m_menu->setToolTipsVisible(true);
    const auto add = [this](unsigned textId, unsigned promptId, unsigned command) {
        QAction* action = m_menu->addAction(text(textId));
        action->setData(command);
        action->setToolTip(text(promptId));
        action->setStatusTip(action->toolTip());
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    };
    add(ids::RunMainItem, ids::RunMainPrompt, RunMainCommand);
    add(ids::ExitItem, ids::ExitPrompt, ExitCommand);
    // The window's own menu held the About item; the window never shows, so the tray menu takes it.
    m_menu->addSeparator();
    QAction* about = m_menu->addAction(text(ids::AboutItem));
    about->setData(AboutCommand);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(AboutCommand); });
}

QAction* CTrayMonitorDlg::commandAction(unsigned id) const {
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

void CTrayMonitorDlg::OnInitDialog() {
    AddTrayIcon();
    m_suspended = false;
    m_resumedAtNs = -1;
    m_instruments->EnumerateInstruments(TrayInstrumentList::ReasonStart);
    RegisterUsbNotification();
}

void CTrayMonitorDlg::showEvent(QShowEvent* event) {
    // The window only carries the icon, the menu and the notifications: it never shows.
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &QWidget::hide);
}

void CTrayMonitorDlg::AddTrayIcon() {
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(monitorIcon());
        m_tray->setObjectName(QStringLiteral("128"));
        connect(m_tray.get(), &QSystemTrayIcon::activated, this, &CTrayMonitorDlg::OnTrayNotify);
    }
    m_tray->setToolTip(QString::fromLatin1(TrayTip));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();
}

void CTrayMonitorDlg::RemoveTrayIcon() {
    if (m_tray)
        m_tray->hide();
    m_tray.reset();
}

void CTrayMonitorDlg::RegisterUsbNotification() {
    if (!m_watch)
        m_watch = std::make_unique<Watch>(this);
}

void CTrayMonitorDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason) {
    // A right click opens the context menu by itself; a left click opens the same menu.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    activateWindow();
    m_menu->popup(QCursor::pos());
}

bool CTrayMonitorDlg::OnCommand(unsigned id) {
    switch (id) {
    case RunMainCommand:
        if (!ActivateMainProgram())
            StartMainProgram();
        return true;
    case ExitCommand:
        done(QDialog::Accepted);
        return true;
    default:
        return false;
    }
}

void CTrayMonitorDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) != AboutCommand)
        return;
    CAboutDlg about(text(ids::AboutCaption), text(ids::AboutText), text(ids::AboutButton), monitorIcon());
    about.exec();
}

bool CTrayMonitorDlg::ActivateMainProgram() {
    // The main program listens under its presence name and comes forward (restored when
    // minimised) when asked.
    return corvanta::SingleInstance::send(QString::fromLatin1(corvanta::SingleInstance::CorvantaWindowClass),
                                          corvanta::SingleInstance::ActivateMessage, m_mainPresencePath);
}

bool CTrayMonitorDlg::StartMainProgram() {
    // From the monitor's own folder, never through the search path; without arguments, so it
    // opens no file.
    const QString program = QString::fromStdString(corvanta::shell::siblingProgramPath("Y_MSO"));
    return QProcess::startDetached(program, {});
}

bool CTrayMonitorDlg::isSuspended() const {
    if (!m_suspended)
        return false;
    if (m_resumedAtNs < 0)
        return true;
    return corvanta::deviceClock()->nowNs() - m_resumedAtNs < ResumeQuietNs;
}

int CTrayMonitorDlg::OnDeviceChange(int event) {
    if (isSuspended())
        return 0;
    m_suspended = false;
    m_resumedAtNs = -1;
    if (event == DeviceArrival) {
        if (m_instruments->EnumerateInstruments(TrayInstrumentList::ReasonArrival) && !ActivateMainProgram())
            StartMainProgram();
    } else if (event == DeviceRemoval) {
        m_instruments->EnumerateInstruments(TrayInstrumentList::ReasonRemoval);
    }
    return 0;
}

bool CTrayMonitorDlg::OnPowerBroadcast(int event) {
    if (event == PowerSuspend) {
        m_suspended = true;
        m_resumedAtNs = -1;
    } else if (event == PowerResumeSuspend) {
        // Instruments come back one after another after a resume; only later arrivals count.
        m_suspended = true;
        m_resumedAtNs = corvanta::deviceClock()->nowNs();
    }
    return true;
}

void CTrayMonitorDlg::done(int result) {
    // Before the window goes: the icon leaves the tray, the list is emptied, notifications stop.
    RemoveTrayIcon();
    m_instruments->clear();
    m_watch.reset();
    QDialog::done(result);
}
