/*
 * The oscilloscope's normal settings page: it lays out its frames and controls in dialog units
 * scaled to pixels, fills their texts and picture lists, and turns each user action into a setting
 * on the device held in m_dev. Construction builds the controls, connects them and loads their
 * texts. SetThisDeviceApp binds the device, and UpdateAllControls reads every setting back into
 * the controls. Most handlers write one setting, refresh the controls that depend on it, then call
 * apply or reprogram. Knob positions run opposite to cursor codes (position = 4095 - code), and
 * m_filling keeps combo refills from writing back.
 */
#include "pages/DSO5300_Normal.h"

#include "pages/DsoPageStrings.h"
#include "pages/TriggerConditionDlg.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/TextNumber.h"
#include "dso/DSO5300App.h"
#include "dso/DsoSettingsText.h"
#include "kit/SettingsTextTables.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PagePictures.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/pages/RoundGroupBox.h"
#include "kit/pages/TransparentStatic.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"
#include "text/UnitText.h"

#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace corvanta;

namespace ids = DsoPageStrings;
namespace texts = corvanta::proceduretexts;

namespace {

// The layout's dialog units in pixels of the page's font, and the corner of frame 1039 in them.
constexpr double kDluX = 1.7;
constexpr double kDluY = 1.7;
// dlu subtracts this corner, so a layout point at (5, 7) lands on the frame's origin (0, 0).
constexpr QPoint kFrameDlu(5, 7);
constexpr QSize kFrameDluSize(596, 305);
// Closed combo boxes, whatever the height of their drop-down list in the layout.
constexpr int kComboDluHeight = 14;

// Formats a voltage with FormatVoltsText for the offset and level edits and the knob texts.
QString volts(double v) {
    std::string text;
    FormatVoltsText(v, text);
    return QString::fromStdString(text);
}

// The controls of the two channels: frames, buttons, combo, knobs, edits.
struct ChannelLayout {
    int voltFrame, larger, smaller, voltCombo, input, probe;
    int levelFrame, offsetFrame, offsetEdit, offsetKnob, levelFrameId, levelEdit, levelKnob;
    int x;       // left edge of the volts/div group
    int levelsX; // left edge of the channel's level group
    unsigned int voltFrameText, levelsText;
};
// Index 0 is CH1 and index 1 is CH2, and the field order must match ChannelLayout's. CH1's volts
// group starts at dialog x 126 and its level group at 14; CH2's start at 199 and 250.
const ChannelLayout kChannels[2] = {
    {1048, CDSO5300_Normal::IDC_CH1_VOLT_LARGER, CDSO5300_Normal::IDC_CH1_VOLT_SMALLER,
     CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV, CDSO5300_Normal::IDC_CH1_INPUT_MODE, CDSO5300_Normal::IDC_CH1_PROBE, 5000,
     1061, CDSO5300_Normal::IDC_CH1_OFFSET_EDIT, CDSO5300_Normal::IDC_CH1_OFFSET_KNOB, 1062,
     CDSO5300_Normal::IDC_CH1_LEVEL_EDIT, CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB, 126, 14, ids::IdsCh1VoltsPerDiv,
     ids::IdsCh1},
    {1069, CDSO5300_Normal::IDC_CH2_VOLT_LARGER, CDSO5300_Normal::IDC_CH2_VOLT_SMALLER,
     CDSO5300_Normal::IDC_CH2_VOLT_PER_DIV, CDSO5300_Normal::IDC_CH2_INPUT_MODE, CDSO5300_Normal::IDC_CH2_PROBE, 5001,
     1070, CDSO5300_Normal::IDC_CH2_OFFSET_EDIT, CDSO5300_Normal::IDC_CH2_OFFSET_KNOB, 1071,
     CDSO5300_Normal::IDC_CH2_LEVEL_EDIT, CDSO5300_Normal::IDC_CH2_TRIGGER_KNOB, 199, 250, ids::IdsCh2VoltsPerDiv,
     ids::IdsCh2},
};

} // namespace

// ---- Construction --------------------------------------------------------------------------------

