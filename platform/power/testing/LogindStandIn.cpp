/*
 * Runs a private dbus-daemon, and on a given bus address serves the Inhibit method under the login
 * manager's name and path and emits PrepareForSleep on demand. Each Inhibit reply carries the
 * write end of a new pipe while its read end stays here. A watcher thread polls the read ends: a
 * hang-up means every copy of that write end was closed, which counts as a released inhibitor and
 * runs the optional release callback. Requests, read ends, the release count and the callback
 * share one mutex, because the watcher runs on its own thread.
 */
#include "power/testing/LogindStandIn.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace corvanta::testing {

PrivateBus::PrivateBus() {
    // m_address is set only at the very end, so every early return leaves it unset.
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The policy lets any user own any name and send and receive every message type, so this
    // process can claim org.freedesktop.login1 on the bus.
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
    // Started through posix_spawn, not QProcess: QProcess runs its child in the test's own memory
    // until the exec (a vfork), and under ThreadSanitizer that child's calls are taken for the test's
    // main thread, which then no longer shows its locks: every later race report would be a false one.
    int output[2];
    // O_CLOEXEC keeps both pipe ends out of the daemon; only the dup2 onto its standard output
    // survives the exec.
    if (::pipe2(output, O_CLOEXEC) != 0)
        return;
    m_output = output[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    QByteArray configArgument = (QStringLiteral("--config-file=") + config).toLocal8Bit();
    char program[] = "dbus-daemon", noFork[] = "--nofork", noPidFile[] = "--nopidfile", print[] = "--print-address";
    char* argv[] = {program, configArgument.data(), noFork, noPidFile, print, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    // With the parent's write end closed, the daemon holds the only one, so a read of 0 below
    // means it has exited.
    if (spawned != 0)
        return;
    m_daemon = pid;
    // The daemon prints its address once it listens.
    QByteArray line;
    QDeadlineTimer deadline(20000);
    // Polls in 200 ms slices until a whole line arrives or 20 s pass; a poll that times out or is
    // interrupted just loops to recheck the deadline.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        pollfd p{m_output, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            break; // the daemon ended
        line.append(buffer, n);
    }
    // Only the first line is taken as the address; with no newline (deadline passed, or the daemon
    // ended) m_address stays unset.
    if (line.contains('\n'))
        m_address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
}

PrivateBus::~PrivateBus() {
    // Sends SIGTERM, then polls waitpid every 5 ms for up to 10 s; a daemon still alive then gets
    // SIGKILL and a blocking waitpid, so it is always reaped.
    if (m_daemon > 0) {
        ::kill(m_daemon, SIGTERM);
        QDeadlineTimer deadline(10000);
        while (::waitpid(m_daemon, nullptr, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_daemon, SIGKILL);
                ::waitpid(m_daemon, nullptr, 0);
                break;
            }
            QThread::msleep(5);
        }
    }
    if (m_output >= 0)
        ::close(m_output);
}

LogindStandIn::LogindStandIn(const QString& address)
    : m_connectionName(QStringLiteral("logind-stand-in")),
      m_bus(QDBusConnection::connectToBus(address, m_connectionName)) {
    // The three steps run in order, and && stops at the first failure, leaving m_registered false.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                   m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    // The watcher starts even when registration failed; with no read ends it only sleeps in 5 ms
    // steps until m_stop is set.
    m_watcher = std::thread([this] { watch(); });
}

LogindStandIn::~LogindStandIn() {
    // The watcher is joined before the read ends are closed, so it never polls a descriptor that
    // has been closed under it.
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
    // The descriptor object holds its own duplicate of ends[1], so once the original is closed,
    // the only write ends are that copy and the receiver's. The read end sees a hang-up only when
    // both are closed.
    QDBusUnixFileDescriptor handed(ends[1]); // a copy of the write end, sent with the reply
    ::close(ends[1]);
    std::lock_guard lock(m_mutex);
    // The request and its read end are added under one lock, so requests() and heldInhibitors()
    // show a new inhibitor together.
    m_requests.push_back({what, who, why, mode});
    m_readEnds.push_back(ends[0]);
    return handed;
}

void LogindStandIn::watch() {
    // The set of read ends is rebuilt on each pass, so an inhibitor taken while the loop runs is
    // watched from the next pass.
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
                // Only a hang-up or an error counts as a release, since nothing is ever written
                // into these pipes.
                if (!(p.revents & (POLLHUP | POLLERR)))
                    continue;
                ::close(p.fd);
                m_readEnds.erase(std::remove(m_readEnds.begin(), m_readEnds.end(), p.fd), m_readEnds.end());
                ++m_released;
                // The callback is copied here and run after unlocking, once per pass even when
                // that pass saw several releases, so it may call heldInhibitors() or
                // releasedInhibitors() without deadlocking.
                onRelease = m_onRelease;
            }
        }
        if (onRelease)
            onRelease();
    }
}

} // namespace corvanta::testing
