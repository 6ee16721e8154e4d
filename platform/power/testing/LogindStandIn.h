#pragma once
// For tests: a private system bus (a dbus-daemon of the test's own, stopped with the object) and a
// stand-in for the login manager on it, which answers the sleep-inhibitor call and emits
// PrepareForSleep when the test says so.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta::testing {

// A dbus-daemon on a socket in a temporary folder. address() is empty when it could not start.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    int m_daemon = -1; // its process id
    int m_output = -1; // the read end of its standard output
    QString m_address;
};

// Owns org.freedesktop.login1 on the bus and serves its Manager's Inhibit and PrepareForSleep.
// Lives on the creating thread, whose event loop answers the calls. Each inhibitor handed out is
// the write end of a pipe; a thread of the stand-in notices when every copy of it is closed.
class LogindStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit LogindStandIn(const QString& address);
    ~LogindStandIn() override;

    bool isRegistered() const { return m_registered; }
    void emitPrepareForSleep(bool start);

    struct Request {
        QString what, who, why, mode;
    };
    std::vector<Request> requests() const;
    int heldInhibitors() const;     // handed out and not yet closed by the client
    int releasedInhibitors() const; // handed out and closed since
    // Called on the stand-in's watch thread right when an inhibitor is found released.
    void setOnRelease(std::function<void()> call);

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    void watch();

    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<int> m_readEnds; // of the inhibitors still held
    int m_released = 0;
    std::function<void()> m_onRelease;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

} // namespace corvanta::testing