CDSO5300_Normal::CDSO5300_Normal()
    : CScopeNormalPage(QStringLiteral("CDSO5300_Normal"),
                       dlu(kFrameDlu.x(), kFrameDlu.y(), kFrameDluSize.width(), kFrameDluSize.height()).size()) {
    // loadTexts reaches the controls through GetDlgItem and the combo members, so buildControls
    // must run before it.
    buildControls();
    connectSharedControls();
    loadTexts();
}

CDSO5300_Normal::~CDSO5300_Normal() = default;

// Each value is scaled by 1.7 and rounded with std::lround, which rounds halves away from zero.
// For example, dlu(13, 22, 106, 95) gives x (13 - 5) × 1.7 = 13.6 → 14, y 15 × 1.7 = 25.5 → 26,
// width 180.2 → 180 and height 161.5 → 162. The page size passed to the base comes from dlu(5, 7,
// 596, 305), which is 1013 × 519 pixels.
QRect CDSO5300_Normal::dlu(int x, int y, int width, int height) {
    // Frame-relative: the layout's coordinates are the page's, the controls stand on frame 1039.
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    return {px((x - kFrameDlu.x()) * kDluX), px((y - kFrameDlu.y()) * kDluY), px(width * kDluX), px(height * kDluY)};
}

void CDSO5300_Normal::buildControls() {
    // Frames first: the controls on them come later and lie on top.
    group(1053, ids::IdsTrigger, m_frame, dlu(13, 22, 106, 95));
    for (int c = 0; c < 2; ++c)
        group(kChannels[c].voltFrame, kChannels[c].voltFrameText, m_frame, dlu(kChannels[c].x, 22, 67, 95));
    group(IDC_TIME_FRAME, ids::IdsTimePerDiv, m_frame, dlu(273, 22, 94, 95));
    group(IDC_RATE_FRAME, ids::IdsSampleRate, m_frame, dlu(301, 36, 47, 23));
    group(1055, ids::IdsTriggerPosition, m_frame, dlu(14, 123, 252, 38));
    group(1059, ids::IdsMemory, m_frame, dlu(273, 124, 118, 38));
    group(kChannels[0].levelFrame, ids::IdsCh1, m_frame, dlu(14, 171, 222, 129));
    group(kChannels[1].levelFrame, ids::IdsCh2, m_frame, dlu(250, 171, 214, 129));
    group(1068, ids::IdsExternal, m_frame, dlu(473, 171, 116, 129));

    // Trigger.
    add<CFlatButton>(IDC_TRIGGER_SOURCE_NEXT, m_frame, dlu(20, 35, 49, 28));
    // Its entries come later in loadTexts from a '|'-separated list, and SetTriggerSource keeps
    // its index in step with the device's TriggerSource.
    m_triggerSource = add<CImageComboBox>(IDC_TRIGGER_SOURCE, m_frame, dlu(20, 65, 50, kComboDluHeight));
    m_analogKindNext = add<CFlatButton>(IDC_ANALOG_KIND_NEXT, m_frame, dlu(71, 35, 45, 28));
    m_analogKind = add<CImageComboBox>(IDC_ANALOG_KIND, m_frame, dlu(71, 65, 45, kComboDluHeight));
    label(ids::IdsIgnoredCount, m_frame, dlu(20, 85, 50, 10), 1060);
    m_triggerCount = add<CColorEdit>(IDC_TRIGGER_COUNT, m_frame, dlu(70, 83, 45, 14));
    // refreshTriggerCondition enables this button only for the pulse conditions.
    auto* condition = add<CFlatButton>(IDC_TRIGGER_CONDITION, m_frame, dlu(19, 99, 96, 14));
    styleTextCombo(m_triggerSource);
    connect(m_analogKindNext, &QPushButton::clicked, this, &CDSO5300_Normal::onAnalogKindNext);
    connect(m_analogKind, qOverload<int>(&QComboBox::activated), this, &CDSO5300_Normal::onAnalogKindSelected);
    connect(condition, &QPushButton::clicked, this, &CDSO5300_Normal::OnTriggerCondition);

    // Volts per division, input and probe of each channel, and its levels.
    for (int c = 0; c < 2; ++c)
        buildChannel(c);

    // Time base: time per division, or the sample rate in its place.
    auto* timeSlower = add<CFlatButton>(IDC_TIME_BACK, m_frame, dlu(326, 39, 33, 22));
    auto* timeFaster = add<CFlatButton>(IDC_TIME_FORWARD, m_frame, dlu(281, 39, 33, 22));
    m_timePerDiv = add<CImageComboBox>(IDC_TIME_PER_DIV, m_frame, dlu(281, 65, 78, kComboDluHeight));
    auto* rateFaster = add<CFlatButton>(IDC_RATE_FORWARD, m_frame, dlu(323, 71, 33, 22));
    auto* rateSlower = add<CFlatButton>(IDC_RATE_BACK, m_frame, dlu(281, 75, 33, 22));
    m_sampleRate = add<CImageComboBox>(IDC_SAMPLE_RATE, m_frame, dlu(285, 32, 36, kComboDluHeight));
    add<CFlatButton>(IDC_TIME_RATE_MODE, m_frame, dlu(281, 83, 77, 16));
    label(ids::IdsBandwidth, m_frame, dlu(281, 103, 36, 8), 5002);
    m_bandwidth = add<CImageComboBox>(IDC_BANDWIDTH, m_frame, dlu(318, 100, 40, kComboDluHeight));
    // "+" goes on IDC_TIME_BACK and IDC_RATE_FORWARD, and "-" on IDC_TIME_FORWARD and
    // IDC_RATE_BACK.
    for (CFlatButton* b : {timeSlower, rateFaster})
        b->setText(QStringLiteral("+"));
    for (CFlatButton* b : {timeFaster, rateSlower})
        b->setText(QStringLiteral("-"));
    for (CImageComboBox* combo : {m_timePerDiv, m_sampleRate, m_bandwidth})
        styleTextCombo(combo);
    // The time-per-division entries come from the shared settings table; the sample-rate entries
    // come from the module's own 26 choices.
    for (const std::string& entry : settingstables::timePerDivChoices())
        m_timePerDiv->addItem(QString::fromStdString(entry));
    for (const std::string& entry : dsosettings::sampleRateChoices())
        m_sampleRate->addItem(QString::fromStdString(entry));
    connect(m_bandwidth, qOverload<int>(&QComboBox::activated), this, &CDSO5300_Normal::onBandwidth);

    // Trigger position and memory depth.
    m_triggerPosition = add<CBitmapSlider>(IDC_TRIGGER_POSITION, m_frame, dlu(19, 137, 241, 21));
    label(ids::IdsPerChannel, m_frame, dlu(281, 141, 42, 11), 1052);
    m_memory = add<CImageComboBox>(IDC_MEMORY, m_frame, dlu(324, 139, 48, kComboDluHeight));
    addMemorySpin(m_frame, dlu(373, 139, 11, 14));
    styleTextCombo(m_memory);
    // Seven depths, n 0..6, so a combo index equals n. With flag 0, UpdateAllControls reads the
    // number back from the current text.
    for (int n = 0; n <= 6; ++n)
        m_memory->addItem(QString::fromStdString(settingstables::memoryDepthText(n)));

    // Run control, procedures, snapshot and display.
    add<CFlatButton>(IDC_RUN_STOP, m_frame, dlu(375, 22, 69, 62));
    add<CFlatButton>(IDC_RUN_TYPE, m_frame, dlu(445, 22, 50, 62));
    add<CFlatButton>(IDC_FORCE_TRIGGER, m_frame, dlu(495, 22, 48, 62));
    add<CFlatButton>(IDC_SUSPEND, m_frame, dlu(543, 22, 45, 62));
    add<CFlatButton>(IDC_AUTO_SET, m_frame, dlu(375, 87, 69, 14));
    add<CFlatButton>(IDC_SAVE_SNAPSHOT, m_frame, dlu(445, 87, 50, 14));
    add<CFlatButton>(IDC_SHOW_SNAPSHOT, m_frame, dlu(495, 87, 48, 14));
    add<CFlatButton>(IDC_CALIBRATION, m_frame, dlu(543, 87, 47, 14));
    add<CFlatButton>(IDC_INTERPOLATION, m_frame, dlu(445, 106, 50, 37));
    add<CFlatButton>(IDC_LINE_MODE, m_frame, dlu(495, 106, 48, 37));
    add<CFlatButton>(IDC_PERSISTENCE, m_frame, dlu(543, 106, 45, 37));
    // Called after every run-control button above has been added.
    connectRunControls();

    // External settings.
    label(ids::IdsExtTrigger, m_frame, dlu(485, 189, 90, 8), 1067);
    m_extKind = add<CImageComboBox>(IDC_EXT_KIND, m_frame, dlu(485, 199, 90, kComboDluHeight));
    m_triggerOut = add<CGradientButton>(IDC_TRIGGER_OUT, m_frame, dlu(485, 216, 90, 12));
    m_triggerOut->SetButtonKind(CGradientButton::KindCheckBox);
    m_triggerOut->SetTextStyle(CGradientButton::TextLeft);
    m_triggerOut->SetFocusStyle(CGradientButton::FocusRect);
    m_triggerOutSignal = add<CImageComboBox>(IDC_TRIGGER_OUT_SIGNAL, m_frame, dlu(485, 231, 90, kComboDluHeight));
    label(ids::IdsKeyFunction, m_frame, dlu(485, 249, 90, 8), 1082);
    m_keyFunction = add<CImageComboBox>(IDC_KEY_FUNCTION, m_frame, dlu(485, 260, 90, kComboDluHeight));
    styleTextCombo(m_triggerOutSignal);
    styleTextCombo(m_keyFunction);
    // The external condition combo writes ExtTriggerSet through the shared picture-setting
    // handler.
    connectPictureSetting(m_extKind, DsoPageDevice::ExtTriggerSet);

    m_triggerCount->SetTextColor(EditTextColor);
    m_triggerCount->SetBkColor(EditBackColor);
}

