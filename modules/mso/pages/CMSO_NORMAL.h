#pragma once
#include "controls/ImageList.h"
#include "kit/pages/DevicePage.h"
#include "kit/pages/ScopeProcedures.h"
#include "messages/MessageSink.h"
#include "pages/MsoPageDevice.h"

#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CBitmapSlider;
class CSnapshotButtons;
class CColorEdit;
class CFlatButton;
class CGradientButton;
class CImageComboBox;
class CKnobCtrl;
class CRoundGroupBox;
class CTransparentStatic;
class CVemora_MApp;
class QComboBox;
class QScrollArea;
class QTimer;
class QToolButton;

// The "Normal" page of the mixed-signal device's control bar (layout 1001), page 0 of its sheet:
// where the user sets up the acquisition (timebase or sample rate, memory depth, trigger
// position), the analog channel (volts per division, probe, input, DC offset), the analog and
// external triggers, the two pods' thresholds, the external clock, the trigger output and the
// Run key's function, and runs, stops, forces a trigger and suspends the device.
//
// Every control writes one setting of the device and then either has the running acquisition
// reprogram the instrument before its next capture, or (volts/div and DC offset) applies the
// change at once: reprogrammed while running, else the held capture rescaled and redrawn. Typed
// values are checked; a value out of range shows the range and keeps the old value. Escape in an
// edit box puts the shown value back.
//
// The page is where the device's threads reach the user interface: they post commands and
// messages to target(), which the program's message sink delivers through windowMessage() on the
// user-interface thread. Its timer 1 hands the work-status codes the acquisition queued on to
// the device manager's page; timer 0 keeps the run, suspend, auto-set and calibration buttons in
// step with the connect status. Auto Set and Calibrate run their procedures between a full stop of
// both device threads and a restart (the kit's CScopeProcedures); Save Snapshot and Show Snapshot
// freeze a capture as the panes' grey reference (the kit's CSnapshotButtons).
//
// The controls lie on one frame (1039, captioned with the device's names) inside a scroll area:
// the page scrolls when the bar is smaller than the frame, and Tab moves through the controls.
//
// User-interface thread only.
class CCMSO_NORMAL : public corvanta::DevicePage, private ProcedurePageHooks {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    // Controls.
    static constexpr int IDC_TIME_PER_DIV = 1003;
    static constexpr int IDC_VOLT_PER_DIV = 1004;
    static constexpr int IDC_SAMPLE_RATE = 1010;
    static constexpr int IDC_RUN_STOP = 1014;
    static constexpr int IDC_TRIGGER_POSITION = 1015;
    static constexpr int IDC_MEMORY = 1016;
    static constexpr int IDC_TRIGGER_LEVEL = 1017;
    static constexpr int IDC_DC_OFFSET = 1018;
    static constexpr int IDC_INPUT_MODE = 1019;
    static constexpr int IDC_TRIGGER_SOURCE = 1020;
    static constexpr int IDC_ANALOG_KIND = 1021;
    static constexpr int IDC_POD_A_KNOB = 1022;
    static constexpr int IDC_RUN_TYPE = 1023;
    static constexpr int IDC_AUTO_SET = 1024;
    static constexpr int IDC_SAVE_SNAPSHOT = 1025;
    static constexpr int IDC_SHOW_SNAPSHOT = 1026;
    static constexpr int IDC_FORCE_TRIGGER = 1027;
    static constexpr int IDC_TIME_RATE_MODE = 1028;
    static constexpr int IDC_POD_B_KNOB = 1029;
    static constexpr int IDC_POD_A_FAMILY = 1031;
    static constexpr int IDC_POD_A_EDIT = 1032;
    static constexpr int IDC_POD_B_FAMILY = 1033;
    static constexpr int IDC_TRIGGER_COUNT = 1034;
    static constexpr int IDC_POD_B_EDIT = 1035;
    static constexpr int IDC_SUSPEND = 1040;
    static constexpr int IDC_PROBE = 1042;
    static constexpr int IDC_TIME_BACK = 1043;
    static constexpr int IDC_TIME_FORWARD = 1044;
    static constexpr int IDC_VOLT_BACK = 1045;
    static constexpr int IDC_VOLT_FORWARD = 1046;
    static constexpr int IDC_TIME_FRAME = 1047;
    static constexpr int IDC_RATE_FORWARD = 1049;
    static constexpr int IDC_RATE_BACK = 1050;
    static constexpr int IDC_RATE_FRAME = 1051;
    static constexpr int IDC_TRIGGER_SOURCE_NEXT = 1056;
    static constexpr int IDC_ANALOG_KIND_NEXT = 1057;
    static constexpr int IDC_MEMORY_SPIN = 1058;
    static constexpr int IDC_EXT_KIND = 1065;
    static constexpr int IDC_TRIGGER_OUT = 1066;
    static constexpr int IDC_PERSISTENCE = 1072;
    static constexpr int IDC_TRIGGER_OUT_SIGNAL = 1074;
    static constexpr int IDC_INTERPOLATION = 1075;
    static constexpr int IDC_CALIBRATION = 1077;
    static constexpr int IDC_KEY_FUNCTION = 1083;
    static constexpr int IDC_LINE_MODE = 1084;
    static constexpr int IDC_CLOCK_EDGE = 1086;
    static constexpr int IDC_CLOCK_PERIOD = 1088;
    static constexpr int IDC_OFFSET_EDIT = 22000;
    static constexpr int IDC_LEVEL_EDIT = 22001;

