#pragma once
#include "kit/pages/PropertyPage.h"
#include "messages/MessageSink.h"

#include <QSize>

class CFlatButton;
class CVemora_MApp;
class QGroupBox;
class QTimer;

// The "Normal" page of the mixed-signal device's control bar (layout 1001), page 0 of its sheet:
// the frame 1039 whose caption names the device, the Run/Stop button 1014 and the force-trigger
// button 1027.
//
// The page is where the device's threads reach the user interface: they post commands and
// messages to target(), which the program's message sink delivers through windowMessage() on the
// user-interface thread. Its timer 1 hands the work-status codes the acquisition queued on to
// the device manager's page; timer 0 keeps the Run/Stop caption in step with the connect status.
//
// User-interface thread only.
class CCMSO_NORMAL : public corvanta::PropertyPage {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    static constexpr int IDC_RUN_STOP = 1014;
    static constexpr int IDC_FORCE_TRIGGER = 1027;
    static constexpr int IDC_DEVICE_FRAME = 1039;
    static constexpr int StatusTimerId = 0;
    static constexpr int WorkStatusTimerId = 1;
    static constexpr int StatusTimerMs = 1000;
    static constexpr int WorkStatusTimerMs = 100;

    CCMSO_NORMAL();
    ~CCMSO_NORMAL() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const { return m_device; }

    // The page as a message target (its address as a QObject).
    corvanta::MessageTarget target() const;
    // WM_COMMAND (the command in the low word of wParam: 1014 Run/Stop, 1027 force trigger),
    // WMU_SINGLE_CAPTURE_DONE, WMU_LEVEL_CURSOR_MOVED, WMU_OFFSET_CURSOR_MOVED and WMU_PAGE_REFRESH;
    // other messages are ignored. Returns 0.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

    // Run/Stop: a running acquisition is stopped (the Run-key watch starts again), else started;
    // the caption tells each step. A command that arrives while one is under way is ignored.
    void OnRunStop();
    // Forces a trigger while the acquisition runs; nothing otherwise.
    void OnForceTrigger();
    // Timer 0: the Run/Stop caption and its enabling by the connect status.
    void OnStatusTimer();
    // Timer 1: the queued work-status codes to the device manager's page.
    void OnWorkStatusTimer();

    // The size the bar needs to show the whole page: the bottom-right corner of frame 1039 plus
    // the width of a vertical and the height of a horizontal scroll bar.
    QSize GetPageSize() const;
    // Reloads every control of the page from the device (flag 1 from the module, 0 from the
    // page's own refreshes).
    void UpdateAllControls(int flag);

    // Control 1039's caption.
    void SetDeviceFrameText(const QString& text);
    QString GetDeviceFrameText() const;
    // The control with a layout id (IDC_*), null for another id.
    QWidget* GetDlgItem(int id) const;

    QSize templateSize() const override;
    bool OnInitDialog() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text(unsigned int id) const;
    void setRunStopCaption(unsigned int id);

    CVemora_MApp* m_device = nullptr;
    QGroupBox* m_frame = nullptr;
    CFlatButton* m_runStop = nullptr;
    CFlatButton* m_forceTrigger = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_workStatusTimer = nullptr;
    bool m_inRunStop = false;
};