// Every position is relative to the channel's group edges. For CH2 (x 199), "+" sits at dialog
// (235, 38) and "-" at (207, 38).
void CDSO5300_Normal::buildChannel(int c) {
    const ChannelLayout& l = kChannels[c];
    Channel& ch = m_ch[c];
    const int x = l.x;
    // "+" gives the next larger volts per division, "-" the next smaller.
    auto* larger = add<CFlatButton>(l.larger, m_frame, dlu(x + 36, 38, 24, 22));
    auto* smaller = add<CFlatButton>(l.smaller, m_frame, dlu(x + 8, 38, 24, 22));
    larger->setText(QStringLiteral("+"));
    smaller->setText(QStringLiteral("-"));
    ch.voltPerDiv = add<CImageComboBox>(l.voltCombo, m_frame, dlu(x + 8, 64, 53, kComboDluHeight));
    ch.input = add<CFlatButton>(l.input, m_frame, dlu(x + 9, 82, 52, 16));
    ch.probe = add<CFlatButton>(l.probe, m_frame, dlu(x + 9, 99, 52, 14));
    styleTextCombo(ch.voltPerDiv);
    connect(ch.voltPerDiv, qOverload<int>(&QComboBox::activated), this,
            [this, c](int i) { onVoltPerDivSelected(c, i); });
    // "+" steps the combo index by -1, so larger volts per division sit at lower indices. Both
    // buttons pass onVoltPerDivSelected as the handler for the new index.
    connect(larger, &QPushButton::clicked, this,
            [this, c] { stepCombo(m_ch[c].voltPerDiv, -1, [this, c](int i) { onVoltPerDivSelected(c, i); }); });
    connect(smaller, &QPushButton::clicked, this,
            [this, c] { stepCombo(m_ch[c].voltPerDiv, +1, [this, c](int i) { onVoltPerDivSelected(c, i); }); });
    connect(ch.input, &QPushButton::clicked, this, [this, c] { onInputMode(c); });
    connect(ch.probe, &QPushButton::clicked, this, [this, c] { onProbe(c); });

    // The channel's level group: DC offset on the left, trigger level on the right.
    const int lx = l.levelsX;
    group(l.offsetFrame, ids::IdsDCOffset, m_frame, dlu(lx + 10, 183, 97, 111));
    group(l.levelFrameId, ids::IdsTriggerLevel, m_frame, dlu(lx + 114, 183, 96, 111));
    ch.offsetEdit = add<CColorEdit>(l.offsetEdit, m_frame, dlu(lx + 18, 202, 82, 14));
    ch.offsetKnob = add<CKnobCtrl>(l.offsetKnob, m_frame, dlu(lx + 32, 231, 50, 50));
    ch.levelEdit = add<CColorEdit>(l.levelEdit, m_frame, dlu(lx + 122, 202, 80, 14));
    ch.levelKnob = add<CKnobCtrl>(l.levelKnob, m_frame, dlu(lx + 138, 231, 50, 50));
    // Read-only: offset and trigger values change only through the knobs, and these edits just
    // show their voltages.
    for (CColorEdit* e : {ch.offsetEdit, ch.levelEdit}) {
        e->SetTextColor(EditTextColor);
        e->SetBkColor(EditBackColor);
        e->setReadOnly(true);
    }
    // Escape in the trigger level's text shows the trigger voltage again.
    connect(ch.levelEdit, &CColorEdit::killFocus, this, [this, c] {
        if (m_ch[c].levelEdit->IsEditCancelled())
            refreshLevelControls(c);
    });

    // The knobs: zero at the start angle.
    for (CKnobCtrl* k : {ch.offsetKnob, ch.levelKnob}) {
        styleKnob(k);
        // Lets one loop connect both knobs while the handlers still know which one moved.
        const bool offset = k == ch.offsetKnob;
        connect(k, &CKnobCtrl::scrolled, this,
                [this, c, offset](int code, int pos) { onKnobScrolled(c, offset, code, pos); });
        connect(k, &CKnobCtrl::released, this, [this, c, offset] { onKnobReleased(c, offset); });
    }
    ch.offsetKnob->SetRange(OffsetKnobMin, OffsetKnobMax);
    ch.levelKnob->SetRange(LevelKnobMin, LevelKnobMax);
}

