#pragma once
#include "controls/ImageList.h"
#include "kit/pages/ScopeNormalPage.h"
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
// The run control, the timers, the procedures, the snapshot buttons, the messages of the device's
// threads and the scrolled frame (1039) are every Normal page's (the kit's CScopeNormalPage).
//
// User-interface thread only.
class CCMSO_NORMAL : public CScopeNormalPage {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    // Controls (with every Normal page's of CScopeNormalPage).
    static constexpr int IDC_VOLT_PER_DIV = 1004;
    static constexpr int IDC_TRIGGER_LEVEL = 1017;
    static constexpr int IDC_DC_OFFSET = 1018;
    static constexpr int IDC_INPUT_MODE = 1019;
    static constexpr int IDC_ANALOG_KIND = 1021;
    static constexpr int IDC_POD_A_KNOB = 1022;
    static constexpr int IDC_POD_B_KNOB = 1029;
    static constexpr int IDC_POD_A_FAMILY = 1031;
    static constexpr int IDC_POD_A_EDIT = 1032;
    static constexpr int IDC_POD_B_FAMILY = 1033;
    static constexpr int IDC_POD_B_EDIT = 1035;
    static constexpr int IDC_PROBE = 1042;
    static constexpr int IDC_VOLT_BACK = 1045;
    static constexpr int IDC_VOLT_FORWARD = 1046;
    static constexpr int IDC_ANALOG_KIND_NEXT = 1057;
    static constexpr int IDC_EXT_KIND = 1065;
    static constexpr int IDC_CLOCK_EDGE = 1086;
    static constexpr int IDC_CLOCK_PERIOD = 1088;
    static constexpr int IDC_OFFSET_EDIT = 22000;
    static constexpr int IDC_LEVEL_EDIT = 22001;

    // Knob ranges: 1023 minus a 10-bit converter code.
    static constexpr int LevelKnobMin = 347;
    static constexpr int LevelKnobMax = 676;
    static constexpr double ThresholdLimit = 6.0;
    static constexpr int UserDefinedFamily = 13;

    CCMSO_NORMAL();
    ~CCMSO_NORMAL() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const { return m_dev.app(); }

    // Reloads every control from the device's settings: flag 1 takes the memory depth and the
    // trigger position as stored, flag 0 the memory the combo shows (the position scaled).
    void UpdateAllControls(int flag) override;
    void SetTriggerSource(int index) override;

    const corvanta::ImageList& images() const { return m_images; }

protected:
    // The cursors the user dragged in a view: their controls follow, the acquisition reprograms.
    void onDeviceMessage(uint message, qulonglong wParam, qlonglong lParam) override;
    // With the probe and input captions.
    void refreshCaptions() override;
    // The external clock's controls follow the sample rate.
    void onTimebaseChanged() override { refreshClock(); }

    void loadTexts() override;
    void loadPictures() override;

private:
    void buildControls();

    // Refreshers.
    void refreshVoltsPerDiv();
    void refreshOffsetControls();
    void refreshTriggerLevelControls();
    void refreshPod(int pod);
    void refreshExternal();
    void refreshClock();

    // Handlers.
    void onVoltPerDivSelected(int index);
    void onProbe();
    void onInputMode();
    void onKnobScrolled(int id, int code, int position);
    void onKnobReleased(int id);
    void onAnalogKindSelected(int index);
    void onAnalogKindNext();
    void onClockPeriodEdited();
    void onPodFamily(int pod, int index);
    void onPodThresholdEdited(int pod);

    MsoPageDevice m_dev;
    CImageComboBox* m_voltPerDiv = nullptr;
    CImageComboBox* m_analogKind = nullptr;
    CImageComboBox* m_extKind = nullptr;
    CImageComboBox* m_clockEdge = nullptr;
    CImageComboBox* m_podFamily[2] = {};
    CKnobCtrl* m_offsetKnob = nullptr;
    CKnobCtrl* m_levelKnob = nullptr;
    CKnobCtrl* m_podKnob[2] = {};
    CColorEdit* m_offsetEdit = nullptr;
    CColorEdit* m_levelEdit = nullptr;
    CColorEdit* m_podEdit[2] = {};
    CColorEdit* m_clockPeriod = nullptr;
    CFlatButton* m_runStop = nullptr;
    CFlatButton* m_forceTrigger = nullptr;
    corvanta::ImageList m_images;      // the trigger-state pictures: image n is state n
    corvanta::ImageList m_clockImages; // the clock edges as the instrument takes the codes
};
