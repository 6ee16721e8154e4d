#pragma once
#include "controls/ImageList.h"
#include "kit/pages/ScopeNormalPage.h"
#include "DsoCursors.h"
#include "pages/DsoPageDevice.h"

#include <QRect>

class CBitmapSlider;
class CColorEdit;
class CDSO5300App;
class CFlatButton;
class CGradientButton;
class CImageComboBox;
class CKnobCtrl;
class QComboBox;

// The one page of the oscilloscope's control bar (layout 1001): where the user sets the time base
// or the sample rate, the memory depth and the trigger position, each channel's volts per
// division, probe, input coupling, DC offset and trigger level, the trigger's source, condition,
// count and pulse-width comparison (the trigger-condition dialog), the bandwidth limit, the
// external trigger, the trigger output and the hardware key's function, and runs, stops, forces a
// trigger, suspends the device, runs the auto-set and the self-calibration and keeps a snapshot.
//
// Every control writes one setting of the device and has the running acquisition reprogram the
// instrument before its next capture; volts/div and DC offset apply at once instead (reprogrammed
// while running, else the held capture rescaled and redrawn). The four knobs move the channels'
// DC-offset and trigger-level cursors; a cursor dragged in a view moves its knob. A typed trigger
// count out of range shows the range and keeps the old count; Escape puts the shown value back.
//
// The run control, the timers, the procedures, the snapshot buttons and the scrolled frame (1039)
// are every Normal page's (the kit's CScopeNormalPage). The controls stand where the layout puts
// them, in dialog units of the page's font.
//
// User-interface thread only.
class CDSO5300_Normal : public CScopeNormalPage {
    Q_OBJECT
public:
    static constexpr int IDD = 1001;
    // Controls (with every Normal page's of CScopeNormalPage).
    static constexpr int IDC_CH1_VOLT_PER_DIV = 1004;
    static constexpr int IDC_CH2_VOLT_PER_DIV = 1005;
    static constexpr int IDC_CH1_TRIGGER_KNOB = 1017;
    static constexpr int IDC_CH1_OFFSET_KNOB = 1018;
    static constexpr int IDC_CH1_INPUT_MODE = 1019;
    static constexpr int IDC_ANALOG_KIND = 1021;
    static constexpr int IDC_CH2_INPUT_MODE = 1022;
    static constexpr int IDC_CH2_TRIGGER_KNOB = 1029;
    static constexpr int IDC_CH2_OFFSET_KNOB = 1030;
    static constexpr int IDC_CH1_PROBE = 1042;
    static constexpr int IDC_CH1_VOLT_LARGER = 1045;
    static constexpr int IDC_CH1_VOLT_SMALLER = 1046;
    static constexpr int IDC_CH2_PROBE = 1054;
    static constexpr int IDC_ANALOG_KIND_NEXT = 1057;
    static constexpr int IDC_CH2_VOLT_LARGER = 1063;
    static constexpr int IDC_CH2_VOLT_SMALLER = 1064;
    static constexpr int IDC_EXT_KIND = 1065;
    static constexpr int IDC_BANDWIDTH = 5003;
    static constexpr int IDC_TRIGGER_CONDITION = 5004;
    static constexpr int IDC_CH1_OFFSET_EDIT = 5008;
    static constexpr int IDC_CH2_OFFSET_EDIT = 5009;
    static constexpr int IDC_CH1_LEVEL_EDIT = 5010;
    static constexpr int IDC_CH2_LEVEL_EDIT = 5011;

    // Knob ranges: 4095 minus a 12-bit converter code.
    static constexpr int OffsetKnobMin = 4095 - DsoCursors::DCOffsetCodeHigh;
    static constexpr int OffsetKnobMax = 4095 - DsoCursors::DCOffsetCodeLow;
    static constexpr int LevelKnobMin = 1392;
    static constexpr int LevelKnobMax = 2702;
    // The trigger conditions whose pulse-width comparison the trigger-condition dialog sets.
    static constexpr int FirstPulseCondition = 6;

    CDSO5300_Normal();
    ~CDSO5300_Normal() override;

    // Called once, before the page is added to the sheet.
    void SetThisDeviceApp(CDSO5300App* device);
    CDSO5300App* GetThisDeviceApp() const { return m_dev.app(); }

    // Reloads every control from the device's settings: flag 1 takes the memory depth and the
    // trigger position as stored, flag 0 the memory the combo shows (the position scaled).
    void UpdateAllControls(int flag) override;
    // The source stored and shown; the condition controls of the source's inputs enabled.
    void SetTriggerSource(int source) override;
    // The trigger-condition dialog, modal; OK has the acquisition reprogram.
    void OnTriggerCondition();

    // The pictures of the trigger conditions: picture n is condition n - 1.
    const corvanta::ImageList& images() const { return m_images; }

protected:
    // The cursors the user dragged in a view (lParam the channel): their knobs and texts follow,
    // the acquisition reprograms.
    void onDeviceMessage(uint message, qulonglong wParam, qlonglong lParam) override;
    // With each channel's probe and input captions.
    void refreshCaptions() override;
    void loadTexts() override;
    void loadPictures() override;

private:
    // The controls of one channel.
    struct Channel {
        CImageComboBox* voltPerDiv = nullptr;
        CFlatButton* input = nullptr;
        CFlatButton* probe = nullptr;
        CKnobCtrl* offsetKnob = nullptr;
        CKnobCtrl* levelKnob = nullptr;
        CColorEdit* offsetEdit = nullptr;
        CColorEdit* levelEdit = nullptr;
    };

    // A rectangle of the layout (dialog units of the page) in the frame's pixels.
    static QRect dlu(int x, int y, int width, int height);
    void buildControls();
    void buildChannel(int channel);

    // Refreshers.
    void refreshVoltsPerDiv(int channel);
    void refreshOffsetControls(int channel);
    void refreshLevelControls(int channel);
    void refreshTriggerCondition();

    // Handlers.
    void onVoltPerDivSelected(int channel, int index);
    void onProbe(int channel);
    void onInputMode(int channel);
    void onKnobScrolled(int channel, bool offset, int code, int position);
    void onKnobReleased(int channel, bool offset);
    void onAnalogKindSelected(int index);
    void onAnalogKindNext();
    void onBandwidth(int index);

    DsoPageDevice m_dev;
    Channel m_ch[2];
    CImageComboBox* m_analogKind = nullptr;
    CImageComboBox* m_extKind = nullptr;
    CImageComboBox* m_bandwidth = nullptr;
    CFlatButton* m_analogKindNext = nullptr;
    corvanta::ImageList m_images; // the trigger-condition pictures: picture n is condition n - 1
};