// ---- Texts and pictures --------------------------------------------------------------------------

void CDSO5300_Normal::loadTexts() {
    // The caption and shared captions come first, then the button texts, the trigger-out text and
    // the combo lists.
    setCaption(text(ids::IdsCaption));
    loadCaptions();
    const std::pair<int, unsigned int> buttons[] = {
        {IDC_FORCE_TRIGGER, ids::IdsForceTrigger},         {IDC_AUTO_SET, ids::IdsAutoSet},
        {IDC_SAVE_SNAPSHOT, ids::IdsSaveSnapshot},         {IDC_CALIBRATION, ids::IdsCalibrate},
        {IDC_TRIGGER_CONDITION, ids::IdsTriggerCondition},
    };
    // Each button's text is set through its "text" property, so one loop serves every id in the
    // table.
    for (const auto& [id, textId] : buttons)
        GetDlgItem(id)->setProperty("text", text(textId));
    setSnapshotTexts();
    m_triggerOut->setText(text(ids::IdsTriggerOutOn));
    // A device-frame text that is already set is kept; only an empty one gets the page's default.
    if (GetDeviceFrameText().isEmpty())
        SetDeviceFrameText(text(ids::IdsDeviceFrame));

    // Each '|'-separated piece becomes one entry in order, so a combo index equals the piece's
    // position. onBandwidth relies on this when it stores the index as BandwidthLimit.
    const auto fill = [this](CImageComboBox* combo, unsigned int listId) {
        refill(combo, text(listId).split(QLatin1Char('|')));
    };
    fill(m_triggerSource, ids::IdsTriggerSourceList);
    fill(m_bandwidth, ids::IdsBandwidthList);
    fill(m_triggerOutSignal, ids::IdsTriggerOutList);
    fill(m_keyFunction, ids::IdsKeyFunctionList);
}