    static constexpr int StatusTimerId = 0;
    static constexpr int WorkStatusTimerId = 1;
    static constexpr int StatusTimerMs = 1000;
    static constexpr int WorkStatusTimerMs = 100;
    // Knob ranges: 1023 minus a 10-bit converter code.
    static constexpr int LevelKnobMin = 347;
    static constexpr int LevelKnobMax = 676;
    static constexpr double ThresholdLimit = 6.0;
    static constexpr int UserDefinedFamily = 13;
    static constexpr int TriggerCountMin = 1;
    static constexpr int TriggerCountMax = 65535;
    static constexpr std::int64_t ClockPeriodMinPs = 5000;
    static constexpr std::int64_t ClockPeriodMaxPs = 1000000000000LL;

    CCMSO_NORMAL();
    ~CCMSO_NORMAL() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const { return m_dev.app(); }

    // The page as a message target (its address as a QObject).
    corvanta::MessageTarget target() const;
    // WM_COMMAND (the command in the low word of wParam: 1014 Run/Stop, 1027 force trigger),
    // WMU_SINGLE_CAPTURE_DONE, WMU_LEVEL_CURSOR_MOVED, WMU_OFFSET_CURSOR_MOVED, WMU_PAGE_REFRESH and
    // WMU_SNAPSHOT_SAVED; other messages are ignored. Returns 0.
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

    // Reloads every control from the device's settings: flag 1 takes the memory depth and the
    // trigger position as stored, flag 0 the memory the combo shows (the position scaled).
    void UpdateAllControls(int flag) override;
    // Time mode shows the time/div controls, rate mode the sample-rate controls in their place;
    // with the flag a switch to rate mode starts from the rate the time/div stands for.
    void ShowTimebaseControls(int flag);
    // Memory depth: the slider's range follows, its position scaled (or, restoring, as stored).
    void SetMemoryNumber(int restore, int number);
    bool SetTriggerSource(int index);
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

    const corvanta::ImageList& images() const { return m_images; }

    bool OnInitDialog() override;

private:
    // ProcedurePageHooks.
    std::shared_ptr<const corvanta::LanguageBundle> procedureBundle() const override;
    bool acquisitionRunning() const override { return m_dev.running(); }
    void startKeyWatch() override { m_dev.startKeyWatch(); }
    corvanta::ProcedureOutcome runAutoSet() override { return m_dev.autoSet(); }
    corvanta::ProcedureOutcome runSelfCalibration() override { return m_dev.selfCalibrate(); }
    corvanta::ProcedureOutcome runFactoryRestore() override { return m_dev.restoreFactory(); }

