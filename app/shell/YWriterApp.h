#pragma once
#include "shell/ModalWindows.h"
#include "shell/RecentFileList.h"
#include "shell/ShellCommandLine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class CDocumentFrameHost;
class FrameworkTexts;
class CMainFrame;
class CUnitFormatter;
class CY_WriterDoc;
class CViewSettings;
class CWorkSelectDlg;
class QPrinter;
class QWidget;
namespace corvanta {
class LanguageBundle;
class Profile;
class UiWaitPump;
class SingleInstance;
namespace shell {
class PasswordStore;
} // namespace shell
namespace usbsim {
class SimBus;
}
} // namespace corvanta

using BOOL = int;

// The main program's application object: start-up (one copy per user, the profile, the splash,
// the language and its bundle, the global settings, the Work Select dialog, the main frame) and
// shut-down in a fixed order; the message boxes every window of the program uses; the language,
// help, manual, web-site, version-list and About commands; the default printer's orientation.
//
// It works beside the QApplication that main() makes (it is not one), so tests can make it too.
class CY_WriterApp : public QObject {
    Q_OBJECT
public:
    // Options for runs without a user (tests, scripts): given as --auto-answer, --work-select=N,
    // --splash-ms=N, --quit-after=MS on the command line.
    struct Options {
        bool autoAnswer = false;   // every modal question takes its default answer
        int workSelectChoice = -1; // the Work Select dialog answers with this choice (0..3), -1 its default, -2 Cancel
        int splashMs = 1500;
        int quitAfterMs = -1; // closes the main window after this time
        QString presencePath; // the single-instance socket; empty for the user's default
        // The simulated instruments' bus in place of the one CORVANTA_SIM_INSTRUMENTS names (tests:
        // a bus on the virtual clock, so that slow procedures take no real time).
        std::shared_ptr<corvanta::usbsim::SimBus> instrumentBus;
    };

    explicit CY_WriterApp(QObject* parent = nullptr);
    ~CY_WriterApp() override;

    // The one application object (null before it is made).
    static CY_WriterApp* GetApp();

    void InitApplication();
    // The arguments after the program's name, Qt's own options already taken out. False: the
    // program ends at once (another copy was activated, a registration switch, Cancel in Work
    // Select, a document that could not be opened).
    bool InitInstance(const QStringList& arguments);
    int ExitInstance();

    int GetLanguageIndex() const { return languageIndex; }
    // A string of the language bundle (made current for the call), or "Error Loading String: %d".
    QString LoadLanguageString(unsigned id) const;
    void LoadLanguageString(QString& text, unsigned id) const { text = LoadLanguageString(id); }
    // The string (language bundle) and the appended text in an information box; a missing string
    // shows "Error Loading String: %d" alone.
    void ShowInfoBox(unsigned id, const QString& appended) const;
    // The string of the current bundle and the appended text in an error box (failed waits:
    // 61447 + a place tag); a missing string shows "Error Loading String: %d" alone.
    void ShowErrorBox(unsigned id, const QString& appended) const;
    // The same for rejected input (61446), a missing start file (61461), a failed tool (61454).
    void ShowInputErrorBox(unsigned id, const QString& appended) const;
    static bool LoadStringOrError(QString& text, unsigned id);

    // The application's default printer: its orientation is what the print setup sets and reads.
    void SetPrinterOrientation(BOOL landscape);
    BOOL IsPrinterLandscape() const;
    QPrinter* GetPrinterDefaults();

    // Commands of the application object; OnCommand runs one by id (false when not ours).
    bool OnCommand(unsigned id);
    bool HandlesCommand(unsigned id) const;
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFilePrintSetup();
    bool OnUpdateFilePrint() const { return AllDevicesRunStatus == 0; }
    void OnAppAbout();
    void OnVersionList();
    void OnLanguage();
    void OnVisitWebsite();
    void OnHotkeyHelp();
    void OnUserManual();
    // Asks the maker's FTP server for a newer version behind a progress dialog.
    void OnCheckUpdate();
    void OnOpenRecentFile(int index);
    // Opens a file the user named (File > Open, a recent file, a file dropped on the window): the
    // document's changes are offered for saving first. False when nothing was opened (the devices
    // that ran before then run again).
    bool OpenDocumentFile(const std::string& path);
    // The question whether to save a modified document, after every device was stopped. False:
    // the user cancelled (or the save failed), and whatever was about to happen must not; the
    // devices that ran before run again.
    bool SaveModifiedDocument();
    // A minimised window shown again as it was before it was minimised (a maximised one
    // maximised) and active; any other window is left as it is.
    static void RestoreMinimised(QWidget& window);

    // Another program of the suite (the installer) asked this copy to end: each open popup and
    // modal window ends as Escape would end it, innermost first, and has returned to the code that
    // opened it before the next goes; then the window closes, asking about a modified document as
    // any close does. A request while a wait is in progress waits its turn in the main window's
    // queue; a request while one is under way, or while the close asks about the document, does
    // nothing.
    void CloseOnRequest();
    // True while a close request is ending the open windows (between its steps).
    bool ClosingOnRequest() const;
    // Ends the innermost open popup or modal window as a close request does (a step of it). When
    // the user kept what a window holds (its save failed after the user's Yes), the request is
    // given up here.
    corvanta::shell::ModalWindows::Step EndNextModalWindow();
    // How many steps close requests have taken (tests).
    int CloseRequestSteps() const { return m_closeRequestSteps; }