// The pictures come from m_dev's bundle, so this needs the device bound by SetThisDeviceApp.
void CDSO5300_Normal::loadPictures() {
    m_images = maskedPictures(m_dev.bundle(), ids::IdbConditionFirst, ids::ConditionPictureCount);
    styleImageCombo(m_analogKind, &m_images);
    styleImageCombo(m_extKind, &m_images);
    // The conditions each input offers, as picture numbers (condition + 1): the channels any
    // level, the edges and the two pulses; the external input any level and the edges.
    fillPictures(m_analogKind, {1, 4, 5, 6, 7, 8});
    fillPictures(m_extKind, {1, 4, 5, 6});
    m_analogKindNext->setFaceMode(CFlatButton::FaceImage);
    m_analogKindNext->setImageList(&m_images);
    loadSliderPictures();
}

void CDSO5300_Normal::SetThisDeviceApp(CDSO5300App* device) {
    m_dev = DsoPageDevice(device);
    // bindDevice keeps the address of m_dev, so m_dev must be assigned before this call.
    bindDevice(&m_dev, ids::IdsCalibrated);
}

// ---- Messages ------------------------------------------------------------------------------------

void CDSO5300_Normal::onDeviceMessage(uint message, qulonglong, qlonglong lParam) {
    // lParam 1 selects CH2; any other value selects CH1.
    const int channel = lParam == 1 ? 1 : 0;
    switch (message) {
    case WMU_LEVEL_CURSOR_MOVED:
        refreshLevelControls(channel);
        m_dev.reprogram();
        break;
    case WMU_OFFSET_CURSOR_MOVED:
        refreshOffsetControls(channel);
        refreshLevelControls(channel); // the trigger may have come along
        m_dev.reprogram();
        break;
    default:
        break;
    }
}

