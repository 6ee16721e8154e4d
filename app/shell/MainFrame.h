#pragma once
#include "shell/NewFrameWnd.h"

class CNewStatusBar;
class CY_WriterApp;

// The main program's frame window, as far as start-up needs it: the menu bar of menu 128, the
// status bar, an empty central area, the time-bar markers, and the commands of the print setup
// and device selection. Its object name is the presence window class "Tervalon_CorvantaWindow".
// The toolbars, docking bars, timers and device handling are added on top of this.
class CMainFrame : public CNewFrameWnd {
    Q_OBJECT
public:
    static constexpr unsigned FrameMenuId = 128;

    explicit CMainFrame(CY_WriterApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // OnCreate: false when the frame cannot be made (the program ends).
    bool Create();
    // "<document> - Corvanta", the untitled name for a new document.
    void UpdateTitle();
    // The time unit changed: the toolbars with time-per-division texts are refilled.
    virtual void OnTimeUnitChanged();
    // The find-devices request that the frame posts itself after Work Select's start choice.
    virtual void OnFindDevices();
    // How many find-devices requests arrived (tests).
    int findDevicesRequests() const { return m_findDevicesRequests; }

    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(unsigned id, QAction* action) override;
    bool CanHandleCommand(unsigned id) const override;

    void OnPrintSetup();    // 32772: the "Print Setup" sheet
    void OnPropertySetup(); // 32778: device selection, then the device's property sheet
    void RefreshRecentFileMenu();

    CNewStatusBar* GetStatusBar() const { return m_statusBar; }
    CY_WriterApp* GetApp() const { return m_app; }

private:
    CY_WriterApp* m_app;
    CNewStatusBar* m_statusBar = nullptr;
    int m_findDevicesRequests = 0;
};
