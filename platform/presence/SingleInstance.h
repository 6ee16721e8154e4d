#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace corvanta {

// One running copy of a program per user, found by its presence name (the window class the
// other programs look for: "Tervalon_CorvantaWindow", "Tervalon_YMSODMWindow"). The first start
// listens on a local socket of that name in the user's own runtime folder; a second start
// connects, sends "activate" and ends. Another program of the suite may also send "activate" (the
// tray monitor brings the main program forward) or "close" (the installer ends the programs it
// replaces). Either side talks only to a peer of the same user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* CorvantaWindowClass = "Tervalon_CorvantaWindow";
    static constexpr const char* TrayMonitorWindowClass = "Tervalon_YMSODMWindow";
    static constexpr const char* SetupWindowClass = "Tervalon_CorvantaSetupWindow";
    static constexpr const char* ActivateMessage = "activate";
    // The installer asks a running copy to end before it changes the program's files.
    static constexpr const char* CloseMessage = "close";

    // serverPath: the socket's full path; empty gives presencePath(name).
    explicit SingleInstance(const QString& name, const QString& serverPath = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Where the socket of a presence name lives: $XDG_RUNTIME_DIR/<name> when that folder is set,
    // else <temp>/<name>-<user id>.
    static QString presencePath(const QString& name);

    // True when another copy of the same user listens: it has been sent "activate". Otherwise
    // this object listens (a socket left behind by a copy that died is taken over) and false is
    // returned. A socket that belongs to another user is never talked to nor removed: then false,
    // and isListening() tells that this copy could not take the name.
    bool activateRunningInstance();
    // Without activating: is a copy of this user listening under the name? (The tray monitor and
    // the installer ask this.)
    static bool isRunning(const QString& name, const QString& serverPath = QString());
    // Sends a message (ActivateMessage or CloseMessage) to the copy of this user listening under
    // the name; false when none listens.
    static bool send(const QString& name, const char* message, const QString& serverPath = QString());

    bool isListening() const;
    const QString& serverPath() const { return m_path; }

Q_SIGNALS:
    // Both requests reach their receivers from the event loop, after the line was read, whatever the
    // connection: a receiver may run a loop of its own or end the program.
    // A second start asked this copy to come to the front.
    void activateRequested();
    // Another program of the suite asked this copy to end.
    void closeRequested();

private:
    void acceptConnections();
    // Emits a request's signal from the event loop, never from inside the socket's handler.
    void announce(void (SingleInstance::*request)());
    bool listen();

    QString m_name;
    QString m_path;
    QLocalServer* m_server = nullptr; // a child of this object once it listens
};

} // namespace corvanta