// ---- Refreshers ----------------------------------------------------------------------------------

void CDSO5300_Normal::refreshCaptions() {
    CScopeNormalPage::refreshCaptions();
    for (int c = 0; c < 2; ++c) {
        // Probe values 0..2 take their text from the table, and anything else shows "x1000". The
        // input mode is clamped to 0..2 before it is added to the first input-mode text id.
        const int probe = m_dev.get(c, DsoPageDevice::ProbeMux);
        m_ch[c].probe->setText(probe >= 0 && probe <= 2 ? QString::fromStdString(settingstables::probeText(probe))
                                                        : QStringLiteral("x1000"));
        m_ch[c].input->setText(text(texts::InputModeFirst +
                                    static_cast<unsigned>(std::clamp(m_dev.get(c, DsoPageDevice::InputMode), 0, 2))));
    }
}

void CDSO5300_Normal::refreshVoltsPerDiv(int c) {
    // The list depends on the probe, so it is rebuilt each time. While m_filling is set,
    // onVoltPerDivSelected ignores any index that arrives from the clear, addItems and
    // setCurrentIndex calls.
    m_filling = true;
    CImageComboBox* combo = m_ch[c].voltPerDiv;
    combo->clear();
    combo->addItems(VoltsPerDivList(m_dev.get(c, DsoPageDevice::ProbeMux)));
    combo->setCurrentIndex(m_dev.get(c, DsoPageDevice::VoltagePerDiv));
    m_filling = false;
}

void CDSO5300_Normal::refreshOffsetControls(int c) {
    const int index = DsoPageDevice::cursorIndex(c, DsoPageDevice::DCOffset);
    // The knob shows 4095 minus the cursor code, so code 1000 puts the knob at 3095. The edit
    // shows the cursor's real voltage.
    ShowKnobValue(*m_ch[c].offsetKnob, *m_ch[c].offsetEdit, 4095 - m_dev.cursorCode(index),
                  volts(m_dev.cursorRealVoltage(index)));
}

void CDSO5300_Normal::refreshLevelControls(int c) {
    const int index = DsoPageDevice::cursorIndex(c, DsoPageDevice::TriggerLevel);
    ShowKnobValue(*m_ch[c].levelKnob, *m_ch[c].levelEdit, 4095 - m_dev.cursorCode(index),
                  volts(m_dev.cursorRealVoltage(index)));
}

