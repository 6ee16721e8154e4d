#include "presence/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace corvanta {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int ReadTimeoutMs = 2000;

// The user id of the process at the other end of a connected local socket; -1 when unknown.
long peerUserId(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

bool sameUser(qintptr descriptor) {
    return peerUserId(descriptor) == static_cast<long>(getuid());
}

// Connects to the socket; true only when a listener of this user answers.
bool connectToOwnServer(QLocalSocket& socket, const QString& path) {
    socket.connectToServer(path);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    if (!sameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& serverPath, QObject* parent)
    : QObject(parent), m_name(name), m_path(serverPath.isEmpty() ? presencePath(name) : serverPath) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::presencePath(const QString& name) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
}

bool SingleInstance::isRunning(const QString& name, const QString& serverPath) {
    QLocalSocket socket;
    const bool running = connectToOwnServer(socket, serverPath.isEmpty() ? presencePath(name) : serverPath);
    socket.abort();
    return running;
}

bool SingleInstance::send(const QString& name, const char* message, const QString& serverPath) {
    QLocalSocket socket;
    if (!connectToOwnServer(socket, serverPath.isEmpty() ? presencePath(name) : serverPath))
        return false;
    socket.write(message);
    socket.write("\n");
    const bool sent = socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::activateRunningInstance() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (send(m_name, ActivateMessage, m_path))
            return true;
        if (listen())
            return false;
        // Another start may have taken the name between the two steps: ask it once more.
    }
    return false;
}

bool SingleInstance::listen() {
    // Owned here until it listens; then this object's child (its one owner), so that the
    // connections it accepts are this object's too.
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        // Another start may have just taken the name: then it answers, and it is the first.
        QLocalSocket probe;
        if (connectToOwnServer(probe, m_path))
            return false;
        // Nobody answers: a copy that died left its socket behind. Only a socket of this user is
        // taken over.
        const QFileInfo info(m_path);
        if (info.exists() && info.ownerId() != getuid())
            return false;
        QLocalServer::removeServer(m_path);
        if (!server->listen(m_path))
            return false;
    }
    delete m_server; // the one before, when this object listened already
    m_server = server.release();
    m_server->setParent(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(64).trimmed();
                if (line == ActivateMessage)
                    announce(&SingleInstance::activateRequested);
                else if (line == CloseMessage)
                    announce(&SingleInstance::closeRequested);
            }
            if (socket->bytesAvailable() > 64) // nothing we expect is that long
                socket->abort();
        });
    }
}

void SingleInstance::announce(void (SingleInstance::*request)()) {
    // A request's receiver may run a loop of its own (the question whether to save a document before
    // the program ends), in which the sender's disconnect deletes the socket this line came from:
    // the request goes out from the event loop once the socket's handler has returned.
    const auto emitRequest = [this, request] { (this->*request)(); };
    QMetaObject::invokeMethod(this, emitRequest, Qt::QueuedConnection);
}

} // namespace corvanta
