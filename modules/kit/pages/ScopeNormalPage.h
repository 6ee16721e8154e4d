#pragma once
#include "controls/ImageList.h"
#include "kit/pages/PropertyPage.h"
#include "kit/pages/ScopeProcedures.h"
#include "messages/MessageSink.h"

#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CFlatButton;
class CImageComboBox;
class CRoundGroupBox;
class CSnapshotButtons;
class CTransparentStatic;
class QComboBox;
class QScrollArea;
class QTimer;

namespace corvanta {
class InstrumentPageDevice;
}

// What the Normal page of every instrument's control bar has alike, whatever its controls: the
// frame (1039) in a scroll area, captioned with the device's names; the run control (Run/Stop,
// force trigger, suspend and resume) with its captions; the Auto Set and Calibrate buttons (the
// kit's CScopeProcedures) and the two snapshot buttons (CSnapshotButtons); the two timers (timer 0
// keeps the run, suspend, auto-set and calibration buttons in step with the connect status, timer 1
// hands the work-status codes on to the device manager's page); the messages the device's threads
// post to the page; the checks of typed values with their range messages; and the building blocks
// of a page's layout (controls by their layout ids, frames and labels with texts of the device's
// bundle, the green-on-black combos, a combo set quietly or stepped by an arrow button).
//
// A model's page derives from it, builds its controls (the run-control ones under the ids below)
// and binds its page device (bindDevice) when it is given its device object.
//
// User-interface thread only.
class CScopeNormalPage : public corvanta::PropertyPage, protected ProcedurePageHooks {
    Q_OBJECT
public:
    // The controls every Normal page has.
    static constexpr int IDC_RUN_STOP = 1014;
    static constexpr int IDC_AUTO_SET = 1024;
    static constexpr int IDC_SAVE_SNAPSHOT = 1025;
    static constexpr int IDC_SHOW_SNAPSHOT = 1026;
    static constexpr int IDC_FORCE_TRIGGER = 1027;
    static constexpr int IDC_DEVICE_FRAME = 1039;
    static constexpr int IDC_SUSPEND = 1040;
    static constexpr int IDC_CALIBRATION = 1077;

    static constexpr int StatusTimerId = 0;
    static constexpr int WorkStatusTimerId = 1;
    static constexpr int StatusTimerMs = 1000;
    static constexpr int WorkStatusTimerMs = 100;
    // Value and number edit boxes: green on black. Combos: green on black, selected black on
    // orange; image combos on light green.
    static constexpr unsigned int EditTextColor = 0x00FF00;
    static constexpr unsigned int EditBackColor = 0x000000;
    static constexpr unsigned int ComboSelectedBackColor = 0x0080FF;
    static constexpr unsigned int ImageComboBackColor = 0x80FF80;
    static constexpr unsigned int KnobValueColor = 0xFF0000;

    ~CScopeNormalPage() override;

    // The page as a message target (its address as a QObject).
    corvanta::MessageTarget target() const;
    // WM_COMMAND (the command in the low word of wParam: 1014 Run/Stop, 1027 force trigger),
    // WMU_SINGLE_CAPTURE_DONE, WMU_PAGE_REFRESH and WMU_SNAPSHOT_SAVED here; every other message
    // goes to the model's page (onDeviceMessage). Returns 0.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

    // Run/Stop: a running acquisition is stopped (the Run-key watch starts again), else started;
    // the caption tells each step. A command that arrives while one is under way is ignored.
    void OnRunStop() override;
    // Forces a trigger while the acquisition runs; nothing otherwise.
    void OnForceTrigger();
    void OnSuspendResume();
    // Auto Set, Calibrate, Save Snapshot and Show Snapshot (nothing without a device).
    void OnAutoSet();
    void OnCalibration();
    void OnSaveSnapshot();
    void OnShowSnapshot();
    // Before a procedure: the acquisition stopped (its caption telling each step) without the
    // Run-key watch coming back, then the Run-key watch stopped.
    void StopAllDeviceThreads() override;
    // The calibration question of the last calibration (null before the first).
    CAdjustDlg* adjustDialog() const { return m_procedures ? m_procedures->adjustDialog() : nullptr; }
    // Timer 0: run, suspend, auto-set and calibration buttons by the connect status.
    void OnStatusTimer();
    // Timer 1: the queued work-status codes to the device manager's page.
    void OnWorkStatusTimer();