void CDSO5300_Normal::refreshTriggerCondition() {
    const int condition = m_dev.get(DsoPageDevice::AnalogTriggerSet);
    // The combo item is found by its picture number, condition + 1. The next button shows that
    // same number.
    setQuietly(m_analogKind, m_analogKind->findText(QString::number(condition + 1)));
    m_analogKindNext->setText(QString::number(condition + 1));
    // Enabled only for conditions from FirstPulseCondition through 8.
    GetDlgItem(IDC_TRIGGER_CONDITION)->setEnabled(condition >= FirstPulseCondition && condition <= 8);
    setQuietly(m_extKind, m_extKind->findText(QString::number(m_dev.get(DsoPageDevice::ExtTriggerSet) + 1)));
}

void CDSO5300_Normal::UpdateAllControls(int flag) {
    // A nonzero flag takes the memory number from the device; zero takes it from the combo's
    // current text.
    if (flag)
        SetMemoryNumber(1, m_dev.get(DsoPageDevice::MemorySizeNumber));
    else
        SetMemoryNumber(0, MemoryNumberOfText(m_memory->currentText()));
    refreshCaptions();
    refreshInterpolation();
    ShowTimebaseControls(0);
    for (int c = 0; c < 2; ++c) {
        // The lists follow the probe factor, also after the settings text changed it.
        refreshVoltsPerDiv(c);
        refreshLevelControls(c);
        refreshOffsetControls(c);
        m_dev.updateBarVoltages(c);
    }
    setQuietly(m_bandwidth, m_dev.get(DsoPageDevice::BandwidthLimit));
    SetTriggerSource(m_dev.get(DsoPageDevice::TriggerSource));
    refreshTriggerCondition();
    refreshTriggerCount();
    refreshTriggerOutput();
    setQuietly(m_keyFunction, m_dev.get(DsoPageDevice::KeyFunction));
    refreshSnapshotButton();
    OnStatusTimer();
}

// ---- The channels --------------------------------------------------------------------------------

void CDSO5300_Normal::onVoltPerDivSelected(int c, int index) {
    if (m_filling || index < 0)
        return;
    // The old index is read before the write, because the trigger scaling below needs both
    // divisions.
    const int old = m_dev.get(c, DsoPageDevice::VoltagePerDiv);
    m_dev.set(c, DsoPageDevice::VoltagePerDiv, index);
    refreshOffsetControls(c);
    // The trigger keeps its voltage above the DC offset: its level scales with the division.
    const double o = m_dev.cursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::DCOffset));
    const double t = m_dev.cursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::TriggerLevel));
    // The new trigger level keeps (t - o) × volts per division unchanged. With o = 0.2, t = 1.2, 1
    // V per division before and 2 V after, t becomes 0.2 + 1.0 × 1 / 2 = 0.7. A non-positive new
    // value leaves the trigger where it is and avoids a division by zero.
    const double newVolts = DsoPageDevice::voltsPerDivision(index);
    if (newVolts > 0.0)
        m_dev.setCursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::TriggerLevel),
                             o + (t - o) * DsoPageDevice::voltsPerDivision(old) / newVolts);
    refreshLevelControls(c);
    m_dev.updateBarVoltages(c);
    m_dev.apply();
}

void CDSO5300_Normal::onProbe(int c) {
    const int probe = m_dev.get(c, DsoPageDevice::ProbeMux);
    // The probe steps 0 → 1 → 2 → 3, and any value outside 0..2, including 3, wraps to 0. The
    // volts list, the offset, the level and the bars are then rebuilt for the new factor.
    m_dev.set(c, DsoPageDevice::ProbeMux, probe >= 0 && probe <= 2 ? probe + 1 : 0);
    refreshCaptions();
    refreshVoltsPerDiv(c);
    refreshOffsetControls(c);
    refreshLevelControls(c);
    m_dev.updateBarVoltages(c);
    m_dev.reprogram();
}

void CDSO5300_Normal::onInputMode(int c) {
    // The input mode cycles through 0, 1 and 2.
    m_dev.set(c, DsoPageDevice::InputMode, (m_dev.get(c, DsoPageDevice::InputMode) + 1) % 3);
    refreshCaptions();
    m_dev.reprogram();
}

