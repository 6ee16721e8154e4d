#include "shell/KeyringPasswordStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

constexpr int AnswerWithinMs = 5000;

// Runs the job to its end (or the time-out); true when it finished without an error.
bool runJob(QKeychain::Job& job) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(AnswerWithinMs, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

KeyringPasswordStore::KeyringPasswordStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key)) {}

bool KeyringPasswordStore::SessionHasKeyring() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

std::optional<std::string> KeyringPasswordStore::read() {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_key);
    job.setInsecureFallback(false);
    if (!runJob(job))
        return std::nullopt;
    return job.textData().toStdString();
}

bool KeyringPasswordStore::write(const std::string& password) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(m_key);
    job.setInsecureFallback(false);
    job.setTextData(QString::fromStdString(password));
    return runJob(job);
}
