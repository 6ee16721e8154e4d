#include "shell/KeyringPasswordStore.h"

#include "kit/WaitDispatch.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <qt6keychain/keychain.h>

namespace {

constexpr int AnswerWithinMs = 5000;

// Runs the job to its end (or the time-out); true when it finished without an error.
//
// The keyring answers through the event loop. In the program this is one of its waits (the kit's
// wait dispatcher serves the thread): the window's messages flow, and the user's input and the
// requests that would pull the window from under the caller (a close request from the installer)
// wait until it is over, as they do in every wait. Without a dispatcher a loop of its own waits.
bool runJob(QKeychain::Job& job) {
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.setAutoDelete(false);
    job.start();
    if (finished)
        return job.error() == QKeychain::NoError;
    if (corvanta::dispatchOnce(corvanta::WaitFlow::Messages)) {
        corvanta::waitDispatching(
            [&](int sliceMs) {
                if (!finished)
                    QThread::msleep(static_cast<unsigned long>(std::max(sliceMs, 0)));
                return finished;
            },
            AnswerWithinMs);
    } else {
        QTimer::singleShot(AnswerWithinMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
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
