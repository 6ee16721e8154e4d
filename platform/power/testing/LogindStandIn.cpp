#include "power/testing/LogindStandIn.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace corvanta::testing {

PrivateBus::PrivateBus() {
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>system</type>\n"
                   "  <listen>unix:path=%1</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow user=\"*\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "    <allow send_type=\"method_call\"/>\n"
                   "    <allow send_type=\"signal\"/>\n"
                   "    <allow send_type=\"method_return\"/>\n"
                   "    <allow send_type=\"error\"/>\n"
                   "    <allow receive_type=\"method_call\"/>\n"
                   "    <allow receive_type=\"signal\"/>\n"
                   "    <allow receive_type=\"method_return\"/>\n"
                   "    <allow receive_type=\"error\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(socket)
                   .toUtf8());
    file.close();
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return;
    // The daemon prints its address once it listens.
    QByteArray line;
    QDeadlineTimer deadline(20000);
    while (!line.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(200);
        line += m_daemon.readAllStandardOutput();
    }
    if (line.contains('\n'))
        m_address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
}

PrivateBus::~PrivateBus() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }
}

LogindStandIn::LogindStandIn(const QString& address)
    : m_connectionName(QStringLiteral("logind-stand-in")),
      m_bus(QDBusConnection::connectToBus(address, m_connectionName)) {
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                   m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    m_watcher = std::thread([this] { watch(); });
}

LogindStandIn::~LogindStandIn() {
    m_stop = true;
    m_watcher.join();
    m_bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
    for (int fd : m_readEnds)
        ::close(fd);
}

void LogindStandIn::emitPrepareForSleep(bool start) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    m_bus.send(signal);
}

std::vector<LogindStandIn::Request> LogindStandIn::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LogindStandIn::heldInhibitors() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_readEnds.size());
}

int LogindStandIn::releasedInhibitors() const {
    std::lock_guard lock(m_mutex);
    return m_released;
}

void LogindStandIn::setOnRelease(std::function<void()> call) {
    std::lock_guard lock(m_mutex);
    m_onRelease = std::move(call);
}

QDBusUnixFileDescriptor LogindStandIn::Inhibit(const QString& what, const QString& who, const QString& why,
                                               const QString& mode) {
    int ends[2];
    if (::pipe(ends) != 0)
        return QDBusUnixFileDescriptor();
    QDBusUnixFileDescriptor handed(ends[1]); // a copy of the write end, sent with the reply
    ::close(ends[1]);
    std::lock_guard lock(m_mutex);
    m_requests.push_back({what, who, why, mode});
    m_readEnds.push_back(ends[0]);
    return handed;
}

void LogindStandIn::watch() {
    while (!m_stop) {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_readEnds)
                fds.push_back({fd, POLLIN, 0});
        }
        if (fds.empty()) {
            QThread::msleep(5);
            continue;
        }
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        std::function<void()> onRelease;
        {
            std::lock_guard lock(m_mutex);
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLHUP | POLLERR)))
                    continue;
                ::close(p.fd);
                m_readEnds.erase(std::remove(m_readEnds.begin(), m_readEnds.end(), p.fd), m_readEnds.end());
                ++m_released;
                onRelease = m_onRelease;
            }
        }
        if (onRelease)
            onRelease();
    }
}

} // namespace corvanta::testing