    QString text(unsigned int id) const;
    void buildControls();
    void loadTexts();
    void loadPictures();
    // A frame or a label whose text is a string of the device's bundle.
    CRoundGroupBox* group(int id, unsigned int textId, QWidget* parent, const QRect& geometry);
    CTransparentStatic* label(unsigned int textId, QWidget* parent, const QRect& geometry, int id = 0);
    void styleImageCombo(CImageComboBox* combo, const corvanta::ImageList* images);
    void setRunStopCaption(unsigned int id);

    // Refreshers.
    void refreshCaptions();
    void refreshInterpolation();
    void refreshVoltsPerDiv();
    void refreshOffsetControls();
    void refreshTriggerLevelControls();
    void refreshPod(int pod);
    void refreshTriggerOutput();
    void refreshExternal();
    void refreshClock();
    void refreshTriggerCount();

    // Handlers.
    // A combo set from the settings (its handler is not the user's) or stepped by an arrow
    // button (the ends of the list ignored) and then handled as the user's choice.
    void setQuietly(QComboBox* combo, int index);
    void stepCombo(QComboBox* combo, int delta, void (CCMSO_NORMAL::*selected)(int));
    void onTimePerDivSelected(int index);
    void onSampleRateSelected(int index);
    void onTimeRateMode();
    void onMemorySelected(int index);
    void onMemorySpin(int delta);
    void onTriggerPositionReleased();
    void onInterpolation();
    void onVoltPerDivSelected(int index);
    void onProbe();
    void onInputMode();
    void onKnobScrolled(int id, int code, int position);
    void onKnobReleased(int id);
    void onRunType();
    void onTriggerCountEdited();
    void onPersistence();
    void onLineMode();
    void onTriggerSourceSelected(int index);
    void onTriggerSourceNext();
    void onAnalogKindSelected(int index);
    void onAnalogKindNext();
    void onExtKindSelected(int index);
    void onTriggerOut();
    void onTriggerOutSignal(int index);
    void onKeyFunction(int index);
    void onClockEdge(int index);
    void onClockPeriodEdited();
    void onPodFamily(int pod, int index);
    void onPodThresholdEdited(int pod);

    MsoPageDevice m_dev;
    std::vector<std::pair<QWidget*, unsigned int>> m_captions; // frames and labels with their string
    CImageComboBox* m_timePerDiv = nullptr;
    CImageComboBox* m_sampleRate = nullptr;
    CImageComboBox* m_memory = nullptr;
    CImageComboBox* m_voltPerDiv = nullptr;
    CImageComboBox* m_triggerSource = nullptr;
    CImageComboBox* m_analogKind = nullptr;
    CImageComboBox* m_extKind = nullptr;
    CImageComboBox* m_triggerOutSignal = nullptr;
    CImageComboBox* m_keyFunction = nullptr;
    CImageComboBox* m_clockEdge = nullptr;
    CImageComboBox* m_podFamily[2] = {};
    CKnobCtrl* m_offsetKnob = nullptr;
    CKnobCtrl* m_levelKnob = nullptr;
    CKnobCtrl* m_podKnob[2] = {};
    CColorEdit* m_offsetEdit = nullptr;
    CColorEdit* m_levelEdit = nullptr;
    CColorEdit* m_podEdit[2] = {};
    CColorEdit* m_triggerCount = nullptr;
    CColorEdit* m_clockPeriod = nullptr;
    CBitmapSlider* m_triggerPosition = nullptr;
    CFlatButton* m_runStop = nullptr;
    CFlatButton* m_forceTrigger = nullptr;
    CGradientButton* m_triggerOut = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_workStatusTimer = nullptr;
    corvanta::ImageList m_images;      // the trigger-state pictures: image n is state n
    corvanta::ImageList m_clockImages; // the clock edges as the instrument takes the codes
    std::unique_ptr<CScopeProcedures> m_procedures;
    std::unique_ptr<CSnapshotButtons> m_snapshot;
    bool m_inRunStop = false;
    bool m_filling = false; // controls are being set from the settings: their signals are not the user's
};
