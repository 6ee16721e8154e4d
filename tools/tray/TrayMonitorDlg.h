#pragma once
#include "TrayInstrumentList.h"

#include <QDialog>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>

class CCablor;
class QAction;
class QMenu;

// The tray monitor's window: never shown; it owns the notification-area icon and its menu, and
// watches instruments arrive on the monitor's own transport. When a supported instrument it has
// not seen arrives, it brings the main program forward, or starts it from the monitor's own
// folder when none runs. Notifications are ignored from a system suspend until 10 s after the
// resume. Texts come from the current resource bundle (the monitor's "YMSODM" in its language).
class CTrayMonitorDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* WindowClass = "Tervalon_YMSODMWindow";
    static constexpr unsigned RunMainCommand = 32771; // ID_TRAY_RUN_MAIN
    static constexpr unsigned ExitCommand = 1;
    static constexpr int AboutCommand = 16;
    // Device and power events, numbered as the notifications that carry them.
    static constexpr int DeviceArrival = 0x8000;
    static constexpr int DeviceRemoval = 0x8004;
    static constexpr int PowerSuspend = 4;
    static constexpr int PowerResumeSuspend = 7;
    static constexpr std::int64_t ResumeQuietNs = 10'000'000'000;

    explicit CTrayMonitorDlg(QWidget* parent = nullptr);
    ~CTrayMonitorDlg() override;

    // Adds the tray icon, takes stock of the instruments already there and starts listening.
    void OnInitDialog();

    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    bool OnCommand(unsigned id);
    void OnSysCommand(int command);
    int OnDeviceChange(int event);
    bool OnPowerBroadcast(int event);

    bool ActivateMainProgram();
    bool StartMainProgram();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void RegisterUsbNotification();

    // Where the main program listens for "activate" (its presence name in the user's runtime
    // folder unless set).
    void setMainPresencePath(const QString& path) { m_mainPresencePath = path; }
    bool isSuspended() const;
    const TrayInstrumentList& instruments() const { return *m_instruments; }
    QMenu* trayMenu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    QAction* commandAction(unsigned id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    class Watch;
    void BuildTrayMenu();

    std::unique_ptr<CCablor> m_transport;
    std::unique_ptr<TrayInstrumentList> m_instruments;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<Watch> m_watch;
    QString m_mainPresencePath;
    bool m_suspended = false;
    std::int64_t m_resumedAtNs = -1;
};
