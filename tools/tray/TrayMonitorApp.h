#pragma once
#include <QString>

#include <memory>

class CTrayMonitorDlg;
namespace corvanta {
class LanguageBundle;
class SingleInstance;
namespace usbsim {
class SimBus;
}
} // namespace corvanta

// The tray monitor's start and run: one copy per user (a second start only wakes the first and
// ends), the language the main program is set to, the instruments of its own transport, and the
// hidden window with the tray icon until the user chooses Exit or the installer asks it to close.
class CTrayMonitorApp {
public:
    struct Options {
        QString presencePath;     // the monitor's presence socket; empty for the user's default
        QString mainPresencePath; // the main program's; empty for the user's default
        bool ownBus = true;       // attach the simulated instruments CORVANTA_SIM_INSTRUMENTS names
    };

    CTrayMonitorApp();
    explicit CTrayMonitorApp(Options options);
    ~CTrayMonitorApp();

    // The steps before the run. False when another monitor of this user runs (it was told) or the
    // presence name cannot be taken: the program ends at once.
    bool InitInstance();
    // Runs until the window ends; the program's exit code.
    int Run();

    // The language index of the main program's setting ("System"/"Language" in the profile;
    // "English_USA" when it is missing).
    static int ReadTrayLanguage();
    int languageIndex() const { return m_languageIndex; }
    CTrayMonitorDlg* dialog() const { return m_dialog.get(); }
    // The window has ended (Exit, or a request to close).
    bool finished() const { return m_finished; }

private:
    Options m_options;
    int m_languageIndex = 1;
    std::unique_ptr<corvanta::SingleInstance> m_instance;
    std::shared_ptr<const corvanta::LanguageBundle> m_bundle;
    std::shared_ptr<const corvanta::LanguageBundle> m_previousBundle;
    std::shared_ptr<corvanta::usbsim::SimBus> m_bus;
    std::unique_ptr<CTrayMonitorDlg> m_dialog;
    bool m_finished = false;
};
