#include "power/LogindSleepWatcher.h"

#include "usb/DeviceNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <atomic>

namespace corvanta {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

QString uniqueConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("corvanta-logind-%1").arg(next++);
}
} // namespace

QString LogindSleepWatcher::systemBusAddress() {
    const QByteArray fromEnvironment = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
}

LogindSleepWatcher::LogindSleepWatcher(DeviceNotifier& notifier, const QString& address, QObject* parent)
    : QObject(parent), m_notifier(notifier), m_connectionName(uniqueConnectionName()),
      m_bus(QDBusConnection::connectToBus(address.isEmpty() ? systemBusAddress() : address, m_connectionName)) {
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                  SLOT(onPrepareForSleep(bool)));
    takeInhibitor();
}

LogindSleepWatcher::~LogindSleepWatcher() {
    releaseInhibitor();
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool LogindSleepWatcher::isConnected() const {
    return m_bus.isConnected();
}

void LogindSleepWatcher::takeInhibitor() {
    if (m_asking || m_inhibitor.isValid() || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Corvanta")
         << QStringLiteral("The instruments are suspended before the computer sleeps") << QStringLiteral("delay");
    // Asynchronous: the program's start never waits for the bus.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    m_asking = true;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_asking = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        // No login manager, or it refused: the program runs without an inhibitor, as without a bus.
        if (reply.isError() || !reply.value().isValid())
            return;
        // A lock that arrives after the sleep began delays nothing; the next wake takes a new one.
        if (!m_sleeping)
            m_inhibitor = reply.value();
    });
}

void LogindSleepWatcher::releaseInhibitor() {
    // Closing our copy of the descriptor is what tells the login manager that we are ready.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void LogindSleepWatcher::onPrepareForSleep(bool start) {
    if (start) {
        if (m_sleeping)
            return;
        m_sleeping = true;
        QPointer<LogindSleepWatcher> self(this);
        m_notifier.publishSystemSuspend([self] {
            // Runs where the last listener finished; the descriptor belongs to this thread.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        self->releaseInhibitor();
                },
                Qt::QueuedConnection);
        });
    } else {
        if (!m_sleeping)
            return;
        m_sleeping = false;
        m_notifier.publishSystemResume();
        takeInhibitor();
    }
}

} // namespace corvanta
