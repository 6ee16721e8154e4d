#pragma once
// A real FTP server for the update-check tests (python3-pyftpdlib), started on the loopback
// address with one user and a folder of its own, and stopped when the object goes.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

class FtpTestServer {
public:
    static constexpr const char* User = "corvanta";
    static constexpr const char* Password = "s3cret-Pa55";

    FtpTestServer() {
        static int argc = 1;
        static char name[] = "tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv); // QProcess needs one; it lives as long as the tests
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(SHELL_FTP_SERVER_SCRIPT), QString::fromLatin1(User),
                                QString::fromLatin1(Password), m_folder.path()});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(15000)) {
            ADD_FAILURE() << "the FTP server did not start: " << m_process.readAllStandardError().toStdString();
            return;
        }
        m_port = m_process.readLine().trimmed().toInt();
        EXPECT_GT(m_port, 0);
    }
    ~FtpTestServer() { stop(); }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the server ends itself
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // "127.0.0.1:<port>"
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }
    void put(const std::string& name, const std::string& content) {
        std::ofstream(QDir(m_folder.path()).filePath(QString::fromStdString(name)).toStdString(), std::ios::binary)
            << content;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};
