#pragma once
#include "controls/ImageList.h"
#include "kit/pages/DevicePage.h"
#include "kit/pages/ScopeProcedures.h"
#include "messages/MessageSink.h"

#include <QRect>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBitmapSlider;
class CColorEdit;
class CFlatButton;
class CGradientButton;
class CImageComboBox;
class CKnobCtrl;
class CRoundGroupBox;
class CSnapshotButtons;
class CTransparentStatic;
class QComboBox;
class QScrollArea;
class QTimer;

namespace corvanta {
class InstrumentPageDevice;
}

// What the Normal page of every instrument's control bar has alike, whatever its layout: the
// frame (1039) in a scroll area, captioned with the device's names; the run control (Run/Stop,
// force trigger, suspend and resume) with its captions; the Auto Set and Calibrate buttons (the
// kit's CScopeProcedures) and the two snapshot buttons (CSnapshotButtons); the two timers (timer 0
// keeps the run, suspend, auto-set and calibration buttons in step with the connect status, timer 1
// hands the work-status codes on to the device manager's page); the messages the device's threads
// post to the page; the checks of typed values with their range messages; the controls of the
// settings every Normal page has (time base or sample rate, memory depth and trigger position,
// sin(x)/x, run type, trigger count, persistence, line or dot, trigger source, trigger output and
// the hardware key), each writing its setting and having the acquisition reprogram; and the
// building blocks of a page's layout (controls by their layout ids, frames and labels with texts
// of the device's bundle, the green-on-black combos, a combo set quietly or stepped by a button).
//
// A model's page derives from it, builds its controls (the shared ones under the ids below, in the
// members below), connects them (connectRunControls, connectSharedControls) and binds its page
// device (bindDevice) when it is given its device object.
//
// User-interface thread only.
class CScopeNormalPage : public corvanta::DevicePage, protected ProcedurePageHooks {
    Q_OBJECT
public:
    // The controls every Normal page has.
    static constexpr int IDC_TIME_PER_DIV = 1003;
    static constexpr int IDC_SAMPLE_RATE = 1010;
    static constexpr int IDC_RUN_STOP = 1014;
    static constexpr int IDC_TRIGGER_POSITION = 1015;
    static constexpr int IDC_MEMORY = 1016;
    static constexpr int IDC_TRIGGER_SOURCE = 1020;
    static constexpr int IDC_RUN_TYPE = 1023;
    static constexpr int IDC_AUTO_SET = 1024;
    static constexpr int IDC_SAVE_SNAPSHOT = 1025;
    static constexpr int IDC_SHOW_SNAPSHOT = 1026;
    static constexpr int IDC_FORCE_TRIGGER = 1027;
    static constexpr int IDC_TIME_RATE_MODE = 1028;
    static constexpr int IDC_TRIGGER_COUNT = 1034;
    static constexpr int IDC_SUSPEND = 1040;
    static constexpr int IDC_TIME_BACK = 1043;    // a longer time per division
    static constexpr int IDC_TIME_FORWARD = 1044; // a shorter one
    static constexpr int IDC_TIME_FRAME = 1047;
    static constexpr int IDC_RATE_FORWARD = 1049; // a faster sample rate
    static constexpr int IDC_RATE_BACK = 1050;    // a slower one
    static constexpr int IDC_RATE_FRAME = 1051;
    static constexpr int IDC_TRIGGER_SOURCE_NEXT = 1056;
    static constexpr int IDC_MEMORY_SPIN = 1058;
    static constexpr int IDC_TRIGGER_OUT = 1066;
    static constexpr int IDC_PERSISTENCE = 1072;
    static constexpr int IDC_TRIGGER_OUT_SIGNAL = 1074;
    static constexpr int IDC_INTERPOLATION = 1075;
    static constexpr int IDC_CALIBRATION = 1077;
    static constexpr int IDC_KEY_FUNCTION = 1083;
    static constexpr int IDC_LINE_MODE = 1084;
    static constexpr int TriggerCountMin = 1;
    static constexpr int TriggerCountMax = 65535;

    static constexpr int StatusTimerId = 0;
    static constexpr int WorkStatusTimerId = 1;
    static constexpr int StatusTimerMs = 1000;
    static constexpr int WorkStatusTimerMs = 100;

    ~CScopeNormalPage() override;

    // The page as a message target (its address as a QObject).
    corvanta::MessageTarget target() const;
    // WM_COMMAND (the command in the low word of wParam: 1014 Run/Stop, 1027 force trigger),
    // WMU_SINGLE_CAPTURE_DONE, WMU_PAGE_REFRESH (every control from the device's settings) and
    // WMU_SNAPSHOT_SAVED here; every other message goes to the model's page (onDeviceMessage).
    // Returns 0.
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

    // Time mode shows the time/div controls, rate mode the sample-rate controls in their place;
    // with the flag a switch to rate mode starts from the rate the time/div stands for.
    void ShowTimebaseControls(int flag);
    // Memory depth: the slider's range follows, its position scaled (or, restoring, as stored).
    void SetMemoryNumber(int restore, int number);
    // The source stored and shown; the controls of the source's inputs enabled (the model's).
    virtual void SetTriggerSource(int source) = 0;

    // The texts and pictures from the device's bundle, every control from its settings, the timers
    // started.
    bool OnInitDialog() override;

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

protected:
    // frameSize: the size of frame 1039, which stands at (11, 0) of the scrolled content.
    CScopeNormalPage(const QString& objectName, QSize frameSize);

