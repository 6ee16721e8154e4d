#pragma once
#include "shell/UpdateSettings.h"

#include <QString>

// The update check's password in the desktop keyring (Secret Service or KWallet) through
// qtkeychain. Only used when a session bus is there to answer; every call waits a few seconds at
// most.
class KeyringPasswordStore : public corvanta::shell::PasswordStore {
public:
    explicit KeyringPasswordStore(QString service = QStringLiteral("Corvanta"),
                                  QString key = QStringLiteral("UpdatePassword"));
    // Whether a keyring can be asked at all: a desktop session bus is set.
    static bool SessionHasKeyring();

    std::optional<std::string> read() override;
    bool write(const std::string& password) override;

private:
    QString m_service;
    QString m_key;
};
