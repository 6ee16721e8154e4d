#pragma once
#include "controls/ImageList.h"
#include "kit/pages/DevicePage.h"
#include "kit/pages/ScopeProcedures.h"
#include "messages/MessageSink.h"

#include <QSize>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CBitmapSlider;
class CColorEdit;
class CFG6040App;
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
class QToolButton;
struct FgDeviceSetting;

// The generator's only page of its control bar (layout 1001, "FG6040設定"): the DDS output (waveform,
// sweep, output and stepping modes, start and delta frequency, increments, interval and burst in
// periods or in clocks, SYNCSEL, the CTRL pin), the two counters (FC0's input, quantity, automatic
// range and gate or clock, both readings, the counter reset), and what it keeps of the analyzer's
// page (trigger, memory, external settings, snapshot, calibration), with Run/Stop and Suspend.
//
// Every control writes one setting of the device under its settings lock and sets the reconfigure
// event; a running device thread programs the instrument again within 100 ms. Only the CTRL
// buttons and the counter reset reach the instrument at once. Typed values are checked: a count,
// period, time or frequency out of range shows the range and keeps the old value; a frequency text
// that is no frequency takes the focus back. Escape in an edit puts the shown value back.
//
// The device's threads reach the page by posted messages (windowMessage): the counters' readings,
// the Run key's Run/Stop, the end of a single run. Timer 1 hands the queued work statuses on and
// keeps the CTRL caption in step; timer 0 the run and suspend buttons with the connect status.
//
// User-interface thread only.
class CFG6040_NormalPage : public corvanta::DevicePage, private ProcedurePageHooks {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    // Generator controls.
    static constexpr int IDC_START_KNOB = 1022;
    static constexpr int IDC_START_EDIT = 1032;
    static constexpr int IDC_COUNT_KNOB = 1028;
    static constexpr int IDC_COUNT_EDIT = 12000;
    static constexpr int IDC_DELTA_KNOB = 1029;
    static constexpr int IDC_DELTA_EDIT = 1035;
    static constexpr int IDC_INTERVAL_KNOB = 1030;
    static constexpr int IDC_INTERVAL_EDIT = 1037;
    static constexpr int IDC_BURST_KNOB = 1042;
    static constexpr int IDC_BURST_EDIT = 1043;
    static constexpr int IDC_MULTIPLIER = 1036;
    static constexpr int IDC_SYNCSEL = 12006;
    static constexpr int IDC_UNIT = 12020;
    static constexpr int IDC_CTRL = 1023;
    static constexpr int IDC_CTRL_LOW = 1027;
    static constexpr int IDC_WAVEFORM = 12016;
    static constexpr int IDC_SWEEP = 12015;
    static constexpr int IDC_OUTPUT = 12018;
    static constexpr int IDC_STEPPING = 12017;
    static constexpr int IDC_RUN_STOP = 1014;
    static constexpr int IDC_SUSPEND = 1040;
    // Counter controls.
    static constexpr int IDC_FC0_RESULT = 12012;
    static constexpr int IDC_FC1_RESULT = 12019;
    static constexpr int IDC_INPUT = 12010;
    static constexpr int IDC_QUANTITY_NEXT = 12008;
    static constexpr int IDC_QUANTITY = 12009;
    static constexpr int IDC_AUTO_MODE = 12014;
    static constexpr int IDC_GATE_FRAME = 1051;
    static constexpr int IDC_GATE = 1010;
    static constexpr int IDC_CLOCK = 12013;
    static constexpr int IDC_GATE_UP = 1049;
    static constexpr int IDC_GATE_DOWN = 1050;
    static constexpr int IDC_COUNTER_RESET = 1024;
    // Template controls.
    static constexpr int IDC_TRIGGER_SOURCE = 1020;
    static constexpr int IDC_TRIGGER_SOURCE_NEXT = 1056;
    static constexpr int IDC_TRIGGER_COUNT = 1034;
    static constexpr int IDC_TRIGGER_POSITION = 1015;
    static constexpr int IDC_MEMORY = 1016;
    static constexpr int IDC_MEMORY_SPIN = 1058;
    static constexpr int IDC_EXT_TRIGGER = 1065;
    static constexpr int IDC_TRIGGER_OUT = 1066;
    static constexpr int IDC_TRIGGER_OUT_SIGNAL = 1074;
    static constexpr int IDC_KEY_FUNCTION = 1083;
    static constexpr int IDC_CLOCK_EDGE = 1086;
    static constexpr int IDC_CLOCK_PERIOD = 1088;
    static constexpr int IDC_SAVE_SNAPSHOT = 1025;
    static constexpr int IDC_SHOW_SNAPSHOT = 1026;
    static constexpr int IDC_CALIBRATION = 1077;