void CDSO5300_Normal::onKnobScrolled(int c, bool offset, int code, int position) {
    // A thumb position or end of scroll commits the value just as a release does.
    switch (code) {
    case CKnobCtrl::SB_THUMBPOSITION:
    case CKnobCtrl::SB_ENDSCROLL:
        onKnobReleased(c, offset);
        return;
    default:
        break;
    }
    // While the knob turns only its texts follow.
    const double level = DsoPageDevice::codeToLevel(4095 - position);
    if (offset)
        ShowKnobValue(*m_ch[c].offsetKnob, *m_ch[c].offsetEdit, position, volts(m_dev.levelToVolts(c, level)));
    else
        ShowKnobValue(*m_ch[c].levelKnob, *m_ch[c].levelEdit, position,
                      volts(m_dev.levelToVolts(
                          c, level - m_dev.cursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::DCOffset)))));
}

void CDSO5300_Normal::onKnobReleased(int c, bool offset) {
    // When OffsetDragsTrigger is set, the trigger moves with the offset, so its controls are
    // refreshed too. Only the offset path ends with apply; the trigger path ends with reprogram.
    if (offset) {
        m_dev.setCursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::DCOffset),
                             DsoPageDevice::codeToLevel(4095 - m_ch[c].offsetKnob->GetPos()));
        refreshOffsetControls(c);
        if (m_dev.get(DsoPageDevice::OffsetDragsTrigger))
            refreshLevelControls(c);
        DsoPageDevice::announceChange();
        m_dev.apply();
        return;
    }
    m_dev.setCursorLevel(DsoPageDevice::cursorIndex(c, DsoPageDevice::TriggerLevel),
                         DsoPageDevice::codeToLevel(4095 - m_ch[c].levelKnob->GetPos()));
    refreshLevelControls(c);
    DsoPageDevice::announceChange();
    m_dev.reprogram();
}

// ---- Trigger and run type ------------------------------------------------------------------------

void CDSO5300_Normal::SetTriggerSource(int source) {
    // Out-of-range sources are clamped to the list: with three entries, 5 becomes 2. An empty list
    // gives max(0, -1) = 0.
    source = std::clamp(source, 0, std::max(0, m_triggerSource->count() - 1));
    m_dev.set(DsoPageDevice::TriggerSource, source);
    setQuietly(m_triggerSource, source);
    GetDlgItem(IDC_TRIGGER_SOURCE_NEXT)
        ->setProperty("text", m_triggerSource->itemText(source) + text(texts::TriggerWord));
    // Sources 0 and 1 enable the analog condition controls; source 2 enables the external one.
    const bool channel = source == 0 || source == 1;
    m_analogKind->setEnabled(channel);
    m_analogKindNext->setEnabled(channel);
    m_extKind->setEnabled(source == 2);
    refreshTriggerOutput();
}

void CDSO5300_Normal::onAnalogKindSelected(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(DsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(index)) - 1);
    refreshTriggerCondition();
    m_dev.reprogram();
}

void CDSO5300_Normal::onAnalogKindNext() {
    // Wraps to the first item: with six items, index 5 goes to 0. The std::max(1, …) keeps an
    // empty combo from taking a modulo by zero.
    const int next = (m_analogKind->currentIndex() + 1) % std::max(1, m_analogKind->count());
    m_dev.set(DsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(next)) - 1);
    refreshTriggerCondition();
    m_dev.reprogram();
}

void CDSO5300_Normal::OnTriggerCondition() {
    CTriggerConditionDlg dialog(this);
    dialog.SetDevice(&m_dev);
    // The device is reprogrammed only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        m_dev.reprogram();
}

void CDSO5300_Normal::onBandwidth(int index) {
    // Picking the limit already set does nothing, so there is no reprogram.
    if (m_filling || index < 0 || index == m_dev.get(DsoPageDevice::BandwidthLimit))
        return;
    m_dev.set(DsoPageDevice::BandwidthLimit, index);
    m_dev.reprogram();
}
