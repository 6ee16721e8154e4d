#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace corvanta {

class DeviceNotifier;

// The computer's sleep and wake as the login manager (logind) announces them on the system bus:
// PrepareForSleep(true) before the sleep and PrepareForSleep(false) after the wake. Each is
// published as the system's suspend or resume to the notifier. While the program runs it holds a
// "delay" sleep inhibitor, so the sleep waits until every listener has finished its part of the
// suspend; then the inhibitor is released, and a new one is taken after the wake.
//
// Without a system bus or a login manager (a container, a build machine) the watcher stays idle
// and says nothing. Lives on the thread that creates it, which must run an event loop.
class LogindSleepWatcher : public QObject {
    Q_OBJECT
public:
    // address: the system bus to use; empty means DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
    explicit LogindSleepWatcher(DeviceNotifier& notifier, const QString& address = QString(),
                                QObject* parent = nullptr);
    ~LogindSleepWatcher() override;

    bool isConnected() const;
    bool holdsInhibitor() const { return m_inhibitor.isValid(); }

    static QString systemBusAddress();

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void takeInhibitor();
    void releaseInhibitor();

    DeviceNotifier& m_notifier;
    QString m_connectionName;
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_asking = false;   // an Inhibit call is under way
    bool m_sleeping = false; // between PrepareForSleep(true) and (false)
};

} // namespace corvanta