    static constexpr int StatusTimerId = 0;
    static constexpr int WorkStatusTimerId = 1;
    static constexpr int StatusTimerMs = 1000;
    static constexpr int WorkStatusTimerMs = 100;

    CFG6040_NormalPage();
    ~CFG6040_NormalPage() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CFG6040App* device);
    CFG6040App* GetThisDeviceApp() const { return m_app; }

    // The page as a message target.
    corvanta::MessageTarget target() const;
    // WM_COMMAND 1014 (Run/Stop), WMU_FC0_RESULT, WMU_FC1_RESULT, WMU_SINGLE_CAPTURE_DONE,
    // WMU_PAGE_REFRESH and WMU_SNAPSHOT_SAVED; other messages are ignored. Returns 0.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

    void OnRunStop() override;
    void OnSuspendResume();
    void OnCalibration();
    void OnSaveSnapshot();
    void OnShowSnapshot();
    // The CTRL buttons: 1023 by the stepping mode, 1027 CTRL low; only while the device thread runs.
    void OnCtrl();
    void OnCtrlLow();
    // The counter reset (1024): the counters held and released at once.
    void OnCounterReset();
    void StopAllDeviceThreads() override;
    void OnStatusTimer();
    void OnWorkStatusTimer();

    // Every control from the device's settings.
    void UpdateAllControls(int flag) override;
    // The counter side of the page: input, quantity, automatic range, gate controls.
    void SetInputRange(int lowFrequency);
    void SetQuantity(int quantity);
    void SetAutoMode(int automatic);
    void UpdateTimeBaseControls();
    void SetTriggerSource(int source);
    void SetMemoryNumber(int number);
    // The CTRL button's caption and enabling by the stepping mode.
    void UpdateCtrlCaption();

    // The text of a counter's last reading.
    QString FC0Text() const;
    QString FC1Text() const;

    bool OnInitDialog() override;
    CAdjustDlg* adjustDialog() const { return m_procedures ? m_procedures->adjustDialog() : nullptr; }

protected:
    // The controls from the device's settings whenever the page is shown.
    void showEvent(QShowEvent* event) override;