    // The size the bar needs to show the whole page: the bottom-right corner of frame 1039 plus
    // the width of a vertical and the height of a horizontal scroll bar.
    QSize GetPageSize() const;
    QSize templateSize() const override;

    // Check a typed value (digits only / a signed decimal number) against a range; out of range:
    // the range box. True when valid.
    bool Check_INTStringValue_InRange(const QString& text, int minimum, int maximum);
    bool Check_FLOATStringValue_InRange(const QString& text, double minimum, double maximum, double* value = nullptr);
    // The device's string followed by the text, in an information box.
    void InformationAfxMessageBox(unsigned int id, const QString& appended);
    // The memory number of a combo text ("2K" .. "2M", case-insensitive); -1 when none.
    static int MemoryNumberOfText(const QString& text);
    // The volts/div entries for a probe factor (0..3); none for another.
    static QStringList VoltsPerDivList(int probe);

    // Control 1039's caption.
    void SetDeviceFrameText(const QString& text);
    QString GetDeviceFrameText() const;
    // The control with a layout id, null for another id.
    QWidget* GetDlgItem(int id) const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    // frameSize: the size of frame 1039, which stands at (11, 0) of the scrolled content.
    CScopeNormalPage(const QString& objectName, QSize frameSize);

    // The device the page works on; the model's page owns it. Called when the page is given its
    // device object, after the controls are built: the procedures and the snapshot buttons are
    // made for it. calibrated: the id of the device's "the calibration has finished" text.
    void bindDevice(corvanta::InstrumentPageDevice* device, unsigned int calibrated);
    corvanta::InstrumentPageDevice* pageDevice() const { return m_device; }
    // A message of the device's threads or object that only the model's page knows.
    virtual void onDeviceMessage(uint message, qulonglong wParam, qlonglong lParam);
    // The snapshot buttons' captions changed with the texts (after a language change), and the
    // show button made to follow the snapshot.
    void setSnapshotTexts();
    void refreshSnapshotButton();
    // Starts both timers.
    void startTimers();

    // ---- Building the layout ----
    template <class W> W* add(int id, QWidget* parent, const QRect& geometry) {
        auto* w = new W(parent);
        registerControl(id, w);
        w->setGeometry(geometry);
        return w;
    }
    void registerControl(int id, QWidget* widget);
    // A frame or a label whose text is a string of the device's bundle.
    CRoundGroupBox* group(int id, unsigned int textId, QWidget* parent, const QRect& geometry);
    CTransparentStatic* label(unsigned int textId, QWidget* parent, const QRect& geometry, int id = 0);
    // The frames' and labels' texts from the device's bundle.
    void loadCaptions();
    // Connects the run-control buttons that the page made (by their ids) to their handlers.
    void connectRunControls();
    void styleTextCombo(CImageComboBox* combo);
    void styleImageCombo(CImageComboBox* combo, const corvanta::ImageList* images);
    // A combo set from the settings (its handler is not the user's) or stepped by an arrow
    // button (the ends of the list ignored) and then handled as the user's choice.
    void setQuietly(QComboBox* combo, int index);
    void stepCombo(QComboBox* combo, int delta, const std::function<void(int)>& selected);
    // The string of the device's bundle ("Error Loading String: %d" when it is missing).
    QString text(unsigned int id) const;
    void setRunStopCaption(unsigned int id);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QWidget* m_content = nullptr;
    CRoundGroupBox* m_frame = nullptr;
    bool m_filling = false; // controls are being set from the settings: their signals are not the user's
    bool m_inRunStop = false;

private:
    // ProcedurePageHooks.
    std::shared_ptr<const corvanta::LanguageBundle> procedureBundle() const override;
    bool acquisitionRunning() const override;
    void startKeyWatch() override;
    corvanta::ProcedureOutcome runAutoSet() override;
    corvanta::ProcedureOutcome runSelfCalibration() override;
    corvanta::ProcedureOutcome runFactoryRestore() override;

    corvanta::InstrumentPageDevice* m_device = nullptr;
    std::map<int, QWidget*> m_controls;
    std::vector<std::pair<QWidget*, unsigned int>> m_captions; // frames and labels with their string
    QScrollArea* m_scroll = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_workStatusTimer = nullptr;
    std::unique_ptr<CScopeProcedures> m_procedures;
    std::unique_ptr<CSnapshotButtons> m_snapshot;
};
