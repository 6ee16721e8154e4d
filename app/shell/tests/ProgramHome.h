#pragma once
// The program itself (bin/Y_MSO) in a process of its own, started by a desktop test as a user starts
// it: a home folder of the test's own holds its profile (config/) and its presence socket (run/).
#include "presence/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

class ProgramHome {
public:
    ProgramHome() {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString profilePath() const { return filePath(QStringLiteral("config/Tervalon_TW/Y_MSO.ini")); }
    // The socket other programs of the suite talk to the program through.
    QString presencePath() const {
        return QDir(filePath(QStringLiteral("run")))
            .filePath(QString::fromLatin1(corvanta::SingleInstance::CorvantaWindowClass));
    }

    // The program's environment: this home, the X server's desktop, the default four instruments.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("CORVANTA_SIM_INSTRUMENTS"));
        return environment;
    }

private:
    QTemporaryDir m_dir;
};

// The X window of a shown window whose title matches `title` (xdotool's pattern), or empty.
inline QString desktopWindow(const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}