private:
    // ProcedurePageHooks.
    std::shared_ptr<const corvanta::LanguageBundle> procedureBundle() const override;
    bool acquisitionRunning() const override;
    void startKeyWatch() override;
    corvanta::ProcedureOutcome runAutoSet() override { return corvanta::ProcedureOutcome::Done; }
    corvanta::ProcedureOutcome runSelfCalibration() override;
    corvanta::ProcedureOutcome runFactoryRestore() override;

    // The settings, read or changed under the device's settings lock; a change sets the
    // reconfigure event.
    FgDeviceSetting settings() const;
    template <class F> void change(F&& f);

    QString text(unsigned int id) const;
    CRoundGroupBox* group(int id, const QString& caption, QWidget* parent, const QRect& geometry);
    CTransparentStatic* label(const QString& caption, QWidget* parent, const QRect& geometry, int id = 0);
    void buildControls();
    void buildGenerator(QWidget* frame);
    void buildCounters(QWidget* frame);
    void buildTemplate(QWidget* frame);
    void loadPictures();
    void setQuietly(QComboBox* combo, int index);
    void setRunStopCaption(unsigned int id);
    bool running() const;
    bool checkNumber(const QString& text, double low, double high);

    // Refreshers.
    void refreshFrequencyEdit(int id);
    void refreshCount();
    void refreshUnit();
    // The interval (IDC_INTERVAL_EDIT) or the burst length (IDC_BURST_EDIT): counted in output
    // periods, or in clock periods shown as their time.
    void refreshTimedCount(int id);
    void refreshResults();
    void refreshTriggerCount();
    void refreshTriggerOutput();
    void refreshTemplate();

    // Handlers.
    void onModeCombo(int id, int index);
    void onSyncSel();
    void onUnit();
    void onKnobScrolled(int id, int code, int position);
    void onKnobReleased(int id);
    void onFrequencyEdited(int id);
    void onCountEdited(int id);
    void onInputButton();
    void onQuantitySelected(int index);
    void onQuantityNext();
    void onAutoModeButton();
    void onGateSelected(int index);
    void onClockSelected(int index);
    void onGateStep(int delta);
    void onTriggerSourceSelected(int index);
    void onTriggerSourceNext();
    void onTriggerCountEdited();
    void onTriggerPositionReleased();
    void onMemorySelected(int index);
    void onMemorySpin(int delta);
    void onExtTrigger(int index);
    void onTriggerOut();
    void onTriggerOutSignal(int index);
    void onKeyFunction(int index);
    void onClockEdge(int index);
    void onClockPeriodEdited();

    CFG6040App* m_app = nullptr;
    CImageComboBox* m_waveform = nullptr;
    CImageComboBox* m_sweep = nullptr;
    CImageComboBox* m_output = nullptr;
    CImageComboBox* m_stepping = nullptr;
    CImageComboBox* m_multiplier = nullptr;
    CKnobCtrl* m_startKnob = nullptr;
    CKnobCtrl* m_countKnob = nullptr;
    CKnobCtrl* m_deltaKnob = nullptr;
    CKnobCtrl* m_intervalKnob = nullptr;
    CKnobCtrl* m_burstKnob = nullptr;
    CColorEdit* m_startEdit = nullptr;
    // What the start and offset frequency edits show for their stored words (or the text typed
    // for them): leaving an edit that still shows it changes nothing.
    QString m_startShown;
    QString m_deltaShown;
    CColorEdit* m_countEdit = nullptr;
    CColorEdit* m_deltaEdit = nullptr;
    CColorEdit* m_intervalEdit = nullptr;
    CColorEdit* m_burstEdit = nullptr;
    CTransparentStatic* m_intervalLabel = nullptr;
    CTransparentStatic* m_burstLabel = nullptr;
    CGradientButton* m_syncSel = nullptr;
    CFlatButton* m_unit = nullptr;
    CFlatButton* m_ctrl = nullptr;
    CFlatButton* m_ctrlLow = nullptr;
    CFlatButton* m_runStop = nullptr;
    CColorEdit* m_fc0 = nullptr;
    CColorEdit* m_fc1 = nullptr;
    CFlatButton* m_input = nullptr;
    CFlatButton* m_quantityNext = nullptr;
    CImageComboBox* m_quantity = nullptr;
    CFlatButton* m_autoMode = nullptr;
    CImageComboBox* m_gate = nullptr;
    CImageComboBox* m_clock = nullptr;
    CImageComboBox* m_triggerSource = nullptr;
    CColorEdit* m_triggerCount = nullptr;
    CBitmapSlider* m_triggerPosition = nullptr;
    CImageComboBox* m_memory = nullptr;
    CImageComboBox* m_extTrigger = nullptr;
    CGradientButton* m_triggerOut = nullptr;
    CImageComboBox* m_triggerOutSignal = nullptr;
    CImageComboBox* m_keyFunction = nullptr;
    CImageComboBox* m_clockEdge = nullptr;
    CColorEdit* m_clockPeriod = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_workStatusTimer = nullptr;
    corvanta::ImageList m_waveImages{QSize(48, 20)};
    corvanta::ImageList m_sweepImages{QSize(48, 20)};
    corvanta::ImageList m_outputImages{QSize(48, 20)};
    corvanta::ImageList m_stateImages;
    std::unique_ptr<CScopeProcedures> m_procedures;
    std::unique_ptr<CSnapshotButtons> m_snapshot;
    bool m_inRunStop = false;
    bool m_filling = false; // controls are being set from the settings: their signals are not the user's
};
