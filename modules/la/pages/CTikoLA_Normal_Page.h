#pragma once
#include "controls/ImageList.h"
#include "kit/pages/ScopeNormalPage.h"
#include "la/pages/LaPageDevice.h"

class CColorEdit;
class CImageComboBox;
class CKnobCtrl;
class CTiko_LAApp;

// The settings page of the logic analyzer's control bar (layout 1001), page 0 of its sheet: where
// the user runs and stops the capture, chooses the sampling rate (or the external clock), the memory
// per channel and the trigger position, the trigger source (the channels' pattern, "LA", or the
// external input, "EXT"), the run type and the number of triggers to ignore, the inputs' threshold
// (a logic family's preset or the user's own voltage, by list, edit or knob), the external trigger
// input's condition, the trigger output, the external button's function and the external clock's
// edge and period.
//
// Every control writes one setting and has the acquisition reprogram the instrument at its next
// capture, except the run type, which the acquisition reads at every capture. Choosing another
// memory depth keeps the trigger position, limited to the new depth. Typed values are checked (the
// trigger count 1..65535, the threshold 1.2..5.0 V, the clock period 5 ns..1 s); a value out of
// range shows the range, keeps the old value and the focus. Escape in an edit puts the shown value
// back.
//
// The run control, the timers, the procedures (the analyzer's auto set and calibration do nothing
// and then run), the snapshot buttons, the threads' messages and the scrolled frame (1039) are
// every Normal page's (the kit's CScopeNormalPage).
//
// User-interface thread only.
class CTikoLA_Normal_Page : public CScopeNormalPage {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    // Controls (with every Normal page's of CScopeNormalPage).
    static constexpr int IDC_THRESHOLD_KNOB = 1022;
    static constexpr int IDC_THRESHOLD_PRESET = 1031;
    static constexpr int IDC_THRESHOLD_EDIT = 1032;
    static constexpr int IDC_EXT_TRIGGER = 1065;
    static constexpr int IDC_CLOCK_EDGE = 1086;
    static constexpr int IDC_CLOCK_PERIOD = 1088;

    // The knob's positions: the converter code inverted between the codes of 1.2 V and 5.0 V.
    static int ThresholdCodeToKnob(int code);
    static int KnobToThresholdCode(int position);

    CTikoLA_Normal_Page();
    ~CTikoLA_Normal_Page() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CTiko_LAApp* device);
    CTiko_LAApp* GetThisDeviceApp() const { return m_dev.app(); }

    // Reloads every control from the device's settings: flag 1 takes the memory depth as stored,
    // flag 0 the one the memory list shows.
    void UpdateAllControls(int flag) override;
    // The source stored and shown (its button captioned with its name); the trigger count's edit
    // enabled, the external input's condition only for the external source, the trigger output only
    // for the channels' pattern.
    void SetTriggerSource(int source) override;
    // The memory number stored and shown; the trigger position's range follows, the position kept
    // within it.
    void ApplyMemoryNumber(int number);

    const corvanta::ImageList& images() const { return m_images; }

protected:
    void loadTexts() override;
    void loadPictures() override;
    void onTimebaseChanged() override { refreshClock(); }
    bool isExternalTriggerSource(int source) const override { return source == 1; }
    void applyMemoryNumber(int number) override { ApplyMemoryNumber(number); }

private:
    void buildControls();
    void refreshThreshold();
    // The threshold's knob at the voltage and one text of it in the knob and its edit.
    void showThreshold(float v);
    void refreshExternal();
    void refreshClock();

    void onThresholdPreset(int index);
    void onThresholdEdited();
    void onKnobScrolled(int code, int position);
    void onKnobReleased();
    void onClockPeriodEdited();

    LaPageDevice m_dev;
    CImageComboBox* m_thresholdPreset = nullptr;
    CColorEdit* m_thresholdEdit = nullptr;
    CKnobCtrl* m_thresholdKnob = nullptr;
    CImageComboBox* m_extTrigger = nullptr;
    CImageComboBox* m_clockEdge = nullptr;
    CColorEdit* m_clockPeriod = nullptr;
    corvanta::ImageList m_images; // the trigger-state pictures: image n is state n
};
