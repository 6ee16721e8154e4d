#include "TrayMonitorApp.h"

#include "TrayMonitorDlg.h"
#include "presence/SingleInstance.h"
#include "profile/Profile.h"
#include "resources/Resources.h"
#include "shell/AppLanguage.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

namespace {
// What the monitor assumes when the main program never stored a language.
constexpr const char* MonitorDefaultLanguage = "English_USA";
constexpr const char* BundleBase = "YMSODM";
} // namespace

CTrayMonitorApp::CTrayMonitorApp() : CTrayMonitorApp(Options()) {}

CTrayMonitorApp::CTrayMonitorApp(Options options) : m_options(std::move(options)) {}

CTrayMonitorApp::~CTrayMonitorApp() {
    m_dialog.reset();
    if (m_bundle)
        corvanta::resources::setCurrent(m_previousBundle);
    if (m_bus && corvanta::usbsim::SimBus::current() == m_bus)
        corvanta::usbsim::SimBus::setCurrent(nullptr);
}

int CTrayMonitorApp::ReadTrayLanguage() {
    const corvanta::Profile* profile = corvanta::Profile::current();
    const std::string name = profile ? profile->getString(corvanta::shell::LanguageSection,
                                                          corvanta::shell::LanguageKey, MonitorDefaultLanguage)
                                     : std::string(MonitorDefaultLanguage);
    return corvanta::shell::LanguageNameToIndex(name);
}

bool CTrayMonitorApp::InitInstance() {
    // 1. Another monitor of this user runs: it is told, this one ends.
    m_instance = std::make_unique<corvanta::SingleInstance>(
        QString::fromLatin1(corvanta::SingleInstance::TrayMonitorWindowClass), m_options.presencePath);
    if (m_instance->activateRunningInstance() || !m_instance->isListening())
        return false;

    // 3. The language of the main program's setting. Its texts in the monitor's bundle; where
    // that bundle is missing the user is told and the Traditional Chinese texts are used.
    m_languageIndex = ReadTrayLanguage();
    m_bundle = corvanta::LanguageBundle::load(corvanta::resources::bundleName(BundleBase, m_languageIndex));
    if (!m_bundle) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("YMSODM"), QStringLiteral("No Font"), QMessageBox::Ok);
        box.exec();
        m_bundle = corvanta::LanguageBundle::load(corvanta::resources::bundleName(BundleBase, 0));
    }
    m_previousBundle = corvanta::resources::setCurrent(m_bundle);

    // The monitor's own transport: the simulated instruments the setting names.
    if (m_options.ownBus)
        m_bus = corvanta::usbsim::installProcessBusFromEnvironment();

    // 4. The hidden window.
    m_dialog = std::make_unique<CTrayMonitorDlg>();
    if (!m_options.mainPresencePath.isEmpty())
        m_dialog->setMainPresencePath(m_options.mainPresencePath);
    // The installer ends the monitor before it replaces it.
    QObject::connect(m_instance.get(), &corvanta::SingleInstance::closeRequested, m_dialog.get(), &QDialog::reject);
    QObject::connect(m_dialog.get(), &QDialog::finished, m_dialog.get(), [this] { m_finished = true; });
    m_dialog->OnInitDialog();
    return true;
}

int CTrayMonitorApp::Run() {
    if (!m_dialog)
        return 0;
    QEventLoop loop;
    QObject::connect(m_dialog.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    if (!m_finished)
        loop.exec();
    return 0;
}