    // The controls from the device's settings whenever the page is shown.
    void showEvent(QShowEvent* event) override;

    // The device the page works on; the model's page owns it. Called when the page is given its
    // device object, after the controls are built: the procedures and the snapshot buttons are
    // made for it, and the texts and pictures now come from the device's own bundle.
    // calibrated: the id of the device's "the calibration has finished" text.
    void bindDevice(corvanta::InstrumentPageDevice* device, unsigned int calibrated);
    // The page's texts and pictures from the device's bundle (again).
    virtual void loadTexts() = 0;
    virtual void loadPictures() = 0;
    // A combo's entries anew, its selection kept where it can be.
    static void refill(QComboBox* combo, const QStringList& entries);
    // A picture combo's entries: the numbers of its pictures.
    static void fillPictures(CImageComboBox* combo, std::initializer_list<int> pictures);
    // The trigger-position slider's thumbs from the device's bundle.
    void loadSliderPictures();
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
    // A frame or a label whose text is a string of the device's bundle.
    CRoundGroupBox* group(int id, unsigned int textId, QWidget* parent, const QRect& geometry);
    CTransparentStatic* label(unsigned int textId, QWidget* parent, const QRect& geometry, int id = 0);
    // The frames' and labels' texts from the device's bundle.
    void loadCaptions();
    // The memory depth's spin (IDC_MEMORY_SPIN): an arrow up and an arrow down.
    QWidget* addMemorySpin(QWidget* parent, const QRect& geometry);
    // Connects the run-control buttons that the page made (by their ids) to their handlers.
    void connectRunControls();
    // The seven run-control buttons in one row along the top of frame 1039 (Run/Stop, force
    // trigger, Auto Set, Calibrate, suspend, save and show snapshot), connected.
    void addRunControlRow();
    // A knob as the pages show them: the minimum at 180 degrees, turning the other way, a page of
    // 10, its value in blue italics.
    static void styleKnob(CKnobCtrl* knob);
    // Connects the controls of the settings every Normal page has (the members below, and the
    // time and rate stepping buttons and the memory spin by their ids) to their handlers.
    void connectSharedControls();
    // A picture combo whose entry the user chooses sets the setting to the picture's number less one
    // (the code it shows) and has the acquisition reprogram; not while the controls are filled.
    void connectPictureSetting(CImageComboBox* combo, int setting);
    // The external clock's period typed in the edit: true (with the text) for a period the
    // instrument takes (kit/ExtClockPeriod.h: whole nanoseconds from 5 ns to 1 s); any other text
    // shows the rule (the device's text timeRange, then "5nS~1S") and keeps the
    // focus in the edit.
    bool typedClockPeriod(CColorEdit* edit, unsigned int timeRange, std::string& typed);
    // A combo set from the settings (its handler is not the user's) or stepped by an arrow
    // button (the ends of the list ignored) and then handled as the user's choice.
    void setQuietly(QComboBox* combo, int index);
    void stepCombo(QComboBox* combo, int delta, const std::function<void(int)>& selected);
    // The string of the device's bundle ("Error Loading String: %d" when it is missing).
    QString text(unsigned int id) const;
    void setRunStopCaption(unsigned int id);

    // ---- The settings every Normal page has ----
    // The captions of the time/rate mode, line mode, run type and persistence buttons; a model adds
    // its own.
    virtual void refreshCaptions();
    // Sin(x)/x: its caption; while on, the memory locked at 2K.
    void refreshInterpolation();
    void refreshTriggerCount();
    void refreshTriggerOutput();
    // After the sample rate or the time/rate mode changed (the model's controls that follow).
    virtual void onTimebaseChanged() {}
    // The trigger source that is the external input (no trigger output for it): 2 by default.
    virtual bool isExternalTriggerSource(int source) const { return source == 2; }
    // A memory depth the user chose (combo or spin): by default the trigger position is scaled to
    // it (SetMemoryNumber(0, number)); a model may keep the position instead.
    virtual void applyMemoryNumber(int number) { SetMemoryNumber(0, number); }
    void onTimePerDivSelected(int index);
    void onSampleRateSelected(int index);
    void onTimeRateMode();
    void onMemorySelected(int index);
    void onMemorySpin(int delta);
    void onTriggerPositionReleased();
    void onInterpolation();
    void onRunType();
    void onTriggerCountEdited();
    void onPersistence();
    void onLineMode();
    void onTriggerSourceSelected(int index);
    void onTriggerSourceNext();
    void onTriggerOut();
    void onTriggerOutSignal(int index);
    void onKeyFunction(int index);

    // The controls of the settings every Normal page has; the model's page makes them.
    CImageComboBox* m_timePerDiv = nullptr;
    CImageComboBox* m_sampleRate = nullptr;
    CImageComboBox* m_memory = nullptr;
    CImageComboBox* m_triggerSource = nullptr;
    CImageComboBox* m_triggerOutSignal = nullptr;
    CImageComboBox* m_keyFunction = nullptr;
    CBitmapSlider* m_triggerPosition = nullptr;
    CColorEdit* m_triggerCount = nullptr;
    CGradientButton* m_triggerOut = nullptr;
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
    std::vector<std::pair<QWidget*, unsigned int>> m_captions; // frames and labels with their string
    QTimer* m_statusTimer = nullptr;
    QTimer* m_workStatusTimer = nullptr;
    std::unique_ptr<CScopeProcedures> m_procedures;
    std::unique_ptr<CSnapshotButtons> m_snapshot;
};
