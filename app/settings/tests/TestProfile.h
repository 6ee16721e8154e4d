#pragma once
#include "profile/IniProfile.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

// A profile in a temporary folder, made the process's profile for the test's lifetime.
class TestProfile {
public:
    TestProfile() { reopen(); }
    ~TestProfile() { corvanta::Profile::setCurrent(nullptr); }

    corvanta::IniProfile& profile() { return *m_profile; }
    corvanta::IniProfile* operator->() { return m_profile.get(); }
    std::string path() const { return m_dir.filePath(QStringLiteral("Y_MSO.ini")).toStdString(); }

    // Reads the file again through a fresh object, as the next start of the program would.
    void reopen() {
        corvanta::Profile::setCurrent(nullptr);
        m_profile.reset();
        m_profile = std::make_unique<corvanta::IniProfile>(path());
        corvanta::Profile::setCurrent(m_profile.get());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<corvanta::IniProfile> m_profile;
};
