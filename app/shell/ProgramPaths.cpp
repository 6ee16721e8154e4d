/*
 * Finds the program folder and the share folder. Each one comes from an override string when that
 * is set, and otherwise from where the running program is. One mutex guards both overrides. Every
 * file path and sibling program path is built on these two folders, so moving the program folder
 * also moves the default share folder.
 */
#include "shell/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace corvanta::shell {

namespace {
std::mutex g_mutex;
std::string g_shareOverride;
std::string g_programOverride;
} // namespace

std::string programDirectory() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_programOverride.empty())
            return g_programOverride;
    }
    // When no QCoreApplication exists yet, the folder is read from the /proc/self/exe link. If
    // that link cannot be resolved, the result is an empty string.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().isEmpty()
               ? std::string()
               : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                     .absolutePath()
                     .toStdString();
}

std::string shareDirectory() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_shareOverride.empty())
            return g_shareOverride;
    }
    return QDir::cleanPath(QString::fromStdString(programDirectory()) + QStringLiteral("/../share/corvanta"))
        .toStdString();
}

std::string shareFilePath(const std::string& name) {
    return QDir::cleanPath(QString::fromStdString(shareDirectory()) + QLatin1Char('/') + QString::fromStdString(name))
        .toStdString();
}

std::string siblingProgramPath(const std::string& name) {
    return QDir::cleanPath(QString::fromStdString(programDirectory()) + QLatin1Char('/') + QString::fromStdString(name))
        .toStdString();
}

void setProgramDirectory(const std::string& directory) {
    std::lock_guard lock(g_mutex);
    g_programOverride = directory;
}

void setShareDirectory(const std::string& directory) {
    std::lock_guard lock(g_mutex);
    g_shareOverride = directory;
}

} // namespace corvanta::shell