    // Opens a document; the document itself is read by the document's own code, which sets this
    // hook. Without it the path is only taken as the frame's document.
    std::function<bool(const std::string& path)> documentOpener;
    // The language dialog (the language-selection library's when it is there).
    std::function<int(int currentIndex)> languageDialog;
    // Where the help, manual and web-site commands open things (tests watch it).
    std::function<bool(const QString& target)> openExternal;
    // Where File > Open asks for the file to open, starting in the folder given (DocumentFolder;
    // tests answer it); an empty answer opens nothing.
    std::function<QString(const QString& startFolder)> chooseFileToOpen;
    // Where Import VCD File asks for the file, starting in the folder given (tests answer it;
    // without it the file dialog asks). An empty answer imports nothing.
    std::function<QString(const QString& startFolder)> chooseFileToImport;
    // Where Save As asks for the file to write, given a suggested path: the suggested name, in
    // DocumentFolder when there is one (tests answer it; without it the file dialog asks). An empty
    // answer saves nothing.
    std::function<QString(const QString& suggestedPath)> chooseFileToSave;
    // The desktop keyring for the update check's password; null when none answers.
    std::function<std::unique_ptr<corvanta::shell::PasswordStore>()> makePasswordStore;
    // The program whose version the update check compares (this program's file unless set).
    QString updateCheckProgram;

    const Options& options() const { return m_options; }
    void setOptions(const Options& options) { m_options = options; }
    // Tests: the bundle folder and the share folder come from the environment of the build.
    CMainFrame* GetMainFrame() const;
    CWorkSelectDlg* GetWorkSelectDialog() const;
    const corvanta::shell::ShellCommandLine& GetCommandLine() const { return m_commandLine; }
    corvanta::SingleInstance* GetSingleInstance() const { return m_instance.get(); }
    // The document (made with the global settings; null before).
    CY_WriterDoc* GetDocument() const { return m_document.get(); }
    // The document's file ("" for a new one, and for one made from a VCD file).
    std::string GetDocumentPath() const;
    // The name the frame's caption shows ("" for a new document).
    std::string GetDocumentTitle() const;
    // Where Save As, Open and Import VCD File start: the folder of the document's file, or of the
    // VCD file the document was made from; empty for a new document.
    QString DocumentFolder() const;
    // The last device was removed: the document is a new, unmodified one again (not entered in
    // the recent files).
    void ResetToUntitledDocument();
    // The simulated instrument bus the program started with (CORVANTA_SIM_INSTRUMENTS).
    const std::shared_ptr<corvanta::usbsim::SimBus>& GetInstrumentBus() const { return m_bus; }

    // Fields the other windows read.
    BOOL startWorkRequested = 0;
    CViewSettings* viewSettings = nullptr;
    CUnitFormatter* unitFormatter = nullptr; // made right after the view settings
    int languageIndex = 1;
    std::shared_ptr<const corvanta::LanguageBundle> languageLibrary;
    int AllDevicesRunStatus = 0; // refreshed by the main frame every 1000 ms
    BOOL HaveDevices = 0;
    BOOL documentModified = 0; // a capture arrived or the document was changed since it was saved
    corvanta::shell::RecentFileList recentFiles;

Q_SIGNALS:
    // A second start asked this copy to come to the front (after it was brought there).
    void activated();

private:
    void CreateGlobalObjects();
    void DeleteGlobalObjects();
    // An unmodified document takes the panes' present scale as its saved one.
    void TakeDocumentScaleAsSaved();
    void ShowSplash();
    bool RunWorkSelect();
    bool ProcessShellCommand();
    void BringToFront();
    // One step of a close request: the next open window ended, or, once none is open, the frame
    // closed. Inside a wait the step waits.
    void CloseOnceDialogsEnded();
    bool OpenDocument(const std::string& path);
    // A VCD file opens as a file device beside the devices already listed.
    bool OpenVcdDocument(const std::string& path, const std::string& name);
    // What a device module tells the user: the file device (a recording cut to the store, dropped
    // changes, ...), an instrument (its captures cut to the store).
    void ShowFileDeviceNotice(const QString& text);
    QWidget* messageParent() const;
    void showBox(int icon, const QString& text) const;

    Options m_options;
    corvanta::shell::ShellCommandLine m_commandLine;
    std::unique_ptr<corvanta::SingleInstance> m_instance;
    std::unique_ptr<corvanta::shell::ModalWindows> m_modalWindows; // what a close request must end first
    QTimer m_closeRequest;                                         // the next step of a close request
    int m_closeRequestSteps = 0;                                   // its steps so far
    std::unique_ptr<corvanta::UiWaitPump> m_waitPump;              // the window's messages flow during waits
    std::unique_ptr<corvanta::Profile> m_ownProfile;
    std::unique_ptr<FrameworkTexts> m_frameworkTexts; // installed while the language bundle is loaded
    std::shared_ptr<corvanta::usbsim::SimBus> m_bus;
    QPointer<CMainFrame> mainFrame;
    QPointer<CWorkSelectDlg> m_workSelect;
    std::unique_ptr<QPrinter> m_printer;
    bool m_printerLandscape = true;
    std::unique_ptr<CDocumentFrameHost> m_documentHost;
    std::unique_ptr<CY_WriterDoc> m_document;
    std::string m_vcdSource; // the VCD file the document was made from (it has no file of its own)
    bool m_initialised = false;
};

// "Options" from the arguments: picks out --auto-answer, --work-select=N, --splash-ms=N,
// --quit-after=MS and leaves the rest in `rest`.
CY_WriterApp::Options ParseAppOptions(const QStringList& arguments, QStringList& rest);
